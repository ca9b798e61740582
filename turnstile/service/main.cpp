// VilmoraTurnStyler: the turnstile server without a window, a foreground daemon under
// systemd. "--install [unit folder]" and "--uninstall [unit folder]" write and remove
// its unit file (folder: VELMORA_UNIT_DIR, else /etc/systemd/system).
#include "platform/rtl/SysUtils.h"
#include "turnstile/app/UAppDM.h"
#include "turnstile/app/UVilmoraTurnStyle.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int StopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(StopPipe[1], &c, 1);
}

QString UnitDir(const QStringList &args)
{
    if (args.size() > 2)
        return args.at(2);
    const QString env = qEnvironmentVariable("VELMORA_UNIT_DIR");
    return env.isEmpty() ? QStringLiteral("/etc/systemd/system") : env;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(vel::TVilmoraTurnStyle::DisplayName);
    const QStringList args = app.arguments();
    const QString program = QCoreApplication::applicationFilePath();
    try {
        if (args.size() > 1 && args.at(1) == QLatin1String("--install")) {
            const QString file = vel::TVilmoraTurnStyle::ServiceAfterInstall(UnitDir(args), program);
            std::printf("%s\n", qPrintable(file));
            return 0;
        }
        if (args.size() > 1 && args.at(1) == QLatin1String("--uninstall")) {
            vel::TVilmoraTurnStyle::ServiceAfterUninstall(UnitDir(args));
            return 0;
        }
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }

    vel::TAppDM dm(program);
    vel::TVilmoraTurnStyle service(dm, program);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, StopPipe) != 0)
        return 1;
    QSocketNotifier stop(StopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] const auto n = ::read(StopPipe[0], &c, 1);
        service.ServiceStop();
        app.quit();
    });
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    service.ServiceStart();
    return app.exec();
}
