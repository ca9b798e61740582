// The turnstile service's start, stop and connection retries, logged to the day log.
#include "turnstile/app/UVilmoraTurnStyle.h"
#include "platform/rtl/SysUtils.h"
#include "platform/svc/ServiceShell.h"
#include "turnstile/app/AppLog.h"

namespace vel {

TVilmoraTurnStyle::TVilmoraTurnStyle(TAppDM &dm, const QString &programPath, Clock *clock)
    : FDM(dm), FProgramPath(programPath), FClock(clock ? *clock : Clock::System()),
      FTimer(FClock.NewTimer(RetryInterval))
{
    FTimer->OnTimer = [this] { Timer1Timer(); };
}

void TVilmoraTurnStyle::ServiceLog(const QString &text)
{
    AppendLogLine(TAppDM::LogFileOf(FProgramPath, QStringLiteral(".log")), FClock.Now(), text, false);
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

QString TVilmoraTurnStyle::ServiceAfterInstall(const QString &unitDir, const QString &programPath)
{
    return WriteSystemdUnit(unitDir, {Name, DisplayName, Description, programPath, false});
}

void TVilmoraTurnStyle::ServiceAfterUninstall(const QString &unitDir)
{
    RemoveSystemdUnit(unitDir, Name);
}

} // namespace vel
