/*
 * Drives TUnitCodeDesigner and TDelphiCodeDesigner over small Pascal texts and compares the
 * resulting lines exactly, blanks included. TFormFixture joins a stub form, its button and a
 * designer over FormUnit(), with the form as module owner; the class name TForm1 in qualified
 * headers comes from that owner. Tests without the fixture set no owner and work with plain
 * headers. Indexes and points refer to the text as edited so far, so the steps within a test
 * depend on their order.
 */
#include "CodeDesignerTestUtil.h"
#include "engine/designers/PascalCodeDesigners.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

class TStubButton : public TComponent {
    VEL_CLASS(TStubButton, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TStubButton) {}

class TStubForm : public TComponent {
    VEL_CLASS(TStubForm, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TStubForm) {}

// A form module as the designer writes one for Form1 of class TStubForm.
QStringList FormUnit()
{
    return {"unit Unit1;",
            "",
            "interface",
            "",
            "type",
            "  TForm1 = class(TStubForm)",
            "    Button1: TStubButton;",
            "  private",
            "    { Private declarations }",
            "  end;",
            "",
            "var",
            "  Form1: TForm1;",
            "",
            "implementation",
            "",
            "end."};
}

// The members are initialized in declaration order, and Button needs Form as its owner, so Form
// has to stay first. Freeing Form frees Button with it.
struct TFormFixture {
    TFormFixture() : Form(new TStubForm(nullptr)), Button(new TStubButton(Form)), D(FormUnit())
    {
        Form->SetName("Form1");
        Button->SetName("Button1");
        D->SetModuleOwner(Form);
    }
    ~TFormFixture() { Form->Free(); }
    TStubForm *Form;
    TStubButton *Button;
    TDesignerOn<TDelphiCodeDesigner> D;
};

} // namespace

TEST(PascalUses, UsedUnitsOfEachSection)
{
    // The tokens of the clause are listed as they stand, without commas, so a unit with a file
    // name gives three entries: Tools, in and the quoted name. A clause in a text without sections
    // counts as the interface's.
    const struct {
        const char *What;
        QStringList Text;
        QStringList Interface, Implementation;
    } cases[] = {
        {"both",
         {"unit U;", "interface", "uses Forms, Dialogs;", "implementation", "uses Tools in 'tools.pas';", "end."},
         {"Forms", "Dialogs"},
         {"Tools", "in", "'tools.pas'"}},
        {"a script without sections", {"uses Common,", "  Util;", "begin", "end."}, {"Common", "Util"}, {}},
        {"only implementation uses", {"unit U;", "interface", "implementation", "uses A;", "end."}, {}, {"A"}},
        {"none", {"begin", "end."}, {}, {}},
    };
    for (const auto &c : cases) {
        TDesignerOn<TUnitCodeDesigner> d(c.Text);
        EXPECT_EQ(Used(*d.Designer, true), c.Interface) << c.What;
        EXPECT_EQ(Used(*d.Designer, false), c.Implementation) << c.What;
    }
}

TEST(PascalUses, UseUnitsExtendsOrStartsTheClause)
{
    // Long enough to force a wrap: the clause up to its new comma takes 20 columns, and 70 more
    // would make 90. The name then goes to a line of its own, indented by two.
    const QString longName = QString(70, QLatin1Char('L'));
    // New names are joined by a bare comma, and the semicolon is written again with a blank after
    // it. That is why the text before a trailing comment gains a second blank. Names already used,
    // compared without case, are dropped; when none is left the line is not touched at all, so it
    // gets no trailing blank either.
    const struct {
        const char *What;
        QStringList Before;
        QStringList Names;
        bool Interface;
        QStringList After;
    } cases[] = {
        {"extend", {"uses Forms, Dialogs;", "begin end."}, {"Classes", "forms"}, true,
         {"uses Forms, Dialogs,Classes; ", "begin end."}},
        {"keep text after the clause", {"uses A; // units", "begin end."}, {"B"}, true, {"uses A,B;  // units", "begin end."}},
        {"wrap", {"uses Forms, Dialogs;", "begin end."}, {longName}, true,
         {"uses Forms, Dialogs,", "  " + longName + "; ", "begin end."}},
        {"start in interface", {"unit U;", "interface", "implementation", "end."}, {"A", "B"}, true,
         {"unit U;", "interface", "uses", "  A, B; ", "implementation", "end."}},
        {"start in implementation", {"unit U;", "interface", "implementation", "end."}, {"A"}, false,
         {"unit U;", "interface", "implementation", "uses", "  A; ", "end."}},
        {"no section to start in", {"begin", "end."}, {"A"}, false, {"begin", "end."}},
        {"already used", {"uses A;", "begin end."}, {"a"}, true, {"uses A;", "begin end."}},
    };
    for (const auto &c : cases) {
        TDesignerOn<TUnitCodeDesigner> d(c.Before);
        d->UseUnits(c.Names, c.Interface);
        EXPECT_EQ(d.Lines(), c.After) << c.What;
    }
}

TEST(PascalTemplates, ModuleTemplatesAndRenamingTheUnit)
{
    // The old line must vanish, since the template replaces the whole text.
    TDesignerOn<TUnitCodeDesigner> unit({"old"});
    unit->FillWithTemplate("Tools", true);
    EXPECT_EQ(unit.Text.Text(), "unit Tools;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n");
    unit->RenameModule("Tools", "Helpers");
    EXPECT_EQ(unit.Text.Get(0), "unit Helpers;");
    // The base class answers false here; the unit designer overrides it.
    EXPECT_TRUE(unit->AutoFillUses());

    TFormFixture f;
    // With Flag true the class takes its ancestor from the form's own class, TStubForm, but
    // Button1 is not declared even though the form owns it. GenerateCodeForComp does declare it.
    f.D->FillWithTemplate("Unit1", true);
    EXPECT_EQ(f.D.Text.Text(),
              "unit Unit1;\r\n\r\ninterface\r\n\r\nuses\r\n  Windows, Messages, SysUtils, Classes, Graphics, Controls, "
              "Forms, Dialogs;\r\n\r\ntype\r\n  TForm1 = class(TStubForm)\r\n  private\r\n    { Private declarations "
              "}\r\n  public\r\n    { Public declarations }\r\n  end;\r\n\r\nvar\r\n  Form1: TForm1;\r\n\r\n"
              "implementation\r\n\r\n{$R *.DFM}\r\n\r\nend.\r\n");
}

TEST(PascalTemplates, GenerateCodeForCompWrapsTheUsesAndDeclaresComponents)
{
    // Has to come before the code is generated: this mapping is what adds StdCtrls to the fixed
    // list of units. Nothing is registered for TStubForm, so it adds no unit.
    RegisterClassUnit("TStubButton", "StdCtrls");
    TFormFixture f;
    EXPECT_EQ(GenerateCodeForComp(f.Form, "Unit1"),
              "unit Unit1;\r\n\r\ninterface\r\n\r\nuses Windows, Messages, SysUtils, Classes, Graphics, Controls, "
              "Forms, \r\n     Dialogs, StdCtrls;\r\n\r\ntype\r\n  TForm1 = class(TStubForm)\r\n    Button1: "
              "TStubButton;\r\n  private\r\n    {private declarations}\r\n  protected\r\n    {protected "
              "declarations}\r\n  public\r\n    {public declarations}\r\n  end;\r\n\r\nvar\r\n  Form1: TForm1;\r\n\r\n"
              "implementation\r\n\r\n{$R *.DFM}\r\n\r\nend.");
    // Flag false takes the generated module. The extra line break is there because Text() ends the
    // last line too.
    f.D->FillWithTemplate("Unit1", false);
    EXPECT_EQ(f.D.Text.Text(), GenerateCodeForComp(f.Form, "Unit1") + "\r\n");
}

TEST(PascalMethods, HeadersGroupParametersAndQualifyByTheFormClass)
{
    TFormFixture f;
    // A and B share one group because their types differ in case alone, and the first spelling is
    // written. C has the same type but is a var parameter, so it starts a new group.
    TEventTypeDesc grouped;
    grouped.Params = {{0, "A", "Integer"}, {0, "B", "integer"}, {dpVar, "C", "Integer"}, {dpConst, "D", "string"},
                      {dpOut, "E", "Variant"}, {dpArray, "F", "Byte"}};
    TEventTypeDesc function;
    // This kind must produce a function header with its result type. The comparison form leaves
    // the result out, so it is empty here.
    function.MethodKind = mkSafeFunction;
    function.ResultType = "Boolean";
    const struct {
        TEventTypeDesc Event;
        bool Qualified;
        const char *Header;
        const char *Comparison;
    } cases[] = {
        {NotifyEvent(), true, "procedure TForm1.Button1Click(Sender: TObject);", "#: TObject"},
        {KeyEvent(), true, "procedure TForm1.Button1Click(Sender: TObject; var Key: Word; Shift: TShiftState);",
         "#: TObject; var #: Word; #: TShiftState"},
        {NoParamEvent(), true, "procedure TForm1.Button1Click;", ""},
        {function, false, "function Button1Click: Boolean;", ""},
        {grouped, false,
         "procedure Button1Click(A, B: Integer; var C: Integer; const D: string; out E: Variant; F: Array of Byte);",
         "#, #: Integer; var #: Integer; const #: string; out #: Variant; #: Array of Byte"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(f.D->CreateEventName("Button1Click", &c.Event, c.Qualified), QString::fromLatin1(c.Header));
        // Each parameter name becomes # in this form, so handlers that name their parameters
        // differently still compare equal.
        EXPECT_EQ(TDelphiCodeDesigner::ComparisonForm(c.Event), QString::fromLatin1(c.Comparison));
    }
    // Without an owner there is no class name to put in front, so asking for a qualified header
    // gives a plain one.
    f.D->SetModuleOwner(nullptr);
    const TEventTypeDesc notify = NotifyEvent();
    EXPECT_EQ(f.D->CreateEventName("X", &notify, true), "procedure X(Sender: TObject);");
}

TEST(PascalMethods, CreateMethodDeclaresAndInsertsBeforeTheFinalEnd)
{
    TFormFixture f;
    QPoint shown;
    f.D->OnShowSource = TShowSourceEvent::FromFunction([&](TObject *, qint32 x, qint32 y) { shown = {x, y}; });
    const TEventTypeDesc e = NotifyEvent();
    f.D->CreateMethod("Button1Click", &e);
    QStringList expected = FormUnit();
    // Each index counts the lines inserted before it. The declaration goes above private at 7,
    // which moves the final end from 16 to 17, where the method's header is then inserted.
    expected.insert(7, "    procedure Button1Click(Sender: TObject);");
    expected.insert(17, "procedure TForm1.Button1Click(Sender: TObject);");
    expected.insert(18, "begin");
    expected.insert(19, "");
    expected.insert(20, "end;");
    expected.insert(21, "");
    EXPECT_EQ(f.D.Lines(), expected);
    EXPECT_EQ(shown, QPoint(0, 19)) << "the caret goes into the body";
    // State 0 means that the method exists and is empty.
    EXPECT_EQ(f.D->GetMethodState("Button1Click"), 0);

    // Renaming has to change the declaration in the class and the header of the body together, or
    // the unit would no longer compile.
    f.D->RenameMethod("Button1Click", "OkClick");
    EXPECT_EQ(f.D.Text.Get(7), "    procedure OkClick(Sender: TObject);");
    EXPECT_EQ(f.D.Text.Get(17), "procedure TForm1.OkClick(Sender: TObject);");
    // Restores the old name, so that the text can be compared with the untouched unit after the
    // deletion.
    f.D->RenameMethod("OkClick", "Button1Click");

    // Deleting it takes the declaration too and leaves one empty line before "end.".
    f.D->DeleteMethod("Button1Click");
    EXPECT_EQ(f.D.Lines(), FormUnit());
}

TEST(PascalMethods, FindMethodWantsTheQualifiedHeaderWhenTheClassIsDeclared)
{
    TFormFixture f;
    f.D.Text.SetText("unit Unit1;\ninterface\ntype\n  TForm1 = class(TStubForm)\n  private\n  end;\nimplementation\n"
                     "procedure Helper;\nbegin\nend;\nprocedure TForm1.Helper;\nbegin\nend;\nend.");
    QPoint p;
    ASSERT_TRUE(f.D->FindMethod("Helper", p));
    // x is the column of the name plus one, y the 0-based line: "procedure " takes 10 characters
    // and "TForm1." 7, so the name starts at column 17 and x is 18.
    EXPECT_EQ(p, QPoint(18, 10));
    f.D->RenameMethod("Helper", "Run");
    // The standalone procedure of the same name is not the form's method and must keep its name.
    EXPECT_EQ(f.D.Text.Get(7), "procedure Helper;");
    EXPECT_EQ(f.D.Text.Get(10), "procedure TForm1.Run;");

    // Without a module owner any header of that name is the method.
    f.D->SetModuleOwner(nullptr);
    ASSERT_TRUE(f.D->FindMethod("Helper", p));
    EXPECT_EQ(p, QPoint(11, 7));
}

TEST(PascalMethods, EmptinessAndDeletionCountEveryBlockThatEndsWithEnd)
{
    // The record, case and try blocks of Busy each close with an end of their own. Missing one of
    // these openings would end the method too early and leave part of it behind on deletion.
    const QStringList text = {"implementation",
                              "procedure Busy;",
                              "var r: record a: Integer; end;",
                              "begin",
                              "  case x of 1: y; end;",
                              "  try z; finally w; end;",
                              "end;",
                              "procedure Empty; begin end; procedure Tail; begin end;",
                              "procedure Commented;",
                              "begin",
                              "  { later }",
                              "end;",
                              "end."};
    TDesignerOn<TDelphiCodeDesigner> d(text);
    EXPECT_EQ(d->GetMethodState("Busy"), 2);
    EXPECT_EQ(d->GetMethodState("Empty"), 0);
    // A comment in the body counts as content, so the method is not treated as empty and its text
    // is not lost. State 2 means not empty, state 1 not found.
    EXPECT_EQ(d->GetMethodState("Commented"), 2);
    EXPECT_EQ(d->GetMethodState("Nothing"), 1);
    d->DeleteMethod("Busy");
    QStringList expected = text;
    expected.erase(expected.begin() + 1, expected.begin() + 7);
    EXPECT_EQ(d.Lines(), expected);
    d->DeleteMethod("Empty");
    // The deletion stops right after the semicolon of Empty, so the blank before Tail stays at the
    // start of the line.
    EXPECT_EQ(d.Text.Get(1), " procedure Tail; begin end;");
}

TEST(PascalMethods, DeleteEmptyMethodsSkipsTheInterfaceAndKeepsBodies)
{
    // Decl has no body and must not be taken for an empty method, so the search starts after the
    // interface. A, C and D are empty, C on a single line. B has a statement and stays.
    TDesignerOn<TDelphiCodeDesigner> d({"unit U;", "interface", "procedure Decl;", "implementation",
                                        "procedure A;", "begin", "end;", "procedure B;", "begin", "  x;", "end;",
                                        "procedure C; begin end;", "procedure D;", "begin", "end;", "", "", "", "end."});
    d->DeleteEmptyMethods();
    // The three empty lines before the final end shrink to one once D is gone.
    EXPECT_EQ(d.Lines(), QStringList({"unit U;", "interface", "procedure Decl;", "implementation", "procedure B;",
                                      "begin", "  x;", "end;", "", "end."}));
}

TEST(PascalMethods, GetMethodsComparesTheParameterTokens)
{
    // A and B differ in spacing alone and must both fit the key event, which comparing the raw
    // text would not allow. C has too few parameters for it, and D fits the event without any.
    TDesignerOn<TDelphiCodeDesigner> d({"implementation",
                                        "procedure A(Sender: TObject; var Key: Word; Shift: TShiftState);",
                                        "begin end;", "procedure B(Sender:TObject;var Key:Word;Shift:TShiftState);",
                                        "begin end;", "procedure C(Sender: TObject);", "begin end;",
                                        "procedure D;", "begin end;", "end."});
    const TEventTypeDesc key = KeyEvent(), none = NoParamEvent();
    TStringList names;
    d->GetMethods(&key, names);
    EXPECT_EQ(names.ToStringList(), QStringList({"A", "B"}));
    names.Clear();
    d->GetMethods(&none, names);
    EXPECT_EQ(names.ToStringList(), QStringList({"D"}));
}

TEST(PascalClass, ComponentsFollowTheForm)
{
    TFormFixture f;
    auto *edit = new TStubButton(f.Form);
    edit->SetName("Edit1");
    // With an empty name the component's own name, Edit1, is written. The line goes after the last
    // component, so it lands at 7, just above private.
    f.D->InsertComponent(edit, "");
    EXPECT_EQ(f.D.Text.Get(7), "    Edit1: TStubButton;");
    EXPECT_EQ(f.D->GetCompStringIndex(edit), 7);
    // The text is changed while the component still has its old name, which identifies the line to
    // change.
    f.D->RenameComponent(edit, "NameEdit");
    EXPECT_EQ(f.D.Text.Get(7), "    NameEdit: TStubButton;");
    // Brings the component's name in step with the text, so that the deletion finds its line.
    edit->SetName("NameEdit");
    f.D->DeleteComponent(edit);
    EXPECT_EQ(f.D.Lines(), FormUnit());
}

TEST(PascalClass, RenamingTheFormRenamesItsClassVariableAndMethods)
{
    TFormFixture f;
    const TEventTypeDesc e = NotifyEvent();
    // Adds a qualified header, so that the rename below also has a method body to update.
    f.D->CreateMethod("FormShow", &e);
    f.D->RenameComponent(f.Form, "Main");
    const QStringList lines = f.D.Lines();
    EXPECT_TRUE(lines.contains("  TMain = class(TStubForm)"));
    EXPECT_TRUE(lines.contains("  Main: TMain;"));
    EXPECT_TRUE(lines.contains("procedure TMain.FormShow(Sender: TObject);"));
    // Searching for the bare name also catches TForm1, so no reference to the old class or
    // variable may remain.
    EXPECT_FALSE(f.D.Text.Text().contains("Form1"));
}

TEST(PascalClass, WithoutAClassDeclarationTheDeclarationEditsDoNothing)
{
    TFormFixture f;
    // There is no class to declare anything in, so inserting the button changes nothing.
    f.D.Text.SetText("implementation\nend.");
    f.D->InsertComponent(f.Button, "");
    const TEventTypeDesc e = NotifyEvent();
    f.D->CreateMethod("X", &e);
    // The body is still created, and its qualifier comes from the module owner, not from the text.
    // An empty line is added above the header because none was there; in FormUnit() the existing
    // one serves.
    EXPECT_EQ(f.D.Lines(), QStringList({"implementation", "", "procedure TForm1.X(Sender: TObject);", "begin", "",
                                        "end;", "", "end."}));
}
