#pragma once
// TCustomDCOleControl: a component that stands for a foreign control whose
// events have no method-pointer properties. It forwards every event by name to
// its event dispatcher (the script that binds it), or drops it when none is set.
#include "engine/scripter/EventLinks.h"

namespace vel {

class TCustomDCOleControl : public TComponent {
    VEL_CLASS(TCustomDCOleControl, TComponent)

public:
    using TComponent::TComponent;

    const TEventDispatcher &EventDispatcher() const { return FEventDispatcher; }
    void SetEventDispatcher(const TEventDispatcher &Value) { FEventDispatcher = Value; }
    // Called by the control layer when the control raises EventName; Params last first.
    Variant FireEvent(const QString &EventName, int ParamCount, Variant *Params);

private:
    TEventDispatcher FEventDispatcher;
};

} // namespace vel
