/* The fiscal printer command library (libcashreg.so): one Datecs FP-3530 on one serial
 * port, one command at a time per process. A flat C interface; every text crossing it is
 * a zero-terminated single-byte string in code page 1251. This header is the one
 * definition of the result block for the library and its callers. */
#ifndef VEL_CASHREG_H
#define VEL_CASHREG_H

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__)
#define CASHREG_CALL __attribute__((stdcall))
#else
#define CASHREG_CALL /* one calling convention on this platform */
#endif

#if defined(CASHREG_BUILDING)
#define CASHREG_API __attribute__((visibility("default")))
#else
#define CASHREG_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { CASHREG_MAX_ITEMS = 20, CASHREG_MAX_DATA = 85, CASHREG_MAX_REPLY = 95 };

/* Results of the send calls besides 0. */
enum {
    CASHREG_BUSY = -1,         /* a command is in flight, or the port was never opened */
    CASHREG_DATA_TOO_LONG = -2 /* the data text exceeds CASHREG_MAX_DATA bytes: nothing sent */
};

/* Bits of TRetData.Status the library sets itself. */
enum {
    CASHREG_STATUS_CHECK_MISMATCH = 0x01000000,
    CASHREG_STATUS_NAK = 0x02000000,
    CASHREG_STATUS_NO_REPLY = 0x04000000
};

#pragma pack(push, 1)
/* The result block of one command: fields without gaps, pointers of the platform's width. */
typedef struct TRetData {
    int32_t Count;                         /* items split from the reply */
    int32_t CmdCode;                       /* command code sent */
    int32_t UserData;                      /* the caller's value, returned unchanged */
    uint32_t Status;                       /* the status word */
    const char *CmdName;                   /* CmdDescription(CmdCode) */
    const char *SendStr;                   /* the data text as given (passwords masked) */
    const char *Whole;                     /* the whole reply data, translated, before splitting */
    const char *RetItem[CASHREG_MAX_ITEMS]; /* item k valid for k < Count */
    uint8_t OrigStat[6];                   /* the six status bytes, bit 7 cleared */
} TRetData;
#pragma pack(pop)

typedef uintptr_t TFPWindow;
typedef void(CASHREG_CALL *TFPCallback)(TRetData *data);
/* Stands in for posting a window message: called with the window, the message number, the
 * command code and the result block when a command was given a window and no callback. */
typedef void(CASHREG_CALL *TFPPostMessage)(TFPWindow window, uint32_t message, uintptr_t wParam, TRetData *lParam);

/* Transport. */
CASHREG_API int32_t CASHREG_CALL InitFPport(int32_t port, int32_t baud);
CASHREG_API int32_t CASHREG_CALL CloseFPport(void);
CASHREG_API int32_t CASHREG_CALL GetRSId(void);
CASHREG_API int32_t CASHREG_CALL SendCmdAll(TFPWindow window, TFPCallback callback, int32_t userData, int32_t cmd,
                                            const char *data);
CASHREG_API int32_t CASHREG_CALL SendCmdCbk(TFPCallback callback, int32_t userData, int32_t cmd, const char *data);
CASHREG_API int32_t CASHREG_CALL SendCmdMsg(TFPWindow window, int32_t userData, int32_t cmd, const char *data);
CASHREG_API int32_t CASHREG_CALL SendLast(int32_t flag);
CASHREG_API int32_t CASHREG_CALL SetMessageNum(int32_t message);
CASHREG_API const char *CASHREG_CALL CmdDescription(int32_t cmd);
CASHREG_API int32_t CASHREG_CALL SetDecimals(int32_t decimals);
CASHREG_API void CASHREG_CALL SetPostMessageHook(TFPPostMessage hook);

#define CASHREG_HEAD TFPWindow window, TFPCallback callback, int32_t userData

/* Commands with an empty data text. */
CASHREG_API int32_t CASHREG_CALL ClearDisplay(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL OpenNonfiscalReceipt(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL CloseNonfiscalReceipt(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL CutReceipt(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetLastTaxRates(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL CloseFiscalReceipt(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetDateTime(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL DisplayDateTime(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL LastFiscalClosure(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetCurrentTaxes(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetCurrentSums(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetFreeClosures(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL PrintDiagnosticInfo(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetMulDecCurRF(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL OperatorsReport(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetCurrentTaxRates(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetTaxNumber(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetReceiptInfo(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL OpenDrawer(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL DayInfo(CASHREG_HEAD);
CASHREG_API int32_t CASHREG_CALL GetLastReceipt(CASHREG_HEAD);

/* Commands that send their text unchanged. */
CASHREG_API int32_t CASHREG_CALL DisplayTextLL(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL PrintNonfiscalText(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL DisplayTextUL(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL PrintFiscalText(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL PrintRepFreeText(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL SetFMNumber(CASHREG_HEAD, const char *text);
CASHREG_API int32_t CASHREG_CALL DisplayFreeText(CASHREG_HEAD, const char *text);

/* Commands that format their arguments; character arguments travel in the low byte. */
CASHREG_API int32_t CASHREG_CALL SetHeaderFooter(CASHREG_HEAD, int32_t line, const char *text);
CASHREG_API int32_t CASHREG_CALL SetPrintOptions(CASHREG_HEAD, int32_t flag1, int32_t flag2, int32_t flag3,
                                                 int32_t flag4);
CASHREG_API int32_t CASHREG_CALL SetForwardHeader(CASHREG_HEAD, int32_t flag);
CASHREG_API int32_t CASHREG_CALL AdvancePaper(CASHREG_HEAD, int32_t lines);
CASHREG_API int32_t CASHREG_CALL OpenFiscalReceipt(CASHREG_HEAD, uint32_t op, const char *password, uint32_t till,
                                                   int32_t invoice);
CASHREG_API int32_t CASHREG_CALL RegisterItem(CASHREG_HEAD, const char *name, int32_t tax, double price,
                                              double percent);
CASHREG_API int32_t CASHREG_CALL RegisterItemExT(CASHREG_HEAD, const char *name, int32_t tax, double price,
                                                 double quantity, double percent);
CASHREG_API int32_t CASHREG_CALL GetTaxRates(CASHREG_HEAD, const char *from, const char *to);
CASHREG_API int32_t CASHREG_CALL SubTotal(CASHREG_HEAD, int32_t print, int32_t display, double percent);
CASHREG_API int32_t CASHREG_CALL RegisterAndDisplay(CASHREG_HEAD, const char *name, int32_t tax, double price,
                                                    double percent);
CASHREG_API int32_t CASHREG_CALL Total(CASHREG_HEAD, const char *text, int32_t payment, double amount);
CASHREG_API int32_t CASHREG_CALL SetDateTime(CASHREG_HEAD, const char *date, const char *time);
CASHREG_API int32_t CASHREG_CALL FiscalMemoryLookup(CASHREG_HEAD, int32_t number);
CASHREG_API int32_t CASHREG_CALL FiscalClosure(CASHREG_HEAD, int32_t kind);
CASHREG_API int32_t CASHREG_CALL ServiceInputOutput(CASHREG_HEAD, double amount);
CASHREG_API int32_t CASHREG_CALL Fiscalise(CASHREG_HEAD, const char *first, const char *second);
CASHREG_API int32_t CASHREG_CALL PrintFiscalMemoryByNum(CASHREG_HEAD, int32_t from, int32_t to, int32_t detailed);
CASHREG_API int32_t CASHREG_CALL GetStatus(CASHREG_HEAD, int32_t flag);
CASHREG_API int32_t CASHREG_CALL GetFiscalClosureStatus(CASHREG_HEAD, int32_t flag);
CASHREG_API int32_t CASHREG_CALL PrintReportByDate(CASHREG_HEAD, const char *from, const char *to);
CASHREG_API int32_t CASHREG_CALL SetMulDecCurRF(CASHREG_HEAD, int32_t multiplier, int32_t decimals,
                                                const char *currency, int32_t taxGroups);
CASHREG_API int32_t CASHREG_CALL ProgramTestArea(CASHREG_HEAD, int32_t flag);
CASHREG_API int32_t CASHREG_CALL GetDiagnosticInfo(CASHREG_HEAD, int32_t flag);
CASHREG_API int32_t CASHREG_CALL SetCountrySerial(CASHREG_HEAD, int32_t country, const char *serial);
CASHREG_API int32_t CASHREG_CALL PrintFiscalMemoryByDate(CASHREG_HEAD, const char *from, const char *to,
                                                         int32_t detailed);
CASHREG_API int32_t CASHREG_CALL PrintReportByNum(CASHREG_HEAD, int32_t from, int32_t to);
CASHREG_API int32_t CASHREG_CALL SetTaxRates(CASHREG_HEAD, int32_t rate1, int32_t rate2, int32_t rate3, int32_t rate4);
CASHREG_API int32_t CASHREG_CALL SetOperatorPassword(CASHREG_HEAD, int32_t op, const char *oldPassword,
                                                     const char *newPassword);
CASHREG_API int32_t CASHREG_CALL SetOperatorName(CASHREG_HEAD, int32_t op, const char *password, const char *name);
CASHREG_API int32_t CASHREG_CALL VoidSell(CASHREG_HEAD, const char *name, int32_t tax, double price);
CASHREG_API int32_t CASHREG_CALL MakeReceiptCopy(CASHREG_HEAD, int32_t kind);
CASHREG_API int32_t CASHREG_CALL GetOperatorInfo(CASHREG_HEAD, int32_t op);

#undef CASHREG_HEAD

#ifdef __cplusplus
}
#endif

#endif
