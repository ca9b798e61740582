#pragma once
// A component's reference to another one it does not own: it hears when that one is freed.
#include "platform/vcl/Component.h"

namespace vel {

// Field takes Value; Self is told when Value is freed (its Notification clears Field) and no
// longer about the component Field held. False when Field held Value already.
template <class T> bool SetComponentReference(TComponent *Self, T *&Field, T *Value)
{
    if (Field == Value)
        return false;
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
    return true;
}

} // namespace vel
