// A debugger on the application's socket: it sees the documents of a DelphiScript
// and a VBScript script, stops each at a breakpoint with its call stack, evaluates
// a local and a global (",H"), steps over and out, and resumes; a debugger that
// dies while the application is stopped lets it go on; another user is refused.
#include "DebuggerFixture.h"
#include "engine/activescript/AxDebugState.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/debug/ScriptDebugging.h"
#include "engine/pascal/tests/PascalFixture.h"
#include "platform/axdebug/DebugClient.h"
#include "platform/axdebug/DebugManager.h"
#include <functional>
#include <future>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vel::test {
namespace {

using axdebug::TMessage;
using axdebug::TMsg;
using axdebug::TStackFrame;
using axdebug::TDebugManager;
using axdebug::TResumeAction;
using axdebug::Encode;
using axdebug::TakeMessage;
using axdebug::raContinue;
using axdebug::raStepOver;
using axdebug::raStepOut;

// The debugger's end of the socket with every wait limited: a message that does not come
// in time throws, naming what was awaited; the debugger thread (DebuggerThread) reports it
// and ends, and its closed connection lets the application go on.
class TClient {
public:
    bool Open(const QString &SocketPath) { return FClient.Open(SocketPath); }
    void Close() { FClient.Close(); }
    bool Send(const TMessage &M) { return FClient.Send(M); }
    std::optional<TMessage> Next(int TimeoutMs) { return FClient.Next(TimeoutMs); }
    // The inner client hands back a message of another kind when the awaited one did not come, so
    // the kind is checked here and turned into an exception. What goes into its text, which makes
    // a failed run say which step was missing.
    TMessage NextOf(TMsg Kind, const std::string &What, int TimeoutMs = StepWaitMs)
    {
        const TMessage m = FClient.NextOf(Kind, TimeoutMs);
        if (m.Kind != Kind)
            throw std::runtime_error("waited " + std::to_string(TimeoutMs) + " ms for " + What +
                                     "; it did not come (or the application closed the connection)");
        return m;
    }
    // Asks for a value in the given stack frame, 0 being the innermost, and blocks until its
    // answer is there. Ids count up from 1 for each client, so an answer is matched to its
    // request; answers with another id are dropped.
    QString Evaluate(int32_t Frame, const QString &Expr)
    {
        TMessage e;
        e.Kind = TMsg::Evaluate;
        e.A = ++FRequest;
        e.B = Frame;
        e.S1 = Expr;
        FClient.Send(e);
        for (;;) {
            const TMessage r = NextOf(TMsg::EvaluateResult, "the value of " + Expr.toStdString());
            if (r.A == e.A)
                return r.S1;
        }
    }
    // Sends the answer to a stop without waiting for anything. Error says how to go on from an
    // error stop; without it the failing call is aborted.
    void Resume(TResumeAction Action, axdebug::TErrorAction Error = axdebug::eaAbortCall)
    {
        FClient.Resume(Action, Error);
    }
    void SetLineBreakpoint(int32_t Document, const QString &Text, int Line)
    {
        FClient.SetLineBreakpoint(Document, Text, Line);
    }
    // Returns once every message sent before has been handled by the application.
    void Sync() { Evaluate(0, QStringLiteral("1")); }

private:
    axdebug::TDebugClient FClient;
    int32_t FRequest = 0;
};

// The test's wait for the debugger's thread outlasts the thread's own waits, so that they
// say which message did not come.
constexpr int JoinWaitMs = StepWaitMs + 60000;

// The debugger's thread: a failure in Body (a message that did not come) is reported, and
// Ready is set however Body ends, so that the test's own wait for it ends too.
std::thread DebuggerThread(std::promise<void> &Ready, std::function<void()> Body)
{
    // Ready is captured by reference, so the promise must outlive the thread; the tests declare it
    // first and join before it goes out of scope. Body is moved in and belongs to the thread.
    return std::thread([&Ready, Body = std::move(Body)] {
        try {
            Body();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        // On the normal path Body has already set Ready, and a second set_value throws
        // future_error, which is swallowed here. When Body threw or left early through an ASSERT,
        // this is the call that releases the test's wait.
        try {
            Ready.set_value();
        } catch (const std::future_error &) {
        }
    });
}

// With g at 255, Inner(3) sets loc to 6 and g to 261, and the last statement makes it 262.
const QString &PascalText = Program;

const QString VbsText = QStringLiteral(
    "Dim g\n"                  // 0
    "g = 255\n"                // 1
    "Sub Inner(n)\n"           // 2
    "  Dim x\n"                // 3
    "  x = n * 2\n"            // 4
    "  g = g + x\n"            // 5
    "  g = g + 0\n"            // 6
    "End Sub\n"                // 7
    "Sub Handler()\n"          // 8
    "  Inner 3\n"              // 9
    "  g = g + 1\n"            // 10
    "End Sub\n");              // 11

// Each test gets a running debug socket, the base fixture's DelphiScript scripter S and, after
// LoadBoth, a VBScript scripter V. The scripts run on the test's own thread, which is blocked
// while a script is stopped, so the debugger has to act from a second thread.
class DebugSocket : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        RegisterVbScriptRunner();
        // Set before debugging starts, so that whatever goes into the user's runtime directory
        // lands in this test's temporary one.
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
        QString error;
        ASSERT_TRUE(StartScriptDebugging(QStringLiteral("Debugged"), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // Null when the test loaded no scripts or has already freed V itself.
        if (V)
            V->Free();
        PascalTest::TearDown();
        S = nullptr;
        StopScriptDebugging();
        // The manager is one instance for the whole process, so the user id changed by the refusal
        // test is put back for the tests that follow.
        TDebugManager::Instance().SetExpectedUid(::getuid());
    }
    // Makes a new V at each call but reuses S, so a test that loads again must free V first. The
    // ASSERTs leave just this helper, not the calling test.
    void LoadBoth(const QString &Pascal = PascalText, const QString &Vbs = VbsText)
    {
        SetText(Pascal);
        S->SetScriptName(QStringLiteral("PascalForm"));
        ASSERT_TRUE(S->CreateScriptRunner());
        V = new TDCScripter(nullptr);
        V->SetLanguage(QStringLiteral("VBScript"));
        V->SetScriptName(QStringLiteral("VbsForm"));
        SetScriptText(V, Vbs);
        ASSERT_TRUE(V->CreateScriptRunner());
    }
    QTemporaryDir Runtime;
    TDCScripter *V = nullptr;
};

// A debugger on the application's socket, greeted and in step with it; then Ready is set.
void OpenDebugger(TClient &C, std::promise<void> &Ready)
{
    ASSERT_TRUE(C.Open(TDebugManager::Instance().SocketPath()));
    C.NextOf(TMsg::Hello, "the application's greeting");
    C.Sync();
    Ready.set_value();
}

// What the debugger saw of one language; -1 stands for a step whose stop never came.
struct TSeenStop {
    QList<TStackFrame> Frames;
    QString Local, Global;
    int SteppedTo = -1, OutTo = -1;
};

// The debugger's thread fills pas and vbs, and the test reads them after the join, so they need no
// lock. The checks on them stay outside the thread for the same reason.
TEST_F(DebugSocket, BreakpointsStepsEvaluationAndTheCallStackInBothLanguages)
{
    LoadBoth();
    std::promise<void> ready;
    TSeenStop pas, vbs;
    QMap<QString, int32_t> docs;
    QMap<QString, QString> texts;
    std::thread debugger = DebuggerThread(ready, [&] {
        TClient c;
        ASSERT_TRUE(c.Open(TDebugManager::Instance().SocketPath()));
        EXPECT_EQ(c.NextOf(TMsg::Hello, "the application's greeting").S1, "Debugged");
        // The documents are filed by language (S3) rather than by order of arrival, with the id
        // (A) and the text (S4) that a breakpoint request needs.
        for (int i = 0; i < 2; ++i) {
            const TMessage d = c.NextOf(TMsg::DocumentAdded, "the scripts' documents");
            docs.insert(d.S3, d.A);
            texts.insert(d.S3, d.S4);
        }
        c.SetLineBreakpoint(docs.value("DelphiScript"), texts.value("DelphiScript"), 5);
        c.SetLineBreakpoint(docs.value("VBScript"), texts.value("VBScript"), 5);
        c.Sync();
        ready.set_value();
        // The order matches the runs below: S runs first and V second, so the first round of stops
        // belongs to the Pascal program.
        for (TSeenStop *s : {&pas, &vbs}) {
            s->Frames = c.NextOf(TMsg::Stop, "the stop at the breakpoint").Frames;
            s->Local = c.Evaluate(0, s == &pas ? "loc" : "x");
            s->Global = c.Evaluate(0, "g,H");
            c.Resume(raStepOver);
            const TMessage over = c.NextOf(TMsg::Stop, "the stop after the step over");
            s->SteppedTo = over.Frames.value(0).Line;
            c.Resume(raStepOut);
            const TMessage out = c.NextOf(TMsg::Stop, "the stop after the step out");
            s->OutTo = out.Frames.value(0).Line;
            c.Resume(raContinue);
        }
    });
    Await("the debugger's attach", [&] { ready.get_future().wait(); });
    Await("the script's run to its end, stopped and resumed by the debugger", [&] { S->Run(); });
    Await("the script's run to its end, stopped and resumed by the debugger",
          [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
    Await(
        "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);

    ASSERT_EQ(docs.size(), 2);
    // Frames are listed from the innermost out: 0 is Inner at the breakpoint, 1 its caller at the
    // line of the call. The size is asserted because both are indexed below.
    ASSERT_GE(pas.Frames.size(), 2);
    EXPECT_EQ(pas.Frames[0].Line, 5);
    EXPECT_TRUE(pas.Frames[0].Description.startsWith("Inner")) << pas.Frames[0].Description.toStdString();
    EXPECT_EQ(pas.Frames[1].Line, 10);
    EXPECT_EQ(pas.Local, "6");
    // The same request gives each language's own hexadecimal prefix, here $ and below &H.
    EXPECT_EQ(pas.Global, "$FF");
    EXPECT_EQ(pas.SteppedTo, 6);
    EXPECT_EQ(pas.OutTo, 11);

    ASSERT_GE(vbs.Frames.size(), 2);
    EXPECT_EQ(vbs.Frames[0].Line, 5);
    EXPECT_EQ(vbs.Frames[0].Description.toLower(), "inner");
    EXPECT_EQ(vbs.Frames[1].Line, 9);
    EXPECT_EQ(vbs.Local, "6");
    EXPECT_EQ(vbs.Global, "&HFF");
    EXPECT_EQ(vbs.SteppedTo, 6);
    EXPECT_EQ(vbs.OutTo, 10);
    // 255 + 6 + 0 + 1: stopping, evaluating and stepping left the program's own result unchanged.
    EXPECT_EQ(Var("g").AsInt64(), 262);
}

// The first half closes the connection during a stop and expects the handler to finish by itself.
// The second half connects while the application expects another user id.
TEST_F(DebugSocket, ADebuggerThatDiesLetsTheApplicationGoOnAndAnotherUserIsRefused)
{
    LoadBoth();
    std::promise<void> ready;
    std::thread debugger = DebuggerThread(ready, [&] {
        TClient c;
        ASSERT_TRUE(c.Open(TDebugManager::Instance().SocketPath()));
        int32_t doc = 0;
        QString text;
        for (int i = 0; i < 2; ++i) {
            const TMessage d = c.NextOf(TMsg::DocumentAdded, "the scripts' documents");
            if (d.S3 == "VBScript") {
                doc = d.A;
                text = d.S4;
            }
        }
        // Handler reaches this line once, through its call to Inner, so there is a single stop to
        // wait for.
        c.SetLineBreakpoint(doc, text, 5);
        c.Sync();
        ready.set_value();
        c.NextOf(TMsg::Stop, "the stop at the breakpoint");
        c.Close();  // gone while the application is stopped
    });
    Await("the debugger's attach", [&] { ready.get_future().wait(); });
    Await("the script's run to its end, stopped and resumed by the debugger",
          [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
    Await(
        "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
    // The total includes the statements after the breakpoint, which shows that the handler ran to
    // its end and was not cut off at the stop.
    EXPECT_EQ(V->GetScriptVar(QStringLiteral("g")).AsInt64(), 255 + 6 + 1);

    // Client and application are the same process here, so the expected id is moved by one to make
    // the client's own id the wrong one.
    TDebugManager::Instance().SetExpectedUid(::getuid() + 1);
    TClient other;
    // Opening still succeeds; the refusal shows in the missing greeting, since nothing arrives
    // within the five seconds.
    ASSERT_TRUE(other.Open(TDebugManager::Instance().SocketPath()));
    EXPECT_FALSE(other.Next(5000).has_value());
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// An error stop answered "skip the statement" goes on at the next statement in both
// languages; answered "abort the call", the error ends the handler there.
// Handlers that divide by zero, then add 10 to g.
const QString DividingPascal = QStringLiteral("var g, z;\n"
                                              "procedure Handler;\n"
                                              "begin\n"
                                              "  g := 1; z := 0;\n"
                                              "  g := g div z;\n" // line 4
                                              "  g := g + 10;\n"
                                              "end;\n"
                                              "begin\nend.");
const QString DividingVbs = QStringLiteral("Dim g, z\n"
                                           "Sub Handler()\n"
                                           "  g = 1 : z = 0\n"
                                           "  g = g \\ z\n" // line 3
                                           "  g = g + 10\n"
                                           "End Sub\n");

// Both scripts fail with g at 1. Skipping the statement leaves g at 1 and the next line makes it
// 11; aborting the call never reaches that line, so g stays 1.
TEST_F(DebugSocket, AnErrorStopGoesOnAsTheDebuggerAnswers)
{
    const QString &pascal = DividingPascal;
    const QString &vbs = DividingVbs;
    for (const axdebug::TErrorAction answer : {axdebug::eaSkipStatement, axdebug::eaAbortCall}) {
        SCOPED_TRACE(answer == axdebug::eaSkipStatement ? "skip" : "abort");
        LoadBoth(pascal, vbs);
        std::promise<void> ready;
        QList<TMessage> stops;
        std::thread debugger = DebuggerThread(ready, [&] {
            TClient c;
            OpenDebugger(c, ready);
            // One error stop for each language, in the order in which the test dispatches the
            // handlers: Pascal, then VBScript.
            for (int i = 0; i < 2; ++i) {
                stops << c.NextOf(TMsg::Stop, "the error stop");
                c.Resume(raContinue, answer);
            }
        });
        Await("the debugger's attach", [&] { ready.get_future().wait(); });
        ContinueOnError = true;
        Await("the script's run to its end, stopped and resumed by the debugger",
              [&] { S->DispatchMethod(QStringLiteral("Handler"), {}); });
        Await("the script's run to its end, stopped and resumed by the debugger",
              [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
        Await(
            "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
        // Asserted, since the checks below index both entries.
        ASSERT_EQ(stops.size(), 2);
        EXPECT_EQ(stops[0].A, axdebug::srError);
        EXPECT_EQ(stops[0].Frames.value(0).Line, 4);
        EXPECT_EQ(stops[1].A, axdebug::srError);
        EXPECT_EQ(stops[1].Frames.value(0).Line, 3);
        const int expected = answer == axdebug::eaSkipStatement ? 11 : 1;
        EXPECT_EQ(S->GetScriptVar(QStringLiteral("g")).AsInt64(), expected);
        EXPECT_EQ(V->GetScriptVar(QStringLiteral("g")).AsInt64(), expected);
        V->Free();
        // LoadBoth makes a new V in the next pass, and TearDown frees V unless it is null; without
        // this line the last pass would free it twice.
        V = nullptr;
    }
}

TEST_F(DebugSocket, AScriptsOwnBreakRequestStopsTheNextStatement)
{
    LoadBoth();
    std::promise<void> ready;
    axdebug::TMessage stop;
    std::thread debugger = DebuggerThread(ready, [&] {
        TClient c;
        OpenDebugger(c, ready);
        stop = c.NextOf(TMsg::Stop, "the stop the script asked for");
        c.Resume(raContinue);
    });
    // The debugger must be attached before the break is requested, so that there is someone to
    // receive the stop.
    Await("the debugger's attach", [&] { ready.get_future().wait(); });
    {
        // _DebugApplication is shared and is read under its lock. The block ends before the script
        // is dispatched, so the lock is not held through a stop that lasts until the debugger
        // answers.
        std::lock_guard lock(fPDMLock);
        ASSERT_TRUE(_DebugApplication);
        _DebugApplication->CauseBreak();
    }
    Await("the script's run to its end, stopped and resumed by the debugger",
          [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
    Await(
        "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
    ASSERT_FALSE(stop.Frames.isEmpty());
    EXPECT_EQ(stop.Frames[0].Description.toLower(), "handler");
    EXPECT_EQ(stop.Frames[0].Line, 9);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// A request sent without waiting for its answer.
void SendRequest(TClient &C, TMsg Kind, int32_t Id, const QString &Text = {})
{
    TMessage m;
    m.Kind = Kind;
    m.A = Id;
    m.S1 = Text;
    C.Send(m);
}

// Both languages stop at line 2 of their handler; Forever never returns.
const QString PascalForever = QStringLiteral(
    "var g;\n"                                         // 0
    "function Forever; begin while True do g := g; end;\n" // 1
    "procedure Handler;\n"                             // 2
    "begin\n"                                          // 3
    "  g := 7;\n"                                      // 4
    "  g := g + 1;\n"                                  // 5
    "end;\n"                                           // 6
    "begin\n"                                          // 7
    "end.");                                           // 8
// Do and Loop without a condition never end, like the Pascal while True. The two assignments to g
// match the Pascal handler's, so both languages stop with g at 7 and finish with 8.
const QString VbsForever = QStringLiteral(
    "Dim g\n"                                 // 0
    "Function Forever()\n"                    // 1
    "  Do\n"                                  // 2
    "  Loop\n"                                // 3
    "End Function\n"                          // 4
    "Sub Handler()\n"                         // 5
    "  g = 7\n"                               // 6
    "  g = g + 1\n"                           // 7
    "End Sub\n");                             // 8

// While a script is stopped, the debugger starts an evaluation that cannot finish, aborts it by
// its id, evaluates again and resumes. The program must come through this with its own state and
// flow untouched.
TEST_F(DebugSocket, AnEvaluationThatNeverEndsIsAbortedAndTheProgramGoesOn)
{
    LoadBoth(PascalForever, VbsForever);

    std::promise<void> ready;
    struct TSeen {
        bool Answered = false;
        QString Aborted, After;
    } pas, vbs;
    std::thread debugger = DebuggerThread(ready, [&] {
        TClient c;
        ASSERT_TRUE(c.Open(TDebugManager::Instance().SocketPath()));
        QMap<QString, TMessage> docs;
        for (int i = 0; i < 2; ++i) {
            const TMessage d = c.NextOf(TMsg::DocumentAdded, "the scripts' documents");
            docs.insert(d.S3, d);
        }
        c.SetLineBreakpoint(docs["DelphiScript"].A, docs["DelphiScript"].S4, 5);
        c.SetLineBreakpoint(docs["VBScript"].A, docs["VBScript"].S4, 7);
        c.Sync();
        ready.set_value();
        for (TSeen *s : {&pas, &vbs}) {
            c.NextOf(TMsg::Stop, "the stop at the breakpoint");
            SendRequest(c, TMsg::Evaluate, 9000, QStringLiteral("Forever()"));
            // Give it time to be well inside its loop.
            EXPECT_FALSE(c.Next(300).has_value());
            // Carries the id of the evaluation it ends. The check above has shown that no answer
            // had come by then, so the abort meets an evaluation still under way.
            SendRequest(c, TMsg::EvaluateAbort, 9000);
            const TMessage r = c.NextOf(TMsg::EvaluateResult, "the aborted evaluation's answer", 10000);
            // The answer to the aborted evaluation still bears its id; B must be 1, and S1 carries
            // the text compared with SEvaluationAborted below.
            s->Answered = r.Kind == TMsg::EvaluateResult && r.A == 9000 && r.B == 1;
            s->Aborted = r.S1;
            // A second evaluation at the same stop shows that the abort ended just the first one
            // and left the script stopped and able to answer.
            s->After = c.Evaluate(0, "g");
            c.Resume(raContinue);
        }
    });
    Await("the debugger's attach", [&] { ready.get_future().wait(); });
    Await("the script's run to its end, stopped and resumed by the debugger", [&] { Call(QStringLiteral("Handler")); });
    Await("the script's run to its end, stopped and resumed by the debugger",
          [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
    Await(
        "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);

    for (const TSeen *s : {&pas, &vbs}) {
        EXPECT_TRUE(s->Answered);
        EXPECT_EQ(s->Aborted, axdebug::SEvaluationAborted);
        EXPECT_EQ(s->After, "7");
    }
    // Both ran on to their end, not ended by the abort.
    EXPECT_EQ(Var("g").AsInt64(), 8);
    // 7 + 1: the statement at the breakpoint ran after the resume.
    EXPECT_EQ(V->GetScriptVar(QStringLiteral("g")).AsInt64(), 8);
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// The evaluation and the resume go out back to back. The value tells which was handled first: 7 if
// the expression was evaluated at the stop, 8 if the program had already run on.
TEST_F(DebugSocket, AResumeSentRightAfterAnEvaluationWaitsForItsAnswer)
{
    LoadBoth(PascalForever, VbsForever);
    std::promise<void> ready;
    TMessage answer;
    std::thread debugger = DebuggerThread(ready, [&] {
        TClient c;
        ASSERT_TRUE(c.Open(TDebugManager::Instance().SocketPath()));
        TMessage doc;
        // Skips the VBScript document if it comes first; this test needs just the Pascal one, and
        // V is never run.
        do
            doc = c.NextOf(TMsg::DocumentAdded, "the scripts' documents");
        while (doc.S3 != "DelphiScript");
        c.SetLineBreakpoint(doc.A, doc.S4, 5);
        c.Sync();
        ready.set_value();
        c.NextOf(TMsg::Stop, "the stop at the breakpoint");
        SendRequest(c, TMsg::Evaluate, 9001, QStringLiteral("g"));
        // Sent without reading the answer first; calling c.Evaluate here would wait for it and
        // hide the order being tested.
        c.Resume(raContinue);
        answer = c.NextOf(TMsg::EvaluateResult, "the answer to the evaluation sent before the resume", 10000);
    });
    Await("the debugger's attach", [&] { ready.get_future().wait(); });
    Await("the script's run to its end, stopped and resumed by the debugger", [&] { Call(QStringLiteral("Handler")); });
    Await(
        "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
    EXPECT_EQ(answer.A, 9001);
    EXPECT_EQ(answer.S1, "7") << "the value at the stop, before the program ran on";
    EXPECT_EQ(Var("g").AsInt64(), 8);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// A debugger that answers an error stop and goes at once: the program still goes on as it
// was answered ("skip" runs the next statement, "abort" ends the handler), in both languages.
TEST_F(DebugSocket, AnErrorStopAnsweredJustBeforeTheDebuggerGoesKeepsItsAnswer)
{
    // Each row gives the language, the error answer, the resume action and the g expected at the
    // end. A skip goes with raContinue and gives 1 + 10 = 11; an abort goes with raAbort and
    // leaves g at 1.
    const struct {
        bool Pascal;
        axdebug::TErrorAction ErrorAction;
        TResumeAction Action;
        int Expected;
    } cases[] = {{true, axdebug::eaSkipStatement, raContinue, 11},
                 {true, axdebug::eaAbortCall, axdebug::raAbort, 1},
                 {false, axdebug::eaSkipStatement, raContinue, 11},
                 {false, axdebug::eaAbortCall, axdebug::raAbort, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Pascal ? "DelphiScript " : "VBScript ") + (c.Expected == 11 ? "skip" : "abort"));
        // Each round loads fresh scripts and starts a new debugger, so that the order in which the
        // answer and the closing are noticed gets several chances to vary.
        for (int round = 0; round < 5; ++round) { // the answer and the end of the link race
            LoadBoth(DividingPascal, DividingVbs);
            std::promise<void> ready;
            std::thread debugger = DebuggerThread(ready, [&] {
                TClient client;
                OpenDebugger(client, ready);
                client.NextOf(TMsg::Stop, "the error stop");
                client.Resume(c.Action, c.ErrorAction);
                // Closed right behind the answer, with no Sync between them: waiting would
                // guarantee that the answer had been handled and take the race away.
                client.Close();
            });
            Await("the debugger's attach", [&] { ready.get_future().wait(); });
            ContinueOnError = true;
            // Both scripts are loaded in every round, but just the one named by the case is run,
            // so one error stop is to be expected.
            TDCScripter *scripter = c.Pascal ? S : V;
            Await("the script's run to its end, stopped and resumed by the debugger",
                  [&] { scripter->DispatchMethod(QStringLiteral("Handler"), {}); });
            Await(
                "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
            EXPECT_EQ(scripter->GetScriptVar(QStringLiteral("g")).AsInt64(), c.Expected) << "round " << round;
            V->Free();
            V = nullptr;
        }
    }
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

// A debugger that is there before the scripts sets its breakpoints the moment it hears of
// their documents (as the environment does): each is kept, though the application goes on
// filing the document meanwhile, and both scripts stop there.
TEST_F(DebugSocket, ABreakpointSetTheMomentADocumentIsToldIsKept)
{
    // Repeated because the outcome depends on timing between the debugger's thread and the test's
    // thread, which is still inside LoadBoth when the breakpoints may arrive.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Two signals: ready says that the debugger is attached and the scripts may be loaded, set
        // says that both breakpoints have been handled and the scripts may run.
        std::promise<void> ready, set;
        QList<int> lines;
        std::thread debugger = DebuggerThread(ready, [&] {
            TClient c;
            if (!c.Open(TDebugManager::Instance().SocketPath()))
                throw std::runtime_error("the application's socket did not take the debugger");
            c.Sync();
            ready.set_value();
            for (int i = 0; i < 2; ++i) {
                const TMessage d = c.NextOf(TMsg::DocumentAdded, "the document of a script made after the attach");
                c.SetLineBreakpoint(d.A, d.S4, 5);
            }
            // The answer proves that both breakpoint requests sent before it were handled; after
            // that a missing stop means a lost breakpoint, not a late one.
            c.Sync();
            set.set_value();
            for (int i = 0; i < 2; ++i) {
                lines << c.NextOf(TMsg::Stop, "the stop at a breakpoint set at once").Frames.value(0).Line;
                c.Resume(raContinue);
            }
        });
        Await("the debugger's attach", [&] { ready.get_future().wait(); });
        // Runs after the attach, unlike in the other tests, so the debugger hears of each document
        // while the scripts are being set up.
        LoadBoth();
        // Both breakpoints handled by the application before the scripts run.
        Await("the debugger's breakpoints", [&] { set.get_future().wait(); });
        Await("the script's run to its end, stopped and resumed by the debugger", [&] { S->Run(); });
        Await("the script's run to its end, stopped and resumed by the debugger",
              [&] { V->DispatchMethod(QStringLiteral("Handler"), {}); });
        Await(
            "the debugger thread's end", [&] { debugger.join(); }, JoinWaitMs);
        EXPECT_EQ(lines, (QList<int>{5, 5}));
        V->Free();
        V = nullptr;
        // S is replaced as well as V, so that the next round's debugger again attaches before
        // either script is loaded. The new scripter needs its language set here because LoadBoth
        // gives S just a text and a name.
        S->Free();
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("DelphiScript"));
    }
}

} // namespace
} // namespace vel::test
