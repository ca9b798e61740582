#pragma once
// The 32-bit integer fast path: two's-complement wrap-around, defined for every input.
#include "platform/rtl/SysUtils.h"
#include <cstdint>

namespace vel::int32ops {

inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t Add(int32_t a, int32_t b) { return Wrap(int64_t(a) + b); }
inline int32_t Sub(int32_t a, int32_t b) { return Wrap(int64_t(a) - b); }
inline int32_t Mul(int32_t a, int32_t b) { return Wrap(int64_t(a) * b); }
inline int32_t Neg(int32_t a) { return Wrap(-int64_t(a)); }
[[noreturn]] void RaiseDivByZero();
// Truncating division; by zero raises EDivByZero; INT_MIN div -1 wraps to INT_MIN.
inline int32_t Div(int32_t a, int32_t b)
{
    if (b == 0)
        RaiseDivByZero();
    return Wrap(int64_t(a) / b);
}
// Remainder with the sign of a; by zero raises EDivByZero; INT_MIN mod -1 is 0.
inline int32_t Mod(int32_t a, int32_t b)
{
    if (b == 0)
        RaiseDivByZero();
    return Wrap(int64_t(a) % b);
}
// Shift counts are taken modulo 32.
inline int32_t Shl(int32_t a, int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (uint32_t(count) & 31u)); }
inline int32_t Shr(int32_t a, int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(a) >> (uint32_t(count) & 31u)); }

} // namespace vel::int32ops
