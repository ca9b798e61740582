// TzDatecsFP3530: the fiscal printer's commands through the command library, the receipt being
// built, the status decoded and logged after every command.
#include "devices/fiscal/uDatecsFP3530.h"
#include "devices/fiscal/CashRegImports.h"
#include "devices/fiscal/DatecsStateTexts.h"
#include "devices/fiscal/DatecsOperationFrame.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/ClassRegistry.h"
#include <cerrno>
#include <cstring>

// The pointer argument serves only to pick the overload by type and is not read. The record is
// built once, on first use, and is not freed, so its address can be kept and compared for the life
// of the process.
const vel::TTypeInfo *VelTypeInfo(TRetData *)
{
    static const vel::TTypeInfo *info = [] {
        auto *t = new vel::TTypeInfo;
        t->Kind = vel::tkRecord;
        t->Name = QStringLiteral("TRetData");
        return t;
    }();
    return info;
}

namespace vel {

// The component constructed last. Results that arrive on a thread with no call in flight go to it,
// and its destructor resets the pointer.
TzDatecsFP3530 *zDatecsFP3530 = nullptr;

namespace {

// The component whose library call is in flight: its results come back to it.
thread_local TzDatecsFP3530 *gCaller = nullptr;

// Class records for the receipt model, which events and bindings pass as objects.
void RegisterModelClasses()
{
    // Kept for the life of the process, as the registry refers to them.
    static TMetaClass itemClass(QStringLiteral("TItem"), PersistentClass());
    static TMetaClass articleClass(QStringLiteral("TArticle"), PersistentClass());
    static TMetaClass visitClass(QStringLiteral("TVisit"), PersistentClass());
    // The initialiser of a static runs once, so the factories are set a single time however often
    // this function is called.
    static const bool made = [] {
        itemClass.SetFactories(nullptr, nullptr, [] { return new TItem; });
        articleClass.SetFactories(nullptr, nullptr, [] { return new TArticle; });
        visitClass.SetFactories(nullptr, nullptr, [] { return new TVisit; });
        return true;
    }();
    (void)made;
    // The package's stop withdraws them; a later start of a package still mapped files them again.
    if (FindExternalClass(typeid(TItem)) == &itemClass)
        return;
    // The three classes are filed together, so the check on TItem above answers for all of them
    // and makes repeated calls harmless.
    RegisterExternalClass(typeid(TItem), &itemClass);
    RegisterExternalClass(typeid(TArticle), &articleClass);
    RegisterExternalClass(typeid(TVisit), &visitClass);
}

QString LastSystemErrorText(int ACode)
{
    char buffer[256] = {};
    // The GNU form of strerror_r returns the text and may leave the buffer untouched, so the
    // returned pointer has to be used and not the buffer.
    return QString::fromLocal8Bit(strerror_r(ACode, buffer, sizeof buffer));
}

} // namespace

VEL_PUBLISHED(TzDatecsFP3530)
{
    RegisterModelClasses();
    p.Property("SerialPortNumber", &TzDatecsFP3530::SerialPortNumber, &TzDatecsFP3530::SetSerialPortNumber);
    p.Property("BaudRate", &TzDatecsFP3530::BaudRate, &TzDatecsFP3530::SetBaudRate);
    p.Property("Enabled", &TzDatecsFP3530::Enabled, &TzDatecsFP3530::SetEnabled).Default(false);
    p.Property("KeepOpened", &TzDatecsFP3530::KeepOpened, &TzDatecsFP3530::SetKeepOpened).Default(false);
    p.Property("WriteToLog", &TzDatecsFP3530::WriteToLog, &TzDatecsFP3530::SetWriteToLog).Default(false);
    // There is no setter: the log file is a sub-component made by the constructor, and only its
    // own properties can be changed.
    p.Property("LogFile", &TzDatecsFP3530::LogFile);
    p.Property("LogOptions", &TzDatecsFP3530::LogOptions, &TzDatecsFP3530::SetLogOptions)
        .Default(TDatecsFP3530LogOptions{});
    p.Property("DisplayOption", &TzDatecsFP3530::DisplayOption, &TzDatecsFP3530::SetDisplayOption)
        .Default(TDatecsFP3530DisplayOptions{});
    // The constructor assigns the same set to FReturnOption; the two have to be changed together.
    p.Property("ReturnOption", &TzDatecsFP3530::ReturnOption, &TzDatecsFP3530::SetReturnOption)
        .Default(TDatecsFP3530ReturnOptions{roIsReturnInfoSAboutPayLastReceipt});
    p.Property("ExceptionGenerateOptions", &TzDatecsFP3530::ExceptionGenerateOptions,
               &TzDatecsFP3530::SetExceptionGenerateOptions)
        .Default(TExceptionGenerateOptions{});
    p.Property("CurrentOperatorNumber", &TzDatecsFP3530::CurrentOperatorNumber,
               &TzDatecsFP3530::SetCurrentOperatorNumber);
    p.Property("CurrentOperatorName", &TzDatecsFP3530::CurrentOperatorName, &TzDatecsFP3530::SetCurrentOperatorName);
    p.Property("CurrentOperatorPassword", &TzDatecsFP3530::CurrentOperatorPassword,
               &TzDatecsFP3530::SetCurrentOperatorPassword);
    p.Property("CurrentCashDeskNumber", &TzDatecsFP3530::CurrentCashDeskNumber,
               &TzDatecsFP3530::SetCurrentCashDeskNumber);
    p.Property("PassWord", &TzDatecsFP3530::PassWord, &TzDatecsFP3530::SetPassWord);
    p.Property("HeaderLines", &TzDatecsFP3530::HeaderLines, &TzDatecsFP3530::SetHeaderLines);
    p.Property("NumOfCharInReceiptLine", &TzDatecsFP3530::NumOfCharInReceiptLine,
               &TzDatecsFP3530::SetNumOfCharInReceiptLine);
    p.Property("ItemNameLineLength", &TzDatecsFP3530::ItemNameLineLength, &TzDatecsFP3530::SetItemNameLineLength);
// Expands once for each entry of VEL_DATECS_EVENTS and publishes the field named F plus the
// event's name, so an event added to that list is published without a change here.
#define VEL_DATECS_PUBLISH_EVENT(Type, Name) p.Event<Type>(QStringLiteral(#Name), &TzDatecsFP3530::F##Name);
    VEL_DATECS_EVENTS(VEL_DATECS_PUBLISH_EVENT)
#undef VEL_DATECS_PUBLISH_EVENT
}

TzDatecsFP3530::TzDatecsFP3530(TComponent *AOwner)
    : TComponent(AOwner), FHeaderLines(std::make_unique<TStringList>()), FVisit(std::make_unique<TVisit>())
{
    RegisterModelClasses();
    // The component is passed as owner, which then takes care of freeing the log file; the raw
    // pointer stays valid as long as the component does.
    FLogFile = new TzLogFile(this);
    FLogFile->SetName(QStringLiteral("LogFile"));
    FLogFile->SetSubComponent(true);
    FReturnOption = {roIsReturnInfoSAboutPayLastReceipt};
    // With several components the newest one takes this place, so code that needs a particular
    // printer must not rely on it.
    zDatecsFP3530 = this;
}

TzDatecsFP3530::~TzDatecsFP3530()
{
    // Results must never reach a destroyed component.
    if (zDatecsFP3530 == this)
        zDatecsFP3530 = nullptr;
    if (gCaller == this)
        gCaller = nullptr;
    FVisit->Clear();
}

void TzDatecsFP3530::SetWriteToLog(bool v)
{
    // The flag is mirrored in the log file's Active, which is what stops the writing; Log itself
    // does not test FWriteToLog.
    FWriteToLog = v;
    FLogFile->SetActive(v);
}

void TzDatecsFP3530::SetHeaderLines(TStrings *v)
{
    // The lines are copied and the caller keeps its own list. Handing back the list that the
    // property returned changes nothing.
    if (v != FHeaderLines.get())
        FHeaderLines->Assign(v);
}

bool TzDatecsFP3530::StatusBitFlag(int Byte, int Bit) const
{
    // Both indexes count from zero, and a byte outside 0 to 5 or a bit outside 0 to 7 reads as
    // false instead of running past the table.
    return Byte >= 0 && Byte < 6 && Bit >= 0 && Bit < 8 && FStatusBitFlags[size_t(Byte)][size_t(Bit)];
}

void TzDatecsFP3530::Log(const QString &Text, TLogLevel Level) { FLogFile->Add(Level, Text); }

// Marks the component as the receiver of results for as long as the object lives. The earlier
// receiver is kept and put back, so a call made inside another, for example from an event handler,
// returns control to the outer component. gCaller is separate for each thread, so calls on other
// threads do not disturb it.
TzDatecsFP3530::TLibraryCall::TLibraryCall(TzDatecsFP3530 &c) : FPrevious(gCaller) { gCaller = &c; }
TzDatecsFP3530::TLibraryCall::~TLibraryCall() { gCaller = FPrevious; }

QByteArray ToCp1251(const QString &AText)
{
    return EncodeCodePage(AText, CodePage::Windows1251);
}

int32_t CharArg(QChar c)
{
    const QByteArray b = ToCp1251(QString(c));
    // The step through uint8_t keeps bytes above 7F positive: й is E9 and gives 233, where a
    // signed char would give -23. A character that encodes to nothing gives 0.
    return b.isEmpty() ? 0 : int32_t(uint8_t(b[0]));
}

// ---------------------------------------------------------------- results

void CASHREG_CALL PrinterResults(TRetData *AData)
{
    // The component whose call is running on this thread comes first, then the one constructed
    // last. With neither of them, or without data, the results are dropped.
    TzDatecsFP3530 *target = gCaller ? gCaller : zDatecsFP3530;
    if (!target || !AData)
        return;
    // Nothing may unwind through the library: the error is raised again after its call.
    try {
        target->ReceiveResults(*AData);
    } catch (...) {
        target->FCallbackError = std::current_exception();
    }
}

void TzDatecsFP3530::ReceiveResults(const TRetData &Data)
{
    // The record is stored before it is analysed, as AnalyseState and the logging read FRetData
    // and not the library's own block. All this happens while the library call is still running,
    // so the flags are ready when the command that made the call checks its result.
    FRetData.Assign(Data);
    AnalyseState();
}

void TzDatecsFP3530::AnalyseState()
{
    // A failure to log the block must not leave the flags of the previous command behind.
    std::exception_ptr logError;
    // Logging comes first but may raise, depending on the egoAddToLogRetData option, so its error
    // is held until the new state is complete.
    try {
        AddToLogRetData();
    } catch (...) {
        logError = std::current_exception();
    }
    // The messages describe the last answer only; without this they would pile up from command to
    // command.
    FStateMessages.Clear();
    const uint32_t status = FRetData.Status();
    // Bits 15 and 31 are left out and their flags stay false, so they yield neither a message nor
    // a fatal error.
    for (int i = 0; i < 32; ++i)
        FStatusWordFlags[size_t(i)] = i != 15 && i != 31 && (status >> i & 1u);
    const TRetData &d = FRetData.Data();
    // Splits each status byte with the lowest bit as number 0. A first byte of 0x22, for example,
    // sets bits 1 and 5.
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 8; ++j)
            FStatusBitFlags[size_t(k)][size_t(j)] = (d.OrigStat[k] >> j & 1u) != 0;
    // Texts are listed in a fixed order: those of the status word by rising bit, then those of the
    // bytes by byte and bit.
    for (int i = 0; i < 32; ++i)
        if (FStatusWordFlags[size_t(i)])
            FStateMessages.Add(StatusWordText(i));
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 8; ++j)
            if (FStatusBitFlags[size_t(k)][size_t(j)])
                FStateMessages.Add(StatusBitText(k, j));
    // Worked out anew from each answer, so a fatal state does not outlast the next one. Any single
    // bit of the list is enough: a first byte of 0x02 sets it through bit 1.
    FFatalError = StatusWordFlag(25) || StatusWordFlag(26) || StatusBitFlag(0, 1) || StatusBitFlag(0, 5) ||
                  StatusBitFlag(1, 0) || StatusBitFlag(4, 2) || StatusBitFlag(4, 5);
    FFiscalReceiptOpened = StatusBitFlag(2, 3);
    // Raised only after every flag is set. Within a library call PrinterResults catches it and
    // keeps it in FCallbackError.
    if (logError)
        std::rethrow_exception(logError);
}

void TzDatecsFP3530::AddToLogRetData()
{
    try {
        if (!FLogOptions.Contains(loAddToLogRetDataInAllActions) || !FLogOptions.Contains(loAddToLogRetDataInGetStatus)) {
            Log(QStringLiteral("Опция AddToLogRetDataInAllActions = false"));
            Log(QStringLiteral("Пропускаем запись в лог RetData"));
            return;
        }
        const TRetData &d = FRetData.Data();
        // The block is gathered first and handed over in one call, so an error while reading a
        // field does not leave half of it in the log.
        TStringList lines;
        lines.Add(QStringLiteral("RetData:"));
        lines.Add(QStringLiteral("Count = ") + QString::number(d.Count));
        lines.Add(QStringLiteral("CmdCode = ") + QString::number(d.CmdCode));
        lines.Add(QStringLiteral("UserData = ") + QString::number(d.UserData));
        lines.Add(QStringLiteral("Status = ") + QString::number(d.Status));
        lines.Add(QStringLiteral("CmdName = ") + FRetData.CmdName());
        lines.Add(QStringLiteral("SendStr = ") + FRetData.SendStr());
        lines.Add(QStringLiteral("Whole = ") + FRetData.Whole());
        // The labels count from 1 and the data from 0: RetItem[1] shows Item(0).
        for (int i = 1; i <= CASHREG_MAX_ITEMS; ++i)
            lines.Add(QStringLiteral("RetItem[%1] = ").arg(i) + FRetData.Item(i - 1));
        for (int i = 1; i <= 6; ++i)
            lines.Add(QStringLiteral("OrigStat[%1] = ").arg(i) + QString::number(d.OrigStat[i - 1]));
        FLogFile->AddStrings(llTRACE, lines);
    } catch (...) {
        // The failure is logged, and goes on to AnalyseState only if the option asks for
        // exceptions.
        LogCaught(llERROR, QStringLiteral("Ошибка при записи данных из RetData в лог:"), Raises(egoAddToLogRetData));
    }
}

void TzDatecsFP3530::LogException(TLogLevel Level, const QString &Message, const Exception *E, bool Raise)
{
    // Read before anything else, as building strings and writing to the log may change errno.
    const int lastError = errno;
    const QString crlf = QStringLiteral("\n\r");
    QString report;
    // With an exception the report names its class and message. Without one the failure came from
    // a return code, and the system's text for errno is added instead.
    if (E)
        report = crlf + Message + crlf + QString::fromLatin1(E->ClassName()) + QStringLiteral(" : ") + E->Message() + crlf;
    else
        report = crlf + Message + QStringLiteral("\r\r") + QStringLiteral("SysErrorMessage:") +
                 LastSystemErrorText(lastError) + crlf;
    // Written before the printer's states are appended to the report, as these go to the log
    // separately, one entry each.
    Log(report, Level);
    // The same failure can pass through several handlers on its way out. The flag lets only the
    // first of them add the states and extend FErrorMessage; later ones still log their own
    // report.
    if (!FisAddedStateMessagesInMesasge) {
        if (FStateMessages.Count() > 0) {
            report += QStringLiteral("Состояния регистратора:\n\r");
            for (int i = 0; i < FStateMessages.Count(); ++i)
                report += FStateMessages.Get(i);
        }
        FLogFile->AddStrings(llERROR, FStateMessages);
        FErrorMessage += report;
        FisAddedStateMessagesInMesasge = true;
    }
    // The exception carries the whole report, including the states if this call added them, so the
    // caller's message can be longer than the logged line.
    if (Raise)
        throw Exception(report);
}

void TzDatecsFP3530::LogCaught(TLogLevel Level, const QString &Text, bool Raise)
{
    try {
        // Raises the current exception again just to sort it by type, so this function may be
        // called only inside a catch block; elsewhere the bare throw would end the program.
        // Anything that is neither of the two types passes through to the caller.
        throw;
    } catch (const Exception &e) {
        LogException(Level, Text.isEmpty() ? e.Message() : Text, &e, Raise);
    } catch (const std::exception &e) {
        // Wrapped so that LogException can report it with a class name and a message like the
        // others. An empty Text puts the error's own message in the heading.
        const Exception wrapped(QString::fromUtf8(e.what()));
        LogException(Level, Text.isEmpty() ? wrapped.Message() : Text, &wrapped, Raise);
    }
}

bool TzDatecsFP3530::WithPort(const std::function<bool()> &Body, const std::function<void()> &OnError)
{
    bool result = false;
    std::exception_ptr raised;
    {
        // The order here carries the logic. FKeepOpened is raised after Open, so that Open really
        // opens the port, and it then makes every nested Open and Close a skip. It gets its old
        // value back before Close, which therefore closes the port unless the user asked to keep
        // it open.
        const bool saved = FKeepOpened;
        TCallDepth depth(*this);
        try {
            if (Open()) {
                FKeepOpened = true;
                result = Body();
            }
        } catch (...) {
            result = false;
            try {
                // Called inside the catch block, so the handler can use LogCaught. What it raises
                // is held back until the port has been dealt with.
                OnError();
            } catch (...) {
                raised = std::current_exception();
            }
        }
        FKeepOpened = saved;
        Close();
    }
    // Outside the inner block, so the call depth has already been left when the error goes on.
    if (raised)
        std::rethrow_exception(raised);
    return result;
}

// ---------------------------------------------------------------- the frame

bool TzDatecsFP3530::Frame(bool Raise, const QString &SkipText, const QString &ErrorText, const TFrameBody &Body,
                           bool LogSuccess, bool OpensPort)
{
    const bool raise = Raise;
    // Without a printer every framed command counts as done: the body is not run, the port is not
    // touched, and the result is true so that callers go on.
    if (!FEnabled) {
        Log(SkipText);
        return true;
    }
    const bool saved = FKeepOpened;
    TCallDepth depth(*this);
    bool result = false;
    std::exception_ptr raised;
    try {
        // With OpensPort off, the body runs without opening a port here, and nothing is closed at
        // the end. If Open fails without raising, the body is skipped and the result stays false.
        if (!OpensPort || Open()) {
            FKeepOpened = true;
            result = Body(raise);
        }
    } catch (...) {
        result = false;
        try {
            // Whether the error leaves the frame is decided by raise. If it does, it is held until
            // FKeepOpened is restored and the port closed; otherwise the caller sees only false.
            LogCaught(llERROR, ErrorText, raise);
        } catch (...) {
            raised = std::current_exception();
        }
    }
    // Must come before Close, which skips its work while the flag is set.
    FKeepOpened = saved;
    if (result && LogSuccess)
        Log(QStringLiteral("Успешно."));
    if (OpensPort)
        Close();
    if (raised)
        std::rethrow_exception(raised);
    return result;
}

// Reply numbers are plain decimal integers, whatever the user's settings.
qint32 TzDatecsFP3530::ReadInteger(const QString &Text) const
{
    bool ok = false;
    // Base 10 keeps leading zeros harmless: " 0012 " gives 12, not an octal number. Empty text and
    // text with other characters raise, and the message quotes the text as it came.
    const qint32 v = Text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

bool TzDatecsFP3530::CommandSucceeded(int32_t Result, const QString &ErrorText, bool Raise)
{
    // To be called after the library call, whose results set FFatalError. A command can thus fail
    // although its return value is not negative.
    if (Result >= 0 && !FFatalError)
        return true;
    // Reset before LogException, which may throw, so that one fatal state is not counted against a
    // later command that brings no answer of its own.
    FFatalError = false;
    LogException(llERROR, ErrorText, nullptr, Raise);
    return false;
}

// ---------------------------------------------------------------- port

bool TzDatecsFP3530::Open() { return OpenPort(false); }
// Open is skipped while FKeepOpened is set, whereas Connect goes on to the library all the same.
bool TzDatecsFP3530::Connect() { return OpenPort(true); }
bool TzDatecsFP3530::Close() { return ClosePort(false); }
// Differs from Close in its events, texts and exception option only; FKeepOpened makes both of
// them skip.
bool TzDatecsFP3530::DisConnect() { return ClosePort(true); }

bool TzDatecsFP3530::OpenPort(bool Connecting)
{
    const bool raise = Raises(Connecting ? egoConnect : egoOpen);
    TCallDepth depth(*this);
    // This is also the path taken by commands nested in Frame or WithPort, which set the flag
    // while their body runs.
    if (!Connecting && FKeepOpened) {
        Log(QStringLiteral("Подключение к регистратору пропущено.  Включен режим держать подключение к регистратору."),
            llTRACE);
        return true;
    }
    Log(Connecting ? QStringLiteral("Подключаемся к регистратору вне зависимости от KeepOpened. ")
                   : QStringLiteral("Подключаемся к регистратору. "));
    if (!FEnabled) {
        Log(Connecting ? QStringLiteral("Включен режим без фискального регистртора. Подключение к регистратору вне "
                                        "зависимости от KeepOpened пропущено. ")
                       : QStringLiteral("Включен режим без фискального регистртора. Подключение к регистратору пропущено. "));
        // The result is true, so callers carry on without a printer, but FConnected is left as it
        // was.
        return true;
    }
    const QString errorText = Connecting
                                  ? QStringLiteral("Ошибка при подключении  вне зависимости от KeepOpened к регистратору. ")
                                  : QStringLiteral("Ошибка при подключении к регистратору. ");
    LogPortParams();
    bool result = false;
    try {
        // Fired inside the try, so an error in the handler counts as a failed opening and the
        // library is not called.
        Fire<TOnBeforeRegistratorEvent>(Connecting ? FOnBeforeConnect : FOnBeforeOpen);
        const int32_t r = CashRegImports().InitFPport(FSerialPortNumber, FBaudRate);
        Fire<TOnAfterRegistratorEvent>(Connecting ? FOnAfterConnect : FOnAfterOpen);
        result = CommandSucceeded(r, errorText, raise);
        FConnected = result;
    } catch (...) {
        // CommandSucceeded may raise before FConnected gets its value, and that error lands here
        // too, so the field has to be cleared on this path as well.
        FConnected = false;
        LogCaught(llERROR, errorText, raise);
    }
    return result;
}

void TzDatecsFP3530::LogPortParams()
{
    // The parameters need both this option and a log level that lets trace lines through.
    if (FLogOptions.Contains(loAddToLogConnectParams)) {
        Log(QStringLiteral("  Serialport:") + QString::number(FSerialPortNumber), llTRACE);
        Log(QStringLiteral("  BaudRate:") + QString::number(FBaudRate), llTRACE);
    }
}

bool TzDatecsFP3530::ClosePort(bool Disconnecting)
{
    const bool raise = Raises(Disconnecting ? egoDisConnect : egoClose);
    TCallDepth depth(*this);
    // Keeps the port open for the command further out: Frame and WithPort hold the flag while
    // their body runs and restore it just before their own Close.
    if (FKeepOpened) {
        Log(Disconnecting ? QStringLiteral("Отключение от регистратора в не зависимости от флага KeepOpened пропущено.  "
                                           "Включен режим держать подключение к регистратору.")
                          : QStringLiteral("Отключение пропущено.  Включен режим держать подключение к регистратору."),
            llTRACE);
        return true;
    }
    Log(Disconnecting ? QStringLiteral("Отключаемся от регистратора в не зависимости от флага KeepOpened. ")
                      : QStringLiteral("Отключаемся от регистратора. "));
    if (!FEnabled) {
        Log(Disconnecting ? QStringLiteral("Отключение от регистратора в не зависимости от флага KeepOpened пропущено. "
                                           "Включен режим без фискального регистртора. ")
                          : QStringLiteral("Отключение пропущено. Включен режим без фискального регистртора. "));
        return true;
    }
    const QString errorText =
        Disconnecting ? QStringLiteral("Ошибка при отключении от регистратора  в не зависимости от флага KeepOpened.")
                      : QStringLiteral("Ошибка при отключении от регистратора. ");
    LogPortParams();
    bool result = false;
    try {
        Fire<TOnBeforeRegistratorEvent>(Disconnecting ? FOnBeforeDisConnect : FOnBeforeClose);
        const int32_t r = CashRegImports().CloseFPport();
        // The two events are fired with different handler types, so they cannot share one
        // conditional expression like the events before the call.
        if (Disconnecting)
            Fire<TOnAfterRegistratorEvent>(FOnAfterDisConnect);
        else
            Fire<TOnBeforeRegistratorEvent>(FOnAfterClose);
        // Set before the result is checked, since that check may raise; after a failed closing the
        // component counts as disconnected too.
        FConnected = false;
        result = CommandSucceeded(r, errorText, raise);
    } catch (...) {
        FConnected = false;
        LogCaught(llERROR, errorText, raise);
    }
    return result;
}

bool TzDatecsFP3530::GetRegistratorStatus()
{
    // The lambda below refers to this text, which is fine because Frame runs the body before it
    // returns.
    const QString errorText = QStringLiteral("Ошибка при получении данных о состоянии регистратора.");
    return Frame(
        Raises(egoGetRegistratorStatus),
        QStringLiteral("Включен режим без фискального регистртора. Получение данных о состоянии регистратора пропущено."),
        errorText, [&](bool raise) {
            Log(QStringLiteral("Получение данных о сосотонии регистратора."));
            // Only a negative return code is tested here; the fatal state is looked at separately
            // below, so that it gets a message of its own.
            if (Command(&TCashRegImports::GetStatus, int32_t(0)) < 0) {
                LogException(llERROR, errorText, nullptr, raise);
                return false;
            }
            if (FFatalError) {
                // Cleared first, as the next line does not return and the flag would otherwise
                // fail a later command as well.
                FFatalError = false;
                // Raises whatever the option says, but Frame catches it: the result becomes false,
                // and the error reaches the caller only if egoGetRegistratorStatus asks for it.
                LogException(llERROR, QStringLiteral("На предиидущем шаге произошла фатальная ошибка регистратора!"),
                             nullptr, true);
            }
            return true;
        });
}

void TzDatecsFP3530::ClrScr()
{
    // Both events fire even without a printer, so handlers may not take them as proof that the
    // display was cleared. The command's result is not passed on.
    Fire<TOnBeforeRegistratorEvent>(FOnBeforeClrScr);
    // Without a printer the display is not touched either.
    if (FEnabled)
        Command(&TCashRegImports::ClearDisplay);
    Fire<TOnAfterRegistratorEvent>(FOnAfterClrScr);
}

} // namespace vel

void vel::uDatecsFP3530::RegisterStreamClasses()
{
    // Besides the first registration, this call files the model classes again when the package is
    // started a second time, reusing the class records kept from before.
    RegisterModelClasses();
    RegisterClasses<TzDatecsFP3530>();
}
