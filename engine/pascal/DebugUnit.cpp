// The factory the debugger side installs for the Pascal runner's debug units.
#include "engine/pascal/DebugUnit.h"
#include <mutex>

namespace vel {

namespace {

struct TFactorySlot {
    std::mutex Lock;
    TDebugUnitFactory Factory;
};

TFactorySlot &Slot()
{
    static TFactorySlot slot;
    return slot;
}

} // namespace

void SetDebugUnitFactory(TDebugUnitFactory Factory)
{
    std::lock_guard lock(Slot().Lock);
    Slot().Factory = std::move(Factory);
}

std::unique_ptr<IDebugUnit> CreateDebugUnit(TScriptRunner *Runner)
{
    TDebugUnitFactory factory;
    {
        std::lock_guard lock(Slot().Lock);
        factory = Slot().Factory;
    }
    return factory ? factory(Runner) : nullptr;
}

} // namespace vel
