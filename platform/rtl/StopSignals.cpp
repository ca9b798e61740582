// The stop signals' handlers writing to a self-pipe, installed and reasserted, and the signal
// taken from the pipe.
#include "platform/rtl/StopSignals.h"
#include "platform/rtl/RunInterrupts.h"
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vel {

namespace {

int gPipe[2] = {-1, -1};
// The watcher's own wake-up: the main thread may be the one that is stuck.
int gWatch[2] = {-1, -1};
std::atomic<bool> gInstalled{false};
std::atomic<unsigned> gArrived{0};
std::atomic<unsigned> gTaken{0};
std::mutex gLock;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
static_assert(std::atomic<unsigned>::is_always_lock_free);

// How long a stop may wait in the pipe before the scripts that keep the main thread busy
// are interrupted: an idle program takes it at once, a modal loop within a few events.
constexpr auto kGrace = std::chrono::milliseconds(300);
constexpr int kRetryMs = 250;

void OnStopSignal(int sig)
{
    const int saved = errno;
    const char c = char(sig);
    gArrived.fetch_add(1, std::memory_order_acq_rel);
    [[maybe_unused]] const auto n = ::write(gPipe[1], &c, 1);
    [[maybe_unused]] const auto w = ::write(gWatch[1], &c, 1);
    errno = saved;
}

// A stop that nobody takes is the sign of a script that never returns: its runs are
// interrupted, again every little while (another handler may start the same loop), until
// the main thread takes the stop. A further stop signal interrupts at once.
void WatchStops()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point waitingSince{};
    bool waiting = false;
    for (;;) {
        pollfd fd{gWatch[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, waiting ? kRetryMs : -1);
        bool again = false;
        if (ready > 0) {
            char c;
            while (::read(gWatch[0], &c, 1) == 1)
                again = again || waiting || gTaken.load(std::memory_order_acquire) > 0;
        } else if (ready < 0 && errno != EINTR) {
            return;
        }
        const bool pending = gArrived.load(std::memory_order_acquire) > gTaken.load(std::memory_order_acquire);
        if (pending && !waiting) {
            waiting = true;
            waitingSince = Clock::now();
        }
        if (again || (pending && Clock::now() - waitingSince >= kGrace))
            InterruptScriptRuns();
        waiting = pending;
    }
}

void SetHandler(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

void InstallStopSignals()
{
    std::lock_guard lock(gLock);
    if (gInstalled)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0)
        return;  // no pipe: the default actions stay, the process still ends on the signal
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWatch) != 0) {
        ::close(gPipe[0]);
        ::close(gPipe[1]);
        return;
    }
    for (const int sig : kSignals) {
        SetHandler(sig);
        // A parent may have left the signal blocked for us.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
    // The watcher starts with the signals blocked, so that they go to the program's threads.
    sigset_t all, old;
    sigemptyset(&all);
    for (const int sig : kSignals)
        sigaddset(&all, sig);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread(WatchStops).detach();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    gInstalled = true;
}

void ReassertStopSignals()
{
    if (!gInstalled)
        return;
    for (const int sig : kSignals) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != OnStopSignal)
            SetHandler(sig);
    }
}

int StopSignalFd() { return gInstalled ? gPipe[0] : -1; }

int TakeStopSignal()
{
    if (!gInstalled)
        return 0;
    char c = 0;
    if (::read(gPipe[0], &c, 1) != 1)
        return 0;
    gTaken.fetch_add(1, std::memory_order_acq_rel);
    return int(static_cast<unsigned char>(c));
}

} // namespace vel
