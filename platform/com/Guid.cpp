// GUIDs to and from their text and byte forms, and new ones made.
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/rtl/SysUtils.h"
#include <QHashFunctions>
#include <QUuid>
#include <stdexcept>

namespace vel {

namespace detail {
// Converts GUIDs to and from braced text and a 16-byte form, makes random ones and hashes them.
// Text is read by the parser that MakeGUID also uses: TryStringToGUID reports bad text as false,
// StringToGUID as an exception. ThrowInvalidGuidLiteral is not constexpr, so reaching it in a
// constant expression stops the compilation.
void ThrowInvalidGuidLiteral()
{
    throw std::invalid_argument("malformed GUID literal");
}
} // namespace detail

QString GUIDToString(const TGUID &g)
{
    // Each field is padded with zeros to its full width, so a D1 of 1 gives 00000001.
    QString s = QStringLiteral("{%1-%2-%3-%4%5-")
                    .arg(g.D1, 8, 16, QLatin1Char('0'))
                    .arg(g.D2, 4, 16, QLatin1Char('0'))
                    .arg(g.D3, 4, 16, QLatin1Char('0'))
                    .arg(g.D4[0], 2, 16, QLatin1Char('0'))
                    .arg(g.D4[1], 2, 16, QLatin1Char('0'));
    for (int i = 2; i < 8; ++i)
        s += QStringLiteral("%1").arg(g.D4[i], 2, 16, QLatin1Char('0'));
    s += QLatin1Char('}');
    return s.toUpper();
}

bool TryStringToGUID(const QString &text, TGUID &out)
{
    TGUID g;
    // Parsing goes into a local because the parser fills fields as it reads; out stays unchanged
    // when a later digit is bad.
    if (!detail::ParseGuidText(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()), g))
        return false;
    out = g;
    return true;
}

TGUID StringToGUID(const QString &text)
{
    TGUID g;
    if (!TryStringToGUID(text, g))
        throw EOleSysError(HResultMessage(CO_E_CLASSSTRING), CO_E_CLASSSTRING);
    return g;
}

TGUID CreateGUID()
{
    const QUuid u = QUuid::createUuid();
    TGUID g;
    g.D1 = u.data1;
    g.D2 = u.data2;
    g.D3 = u.data3;
    for (int i = 0; i < 8; ++i)
        g.D4[i] = u.data4[i];
    return g;
}

QByteArray GUIDToBytes(const TGUID &g)
{
    QByteArray b(16, '\0');
    // Shifting gives the same order on any host: a D1 of 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b[i] = char((g.D1 >> (8 * i)) & 0xFF);
    b[4] = char(g.D2 & 0xFF);
    b[5] = char(g.D2 >> 8);
    b[6] = char(g.D3 & 0xFF);
    b[7] = char(g.D3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = char(g.D4[i]);
    return b;
}

bool GUIDFromBytes(const QByteArray &bytes, TGUID &out)
{
    // Longer input is accepted and the bytes after the first 16 are ignored.
    if (bytes.size() < 16)
        return false;
    // Where char is signed, a byte such as 0xFF would otherwise extend its sign into the higher
    // bits.
    auto u8 = [&](int i) { return uint8_t(bytes[i]); };
    out.D1 = uint32_t(u8(0)) | uint32_t(u8(1)) << 8 | uint32_t(u8(2)) << 16 | uint32_t(u8(3)) << 24;
    out.D2 = uint16_t(u8(4) | u8(5) << 8);
    out.D3 = uint16_t(u8(6) | u8(7) << 8);
    for (int i = 0; i < 8; ++i)
        out.D4[i] = u8(8 + i);
    return true;
}

size_t qHash(const TGUID &g, size_t seed) noexcept
{
    // Equal GUIDs give equal bytes, and so equal hashes for the same seed.
    const QByteArray b = GUIDToBytes(g);
    return ::qHash(b, seed);
}

} // namespace vel
