#pragma once
// The 29-bit status word: the library's own outcome bits, or the bits mapped from the six
// status bytes of a good reply.
#include "devices/cashreg/ReplyParser.h"
#include <array>
#include <cstdint>

namespace vel::cashreg {

uint32_t MapStatusBytes(const std::array<uint8_t, 6> &status);
// No complete reply, NAK, check mismatch, else the mapped bits.
uint32_t ReplyStatus(const TReplyParser &parser);

} // namespace vel::cashreg
