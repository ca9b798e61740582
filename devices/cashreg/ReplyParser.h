#pragma once
// The reply reader's parser, fed one byte at a time: SOH, LEN, SEQ, CMD, data, 04, six
// status bytes, 05, four check characters, ETX. Never holds more than the reply data room.
#include <array>
#include <cstdint>
#include <string>

namespace vel::cashreg {

class TReplyParser {
public:
    static constexpr size_t MaxData = 95;

    // Ready for a new command: state 0, nothing received.
    void Reset();
    // Dispatches one received byte (SOH, ETX and NAK act before the state sees them).
    void Feed(uint8_t byte);
    // A read that failed with a system error puts the parser back to state 0.
    void ReadFailed() { FState = 0; }

    bool Complete() const { return FComplete; }
    bool Nak() const { return FNak; }
    // Complete, and the check does not prove the frame: a wrong sum, a frame cut by an ETX
    // before its check was read, or a reply that did not fit.
    bool CheckMismatch() const;
    int State() const { return FState; }
    // The frame that completed carried its SEQ and CMD (not a lone ETX or a NAK).
    bool HeaderRead() const { return FHeaderRead; }
    uint8_t Seq() const { return FSeq; }
    uint8_t Cmd() const { return FCmd; }
    // The data field received so far (printer code page).
    std::string Data() const { return std::string(FData.data(), FDataLen); }
    const std::array<uint8_t, 6> &StatusBytes() const { return FStatus; }

private:
    void Step(uint8_t b);
    void Restart() { FState = 0; }

    int FState = 0;
    bool FComplete = false;
    bool FNak = false;
    bool FCheckRead = false;  // the four check characters of the current frame arrived
    bool FTruncated = false;  // an ETX ended a frame before its check
    bool FOversized = false;  // a LEN announced more data than the reply can hold
    bool FHeaderRead = false; // SEQ and CMD of the current frame arrived
    uint32_t FSum = 0;
    uint32_t FReceivedCheck = 0;
    bool FCheckDigitsValid = true;
    size_t FExpected = 0;
    size_t FIndex = 0;
    uint8_t FSeq = 0;
    uint8_t FCmd = 0;
    std::array<char, MaxData> FData{};
    size_t FDataLen = 0;
    std::array<uint8_t, 6> FStatus{};
};

} // namespace vel::cashreg
