#pragma once
// The code designers by file extension: one class for units and one for form
// modules per extension. The engine's own designers are there from the first
// lookup on; packages may add others.
#include "platform/vcl/TypInfo.h"
#include <QString>

namespace vel {

class TDCScripter;

inline const QString SCodeDesForUnit = QStringLiteral("CodeDes.ForUnit");
inline const QString SCodeDesExtension = QStringLiteral("CodeDes.Extension");

// A later registration for the same extension and kind replaces the earlier one.
void RegisterCodeDesigner(TClass DesignerClass, const QString &Extension, bool ForUnit);
// Extension without regard to case, a leading '.' ignored; nullptr when none.
TClass GetCodeDesignerClass(const QString &Extension, bool ForUnit);
// The form code designer class of a script component (by its runner's
// extension, else its script file's); nullptr when none.
TClass ScripterCodeDesignerClass(TDCScripter *Scripter);

namespace CodeDesigners {
// The engine's designers in the class registry (palette page "Скрипт").
void Register();
inline const QString SPalettePage = QStringLiteral("Скрипт");
} // namespace CodeDesigners

} // namespace vel
