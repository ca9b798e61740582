#pragma once
// The texts of the fiscal printer's state: one summary per bit of the status word and one
// per bit of the six status bytes. Every text ends in LF CR.
#include <QString>

namespace vel {

// Bits 0 to 14 and 16 to 30; an empty text for 15, 31 and anything else.
QString StatusWordText(int Bit);
// Byte 0 to 5, bit 0 to 7; empty outside.
QString StatusBitText(int Byte, int Bit);

} // namespace vel
