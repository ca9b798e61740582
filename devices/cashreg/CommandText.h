#pragma once
// Building the data texts of the commands: numbers always with '.', whatever the locale.
#include <cstdint>
#include <string>

namespace vel::cashreg {

// Fixed-point with the given decimals, the point always present ("13." with 0 decimals).
std::string FormatReal(double value, int decimals);
// printf for the integer and text directives of the command table.
std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The tax group letter in code page 1251 (А, Б, В, Г or *); anything else is А.
char TaxChar(int32_t tax);
// Name, TAB, tax, price; "*" and the quantity when it is not 1; "," and the percent when
// it is not 0. quantity 0 is taken as 1.
std::string ItemLine(const char *name, int32_t tax, double price, double quantity, double percent, int decimals);
// The low byte of a character argument as a text of its own (empty for 0).
std::string CharText(int32_t c);

} // namespace vel::cashreg
