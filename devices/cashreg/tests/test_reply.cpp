// What a reply turns into: the code-page translation, the status word, the fix-ups by
// command and the split into items, and what the result block shows of the request.
#include "CashRegTestSupport.h"
#include "devices/cashreg/PrinterCodePage.h"
#include "devices/cashreg/ResultBlock.h"
#include "devices/cashreg/StatusWord.h"

namespace vel::test {
namespace {

using cashreg::FromPrinterByte;
using cashreg::ToPrinterByte;
using sim::TFiscalAnswer;

TEST(PrinterCodePage, TranslatesLettersBothWays)
{
    struct Case {
        const char *Letter;
        uint8_t Printer;
        // Differs from Letter where the printer has no separate sign: Ё is sent as 0x85, the place
        // of Е, so it can only come back as Е, and І comes back as the Latin I.
        const char *Back; // what the reply translation gives for the printer's byte
    } cases[] = {
        {"А", 0x80, "А"}, {"Я", 0x9F, "Я"}, {"а", 0xA0, "а"}, {"я", 0xBF, "я"}, {"Ё", 0x85, "Е"},
        {"ё", 0xA5, "е"}, {"І", 0x49, "I"}, {"і", 0x69, "i"}, {"Є", 0xC0, "Є"}, {"є", 0xC1, "є"},
        {"Ї", 0xC2, "Ї"}, {"ї", 0xC3, "ї"}, {"Z", 'Z', "Z"},  {"\t", 0x09, "\t"},
    };
    for (const Case &c : cases) {
        const std::string b = Cp(c.Letter);
        // The checks below use only the first byte, so the letter must be exactly one byte in code
        // page 1251.
        ASSERT_EQ(b.size(), 1u) << c.Letter;
        EXPECT_EQ(ToPrinterByte(uint8_t(b[0])), c.Printer) << c.Letter;
        EXPECT_EQ(Utf8(std::string(1, char(FromPrinterByte(c.Printer)))), c.Back) << c.Letter;
    }
    // Every other byte passes unchanged both ways.
    for (int b : {0x20, 0x80, 0x85, 0xA9, 0xB9})
        EXPECT_EQ(ToPrinterByte(uint8_t(b)), b);
    for (int b : {0x20, 0x7F, 0xC4, 0xFF})
        EXPECT_EQ(FromPrinterByte(uint8_t(b)), b);
}

TEST(StatusWord, MapsEachStatusBit)
{
    struct Case {
        int Byte, Bit;
        uint32_t Word;
    } cases[] = {
        {0, 0, 1u << 0},  {0, 1, 1u << 1},  {0, 2, 1u << 2},  {0, 4, 1u << 3},  {1, 0, 1u << 4},
        {1, 1, 1u << 5},  {1, 2, 1u << 6},  {1, 3, 1u << 7},  {1, 4, 1u << 8},  {2, 0, 1u << 9},
        {2, 3, 1u << 10}, {2, 5, 1u << 11}, {1, 5, 1u << 12}, {4, 2, 1u << 13}, {5, 5, 1u << 14},
        {4, 0, 1u << 16}, {4, 4, 1u << 17}, {5, 0, 1u << 18}, {5, 2, 1u << 19}, {4, 3, 1u << 20},
        {5, 1, 1u << 21}, {5, 3, 1u << 22}, {5, 4, 1u << 23}, {0, 5, 1u << 27}, {4, 5, 1u << 28},
        // Not mapped: the switches, bit 3 of byte 0, bits 6 and 7.
        {3, 0, 0},        {3, 6, 0},        {0, 3, 0},        {0, 6, 0},        {2, 7, 0},
    };
    for (const Case &c : cases) {
        std::array<uint8_t, 6> s{};
        // One bit at a time, so a bit mapped to the wrong place cannot hide behind another.
        s[size_t(c.Byte)] = uint8_t(1u << c.Bit);
        EXPECT_EQ(cashreg::MapStatusBytes(s), c.Word) << c.Byte << "." << c.Bit;
    }
    // With every input bit set, only bits 0 to 14, 16 to 23, 27 and 28 of the word appear, so
    // nothing may ever set bit 15, 24 to 26 or 29 to 31.
    EXPECT_EQ(cashreg::MapStatusBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0x18FF7FFFu);
}

class ReplyTest : public CashRegTest {};

// Some replies do not separate their fields with commas. For 62 the space between date and time
// splits, for 53 and 50 the first character stands alone, and for 90 the three spaces before the
// comma split while the one after it stays. A reply too short for its rule, such as "D", is left
// as one item.
TEST_F(ReplyTest, RepliesAreFixedUpAndSplitByCommand)
{
    struct Case {
        int32_t Cmd;
        std::string Reply; // 1251
        std::vector<std::string> Items;
    } cases[] = {
        {62, "05-03-26 09:07", {"05-03-26", "09:07"}},
        {62, "05-03", {"05-03"}},
        {53, "F123.45", {"F", "123.45"}},
        {53, "D", {"D"}},
        {50, "A16.67", {"A", "16.67"}},
        {90, "FP-3530 12 34 56,abc d", {"FP-3530", "12", "34", "56", "abc d"}},
        {74, "a,,b,", {"a", "", "b", ""}},
        {74, "", {}},
        {74, Cp("Касса,1"), {Cp("Касса"), "1"}},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Cmd);
        Printer->Queue(TFiscalAnswer::WithData(cashreg::ToPrinter(c.Reply)));
        SendCmdCbk(Capture, 0, c.Cmd, "");
        EXPECT_EQ(Last().Status, 0u);
        EXPECT_EQ(Last().Items, c.Items);
        // Whole keeps the text as it came, without the separators that the split needs.
        EXPECT_EQ(Last().Whole, c.Reply);
    }
}

TEST_F(ReplyTest, TextTravelsInThePrintersCodePageAndComesBack)
{
    Open();
    const std::string text = Cp("Привет, Їжак і Ёлка");
    PrintNonfiscalText(0, Capture, 0, text.c_str());
    EXPECT_EQ(Printer->LastRequest().Data, cashreg::ToPrinter(text));
    // П is 0xCF in code page 1251, 15 after А, so 0x80 + 15 = 0x8F; р is 16 after а, so 0xA0 + 16
    // = 0xB0.
    EXPECT_EQ(Printer->LastRequest().Data.substr(0, 2), "\x8F\xB0"); // П р
    // The printer echoes the very bytes it got, so the answer shows what a full round trip loses.
    Printer->Queue(TFiscalAnswer::WithData(Printer->LastRequest().Data));
    SendLast(1);
    // і and Ё come back changed, while SendStr still has the original letters because it is not
    // taken from the wire.
    EXPECT_EQ(Utf8(Last().Whole), "Привет, Їжак i Елка");
    EXPECT_EQ(Last().SendStr, text);
}

// Items 1 to 19 are split as usual and the twentieth takes "20,21,22" uncut. The frame itself is
// sound, so the mismatch status here reports the item limit.
TEST_F(ReplyTest, MoreThanTwentyItemsKeepTheRestInTheLastAndFail)
{
    Open();
    std::string reply;
    for (int i = 1; i <= 22; ++i)
        reply += (i > 1 ? "," : "") + std::to_string(i);
    Printer->Queue(TFiscalAnswer::WithData(reply));
    SendCmdCbk(Capture, 0, 74, "");
    ASSERT_EQ(Last().Count, CASHREG_MAX_ITEMS);
    EXPECT_EQ(Last().Items[0], "1");
    EXPECT_EQ(Last().Items[19], "20,21,22");
    EXPECT_EQ(Last().Status, CASHREG_STATUS_CHECK_MISMATCH);
    EXPECT_EQ(Last().Whole, reply);
}

TEST_F(ReplyTest, TheLongestReplyFitsWithItsFixUp)
{
    Open();
    // The split for command 53 turns this into "7" and 94 more sevens, so the buffers need room
    // for the reply and its separator.
    const std::string reply(95, '7');
    Printer->Queue(TFiscalAnswer::WithData(reply));
    SendCmdCbk(Capture, 0, 53, "");
    EXPECT_EQ(Last().Status, 0u);
    EXPECT_EQ(Last().Items, (std::vector<std::string>{"7", reply.substr(1)}));
}

// The masked fields depend on the command: the second for 48 and 102, the second and third for
// 101, none for 42. An empty password stays empty, and the commas stay in place.
TEST(ResultBlock, PasswordsNeverShowInSendStr)
{
    struct Case {
        int32_t Cmd;
        const char *Sent, *Shown;
    } cases[] = {
        {48, "00001,secret,00007,I", "00001,****,00007,I"},
        {48, "00001,,00007", "00001,,00007"},
        {101, "3,old,new", "3,****,****"},
        {102, "12,pw,Cashier", "12,****,Cashier"},
        {42, "a,b,c", "a,b,c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cashreg::MaskSecrets(c.Cmd, c.Sent), c.Shown) << c.Sent;
}

} // namespace
} // namespace vel::test
