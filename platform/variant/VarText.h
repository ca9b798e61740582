#pragma once
// Text to numbers and Booleans, as variant conversions need them.
#include "platform/rtl/FormatSettings.h"
#include <QString>
#include <cstdint>

namespace vel {

// A number read from text as StrToInt64 or else StrToFloat read it; whole numbers that fit
// come back as integers.
struct ParsedNumber {
    bool IsInteger = false;
    int64_t Integer = 0;
    double Real = 0;
};
bool TryParseNumber(const QString &text, const TFormatSettings &fs, ParsedNumber &out);

// "True" / "False" in any case.
bool TryParseBoolText(const QString &text, bool &out);

} // namespace vel
