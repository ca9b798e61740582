#pragma once
// Runs Work on two threads at once (Work(Seed, Failures), seeds 1 and 2); each thread
// counts its own failures, and neither may have any.
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace vel::test {

inline void ExpectCleanOnTwoThreads(const std::function<void(int Seed, int &Failures)> &Work)
{
    int failuresA = 0, failuresB = 0;
    std::thread a(Work, 1, std::ref(failuresA));
    std::thread b(Work, 2, std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

} // namespace vel::test
