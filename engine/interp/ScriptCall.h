#pragma once
// A call site's binding to a routine of another script module: the call goes
// straight to that module's program, not through its dispatch by name.
#include <QtGlobal>
#include <atomic>

namespace vel {

class IInterpreterHost;
class TIdentListItem;
class TInterpreter;

struct TScriptRoutineBinding {
    // The other module's runner and routine. Not held: the caller's items hold the
    // module while the site's epoch stands, and the routine lives as long as the
    // module's program, which Generation follows.
    IInterpreterHost *Module = nullptr;
    const TIdentListItem *Routine = nullptr;
    // The module's program generation as it moves, and the one the site bound at.
    const std::atomic<quint64> *Generation = nullptr;
    quint64 BoundGeneration = 0;
    // The module's interpreter: the routine may run in its loop on the caller's stack
    // (a routine that touches only its own frame). Foreign: not known yet (0), it does
    // (1, with its frame's size), or it takes the nested run (-1, also once it had to).
    TInterpreter *Unit = nullptr;
    qint8 Foreign = 0;
    bool Function = false;
    qint32 FrameSize = 0;

    bool Stands() const { return Module && Generation->load(std::memory_order_acquire) == BoundGeneration; }
};

} // namespace vel
