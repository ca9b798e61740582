// The monitor link: message reading, and two drivers linked as monitor server and client.
#include "TestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;
using sim::WaitUntil;

namespace {

struct ReaderLog {
    TMonitorReader reader;
    QStringList seen;
    ReaderLog()
    {
        reader.OnLog = [this](const QString &t) { seen << "LOG:" + t; };
        reader.OnError = [this](const QString &t) { seen << "ERROR:" + t; };
        reader.OnStatus = [this](const std::array<QString, 7> &f) {
            seen << "STATUS:" + QStringList(f.begin(), f.end()).join(u',');
        };
    }
};

// A driver in the client role with its reports recorded.
struct MonitorClient {
    ManualClock clock;
    TTurnStylerDeviceD24 driver{nullptr, &clock};
    QStringList Reports;
    QStringList Logs;
    QStringList Errors;
    explicit MonitorClient(quint16 port)
    {
        driver.OnCheckStatus = [this](QObject *, const QVariant &n, const QVariant &, const QVariant &d,
                                      const QVariant &, const QVariant &c, const QVariant &s1, const QVariant &s2) {
            Reports << QStringList{n.toString(), d.toString(), c.toString(), s1.toString(), s2.toString()}.join(u'|');
        };
        driver.OnLog = [this](QObject *, const QString &s) { Logs << s; };
        driver.OnError = [this](QObject *, const QString &s) { Errors << s; };
        driver.SetRemoutDevice(TConState::VelClient);
        driver.SetServer("127.0.0.1");
        driver.SetPort(port);
    }
};

} // namespace

TEST(MonitorLink, MessageFormats)
{
    EXPECT_EQ(MonitorStatusMessage("CHECK", "10.0.0.5", "001A", "T", "", "RQ", "NEW"), "STATUS!CHECK!10.0.0.5!001A!T!!RQ!NEW&");
    EXPECT_EQ(MonitorLogMessage("x"), "LOG!x&");
    EXPECT_EQ(MonitorErrorMessage("[04] y"), "ERROR![04] y&");
}

TEST(MonitorLink, ReaderTakesMessagesInOrder)
{
    struct Case {
        QStringList blocks;
        QStringList seen;
        qsizetype held;
    } cases[] = {
        {{"STATUS!COME!1.2.3.4!001A!T!55!OPEN!OPEN&LOG!x&"}, {"STATUS:COME,1.2.3.4,001A,T,55,OPEN,OPEN", "LOG:x"}, 0},
        {{"ERROR!abc&"}, {"ERROR:abc"}, 0},
        {{"STATUS!STACK!1.2.3.4!001A!T!!PING!PING&"}, {"STATUS:STACK,1.2.3.4,001A,T,,PING,PING"}, 0},
        // A message cut by the transport waits for its rest.
        {{"LOG!%Считано с порта% $0.0.0.0:00", "1ARQ5500&ST", "ATUS!CHECK!a!b!c!d!e!f&"},
         {"LOG:%Считано с порта% $0.0.0.0:001ARQ5500", "STATUS:CHECK,a,b,c,d,e,f"}, 0},
        // Text outside any message is skipped; a log text may hold other markers.
        {{"noise LOG!a STATUS! b& junk"}, {"LOG:a STATUS! b"}, 6},
        {{"STATUS!COME!only!three&"}, {"STATUS:COME,only,three,,,,"}, 0},
    };
    for (const Case &c : cases) {
        ReaderLog r;
        for (const QString &b : c.blocks)
            r.reader.Feed(b);
        EXPECT_EQ(r.seen, c.seen) << c.blocks.join(u'+').toStdString();
        EXPECT_LE(r.reader.Held(), c.held) << c.blocks.join(u'+').toStdString();
    }
    // A message that never closes is not held without bound.
    ReaderLog r;
    r.reader.Feed("LOG!" + QString(TMonitorReader::MaxHeld + 10, u'x'));
    EXPECT_EQ(r.reader.Held(), 0);
    r.reader.Feed("LOG!next&");
    EXPECT_EQ(r.seen, QStringList{"LOG:next"});
}

TEST(MonitorLink, ClientFollowsTheServerAndForwardsHandOpens)
{
    DriverRig server;
    ASSERT_TRUE(server.ServeMonitor());
    MonitorClient client(server.driver.MonitorListeningPort());
    ASSERT_TRUE(client.driver.Connected());
    ASSERT_TRUE(WaitUntil([&] { return server.Logs.contains("%Client Connected% 127.0.0.1"); }));

    const QString card = QStringLiteral("0012345678");
    server.Line("$001ARQ" + card);
    ASSERT_TRUE(WaitUntil([&] { return client.Reports.size() >= 3; }));
    EXPECT_EQ(client.Reports.mid(0, 3), (QStringList{"CHECK|001A|" + card + "|RQ|NEW", "COME|001A|" + card + "|NEW|NEW",
                                                     "STACK|001A|" + card + "|NEW|NEW"}));
    ASSERT_TRUE(WaitUntil([&] { return client.Logs.contains("%Отправлено на порт% GO0.0.0.0:001A"); }));
    EXPECT_TRUE(client.Logs.filter("%Считано с порта% $0.0.0.0:001ARQ" + card).size() == 1);

    // A hand-open at the client's desk is handled by the server's driver.
    client.driver.p_hw_manual(SerialLineIP, "002A", {});
    ASSERT_TRUE(WaitUntil([&] { return server.driver.RequestCount() == 2; }));
    server.Tick(); // the server's timer runs for its pending 001A request
    ASSERT_TRUE(WaitUntil([&] { return server.controller.Count("002A", "GO") == 1; }));
    EXPECT_TRUE(server.Asked.contains("0:NEW:" + HandOpenCard));
    EXPECT_EQ(client.driver.RequestCount(), 0);
    EXPECT_FALSE(client.driver.StackRunning());

    // With the controller link down the server mirrors nothing.
    server.connector.SetConnectorType(TConnectorType::velEmpty);
    server.driver.p_hw_ProtocolIn(AppendCrc8("#0.0.0.0:003APING"));
    server.connector.SetConnectorType(TConnectorType::velComPort);
    server.driver.p_hw_ProtocolIn(AppendCrc8("#0.0.0.0:004APING"));
    ASSERT_TRUE(WaitUntil([&] { return client.Reports.filter("004A").size() == 2; }));
    EXPECT_TRUE(client.Reports.filter("003A").isEmpty());
    EXPECT_TRUE(client.Errors.isEmpty());
}

TEST(MonitorLink, ServerRefusesMonitorsOffTheList)
{
    DriverRig server;
    server.driver.SetRemoutDevice(TConState::velServer);
    server.driver.SetMonitorAllowedPeers({"127.0.0.5"});
    server.driver.SetPort(0);
    ASSERT_TRUE(server.driver.Connected());
    MonitorClient client(server.driver.MonitorListeningPort());
    client.driver.p_hw_manual(SerialLineIP, "001A", {});
    ASSERT_TRUE(WaitUntil([&] { return server.Logs.contains("%Client Refused% 127.0.0.1"); }));
    EXPECT_EQ(server.driver.RequestCount(), 0);
    EXPECT_TRUE(server.Asked.isEmpty());
}

TEST(MonitorLink, SocketFailuresAreReported)
{
    DriverRig first;
    ASSERT_TRUE(first.ServeMonitor());
    const quint16 port = first.driver.MonitorListeningPort();

    // A second server on the same port cannot open.
    DriverRig second;
    EXPECT_FALSE(second.ServeMonitor(port));
    ASSERT_EQ(second.Errors.size(), 1);
    EXPECT_TRUE(second.Errors[0].startsWith("[06] "));

    // A client whose server is gone gets the socket's error code.
    first.driver.SetRemoutDevice(TConState::velNone);
    MonitorClient client(port);
    client.driver.Connected();
    ASSERT_TRUE(WaitUntil([&] { return !client.Errors.isEmpty(); }));
    EXPECT_EQ(client.Errors[0], "[12] Client Error Code 111");
}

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

// Resident memory of this process, in bytes.
qint64 ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// A monitor connection made outside Qt with a small receive buffer, that never reads.
int DeafMonitor(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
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

// Whether the server has closed the connection on fd: its data drained, then the end.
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

} // namespace

// Monitors that send without message ends and never read what the server mirrors to them:
// the server drops each when what it holds for it passes the bound, says so in its error
// log, and goes on serving a monitor that reads; its memory stays far below what the
// mirrored bytes would take.
TEST(MonitorLink, MonitorsThatDoNotReadAreDroppedAndMemoryStaysBounded)
{
    DriverRig server;
    ASSERT_TRUE(server.ServeMonitor());
    const quint16 port = server.driver.MonitorListeningPort();
    // The rig would keep every mirrored line itself.
    auto keptLog = std::exchange(server.driver.OnLog, nullptr);
    constexpr int Deaf = 12;
    std::vector<int> deaf;
    for (int i = 0; i < Deaf; ++i) {
        const int fd = DeafMonitor(port);
        ASSERT_GE(fd, 0);
        deaf.push_back(fd);
    }
    // The sender reads what it is sent.
    const int sender = DeafMonitor(port);
    ASSERT_GE(sender, 0);
    ASSERT_TRUE(WaitUntil([&] { return server.driver.ConnectedMonitorCount() == Deaf + 1; }));

    const qint64 before = ResidentBytes();
    // 24 MB without a message end, in blocks: mirrored to every monitor that would be
    // 288 MB held for the peers that never read.
    const QByteArray block(64 * 1024, 'x');
    qint64 sent = 0;
    QElapsedTimer spent;
    spent.start();
    while (sent < 24 * 1024 * 1024 && spent.elapsed() < 60000) {
        const ssize_t n = ::send(sender, block.constData(), size_t(block.size()), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_FALSE(ClosedByServer(sender)) << "the monitor that reads is dropped";
    }
    ASSERT_TRUE(WaitUntil([&] { return server.driver.ConnectedMonitorCount() == 1; }));
    // The address sanitizer keeps freed memory in quarantine: the figure says nothing there.
    if (!AddressSanitized) {
        EXPECT_LT(ResidentBytes() - before, 64 * 1024 * 1024) << "bytes sent " << sent;
    }
    for (int fd : deaf) {
        EXPECT_TRUE(ClosedByServer(fd));
        ::close(fd);
    }
    EXPECT_FALSE(server.Errors.filter("соединение разорвано").isEmpty()) << server.Errors.join(u'\n').toStdString();

    ::close(sender);
    server.driver.OnLog = keptLog;
    // A monitor that reads is served as before.
    ASSERT_TRUE(WaitUntil([&] { return server.driver.ConnectedMonitorCount() == 0; }));
    MonitorClient client(port);
    ASSERT_TRUE(client.driver.Connected());
    ASSERT_TRUE(WaitUntil([&] { return server.driver.ConnectedMonitorCount() == 1; }));
    server.Line("$001ARQ0012345678");
    ASSERT_TRUE(WaitUntil([&] { return client.Reports.size() >= 1; }));
}
