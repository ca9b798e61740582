// Base forms: the private messages reach every open form (never a freed one), the
// close message defers its free, the window menu and tabs follow the open forms,
// closing the main window releases its project, and SendMessage from scripts.
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/Application.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include "project/forms/KRStddm.h"
#include "project/forms/MainFrm.h"
#include "project/forms/Win_imp.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "platform/cx/CxRegistration.h"
#include "platform/cx/DxRibbon.h"
#include <QScopeGuard>
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Runs forms, menus, tabs and bars together in one process and checks how they affect each other
// through messages, streams and script calls. The fixture gives its tests a main form with a
// window menu and a tab control, and makes child forms whose events write their captions to lists;
// the lists then tell which form was reached. FakeRoot plays a project and counts its releases.
// Posted messages and deferred frees take effect when processEvents runs, so several tests look at
// the state both before and after it. The ribbon test at the end does without the fixture and
// reads its main form from text.
struct FakeRoot : IKRProjectRoot {
    QString Title() const override { return QStringLiteral("Касса"); }
    QString HelpFile() const override { return QStringLiteral("help.chm"); }
    QString FileName() const override { return QStringLiteral("/tmp/none/app.vapp"); }
    TComponent *Component() const override { return Main; }
    void ShowAboutBox() override {}
    void SetInstance(bool v) override { Instance = v; }
    void Release() override { ++Released; }
    TComponent *Main = nullptr;
    bool Instance = true;
    int Released = 0;
};

class BaseFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMainFormClasses();
        Main = new TMainForm(Application);
        Main->SetFormStyle(fsMDIForm);
        Application->SetMainForm(Main);
        // The project and its main form refer to each other: NextMainForm finds a window through
        // Component, and closing the window releases the project.
        Root.Main = Main;
        Main->SetProject(&Root);
        Menu = new TdxBarListItem(Main);
        Main->SetMDIMenuList(Menu);
        Tabs = new TcxTabControl(Main);
        Tabs->SetParent(Main);
    }
    void TearDown() override
    {
        // Cleared first, because a test may have installed a function that holds references to its
        // own locals, and those are gone by now.
        SetOpenProjectsProc({});
        // Lets frees the test left pending happen now, so the pointers below are already null for
        // those forms.
        QCoreApplication::processEvents();
        // Children go before the main form, which owns the menu and the tab control they were
        // attached to.
        for (TKRForm *f : Children)
            if (f)
                f->Free();
        if (Main)
            Main->Free();
        QCoreApplication::processEvents();
    }
    // Makes a child attached to the shared tabs and menu under one caption. The handlers read the
    // form's caption when they run, so a form renamed later is listed under its new name. The form
    // is also put in Children, which frees it at the end if the test has not.
    TKRForm *Child(const QString &caption)
    {
        auto *f = new TKRForm(Application);
        f->SetFormStyle(fsMDIChild);
        f->MDIParams()->SetMDITabControl(Tabs);
        f->MDIParams()->SetMDIMenuList(Menu);
        f->MDIParams()->SetMDIMenuCaption(caption);
        f->MDIParams()->SetMDIButtonCaption(caption);
        f->OnRefreshData = TNotifyEvent::FromFunction([this, f](TObject *) { Refreshed << f->Caption(); });
        f->OnLoadresource = TNotifyEvent::FromFunction([this, f](TObject *) { Loaded << f->Caption(); });
        Children << f;
        return f;
    }
    QPointer<TMainForm> Main;
    FakeRoot Root;
    TdxBarListItem *Menu = nullptr;
    TcxTabControl *Tabs = nullptr;
    // Kept in order of creation, so Children[0] is the first form a test made, and it reads as
    // null once that form is freed.
    QList<QPointer<TKRForm>> Children;
    QStringList Refreshed, Loaded;
};

TEST_F(BaseFormsTest, WindowMenuAndTabsFollowTheOpenForms)
{
    TKRForm *a = Child("Справочник");
    TKRForm *b = Child("Журнал");
    EXPECT_EQ(Menu->Items()->Count(), 2);
    EXPECT_EQ(Menu->Items()->Strings(1), "Журнал");
    ASSERT_EQ(Tabs->TabCount(), 2);
    EXPECT_EQ(Tabs->Tab(0).Caption, "Справочник");
    EXPECT_EQ(a->Caption(), "Справочник");
    // The existing line is changed in place, and the form's own caption follows, as the refresh
    // list shows further down.
    b->MDIParams()->SetMDIMenuCaption("Журнал документов");
    EXPECT_EQ(Menu->Items()->Strings(1), "Журнал документов");

    // The window menu selects the active child and shows the one clicked.
    a->Show();
    b->Show();
    Menu->Popup();
    // The lines carry their forms as objects and are matched by pointer, hence the cast to
    // TComponent before the lookup.
    EXPECT_EQ(Menu->ItemIndex(), Menu->Items()->IndexOfObject(static_cast<TComponent *>(Main->ActiveMDIChild())));
    Menu->ClickItem(0);
    EXPECT_EQ(Main->ActiveMDIChild(), a);

    // Activation selects the form's tab and refreshes it.
    Refreshed.clear();
    // The menu click left the first form active, so this is a real change of form. The list was
    // emptied because showing the forms may already have refreshed them.
    b->Activate();
    EXPECT_EQ(Tabs->TabIndex(), 1);
    EXPECT_EQ(Refreshed, QStringList{"Журнал документов"});

    a->Free();
    EXPECT_EQ(Menu->Items()->Count(), 1);
    EXPECT_EQ(Tabs->TabCount(), 1);
    // With the first tab gone, the second form moves from tab 1 to tab 0.
    EXPECT_EQ(Tabs->Tab(0).Object, b);
}

TEST_F(BaseFormsTest, PrivateMessagesReachEveryOpenFormAndNotAFreedOne)
{
    TKRForm *a = Child("A");
    TKRForm *b = Child("B");
    // Read while the form still exists; afterwards the number serves to show that a post to a dead
    // window is refused.
    const HWND gone = b->Handle();
    b->Free();
    // Walks a copy of the form list, so a form opening or closing meanwhile cannot disturb the
    // loop.
    for (TCustomForm *f : QList<TCustomForm *>(Screen->FormList()))
        PostMessage(f->Handle(), SX_REFRESHDATA, 0, 0);
    EXPECT_FALSE(PostMessage(gone, SX_REFRESHDATA, 0, 0));
    QCoreApplication::processEvents();
    // The main form is on the screen's list too, but it has no recording handler, so the one entry
    // comes from the surviving child.
    EXPECT_EQ(Refreshed, QStringList{"A"});
    // A sent message is handled before the call returns, so the result can be checked without
    // running the event loop.
    SendMessage(a->Handle(), SX_LOADRESOURCE, 0, 0);
    EXPECT_EQ(Loaded, QStringList{"A"});
}

TEST_F(BaseFormsTest, CloseMessageDefersTheFreeAndHonoursCloseQuery)
{
    TKRForm *keep = Child("keep");
    // Refusing here must keep the form open although the message asks it to close.
    keep->OnCloseQuery = TCloseQueryEvent::FromFunction([](TObject *, bool &can) { can = false; });
    TKRForm *go = Child("go");
    QPointer<TKRForm> goGuard(go);
    // The form freeing itself from inside its own message would pull the object away.
    go->OnClose = TCloseEvent::FromFunction([&](TObject *, TCloseAction &) { EXPECT_TRUE(goGuard); });
    SendMessage(go->Handle(), SX_CLOSEAPPLICATION, 0, 0);
    SendMessage(keep->Handle(), SX_CLOSEAPPLICATION, 0, 0);
    // The message has been handled by now, yet the form still exists: its free waits for the event
    // loop, so code still running inside the form keeps its object.
    EXPECT_TRUE(goGuard);
    QCoreApplication::processEvents();
    EXPECT_FALSE(goGuard);
    // Children[0] is the form that refused, and it outlives the same round of events.
    EXPECT_TRUE(Children[0]);
}

TEST_F(BaseFormsTest, ClosingAnItemFormReleasesTheItemAndTheMainWindowTheProject)
{
    TKRForm *f = Child("item");
    FakeRoot item;
    f->FormItem = &item;
    f->Show();
    // Even though the handler asks for caFree, the form outlives its close and the events after
    // it. Closing gives the item back instead: its instance flag is cleared and it is released
    // once.
    f->OnClose = TCloseEvent::FromFunction([](TObject *, TCloseAction &a) { a = caFree; });
    f->Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Children[0]);
    EXPECT_FALSE(item.Instance);
    EXPECT_EQ(item.Released, 1);

    // A second project's main window takes over when the first one closes.
    TMainForm *other = new TMainForm(Application);
    FakeRoot second;
    second.Main = other;
    SetOpenProjectsProc([&] { return QList<IKRProjectRoot *>{&Root, &second}; });
    // Each project is answered with the main window of the other one, so with two open projects
    // each is the other's successor.
    EXPECT_EQ(NextMainForm(&Root), other);
    EXPECT_EQ(NextMainForm(&second), Main);
    Main->Close();
    // No events are run in between: the release and the change of main form happen within Close
    // itself.
    EXPECT_EQ(Root.Released, 1);
    EXPECT_EQ(Application->MainForm(), other);
    // This form is not in Children, so the test frees it itself.
    other->Free();
}

TEST_F(BaseFormsTest, CharsetOfTheMainFormReachesNewFormsAndDataModules)
{
    // Set before the form is made, since the new form takes the charset over while it is being
    // created.
    Main->Font()->SetCharset(RUSSIAN_CHARSET);
    // Made without Child, which would give it a caption; this way it shows the application's
    // title.
    auto *f = new TKRForm(Application);
    auto *edit = new TEdit(f);
    edit->SetParent(f);
    Children << f;
    EXPECT_EQ(f->Font()->Charset(), RUSSIAN_CHARSET);
    EXPECT_EQ(f->Caption(), Application->Title());
    auto *dm = new TKRDataModule(nullptr);
    auto *owned = new TEdit(dm);
    // Gives the edit a different charset first, so that the Russian one found later must have come
    // from the message.
    PropagateFontCharset(owned, ANSI_CHARSET);
    SendMessage(dm->Handle(), SX_LOADRESOURCE, 0, 0);
    EXPECT_EQ(owned->Font()->Charset(), RUSSIAN_CHARSET);
    dm->Free();
}

TEST_F(BaseFormsTest, ANewFormIsCaptionedByItsNameAndAReadFormKeepsItsOwnCaption)
{
    // A form made and then named, as the development environment makes a new one.
    auto *f = new TKRForm(nullptr);
    // These forms have no owner, so the list is what gets them freed.
    Children << f;
    ASSERT_EQ(f->Caption(), Application->Title());
    f->SetName(QStringLiteral("Form1"));
    EXPECT_EQ(f->Caption(), "Form1");
    // Designed, the caption follows renames while it is the name, and a caption of its own stays.
    f->SetDesigning(true);
    f->SetName(QStringLiteral("Orders"));
    EXPECT_EQ(f->Caption(), "Orders");
    f->SetCaption(QStringLiteral("Заказы"));
    f->SetName(QStringLiteral("Orders2"));
    EXPECT_EQ(f->Caption(), "Заказы");
    f->SetDesigning(false);

    // Read from a stream, the running form keeps the caption it was given, its own name as a
    // new form has it too; none, or a layout's placeholder (the name of one of its classes),
    // gives way to the title.
    const struct {
        // Shown is the caption expected after reading; null stands for the application's title.
        const char *Name, *Caption, *Shown;
    } cases[] = {{"Form2", "Form2", "Form2"},
                 {"Orders", "Заказы", "Заказы"},
                 {"Form3", "", nullptr},
                 {"KRForm", "KRForm", nullptr},
                 {"Form4", "CustomForm", nullptr}};
    // In the KRForm row the caption equals both the form's name and a class name, and the title
    // wins. In the Form2 row it equals the name alone and stays.
    for (const auto &c : cases) {
        auto *src = new TKRForm(nullptr);
        src->SetName(QString::fromUtf8(c.Name));
        src->SetCaption(QString::fromUtf8(c.Caption));
        const QByteArray bytes = ComponentToBytes(src);
        src->Free();
        auto *read = new TKRForm(nullptr);
        Children << read;
        BytesToComponent(bytes, read);
        // The name is read back in every row, also where the caption gives way to the title.
        EXPECT_EQ(read->Name(), QString::fromUtf8(c.Name));
        EXPECT_EQ(read->Caption(), c.Shown ? QString::fromUtf8(c.Shown) : Application->Title()) << c.Caption;
    }
}

// Calls a global routine by name through the dispatch object that stands for no object, and
// returns its result as an integer.
qint32 CallSendMessage(const QString &name, std::vector<Variant> args)
{
    ComPtr<IDispatch> g = NilObjectDispatch();
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(g->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    // DISPPARAMS lists arguments last first, so the call order is turned round: the window handle
    // ends up at the end of the array.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS p{reversed.data(), nullptr, uint32_t(reversed.size()), 0};
    Variant r;
    EXCEPINFO e;
    EXPECT_EQ(g->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &r, &e, nullptr), S_OK);
    return r.AsInteger();
}

TEST_F(BaseFormsTest, ScriptsSendMessagesToOurFormsOnly)
{
    RegisterWinImp();
    TKRForm *f = Child("S");
    CallSendMessage("SendMessage", {Variant(int(f->Handle())), Variant(1125), Variant(0), Variant(0)});
    // The routine sends rather than posts, so the refresh is already listed when the script call
    // returns.
    EXPECT_EQ(Refreshed, QStringList{"S"});
    // An unknown handle reaches nothing.
    EXPECT_EQ(CallSendMessage("SendMessageA", {Variant(987654), Variant(1125), Variant(0), Variant(0)}), 0);
    EXPECT_EQ(Refreshed.size(), 1);
    Variant v;
    EXPECT_TRUE(GetRegisteredConst("EM_EXLINEFROMCHAR", v));
    EXPECT_EQ(v.AsInteger(), 1078);
}

} // namespace
} // namespace vel

namespace vel {
namespace {

TEST_F(BaseFormsTest, WindowButtonOnTheMainFormsBar)
{
    auto *bars = new TdxBarManager(Main);
    // The bar must exist before the form is given index 0, as the form puts its button on that
    // bar.
    bars->AddBar("Окна");
    TKRForm *f = Child("Касса");
    f->MDIParams()->SetMDIWindowsBarIndex(0);
    TdxBarButton *button = f->MDIParams()->WindowButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(bars->Bar(0)->ItemLinks().size(), 1);
    EXPECT_EQ(button->GroupIndex(), 10);
    EXPECT_EQ(button->ButtonStyle(), bsChecked);
    EXPECT_TRUE(button->Down());
    f->MDIParams()->SetMDIButtonCaption("Касса 1");
    EXPECT_EQ(button->Caption(), "Касса 1");
    button->Click();
    EXPECT_TRUE(f->Visible());
    // Once as the form with a tab becomes active, once by the refresh message.
    EXPECT_EQ(Refreshed, (QStringList{"Касса", "Касса"}));
    QPointer<TdxBarButton> guard(button);
    f->Free();
    EXPECT_FALSE(guard);
    // value(0) gives a null entry for an empty list as well, so this holds whether the link was
    // removed or only emptied.
    EXPECT_TRUE(bars->Bar(0)->ItemLinks().value(0).isNull());
}

TEST_F(BaseFormsTest, StoredBarButtonWithActionAndClickRunsOnlyTheAction)
{
    TKRForm source(nullptr);
    source.SetName("Form1");
    auto *action = new TAction(&source);
    action->SetName("Act");
    auto *button = new TdxBarButton(&source);
    button->SetName("Btn");
    button->SetAction(action);
    // The button now has an action and a click handler of its own, the case in which the handler
    // must not survive reading.
    button->OnClick = NamedMethod("BtnClick", &source);
    // A variable goes along to show that the form's variable list travels in the same stream as
    // its components.
    TVariable *v = source.Variablist()->Add();
    v->SetName("Total");
    v->SetVarValue(Variant(5));
    const QByteArray bytes = ComponentToBytes(&source);

    auto *read = new TKRForm(Application);
    Children << read;
    BytesToComponent(bytes, read);
    auto *b = dynamic_cast<TdxBarButton *>(read->FindComponent("Btn"));
    ASSERT_NE(b, nullptr);
    // After reading, the handler is empty and the action is attached, so a click has just one
    // thing to run.
    EXPECT_FALSE(b->OnClick.Code);
    EXPECT_NE(b->Action(), nullptr);
    ASSERT_EQ(read->Variablist()->Count(), 1);
    EXPECT_EQ(read->Variablist()->Items(0)->VarValue().AsInteger(), 5);
}

} // namespace
} // namespace vel

#include <QAction>
#include <QToolBar>

namespace vel {
namespace {

TEST_F(BaseFormsTest, BarsShowAsToolBarsOfTheMainWindow)
{
    auto *bars = new TdxBarManager(Main);
    TdxBar *bar = bars->AddBar("Главная");
    auto *exit = new TdxBarButton(Main);
    exit->SetCaption("Выход");
    int clicks = 0;
    exit->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++clicks; });
    bar->AddItemLink(exit);
    Menu->SetCaption("Окна");
    bar->AddItemLink(Menu);
    // The child puts its line in the window menu, which the last check finds again as a menu
    // action.
    Child("Касса");
    Main->Show();
    ASSERT_NE(Main->Peer(), nullptr);
    const QList<QToolBar *> shown = Main->Peer()->findChildren<QToolBar *>();
    ASSERT_EQ(shown.size(), 1);
    const QList<QAction *> actions = shown[0]->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Выход");
    // Goes through the Qt action, as a click on the tool bar would, and must end in the button's
    // own handler.
    actions[0]->trigger();
    EXPECT_EQ(clicks, 1);
    ASSERT_NE(actions[1]->menu(), nullptr);
    // Emits the signal a menu gives just before it opens, so its lines can be checked without
    // showing a popup.
    QMetaObject::invokeMethod(actions[1]->menu(), "aboutToShow");
    ASSERT_EQ(actions[1]->menu()->actions().size(), 1);
    EXPECT_EQ(actions[1]->menu()->actions()[0]->text(), "Касса");
}

} // namespace
} // namespace vel

// The main window of a project, a ribbon form, stored with its ribbon: it reads back with
// its tabs and groups.
TEST(MainFormRibbon, AMainFormStoredWithARibbonLoads)
{
    using namespace vel;
    // The reader looks classes up by name, and this test has no fixture to register them.
    RegisterCxClasses();
    // The ribbon names dxBarManager1 before that object appears in the text, so the reference can
    // be resolved only after more has been read. The group finds its bar by text: ToolbarName
    // 'Books' matches the caption of the manager's first bar.
    const char *text = R"(object MainForm: TMainForm
  Left = 0
  Top = 0
  Caption = 'Shop'
  object dxRibbon1: TdxRibbon
    Left = 0
    Top = 0
    Width = 640
    Height = 125
    BarManager = dxBarManager1
    object dxRibbon1Tab1: TdxRibbonTab
      Active = True
      Caption = 'Main'
      Groups = <
        item
          ToolbarName = 'Books'
        end>
      Index = 0
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Books'
      end>
  end
end
)";
    auto *form = new TMainForm(nullptr);
    // A failed ASSERT leaves the function at once; the guard frees the form in that case too.
    const auto freed = qScopeGuard([form] { form->Free(); });
    BytesToComponent(ObjectTextToBinary(QString::fromLatin1(text)), form);
    auto *ribbon = dynamic_cast<TdxRibbon *>(form->FindComponent(QStringLiteral("dxRibbon1")));
    ASSERT_NE(ribbon, nullptr);
    ASSERT_EQ(ribbon->TabCount(), 1);
    EXPECT_EQ(ribbon->ActiveTab(), ribbon->Tabs(0));
    // The 'Books' bar is the manager's first, hence index 0.
    EXPECT_EQ(ribbon->BarsShown(), QSet<int>{0});
}
