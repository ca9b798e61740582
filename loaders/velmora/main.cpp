// Velmora: the application loader. Hands its first argument (a project file, "install",
// "uninstall" or nothing) to the runtime, which runs the application until it ends.
#include "engine/debug/ScriptDebugging.h"
#include "engine/scripter/ErrorLog.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/RunInterrupts.h"
#include "platform/db/FIBDatabase.h"
#include "platform/rtl/StopSignals.h"
#include "platform/rtl/SysUtils.h"
#include "platform/svc/ServiceShell.h"
#include "platform/settings/InterfaceLanguage.h"
#include "project/run/KRStdRun.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const char *const kUsage = "Usage: velmora [PROJECT.vapp | install | uninstall]\n"
                           "Runs a Velmora application project; without one, offers the application list.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Before anything else: the embedded database engine installs stop handlers of its own
    // at its first attach and then ignores SIGTERM; ours are put back and kept.
    vel::InstallStopSignals();
    vel::PrimeDatabaseClient();
    vel::UseOffscreenWithoutDesktop();
    QApplication app(argc, argv);
    vel::InitVelStd();
    // The interface language chosen in the IDE's options for the runtime package wins over the locale.
    vel::UseStoredInterfaceLanguage(vel::TSettingsFolders::FromEnvironment(),
                                    QCoreApplication::applicationDirPath() + QStringLiteral("/libvel_core.so"));
    // Qt's dialogs (files, colours, fonts) speak the user's language, as the rest does.
    vel::InstallQtTranslation(vel::UserQtLocale());
    // SIGTERM, SIGINT or SIGHUP ends the application as closing it does: every loop, modal ones
    // too, ends; the project is closed and its databases detached on the way out.
    vel::TStopSignal stop([] {
        std::fputs("velmora: stopped by a signal\n", stderr);
        vel::Application->Terminate();
    });
    try {
        vel::TDialogService::Instance().TakeAnswerFile();
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "velmora: VELMORA_DIALOG_ANSWERS: %s\n", qPrintable(e.Message()));
        vel::DoneVelStd();
        return 1;
    }
    const QString param = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int code = 0;
    const QString problem = vel::ProjectArgumentProblem(param);
    if (!problem.isEmpty() && !vel::TDialogService::Instance().Interactive()) {
        // No one to choose from the application list: say what is missing and stop.
        std::fprintf(stderr, "velmora: %s\n", qPrintable(problem));
        if (param.isEmpty())
            std::fputs(kUsage, stderr);
        vel::DoneVelStd();
        return param.isEmpty() ? 2 : 1;
    }
    if (!param.isEmpty() && !problem.isEmpty())
        std::fprintf(stderr, "velmora: %s\n", qPrintable(problem));  // the list comes up in its place
    // A debugger of this user may attach through the application's debug socket; with
    // VELMORA_DEBUG_WAIT (milliseconds) the run waits that long for one first.
    if (QString debugError; vel::StartScriptDebugging(QFileInfo(param).fileName(), &debugError)) {
        const int wait = qEnvironmentVariableIntValue("VELMORA_DEBUG_WAIT");
        if (wait > 0)
            vel::WaitForScriptDebugger(wait);
    } else if (!debugError.isEmpty()) {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(debugError)); // the run goes on, undebugged
    }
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
    if (vel::InterruptedScriptRuns() > 0)
        std::fputs("velmora: a running script was interrupted by the stop\n", stderr);
    vel::StopScriptDebugging();
    vel::DoneVelStd();
    vel::FlushErrorLog();
    return code;
}
