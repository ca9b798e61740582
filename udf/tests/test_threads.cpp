// The server calls the functions from several threads at once: results must never share
// storage between calls.
#include "UdfTest.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vel::udf;
using namespace vel::udf::test;

namespace {

TEST(UdfThreads, ConcurrentCallsKeepTheirOwnResults)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it; wrong is shared and outlives the
        // threads, which are joined below.
        threads.emplace_back([t, &wrong] {
            const std::string word = "w" + std::to_string(t);
            const std::string text = "alpha " + word + " omega";
            const int second = 2, months = t + 1;
            const ISC_TIMESTAMP start = Timestamp(2024, 1, 15);
            for (int i = 0; i < 2000; ++i) {
                // All three results are held before the first is checked, so storage shared
                // between calls or threads would show up as a wrong word or month. Thread 3
                // expects "w3 w3 omega" and, four months after January, month 5.
                char *found = Udf().findnthword(text.c_str(), &second);
                char *replaced = Udf().replacestr_it(text.c_str(), "alpha", word.c_str());
                ISC_TIMESTAMP *later = Udf().addmonth(&start, &months);
                if (UdfModule::Take(found) != word || UdfModule::Take(replaced) != word + " " + word + " omega" ||
                    Udf().month(later) != 1 + months)
                    ++wrong;
                // Released only after month has read it.
                std::free(later);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
