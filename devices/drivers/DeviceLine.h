#pragma once
// The serial line of the door and switch controllers: "$" frames closed by a two-digit
// XOR check and CR, and the check of the packets they send back.
#include <QString>
#include <optional>

namespace vel::devices {

// The check of a frame over its first seven characters: the start byte, the address as
// a number, the address letter, and the three digits after it. Positions 2, 3, 5, 6
// and 7 must be decimal digits (EConvertError otherwise).
QString XorCheckHex(const QString &frame);
// frame + its check + CR.
QString CloseFrame(const QString &frame);

// A controller packet ends in two upper-case hex digits: the check of the frames to
// the controllers, carried over every character of the packet (see ReceivedCheckHex). Returns the packet without them, or nothing when
// the check is missing or wrong.
std::optional<QString> StripReceivedCheck(const QString &packet);
// The check a controller appends to a packet (for simulators and tests).
QString ReceivedCheckHex(const QString &packet);

// A card number as it may appear in a log line: all but the last four characters hidden.
QString MaskCard(const QString &card);

} // namespace vel::devices
