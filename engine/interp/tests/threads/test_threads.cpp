// Threads sharing one program: separate machine states, re-entry on one
// thread, and stop requests that stay with the run they were made for.
#include "engine/interp/tests/InterpTestUtil.h"
#include <functional>
#include <semaphore>
#include <thread>

using namespace vel;
using namespace vel::test;

namespace {

TEST(Threads, TwoThreadsRunOneRoutineWithSeparateStacks)
{
    TScript s(QStringLiteral("function Work(n); var i, s; begin s := 0; for i := 1 to n do s := s + i; Result := s end;\n"
                             "begin end."));
    s.Call(QStringLiteral("Work"), {Variant(1)});  // initialised before the threads start
    TBinProgThreadVars *main = &s.Interp->GetThreadVars();
    auto worker = [&](int n, std::vector<qint64> &results, TBinProgThreadVars *&after) {
        for (int k = 0; k < 20; ++k)
            results.push_back(s.Call(QStringLiteral("Work"), {Variant(n + k)}).AsInt64());
        after = &s.Interp->GetThreadVars();
    };
    std::vector<qint64> r1, r2;
    TBinProgThreadVars *after1 = nullptr, *after2 = nullptr;
    std::thread t1(worker, 1000, std::ref(r1), std::ref(after1));
    std::thread t2(worker, 2000, std::ref(r2), std::ref(after2));
    std::vector<qint64> r0;
    for (int k = 0; k < 20; ++k)
        r0.push_back(s.Call(QStringLiteral("Work"), {Variant(500 + k)}).AsInt64());
    t1.join();
    t2.join();
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(r0[std::size_t(k)], qint64(500 + k) * (501 + k) / 2);
        EXPECT_EQ(r1[std::size_t(k)], qint64(1000 + k) * (1001 + k) / 2);
        EXPECT_EQ(r2[std::size_t(k)], qint64(2000 + k) * (2001 + k) / 2);
    }
    // Outside a run a thread has no state of its own.
    EXPECT_EQ(after1, main);
    EXPECT_EQ(after2, main);
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

TEST(Threads, ReentryKeepsTheThreadsStateUntilTheOutermostRunEnds)
{
    TScript s(QStringLiteral("procedure Inner; begin Print('inner') end;\n"
                             "procedure Outer; begin Obj.Reenter; Print('outer') end; begin end."));
    std::vector<TBinProgThreadVars *> seen;
    auto obj = NewObject();
    obj->Add(QStringLiteral("Reenter"), [&](uint16_t, std::vector<Variant> &) {
        seen.push_back(&s.Interp->GetThreadVars());
        s.Call(QStringLiteral("Inner"));
        seen.push_back(&s.Interp->GetThreadVars());
        return Variant();
    });
    s.Host.Items[QStringLiteral("Obj")] = obj;
    s.Call(QStringLiteral("Inner"));
    TBinProgThreadVars *main = &s.Interp->GetThreadVars();
    std::thread t([&] { s.Call(QStringLiteral("Outer")); });
    t.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], main);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("inner"), QStringLiteral("inner"), QStringLiteral("outer")}));
}

// The worker asks for its own stop and waits; the main thread runs a whole
// routine meanwhile, which must neither clear the worker's request nor see it.
TEST(Threads, AStopRequestStaysWithItsRun)
{
    TScript s(QStringLiteral("procedure W; begin Sync.StopMe; Print('w after') end;\n"
                             "procedure W2; begin Sync.Wait; Print('w2 after') end;\n"
                             "procedure M; begin Print('m'); Sync.StopMe; Print('m after') end; begin end."));
    std::binary_semaphore workerWaiting(0), mainDone(0);
    bool signalMain = true;
    auto sync = NewObject();
    sync->Add(QStringLiteral("StopMe"), [&](uint16_t, std::vector<Variant> &) {
        s.Interp->RequestStop();
        if (std::this_thread::get_id() != MainThreadId()) {
            workerWaiting.release();
            mainDone.acquire();
        }
        return Variant();
    });
    sync->Add(QStringLiteral("Wait"), [&](uint16_t, std::vector<Variant> &) {
        if (signalMain)
            workerWaiting.release();
        mainDone.acquire();
        return Variant();
    });
    s.Host.Items[QStringLiteral("Sync")] = sync;
    s.Call(QStringLiteral("M"));  // initialise; M stops itself after its call
    EXPECT_EQ(s.Host.Output, QStringList{QStringLiteral("m")});
    s.Host.Output.clear();

    // A worker runs the routine up to its wait; the main thread does its part meanwhile, then lets it go on.
    auto beside = [&](const QString &routine, const std::function<void()> &meanwhile) {
        std::thread w([&] { s.Call(routine); });
        workerWaiting.acquire();
        meanwhile();
        mainDone.release();
        w.join();
    };
    beside(QStringLiteral("W"), [&] { s.Call(QStringLiteral("M")); });
    {
        std::lock_guard lock(s.Host.OutputLock);
        EXPECT_EQ(s.Host.Output, QStringList{QStringLiteral("m")});
        s.Host.Output.clear();
    }

    // The main thread's stop does not reach a worker's run; an interrupt reaches every run.
    beside(QStringLiteral("W2"), [&] { s.Call(QStringLiteral("M")); });
    beside(QStringLiteral("W2"), [&] { s.Interp->RequestStopAll(); });
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("m"), QStringLiteral("w2 after")}));
}

TEST(Threads, DestroyingTheProgramEndsARunOnAnotherThread)
{
    TScript s(QStringLiteral("var n; procedure Spin; begin Sync.Started; while True do n := n + 1 end; begin end."));
    std::binary_semaphore started(0);
    auto sync = NewObject();
    sync->Add(QStringLiteral("Started"), [&](uint16_t, std::vector<Variant> &) {
        started.release();
        return Variant();
    });
    s.Host.Items[QStringLiteral("Sync")] = sync;
    std::thread w([&] { EXPECT_NO_THROW(s.Call(QStringLiteral("Spin"))); });
    started.acquire();
    // The run ends after its current instruction; the interpreter waits for it before it goes.
    s.Interp.reset();
    w.join();
}

} // namespace
