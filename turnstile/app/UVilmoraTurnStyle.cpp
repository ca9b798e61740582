#include "turnstile/app/UVilmoraTurnStyle.h"
#include "platform/rtl/SysUtils.h"
#include "turnstile/app/AppLog.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vel {

TVilmoraTurnStyle::TVilmoraTurnStyle(TAppDM &dm, const QString &programPath, Clock *clock)
    : FDM(dm), FProgramPath(programPath), FClock(clock ? *clock : Clock::System()),
      FTimer(FClock.NewTimer(RetryInterval))
{
    FTimer->OnTimer = [this] { Timer1Timer(); };
}

void TVilmoraTurnStyle::ServiceLog(const QString &text)
{
    AppendLogLine(ProgramFileWithExtension(FProgramPath, QStringLiteral(".log")), FClock.Now(), text, false);
}

void TVilmoraTurnStyle::ServiceStart()
{
    ServiceLog(QStringLiteral("Service Started"));
    FDM.LoadSetting();
    if (!FDM.CheckConnction())
        FTimer->SetEnabled(true);
    ServiceLog(QStringLiteral("Service go"));
}

void TVilmoraTurnStyle::ServiceStop()
{
    ServiceLog(QStringLiteral("Service Stoped"));
}

void TVilmoraTurnStyle::Timer1Timer()
{
    FDM.LoadSetting();
    if (FDM.CheckConnction())
        FTimer->SetEnabled(false);
}

QString TVilmoraTurnStyle::UnitFile(const QString &unitDir)
{
    return QDir(unitDir).filePath(Name + QStringLiteral(".service"));
}

QString TVilmoraTurnStyle::UnitText(const QString &programPath)
{
    const QString path = QFileInfo(programPath).absoluteFilePath();
    // The path goes into a unit file line: refuse what would end the line or the quotes.
    if (path.contains(u'\n') || path.contains(u'\r') || path.contains(u'"') || path.contains(u'\\'))
        throw Exception(QStringLiteral("The program path cannot be written to a unit file: ") + path);
    return QStringLiteral("# %1\n"
                          "[Unit]\n"
                          "Description=%2\n"
                          "After=network.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=\"%3\"\n"
                          "WorkingDirectory=\"%4\"\n"
                          "KillSignal=SIGTERM\n"
                          "Restart=on-failure\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(DisplayName, Description, path, QFileInfo(path).absolutePath());
}

QString TVilmoraTurnStyle::ServiceAfterInstall(const QString &unitDir, const QString &programPath)
{
    const QString file = UnitFile(unitDir);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(file, f.errorString()));
    f.write(UnitText(programPath).toUtf8());
    return file;
}

void TVilmoraTurnStyle::ServiceAfterUninstall(const QString &unitDir)
{
    const QString file = UnitFile(unitDir);
    if (QFile::exists(file) && !QFile::remove(file))
        throw Exception(QStringLiteral("Cannot remove ") + file);
}

} // namespace vel
