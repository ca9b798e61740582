#pragma once
// Which units a script uses is read by its language's code designer, a layer above the
// script component: the designers (engine/designers) register their reader here when the
// engine is loaded, so the script component needs nothing of theirs.
#include <QStringList>
#include <functional>

namespace vel {

class TDCScripter;

using TUsedUnitsReader = std::function<QStringList(TDCScripter *Scripter)>;
void SetUsedUnitsReader(TUsedUnitsReader Reader);
// The units the text of Scripter uses; none without a reader.
QStringList ReadUsedUnits(TDCScripter *Scripter);

} // namespace vel
