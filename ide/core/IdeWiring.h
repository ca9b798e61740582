#pragma once
// The environment's own windows, made once and wired to the main window: the IDE options
// and help, the new project and item dialogs, the script editor and code navigator, the
// project browser, the debugger with its lists and log, and the desktop that docks them.
// The program makes one before its main window and frees it after.
#include "ide/core/IdeParts.h"
#include <memory>

namespace vel {

class TIDEForm;
class TAppDesigner;
class TScriptEditor;
namespace ide {
class TBreakDisplay;
}

class TIdeWorkbench {
public:
    // Options and help first (the other windows read them).
    explicit TIdeWorkbench(const QString &ExecutablePath);
    ~TIdeWorkbench();
    TIdeWorkbench(const TIdeWorkbench &) = delete;
    TIdeWorkbench &operator=(const TIdeWorkbench &) = delete;

    // The parts for the main window, each over a window of this workbench.
    TIdeParts Parts();
    // Once the main window exists: the windows' hosts answer through it.
    void Attach(TIDEForm *Ide);

    TAppDesigner *Browser() const;
    TScriptEditor *Editor() const;
    ide::TBreakDisplay *Display() const;

    class TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vel
