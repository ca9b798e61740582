#pragma once
// Both script languages as debuggees of the debug manager's socket: DelphiScript
// programs through the debug-enabled scripter (stops wait in the program), VBScript
// engines through their runtime's debugger hook (stops wait in the manager).
#include <QString>

namespace vel {

// Opens the application's debug socket and makes every script from now on visible
// to a debugger that connects; false with Error when the socket cannot be opened.
// DelphiScript programs also register with an outside script debugger that runs.
bool StartScriptDebugging(const QString &ApplicationName, QString *Error = nullptr);
void StopScriptDebugging();
// Waits up to Milliseconds for a debugger to connect; true when one did.
bool WaitForScriptDebugger(int Milliseconds);

} // namespace vel
