// Debugging: breakpoints and steps, the stop at a statement or at an error no handler
// takes, the call frames and evaluation a stopped debugger sees.
#include "platform/vbscript/VbsRuntime.h"
#include <QScopeGuard>

namespace vel::vbs {

// An error that no frame's On Error Resume Next takes is shown to the debugger once, where
// it happened; an error an outer run gets again (a run inside a host call) is not.
bool TVbsRuntime::DebugError(EVbsError &E)
{
    TVbsDebugger *d = FDebugger.load(std::memory_order_acquire);
    if (!d || FInDebugger || E.DebuggerSeen || FFrames.empty())
        return false;
    for (const TFrame &f : FFrames)
        if (f.ResumeNext)
            return false;
    E.DebuggerSeen = true;
    FInDebugger = true;
    auto reset = qScopeGuard([this] { FInDebugger = false; });
    d->SetStep(TVbsDebugger::stNone, 0);
    return d->OnError(*this, E);
}

void TVbsDebugger::SetBreakpoint(int64_t Context, int Line, bool Enabled)
{
    std::lock_guard lock(FLock);
    if (Enabled)
        FBreakpoints.insert(Key(Context, Line));
    else
        FBreakpoints.remove(Key(Context, Line));
}

bool TVbsDebugger::HasBreakpoint(int64_t Context, int Line)
{
    std::lock_guard lock(FLock);
    return FBreakpoints.contains(Key(Context, Line));
}

void TVbsDebugger::ClearBreakpoints()
{
    std::lock_guard lock(FLock);
    FBreakpoints.clear();
}

void TVbsDebugger::SetStep(TStep Step, size_t Depth)
{
    std::lock_guard lock(FLock);
    FStep = Step;
    FStepDepth = Depth;
}

bool TVbsDebugger::ShouldStop(int64_t Context, int Line, size_t Depth)
{
    if (FBreakNext.exchange(false))
        return true;
    std::lock_guard lock(FLock);
    switch (FStep) {
    case stInto: return true;
    case stOver:
        if (Depth <= FStepDepth)
            return true;
        break;
    case stOut:
        if (Depth < FStepDepth)
            return true;
        break;
    default: break;
    }
    return FBreakpoints.contains(Key(Context, Line));
}

void TVbsRuntime::DebugLine(const TFrame &F)
{
    TVbsDebugger *d = FDebugger.load(std::memory_order_acquire);
    if (!d || FInDebugger || !d->ShouldStop(F.Fn->SourceContext, F.Line, FFrames.size()))
        return;
    FInDebugger = true;
    auto reset = qScopeGuard([this] { FInDebugger = false; });
    d->SetStep(TVbsDebugger::stNone, 0);
    d->OnStop(*this);
}

std::vector<TVbsDebugFrame> TVbsRuntime::DebugFrames() const
{
    std::vector<TVbsDebugFrame> out;
    for (size_t i = FFrames.size(); i-- > 0;) {
        const TFrame &f = FFrames[i];
        out.push_back(
            {f.Fn->Kind == TFuncKind::Global ? QString() : f.Fn->Name, f.Fn->SourceContext, f.Line, f.Column});
    }
    return out;
}

Variant TVbsRuntime::DebugEvaluate(int Frame, const QString &Expr)
{
    const QString name = Expr.trimmed().toLower();
    if (Frame >= 0 && size_t(Frame) < FFrames.size()) {
        const TFrame &f = FFrames[FFrames.size() - 1 - size_t(Frame)];
        const auto it = f.Fn->LocalSlots.constFind(name);
        if (it != f.Fn->LocalSlots.cend())
            return FLocalRefs[size_t(f.LocalBase + *it)]->Deref();
    }
    return ExecuteText(Expr, true);
}

} // namespace vel::vbs
