#pragma once
// UTF-8 literals of the library (command names) as code page 1251 bytes: ASCII and the
// Russian and Ukrainian letters; anything else becomes '?'.
#include <string>

namespace vel::cashreg {

std::string Utf8To1251(const std::string &utf8);

} // namespace vel::cashreg
