#pragma once
// Fuzz input for nesting far past the compilers' limits: a shape picked by the
// first byte, repeated as often as the next two bytes say (times 16), around
// the rest of the input read as pieces of text.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vel::fuzz {

// Each byte picks one of the pieces; the text is the pieces joined.
template <size_t N> QString PiecesText(const char *const (&pieces)[N], const uint8_t *data, size_t size)
{
    QString s;
    for (size_t i = 0; i < size; ++i)
        s += QString::fromLatin1(pieces[data[i] % N]);
    return s;
}

inline QString DeepNesting(const uint8_t *data, size_t size, const QString &middle)
{
    static const char *const shapes[][2] = {
        {"(", ")"}, {"not ", ""}, {"-", ""}, {"x[", "]"}, {"begin ", " end"}, {"if x then ", ""},
        {"while x do ", ""}, {"try ", " finally end"}, {"F(", ")"}, {"procedure P; ", " begin end;"},
    };
    if (size < 3)
        return middle;
    const auto &shape = shapes[data[0] % std::size(shapes)];
    const int n = ((data[1] << 8) | data[2]) * 16 % 100000;
    return QString::fromLatin1(shape[0]).repeated(n) + middle + QString::fromLatin1(shape[1]).repeated(n);
}

} // namespace vel::fuzz
