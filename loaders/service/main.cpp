// VilmoraServiceApp: runs one application package (.vappl) as a service, a foreground
// daemon under systemd. "install [unit folder]" and "uninstall [unit folder]" write and
// remove its unit file (folder: VELMORA_UNIT_DIR, else /etc/systemd/system).
#include "engine/scripter/ErrorLog.h"
#include "loaders/service/ServiceRuntime.h"
#include "loaders/service/UVilmoraService.h"
#include "platform/forms/Application.h"
#include "platform/rtl/RunInterrupts.h"
#include "platform/db/FIBDatabase.h"
#include "platform/rtl/StopSignals.h"
#include "platform/svc/ServiceShell.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    // Before anything else: a stop during the project's main block waits in the pipe
    // instead of killing the process unlogged.
    vel::InstallStopSignals();
    vel::PrimeDatabaseClient();
    // Nobody is logged on: components that want a screen get an offscreen one.
    vel::UseOffscreenWithoutDesktop();
    QApplication app(argc, argv);
    vel::InitVelStd();
    vel::Application->SetTitle(QString::fromLatin1(vel::TVilmoraService::ApplicationTitle));
    const QStringList args = app.arguments();
    vel::TVilmoraService service(QCoreApplication::applicationFilePath(), vel::RuntimeProjectLoader());
    try {
        const QString command = args.value(1);
        if (command == QLatin1String("install")) {
            std::printf("%s\n", qPrintable(service.ServiceAfterInstall(vel::SystemdUnitDir(args.value(2)))));
            return 0;
        }
        if (command == QLatin1String("uninstall")) {
            service.ServiceAfterUninstall(vel::SystemdUnitDir(args.value(2)));
            return 0;
        }
        bool started = false;
        service.ServiceStart(started);
        if (!started) {
            std::fprintf(stderr, "%s did not start (see %s)\n", vel::TVilmoraService::Name,
                         qPrintable(service.LogFileName()));
            return 1;
        }
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "%s: %s\n", vel::TVilmoraService::Name, qPrintable(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", vel::TVilmoraService::Name, e.what());
        return 1;
    }
    vel::NotifyServiceManager("READY=1");
    // A stop that came while the project started is already waiting: seen at once.
    vel::TStopSignal stop([&] {
        vel::NotifyServiceManager("STOPPING=1");
        service.Terminate();
    });
    service.ServiceExecute();
    if (vel::InterruptedScriptRuns() > 0)
        service.WriteServiceLog(vel::TVilmoraService::LogLine(QStringLiteral("A running script was interrupted by the stop")));
    bool stopped = false;
    service.ServiceStop(stopped);
    vel::DoneVelStd();
    vel::FlushErrorLog();
    return 0;
}
