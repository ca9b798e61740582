#pragma once
// Binding a module's events to a runner and undoing it: part of making and
// freeing a script's run info.
#include <QString>

namespace vel {

class TComponent;
class TScriptRunner;

// With HookAll, every event of Target and its components that has a named
// handler calls the script procedure of that name through Runner's DispatchMethod.
void BindModuleToRunner(TComponent *Target, const QString &FilerID, TScriptRunner *Runner, bool HookAll);
// Removes every handler of Module and its components, and of any other
// component bound to Runner, that calls Runner; other runners' handlers stay.
void UnbindModuleFromRunner(TComponent *Module, TScriptRunner *Runner);

} // namespace vel
