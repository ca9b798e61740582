// A DelphiScript program under a debugger: it registers when its units are loaded,
// stops at a breakpoint on the script's thread while the debugger's thread reads
// the stack, evaluates locals and globals (on the stopped thread) and resumes.
#include "DebuggerFixture.h"
#include "engine/pascal/tests/PascalFixture.h"
#include <future>
#include <thread>

namespace vel::test {
namespace {


// The link is registered before a test creates its runner, because a program looks for its
// debugger at that point. In TearDown the base goes first, so the link is still registered while
// the base cleans up.
class DSProject : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        InstallDSDebugUnits();
        RegisterDSDebuggerLink(&Link);
    }
    void TearDown() override
    {
        PascalTest::TearDown();
        UnregisterDSDebuggerLink(&Link);
    }
    TTestDebuggerLink Link;
};

TEST_F(DSProject, StopsAtABreakpointEvaluatesReadsTheStackStepsAndResumes)
{
    SetText(Program);
    ASSERT_TRUE(S->CreateScriptRunner());
    // The program has reached the link by the time CreateScriptRunner returns, which leaves room
    // to set breakpoints before Run.
    ASSERT_NE(Link.Program, nullptr);
    TDSProjectRun *p = Link.Program;
    ASSERT_EQ(p->GetUnitCount(), 1);
    TDSUnit *unit = p->GetUnits(0);
    // Carriage returns and outer blanks are dropped so that only the text itself is compared, not
    // its line endings.
    EXPECT_EQ(p->GetUnitText(unit).remove('\r').trimmed(), Program);
    // A new breakpoint gets a positive handle; a second one on the same unit and line is refused
    // with -1.
    const qint32 bp = p->AddBreakPoint(unit, 5, true);
    EXPECT_GT(bp, 0);
    EXPECT_EQ(p->AddBreakPoint(unit, 5, true), -1);

    // Written by the debugger thread and read here only after join, so it needs no lock. The -1
    // defaults show up as failures if the thread leaves early.
    struct TSeen {
        qint32 Line = -1;
        QString Local, Global, Missing;
        bool MissingIsError = false;
        int Frames = 0;
        QString FrameText;
        qint32 FrameLine = -1;
        qint32 SteppedTo = -1, SteppedOutTo = -1;
    } seen;
    std::thread debugger([&] {
        TStop s = Link.NextStop("the stop at the breakpoint on line 5");
        seen.Line = s.Line;
        // A negative line means that no stop arrived. Disconnecting lets the program run on, so
        // the main thread is not left waiting in Run.
        if (s.Line < 0)
            return p->DisconnectDebugger();
        bool err = false;
        p->Evaluate(s.Unit, QStringLiteral("loc"), err, seen.Local);
        // Evaluate honours the display specifier: g holds 255 here and ",H" turns it into "$FF".
        p->Evaluate(s.Unit, QStringLiteral("g,H"), err, seen.Global);
        // An unknown name sets the error flag, and the result then carries a message starting with
        // '[' instead of a value.
        p->Evaluate(s.Unit, QStringLiteral("nosuchname"), seen.MissingIsError, seen.Missing);
        seen.Frames = p->GetStackFrameCount();
        qint32 u = 0;
        p->GetStackFrame(seen.Frames - 1, u, seen.FrameLine, seen.FrameText);
        p->ResumeFromBreakPoint(brtStepOver);
        seen.SteppedTo = Link.NextStop("the stop after the step over").Line;
        if (seen.SteppedTo < 0)
            return p->DisconnectDebugger();
        p->ResumeFromBreakPoint(brtStepOver);
        // A debugger resumes a stopped program: a continue sent while the step still runs
        // could come before the step's stop and leave that stop waiting.
        if (Link.NextStop("the stop after the second step over").Line < 0)
            return p->DisconnectDebugger();
        p->ResumeFromBreakPoint(brtContinue);
    });
    // Run blocks its thread at every stop, which is why the debugger's calls have to come from
    // another thread.
    Await("the run past the breakpoint and the steps", [&] { S->Run(); });
    Await("the debugger thread's end", [&] { debugger.join(); });
    EXPECT_EQ(seen.Line, 5);
    EXPECT_EQ(seen.Local, "6");
    EXPECT_EQ(seen.Global, "$FF");
    EXPECT_TRUE(seen.MissingIsError);
    EXPECT_TRUE(seen.Missing.startsWith('[')) << seen.Missing.toStdString();
    EXPECT_GE(seen.Frames, 1);
    EXPECT_TRUE(seen.FrameText.startsWith("Inner")) << seen.FrameText.toStdString();
    EXPECT_EQ(seen.FrameLine, 10);
    EXPECT_EQ(seen.SteppedTo, 6);
    // The stops and evaluations must leave the result alone: 255 + 6 + 1 = 262, the same value the
    // test without a debugger expects.
    EXPECT_EQ(Var("g").AsInt64(), 255 + 6 + 1);
}

TEST_F(DSProject, NoDebuggerNoStopsAndADisconnectLetsAStoppedProgramGoOn)
{
    // With the link not running, the program does not register with it and runs straight through.
    Link.Running = false;
    SetText(Program);
    ASSERT_TRUE(S->CreateScriptRunner());
    EXPECT_EQ(Link.Program, nullptr);
    S->Run();
    EXPECT_EQ(Var("g").AsInt64(), 262);

    Link.Running = true;
    // The first runner was created without a debugger, so a new scripter is made to give the link
    // a program.
    S->Free();
    S = new TDCScripter(nullptr);
    S->SetLanguage(QStringLiteral("DelphiScript"));
    SetText(Program);
    ASSERT_TRUE(S->CreateScriptRunner());
    TDSProjectRun *p = Link.Program;
    ASSERT_NE(p, nullptr);
    p->AddBreakPoint(p->GetUnits(0), 9, true);
    std::thread debugger([&] {
        Link.NextStop("the stop at the breakpoint on line 9");
        // Disconnecting does two things that are checked below: it releases the stopped program,
        // and it removes the breakpoints, so the count ends at 0.
        p->DisconnectDebugger();
    });
    Await("the run on after the debugger disconnected", [&] { S->Run(); });
    Await("the debugger thread's end", [&] { debugger.join(); });
    EXPECT_EQ(Var("g").AsInt64(), 262);
    EXPECT_EQ(p->GetBreakPointCount(), 0);
}

TEST_F(DSProject, ConditionsAndPassCounts)
{
    const QString loop = QStringLiteral(
        "var i, s;\n"           // 0
        "begin\n"               // 1
        "  i := 0; s := 0;\n"   // 2
        "  while i < 6 do\n"    // 3
        "  begin\n"             // 4
        "    i := i + 1;\n"     // 5
        "    s := s + i;\n"     // 6
        "  end;\n"              // 7
        "end.");
    struct TCase {
        const char *Name;
        QString Condition;
        qint32 PassCount;
        QList<QString> Expect;  // what "i" is at each stop, or the exception text
    } cases[] = {
        {"every pass", {}, 0, {"1", "2", "3", "4", "5", "6"}},
        {"pass count 2", {}, 2, {"2", "4", "6"}},
        {"condition", "i > 4", 0, {"5", "6"}},
        {"false condition with pass count", "i > 100", 2, {}},
        {"failing condition", "nosuch +", 0, {"!Invalid breakpoint condition: nosuch +. Error message: "}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a new scripter, so no breakpoint, condition or pass counter carries over
        // from the row before.
        S->Free();
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("DelphiScript"));
        SetText(loop);
        ASSERT_TRUE(S->CreateScriptRunner());
        TDSProjectRun *p = Link.Program;
        ASSERT_NE(p, nullptr);
        const qint32 h = p->AddBreakPoint(p->GetUnits(0), 6, true);
        // AddBreakPoint returns only a handle; the object behind it is looked up by kind and
        // handle, and the cast relies on that kind.
        auto *b = static_cast<TDSBreakPoint *>(DSHandleFind(TDSHandleKind::BreakPoint, h));
        ASSERT_NE(b, nullptr);
        // Set before Run starts, while no script thread can be reading the breakpoint.
        b->Condition = c.Condition;
        b->SetPassCount(c.PassCount);
        QList<QString> got;
        std::thread debugger([&] {
            // Waits for as many stops as the row expects. The row with the false condition expects
            // none, so its thread ends at once.
            for (int i = 0; i < c.Expect.size(); ++i) {
                TStop s = Link.NextStop("the next stop at the loop's breakpoint");
                // Only -2 leads to a disconnect; other negative lines end the thread without
                // touching the program.
                if (s.Line == -2)
                    return p->DisconnectDebugger();
                if (s.Line < 0)
                    return;
                if (!s.Exception.isEmpty()) {
                    // The expected text is "!" plus the start of the message, so the message is
                    // cut to that length and the detail after "Error message: " is not compared.
                    got << QStringLiteral("!") + s.Exception.left(c.Expect[i].size() - 1);
                    p->DisconnectDebugger();
                    return;
                }
                bool err = false;
                QString v;
                p->Evaluate(s.Unit, QStringLiteral("i"), err, v);
                got << v;
                p->ResumeFromBreakPoint(brtContinue);
            }
        });
        Await("the loop's run to its end", [&] { S->Run(); });
        // Must come before the join, since the debugger thread may still be waiting for a stop
        // that the run did not produce.
        Link.Finish();
        Await("the debugger thread's end", [&] { debugger.join(); });
        EXPECT_EQ(got, c.Expect);
        // The link is shared by all rows, and a stop left in it would be taken for the next row's
        // first one.
        Link.Drain();
    }
}

// A debugger that resumes an error stop at once (its answer comes on its own thread, here
// before the report has even returned): the program must go on, not wait for a second resume.
TEST_F(DSProject, AnErrorStopResumedBeforeItsReportReturnsGoesOn)
{
    SetText(QStringLiteral("var g;\nbegin\n  g := 1;\n  g := g div 0;\nend."));
    ASSERT_TRUE(S->CreateScriptRunner());
    TDSProjectRun *p = Link.Program;
    ASSERT_NE(p, nullptr);
    // Runs inside the error report, so the resume arrives before the program has begun to wait. It
    // must be remembered, not lost.
    Link.OnErrorReported = [](TDSProjectRun *P) { P->ResumeFromBreakPoint(brtContinue); };
    // Run goes to its own thread so that a hang turns into a failed check after 60 seconds. The
    // future's destructor waits for the task, so a hung program has to be released by the
    // disconnect below before the test can end.
    auto run = std::async(std::launch::async, [&] {
        try {
            S->Run();
        } catch (const std::exception &) {
        }
    });
    const bool ended = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the program still waits at its error stop";
    if (!ended)
        p->DisconnectDebugger();
    Await("the run's end after the debugger disconnected", [&] { run.wait(); });
    const TStop s = Link.NextStop("the error stop's report");
    EXPECT_EQ(s.Line, 3);
    EXPECT_TRUE(s.Exception.contains(QStringLiteral("zero"), Qt::CaseInsensitive)) << s.Exception.toStdString();
}

} // namespace
} // namespace vel::test
