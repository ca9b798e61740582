// TFiscalPrinterSimulator: the printer on a pseudo-terminal for the tests, checking each request
// frame and answering as the test chose.
#include "devices/cashreg/sim/FiscalPrinterSimulator.h"
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace vel::sim {

namespace {
// Each nibble of the 16 low bits as '0' + nibble, high nibble first.
std::string CheckText(uint32_t sum)
{
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4)
        s.push_back(char('0' + ((sum >> shift) & 15)));
    return s;
}

// Covers from up to but not including to. The cast matters where char is signed: a status byte of
// 0x80 must add 128, not subtract it.
uint32_t SumOf(const std::string &bytes, size_t from, size_t to)
{
    uint32_t sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += uint8_t(bytes[i]);
    return sum;
}
} // namespace

TFiscalPrinterSimulator::TFiscalPrinterSimulator()
{
    char name[128] = {};
    termios raw{};
    // Raw mode stops the terminal layer from echoing or translating bytes, and from treating 0x03
    // as an interrupt key.
    cfmakeraw(&raw);
    if (openpty(&FMaster, &FSlave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    FSlavePath = name;
    // Started last, because Run uses FMaster at once; a failed openpty throws before there is a
    // thread to join. FSlave stays open here so that the pair does not hang up when the library
    // closes its own end.
    FThread = std::thread([this] { Run(); });
}

TFiscalPrinterSimulator::~TFiscalPrinterSimulator()
{
    // The thread must have ended before the descriptors it polls and writes are closed.
    FStop = true;
    FThread.join();
    ::close(FMaster);
    ::close(FSlave);
}

void TFiscalPrinterSimulator::Queue(TFiscalAnswer answer)
{
    std::lock_guard lock(FLock);
    FQueue.push_back(std::move(answer));
}

void TFiscalPrinterSimulator::SetDefault(TFiscalAnswer answer)
{
    std::lock_guard lock(FLock);
    FDefault = std::move(answer);
}

std::vector<TFiscalRequest> TFiscalPrinterSimulator::Requests() const
{
    // Returns a copy made under the lock, so the test can walk it while the thread records further
    // requests.
    std::lock_guard lock(FLock);
    return FRequests;
}

TFiscalRequest TFiscalPrinterSimulator::LastRequest() const
{
    std::lock_guard lock(FLock);
    return FRequests.empty() ? TFiscalRequest{} : FRequests.back();
}

void TFiscalPrinterSimulator::ClearRequests()
{
    std::lock_guard lock(FLock);
    FRequests.clear();
}

std::string TFiscalPrinterSimulator::ReplyFrame(uint8_t seq, uint8_t cmd, const std::string &data,
                                                const std::array<uint8_t, 6> &status, int sumError)
{
    std::string f;
    f += char(0x01);
    // The 11 counts LEN, SEQ, CMD, 04, six status bytes and 05. Two data bytes give 0x2D, from
    // which TReplyParser takes 0x2B and gets 2 again.
    f += char(0x20 + data.size() + 11);
    f += char(seq);
    f += char(cmd);
    f += data;
    f += char(0x04);
    f.append(reinterpret_cast<const char *>(status.data()), status.size());
    f += char(0x05);
    // The sum runs from LEN through the 05 and leaves out SOH. A sumError of 1 makes the check
    // characters one too high, which is how BadSum is produced.
    f += CheckText(SumOf(f, 1, f.size()) + uint32_t(sumError));
    f += char(0x03);
    return f;
}

void TFiscalPrinterSimulator::Run()
{
    while (!FStop) {
        pollfd p{FMaster, POLLIN, 0};
        // The 10 ms limit lets the loop notice FStop while the line is quiet.
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[256];
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            Take(uint8_t(buf[i]));
    }
}

void TFiscalPrinterSimulator::Take(uint8_t byte)
{
    // An SOH drops any unfinished frame and starts afresh.
    if (byte == 0x01)
        FFrame.clear();
    if (FFrame.empty() && byte != 0x01)
        return; // noise between frames
    FFrame += char(byte);
    // Ten bytes is the shortest request: SOH, LEN, SEQ, CMD, 05, four check characters and ETX.
    // The limit also keeps the offsets below within the frame.
    if (byte != 0x03 || FFrame.size() < 10)
        return;
    TFiscalRequest r;
    r.Frame = FFrame;
    r.Len = uint8_t(FFrame[1]);
    r.Seq = uint8_t(FFrame[2]);
    r.Cmd = uint8_t(FFrame[3]);
    // Counted back from the end: ETX, four check characters, then the 05. With 3 data bytes the
    // frame has 13 bytes, enq is 7 and the data are bytes 4 to 6.
    const size_t enq = FFrame.size() - 6;
    r.Data = FFrame.substr(4, enq - 4);
    r.LenOk = r.Len == 0x20 + r.Data.size() + 4;
    r.SumOk = uint8_t(FFrame[enq]) == 0x05 && FFrame.substr(enq + 1, 4) == CheckText(SumOf(FFrame, 1, enq + 1));
    FFrame.clear();
    {
        // Recorded before the answer goes out, so a test that has seen the reply also finds the
        // request. The lock ends with this block because Answer takes FLock itself and the mutex
        // is not recursive. A request with a wrong length or sum is recorded and answered too.
        std::lock_guard lock(FLock);
        FRequests.push_back(r);
    }
    Answer(r);
}

void TFiscalPrinterSimulator::Answer(const TFiscalRequest &request)
{
    TFiscalAnswer a;
    {
        // Only the choice of the answer is locked; the pauses and writes below work on a copy, so
        // the test can go on queueing meanwhile. The default answer is not used up.
        std::lock_guard lock(FLock);
        if (FQueue.empty()) {
            a = FDefault;
        } else {
            a = FQueue.front();
            FQueue.pop_front();
        }
    }
    for (int i = 0; i < a.Syn; ++i) {
        if (a.SynIntervalMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(a.SynIntervalMs));
        Write(std::string(1, char(0x16)));
    }
    switch (a.What) {
    case TFiscalAnswer::Reply:
        return Write(ReplyFrame(request.Seq, request.Cmd, a.Data, a.Status));
    case TFiscalAnswer::Nak:
        return Write(std::string(1, char(0x15)));
    case TFiscalAnswer::BadSum:
        return Write(ReplyFrame(request.Seq, request.Cmd, a.Data, a.Status, 1));
    case TFiscalAnswer::LoneEtx:
        return Write(std::string(1, char(0x03)));
    case TFiscalAnswer::Silence:
        return;
    case TFiscalAnswer::OversizedLen: {
        // Len has to be at least 0x2B, since the filler is Len - 0x2B bytes long. The default 0xFF
        // gives 212 bytes, more than the 95 TReplyParser holds, so it gives up at LEN and reports
        // a mismatch at the ETX.
        std::string f = ReplyFrame(request.Seq, request.Cmd, std::string(size_t(a.Len - 0x2B), 'x'), a.Status);
        f[1] = char(a.Len);
        return Write(f);
    }
    case TFiscalAnswer::Raw:
        // Make takes precedence over Bytes when both are set.
        return Write(a.Make ? a.Make(request) : a.Bytes);
    }
}

void TFiscalPrinterSimulator::Write(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A failed write drops the rest of the answer without a report; the library then sees a
        // cut or absent reply.
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace vel::sim
