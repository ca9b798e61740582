#pragma once
// The functions of the fiscal printer command library the component calls, imported by
// name from libcashreg.so. The library is opened once per process; a missing library or
// export is an error that names it, so the package refuses to load.
#include "devices/cashreg/CashReg.h"
#include "platform/rtl/SysUtils.h"
#include <QString>

namespace vel {

VEL_DECLARE_EXCEPTION(ECashRegImportError, Exception)

#define VEL_CASHREG_HEAD TFPWindow, TFPCallback, int32_t

struct TCashRegImports {
    int32_t(CASHREG_CALL *InitFPport)(int32_t port, int32_t baud) = nullptr;
    int32_t(CASHREG_CALL *CloseFPport)() = nullptr;
    int32_t(CASHREG_CALL *GetStatus)(VEL_CASHREG_HEAD, int32_t flag) = nullptr;
    int32_t(CASHREG_CALL *ClearDisplay)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *DisplayTextUL)(VEL_CASHREG_HEAD, const char *text) = nullptr;
    int32_t(CASHREG_CALL *FiscalClosure)(VEL_CASHREG_HEAD, int32_t kind) = nullptr;
    int32_t(CASHREG_CALL *ServiceInputOutput)(VEL_CASHREG_HEAD, double amount) = nullptr;
    int32_t(CASHREG_CALL *GetLastReceipt)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *PrintNonfiscalText)(VEL_CASHREG_HEAD, const char *text) = nullptr;
    int32_t(CASHREG_CALL *PrintFiscalText)(VEL_CASHREG_HEAD, const char *text) = nullptr;
    int32_t(CASHREG_CALL *SetHeaderFooter)(VEL_CASHREG_HEAD, int32_t line, const char *text) = nullptr;
    int32_t(CASHREG_CALL *RegisterItemExT)(VEL_CASHREG_HEAD, const char *name, int32_t tax, double price,
                                           double quantity, double percent) = nullptr;
    int32_t(CASHREG_CALL *SubTotal)(VEL_CASHREG_HEAD, int32_t print, int32_t display, double percent) = nullptr;
    int32_t(CASHREG_CALL *Total)(VEL_CASHREG_HEAD, const char *text, int32_t payment, double amount) = nullptr;
    int32_t(CASHREG_CALL *CloseFiscalReceipt)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *OpenFiscalReceipt)(VEL_CASHREG_HEAD, uint32_t op, const char *password, uint32_t till,
                                             int32_t invoice) = nullptr;
    int32_t(CASHREG_CALL *GetFiscalClosureStatus)(VEL_CASHREG_HEAD, int32_t flag) = nullptr;
    int32_t(CASHREG_CALL *CloseNonfiscalReceipt)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *SetOperatorName)(VEL_CASHREG_HEAD, int32_t op, const char *password,
                                           const char *name) = nullptr;
    int32_t(CASHREG_CALL *OpenNonfiscalReceipt)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *SetDateTime)(VEL_CASHREG_HEAD, const char *date, const char *time) = nullptr;
    int32_t(CASHREG_CALL *GetDateTime)(VEL_CASHREG_HEAD) = nullptr;
    int32_t(CASHREG_CALL *PrintFiscalMemoryByDate)(VEL_CASHREG_HEAD, const char *from, const char *to,
                                                   int32_t detailed) = nullptr;
};

#undef VEL_CASHREG_HEAD

// Where the library is looked for when no path is given: beside the module that holds this
// code (the package), then the system's library search.
inline constexpr const char *CashRegLibraryName = "libcashreg.so";

// Opens the library at the path (empty: as above) and resolves every import, without
// keeping the result; the library stays mapped. Raises ECashRegImportError.
TCashRegImports OpenCashRegLibrary(const QString &libraryPath);
// Opens the library (once; later calls with any path return the same imports) and resolves
// every import. Raises ECashRegImportError naming the library or the missing export.
const TCashRegImports &LoadCashRegImports(const QString &libraryPath = {});
// The imports loaded before; ECashRegImportError when none were.
const TCashRegImports &CashRegImports();
bool CashRegImportsLoaded();

} // namespace vel
