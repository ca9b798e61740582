// TFrameProtocol: one command at a time over the port (request frame out, reply parsed, sequence
// counter, SendLast, the notification and the result block), all under one lock.
#include "devices/cashreg/FrameProtocol.h"
#include "devices/cashreg/PortSettings.h"
#include "devices/cashreg/PrinterCodePage.h"
#include "devices/cashreg/RequestFrame.h"
#include <cstring>
#include <cstdio>

namespace vel::cashreg {

// Runs a printer command from request to notification on the caller's thread, with the
// process-wide state in one object. SendAll and SendLast lead to Send, which records the command,
// writes the frame, waits in ReadReply, fills FResult and calls Notify. InitPort must come first,
// since Send refuses commands until FReady is set. Commands only try the lock and report busy,
// while the setters wait for it.
TFrameProtocol &TFrameProtocol::Instance()
{
    static TFrameProtocol instance;
    return instance;
}

int32_t TFrameProtocol::InitPort(int32_t port, int32_t baud)
{
    std::lock_guard lock(FLock);
    // Timing given through SetReadTiming wins over the settings, even when the port is opened
    // again.
    if (!FTimingFixed)
        FTiming.TimeoutMs = ReadTimeoutMs();
    FReady = true;
    return FPort.Open(PortDevicePath(port), baud);
}

int32_t TFrameProtocol::ClosePort()
{
    std::lock_guard lock(FLock);
    return FPort.Close() ? 1 : 0;
}

int32_t TFrameProtocol::PortHandle()
{
    std::lock_guard lock(FLock);
    return FPort.Handle();
}

int32_t TFrameProtocol::SendAll(TFPWindow window, TFPCallback callback, int32_t userData, int32_t cmd,
                                const char *data)
{
    if (window != 0)
        return SendMsg(window, userData, cmd, data);
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock())
        return CASHREG_BUSY;
    // The lock is held from here through the send, so no other thread can replace the callback in
    // between; the mutex is recursive, so Send can take it again.
    FCallback = callback;
    return SendMsg(0, userData, cmd, data);
}

int32_t TFrameProtocol::SendMsg(TFPWindow window, int32_t userData, int32_t cmd, const char *data)
{
    return Send(window, userData, cmd, data ? std::string(data) : std::string());
}

int32_t TFrameProtocol::SendLast(int32_t flag)
{
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock() || !FReady)
        return CASHREG_BUSY;
    // Stepping back lets the increment in Send produce the same number again: with the counter at
    // 5 and the previous one at 4, flag 0 repeats 5, another flag sends 6.
    if (flag == 0)
        FCounter = FPrevCounter;
    const std::string data = FLastData;
    return Send(FWindow, FLastUserData, FLastCmd, data);
}

int32_t TFrameProtocol::Send(TFPWindow window, int32_t userData, int32_t cmd, const std::string &data)
{
    // Another thread's command in flight holds the lock: refused like any busy command.
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock() || !FReady)
        return CASHREG_BUSY;
    // Checked before the state below changes, so a refused text leaves the command kept for
    // SendLast and the counter as they were. 85 bytes pass, 86 do not.
    if (data.size() > CASHREG_MAX_DATA)
        return CASHREG_DATA_TOO_LONG;
    FLastData = data;
    FLastCmd = cmd;
    FLastUserData = userData;
    FWindow = window;
    FResult.Begin(cmd, userData);
    FPrevCounter = FCounter;
    ++FCounter;
    FReady = false;
    FParser.Reset();
    // Only the frame gets the translated text; FLastData keeps the caller's bytes, so SendLast
    // does not translate them twice.
    const std::string frame = BuildRequestFrame(SeqByte(FCounter), uint8_t(cmd), ToPrinter(data));
    // Purging has to precede the write, or it could throw away the start of the reply.
    FPort.Purge();
    FPort.Write(frame); // a failed write shows as a reply that never comes
    ReadReply(SeqByte(FCounter), uint8_t(cmd));
    FResult.Build(FParser, FLastData);
    // Set before Notify so that a callback can send the next command from inside itself; that
    // command starts FResult afresh.
    FReady = true;
    Notify(window, cmd);
    // 0 also covers a NAK or a missing reply, which the caller finds in the result block's Status.
    return 0;
}

void TFrameProtocol::ReadReply(uint8_t seq, uint8_t cmd)
{
    // Counts reads in a row without a byte. With the default timing the wait ends after 24 reads
    // of 130 ms, about 3.1 seconds of silence. A time-out does not reset the parser, so a reply
    // may arrive in pieces.
    int silent = 0;
    int dropped = 0;
    while (true) {
        uint8_t byte = 0;
        TSerialPort::ReadResult r;
        while ((r = FPort.ReadByte(FTiming.TimeoutMs, byte)) == TSerialPort::ReadResult::Byte) {
            silent = 0;
            FParser.Feed(byte);
            if (!FParser.Complete())
                continue;
            // Only the frame with this request's SEQ and command answers it: a late reply
            // to an earlier request, or one for another command, is not taken for it.
            if (FParser.Nak() || !FParser.HeaderRead() || (FParser.Seq() == seq && FParser.Cmd() == cmd))
                return;
            std::fprintf(stderr, "cashreg: dropped a reply with SEQ 0x%02X and command %d while waiting for SEQ 0x%02X, command %d\n",
                         FParser.Seq(), FParser.Cmd(), seq, cmd);
            FParser.Reset();
            // A line that keeps sending other frames is no answer either.
            if (++dropped >= FTiming.SilentReads)
                return;
        }
        if (r == TSerialPort::ReadResult::Error)
            FParser.ReadFailed();
        if (FParser.Complete() || ++silent >= FTiming.SilentReads)
            return;
    }
}

void TFrameProtocol::Notify(TFPWindow window, int32_t cmd)
{
    // Values up to 0xFFFF, null included, are not called as functions. A callback takes precedence
    // over the window hook, and either runs with the lock held, so other threads' commands get
    // busy until it returns.
    if (reinterpret_cast<uintptr_t>(FCallback) > 0xFFFF)
        FCallback(FResult.Data());
    else if (FPostMessage && window != 0)
        FPostMessage(window, FMessageNum, uintptr_t(cmd), FResult.Data());
}

int32_t TFrameProtocol::SetMessageNum(int32_t message)
{
    std::lock_guard lock(FLock);
    FMessageNum = uint32_t(message);
    return message;
}

int32_t TFrameProtocol::SetDecimals(int32_t decimals)
{
    if (decimals < 0 || decimals > 3)
        return -1;
    std::lock_guard lock(FLock);
    FDecimals = decimals;
    return 0;
}

int32_t TFrameProtocol::Decimals()
{
    std::lock_guard lock(FLock);
    return FDecimals;
}

void TFrameProtocol::SetPostMessageHook(TFPPostMessage hook)
{
    std::lock_guard lock(FLock);
    FPostMessage = hook;
}

void TFrameProtocol::SetReadTiming(TReadTiming timing)
{
    std::lock_guard lock(FLock);
    FTiming = timing;
    FTimingFixed = true;
}

void TFrameProtocol::ResetState()
{
    // The values below repeat the member initializers in the header and must change with them.
    // FTiming and FTimingFixed are left alone, so timing set earlier survives the reset.
    std::lock_guard lock(FLock);
    FPort.Close();
    FReady = false;
    FCounter = FPrevCounter = 0;
    FCallback = nullptr;
    FPostMessage = nullptr;
    FWindow = 0;
    FMessageNum = 0x1099;
    FDecimals = 2;
    FLastCmd = FLastUserData = 0;
    FLastData.clear();
    FResult.Begin(0, 0);
}

} // namespace vel::cashreg
