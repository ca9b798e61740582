// The script component's error path: host handlers, notifier broadcasts, the
// exception or the continue-or-stop box, and the error log entry.
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/ErrorLog.h"
#include "engine/scripter/Notifiers.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include <QCoreApplication>
#include <cstdio>

namespace vel {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString ApplicationTitle()
{
    return TApplicationRef::Exists() ? Application->Title() : QCoreApplication::applicationName();
}

// One log entry; S may itself hold line ends.
QString LogEntry(const QString &ScriptFile, const TComponent *Module, const QString &S)
{
    const QString date = DateToStr(ErrorLogNow());
    const QChar tab = QLatin1Char('\t');
    QString line = date + tab + QStringLiteral("Unit [") + tab + ScriptFile;
    if (Module)
        line += tab + QStringLiteral("]") + tab + Module->Name() + tab;
    else
        line += QStringLiteral("]") + tab + tab;
    return line + S + QLatin1Char('\r') + CRLF;
}

} // namespace

void TDCScripter::NotifyScriptError(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, int Flag)
{
    TScriptErrorInfo info{FFilerID, FScriptFile, qint32(CharNo), qint32(LineNo), ExcepInfo};
    BroadCastToNotifiers(this, ScriptErrorNotifyCode, &info, Flag);
}

void TDCScripter::ScriptError(TObject *, const EXCEPINFO &ExcepInfo, qint32 CharNo, qint32 LineNo, bool &Handled)
{
    if (OnError) {
        TScriptErrorHandler::Call(OnError, this, ExcepInfo, CharNo + 1, LineNo + 1, Handled);
    } else if (GlobalScriptErrorHandler) {
        TScriptErrorHandler::Call(GlobalScriptErrorHandler, this, ExcepInfo, CharNo, LineNo, Handled);
    } else {
        NotifyScriptError(ExcepInfo, CharNo, LineNo, 0);
        if (FInErrorBox)
            Handled = true;
        else if (RunFailed())
            Handled = false;
        else if (FUseExceptions)
            throw Exception(GetErrorString(ExcepInfo, CharNo, LineNo));
        else
            ShowErrorBox(ExcepInfo, CharNo, LineNo, Handled);
        if (Handled)
            NotifyScriptError(ExcepInfo, CharNo, LineNo, 1);
    }
    if (!Handled)
        AfterUnhandledError();
}

void TDCScripter::ShowErrorBox(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, bool &Handled)
{
    struct TBoxOpen {
        std::atomic<bool> &Flag;
        explicit TBoxOpen(std::atomic<bool> &f) : Flag(f) { Flag = true; }
        ~TBoxOpen() { Flag = false; }
    } open(FInErrorBox);
    const QString text = GetErrorString(ExcepInfo, CharNo, LineNo) + CRLF + CRLF + QStringLiteral("Продолжить выполнение?");
    const bool ok = MessageBox(text, ApplicationTitle(), MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL) == IDOK;
    // Nobody at a desktop and no answer scripted: the box's default would go on, and repeat
    // the error for as long as the script runs; the script stops as Cancel stops it.
    const TDialogService &dialogs = TDialogService::Instance();
    const bool byDefault = !dialogs.Asked().isEmpty() && dialogs.LastAsked().Source == TDialogRecord::dsDefault;
    Handled = ok && !byDefault;
}

void TDCScripter::AfterUnhandledError()
{
    FRunFailed = true;
    if (TScriptRunner *runner = GetScriptRun())
        runner->ErrorCancelled();
    if (!FModuleCreated)
        return;
    if (auto *form = dynamic_cast<TCustomForm *>(FCreatedModule.data())) {
        if (form->FormState().Contains(fsModal))
            form->SetModalResult(mrAbort);
        else
            form->Release();
    }
}

QString TDCScripter::GetErrorString(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo)
{
    QString s = ExcepInfo.bstrSource;
    if (!s.isEmpty())
        s += CRLF;
    s += ExcepInfo.bstrDescription;
    if (!FScriptFile.isEmpty())
        s += CRLF + QStringLiteral("Файл : ") + FScriptFile;
    if (FModule)
        s += CRLF + QStringLiteral("Unit ") + FModule->Name();
    s += CRLF + Format(QStringLiteral(" Строка:%d, Столбец:%d. "), {LineNo + 1, CharNo + 1});
    bool repeated = false;
    try {
        repeated = !AppendErrorLog(LogEntry(FScriptFile, FModule, s));
    } catch (const Exception &e) {
        // The script error is what the user must see; the log failure is reported beside it.
        qWarning("%s", e.what());
    }
    // Without a desktop no box shows it: the error goes to stderr as well as to the log
    // (a repeat only to the log's count).
    if (!TDialogService::Instance().Interactive() && !repeated)
        std::fprintf(stderr, "%s\n", qPrintable(QString(s).replace(CRLF, QStringLiteral("\n"))));
    return s;
}

void TDCScripter::RaiseScriptError(const QString &Msg)
{
    EXCEPINFO info;
    info.bstrDescription = Msg;
    if (OnError) {
        bool handled = false;
        TScriptErrorHandler::Call(OnError, this, info, -1, -1, handled);
        if (handled)
            Abort();
    }
    throw Exception(Msg);
}

} // namespace vel
