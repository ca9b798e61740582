#pragma once
// Decimal digits of a number as the class library's float-to-text routines see them.
#include "platform/rtl/SysUtils.h"
#include <QtGlobal>
#include <string>

namespace vel {

// value = 0.Digits x 10^Exponent; Digits has no trailing zeros and is empty for zero.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

// At most `precision` (and at most 18) significant digits and `decimals` digits after the
// point, the last one rounded half away from zero from the exact binary value, or, with
// `sourceDigits`, from the value first rounded to that many significant digits.
TFloatRec FloatToDecimal(double value, int precision, int decimals, int sourceDigits = 0);
// The same for a currency value (the number times 10000), exactly.
TFloatRec CurrencyToDecimal(qint64 scaled, int precision, int decimals);

// A number handed to the float-to-text routines: a double or an exact currency value.
struct TFloatValue {
    bool IsCurrency = false;
    double Double = 0;
    qint64 Scaled = 0; // currency times 10000
};

QString FloatValueToText(const TFloatValue &value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings &settings);

} // namespace vel
