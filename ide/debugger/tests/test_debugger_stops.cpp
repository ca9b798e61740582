// Which stops the debugger shows: a breakpoint's pass count and condition decide (its log
// line is written at every hit), a run-time error stops with the error dialog at its line,
// a VBScript form is debugged the same way, and a debugger killed while the child is
// stopped lets the child go on.
#include "DebuggerFixture.h"
#include "platform/forms/Dialogs.h"
#include <QThread>

namespace vel::ide::test {
namespace {

// Three breakpoints are set and one stop is expected. The first asks for pass 2 and Name =
// 'World', the second just logs, and the third has a condition that stays false. The call with ''
// is pass 1 and the call with 'World' is pass 2, so passes have to be counted even when the
// condition fails: otherwise the 'World' call would be pass 1 and nothing would stop.
TEST_F(DebuggerTest, ABreakpointStopsOnlyAtThePassAndConditionItAsksFor)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    TProjectItem *unit = project->ItemByName(QStringLiteral("Greetings"));
    ASSERT_TRUE(unit);
    Host.LoadItem(unit);
    // GreetingFor runs twice: for '' when the form is made, for 'World' on the click.
    const QString script = unit->ScriptText();
    const int test = LineOf(script, QStringLiteral("if Name = '' then"));
    const int hello = LineOf(script, QStringLiteral("Result := 'Hello, ' + Name + '!';"));
    const int click = LineOf(project->ScriptText(), QStringLiteral("Count := Count + 1;"));
    ASSERT_TRUE(test >= 0 && hello >= 0 && click >= 0);
    TBPListForm *list = Display->BreakPointList();
    list->ShowItem(unit);
    list->AddAtLine(test);
    list->AddAtLine(hello);
    TBreakPoints *bps = unit->BreakPoints();
    bps->BreakPointByLine(test)->SetPassCount(2);  // the second call only, and only for 'World'
    bps->BreakPointByLine(test)->Condition = QStringLiteral("Name = 'World'");
    bps->BreakPointByLine(hello)->Break = false;  // writes its lines, never stops
    bps->BreakPointByLine(hello)->DebugMessage = QStringLiteral("hello");
    bps->BreakPointByLine(hello)->Expression = QStringLiteral("Name");
    // The pass count and condition were set on the breakpoint object and not through the list, so
    // its row is refreshed before it is read.
    list->RefreshLine(test);
    EXPECT_EQ(list->Row(0), (QStringList{QString::number(test + 1), "Name = 'World'", "2"}));
    Host.LoadItem(project);
    list->ShowItem(project);
    list->AddAtLine(click);
    // Count goes from 0 to 1 in this run, so the line is reached but the condition is false there.
    project->BreakPoints()->GetItems(0)->Condition = QStringLiteral("Count = 100");  // never holds

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    Display->Execute(TDebugCommand::Run);
    // Taken before the wait, so that points recorded up to here do not count towards the single
    // stop expected below.
    const qsizetype before = Host.Exec.size();

    ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
    EXPECT_EQ(Display->ExecutionItem(), unit);
    EXPECT_EQ(Display->ExecutionLine(), test);
    // Confirms that this is the second call: in the first one Name is empty.
    EXPECT_EQ(DebugManager->EvaluateExpression(QStringLiteral("Name"), true), QStringLiteral("'World'"));
    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitCode(), 0) << child->readAll().constData();
    // One more entry than before means that neither the logging breakpoint nor the one with the
    // false condition was shown as an execution point.
    EXPECT_EQ(Host.Exec.size(), before + 1);  // that one stop, nothing else
    // The message and value lines of the breakpoint that does not break.
    QStringList log;
    for (int i = 0; i < Display->Log()->Count(); ++i)
        log << Display->Log()->Line(i);
    // The whole log is compared: the message comes first, then the value of Name without quotes,
    // both with the one-based line. One pair shows that the line was hit once, by the 'World'
    // call.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Greetings, cтрока: %1, сообщение: hello").arg(hello + 1),
                                QStringLiteral("Greetings, cтрока: %1, сообщение: World").arg(hello + 1)}));
}

TEST_F(DebuggerTest, ARunTimeErrorStopsWithTheErrorDialogAtItsLine)
{
    // The sample with an error after the release was asked: the application still ends
    // when it goes on.
    const QString file = BuildSample([](QString &script) {
        // Should the sample's text change so that this pattern no longer matches, nothing is
        // inserted, and the line check below fails instead of the test waiting for an error that
        // cannot come.
        script.replace(QStringLiteral("  Self.Release;\n"), QStringLiteral("  Self.Release;\n  Count := Count div 0;\n"));
    });
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    const int line = LineOf(project->ScriptText(), QStringLiteral("Count := Count div 0;"));
    ASSERT_GE(line, 0);

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    // Old records are dropped so that the first one asked is this error's dialog. The answer has
    // to be queued before Run, since the dialog comes up while the test is waiting.
    TDialogService::Instance().ClearAsked();
    TDialogService::Instance().QueueAnswer(mrIgnore);
    Display->Execute(TDebugCommand::Run);

    // The dialog record is what signals the stop here. WaitForBreak would not do, because an error
    // stop does not put the display into break mode.
    ASSERT_TRUE(WaitFor([&] { return !TDialogService::Instance().Asked().isEmpty(); })) << child->readAll().constData();
    const TDialogRecord &asked = TDialogService::Instance().Asked().first();
    EXPECT_EQ(asked.Request.DlgType, mtError);
    EXPECT_TRUE(asked.Request.Buttons.Contains(mbAbort) && asked.Request.Buttons.Contains(mbIgnore));
    EXPECT_TRUE(asked.Request.Text.contains(QStringLiteral("\n\r"))) << asked.Request.Text.toStdString();
    EXPECT_TRUE(asked.Request.Text.contains(QStringLiteral("zero"), Qt::CaseInsensitive)) << asked.Request.Text.toStdString();
    ASSERT_FALSE(Host.Exec.isEmpty());
    // No breakpoint is set in this test, so the error's point is still the last one recorded.
    EXPECT_TRUE(Host.Exec.last().Error);
    EXPECT_EQ(Host.Exec.last().Item, project);
    EXPECT_EQ(Host.Exec.last().Line, line);
    // The error stop never enters break mode; Ignore resumed it.
    EXPECT_FALSE(Display->InBreak());
    EXPECT_FALSE(Display->BreakNode());
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << child->readAll().constData();
}

// StrToInt fails inside a routine that has no line in the script, so the stop is expected on the
// line that calls it. Abort then passes the error on to the script's except block, and the
// breakpoint in that block proves that the handler ran.
TEST_F(DebuggerTest, AnErrorRaisedInALibraryRoutineStopsAtTheCallingLineBeforeTheScriptsHandler)
{
    const QString file = BuildSample([](QString &script) {
        script.replace(QStringLiteral("  Self.Release;\n"),
                       QStringLiteral("  Self.Release;\n  try\n    Count := StrToInt('x');\n  except\n    Count := 5;\n  end;\n"));
    });
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    const int call = LineOf(project->ScriptText(), QStringLiteral("Count := StrToInt('x');"));
    const int handler = LineOf(project->ScriptText(), QStringLiteral("Count := 5;"));
    ASSERT_TRUE(call >= 0 && handler >= 0);
    Display->BreakPointList()->ShowItem(project);
    Display->BreakPointList()->AddAtLine(handler);

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    TDialogService::Instance().ClearAsked();
    // Abort gives up the failing statement, not the application: the error takes its normal way to
    // the handler.
    TDialogService::Instance().QueueAnswer(mrAbort);
    Display->Execute(TDebugCommand::Run);

    ASSERT_TRUE(WaitFor([&] { return !TDialogService::Instance().Asked().isEmpty(); })) << child->readAll().constData();
    // The rejected argument in the message ties the dialog to this call and not to some other
    // error.
    EXPECT_TRUE(TDialogService::Instance().Asked().first().Request.Text.contains(QStringLiteral("'x'")))
        << TDialogService::Instance().Asked().first().Request.Text.toStdString();
    // The next stop may be shown already: the error's is the first with the error mark.
    const TExecPoint *error = FirstErrorPoint();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Line, call);
    // The error went on its way: the script's own handler took it.
    ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
    EXPECT_EQ(Display->ExecutionLine(), handler);
    // The handler's stop is an ordinary breakpoint, so the newest point no longer has the error
    // mark.
    EXPECT_FALSE(Host.Exec.last().Error);
    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << child->readAll().constData();
}

// The same path as the Pascal test in VBScript terms: hexadecimal values are written "&H0", and
// the variable goes from 0 to 6 by evaluation and to 7 by the increment.
TEST_F(DebuggerTest, AVBScriptFormStopsAndIsSteppedAndEvaluatedAlike)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VBS_VAPP));
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    const int call = LineOf(project->ScriptText(), QStringLiteral("Button1Click Button1"));
    const int line = LineOf(project->ScriptText(), QStringLiteral("Count = Count + 1"));
    ASSERT_TRUE(call >= 0 && line >= 0);
    Display->BreakPointList()->ShowItem(project);
    Display->BreakPointList()->AddAtLine(call);
    // The watch is added straight to the project, without the dialog, so it is also enabled by
    // hand.
    project->DebugExpressions()->Add()->Expression = QStringLiteral("Count,H");
    project->DebugExpressions()->GetItems(0)->Enabled = true;

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    EXPECT_EQ(DebugManager->Language(), kscVBScript);
    Display->Execute(TDebugCommand::Run);

    ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
    EXPECT_EQ(Display->ExecutionItem(), project);
    EXPECT_EQ(Display->ExecutionLine(), call);
    EXPECT_TRUE(WaitFor([&] { return Display->WatchList()->Value(0) == "&H0"; }))
        << Display->WatchList()->Value(0).toStdString();
    // The evaluator takes ":=" as an assignment for a VBScript form too, where a plain "=" in an
    // expression is a comparison.
    EXPECT_EQ(DebugManager->EvaluateExpression(QStringLiteral("Count := 6"), true), QStringLiteral("6"));
    // Into the click handler (its first statement may be its Dim), then over to the line
    // after the increment.
    Display->Execute(TDebugCommand::StepIn);
    ASSERT_TRUE(WaitForBreak());
    EXPECT_GE(Display->ExecutionLine(), line - 1);
    EXPECT_LE(Display->ExecutionLine(), line);
    ASSERT_GE(Display->CallStack()->Count(), 2);
    // VBScript names are not case-sensitive, so the routine names are compared in lower case.
    EXPECT_EQ(Display->CallStack()->Row(0)[1].toLower(), QStringLiteral("button1click"));
    EXPECT_EQ(Display->CallStack()->Row(1)[1].toLower(), QStringLiteral("timer1timer"));
    // From the Dim at line - 1 it takes two steps to reach line + 1, from the increment itself
    // one. The limit of three keeps a wrong stop from looping on, and the check after the loop
    // then reports it.
    for (int steps = 0; steps < 3 && Display->ExecutionLine() != line + 1; ++steps) {
        Display->Execute(TDebugCommand::StepOver);
        ASSERT_TRUE(WaitForBreak());
    }
    EXPECT_EQ(Display->ExecutionLine(), line + 1);
    EXPECT_TRUE(WaitFor([&] { return Display->WatchList()->Value(0) == "&H7"; }))
        << Display->WatchList()->Value(0).toStdString();
    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitCode(), 0) << child->readAll().constData();
}

// The script gets two lines, a division by zero and Count = 42, and runs once for each answer.
// With Ignore the failing statement is skipped and the breakpoint on the second line stops. With
// Abort the rest of the handler is left and that line must not show up among the recorded points.
TEST_F(DebuggerTest, AVBScriptRunTimeErrorStopsAndGoesOnAsTheDialogSays)
{
    // The error comes after the release was asked, so the application ends either way; the
    // breakpoint on the statement after it tells a skip from an abort.
    const QString file = BuildSample(
        [](QString &script) {
            script.replace(QStringLiteral("  MainForm.Release\n"),
                           QStringLiteral("  MainForm.Release\n  Count = Count / 0\n  Count = 42\n"));
        },
        QStringLiteral("MainForm.vbs"), QStringLiteral("hellovbs.vappsrc"));
    struct {
        TModalResult Answer;
        bool RunsOn;
    } const cases[] = {{mrIgnore, true}, {mrAbort, false}};
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    const int line = LineOf(project->ScriptText(), QStringLiteral("Count = Count / 0"));
    ASSERT_GE(line, 0);
    Display->BreakPointList()->ShowItem(project);
    // The breakpoint sits on Count = 42, the line inserted right after the failing one.
    Display->BreakPointList()->AddAtLine(line + 1);
    // Set up once, ahead of the loop: both children are run one after the other against the same
    // connected debugger.
    BreakAtFirstStatement();
    DebugManager->Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RunsOn ? "skip" : "abort");
        // Cleared for each child, so that neither the error point nor the check at the end of the
        // loop can pick up a point from the run before.
        Host.Exec.clear();
        QProcess *child = Run(file);
        // This is the stop at the first statement. The child is held there while the dialog's
        // answer is queued.
        ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().QueueAnswer(c.Answer);
        Display->Execute(TDebugCommand::Run);

        ASSERT_TRUE(WaitFor([&] { return !TDialogService::Instance().Asked().isEmpty(); })) << child->readAll().constData();
        const TDialogRecord &asked = TDialogService::Instance().Asked().first();
        EXPECT_EQ(asked.Request.DlgType, mtError);
        EXPECT_TRUE(asked.Request.Text.contains(QStringLiteral("zero"), Qt::CaseInsensitive)) << asked.Request.Text.toStdString();
        // With Ignore the breakpoint on the next line may already have been recorded, so the error
        // is looked up by its mark and not taken from the end of the list.
        const TExecPoint *error = FirstErrorPoint();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Item, project);
        EXPECT_EQ(error->Line, line);
        if (c.RunsOn) {
            ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
            EXPECT_EQ(Display->ExecutionLine(), line + 1);
            Display->Execute(TDebugCommand::Run);
        }
        ASSERT_TRUE(WaitForEnd(child));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << child->readAll().constData();
        // Checked after the child has ended, when no further point can be added to the list.
        for (const TExecPoint &at : Host.Exec)
            if (!c.RunsOn) {
                EXPECT_NE(at.Line, line + 1);
            }
    }
}

// The debugger of the next test, in a process of its own: it opens the project the running
// application names (its breakpoint is in the file), says "STOPPED" at the stop and waits
// to be killed.
TEST_F(DebuggerTest, DebuggerProcessForTheKillTest)
{
    // The variable is set by the kill test alone. In an ordinary run of all tests this one is
    // skipped, as it would otherwise wait for an application that nobody starts.
    if (qEnvironmentVariableIsEmpty("VEL_DEBUGGER_HELPER_RUNTIME"))
        GTEST_SKIP() << "run by the kill test";
    // Has to be done before Connect, so that this process works with the runtime directory of the
    // test that started it and not with its own.
    qputenv("XDG_RUNTIME_DIR", qgetenv("VEL_DEBUGGER_HELPER_RUNTIME"));
    BreakAtFirstStatement();
    DebugManager->Connect();
    // The first stop is the first statement, the second the breakpoint that came with the project
    // file.
    ASSERT_TRUE(WaitForBreak());
    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForBreak());
    std::fputs("STOPPED\n", stdout);
    // Output to a pipe is buffered, and this process does not exit by itself soon. Without the
    // flush the parent would not see the word while it waits for it.
    std::fflush(stdout);
    // The condition is never true, so the child stays stopped until this process is killed. The
    // time limit ends it if the kill does not come.
    WaitFor([] { return false; }, 600000);
}

// Two processes take part besides this one: the sample application and a second copy of the test
// program acting as its debugger. That copy is killed while it holds the child at the increment,
// and the child has to finish by itself.
TEST_F(DebuggerTest, KillingTheDebuggerWhileTheChildIsStoppedLetsTheChildGoOn)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
    {
        TRootItem *project = LoadProject(file);
        ASSERT_TRUE(project);
        Host.LoadItem(project);
        Display->BreakPointList()->ShowItem(project);
        Display->BreakPointList()->AddAtLine(LineOf(project->ScriptText(), QStringLiteral("Count := Count + 1;")));
        // The project is closed before the run, as the helper opens the same file and finds the
        // breakpoint in it.
        CloseProjects();
    }
    QProcess *child = Run(file);
    QProcess debugger;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VEL_DEBUGGER_HELPER_RUNTIME", Dir.filePath("run"));
    debugger.setProcessEnvironment(env);
    // Starts this same test program again, with a filter that leaves just the helper test.
    debugger.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=DebuggerTest.DebuggerProcessForTheKillTest")});
    ASSERT_TRUE(debugger.waitForStarted());
    QByteArray said;
    // The output is collected over several reads, since the word may arrive in pieces. A helper
    // that has exited also ends the wait, so a failure there is reported at once with its error
    // output.
    ASSERT_TRUE(WaitFor([&] {
        said += debugger.readAllStandardOutput();
        return said.contains("STOPPED") || debugger.state() == QProcess::NotRunning;
    })) << said.constData();
    ASSERT_TRUE(said.contains("STOPPED")) << said.constData() << debugger.readAllStandardError().constData();
    // Being stopped in the script does not end the process, so the child must still be alive
    // before the kill.
    EXPECT_EQ(child->state(), QProcess::Running);
    // A killed process gets no chance to resume the child or say goodbye, so the child has to
    // notice the loss itself.
    debugger.kill();
    debugger.waitForFinished(60000);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitCode(), 0) << child->readAll().constData();
    // Count went from 0 to 1, so the line the child was held at was executed once after the
    // debugger had gone.
    EXPECT_EQ(Greetings(), QStringLiteral("1: World"));
}

} // namespace
} // namespace vel::ide::test
