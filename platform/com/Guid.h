#pragma once
// GUIDs: class and interface identifiers in the "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text form.
#include <QString>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vel {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    friend constexpr bool operator==(const TGUID &a, const TGUID &b)
    {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i])
                return false;
        return true;
    }
    friend constexpr bool operator<(const TGUID &a, const TGUID &b)
    {
        if (a.D1 != b.D1) return a.D1 < b.D1;
        if (a.D2 != b.D2) return a.D2 < b.D2;
        if (a.D3 != b.D3) return a.D3 < b.D3;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i])
                return a.D4[i] < b.D4[i];
        return false;
    }
    constexpr bool IsNull() const { return *this == TGUID{}; }
};

using GUID = TGUID;
using IID = TGUID;
using CLSID = TGUID;

inline constexpr TGUID GUID_NULL{};
inline constexpr TGUID IID_NULL{};

namespace detail {
constexpr int GuidHexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses the 38-character braced form; false on any deviation.
template <class Char>
constexpr bool ParseGuidText(const Char *s, std::size_t n, TGUID &g)
{
    if (n != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        return false;
    auto hex = [&](std::size_t pos, int digits, uint64_t &out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            const auto c = static_cast<uint32_t>(s[pos + i]);
            const int d = c < 128 ? GuidHexDigit(char(c)) : -1;
            if (d < 0)
                return false;
            out = out * 16 + uint64_t(d);
        }
        return true;
    };
    uint64_t v = 0;
    if (!hex(1, 8, v)) return false;
    g.D1 = uint32_t(v);
    if (!hex(10, 4, v)) return false;
    g.D2 = uint16_t(v);
    if (!hex(15, 4, v)) return false;
    g.D3 = uint16_t(v);
    if (!hex(20, 2, v)) return false;
    g.D4[0] = uint8_t(v);
    if (!hex(22, 2, v)) return false;
    g.D4[1] = uint8_t(v);
    for (int i = 0; i < 6; ++i) {
        if (!hex(25 + 2 * i, 2, v)) return false;
        g.D4[2 + i] = uint8_t(v);
    }
    return true;
}
[[noreturn]] void ThrowInvalidGuidLiteral();
} // namespace detail

// A GUID from a braced literal, usable in constant expressions:
//   inline constexpr TGUID IID_IFoo = MakeGUID("{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}");
// A malformed literal fails to compile when evaluated at compile time.
template <class Char, std::size_t N>
constexpr TGUID MakeGUID(const Char (&text)[N])
{
    TGUID g;
    if (!detail::ParseGuidText(text, N - 1, g))
        detail::ThrowInvalidGuidLiteral();
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
QString GUIDToString(const TGUID &g);
// Parses the braced form (either case); raises EOleSysError "Invalid class string" otherwise.
TGUID StringToGUID(const QString &text);
bool TryStringToGUID(const QString &text, TGUID &out);
// A new random (version 4) GUID.
TGUID CreateGUID();
// The 16-byte binary form used in files: D1, D2, D3 little-endian, then D4.
QByteArray GUIDToBytes(const TGUID &g);
// Reads 16 bytes; false when fewer are given.
bool GUIDFromBytes(const QByteArray &bytes, TGUID &out);
inline bool IsEqualGUID(const TGUID &a, const TGUID &b) { return a == b; }

size_t qHash(const TGUID &g, size_t seed = 0) noexcept;

} // namespace vel

template <>
struct std::hash<vel::TGUID> {
    size_t operator()(const vel::TGUID &g) const noexcept { return vel::qHash(g); }
};
