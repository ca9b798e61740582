#pragma once
// Pages and files handed to the desktop's opener (xdg-open), the program the person chose for
// them: a browser for a web page, a viewer for a help file.
#include <QString>
#include <functional>

namespace vel {

// Starts the opener on Target (never through a shell) and watches it: Unopened runs when no
// program took Target (the opener failed or is missing). False when the opener cannot start.
bool OpenOnDesktop(const QString &Target, const std::function<void()> &Unopened);

} // namespace vel
