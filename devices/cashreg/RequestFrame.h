#pragma once
// The request frame: SOH, LEN, SEQ, CMD, data, 05, four check characters, ETX.
#include <cstdint>
#include <string>

namespace vel::cashreg {

inline constexpr uint8_t SOH = 0x01, ETX = 0x03, EOT = 0x04, ENQ = 0x05, NAK = 0x15, SYN = 0x16;

// The SEQ byte a counter value travels as.
inline uint8_t SeqByte(uint8_t counter) { return uint8_t(0x20 + counter % 95); }
// The four lowest nibbles of the sum, most significant first, each as 0x30 + nibble.
std::string CheckCharacters(uint32_t sum);
// Data already in the printer's code page.
std::string BuildRequestFrame(uint8_t seq, uint8_t cmd, const std::string &data);

} // namespace vel::cashreg
