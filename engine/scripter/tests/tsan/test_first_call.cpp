// Two threads making the first call into one script component at the same
// moment: the script is compiled once and both calls run it.
#include "engine/scripter/tests/FakeRunner.h"
#include <gtest/gtest.h>
#include <barrier>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vel::test {

// The overlap depends on timing, so it is tried 20 times, each with a new component and fresh
// counters.
TEST(ScripterThreads, TwoFirstCallsAtOnceCompileOnce)
{
    RegisterFakeRunner();
    for (int round = 0; round < 20; ++round) {
        Fake().Reset();
        auto *s = new TDCScripter(nullptr);
        s->SetLanguage(QStringLiteral("TestScript"));
        s->Script()->SetText(QStringLiteral("main 3\nproc Other 4"));
        // Neither thread goes on until both have arrived, which brings the two first calls as
        // close together as possible. One compile with two calls means the later thread used what
        // the earlier one had built.
        std::barrier start(2);
        Variant a, b;
        std::thread one([&] {
            start.arrive_and_wait();
            a = s->Run();
        });
        std::thread two([&] {
            start.arrive_and_wait();
            b = s->CallNoParamsMethod(QStringLiteral("Other"));
        });
        one.join();
        two.join();
        EXPECT_EQ(Fake().Compiles, 1);
        EXPECT_EQ(Fake().Calls, 2);
        EXPECT_EQ(a.VInteger(), 3);
        EXPECT_EQ(b.VInteger(), 4);
        s->Free();
        EXPECT_EQ(Fake().Freed, 1);
    }
}

TEST(ScripterThreads, AStopFromAnotherThreadWaitsForTheRunningCall)
{
    RegisterFakeRunner();
    Fake().Reset();
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    // The value -1 means that the hook never got as far as reading the counter, which is then told
    // apart from 0, nothing freed.
    std::atomic<int> freedWhileInside{-1};
    FakeHooks()[QStringLiteral("Block")] = [&](TFakeRunner *) {
        std::unique_lock lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        freedWhileInside = Fake().Freed.load();
    };
    auto *s = new TDCScripter(nullptr);
    s->SetLanguage(QStringLiteral("TestScript"));
    s->Script()->SetText(QStringLiteral("hook Block"));
    s->Run();  // loaded on this thread
    std::thread caller([&] { s->CallNoParamsMethod(QStringLiteral("Block")); });
    {
        std::unique_lock lock(m);
        // The predicate covers a notification sent before this thread began to wait.
        cv.wait(lock, [&] { return inside; });
    }
    EXPECT_TRUE(s->IsRunning());
    std::thread stopper([&] { s->Stop(); });
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    caller.join();
    stopper.join();
    EXPECT_EQ(freedWhileInside, 0);
    EXPECT_EQ(Fake().Freed, 1);
    EXPECT_EQ(s->ScriptRun(), nullptr);
    s->Free();
    // The hook refers to locals of this test, so it is removed before they go.
    FakeHooks().clear();
}

} // namespace vel::test
