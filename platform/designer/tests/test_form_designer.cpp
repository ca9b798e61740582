// The form designer, the object inspector and the palettes driven headless: placing on the
// container under the mouse, moving and sizing with the grid and the keys, aligning,
// properties of every kind, string lists and collections, handlers through the hooks,
// clipboard text, undo and redo, menus, verbs, and the refusals that leave the form alone.
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/designer/PropertyText.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include <QClipboard>
#include <QGuiApplication>
#include "platform/forms/Timer.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <gtest/gtest.h>
#include <memory>

namespace vel {
namespace {

// The code side as a list of routines, recording what the designer asked.
class TFakeCode : public TDesignerHooks {
public:
    // Stands in for the source text: a name in this list is a routine that exists, which decides
    // whether a typed handler name binds or renames.
    QStringList Routines;
    QStringList Calls;
    int ModifiedCount = 0;
    void CreateEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName) override
    {
        // Logged before the check for an existing routine, so a repeated request shows in Calls
        // though Routines gains nothing.
        Calls << QStringLiteral("create %1.%2=%3").arg(Component->Name(), EventName, ProcName);
        if (!Routines.contains(ProcName, Qt::CaseInsensitive))
            Routines << ProcName;
    }
    void RenameEventHandler(const QString &OldName, const QString &NewName) override
    {
        Calls << QStringLiteral("rename %1->%2").arg(OldName, NewName);
        Routines.replaceInStrings(OldName, NewName);
    }
    // Every routine is offered whatever the event's type, so a test can bind FormCreate to
    // OnClick.
    QStringList CompatibleMethods(TComponent *, const QString &) override { return Routines; }
    void ComponentRenamed(TComponent *Component, const QString &NewName) override
    {
        // Name() must still give the old name here, so the designer has to call this hook before
        // it renames the component.
        Calls << QStringLiteral("renamed %1->%2").arg(Component->Name(), NewName);
    }
    void DesignModified() override { ++ModifiedCount; }
};

// A non-visual component with the kinds the form classes do not publish.
class TGauge : public TComponent {
    VEL_CLASS(TGauge, TComponent)
public:
    using TComponent::TComponent;
    double FRatio = 0;
    // 64 bits wide, so a value beyond the 32-bit range can go through the inspector.
    qint64 FTotal = 0;
    QString FUnit;
};
VEL_PUBLISHED(TGauge)
{
    p.Property("Ratio", &TGauge::FRatio);
    p.Property("Total", &TGauge::FTotal);
    p.Property("Unit", &TGauge::FUnit);
}

// What a package registers for Unit: its own value list and its own text.
class TUnitEditor : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // No sort flag, so the list stays in the order GetValues gives it: kg, then g.
    quint8 GetAttributes() const override { return paValueList; }
    void GetValues(const TGetStrProc &Proc) override
    {
        Proc("kg");
        Proc("g");
    }
    // Changes only the text shown; the field keeps the lower-case value, so "kg" is displayed as
    // "KG".
    QString GetValue() override { return TPropertyEditor::GetValue().toUpper(); }
    void SetValue(const QString &Value) override
    {
        // The check comes before the inherited call, so a refused text never reaches the field.
        if (Value != "kg" && Value != "g")
            throw EPropertyValueError("Unit must be kg or g");
        TPropertyEditor::SetValue(Value);
    }
};

// Lets a unique_ptr own a component that is released through Free() instead of delete; used for
// both forms and data modules.
struct FormFree {
    void operator()(TComponent *c) const { c->Free(); }
};

class FormDesignerTest : public ::testing::Test {
protected:
    // Built from the bottom up: classes first, then the form, then the designer on the form, then
    // the inspector on the designer.
    void SetUp() override
    {
        RegisterFormsClasses();
        // Undo rebuilds components from a stream, which finds classes by name, so the timer has to
        // be registered as well.
        RegisterClasses<TTimer>();
        Form.reset(new TForm(nullptr));
        Form->SetName(QStringLiteral("Form1"));
        Form->SetClientWidth(400);
        Form->SetClientHeight(300);
        Designer = std::make_unique<TFormDesigner>(Form.get(), &Code);
        Inspector = std::make_unique<TObjectInspector>(Designer.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the inspector uses the designer and the designer uses the form, so
        // each goes before what it points to.
        Inspector.reset();
        Designer.reset();
        Form.reset();
    }
    // Looks the control up afresh on each call, since undo may have replaced the object. Gives
    // null when the name is unknown or belongs to a non-visual component.
    TControl *Control(const QString &Name) { return dynamic_cast<TControl *>(Form->FindComponent(Name)); }

    // Declared first, so it is destroyed last: the designer holds its address.
    TFakeCode Code;
    std::unique_ptr<TForm, FormFree> Form;
    std::unique_ptr<TFormDesigner> Designer;
    std::unique_ptr<TObjectInspector> Inspector;
};

TEST_F(FormDesignerTest, PlacesOnTheContainerUnderTheMouseSnappedToTheGrid)
{
    // Each coordinate goes to the nearest multiple of 8: 19 becomes 16 and 21 becomes 24. The size
    // given is kept, though 150 is no multiple of 8.
    TComponent *panel = Designer->PlaceComponent(TPanel::StaticClass(), QPoint(19, 21), QSize(200, 150));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Name(), "Panel1");
    EXPECT_EQ(Control("Panel1")->BoundsRect(), QRect(16, 24, 200, 150));
    EXPECT_EQ(Designer->Selection(), QList<TComponent *>{panel});

    // A button dropped inside the panel goes onto it, at panel coordinates.
    TComponent *button = Designer->PlaceComponent(TButton::StaticClass(), QPoint(50, 60));
    auto *b = dynamic_cast<TButton *>(button);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Parent(), panel);
    // The y of 36 lies halfway between 32 and 40, so halves round up.
    EXPECT_EQ(b->BoundsRect().topLeft(), QPoint(32, 40));  // (34, 36) snapped
    EXPECT_EQ(b->Caption(), "Button1");
    // A second one over the button is still placed on the panel, not in the button.
    auto *b2 = dynamic_cast<TButton *>(Designer->PlaceComponent(TButton::StaticClass(), QPoint(60, 66)));
    EXPECT_EQ(b2->Parent(), panel);
    EXPECT_EQ(b2->Name(), "Button2");
    EXPECT_EQ(Designer->ControlAt(QPoint(70, 70)), b2);  // the later one is on top
    // Outside the panel: the form; non-visual ones sit on the form as icons, side by side.
    EXPECT_EQ(dynamic_cast<TControl *>(Designer->PlaceComponent(TEdit::StaticClass(), QPoint(300, 250)))->Parent(),
              Form.get());
    // Both calls name the same empty point, so it is the designer that has to find each icon a
    // free place.
    TComponent *t1 = Designer->PlaceComponent(TTimer::StaticClass(), QPoint());
    TComponent *t2 = Designer->PlaceComponent(TTimer::StaticClass(), QPoint());
    EXPECT_FALSE(Designer->IconRect(t1).intersects(Designer->IconRect(t2)));

    // Placing on a data module refuses controls.
    std::unique_ptr<TDataModule, FormFree> module(new TDataModule(nullptr));
    // A data module has no surface for controls, so the button is refused while the timer is
    // accepted.
    TFormDesigner moduleDesigner(module.get());
    EXPECT_THROW(moduleDesigner.PlaceComponent(TButton::StaticClass(), QPoint(5, 5)), EDesignError);
    EXPECT_TRUE(moduleDesigner.PlaceComponent(TTimer::StaticClass(), QPoint(40, 40)));
}

// Non-visual components a stream gave no place all lie at the form's corner: the designer
// spreads the pile so that each can be seen and picked; placed ones keep their places.
TEST_F(FormDesignerTest, ComponentsReadWithoutAPlaceAreSpreadOutOfOnePile)
{
    std::unique_ptr<TForm, FormFree> form(new TForm(nullptr));
    // The form is filled before its designer exists, because the spreading happens when a designer
    // takes on a form already read. Timer3 alone has a place; the other three share the corner.
    BytesToComponent(ObjectTextToBinary(QStringLiteral("object Form2: TForm\n"
                                                       "  object Timer1: TTimer\n  end\n"
                                                       "  object Timer2: TTimer\n  end\n"
                                                       "  object Timer3: TTimer\n    Left = 200\n    Top = 96\n  end\n"
                                                       "  object Timer4: TTimer\n  end\n"
                                                       "end\n")),
                     form.get());
    TFormDesigner designer(form.get());
    QList<QRect> icons;
    for (const char *name : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        TComponent *timer = form->FindComponent(QString::fromLatin1(name));
        ASSERT_TRUE(timer) << name;
        icons << designer.IconRect(timer);
    }
    EXPECT_NE(icons[0].topLeft(), QPoint(0, 0)) << "one of the pile left in the corner";
    EXPECT_EQ(icons[2].topLeft(), QPoint(200, 96)) << "a placed one stays";
    // Each pair is compared once, which also catches a spread icon landing on the placed Timer3.
    for (int i = 0; i < icons.size(); ++i)
        for (int j = i + 1; j < icons.size(); ++j)
            EXPECT_FALSE(icons[i].intersects(icons[j])) << "Timer" << i + 1 << " under Timer" << j + 1;
}

TEST_F(FormDesignerTest, SelectionRubberBandTabAndKeyboard)
{
    auto *a = Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(8, 8, 80, 24));
    auto *b = Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(8, 48, 80, 24));
    auto *c = Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(200, 200, 80, 24));

    // The corners are given in reverse, so the rectangle must be normalised first. Touching is
    // enough: the second button spans y from 48 to 71 and the band ends at 60.
    Designer->SelectRect(Form.get(), QRect(QPoint(100, 0), QPoint(0, 60)));  // dragged right to left
    EXPECT_EQ(Designer->Selection(), (QList<TComponent *>{a, b}));
    Designer->Select(c, true);
    EXPECT_EQ(Designer->Selection().size(), 3);
    // An extending selection adds what is not selected and drops what is, so this second call on a
    // takes it out.
    Designer->Select(a, true);  // toggles
    EXPECT_FALSE(Designer->IsSelected(a));

    Designer->Select(c);
    // c was placed last, so Tab goes on to the first control; Shift+Tab then goes back over the
    // same edge.
    Designer->KeyDown(VK_TAB, {});
    EXPECT_EQ(Designer->Selection(), QList<TComponent *>{a});  // wraps around
    Designer->KeyDown(VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(Designer->Selection(), QList<TComponent *>{c});

    struct Case {
        Word Key;
        TShiftState Shift;
        // The cases build on each other: each expected rectangle starts from the one the previous
        // key left.
        QRect Expected;
    } cases[] = {
        {VK_RIGHT, {}, QRect(208, 200, 80, 24)},        // a grid step
        {VK_DOWN, TShiftState{ssCtrl}, QRect(208, 201, 80, 24)},  // one pixel
        {VK_RIGHT, TShiftState{ssShift}, QRect(208, 201, 81, 24)}, // one pixel wider
        {VK_UP, TShiftState{ssShift}, QRect(208, 201, 81, 23)},
    };
    for (const Case &k : cases) {
        EXPECT_TRUE(Designer->KeyDown(k.Key, k.Shift));
        EXPECT_EQ(static_cast<TControl *>(c)->BoundsRect(), k.Expected) << k.Key;
    }
    // A drag snaps to the grid; a handle drag snaps both edges.
    Designer->DragSelection(13, -3);
    EXPECT_EQ(static_cast<TControl *>(c)->BoundsRect().topLeft(), QPoint(224, 200));
    // Edges are snapped, not the size: left 10 goes to 8 and right 71 to 72, giving a width of 64;
    // bottom 37 goes to 40, giving a height of 32.
    Designer->SetControlBounds(static_cast<TControl *>(c), QRect(10, 10, 61, 27));
    EXPECT_EQ(static_cast<TControl *>(c)->BoundsRect(), QRect(8, 8, 64, 32));

    // Locked controls do not move; the refusal changes nothing.
    Designer->SetLocked(true);
    // The lock is enforced by an exception, so a caller that moves the selection must be ready to
    // catch EDesignError.
    EXPECT_THROW(Designer->MoveSelection(5, 5), EDesignError);
    EXPECT_EQ(static_cast<TControl *>(c)->BoundsRect(), QRect(8, 8, 64, 32));
}

TEST_F(FormDesignerTest, AlignAndSizeToTheFirstSelectedAndToTheGrid)
{
    // With snapping on, the uneven positions below would be moved at placing and the sums would no
    // longer hold.
    Designer->SetSnapToGrid(false);
    auto *a = static_cast<TControl *>(Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(10, 10, 100, 20)));
    auto *b = static_cast<TControl *>(Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(33, 50, 60, 30)));
    auto *c = static_cast<TControl *>(Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(91, 200, 40, 25)));
    // The order matters: a comes first and is the control the others are aligned to.
    Designer->SetSelection({a, b, c});

    // The right edge of a is 10 + 100 = 110, so b, 60 wide, starts at 50 and c, 40 wide, at 70.
    ExecuteAlignment(Designer.get(), "AlignRights");
    EXPECT_EQ(b->Left(), 50);
    EXPECT_EQ(c->Left(), 70);
    ExecuteAlignment(Designer.get(), "AlignCenters");
    // The centre of a is 10 + 100 / 2 = 60, which b must now share.
    EXPECT_EQ(b->Left() + b->Width() / 2, 60);
    ExecuteAlignment(Designer.get(), "SpaceEquallyV");
    // The tops are spaced, not the gaps between controls: the first is at 10 and the last at 200,
    // so the middle one goes to 105. Even gaps would have put it at 100.
    EXPECT_EQ(b->Top(), 105);
    ExecuteAlignment(Designer.get(), "CenterV");
    // a is centred by its own height. Moving the three as one block, from 10 to 225, would have
    // put it near 42 instead of 140.
    EXPECT_EQ(a->Top(), (300 - 20) / 2);
    EXPECT_THROW(ExecuteAlignment(Designer.get(), "AlignDiagonally"), EDesignError);

    // Width and height are handled separately: the largest of 100, 60 and 40 is 100, the smallest
    // of 20, 30 and 25 is 20.
    Designer->SizeSelection(smGrowToLargest, 0, smShrinkToSmallest, 0);
    for (TControl *x : {a, b, c})
        EXPECT_EQ(QSize(x->Width(), x->Height()), QSize(100, 20));
    // smNone leaves the height alone, so the 0 after it is not taken as a size.
    Designer->SizeSelection(smAbsolute, 64, smNone, 0);
    EXPECT_EQ(c->Width(), 64);

    Designer->SetGrid(10, 10);
    // Set directly on the control, past the designer, to get an uneven position. AlignToGrid then
    // works although snapping is off: 33 goes to 30 and 57 to 60.
    b->SetBounds(33, 57, 10, 10);
    Designer->Select(b);
    Designer->AlignToGrid();
    EXPECT_EQ(b->BoundsRect().topLeft(), QPoint(30, 60));
}

TEST_F(FormDesignerTest, InspectorEditsEveryKindAndRefusesWhatDoesNotConvert)
{
    auto *edit = dynamic_cast<TEdit *>(Designer->PlaceComponentOn(TEdit::StaticClass(), nullptr, QRect(8, 8, 100, 21)));
    auto *memo = dynamic_cast<TMemo *>(Designer->PlaceComponentOn(TMemo::StaticClass(), nullptr, QRect(8, 40, 100, 80)));
    auto *popup = Designer->PlaceComponent(TPopupMenu::StaticClass(), QPoint());
    Designer->Select(edit);
    const QStringList names = Inspector->PropertyNames();
    for (const char *n : {"Name", "Text", "Left", "Color", "Font", "Anchors", "Enabled", "Cursor", "PopupMenu"})
        EXPECT_TRUE(names.contains(n)) << n;
    // Events are kept out of the property names and have a list of their own.
    EXPECT_FALSE(names.contains("OnChange"));
    EXPECT_TRUE(Inspector->EventNames().contains("OnChange"));

    struct Case {
        // Shown is the text read back, which may differ from the text typed: hexadecimal $20 reads
        // as 32, a set loses its spaces, and a colour without a name stays a number.
        const char *Path, *Text, *Shown;
    } cases[] = {
        {"Text", "Привет", "Привет"},
        {"Left", "$20", "32"},
        {"Color", "clRed", "clRed"},
        {"Color", "$00123456", "$00123456"},
        {"Cursor", "crHandPoint", "crHandPoint"},
        {"Enabled", "False", "False"},
        {"Anchors", "[akLeft, akBottom]", "[akLeft,akBottom]"},
        {"Font.Style", "[fsBold]", "[fsBold]"},
        {"Font.Name", "Arial", "Arial"},
        {"Font.Size", "12", "12"},
        {"PopupMenu", "PopupMenu1", "PopupMenu1"},
        {"PasswordChar", "*", "*"},
        {"PopupMenu", "", ""},
    };
    // All cases run on the same edit in this order, so the last one clears the PopupMenu that an
    // earlier one set.
    for (const Case &c : cases) {
        Inspector->SetValue(c.Path, QString::fromUtf8(c.Text));
        EXPECT_EQ(Inspector->Value(c.Path), QString::fromUtf8(c.Shown)) << c.Path;
    }
    EXPECT_TRUE(Inspector->ValueList("Color").contains("clWindow"));
    EXPECT_TRUE(Inspector->ValueList("PopupMenu").contains(popup->Name()));
    EXPECT_EQ(Inspector->ValueList("Enabled"), (QStringList{"False", "True"}));

    // Refused: the message names the property and the value stays.
    struct Bad {
        // Memo1 does exist but is not a popup menu, so a reference is checked by class as well as
        // by name. The other texts fail to convert to their property's type.
        const char *Path, *Text;
    } bad[] = {{"Left", "abc"}, {"Color", "clNoSuch"}, {"Enabled", "Maybe"}, {"Anchors", "[akMiddle]"},
               {"PopupMenu", "Memo1"}, {"Font.Size", "1.5.2"}, {"PasswordChar", "ab"}};
    for (const Bad &b : bad) {
        const QString before = Inspector->Value(b.Path);
        // A try block instead of EXPECT_THROW, because the message is examined too.
        try {
            Inspector->SetValue(b.Path, b.Text);
            ADD_FAILURE() << b.Path << " took " << b.Text;
        } catch (const EPropertyValueError &e) {
            // Only the last part of the path has to appear: for Font.Size that is "Size".
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(b.Path).section('.', -1))) << e.Message().toStdString();
        }
        EXPECT_EQ(Inspector->Value(b.Path), before) << b.Path;
    }
    EXPECT_THROW(Inspector->SetValue("NoSuchProperty", "1"), EPropertyValueError);
    // The text is a fine string but no identifier, as it starts with a digit; component names have
    // a rule beyond their type.
    EXPECT_THROW(Inspector->SetValue("Name", "1st"), EPropertyValueError);

    // A string list through its editor; several selected show what they share.
    Designer->Select(memo);
    Inspector->SetStrings("Lines", {"one", "two"});
    // Each line ends in a carriage return and line feed, the last one included.
    EXPECT_EQ(memo->Lines()->Text(), "one\r\ntwo\r\n");
    Designer->SetSelection({edit, memo});
    // Name is left out because two components cannot share one, and Lines because the edit has no
    // such property.
    EXPECT_FALSE(Inspector->PropertyNames().contains("Name"));
    EXPECT_FALSE(Inspector->PropertyNames().contains("Lines"));
    Inspector->SetValue("Top", "100");
    EXPECT_EQ(edit->Top(), 100);
    EXPECT_EQ(memo->Top(), 100);
    // The edit's Left is still 32 from the "$20" case. Values that differ are shown as an empty
    // text, not as the first control's value.
    memo->SetLeft(99);
    EXPECT_EQ(Inspector->Value("Left"), "");
}

TEST_F(FormDesignerTest, FloatsInt64AndRegisteredEditorsFirst)
{
    {
        TDesignPackageScope scope("GaugeEditors");
        RegisterPropertyEditor(TypeInfoString(), TGauge::StaticClass(), "Unit", PropertyEditorOf<TUnitEditor>());
    }
    auto *gauge = static_cast<TGauge *>(Designer->PlaceComponentOn(TGauge::StaticClass(), nullptr, QRect()));
    // No Select is needed, as placing a component selects it. A comma is taken as the decimal sign
    // as well as a point.
    Inspector->SetValue("Ratio", "0,25");
    EXPECT_DOUBLE_EQ(gauge->FRatio, 0.25);
    Inspector->SetValue("Ratio", "1.5e3");
    // The exponent form is accepted on input, but the value is shown as a plain number.
    EXPECT_EQ(Inspector->Value("Ratio"), "1500");
    EXPECT_THROW(Inspector->SetValue("Ratio", "1.5x"), EPropertyValueError);
    // Nine thousand million does not fit in 32 bits, so a narrower step on the way would change
    // it.
    Inspector->SetValue("Total", "9000000000");
    EXPECT_EQ(gauge->FTotal, 9000000000LL);

    EXPECT_EQ(Inspector->ValueList("Unit"), (QStringList{"kg", "g"}));
    Inspector->SetValue("Unit", "kg");
    // The registered editor supplies the text; the field itself holds "kg", as the check after the
    // refusal shows.
    EXPECT_EQ(Inspector->Value("Unit"), "KG");
    EXPECT_THROW(Inspector->SetValue("Unit", "lb"), EPropertyValueError);
    EXPECT_EQ(gauge->FUnit, "kg");
    UnregisterDesignPackage("GaugeEditors");
}

TEST_F(FormDesignerTest, CollectionsAddMoveAndDeleteItemsAndEditTheirProperties)
{
    auto *bar = dynamic_cast<TStatusBar *>(Designer->PlaceComponentOn(TStatusBar::StaticClass(), nullptr, QRect()));
    ASSERT_TRUE(bar);
    // The result is the index of the new item, counted from 0.
    EXPECT_EQ(Inspector->AddCollectionItem("Panels"), 0);
    EXPECT_EQ(Inspector->AddCollectionItem("Panels"), 1);
    Inspector->SetValue("Panels[0].Text", "first");
    Inspector->SetValue("Panels[1].Width", "120");
    // The item with width 120 goes to the front and pushes "first" down to index 1.
    Inspector->MoveCollectionItem("Panels", 1, 0);
    EXPECT_EQ(Inspector->Value("Panels[0].Width"), "120");
    EXPECT_EQ(Inspector->Value("Panels[1].Text"), "first");
    // The paths listed are the rows opened. Both are needed: the item's own rows appear only when
    // the collection and the item are open.
    const QList<TInspectorRow> rows = Inspector->Rows(false, {"Panels", "Panels[1]"});
    const auto row = std::find_if(rows.begin(), rows.end(), [](const TInspectorRow &r) { return r.Path == "Panels[1].Text"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->Value, "first");
    // Levels count from 0: Panels is 0, Panels[1] is 1 and its Text is 2.
    EXPECT_EQ(row->Level, 2);
    Inspector->DeleteCollectionItem("Panels", 0);
    EXPECT_EQ(Inspector->CollectionCount("Panels"), 1);
    EXPECT_THROW(Inspector->DeleteCollectionItem("Panels", 5), EPropertyValueError);
    // The refused deletion left no undo step, so this takes back the successful one before it.
    Designer->Undo();
    EXPECT_EQ(Inspector->CollectionCount("Panels"), 2);
}

TEST_F(FormDesignerTest, HandlersAreMadeRenamedAndBoundThroughTheHooks)
{
    auto *button = Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(8, 8, 75, 25));
    Designer->Select(button);
    // The name is the component's name plus the event's without its "On": Button1 and Click.
    EXPECT_EQ(Inspector->EventDoubleClick("OnClick"), "Button1Click");
    EXPECT_EQ(Inspector->EventValue("OnClick"), "Button1Click");
    EXPECT_EQ(MethodNameOf(static_cast<TButton *>(button)->OnClick), "Button1Click");
    // Double click again shows the same handler.
    EXPECT_EQ(Inspector->EventDoubleClick("OnClick"), "Button1Click");
    // The hook is called on each double click, so that the code side can show the routine; making
    // it only once is the hook's own job.
    EXPECT_EQ(Code.Calls.count("create Button1.OnClick=Button1Click"), 2);

    // The form's own handlers take the form's class name.
    Designer->Select(Form.get());
    // Named after the class, so it is FormCreate and not Form1Create.
    EXPECT_EQ(Inspector->EventDoubleClick("OnCreate"), "FormCreate");
    Designer->Select(button);
    Inspector->SetValue("Name", "OkButton");
    EXPECT_TRUE(Code.Calls.contains("renamed Button1->OkButton"));

    // A new name renames the routine and every event naming it; an existing one binds.
    Designer->Select(Form.get());
    // Renaming the button to OkButton left its handler's name alone, so Button1Click can still be
    // bound to a second event here.
    Inspector->SetEventValue("OnShow", "Button1Click");
    Designer->Select(button);
    // OkClick is not among the routines and OnClick already has a handler, so the routine is
    // renamed; OnShow, which named the same one, follows.
    Inspector->SetEventValue("OnClick", "OkClick");
    EXPECT_TRUE(Code.Calls.contains("rename Button1Click->OkClick"));
    EXPECT_EQ(MethodNameOf(Form->OnShow), "OkClick");
    // FormCreate exists already, so the event is only bound to it. OkClick stays among the
    // routines, as the list below shows.
    Inspector->SetEventValue("OnClick", "FormCreate");
    EXPECT_EQ(Inspector->EventValue("OnClick"), "FormCreate");
    EXPECT_TRUE(Inspector->EventMethods("OnClick").contains("OkClick"));
    EXPECT_THROW(Inspector->SetEventValue("OnClick", "not a name"), EPropertyValueError);
    EXPECT_EQ(Inspector->EventValue("OnClick"), "FormCreate");
    // An empty text detaches the handler from the event.
    Inspector->SetEventValue("OnClick", "");
    EXPECT_FALSE(static_cast<TButton *>(button)->OnClick);
}

// A pasted control is not hidden under its original: it lands a grid step further each time
// and takes the next tab order.
TEST_F(FormDesignerTest, APastedControlLandsBesideItsOriginalAndLastInTheTabOrder)
{
    auto *first = static_cast<TWinControl *>(Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(16, 16, 75, 25)));
    auto *edit = static_cast<TWinControl *>(Designer->PlaceComponentOn(TEdit::StaticClass(), nullptr, QRect(16, 64, 120, 21)));
    Designer->Select(first);
    // Copied once and pasted twice: each paste must step further by itself, although the text
    // still carries the original position.
    const QString text = Designer->CopySelection();
    for (int copy = 1; copy <= 2; ++copy) {
        const QList<TComponent *> pasted = Designer->Paste(text);
        ASSERT_EQ(pasted.size(), 1);
        auto *c = static_cast<TWinControl *>(pasted.first());
        // The first copy lands at (24, 24), the second at (32, 32), both with the original size.
        EXPECT_EQ(c->BoundsRect(), QRect(16, 16, 75, 25).translated(8 * copy, 8 * copy)) << copy;
        // The button and the edit hold 0 and 1, so the copies get 2 and 3.
        EXPECT_EQ(c->TabOrder(), 1 + copy) << copy;
    }
    EXPECT_EQ(first->TabOrder(), 0);
    EXPECT_EQ(edit->TabOrder(), 1);
}

// What one designer copies another pastes (a data module's components into a form); other
// programs get the component text as plain text.
TEST_F(FormDesignerTest, CopiedComponentsReachEveryDesignerThroughTheSystemClipboard)
{
    auto *button = Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(16, 16, 75, 25));
    Designer->Select(button);
    const QString text = Designer->CopySelection();
    // Declared before its designer, so the designer is destroyed while the form still exists.
    auto other = std::unique_ptr<TForm, void (*)(TForm *)>(new TForm(nullptr), [](TForm *f) { f->Free(); });
    other->SetName(QStringLiteral("Other"));
    TFormDesigner second(other.get(), nullptr);
    EXPECT_EQ(second.Clipboard(), text);
    ASSERT_EQ(second.Paste(second.Clipboard()).size(), 1);
    // Names need to be unique only within one form, so the copy keeps Button1 here.
    EXPECT_TRUE(other->FindComponent(QStringLiteral("Button1")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

TEST_F(FormDesignerTest, CopyPasteAsTextWithUniqueNamesAndUndoRedoOfEveryEdit)
{
    auto *panel = Designer->PlaceComponentOn(TPanel::StaticClass(), nullptr, QRect(8, 8, 200, 100));
    auto *button = Designer->PlaceComponentOn(TButton::StaticClass(), static_cast<TWinControl *>(panel), QRect(8, 8, 75, 25));
    Designer->Select(button);
    Inspector->SetEventValue("OnClick", "Button1Click");
    // Only the panel is selected; the button goes into the text because it sits on the panel.
    Designer->Select(panel);
    // Kept as bytes, so that the later comparison covers the whole form and not just the
    // components checked by name.
    const QByteArray start = Designer->Snapshot();

    const QString text = Designer->CopySelection();
    EXPECT_TRUE(text.startsWith("object Panel1: TPanel")) << text.toStdString();
    EXPECT_TRUE(text.contains("object Button1: TButton"));
    EXPECT_TRUE(text.contains("OnClick = Button1Click"));
    const QList<TComponent *> pasted = Designer->Paste(text);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->Name(), "Panel2");
    ASSERT_TRUE(Form->FindComponent("Button2"));
    // The copied button sits on the copied panel, not on the original one.
    EXPECT_EQ(static_cast<TControl *>(Form->FindComponent("Button2"))->Parent(), pasted.first());
    // Components get new names on pasting, but handler names are kept, so the copy shares the
    // original's routine.
    EXPECT_EQ(MethodNameOf(static_cast<TButton *>(Form->FindComponent("Button2"))->OnClick), "Button1Click");
    EXPECT_EQ(Designer->Selection(), pasted);

    // Text that does not read leaves the form as it was.
    const QByteArray before = Designer->Snapshot();
    // Four ways to fail: an unknown class, a value missing, no object at all, and a property the
    // class does not have.
    for (const char *bad : {"object X: TNoSuchClass\nend\n", "object P: TPanel\n  Left = \n", "hello",
                            "object P: TPanel\n  Nonsense = 1\nend\n"}) {
        EXPECT_THROW(Designer->Paste(bad), EDesignError) << bad;
        // Compared as text, so that a failure prints something readable.
        EXPECT_EQ(ObjectBinaryToText(Designer->Snapshot()).toStdString(), ObjectBinaryToText(before).toStdString()) << bad;
    }

    // Cut takes them away; undo puts them back, redo cuts again.
    Designer->Select(pasted.first());
    Designer->CutSelection();
    EXPECT_FALSE(Form->FindComponent("Panel2"));
    Designer->Undo();
    EXPECT_TRUE(Form->FindComponent("Panel2"));
    // Undo brings back the selection too, on the component made anew.
    EXPECT_TRUE(Designer->IsSelected(Form->FindComponent("Panel2")));
    Designer->Redo();
    EXPECT_FALSE(Form->FindComponent("Panel2"));
    Designer->Undo();  // the cut
    // Two steps lead back to the start, so neither the four refused pastes nor the changes of
    // selection added one.
    Designer->Undo();  // the paste
    EXPECT_EQ(Designer->Snapshot(), start);
    // A property of the form itself back at its default after undo.
    Designer->Select(Form.get());
    Inspector->SetValue("Color", "clRed");
    Designer->Undo();
    EXPECT_EQ(Inspector->Value("Color"), "clBtnFace");
    Designer->Redo();
    EXPECT_EQ(Inspector->Value("Color"), "clRed");
    EXPECT_GT(Code.ModifiedCount, 0);
    // A new edit clears what could be redone.
    Designer->Undo();
    Inspector->SetValue("Caption", "x");
    EXPECT_FALSE(Designer->CanRedo());
}

TEST_F(FormDesignerTest, OrderMenusAndComponentEditorVerbs)
{
    auto *a = static_cast<TControl *>(Designer->PlaceComponentOn(TButton::StaticClass(), nullptr, QRect(0, 0, 10, 10)));
    auto *b = static_cast<TControl *>(Designer->PlaceComponentOn(TEdit::StaticClass(), nullptr, QRect(0, 0, 10, 10)));
    Designer->Select(a);
    Designer->BringToFront();
    // The list runs from back to front, so the last control is the one on top.
    EXPECT_EQ(Form->ControlList().last(), a);
    Designer->SendToBack();
    EXPECT_EQ(Form->ControlList().first(), a);
    Designer->SetTabOrder({static_cast<TWinControl *>(b), static_cast<TWinControl *>(a)});
    EXPECT_EQ(Designer->TabOrder(nullptr).first(), b);

    TComponent *t1 = Designer->PlaceComponent(TTimer::StaticClass(), QPoint());
    TComponent *t2 = Designer->PlaceComponent(TTimer::StaticClass(), QPoint());
    Designer->SetCreationOrder({t2, t1});
    // Only the two timers are listed although the form also has a button and an edit: the creation
    // order concerns non-visual components.
    EXPECT_EQ(Designer->CreationOrder(), (QList<TComponent *>{t2, t1}));

    auto *menu = static_cast<TMainMenu *>(Designer->PlaceComponent(TMainMenu::StaticClass(), QPoint()));
    TMenuItem *file = Designer->AddMenuItem(menu, "&File");
    TMenuItem *open = Designer->AddMenuItem(file, "&Open...");
    Designer->AddMenuItem(file, "-");
    TMenuItem *exit = Designer->AddMenuItem(file, "E&xit");
    // The name comes from the caption without the ampersand and the dots, with a number added:
    // "&Open..." gives Open1.
    EXPECT_EQ(file->Name(), "File1");
    EXPECT_EQ(open->Name(), "Open1");
    // Leaves Exit, Open and the separator in that order; deleting Open then leaves two items.
    Designer->MoveMenuItem(exit, 0);
    EXPECT_EQ(file->Items(0), exit);
    Designer->DeleteMenuItem(open);
    EXPECT_EQ(file->Count(), 2);
    // A new item needs a menu or another menu item as its parent, so a button is refused.
    EXPECT_THROW(Designer->AddMenuItem(a, "x"), EDesignError);
    // The menu and its items survive a round through the stream (undo).
    Designer->Undo();
    ASSERT_TRUE(Form->FindComponent("Open1"));
    // Looked up by name, because the pointers taken before the undo no longer refer to the form's
    // components.
    EXPECT_EQ(static_cast<TMenuItem *>(Form->FindComponent("File1"))->Count(), 3);
    t1 = Form->FindComponent("Timer1");  // undo made the components anew

    class TTimerEditor : public TComponentEditor {
    public:
        using TComponentEditor::TComponentEditor;
        int GetVerbCount() const override { return 1; }
        QString GetVerb(int) const override { return "Speed up"; }
        // Changes the component directly and records nothing itself; running it through the
        // designer is what makes the change undoable.
        void ExecuteVerb(int) override { static_cast<TTimer *>(Component())->SetInterval(10); }
    };
    {
        TDesignPackageScope scope("FormDesignerTest");
        RegisterComponentEditor(TTimer::StaticClass(), ComponentEditorOf<TTimerEditor>());
    }
    EXPECT_EQ(Designer->Verbs(t1), QStringList{"Speed up"});
    Designer->ExecuteVerb(t1, 0);
    EXPECT_EQ(static_cast<TTimer *>(t1)->Interval(), 10u);
    // The editor has one verb, so 0 is the only index accepted.
    EXPECT_THROW(Designer->ExecuteVerb(t1, 3), EDesignError);
    Designer->Undo();
    // The timer's default interval is back, read from the component found again after the undo.
    EXPECT_EQ(static_cast<TTimer *>(Form->FindComponent("Timer1"))->Interval(), 1000u);
    UnregisterDesignPackage("FormDesignerTest");
}

TEST_F(FormDesignerTest, PaletteShowsPagesInOrderWithIconsAndPlacesTheChoice)
{
    {
        TDesignPackageScope scope("PaletteTest");
        // Zeta is registered before Alpha to show that pages keep the order of registration and
        // are not sorted by name.
        RegisterComponents("Zeta", {TButton::StaticClass()});
        RegisterComponents("Alpha", {TTimer::StaticClass(), TPanel::StaticClass()});
    }
    TComponentPalette palette;
    const QStringList pages = palette.Pages();
    EXPECT_LT(pages.indexOf("Zeta"), pages.indexOf("Alpha"));
    EXPECT_EQ(palette.Classes("Alpha"), (QList<TClass>{TTimer::StaticClass(), TPanel::StaticClass()}));
    EXPECT_FALSE(PaletteIcon(TTimer::StaticClass()).isNull());  // drawn
    QImage own(24, 24, QImage::Format_ARGB32);
    own.fill(Qt::red);
    // Registered for the ancestor only; TPanel has no icon of its own and takes this one.
    RegisterPaletteIcon(TCustomPanel::StaticClass(), own);
    EXPECT_EQ(PaletteIcon(TPanel::StaticClass()), own);  // the ancestor's
    // Icons are withdrawn by class with a call of their own; left in place, this one would go on
    // serving every panel class in later tests.
    UnregisterPaletteIcon(TCustomPanel::StaticClass());

    palette.SelectByName("TPanel");
    TComponent *panel = palette.PlaceSelected(Designer.get(), QPoint(40, 40));
    EXPECT_TRUE(dynamic_cast<TPanel *>(panel));
    // The choice is good for one placing, so the next call has nothing to place and answers null
    // without an error.
    EXPECT_EQ(palette.Selected(), nullptr);  // back to the arrow
    EXPECT_EQ(palette.PlaceSelected(Designer.get(), QPoint(40, 40)), nullptr);
    EXPECT_THROW(palette.SelectByName("TNoSuch"), EDesignError);

    // A class registered without an icon does not show (nor get picked) on the form.
    TComponent *timer = Designer->PlaceComponent(TTimer::StaticClass(), QPoint(200, 200));
    EXPECT_TRUE(TFormDesigner::ShowsAsIcon(timer));
    {
        // The same package name as above, so the single withdrawal at the end covers both
        // registrations.
        TDesignPackageScope scope("PaletteTest");
        RegisterNoIcon({TTimer::StaticClass()});
    }
    // The timer was placed before the registration, so the answer is looked up at each call and
    // not stored with the component.
    EXPECT_FALSE(TFormDesigner::ShowsAsIcon(timer));
    // The band covers the whole 400 by 300 form, so the timer is passed over for being hidden and
    // not for lying outside.
    Designer->SelectRect(Form.get(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(Designer->IsSelected(timer));
    UnregisterDesignPackage("PaletteTest");
}

} // namespace
} // namespace vel
