// The trace step: the line, enter, exit and exception hooks, the execute-line
// handler, breakpoints and step mode.
#include "engine/interp/tests/InterpTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

// The hook tests rely on these zero-based line numbers, so a line added or removed here means new
// numbers in their expectations. The main block sets x to 1 and passes it to P by reference; P
// stores 5 + 1 through b, so Print shows 6. Lines therefore run in the order 6, 7, 2, 3, 8.
const char16_t *const kTraced = u"procedure P(a; var b);\n"  // 0
                                u"begin\n"                  // 1
                                u"  b := a + 1\n"           // 2
                                u"end;\n"                   // 3
                                u"var x;\n"                 // 4
                                u"begin\n"                  // 5
                                u"  x := 1;\n"              // 6
                                u"  P(5, x);\n"             // 7
                                u"  Print(x)\n"             // 8
                                u"end.";

TEST(Trace, LineEnterAndExitHooks)
{
    TScript s(QString::fromUtf16(kTraced));
    s.Interp->Prog().Tracing = true;
    QList<qint32> lines;
    QStringList calls;
    s.Interp->OnChangeLine = [&](const TLineDebugInfo &info) {
        // ASSERT_TRUE returns from the lambda alone, so a failure here skips the dereference below
        // but does not stop the script.
        ASSERT_TRUE(info.Current && info.Previous);
        lines << info.Current->Line;
    };
    s.Interp->OnEnterProc = [&](qint32, qint32, const QString &name, int n, const Variant *args) {
        QStringList a;
        for (int i = 0; i < n; ++i)
            a << VarToStr(args[i]);
        calls << QStringLiteral("enter %1(%2)").arg(name, a.join(u','));
    };
    s.Interp->OnExitProc = [&](qint32, qint32, const QString &name, int n, const Variant *) {
        calls << QStringLiteral("exit %1 %2").arg(name).arg(n);
    };
    EXPECT_EQ(s.Run(), QStringLiteral("6"));
    // The initialisation code is the nameless routine; P's var parameter shows the caller's value.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("enter ()"), QStringLiteral("exit  0"), QStringLiteral("enter P(5,1)"),
                                  QStringLiteral("exit  0")}));
    // Each entered routine must also have been left, or its name would remain in this list.
    EXPECT_TRUE(s.Interp->GetThreadVars().CallNames.isEmpty());
    // Each line once, in the order it runs.
    const QList<qint32> expected{6, 7, 2, 3, 8};
    QList<qint32> seen;
    for (qint32 l : lines)
        if (expected.contains(l) && (seen.isEmpty() || seen.last() != l))
            seen << l;
    EXPECT_EQ(seen, expected);
}

TEST(Trace, ExceptionHookHearsOfEachExceptionOnce)
{
    // The exception passes an inner finally before the outer except takes it. Two handlers see it,
    // yet the hook must hear of it once.
    TScript s(QStringLiteral("begin try try raise ('one') finally Print('f') end except Print(ExceptionMessage) end end."));
    s.Interp->Prog().Tracing = true;
    QStringList heard;
    s.Interp->OnException = [&](const Exception &e, const TLineDebugInfo &) {
        heard << e.Message();
        return false;
    };
    // A traced run takes exceptions as an untraced one does.
    EXPECT_EQ(s.Run(), QStringLiteral("f\none"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("one")});
}

TEST(Trace, ExecuteLineHandlerAndBreakpointStop)
{
    TScript s(QString::fromUtf16(kTraced));
    s.Interp->Prog().Tracing = true;
    QList<qint32> executed;
    s.Host.OnLine = [&](qint32 line) { executed << line; };
    s.Host.Breakpoint = [](qint32 line) { return line == 7; };
    s.Run();
    // The run stops after the first instruction of line 7: P never runs, nothing is printed.
    EXPECT_TRUE(s.Host.Output.isEmpty());
    EXPECT_TRUE(executed.contains(6));
    EXPECT_EQ(executed.last(), 7);
    EXPECT_FALSE(executed.contains(2));
    // A run cut short by a breakpoint must still unwind what it put on the stack.
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

TEST(Trace, StepModeRunsALineAtATime)
{
    TScript s(QStringLiteral("begin\n  Print('one');\n  Print('two');\n  Print('three')\nend."));
    s.Interp->Prog().Tracing = true;
    // Stepping does not go through Run here, so the start position is set by hand.
    s.Interp->GetThreadVars().InstructionIndex = 0;
    int steps = 0;
    // The limit of 50 makes a stepper that stops advancing fail the test instead of hanging it.
    while (s.Host.Output.size() < 3 && steps < 50) {
        const qsizetype before = s.Host.Output.size();
        s.Interp->RunInStepMode();
        // A step may print nothing, but two new outputs would mean that it ran across a line
        // boundary.
        EXPECT_LE(s.Host.Output.size() - before, 1);
        ++steps;
    }
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_GE(steps, 3);
}

TEST(Trace, ACallFromOutsideLeavesAStepRunOutsideAnyRunAsItWas)
{
    // The debugger steps the main block outside any run; meanwhile an event calls a routine.
    TScript s(QStringLiteral("procedure Q; begin Print('q') end;\nbegin\n  Print('one');\n  Print('two')\nend."));
    s.Call(QStringLiteral("Q"));  // the initialisation code has run, and Q's frame is known
    s.Interp->Prog().Tracing = true;
    s.Interp->GetThreadVars().InstructionIndex = 0;
    // The count is shared by both loops: the first may bring it to about 50, the second to about
    // 100.
    int steps = 0;
    while (s.Host.Output.size() < 2 && steps++ < 50)
        s.Interp->RunInStepMode();
    ASSERT_EQ(s.Host.Output, (QStringList{QStringLiteral("q"), QStringLiteral("one")}));
    // The block is paused after its first Print, so its frame is still on the stack. With a depth
    // of zero the later comparison would prove nothing.
    const qint32 open = s.Interp->StackCount();
    ASSERT_GT(open, 0);
    s.Interp->Prog().Tracing = false;
    s.Call(QStringLiteral("Q"));
    EXPECT_EQ(s.Interp->StackCount(), open);
    s.Interp->Prog().Tracing = true;
    // The output already holds q, one, q. One more entry must be 'two', which shows that stepping
    // resumes where it paused and does not start again.
    while (s.Host.Output.size() < 4 && steps++ < 100)
        s.Interp->RunInStepMode();
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("q"), QStringLiteral("one"), QStringLiteral("q"),
                                          QStringLiteral("two")}));
}

} // namespace
