// The debugger on a real velmora child: a breakpoint in the sample's click handler stops
// with the call stack, watches (",H" too) and expressions are evaluated, a variable is
// changed, steps go into the called handler and over, and the run ends normally.
#include "DebuggerFixture.h"
#include "ide/debugger/DebugDialogs.h"
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vel::ide::test {
namespace {

// A watch added through the watch list's dialog.
void AddWatchThroughDialog(TBreakDisplay *Display, const QString &Expression)
{
    // The answer is queued before AddWatch because the dialog is opened and answered inside that
    // call. The lambda plays the user: it fills in the expression, and mrOk then accepts the form.
    TDialogService::Instance().QueueFormAnswer(mrOk, [Expression](QObject *form) {
        auto *d = dynamic_cast<TWatchPropForm *>(form);
        // An assertion that fails here leaves the lambda alone, so the caller runs on and notices
        // a missing watch by the count it checks.
        ASSERT_TRUE(d);
        d->Expr->setText(Expression);
    });
    Display->WatchList()->AddWatch();
}

// Count carries the whole test: it is 0 at the breakpoint, set to 4 by an evaluated assignment,
// still 4 on entering the click handler, 5 after the increment is stepped over, and printed by the
// child as "5: World".
TEST_F(DebuggerTest, ADelphiScriptHandlerStopsAtItsBreakpointAndIsSteppedAndEvaluated)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    Host.Current = project;
    // Line numbers from LineOf are zero-based and negative when the text is not found, hence the
    // checks against 0 below. The call stack shows them one-based, so it is compared with call + 1
    // and line + 1.
    const int call = LineOf(project->ScriptText(), QStringLiteral("Button1Click(Button1);"));
    const int line = LineOf(project->ScriptText(), QStringLiteral("Count := Count + 1;"));
    ASSERT_GE(call, 0);
    ASSERT_GE(line, 0);
    Display->BreakPointList()->ShowItem(project);
    Display->BreakPointList()->AddAtLine(call);
    Display->WatchList()->ShowItem(project);
    // The order of these two calls fixes the indexes used below: watch 0 is the plain value, watch
    // 1 the hexadecimal one.
    AddWatchThroughDialog(Display, QStringLiteral("Count"));
    AddWatchThroughDialog(Display, QStringLiteral("Count,H"));
    ASSERT_EQ(project->DebugExpressions()->Count(), 2);

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    EXPECT_GT(project->DebugLockCount(), 0);
    EXPECT_TRUE(Host.Debugged.contains(project));
    // The child is held at its first statement, so the breakpoint set above is reached only after
    // this Run.
    Display->Execute(TDebugCommand::Run);

    // The breakpoint in the timer's handler, which the child's demo fires.
    ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
    EXPECT_EQ(Display->ExecutionItem(), project);
    EXPECT_EQ(Display->ExecutionLine(), call);
    ASSERT_FALSE(Host.Exec.isEmpty());
    EXPECT_EQ(Host.Exec.last().Line, call);
    EXPECT_FALSE(Host.Exec.last().Error);
    TWatchListForm *watches = Display->WatchList();
    // Polled rather than compared once, since the values may reach the list after the stop itself
    // is shown. Zero in Pascal's hexadecimal notation is "$0".
    EXPECT_TRUE(WaitFor([&] { return watches->Value(0) == "0" && watches->Value(1) == "$0"; }))
        << watches->Value(0).toStdString() << " " << watches->Value(1).toStdString();
    // The value shown in the list is also kept on the project's own expression item.
    EXPECT_EQ(project->DebugExpressions()->GetItems(1)->LastValue(), QStringLiteral("$0"));

    // A tool tip's expression, the evaluation window, and a variable changed.
    EXPECT_EQ(DebugManager->EvaluateExpression(QStringLiteral("Edit1.Text"), true), QStringLiteral("'World'"));
    Display->EvalWindow()->Expression()->setText(QStringLiteral("Edit1.Text"));
    Display->EvalWindow()->Evaluate();
    EXPECT_TRUE(WaitFor([&] { return Display->EvalWindow()->ExpResult()->toPlainText() == "World"; }));
    // The assignment changes the variable in the stopped child and gives its new value as the
    // result. The watch values 4 and 5 and the final greeting depend on it.
    EXPECT_EQ(DebugManager->EvaluateExpression(QStringLiteral("Count := 4"), true), QStringLiteral("4"));

    // Into the click handler: its first line, called from the timer's handler.
    Display->Execute(TDebugCommand::StepIn);
    // Both checks must come before WaitForBreak: resuming leaves break mode and empties the watch
    // values at once, and the next stop fills them again.
    EXPECT_FALSE(Display->InBreak());
    EXPECT_TRUE(Display->WatchList()->Value(0).isEmpty());
    ASSERT_TRUE(WaitForBreak());
    EXPECT_EQ(Display->ExecutionLine(), line);
    TCallStackForm *stack = Display->CallStack();
    // Row 0 is the innermost routine and row 1 its caller. The columns are the item, the routine
    // and the one-based line.
    ASSERT_GE(stack->Count(), 2);
    EXPECT_EQ(stack->Row(0)[0], QStringLiteral("Hello (MainForm)"));
    EXPECT_TRUE(stack->Row(0)[1].contains(QStringLiteral("Button1Click"), Qt::CaseInsensitive))
        << stack->Row(0)[1].toStdString();
    EXPECT_EQ(stack->Row(0)[2], QString::number(line + 1));
    EXPECT_TRUE(stack->Row(1)[1].contains(QStringLiteral("Timer1Timer"), Qt::CaseInsensitive));
    EXPECT_EQ(stack->Row(1)[2], QString::number(call + 1));
    // Still 4, as the stop comes before the increment on this line is executed.
    EXPECT_TRUE(WaitFor([&] { return watches->Value(0) == "4"; })) << watches->Value(0).toStdString();

    // Over: the next line, the watch shows the changed variable plus one.
    Display->Execute(TDebugCommand::StepOver);
    ASSERT_TRUE(WaitForBreak());
    EXPECT_EQ(Display->ExecutionLine(), line + 1);
    EXPECT_TRUE(WaitFor([&] { return watches->Value(0) == "5"; })) << watches->Value(0).toStdString();
    EXPECT_FALSE(Host.Activated.isEmpty());

    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0) << child->readAll().constData();
    // The child's own output proves that the debugger changed the real variable: 4 from the
    // evaluation plus one from the click.
    EXPECT_EQ(Greetings(), QStringLiteral("5: World"));
    // The application went: its nodes and the items' locks with it.
    EXPECT_TRUE(WaitFor([&] { return DebugManager->NodeCount() == 0; }));
    // Read after the wait for the node count, because the locks are released as the application's
    // nodes go.
    EXPECT_EQ(project->DebugLockCount(), 0);
    EXPECT_TRUE(Host.Debugged.isEmpty());
}

// The breakpoint is on a call from the main form's script into the Greetings unit. Stepping in has
// to change both the item and the line shown, and stepping out has to bring the project back.
TEST_F(DebuggerTest, StepIntoARoutineOfAnotherUnitStopsAtItsFirstLine)
{
    const QString file = CopySample(QStringLiteral(VEL_HELLO_VAPP));
    TRootItem *project = LoadProject(file);
    ASSERT_TRUE(project);
    Host.LoadItem(project);
    const int call = LineOf(project->ScriptText(), QStringLiteral("Label2.Caption := Greetings.GreetingFor(Edit1.Text);"));
    ASSERT_GE(call, 0);
    Display->BreakPointList()->ShowItem(project);
    Display->BreakPointList()->AddAtLine(call);

    QProcess *child = RunToFirstStatement(file);
    ASSERT_TRUE(child);
    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForBreak()) << child->readAll().constData();
    ASSERT_EQ(Display->ExecutionLine(), call);

    Display->Execute(TDebugCommand::StepIn);
    // Waiting for break mode alone would also accept a stop that is still in the project, so the
    // condition asks for another item as well.
    ASSERT_TRUE(WaitFor([&] { return Display->InBreak() && Display->ExecutionItem() != project; }))
        << Display->ExecutionLine();
    TProjectItem *unit = Display->ExecutionItem();
    ASSERT_TRUE(unit);
    // Lines count within one item's script, so the expected line is looked up in the unit's text
    // and not in the project's.
    EXPECT_EQ(Display->ExecutionLine(), LineOf(unit->ScriptText(), QStringLiteral("if Name = '' then")));
    ASSERT_GE(Display->CallStack()->Count(), 2);
    EXPECT_TRUE(Display->CallStack()->Row(0)[1].contains(QStringLiteral("GreetingFor"), Qt::CaseInsensitive))
        << Display->CallStack()->Row(0)[1].toStdString();
    EXPECT_TRUE(Display->CallStack()->Row(1)[1].contains(QStringLiteral("Button1Click"), Qt::CaseInsensitive))
        << Display->CallStack()->Row(1)[1].toStdString();
    // The caller's row keeps the line of the call in the project, although the current line now
    // belongs to another unit.
    EXPECT_EQ(Display->CallStack()->Row(1)[2], QString::number(call + 1));
    // Out again: back in the caller's unit.
    Display->Execute(TDebugCommand::StepOut);
    ASSERT_TRUE(WaitForBreak());
    // Just the item is checked, which leaves open whether the stop is on the calling line or after
    // it.
    EXPECT_EQ(Display->ExecutionItem(), project);

    Display->Execute(TDebugCommand::Run);
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_EQ(child->exitCode(), 0) << child->readAll().constData();
}

} // namespace
} // namespace vel::ide::test
