// VilmoraTurnStyler: the turnstile server without a window, a foreground daemon under
// systemd. "install [unit folder]" and "uninstall [unit folder]" (also "--install",
// "--uninstall") write and remove its unit file (folder: VELMORA_UNIT_DIR, else /etc/systemd/system).
#include "platform/db/FIBDatabase.h"
#include "platform/rtl/StopSignals.h"
#include "platform/rtl/SysUtils.h"
#include "platform/svc/ServiceShell.h"
#include "turnstile/app/UAppDM.h"
#include "turnstile/app/UVilmoraTurnStyle.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    // Before anything else, so that no stop is lost or left to a library's handler.
    vel::InstallStopSignals();
    vel::PrimeDatabaseClient();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(vel::TVilmoraTurnStyle::DisplayName);
    const QStringList args = app.arguments();
    const QString program = QCoreApplication::applicationFilePath();
    // The words of the service loader, with or without dashes; anything else is a mistake.
    const QString word = args.value(1);
    const auto is = [&word](const char *w) {
        return word == QLatin1String(w) || word == QLatin1String("--") + QLatin1String(w) ||
               word == QLatin1String("-") + QLatin1String(w);
    };
    try {
        if (is("install")) {
            const QString file = vel::TVilmoraTurnStyle::ServiceAfterInstall(vel::SystemdUnitDir(args.value(2)), program);
            std::printf("%s\n", qPrintable(file));
            return 0;
        }
        if (is("uninstall")) {
            vel::TVilmoraTurnStyle::ServiceAfterUninstall(vel::SystemdUnitDir(args.value(2)));
            return 0;
        }
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    if (args.size() > 1) {
        std::fprintf(is("help") || word == QLatin1String("-h") ? stdout : stderr,
                     "usage: %s [install [unit folder] | uninstall [unit folder]]\n", qPrintable(QFileInfo(args.at(0)).fileName()));
        return is("help") || word == QLatin1String("-h") ? 0 : 2;
    }

    vel::TAppDM dm(program);
    vel::TVilmoraTurnStyle service(dm, program);
    vel::TStopSignal stop([&] {
        vel::NotifyServiceManager("STOPPING=1");
        service.ServiceStop();
        // Detached here, once, on the service's own thread, while the loop still runs.
        dm.CloseAll();
        app.quit();
    });
    service.ServiceStart();
    vel::NotifyServiceManager("READY=1");
    return app.exec();
}
