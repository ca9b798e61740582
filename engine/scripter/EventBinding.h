#pragma once
// Binding a module's events to a runner and undoing it. The generated event
// handlers are the event-link unit's; until it is linked in, a module keeps
// its own handlers and nothing is redirected into the script.
#include <QString>

namespace vel {

class TComponent;
class TScriptRunner;

// Installs handlers on Target and its components that call Runner's DispatchMethod.
void BindModuleToRunner(TComponent *Target, const QString &FilerID, TScriptRunner *Runner, bool HookAll);
// Removes every handler of Module and its components that calls Runner.
void UnbindModuleFromRunner(TComponent *Module, TScriptRunner *Runner);

} // namespace vel
