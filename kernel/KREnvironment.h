#pragma once
// Environment routines shared by the development environment and the project runtime.
#include <QString>

namespace vel {

// True when the program runs inside the outside form-design tool; we have none.
bool IsUnderDesignTool();
// True when the development environment (or its sibling build) is the running program:
// the project runtime then leaves the main form and the application object alone.
bool IsIDERunning();
// The rule of IsIDERunning for a given executable path: its file name upper-cased is
// "VELMORAIDE" or "QUENTAIDE", with or without ".EXE".
bool IsIDEExecutable(const QString &ExecutablePath);

} // namespace vel
