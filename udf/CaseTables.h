#pragma once
// Upper and lower case for the Latin and Russian letters of Windows-1251.
#include <array>
#include <string_view>

namespace vel::udf {

// The two alphabets, paired by position: Latin, then Russian in keyboard order, Ё last.
inline constexpr std::string_view LowerAlphabet =
    "qwertyuiopasdfghjklzxcvbnm"
    "\xE9\xF6\xF3\xEA\xE5\xED\xE3\xF8\xF9\xE7\xF5\xFA\xF4\xFB\xE2\xE0\xEF\xF0\xEE\xEB\xE4\xE6\xFD\xFF\xF7\xF1\xEC\xE8\xF2\xFC\xE1\xFE\xB8";
inline constexpr std::string_view UpperAlphabet =
    "QWERTYUIOPASDFGHJKLZXCVBNM"
    "\xC9\xD6\xD3\xCA\xC5\xCD\xC3\xD8\xD9\xC7\xD5\xDA\xD4\xDB\xC2\xC0\xCF\xD0\xCE\xCB\xC4\xC6\xDD\xDF\xD7\xD1\xCC\xC8\xD2\xDC\xC1\xDE\xA8";
static_assert(LowerAlphabet.size() == 59 && UpperAlphabet.size() == 59);

using CaseTable = std::array<unsigned char, 256>;

// Every byte maps to itself except those of `from`, which map to their partner in `to`.
constexpr CaseTable MakeCaseTable(std::string_view from, std::string_view to)
{
    CaseTable table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    for (std::size_t i = 0; i < from.size(); ++i)
        table[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
    return table;
}

inline constexpr CaseTable ToUpper = MakeCaseTable(LowerAlphabet, UpperAlphabet);
inline constexpr CaseTable ToLower = MakeCaseTable(UpperAlphabet, LowerAlphabet);

} // namespace vel::udf
