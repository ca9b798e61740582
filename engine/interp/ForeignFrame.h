#pragma once
// For the untraced loop only: a routine of another unit's module run in the caller's loop, its
// frame on the caller's stack (a foreign frame). The loop reads that module's instructions, fused
// forms and constants while the frame is open, through a handler table of its own: the routine
// may touch nothing but its frame (no globals, calls, references or protected blocks), so a
// frame left half-way has changed nothing outside itself and the call is made again the nested
// way, with that module's errors and positions.
#include "engine/interp/Execute.h"

namespace vel {

struct TForeignFrame {
    TInterpreter *Unit = nullptr; // null: none open
    TScriptRoutineBinding *Bound = nullptr;
    Variant *Frame = nullptr; // the first of its FrameSize slots: the result, the arguments, the locals
    Variant *Dest = nullptr;  // the call's result slot
    qint32 Base = 0;          // the value stack's count below it
    qint32 CallerBase = 0;
    qint32 Call = 0;            // the call's instruction: made again nested when the frame is left
    qint32 Next = 0;            // the caller's instruction after the call and its ocPopIDisp
    std::size_t BlockFloor = 0; // the caller's open blocks are not the routine's
    TSlotWindow CallerWindow;
};

// Opens the frame of the routine bound at a site whose result the caller drops at once: on the
// main thread of both modules, with the other module idle there and untraced. Window becomes the
// routine's. False (nothing done) when the call must run nested.
[[gnu::always_inline]] inline bool TInterpreter::OpenForeign(TBinProgThreadVars &t, TScriptRoutineBinding &bound,
                                                             Variant *const *args, qint32 argCount, TForeignFrame &f,
                                                             TSlotWindow &window)
{
    if (bound.Foreign == 0 && !PrepareForeign(bound, argCount))
        return false;
    TInterpreter &u = *bound.Unit;
    TBinProgThreadVars &ut = u.FMain;
    if (&t != &FMain || ut.RunDepth.load(std::memory_order_relaxed) != 0 || ut.OpenOutsideRun ||
        u.FDestroying.load(std::memory_order_relaxed) || u.FProg->Tracing || u.FProg->StepMode)
        return false;
    const qint32 base = t.ValueStack.Count();
    Variant *frame = t.ValueStack.ReserveInPage(bound.FrameSize);
    if (!frame)
        return false;
    // The arguments straight into the routine's slots.
    const qint32 function = bound.Function ? 1 : 0, fixed = function + argCount;
    for (qint32 k = 0; k < argCount; ++k) {
        const Variant *arg = FollowArgument(args[k]);
        Variant &slot = frame[function + k];
        if (arg->VarType() == varInteger)
            slot.SetInteger(arg->VInteger());
        else
            slot = arg->Value();
    }
    f.Unit = &u;
    f.Bound = &bound;
    f.Frame = frame;
    f.Base = base;
    f.CallerBase = t.FrameBase;
    f.CallerWindow = window;
    window = {frame + fixed, -fixed, bound.FrameSize - fixed};
    f.BlockFloor = t.BlockStack.RaiseFloor();
    t.FrameBase = base + fixed;
    // It counts as a run of that module, which starts without a stop request.
    ut.RunDepth.store(1, std::memory_order_relaxed);
    ut.StopRequested.store(false, std::memory_order_relaxed);
    return true;
}

// Closes it: Returned, its result goes to the call's slot; otherwise the site keeps to the nested
// run from now on.
[[gnu::always_inline]] inline void TInterpreter::CloseForeign(TBinProgThreadVars &t, TForeignFrame &f, bool returned)
{
    const qint32 size = f.Bound->FrameSize;
    if (returned) {
        Variant &r = f.Frame[0];
        if (!f.Bound->Function)
            f.Dest->Clear();
        else if (r.VarType() == varInteger)
            PutInt(*f.Dest, r.VInteger());
        else
            *f.Dest = std::move(r);
    } else {
        f.Bound->Foreign = -1;
    }
    // Mostly the frame alone is left above the caller's.
    if (t.ValueStack.Count() == f.Base + size)
        t.ValueStack.DropReserved(f.Frame, size);
    else
        t.ValueStack.CutTo(f.Base);
    t.FrameBase = f.CallerBase;
    t.BlockStack.RestoreFloor(f.BlockFloor);
    f.Unit->FMain.RunDepth.store(0, std::memory_order_relaxed);
}

} // namespace vel
