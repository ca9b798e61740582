#pragma once
// A Datecs FP-3530 as the tests meet it, on a pseudo-terminal pair: the library opens the
// slave side as its serial port. It reads each request frame, checks its length and sums,
// and answers with what the test chose: a reply with data and status bytes, NAK, a stream
// of SYN, a bad sum, a lone ETX, silence, an oversized LEN or any raw bytes.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::sim {

struct TFiscalRequest {
    uint8_t Len = 0;
    uint8_t Seq = 0;
    uint8_t Cmd = 0;
    std::string Data;   // in the printer's code page, as received
    bool LenOk = false; // LEN = 0x20 + data length + 4
    bool SumOk = false; // the four check characters match LEN through the 05
    std::string Frame;  // every byte from SOH to ETX
};

struct TFiscalAnswer {
    enum Kind { Reply, Nak, BadSum, LoneEtx, Silence, OversizedLen, Raw };
    Kind What = Reply;
    std::string Data;                                        // printer code page
    std::array<uint8_t, 6> Status{0x80, 0x80, 0x80, 0x80, 0x80, 0x80}; // bit 7 is always set
    int Syn = 0;                                             // SYN bytes before the answer
    int SynIntervalMs = 0;                                   // pause before each SYN
    uint8_t Len = 0xFF;                                      // the LEN byte of OversizedLen
    std::string Bytes;                                       // what Raw sends
    // What Raw sends, made from the request when set (frames with its SEQ or another).
    std::function<std::string(const TFiscalRequest &request)> Make;

    static TFiscalAnswer WithData(std::string data, std::array<uint8_t, 6> status = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80})
    {
        TFiscalAnswer a;
        a.Data = std::move(data);
        a.Status = status;
        return a;
    }
    static TFiscalAnswer Of(Kind kind)
    {
        TFiscalAnswer a;
        a.What = kind;
        return a;
    }
};

class TFiscalPrinterSimulator {
public:
    TFiscalPrinterSimulator();
    ~TFiscalPrinterSimulator();
    TFiscalPrinterSimulator(const TFiscalPrinterSimulator &) = delete;
    TFiscalPrinterSimulator &operator=(const TFiscalPrinterSimulator &) = delete;

    // The device the library opens.
    const std::string &SlavePath() const { return FSlavePath; }

    // Answers for the next requests, in order; afterwards the default one (an empty reply).
    void Queue(TFiscalAnswer answer);
    void SetDefault(TFiscalAnswer answer);
    std::vector<TFiscalRequest> Requests() const;
    TFiscalRequest LastRequest() const;
    void ClearRequests();

    // A well-formed reply frame: SOH, LEN, SEQ, CMD, data, 04, status, 05, check, ETX.
    static std::string ReplyFrame(uint8_t seq, uint8_t cmd, const std::string &data,
                                  const std::array<uint8_t, 6> &status, int sumError = 0);

private:
    void Run();
    void Take(uint8_t byte);
    void Answer(const TFiscalRequest &request);
    void Write(const std::string &bytes);

    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    std::deque<TFiscalAnswer> FQueue;
    TFiscalAnswer FDefault;
    std::vector<TFiscalRequest> FRequests;
    std::string FFrame; // request bytes since the last SOH
    std::thread FThread;
};

} // namespace vel::sim
