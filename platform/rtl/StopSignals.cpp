#include "platform/rtl/StopSignals.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace vel {

namespace {

int gPipe[2] = {-1, -1};
std::atomic<bool> gInstalled{false};
std::mutex gLock;
constexpr int kSignals[] = {SIGTERM, SIGINT};

void OnStopSignal(int sig)
{
    const int saved = errno;
    const char c = char(sig);
    [[maybe_unused]] const auto n = ::write(gPipe[1], &c, 1);
    errno = saved;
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
    for (const int sig : kSignals) {
        SetHandler(sig);
        // A parent may have left the signal blocked for us.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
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
    return ::read(gPipe[0], &c, 1) == 1 ? int(static_cast<unsigned char>(c)) : 0;
}

} // namespace vel
