/*
 * Finds xdg-open, runs it in the background and reports failure through Unopened, which runs
 * before the return if the program is missing and otherwise from the process's signals.
 */
#include "platform/forms/DesktopOpener.h"
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace vel {

bool OpenOnDesktop(const QString &Target, const std::function<void()> &Unopened)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        Unopened();
        return false;
    }
    // xdg-open says by its status whether a program took the target.
    auto *opening = new QProcess(qApp);
    opening->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(opening, &QProcess::finished, opening, [opening, Unopened](int Code, QProcess::ExitStatus Status) {
        opening->deleteLater();
        if (Status != QProcess::NormalExit || Code != 0)
            Unopened();
    });
    QObject::connect(opening, &QProcess::errorOccurred, opening, [opening, Unopened](QProcess::ProcessError Error) {
        // Other errors, such as a crash, also end in finished, which reports them; a failed start
        // never gets there.
        if (Error != QProcess::FailedToStart)
            return;
        opening->deleteLater();
        Unopened();
    });
    opening->start(QStringLiteral("xdg-open"), {Target});
    return true;
}

} // namespace vel
