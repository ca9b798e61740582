// One export per printer command: each builds its data text and sends it through SendCmdAll.
#include "devices/cashreg/CashReg.h"
#include "devices/cashreg/CommandText.h"
#include "devices/cashreg/FrameProtocol.h"

using namespace vel::cashreg;

namespace {
// Turns the typed arguments of the C interface into the one data text a command carries and hands
// it, with the command code, to SendCmdAll, whose result goes back to the caller unchanged.
// Window, callback and user value pass straight through. Null texts become empty ones here, while
// numbers and item lines are built by CommandText. The one shared setting read is the number of
// decimals kept in TFrameProtocol, used for prices and the service amount. The text leaves as a
// zero-terminated string, so a zero byte inside it would cut it short.
int32_t Send(TFPWindow window, TFPCallback callback, int32_t userData, int32_t cmd, const std::string &data)
{
    return SendCmdAll(window, callback, userData, cmd, data.c_str());
}

// Reading the setting takes the protocol lock, so this waits while another thread's command is in
// flight.
int Decimals() { return TFrameProtocol::Instance().Decimals(); }
// Constructing a std::string from a null pointer is undefined, so null is turned into an empty
// text first.
std::string Text(const char *s) { return s ? s : ""; }
char Flag(int32_t flag) { return flag ? '1' : '0'; }
} // namespace

// CashReg.h undefines its own CASHREG_HEAD, so the three leading parameters are spelled again;
// their names must stay as they are because SEND picks them up by name.
#define HEAD TFPWindow window, TFPCallback callback, int32_t userData
#define SEND(cmd, data) Send(window, callback, userData, cmd, data)
#define EMPTY_COMMAND(name, cmd) \
    CASHREG_API int32_t CASHREG_CALL name(HEAD) { return SEND(cmd, std::string()); }
// A null text is sent as an empty data text, not refused.
#define TEXT_COMMAND(name, cmd) \
    CASHREG_API int32_t CASHREG_CALL name(HEAD, const char *text) { return SEND(cmd, Text(text)); }

extern "C" {

EMPTY_COMMAND(ClearDisplay, 33)
EMPTY_COMMAND(OpenNonfiscalReceipt, 38)
EMPTY_COMMAND(CloseNonfiscalReceipt, 39)
EMPTY_COMMAND(CutReceipt, 45)
EMPTY_COMMAND(GetLastTaxRates, 50)
EMPTY_COMMAND(CloseFiscalReceipt, 56)
EMPTY_COMMAND(GetDateTime, 62)
EMPTY_COMMAND(DisplayDateTime, 63)
EMPTY_COMMAND(LastFiscalClosure, 64)
EMPTY_COMMAND(GetCurrentTaxes, 65)
EMPTY_COMMAND(GetCurrentSums, 67)
EMPTY_COMMAND(GetFreeClosures, 68)
EMPTY_COMMAND(PrintDiagnosticInfo, 71)
EMPTY_COMMAND(GetMulDecCurRF, 83)
EMPTY_COMMAND(OperatorsReport, 93)
EMPTY_COMMAND(GetCurrentTaxRates, 97)
EMPTY_COMMAND(GetTaxNumber, 99)
EMPTY_COMMAND(GetReceiptInfo, 103)
EMPTY_COMMAND(OpenDrawer, 106)
EMPTY_COMMAND(DayInfo, 110)
EMPTY_COMMAND(GetLastReceipt, 113)

TEXT_COMMAND(DisplayTextLL, 35)
TEXT_COMMAND(PrintNonfiscalText, 42)
TEXT_COMMAND(DisplayTextUL, 47)
TEXT_COMMAND(PrintFiscalText, 54)
TEXT_COMMAND(PrintRepFreeText, 84)
TEXT_COMMAND(SetFMNumber, 87)
TEXT_COMMAND(DisplayFreeText, 100)

CASHREG_API int32_t CASHREG_CALL SetHeaderFooter(HEAD, int32_t line, const char *text)
{
    return SEND(43, Printf("0%d", line) + Text(text));
}

CASHREG_API int32_t CASHREG_CALL SetPrintOptions(HEAD, int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4)
{
    // Command 43 serves three exports, told apart by the first character: 0 for a text line, P
    // here, H for SetForwardHeader. Flags 1, 0, 1, 1 give "P1011".
    return SEND(43, std::string("P") + Flag(flag1) + Flag(flag2) + Flag(flag3) + Flag(flag4));
}

CASHREG_API int32_t CASHREG_CALL SetForwardHeader(HEAD, int32_t flag) { return SEND(43, std::string("H") + Flag(flag)); }

CASHREG_API int32_t CASHREG_CALL AdvancePaper(HEAD, int32_t lines) { return SEND(44, Printf("%d", lines)); }

CASHREG_API int32_t CASHREG_CALL OpenFiscalReceipt(HEAD, uint32_t op, const char *password, uint32_t till,
                                                   int32_t invoice)
{
    // The temporary made by Text lives until the end of the full expression, so its c_str() is
    // still valid inside Printf. Operator 1, password "abc" and till 2 give "00001,abc,00002".
    std::string data = Printf("%05u,%s,%05u", op, Text(password).c_str(), till);
    if (invoice)
        data += ",I";
    return SEND(48, data);
}

CASHREG_API int32_t CASHREG_CALL RegisterItem(HEAD, const char *name, int32_t tax, double price, double percent)
{
    // Quantity 1 makes ItemLine leave out the "*" part.
    return SEND(49, ItemLine(name, tax, price, 1, percent, Decimals()));
}

CASHREG_API int32_t CASHREG_CALL RegisterItemExT(HEAD, const char *name, int32_t tax, double price, double quantity,
                                                 double percent)
{
    // A quantity of 0 is sent as 1, and so leaves no "*" part either.
    return SEND(49, ItemLine(name, tax, price, quantity, percent, Decimals()));
}

CASHREG_API int32_t CASHREG_CALL GetTaxRates(HEAD, const char *from, const char *to)
{
    // The comma is sent even when both dates are null or empty.
    return SEND(50, Text(from) + ',' + Text(to));
}

CASHREG_API int32_t CASHREG_CALL SubTotal(HEAD, int32_t print, int32_t display, double percent)
{
    // The empty string in front makes + append characters; two chars alone would be added as
    // integers. Print 1, display 0 and percent 5 give "10,5.00".
    std::string data = std::string() + Flag(print) + Flag(display);
    if (percent != 0)
        data += ',' + FormatReal(percent, 2);
    return SEND(51, data);
}

CASHREG_API int32_t CASHREG_CALL RegisterAndDisplay(HEAD, const char *name, int32_t tax, double price, double percent)
{
    return SEND(52, ItemLine(name, tax, price, 1, percent, Decimals()));
}

CASHREG_API int32_t CASHREG_CALL Total(HEAD, const char *text, int32_t payment, double amount)
{
    // A zero low byte selects "P", since CharText would give nothing for it. The amount has two
    // decimals whatever SetDecimals says: 12.5 with no payment character ends the text with a TAB
    // and "P12.50".
    const std::string pay = uint8_t(payment) ? CharText(payment) : std::string("P");
    return SEND(53, Text(text) + '\t' + pay + FormatReal(amount, 2));
}

CASHREG_API int32_t CASHREG_CALL SetDateTime(HEAD, const char *date, const char *time)
{
    return SEND(61, Text(date) + ' ' + Text(time));
}

// Padded with zeros to four digits, so 7 goes out as "0007"; a longer number is not cut.
CASHREG_API int32_t CASHREG_CALL FiscalMemoryLookup(HEAD, int32_t number) { return SEND(66, Printf("%04d", number)); }

CASHREG_API int32_t CASHREG_CALL FiscalClosure(HEAD, int32_t kind) { return SEND(69, CharText(kind)); }

CASHREG_API int32_t CASHREG_CALL ServiceInputOutput(HEAD, double amount)
{
    return SEND(70, FormatReal(amount, Decimals()));
}

CASHREG_API int32_t CASHREG_CALL Fiscalise(HEAD, const char *first, const char *second)
{
    return SEND(72, Text(first) + ',' + Text(second));
}

CASHREG_API int32_t CASHREG_CALL PrintFiscalMemoryByNum(HEAD, int32_t from, int32_t to, int32_t detailed)
{
    // Numbers 1 to 25 with detailed set give "0001,0025S".
    return SEND(73, Printf("%04d,%04d", from, to) + (detailed ? "S" : ""));
}

CASHREG_API int32_t CASHREG_CALL GetStatus(HEAD, int32_t flag) { return SEND(74, flag ? "X" : "W"); }

CASHREG_API int32_t CASHREG_CALL GetFiscalClosureStatus(HEAD, int32_t flag) { return SEND(76, flag ? "T" : ""); }

CASHREG_API int32_t CASHREG_CALL PrintReportByDate(HEAD, const char *from, const char *to)
{
    return SEND(79, Text(from) + ',' + Text(to));
}

CASHREG_API int32_t CASHREG_CALL SetMulDecCurRF(HEAD, int32_t multiplier, int32_t decimals, const char *currency,
                                                int32_t taxGroups)
{
    // The space before the third comma is part of the format and follows the currency text even
    // when that is empty.
    return SEND(83, Printf("%d,%d,%s ,%d", multiplier, decimals, Text(currency).c_str(), taxGroups));
}

CASHREG_API int32_t CASHREG_CALL ProgramTestArea(HEAD, int32_t flag) { return SEND(89, flag ? "T" : " "); }

CASHREG_API int32_t CASHREG_CALL GetDiagnosticInfo(HEAD, int32_t flag) { return SEND(90, flag ? "1" : "0"); }

CASHREG_API int32_t CASHREG_CALL SetCountrySerial(HEAD, int32_t country, const char *serial)
{
    return SEND(91, Printf("%d,%s", country, Text(serial).c_str()));
}

CASHREG_API int32_t CASHREG_CALL PrintFiscalMemoryByDate(HEAD, const char *from, const char *to, int32_t detailed)
{
    // A date shorter than six characters is padded with spaces on the left, so null becomes six
    // spaces; a longer one is sent whole.
    return SEND(94, Printf("%6s,%6s", Text(from).c_str(), Text(to).c_str()) + (detailed ? "S" : ""));
}

CASHREG_API int32_t CASHREG_CALL PrintReportByNum(HEAD, int32_t from, int32_t to)
{
    return SEND(95, Printf("%04d,%04d", from, to));
}

CASHREG_API int32_t CASHREG_CALL SetTaxRates(HEAD, int32_t rate1, int32_t rate2, int32_t rate3, int32_t rate4)
{
    // Rates are whole numbers of at least two digits: 20, 7, 0, 0 become "20,07,00,00".
    return SEND(96, Printf("%02d,%02d,%02d,%02d", rate1, rate2, rate3, rate4));
}

CASHREG_API int32_t CASHREG_CALL SetOperatorPassword(HEAD, int32_t op, const char *oldPassword,
                                                     const char *newPassword)
{
    // The directive prints at least one digit without padding, so operator 0 is "0" and 12 is
    // "12".
    return SEND(101, Printf("%-1.1d,%s,%s", op, Text(oldPassword).c_str(), Text(newPassword).c_str()));
}

CASHREG_API int32_t CASHREG_CALL SetOperatorName(HEAD, int32_t op, const char *password, const char *name)
{
    return SEND(102, Printf("%-1.1d,%s,%s", op, Text(password).c_str(), Text(name).c_str()));
}

CASHREG_API int32_t CASHREG_CALL VoidSell(HEAD, const char *name, int32_t tax, double price)
{
    const auto c = uint8_t(tax);
    // Only 0 and space are replaced by the default letter; other bytes go out as given, without
    // the folding TaxChar does for item lines. The letter also comes first here, before the name.
    const char letter = c == 0 || c == ' ' ? char(0xC0) : char(c);
    return SEND(105, std::string(1, letter) + ',' + Text(name) + '\t' + FormatReal(price, Decimals()));
}

CASHREG_API int32_t CASHREG_CALL MakeReceiptCopy(HEAD, int32_t kind) { return SEND(109, CharText(kind)); }

// The operator travels as a character: '3' sends the digit 3, while the number 3 would send the
// control byte 0x03.
CASHREG_API int32_t CASHREG_CALL GetOperatorInfo(HEAD, int32_t op) { return SEND(112, CharText(op)); }

} // extern "C"
