#include "PtyPeer.h"
#include "ScalesSim.h"
#include "devices/drivers/ScalesDevice.h"
#include <QThread>
#include <gtest/gtest.h>

namespace vel::test {
namespace {

using devices::TScalesDevice;

// Time that moves a little every time it is read, so a waiting GetWeight comes to its
// time limit without real waiting; timers come from a manual clock.
class SteppingClock : public Clock {
public:
    QDateTime Now() const override
    {
        if (Stepping)
            FManual.SetNow(FManual.Now().addMSecs(20));
        return FManual.Now();
    }
    std::unique_ptr<TClockTimer> NewTimer(int ms) override { return FManual.NewTimer(ms); }
    void Advance(qint64 ms) { FManual.Advance(ms); }
    bool Stepping = false;

private:
    mutable ManualClock FManual;
};

struct ScaleRig {
    PtyPeer peer;
    TComPort port;
    SteppingClock clock;
    TScalesDevice device{nullptr, &clock};
    ScaleSim scale;
    Texts texts;
    QList<int> Weights;

    explicit ScaleRig(int type) : scale(peer, type)
    {
        port.SetPort(peer.SlavePath());
        device.ScalesType = type;
        device.IDLang = 2;
        device.SetComPort(&port);
        texts.From(device);
        device.OnWeight = devices::TWeightEvent::FromFunction([this](TObject *, int w) { Weights << w; });
        if (type != 1) {
            EXPECT_TRUE(device.SetConnection(true)) << texts.Errors.join(u'\n').toStdString();
            return;
        }
        // A pseudo-terminal takes no parity: the line runs without it once the type's
        // settings are checked.
        device.SetUpComport();
        EXPECT_EQ(port.BaudRate, 4800);
        EXPECT_EQ(port.Parity, QSerialPort::EvenParity);
        port.Parity = QSerialPort::NoParity;
        port.Open();
    }
    int Wait()
    {
        clock.Stepping = true;
        const int w = device.GetWeight(false);
        clock.Stepping = false;
        return w;
    }
};

TEST(ScalesDevice, EveryTypeDecodesItsWeight)
{
    struct Case {
        int type;
        int weight;
        QList<QByteArray> requests;
    };
    const Case cases[] = {
        {1, 0x1234, {"D", "E"}},
        {2, 1250, {"\x05", "\x11"}},
        {3, 1250, {QByteArray("\0\0\x03", 3)}},
        {4, 1250, {QByteArray("\0\0\x03\0\0\0\0\0", 8)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ScaleRig rig(c.type);
        rig.scale.Weight = c.weight;
        EXPECT_EQ(rig.Wait(), c.weight);
        EXPECT_EQ(rig.scale.Requests, c.requests);
        EXPECT_EQ(rig.device.LastWeight(), c.weight);
        // Types 1 and 2 report through OnWeight; 3 and 4 store the weight directly.
        EXPECT_EQ(rig.Weights, c.type <= 2 ? QList<int>{c.weight} : QList<int>{});
        EXPECT_TRUE(rig.texts.Errors.isEmpty()) << rig.texts.Errors.join(u'\n').toStdString();
    }
}

TEST(ScalesDevice, CasFieldWithBlanksAndSmallReadings)
{
    ScaleRig rig(2);
    rig.scale.Field = "  1250";
    EXPECT_EQ(rig.Wait(), 1250);
    // A reading of 2 after GetWeight cleared the weight is ignored (less than 3 apart).
    rig.scale.Field = "000002";
    EXPECT_EQ(rig.Wait(), 0);

    ScaleRig tiger(3);
    tiger.scale.Weight = 2;
    EXPECT_EQ(tiger.Wait(), 2);
}

TEST(ScalesDevice, OverloadNegativeAndBadRepliesAreErrors)
{
    struct Case {
        int type;
        ScaleSim::Mode mode;
        QString error;
    };
    const Case cases[] = {
        {2, ScaleSim::Mode::Overload, QStringLiteral("[2] Scales are overvalue!")},
        {2, ScaleSim::Mode::Negative, QStringLiteral("[3] Weight <0!")},
        {2, ScaleSim::Mode::Garbage, QStringLiteral("[5] Bad reply of the scales!")},
        {3, ScaleSim::Mode::Garbage, QStringLiteral("[5] Bad reply of the scales!")},
        {4, ScaleSim::Mode::Garbage, QStringLiteral("[5] Bad reply of the scales!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString() + " type " + std::to_string(c.type));
        ScaleRig rig(c.type);
        rig.scale.mode = c.mode;
        EXPECT_EQ(rig.Wait(), 0);
        EXPECT_EQ(rig.texts.Errors, QStringList{c.error});
        EXPECT_TRUE(rig.Weights.isEmpty());
    }
}

TEST(ScalesDevice, SilentScaleIsReportedAndItsPortReset)
{
    {
        ScaleRig rig(1);
        rig.scale.mode = ScaleSim::Mode::Silent;
        EXPECT_EQ(rig.Wait(), 0);
        EXPECT_EQ(rig.scale.Requests, QList<QByteArray>{"D"});
    }
    // (A type-1 reset reopens the port with even parity, which a pseudo-terminal refuses.)
    for (int type : {2, 3, 4}) {
        SCOPED_TRACE(type);
        ScaleRig rig(type);
        rig.scale.mode = ScaleSim::Mode::Silent;
        // A waiting call gives up a little over 2 s after its request.
        EXPECT_EQ(rig.Wait(), 0);
        // Four late requests in a row: the fourth is reported, and every late one resets the port.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(rig.texts.Errors.isEmpty());
            rig.clock.Advance(3000);
            EXPECT_EQ(rig.device.GetWeight(true), 0);
        }
        EXPECT_EQ(rig.texts.Errors, QStringList{QStringLiteral("[4] Scales does not answer!")});
        EXPECT_EQ(rig.texts.Log.count(QStringLiteral("[07] Reset port ") + rig.port.Port()), 4);
        EXPECT_EQ(rig.device.MissCount(), 1);
        EXPECT_TRUE(rig.device.IsConnected());
    }
}

TEST(ScalesDevice, NoTypeOrNoPort)
{
    ScaleRig rig(0);
    EXPECT_EQ(rig.device.GetWeight(false), -1);
    Settle(20);
    EXPECT_TRUE(rig.scale.Requests.isEmpty());
    TScalesDevice bare;
    QStringList errors;
    bare.OnError = devices::TLogEvent::FromFunction([&](TObject *, const QString &s) { errors << s; });
    EXPECT_FALSE(bare.SetConnection(true));
    EXPECT_EQ(errors, QStringList{QStringLiteral("[1] Не найден компонент для чтения порта!")});
    bare.IDLang = 3;
    EXPECT_EQ(bare.GetMessage(0), QString());
    QStringList list;
    TScalesDevice::GetScalesList(list);
    EXPECT_EQ(list.size(), 5);
}

TEST(ScalesDevice, TimerAsksWithoutWaiting)
{
    ScaleRig rig(1);
    rig.scale.Weight = 700;
    rig.device.SetSendInterval(500);
    rig.clock.Advance(500);
    ASSERT_TRUE(WaitUntil([&] { return !rig.Weights.isEmpty(); }));
    EXPECT_EQ(rig.Weights, QList<int>{700});
}

} // namespace
} // namespace vel::test

namespace vel::test {
namespace {

TEST(ScalesDevice, NestedCallInsideTheWaitSendsNothing)
{
    ScaleRig rig(1);
    rig.scale.Weight = 900;
    QList<int> nested;
    // The log handler runs inside the waiting call, as a timer tick would.
    rig.device.OnLog = devices::TLogEvent::FromFunction([&](TObject *, const QString &) { nested << rig.device.GetWeight(false); });
    EXPECT_EQ(rig.Wait(), 900);
    EXPECT_EQ(nested, QList<int>{0});
    EXPECT_EQ(rig.scale.Requests, (QList<QByteArray>{"D", "E"}));
}

} // namespace
} // namespace vel::test
