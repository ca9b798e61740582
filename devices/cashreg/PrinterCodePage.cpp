// Byte-for-byte translation between code page 1251 and the printer's own code page.
#include "devices/cashreg/PrinterCodePage.h"

namespace vel::cashreg {

uint8_t ToPrinterByte(uint8_t c)
{
    if (c >= 0xC0 && c <= 0xDF)
        return uint8_t(c - 0x40);
    if (c >= 0xE0)
        return uint8_t(c - 0x40);
    switch (c) {
    case 0xA8: return 0x85; // Ё as Е
    case 0xB8: return 0xA5; // ё as е
    case 0xB2: return 0x49; // І as Latin I
    case 0xB3: return 0x69; // і as Latin i
    case 0xAA: return 0xC0; // Є
    case 0xBA: return 0xC1; // є
    case 0xAF: return 0xC2; // Ї
    case 0xBF: return 0xC3; // ї
    default: return c;
    }
}

uint8_t FromPrinterByte(uint8_t c)
{
    if (c >= 0x80 && c <= 0xBF)
        return uint8_t(c + 0x40);
    switch (c) {
    case 0xC0: return 0xAA;
    case 0xC1: return 0xBA;
    case 0xC2: return 0xAF;
    case 0xC3: return 0xBF;
    default: return c;
    }
}

namespace {
template <uint8_t (*Map)(uint8_t)> std::string Translate(const std::string &s)
{
    std::string out(s);
    for (char &c : out)
        c = char(Map(uint8_t(c)));
    return out;
}
} // namespace

std::string ToPrinter(const std::string &s) { return Translate<ToPrinterByte>(s); }
std::string FromPrinter(const std::string &s) { return Translate<FromPrinterByte>(s); }

} // namespace vel::cashreg
