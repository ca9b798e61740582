// TScalesDevice: the weight read from a scale in one of four protocols, asked for and waited on or
// delivered through OnWeight.
#include "devices/drivers/ScalesDevice.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Boundary.h"
#include <QScopeGuard>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace vel::devices {

namespace {
// Asks an electronic scale for its weight and decodes the reply. Bytes from the port go through
// DataArrived into FPacket, whose rules cut them by protocol and phase; HandlePacket decodes each
// finished packet, and a valid weight ends up in FLastWeight. GetWeight sends the request and
// either returns at once or runs an event loop until a positive weight arrives or the scale is
// late; the send timer repeats the form without waiting. Both sides share FPhase, which tells how
// the next packet is cut and read, and FLastTime, from which lateness is counted.
const char ENQ = 0x05, ACK = 0x06, DC1 = 0x11, SOH = 0x01, EOT = 0x04;

// One row per language, chosen by IDLang, with five texts each. Codes count from 0 while the texts
// are numbered from 1, so GetMessage(3) gives the text marked [4].
const TLanguageTexts Texts = {{
    {QStringLiteral("[1] Не найден компонент для чтения порта!"), QStringLiteral("[2] Весы перегружены!"),
     QStringLiteral("[3] Отрицательный вес!"), QStringLiteral("[4] Весы не отвечают!"),
     QStringLiteral("[5] Неверный ответ весов!")},
    {QStringLiteral("[1] Не знайдено компонент для обробки порта!"), QStringLiteral("[2] Вага перевантажена!"),
     QStringLiteral("[3] Від`ємна вага!"), QStringLiteral("[4] Вага не відповідає!"),
     QStringLiteral("[5] Невірна відповідь ваги!")},
    {QStringLiteral("[1] Com port not found!"), QStringLiteral("[2] Scales are overvalue!"),
     QStringLiteral("[3] Weight <0!"), QStringLiteral("[4] Scales does not answer!"),
     QStringLiteral("[5] Bad reply of the scales!")},
}};
// Text 4 marks a reply that cannot be read.
constexpr int BadReply = 4;
} // namespace

VEL_PUBLISHED(TScalesDevice)
{
    p.Property("LastWeight", &TScalesDevice::LastWeight, &TScalesDevice::SetLastWeight).Default(0);
    p.Property("IDLang", &TScalesDevice::IDLang).Default(0);
    p.Property("ScalesType", &TScalesDevice::ScalesType).Default(0);
    p.Property("ComPort", &TScalesDevice::ComPort, &TScalesDevice::SetComPort);
    p.Property("SendInterval", &TScalesDevice::SendInterval, &TScalesDevice::SetSendInterval).Default(-1);
    p.Event<TLogEvent>("OnLog", &TScalesDevice::OnLog);
    p.Event<TLogEvent>("OnError", &TScalesDevice::OnError);
    p.Event<TWeightEvent>("OnWeight", &TScalesDevice::OnWeight);
}

TScalesDevice::TScalesDevice(TComponent *owner, Clock *clock, bool designing)
    : TComponent(owner), FClock(clock ? *clock : Clock::System()), FDesigning(designing)
{
    FLastTime = FClock.TimeOfDay();
    // At design time neither the packet cutter nor the timer exists, so code that uses them must
    // first test the pointer or FDesigning.
    if (!FDesigning) {
        FPacket = std::make_unique<TRawPacket>();
        FSendTimer = FClock.NewTimer(1000);
        FSendTimer->OnTimer = [this] { OnSendSymbolTimer(); };
    }
}

TScalesDevice::~TScalesDevice()
{
    // The timer's handler holds this object, so no tick may come once destruction has begun.
    if (FSendTimer)
        FSendTimer->SetEnabled(false);
}

QString TScalesDevice::GetMessage(int code) const
{
    return TextOf(Texts, IDLang, code);
}

void TScalesDevice::GetScalesList(QStringList &list)
{
    list = {QStringLiteral("Не выбрано"), QStringLiteral("«МАССА-К» МК_ТВ, МК_ТН"),
            QStringLiteral("«CAS» АР, AD, DB, ER, EM"),
            QStringLiteral("ВА-xx, ВЕ-xx, ПВ-xx, ПВм-xx, ВТА-60, ICSxxNT, TigerE"),
            QStringLiteral("ВР4149, BS-15D1.3T")};
}

void TScalesDevice::Log(const QString &text)
{
    RaiseText(OnLog, this, text);
}

void TScalesDevice::Error(const QString &text)
{
    RaiseText(OnError, this, text);
}

TScalesProtocol TScalesDevice::Protocol() const
{
    // A value outside 1 to 4 counts as None: nothing is sent and arriving bytes are dropped.
    return ScalesType >= 1 && ScalesType <= 4 ? static_cast<TScalesProtocol>(ScalesType) : TScalesProtocol::None;
}

// A reading ends GetWeight's wait at once.
void TScalesDevice::WeightArrived()
{
    // Zero does not end the wait, because GetWeight sets FLastWeight to 0 before asking and 0
    // therefore means that no reading has come yet.
    if (FWait && FLastWeight > 0)
        FWait->quit();
}

void TScalesDevice::SetLastWeight(int value)
{
    // Only a changed, positive weight raises OnWeight. FInEvent keeps an assignment made inside
    // the handler from raising the event again; such an inner call just stores its value.
    if (value != FLastWeight && value > 0 && OnWeight && !FInEvent) {
        // Stored before the event, so that a handler reading LastWeight sees the new weight.
        FLastWeight = value;
        FInEvent = true;
        const auto done = qScopeGuard([this] { FInEvent = false; });
        CallGuarded([&] { TWeightEvent::Call(OnWeight, this, value); }, [this](const QString &m) { Error(m); });
    }
    // Stored once more because the handler may have changed it, for example by calling GetWeight,
    // which starts by setting it to 0.
    FLastWeight = value;
    WeightArrived();
}

void TScalesDevice::SetComPort(TComPort *port)
{
    if (FDesigning)
        return;
    FLink.SetPort(port);
    // Bytes held from the former port must not be joined to those of the new one.
    FPacket->Reset();
    SetRules();
}

void TScalesDevice::SetSendInterval(int ms)
{
    if (FDesigning || ms == FSendInterval)
        return;
    FSendInterval = ms;
    // Stopped in any case, since -1 means no periodic requests; any other value restarts the timer
    // with the new interval.
    FSendTimer->SetEnabled(false);
    if (ms != -1) {
        FSendTimer->SetInterval(ms);
        FSendTimer->SetEnabled(true);
    }
}

bool TScalesDevice::IsConnected() const
{
    return FLink.Connected();
}

void TScalesDevice::SetUpComport()
{
    switch (Protocol()) {
    case TScalesProtocol::MassaK:
        FLink.SetLine(4800, QSerialPort::EvenParity);
        break;
    case TScalesProtocol::Cas:
    case TScalesProtocol::VaSeries:
        FLink.SetLine(9600, QSerialPort::NoParity);
        break;
    case TScalesProtocol::Vr4149:
    case TScalesProtocol::None:
        break; // the port's settings stay as they are
    }
    SetRules();
}

bool TScalesDevice::SetConnection(bool open)
{
    return FLink.SetConnection(
        open, [this] { SetUpComport(); }, [this](const QString &t) { Error(t); }, GetMessage(0));
}

// ---- packets ----

void TScalesDevice::SetRules()
{
    if (!FPacket)
        return;
    // The rules keep the protocol as it is now but read FPhase afresh at each call. After a change
    // of ScalesType they have to be set again, which SetUpComport does on opening the port.
    const TScalesProtocol type = Protocol();
    FPacket->Start = [this, type](const QByteArray &held) -> std::optional<qsizetype> {
        if (type == TScalesProtocol::Cas) {
            // While a request is unacknowledged the packet is a lone ACK, afterwards it runs from
            // SOH to EOT. The last mark counts, so an unfinished older reply is dropped: of SOH 1
            // 2 SOH 3 EOT the first three bytes go.
            const qsizetype at = held.lastIndexOf(FPhase == TScalesPhase::Hey ? ACK : SOH);
            if (at >= 0)
                return at;
        }
        return std::nullopt;
    };
    FPacket->End = [this, type](const QByteArray &held) -> std::optional<qsizetype> {
        switch (type) {
        case TScalesProtocol::MassaK:
            // These replies have no marks, so whatever is held forms a packet; HandleType1 then
            // ignores any that is not two bytes long.
            return held.size();
        case TScalesProtocol::Cas: {
            const qsizetype at = held.lastIndexOf(FPhase == TScalesPhase::Hey ? ACK : EOT);
            // An EOT without a leading SOH is the tail of a reply whose beginning was missed, so
            // it does not close a packet.
            if (at < 0 || (FPhase == TScalesPhase::Ask && !held.startsWith(SOH)))
                return std::nullopt;
            return at + 1;
        }
        case TScalesProtocol::VaSeries:
        case TScalesProtocol::Vr4149:
            // At least 17 bytes must be there, which also makes the fixed indexes in HandleType34
            // valid. A longer block is taken whole.
            if (held.size() >= 17)
                return held.size();
            return std::nullopt;
        case TScalesProtocol::None:
            return std::nullopt;
        }
        return std::nullopt;
    };
    FPacket->OnPacket = [this](const QByteArray &p) { HandlePacket(p); };
}

void TScalesDevice::DataArrived(const QByteArray &bytes)
{
    if (!FPacket || Protocol() == TScalesProtocol::None) {
        if (FPacket)
            FPacket->Reset();
        return;
    }
    CallGuarded([&] { FPacket->Feed(bytes); }, [this](const QString &m) { Error(m); });
}

void TScalesDevice::HandlePacket(const QByteArray &P)
{
    // Any complete packet restarts the time that Late measures, even one whose content is rejected
    // afterwards.
    FLastTime = FClock.TimeOfDay();
    switch (Protocol()) {
    case TScalesProtocol::MassaK:
        HandleType1(P);
        break;
    case TScalesProtocol::Cas:
        HandleType2(P);
        break;
    case TScalesProtocol::VaSeries:
    case TScalesProtocol::Vr4149:
        HandleType34(P);
        break;
    case TScalesProtocol::None:
        break;
    }
}

void TScalesDevice::ChangeWeight(int w)
{
    // Differences below 3 are ignored: after 100, readings from 98 to 102 change nothing and 103
    // is stored. Right after GetWeight has set the weight to 0, a reading of 1 or 2 is ignored as
    // well.
    if (qAbs(w - FLastWeight) >= 3)
        SetLastWeight(w);
}

void TScalesDevice::HandleType1(const QByteArray &P)
{
    if (P.size() != 2)
        return;
    if (FPhase == TScalesPhase::Hey) {
        // The high bit of the first byte is the acknowledgement of "D". It is answered with "E",
        // and two-byte packets after that are read as weights; without the bit the phase stays as
        // it is.
        if (quint8(P[0]) & 0x80) {
            Send("E");
            FPhase = TScalesPhase::Ask;
        }
        return;
    }
    // Low byte first: 0x2C 0x01 gives 1 * 256 + 44 = 300. The casts keep bytes above 127 from
    // counting as negative.
    const int w = quint8(P[1]) * 256 + quint8(P[0]);
    Log(QString::number(FLastWeight) + u' ' + QString::number(w));
    ChangeWeight(w);
}

void TScalesDevice::HandleType2(const QByteArray &packet)
{
    if (FPhase == TScalesPhase::Hey) {
        // The ACK is answered with DC1. Changing the phase also switches the packet rules from ACK
        // to SOH and EOT.
        Send(QByteArray(1, DC1));
        FPhase = TScalesPhase::Ask;
        FLastTime = FClock.TimeOfDay();
        return;
    }
    const QByteArray P = packet.left(21);
    if (P.size() < 4) {
        Error(GetMessage(BadReply));
        return;
    }
    // The third byte tells the kind of reply: F reports an overload, S carries a weight, and other
    // values are passed over without an error.
    if (P[2] == 'F') {
        Error(GetMessage(1));
    } else if (P[2] == 'S') {
        if (P[3] == '-') {
            Error(GetMessage(2));
            return;
        }
        // Bytes 5 to 10: the weight's digits, blanks skipped.
        QByteArray digits = P.mid(4, 6);
        // Blanks go wherever they stand, so "  1250" becomes 1250. A sign, a decimal point or six
        // blanks fail the test that follows.
        digits.replace(' ', "");
        const bool number = !digits.isEmpty()
            && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!number) {
            Error(GetMessage(BadReply)); // not a weight: dropped
            return;
        }
        ChangeWeight(digits.toInt());
    }
}

void TScalesDevice::HandleType34(const QByteArray &P)
{
    // There is no acknowledgement step here; the first reply already carries a weight.
    FPhase = TScalesPhase::Ask;
    QByteArray text;
    // The digits arrive last first: "052100" in bytes 0 to 5 is read as "001250", which is 1250.
    for (int i = 5; i >= 0; --i)
        text += P[i];
    if (text.trimmed().isEmpty())
        return;
    bool ok = false;
    const int w = text.trimmed().toInt(&ok);
    if (!ok || w < 0) {
        Error(GetMessage(BadReply)); // not a weight: dropped
        return;
    }
    Log(QString::fromLatin1(text));
    FLastWeight = w;
    Log(QString::number(w));
    WeightArrived();
}

// ---- requests ----

void TScalesDevice::Send(const QByteArray &bytes)
{
    FLink.Write(bytes);
}

void TScalesDevice::SendRequest()
{
    switch (Protocol()) {
    case TScalesProtocol::MassaK:
        Send("D");
        break;
    case TScalesProtocol::Cas:
        Send(QByteArray(1, ENQ));
        break;
    case TScalesProtocol::VaSeries:
        // The length is given because the zero bytes would otherwise end the string.
        Send(QByteArray("\0\0\x03", 3));
        break;
    case TScalesProtocol::Vr4149:
        Send(QByteArray("\0\0\x03\0\0\0\0\0", 8));
        break;
    case TScalesProtocol::None:
        break;
    }
}

bool TScalesDevice::Late() const
{
    return SecondsBetweenTimes(FLastTime, FClock.TimeOfDay()) > 2;
}

// Returns -1 without a connection or a protocol, or when asking throws, and 0 when no weight has
// arrived by the time it returns. With noWait the reading usually comes later, through
// DataArrived.
int TScalesDevice::GetWeight(bool noWait)
{
    // A timer tick or a handler inside our own wait: the outer call gets the reading.
    if (FWaiting)
        return FLastWeight;
    FLastWeight = 0;
    int result = -1;
    const TScalesProtocol protocol = Protocol();
    if (!IsConnected() || protocol == TScalesProtocol::None)
        return result;
    const auto done = qScopeGuard([this] { FWaiting = false; });
    try {
        if (Late()) {
            // Each late call adds a miss. With OnError set, the first three pass quietly, the
            // fourth reports that the scale does not answer, and the count goes on from 1.
            if (FMissCount >= 3 && OnError) {
                Error(GetMessage(3));
                FMissCount = 0;
            }
            if (protocol == TScalesProtocol::MassaK)
                Reset();
            SendRequest();
            FPhase = TScalesPhase::Hey;
            ++FMissCount;
            if (protocol != TScalesProtocol::MassaK)
                Reset();
        } else {
            FMissCount = 0;
            FPhase = TScalesPhase::Hey;
            SendRequest();
        }
        FLastTime = FClock.TimeOfDay();
        if (noWait)
            return FLastWeight;
        FWaiting = true;
        // The application's events go on while we wait: a reading quits the wait at
        // once, a look at the clock every millisecond ends it when the scale is late.
        QEventLoop wait;
        FWait = &wait;
        // The loop lives in this block, so FWait must be cleared before it is destroyed; otherwise
        // a later reading would call quit on a dead object.
        const auto forget = qScopeGuard([this] { FWait = nullptr; });
        QTimer late;
        QObject::connect(&late, &QTimer::timeout, &wait, [this, &wait] {
            if (FLastWeight > 0 || Late())
                wait.quit();
        });
        late.start(1);
        // A reading that came before FWait was set has quit nothing, so the weight is looked at
        // again before the loop starts.
        if (FLastWeight <= 0 && !Late())
            wait.exec();
        result = FLastWeight;
    } catch (const std::exception &e) {
        Error(ExceptionText(e));
        result = -1;
    }
    return result;
}

void TScalesDevice::Reset()
{
    // The timer rests while the port is closed and goes on only if it ran before and the port
    // opened again.
    const bool running = FSendTimer && FSendTimer->Enabled();
    if (FSendTimer)
        FSendTimer->SetEnabled(false);
    if (FPacket)
        FPacket->Reset();
    if (FLink.Port())
        FLink.Port()->Close();
    FLastTime = FClock.TimeOfDay();
    FPhase = TScalesPhase::Hey;
    SetRules();
    if (SetConnection(true) && running)
        FSendTimer->SetEnabled(true);
    Log(QStringLiteral("[07] Reset port ") + (FLink.Port() ? FLink.Port()->Port() : QString()));
}

void TScalesDevice::OnSendSymbolTimer()
{
    if (!FDesigning && IsConnected())
        GetWeight(true);
}

} // namespace vel::devices
