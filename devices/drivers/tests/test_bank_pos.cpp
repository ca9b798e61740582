/*
 * Drives TBankPos over a pseudo-terminal and checks the bytes it returns, the steps it reports and
 * the texts it logs. PosRig connects the component to the slave side of the line, a hand-moved
 * clock and recording handlers, while its TerminalSim plays the terminal at the other end. A test
 * sets the rig's fields or the code lists, sends packets, takes the replies in order and then
 * compares the steps and texts. Time-outs are stepped with clock.Advance.
 */
#include "PtyPeer.h"
#include "devices/drivers/BankPos.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

using devices::TBankPos;

const char STX = 0x02, ETX = 0x03, EOT = 0x04, FS = 0x1C;

// An ICT220 terminal at the far end of the pseudo-terminal.
struct TerminalSim {
    PtyPeer &peer;
    TBankPos &pos;
    static QByteArray Packet(const QByteArray &data)
    {
        // The check covers the data and ETX but not the leading STX.
        const QByteArray body = data + ETX;
        return STX + body + char(TBankPos::StringLRC(body));
    }
    // Sends and waits until the component's port has read it all (the component reads
    // each block before Arrived counts it).
    void Send(const QByteArray &bytes)
    {
        // Both counters run over the whole test, so the wait is for the total sent so far and not
        // for this block alone.
        Sent += bytes.size();
        peer.Send(bytes);
        EXPECT_TRUE(WaitUntil([&] { return Arrived >= Sent; }));
    }
    qsizetype Sent = 0, Arrived = 0;
    // Waits for n bytes from the cash desk and takes them.
    QByteArray Take(qsizetype n)
    {
        // Waits for at least n bytes and leaves any further ones for the next Take. If they do not
        // come, the expectation fails and the result is shorter.
        EXPECT_TRUE(WaitUntil([&] { return peer.Received.size() >= n; })) << n;
        const QByteArray got = peer.Received.left(n);
        peer.Received.remove(0, n);
        return got;
    }
};

// The order of the members matters: pos keeps the address of clock, and terminal refers to peer
// and pos, so those are built before and destroyed after their users.
struct PosRig {
    PtyPeer peer;
    TComPort port;
    ManualClock clock;
    TBankPos pos{nullptr, &clock};
    TerminalSim terminal{peer, pos};
    Texts texts;
    QStringList Steps; // "STATUS|CardNo|Answer|DiscountType|Discount"
    // Steps not listed here are answered with false.
    QHash<QString, bool> Approve{{QStringLiteral("GET"), true}, {QStringLiteral("START"), true}};
    int Amount = 12345, Discount = 0;
    bool ApplyAmount = true;

    explicit PosRig(int type = 1)
    {
        port.SetPort(peer.SlavePath());
        pos.PosType = type;
        // With language 2 the component logs the English texts the tests compare.
        pos.IDLang = 2;
        pos.SetComPort(&port);
        // Attached after SetComPort, because Send relies on the component reading a block before
        // this count grows.
        port.AttachRawReader([this](const QByteArray &b) { terminal.Arrived += b.size(); });
        texts.From(pos);
        pos.OnRequestAmount = devices::TRequestAmount::FromFunction([this](TObject *, int &a, int &d, bool &apply) {
            // The fields are read at the time of the request, so a test can change them after the
            // rig is built.
            a = Amount;
            d = Discount;
            apply = ApplyAmount;
        });
        pos.OnRequestOperation = devices::TRequestOperation::FromFunction([this](TObject *, const QString &card, const QString &, const QString &,
                                        const QString &, const QString &answer, const QString &, bool &apply,
                                        const QString &status, const QString &dt, const QString &d) {
            Steps << QStringList{status, card, answer, dt, d}.join(u'|');
            apply = Approve.value(status, false);
        });
        EXPECT_TRUE(pos.SetConnection(true));
        EXPECT_EQ(texts.Log, QStringList{QStringLiteral("[8] Waiting card...")});
        // Drops the greeting, so a test finds only the texts it caused.
        texts.Log.clear();
    }
    void RequestAmount() { terminal.Send(TerminalSim::Packet("\x05")); }
};

const QByteArray CardRead = QByteArray("01=4111111111111111") + FS + "02=IVAN PETROV" + FS + "03=1" + FS + "10=2";
const QByteArray Answer000 = QByteArray("01=4111111111111111") + FS + "03=1" + FS + "06=000" + FS + "10=2";

TEST(BankPos, AmountPacketCarriesItsLrc)
{
    // The check is the XOR of the bytes after STX: "05=" gives 38, the digits 1 to 5 add 01 (the
    // zeros cancel out), ETX adds 03, and the result is 3A. The literals are split after \x02
    // because a hexadecimal escape would take the digits that follow into itself.
    EXPECT_EQ(TBankPos::AmountPacket(12345, 0), QByteArray("\x02" "05=000000012345\x03\x3A"));
    EXPECT_EQ(TBankPos::AmountPacket(12345, 500),
              QByteArray("\x02" "05=000000012345\x1C" "41=000000000500\x03") + char(TBankPos::StringLRC(
                  QByteArray("05=000000012345\x1C" "41=000000000500\x03"))));
    EXPECT_EQ(TBankPos::CutValue(Answer000, "06="), QByteArray("000"));
    // A field that is absent gives an empty value.
    EXPECT_EQ(TBankPos::CutValue(Answer000, "42="), QByteArray());
}

TEST(BankPos, CardPayment)
{
    PosRig rig;
    // The code lists are separated by semicolons. Answer 000 stands in the first and not in the
    // second, so only the OK step follows.
    rig.pos.CodeOk = QStringLiteral("000;001;");
    rig.pos.CodeError = QStringLiteral("05;");
    rig.RequestAmount();
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("\x06"));
    // 18 bytes: STX, "05=" with twelve digits, ETX and the check.
    EXPECT_EQ(rig.terminal.Take(18), QByteArray("\x02" "05=000000012345\x03\x3A"));
    EXPECT_EQ(rig.pos.Phase(), QStringLiteral("WAIT"));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("[4] Payment amount has been sent 12345")));

    rig.terminal.Send(TerminalSim::Packet(CardRead));
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("\x06"));
    rig.terminal.Send(TerminalSim::Packet(Answer000));
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("\x06"));
    EXPECT_EQ(rig.pos.Phase(), QStringLiteral("GET"));
    rig.terminal.Send(QByteArray(1, EOT));

    // By FINISH the card number and the answer code are blank again.
    EXPECT_EQ(rig.Steps, (QStringList{
                             QStringLiteral("WAIT||||0"),
                             QStringLiteral("WAIT||||0"),
                             QStringLiteral("START|4111111111111111||CT|0"),
                             QStringLiteral("GET|4111111111111111|000|CT|0"),
                             QStringLiteral("OK|4111111111111111|000|CT|0"),
                             QStringLiteral("FINISH||||0"),
                         }));
    // Card number and holder never reach the log in the clear.
    for (const QString &line : rig.texts.Log) {
        EXPECT_FALSE(line.contains(QStringLiteral("4111111111111111"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("PETROV"))) << line.toStdString();
    }
    // The card number keeps its last four digits, and the holder's name becomes as many stars as
    // it has characters.
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("[-17]") + QString::fromLatin1(TerminalSim::Packet(CardRead))
                                           .replace(QStringLiteral("4111111111111111"), QStringLiteral("************1111"))
                                           .replace(QStringLiteral("IVAN PETROV"), QStringLiteral("***********"))));
    rig.clock.Advance(5000);
    EXPECT_EQ(rig.Steps.size(), 6); // no time-out once the answer came
}

TEST(BankPos, WrongLrcIsRefused)
{
    PosRig rig;
    QByteArray bad = TerminalSim::Packet(CardRead);
    // One flipped bit in the check byte leaves the data itself intact, so the refusal can come
    // only from the check.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
    rig.terminal.Send(bad);
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("!"));
    EXPECT_TRUE(rig.Steps.isEmpty());
    EXPECT_TRUE(rig.texts.Log.isEmpty());
}

TEST(BankPos, CodeInBothListsIsOkThenError)
{
    PosRig rig(2);
    rig.pos.CodeOk = QStringLiteral("000;");
    rig.pos.CodeError = QStringLiteral("12;000;");
    // The answer comes without an amount request or card packet before it. For type 2, field 40 is
    // reported as the discount and 41 as its type; the type 3 test below has them in 41 and 42.
    rig.terminal.Send(TerminalSim::Packet(Answer000 + FS + "40=50" + FS + "41=P"));
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("\x06"));
    EXPECT_EQ(rig.Steps, (QStringList{QStringLiteral("GET|4111111111111111|000|P|50"),
                                      QStringLiteral("OK|4111111111111111|000|P|50"),
                                      QStringLiteral("ERROR|4111111111111111|000|P|50")}));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("[7] Confirmed")));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("[6] Error")));
}

TEST(BankPos, NoAnswerTimesOut)
{
    PosRig rig;
    rig.RequestAmount();
    // Takes the acknowledgement and the 18-byte amount packet.
    rig.terminal.Take(19);
    rig.clock.Advance(1000);
    // More than 0 whole seconds after the amount: at the tick one to two seconds later.
    rig.clock.Advance(1000);
    EXPECT_EQ(rig.Steps.last(), QStringLiteral("TIMEOUT||||0"));
    EXPECT_TRUE(rig.pos.Phase().isEmpty());
    // The phase was cleared by the time-out, so further ticks must not report it again.
    rig.clock.Advance(5000);
    EXPECT_EQ(rig.Steps.count(QStringLiteral("TIMEOUT||||0")), 1);
}

TEST(BankPos, RefusalsAnswerWithBang)
{
    PosRig rig(3);
    rig.ApplyAmount = false;
    rig.RequestAmount();
    // The request itself is acknowledged first; the bang follows because the amount handler left
    // apply false.
    EXPECT_EQ(rig.terminal.Take(2), QByteArray("\x06!"));
    EXPECT_EQ(rig.Steps.last(), QStringLiteral("CANCEL_1||||"));
    EXPECT_TRUE(rig.texts.Log.contains(QStringLiteral("[3] Canceling operation...")));

    rig.Approve[QStringLiteral("START")] = false;
    rig.terminal.Send(TerminalSim::Packet(CardRead + FS + "41=7" + FS + "42=D"));
    // A refused card packet gets the bang alone, with no acknowledgement before it.
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("!"));
    EXPECT_EQ(rig.Steps.last(), QStringLiteral("CANCEL_3|4111111111111111||D|7"));

    // A handler that fails approves nothing.
    rig.pos.OnRequestOperation = devices::TRequestOperation::FromFunction([](TObject *, const QString &, const QString &, const QString &, const QString &,
                                    const QString &, const QString &, bool &, const QString &, const QString &,
                                    const QString &) { throw Exception(QStringLiteral("handler broke")); });
    // The rig's own handler would have approved this answer, so the bang comes from the exception,
    // whose text arrives through OnError.
    rig.terminal.Send(TerminalSim::Packet(Answer000));
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("!"));
    EXPECT_TRUE(rig.texts.Errors.contains(QStringLiteral("handler broke")));
}

TEST(BankPos, DiscountGoesOutWithTheAmount)
{
    PosRig rig;
    rig.Discount = 500;
    rig.RequestAmount();
    EXPECT_EQ(rig.terminal.Take(1), QByteArray("\x06"));
    // 34 bytes: STX, two fields of 15 with FS between them, ETX and the check.
    EXPECT_EQ(rig.terminal.Take(34), TBankPos::AmountPacket(12345, 500));
}

TEST(BankPos, TypeZeroIgnoresTheTerminal)
{
    PosRig rig(0);
    rig.RequestAmount();
    // Gives a late reply time to arrive; without the wait the empty buffer would prove little.
    Settle(20);
    EXPECT_TRUE(rig.peer.Received.isEmpty());
    EXPECT_TRUE(rig.Steps.isEmpty());
    QStringList list;
    TBankPos::GetPosList(list);
    EXPECT_EQ(list.size(), 4);
    // A language without texts gives an empty message.
    rig.pos.IDLang = 7;
    EXPECT_EQ(rig.pos.GetMessage(1), QString());
}

} // namespace
} // namespace vel::test
