#pragma once
// Numbers to text and text to numbers, as variant conversions need them.
#include "platform/rtl/FormatSettings.h"
#include <QString>
#include <cstdint>

namespace vel {

// The general float format: fixed notation while the value has at most `precision` digits
// before the point and is at least 0.00001 in magnitude, else "1.5E20" / "1E-6".
// NaN and infinities give "NAN", "INF", "-INF".
QString FloatToStrGeneral(double value, int precision, QChar decimalSeparator);

// A number read from text: leading and trailing blanks allowed, a sign, decimal digits with an
// optional fraction (the settings' decimal separator or '.') and exponent, or hexadecimal
// written "$FF" / "0xFF". Whole numbers that fit come back as integers.
struct ParsedNumber {
    bool IsInteger = false;
    int64_t Integer = 0;
    double Real = 0;
};
bool TryParseNumber(const QString &text, const TFormatSettings &fs, ParsedNumber &out);

// "True" / "False" in any case.
bool TryParseBoolText(const QString &text, bool &out);

} // namespace vel
