// What the script component asks of the unit loader: used units, module files
// and unit modules. Until the unit loader is linked in, a script has no used
// units and a module comes only from the host.
#include "engine/scripter/DCScripter.h"

namespace vel {

void TDCScripter::ProcessUses()
{
    FUsesProcessed = true;
}

TComponent *TDCScripter::LoadModule(const QString &, const QString &)
{
    return nullptr;
}

QString TDCScripter::GetUnitFileName(const QString &UnitName)
{
    return UnitName;
}

void TDCScripter::UnloadUnitModule(TComponent *Module)
{
    FUnitModules.removeAll(QPointer<TComponent>(Module));
}

void TDCScripter::UnregisterUsedObjects(TComponent *) {}

} // namespace vel
