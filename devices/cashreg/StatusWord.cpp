// The 29-bit status word of a reply: the library's own outcome bits or the bits mapped from the
// six status bytes.
#include "devices/cashreg/StatusWord.h"
#include "devices/cashreg/CashReg.h"

namespace vel::cashreg {

namespace {
struct BitSource {
    uint8_t Byte;
    uint8_t Bit;
    uint8_t WordBit;
};

constexpr BitSource Map[] = {
    {0, 0, 0},  {0, 1, 1},  {0, 2, 2},  {0, 4, 3},  {1, 0, 4},  {1, 1, 5},  {1, 2, 6},
    {1, 3, 7},  {1, 4, 8},  {2, 0, 9},  {2, 3, 10}, {2, 5, 11}, {1, 5, 12}, {4, 2, 13},
    {5, 5, 14}, {4, 0, 16}, {4, 4, 17}, {5, 0, 18}, {5, 2, 19}, {4, 3, 20}, {5, 1, 21},
    {5, 3, 22}, {5, 4, 23}, {0, 5, 27}, {4, 5, 28},
};
} // namespace

uint32_t MapStatusBytes(const std::array<uint8_t, 6> &status)
{
    uint32_t word = 0;
    for (const BitSource &m : Map)
        if (status[m.Byte] & (1u << m.Bit))
            word |= 1u << m.WordBit;
    return word;
}

uint32_t ReplyStatus(const TReplyParser &parser)
{
    if (!parser.Complete())
        return CASHREG_STATUS_NO_REPLY;
    if (parser.Nak())
        return CASHREG_STATUS_NAK;
    if (parser.CheckMismatch())
        return CASHREG_STATUS_CHECK_MISMATCH;
    return MapStatusBytes(parser.StatusBytes());
}

} // namespace vel::cashreg
