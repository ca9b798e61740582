#pragma once
// The controller line: frames to and from turnstile, gate and information controllers,
// their CRC-8, the normalised event line the connector hands to the driver, command
// texts and display texts. Text is QString here; the CRC runs over its ANSI bytes.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace vel {

// Reserved card numbers: a pass opened by hand at the desk, and by the controller's button.
inline const QString HandOpenCard = QStringLiteral("-1-1-1-1-1");
inline const QString ButtonCard = QStringLiteral("-2-2-2-2-2");
// The device address of connection events; it belongs to no controller.
inline const QString NoDeviceAddress = QStringLiteral("XXXY");
// The address of every line that came over the serial port.
inline const QString SerialLineIP = QStringLiteral("0.0.0.0");

bool IsPlaceholderCard(const QString &card);

// Text to and from the wire (windows-1251); a character with no byte is an error.
QByteArray ToWire(const QString &text);
QString FromWire(const QByteArray &bytes);

// CRC-8: polynomial 0x31, initial 0xFF, not reflected, no final XOR.
quint8 Crc8(const QByteArray &bytes);
// The two upper-case hex digits of the CRC over the ANSI bytes of text.
QString Crc8Hex(const QString &text);
QString AppendCrc8(const QString &text);

// "G", "I" or "T" from the fourth character of a device address.
QString DeviceTypeOf(const QString &device);

// Fields of a normalised event line: "IP", "DEVICE", "DEVICETYPE", "STATUS",
// "STATUSSHORT", "CARDNUMBER"; an unknown field or a line without ":" gives "".
QString ParseMessageField(const QString &line, const QString &field);

// A command text: code (2 characters) + IP + ":" + device address + tail.
struct TCommandText {
    QString Code;
    QString IP;
    QString Device;
    QString Tail;
};
TCommandText ParseCommandText(const QString &command);

// Four display lines and the flag field, read from the first "|" on; a field without a
// closing "|" reads as empty.
struct TDisplayText {
    std::array<QString, 4> Lines;
    QString Flags;
    bool AnyLine() const;
};
TDisplayText ParseDisplayText(const QString &text);

// The trimmed text centred in width columns; text of width characters or more is whole.
QString CenterText(const QString &text, int width);

// Display width announced by an "HW" reply: 0 for no display ("N"), the width, or
// nothing when the reply does not say.
std::optional<int> DisplayWidthFromHW(const QString &reply);

} // namespace vel
