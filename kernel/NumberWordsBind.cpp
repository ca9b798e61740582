// Script bindings of the number words.
#include "kernel/KernelBindings.h"
#include "kernel/Toword.h"
#include "engine/registry/BindingUnit.h"

namespace vel {
namespace {
// Built on first use, so it does not depend on the order in which static objects of different
// modules are created. Registering and unregistering must reach this same object.
TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("Towords"));
    return u;
}
} // namespace

void RegisterNumberWordsBindings()
{
    Unit().Initialize([](TBindingUnit &u) {
        // The string is the name given to the binding. It is written apart from the function, so
        // renaming the C++ function leaves it unchanged.
        u.Proc<&IntToWordRus>(QStringLiteral("IntToWordRus"));
        u.Proc<&IntToWordUkr>(QStringLiteral("IntToWordUkr"));
        u.Proc<&IntToWordEng>(QStringLiteral("IntToWordEng"));
        u.Proc<&GrivnaToWordRus>(QStringLiteral("GrivnaToWordRus"));
        u.Proc<&RubToWordRus>(QStringLiteral("RubToWordRus"));
        u.Proc<&DollarToWordRus>(QStringLiteral("DollarToWordRus"));
        u.Proc<&GrivnaToWordUkr>(QStringLiteral("GrivnaToWordUkr"));
        u.Proc<&RubToWordUkr>(QStringLiteral("RubToWordUkr"));
        u.Proc<&DollarToWordUkr>(QStringLiteral("DollarToWordUkr"));
    });
}

void UnregisterNumberWordsBindings()
{
    Unit().Finalize();
}

} // namespace vel
