#pragma once
// The turnstile service object: loads "setting.ini" at start and retries the connection
// every 4 s until it holds; start and stop lines go to the program's day log. On Linux
// it runs as a foreground daemon under systemd; install and uninstall write and remove
// its unit file.
#include "platform/serial/Clock.h"
#include "turnstile/app/UAppDM.h"
#include <memory>

namespace vel {

class TVilmoraTurnStyle {
public:
    static inline const QString Name = QStringLiteral("VilmoraTurnStyle");
    static inline const QString DisplayName = QStringLiteral("Vilmora TurnStyle Service");
    static inline const QString Description = QStringLiteral("Vilmora TurnStyle Controller");
    static constexpr int RetryInterval = 4000;

    TVilmoraTurnStyle(TAppDM &dm, const QString &programPath, Clock *clock = nullptr);

    void ServiceStart();
    void ServiceStop();
    bool Retrying() const { return FTimer->Enabled(); }

    // The unit file in unitDir ("VilmoraTurnStyle.service"); returns its path.
    static QString ServiceAfterInstall(const QString &unitDir, const QString &programPath);
    static void ServiceAfterUninstall(const QString &unitDir);

private:
    void ServiceLog(const QString &text);
    void Timer1Timer();

    TAppDM &FDM;
    QString FProgramPath;
    Clock &FClock;
    std::unique_ptr<TClockTimer> FTimer;
};

} // namespace vel
