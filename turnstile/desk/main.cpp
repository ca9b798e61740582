// VilSrv: the turnstile server as a desktop program with a tray icon.
#include "platform/db/FIBDatabase.h"
#include "platform/rtl/StopSignals.h"
#include "platform/svc/ServiceShell.h"
#include "turnstile/desk/UAppTestForm.h"
#include <QApplication>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    // Before anything else, so that no stop is lost or left to a library's handler.
    vel::InstallStopSignals();
    vel::PrimeDatabaseClient();
    QApplication app(argc, argv);
    QApplication::setApplicationName(vel::TAppTestForm::Title);
    QApplication::setQuitOnLastWindowClosed(false); // hidden in the tray it keeps serving
    vel::TAppTestForm form(QApplication::applicationFilePath());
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
