// The data texts of the commands: fixed-point numbers with '.', the printf-style integer and text
// directives, tax characters and item lines.
#include "devices/cashreg/CommandText.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace vel::cashreg {

// Builds the pieces of a command's data text as plain byte strings, with no state kept between
// calls. ItemLine joins a name, the letter from TaxChar and numbers from FormatReal; the exports
// use the other helpers directly.
std::string FormatReal(double value, int decimals)
{
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    std::string out(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
    // The digit check keeps "inf" and "nan" from getting a point.
    if (decimals == 0 && out.find_first_not_of("-0123456789") == std::string::npos)
        out += '.';
    return out;
}

std::string Printf(const char *format, ...)
{
    std::array<char, 512> buf{};
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    // vsnprintf returns the length it needed, not what it wrote, so the count is capped at 511.
    return n < 0 ? std::string() : std::string(buf.data(), std::min<size_t>(size_t(n), buf.size() - 1));
}

char TaxChar(int32_t tax)
{
    const auto c = uint8_t(tax);
    switch (c) {
    case 0xC1: case 0xE1: return char(0xC1); // Б
    case 0xC2: case 0xE2: return char(0xC2); // В
    case 0xC3: case 0xE3: return char(0xC3); // Г
    case '*': return '*';
    default: return char(0xC0); // А, also for space, 0 and the unknown
    }
}

// "Tea", '*', 12.5, 3, -5 with 2 decimals gives "Tea", TAB, "*12.50*3.000,-5.00".
std::string ItemLine(const char *name, int32_t tax, double price, double quantity, double percent, int decimals)
{
    if (quantity == 0)
        quantity = 1;
    std::string line = std::string(name ? name : "") + '\t' + TaxChar(tax) + FormatReal(price, decimals);
    if (quantity != 1)
        line += '*' + FormatReal(quantity, 3);
    if (percent != 0)
        line += ',' + FormatReal(percent, 2);
    return line;
}

std::string CharText(int32_t c)
{
    const char ch = char(uint8_t(c));
    // Zero must give an empty text, as a zero byte would end the data.
    return ch ? std::string(1, ch) : std::string();
}

} // namespace vel::cashreg
