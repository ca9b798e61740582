#pragma once
// Byte-for-byte translation between code page 1251 and the printer's code page. The printer
// has no Ё, І or Ї of their own, so those come back as Е, I and the printer's extra letters.
#include <cstdint>
#include <string>

namespace vel::cashreg {

uint8_t ToPrinterByte(uint8_t cp1251);
uint8_t FromPrinterByte(uint8_t printer);
std::string ToPrinter(const std::string &cp1251);
std::string FromPrinter(const std::string &printer);

} // namespace vel::cashreg
