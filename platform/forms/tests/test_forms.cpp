// Forms at run time: the modal loop, close actions, release, messages to forms,
// the application and screen objects, and peers feeding the model.
#include "platform/forms/Application.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Timer.h"
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vel;

namespace {

// Keeps dialogs headless, so an error box raised during a test is recorded and cannot block the
// run.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().ClearAnswers();
    }
    void TearDown() override
    {
        // Frees the forms and modules the application owns, so tests may leave theirs behind.
        // Tests that count the forms on Screen rely on nothing surviving from the test before.
        // Dialogs go back to automatic only afterwards, so one raised while the forms are
        // destroyed is still headless.
        DoneApplication();
        TDialogService::Instance().SetMode(TDialogService::dmAuto);
    }
    // Runs the events already pending and returns. Posted messages and released forms are dealt
    // with here, so a check placed before Pump sees the state before they take effect.
    static void Pump() { QCoreApplication::processEvents(); }
};

// Records the events a form raises, in order.
struct EventLog {
    QStringList Lines;
    // The handler keeps a pointer to this log and its own copy of the name, so handlers of several
    // objects can write to one list and their relative order can be compared.
    TMethod Notify(const QString &name)
    {
        return TNotifyEvent::FromFunction([this, name](TObject *) { Lines << name; });
    }
};

// Holds references to components it does not own and records each it is told has gone.
class TWatcher : public TComponent {
public:
    explicit TWatcher(TComponent *owner) : TComponent(owner) {}
    QList<TComponent *> Gone;

protected:
    // The pointers kept here belong to components being destroyed, so they may later be compared
    // but not dereferenced.
    void Notification(TComponent *component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove)
            Gone << component;
    }
};

// A form class of an application: handles a private message, as project forms do.
class TMessageForm : public TForm {
    VEL_CLASS(TMessageForm, TForm)
public:
    explicit TMessageForm(TComponent *owner) : TForm(owner) {}
    QList<quint32> Messages;
    // WM_USER is 0x0400, so the range taken is 0x0464 to 0x0466, the values the tests send. These
    // messages are answered with 1 and stop here; the rest must go on to TForm, or the form would
    // lose its normal handling.
    void WndProc(TMessage &message) override
    {
        if (message.Msg >= WM_USER + 0x64 && message.Msg <= WM_USER + 0x66) {
            Messages << message.Msg;
            message.Result = 1;
            return;
        }
        TForm::WndProc(message);
    }
};

} // namespace

VEL_PUBLISHED(TMessageForm) {}

TEST_F(FormsTest, ModalFormReturnsTheButtonsModalResultThroughTheNestedLoop)
{
    auto *form = new TForm(Application);
    auto *ok = new TButton(form);
    ok->SetParent(form);
    ok->SetModalResult(mrOk);
    EventLog log;
    form->OnShow = log.Notify(QStringLiteral("show"));
    form->OnClose = TCloseEvent::FromFunction([&](TObject *, TCloseAction &) { log.Lines << QStringLiteral("close"); });
    form->OnHide = log.Notify(QStringLiteral("hide"));
    // The click arrives from the loop while ShowModal waits, as a user's would.
    QTimer::singleShot(0, [&] {
        log.Lines << QStringLiteral("in loop");
        EXPECT_TRUE(form->FormState().Contains(fsModal));
        // Clicking the widget instead of the control covers the whole path: the Qt click reaches
        // the button, the button hands its modal result to the form, and the form ends its loop.
        static_cast<QPushButton *>(ok->Peer())->click();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    // OnShow comes before the loop starts, and OnClose comes before OnHide once a result is set.
    EXPECT_EQ(log.Lines, (QStringList{"show", "in loop", "close", "hide"}));
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->FormState().Contains(fsModal));
    // A visible form cannot be made modal.
    form->Show();
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, ModalCloseRefusedByOnCloseQueryKeepsTheLoopRunning)
{
    auto *form = new TForm(Application);
    int asked = 0;
    form->OnCloseQuery = TCloseQueryEvent::FromFunction([&](TObject *, bool &canClose) {
        // The first query makes asked 1, and 1 > 1 is false, so the close is refused. The result
        // set later asks again, and 2 > 1 lets it through. This also shows that setting a modal
        // result does not bypass OnCloseQuery.
        canClose = ++asked > 1;
        if (!canClose) // the loop must go on for this later answer to arrive
            QTimer::singleShot(0, [&] { form->SetModalResult(mrYes); });
    });
    // Queued before ShowModal, so it runs inside the modal loop, when the form is already showing.
    QTimer::singleShot(0, [&] { form->Close(); });
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
}

TEST_F(FormsTest, TerminateEndsTheModalLoopWithCancel)
{
    auto *form = new TForm(Application);
    // No button is involved: the loop itself must notice the termination, or ShowModal would never
    // return.
    QTimer::singleShot(0, [] { Application->Terminate(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormsTest, ReleaseFreesTheFormOnlyAfterTheCurrentEvent)
{
    // QPointer becomes null when the object is destroyed, so the test can ask whether the form
    // still exists without touching freed memory.
    QPointer<TForm> form = new TForm(Application);
    auto *button = new TButton(form);
    button->SetParent(form);
    bool aliveAfterRelease = false;
    button->OnClick = TNotifyEvent::FromFunction([&](TObject *) {
        // This runs inside a click of the form's own button. Freeing the form at once would
        // destroy that button while its click is still being handled.
        form->Release();
        aliveAfterRelease = !form.isNull() && form->Visible();
    });
    form->Show();
    static_cast<QPushButton *>(button->Peer())->click();
    EXPECT_TRUE(aliveAfterRelease);
    // The click has returned, but the form goes only when the loop next runs.
    EXPECT_FALSE(form.isNull());
    Pump();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormsTest, CloseActionsDecideWhatHappensToTheForm)
{
    // The Visible and State columns of the caFree row are not read, because that form is gone by
    // the time they would be compared.
    struct Case {
        TCloseAction Action;
        bool Visible, Freed;
        TWindowState State;
    } cases[] = {
        {caNone, true, false, wsNormal},
        {caHide, false, false, wsNormal},
        {caMinimize, true, false, wsMinimized},
        {caFree, true, true, wsNormal},
    };
    // A separate main form is needed because closing the main form terminates the application,
    // whatever is being tested on the other forms.
    Application->SetMainForm(new TForm(Application));
    for (const Case &c : cases) {
        QPointer<TForm> form = new TForm(Application);
        form->OnClose = TCloseEvent::FromFunction([&](TObject *, TCloseAction &action) {
            // An ordinary form arrives here with caHide as the proposed action; the handler
            // changes it through the reference.
            EXPECT_EQ(action, caHide);
            action = c.Action;
        });
        form->Show();
        form->Close();
        // Lets a deferred free take place before the pointer is examined.
        Pump();
        EXPECT_EQ(form.isNull(), c.Freed) << c.Action;
        if (form) {
            EXPECT_EQ(form->Visible(), c.Visible) << c.Action;
            EXPECT_EQ(form->WindowState(), c.State) << c.Action;
        }
    }
}

TEST_F(FormsTest, ClosingTheMainFormTerminatesTheApplication)
{
    TForm *main = nullptr;
    // CreateForm stores the new form in the variable passed to it, and the first form created this
    // way becomes the main form.
    Application->CreateForm(main);
    EXPECT_EQ(Application->MainForm(), main);
    // The close waits in the queue until Run starts its loop, so Run has a reason to return.
    QTimer::singleShot(0, [&] { main->Close(); });
    Application->Run();   // returns because the main form closed
    EXPECT_TRUE(Application->Terminated());
    // Closing the main form ends the application without hiding the form, so it still counts as
    // visible here.
    EXPECT_TRUE(main->Visible()) << "the main form shows when the application runs";
}

TEST_F(FormsTest, PrivateMessagesReachTheFormAndAreDroppedOnceItIsFreed)
{
    auto *form = new TMessageForm(Application);
    // The handle is kept by value so that it can still be tried after the form is gone.
    const HWND handle = form->Handle();
    EXPECT_EQ(SendMessage(handle, 0x0465, 0, 0), 1);
    // A posted message waits for the loop while a sent one is handled within the call.
    ASSERT_TRUE(PostMessage(handle, 0x0464, 0, 0));
    Pump();
    EXPECT_EQ(form->Messages, (QList<quint32>{0x0465, 0x0464}));
    // Perform returns the result of the form's own WndProc, with no handle or queue between.
    EXPECT_EQ(form->Perform(0x0466), 1);

    PostMessage(handle, 0x0466, 0, 0);
    form->Free();   // the queued message now has no window
    Pump();
    EXPECT_FALSE(IsWindow(handle));
    // Sending to a handle whose window has gone gives 0, not the 1 the form would have answered.
    EXPECT_EQ(SendMessage(handle, 0x0465, 0, 0), 0);
}

TEST_F(FormsTest, ReleaseInsideAModalLoopWaitsUntilTheLoopReturns)
{
    QPointer<TForm> form = new TForm(Application);
    QTimer::singleShot(0, [&] {
        form->Release();
        // The second timer fires on a later turn of the modal loop, so the loop has gone round at
        // least once with the release pending. A release honoured inside the loop would free the
        // form under ShowModal.
        QTimer::singleShot(0, [&] { form->SetModalResult(mrOk); });
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    // Even after ShowModal returns, the form lasts until the outer loop runs.
    EXPECT_FALSE(form.isNull());
    Pump();
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormsTest, CreateAndDestroyEventsFireOnceAndScreenListsFormsAndModules)
{
    EventLog log;
    auto *module = new TDataModule(Application);
    module->OnDestroy = log.Notify(QStringLiteral("dm destroy"));
    auto *form = new TForm(Application);
    form->OnCreate = log.Notify(QStringLiteral("create"));
    form->OnDestroy = log.Notify(QStringLiteral("destroy"));
    form->DoCreate();
    // The repeated call must raise nothing, which is why "create" appears once in the log.
    form->DoCreate();
    EXPECT_EQ(Screen->FormCount(), 1);
    EXPECT_EQ(Screen->DataModuleCount(), 1);
    form->Show();
    EXPECT_EQ(Screen->ActiveForm(), form);
    // Owned components go last first, so the form made after the module is destroyed before it.
    // The call is made here so that the log can be checked, and TearDown calls it again, so a
    // second call must be harmless.
    DoneApplication();
    EXPECT_EQ(log.Lines, (QStringList{"create", "destroy", "dm destroy"}));
}

TEST_F(FormsTest, FreeingALargeShownFormTellsWhoWatchesItsComponentsAndTakesItsWindowAway)
{
    // Groups of a panel holding a label that focuses an edit, and a button: 10,000 components.
    auto *form = new TForm(Application);
    QList<TComponent *> watched;
    QList<QPointer<QWidget>> widgets;
    for (int g = 0; g < 2500; ++g) {
        auto *panel = new TPanel(form);
        panel->SetParent(form);
        // Four columns 200 apart, with rows 32 apart. Group 1249 has 1249 % 4 = 1 and 1249 / 4 =
        // 312, which puts it at 200, 9984.
        panel->SetBounds(g % 4 * 200, g / 4 * 32, 190, 30);
        auto *label = new TLabel(form);
        label->SetParent(panel);
        auto *edit = new TEdit(form);
        edit->SetParent(panel);
        // A link between two components that are both about to be destroyed; tearing the form down
        // has to undo it without following a dead pointer.
        label->SetFocusControl(edit);
        auto *button = new TButton(form);
        button->SetParent(panel);
        // The first, a middle and the last group are sampled, giving nine watched components.
        if (g == 0 || g == 1249 || g == 2499)
            watched << panel << edit << button;
    }
    ASSERT_EQ(form->ComponentCount(), 10000);
    // Owned by the application and not by the form, so it outlives the components it is told
    // about.
    auto *watcher = new TWatcher(Application);
    for (TComponent *c : watched)
        c->FreeNotification(watcher);
    EventLog log;
    form->OnDestroy = log.Notify(QStringLiteral("destroy"));
    form->Show();
    Pump();
    // The widgets are collected only after the form is shown. The cast holds because the list
    // contains just panels, edits and buttons, which are controls.
    for (TComponent *c : watched)
        widgets << static_cast<TControl *>(c)->Peer();
    QPointer<QWidget> window = form->Peer();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_EQ(Screen->ActiveForm(), form);

    form->Free();
    Pump();
    EXPECT_EQ(log.Lines, QStringList{"destroy"});
    // Each watched component told its watcher once, the last made first (owned components
    // go last first).
    QList<TComponent *> expected(watched.crbegin(), watched.crend());
    EXPECT_EQ(watcher->Gone, expected);
    EXPECT_TRUE(window.isNull());
    for (const QPointer<QWidget> &w : widgets)
        EXPECT_TRUE(w.isNull());
    // There is no other form to activate, so Screen must forget the freed one and not keep its
    // address.
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    EXPECT_EQ(Screen->FormCount(), 0);

    // A form shown after it activates and takes the focus as before.
    auto *next = new TForm(Application);
    auto *edit = new TEdit(next);
    edit->SetParent(next);
    // Chosen before the form is shown; the edit gets the focus when the form is activated.
    next->SetActiveControl(edit);
    next->Show();
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), next);
    EXPECT_TRUE(edit->Focused());
}

TEST_F(FormsTest, ActivationMovesBetweenFormsWithEvents)
{
    EventLog log;
    auto *a = new TForm(Application);
    auto *b = new TForm(Application);
    a->OnActivate = log.Notify(QStringLiteral("a+"));
    a->OnDeactivate = log.Notify(QStringLiteral("a-"));
    b->OnActivate = log.Notify(QStringLiteral("b+"));
    a->Show();
    b->Show();
    EXPECT_EQ(Screen->ActiveForm(), b);
    // The active form stands first in Screen's list, although it was created second.
    EXPECT_EQ(Screen->Forms(0), b);
    b->Hide();
    EXPECT_EQ(Screen->ActiveForm(), a);
    // Form a loses activation before b gains it, and gets it back when b hides. There is no "b-"
    // because b has no OnDeactivate handler.
    EXPECT_EQ(log.Lines, (QStringList{"a+", "a-", "b+", "a+"}));
}

TEST_F(FormsTest, MdiChildrenAreListedByTheMainFormActiveFirst)
{
    auto *main = new TForm(Application);
    main->SetFormStyle(fsMDIForm);
    // The MDI parent must be the application's main form before a child is shown; otherwise Show
    // refuses the child, as the next test checks.
    Application->SetMainForm(main);
    main->Show();
    auto *first = new TForm(Application);
    first->SetFormStyle(fsMDIChild);
    first->Show();
    auto *second = new TForm(Application);
    second->SetFormStyle(fsMDIChild);
    second->Show();
    EXPECT_EQ(main->MDIChildCount(), 2);
    // Index 0 is the active child, so the order follows activation and not creation.
    EXPECT_EQ(main->MDIChildren(0), second);
    EXPECT_EQ(main->ActiveMDIChild(), second);
    // The first child is already visible; showing it again only brings it to the front.
    first->Show();
    EXPECT_EQ(main->ActiveMDIChild(), first);
    // The platform refuses to hide an MDI child; closing minimises it.
    EXPECT_THROW(first->Hide(), EInvalidOperation);
    first->Close();
    EXPECT_EQ(first->WindowState(), wsMinimized);
}

TEST_F(FormsTest, MdiChildWithoutAnMdiMainFormIsRefused)
{
    auto *child = new TForm(Application);
    child->SetFormStyle(fsMDIChild);
    // Setting the child style is accepted without a main form; the refusal comes when the form is
    // shown.
    EXPECT_THROW(child->Show(), EInvalidOperation);
}

TEST_F(FormsTest, ExceptionsFromPeerEventsReachOnExceptionOrTheDialog)
{
    auto *form = new TForm(Application);
    auto *button = new TButton(form);
    button->SetName(QStringLiteral("Button1"));
    button->SetParent(form);
    // The handler throws during a Qt signal. Qt does not support exceptions passing through its
    // event delivery, so the control has to catch this one and hand it to the application, and
    // click() returns normally.
    button->OnClick = TNotifyEvent::FromFunction([](TObject *) { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); });
    form->Show();
    static_cast<QPushButton *>(button->Peer())->click();
    const TDialogRecord &shown = TDialogService::Instance().LastAsked();
    EXPECT_EQ(shown.Request.DlgType, mtError);
    // The dialog adds a full stop to the exception's message, while OnException below receives the
    // message as it was thrown.
    EXPECT_EQ(shown.Request.Text, QStringLiteral("'x' is not a valid integer value."));

    QString caught;
    // Once a handler is set it gets the exception in place of the dialog, together with the
    // component whose event failed, which lets the handler name Button1.
    Application->OnException = TExceptionEvent::FromFunction([&](TObject *sender, Exception *e) {
        caught = dynamic_cast<TComponent *>(sender)->Name() + QStringLiteral(" - ") + e->Message();
    });
    static_cast<QPushButton *>(button->Peer())->click();
    EXPECT_EQ(caught, QStringLiteral("Button1 - 'x' is not a valid integer value"));
}

TEST_F(FormsTest, PeerEditsFlowBackToTheModelAndFireItsEvents)
{
    auto *form = new TForm(Application);
    auto *edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetCharCase(ecUpperCase);
    auto *check = new TCheckBox(form);
    check->SetParent(form);
    int changes = 0, clicks = 0;
    edit->OnChange = TNotifyEvent::FromFunction([&](TObject *) { ++changes; });
    check->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++clicks; });
    form->Show();
    auto *line = static_cast<QLineEdit *>(edit->Peer());
    // Three characters typed one by one raise OnChange three times, and the text is stored in
    // upper case.
    QTest::keyClicks(line, QStringLiteral("abc"));
    EXPECT_EQ(edit->Text(), QStringLiteral("ABC"));
    EXPECT_EQ(changes, 3);
    // Text set from code is upper-cased on its way to the widget too, and counts as one more
    // change, 3 + 1 = 4.
    edit->SetText(QStringLiteral("Программно"));
    EXPECT_EQ(line->text(), QStringLiteral("ПРОГРАММНО"));
    EXPECT_EQ(changes, 4);
    static_cast<QCheckBox *>(check->Peer())->click();
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(clicks, 1);
    // Setting the state from code must reach the widget and raise OnClick exactly once, without
    // the widget's own change signal adding another.
    check->SetChecked(false);
    EXPECT_EQ(static_cast<QCheckBox *>(check->Peer())->checkState(), Qt::Unchecked);
    EXPECT_EQ(clicks, 2) << "a change of state runs the click";
}

TEST_F(FormsTest, KeyPreviewGivesTheFormTheKeyFirstAndCanEatIt)
{
    auto *form = new TForm(Application);
    form->SetKeyPreview(true);
    auto *edit = new TEdit(form);
    edit->SetParent(form);
    QStringList seen;
    form->OnKeyDown = TKeyEvent::FromFunction([&](TObject *, Word &key, TShiftState) {
        seen << QStringLiteral("form %1").arg(key);
        // Zero marks the key as handled, so the edit never hears of F1 (112). X (88) is left alone
        // and reaches both, the form first.
        if (key == VK_F1)
            key = 0;
    });
    edit->OnKeyDown = TKeyEvent::FromFunction([&](TObject *, Word &key, TShiftState) { seen << QStringLiteral("edit %1").arg(key); });
    edit->OnKeyPress = TKeyPressEvent::FromFunction([&](TObject *, QChar &key) {
        // OnKeyPress can replace the character before it is inserted, so typing x leaves y in the
        // edit.
        if (key == QLatin1Char('x'))
            key = QLatin1Char('y');
    });
    form->Show();
    QTest::keyClick(edit->Peer(), Qt::Key_F1);
    QTest::keyClick(edit->Peer(), Qt::Key_X);
    EXPECT_EQ(seen, (QStringList{"form 112", "form 88", "edit 88"}));
    EXPECT_EQ(edit->Text(), QStringLiteral("y"));
}

// A widget Qt deletes before its control (its parent widget went) must not leave the
// control reachable: widgets made later, at the same addresses, take keys as their own.
TEST_F(FormsTest, AControlWhoseWidgetWentFirstHearsNothingMore)
{
    auto *form = new TForm(Application);
    auto *first = new TEdit(form);
    first->SetParent(form);
    int keys = 0;
    first->OnKeyDown = TKeyEvent::FromFunction([&](TObject *, Word &, TShiftState) { ++keys; });
    form->Show();
    QTest::keyClick(first->Peer(), Qt::Key_A);
    ASSERT_EQ(keys, 1);
    // Stands in for a parent widget deleting its child: the control still exists and must notice
    // that its peer has gone.
    delete first->Peer();
    EXPECT_EQ(first->Peer(), nullptr);
    first->Free();
    std::vector<std::unique_ptr<QLineEdit>> later;
    // Many new widgets make it likely that one lands at the address of the deleted one. If the old
    // control were still registered under that address, it would take the key meant for the new
    // widget.
    for (int i = 0; i < 50; ++i) {
        later.push_back(std::make_unique<QLineEdit>());
        QTest::keyClick(later.back().get(), Qt::Key_B);
        EXPECT_EQ(later.back()->text(), QStringLiteral("b"));
    }
    auto *second = new TEdit(form);
    second->SetParent(form);
    // Adding 10 instead of 1 tells the two handlers apart: 1 from the first key and 10 from this
    // one make 11, and a stray call to the old handler would show as an extra 1.
    second->OnKeyDown = TKeyEvent::FromFunction([&](TObject *, Word &, TShiftState) { keys += 10; });
    QTest::keyClick(second->Peer(), Qt::Key_C);
    EXPECT_EQ(keys, 11) << "only the live control hears its own widget";
    form->Free();
}

TEST_F(FormsTest, EnterAndEscapeClickTheDefaultAndCancelButtons)
{
    auto *form = new TForm(Application);
    auto *edit = new TEdit(form);
    edit->SetParent(form);
    auto *ok = new TButton(form);
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto *cancel = new TButton(form);
    cancel->SetParent(form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // The key goes to the edit, not to a button, so the form has to find the cancel button and
    // click it.
    QTimer::singleShot(0, [&] { QTest::keyClick(edit->Peer(), Qt::Key_Escape); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    QTimer::singleShot(0, [&] { QTest::keyClick(edit->Peer(), Qt::Key_Return); });
    // The same form is shown a second time; the mrCancel left from the first run must be cleared,
    // or this loop would end at once with the wrong result.
    EXPECT_EQ(form->ShowModal(), mrOk);
}

TEST_F(FormsTest, TimerTicksThroughTheLoopOnlyWhileEnabledWithAHandler)
{
    auto *timer = new TTimer(Application);
    // The timer is enabled from the start, since the test never enables it; the missing handler
    // alone keeps it stopped.
    EXPECT_FALSE(timer->Running()) << "no handler, no clock";
    QEventLoop loop;
    int ticks = 0;
    timer->SetInterval(1);
    timer->SetOnTimer(TNotifyEvent::FromFunction([&](TObject *) {
        if (++ticks == 2) {
            // The timer is switched off from inside its own tick, and no further tick may arrive
            // after that.
            timer->SetEnabled(false);
            loop.quit();
        }
    }));
    EXPECT_TRUE(timer->Running());
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard, never reached normally
    loop.exec();
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->Running());
    // Calls the handler directly, although the timer is disabled. The count becomes 3, so the
    // branch for the second tick is not taken again.
    timer->Timer();
    EXPECT_EQ(ticks, 3) << "Timer() is one tick";
}

// A form loaded first and then given to a designer (as the environment opens a saved form):
// its running timer must not fire its handler, which would run the application's code in
// the environment.
TEST_F(FormsTest, ATimerOfAFormThatGoesIntoADesignerStopsTicking)
{
    auto *form = new TForm(Application);
    auto *timer = new TTimer(form);
    int ticks = 0;
    timer->SetInterval(1);
    timer->SetOnTimer(TNotifyEvent::FromFunction([&](TObject *) { ++ticks; }));
    ASSERT_TRUE(timer->Running());
    // The switch is made on the form, and it has to reach the timer the form owns.
    form->SetDesigning(true);
    // Fifty intervals of one millisecond give a timer that was still running ample time to tick.
    // No events ran before this point, so any tick counted would have come after the switch.
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer->Running());
}

TEST_F(FormsTest, ActionsRefreshWhenTheLoopIsIdle)
{
    auto *form = new TForm(Application);
    auto *list = new TActionList(form);
    auto *action = new TAction(form);
    action->SetActionList(list);
    int updates = 0;
    action->OnUpdate = TNotifyEvent::FromFunction([&](TObject *) {
        ++updates;
        // The update handler changes the action, not the button; the button must follow through
        // its link to the action.
        action->SetEnabled(false);
    });
    auto *button = new TButton(form);
    button->SetParent(form);
    button->SetAction(action);
    form->Show();
    // Let the loop wait once: it is idle then.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    // Only a lower bound is checked, since the number of idle moments in the wait is not fixed.
    EXPECT_GT(updates, 0);
    EXPECT_FALSE(button->Enabled()) << "the action's new state reached its button";
}

TEST_F(FormsTest, ListAndMemoPeersReportSelectionAndTextAndWindowResizes)
{
    auto *form = new TForm(Application);
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    auto *memo = new TMemo(form);
    memo->SetParent(form);
    memo->Lines()->Add(QStringLiteral("первая"));
    auto *combo = new TComboBox(form);
    combo->SetParent(form);
    combo->Items()->SetCommaText(QStringLiteral("a,b,c"));
    auto *list = new TListBox(form);
    list->SetParent(form);
    list->Items()->SetCommaText(QStringLiteral("x,y"));
    auto *status = new TStatusBar(form);
    status->SetParent(form);
    int selects = 0, resizes = 0;
    combo->OnSelect = TNotifyEvent::FromFunction([&](TObject *) { ++selects; });
    form->OnResize = TNotifyEvent::FromFunction([&](TObject *) { ++resizes; });
    form->Show();

    auto *text = static_cast<QPlainTextEdit *>(memo->Peer());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("первая"));
    // Text entered in the widget replaces the memo's lines, and the line break makes two of them.
    text->setPlainText(QStringLiteral("раз\nдва"));
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(1), QStringLiteral("два"));

    auto *box = static_cast<QComboBox *>(combo->Peer());
    ASSERT_EQ(box->count(), 3);
    // QComboBox emits activated only for a choice made by the user, so the test emits it itself;
    // changing the index from code would not imitate a pick.
    emit box->activated(2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("c"));
    EXPECT_EQ(selects, 1);

    static_cast<QListWidget *>(list->Peer())->setCurrentRow(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    // Emptying the list must also drop the selection, or ItemIndex would still point at row 1.
    list->Items()->Clear();
    EXPECT_EQ(list->ItemIndex(), -1);

    form->Peer()->resize(400, 260);
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 260);
    // The status bar keeps its height of 19 at the bottom edge: 260 - 19 = 241, across the full
    // width of 400. The control and its widget must agree on this.
    EXPECT_EQ(status->BoundsRect(), QRect(0, 241, 400, 19)) << "aligned controls follow the window";
    EXPECT_EQ(status->Peer()->geometry(), QRect(0, 241, 400, 19));
    // Showing the form may already have raised a resize, so the exact number is left open.
    EXPECT_GE(resizes, 1);
}

// A scroll box on a shown form: its client area lies inside its single frame, and its
// content keeps room for controls placed, grown or moved after it is shown and follows the
// box when the form is resized, so every control can be scrolled to.
TEST_F(FormsTest, AScrollBoxReachesControlsPlacedAfterItIsShown)
{
    auto *form = new TForm(nullptr);
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    auto *box = new TScrollBox(form);
    box->SetParent(form);
    box->SetAlign(alClient);
    form->Show();
    Pump();
    // The frame takes its width from both sides, hence twice FrameWidth in each direction.
    EXPECT_EQ(box->ClientWidth(), 300 - 2 * TScrollBox::FrameWidth);
    EXPECT_EQ(box->ClientHeight(), 200 - 2 * TScrollBox::FrameWidth);
    auto *area = qobject_cast<QScrollArea *>(box->Peer());
    ASSERT_TRUE(area);
    // Reads the size anew at each call, because the content is resized as controls are placed and
    // moved.
    const auto content = [&] { return area->widget()->size(); };
    EXPECT_EQ(content(), QSize(box->ClientWidth(), box->ClientHeight()));

    auto *top = new TButton(form);
    top->SetParent(box);
    top->SetAlign(alTop);
    top->SetHeight(150);
    auto *low = new TButton(form);
    low->SetParent(box);
    low->SetBounds(10, 400, 80, 30);
    Pump();
    // The lowest control ends at 400 + 30 = 430, which sets the height; nothing reaches past the
    // client width yet.
    EXPECT_EQ(content(), QSize(box->ClientWidth(), 430));
    low->SetBounds(500, 400, 80, 30); // moved out to the right
    Pump();
    // The right edge is now 500 + 80 = 580, wider than the box, while the height stays as it was.
    EXPECT_EQ(content(), QSize(580, 430));
    form->SetClientWidth(700); // the box grows with its form; the aligned button with the box
    Pump();
    EXPECT_EQ(top->Width(), 700 - 2 * TScrollBox::FrameWidth);
    // The box is now wider than 580, so the client width decides again and the content fills it.
    EXPECT_EQ(content().width(), 700 - 2 * TScrollBox::FrameWidth);
    // The viewport is the client area: nothing to scroll sideways once everything fits.
    EXPECT_EQ(area->viewport()->width() +
                  (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->width() : 0),
              box->ClientWidth());
    // Without a frame the client area is the whole 700, and the aligned button must widen at once,
    // with no pass through the loop.
    box->SetBorderStyle(bsNone);
    EXPECT_EQ(top->Width(), 700);
    // This form was made without an owner, so ending the application would not free it.
    form->Free();
}
