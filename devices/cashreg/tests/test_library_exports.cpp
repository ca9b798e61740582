// The deliverable itself: libcashreg.so exports every entry by its plain name, and only those.
#include "devices/cashreg/CashReg.h"
#include "platform/rtl/CodePage.h"
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Looked up by these exact strings, so an export added, renamed or removed must be changed here
// too, along with the count in the test.
const char *const Exports[] = {
    "InitFPport", "CloseFPport", "GetRSId", "SendCmdAll", "SendCmdCbk", "SendCmdMsg", "SendLast",
    "SetMessageNum", "CmdDescription", "SetDecimals", "SetPostMessageHook",
    "ClearDisplay", "OpenNonfiscalReceipt", "CloseNonfiscalReceipt", "CutReceipt", "GetLastTaxRates",
    "CloseFiscalReceipt", "GetDateTime", "DisplayDateTime", "LastFiscalClosure", "GetCurrentTaxes",
    "GetCurrentSums", "GetFreeClosures", "PrintDiagnosticInfo", "GetMulDecCurRF", "OperatorsReport",
    "GetCurrentTaxRates", "GetTaxNumber", "GetReceiptInfo", "OpenDrawer", "DayInfo", "GetLastReceipt",
    "DisplayTextLL", "PrintNonfiscalText", "DisplayTextUL", "PrintFiscalText", "PrintRepFreeText", "SetFMNumber",
    "DisplayFreeText", "SetHeaderFooter", "SetPrintOptions", "SetForwardHeader", "AdvancePaper",
    "OpenFiscalReceipt", "RegisterItem", "RegisterItemExT", "GetTaxRates", "SubTotal", "RegisterAndDisplay",
    "Total", "SetDateTime", "FiscalMemoryLookup", "FiscalClosure", "ServiceInputOutput", "Fiscalise",
    "PrintFiscalMemoryByNum", "GetStatus", "GetFiscalClosureStatus", "PrintReportByDate", "SetMulDecCurRF",
    "ProgramTestArea", "GetDiagnosticInfo", "SetCountrySerial", "PrintFiscalMemoryByDate", "PrintReportByNum",
    "SetTaxRates", "SetOperatorPassword", "SetOperatorName", "VoidSell", "MakeReceiptCopy", "GetOperatorInfo",
};

// Loads the built library at run time, the way a client would, so it tests the symbol table and
// not just the source.
TEST(CashRegLibrary, ExportsEveryEntryByName)
{
    // RTLD_NOW resolves every function at load, so an undefined one fails here and not at its
    // first call. RTLD_LOCAL keeps the library's symbols out of later global lookups.
    void *lib = dlopen(CASHREG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Notices a name that was dropped from the list by accident, which the loop could not.
    EXPECT_EQ(std::size(Exports), 71u);
    for (const char *name : Exports)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The library's own helpers stay inside it.
    EXPECT_EQ(dlsym(lib, "_ZN3vel7cashreg9ToPrinterERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
    // One entry is really called, through the pointer from the loaded library, to show that the
    // symbol leads to working code.
    auto describe = reinterpret_cast<const char *(CASHREG_CALL *)(int32_t)>(dlsym(lib, "CmdDescription"));
    ASSERT_NE(describe, nullptr);
    EXPECT_EQ(DecodeCodePage(QByteArray(describe(74)), CodePage::Windows1251),
              QStringLiteral("Получить состояние принтера"));
    // Comes last, because the function pointer is void once the library is unloaded.
    dlclose(lib);
}

} // namespace
} // namespace vel::test
