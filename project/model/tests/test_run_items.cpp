// Running a real project: its main form's script, an auto-loaded data module, the form's
// create handler, a click and a timer bound by name, and closing the main form.
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Forms.h"
#include "project/forms/MainFrm.h"
#include <QTimer>
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/model/tests/ProjectFixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// Function-local static, so one list serves the whole test process and outlives the fixtures.
// Scripts append to it through Probe and the tests read it through Recorded; notes from one test
// would show up in the next if SetUp did not clear it.
QStringList &Calls()
{
    static QStringList calls;
    return calls;
}

// Joins the notes in the order they were made, so one string comparison checks both what ran and
// in which order. Two notes "main MainForm" and "create" read "main MainForm | create"; with no
// notes the result is empty.
std::string Recorded()
{
    return Calls().join(" | ").toStdString();
}

// Called from the scripts under the name registered in SetUp. The argument arrives as text
// whatever the script passes, so a numeric result of 43 is recorded as "43".
void Probe(const QString &What)
{
    Calls() << What;
}

// The procedure names here must match the names StoredShop gives to NamedMethod, since the events
// are bound by name alone. The block after the last procedure is the main block, which runs when
// the item's script starts; the procedures wait for their events.
const char *const MainScript = "procedure MainFormCreate(Sender);\r\n"
                               "begin\r\n  Probe('create');\r\nend;\r\n\r\n"
                               "procedure Button1Click(Sender);\r\n"
                               "begin\r\n  Probe('click ' + Sender.Name);\r\nend;\r\n\r\n"
                               "procedure Timer1Timer(Sender);\r\n"
                               "begin\r\n  Probe('timer');\r\nend;\r\n\r\n"
                               "begin\r\n  Probe('main ' + Self.Name);\r\nend.";

class RunItems : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The list is shared by the process, so what an earlier test recorded has to go before
        // this one compares it.
        Calls().clear();
        // Once: a record filed again replaces the first, which the registry keeps.
        static const bool Registered = [] {
            // The routine is filed under the runner's class, not under one runner, so the script
            // of any item run by that class can call Probe without further setup.
            RegisterNativeReservedProc<&Probe>(TDelphiRunner::StaticClass(), "Probe");
            RegisterNativeEvent<TNotifyEvent>();  // what the form bindings register in a program
            return true;
        }();
        (void)Registered;
        // Queued answers and recorded questions live in a singleton. A leftover answer would be
        // given to this test's first question, and leftover records would spoil the counts taken
        // from Asked.
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave answers it queued but did not use; they
        // are dropped here before the projects are closed by the base fixture.
        TDialogService::Instance().ClearAnswers();
        ProjectFixture::TearDown();
    }

    // A shop project whose main form has a button and a timer, and a data module that
    // starts with it; stored, then opened again as the loader opens it.
    TRootItem *StoredShop()
    {
        TRootItem *root = CreateNewProject(ITEMID_MAINFORM, Path("shop.vapp"), "DelphiScript", "MainForm", "Магазин");
        auto *form = static_cast<TCustomForm *>(root->VCLObject());
        // The form is passed as the owner, which is what lets FindComponent on the form find the
        // button by name after the project is loaded again.
        auto *button = static_cast<TButton *>(TButton::StaticClass()->CreateComponent(form));
        button->SetName("Button1");
        // Owner and parent are separate links: the owner frees the component and lists it by name,
        // the parent is the control it is displayed in. The timer below has no display and so
        // needs an owner only.
        button->SetParent(form);
        // The script text is set further down, so at this point there is no Button1Click yet; the
        // event carries just the name, and that name is what has to survive the save and the load.
        button->OnClick = NamedMethod("Button1Click", form);
        auto *timer = static_cast<TTimer *>(TTimer::StaticClass()->CreateComponent(form));
        timer->SetName("Timer1");
        // Kept off so that it cannot fire by itself between two notes. The test calls Timer() by
        // hand, which fixes the place of "timer" in the recorded order.
        timer->SetEnabled(false);
        timer->SetOnTimer(NamedMethod("Timer1Timer", form));
        form->OnCreate = NamedMethod("MainFormCreate", form);
        root->Designer()->SetScriptText(MainScript);
        // The form was edited directly and not through its item, so the item is marked as changed
        // by hand before it is saved.
        root->SetModified(true);
        EXPECT_EQ(root->Save(), S_OK);
        TProjectItem *module = NewItem(root, ITEMID_DATAMODULE, "Данные", "Data");
        // The module notes its parent's name, not its own, so its entry reads "module MainForm"
        // although the item is called Data.
        module->Designer()->SetScriptText("begin\r\n  Probe('module ' + Parent.Name);\r\nend.");
        module->SetModified(true);
        EXPECT_EQ(module->Save(), S_OK);
        // Drops everything held in memory, so the root returned below is built from the file. The
        // pointers root, form, button, timer and module must not be used after this line.
        CloseProjects();
        return LoadProject(Path("shop.vapp"));
    }
};

// Runs before the main form test below, which ends the application (as closing it should)
// and so every modal loop after it.
TEST_F(RunItems, ShowModalHidesAShownFormAndGivesItsModalResult)
{
    TRootItem *root = NewProject();
    auto *item = static_cast<TFormItem *>(NewItem(root, ITEMID_FORM, "Форма", "Form1"));
    // Shown without a modal loop first, since a form that is already visible is the case under
    // test; the ASSERT below makes sure of that starting point.
    item->Show();
    auto *form = static_cast<TCustomForm *>(item->VCLObject());
    ASSERT_TRUE(form->Visible());
    // ShowModal does not return until the form has a modal result, so the result must be set from
    // inside its loop. The zero timer is queued now and fires once that loop handles events; set
    // up after the call, it would come too late and the test would hang.
    QTimer::singleShot(0, [form] { form->SetModalResult(mrOk); });
    EXPECT_EQ(item->ShowModal(), mrOk);
}

TEST_F(RunItems, TheMainFormRunsItsScriptThenItsModuleThenItsCreateHandlerAndReleasesTheProjectWhenClosed)
{
    TRootItem *root = StoredShop();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Children().size(), 1);
    // AutoLoad is why the module runs with the project, although no script and no line of this
    // test starts it.
    EXPECT_TRUE(root->Children()[0]->AutoLoad());

    ASSERT_EQ(root->Run(), 0);
    EXPECT_EQ(root->State(), isRunning);
    EXPECT_EQ(root->Children()[0]->State(), isRunning);
    // The order is the point: the main block first, then the auto-loaded module, then the create
    // handler. A create handler can therefore count on what the main block and the module have set
    // up.
    EXPECT_EQ(Recorded(), "main MainForm | module MainForm | create");
    EXPECT_EQ(root->Run(), 0) << "a running item is not started again";
    // Still the three notes from the first run, so the second Run returned 0 without repeating the
    // main block, the module or the create handler.
    EXPECT_EQ(Calls().size(), 3);

    auto *form = static_cast<TCustomForm *>(root->VCLObject());
    EXPECT_EQ(Application->Title(), "Магазин");
    // Goes through the OnClick that was read from the file, so it also proves that the stored name
    // is resolved to the script's procedure. Sender arrives as the button, hence "click Button1".
    static_cast<TButton *>(form->FindComponent("Button1"))->Click();
    static_cast<TTimer *>(form->FindComponent("Timer1"))->Timer();
    EXPECT_EQ(Recorded(), "main MainForm | module MainForm | create | click Button1 | timer");

    form->Close();
    // Closing is finished from the message queue, so the queue is worked off twice before the
    // outcome is checked. Since the project is released on the way, root and form must not be
    // touched from here on.
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_TRUE(Projects->isEmpty()) << "closing the main form releases its project";
    EXPECT_TRUE(Application->Terminated()) << "and ends the application";
    // Counts one "create" over the whole life of the project, closing included.
    EXPECT_EQ(Calls().count("create"), 1);
}

TEST_F(RunItems, NameSpaceNamesTheItemItsRootParentChildrenAndSiblings)
{
    TRootItem *root = NewProject();
    TProjectItem *a = NewItem(root, ITEMID_FORM, "Первая", "First");
    TProjectItem *b = NewItem(root, ITEMID_FORM, "Вторая", "Second");
    // Inner lies below First, not below the root. Seen from First's script, Second is thus a
    // sibling and Inner a child.
    TProjectItem *inner = NewItem(a, ITEMID_FORM, "Вложенная", "Inner");
    // Running items answer with their forms' names.
    for (TProjectItem *item : {static_cast<TProjectItem *>(root), b, inner})
        ASSERT_EQ(item->RunScript(), 0);
    // Seven lookups in one line. Self and ThisForm both give First; Root and Parent both give
    // MainForm, because First lies directly under the root; Second, Inner and MainForm are then
    // reached by their own names.
    a->Designer()->SetScriptText("begin\r\n  Probe(Self.Name + ' ' + ThisForm.Name + ' ' + Root.Name + ' ' + "
                                 "Parent.Name + ' ' + Second.Name + ' ' + Inner.Name + ' ' + MainForm.Name);\r\nend.");
    ASSERT_EQ(a->RunScript(), 0);
    EXPECT_EQ(Recorded(), "First First MainForm MainForm Second Inner MainForm");
}

TEST_F(RunItems, ScriptErrorsLeaveTheItemStoppedAndChecksFindThem)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    form->Designer()->SetScriptText("begin\r\n  Probe(;\r\nend.");
    int line = 0, column = 0;
    QString message;
    EXPECT_TRUE(form->CheckSyntax(line, column, message, false) == false || !message.isEmpty());
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(line, 2) << message.toStdString();
    form->Designer()->SetScriptText("begin\r\n  Probe('ok');\r\nend.");
    // Still holds the first check's error; emptied so that a failure text printed below can only
    // come from the second check.
    message.clear();
    EXPECT_TRUE(form->CheckSyntax(line, column, message, false)) << message.toStdString();

    // The script raises an exception on purpose. Headless mode keeps a message box about it from
    // waiting for a user.
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    form->Designer()->SetScriptText("begin\r\n  raise Exception.Create('stop');\r\nend.");
    // The return value tells about loading, not about the script: it is 0 although the main block
    // raised an exception. Whoever needs to know whether the script got through has to look at
    // State, as the next line does.
    EXPECT_EQ(form->RunScript(), 0) << "the loading status";
    EXPECT_NE(form->State(), isRunning);
}

TEST_F(RunItems, EvaluateKeepsTheScriptText)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    // Base is a variable of the script itself and keeps its 40 after the main block has ended.
    // EvaluateScript works on that live state, so "Base + 2" gives 42 without a new run.
    form->Designer()->SetScriptText("var Base;\r\nbegin\r\n  Base := 40;\r\nend.");
    ASSERT_EQ(form->RunScript(), 0);
    // Taken before evaluating and compared after a good and after a failing expression: neither
    // may leave its text behind in the script.
    const QString before = form->Designer()->Scripter()->Script()->Text();
    EXPECT_EQ(form->EvaluateScript("Base + 2"), 42);
    EXPECT_EQ(form->Designer()->Scripter()->Script()->Text(), before);
    // The right operand is missing, so evaluating throws. The comparison below then shows that the
    // text is restored on this way out as well.
    EXPECT_ANY_THROW(form->EvaluateScript("Base +"));
    EXPECT_EQ(form->Designer()->Scripter()->Script()->Text(), before) << "kept on error too";
}

// A form's script evaluates through its item: its own variables, named like registered
// routines, come first, and an assignment sets them (the result of a statement is 0).
TEST_F(RunItems, AScriptEvaluatesItsOwnNamesThroughItsItem)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    // The script evaluates through its own item while its main block is still running. The first
    // call adds 41 and 2 and notes 43; the second is an assignment, so it notes 0 and sets Random
    // to 41; the third note reads that 41 back from the variable.
    form->Designer()->SetScriptText("var Length, Random;\r\nbegin\r\n  Length := 41;\r\n  Random := 2;\r\n"
                                    "  Probe(Self.EvaluateScript('Length + Random'));\r\n"
                                    "  Probe(Self.EvaluateScript('Random := Length'));\r\n  Probe(Random);\r\n"
                                    "end.");
    ASSERT_EQ(form->RunScript(), 0);
    EXPECT_EQ(form->State(), isRunning);
    EXPECT_EQ(Recorded(), "43 | 0 | 41");
}

TEST_F(RunItems, ShowingAFormItemRunsItsScriptOnceAndRestoresAMinimisedForm)
{
    TRootItem *root = NewProject();
    auto *item = static_cast<TFormItem *>(NewItem(root, ITEMID_FORM, "Форма", "Form1"));
    item->Designer()->SetScriptText("begin\r\n  Probe('run');\r\nend.");
    // NewItem does not run the script, so this first Show does, and the form becomes visible. The
    // second finds the item running already, which is why there is a single "run".
    item->Show();
    item->Show();
    EXPECT_EQ(Recorded(), "run");
    auto *form = static_cast<TCustomForm *>(item->VCLObject());
    EXPECT_TRUE(form->Visible());
    // Minimised by hand, so the next Show meets a form that is open but not in its normal state,
    // and has to bring it back to wsNormal.
    form->SetWindowState(wsMinimized);
    item->Show();
    EXPECT_EQ(form->WindowState(), wsNormal);
}

// Two modified forms closed with the root; the answers are given in order.
struct CloseCase {
    // Becomes the last part of the test's name, so it must be unique in the table and may hold
    // only letters, digits and underscores.
    const char *Name;
    // In the order the questions come up. The second form is closed first, so the first answer
    // belongs to Second and the next one to First.
    QList<TModalResult> Answers;
    // What CloseChildren returns: 0 when both forms were closed, 1 when an answer of Cancel
    // stopped it.
    int Status;
    int Asked;          // questions shown
    // Looked at only for a form that was closed. For one that stays open the value has no effect,
    // and the table gives false.
    bool FirstSaved, SecondSaved;
    bool FirstOpen, SecondOpen;
};

class CloseQuestion : public RunItems, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestion, AnswersDecideWhatIsSavedAndWhatStaysOpen)
{
    const CloseCase &c = GetParam();
    TRootItem *root = NewProject();
    // A changed root could bring a question of its own. With the mark cleared, the questions
    // counted below come from the two forms alone.
    root->SetModified(false);
    TProjectItem *first = NewItem(root, ITEMID_FORM, "Первая", "First");
    TProjectItem *second = NewItem(root, ITEMID_FORM, "Вторая", "Second");
    for (TProjectItem *item : {first, second}) {
        item->Load();
        // The word "edited" is the marker that is later searched for in the stored script, to tell
        // whether the change reached the file.
        item->Designer()->SetScriptText("// edited " + item->Name());
        item->SetModified(true);
    }
    // Queued before the close, because the questions are asked and answered inside CloseChildren.
    for (TModalResult answer : c.Answers)
        TDialogService::Instance().QueueAnswer(answer);
    bool ask = true;
    EXPECT_EQ(root->CloseChildren(ask), c.Status);
    const QList<TDialogRecord> &asked = TDialogService::Instance().Asked();
    // An ASSERT, because the next check reads asked[0] and must not run on an empty list.
    ASSERT_EQ(asked.size(), c.Asked);
    // Children close from the last to the first.
    EXPECT_EQ(asked[0].Request.Text, Format(KRConsts::SCloseConfirm, {QString("Вторая")}));
    EXPECT_EQ(second->Loaded(), c.SecondOpen);
    EXPECT_EQ(first->Loaded(), c.FirstOpen);
    // Loads a closed item again and hands back the script as it was stored. It uses EXPECT because
    // a Google Test ASSERT returns without a value and cannot stand in a lambda that returns one.
    const auto stored = [](TProjectItem *item) {
        EXPECT_EQ(item->Load(), S_OK);
        return item->ScriptText();
    };
    // A form still open would show the edited text from memory and tell nothing about the file, so
    // only closed forms are loaded again.
    if (!c.FirstOpen) {
        EXPECT_EQ(stored(first).contains("edited"), c.FirstSaved);
    }
    if (!c.SecondOpen) {
        EXPECT_EQ(stored(second).contains("edited"), c.SecondSaved);
    }
}

// In "NoStillAsksTheNext" mrNo goes to Second, which closes unsaved, and mrYes to First, which is
// saved: status 0, two questions, FirstSaved true, SecondSaved false. In
// "CancelOnTheSecondQuestion" Second is closed unsaved in the same way, then mrCancel keeps First
// open and gives status 1; a form closed earlier is not opened again. One mrYesToAll saves both
// forms with a single question.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseQuestion,
    ::testing::Values(CloseCase{"YesYes", {mrYes, mrYes}, 0, 2, true, true, false, false},
                      CloseCase{"NoStillAsksTheNext", {mrNo, mrYes}, 0, 2, true, false, false, false},
                      CloseCase{"YesToAllAsksOnce", {mrYesToAll}, 0, 1, true, true, false, false},
                      CloseCase{"CancelRefusesAndStops", {mrCancel}, 1, 1, false, false, true, true},
                      CloseCase{"CancelOnTheSecondQuestion", {mrNo, mrCancel}, 1, 2, false, false, true, false}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.Name); });

TEST_F(RunItems, CancelOnAFormLeavesItsAutoLoadedModuleOpen)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    TProjectItem *module = NewItem(form, ITEMID_DATAMODULE, "Данные", "Data");
    ASSERT_EQ(form->Load(), S_OK);
    // Nobody called Load on the module: loading the form above it brought it in.
    ASSERT_TRUE(module->Loaded());
    form->SetModified(true);
    TDialogService::Instance().QueueAnswer(mrCancel);
    bool ask = true;
    // The module is closed implicitly before the form is asked; what stays open is the form.
    EXPECT_EQ(form->InternalClose(ask), 1);
    EXPECT_TRUE(form->Loaded());
    // Cancel must also keep the modified mark, or the edits could be lost without a question at
    // the next close.
    EXPECT_TRUE(form->Modified());
}

TEST_F(RunItems, AnAutoLoadedModuleClosedDirectlyIsSavedButStaysLoaded)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    TProjectItem *module = NewItem(form, ITEMID_DATAMODULE, "Данные", "Data");
    ASSERT_EQ(form->Load(), S_OK);
    module->Designer()->SetScriptText("// kept");
    module->SetModified(true);
    // With false no question comes up and no answer is queued; the change is saved straight away,
    // which clears the modified mark.
    bool ask = false;
    // A result of 0 does not mean that the item is gone: for an auto-loaded module it reports
    // success while the module stays loaded.
    EXPECT_EQ(module->InternalClose(ask), 0);
    EXPECT_TRUE(module->Loaded());
    EXPECT_FALSE(module->Modified());
}

TEST_F(RunItems, RefEventBindsAndUnbindsAHandler)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    auto *button = static_cast<TButton *>(TButton::StaticClass()->CreateComponent(form->VCLObject()));
    button->SetName("Pay");
    form->Designer()->SetScriptText("procedure PayClick(Sender);\r\nbegin\r\n  Probe('pay');\r\nend;\r\n\r\nbegin\r\nend.");
    ASSERT_EQ(form->RunScript(), 0);
    // The blanks around the name are part of the test: they must not keep the handler from being
    // found.
    form->RefEvent(button, "OnClick", "  PayClick ");
    button->Click();
    EXPECT_EQ(Recorded(), "pay");
    // An empty name takes the handler off, and the event's own name is matched without regard to
    // case. The click after it adds nothing, so the record is still the single "pay".
    form->RefEvent(button, "onclick", "");
    button->Click();
    EXPECT_EQ(Recorded(), "pay");
}

} // namespace

namespace {

// The folder goes while the form is being written, so its save fails.
void FailNextSave(TProjectItem *Item, QTemporaryDir &Dir)
{
    // The designer calls this hook in the middle of writing the form, which lets the folder vanish
    // after the save has begun. The hook stays installed and holds a reference, so Dir has to
    // outlive its use.
    Item->Designer()->OnGetAncestor = [&Dir]() -> TComponent * {
        Dir.remove();
        return nullptr;
    };
}

TEST_F(RunItems, AFailedSaveWhileClosingKeepsTheItemOpenWithItsEdits)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    ASSERT_EQ(form->Load(), S_OK);
    form->SetModified(true);
    // Set only after Load, so that the form is loaded while its folder is still there.
    FailNextSave(form, Dir);
    TDialogService::Instance().QueueAnswer(mrYes);
    bool ask = true;
    // The queued Yes leads to a save, and the save fails. The close must then report a result
    // other than 0 and keep both the form and its modified mark, since the edits exist nowhere but
    // in memory.
    EXPECT_NE(form->InternalClose(ask), 0);
    EXPECT_TRUE(form->Loaded());
    EXPECT_TRUE(form->Modified());
    // The close without a question meets the same failure and has to refuse too, not drop the
    // edits.
    EXPECT_NE(form->ImplicitClose(), 0);
    EXPECT_TRUE(form->Loaded());
    EXPECT_TRUE(form->Modified());
}

} // namespace

namespace {

TEST_F(RunItems, FormItemsTakeFormsUnitsAndEventDialogsEventItemsOnlyEventDialogs)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    TProjectItem *dialog = NewItem(form, ITEMID_DLGEVENT, "Событие", "Event1");
    // Form is the answer expected from a form item, Dialog the one from an event dialog, which
    // accepts another event dialog and nothing else in the table. A data module is refused here,
    // yet other tests put one below a form with NewItem, so that route does not go by this answer.
    const struct {
        TGUID ClassID;
        bool Form, Dialog;
    } cases[] = {
        {ITEMID_FORM, true, false},        {ITEMID_UNIT, true, false},       {ITEMID_INVOICE, true, false},
        {ITEMID_PAPERLIST, true, false},   {ITEMID_TREEGUIDESIM, true, false}, {ITEMID_GUIDE, true, false},
        {ITEMID_GUIDEEXT, true, false},    {ITEMID_TREEGUIDE, true, false},  {ITEMID_DLGEVENT, true, true},
        {ITEMID_DATAMODULE, false, false}, {ITEMID_FOLDER, false, false},    {ITEMID_MAINFORM, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(form->CanCreateChild(c.ClassID), c.Form) << GUIDToString(c.ClassID).toStdString();
        EXPECT_EQ(dialog->CanCreateChild(c.ClassID), c.Dialog) << GUIDToString(c.ClassID).toStdString();
    }
}

} // namespace

namespace {

TEST_F(RunItems, AnMdiChildLoadsBelowTheRootsMdiWindowAndTheMainFormStaysAsItWas)
{
    TRootItem *root = NewProject();
    auto *mdi = static_cast<TCustomForm *>(root->VCLObject());
    mdi->SetFormStyle(fsMDIForm);
    // The application object outlives the test, so its main form is remembered here and put back
    // at the end.
    TCustomForm *kept = Application->MainForm();
    SetMainForm(mdi);
    TProjectItem *doc = NewItem(root, ITEMID_FORM, "Документ", "Doc");
    static_cast<TCustomForm *>(doc->VCLObject())->SetFormStyle(fsMDIChild);
    doc->SetModified(true);
    // Saved and closed so that the Load below has to build the form again from its stored MDI
    // child style.
    ASSERT_EQ(doc->Save(), S_OK);
    bool ask = false;
    ASSERT_EQ(doc->InternalClose(ask), 0);
    ASSERT_FALSE(doc->Loaded());

    // An ordinary form without an owner becomes the main form. An MDI child normally needs an MDI
    // main form, so loading Doc now has to work with the root's window and still leave this form
    // as the main one afterwards.
    auto *other = static_cast<TCustomForm *>(TForm::StaticClass()->CreateComponent(nullptr));
    SetMainForm(other);
    EXPECT_EQ(doc->Load(), S_OK);
    ASSERT_NE(doc->VCLObject(), nullptr);
    EXPECT_EQ(static_cast<TCustomForm *>(doc->VCLObject())->FormStyle(), fsMDIChild);
    EXPECT_EQ(Application->MainForm(), other);
    doc->ImplicitClose();
    // The main form is switched back before the other form is freed, so the application does not
    // keep a pointer to a freed form. Having no owner, that form must be freed by hand.
    SetMainForm(kept);
    other->Free();
}

} // namespace

namespace {

// The main form's create handler runs before the root's form is the application's main form:
// an MDI child it shows still shows, inside the MDI window once that has one.
TEST_F(RunItems, AnMdiChildShownFromTheMainFormsCreateHandlerShowsInsideIt)
{
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, Path("mdi.vapp"), "DelphiScript", "MainForm", "Окна");
    auto *main = static_cast<TCustomForm *>(root->VCLObject());
    main->SetFormStyle(fsMDIForm);
    main->OnCreate = NamedMethod("MainFormCreate", main);
    // Doc is reached by its item name from inside the handler. The note comes after the Show call,
    // so "shown" also proves that Show came back without an exception.
    root->Designer()->SetScriptText("procedure MainFormCreate(Sender);\r\nbegin\r\n  Doc.Show;\r\n"
                                    "  Probe('shown');\r\nend;\r\n\r\nbegin\r\nend.");
    root->SetModified(true);
    ASSERT_EQ(root->Save(), S_OK);
    TProjectItem *doc = NewItem(root, ITEMID_FORM, "Документ", "Doc");
    static_cast<TCustomForm *>(doc->VCLObject())->SetFormStyle(fsMDIChild);
    doc->SetModified(true);
    ASSERT_EQ(doc->Save(), S_OK);
    // Frees the forms made above, so root and main are set again from the loaded project before
    // they are used.
    CloseProjects();
    TCustomForm *kept = Application->MainForm();
    Application->SetMainForm(nullptr); // as the loader starts
    root = LoadProject(Path("mdi.vapp"));
    ASSERT_NE(root, nullptr);

    ASSERT_EQ(root->Run(), 0);
    EXPECT_EQ(Recorded(), "shown");
    // An error in the handler would come up as a dialog; the text of the last one is printed to
    // explain a failure.
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty())
        << TDialogService::Instance().LastAsked().Request.Text.toStdString();
    main = static_cast<TCustomForm *>(root->VCLObject());
    auto *child = static_cast<TCustomForm *>(root->Children()[0]->VCLObject());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->Visible());
    EXPECT_TRUE(main->Visible());
    ASSERT_NE(child->Peer(), nullptr);
    // Being visible is not enough, since a separate top-level window would be visible too. The
    // child's widget must have the main form's widget as its parent.
    EXPECT_EQ(child->Peer()->parentWidget(), main->Peer()) << "the child is a window of the MDI form";
    EXPECT_EQ(main->MDIChildCount(), 1);
    // The project is closed first; the remembered main form goes back once the project's own
    // window is gone.
    CloseProjects();
    Application->SetMainForm(kept);
}

} // namespace
