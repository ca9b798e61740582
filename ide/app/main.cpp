// VelmoraIDE: the development environment. Opens the project named by its first argument
// (else, when the option says so, the last one) and runs until its main window closes.
#include "ide/core/IdeAbout.h"
#include "ide/core/IdeMain.h"
#include "ide/core/IdeWiring.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/SysUtils.h"
#include "project/app/KRApp.h"
#include "project/model/RootItem.h"
#include "project/dialogs/KRStdActns.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char *const kUsage = "Usage: velmoraide [PROJECT.vapp]\n"
                           "The Velmora development environment; opens the project named.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    vel::UseOffscreenWithoutDesktop();
    QApplication app(argc, argv);
    QApplication::setApplicationName(vel::SIdeTitle);
    vel::InitVelStd();
    // The runtime package's design entries (the project-item action and its editor).
    vel::Register();
    QStringList args = app.arguments().mid(1);
    // Named relative to where the program was started, before the start makes the
    // executable's folder the current one.
    if (!args.isEmpty() && !args.first().isEmpty())
        args.first() = QFileInfo(args.first()).absoluteFilePath();
    int code = 0;
    try {
        // Shown while the environment starts; gone before it runs.
        auto splash = std::make_unique<vel::TSplashForm>();
        splash->ShowNow();
        vel::InitKRApp(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraIDE"));
        splash->RefreshEdition();
        if (vel::Application)
            vel::Application->SetTitle(vel::SIdeTitle);
        // The windows in the order the environment makes them; they go after the main window.
        vel::TIdeWorkbench workbench(QCoreApplication::applicationFilePath());
        vel::TIDEForm ide(workbench.Parts());
        workbench.Attach(&ide);
        ide.show();
        ide.InitIDE(args);
        splash.reset();
        const QString shot = qEnvironmentVariable("VELMORA_IDE_SCREENSHOT");
        if (!shot.isEmpty()) {
            // One picture of the environment as it came up, then the end.
            QTimer::singleShot(1500, &ide, [&ide, shot] {
                ide.GrabDesktop().save(shot);
                ide.close();
            });
            code = app.exec();
        } else if (!vel::TDialogService::Instance().Interactive()) {
            // Nobody to work with the environment: say what was opened and what is missing.
            if (vel::TRootItem *p = ide.CurrentProject())
                std::fprintf(stderr, "velmoraide: opened %s\n", qPrintable(p->FileName()));
            else if (!args.isEmpty())
                std::fprintf(stderr, "velmoraide: no project opened from %s\n", qPrintable(args.first()));
            std::fputs("velmoraide: the development environment needs a desktop\n", stderr);
            ide.close();
            code = 1;
        } else {
            code = app.exec();
        }
        if (ide.isVisible())
            ide.close();
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "velmoraide: %s\n", qPrintable(e.Message()));
        code = 1;
    }
    vel::CloseKRApp();
    vel::DoneVelStd();
    return code;
}
