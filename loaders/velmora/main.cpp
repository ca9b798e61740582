// Velmora: the application loader. Hands its first argument (a project file, "install",
// "uninstall" or nothing) to the runtime, which runs the application until it ends.
#include "platform/forms/Application.h"
#include "platform/rtl/SysUtils.h"
#include "project/run/KRStdRun.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    vel::UseOffscreenWithoutDesktop();
    QApplication app(argc, argv);
    vel::InitVelStd();
    const QString param = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int code = 0;
    try {
        vel::RunProject(param);
    } catch (const vel::Exception &e) {
        // The top level's path for what nobody handled: tell the user, end with a failure.
        std::fprintf(stderr, "velmora: %s\n", qPrintable(e.Message()));
        vel::Application->ShowException(e);
        code = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora: %s\n", e.what());
        code = 1;
    }
    vel::DoneVelStd();
    return code;
}
