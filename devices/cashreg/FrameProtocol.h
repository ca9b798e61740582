#pragma once
// The library's process-wide state: one port, one command in flight, the sequence counter,
// the last command for SendLast, the notification target and the result block. One lock
// guards all of it; the thread that holds it may come back in from its own callback.
#include "devices/cashreg/CashReg.h"
#include "devices/cashreg/ReplyParser.h"
#include "devices/cashreg/ResultBlock.h"
#include "devices/cashreg/SerialPort.h"
#include <mutex>
#include <string>

namespace vel::cashreg {

struct TReadTiming {
    int TimeoutMs = 130;  // one read waits at most this long
    int SilentReads = 24; // silent reads in a row before giving up
};

class TFrameProtocol {
public:
    static TFrameProtocol &Instance();

    int32_t InitPort(int32_t port, int32_t baud);
    int32_t ClosePort();
    int32_t PortHandle();
    int32_t SendAll(TFPWindow window, TFPCallback callback, int32_t userData, int32_t cmd, const char *data);
    int32_t SendMsg(TFPWindow window, int32_t userData, int32_t cmd, const char *data);
    int32_t SendLast(int32_t flag);
    int32_t SetMessageNum(int32_t message);
    int32_t SetDecimals(int32_t decimals);
    int32_t Decimals();
    void SetPostMessageHook(TFPPostMessage hook);

    // For tests: the timing InitPort would read from the settings, and the state of a
    // freshly loaded library (ready flag cleared, counters at 0, no callback).
    void SetReadTiming(TReadTiming timing);
    void ResetState();

private:
    TFrameProtocol() = default;
    int32_t Send(TFPWindow window, int32_t userData, int32_t cmd, const std::string &data);
    // Reads until the reply to the request with Seq and Cmd, a NAK or the time-out.
    void ReadReply(uint8_t seq, uint8_t cmd);
    void Notify(TFPWindow window, int32_t cmd);

    std::recursive_mutex FLock;
    TSerialPort FPort;
    TReadTiming FTiming;
    bool FTimingFixed = false;
    bool FReady = false;
    uint8_t FCounter = 0;
    uint8_t FPrevCounter = 0;
    TFPCallback FCallback = nullptr;
    TFPPostMessage FPostMessage = nullptr;
    TFPWindow FWindow = 0;
    uint32_t FMessageNum = 0x1099;
    int32_t FDecimals = 2;
    int32_t FLastCmd = 0;
    int32_t FLastUserData = 0;
    std::string FLastData;
    TReplyParser FParser;
    TResultBlock FResult;
};

} // namespace vel::cashreg
