#pragma once
// The run-time shell of an application: what the application loader does with its argument.
#include "project/run/RxTrayIcon.h"

namespace vel {

// The title the application object gets while a project runs.
inline const QString SStdRunTitle = QStringLiteral("Стандартная исполнительная система");

// The notification-area icon of a running library: its menu ends the library or shows its
// main form.
class TVelTrayIcon : public TRxTrayIcon {
    VEL_CLASS(TVelTrayIcon, TRxTrayIcon)
public:
    explicit TVelTrayIcon(TComponent *AOwner);
    ~TVelTrayIcon() override;
    void MyPopupHandler(TObject *Sender);

    TPopupMenu *Menu() const { return FMenu; }

private:
    TPopupMenu *FMenu;
};

// "install" / "uninstall" write or remove the file association; an empty argument or one
// that names no file lets the user choose from the application list; an existing project
// file is opened and run until the application ends. Exceptions are not caught.
void RunProject(const QString &Param);

// Why Param cannot be run as it stands: empty when it is "install", "uninstall" or an existing
// regular file; else the reason (no argument, "File not found <path>", or a name that is a
// folder, a pipe or a device). A run with no one to pick from the application list stops there.
QString ProjectArgumentProblem(const QString &Param);

// The unit's start: the script engine's application name.
void InitKRStdRun();

} // namespace vel
