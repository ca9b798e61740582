// Currency arithmetic and its text.
#include "platform/variant/Currency.h"
#include "platform/rtl/SysUtils.h"
#include <cmath>
#include <limits>

namespace vel {

// Turns doubles and 64-bit integers into amounts counted in ten-thousandths, and writes such
// amounts as text. FromDouble leaves scaling, rounding and the range check to TryFromDouble and
// adds the exceptions; FromInt64 stays in integers, so no digit is lost on the way. CurrToStr
// splits the magnitude with integer arithmetic alone.
bool Currency::TryFromDouble(double d, Currency &out)
{
    const double scaled = std::nearbyint(d * double(Scale));
    // 2^63 is the first double beyond the 64-bit range
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        return false;
    out.Value = int64_t(scaled);
    return true;
}

Currency Currency::FromDouble(double d)
{
    // Tested first because TryFromDouble answers false for NaN as well, which would then be
    // reported as an overflow.
    if (std::isnan(d))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    Currency c;
    if (!TryFromDouble(d, c))
        throw EVariantOverflowError(QStringLiteral("Variant overflow"));
    return c;
}

Currency Currency::FromInt64(int64_t i)
{
    int64_t scaled;
    if (__builtin_mul_overflow(i, Scale, &scaled))
        throw EVariantOverflowError(QStringLiteral("Variant overflow"));
    return FromScaled(scaled);
}

QString CurrToStr(Currency c, QChar decimalSeparator)
{
    const bool negative = c.Value < 0;
    // unsigned so that the most negative amount has a magnitude too
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(c.Value) : uint64_t(c.Value);
    QString text = QString::number(magnitude / uint64_t(Currency::Scale));
    uint64_t frac = magnitude % uint64_t(Currency::Scale);
    if (frac != 0) {
        // Padding restores the leading zeros of the fraction: a Value of 10050 leaves 50, which
        // becomes "0050" and, once trimmed, "1.005".
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += decimalSeparator + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace vel
