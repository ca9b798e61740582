// TReplyParser: the reply frame read one byte at a time, its length, status bytes and check
// characters verified.
#include "devices/cashreg/ReplyParser.h"
#include "devices/cashreg/RequestFrame.h"

namespace vel::cashreg {

// Turns a stream of received bytes into one verified reply. Feed lets SOH, ETX and NAK act in
// whatever state they arrive, and Step, a state machine numbered 0 to 9, stores the fields and
// adds up the sum. CheckMismatch then judges the finished frame. A new SOH clears the flags of the
// frame but not FComplete or FNak, so Reset has to run before each command.
void TReplyParser::Reset() { *this = TReplyParser(); }

bool TReplyParser::CheckMismatch() const
{
    // Also false while nothing has completed, so Complete has to be asked first, as ReplyStatus
    // does.
    if (!FComplete || FNak)
        return false;
    return FTruncated || FOversized || !FCheckDigitsValid ||
           FReceivedCheck != (FSum & 0xFFFF);
}

void TReplyParser::Feed(uint8_t b)
{
    if (b >= 0x20) {
        Step(b);
        return;
    }
    switch (b) {
    case SOH:
        FState = 0;
        Step(b);
        break;
    case ETX:
        // Any ETX ends the reply; one that comes before the check leaves the frame unproven.
        if (FState != 9)
            FTruncated = true;
        FState = 9;
        Step(b);
        break;
    case NAK:
        FState = 0;
        FNak = true;
        FComplete = true;
        break;
    default:
        Step(b);
    }
}

void TReplyParser::Step(uint8_t b)
{
    switch (FState) {
    case 0:
        FSum = 0;
        if (b == SOH) {
            FState = 1;
            FTruncated = false;
            FCheckRead = false;
            FOversized = false;
            FHeaderRead = false;
        }
        break;
    case 1:
        if (b < 0x2B)
            return Restart();
        // LEN is 0x20 plus the count of bytes from itself through the 05. Eleven of those are
        // fixed, hence 0x2B: a LEN of 0x2F announces 4 data bytes. This bound keeps the writes of
        // state 4 inside FData.
        if (size_t(b - 0x2B) > MaxData) {
            FOversized = true;
            return Restart();
        }
        FExpected = size_t(b - 0x2B);
        FSum += b;
        FState = 2;
        break;
    case 2:
        if (b < 0x20)
            return Restart();
        FSeq = b;
        FSum += b;
        FState = 3;
        break;
    case 3:
        FCmd = b;
        FHeaderRead = true;
        FSum += b;
        FIndex = 0;
        FDataLen = 0;
        FState = FExpected > 0 ? 4 : 5;
        break;
    case 4:
        FData[FIndex++] = char(b);
        FDataLen = FIndex;
        FSum += b;
        if (FIndex >= FExpected)
            FState = 5;
        break;
    case 5:
        if (b != EOT)
            return Restart();
        FSum += b;
        FIndex = 0;
        FState = 6;
        break;
    case 6:
        FStatus[FIndex++] = b;
        FSum += b;
        if (FIndex == FStatus.size())
            FState = 7;
        break;
    case 7:
        if (b != ENQ)
            return Restart();
        FSum += b;
        FIndex = 0;
        FReceivedCheck = 0;
        FCheckDigitsValid = true;
        FState = 8;
        break;
    case 8:
        // A bad character only sets the flag, so all four are still consumed and the ETX is met in
        // state 9. Characters 30 31 3A 33 (hex) give 0x01A3.
        if (b < 0x30 || b > 0x3F)
            FCheckDigitsValid = false;
        FReceivedCheck = (FReceivedCheck * 16 + uint32_t(b - 0x30)) & 0xFFFF;
        if (++FIndex == 4) {
            FCheckRead = true;
            FState = 9;
        }
        break;
    case 9:
        FState = 0;
        if (b == ETX) {
            FComplete = true;
            if (!FCheckRead)
                FTruncated = true;
        }
        break;
    }
}

} // namespace vel::cashreg
