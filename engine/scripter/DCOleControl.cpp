// TCustomDCOleControl: a stand-in for a foreign control that forwards its events by name to its
// dispatcher.
#include "engine/scripter/DCOleControl.h"

namespace vel {

VEL_PUBLISHED(TCustomDCOleControl) {}

Variant TCustomDCOleControl::FireEvent(const QString &EventName, int ParamCount, Variant *Params)
{
    return FEventDispatcher.Call(EventName, ParamCount, Params);
}

} // namespace vel
