/*
 * Drives the door and turnstile device over a pseudo-terminal and checks both what it writes to
 * the line and how its requests change state. A packet from the simulated controller reaches the
 * device, which asks the OnCheckSQL handler for a decision by index; the answer can send a frame
 * back or free the request. The rig's handlers record those questions and the status reports for
 * the tests to compare. Time comes from the rig's clock, which the tests advance by hand in steps
 * that fit the device's 100 ms pass. Two later tests add TCP sockets, as monitor and as server.
 */
#include "DoorControllerSim.h"
#include "devices/drivers/DeviceLine.h"
#include "devices/drivers/TurnStylerDevice.h"
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace vel::test {
namespace {

using devices::TTurnStylerDevice;

// A device on a pseudo-terminal line with a door controller at the far end; decisions
// come from Answers by decision index (missing: AResult left alone).
struct DoorRig : PtyLine {
    // The controller takes peer and the device takes clock, both members of the PtyLine base, so
    // they exist before these two and outlive them.
    DoorControllerSim controller{peer};
    TTurnStylerDevice device{nullptr, &clock};
    Texts texts;
    QStringList Reports; // "NAME|Device|Card|Status1|Status2"
    QStringList Asked;   // "index:status"
    // With these answers requests run through to their end: the tests meet index 0 for a NEW
    // request, 1 after TIMEOUT, 2 after FINISH and 3 after NOANSWER. Removing a key leaves that
    // question undecided, which differs from storing 0: for a NEW request that is a refusal.
    QHash<int, Variant> Answers{{0, 1}, {1, 1}, {2, 1}, {3, 1}};

    DoorRig()
    {
        port.Open();
        device.SetComPort(&port);
        texts.From(device);
        device.OnCheckStatus = devices::TCheckStatusDevice::FromFunction([this](TObject *, const Variant &n, const Variant &d, const Variant &c,
                                      const Variant &s1, const Variant &s2) {
            Reports << QStringList{VarToStr(n), VarToStr(d), VarToStr(c), VarToStr(s1), VarToStr(s2)}.join(u'|');
        });
        device.OnCheckSQL = devices::TCheckSQLDevice::FromFunction([this](TObject *, const Variant &, const Variant &, const Variant &status,
                                   devices::TPicture *, const Variant &index, Variant &result) {
            Asked << QStringLiteral("%1:%2").arg(index.AsInteger()).arg(VarToStr(status));
            if (Answers.contains(index.AsInteger()))
                result = Answers.value(index.AsInteger());
        });
    }
    // A packet from the controller, read by the device.
    void Packet(const QString &packet)
    {
        // Either kind of text counts as a sign that the packet was read, since a failing handler
        // shows up in Errors. The wait ends at the first new text.
        const qsizetype before = texts.Log.size() + texts.Errors.size();
        controller.Send(packet);
        EXPECT_TRUE(WaitUntil([&] { return texts.Log.size() + texts.Errors.size() > before; })) << packet.toStdString();
    }
    // Frames written by the device, as the controller got them.
    bool WaitFrames(qsizetype n)
    {
        // n is the total the controller holds, not the number of new frames. Bad frames count too,
        // so a wrong check ends the wait and fails the comparison after it instead of running into
        // the time limit.
        return WaitUntil([&] { return controller.Frames.size() + controller.BadFrames >= n; });
    }
    QString Status(const QString &dev)
    {
        // The index is looked up on each call because finished requests leave the list; a negative
        // one means the device has no request.
        const int i = device.p_hw_FindDevice(dev);
        return i < 0 ? QString() : devices::StateText(device.Request(i).Status);
    }
};

TEST(TurnStylerDevice, FramesCarryTheXorCheck)
{
    // Poll, door open (relay 3, mode 2, time 3), turnstile open (relay 1, mode 0), close.
    EXPECT_EQ(devices::XorCheckHex(QStringLiteral("$000900")), QStringLiteral("1D"));
    // The check is an XOR of the code of $, the address as a decimal number, the code of the
    // letter and the three digits as numbers. In hex: 24 ^ 01 ^ 44 ^ 3 ^ 2 ^ 3 = 63.
    EXPECT_EQ(devices::XorCheckHex(QStringLiteral("$01D323")), QStringLiteral("63"));
    EXPECT_EQ(devices::XorCheckHex(QStringLiteral("$02A103")), QStringLiteral("65"));
    // Address 12 enters as hex 0C, not as hex 12: 24 ^ 0C ^ 41 = 69, and the three zeros change
    // nothing.
    EXPECT_EQ(devices::XorCheckHex(QStringLiteral("$12A000")), QStringLiteral("69"));
    EXPECT_THROW(devices::XorCheckHex(QStringLiteral("$0xA000")), EConvertError);
    EXPECT_EQ(devices::StripReceivedCheck(QStringLiteral("$0009001D")), QStringLiteral("$000900"));
    // A wrong check, or a text too short to hold a frame before it, gives an empty result.
    EXPECT_FALSE(devices::StripReceivedCheck(QStringLiteral("$0009001E")));
    EXPECT_FALSE(devices::StripReceivedCheck(QStringLiteral("1D")));
    // The device and the controller's own reading of the rules agree.
    for (const char *frame : {"$000900", "$01D323", "$02A103", "$12A000", "$99Z999"})
        EXPECT_EQ(DoorControllerSim::FrameCheck(frame).value_or("none"), ToWire(devices::XorCheckHex(frame))) << frame;
    for (const char *packet : {"$01DR0012345678", "#07AHardReset", "$000900", "#12ARelay0101", "$05DG"})
        EXPECT_EQ(DoorControllerSim::PacketCheck(packet), ToWire(devices::ReceivedCheckHex(packet))) << packet;
}

TEST(TurnStylerDevice, PollFrameOnTheLine)
{
    DoorRig rig;
    rig.device.p_hw_CheckStatusAll();
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.peer.Received, QByteArray("$0009001D\r"));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("%Отправлено на порт% $0009001D\r")));
}

TEST(TurnStylerDevice, PassThroughTheDoor)
{
    DoorRig rig;
    // The notice puts 01D into the device list, which is why the card packet after it raises no
    // "Device not found" error.
    rig.Packet(QStringLiteral("#01DHardReset"));
    ASSERT_EQ(rig.device.DeviceList()->Count(), 1);
    EXPECT_EQ(rig.device.DeviceList()->Get(0), QStringLiteral("01D"));

    rig.Packet(QStringLiteral("$01DR00123456"));
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.controller.Frames, QStringList{QStringLiteral("$01D32363")});
    EXPECT_EQ(rig.controller.BadFrames, 0);
    EXPECT_EQ(rig.Status(QStringLiteral("01D")), QStringLiteral("OPEN"));
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("CHECK|01D|00123456|R|NEW")));
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("COME|01D|00123456|NEW|NEW")));
    EXPECT_EQ(rig.Asked, QStringList{QStringLiteral("0:NEW")});
    // The card shows masked in the log.
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("%Считано с порта% $01DR****3456")));

    rig.Packet(QStringLiteral("#01DRelay1000"));
    // 1500 ms stays below the 2000 ms after which an unanswered opening becomes NOANSWER.
    rig.clock.Advance(1500);
    EXPECT_EQ(rig.Status(QStringLiteral("01D")), QStringLiteral("OPEN"));
    rig.Packet(QStringLiteral("$01DP"));
    // The door's passage finishes at once; the next pass asks with index 2 and frees it.
    EXPECT_EQ(rig.Status(QStringLiteral("01D")), QStringLiteral("FINISH"));
    rig.clock.Advance(100);
    EXPECT_EQ(rig.device.RequestCount(), 0);
    EXPECT_EQ(rig.Asked.last(), QStringLiteral("2:FINISH"));
    rig.clock.Advance(100);
    EXPECT_FALSE(rig.device.StackRunning());
    EXPECT_TRUE(rig.texts.Errors.isEmpty()) << rig.texts.Errors.join(u'\n').toStdString();
}

TEST(TurnStylerDevice, SilentControllerIsNoAnswer)
{
    DoorRig rig;
    rig.Answers.remove(3);
    // 02A was not announced first, so an error is reported, yet the request is still opened.
    rig.Packet(QStringLiteral("$02AR77"));
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.controller.Frames, QStringList{QStringLiteral("$02A10365")});
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("[02] Device not found 02A")));
    rig.clock.Advance(1900);
    EXPECT_EQ(rig.Status(QStringLiteral("02A")), QStringLiteral("OPEN"));
    // 1900 + 100 reaches the 2000 ms limit. The same pass changes the status and asks with index
    // 3.
    rig.clock.Advance(100);
    EXPECT_EQ(rig.Status(QStringLiteral("02A")), QStringLiteral("NOANSWER"));
    EXPECT_EQ(rig.Asked.last(), QStringLiteral("3:NOANSWER"));
    // Undecided: asked again on every tick, until it answers 1.
    const qsizetype asked = rig.Asked.size();
    // Three passes of 100 ms put the question three more times.
    rig.clock.Advance(300);
    EXPECT_EQ(rig.Asked.size(), asked + 3);
    rig.Answers[3] = 1;
    rig.clock.Advance(100);
    EXPECT_EQ(rig.device.RequestCount(), 0);
}

TEST(TurnStylerDevice, RefusalClosesAndTurnstileTimesOut)
{
    DoorRig rig;
    rig.Answers[0] = 0;
    rig.Packet(QStringLiteral("$03AR5"));
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.controller.Frames.first().left(7), QStringLiteral("$03A000"));
    EXPECT_EQ(rig.device.RequestCount(), 0); // closed and freed in the same pass

    rig.Answers[0] = 1;
    rig.Packet(QStringLiteral("$03AR6"));
    rig.Packet(QStringLiteral("#03DRELAY"));
    rig.Packet(QStringLiteral("#03ARelay"));
    rig.Packet(QStringLiteral("$03AP"));
    // A turnstile's passage only moves the request to PROGRESS, where a door's goes straight to
    // FINISH.
    EXPECT_EQ(rig.Status(QStringLiteral("03A")), QStringLiteral("PROGRESS"));
    rig.Answers.remove(1);
    rig.clock.Advance(15900);
    EXPECT_EQ(rig.Status(QStringLiteral("03A")), QStringLiteral("PROGRESS"));
    // The clock stood still while the packets came in, so 15900 + 100 makes the request exactly
    // 16000 ms old.
    rig.clock.Advance(100);
    EXPECT_EQ(rig.Status(QStringLiteral("03A")), QStringLiteral("TIMEOUT"));
    rig.clock.Advance(100);
    EXPECT_EQ(rig.Asked.last(), QStringLiteral("1:TIMEOUT"));
}

TEST(TurnStylerDevice, ButtonOpensDoorsOnly)
{
    DoorRig rig;
    // Card requests now stay NEW, so what opens below is due to the button and input notices.
    rig.Answers.remove(0);
    rig.Packet(QStringLiteral("#04ABtn-Activ"));
    EXPECT_EQ(rig.device.RequestCount(), 0);
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("COME|04A|NOCARDNUMBER|Btn-Activ|Btn-Activ")));

    rig.Packet(QStringLiteral("#05DBtn-Activ"));
    // A button request is opened at the decision step whatever the handler says.
    ASSERT_TRUE(rig.WaitFrames(0));
    EXPECT_EQ(rig.Status(QStringLiteral("05D")), QStringLiteral("OPEN"));
    EXPECT_EQ(rig.device.Request(0).Cardnumber, QStringLiteral("-2-2-2-2-2"));

    rig.Packet(QStringLiteral("$06AR1"));
    EXPECT_EQ(rig.Status(QStringLiteral("06A")), QStringLiteral("NEW"));
    rig.Packet(QStringLiteral("#06AInG-Activ"));
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.Status(QStringLiteral("06A")), QStringLiteral("OPEN"));
    EXPECT_EQ(rig.controller.Frames.last().left(7), QStringLiteral("$06A103"));
}

TEST(TurnStylerDevice, BadCheckAndHandlerFaultsAreReported)
{
    DoorRig rig;
    rig.controller.Frames.clear();
    // Written straight to the line because the rig's Packet would go through the controller, and
    // this text needs its own wrong check at the end.
    rig.peer.Send(QByteArray("$07AR999900\r"));
    ASSERT_TRUE(WaitUntil([&] { return !rig.texts.Errors.isEmpty(); }));
    EXPECT_EQ(rig.texts.Errors.first(), QStringLiteral("[33] Bad CRC $07AR**9900"));
    EXPECT_EQ(rig.device.RequestCount(), 0);

    rig.device.OnCheckStatus = devices::TCheckStatusDevice::FromFunction([](TObject *, const Variant &, const Variant &, const Variant &, const Variant &,
                                  const Variant &) { throw Exception(QStringLiteral("status broke")); });
    rig.device.OnCheckSQL = devices::TCheckSQLDevice::FromFunction([](TObject *, const Variant &, const Variant &, const Variant &, devices::TPicture *,
                               const Variant &, Variant &) { throw Exception(QStringLiteral("db down")); });
    rig.Packet(QStringLiteral("$07AR1"));
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("[07] status broke")));
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("[05] db down")));
    // A decision handler that throws leaves the request undecided, as a missing answer does, and a
    // fault in the status handler does not keep the decision from being asked.
    EXPECT_EQ(rig.Status(QStringLiteral("07A")), QStringLiteral("NEW"));
}

TEST(TurnStylerDevice, ClosedPortWritesNothing)
{
    DoorRig rig;
    rig.port.Close();
    rig.device.p_hw_relay(QStringLiteral("01D"), QStringLiteral("1"), 1);
    EXPECT_EQ(rig.texts.Errors, QStringList{QStringLiteral("[04] Порт не открыт или не назначен")});
    // A frame that does not reach the port is not logged as sent.
    EXPECT_TRUE(rig.texts.Log.isEmpty());
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST(TurnStylerDevice, MonitorGetsLogAndFiveFieldStatus)
{
    DoorRig rig;
    rig.device.Monitor()->SetListenAddress(QStringLiteral("127.0.0.1"));
    // Port 0 lets the system choose a free one, read back through ListeningPort. Address and port
    // are set first because switching to server mode starts the listening.
    rig.device.SetPort(0);
    rig.device.SetRemoutDevice(TConState::velServer);
    ASSERT_TRUE(rig.device.Connected()) << rig.texts.Errors.join(u'\n').toStdString();
    QTcpSocket monitor;
    monitor.connectToHost(QHostAddress::LocalHost, rig.device.Monitor()->ListeningPort());
    // The device mirrors only to monitors it has taken in.
    ASSERT_TRUE(WaitUntil([&] { return rig.device.Monitor()->ConnectionCount() == 1; }));
    rig.Packet(QStringLiteral("#01DWait-Card"));
    QByteArray got;
    ASSERT_TRUE(WaitUntil([&] {
        // TCP may deliver the messages in pieces, so the blocks are gathered until the status
        // message begins.
        got += monitor.readAll();
        return got.contains("STATUS!COME");
    }));
    EXPECT_TRUE(got.contains("STATUS!COME!01D!NOCARDNUMBER!Wait-Card!Wait-Card&")) << got.toStdString();
    EXPECT_TRUE(got.contains(ToWire(QStringLiteral("LOG!%Считано с порта% #01DWait-Card&"))));

    // A poll a monitor sends (with its check) is written to the line.
    monitor.write("$0009001D");
    ASSERT_TRUE(rig.WaitFrames(1));
    EXPECT_EQ(rig.controller.Frames.last(), QStringLiteral("$0009001D"));
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST(TurnStylerDevice, AgesCountOnTheTimeOfDay)
{
    DoorRig rig;
    rig.Answers.remove(3);
    rig.clock.SetNow(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59, 500)));
    rig.Packet(QStringLiteral("$08AR1"));
    EXPECT_EQ(rig.Status(QStringLiteral("08A")), QStringLiteral("OPEN"));
    // Just after midnight the request looks a day old: its limits are reached at once.
    rig.clock.Advance(600);
    // Only the time of day is compared: 23:59:59.500 against 00:00:00.100 reads as 86399.4 s, far
    // past both the 2 s and the 16 s limit. Answer 1 then frees the request.
    EXPECT_EQ(rig.Asked.last(), QStringLiteral("1:TIMEOUT"));
    EXPECT_EQ(rig.device.RequestCount(), 0);
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST(TurnStylerDevice, ClientForwardsPacketsAndKeepsNoRequests)
{
    DoorRig rig;
    TServerSocket server;
    server.Address = QStringLiteral("127.0.0.1");
    server.Port = 0;
    server.Open();
    QByteArray forwarded;
    server.OnClientRead = [&](const QString &, const QByteArray &block) { forwarded += block; };
    rig.device.SetServer(QStringLiteral("127.0.0.1"));
    rig.device.SetPort(server.ListeningPort());
    rig.device.SetRemoutDevice(TConState::VelClient);
    ASSERT_TRUE(rig.device.Connected());
    ASSERT_TRUE(WaitUntil([&] { return !server.Connections().empty(); }));

    rig.Packet(QStringLiteral("$01DR42"));
    ASSERT_TRUE(WaitUntil([&] { return !forwarded.isEmpty(); }));
    // Forwarded with its check, so the server verifies it as if read from its line.
    EXPECT_EQ(forwarded, ToWire(QStringLiteral("$01DR42")) + DoorControllerSim::PacketCheck(ToWire(QStringLiteral("$01DR42"))));
    // In client mode the packet is passed on instead of being decided here, so no request is kept
    // and the stack does not run.
    EXPECT_EQ(rig.device.RequestCount(), 0);
    EXPECT_FALSE(rig.device.StackRunning());
}

} // namespace
} // namespace vel::test
