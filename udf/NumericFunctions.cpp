// Rounding and small arithmetic.
#include "udf/crlclassicudf.h"
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// 10 to the power n, truncated to a whole number; exact for whole n, where the
// exponential alone may land just below the power.
long double Scale(double n)
{
    if (n >= 0 && n <= 27 && n == std::trunc(n)) {
        long double p = 1;
        for (int i = 0; i < static_cast<int>(n); ++i)
            p *= 10;
        return p;
    }
    return std::trunc(std::exp(static_cast<long double>(n) * std::log(10.0L)));
}

} // namespace

extern "C" {

double roundfloat(const double *x, const double *n)
{
    const long double p = Scale(*n);
    // A scale of 0 (negative n) or beyond any double cannot be applied: x stays as it is.
    if (!(p > 0) || !std::isfinite(p))
        return *x;
    const long double scaled = *x * p;
    if (!(std::fabs(scaled) <= DBL_MAX)) // beyond a double (or not a number)
        return *x;
    const double y = static_cast<double>(scaled);
    constexpr long double half = 0.5000001L;
    // Kept in extended precision rather than a 64-bit integer: from 2^63 on y is whole
    // already and the conversion would be undefined.
    const long double k = y >= 0 ? std::trunc(y + half) : std::trunc(y - half);
    return static_cast<double>(k / p);
}

double doubleabs(const double *x)
{
    return std::fabs(*x);
}

int integerabs(const int *x)
{
    // The smallest integer has no positive partner and stays as it is.
    if (*x == INT_MIN)
        return INT_MIN;
    return *x < 0 ? -*x : *x;
}

int truncate(const double *x)
{
    // Beyond the 64-bit integers (and for infinities and not-a-number) there is no
    // integer part to take the low bits of: 0, as it has always been.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(*x >= -limit && *x < limit))
        return 0;
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(*x))));
}

double doubleplus(const double *x)
{
    return *x >= 0 ? *x : 0;
}

// A square past the largest double is an infinity, a root of a negative number not a
// number: the server refuses both with its own error, better than a silent wrong value.
double doublesqr(const double *x)
{
    return *x * *x;
}

double doublesqrt(const double *x)
{
    return std::sqrt(*x);
}

} // extern "C"
