#pragma once
// Currency: a fixed-point number, a 64-bit integer scaled by 10000.
#include <QString>
#include <cstdint>

namespace vel {

struct Currency {
    int64_t Value = 0; // the amount times 10000

    static constexpr int64_t Scale = 10000;
    static constexpr Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
    // Rounds to the nearest 1/10000 (halves to even); raises EVariantOverflowError when the
    // amount does not fit, EInvalidOp for NaN.
    static Currency FromDouble(double d);
    static bool TryFromDouble(double d, Currency &out);
    static Currency FromInt64(int64_t i); // raises EVariantOverflowError when it does not fit
    double ToDouble() const { return double(Value) / double(Scale); }

    friend constexpr bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
};

// Shortest text: up to four decimals, trailing zeros dropped ("12.5", "-0.0001", "3").
QString CurrToStr(Currency c, QChar decimalSeparator = QLatin1Char('.'));

} // namespace vel
