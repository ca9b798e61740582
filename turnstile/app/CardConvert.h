#pragma once
// Card-number conversions of the pass decision (key RFIDConvert of "setting.ini").
#include <QString>

namespace vel {

// The digit groups of a decimal card text ("123,45678") as hexadecimal, padded to 8
// characters. Raises EConvertError for an empty group or one too large for 64 bits.
QString ConvertCardDecimalToHex(const QString &text);

// 0 or below, or above 7: unchanged; 1 decimal to hex; 2..7 the text from that character on.
QString ConvertCard(int algo, const QString &card);

} // namespace vel
