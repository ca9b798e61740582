#pragma once
// Forms built in code: a control owned by the form and placed on it.
#include "platform/forms/Forms.h"

namespace vel {

template <typename C> C *PlaceControl(TCustomForm *Form, const char *Name, int Left, int Top, int Width, int Height)
{
    auto *c = new C(Form);
    c->SetName(QString::fromLatin1(Name));
    c->SetParent(Form);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

} // namespace vel
