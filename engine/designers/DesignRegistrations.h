#pragma once
// The engine's design-time registrations with the palette and property-editor
// registry (platform/designer): the script component, script actions and
// their editors; the lite script designers; the form designer and the script
// designers a host installs. Each Register runs once; Unregister withdraws it.
#include <QString>

namespace vel {

namespace Dcscriptreg {
// TDCScripter on "Скрипт"; TDCScriptAction in "VevorActions"; the editors of
// Language, Module, ScriptFile, Event, ScriptMethod, ExecuteMethod and UpdateMethod.
void Register();
void Unregister();
inline const QString SPalettePage = QStringLiteral("Скрипт");
inline const QString SActionCategory = QStringLiteral("VevorActions");
} // namespace Dcscriptreg

namespace Dcscdesreg {
// TDCLiteScriptDsgn and TDCLiteMemoScriptDsgn on "Vevor Designer".
void Register();
void Unregister();
} // namespace Dcscdesreg

namespace Dcddesreg {
// TVevorDesigner, TDCScriptDsgn and TDCMemoScriptDsgn on "Vevor Designer".
void Register();
void Unregister();
} // namespace Dcddesreg

} // namespace vel
