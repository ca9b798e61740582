#pragma once
// A call site's binding to a routine of another script module: the call goes
// straight to that module's program, not through its dispatch by name.
#include <QtGlobal>
#include <atomic>

namespace vel {

class IInterpreterHost;
class TIdentListItem;

struct TScriptRoutineBinding {
    // The other module's runner and routine. Not held: the caller's items hold the
    // module while the site's epoch stands, and the routine lives as long as the
    // module's program, which Generation follows.
    IInterpreterHost *Module = nullptr;
    const TIdentListItem *Routine = nullptr;
    // The module's program generation as it moves, and the one the site bound at.
    const std::atomic<quint64> *Generation = nullptr;
    quint64 BoundGeneration = 0;

    bool Stands() const { return Module && Generation->load(std::memory_order_acquire) == BoundGeneration; }
};

} // namespace vel
