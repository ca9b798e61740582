// The controller line's frames, CRC-8, normalised event lines, command and display texts.
#include "turnstile/link/ControllerLine.h"
#include "platform/rtl/CodePage.h"

namespace vel {

// Takes controller lines, commands and display texts apart and adds the CRC to a text. The
// checksum runs over the bytes that ToWire gives, not over the characters, so AppendCrc8 goes
// through Crc8Hex, ToWire and Crc8. The parsers keep no state and answer malformed input with
// empty fields or nullopt.
bool IsPlaceholderCard(const QString &card)
{
    return card == HandOpenCard || card == ButtonCard;
}

QByteArray ToWire(const QString &text)
{
    return StringToAnsi(text);
}

QString FromWire(const QByteArray &bytes)
{
    return AnsiToString(bytes);
}

namespace {

constexpr std::array<quint8, 256> MakeCrc8Table()
{
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint8 c = quint8(i);
        // Eight shifts, most significant bit first: entry 1 reaches 0x80 after seven of them, and
        // the eighth drops that bit and leaves 0x31.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80) ? quint8((c << 1) ^ 0x31) : quint8(c << 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint8, 256> Crc8Table = MakeCrc8Table();

} // namespace

// Empty input returns the initial 0xFF; the single byte 0xFE selects entry 1 and gives 0x31.
quint8 Crc8(const QByteArray &bytes)
{
    quint8 crc = 0xFF;
    for (char b : bytes)
        crc = Crc8Table[quint8(crc ^ quint8(b))];
    return crc;
}

QString Crc8Hex(const QString &text)
{
    return QStringLiteral("%1").arg(Crc8(ToWire(text)), 2, 16, QLatin1Char('0')).toUpper();
}

QString AppendCrc8(const QString &text)
{
    return text + Crc8Hex(text);
}

QString DeviceTypeOf(const QString &device)
{
    const QChar kind = device.size() >= 4 ? device.at(3) : QChar();
    if (kind == u'G')
        return QStringLiteral("G");
    if (kind == u'I')
        return QStringLiteral("I");
    return QStringLiteral("T");
}

QString ParseMessageField(const QString &line, const QString &field)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {};
    const QString name = field.toUpper();
    if (name == u"IP")
        return line.mid(1, colon - 1);
    const QString device = line.mid(colon + 1, 4);
    if (name == u"DEVICE")
        return device;
    if (name == u"DEVICETYPE")
        return DeviceTypeOf(device);
    const QString rest = line.mid(colon + 5);
    // Without qMax a rest shorter than two characters would give left() a negative length, which
    // returns the whole string.
    const QString status = rest.left(qMax<qsizetype>(0, rest.size() - 2));
    if (name == u"STATUS")
        return status;
    if (name == u"STATUSSHORT")
        return status.left(2);
    if (name == u"CARDNUMBER")
        return status.mid(2);
    return {};
}

TCommandText ParseCommandText(const QString &command)
{
    TCommandText c;
    c.Code = command.left(2);
    const qsizetype colon = command.indexOf(u':');
    if (colon < 0)
        return c;
    c.IP = command.mid(2, colon - 2);
    c.Device = command.mid(colon + 1, 4);
    c.Tail = command.mid(colon + 5);
    return c;
}

bool TDisplayText::AnyLine() const
{
    for (const QString &l : Lines)
        if (!l.trimmed().isEmpty())
            return true;
    return false;
}

TDisplayText ParseDisplayText(const QString &text)
{
    TDisplayText d;
    qsizetype pos = text.indexOf(u'|');
    if (pos < 0)
        return d;
    ++pos;
    auto nextField = [&]() -> QString {
        const qsizetype end = pos < 0 ? -1 : text.indexOf(u'|', pos);
        if (end < 0) {
            // Once a closing bar is missing, pos stays -1 and the remaining fields read as empty:
            // "|a|b|c" yields "a", "b" and then blanks.
            pos = -1;
            return {};
        }
        QString f = text.mid(pos, end - pos);
        pos = end + 1;
        return f;
    };
    for (QString &line : d.Lines)
        line = nextField();
    d.Flags = nextField();
    return d;
}

QString CenterText(const QString &text, int width)
{
    const QString t = text.trimmed();
    if (t.size() >= width)
        return t;
    // Here the text is shorter than width, so front is not negative: "abc" in 16 columns gets 7
    // spaces before it and 6 after.
    const qsizetype front = width / 2 - t.size() / 2;
    return (QString(front, u' ') + t).leftJustified(width, u' ');
}

// "GX=G128x64/" gives 128: the value's first character is skipped and at most three characters
// before the "x" are read.
std::optional<int> DisplayWidthFromHW(const QString &reply)
{
    QString value;
    const qsizetype gx = reply.indexOf(QLatin1String("GX"));
    if (gx >= 0) {
        const qsizetype slash = reply.indexOf(u'/', gx);
        if (slash >= 0) {
            const QString key = reply.mid(gx, slash - gx);
            const qsizetype eq = key.indexOf(u'=');
            value = eq < 0 ? QString() : key.mid(eq + 1);
        }
    }
    if (value == u"N")
        return 0;
    const qsizetype x = value.indexOf(u'x');
    // Covers a missing "x" (-1) as well as one that leaves no room for a digit after the first
    // character.
    if (x < 2)
        return std::nullopt;
    bool ok = false;
    const int width = value.mid(1, qMin<qsizetype>(3, x - 1)).toInt(&ok);
    if (!ok || width < 0)
        return std::nullopt;
    return width;
}

} // namespace vel
