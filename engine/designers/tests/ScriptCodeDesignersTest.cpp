/*
 * Runs the code designers of the script languages over small texts and compares the text, names or
 * positions that result. Most tests are tables whose rows carry a factory for the designer, so
 * that one loop covers several languages. A row's text goes into a string list bound to a fresh
 * designer; the designer edits that list in place, and the test reads the list back. The last
 * tests leave methods aside and cover text templates, identifiers, type names and the binding to a
 * component's property.
 */
#include "CodeDesignerTestUtil.h"
#include "engine/designers/PascalCodeDesigners.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "engine/designers/TextCodeDesigners.h"
#include "engine/scripter/DCScripter.h"
#include <gtest/gtest.h>
#include <functional>

using namespace vel;
using namespace vel::test;

namespace {

using TMakeDesigner = std::function<TStringsCodeDesigner *()>;

// Returns a factory, not a designer, so that a table row can be copied freely and a designer
// exists only while its text does. Whoever calls the factory must free the result, as TOnText
// does.
template <class D> TMakeDesigner Make()
{
    return [] { return new D(nullptr); };
}

// Ties a designer to a text for one test. The designer works on the address of Text, so the order
// counts: Text is declared first and built before SetStrings gets its address, and the destructor
// body frees D while Text still exists.
struct TOnText {
    TOnText(const TMakeDesigner &make, const QStringList &lines) : Text(lines), D(make()) { D->SetStrings(&Text); }
    ~TOnText() { D->Free(); }
    TStringList Text;
    TStringsCodeDesigner *D;
};

} // namespace

TEST(ScriptCodeDesigners, NewMethodsUseEachLanguagesTemplate)
{
    // The function kind turns "Sub" into "Function" in the vbs and basic rows that use this event.
    // The result type shows up only in the basic header, as "As Boolean", because a vbs header has
    // no place for it.
    TEventTypeDesc function;
    function.MethodKind = mkFunction;
    function.Params = {{0, QStringLiteral("Sender"), QStringLiteral("TObject")}};
    function.ResultType = QStringLiteral("Boolean");
    // Every row starts from an empty text, so no separating blank line comes before the header. An
    // event without parameters drops the parentheses in vbs and py but keeps them in js. Perl
    // names its parameters in a comment after the header, which leaves a trailing space when there
    // are none. Basic also writes types, and leaves out ByVal for the Key parameter of KeyEvent.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        TEventTypeDesc Event;
        QStringList Expected;
    } cases[] = {
        {"vbs", Make<TVbsCodeDesigner>(), NotifyEvent(), {"Sub Button1Click(Sender)", "", "End Sub"}},
        {"vbs", Make<TVbsCodeDesigner>(), NoParamEvent(), {"Sub Button1Click", "", "End Sub"}},
        {"vbs", Make<TVbsCodeDesigner>(), function, {"Function Button1Click(Sender)", "", "End Function"}},
        {"js", Make<TJsCodeDesigner>(), NotifyEvent(), {"function Button1Click(Sender)", "{", "", "}"}},
        {"js", Make<TJsCodeDesigner>(), NoParamEvent(), {"function Button1Click()", "{", "", "}"}},
        {"py", Make<TPythonCodeDesigner>(), NotifyEvent(), {"def Button1Click(Sender):", "", "#def"}},
        {"py", Make<TPythonCodeDesigner>(), NoParamEvent(), {"def Button1Click:", "", "#def"}},
        {"pl", Make<TPerlCodeDesigner>(), NotifyEvent(), {"sub Button1Click # Sender", "{", "", "}"}},
        {"pl", Make<TPerlCodeDesigner>(), KeyEvent(), {"sub Button1Click # Sender, Key, Shift", "{", "", "}"}},
        {"pl", Make<TPerlCodeDesigner>(), NoParamEvent(), {"sub Button1Click ", "{", "", "}"}},
        {"basic", Make<TBasicCodeDesigner>(), KeyEvent(),
         {"Sub Button1Click(ByVal Sender As Object, Key As Integer, ByVal Shift As Integer)", "", "End Sub"}},
        {"basic", Make<TBasicCodeDesigner>(), function,
         {"Function Button1Click(ByVal Sender As Object) As Boolean", "", "End Function"}},
    };
    for (const auto &c : cases) {
        TOnText t(c.Make, {});
        t.D->CreateMethod(QStringLiteral("Button1Click"), &c.Event);
        EXPECT_EQ(t.Text.ToStringList(), c.Expected) << c.Lang;
    }
}

TEST(ScriptCodeDesigners, CreateMethodSeparatesFromTheTextAndShowsTheBody)
{
    TOnText t(Make<TVbsCodeDesigner>(), {"Dim x"});
    QPoint shown(-1, -1);
    t.D->OnShowSource = TShowSourceEvent::FromFunction([&](TObject *, qint32 x, qint32 y) { shown = {x, y}; });
    TStringList extra;
    // The handler gets the finished template before it enters the text. Its lines are header,
    // blank, "End Sub", so an insert at 1 lands right below the header and pushes the blank line
    // down.
    t.D->OnGetMethodCode = TGetMethodCodeProc::FromFunction(
        [](TObject *, const QString &name, TStrings *code) { code->Insert(1, "  ' " + name); });
    const TEventTypeDesc e = NotifyEvent();
    t.D->CreateMethod("OkClick", &e);
    EXPECT_EQ(t.Text.ToStringList(), QStringList({"Dim x", "", "Sub OkClick(Sender)", "  ' OkClick", "", "End Sub"}));
    EXPECT_EQ(shown, QPoint(0, 4));
}

// The state is 0 for a method with nothing between its header and end, 1 for a name that is not
// found, and 2 for a method that holds something. A comment counts as content, so a handler with
// only a note in it is not taken for empty.
TEST(ScriptCodeDesigners, MethodStateTellsMissingEmptyAndFilled)
{
    // The Body rows also test where a method ends: "End If" does not close a Sub, the inner braces
    // in js are paired off before the outer one, and py accepts "#DEF" in upper case as the end
    // mark.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        QStringList Text;
    } texts[] = {
        {"vbs", Make<TVbsCodeDesigner>(),
         {"Sub Empty(Sender)", "", "End Sub", "Sub Commented(Sender)", "  ' later", "End Sub", "Sub Body",
          "  If x Then y", "  End If", "End Sub"}},
        {"js", Make<TJsCodeDesigner>(),
         {"function Empty(Sender)", "{", "}", "function Commented() { // later", "}", "function Body()", "{",
          "  if (x) { y(); }", "}"}},
        {"py", Make<TPythonCodeDesigner>(),
         {"def Empty(Sender):", "", "#def", "def Commented(Sender):", "  # later", "#def", "def Body(Sender):",
          "  x = 1", "#DEF"}},
        {"pl", Make<TPerlCodeDesigner>(),
         {"sub Empty # Sender", "{", "}", "sub Commented", "{ # later", "}", "sub Body", "{", "  $x = 1;", "}"}},
    };
    for (const auto &t : texts) {
        TOnText d(t.Make, t.Text);
        EXPECT_EQ(d.D->GetMethodState("Empty"), 0) << t.Lang;
        EXPECT_EQ(d.D->GetMethodState("Commented"), 2) << t.Lang;
        EXPECT_EQ(d.D->GetMethodState("Body"), 2) << t.Lang;
        EXPECT_EQ(d.D->GetMethodState("Missing"), 1) << t.Lang;
    }
}

TEST(ScriptCodeDesigners, NamesCompareByTheLanguagesCaseRule)
{
    // In vbs the keywords are matched without regard to case as well: the lower-case "sub" and
    // "end sub" still make a method. In js the name must match exactly.
    TOnText vbs(Make<TVbsCodeDesigner>(), {"sub okClick(Sender)", "end sub"});
    EXPECT_TRUE(vbs.D->MethodExists("OKCLICK"));
    TOnText js(Make<TJsCodeDesigner>(), {"function okClick(Sender)", "{", "}"});
    EXPECT_TRUE(js.D->MethodExists("okClick"));
    EXPECT_FALSE(js.D->MethodExists("OKCLICK"));
}

TEST(ScriptCodeDesigners, VbsMethodStartsOnlyAtTheLineStart)
{
    // "Exit Sub" and "End Sub" contain the keyword but start no method, since another word comes
    // before it. Indentation is allowed, so B is found.
    TOnText t(Make<TVbsCodeDesigner>(), {"Sub A", "  Exit Sub", "End Sub", "  Function B", "  End Function"});
    TStringList names;
    t.D->GetMethods(nullptr, names);
    EXPECT_EQ(names.ToStringList(), QStringList({"A", "B"}));
}

TEST(ScriptCodeDesigners, DeleteMethodRemovesExactlyTheMethod)
{
    // A line taken up wholly by the method disappears, but text that shares a line with it stays.
    // After "End Sub ' tail" the rest " ' tail" remains as a line, and in the one-line js case the
    // spaces on both sides of the function survive, which gives two in a row.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        QStringList Before, After;
    } cases[] = {
        {"vbs", Make<TVbsCodeDesigner>(),
         {"Dim x", "Sub Gone(Sender)", "  x = 1", "End Sub", "Sub Kept", "End Sub"},
         {"Dim x", "Sub Kept", "End Sub"}},
        {"vbs end line keeps its tail", Make<TVbsCodeDesigner>(),
         {"Sub Gone", "End Sub ' tail", "x = 2"},
         {" ' tail", "x = 2"}},
        {"js one line", Make<TJsCodeDesigner>(),
         {"var a; function Gone() { a = 1; } var b;"},
         {"var a;  var b;"}},
        {"py", Make<TPythonCodeDesigner>(),
         {"def Gone(Sender):", "  x = 1", "#def", "def Kept(Sender):", "#def"},
         {"def Kept(Sender):", "#def"}},
    };
    for (const auto &c : cases) {
        TOnText t(c.Make, c.Before);
        t.D->DeleteMethod("Gone");
        EXPECT_EQ(t.Text.ToStringList(), c.After) << c.Lang;
    }
}

TEST(ScriptCodeDesigners, AMethodWithoutItsEndIsNotDeleted)
{
    // Nothing tells where such a method stops: the text after it is left alone.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        QStringList Text;
    } cases[] = {
        {"py", Make<TPythonCodeDesigner>(), {"def Open(Sender):", "  x = 1", "def Other(Sender):", "  y = 2"}},
        {"pas", Make<TDelphiCodeDesigner>(), {"procedure Open;", "begin", "  x;", "end.", "tail"}},
        {"pas empty", Make<TDelphiCodeDesigner>(), {"procedure Open;", "begin", "end."}},
        {"js", Make<TJsCodeDesigner>(), {"function Open() {", "  if (x) {", "}", "var y;"}},
    };
    // An unclosed method reports 2 even when it holds nothing, as in "pas empty", and this is what
    // keeps DeleteEmptyMethods from taking it. In Pascal "end." closes the module and not the
    // procedure; in js the only closing brace belongs to the inner if; in py no "#def" follows.
    for (const auto &c : cases) {
        TOnText t(c.Make, c.Text);
        EXPECT_EQ(t.D->GetMethodState("Open"), 2) << c.Lang;
        t.D->DeleteMethod("Open");
        t.D->DeleteEmptyMethods();
        EXPECT_EQ(t.Text.ToStringList(), c.Text) << c.Lang;
    }
}

TEST(ScriptCodeDesigners, DeleteEmptyMethodsKeepsTheOnesWithBodies)
{
    // B and C are empty and adjacent, so the removal of one must not make the pass skip the next.
    // A has a blank line as its body and still counts as empty.
    TOnText t(Make<TVbsCodeDesigner>(),
              {"Sub A(Sender)", "", "End Sub", "Sub Busy", "  x = 1", "End Sub", "Sub B", "End Sub", "Sub C(Sender)",
               "End Sub"});
    t.D->DeleteEmptyMethods();
    EXPECT_EQ(t.Text.ToStringList(), QStringList({"Sub Busy", "  x = 1", "End Sub"}));
}

TEST(ScriptCodeDesigners, RenameMethodChangesOnlyTheHeaderName)
{
    // The body uses the same name on purpose: a rename is not a search and replace, and the
    // assignment keeps the old word.
    TOnText t(Make<TVbsCodeDesigner>(), {"Sub Button1Click(Sender)", "  Button1Click = 1", "End Sub"});
    t.D->RenameMethod("Button1Click", "OkClick");
    EXPECT_EQ(t.Text.ToStringList(), QStringList({"Sub OkClick(Sender)", "  Button1Click = 1", "End Sub"}));
    // An unknown name changes nothing and raises nothing.
    t.D->RenameMethod("Missing", "Other");
    EXPECT_EQ(t.Text.Get(0), "Sub OkClick(Sender)");
}

TEST(ScriptCodeDesigners, ShowMethodGoesToTheBodyLine)
{
    // The line shown is the first one inside the body: directly below the header in vbs, at 2, and
    // below the opening brace in js, at 3. The leading comment line makes sure the count starts at
    // the top of the text and not at the method.
    const struct {
        TMakeDesigner Make;
        QStringList Text;
        int Line;
    } cases[] = {
        {Make<TVbsCodeDesigner>(), {"' x", "Sub A", "", "End Sub"}, 2},
        {Make<TJsCodeDesigner>(), {"' x", "function A()", "{", "", "}"}, 3},
    };
    for (const auto &c : cases) {
        TOnText t(c.Make, c.Text);
        int shown = -1;
        t.D->OnShowSource = TShowSourceEvent::FromFunction([&](TObject *, qint32, qint32 y) { shown = y; });
        t.D->ShowMethod("A");
        EXPECT_EQ(shown, c.Line);
        // Resetting to -1 tells "no event came" apart from a repeat of the former line, as no
        // method B exists.
        shown = -1;
        t.D->ShowMethod("B");
        EXPECT_EQ(shown, -1);
    }
}

TEST(ScriptCodeDesigners, GetMethodsListsTheHandlersThatFitAnEvent)
{
    const TEventTypeDesc notify = NotifyEvent(), none = NoParamEvent(), key = KeyEvent();
    // A null event lists all methods, with "a" dropped as a repeat of "A" because vbs ignores
    // case. With an event, vbs goes by the number of parameters, and "Sub C" and "Sub D()" both
    // count as none. Perl headers declare no parameters, so every sub fits. Basic compares the
    // passing mode too: KeyEvent passes its second parameter by reference, so B, which takes it
    // ByVal, is left out.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        QStringList Text;
        const TEventTypeDesc *Event;
        QStringList Expected;
    } cases[] = {
        {"vbs all", Make<TVbsCodeDesigner>(),
         {"Sub A(Sender)", "End Sub", "Sub B(Sender, Key)", "End Sub", "Sub C", "End Sub", "Sub a(S)", "End Sub"},
         nullptr, {"A", "B", "C"}},
        {"vbs notify", Make<TVbsCodeDesigner>(),
         {"Sub A(Sender)", "End Sub", "Sub B(Sender, Key)", "End Sub", "Sub C", "End Sub"}, &notify, {"A"}},
        {"vbs none", Make<TVbsCodeDesigner>(),
         {"Sub A(Sender)", "End Sub", "Sub C", "End Sub", "Sub D()", "End Sub"}, &none, {"C", "D"}},
        {"perl any", Make<TPerlCodeDesigner>(), {"sub A # Sender", "{", "}", "sub B", "{", "}"}, &key, {"A", "B"}},
        {"basic", Make<TBasicCodeDesigner>(),
         {"Sub A(ByVal S As Object, K As Integer, ByVal Sh As Integer)", "End Sub",
          "Sub B(ByVal S As Object, ByVal K As Integer, ByVal Sh As Integer)", "End Sub"},
         &key, {"A"}},
    };
    for (const auto &c : cases) {
        TOnText t(c.Make, c.Text);
        TStringList names;
        t.D->GetMethods(c.Event, names);
        EXPECT_EQ(names.ToStringList(), c.Expected) << c.Lang;
    }
}

TEST(ScriptCodeDesigners, UsedUnitsComeFromTheUseUnitLines)
{
    // The mark must follow the comment sign at once, which rules out "' USEUNIT X", and in js its
    // case counts. In vbs the name ends before the trailing comment, so "Tools 'shared" gives
    // "Tools". A js name may be a full path. A missing name or one like "-x" is skipped without an
    // error.
    const struct {
        const char *Lang;
        TMakeDesigner Make;
        QStringList Text;
        QStringList Expected;
    } cases[] = {
        {"vbs", Make<TVbsCodeDesigner>(), {"'USEUNIT Common", "'USEUNIT  Tools 'shared", "' USEUNIT X", "x = 1"},
         {"Common", "Tools"}},
        {"js", Make<TJsCodeDesigner>(), {"//USEUNIT C:\\Lib\\Util.js", "//useunit Low"}, {"C:\\Lib\\Util.js"}},
        {"py", Make<TPythonCodeDesigner>(), {"#USEUNIT Helpers", "#USEUNIT ", "#USEUNIT -x"}, {"Helpers"}},
    };
    for (const auto &c : cases) {
        TOnText t(c.Make, c.Text);
        EXPECT_EQ(Used(*t.D, true), c.Expected) << c.Lang;
        EXPECT_EQ(Used(*t.D, false), c.Expected) << c.Lang;
    }
}

TEST(ScriptCodeDesigners, UseUnitsAddsNewNamesOnTop)
{
    TOnText t(Make<TVbsCodeDesigner>(), {"x = 1"});
    // Names are added one after the other, each at the very top, so B ends up above A. The "a" is
    // not added, since vbs takes it for the A already there.
    t.D->UseUnits({"A", "B", "a"}, true);
    EXPECT_EQ(t.Text.ToStringList(), QStringList({"'USEUNIT  B", "'USEUNIT  A", "x = 1"}));
    // A is in the text by now, so the line count stays at 3.
    t.D->UseUnits({"A"}, false);
    EXPECT_EQ(t.Text.Count(), 3);
    EXPECT_EQ(t.D->GetUseUnitString(), "'USEUNIT ");
}

TEST(ScriptCodeDesigners, TextsWithoutRulesRaiseForMethodAndUnitWork)
{
    // SQL has no notion of methods or used units here, and the calls raise instead of returning an
    // empty answer that could pass for a real one.
    TOnText sql(Make<TSqlCodeDesigner>(), {"select 1 from rdb$database"});
    EXPECT_THROW(Used(*sql.D, true), EAbstractError);
    EXPECT_THROW(sql.D->UseUnits({"A"}, true), EAbstractError);
    EXPECT_THROW(sql.D->GetMethodState("select"), EAbstractError);
    // The unit designer raises for the method state too, although its text does contain a
    // procedure P.
    TOnText unit(Make<TUnitCodeDesigner>(), {"unit U;", "interface", "procedure P;", "implementation", "end."});
    EXPECT_THROW(unit.D->GetMethodState("P"), EAbstractError);

    TOnText html(Make<THTMLCodeDesigner>(), {"old"});
    // With false the existing text is kept; with true the template replaces it entirely, and the
    // given name becomes the page title.
    html.D->FillWithTemplate("Page", false);
    EXPECT_EQ(html.Text.ToStringList(), QStringList({"old"}));
    html.D->FillWithTemplate("Page", true);
    EXPECT_EQ(html.Text.Text(), "<html>\r\n\r\n<head>\r\n<title>Page</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n"
                                "</html>\r\n");
    // Script languages have no module template.
    TOnText vbs(Make<TVbsCodeDesigner>(), {"x"});
    vbs.D->FillWithTemplate("M", true);
    EXPECT_EQ(vbs.Text.ToStringList(), QStringList({"x"}));
}

TEST(ScriptCodeDesigners, ValidIdentifierRefusesReservedWords)
{
    TOnText vbs(Make<TVbsCodeDesigner>(), {});
    // Reserved words are refused in any case, as "Dim" and "END" show. The other refusals are a
    // leading digit, a hyphen and the empty string.
    const struct {
        const char *Ident;
        bool Valid;
    } cases[] = {{"Button1", true}, {"_x9", true}, {"9x", false}, {"a-b", false}, {"", false}, {"Dim", false},
                 {"END", false}};
    for (const auto &c : cases)
        EXPECT_EQ(vbs.D->ValidIdentifier(QString::fromLatin1(c.Ident)), c.Valid) << c.Ident;
}

TEST(ScriptCodeDesigners, TypeNamesOfVariantCodesAndBasicParameterTypes)
{
    TVbsCodeDesigner vbs(nullptr);
    // Codes without a type name, such as 0, 15 and 32, give an empty string and no error.
    const std::pair<int, const char *> codes[] = {{0, ""},        {1, ""},       {2, "Integer"}, {3, "Long"},
                                                  {7, "Date"},    {8, "String"}, {11, "Boolean"}, {15, ""},
                                                  {17, "Byte"},   {25, "Longint"}, {31, "String"}, {32, ""}};
    for (const auto &[code, name] : codes)
        EXPECT_EQ(vbs.TypeToString(code), QString::fromLatin1(name)) << code;

    // Both integer widths and characters map to Basic's own integer types, so "Word" becomes
    // "Integer" while "integer" becomes "Long". Object classes become "Object", and an unknown
    // name falls back to "Variant".
    const std::pair<const char *, const char *> types[] = {
        {"TObject", "Object"}, {"integer", "Long"},  {"Word", "Integer"},     {"Char", "Integer"},
        {"PChar", "String"},   {"TTime", "Time"},    {"TShiftState", "Integer"}, {"TComponent", "Object"},
        {"TNoSuchType", "Variant"}};
    for (const auto &[type, basic] : types)
        EXPECT_EQ(TBasicCodeDesigner::ConvertType(QString::fromLatin1(type)), QString::fromLatin1(basic)) << type;
}

TEST(ScriptCodeDesigners, LinkBindsTheTextOfAStringListProperty)
{
    auto *scripter = new TDCScripter(nullptr);
    scripter->Script()->Add("Sub A");
    TVbsCodeDesigner d(nullptr);
    // A link alone is not enough: the designer has strings only once the property name is set as
    // well.
    d.SetLink(scripter);
    EXPECT_EQ(d.GetStrings(), nullptr);  // no property named yet
    d.SetPropName("Script");
    EXPECT_EQ(d.GetStrings(), scripter->Script());
    // A name the component does not have leaves the former binding in place.
    d.SetPropName("NoSuchProperty");
    EXPECT_EQ(d.GetStrings(), scripter->Script());
    // The designer outlives the component here, so it must drop both the link and the strings when
    // the component goes, or they would point to freed memory.
    scripter->Free();
    EXPECT_EQ(d.Link(), nullptr);
    EXPECT_EQ(d.GetStrings(), nullptr);
}
