// The device connector against a controller simulator: normalising controller lines,
// frames for commands and displays, the serial framing, the TCP server with its clients.
#include "TestSupport.h"
#include "platform/rtl/CodePage.h"
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;
using sim::WaitUntil;

namespace {

QString Built(const QString &text)
{
    return AppendCrc8(text);
}

// The line as the controller sends it, with its two checksum characters.
QString Sent(const QString &line)
{
    return line + sim::ControllerCrc(ToWire(line));
}

// Sends a line and then a marker line; returns what the connector raised for the first.
QStringList EventsFor(SerialLink &link, const QString &line)
{
    link.texts.Data.clear();
    link.controller.SendLine(line);
    link.controller.SendLine(QStringLiteral("$999ZRQ1"));
    const QString marker = u'$' + SerialLineIP + u':' + Sent(QStringLiteral("$999ZRQ1")).mid(1);
    EXPECT_TRUE(WaitUntil([&] { return link.texts.Data.contains(marker); })) << line.toStdString();
    QStringList events = link.texts.Data;
    events.removeAll(marker);
    // Frames leave in order: once this one is in, all before it are.
    link.connector.SendCommand(QStringLiteral("SD0.0.0.0:999Z"));
    EXPECT_TRUE(WaitUntil([&] { return link.controller.Count("999Z", "SDG") == 1; }));
    link.controller.Frames.removeLast();
    return events;
}

} // namespace

TEST(DeviceConnector, NormalisesSerialLines)
{
    const QString ip = SerialLineIP;
    struct Case {
        QString line;
        QStringList events;
        QStringList frames; // commands the controller receives, in order
    } cases[] = {
        {"$001APING", {Built("#0.0.0.0:001APING")}, {"001A:ECHO", "001A:HW", "001B:HW"}},
        {"$001BPING", {Built("#0.0.0.0:001BPING")}, {"001B:ECHO", "001B:HW", "001A:HW"}},
        {"$002GPING", {Built("#0.0.0.0:002GPING")}, {"002G:ECHO", "002G:HW"}},
        // A ping that also holds ET counts as a ping only.
        {"$001APINGET", {Built("#0.0.0.0:001APING")}, {"001A:ECHO", "001A:HW", "001B:HW"}},
        {"$001AET5A", {Built("#0.0.0.0:001APING"), "$0.0.0.0:" + Sent("$001AET5A").mid(1)}, {}},
        {"$001ARQ0012345678", {"$0.0.0.0:" + Sent("$001ARQ0012345678").mid(1)}, {}},
        {"#001ABTGO", {Built("#0.0.0.0:001ABTPH")}, {}},
        {"#001AET5A", {"$0.0.0.0:" + Sent("#001AET5A").mid(1)}, {}},
        {"#001AHWGX=N16x2/", {"#0.0.0.0:" + Sent("#001AHWGX=N16x2/").mid(1)}, {}},
        {"#001AGO", {Built("#0.0.0.0:001ACROSS")}, {}},
        {"#001AXYZ", {}, {}},
    };
    for (const Case &c : cases) {
        SerialLink link;
        link.controller.AnswerHW = false;
        EXPECT_EQ(EventsFor(link, c.line), c.events) << c.line.toStdString();
        QStringList frames;
        for (const auto &f : link.controller.Frames)
            frames << f.Device + u':' + f.Command;
        EXPECT_EQ(frames, c.frames) << c.line.toStdString();
        EXPECT_EQ(link.controller.BadFrames, 0);
        const TDeviceInfo *info = link.connector.FindDeviceInfo(ip, c.line.mid(1, 4));
        ASSERT_NE(info, nullptr) << c.line.toStdString();
        EXPECT_EQ(info->LastPing, link.clock.Now());
    }
}

TEST(DeviceConnector, LearnsDisplayWidthAndPingsOnlyEchoAfterwards)
{
    SerialLink link;
    link.controller.DisplayOf["001A"] = "N20x4";
    link.controller.Ping("001A");
    ASSERT_TRUE(WaitUntil([&] {
        const TDeviceInfo *i = link.connector.FindDeviceInfo(SerialLineIP, "001A");
        return i && i->DisplayLine == 20;
    }));
    link.controller.Frames.clear();
    EventsFor(link, "$001APING");
    ASSERT_EQ(link.controller.Frames.size(), 1);
    EXPECT_EQ(link.controller.Frames[0].Command, "ECHO");
    // A display-less controller answers "N": width 0.
    link.controller.DisplayOf["005I"] = "N";
    link.controller.Ping("005I");
    ASSERT_TRUE(WaitUntil([&] {
        const TDeviceInfo *i = link.connector.FindDeviceInfo(SerialLineIP, "005I");
        return i && i->DisplayLine == 0;
    }));
}

TEST(DeviceConnector, CommandFramesAndTheirCrc)
{
    SerialLink link;
    struct Case {
        QString command, frame;
    } cases[] = {
        {"GO0.0.0.0:001A|x|||", "$001AGO"},
        {"PH0.0.0.0:001B", "$001BPH"},
        {"AL0.0.0.0:002G", "$002GRL320N"},
        {"SD0.0.0.0:003A", "$003ASDG"},
    };
    for (const Case &c : cases) {
        const QString full = AppendCrc8(c.frame);
        EXPECT_EQ(link.connector.SendCommand(c.command), Crc8Hex(full)) << c.command.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !link.controller.Frames.isEmpty(); }));
        EXPECT_EQ(link.controller.Frames.takeFirst().Text, full);
        EXPECT_TRUE(link.texts.HasLog(full)); // the serial port reports the bare frame
    }
    EXPECT_EQ(link.connector.SendCommand("XX0.0.0.0:001A"), QString());
    link.connector.SendDirectCommand(SerialLineIP, "$001AECHO");
    EXPECT_TRUE(link.texts.HasLog(AppendCrc8("$001AECHO")));
    EXPECT_FALSE(link.texts.LogStartsWith("Direct "));
    EXPECT_TRUE(WaitUntil([&] { return link.controller.Frames.size() == 1; }));
    EXPECT_EQ(link.controller.BadFrames, 0);
}

TEST(DeviceConnector, DisplayTextOnWidthKnownDevices)
{
    SerialLink link;
    link.controller.DisplayOf["001I"] = "N20x4";
    link.controller.DisplayOf["002I"] = "N";
    link.controller.Ping("001I");
    link.controller.Ping("002I");
    ASSERT_TRUE(WaitUntil([&] {
        const TDeviceInfo *a = link.connector.FindDeviceInfo(SerialLineIP, "001I");
        const TDeviceInfo *b = link.connector.FindDeviceInfo(SerialLineIP, "002I");
        return a && a->DisplayLine == 20 && b && b->DisplayLine == 0;
    }));
    link.controller.Frames.clear();

    // No display, or a width not yet known: nothing at all.
    EXPECT_EQ(link.connector.SendCommand("SH0.0.0.0:002I|a|b|c|d|LS|"), QString());
    EXPECT_EQ(link.connector.SendCommand("SH0.0.0.0:009I|a|b|c|d|LS|"), QString());

    // Four Cyrillic lines, flags with their closing bar.
    link.connector.SendCommand("SH0.0.0.0:001I|Ваш баланс|125.50|abc|Счет|LS|");
    ASSERT_TRUE(WaitUntil([&] { return link.controller.Frames.size() >= 7; }));
    QStringList commands;
    for (const auto &f : link.controller.Frames)
        commands << f.Device + u':' + f.Command.left(7);
    EXPECT_EQ(commands, (QStringList{"001I:CS", "001I:PSN1001", "001I:PSN1002", "001I:PSN1003", "001I:PSN1004",
                                     "001B:FL1", "001B:ES"}));
    const auto shown = link.controller.Display("001I");
    EXPECT_EQ(shown[0], QString(5, u' ') + "Ваш баланс" + QString(5, u' '));
    EXPECT_EQ(shown[2], QString(9, u' ') + "abc" + QString(8, u' '));
    EXPECT_EQ(shown[3], QString(8, u' ') + "Счет" + QString(8, u' '));
    EXPECT_TRUE(link.texts.LogStartsWith("Lines send $001IPSN1004"));
    EXPECT_EQ(link.controller.BadFrames, 0);

    // Flags without the closing bar send no flag frames; blank lines are not sent.
    link.controller.Frames.clear();
    link.connector.SendCommand("SH0.0.0.0:001I|x| |y||LS");
    link.connector.SendCommand("SD0.0.0.0:001I");
    ASSERT_TRUE(WaitUntil([&] { return link.controller.Count("001I", "SDG") == 1; }));
    commands.clear();
    for (const auto &f : link.controller.Frames)
        commands << f.Command.left(7);
    EXPECT_EQ(commands, (QStringList{"CS", "PSN1001", "PSN1003", "SDG"}));

    // A text the wire cannot carry fails before any frame goes out.
    link.controller.Frames.clear();
    EXPECT_THROW(link.connector.SendCommand("SH0.0.0.0:001I|ok|Grüße|||"), ECodePageError);
    link.connector.SendCommand("SD0.0.0.0:001I");
    ASSERT_TRUE(WaitUntil([&] { return !link.controller.Frames.isEmpty(); }));
    EXPECT_EQ(link.controller.Frames[0].Command, "SDG");
}

TEST(DeviceConnector, SerialFramingDropsCorruptAndOverlongLines)
{
    SerialLink link;
    // A line whose CR was lost is cut short by the next start character.
    link.controller.SendRaw("$001ARQ12");
    link.controller.SendLine("$001ARQ0042");
    // Over-long without a CR.
    link.controller.SendRaw("$" + QByteArray(200, '7') + "\r");
    // Too short to carry a device address, and control characters.
    link.controller.SendRaw("$01\r");
    link.controller.SendRaw("$001ARQ\x01\x02\r");
    link.controller.SendLine("#002GGO");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() >= 2; }));
    EXPECT_EQ(link.texts.Data, (QStringList{"$0.0.0.0:" + Sent("$001ARQ0042").mid(1), Built("#0.0.0.0:002GCROSS")}));
    EXPECT_TRUE(link.texts.LogStartsWith("Corrupt line from " + link.port.Port() + " dropped: 001ARQ12"));
    EXPECT_TRUE(link.texts.HasLog("Line limit exceeded from " + link.port.Port() + ". Dropped."));
    EXPECT_TRUE(link.texts.HasLog("Corrupt line from 0.0.0.0 dropped: $01"));
    EXPECT_TRUE(link.texts.HasLog("Corrupt line from 0.0.0.0 dropped: $001ARQ??"));
    EXPECT_EQ(link.connector.DeviceArray().size(), 2u);
}

TEST(DeviceConnector, OpeningTheLink)
{
    TDeviceConnector empty;
    TextLog texts;
    Record(empty, texts);
    EXPECT_FALSE(empty.IsConnected());

    TComPort port;
    port.SetPort("/nonexistent/ttyVEL0");
    empty.SetComPort(&port);
    empty.SetConnectorType(TConnectorType::velComPort);
    EXPECT_FALSE(empty.IsConnected());
    ASSERT_EQ(texts.Errors.size(), 2) << texts.Errors.join(u'|').toStdString();
    EXPECT_TRUE(texts.Errors[0].startsWith("[08] "));
    EXPECT_TRUE(texts.Errors[1].startsWith("[03] "));
    // A command to a closed port goes nowhere but still yields its CRC.
    EXPECT_EQ(empty.SendCommand("GO0.0.0.0:001A"), Crc8Hex(AppendCrc8("$001AGO")));
}

// ---- TCP ----

TEST(DeviceConnector, TcpClientsConnectSendAndLeave)
{
    NetLink link;
    auto a = link.Controller("127.0.0.2");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() == 1; }));
    EXPECT_EQ(link.texts.Data[0], Built("#127.0.0.2:XXXYCC"));
    EXPECT_TRUE(link.texts.LogStartsWith("Client connected. Remote: 127.0.0.2/"));
    EXPECT_TRUE(link.texts.HasLog("There is now 1 clients connected."));

    auto b = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() == 2; }));
    a->Card("001A", "0012345678");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() == 3; }));
    EXPECT_EQ(link.texts.Data[2], "$127.0.0.2:" + Sent("$001ARQ0012345678").mid(1));
    EXPECT_TRUE(link.texts.HasLog("IP127.0.0.2"));
    EXPECT_TRUE(link.texts.HasLog("Received from 127.0.0.2: " + Sent("$001ARQ0012345678")));
    // Every line makes the server send "test" to every controller.
    EXPECT_TRUE(WaitUntil([&] { return a->TestFrames == 1 && b->TestFrames == 1; }));

    // Frames go to the controller of the command's address.
    link.connector.SendCommand("GO127.0.0.3:002A");
    ASSERT_TRUE(WaitUntil([&] { return b->Count("002A", "GO") == 1; }));
    EXPECT_EQ(a->Count("002A", "GO"), 0);
    // No controller at that address: nothing is sent, nothing reported.
    const qsizetype logs = link.texts.Log.size();
    link.connector.SendCommand("GO127.0.0.9:002A");
    EXPECT_EQ(link.texts.Log.size(), logs);

    // A ping's answers are direct frames and are reported as such.
    a->Ping("001A");
    ASSERT_TRUE(WaitUntil([&] { return a->Count("001A", "ECHO") == 1; }));
    EXPECT_TRUE(link.texts.HasLog("Direct " + AppendCrc8("$001AECHO")));

    a->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")); }));
    EXPECT_TRUE(link.texts.HasLog("DC127.0.0.2:"));
    EXPECT_EQ(link.server.ClientCount(), 1);
    EXPECT_EQ(a->BadFrames + b->BadFrames, 0);
}

TEST(DeviceConnector, ADisconnectClosesConnectionsWhoseSocketsAreGone)
{
    NetLink link;
    auto a = link.Controller("127.0.0.2");
    auto b = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 2; }));
    // b's socket goes away without a word to its connection, which stays listed.
    auto *gone = link.server.Client(1)->findChild<QTcpSocket *>();
    ASSERT_NE(gone, nullptr);
    gone->blockSignals(true);
    gone->abort();
    EXPECT_EQ(link.server.ClientCount(), 2);

    a->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")); }));
    EXPECT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 0; }));
    EXPECT_TRUE(link.texts.Data.contains(Built("#127.0.0.3:XXXYDC")));
}

TEST(DeviceConnector, TwoConnectionsFromOneAddress)
{
    NetLink link;
    auto first = link.Controller("127.0.0.3");
    auto second = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 2; }));
    link.connector.SendCommand("PH127.0.0.3:001A");
    ASSERT_TRUE(WaitUntil([&] { return second->Count("001A", "PH") == 1; }));
    first->SendLine("$001APR");
    ASSERT_TRUE(WaitUntil([&] { return first->TestFrames == 1 && second->TestFrames == 1; }));
    EXPECT_EQ(first->Count("001A", "PH"), 0);
}

TEST(DeviceConnector, OverlongAndCorruptTcpLinesSpareTheOtherClients)
{
    NetLink link;
    auto noisy = link.Controller("127.0.0.2");
    auto good = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() == 2; }));

    // Lines ending in CR only never end: the client is closed at the line limit.
    for (int i = 0; i < 20; ++i)
        noisy->SendRaw("$001APING00\r");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.HasLog("Line limit exceeded from 127.0.0.2. Closing."); }));
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")); }));
    EXPECT_TRUE(WaitUntil([&] { return !noisy->Connected(); }));

    // A corrupt line is logged and dropped; the client stays.
    good->SendRaw("$0\r\n");
    good->SendLine("$003ARQ77");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains("$127.0.0.3:" + Sent("$003ARQ77").mid(1)); }));
    EXPECT_TRUE(link.texts.HasLog("Corrupt line from 127.0.0.3 dropped: $0"));
    EXPECT_TRUE(good->Connected());

    // A blank line raises nothing but still sends the "test" frames.
    const qsizetype events = link.texts.Data.size();
    good->SendRaw("  \r\n");
    // One "test" for each of the three lines, the corrupt and the blank one included.
    ASSERT_TRUE(WaitUntil([&] { return good->TestFrames == 3; }));
    EXPECT_EQ(link.texts.Data.size(), events);
}

TEST(DeviceConnector, SilentClientsAreClosedBySupervision)
{
    NetLink link;
    auto silent = link.Controller("127.0.0.2");
    auto talking = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 2; }));
    link.clock.AdvanceSeconds(5);
    talking->Ping("001A");
    ASSERT_TRUE(WaitUntil([&] { return talking->Count("001A", "ECHO") == 1; }));
    // First tick at 12 s: the silent one is 12 s quiet, the other 7 s.
    link.clock.AdvanceSeconds(7);
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")); }));
    EXPECT_EQ(link.server.ClientCount(), 1);
    EXPECT_TRUE(talking->Connected());
    // Next tick at 24 s: the other has been quiet for 19 s.
    link.clock.AdvanceSeconds(12);
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 0; }));
}

TEST(DeviceConnector, PeersOffTheAllowedListAreRefused)
{
    NetLink link({"127.0.0.2", "10.0.0.0/8"});
    auto stranger = std::make_unique<sim::TControllerSimulator>();
    stranger->ConnectTcp(QHostAddress("127.0.0.3"), link.Port());
    ASSERT_TRUE(WaitUntil([&] { return link.texts.HasLog("Client refused. Remote: 127.0.0.3"); }));
    auto known = link.Controller("127.0.0.2");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.size() == 1; }));
    EXPECT_EQ(link.texts.Data[0], Built("#127.0.0.2:XXXYCC"));
    EXPECT_EQ(link.server.ClientCount(), 1);
    EXPECT_THROW(link.server.SetAllowedPeers({"not an address"}), EInvalidArgument);
}

TEST(DeviceConnector, CloseAllAndReopen)
{
    NetLink link;
    auto a = link.Controller("127.0.0.2");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 1; }));
    link.connector.CloseAll();
    EXPECT_TRUE(link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")));
    EXPECT_FALSE(link.server.Listening());
    EXPECT_TRUE(link.texts.HasLog("Session closed"));
    EXPECT_FALSE(link.connector.SupervisionRunning());
    EXPECT_TRUE(link.connector.IsConnected());
    EXPECT_TRUE(link.connector.SupervisionRunning());
    link.connector.SetIsConnected(false);
    EXPECT_FALSE(link.server.Listening());
}

TEST(DeviceConnector, AFailingHandlerClosesOnlyItsClient)
{
    NetLink link;
    auto a = link.Controller("127.0.0.2");
    auto b = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 2; }));
    link.connector.OnGetData = [&](QObject *, const QString &s) {
        link.texts.Data << s;
        if (s.contains("RQ"))
            throw EConvertError("card unreadable");
    };
    a->Card("001A", "12");
    ASSERT_TRUE(WaitUntil([&] { return link.texts.HasLog("Client exception occured: EConvertError: card unreadable"); }));
    ASSERT_TRUE(WaitUntil([&] { return link.texts.Data.contains(Built("#127.0.0.2:XXXYDC")); }));
    b->Ping("002A");
    EXPECT_TRUE(WaitUntil([&] { return b->Count("002A", "ECHO") == 1; }));
    EXPECT_EQ(link.server.ClientCount(), 1);
}
