// The request frame built (SOH, LEN, SEQ, CMD, data, 05, check characters, ETX) and its four check
// characters.
#include "devices/cashreg/RequestFrame.h"

namespace vel::cashreg {

std::string CheckCharacters(uint32_t sum)
{
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, sum >>= 4)
        out[size_t(i)] = char(0x30 + (sum & 0xF));
    return out;
}

std::string BuildRequestFrame(uint8_t seq, uint8_t cmd, const std::string &data)
{
    std::string frame;
    frame.reserve(data.size() + 10);
    frame += char(SOH);
    frame += char(0x20 + data.size() + 4);
    frame += char(seq);
    frame += char(cmd);
    frame += data;
    frame += char(ENQ);
    uint32_t sum = 0;
    for (size_t i = 1; i < frame.size(); ++i)
        sum += uint8_t(frame[i]);
    frame += CheckCharacters(sum);
    frame += char(ETX);
    return frame;
}

} // namespace vel::cashreg
