// The library's UTF-8 literals turned into code page 1251 bytes ('?' for a character the page
// lacks).
#include "devices/cashreg/Cp1251.h"
#include <cstdint>

namespace vel::cashreg {

namespace {
char From(uint32_t u)
{
    if (u < 0x80)
        return char(u);
    if (u >= 0x410 && u <= 0x44F)
        return char(0xC0 + (u - 0x410));
    switch (u) {
    case 0x401: return char(0xA8); // Ё
    case 0x451: return char(0xB8); // ё
    case 0x404: return char(0xAA); // Є
    case 0x454: return char(0xBA); // є
    case 0x406: return char(0xB2); // І
    case 0x456: return char(0xB3); // і
    case 0x407: return char(0xAF); // Ї
    case 0x457: return char(0xBF); // ї
    default: return '?';
    }
}
} // namespace

std::string Utf8To1251(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        uint32_t u = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + size_t(k) < s.size(); ++k)
            u = (u << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out += From(u);
        i += size_t(extra) + 1;
    }
    return out;
}

} // namespace vel::cashreg
