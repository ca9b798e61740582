#pragma once
// Checks that file permissions must stop: run without root's rights.
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {

// Runs check without root's rights (in a child as user nobody when the test runs as root),
// so that file permissions apply; the result is check's, or -1 when that was not possible.
inline int RunUnprivileged(const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check() ? 0 : 1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vel::test
