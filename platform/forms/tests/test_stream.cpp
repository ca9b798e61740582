// A designed form goes through the component stream and comes back equal.
#include "FormsTestSupport.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vel;

namespace {

// Lets unique_ptr release a form through Free() instead of delete. The components the tests make
// with a form as owner have no holder of their own; they belong to that form.
struct Deleter {
    void operator()(TComponent *c) const { c->Free(); }
};
using Owned = std::unique_ptr<TForm, Deleter>;

// Builds a component owned by `owner` and names it before it gets a parent. Owner and parent are
// separate: Button1 below is owned by the form but sits on Panel1. For a class that is not a
// TControl the parent argument is ignored, so callers pass nullptr.
template <typename T> T *Make(TComponent *owner, TWinControl *parent, const char *name)
{
    auto *c = new T(owner);
    c->SetName(QString::fromLatin1(name));
    // The test is made at compile time, so SetParent is not compiled for menus, actions or timers,
    // which are not required to have it.
    if constexpr (std::is_base_of_v<TControl, T>)
        c->SetParent(parent);
    return c;
}

// A form with a button, an edit, a menu and a timer whose events name handlers.
Owned DesignedForm()
{
    // Reading a form back creates its children by class name, so the classes have to be registered
    // before any BytesToComponent call. The tests that start from this function rely on it for
    // that.
    RegisterFormsClasses();
    Owned form(new TForm(nullptr));
    TForm *f = form.get();
    f->SetName(QStringLiteral("Form1"));
    f->SetCaption(QStringLiteral("Накладная"));
    // Width and height are 0 here because the size is given further down as a client size of 400
    // by 300.
    f->SetBounds(120, 80, 0, 0);
    f->SetPosition(poScreenCenter);
    f->SetKeyPreview(true);
    // The event holds a handler name rather than a real function, which is all a form file can
    // store. The tests read it back with MethodNameOf.
    f->OnCreate = NamedMethod(QStringLiteral("FormCreate"), f);
    f->OnClose = NamedMethod(QStringLiteral("FormClose"), f);

    auto *panel = Make<TPanel>(f, f, "Panel1");
    panel->SetAlign(alTop);
    panel->SetHeight(41);
    panel->SetColor(clNavy);
    panel->SetCaption(QStringLiteral("Шапка"));
    panel->Font()->SetStyle(TFontStyles{fsBold});

    // Parented to the panel and not to the form, so the stream has to nest one object inside
    // another. The first test checks that the copy's button has Panel1 as its parent.
    auto *button = Make<TButton>(f, panel, "Button1");
    button->SetBounds(8, 8, 75, 25);
    button->SetCaption(QStringLiteral("&Сохранить"));
    button->SetDefault(true);
    button->SetModalResult(mrOk);
    button->OnClick = NamedMethod(QStringLiteral("Button1Click"), f);

    auto *edit = Make<TEdit>(f, f, "Edit1");
    edit->SetBounds(8, 56, 200, 21);
    edit->SetText(QStringLiteral("Иванов"));
    edit->SetMaxLength(40);
    edit->OnChange = NamedMethod(QStringLiteral("Edit1Change"), f);
    edit->OnKeyDown = NamedMethod(QStringLiteral("Edit1KeyDown"), f);

    auto *memo = Make<TMemo>(f, f, "Memo1");
    memo->SetBounds(8, 88, 200, 60);
    memo->Lines()->Add(QStringLiteral("строка 1"));
    memo->Lines()->Add(QStringLiteral("line 2"));

    auto *combo = Make<TComboBox>(f, f, "ComboBox1");
    combo->SetBounds(220, 56, 120, 21);
    combo->SetStyle(csDropDownList);
    combo->Items()->Add(QStringLiteral("один"));
    combo->Items()->Add(QStringLiteral("два"));
    // Set after both items are added, so that index 1 refers to an existing entry.
    combo->SetItemIndex(1);

    auto *check = Make<TCheckBox>(f, f, "CheckBox1");
    check->SetBounds(220, 88, 97, 17);
    check->SetCaption(QStringLiteral("Проведён"));
    check->SetChecked(true);

    auto *pages = Make<TPageControl>(f, f, "PageControl1");
    pages->SetBounds(8, 160, 380, 100);
    // Tab sheets do not go through Make because they join their page control with SetPageControl
    // rather than SetParent.
    auto *sheet1 = new TTabSheet(f);
    sheet1->SetName(QStringLiteral("TabSheet1"));
    sheet1->SetPageControl(pages);
    sheet1->SetCaption(QStringLiteral("Первая"));
    auto *sheet2 = new TTabSheet(f);
    sheet2->SetName(QStringLiteral("TabSheet2"));
    sheet2->SetPageControl(pages);
    sheet2->SetCaption(QStringLiteral("Вторая"));
    // The second page is made active, so a copy that merely fell back to its first page would fail
    // the check for index 1.
    pages->SetActivePage(sheet2);
    auto *label = Make<TLabel>(f, sheet2, "Label1");
    label->SetCaption(QStringLiteral("На второй"));

    auto *status = Make<TStatusBar>(f, f, "StatusBar1");
    status->Panels()->Add()->SetText(QStringLiteral("Готово"));
    status->Panels()->Add()->SetWidth(120);

    auto *menu = Make<TMainMenu>(f, nullptr, "MainMenu1");
    auto *file = Make<TMenuItem>(f, nullptr, "File1");
    file->SetCaption(QStringLiteral("&Файл"));
    // The menu is a tree: the root Items() holds File1, and File1 holds Exit1. The first test
    // walks the same path with Items(0)->Items(0).
    menu->Items()->Add(file);
    auto *exit = Make<TMenuItem>(f, nullptr, "Exit1");
    exit->SetCaption(QStringLiteral("В&ыход"));
    exit->SetShortCut(scCtrl | 'Q');
    exit->OnClick = NamedMethod(QStringLiteral("Exit1Click"), f);
    file->Add(exit);
    f->SetMenu(menu);
    f->SetClientWidth(400);
    f->SetClientHeight(300);

    auto *actions = Make<TActionList>(f, nullptr, "ActionList1");
    auto *save = Make<TAction>(f, nullptr, "actSave");
    save->SetActionList(actions);
    save->SetCaption(QStringLiteral("Сохранить"));
    save->OnExecute = NamedMethod(QStringLiteral("actSaveExecute"), f);

    auto *timer = Make<TTimer>(f, nullptr, "Timer1");
    timer->SetInterval(250);
    timer->SetOnTimer(NamedMethod(QStringLiteral("Timer1Timer"), f));
    // A reference from the form to one of its own components. Like Menu, it has to lead to the
    // copy's own Edit1 after reading, which the first test checks by name.
    f->SetActiveControl(edit);
    return form;
}

} // namespace

// Writes the designed form, reads it into a blank one and compares the two in three ways: property
// by property, by a few direct checks, and by writing the copy again.
TEST(FormStream, DesignedFormComesBackEqualPropertyByProperty)
{
    Owned original = DesignedForm();
    const QByteArray bytes = ComponentToBytes(original.get());
    // TPF0 is the signature that opens a binary form stream. ASSERT stops the test here, since
    // reading bytes of another format would tell nothing more.
    ASSERT_TRUE(bytes.startsWith("TPF0"));

    Owned copy(new TForm(nullptr));
    BytesToComponent(bytes, copy.get());
    // The result holds one text per difference, so an empty list means equal and a failure prints
    // the whole list, one per line.
    const QStringList differences = formstest::CompareComponents(original.get(), copy.get());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();

    // Spot checks of what must survive: handlers by name, references, parents.
    auto *button = dynamic_cast<TButton *>(copy->FindComponent(QStringLiteral("Button1")));
    // The cast gives null both when the name is not found and when the component has another
    // class. The test has to stop then, because the next lines use the pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(MethodNameOf(button->OnClick), QStringLiteral("Button1Click"));
    EXPECT_EQ(button->Parent()->Name(), QStringLiteral("Panel1"));
    EXPECT_EQ(copy->Menu()->Name(), QStringLiteral("MainMenu1"));
    EXPECT_EQ(copy->Menu()->Items()->Items(0)->Items(0)->Caption(), QStringLiteral("В&ыход"));
    EXPECT_EQ(copy->ActiveControl()->Name(), QStringLiteral("Edit1"));
    EXPECT_EQ(copy->ClientHeight(), 300);
    auto *pages = dynamic_cast<TPageControl *>(copy->FindComponent(QStringLiteral("PageControl1")));
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    auto *timer = dynamic_cast<TTimer *>(copy->FindComponent(QStringLiteral("Timer1")));
    EXPECT_EQ(timer->Interval(), 250u);
    EXPECT_EQ(MethodNameOf(timer->OnTimer()), QStringLiteral("Timer1Timer"));
    // Writing the copy gives the same bytes: nothing was lost or added.
    EXPECT_EQ(ComponentToBytes(copy.get()), bytes);
}

// Looks for single lines in the text form, each with its indentation of two spaces per nesting
// level. Exit1 sits inside File1, MainMenu1 and Form1, so its own properties have eight spaces.
// The order of the lines is left to the round trip at the end.
TEST(FormStream, TextFormReadsAsTheClassLibraryPrintsIt)
{
    Owned form = DesignedForm();
    const QString text = ObjectBinaryToText(ComponentToBytes(form.get()));
    for (const char *line : {"object Form1: TForm", "  ClientHeight = 300", "  OnCreate = FormCreate",
                             "  object Panel1: TPanel", "    Align = alTop", "    Color = clNavy",
                             "    object Button1: TButton", "      OnClick = Button1Click",
                             "      ModalResult = 1", "    Lines.Strings = (", "  object MainMenu1: TMainMenu",
                             "    object File1: TMenuItem", "      object Exit1: TMenuItem",
                             "        OnClick = Exit1Click", "    OnTimer = Timer1Timer", "  Menu = MainMenu1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // And the text goes back to the same binary stream.
    EXPECT_EQ(ObjectTextToBinary(text), ComponentToBytes(form.get()));
}

// Renames the button's class to one that is not registered and expects reading to stop with an
// error that names it.
TEST(FormStream, UnknownClassInAStreamIsAClearError)
{
    Owned form = DesignedForm();
    QString text = ObjectBinaryToText(ComponentToBytes(form.get()));
    // The edit is made in the text because the binary form stores a length before each name, which
    // a longer name would put out of step. The leading colon limits the match to object headers.
    text.replace(QStringLiteral(": TButton"), QStringLiteral(": TNoSuchButton"));
    Owned copy(new TForm(nullptr));
    try {
        BytesToComponent(ObjectTextToBinary(text), copy.get());
        // Reached when nothing was thrown. FAIL() records the failure and returns from the test;
        // it throws nothing that the catch below could take.
        FAIL() << "reading an unknown class must fail";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TNoSuchButton"))) << e.Message().toStdString();
    }
}

#include "platform/forms/DataModule.h"
#include "platform/forms/DialogComponents.h"
#include "platform/vcl/ClassRegistry.h"

// Creates two objects of each listed class by name, streams the first into the second and compares
// them. The objects keep their default properties, so this covers defaults where DesignedForm
// covers set values.
TEST(FormStream, EveryRegisteredClassIsCreatedByNameAndStreamsBackEqual)
{
    RegisterFormsClasses();
    const char *names[] = {"TForm", "TFrame", "TScrollBox", "TDataModule", "TLabel", "TButton", "TEdit", "TMemo",
                           "TCheckBox", "TRadioButton", "TComboBox", "TListBox", "TGroupBox", "TMainMenu",
                           "TPopupMenu", "TMenuItem", "TAction", "TActionList", "TTimer", "TPanel", "TBevel",
                           "TImage", "TSplitter", "TStatusBar", "TPageControl", "TTabSheet", "TOpenDialog",
                           "TSaveDialog"};
    for (const char *name : names) {
        // Adds the class name to each failure message inside the loop, which would otherwise not
        // tell the classes apart.
        SCOPED_TRACE(name);
        TClass cls = FindClass(QString::fromLatin1(name));
        ASSERT_TRUE(cls->CanCreate());
        // Created without an owner, so the loop frees both objects itself.
        TComponent *a = cls->CreateComponent(nullptr);
        // Just the first object is named; a name on the second can come only from the stream.
        a->SetName(QStringLiteral("Thing1"));
        TComponent *b = cls->CreateComponent(nullptr);
        BytesToComponent(ComponentToBytes(a), b);
        const QStringList differences = formstest::CompareComponents(a, b);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(b->ClassName(), QString::fromLatin1(name));
        a->Free();
        b->Free();
    }
    // The event types carry their parameters for the script binding.
    const TEventTypeInfo &key = TKeyEvent::Info();
    // ASSERT rather than EXPECT, because the next two lines index into the list.
    ASSERT_EQ(key.Params.size(), 3);
    EXPECT_EQ(key.Params[1].Name, QStringLiteral("Key"));
    EXPECT_TRUE(key.Params[1].IsVar());
    EXPECT_EQ(TCloseEvent::Info().Params[1].Type->Name, QStringLiteral("TCloseAction"));
    EXPECT_EQ(TExceptionEvent::Info().Params.size(), 2);
    DoneApplication();
}

// Geometry past what a window can hold is clamped on reading, so nothing derived from
// it overflows and the form still shows.
TEST(FormStream, GeometryBeyondAWindowIsClamped)
{
    RegisterFormsClasses();
    // The form's Left and Top lie one step outside the 32-bit int range, so they cannot even be
    // held in an int before clamping. The other values sit exactly on its limits or, for the
    // button's Top and Height, on the negative one.
    const QString text = QStringLiteral(
        "object Form1: TForm\n  Left = 2147483648\n  Top = -2147483649\n  ClientWidth = 2147483647\n"
        "  ClientHeight = 2147483647\n  object Button1: TButton\n    Left = 2147483647\n    Top = -2147483648\n"
        "    Width = 2147483647\n    Height = -2147483648\n  end\nend\n");
    Owned form(new TForm(nullptr));
    BytesToComponent(ObjectTextToBinary(text), form.get());
    auto *button = dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("Button1")));
    ASSERT_NE(button, nullptr);
    // The cast gives both list elements the same type. Client sizes are checked beside the outer
    // ones because they are separate values that could pass the limit on their own.
    for (TControl *c : {static_cast<TControl *>(form.get()), button})
        for (const int v : {c->Left(), c->Top(), c->Width(), c->Height(), c->ClientWidth(), c->ClientHeight()})
            EXPECT_LE(std::abs(v), MaxGeometry) << c->Name().toStdString();
    // The size must end up near the limit and not collapse to something small. The margin of 100
    // leaves room for the window's frame.
    EXPECT_GT(form->ClientWidth(), MaxGeometry - 100);
    EXPECT_EQ(button->Top(), -MaxGeometry);
    form->Show();
    EXPECT_TRUE(form->Visible());
    // The same limit has to hold for a direct call on a shown form, not just for values read from
    // a stream.
    form->SetClientHeight(INT_MAX);
    EXPECT_GT(form->ClientHeight(), MaxGeometry - 100);
}
