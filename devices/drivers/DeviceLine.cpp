// The controllers' "$" frames: the two-digit XOR check, closing a frame, checking and stripping a
// received packet's check, masking card numbers in logs.
#include "devices/drivers/DeviceLine.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "turnstile/link/ControllerLine.h"
#include <cctype>

namespace vel::devices {

namespace {

int Digit(const QString &frame, int pos)
{
    const QChar c = frame.at(pos);
    if (c < u'0' || c > u'9')
        throw EConvertError(QStringLiteral("Frame %1: character %2 is not a digit").arg(frame).arg(pos + 1));
    return c.unicode() - u'0';
}

QString Hex2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString XorCheckHex(const QString &frame)
{
    if (frame.size() < 7)
        throw EConvertError(QStringLiteral("Frame %1 is shorter than 7 characters").arg(frame));
    const QByteArray bytes = ToWire(frame.left(7));
    const int v = quint8(bytes[0]) ^ (10 * Digit(frame, 1) + Digit(frame, 2)) ^ quint8(bytes[3]) ^ Digit(frame, 4)
        ^ Digit(frame, 5) ^ Digit(frame, 6);
    return Hex2(v);
}

QString CloseFrame(const QString &frame)
{
    return frame + XorCheckHex(frame) + u'\r';
}

QString ReceivedCheckHex(const QString &packet)
{
    // The sending rule carried over the whole packet: the address as a number, and every
    // later character by its digit value when it is a digit, else by its code. A poll
    // sent back to us keeps its check ("$000900" + "1D").
    const QByteArray bytes = ToWire(packet);
    const auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : int(quint8(c)); };
    int v = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (i == 1 && bytes.size() > 2 && std::isdigit(quint8(c)) && std::isdigit(quint8(bytes[2]))) {
            v ^= 10 * (c - '0') + (bytes[2] - '0');
            ++i;
        } else {
            v ^= i == 0 || i == 3 ? int(quint8(c)) : value(c);
        }
    }
    return Hex2(v);
}

std::optional<QString> StripReceivedCheck(const QString &packet)
{
    if (packet.size() < 3)
        return std::nullopt;
    const QString body = packet.left(packet.size() - 2);
    try {
        if (ReceivedCheckHex(body) != packet.right(2))
            return std::nullopt;
    } catch (const Exception &) {
        DropError("a packet with a character the line cannot carry has no valid check");
        return std::nullopt;
    }
    return body;
}

QString MaskCard(const QString &card)
{
    if (card.size() <= 4)
        return QString(card.size(), u'*');
    return QString(card.size() - 4, u'*') + card.right(4);
}

} // namespace vel::devices
