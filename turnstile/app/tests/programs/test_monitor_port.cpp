// The real vilmoraturnstyler as the monitor server, attacked on its monitor port by peers that
// never read and one that sends megabytes without a message end: it drops the peers that do not
// read (saying so in its error log), its memory stays bounded, and a monitor that reads is
// served after.
#include "platform/svc/testing/ProcessProbe.h"
#include "ProgramTest.h"
#include "turnstile/app/tests/UserFolders.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

using namespace vel;
using vel::test::ReadFile;
using vel::test::WaitFor;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

constexpr quint16 kControllerPort = 1001; // fixed by the programs

// A monitor connection that does not block, with a receive buffer of the size given (a small
// one for a peer that never reads); -1 when it cannot connect.
int MonitorSocket(quint16 port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Whether the server has closed the connection on fd: what it sent drained, then the end.
bool ClosedByServer(int fd)
{
    char sink[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n > 0)
            continue;
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

TEST(MonitorPort, MonitorsThatDoNotReadAreDroppedAndTheServiceMemoryStaysBounded)
{
    // The monitor port mirrors what it reads only while the controller link is up.
    if (const QString taken = test::ControllerPortTaken(kControllerPort); !taken.isEmpty())
        GTEST_SKIP() << "port " << kControllerPort << " is taken: " << taken.toStdString();
    const quint16 monitorPort = test::FreeLoopbackPort();
    ASSERT_NE(monitorPort, 0);
    const test::TUserFolders user;
    QTemporaryDir dir;
    const QString program =
        test::PlaceProgram(dir, QStringLiteral("vilmoraturnstyler"), QStringLiteral(VEL_TURNSTYLER),
                           "UserName=\n[Device Setting]\nServerType=1\nAutoStart=1\nRemote=1\nRemotePort=" +
                               QByteArray::number(monitorPort) + "\n");
    ASSERT_FALSE(program.isEmpty());
    QProcess p;
    auto env = test::WithPassDatabase(QProcessEnvironment::systemEnvironment(), dir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted());
    const auto stop = qScopeGuard([&] {
        vel::test::SignalChild(p, SIGTERM);
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished();
    });
    const QString log = program + ".log";
    const QString errors = program + ".err";
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).contains("\tDatabase Open\r"); }, 30000))
        << ReadFile(log).constData() << p.readAll().constData();

    constexpr int Deaf = 12;
    std::vector<int> deaf;
    const auto closeAll = qScopeGuard([&] {
        for (int fd : deaf)
            ::close(fd);
    });
    ASSERT_TRUE(WaitFor(
        [&] {
            const int fd = MonitorSocket(monitorPort, 4096);
            if (fd >= 0)
                deaf.push_back(fd);
            return fd >= 0;
        },
        10000))
        << "the monitor port does not open";
    while (int(deaf.size()) < Deaf) {
        const int fd = MonitorSocket(monitorPort, 4096);
        ASSERT_GE(fd, 0);
        deaf.push_back(fd);
    }
    // The sender reads what it is sent, with room for what is on the way.
    int sender = MonitorSocket(monitorPort, 8 * 1024 * 1024);
    ASSERT_GE(sender, 0);
    const auto closeSender = qScopeGuard([&] {
        if (sender >= 0)
            ::close(sender);
    });
    QThread::msleep(500); // the service takes them in

    const qint64 before = vel::test::ResidentBytes(p.processId());
    ASSERT_GT(before, 0);
    qint64 most = before;
    // 48 MB without a message end: mirrored to every monitor that never reads, that would be
    // 576 MB held for them.
    const QByteArray block(64 * 1024, 'x');
    qint64 sent = 0;
    bool senderDropped = false;
    QElapsedTimer spent;
    spent.start();
    while (sent < 48 * 1024 * 1024 && spent.elapsed() < 60000 && !senderDropped) {
        const ssize_t n = ::send(sender, block.constData(), size_t(block.size()), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        else
            QThread::msleep(5);
        senderDropped = ClosedByServer(sender);
        most = qMax(most, vel::test::ResidentBytes(p.processId()));
    }
    EXPECT_FALSE(senderDropped) << "the monitor that reads is dropped" << ReadFile(errors).constData();
    EXPECT_GE(sent, 48 * 1024 * 1024) << "the service stopped taking what it is sent";
    // Every deaf peer goes, each with a line in the error log.
    std::vector<bool> closed(deaf.size(), false);
    const auto allClosed = [&] {
        for (size_t i = 0; i < deaf.size(); ++i)
            closed[i] = closed[i] || ClosedByServer(deaf[i]);
        return std::find(closed.begin(), closed.end(), false) == closed.end();
    };
    EXPECT_TRUE(WaitFor(allClosed, 10000))
        << std::count(closed.begin(), closed.end(), false) << " monitors that do not read are kept";
    most = qMax(most, vel::test::ResidentBytes(p.processId()));
    const QByteArray errorLog = ReadFile(errors);
    EXPECT_GE(errorLog.count("соединение разорвано"), Deaf) << errorLog.constData();
    // The address sanitizer keeps freed memory in quarantine: the figure says nothing there.
    if (!AddressSanitized) {
        // Some 1 MiB for each connection, a little more for the reader's and Qt's buffers.
        EXPECT_LT(most - before, 48 * 1024 * 1024) << "bytes sent " << sent << ", resident before " << before;
    }
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAll().constData();

    // A monitor that reads is served: what it sends comes back mirrored as a log message. The
    // sender goes first: what the service still holds of it is mirrored ahead of the ping, which
    // on a slow (sanitized) build took longer than the wait.
    ::close(sender);
    sender = -1;
    QTcpSocket monitor;
    monitor.connectToHost(QHostAddress::LocalHost, monitorPort);
    ASSERT_TRUE(monitor.waitForConnected(5000)) << monitor.errorString().toStdString();
    QByteArray mirrored;
    const QByteArray ping = "#0.0.0.0:001APING";
    // Written once: written again while the service had not yet answered, the pings were read
    // as one and mirrored so.
    monitor.write(ping);
    ASSERT_TRUE(WaitFor(
        [&] {
            monitor.waitForReadyRead(200);
            mirrored += monitor.readAll();
            // The wire carries the service's code page: the message's frame and what was read.
            return mirrored.contains("LOG!") && mirrored.contains("% " + ping + "&");
        },
        30000))
        << mirrored.left(400).constData() << ReadFile(errors).right(2000).constData() << p.readAll().constData();
}

} // namespace
