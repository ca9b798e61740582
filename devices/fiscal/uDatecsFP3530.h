#pragma once
// TzDatecsFP3530: drives a Datecs FP-3530 fiscal printer through the command library. It
// keeps the receipt being built (the visit), logs every step through its log file, decodes
// the printer's status after every command into flags and texts, and reports failures by
// results, by ErrorMessage and, per operation, by exceptions.
#include "devices/fiscal/ReceiptModel.h"
#include "devices/fiscal/RetDataCopy.h"
#include "devices/fiscal/uLogFile.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Component.h"
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// The result block as an event parameter: a record type of its own.
const vel::TTypeInfo *VelTypeInfo(TRetData *);

namespace vel {

struct TCashRegImports;

VEL_ENUM(TDatecsFP3530LogOption, loAddToLogConnectParams, loAddToLogRetDataInAllActions, loAddToLogRetDataInGetStatus)
VEL_SET(TDatecsFP3530LogOptions, TDatecsFP3530LogOption)
VEL_ENUM(TDatecsFP3530DisplayOption, doDisplayWhileSaleItem, doDisplayWhileSubTotal, doDisplayWhileReportX,
         doPrintWhileSubTotal)
VEL_SET(TDatecsFP3530DisplayOptions, TDatecsFP3530DisplayOption)
VEL_ENUM(TDatecsFP3530ReturnOption, roIsReturnInfoSAboutPayLastReceipt)
VEL_SET(TDatecsFP3530ReturnOptions, TDatecsFP3530ReturnOption)
VEL_ENUM(TExceptionGenerateOption, egoNotGenerate, egoOpen, egoConnect, egoNonfiscalReceiptClose,
         egoNonfiscalReceiptOpen, egoPrintEmptyReceipt, egoPrintFiscalTextOnVisit, egoPrintNonfiscalTextOnVisit,
         egoReport_X, egoReport_Z, egoAddToLogRetData, egoClose, egoDisConnect, egoSetRegistratorDateTime,
         egoGetRegistratorSums, egoServiceInOut, egoGetLastReceiptNo, egoSetHeadeFooters, egoReceiptReset,
         egoProgrammedCurrentOperatorName, egoProgrammedOperatorNameByNamber, egoProgrammingVisitItems, egoSaleItem,
         egoSaleArticles, egoPrintReceipt, egoFiscalReceiptOpen, egoFiscalReceiptClose, egoFiscalReceiptSubTotal,
         egoFiscalReceiptTotal, egoDeleteArticleByItemNo, egoDeleteAllArticle, egoGetRegistratorStatus)
VEL_SET(TExceptionGenerateOptions, TExceptionGenerateOption)

VEL_EVENT(TOnBeforeRegistratorEvent, void(TObject *ASender, bool AFatalError, const TRetData &ARetData))
VEL_EVENT(TOnAfterRegistratorEvent, void(TObject *ASender, bool AFatalError, const TRetData &ARetData))
VEL_EVENT(TOnStartRegistratorEvent, void(TObject *ASender, bool AFatalError, const TRetData &ARetData, bool Resalt))
VEL_EVENT(TOnFinishRegistratorEvent, void(TObject *ASender, bool AFatalError, const TRetData &ARetData, bool Resalt))
VEL_EVENT(TOnStartRegistratorEventExtended,
          void(TObject *ASender, bool AFatalError, const TRetData &ARetData, qint32 Resalt))
VEL_EVENT(TOnFinishRegistratorEventExtended,
          void(TObject *ASender, bool AFatalError, const TRetData &ARetData, qint32 Resalt))
VEL_EVENT(TOnBeforeRegistratorEventExtended,
          void(TObject *ASender, bool AFatalError, const TRetData &ARetData, qint32 Resalt))
VEL_EVENT(TOnAfterRegistratorEventExtended,
          void(TObject *ASender, bool AFatalError, const TRetData &ARetData, qint32 Resalt))
VEL_EVENT(TOnBeforeRegistratorEventItem, void(TObject *ASender, bool AFatalError, const TRetData &ARetData,
                                              bool Resalt, qint32 AItemIndex, TItem *AItem))
VEL_EVENT(TOnAfterRegistratorEventItem, void(TObject *ASender, bool AFatalError, const TRetData &ARetData,
                                             bool Resalt, qint32 AItemIndex, TItem *AItem))

// Every event of the component: (event type, property name).
#define VEL_DATECS_EVENTS(X)                                                                                  \
    X(TOnBeforeRegistratorEvent, OnBeforeOpen) X(TOnBeforeRegistratorEvent, OnAfterClose)                    \
    X(TOnBeforeRegistratorEvent, OnBeforeClose) X(TOnBeforeRegistratorEvent, OnBeforeConnect)               \
    X(TOnBeforeRegistratorEvent, OnBeforeDisConnect) X(TOnBeforeRegistratorEvent, OnBeforeClrScr)           \
    X(TOnBeforeRegistratorEvent, OnBeforeDeleteAllArticle) X(TOnBeforeRegistratorEvent, OnBeforeSaleArticles) \
    X(TOnBeforeRegistratorEvent, OnBeforeReceiptReset) X(TOnBeforeRegistratorEvent, OnBeforeSetHeadeFooters) \
    X(TOnBeforeRegistratorEvent, OnBeforeFiscalReceiptOpen)                                                  \
    X(TOnBeforeRegistratorEvent, OnBeforeFiscalReceiptClose)                                                 \
    X(TOnBeforeRegistratorEvent, OnBeforeFiscalReceiptSubTotal)                                              \
    X(TOnBeforeRegistratorEvent, OnBeforeFiscalReceiptTotal) X(TOnBeforeRegistratorEvent, OnBeforeReport_X) \
    X(TOnBeforeRegistratorEvent, OnBeforeReport_Z) X(TOnBeforeRegistratorEvent, OnBeforeGetRegistratorSums) \
    X(TOnBeforeRegistratorEvent, OnBeforeServiceInOut)                                                       \
    X(TOnBeforeRegistratorEvent, OnBeforePrintNonfiscalTextOnVisit)                                          \
    X(TOnBeforeRegistratorEvent, OnBeforePrintFiscalTextOnVisit)                                             \
    X(TOnAfterRegistratorEvent, OnAfterOpen) X(TOnAfterRegistratorEvent, OnAfterConnect)                     \
    X(TOnAfterRegistratorEvent, OnAfterDisConnect) X(TOnAfterRegistratorEvent, OnAfterClrScr)               \
    X(TOnAfterRegistratorEvent, OnAfterDeleteAllArticle) X(TOnAfterRegistratorEvent, OnAfterSaleArticles)   \
    X(TOnAfterRegistratorEvent, OnAfterReceiptReset) X(TOnAfterRegistratorEvent, OnAfterSetHeadeFooters)    \
    X(TOnAfterRegistratorEvent, OnAfterFiscalReceiptOpen) X(TOnAfterRegistratorEvent, OnAfterFiscalReceiptClose) \
    X(TOnAfterRegistratorEvent, OnAfterFiscalReceiptSubTotal)                                                \
    X(TOnAfterRegistratorEvent, OnAfterFiscalReceiptTotal) X(TOnAfterRegistratorEvent, OnAfterReport_X)     \
    X(TOnAfterRegistratorEvent, OnAfterReport_Z) X(TOnAfterRegistratorEvent, OnAfterGetRegistratorSums)     \
    X(TOnAfterRegistratorEvent, OnAfterServiceInOut)                                                         \
    X(TOnAfterRegistratorEvent, OnAfterPrintNonfiscalTextOnVisit)                                            \
    X(TOnAfterRegistratorEvent, OnAfterPrintFiscalTextOnVisit)                                               \
    X(TOnStartRegistratorEvent, OnStartProgrammingVisitItems)                                                \
    X(TOnFinishRegistratorEvent, OnFinishProgrammingVisitItems)                                              \
    X(TOnStartRegistratorEventExtended, OnStartPrintReceipt)                                                 \
    X(TOnFinishRegistratorEventExtended, OnFinishPrintReceipt)                                               \
    X(TOnBeforeRegistratorEventExtended, OnBeforePrintReceipt)                                               \
    X(TOnAfterRegistratorEventExtended, OnAfterPrintReceipt)                                                 \
    X(TOnBeforeRegistratorEventExtended, OnBeforeGetLastReceiptNo)                                           \
    X(TOnAfterRegistratorEventExtended, OnAfterGetLastReceiptNo)                                             \
    X(TOnBeforeRegistratorEventItem, OnBeforeProgrammingVisitItems)                                          \
    X(TOnAfterRegistratorEventItem, OnAfterProgrammingVisitItems)                                            \
    X(TOnBeforeRegistratorEventItem, OnBeforeSaleItem) X(TOnAfterRegistratorEventItem, OnAfterSaleItem)     \
    X(TOnBeforeRegistratorEventItem, OnBeforeDeleteArticleByItemNo)                                          \
    X(TOnAfterRegistratorEventItem, OnAfterDeleteArticleByItemNo)

class TzDatecsFP3530;

// The component that receives the library's results when no operation of a component is
// in flight: the most recently constructed one, cleared when it is destroyed.
extern TzDatecsFP3530 *zDatecsFP3530;

// Handed to every library call.
void CASHREG_CALL PrinterResults(TRetData *AData);

class TzDatecsFP3530 : public TComponent {
    VEL_CLASS(TzDatecsFP3530, TComponent)

public:
    explicit TzDatecsFP3530(TComponent *AOwner);
    ~TzDatecsFP3530() override;

    // ---- port and status
    bool Open();
    bool Close();
    bool Connect();
    bool DisConnect();
    void ClrScr();
    bool GetRegistratorStatus();
    void AnalyseState();
    void AddToLogRetData();
    void LogException(TLogLevel Level, const QString &Message, const Exception *E, bool Raise);

    // ---- receipts
    qint32 PrintReceipt(bool Sale);
    bool FiscalReceiptOpen(bool Sale);
    bool SaleArticles(bool Sale);
    bool SaleItem(TItem *Item, qint32 ItemIndex, bool Unused);
    bool SaleItemMoldova(const QString &Name, QChar Tax, double Price, double Quantity, double Percent);
    bool FiscalReceiptSubTotal();
    bool FiscalReceiptTotal();
    bool FiscalReceiptTotalMoldova(double Amount, QChar PaymentType);
    bool FiscalReceiptClose(bool Sale);
    qint32 GetLastReceiptNo();
    bool GetReceiptStatus();
    bool ReceiptReset();
    bool NonfiscalReceiptOpen();
    bool NonfiscalReceiptClose();
    bool PrintNonfiscalTextOnVisit(const QString &Text);
    bool PrintFiscalTextOnVisit(const QString &Text);
    bool PrintEmptyReceipt();

    // ---- reports, service, header, operators, articles
    bool Report_X();
    bool Report_Z();
    bool FullPeriodicalReportByDate(TDateTime From, TDateTime To);
    bool GetRegistratorSums();
    bool ServiceInOut(double Amount);
    bool SetRegistratorDateTime(TDateTime DateTime);
    bool GetRegistratorDateTime(TDateTime &DateTime);
    bool SetHeadeFooters();
    bool ProgrammedCurrentOperatorName();
    bool ProgrammedOperatorNameByNamber(qint32 Number, const QString &Name, const QString &Password);
    bool ProgrammingVisitItems();
    bool GetProgrammedItemsInMemory();
    qint32 isItemProgrammed(qint32 ItemIndex) const;
    bool ProgrammedArticlesFromProgrammedItems();
    bool DeleteArticleByItemNo(qint32 ItemNo);
    bool DeleteAllArticle();
    bool CompareArticles(const TArticle *A, const TArticle *B) const;

    // ---- published properties
    qint32 SerialPortNumber() const { return FSerialPortNumber; }
    void SetSerialPortNumber(qint32 v) { FSerialPortNumber = v; }
    qint32 BaudRate() const { return FBaudRate; }
    void SetBaudRate(qint32 v) { FBaudRate = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool KeepOpened() const { return FKeepOpened; }
    void SetKeepOpened(bool v) { FKeepOpened = v; }
    bool WriteToLog() const { return FWriteToLog; }
    void SetWriteToLog(bool v);
    TzLogFile *LogFile() const { return FLogFile; }
    TDatecsFP3530LogOptions LogOptions() const { return FLogOptions; }
    void SetLogOptions(TDatecsFP3530LogOptions v) { FLogOptions = v; }
    TDatecsFP3530DisplayOptions DisplayOption() const { return FDisplayOption; }
    void SetDisplayOption(TDatecsFP3530DisplayOptions v) { FDisplayOption = v; }
    TDatecsFP3530ReturnOptions ReturnOption() const { return FReturnOption; }
    void SetReturnOption(TDatecsFP3530ReturnOptions v) { FReturnOption = v; }
    TExceptionGenerateOptions ExceptionGenerateOptions() const { return FExceptionGenerateOptions; }
    void SetExceptionGenerateOptions(TExceptionGenerateOptions v) { FExceptionGenerateOptions = v; }
    quint32 CurrentOperatorNumber() const { return FCurrentOperatorNumber; }
    void SetCurrentOperatorNumber(quint32 v) { FCurrentOperatorNumber = v; }
    QString CurrentOperatorName() const { return FCurrentOperatorName; }
    void SetCurrentOperatorName(const QString &v) { FCurrentOperatorName = v; }
    QString CurrentOperatorPassword() const { return FCurrentOperatorPassword; }
    void SetCurrentOperatorPassword(const QString &v) { FCurrentOperatorPassword = v; }
    quint32 CurrentCashDeskNumber() const { return FCurrentCashDeskNumber; }
    void SetCurrentCashDeskNumber(quint32 v) { FCurrentCashDeskNumber = v; }
    QString PassWord() const { return FPassWord; }
    void SetPassWord(const QString &v) { FPassWord = v; }
    // Assigning copies the lines into the component's own list.
    TStrings *HeaderLines() const { return FHeaderLines.get(); }
    void SetHeaderLines(TStrings *v);
    qint32 NumOfCharInReceiptLine() const { return FNumOfCharInReceiptLine; }
    void SetNumOfCharInReceiptLine(qint32 v) { FNumOfCharInReceiptLine = v; }
    qint32 ItemNameLineLength() const { return FItemNameLineLength; }
    void SetItemNameLineLength(qint32 v) { FItemNameLineLength = v; }

#define VEL_DATECS_EVENT_FIELD(Type, Name) TMethod F##Name;
    VEL_DATECS_EVENTS(VEL_DATECS_EVENT_FIELD)
#undef VEL_DATECS_EVENT_FIELD

    // ---- public, not stored
    bool FatalError() const { return FFatalError; }
    void SetFatalError(bool v) { FFatalError = v; }
    double CashSum() const { return FCashSum; }
    void SetCashSum(double v) { FCashSum = v; }
    double ServiceIn() const { return FServiceIn; }
    void SetServiceIn(double v) { FServiceIn = v; }
    double ServiceOut() const { return FServiceOut; }
    void SetServiceOut(double v) { FServiceOut = v; }
    double StoredByReceipt() const { return FStoredByReceipt; }
    void SetStoredByReceipt(double v) { FStoredByReceipt = v; }
    double PayByReceipt() const { return FPayByReceipt; }
    void SetPayByReceipt(double v) { FPayByReceipt = v; }
    qint32 ReceiptNo() const { return FReceiptNo; }
    void SetReceiptNo(qint32 v) { FReceiptNo = v; }
    TVisit *Visit() const { return FVisit.get(); }
    QString ReceiptStateText() const { return FReceiptStateText; }
    void SetReceiptStateText(const QString &v) { FReceiptStateText = v; }
    bool Connected() const { return FConnected; }
    bool isAddedStateMessagesInMesasge() const { return FisAddedStateMessagesInMesasge; }
    void SetisAddedStateMessagesInMesasge(bool v) { FisAddedStateMessagesInMesasge = v; }
    qint32 CallStackDeep() const { return FCallStackDeep; }
    void SetCallStackDeep(qint32 v) { FCallStackDeep = v; }
    QString ErrorMessage() const { return FErrorMessage; }

    // The last command's result, the decoded status and the article lists.
    const TRetDataCopy &RetData() const { return FRetData; }
    // Bits 0 to 14 and 16 to 30 of the status word (bit 15 and 31 are always false).
    bool StatusWordFlag(int Bit) const { return Bit >= 0 && Bit < 32 && FStatusWordFlags[size_t(Bit)]; }
    bool StatusBitFlag(int Byte, int Bit) const;
    bool FiscalReceiptOpened() const { return FFiscalReceiptOpened; }
    const TStringList &StateMessages() const { return FStateMessages; }
    const std::vector<std::unique_ptr<TArticle>> &ProgrammedArticles() const { return FProgrammedArticles; }
    const std::vector<std::unique_ptr<TArticle>> &ReadArticles() const { return FReadArticles; }

    // Called by PrinterResults with the library's block.
    void ReceiveResults(const TRetData &Data);

private:
    friend void CASHREG_CALL PrinterResults(TRetData *AData);
    class TCallDepth;
    class TLibraryCall;

    // The operation frame: the Enabled test, the port (unless OpensPort is false), KeepOpened
    // held for nested operations, caught exceptions, "Успешно.". Raise: the operation's
    // member is in ExceptionGenerateOptions (or the operation always raises).
    using TFrameBody = std::function<bool(bool Raise)>;
    bool Frame(bool Raise, const QString &SkipText, const QString &ErrorText, const TFrameBody &Body,
               bool LogSuccess = true, bool OpensPort = true);
    qint32 ReadInteger(const QString &Text) const;
    // A composite operation that opens the port itself: KeepOpened held while Body runs,
    // then given back and the port closed. OnError runs inside the handler of an exception
    // from Body (it logs it and may raise it again, which passes on after the close).
    bool WithPort(const std::function<bool()> &Body, const std::function<void()> &OnError);
    // The failure test after a command: a negative result or FatalError.
    bool CommandSucceeded(int32_t Result, const QString &ErrorText, bool Raise);
    // Logs an exception caught while an operation ran (an empty Text: the exception's own
    // message) and raises it again when asked.
    void LogCaught(TLogLevel Level, const QString &Text, bool Raise);
    bool Raises(TExceptionGenerateOption Member) const { return FExceptionGenerateOptions.Contains(Member); }
    void Log(const QString &Text, TLogLevel Level = llINFO);
    // Calls the library with window 0, PrinterResults and user data 0; rethrows what the
    // result handling raised inside the callback.
    template <typename F, typename... A> int32_t Command(F TCashRegImports::*Function, A... Args);
    bool OpenPort(bool Connecting);
    bool ClosePort(bool Disconnecting);
    // The port's number and speed in the log, when the log options ask for them.
    void LogPortParams();
    bool TotalCommand(const QString &Comment, QChar Payment, double Amount);
    // Raises an event with the component, FatalError, RetData and the event's own arguments.
    template <typename E, typename... Extra> void Fire(const TMethod &Event, Extra... Args)
    {
        E::Call(Event, this, FFatalError, FRetData.Data(), Args...);
    }

    qint32 FSerialPortNumber = 0;
    qint32 FBaudRate = 0;
    bool FEnabled = false;
    bool FKeepOpened = false;
    bool FWriteToLog = false;
    TzLogFile *FLogFile = nullptr;
    TDatecsFP3530LogOptions FLogOptions;
    TDatecsFP3530DisplayOptions FDisplayOption;
    TDatecsFP3530ReturnOptions FReturnOption;
    TExceptionGenerateOptions FExceptionGenerateOptions;
    quint32 FCurrentOperatorNumber = 0;
    QString FCurrentOperatorName;
    QString FCurrentOperatorPassword;
    quint32 FCurrentCashDeskNumber = 0;
    QString FPassWord;
    std::unique_ptr<TStringList> FHeaderLines;
    qint32 FNumOfCharInReceiptLine = 0;
    qint32 FItemNameLineLength = 0;

    bool FFatalError = false;
    double FCashSum = 0;
    double FServiceIn = 0;
    double FServiceOut = 0;
    double FStoredByReceipt = 0;
    double FPayByReceipt = 0;
    qint32 FReceiptNo = 0;
    std::unique_ptr<TVisit> FVisit;
    QString FReceiptStateText;
    bool FConnected = false;
    bool FisAddedStateMessagesInMesasge = false;
    qint32 FCallStackDeep = 0;
    QString FErrorMessage;

    TRetDataCopy FRetData;
    std::array<bool, 32> FStatusWordFlags{};
    std::array<std::array<bool, 8>, 6> FStatusBitFlags{};
    bool FFiscalReceiptOpened = false;
    TStringList FStateMessages;
    TStringList FTextList; // a second text list, kept for the bindings
    std::vector<std::unique_ptr<TArticle>> FProgrammedArticles;
    std::vector<std::unique_ptr<TArticle>> FReadArticles;
    std::exception_ptr FCallbackError; // raised by the result handling inside the callback
};

} // namespace vel

namespace vel::uDatecsFP3530 {
// The unit's classes for the streams of the forms that hold them (the package's start).
void RegisterStreamClasses();
// Design-time registration of the unit's component on the palette page "Fiscal" (defined by
// the package, beside the palette's registry; the package loader runs it after the start).
void Register();
} // namespace vel::uDatecsFP3530
