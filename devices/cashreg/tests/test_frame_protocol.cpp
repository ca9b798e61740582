// The transport over the simulated printer: frames, SEQ, SendLast, every reply outcome and
// the rules of the ready flag and the lock.
#include "CashRegTestSupport.h"
#include "devices/cashreg/RequestFrame.h"
#include <atomic>
#include <thread>

namespace vel::test {
namespace {

using sim::TFiscalAnswer;

class FrameProtocolTest : public CashRegTest {};

// SetUp resets the library, so here the port was never opened and the send itself is refused. This
// differs from a port opened and then closed, where the send is accepted and the callback hears of
// a missing reply.
TEST_F(FrameProtocolTest, NothingIsSentBeforeThePortWasOpened)
{
    EXPECT_EQ(SendCmdCbk(Capture, 0, 74, "W"), CASHREG_BUSY);
    EXPECT_EQ(SendLast(0), CASHREG_BUSY);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(Printer->Requests().empty());
}

TEST_F(FrameProtocolTest, InitFPportRefusesWhatItCannotOpen)
{
    // The simulator owns COM7, so another port number is used for the paths that must fail.
    setenv("CASHREG_COM8", "/nonexistent/tty", 1);
    EXPECT_EQ(InitFPport(8, 9600), -1);
    setenv("CASHREG_COM8", "/dev/null", 1); // a device, but no terminal
    EXPECT_EQ(InitFPport(8, 9600), -1);
    unsetenv("CASHREG_COM8");
    // COM7 leads to a working terminal here, so only the speed can cause the refusal.
    EXPECT_EQ(InitFPport(TestPort, 12345), -1); // no such line speed
    const int fd = InitFPport(TestPort, 9600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(GetRSId(), fd);
    // Closing gives nonzero when a port was open and 0 when there was none, so a second close does
    // no harm.
    EXPECT_NE(CloseFPport(), 0);
    EXPECT_EQ(CloseFPport(), 0);
}

// LEN is 0x20 plus the number of bytes from LEN to 05: four without data, so 0x24, and six with
// "ab", so 0x26. The sum 0x13A travels as four characters, each 0x30 plus one hex digit, which
// makes "013:". The string literal is split because a hex escape would otherwise swallow the
// letters and digits after it.
TEST_F(FrameProtocolTest, RequestFrameCarriesLenSeqCmdDataAndItsSums)
{
    Open();
    ASSERT_EQ(SendCmdCbk(Capture, 5, 74, ""), 0);
    ASSERT_EQ(SendCmdCbk(Capture, 6, 42, "ab"), 0);
    const auto r = Printer->Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Len, 0x24);
    EXPECT_EQ(r[0].Seq, 0x21);
    EXPECT_EQ(r[0].Cmd, 74);
    EXPECT_TRUE(r[0].SumOk && r[0].LenOk);
    // LEN 0x26, SEQ 0x22, CMD 0x2A, "ab", 05: sum 0x26+0x22+0x2A+0x61+0x62+0x05 = 0x13A.
    EXPECT_EQ(r[1].Frame, std::string("\x01\x26\x22\x2A" "ab\x05" "013:\x03"));
    EXPECT_TRUE(r[1].SumOk);
    ASSERT_EQ(gResults.size(), 2u);
    EXPECT_EQ(gResults[1].UserData, 6);
    EXPECT_EQ(gResults[1].CmdCode, 42);
    EXPECT_EQ(gResults[1].SendStr, "ab");
}

// SEQ is 0x20 plus the counter modulo 95, and the counter is one byte. Since 256 is no multiple of
// 95, the wrap breaks the run: counter 255 gives 65, so 0x61, and the next one, 0, gives 0x20.
TEST_F(FrameProtocolTest, SeqRunsFrom0x21AndWrapsWithTheCounter)
{
    struct Case {
        uint8_t Counter, Seq;
    } cases[] = {{0, 0x20}, {1, 0x21}, {94, 0x7E}, {95, 0x20}, {254, 0x60}, {255, 0x61}};
    for (const Case &c : cases)
        EXPECT_EQ(cashreg::SeqByte(c.Counter), c.Seq) << int(c.Counter);

    cashreg::TFrameProtocol::Instance().SetReadTiming({2, 24});
    Open();
    // The counter is raised before each send, so request i carries counter i + 1. 257 sends reach
    // one step past the wrap of the byte.
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(SendCmdCbk(Capture, i, 74, "W"), 0);
    const auto r = Printer->Requests();
    ASSERT_EQ(r.size(), 257u);
    EXPECT_EQ(r[0].Seq, 0x21);
    EXPECT_EQ(r[93].Seq, 0x7E);  // counter 94
    EXPECT_EQ(r[94].Seq, 0x20);  // counter 95
    EXPECT_EQ(r[254].Seq, 0x61); // counter 255
    EXPECT_EQ(r[255].Seq, 0x20); // counter 0 after the wrap
    EXPECT_EQ(r[256].Seq, 0x21);
}

// With 0 the stored frame goes out byte for byte; with 1 it is built again under the next SEQ.
// SendLast takes no callback or user data, so both must be remembered from the first send.
TEST_F(FrameProtocolTest, SendLastRepeatsTheCommandWithTheSameOrTheNextSeq)
{
    Open();
    SendCmdCbk(Capture, 9, 54, "text");
    ASSERT_EQ(SendLast(0), 0);
    ASSERT_EQ(SendLast(1), 0);
    const auto r = Printer->Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].Frame, r[0].Frame);
    // Plain addition is enough only because the run is still near 0x21, far from the wrap after
    // 0x7E.
    EXPECT_EQ(r[2].Seq, r[1].Seq + 1);
    EXPECT_EQ(r[2].Data, "text");
    ASSERT_EQ(gResults.size(), 3u);
    EXPECT_EQ(gResults[2].UserData, 9);
    EXPECT_EQ(gResults[2].CmdCode, 54);
}

TEST_F(FrameProtocolTest, DataBeyondTheFrameIsRefusedUnsent)
{
    Open();
    // The longest data that is accepted; one byte more is refused below, which fixes the limit
    // from both sides.
    const std::string most(CASHREG_MAX_DATA, 'x');
    EXPECT_EQ(SendCmdCbk(Capture, 0, 42, most.c_str()), 0);
    EXPECT_EQ(Printer->LastRequest().Data, most);
    EXPECT_TRUE(Printer->LastRequest().SumOk);
    const std::string tooMuch(CASHREG_MAX_DATA + 1, 'x');
    EXPECT_EQ(SendCmdCbk(Capture, 0, 42, tooMuch.c_str()), CASHREG_DATA_TOO_LONG);
    // Still one request and one result: the refusal comes from the return value alone, and the
    // callback is not called for it.
    EXPECT_EQ(Printer->Requests().size(), 1u);
    EXPECT_EQ(gResults.size(), 1u);
    // The last command stays the one that was sent.
    EXPECT_EQ(SendLast(1), 0);
    EXPECT_EQ(Printer->LastRequest().Data, most);
}

using TMake = std::function<std::string(const sim::TFiscalRequest &r)>;

// The bytes are made when the request arrives, because a reply has to repeat a SEQ and a command
// not known when the answer is queued.
TFiscalAnswer Raw(TMake make)
{
    TFiscalAnswer a = TFiscalAnswer::Of(TFiscalAnswer::Raw);
    a.Make = std::move(make);
    return a;
}

TFiscalAnswer Raw(std::string bytes)
{
    // The bytes are captured by value, since the lambda runs long after this function has
    // returned. A string literal selects this overload because a TMake cannot be built from one.
    return Raw([bytes](const sim::TFiscalRequest &) { return bytes; });
}

// A reply frame with the request's SEQ and command, shifted by the given amounts.
std::string Frame(const sim::TFiscalRequest &r, const std::string &data, int seqShift = 0, int cmdShift = 0)
{
    // Adding 95 first keeps the remainder from going negative: SEQ 0x20 shifted by -1 gives (0 +
    // 95 - 1) % 95 = 94, so 0x7E, the true predecessor.
    const uint8_t seq = uint8_t(0x20 + (r.Seq - 0x20 + 95 + seqShift) % 95);
    return sim::TFiscalPrinterSimulator::ReplyFrame(seq, uint8_t(r.Cmd + cmdShift), data,
                                                    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80});
}

// The rows run through one open port, so each also shows that the bytes left by the row before do
// not spoil the next exchange.
TEST_F(FrameProtocolTest, EveryReplyOutcomeReachesTheCallback)
{
    TFiscalAnswer syn = TFiscalAnswer::WithData("1,2");
    syn.Syn = 5;
    // Bit 0 of byte 0 maps to 0x1, and bits 0 and 3 of byte 2 map to 0x200 and 0x400, together
    // 0x601. Bit 7 is set in every byte and means nothing.
    TFiscalAnswer flagged = TFiscalAnswer::WithData("ok", {0x81, 0x80, 0x89, 0x80, 0x80, 0x80});
    auto good = [](const sim::TFiscalRequest &r) { return Frame(r, "9"); };
    struct Case {
        const char *Name;
        TFiscalAnswer Answer;
        uint32_t Status;
        // Data read before a failure is still delivered. Four bytes precede the data, so keeping 8
        // bytes of the "ab,c" frame leaves all the data but no ETX, and keeping 6 of "abcd" leaves
        // "ab". Index 6 in the "ab" frame is the 04 that ends the data.
        std::vector<std::string> Items;
    } cases[] = {
        {"reply", TFiscalAnswer::WithData("12,34"), 0, {"12", "34"}},
        {"status bits", flagged, 0x00000401 | 0x00000200, {"ok"}},
        {"SYN first", syn, 0, {"1", "2"}},
        {"NAK", TFiscalAnswer::Of(TFiscalAnswer::Nak), CASHREG_STATUS_NAK, {}},
        {"bad sum", TFiscalAnswer::Of(TFiscalAnswer::BadSum), CASHREG_STATUS_CHECK_MISMATCH, {}},
        {"lone ETX", TFiscalAnswer::Of(TFiscalAnswer::LoneEtx), CASHREG_STATUS_CHECK_MISMATCH, {}},
        {"oversized LEN", TFiscalAnswer::Of(TFiscalAnswer::OversizedLen), CASHREG_STATUS_CHECK_MISMATCH, {}},
        {"silence", TFiscalAnswer::Of(TFiscalAnswer::Silence), CASHREG_STATUS_NO_REPLY, {}},
        {"cut before ETX", Raw([](auto &r) { return Frame(r, "ab,c").substr(0, 8); }), CASHREG_STATUS_NO_REPLY, {"ab", "c"}},
        {"ETX inside the data", Raw([](auto &r) { return Frame(r, "abcd").substr(0, 6) + "\x03"; }),
         CASHREG_STATUS_CHECK_MISMATCH, {"ab"}},
        {"noise, then a frame", Raw([=](auto &r) { return "xyz\x04\x05" + good(r); }), 0, {"9"}},
        {"LEN too small, then a frame", Raw([=](auto &r) { return std::string("\x01\x2A") + good(r); }), 0, {"9"}},
        {"missing 04 restarts", Raw([](auto &r) { return Frame(r, "ab").replace(6, 1, "\x06"); }),
         CASHREG_STATUS_CHECK_MISMATCH, {"ab"}},
        // Only the frame with the request's SEQ and command answers it; others are dropped.
        {"an earlier request's reply, then its own", Raw([=](auto &r) { return Frame(r, "old", -1) + good(r); }), 0, {"9"}},
        {"another command's reply, then its own", Raw([=](auto &r) { return Frame(r, "other", 0, 1) + good(r); }), 0, {"9"}},
        {"only an earlier request's reply", Raw([](auto &r) { return Frame(r, "old", -1); }), CASHREG_STATUS_NO_REPLY, {}},
        {"only another command's reply", Raw([](auto &r) { return Frame(r, "x", 0, -1); }), CASHREG_STATUS_NO_REPLY, {}},
        {"a later SEQ", Raw([](auto &r) { return Frame(r, "x", 1); }), CASHREG_STATUS_NO_REPLY, {}},
        {"NAK after noise", Raw("\x16\x16\x15"), CASHREG_STATUS_NAK, {}},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Must be queued before the send, which does not return until the exchange has ended.
        Printer->Queue(c.Answer);
        // The send returns 0 even when the printer refuses or stays silent; the outcome is only in
        // the Status of the result.
        ASSERT_EQ(SendCmdCbk(Capture, 1, 74, "W"), 0);
        EXPECT_EQ(Last().Status, c.Status);
        EXPECT_EQ(Last().Items, c.Items);
        EXPECT_EQ(Last().Count, int(c.Items.size()));
    }
}

TEST_F(FrameProtocolTest, StatusBytesComeBackWithoutBit7)
{
    Open();
    Printer->Queue(TFiscalAnswer::WithData("", {0x80, 0x81, 0xA0, 0xFF, 0x84, 0xBF}));
    SendCmdCbk(Capture, 0, 74, "W");
    // Bit 7 is cleared and the other seven are kept: 0xFF gives 0x7F and 0xBF gives 0x3F.
    const std::array<uint8_t, 6> expected{0x00, 0x01, 0x20, 0x7F, 0x04, 0x3F};
    EXPECT_EQ(Last().OrigStat, expected);
    EXPECT_EQ(Last().Count, 0);
    // An unanswered command leaves them zero.
    Printer->Queue(TFiscalAnswer::Of(TFiscalAnswer::Silence));
    cashreg::TFrameProtocol::Instance().SetReadTiming({2, 24});
    SendCmdCbk(Capture, 0, 74, "W");
    // The previous reply had nonzero bytes, so this fails if the result block is not cleared
    // between commands.
    EXPECT_EQ(Last().OrigStat, (std::array<uint8_t, 6>{}));
}

// Each SYN must start the wait for silence anew. Measured from the send, the wait would end after
// about 600 ms, halfway through the 1200 ms of SYN bytes, and "done" would be lost.
TEST_F(FrameProtocolTest, ASynStreamKeepsTheLibraryWaiting)
{
    // Gives up after about 600 ms of silence: a loaded machine may hold a 10 ms beat a while.
    cashreg::TFrameProtocol::Instance().SetReadTiming({25, 24});
    Open();
    TFiscalAnswer slow = TFiscalAnswer::WithData("done");
    slow.Syn = 120;
    slow.SynIntervalMs = 10; // 1.2 s of work, longer than the silence allowed
    Printer->Queue(slow);
    SendCmdCbk(Capture, 0, 69, "0");
    EXPECT_EQ(Last().Status, 0u);
    EXPECT_EQ(Last().Items, std::vector<std::string>{"done"});
}

// Closing does not bring back the refusal of a port never opened: the command is accepted, fails
// at once as unanswered and still reaches the callback.
TEST_F(FrameProtocolTest, AClosedPortReportsNoReply)
{
    Open();
    ASSERT_NE(CloseFPport(), 0);
    EXPECT_EQ(SendCmdCbk(Capture, 3, 74, "W"), 0);
    EXPECT_EQ(Last().Status, CASHREG_STATUS_NO_REPLY);
    EXPECT_EQ(Last().Count, 0);
    EXPECT_TRUE(Printer->Requests().empty());
}

// The hook is a plain function with no context argument, so it can report only through globals.
// SetUp does not clear them; the test that uses them does.
int gPosted = 0;
uint32_t gPostedMessage = 0;
uintptr_t gPostedCmd = 0;
void CASHREG_CALL Post(TFPWindow window, uint32_t message, uintptr_t wParam, TRetData *block)
{
    ++gPosted;
    gPostedMessage = message;
    gPostedCmd = wParam;
    // Both delivery routes end in gResults, so its size counts every result however it came.
    Capture(block);
}

// The first send has no callback and goes to the hook. The second registers Capture, which then
// also takes the SendCmdMsg result and its repeat, so the hook stays at one call while four
// results are collected, the last two with user data 3.
TEST_F(FrameProtocolTest, ResultsGoToTheCallbackOnceSetElseToThePostHook)
{
    gPosted = 0;
    Open();
    SetPostMessageHook(Post);
    EXPECT_EQ(SetMessageNum(0x2000), 0x2000);
    ASSERT_EQ(SendCmdAll(42, nullptr, 1, 74, "W"), 0);
    EXPECT_EQ(gPosted, 1);
    EXPECT_EQ(gPostedMessage, 0x2000u);
    EXPECT_EQ(gPostedCmd, 74u);
    // A callback registered once keeps receiving, window or not, SendLast included.
    SendCmdAll(0, Capture, 2, 74, "W");
    SendCmdMsg(42, 3, 74, "W");
    SendLast(1);
    EXPECT_EQ(gPosted, 1);
    ASSERT_EQ(gResults.size(), 4u);
    EXPECT_EQ(gResults[2].UserData, 3);
    EXPECT_EQ(gResults[3].UserData, 3);
}

int gNested = 0;
void CASHREG_CALL SendFromCallback(TRetData *data)
{
    Capture(data);
    // Only the outermost call finds 0 and sends again. Without this counter each nested result
    // would start another command without end.
    if (gNested++ == 0) {
        EXPECT_EQ(SendCmdCbk(SendFromCallback, 2, 62, ""), 0);
    }
}

// The library has to be ready again before it calls back, or the nested send would get
// CASHREG_BUSY or block on its own thread.
TEST_F(FrameProtocolTest, ACommandFromInsideTheCallbackIsAccepted)
{
    gNested = 0;
    Open();
    SendCmdCbk(SendFromCallback, 1, 74, "W");
    ASSERT_EQ(gResults.size(), 2u);
    EXPECT_EQ(Printer->Requests().size(), 2u);
}

TEST_F(FrameProtocolTest, AnotherThreadIsRefusedWhileACommandIsInFlight)
{
    Open(); // the silent command below stays in flight for about 480 ms
    Printer->Queue(TFiscalAnswer::Of(TFiscalAnswer::Silence));
    std::thread first([] { SendCmdCbk(Capture, 1, 74, "W"); });
    // Once the simulator holds the request, the first thread is certain to be inside its command;
    // sending earlier could let this thread win the race.
    while (Printer->Requests().empty())
        std::this_thread::yield();
    EXPECT_EQ(SendCmdCbk(Capture, 2, 74, "W"), CASHREG_BUSY);
    EXPECT_EQ(SetDecimals(3), 0); // waits for the command, never changes it midway
    // The callback appends to gResults on the first thread, so the vector may be read only after
    // the join. The single entry also shows that the refused send produced no result.
    first.join();
    ASSERT_EQ(gResults.size(), 1u);
    EXPECT_EQ(gResults[0].UserData, 1);
    EXPECT_EQ(gResults[0].Status, CASHREG_STATUS_NO_REPLY);
}

} // namespace
} // namespace vel::test
