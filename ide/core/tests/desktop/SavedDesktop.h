#pragma once
// A saved desktop written into the environment's settings as a file from another session
// holds it, for walks that start on it.
#include <QRect>
#include <QString>

namespace vel::desktop {

// "IDE\DesktopSaved" on, and the floating window's placement record and visible flag under
// "Forms\" + Name (no dock site, no panel).
void SaveFloatingWindow(const QString &Name, const QRect &Normal, bool Visible);

} // namespace vel::desktop
