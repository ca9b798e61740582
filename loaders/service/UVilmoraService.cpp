// TVilmoraService: the application package named in the configuration run as the service and
// closed when it stops.
#include "loaders/service/UVilmoraService.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/Notifiers.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/svc/ServiceShell.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vel {

namespace {

// The extension from the last point, point included; empty when the name has none.
QString ExtensionOf(const QString &APath)
{
    // The folders are cut off first, so a point in a folder name does not count: /srv/app.d/shop
    // has no extension.
    const QString name = QFileInfo(APath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

// The notifier is registered here, before ServiceStart, so errors raised while the project loads
// or runs reach the log. It captures this, which is why the destructor must unregister it.
TVilmoraService::TVilmoraService(const QString &ProgramPath, TServiceProjectLoader Loader)
    : FProgramPath(ProgramPath), FLoader(std::move(Loader))
{
    // Nobody sees a message box here: the log is where a failing script shows.
    FErrorNotifier = RegisterNotifier([this](TPersistent *, int Code, const void *Value, int Flag) {
        // Value is untyped, so the cast below holds only for this code.
        if (Code != ScriptErrorNotifyCode || Flag != 0 || !Value)
            return;
        const auto &e = *static_cast<const TScriptErrorInfo *>(Value);
        QString where = e.FileName.isEmpty() ? QString() : e.FileName + QStringLiteral(", ");
        where += QStringLiteral("line %1, column %2").arg(e.LineNo + 1).arg(e.CharNo + 1);
        // Line breaks and tabs become single blanks, which keeps the entry on one line with three
        // tab-separated fields.
        const QString source = e.ExcepInfo.bstrSource.simplified();
        LogScriptError(QStringLiteral("Script error: ") + (source.isEmpty() ? QString() : source + QStringLiteral(": ")) +
                       e.ExcepInfo.bstrDescription.simplified() + QStringLiteral(" (") + where + u')');
    });
}

void TVilmoraService::LogScriptError(const QString &Text)
{
    // A handler that fails the same way on every tick of a timer is logged once, then counted.
    if (Text == FLastScriptError) {
        // The first occurrence is not counted: forty equal errors in a row give one entry and a
        // count of 39.
        ++FScriptErrorRepeats;
        return;
    }
    // The count belongs to the previous text, so it is written before the new one. The call also
    // clears FLastScriptError, so the assignment must follow it.
    LogScriptErrorRepeats();
    FLastScriptError = Text;
    Log(Text);
}

void TVilmoraService::LogScriptErrorRepeats()
{
    if (FScriptErrorRepeats > 0)
        Log(QStringLiteral("The last script error came %1 more times").arg(FScriptErrorRepeats));
    FScriptErrorRepeats = 0;
    FLastScriptError.clear();
}

TVilmoraService::~TVilmoraService() { UnregisterNotifier(FErrorNotifier); }

QString TVilmoraService::ConfigFileName() const
{
    return ProgramFileWithExtension(FProgramPath, QStringLiteral(".ini"));
}

QString TVilmoraService::LogFileName() const
{
    return ProgramFileWithExtension(FProgramPath, QStringLiteral(".log"));
}

QString TVilmoraService::LogLine(const QString &Text)
{
    const TFormatSettings &fs = TFormatSettings::Default();
    // Date and time come from one reading, so an entry at midnight cannot pair the old date with
    // the new time.
    const TDateTime now = Now();
    return FormatDateTime(fs.ShortDateFormat, now, fs) + QLatin1Char('\t') + FormatDateTime(fs.LongTimeFormat, now, fs)
           + QLatin1Char('\t') + Text;
}

void TVilmoraService::WriteServiceLog(const QString &Line) const
{
    QFile f(LogFileName());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;  // the entry is lost, the service goes on
    f.write(Line.toUtf8() + "\r\r\n");
    f.close();
}

void TVilmoraService::ServiceStart(bool &Started)
{
    // Each early return and a caught exception leave this false; only the end of the try block
    // sets it.
    Started = false;
    QString path;
    {
        TMemIniFile ini(ConfigFileName());
        path = ini.ReadString(QStringLiteral("ApplicationList"), QStringLiteral("ApplicationFile"), QString());
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Log(QStringLiteral("File not found ") + path);
    } else {
        // The comparison ignores case, so gate.VaPpL is accepted. With another extension the
        // loader is not called, FProject stays null and two entries are logged.
        if (ExtensionOf(path).toUpper() == QLatin1String(".VAPPL"))
            FProject = FLoader(path);
        else
            Log(QStringLiteral("File can not be Load ") + path + QStringLiteral(" Create .vappl lib for the service "));
        if (FProject)
            Log(QStringLiteral("File Loaded ") + path);
        else
            Log(QStringLiteral("File can not be Load ") + path);
    }
    if (!FProject)
        return;
    try {
        // A nonzero result is not a failed start: with 5 only this entry is left out, and the
        // service still counts as started.
        if (FProject->Run() == 0)
            Log(QStringLiteral("Project run ") + path);
        Log(QStringLiteral("Vilmora Service Started"));
        Started = true;
    } catch (const Exception &e) {
        Log(e.Message() + QStringLiteral(" for ") + path);
    }
}

void TVilmoraService::ServiceExecute()
{
    // The wait blocks until an event arrives, so Terminate has to be called from a handler run by
    // this loop. If it was called earlier, the loop ends without waiting.
    while (!FTerminated)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TVilmoraService::ServiceStop(bool &Stopped)
{
    if (FProject) {
        try {
            FProject->Close();
        } catch (const Exception &e) {
            Log(QStringLiteral("Error ") + e.Message());
        }
    }
    // This comes after Close, so errors raised while closing are counted too, and before the last
    // entry, so that the stop stays the final line.
    LogScriptErrorRepeats();
    Log(QStringLiteral("Vilmora Service Stoped"));
    Stopped = true;
}

QString TVilmoraService::ServiceAfterInstall(const QString &UnitDir) const
{
    // Name is also what ServiceAfterUninstall passes to find the unit, so both must use the same
    // one.
    return WriteSystemdUnit(UnitDir, {QString::fromLatin1(Name), QString::fromLatin1(DisplayName),
                                      QString::fromLatin1(Description), FProgramPath, true});
}

void TVilmoraService::ServiceAfterUninstall(const QString &UnitDir) const
{
    RemoveSystemdUnit(UnitDir, QString::fromLatin1(Name));
}

} // namespace vel
