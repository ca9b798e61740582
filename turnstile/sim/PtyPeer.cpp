// TPtyPeer: the far end of a serial line as a raw pseudo-terminal pair.
#include "turnstile/sim/PtyPeer.h"
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace vel::sim {

TPtyPeer::TPtyPeer()
{
    char name[256] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw from the start on both sides, so nothing is echoed or translated before the
    // component sets its line up.
    for (const int fd : {FSlave, FMaster}) {
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FSlavePath = QString::fromLocal8Bit(name);
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Read(); });
}

TPtyPeer::~TPtyPeer()
{
    FNotifier.reset();
    ::close(FMaster);
    ::close(FSlave);
}

void TPtyPeer::Send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("write to pseudo-terminal failed");
        if (n > 0)
            done += n;
    }
}

void TPtyPeer::Read()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n <= 0)
            return;
        const QByteArray block(buf, qsizetype(n));
        Received += block;
        if (OnBytes)
            OnBytes(block);
    }
}

} // namespace vel::sim
