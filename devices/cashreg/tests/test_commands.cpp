// Each command export's data text, with the decimals setting, and the command names.
#include "CashRegTestSupport.h"
#include "devices/cashreg/PrinterCodePage.h"
#include <clocale>
#include <functional>
#include <locale>

namespace vel::test {
namespace {

class CommandTest : public CashRegTest {};

// Be and Ge are the lower-case letters; the rows using them expect upper-case Б and Г in the data,
// so the exports must raise the case of the tax letter.
const int32_t A = 0xC0, Be = 0xE1, Ve = 0xC2, Ge = 0xE3; // А, б, В, г in code page 1251

// Each row sets the decimals, calls one export and compares what the simulator received with the
// expected text. All rows share one open port, so a row also runs after everything the earlier
// rows left in the library.
TEST_F(CommandTest, EachExportSendsItsDataText)
{
    struct Case {
        const char *Name;
        // Applies to prices and amounts: 12.6 gives "13." with 0, which keeps the point, and
        // "12.600" with 3. Quantities show three decimals in each row that has them, and Total
        // sends 5.5 as "5.50" even with 3 set.
        int Decimals;
        // The call is wrapped so that it runs in the loop, after SetDecimals for its row, and not
        // while the table is built.
        std::function<int32_t()> Call;
        int32_t Cmd;
        // Numbers and short texts are padded to fixed widths: closure 12 gives "0012", currency
        // "MDL" gives "MDL ", and date "0103" gets two leading spaces. Nonzero flags shrink to 1,
        // so options 1, 0, 7, 0 give "P1010". Quantities 0 and 1 are left out of the text. For a
        // sale, tax letters 0, space and 'Q' fall back to А while '*' is kept; VoidSell replaces 0
        // but keeps 'q'.
        std::string Data; // UTF-8 here, code page 1251 on the wire
    } cases[] = {
        {"ClearDisplay", 2, [] { return ClearDisplay(0, Capture, 0); }, 33, ""},
        {"CutReceipt", 2, [] { return CutReceipt(0, Capture, 0); }, 45, ""},
        {"GetLastReceipt", 2, [] { return GetLastReceipt(0, Capture, 0); }, 113, ""},
        {"DayInfo", 2, [] { return DayInfo(0, Capture, 0); }, 110, ""},
        {"DisplayTextUL", 2, [] { return DisplayTextUL(0, Capture, 0, Cp("НУЛЕВОЙ ЧЕК").c_str()); }, 47, "НУЛЕВОЙ ЧЕК"},
        {"PrintFiscalText", 2, [] { return PrintFiscalText(0, Capture, 0, "a,b"); }, 54, "a,b"},
        {"DisplayFreeText", 2, [] { return DisplayFreeText(0, Capture, 0, nullptr); }, 100, ""},
        {"SetHeaderFooter", 2, [] { return SetHeaderFooter(0, Capture, 0, 1, Cp("Магазин").c_str()); }, 43, "01Магазин"},
        {"SetPrintOptions", 2, [] { return SetPrintOptions(0, Capture, 0, 1, 0, 7, 0); }, 43, "P1010"},
        {"SetForwardHeader", 2, [] { return SetForwardHeader(0, Capture, 0, 5); }, 43, "H1"},
        {"SetForwardHeader 0", 2, [] { return SetForwardHeader(0, Capture, 0, 0); }, 43, "H0"},
        {"AdvancePaper", 2, [] { return AdvancePaper(0, Capture, 0, 3); }, 44, "3"},
        {"OpenFiscalReceipt", 2, [] { return OpenFiscalReceipt(0, Capture, 0, 1, "pw", 7, 0); }, 48, "00001,pw,00007"},
        {"OpenFiscalReceipt invoice", 2, [] { return OpenFiscalReceipt(0, Capture, 0, 1, "pw", 7, 1); }, 48,
         "00001,pw,00007,I"},
        {"RegisterItem", 2, [] { return RegisterItem(0, Capture, 0, "Milk", ' ', 12.5, 0); }, 49, "Milk\tА12.50"},
        {"RegisterItem percent", 2, [] { return RegisterItem(0, Capture, 0, "Milk", Be, 12.5, -5); }, 49,
         "Milk\tБ12.50,-5.00"},
        {"RegisterItemExT qty 0", 2, [] { return RegisterItemExT(0, Capture, 0, "Milk", 0, 12.5, 0, 0); }, 49,
         "Milk\tА12.50"},
        {"RegisterItemExT qty 2", 2, [] { return RegisterItemExT(0, Capture, 0, "Milk", Ve, 12.5, 2, 10); }, 49,
         "Milk\tВ12.50*2.000,10.00"},
        {"RegisterItemExT dec 0", 0, [] { return RegisterItemExT(0, Capture, 0, "X", Ge, 12.6, 1.5, 0); }, 49,
         "X\tГ13.*1.500"},
        {"RegisterItemExT dec 1", 1, [] { return RegisterItemExT(0, Capture, 0, "X", '*', 12.64, 1, 0); }, 49,
         "X\t*12.6"},
        {"RegisterItemExT dec 3", 3, [] { return RegisterItemExT(0, Capture, 0, "X", 'Q', 12.6, 0.25, 0); }, 49,
         "X\tА12.600*0.250"},
        {"RegisterItemExT negative", 2, [] { return RegisterItemExT(0, Capture, 0, "X", A, -1.5, 1, 0); }, 49,
         "X\tА-1.50"},
        {"RegisterAndDisplay", 2, [] { return RegisterAndDisplay(0, Capture, 0, "X", A, 1, 0); }, 52, "X\tА1.00"},
        {"GetTaxRates", 2, [] { return GetTaxRates(0, Capture, 0, "010126", "310126"); }, 50, "010126,310126"},
        {"SubTotal", 2, [] { return SubTotal(0, Capture, 0, 1, 0, 0); }, 51, "10"},
        {"SubTotal percent", 2, [] { return SubTotal(0, Capture, 0, 0, 9, -3.456); }, 51, "01,-3.46"},
        {"Total", 2, [] { return Total(0, Capture, 0, Cp("Итог").c_str(), 0, 100); }, 53, "Итог\tP100.00"},
        {"Total card", 3, [] { return Total(0, Capture, 0, "", 'N', 5.5); }, 53, "\tN5.50"},
        {"SetDateTime", 2, [] { return SetDateTime(0, Capture, 0, "05-03-26", "09:07"); }, 61, "05-03-26 09:07"},
        {"FiscalMemoryLookup", 2, [] { return FiscalMemoryLookup(0, Capture, 0, 12); }, 66, "0012"},
        {"FiscalClosure", 2, [] { return FiscalClosure(0, Capture, 0, '3'); }, 69, "3"},
        {"ServiceInputOutput dec 0", 0, [] { return ServiceInputOutput(0, Capture, 0, 0); }, 70, "0."},
        {"ServiceInputOutput dec 3", 3, [] { return ServiceInputOutput(0, Capture, 0, -20.5); }, 70, "-20.500"},
        {"Fiscalise", 2, [] { return Fiscalise(0, Capture, 0, "1", "2"); }, 72, "1,2"},
        {"PrintFiscalMemoryByNum", 2, [] { return PrintFiscalMemoryByNum(0, Capture, 0, 1, 5, 1); }, 73, "0001,0005S"},
        {"PrintFiscalMemoryByNum short", 2, [] { return PrintFiscalMemoryByNum(0, Capture, 0, 1, 5, 0); }, 73,
         "0001,0005"},
        {"GetStatus W", 2, [] { return GetStatus(0, Capture, 0, 0); }, 74, "W"},
        {"GetStatus X", 2, [] { return GetStatus(0, Capture, 0, 1); }, 74, "X"},
        {"GetFiscalClosureStatus", 2, [] { return GetFiscalClosureStatus(0, Capture, 0, 1); }, 76, "T"},
        {"GetFiscalClosureStatus 0", 2, [] { return GetFiscalClosureStatus(0, Capture, 0, 0); }, 76, ""},
        {"PrintReportByDate", 2, [] { return PrintReportByDate(0, Capture, 0, "010126", "020126"); }, 79,
         "010126,020126"},
        {"SetMulDecCurRF", 2, [] { return SetMulDecCurRF(0, Capture, 0, 0, 2, "MDL", 4); }, 83, "0,2,MDL ,4"},
        {"ProgramTestArea", 2, [] { return ProgramTestArea(0, Capture, 0, 0); }, 89, " "},
        {"GetDiagnosticInfo", 2, [] { return GetDiagnosticInfo(0, Capture, 0, 1); }, 90, "1"},
        {"SetCountrySerial", 2, [] { return SetCountrySerial(0, Capture, 0, 2, "DT123"); }, 91, "2,DT123"},
        {"PrintFiscalMemoryByDate", 2, [] { return PrintFiscalMemoryByDate(0, Capture, 0, "0103", "310326", 0); },
         94, "  0103,310326"},
        {"PrintFiscalMemoryByDate S", 2, [] { return PrintFiscalMemoryByDate(0, Capture, 0, "010326", "310326", 1); },
         94, "010326,310326S"},
        {"PrintReportByNum", 2, [] { return PrintReportByNum(0, Capture, 0, 3, 40); }, 95, "0003,0040"},
        {"SetTaxRates", 2, [] { return SetTaxRates(0, Capture, 0, 20, 8, 0, 5); }, 96, "20,08,00,05"},
        {"SetOperatorName", 2, [] { return SetOperatorName(0, Capture, 0, 12, "pw", Cp("Иванов").c_str()); }, 102,
         "12,pw,Иванов"},
        {"SetOperatorPassword", 2, [] { return SetOperatorPassword(0, Capture, 0, 3, "a", "b"); }, 101, "3,a,b"},
        {"VoidSell", 2, [] { return VoidSell(0, Capture, 0, "X", 0, 2); }, 105, "А,X\t2.00"},
        {"VoidSell letter kept", 0, [] { return VoidSell(0, Capture, 0, "X", 'q', 2); }, 105, "q,X\t2."},
        {"MakeReceiptCopy", 2, [] { return MakeReceiptCopy(0, Capture, 0, '1'); }, 109, "1"},
        {"GetOperatorInfo", 2, [] { return GetOperatorInfo(0, Capture, 0, '2'); }, 112, "2"},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The setting stays in the library between calls, so a row that relied on the default
        // would inherit the value of the row before it.
        ASSERT_EQ(SetDecimals(c.Decimals), 0);
        ASSERT_EQ(c.Call(), 0);
        // The exchange is over when the call returns, so the last request is this row's and no
        // waiting is needed.
        const auto r = Printer->LastRequest();
        EXPECT_EQ(r.Cmd, c.Cmd);
        // The expected text is converted twice, from UTF-8 to code page 1251 and then to the
        // printer's own bytes, because the simulator records what was on the wire.
        EXPECT_EQ(r.Data, cashreg::ToPrinter(Cp(c.Data.c_str())));
        EXPECT_TRUE(r.SumOk);
        EXPECT_EQ(Last().CmdCode, c.Cmd);
    }
}

// Under this facet a stream would write 1234.25 as "1 234,25", so both a wrong point and a stray
// group separator would show up in the data.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return ' '; }
    // The string holds one byte of value 3, not the digit: groups of three, repeated to the left.
    std::string do_grouping() const override { return "\3"; }
};

// A printer needs the same number format on every machine. Open asserts inside its own function,
// so its failure returns only from there and the lines that restore both locales still run.
TEST_F(CommandTest, NumbersUseAPointWhateverTheLocale)
{
    // The C++ locale always, the C locale where the machine has one with a decimal comma.
    const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const char *saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale may overwrite the string the pointer refers to.
    const std::string keep = saved ? saved : "C";
    // A locale built with an added facet has no name, so installing it globally leaves the C
    // locale alone; that one must be switched separately. If neither name is installed, only the
    // C++ side is tested.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    Open();
    // No SetDecimals comes first, so the expected "1234.25" also relies on two decimals being in
    // force after SetUp.
    RegisterItemExT(0, Capture, 0, "X", A, 1234.25, 2, 1);
    // Both locales are put back before the check, so a failure message and the tests that follow
    // are not formatted with the comma.
    std::setlocale(LC_NUMERIC, keep.c_str());
    std::locale::global(savedCpp);
    EXPECT_EQ(Printer->LastRequest().Data, cashreg::ToPrinter(Cp("X\tА1234.25*2.000,1.00")));
}

// A refused value must leave the current setting untouched. That is checked twice, against the
// default of two decimals and against a value set earlier.
TEST_F(CommandTest, SetDecimalsTakesZeroToThreeOnly)
{
    for (int bad : {4, -1, 100})
        EXPECT_EQ(SetDecimals(bad), -1) << bad;
    Open();
    ServiceInputOutput(0, Capture, 0, 1);
    EXPECT_EQ(Printer->LastRequest().Data, "1.00");
    EXPECT_EQ(SetDecimals(1), 0);
    // The refused 4 must not disturb the 1 accepted just before it, so the next amount is "1.0".
    EXPECT_EQ(SetDecimals(4), -1);
    ServiceInputOutput(0, Capture, 0, 1);
    EXPECT_EQ(Printer->LastRequest().Data, "1.0");
}

// The library keeps two forms of the data: the real text for the wire and for SendLast, and a
// masked one for the result block. Masking the stored text itself would make a repeat send
// asterisks to the printer.
TEST_F(CommandTest, APasswordReachesThePrinterButNotTheResult)
{
    Open();
    OpenFiscalReceipt(0, Capture, 0, 1, "0000", 7, 0);
    EXPECT_EQ(Printer->LastRequest().Data, "00001,0000,00007");
    EXPECT_EQ(Last().SendStr, "00001,****,00007");
    SetOperatorName(0, Capture, 0, 1, "secret", "Anna");
    // Six characters become four asterisks, as the four of "0000" did, so the mask does not give
    // away the length.
    EXPECT_EQ(Last().SendStr, "1,****,Anna");
    SendLast(1); // repeats the real text
    EXPECT_EQ(Printer->LastRequest().Data, "1,secret,Anna");
}

// An export must give up before anything is sent when its formatted text does not fit. Cutting the
// text instead would print a wrong price or name.
TEST_F(CommandTest, AnOverlongTextIsRefused)
{
    Open();
    const std::string name(80, 'n');
    // The text would be 80 bytes of name, a tab, the tax letter, "1000000.00", "*3.000" and
    // ",5.00": 80 + 1 + 1 + 10 + 6 + 5 = 103 bytes.
    EXPECT_EQ(RegisterItemExT(0, Capture, 0, name.c_str(), A, 1e6, 3, 5), CASHREG_DATA_TOO_LONG);
    // Written in full with two decimals, 1e300 takes 301 digits, the point and two more, 304
    // characters, so formatting must be bounded as well.
    EXPECT_EQ(ServiceInputOutput(0, Capture, 0, 1e300), CASHREG_DATA_TOO_LONG);
    EXPECT_TRUE(Printer->Requests().empty());
    EXPECT_TRUE(gResults.empty());
}

// Needs no port or simulator, hence no fixture. Codes 45 and 113 are sent by CutReceipt and
// GetLastReceipt, yet they have no name here and give the same answer as a code that is out of
// range.
TEST(CmdDescription, NamesTheCommandsAndRefusesTheRest)
{
    struct Case {
        int32_t Cmd;
        const char *Name;
    } cases[] = {
        {33, "Очистка дисплея"},
        {43, "Установить Header, Footer и опции печати"},
        {69, "X- или Z- отчет"},
        {77, "Закрыть фискальный чек"},
        {110, "Дополнительная информация за день"},
        {45, "Неверная команда"},
        {113, "Неверная команда"},
        {111, "Неверная команда"},
        {32, "Неверная команда"},
        {-1, "Неверная команда"},
    };
    // The name comes back in code page 1251 and is turned into UTF-8 before it is compared with
    // the source text.
    for (const Case &c : cases)
        EXPECT_EQ(Utf8(CmdDescription(c.Cmd)), c.Name) << c.Cmd;
}

} // namespace
} // namespace vel::test
