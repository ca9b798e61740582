// Calls into another unit's module run in the caller's loop (ForeignFrame.h): whether a
// bound routine can, once per binding.
#include "engine/interp/Execute.h"

namespace vel {

// Its parameters all by value and all given, its frame laid out by ocEnterProc: the frame's size
// is kept with the site's binding.
bool TInterpreter::PrepareForeign(TScriptRoutineBinding &bound, qint32 argCount)
{
    const TInterpreter &u = *bound.Unit;
    const TIdentListItem &routine = *bound.Routine;
    const qint32 entry = routine.Address;
    bound.Foreign = -1;
    // Only between the main threads' states; an unfinished initialisation is asked again next time.
    if (u.FMain.ThreadId != FMain.ThreadId)
        return false;
    if (!u.FInitDone.load(std::memory_order_acquire)) {
        bound.Foreign = 0;
        return false;
    }
    if (u.FMaxCallDepth <= 0 || u.FMaxNestedRuns < 1 || quint32(entry) >= quint32(u.FProg->InstructionCount())
        || qint32(routine.Params().size()) != argCount)
        return false;
    const TFastItem &e = u.FFast[std::size_t(entry)];
    if (e.Opcode != ocEnterProc || e.Operand1 < 0)
        return false;
    for (qint32 k = 0; k < argCount; ++k) {
        if (routine.GetParam(k) == ptVar)
            return false;
    }
    // Known once the routine ran nested (the first call does).
    const qint32 params = u.KnownParamCount(e.Operand2);
    if (params != argCount) {
        if (params < 0)
            bound.Foreign = 0;
        return false;
    }
    // Result, arguments, then the locals and one more, as ocEnterProc lays it out.
    bound.Function = routine.IdentType == tifunction;
    bound.FrameSize = qint32(bound.Function) + argCount + (e.Operand1 > 0 ? e.Operand1 + 1 : 0);
    bound.Entry = entry + 1;
    bound.UnitCount = u.FProg->InstructionCount();
    bound.UnitConsts = u.FProg->ConstCount() > 0 ? &u.FProg->Const(0) : nullptr;
    bound.Foreign = 1;
    return true;
}

} // namespace vel
