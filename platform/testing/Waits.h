#pragma once
// Limits on a test's waits: a wait whose other side never acts fails the test and names what
// did not come, instead of hanging until ctest's time-out. Header only, for the tests of
// every layer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vel::test {

// What one step of a test may wait: generous, as the sanitizer tree on a loaded machine
// holds threads and child programs back for many seconds, and well inside ctest's limit.
constexpr int StepWaitMs = 120000;

// Polls Condition until it holds; false after Milliseconds. With an application the
// thread's events are handled in between (signals of sockets and child processes).
inline bool WaitUntil(const std::function<bool()> &Condition, int Milliseconds = StepWaitMs)
{
    QElapsedTimer t;
    t.start();
    const bool events =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!Condition()) {
        if (t.elapsed() > Milliseconds)
            return Condition();
        if (events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A blocking step that has no limit of its own (a join, a future, a run of the product that
// waits for a peer): while an object of this class lives, a watch counts; once Milliseconds
// have passed the program says what it still waits for and ends with a failure. Ending is
// the only way out: the blocked thread cannot be given up.
class TWaitLimit {
public:
    explicit TWaitLimit(std::string What, int Milliseconds = StepWaitMs)
        : FWhat(std::move(What)), FMs(Milliseconds), FWatch([this] { Watch(); })
    {}
    ~TWaitLimit()
    {
        {
            std::lock_guard l(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FWatch.join();
    }
    TWaitLimit(const TWaitLimit &) = delete;
    TWaitLimit &operator=(const TWaitLimit &) = delete;

private:
    void Watch()
    {
        std::unique_lock l(FLock);
        if (FWake.wait_for(l, std::chrono::milliseconds(FMs), [this] { return FDone; }))
            return;
        std::fprintf(stderr, "\nFailure: waited %d ms for %s; it did not come. The test program ends here.\n", FMs,
                     FWhat.c_str());
        std::fprintf(stdout, "\nFailure: waited %d ms for %s; it did not come.\n", FMs, FWhat.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::string FWhat;
    int FMs;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FWatch;
};

// Runs Step (which blocks) under a TWaitLimit; its result, if it has one.
template <class Step> decltype(auto) Await(const std::string &What, Step &&S, int Milliseconds = StepWaitMs)
{
    TWaitLimit limit(What, Milliseconds);
    return std::forward<Step>(S)();
}

} // namespace vel::test
