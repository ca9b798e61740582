// The turnstile driver and its request state machine, driven by a controller simulator
// on a pseudo-terminal, with an injected clock and a stub pass decision.
#include "TestSupport.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;
using sim::WaitUntil;

namespace {

const QString Card = QStringLiteral("0012345678");

// Card's request keeps Status through Ms of silence, times out on the next pass of the
// timer and is gone, reported, on the one after.
void ExpectTimeoutAfter(DriverRig &Rig, const QString &Status, int Ms)
{
    Rig.clock.Advance(Ms);
    EXPECT_EQ(Rig.driver.Request(0).Status, Status);
    Rig.Tick();
    EXPECT_EQ(Rig.driver.Request(0).Status, "TIMEOUT");
    Rig.Tick();
    EXPECT_EQ(Rig.driver.RequestCount(), 0);
    EXPECT_EQ(Rig.Asked.last(), "1:TIMEOUT:" + Card);
}

} // namespace

TEST(TurnstileCourses, AllowedAndWalkedThrough)
{
    DriverRig rig;
    rig.KnowDisplay("001A");
    rig.Mess = QStringLiteral("|Проход|разрешен|||");
    rig.Line("$001ARQ" + Card);
    // The decision runs at once: display text, then GO.
    ASSERT_EQ(rig.Asked, QStringList{"0:NEW:" + Card});
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; }));
    EXPECT_EQ(rig.controller.Commands("001A").first(), "CS");
    EXPECT_EQ(rig.controller.Display("001A")[0].trimmed(), "Проход");
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "разрешен");
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    EXPECT_EQ(rig.driver.Request(0).CRC, Crc8Hex(AppendCrc8("$001AGO")));

    rig.Line("$001APR");
    EXPECT_EQ(rig.driver.Request(0).Status, "PROGRESSSTART");
    rig.Tick();
    EXPECT_EQ(rig.driver.Request(0).Status, "PROGRESS");
    rig.Line("$001AGR");
    EXPECT_EQ(rig.driver.Request(0).Status, "FINISH");
    rig.Tick();
    EXPECT_EQ(rig.driver.RequestCount(), 0);
    EXPECT_EQ(rig.Asked, (QStringList{"0:NEW:" + Card, "5:PROGRESSSTART:" + Card, "2:FINISH:" + Card}));
    EXPECT_EQ(rig.ReportsNamed("CHECK"), QStringList{"CHECK|0.0.0.0|001A|T|" + Card + "|RQ|NEW"});
    EXPECT_EQ(rig.ReportsNamed("COME").first(), "COME|0.0.0.0|001A|T|" + Card + "|NEW|NEW");
    EXPECT_TRUE(rig.Logs.contains("%Отправлено на порт% GO0.0.0.0:001A|Проход|разрешен|||"));
    // The timer stops on the first pass that finds the list empty.
    EXPECT_TRUE(rig.driver.StackRunning());
    rig.Tick();
    EXPECT_FALSE(rig.driver.StackRunning());
    EXPECT_EQ(rig.controller.BadFrames, 0);
}

TEST(TurnstileCourses, AllowedButNobodyWalked)
{
    DriverRig rig;
    rig.Line("$001ARQ" + Card);
    ASSERT_EQ(rig.driver.Request(0).Status, "OPEN");
    ExpectTimeoutAfter(rig, "OPEN", 7990); // 7 s is not more than TimeOut + 2

    // FK: the controller says the time ran out.
    rig.Line("$002ARQ" + Card);
    rig.Line("$002AFK");
    EXPECT_EQ(rig.driver.Request(0).Status, "TIMEOUT");
    EXPECT_EQ(rig.LastStatus("COME"), "TIMEOUT");
}

TEST(TurnstileCourses, Refused)
{
    DriverRig rig;
    rig.KnowDisplay("001A");
    rig.Answers[0] = 0;
    rig.Mess = QStringLiteral("|Нет|средств|||");
    rig.Line("$001ARQ" + Card);
    EXPECT_EQ(rig.driver.Request(0).Status, "CLOSE");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "PH") == 1; }));
    EXPECT_EQ(rig.controller.Count("001A", "GO"), 0);
    EXPECT_EQ(rig.controller.Display("001A")[1].trimmed(), "средств");
    rig.Tick();
    EXPECT_EQ(rig.driver.RequestCount(), 0);
    EXPECT_EQ(rig.Asked.size(), 1);
}

TEST(TurnstileCourses, InformationTerminal)
{
    DriverRig rig;
    rig.KnowDisplay("003I", "N16x2");
    rig.Mess = QStringLiteral("|Ваш баланс|125.50|||");
    rig.Line("$003IRQ" + Card);
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    ASSERT_TRUE(WaitUntil([&] { return !rig.controller.Display("003I")[1].isEmpty(); }));
    EXPECT_EQ(rig.controller.Display("003I")[0], "   Ваш баланс   ");
    EXPECT_EQ(rig.controller.Display("003I")[1], "     125.50     ");
    rig.Tick();
    EXPECT_EQ(rig.driver.Request(0).Status, "NOANSWER");
    rig.Tick();
    EXPECT_EQ(rig.driver.RequestCount(), 0);
    EXPECT_EQ(rig.Asked, (QStringList{"0:NEW:" + Card, "3:NOANSWER:" + Card}));
    EXPECT_EQ(rig.controller.Count("003I", "GO"), 0);
}

TEST(TurnstileCourses, OpenedByHandAtTheDesk)
{
    for (const int answer : {1, 0}) {
        DriverRig rig;
        rig.Answers[0] = answer;
        rig.driver.p_hw_manual(SerialLineIP, "001A", {});
        EXPECT_EQ(rig.Asked, QStringList{"0:NEW:" + HandOpenCard});
        if (answer == 0) {
            EXPECT_EQ(rig.driver.Request(0).Status, "CLOSE");
            EXPECT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "PH") == 1; }));
            continue;
        }
        EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
        ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; }));
        // Even long after its time limit a placeholder becomes FINISH.
        rig.clock.AdvanceSeconds(30);
        EXPECT_EQ(rig.driver.RequestCount(), 0);
        EXPECT_EQ(rig.Asked.last(), "2:FINISH:" + HandOpenCard);
    }
}

TEST(TurnstileCourses, ControllerButton)
{
    DriverRig rig;
    rig.Line("#001ABT");
    ASSERT_EQ(rig.driver.RequestCount(), 1);
    EXPECT_EQ(rig.driver.Request(0).CardNumber, ButtonCard);
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    rig.Tick();
    EXPECT_EQ(rig.driver.Request(0).Status, "FINISH");
    rig.Tick();
    EXPECT_EQ(rig.driver.RequestCount(), 0);
    // The controller opened by itself: no GO goes out.
    rig.connector.SendCommand("SD0.0.0.0:001A");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "SDG") == 1; }));
    EXPECT_EQ(rig.controller.Count("001A", "GO"), 0);
    EXPECT_EQ(rig.LastStatus("COME"), "BTPH");
}

TEST(TurnstileCourses, PassageThatNeverEnds)
{
    DriverRig rig;
    rig.Line("$001ARQ" + Card);
    rig.Line("$001APR");
    rig.Tick();
    EXPECT_EQ(rig.driver.Request(0).Status, "PROGRESS");
    ExpectTimeoutAfter(rig, "PROGRESS", 15980); // 15 s is not more than TimeOut + 10
}

// ---- edge cases of the driver ----

TEST(TurnstileDriver, SecondCardAtABusyDeviceCreatesNothing)
{
    DriverRig rig;
    rig.Line("$001ARQ" + Card);
    rig.Reports.clear();
    rig.Line("$001ARQ0099999999");
    EXPECT_EQ(rig.driver.RequestCount(), 1);
    EXPECT_EQ(rig.Reports.first(), "CHECK|0.0.0.0|001A|T|0099999999|RQ|OPEN");
    EXPECT_EQ(rig.ReportsNamed("COME").first(), "COME|0.0.0.0|001A|T|0099999999|OPEN|OPEN");
}

TEST(TurnstileDriver, DoorsCrossingsAndButtons)
{
    DriverRig rig;
    // A door request, made through the relay lookup, finishes on PR.
    EXPECT_EQ(rig.driver.p_hw_FindDeviceByRelay(SerialLineIP, "007A", "D", "R1"), 0);
    EXPECT_EQ(rig.driver.p_hw_FindDeviceByRelay(SerialLineIP, "007A", "D", "R1"), 0);
    EXPECT_TRUE(rig.Reports.isEmpty());
    rig.Line("$007APR");
    EXPECT_EQ(rig.ReportsNamed("COME"), QStringList{"COME|0.0.0.0|007A|D|R1|FINISH|FINISH"});
    EXPECT_EQ(rig.Asked, QStringList{"2:FINISH:R1"});
    EXPECT_EQ(rig.driver.RequestCount(), 0);

    // With nothing pending at the address a crossing raises the alarm.
    rig.Reports.clear();
    rig.Line("#002AGO");
    EXPECT_EQ(rig.Reports, (QStringList{"STACK|0.0.0.0|002A|T||CROSS|CROSS", "COME|0.0.0.0|002A|T|NOCARDNUMBER|CROSS|CROSS"}));
    EXPECT_TRUE(WaitUntil([&] { return rig.controller.Count("002A", "RL320N") == 1; }));

    // With a request of the same address pending it is only reported.
    rig.Line("$003ARQ" + Card);
    rig.Reports.clear();
    rig.Line("#002AGO");
    EXPECT_EQ(rig.Reports, QStringList{"COME|0.0.0.0|002A|T|NOCARDNUMBER|CROSS|CROSS"});

    // BTPH on an OPEN request changes nothing but the report.
    rig.Line("#003ABT");
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    EXPECT_EQ(rig.driver.RequestCount(), 1);
    EXPECT_EQ(rig.LastStatus("COME"), "BTPH");
    // PR, GR and FK of a device without a request do nothing.
    rig.Reports.clear();
    rig.Line("$004APR");
    rig.Line("$004AGR");
    rig.Line("$004AFK");
    EXPECT_TRUE(rig.Reports.isEmpty());
}

TEST(TurnstileDriver, ButtonOnANewRequestOpensIt)
{
    DriverRig rig;
    rig.Answers.remove(0); // the decision is never given: the request stays NEW until BTPH
    rig.driver.p_hw_CheckStatus(SerialLineIP, "001A", "T", Card, "RQ");
    rig.Line("#001ABT");
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    EXPECT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; }));
}

TEST(TurnstileDriver, TwoAddressesWithOneDeviceAddressShareARequest)
{
    ManualClock clock;
    NetLink link;
    TTurnStylerDeviceD24 driver(nullptr, &link.clock);
    driver.SetConnector(&link.connector);
    driver.OnCheckSQL = [](QObject *, auto &&...) {};
    auto a = link.Controller("127.0.0.2");
    auto b = link.Controller("127.0.0.3");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 2; }));
    a->Card("001A", Card);
    ASSERT_TRUE(WaitUntil([&] { return driver.RequestCount() == 1; }));
    b->Card("001A", "0055555555");
    ASSERT_TRUE(WaitUntil([&] { return b->TestFrames >= 2; }));
    EXPECT_EQ(driver.RequestCount(), 1);
    EXPECT_EQ(driver.Request(0).IP, "127.0.0.2");
}

TEST(TurnstileStateMachine, DecisionsThatGoWrong)
{
    {
        // No handler: NOANSWER, then freed (index 3 answers 1 by default).
        DriverRig rig;
        rig.driver.OnCheckSQL = nullptr;
        rig.Line("$001ARQ" + Card);
        EXPECT_EQ(rig.driver.Request(0).Status, "NOANSWER");
        rig.Tick();
        EXPECT_EQ(rig.driver.RequestCount(), 0);
    }
    {
        // A failing handler: "[05] ", and index 0 keeps -1.
        DriverRig rig;
        rig.DuringDecision = [](int) { throw EConvertError("bad card"); };
        rig.Line("$001ARQ" + Card);
        EXPECT_EQ(rig.Errors, QStringList{"[05] bad card"});
        EXPECT_EQ(rig.driver.Request(0).Status, "NOANSWER");
    }
    {
        // A result that is no number is a failure of the handler.
        DriverRig rig;
        rig.Answers[0] = QStringLiteral("yes");
        rig.Line("$001ARQ" + Card);
        ASSERT_EQ(rig.Errors.size(), 1);
        EXPECT_TRUE(rig.Errors[0].startsWith("[05] "));
    }
    {
        // FINISH answered with 0 becomes NOANSWER and is asked again with 3.
        DriverRig rig;
        rig.Answers[2] = 0;
        rig.Line("$001ARQ" + Card);
        rig.Line("$001AGR");
        rig.Tick();
        EXPECT_EQ(rig.driver.Request(0).Status, "NOANSWER");
        rig.Tick();
        EXPECT_EQ(rig.driver.RequestCount(), 0);
        EXPECT_EQ(rig.Asked.mid(1), (QStringList{"2:FINISH:" + Card, "3:NOANSWER:" + Card}));
    }
    {
        // A failing status handler is reported and the driver goes on.
        DriverRig rig;
        rig.driver.OnCheckStatus = [](QObject *, auto &&...) { throw Exception("panel gone"); };
        rig.Line("$001ARQ" + Card);
        EXPECT_TRUE(rig.Errors.contains("[07] panel gone"));
        EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    }
}

TEST(TurnstileStateMachine, OneFreePerPass)
{
    DriverRig rig;
    rig.Answers[0] = 0;
    for (const QString dev : {"001A", "002A", "003A"})
        rig.driver.p_hw_CheckStatus(SerialLineIP, dev, "T", Card, "RQ");
    rig.driver.p_hw_CallStackArray(); // all three refused in one pass
    EXPECT_EQ(rig.driver.Request(2).Status, "CLOSE");
    for (int left : {2, 1, 0}) {
        rig.driver.p_hw_CallStackArray();
        EXPECT_EQ(rig.driver.RequestCount(), left);
    }
}

TEST(TurnstileStateMachine, BusyPassDoesNothing)
{
    DriverRig rig;
    int nested = 0;
    rig.DuringDecision = [&](int index) {
        if (index == 0 && nested++ == 0)
            rig.driver.p_hw_CallStackArray(); // as from a handler that pumps messages
    };
    rig.Line("$001ARQ" + Card);
    EXPECT_EQ(rig.Asked.size(), 1);
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
}

TEST(TurnstileStateMachine, UnconfirmedCommandsAreRepeated)
{
    DriverRig rig;
    rig.driver.CheckET = true;
    rig.Line("$001ARQ" + Card);
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 1; }));
    rig.clock.Advance(1990); // not more than 1 whole second yet: no repetition
    rig.controller.Frames.clear();
    rig.connector.SendCommand("SD0.0.0.0:001A");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "SDG") == 1; }));
    EXPECT_EQ(rig.controller.Count("001A", "GO"), 0);
    rig.Tick(3); // from the second second on, every pass
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "GO") == 3; }));
    const int sent = 3;

    // The controller confirms with the CRC it was given: repetition stops.
    rig.Line("$001AET" + rig.driver.Request(0).CRC);
    EXPECT_TRUE(rig.driver.Request(0).Finish);
    EXPECT_TRUE(rig.driver.Request(0).Command.isEmpty());
    rig.Tick(5);
    rig.connector.SendCommand("SD0.0.0.0:001A");
    ASSERT_TRUE(WaitUntil([&] { return rig.controller.Count("001A", "SDG") == 2; }));
    EXPECT_EQ(rig.controller.Count("001A", "GO"), sent);

    // A wrong echo confirms nothing.
    rig.Line("$002ARQ" + Card);
    rig.Line("$002AETZZ");
    EXPECT_FALSE(rig.driver.Request(1).Finish);
}

TEST(TurnstileStateMachine, SimulatorConfirmsAndGateFinishes)
{
    DriverRig rig;
    rig.driver.CheckET = true;
    rig.controller.ConfirmCommands = true;
    rig.Line("$002GRQ" + Card);
    ASSERT_TRUE(WaitUntil([&] { return rig.driver.Request(0).Finish; }));
    rig.Tick();
    EXPECT_EQ(rig.driver.Request(0).Status, "NOANSWER");
}

TEST(TurnstileStateMachine, RequestAcrossMidnightKeepsItsAge)
{
    DriverRig rig;
    rig.clock.SetNow(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 58)));
    rig.Line("$001ARQ" + Card);
    rig.clock.AdvanceSeconds(4);
    EXPECT_EQ(rig.driver.Request(0).Status, "OPEN");
    rig.clock.AdvanceSeconds(4);
    EXPECT_EQ(rig.driver.Request(0).Status, "TIMEOUT");
}

TEST(TurnstileDriver, PortNotOpen)
{
    ManualClock clock;
    TDeviceConnector connector(nullptr, &clock);
    TTurnStylerDeviceD24 driver(nullptr, &clock);
    QStringList errors;
    driver.OnError = [&](QObject *, const QString &s) { errors << s; };
    driver.OnCheckSQL = [](QObject *, auto &&...) {};
    driver.SetConnector(&connector);
    driver.p_hw_CheckStatus("1.2.3.4", "001A", "T", Card, "RQ");
    EXPECT_TRUE(driver.p_hw_SendComCommand(0, 1));
    EXPECT_TRUE(driver.p_hw_relay("1.2.3.4", "001A", "1", 1));
    EXPECT_EQ(errors, QStringList(2, "[04] Порт не открыт или не назначен"));
    EXPECT_TRUE(driver.Request(0).Command.isEmpty());
    EXPECT_THROW(driver.Request(5), EListError);
}

// A request for a controller that no command can reach (a hand-opening at a gate whose
// controller never connected, or with no link open) is an error: nothing is decided, so
// nothing is recorded as opened, and no request waits.
TEST(TurnstileDriver, RequestForAControllerNotConnectedIsAnError)
{
    NetLink link;
    TTurnStylerDeviceD24 driver(nullptr, &link.clock);
    QStringList errors, asked;
    driver.OnError = [&](QObject *, const QString &s) { errors << s; };
    driver.OnCheckSQL = [&](QObject *, const QVariant &, const QVariant &device, const QVariant &, const QVariant &card,
                            const QVariant &, TRequestPicture *, const QVariant &index, QVariant &, QVariant &result) {
        asked << index.toString() + u':' + device.toString() + u':' + card.toString();
        result = 1;
    };
    driver.SetConnector(&link.connector);

    driver.p_hw_manual("127.0.0.5", "002G", {});
    EXPECT_EQ(errors, QStringList{"[04] Контроллер 127.0.0.5:002G не подключен"});
    EXPECT_EQ(driver.RequestCount(), 0);
    EXPECT_TRUE(asked.isEmpty());

    // Once that controller is connected the same hand-opening is decided and sent.
    const auto gate = link.Controller("127.0.0.5");
    ASSERT_TRUE(WaitUntil([&] { return link.server.ClientCount() == 1; }));
    driver.p_hw_manual("127.0.0.5", "002G", {});
    EXPECT_EQ(asked, QStringList{"0:002G:" + HandOpenCard});
    EXPECT_TRUE(WaitUntil([&] { return gate->Count("002G", "GO") == 1; }));

    // With no link at all the port is what fails.
    link.clock.AdvanceSeconds(5);
    ASSERT_EQ(driver.RequestCount(), 0);
    errors.clear();
    asked.clear();
    link.connector.SetConnectorType(TConnectorType::velEmpty);
    driver.p_hw_manual("127.0.0.5", "003G", {});
    EXPECT_EQ(errors, QStringList{"[04] Порт не открыт или не назначен"});
    EXPECT_TRUE(asked.isEmpty());
}

TEST(TurnstileDriver, PingSupervision)
{
    DriverRig rig;
    rig.Line("$001APING");
    EXPECT_EQ(rig.ReportsNamed("STACK"), QStringList{"STACK|0.0.0.0|001A|T||PING|PING"});
    const auto noping = [&] { return rig.Reports.filter("NOPING").size(); };
    rig.clock.AdvanceSeconds(15);
    EXPECT_EQ(noping(), 0);
    rig.clock.AdvanceSeconds(2); // 16 s quiet at the 16 s tick
    EXPECT_EQ(noping(), 1);
    rig.clock.AdvanceSeconds(4);
    EXPECT_EQ(noping(), 3);
    // Any line of the device counts as life.
    rig.Line("$001ARQ" + Card);
    rig.clock.AdvanceSeconds(10);
    EXPECT_EQ(noping(), 3);

    // Ages are on the time of day: a ping before midnight reads as long ago after it.
    rig.clock.SetNow(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)));
    rig.Line("$001APING");
    rig.clock.AdvanceSeconds(3);
    EXPECT_EQ(noping(), 4);
}

TEST(TurnstileStateMachine, StatesSetByHand)
{
    DriverRig rig;
    rig.Line("$001ARQ" + Card);
    rig.Line("$002ARQ" + Card);
    rig.driver.p_hw_manual(SerialLineIP, "001A", "CRC-ERROR");
    rig.driver.p_hw_manual(SerialLineIP, "002A", "PAUSED");
    rig.Answers[3] = 0;
    rig.Reports.clear();
    rig.Tick(3);
    // CRC-ERROR is asked with 3 and stays until the answer is 1; an unknown state is left alone.
    EXPECT_EQ(rig.Asked.filter("3:CRC-ERROR").size(), 3);
    EXPECT_TRUE(rig.Reports.filter("PAUSED").isEmpty());
    rig.Answers[3] = 1;
    rig.Tick();
    ASSERT_EQ(rig.driver.RequestCount(), 1);
    EXPECT_EQ(rig.driver.Request(0).Status, "PAUSED");
    rig.clock.AdvanceSeconds(60);
    EXPECT_EQ(rig.driver.RequestCount(), 1);
}
