// The application's debug socket against a debugger that connects while the application's
// scripts come and go: the debugger learns of every document there is, once.
#include "platform/axdebug/DebugClient.h"
#include "platform/axdebug/DebugManager.h"
#include "platform/testing/Waits.h"
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace vel::axdebug {
namespace {

class TQuietDebuggee : public IDebuggee {
public:
    void SetBreakpoint(int32_t, int32_t, bool) override {}
    void DebuggerAttached(bool) override {}
    void CauseBreak() override {}
    QString Evaluate(int32_t, const QString &, bool &IsError) override
    {
        IsError = true;
        return {};
    }
};

// What a debugger has been told of documents: the greeting's and those added since,
// without those removed.
struct TToldDocuments {
    QList<int32_t> Seen;
    // Takes a message; true when it is the answer to Request.
    bool Take(const TMessage &M, int32_t Request)
    {
        if (M.Kind == TMsg::DocumentAdded)
            Seen << M.A;
        else if (M.Kind == TMsg::DocumentRemoved)
            Seen.removeAll(M.A);
        return M.Kind == TMsg::EvaluateResult && M.A == Request;
    }
};

// The greeting lists the documents there are; one added meanwhile was neither in it nor
// sent (the connection was not yet the debugger's), one removed meanwhile stayed listed.
TEST(DebugManager, ADebuggerConnectingWhileScriptsComeAndGoSeesEachDocumentOnce)
{
    TDebugManager &m = TDebugManager::Instance();
    QString error;
    ASSERT_TRUE(m.Start(QStringLiteral("Racing"), &error)) << error.toStdString();
    auto stop = qScopeGuard([&] { m.Stop(); });
    TQuietDebuggee owner;
    m.AddDebuggee(&owner);
    auto remove = qScopeGuard([&] { m.RemoveDebuggee(&owner); });
    // A long greeting: the debugger connects while the scripts below come and go.
    const QString text(4000, QLatin1Char('x'));
    std::mutex lock;
    QSet<int32_t> there;
    for (int i = 0; i < 200; ++i)
        there.insert(
            m.AddDocument(&owner, 0, QStringLiteral("Old"), QStringLiteral("Old"), QStringLiteral("VBScript"), text));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> go{false};
        std::thread scripts([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 300; ++i) {
                const int32_t d = m.AddDocument(&owner, 0, QStringLiteral("New"), QStringLiteral("New"),
                                                QStringLiteral("VBScript"), QStringLiteral("x"));
                std::lock_guard l(lock);
                if (i % 2) {
                    there.insert(d);
                } else {
                    m.RemoveDocument(d);
                }
            }
        });
        TDebugClient c;
        TToldDocuments told;
        std::atomic<bool> added{false};
        go = true;
        const bool open = c.Open(m.SocketPath());
        // A debugger reads all the while (the greeting is longer than the socket holds).
        std::thread reader([&] {
            while (!added.load())
                if (const std::optional<TMessage> r = c.Next(5))
                    told.Take(*r, 0);
        });
        vel::test::Await("the scripts' thread's end", [&] { scripts.join(); });
        added = true;
        reader.join();
        ASSERT_TRUE(open);
        // Once its answer comes, every message sent before it has come.
        TMessage e;
        e.Kind = TMsg::Evaluate;
        e.A = round + 1;
        e.S1 = QStringLiteral("1");
        c.Send(e);
        for (;;) {
            const std::optional<TMessage> r = c.Next(vel::test::StepWaitMs);
            ASSERT_TRUE(r) << "the answer to the request sent after the documents did not come";
            if (told.Take(*r, e.A))
                break;
        }
        const QList<int32_t> &seen = told.Seen;
        const QSet<int32_t> seenSet(seen.cbegin(), seen.cend());
        EXPECT_EQ(seen.size(), seenSet.size()) << "a document told twice";
        EXPECT_EQ(seenSet - there, QSet<int32_t>()) << "documents told that are gone";
        EXPECT_EQ(there - seenSet, QSet<int32_t>()) << "documents never told";
        c.Close();
        ASSERT_TRUE(vel::test::WaitUntil([&] { return !m.DebuggerAttached(); })) << "the debugger's going";
    }
}

} // namespace
} // namespace vel::axdebug

namespace vel::axdebug {
namespace {

// An application that waits for its debugger goes on once the debugger says it is ready:
// a break it asked for at once (at the first statement) is then in force, however slowly
// the debugger took its greeting.
TEST(DebugManager, AnApplicationWaitingForItsDebuggerGoesOnOnceTheDebuggerIsReady)
{
    TDebugManager &m = TDebugManager::Instance();
    QString error;
    ASSERT_TRUE(m.Start(QStringLiteral("Waiting"), &error)) << error.toStdString();
    auto stop = qScopeGuard([&] { m.Stop(); });
    std::atomic<bool> came{false}, pending{false};
    std::thread application([&] {
        came = m.WaitForDebugger(vel::test::StepWaitMs);
        pending = m.BreakPending();
    });
    TDebugClient c;
    ASSERT_TRUE(c.Open(m.SocketPath(), false));
    ASSERT_EQ(c.NextOf(TMsg::Hello, vel::test::StepWaitMs).Kind, TMsg::Hello);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a debugger slow to answer
    c.CauseBreak();
    c.Ready();
    vel::test::Await("the application's wait for its debugger", [&] { application.join(); });
    EXPECT_TRUE(came);
    EXPECT_TRUE(pending) << "the application went on before the debugger's break came";
}

} // namespace
} // namespace vel::axdebug

namespace vel::axdebug {
namespace {

// A language's programs as the break reaches them: asked, withdrawn (with whether the
// stopping program was among them).
class TBreakableDebuggee : public TQuietDebuggee {
public:
    void CauseBreak() override { ++Asked; }
    void WithdrawBreak(bool Stopping) override { Withdrawn.push_back(Stopping); }
    std::atomic<int> Asked{0};
    std::vector<bool> Withdrawn;
};

// A break asked before the scripts start stands for each that starts, whichever runs first;
// the first stop takes it and the others' are withdrawn before the stop is told.
TEST(DebugManager, ABreakAskedBeforeTheScriptsStandsUntilOneStopsAndTheOthersAreWithdrawn)
{
    TDebugManager &m = TDebugManager::Instance();
    QString error;
    ASSERT_TRUE(m.Start(QStringLiteral("Breaking"), &error)) << error.toStdString();
    auto stop = qScopeGuard([&] { m.Stop(); });
    TBreakableDebuggee first, second;
    m.AddDebuggee(&first);
    m.AddDebuggee(&second);
    auto remove = qScopeGuard([&] {
        m.RemoveDebuggee(&first);
        m.RemoveDebuggee(&second);
    });
    TDebugClient c;
    ASSERT_TRUE(c.Open(m.SocketPath()));
    ASSERT_TRUE(m.WaitForDebugger(vel::test::StepWaitMs));
    c.CauseBreak();
    c.Sync(vel::test::StepWaitMs);
    // Both languages' scripts registered after the request: the break stands for either.
    EXPECT_TRUE(m.BreakPending());
    EXPECT_TRUE(m.BreakPending()) << "asking took the break away from the next script";
    std::atomic<bool> resumed{false};
    m.StoppedAsync(&second, srCauseBreak, -1, {}, {}, [&](TResumeAction, TErrorAction) { resumed = true; });
    EXPECT_FALSE(m.BreakPending()) << "the break stood after a program stopped for it";
    EXPECT_EQ(first.Withdrawn, std::vector<bool>{false}) << "the other language's scripts kept the break";
    EXPECT_EQ(second.Withdrawn, std::vector<bool>{true}) << "the stopping language was not told which stopped";
    ASSERT_EQ(c.NextOf(TMsg::Stop, vel::test::StepWaitMs).Kind, TMsg::Stop);
    c.Resume(raContinue);
    ASSERT_TRUE(vel::test::WaitUntil([&] { return resumed.load(); })) << "the stop's resume";
    // A later stop (a breakpoint) with no break asked withdraws nothing.
    m.StoppedAsync(&first, srBreakpoint, -1, {}, {}, [](TResumeAction, TErrorAction) {});
    EXPECT_EQ(first.Withdrawn.size(), 1u);
    ASSERT_EQ(c.NextOf(TMsg::Stop, vel::test::StepWaitMs).Kind, TMsg::Stop);
    c.Resume(raContinue);
    c.Close();
    ASSERT_TRUE(vel::test::WaitUntil([&] { return !m.DebuggerAttached(); })) << "the debugger's going";
}

} // namespace
} // namespace vel::axdebug
