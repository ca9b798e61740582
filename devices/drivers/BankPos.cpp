// TBankPos: the bank card terminal's dialogue, each message acknowledged or refused, the amount
// sent and every step reported.
#include "devices/drivers/BankPos.h"
#include "platform/vcl/Boundary.h"
#include "devices/drivers/DeviceLine.h"
#include "platform/rtl/SysUtils.h"
#include "turnstile/link/ControllerLine.h"

namespace vel::devices {

namespace {
// Runs a payment dialogue in which the terminal speaks first and each message gets an answer. Port
// bytes enter through DataArrived, FPacket cuts them by the rules of SetRules, and HandlePacket
// checks each packet, tells its kind by the field tags in it, asks the application and answers
// through Send. FPhase is WAIT from the sent amount until a result or a timeout, and only then
// does the timer act. Packets are handled only while PosType is 1 to 3.
const char STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, FS = 0x1C;
const QByteArray Refusal("!");

// Indexed by IDLang, then by message code. Codes count from 0 while the bracketed numbers count
// from 1, so GetMessage(3) gives the text marked [4]. A new text must take the same place in all
// three lists.
const TLanguageTexts Texts = {{
    {QStringLiteral("[1] Не найден компонент для чтения порта!"), QStringLiteral("[2] Запрос суммы платежа от терминала..."),
     QStringLiteral("[3] Отмена операции..."), QStringLiteral("[4] Отправлена сумма платежа "),
     QStringLiteral("[5] Ожидание ответа..."), QStringLiteral("[6] Ошибка"), QStringLiteral("[7] Подтверджено"),
     QStringLiteral("[8] Ожидание карты...")},
    {QStringLiteral("[1] Не знайдено компонент для обробки порта!"), QStringLiteral("[2] Запит на суму платежу від терминалу..."),
     QStringLiteral("[3] Скасування операції..."), QStringLiteral("[4] Відправлена сума платежу "),
     QStringLiteral("[5] Очікування відповіді..."), QStringLiteral("[6] Помилка"), QStringLiteral("[7] Підтверджено"),
     QStringLiteral("[8] Очікування картки...")},
    {QStringLiteral("[1] Com port not found!"), QStringLiteral("[2] Request for payment is coming..."),
     QStringLiteral("[3] Canceling operation..."), QStringLiteral("[4] Payment amount has been sent "),
     QStringLiteral("[5] Waiting answer..."), QStringLiteral("[6] Error"), QStringLiteral("[7] Confirmed"),
     QStringLiteral("[8] Waiting card...")},
}};

// Pads but does not cut: 1500 gives 000000001500, and a number of more than 12 digits stays
// longer. Zeros would go in front of a minus sign, so HandlePacket turns negative amounts away
// first.
QByteArray Digits12(qint64 v)
{
    return QByteArray::number(v).rightJustified(12, '0');
}
} // namespace

VEL_PUBLISHED(TBankPos)
{
    p.Property("IDLang", &TBankPos::IDLang).Default(0);
    p.Property("PosType", &TBankPos::PosType).Default(0);
    p.Property("ComPort", &TBankPos::ComPort, &TBankPos::SetComPort);
    p.Property("TimeOut", &TBankPos::TimeOut).Default(0);
    p.Event<TLogEvent>("OnLog", &TBankPos::OnLog);
    p.Event<TLogEvent>("OnError", &TBankPos::OnError);
    p.Event<TRequestOperation>("OnRequestOperation", &TBankPos::OnRequestOperation);
    p.Event<TRequestAmount>("OnRequestAmount", &TBankPos::OnRequestAmount);
    p.Property("CodeError", &TBankPos::CodeError);
    p.Property("CodeOk", &TBankPos::CodeOk);
}

// FClock is a reference, so a clock passed in must outlive the component. While designing, FPacket
// and FTimer stay null and the methods that can run then have to check for it.
TBankPos::TBankPos(TComponent *owner, Clock *clock, bool designing)
    : TComponent(owner), FClock(clock ? *clock : Clock::System()), FDesigning(designing)
{
    FLastTime = FClock.TimeOfDay();
    if (!FDesigning) {
        FPacket = std::make_unique<TRawPacket>();
        SetRules();
        FTimer = FClock.NewTimer(1000);
        FTimer->OnTimer = [this] { OnSendSymbolTimer(); };
        // The timer may run from the start because its handler does nothing until FPhase is WAIT.
        FTimer->SetEnabled(true);
    }
}

TBankPos::~TBankPos()
{
    // The tick handler uses FPhase, which is destroyed before FTimer, so the timer is stopped
    // first.
    if (FTimer)
        FTimer->SetEnabled(false);
}

QString TBankPos::GetMessage(int code) const
{
    return TextOf(Texts, IDLang, code);
}

void TBankPos::GetPosList(QStringList &list)
{
    // The position in the list is the PosType value: 0 is nothing selected, 1 to 3 are the
    // supported types.
    list = {QStringLiteral("Не выбрано"), QStringLiteral("«Ingenico» ICT220 Ver. 3"),
            QStringLiteral("«Ingenico» ICT220 Ver. 3+"), QStringLiteral("«Ingenico» ICT220 Ver. 3.2")};
}

void TBankPos::Log(const QString &text)
{
    RaiseText(OnLog, this, text);
}

void TBankPos::Error(const QString &text)
{
    RaiseText(OnError, this, text);
}

void TBankPos::SetComPort(TComPort *port)
{
    // Must come before the reset below, as there is no FPacket while designing.
    if (FDesigning)
        return;
    FLink.SetPort(port);
    FPacket->Reset();
}

bool TBankPos::IsConnected() const
{
    return FLink.Connected();
}

void TBankPos::SetUpComport()
{
    if (!FLink.Port() || PosType < 1 || PosType > 3)
        return;
    FPacket->Reset();
    FLink.SetLine(9600, QSerialPort::NoParity);
}

bool TBankPos::SetConnection(bool open)
{
    const bool done = FLink.SetConnection(
        open, [this] { SetUpComport(); }, [this](const QString &t) { Error(t); }, GetMessage(0));
    if (done && open)
        Log(GetMessage(7));
    return done;
}

// ---- wire ----

quint8 TBankPos::StringLRC(const QByteArray &bytes)
{
    // XOR of the bytes, 0 for an empty array. Senders and HandlePacket pass the bytes after STX up
    // to and including ETX.
    quint8 v = 0;
    for (char b : bytes)
        v ^= quint8(b);
    return v;
}

QByteArray TBankPos::CutValue(const QByteArray &P, const QByteArray &F)
{
    const qsizetype at = P.indexOf(F);
    if (at < 0)
        return {};
    QByteArray value;
    // The value runs to the next FS or ETX, the end of the packet or 1000 bytes, whichever is
    // first. A missing field and an empty one both give an empty result.
    for (qsizetype i = at + F.size(); i < P.size() && value.size() < 1000; ++i) {
        if (P[i] == FS || P[i] == ETX)
            break;
        value += P[i];
    }
    return value;
}

QByteArray TBankPos::AmountPacket(qint64 amount, qint64 discount)
{
    QByteArray body = "05=" + Digits12(amount);
    if (discount > 0)
        body += FS + QByteArray("41=") + Digits12(discount);
    // ETX goes in before the check is taken, because the check covers it. Amount 1500 without a
    // discount gives STX, 05=000000001500, ETX and check 0x3F, 18 bytes in all.
    body += ETX;
    return STX + body + char(StringLRC(body));
}

QString TBankPos::LoggedPacket(const QByteArray &P)
{
    QByteArray shown = P;
    for (const QByteArray &field : {QByteArray("01="), QByteArray("02=")}) {
        const qsizetype at = shown.indexOf(field);
        if (at < 0)
            continue;
        const QByteArray value = CutValue(shown, field);
        // The card number keeps its last four characters, the holder none: 01=1234567890123456 is
        // shown as 01=************3456.
        const QByteArray masked = field == "01=" ? ToWire(MaskCard(FromWire(value))) : QByteArray(value.size(), '*');
        shown.replace(at + field.size(), value.size(), masked);
    }
    return FromWire(shown);
}

void TBankPos::SetRules()
{
    FPacket->Start = [](const QByteArray &held) -> std::optional<qsizetype> {
        // The last STX counts, so a message begun anew replaces an unfinished one before it.
        const qsizetype at = held.lastIndexOf(STX);
        return at >= 0 ? std::optional<qsizetype>(at) : std::nullopt;
    };
    FPacket->End = [](const QByteArray &held) -> std::optional<qsizetype> {
        const qsizetype eot = held.lastIndexOf(EOT);
        if (eot >= 0)
            return eot + 1;
        const qsizetype etx = held.lastIndexOf(ETX);
        // One check byte follows ETX, so the packet is not complete until it is there. With ETX at
        // index 16, 17 held bytes are too few and 18 give the end position 18.
        if (etx >= 0 && etx + 1 < held.size())
            return etx + 2;
        return std::nullopt;
    };
    FPacket->OnPacket = [this](const QByteArray &p) { HandlePacket(p); };
}

void TBankPos::DataArrived(const QByteArray &bytes)
{
    if (!FPacket || PosType < 1 || PosType > 3)
        return;
    // Nothing a handler raises may stop the port's event.
    CallGuarded([&] { FPacket->Feed(bytes); }, [this](const QString &m) { Error(m); });
}

void TBankPos::Send(const QByteArray &bytes)
{
    // Callers get no result: a closed port or a failed write is reported through OnError and the
    // dialogue goes on.
    if (!IsConnected()) {
        Error(GetMessage(0));
        return;
    }
    CallGuarded([&] { FLink.Write(bytes); }, [this](const QString &m) { Error(m); });
}

// ---- the dialogue ----

bool TBankPos::Operation(const QByteArray &P, const QString &status, bool full, bool apply)
{
    // No caller passes apply, so without a handler the answer is false and the terminal's message
    // is refused.
    if (!OnRequestOperation)
        return apply;
    QString discountType, discount = QStringLiteral("0");
    QString cardNo, cardType, holder, operation, answer, bankType;
    // Short reports leave the card fields empty and the discount at 0; only the status tells the
    // handler what happened.
    if (full) {
        cardNo = FromWire(CutValue(P, "01="));
        holder = FromWire(CutValue(P, "02="));
        operation = FromWire(CutValue(P, "03="));
        cardType = FromWire(CutValue(P, "04="));
        answer = FromWire(CutValue(P, "06="));
        bankType = FromWire(CutValue(P, "10="));
        // The refusal of the amount uses the pairing of type 3 for every type.
        const int pairing = status == u"CANCEL_1" ? 3 : PosType;
        // Field 41 changes its meaning with the type: for type 2 it is the discount type, with the
        // discount in 40; for type 3 it is the discount itself, with the type in 42. Type 1 reads
        // neither field.
        if (pairing == 1) {
            discountType = QStringLiteral("CT");
        } else if (pairing == 2) {
            discountType = FromWire(CutValue(P, "41="));
            discount = FromWire(CutValue(P, "40="));
        } else {
            discountType = FromWire(CutValue(P, "42="));
            discount = FromWire(CutValue(P, "41="));
        }
    }
    // A failing handler cannot approve anything.
    const bool answered = CallGuarded(
        [&] {
            TRequestOperation::Call(OnRequestOperation, this, cardNo, cardType, holder, operation, answer, bankType,
                                    apply, status, discountType, discount);
        },
        [this](const QString &m) { Error(m); });
    return answered && apply;
}

void TBankPos::HandlePacket(const QByteArray &P)
{
    if (PosType < 1 || PosType > 3)
        return;
    // Set before the check is tested, so even a damaged packet restarts the waiting time.
    FLastTime = FClock.TimeOfDay();
    // A lone EOT ends the dialogue; it carries no check.
    if (P == QByteArray(1, EOT)) {
        Log(QStringLiteral("[-17]") + LoggedPacket(P));
        Operation(P, QStringLiteral("FINISH"), false);
        return;
    }
    const qsizetype etx = P.indexOf(ETX);
    // Taking etx bytes from index 1 ends exactly on ETX: with ETX at 16 the body is bytes 1 to 16
    // and the check starts at 17. Without ETX the check is empty, never equals one byte, and the
    // packet is refused.
    const QByteArray body = etx < 0 ? P.mid(1) : P.mid(1, etx);
    const QByteArray check = etx < 0 ? QByteArray() : P.mid(etx + 1);
    if (QByteArray(1, char(StringLRC(body))) != check) {
        Send(Refusal);
        return;
    }
    Log(QStringLiteral("[-17]") + LoggedPacket(P));
    // The request for the amount. Its check is 0x05 XOR 0x03, so the whole packet is 02 05 03 06.
    if (P.contains(QByteArray("\x02\x05\x03", 3))) {
        Operation(P, QStringLiteral("WAIT"), false);
        Log(GetMessage(1));
        // The request is acknowledged before the application is asked; the amount or the refusal
        // follows as a second message.
        Send(QByteArray(1, ACK));
        int amount = 0, discount = 0;
        bool apply = false;
        if (OnRequestAmount
            && !CallGuarded([&] { TRequestAmount::Call(OnRequestAmount, this, amount, discount, apply); },
                            [this](const QString &m) { Error(m); }))
            apply = false;
        // A missing handler leaves apply false and so ends here too. An amount of 0 is sent if the
        // handler applies it.
        if (!apply || amount < 0 || discount < 0) {
            Send(Refusal);
            Log(GetMessage(2));
            Operation(P, QStringLiteral("CANCEL_1"), true);
            return;
        }
        Send(AmountPacket(amount, discount));
        Log(GetMessage(3) + QString::number(amount));
        FPhase = QStringLiteral("WAIT");
        // Taken again because the amount handler may have run for long; the wait counts from the
        // sent amount. The timer needs enabling as an earlier result or timeout stopped it.
        FLastTime = FClock.TimeOfDay();
        FTimer->SetEnabled(true);
        Operation(P, QStringLiteral("WAIT"), false);
        Log(GetMessage(4));
    } else if (P.contains("01=") && P.contains("06=")) {
        // The wait ends before the handler is asked, so a slow handler cannot bring on a timeout
        // for an answer already received.
        FTimer->SetEnabled(false);
        FPhase = QStringLiteral("GET");
        const bool apply = Operation(P, QStringLiteral("GET"), true);
        if (apply) {
            Send(QByteArray(1, ACK));
        } else {
            Send(Refusal);
            Log(GetMessage(2));
            Operation(P, QStringLiteral("CANCEL_2"), true);
        }
        // Codes are looked up with their semicolon, so the last one in CodeOk or CodeError needs
        // it too: 001; is not found in 000;001. A code in both lists is reported as OK and then as
        // ERROR.
        const QString code = FromWire(CutValue(P, "06=")) + u';';
        if (apply && CodeOk.contains(code)) {
            Log(GetMessage(6));
            Operation(P, QStringLiteral("OK"), true);
        }
        if (apply && CodeError.contains(code)) {
            Log(GetMessage(5));
            Operation(P, QStringLiteral("ERROR"), true);
        }
    } else if (P.contains("01=") && P.contains("03=") && P.contains("10=")) {
        if (Operation(P, QStringLiteral("START"), true)) {
            Send(QByteArray(1, ACK));
        } else {
            Send(Refusal);
            Log(GetMessage(2));
            Operation(P, QStringLiteral("CANCEL_3"), true);
        }
    } else if (P.contains(EOT)) {
        Operation(P, QStringLiteral("FINISH"), false);
    }
}

void TBankPos::OnSendSymbolTimer()
{
    if (FDesigning || !IsConnected() || FPhase != u"WAIT")
        return;
    // TimeOut counts in steps of 1800 seconds: with 2, the wait ends once more than 3600 seconds
    // have passed since the last packet or the sent amount.
    if (SecondsBetweenTimes(FLastTime, FClock.TimeOfDay()) > qint64(TimeOut) * 1800) {
        // Phase and timer are cleared before the report, so one wait gives one TIMEOUT.
        FPhase.clear();
        FTimer->SetEnabled(false);
        Operation({}, QStringLiteral("TIMEOUT"), false);
    }
}

} // namespace vel::devices
