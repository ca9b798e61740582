#include "DoorControllerSim.h"
#include "devices/drivers/SwitchDevice.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

using devices::TSwitchDevice;

// A switch device on a pseudo-terminal line with a relay controller at the far end;
// permissions come from Answers by decision index (missing: allowed).
struct SwitchRig : PtyLine {
    DoorControllerSim controller{peer};
    TSwitchDevice device{nullptr, &clock};
    Texts texts;
    QStringList Reports; // "NAME|Device|Relay|Status1|Status2"
    QStringList Asked;   // "index:device:relay"
    QHash<int, Variant> Answers;
    QString Wanted = QStringLiteral("OFF");

    SwitchRig()
    {
        port.Open();
        device.SetComPort(&port);
        texts.From(device);
        device.OnCheckStatus = devices::TCheckStatusSwitch::FromFunction([this](TObject *, const Variant &n, const Variant &d, const Variant &r,
                                      const Variant &s1, const Variant &s2, const Variant &) {
            Reports << QStringList{VarToStr(n), VarToStr(d), VarToStr(r), VarToStr(s1), VarToStr(s2)}.join(u'|');
        });
        device.OnCheckSQL = devices::TCheckSQL::FromFunction([this](TObject *, const Variant &d, const Variant &r, const Variant &, const Variant &,
                                   const Variant &index, Variant &result) {
            Asked << QStringLiteral("%1:%2:%3").arg(index.AsInteger()).arg(VarToStr(d), VarToStr(r));
            if (Answers.contains(index.AsInteger()))
                result = Answers.value(index.AsInteger());
        });
        device.OnNewItem = devices::TCheckEvent::FromFunction([this](TObject *, const Variant &, const Variant &, const Variant &, const Variant &,
                                  Variant &status) { status = Wanted; });
    }
    void Packet(const QString &packet)
    {
        const qsizetype before = texts.Log.size();
        peer.Send(ToWire(packet) + '\r');
        EXPECT_TRUE(WaitUntil([&] { return texts.Log.size() > before; })) << packet.toStdString();
    }
    devices::TRelayInfo &Relay(const QString &dev, const QString &relay)
    {
        return device.Record(device.p_hw_FindDevice(dev, relay));
    }
    // Frames the controller got, checks verified.
    QStringList Frames(qsizetype n)
    {
        EXPECT_TRUE(WaitUntil([&] { return controller.Frames.size() >= n; }));
        return controller.Frames;
    }
};

TEST(SwitchDevice, RelayNoticeSetsReportedStates)
{
    SwitchRig rig;
    rig.Packet(QStringLiteral("#01ARelay1010"));
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("COME|01A|NOCARDNUMBER|Relay1010|Relay1010")));
    // The pass after the notice asks each new relay what it should be (OFF here); relays
    // 8 and 6, reported on, are switched off, last record first.
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("STACK|01A|8|OFF|ON")));
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("STACK|01A|6|OFF|ON")));
    EXPECT_FALSE(rig.Reports.contains(QStringLiteral("STACK|01A|7|OFF|ON")));
    EXPECT_FALSE(rig.Reports.contains(QStringLiteral("STACK|01A|5|OFF|ON")));
    EXPECT_EQ(rig.Asked, (QStringList{QStringLiteral("1:01A:8"), QStringLiteral("1:01A:6")}));
    EXPECT_EQ(rig.Frames(2), (QStringList{QStringLiteral("$01A8006C"), QStringLiteral("$01A60062")}));
    EXPECT_EQ(rig.Relay("01A", "8").StatusDevice, QStringLiteral("OFF"));
    EXPECT_EQ(rig.Relay("01A", "8").Status, QStringLiteral("OFF"));
    // A short notice reads the missing relays as off.
    rig.Packet(QStringLiteral("#01Arelay1"));
    EXPECT_EQ(rig.Relay("01A", "8").StatusDevice, QStringLiteral("ON"));
    EXPECT_EQ(rig.Relay("01A", "7").StatusDevice, QStringLiteral("OFF"));
}

TEST(SwitchDevice, SwitchOnPacketPollsAndSwitches)
{
    SwitchRig rig;
    rig.Packet(QStringLiteral("$02AN3") + QStringLiteral("02.03.2026 12:05:00"));
    EXPECT_EQ(rig.Relay("02A", "3").Status, QStringLiteral("ON"));
    EXPECT_EQ(rig.Relay("02A", "3").EndTime, QDateTime(QDate(2026, 3, 2), QTime(12, 5, 0)));
    EXPECT_TRUE(rig.Reports.contains(QStringLiteral("COME|02A|3|N|ON")));
    // Its reported state is unknown: the pass polled the device (no CR).
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Pending.startsWith("$02A900"); }));
    EXPECT_EQ(rig.controller.Pending, QByteArray("$02A9006E"));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("%Отправлено на порт% $02A9006E")));

    // No answer for more than 2 s: not in line; the application is told and it goes off.
    rig.clock.Advance(3000);
    EXPECT_EQ(rig.Relay("02A", "3").StatusDevice, QStringLiteral("NOTINLINE"));
    rig.clock.Advance(3000);
    EXPECT_TRUE(rig.Asked.contains(QStringLiteral("3:02A:3")));
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("Device 02A does not working")));
    EXPECT_EQ(rig.Relay("02A", "3").Status, QStringLiteral("OFF"));
    EXPECT_EQ(rig.Relay("02A", "3").StatusDevice, QStringLiteral("OFF"));
}

TEST(SwitchDevice, WantedOnIsSwitchedOnAndOffAtItsEndTime)
{
    SwitchRig rig;
    rig.Wanted = QStringLiteral("ON");
    rig.Packet(QStringLiteral("#03ARelay0000"));
    // Every relay reported off and wanted on: switched, after permission 0.
    EXPECT_EQ(rig.Frames(4).size(), 4);
    EXPECT_TRUE(rig.Asked.contains(QStringLiteral("0:03A:5")));
    EXPECT_EQ(rig.controller.BadFrames, 0);

    // The controller reports relay 8 on; its end time (creation time) has passed.
    rig.Answers[2] = 0;
    rig.clock.Advance(1000);
    rig.Packet(QStringLiteral("#03ARelay1000"));
    rig.Asked.clear();
    rig.clock.Advance(3000);
    EXPECT_TRUE(rig.Asked.contains(QStringLiteral("2:03A:8")));
    // Refused: it stays on and is asked again one minute later, not before.
    EXPECT_EQ(rig.Relay("03A", "8").Status, QStringLiteral("ON"));
    const QDateTime retry = rig.Relay("03A", "8").EndTime;
    EXPECT_GT(retry, rig.clock.Now().addSecs(55));
    EXPECT_LE(retry, rig.clock.Now().addSecs(60));
    rig.Asked.clear();
    rig.clock.Advance(57000);
    EXPECT_FALSE(rig.Asked.contains(QStringLiteral("2:03A:8")));
    rig.Answers[2] = 1;
    rig.controller.Frames.clear();
    rig.clock.Advance(6000);
    EXPECT_TRUE(rig.Asked.contains(QStringLiteral("2:03A:8")));
    EXPECT_EQ(rig.Relay("03A", "8").Status, QStringLiteral("OFF"));
    EXPECT_TRUE(rig.Frames(1).contains(QStringLiteral("$03A8006E")));
}

TEST(SwitchDevice, CheckTimerAsksAgainAndPolls)
{
    SwitchRig rig;
    rig.Packet(QStringLiteral("#04ARelay0000"));
    EXPECT_EQ(rig.Relay("04A", "5").Status, QStringLiteral("OFF"));
    rig.controller.Frames.clear();
    rig.clock.Advance(30000);
    EXPECT_TRUE(rig.Frames(1).contains(QStringLiteral("$0009001D")));
    EXPECT_TRUE(rig.device.StackItemGetValue(0, QStringLiteral("Status")).IsNull());
    EXPECT_FALSE(rig.device.StackItemSetValue(0, QStringLiteral("Status"), QStringLiteral("ON")));
}

TEST(SwitchDevice, PermissionHandlerFaultRefuses)
{
    SwitchRig rig;
    rig.Wanted = QStringLiteral("ON");
    rig.device.OnCheckSQL = devices::TCheckSQL::FromFunction([](TObject *, const Variant &, const Variant &, const Variant &, const Variant &,
                               const Variant &, Variant &) { throw Exception(QStringLiteral("db down")); });
    rig.Packet(QStringLiteral("#05ARelay0000"));
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("db down")));
    EXPECT_EQ(rig.Relay("05A", "5").Status, QStringLiteral("OFF"));
    Settle(30);
    EXPECT_TRUE(rig.controller.Frames.isEmpty());
}

} // namespace
} // namespace vel::test
