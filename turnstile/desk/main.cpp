// VilSrv: the turnstile server as a desktop program with a tray icon.
#include "platform/db/FIBDatabase.h"
#include "platform/forms/Application.h"
#include "platform/rtl/StopSignals.h"
#include "platform/svc/ServiceShell.h"
#include "turnstile/desk/UAppTestForm.h"
#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <cstdio>

int main(int argc, char **argv)
{
    // Before anything else, so that no stop is lost or left to a library's handler.
    vel::InstallStopSignals();
    vel::PrimeDatabaseClient();
    // Without a desktop, or where the display named is not there (the program then goes on
    // without one), the window has nowhere to be; a platform named outright is used as it is.
    const bool platformNamed = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const auto noDesktop = [] {
        std::fputs("vilsrv: окну сервера турникетов нужен рабочий стол; без него турникеты обслуживает служба "
                   "vilmoraturnstyler\n",
                   stderr);
        return 1;
    };
    if (!vel::DesktopNamed())
        return noDesktop();
    vel::UseOffscreenWithoutDesktop();
    QApplication app(argc, argv);
    if (!platformNamed && !vel::OnADesktop())
        return noDesktop();
    QApplication::setApplicationName(vel::TAppTestForm::Title);
    QApplication::setQuitOnLastWindowClosed(false); // hidden in the tray it keeps serving
    vel::LoadInterfaceTranslations();
    // One copy per settings file: a second one would find the controller port and the
    // database taken.
    const QString program = QApplication::applicationFilePath();
    QLockFile copy(vel::TAppTestForm::CopyLockFile(vel::TAppSetting::UserFile()));
    copy.setStaleLockTime(0);
    if (!copy.tryLock(0)) {
        const QString text = QStringLiteral("Сервер турникетов уже запущен; вторая копия не запускается.");
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // Said on the desktop too, where nobody reads stderr; never waited for without one.
        if (vel::OnADesktop())
            vel::ShowMessage(nullptr, QMessageBox::Warning, text, QMessageBox::Ok);
        return 1;
    }
    vel::TAppTestForm form(program);
    // SIGTERM or SIGINT: the server stops as its Stop button stops it, and the program ends.
    vel::TStopSignal stop([&] {
        vel::NotifyServiceManager("STOPPING=1");  // when it runs under a service manager
        form.DM().WriteDayLog(QStringLiteral("Server stopped by a signal"));
        form.DM().CloseAll();
        // exit, not quit: quit would ask the window whether it may close, and nobody answers.
        QApplication::exit(0);
    });
    form.hide();
    if (!QSystemTrayIcon::isSystemTrayAvailable() || qEnvironmentVariableIsSet("VELMORA_SHOW_WINDOW"))
        form.show(); // no tray to open it from
    return app.exec();
}
