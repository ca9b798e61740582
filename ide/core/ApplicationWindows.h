#pragma once
// Windows of the applications the environment runs: they are other processes, so their
// windows are brought forward through the window manager, as a task bar does for a person.
#include <QString>

namespace vel {

// The top window of the process (or, with no process id, the window titled Title) made the
// active window on top of the others; false when the desktop shows no such window (or has
// no window manager to ask).
bool ActivateApplicationWindow(qint64 Pid, const QString &Title);

} // namespace vel
