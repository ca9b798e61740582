// Script actions, standalone runs of a script unit (modeless and modal), project file
// lists, the run commands, and runs in a child process: arguments, outcomes, the kill
// after the grace period and a script error reported back through the error block.
#include "engine/activescript/AxDebugState.h"
#include "engine/debug/ScriptDebugging.h"
#include "engine/scripter/DCScriptAction.h"
#include "engine/scripter/ExternalRun.h"
#include "engine/scripter/Notifiers.h"
#include "engine/scripter/StandaloneRun.h"
#include "platform/axdebug/DebugClient.h"
#include "platform/axdebug/DebugManager.h"
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/designer/VerbRegistry.h"
#include "platform/forms/Dialogs.h"
#include "platform/testing/Waits.h"
#include "platform/vcl/ObjectText.h"
#include "project/model/tests/ProjectFixture.h"
#include "project/run/VelStdInit.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QTemporaryDir>
#include <future>
#include <thread>

using namespace vel;

namespace {

// Processes events until Done or 20 s have passed.
bool WaitFor(const std::function<bool()> &Done)
{
    return vel::test::WaitUntil(Done, 20000);
}

// The script written by WriteUnit refers to Form1, Timer1 and Timer1Timer by these names, so both
// texts must change together.
const char *const UnitForm = R"(object Form1: TForm1
  Caption = 'Касса'
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
end
)";

// Each test gets a fresh directory, so units written under the same file name in different tests
// do not meet.
class StandaloneRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitVelStd(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Tests below count the dialogs asked or look at the last one, and the service outlives a
        // single test.
        TDialogService::Instance().ClearAsked();
    }
    // The returned path can be used at once: f is flushed and closed as it leaves scope.
    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Dir.filePath(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return f.fileName();
    }
    // unit1.pas with its form: the timer closes the form with mrOk.
    QString WriteUnit(const QString &MainBlock = {})
    {
        Write("unit1.dfm", ObjectTextToBinary(QString::fromUtf8(UnitForm)));
        // The form file lies beside the unit under the same base name. The handler stops the timer
        // first, since it would otherwise fire again every 10 ms while the message is handled.
        // MainBlock is pasted directly before "end." and must bring its own separators and line
        // break.
        return Write("unit1.pas", ("procedure Timer1Timer(Sender);\r\nbegin\r\n  Timer1.Enabled := False;\r\n"
                                   "  Form1.ModalResult := mrOk;\r\n  ShowMessage('closed ' + Form1.Caption);\r\nend;\r\n\r\nbegin\r\n" +
                                   MainBlock + "end.")
                                      .toUtf8());
    }
    QTemporaryDir Dir;
};

TEST_F(StandaloneRuns, ScriptActionsCallTheirProceduresWithThemselves)
{
    // Declared before the action, so it is destroyed after the action that points to it.
    TDCScripter scripter(nullptr);
    scripter.SetLanguage("DelphiScript");
    // Both procedures change the action passed to them, which lets the host see from its caption
    // and enabled state which one was called.
    scripter.Script()->SetText("procedure Exec(A);\r\nbegin\r\n  A.Caption := A.Caption + '!';\r\nend;\r\n"
                               "procedure Upd(A);\r\nbegin\r\n  A.Enabled := False;\r\nend;\r\nbegin\r\nend.");
    TDCScriptAction action(nullptr);
    action.SetCaption("Оплата");
    EXPECT_FALSE(action.Execute());  // no scripter: the inherited behaviour (no handler)
    EXPECT_FALSE(action.Update());
    action.SetScripter(&scripter);
    action.SetExecuteMethod("Exec");
    EXPECT_TRUE(action.Update());  // only ExecuteMethod: true, nothing called
    EXPECT_TRUE(action.Enabled());
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(action.Caption(), "Оплата!");
    action.SetUpdateMethod("Upd");
    // The result tells that the update was handled, not that the action is enabled: Upd has just
    // disabled it.
    EXPECT_TRUE(action.Update());
    EXPECT_FALSE(action.Enabled());
}

TEST_F(StandaloneRuns, AUnitRunsByItselfModelessOrModal)
{
    const QString unit = WriteUnit();
    // Modal: back when the form closed itself.
    QPointer<TDCScripter> modal = RunUnitModal(unit);
    ASSERT_NE(modal, nullptr);
    // The modal call returns once the form has closed, but the scripter may go only when later
    // events are processed, so this waits for the pointer to clear.
    WaitFor([&] { return modal.isNull(); });
    EXPECT_TRUE(modal.isNull()) << "the scripter goes with its form";

    // Modeless: the form is shown and the run counts as running until it is reset.
    Write("unit2.dfm", ObjectTextToBinary(QStringLiteral("object Form2: TForm2\n  Caption = 'x'\nend\n")));
    // This form has no timer and its script does nothing, so the run stays alive until it is
    // reset.
    QPointer<TDCScripter> s = RunUnit(Write("unit2.pas", "begin\r\nend."));
    ASSERT_NE(s, nullptr);
    auto *form = dynamic_cast<TCustomForm *>(s->GetModule());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    const TRunningModule h = RunningModuleOf(s);
    // Asking again for the same scripter gives the same handle and starts no second entry.
    EXPECT_EQ(RunningModuleOf(s), h);
    EXPECT_TRUE(IsModuleRunning(h));
    EXPECT_EQ(RunningModuleOutcome(h), TRunOutcome::Running);
    ResetRunningModule(h);
    // The reset destroys the scripter before it returns, with no event processing in between.
    EXPECT_TRUE(s.isNull());
    EXPECT_FALSE(IsModuleRunning(h));
    ResetRunningModule(h);  // ended already: nothing
    EXPECT_FALSE(IsModuleRunning(0));

    // A run whose script fails gives nothing back (the user chose to go on past the error).
    TDialogService::Instance().QueueAnswer(mrOk);
    EXPECT_EQ(RunUnit(Write("broken.pas", "begin\r\n  X := ;\r\nend.")), nullptr);
}

TEST_F(StandaloneRuns, AScriptRunsAnotherUnitModally)
{
    const QString unit = WriteUnit();
    TDCScripter caller(nullptr);
    caller.SetLanguage("DelphiScript");
    caller.SetUseExceptions(true);
    // Go returns the check's result as a number and the unit's name without directory or
    // extension, hence "1 unit1". It reads S after the form has closed, so the scripter must still
    // exist when RunUnitModal returns.
    caller.Script()->SetText("function Go(F);\r\nvar S;\r\nbegin\r\n  S := RunUnitModal(F);\r\n"
                             "  Result := IntToStr(Ord(FileCanBeExecuted(F))) + ' ' + S.UnitName;\r\nend;\r\nbegin\r\nend.");
    EXPECT_EQ(VarToStr(caller.DispatchMethod("Go", {Variant(unit)})), "1 unit1");
    // The unit's form was shown modally and closed itself before the call returned.
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, "closed Касса");
    // Gives pending events their turn while the calling scripter and the unit's files still exist.
    QCoreApplication::processEvents();
}

TEST_F(StandaloneRuns, AFileListRunsItsFirstRunnableEntry)
{
    TIDEObjectList list;
    list.Add("readme", Write("readme.txt", "notes"));
    // Called twice on purpose: here the exception's type is checked, and below its message.
    EXPECT_THROW(RunObjectList(list), Exception);
    try {
        RunObjectList(list);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Запуск невозможен");
    }
    // The unit comes second, so running the list has to pass over the text file. The scripter
    // still receives the whole list, which is why its count is 2.
    list.Add("unit1", WriteUnit());
    QPointer<TDCScripter> s = RunObjectListModal(list);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ObjectList().Count(), 2);
    WaitFor([&] { return s.isNull(); });
}

TEST_F(StandaloneRuns, RunCommandsFollowTheActiveProject)
{
    EXPECT_FALSE(UpdateVerb("Run.InternalRun") & vsEnabled);  // no active project
    TRunProject project;
    int saves = 0;
    // Counts the saves and returns true, which lets the run command go on.
    project.SaveFiles = [&] { return ++saves > 0; };
    // The commands keep a pointer to this local object, so it is taken back with nullptr at the
    // end of the test.
    SetActiveRunProject(&project);
    EXPECT_FALSE(UpdateVerb("Run.Run") & vsEnabled);  // no files
    Write("unit3.dfm", ObjectTextToBinary(QStringLiteral("object Form3: TForm3\nend\n")));
    project.Files.Add("unit3", Write("unit3.pas", "begin\r\nend."));
    EXPECT_TRUE(UpdateVerb("Run.InternalRun") & vsEnabled);
    EXPECT_FALSE(UpdateVerb("Run.ProgramReset") & vsEnabled);
    EXPECT_TRUE(ExecuteVerb("Run.InternalRun"));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(IsModuleRunning(project.Running));
    EXPECT_FALSE(UpdateVerb("Run.Run") & vsEnabled);
    // While the project is running a second run is refused, though the files could be run; the
    // reset below ends the first one.
    EXPECT_FALSE(ExecuteVerb("Run.InternalRun"));
    EXPECT_TRUE(ExecuteVerb("Run.ProgramReset"));
    EXPECT_FALSE(IsModuleRunning(project.Running));
    SetActiveRunProject(nullptr);
}

// A script asks for the debugger itself: with one attached it stops at its next
// statement, where the debugger sees the values so far; without one it runs on.
class BreakRequests : public StandaloneRuns {
protected:
    void SetUp() override
    {
        StandaloneRuns::SetUp();
        S.SetLanguage("DelphiScript");
        S.SetScriptName("Till");
        S.Script()->SetText("var Trail;\r\n"           // 0
                            "procedure Pay;\r\n"        // 1
                            "begin\r\n"                 // 2
                            "  Trail := 'a';\r\n"       // 3
                            "  BreakRunningScript;\r\n" // 4
                            "  Trail := Trail + 'b';\r\n" // 5
                            "end;\r\nbegin\r\nend.");
    }
    int Breaks()
    {
        // The lock guards the shared debug application while it is read. A result of -1 means that
        // there is none, as distinct from one with no breaks.
        std::lock_guard lock(fPDMLock);
        return _DebugApplication ? DebugApplicationBreakCount(_DebugApplication.Get()) : -1;
    }
    TDCScripter S{nullptr};
};

TEST_F(BreakRequests, WithoutADebuggerTheScriptRunsOn)
{
    ASSERT_TRUE(S.CreateScriptRunner());
    // If there is no application yet, -1 becomes 0; when the request then creates it and counts
    // one break, the expected value is 0 + 1 = 1.
    const int before = std::max(Breaks(), 0);  // the debug application may come with the request
    S.DispatchMethod("Pay", {});
    EXPECT_EQ(VarToStr(S.Evaluate("Trail")), "ab");
    EXPECT_EQ(Breaks(), before + 1);
}

TEST_F(BreakRequests, AnAttachedDebuggerStopsTheScriptAtItsNextStatement)
{
    // Set up before debugging starts, and declared before the stop guard so that the directory is
    // still there when debugging is stopped.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QString error;
    ASSERT_TRUE(StartScriptDebugging("Касса", &error)) << error.toStdString();
    // Ends debugging on an early return from a failed assertion too, so later tests start without
    // it.
    auto stop = qScopeGuard([] { StopScriptDebugging(); });
    ASSERT_TRUE(S.CreateScriptRunner());
    std::promise<void> ready;
    // Written by the debugger thread and read here only after it has been joined, so neither this
    // nor seen needs a lock.
    axdebug::TMessage stopped;
    QString seen;
    // The stopped script holds up this thread inside DispatchMethod, so the inspection and the
    // resume have to come from another one.
    std::thread debugger([&] {
        axdebug::TDebugClient c;
        if (!c.Open(axdebug::TDebugManager::Instance().SocketPath())) {
            // The promise is kept on failure too, or the main thread would wait for an attach that
            // cannot come. The check for a Stop message then reports the failure.
            ready.set_value();
            return;
        }
        c.NextOf(axdebug::TMsg::Hello, vel::test::StepWaitMs);
        // The payment may start only after this exchange, otherwise the script could reach its
        // break request before the debugger is attached.
        c.Sync(vel::test::StepWaitMs);
        ready.set_value();
        stopped = c.NextOf(axdebug::TMsg::Stop, 20000);
        // Frame 0 is where the script stopped. The debugger shows a string with its quotes, so the
        // expected text is 'a' including them.
        seen = c.Evaluate(0, "Trail", nullptr, vel::test::StepWaitMs);
        // Without this the script would stay stopped and DispatchMethod would not return.
        c.Resume(axdebug::raContinue);
    });
    vel::test::Await("the debugger's attach", [&] { ready.get_future().wait(); });
    vel::test::Await("the payment's run, stopped and resumed by the debugger", [&] { S.DispatchMethod("Pay", {}); });
    vel::test::Await("the debugger thread's end", [&] { debugger.join(); });
    ASSERT_EQ(stopped.Kind, axdebug::TMsg::Stop) << "the script never stopped";
    ASSERT_FALSE(stopped.Frames.isEmpty());
    EXPECT_EQ(stopped.Frames[0].Line, 5);
    EXPECT_EQ(seen, "'a'");
    EXPECT_EQ(VarToStr(S.Evaluate("Trail")), "ab");
}

class ExternalRuns : public StandaloneRuns {
protected:
    // The variable belongs to the process, so a runner left set would be used by later tests.
    void TearDown() override { qunsetenv("VELMORA_RUNNER"); }
    // A runner standing in for the loader: a shell script with the body given.
    void FakeRunner(const QByteArray &Body)
    {
        // Every call rewrites the same file, so the previous run has to be finished first.
        const QString path = Write("runner.sh", "#!/bin/sh\n" + Body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VELMORA_RUNNER", QFile::encodeName(path));
    }
    TRunOutcome Finish(TRunningModule h)
    {
        // The outcome is read only after the run has ended; before that it would be Running.
        EXPECT_TRUE(WaitFor([h] { return !IsModuleRunning(h); }));
        return RunningModuleOutcome(h);
    }
};

TEST_F(ExternalRuns, ArgumentsArriveUnchangedAndTheOutcomeIsTheChildsEnd)
{
    const QString out = Dir.filePath("args.txt");
    // The runner writes its first two arguments with a bar between them, so nothing after the bar
    // means that no second argument arrived.
    FakeRunner("printf '%s|%s' \"$1\" \"$2\" > '" + QFile::encodeName(out) + "'");
    // Spaces, both kinds of quotes and $HOME would be split, stripped or expanded if a shell
    // parsed the path on its way to the runner.
    const QString odd = Dir.filePath("ка сса \"1\" $HOME 'x'.vapp");
    const TRunningModule h = ExternalRunProject(odd);
    EXPECT_EQ(Finish(h), TRunOutcome::Succeeded);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), odd + "|");

    struct {
        QByteArray Body;
        const char *EndText;
    } cases[] = {{"exit 3", "exit code 3"}, {"kill -9 $$", "killed by signal 9"}};
    for (const auto &c : cases) {
        FakeRunner(c.Body);
        const TRunningModule r = ExternalRunProject("x.vapp");
        EXPECT_EQ(Finish(r), TRunOutcome::Failed) << c.EndText;
        EXPECT_EQ(RunningModuleEndText(r), c.EndText);
    }
    qputenv("VELMORA_RUNNER", QFile::encodeName(Dir.filePath("missing-runner")));
    // A runner that cannot be started raises an error from the call itself; there is no handle
    // whose outcome could be asked for.
    EXPECT_THROW(ExternalRunProject("x.vapp"), EOSError);
}

TEST_F(ExternalRuns, AResetChildIsKilledAfterTheGraceAndCountsAsFailed)
{
    const QString ready = Dir.filePath("ready");
    // The ready file is made after the trap, so once it exists TERM can no longer end the shell
    // and only the kill can.
    FakeRunner("trap '' TERM\ntouch '" + QFile::encodeName(ready) + "'\nwhile :; do sleep 1; done");
    // Shortened for this test alone; the setting is shared by the process and is put back to 3000
    // at the end.
    SetExternalRunGracePeriod(200);
    const TRunningModule h = ExternalRunProject("x.vapp");
    EXPECT_TRUE(IsModuleRunning(h));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(ready); }));
    // The error event and block: this user's only, and gone with the run.
    const QString prefix = QStringLiteral("EXRUNSCRIPTERRORFILE.%1.%2.").arg(getuid()).arg(getpid());
    const QStringList blocks = QDir("/dev/shm").entryList({prefix + "*"});
    ASSERT_EQ(blocks.size(), 1);
    // Qt reports the owner's rights under both the Owner and the User flags for the user who owns
    // the file, so this is mode 0600.
    EXPECT_EQ(QFile::permissions("/dev/shm/" + blocks[0]), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(IsModuleRunning(h + 1000));
    ResetRunningModule(h);
    EXPECT_EQ(Finish(h), TRunOutcome::Failed);
    EXPECT_EQ(RunningModuleEndText(h), "killed by signal 9");
    EXPECT_TRUE(QDir("/dev/shm").entryList({prefix + "*"}).isEmpty());
    SetExternalRunGracePeriod(3000);
}

class ExternalProjectRun : public test::ProjectFixture {
protected:
    static void SetUpTestSuite() { InitVelStd(); }
};

TEST_F(ExternalProjectRun, TheLoadersScriptErrorComesBackThroughTheErrorBlock)
{
    TRootItem *root = NewProject("failing.vapp");
    // The text is no number, so StrToInt fails and carries it into the message, where it can be
    // recognized after the way back from the child.
    root->Designer()->SetScriptText("begin\r\n  StrToInt('Касса закрыта');\r\nend.");
    root->SetModified(true);
    ASSERT_EQ(root->Save(), S_OK);
    CloseProjects();

    QStringList errors;
    int states = 0;
    const int cookie = RegisterNotifier([&](TPersistent *, int Code, const void *Value, int) {
        // Value is cast only under this code, since what it points to depends on the notification.
        if (Code == ScriptErrorNotifyCode)
            errors << static_cast<const TScriptErrorInfo *>(Value)->ExcepInfo.bstrDescription;
        if (Code == IDEStateNotifyCode)
            ++states;
    });
    // Here the real loader runs the saved project, in place of the shell script the other external
    // runs use.
    qputenv("VELMORA_RUNNER", VELMORA_LOADER);
    qputenv("VELMORA_DIALOGS", "headless");
    const TRunningModule h = ExternalRunProject(Path("failing.vapp"));
    EXPECT_TRUE(WaitFor([&] { return !errors.isEmpty(); }));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains("Касса закрыта")) << errors[0].toStdString();
    // The error arrives while the run may still be going on, so it is ended here, and the outcome
    // is Failed.
    ResetRunningModule(h);
    // Waits for the end of the run and for at least one state notification, as the two need not
    // come together.
    EXPECT_TRUE(WaitFor([&] { return !IsModuleRunning(h) && states > 0; }));
    EXPECT_EQ(RunningModuleOutcome(h), TRunOutcome::Failed);
    UnregisterNotifier(cookie);
    qunsetenv("VELMORA_RUNNER");
    qunsetenv("VELMORA_DIALOGS");
}

} // namespace
