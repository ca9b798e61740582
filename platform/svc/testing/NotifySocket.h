#pragma once
// Test helper: a datagram socket in the abstract namespace standing in for the service
// manager's notify socket; Name goes into $NOTIFY_SOCKET of the program under test.
#include <QByteArray>
#include <QByteArrayList>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vel::test {

class TNotifySocket {
public:
    explicit TNotifySocket(const QByteArray &tag = "velmora-notify-test")
        : Name("@" + tag + "-" + QByteArray::number(::getpid()))
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + 1, Name.constData() + 1, std::size_t(Name.size() - 1));
        Bound = ::bind(FFd, reinterpret_cast<sockaddr *>(&addr),
                       socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(Name.size())))
                == 0;
    }
    ~TNotifySocket() { ::close(FFd); }
    TNotifySocket(const TNotifySocket &) = delete;
    TNotifySocket &operator=(const TNotifySocket &) = delete;

    // The states sent so far, in order ("READY=1", "STOPPING=1", ...).
    QByteArrayList Received()
    {
        QByteArrayList states;
        char buf[256];
        for (;;) {
            const auto n = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0)
                return states;
            states << QByteArray(buf, int(n));
        }
    }

    const QByteArray Name;
    bool Bound = false;

private:
    int FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
};

} // namespace vel::test
