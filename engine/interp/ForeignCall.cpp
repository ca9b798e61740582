// Calls into another unit's module run in the caller's loop: the routine's frame laid out
// on the caller's stack and run by that module's untraced loop, without a nested run.
#include "engine/interp/Execute.h"

namespace vel {

// Whether the routine can run in a foreign frame at all, once per binding: its parameters all
// by value and all given, its frame laid out by ocEnterProc.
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
    bound.Foreign = 1;
    return true;
}

bool TInterpreter::CallForeign(TBinProgThreadVars &t, TScriptRoutineBinding &bound, Variant *const *args,
                               qint32 argCount, Variant &dest)
{
    if (bound.Foreign == 0 && !PrepareForeign(bound, argCount))
        return false;
    TInterpreter &u = *bound.Unit;
    // Only on the main thread of both, with the other module idle there, as its idle run would be.
    TBinProgThreadVars &ut = u.FMain;
    if (&t != &FMain || ut.RunDepth.load(std::memory_order_relaxed) != 0 || ut.OpenOutsideRun ||
        u.FDestroying.load(std::memory_order_relaxed) || u.FProg->Tracing || u.FProg->StepMode)
        return false;
    const qint32 base = t.ValueStack.Count();
    Variant *frame = t.ValueStack.ReserveInPage(bound.FrameSize);
    if (!frame)
        return false;
    const qint32 function = bound.Function ? 1 : 0, fixed = function + argCount;
    for (qint32 k = 0; k < argCount; ++k) {
        const Variant *arg = FollowArgument(args[k]);
        Variant &slot = frame[function + k];
        if (arg->VarType() == varInteger)
            slot.SetInteger(arg->VInteger());
        else
            slot = arg->Value();
    }
    const qint32 callerFrame = t.FrameBase;
    t.FrameBase = base + fixed;
    // It counts as a run of that module, which starts without a stop request.
    ut.RunDepth.store(1, std::memory_order_relaxed);
    ut.StopRequested.store(false, std::memory_order_relaxed);
    qint32 start = bound.Routine->Address + 1;
    // The frame's own slots: the routine reaches nothing below them.
    u.FForeignWindow = {frame + fixed, -fixed, bound.FrameSize - fixed};
    const bool done = u.RunUntraced<true>(t, start);
    if (done) {
        Variant &r = frame[0];
        if (!function)
            dest.Clear();
        else if (r.VarType() == varInteger)
            PutInt(dest, r.VInteger());
        else
            dest = std::move(r);
    }
    // Mostly the frame alone is left above the caller's.
    if (t.ValueStack.Count() == base + bound.FrameSize)
        t.ValueStack.DropReserved(frame, bound.FrameSize);
    else
        t.ValueStack.CutTo(base);
    t.FrameBase = callerFrame;
    ut.RunDepth.store(0, std::memory_order_relaxed);
    if (!done)
        bound.Foreign = -1;
    return done;
}

} // namespace vel
