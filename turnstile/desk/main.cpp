// VilSrv: the turnstile server as a desktop program with a tray icon.
#include "turnstile/desk/UAppTestForm.h"
#include <QApplication>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(vel::TAppTestForm::Title);
    QApplication::setQuitOnLastWindowClosed(false); // hidden in the tray it keeps serving
    vel::TAppTestForm form(QApplication::applicationFilePath());
    form.hide();
    if (!QSystemTrayIcon::isSystemTrayAvailable() || qEnvironmentVariableIsSet("VELMORA_SHOW_WINDOW"))
        form.show(); // no tray to open it from
    return app.exec();
}
