// Two threads making the first call into one script component at the same
// moment: the script is compiled once and both calls run it.
#include "engine/scripter/tests/FakeRunner.h"
#include <gtest/gtest.h>
#include <barrier>
#include <thread>

namespace vel::test {

TEST(ScripterThreads, TwoFirstCallsAtOnceCompileOnce)
{
    RegisterFakeRunner();
    for (int round = 0; round < 20; ++round) {
        Fake().Reset();
        auto *s = new TDCScripter(nullptr);
        s->SetLanguage(QStringLiteral("TestScript"));
        s->Script()->SetText(QStringLiteral("main 3\nproc Other 4"));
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

} // namespace vel::test
