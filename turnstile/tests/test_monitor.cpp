// The monitor link: message reading, and two drivers linked as monitor server and client.
#include "TestSupport.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;
using sim::WaitUntil;

namespace {

// Checks the text messages that carry one driver's reports to another, first alone and then over
// loopback sockets. The reader is fed blocks of text and its callbacks append to one list, so the
// order across log, error and status messages is checked too. The linked tests start a DriverRig
// as monitor server and give its listening port to a MonitorClient, so the server has to be up
// first. What crosses the socket arrives later, hence the WaitUntil calls before results are
// compared.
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
    // Declared before the driver, which is given its address on construction and must not outlive
    // it.
    ManualClock clock;
    TTurnStylerDeviceD24 driver{nullptr, &clock};
    QStringList Reports;
    QStringList Logs;
    QStringList Errors;
    explicit MonitorClient(quint16 port)
    {
        driver.OnCheckStatus = [this](QObject *, const QVariant &n, const QVariant &, const QVariant &d,
                                      const QVariant &, const QVariant &c, const QVariant &s1, const QVariant &s2) {
            // Five of the seven values are kept; the address and device type are dropped. A card
            // request reads CHECK|001A|0012345678|RQ|NEW.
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
    // The empty card still takes its place between two separators, so the statuses after it keep
    // their positions.
    EXPECT_EQ(MonitorStatusMessage("CHECK", "10.0.0.5", "001A", "T", "", "RQ", "NEW"), "STATUS!CHECK!10.0.0.5!001A!T!!RQ!NEW&");
    EXPECT_EQ(MonitorLogMessage("x"), "LOG!x&");
    EXPECT_EQ(MonitorErrorMessage("[04] y"), "ERROR![04] y&");
}

TEST(MonitorLink, ReaderTakesMessagesInOrder)
{
    struct Case {
        QStringList blocks;
        QStringList seen;
        // An upper limit on the text left in the reader, not an exact length: the "junk" case
        // leaves at most the five characters " junk" against a limit of 6.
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
        // A fresh reader for each case, so that text left over from one cannot run into the next.
        ReaderLog r;
        for (const QString &b : c.blocks)
            r.reader.Feed(b);
        EXPECT_EQ(r.seen, c.seen) << c.blocks.join(u'+').toStdString();
        EXPECT_LE(r.reader.Held(), c.held) << c.blocks.join(u'+').toStdString();
    }
    // A message that never closes is not held without bound.
    ReaderLog r;
    // No closing & comes, so the text passes MaxHeld and is dropped whole. If any of it stayed
    // behind with its LOG! marker, the next message would be read as its tail.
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
    // Only the first three are compared, since the decision on the same request goes on to send
    // further reports.
    EXPECT_EQ(client.Reports.mid(0, 3), (QStringList{"CHECK|001A|" + card + "|RQ|NEW", "COME|001A|" + card + "|NEW|NEW",
                                                     "STACK|001A|" + card + "|NEW|NEW"}));
    ASSERT_TRUE(WaitUntil([&] { return client.Logs.contains("%Отправлено на порт% GO0.0.0.0:001A"); }));
    EXPECT_TRUE(client.Logs.filter("%Считано с порта% $0.0.0.0:001ARQ" + card).size() == 1);

    // A hand-open at the client's desk is handled by the server's driver.
    client.driver.p_hw_manual(SerialLineIP, "002A", {});
    // The count of two is the 001A card request still pending plus the forwarded 002A one.
    ASSERT_TRUE(WaitUntil([&] { return server.driver.RequestCount() == 2; }));
    server.Tick(); // the server's timer runs for its pending 001A request
    ASSERT_TRUE(WaitUntil([&] { return server.controller.Count("002A", "GO") == 1; }));
    EXPECT_TRUE(server.Asked.contains("0:NEW:" + HandOpenCard));
    // The client only passes the hand-open on: it keeps no request of its own and its timer never
    // starts.
    EXPECT_EQ(client.driver.RequestCount(), 0);
    EXPECT_FALSE(client.driver.StackRunning());

    // With the controller link down the server mirrors nothing.
    server.connector.SetConnectorType(TConnectorType::velEmpty);
    server.driver.p_hw_ProtocolIn(AppendCrc8("#0.0.0.0:003APING"));
    server.connector.SetConnectorType(TConnectorType::velComPort);
    server.driver.p_hw_ProtocolIn(AppendCrc8("#0.0.0.0:004APING"));
    // The 004A ping serves as a fence. Messages arrive in the order sent, so once its two reports
    // are here, one for 003A would have come before them; checking for 003A without this wait
    // would prove nothing.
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
    // Tried from the refused client to show that its command leaves no request and asks for no
    // decision on the server.
    client.driver.p_hw_manual(SerialLineIP, "001A", {});
    ASSERT_TRUE(WaitUntil([&] { return server.Logs.contains("%Client Refused% 127.0.0.1"); }));
    EXPECT_EQ(server.driver.RequestCount(), 0);
    EXPECT_TRUE(server.Asked.isEmpty());
}

TEST(MonitorLink, SocketFailuresAreReported)
{
    DriverRig first;
    // Takes a free port and keeps it open, so that the second server's attempt on the same number
    // must fail.
    ASSERT_TRUE(first.ServeMonitor());
    const quint16 port = first.driver.MonitorListeningPort();

    // A second server on the same port cannot open.
    DriverRig second;
    EXPECT_FALSE(second.ServeMonitor(port));
    ASSERT_EQ(second.Errors.size(), 1);
    EXPECT_TRUE(second.Errors[0].startsWith("[06] "));

    // A client whose server is gone gets the socket's error code.
    first.driver.SetRemoutDevice(TConState::velNone);
    // The first server has just given up this port, so nothing listens there and the connection is
    // refused; 111 is ECONNREFUSED on Linux.
    MonitorClient client(port);
    client.driver.Connected();
    ASSERT_TRUE(WaitUntil([&] { return !client.Errors.isEmpty(); }));
    EXPECT_EQ(client.Errors[0], "[12] Client Error Code 111");
}
