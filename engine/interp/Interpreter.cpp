#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/Opcodes.h"
#include <exception>

namespace vel {

namespace {
// Without a runner: no identifiers, no named items, and every failed call by name raises.
TPlainInterpreterHost GNoHost;
} // namespace

TInterpreter::TInterpreter(std::unique_ptr<TBinProg> prog, IInterpreterHost *host)
    : FProg(std::move(prog)), FHost(host ? host : &GNoHost)
{
    FMain.ThreadId = MainThreadId();
    const TProgList &code = FProg->Instructions();
    FSiteOf.assign(code.size(), -1);
    FFast.resize(code.size() + 2);
    qint32 routines = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        FFast[i] = {code[i].Opcode, code[i].Operand1, code[i].Operand2, DenseOpcode(code[i].Opcode)};
        if (code[i].Opcode == ocEnterProc && code[i].Operand2 >= routines && code[i].Operand2 < 0x100000)
            routines = code[i].Operand2 + 1;
        switch (code[i].Opcode) {
        case ocScriptInvoke: case ocScriptInvoke2: case ocScriptDispatch:
        case ocScriptDispatch2: case ocDispAssign:
            FSiteOf[i] = FSiteCount++;
            break;
        default:
            break;
        }
    }
    FParamCountStore = std::make_unique<std::atomic<qint32>[]>(std::size_t(routines));
    for (qint32 r = 0; r < routines; ++r)
        FParamCountStore[std::size_t(r)].store(-1, std::memory_order_relaxed);
    FParamCounts = std::span(FParamCountStore.get(), std::size_t(routines));
    FuseInstructions();
}

TInterpreter::TInterpreter(QIODevice &image, IInterpreterHost *host)
    : TInterpreter(std::make_unique<TBinProg>(image, host), host)
{
}

TInterpreter::~TInterpreter()
{
    FDestroying = true;
    RequestStopAll();
    std::unique_lock lock(FLock);
    FThreadLeft.wait(lock, [this] { return FThreads.Count() == 0; });
    FProg->Destroying = true;
}

// ---- threads ----

TBinProgThreadVars &TInterpreter::GetThreadVars()
{
    const std::thread::id self = std::this_thread::get_id();
    if (self == FMain.ThreadId)
        return FMain;
    std::lock_guard lock(FLock);
    TBinProgThreadVars *t = FThreads.Find(self);
    return t ? *t : FMain;
}

TBinProgThreadVars &TInterpreter::EnterThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (self == FMain.ThreadId) {
        // Only the main thread writes its depth (others only read it): no locked add.
        FMain.RunDepth.store(FMain.RunDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return FMain;
    }
    std::lock_guard lock(FLock);
    TBinProgThreadVars &t = FThreads.Add(self);
    ++t.RefCount;
    ++t.RunDepth;
    return t;
}

void TInterpreter::LeaveThread(TBinProgThreadVars &t)
{
    if (&t == &FMain) {
        FMain.RunDepth.store(FMain.RunDepth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return;
    }
    std::lock_guard lock(FLock);
    --t.RunDepth;
    if (--t.RefCount <= 0) {
        FThreads.Remove(t.ThreadId);
        FThreadLeft.notify_all();
    }
}

qint32 TInterpreter::RunsInProgress()
{
    std::lock_guard lock(FLock);
    qint32 n = FMain.RunDepth.load(std::memory_order_relaxed);
    FThreads.ForEach([&n](const TBinProgThreadVars &t) { n += t.RunDepth.load(std::memory_order_relaxed); });
    return n;
}

// ---- stop requests ----

void TInterpreter::RequestStop(bool stop) { GetThreadVars().StopRequested = stop; }

bool TInterpreter::StopRequested() { return GetThreadVars().StopRequested; }

void TInterpreter::RequestStopAll()
{
    std::lock_guard lock(FLock);
    if (FMain.RunDepth > 0)
        FMain.StopRequested = true;
    FThreads.ForEach([](TBinProgThreadVars &t) { t.StopRequested = true; });
}

// ---- saved state ----

TBinProgState TInterpreter::SaveRunState(TBinProgThreadVars &t)
{
    TBinProgState s;
    s.InstructionIndex = t.InstructionIndex;
    s.PendingTarget = t.PendingTarget;
    s.PendingAction = t.PendingAction;
    s.BlockFloor = t.BlockStack.RaiseFloor();
    s.HandlerFloor = t.HandlerStack.RaiseFloor();
    s.ReturnFloor = t.ReturnStack.RaiseFloor();
    s.RunValueBase = t.RunValueBase;
    s.RunFrameBase = t.RunFrameBase;
    return s;
}

void TInterpreter::RestoreRunState(TBinProgThreadVars &t, TBinProgState &s)
{
    t.InstructionIndex = s.InstructionIndex;
    t.PendingTarget = s.PendingTarget;
    t.PendingAction = s.PendingAction;
    t.BlockStack.RestoreFloor(s.BlockFloor);
    t.HandlerStack.RestoreFloor(s.HandlerFloor);
    t.ReturnStack.RestoreFloor(s.ReturnFloor);
    t.RunValueBase = s.RunValueBase;
    t.RunFrameBase = s.RunFrameBase;
}

// ---- calls from outside ----

// A ptVar parameter takes a reference to the argument's variant, any other a copy of its value.
inline void TInterpreter::PushArgument(TBinProgThreadVars &t, Variant &arg, TDCParamType kind)
{
    if (kind == ptVar)
        t.ValueStack.Push(Variant::MakeRef(&arg));
    else if (arg.VarType() == varInteger)
        t.ValueStack.PushInt(arg.VInteger());
    else
        t.ValueStack.Push(arg.Value());
}

void TInterpreter::PushDefaults(TBinProgThreadVars &t, qint32 passed, const TIdentListItem &d)
{
    const int n = int(d.Params().size());
    const int defaults = int(d.DefaultValues.size());
    for (int i = passed; i < n; ++i) {
        // A parameter without a default (the caller checked the count) starts empty.
        const qint64 k = qint64(i) - (n - defaults);
        const qint32 c = k >= 0 ? d.DefaultValues[std::size_t(k)] : -1;
        if (c >= 0 && c < FProg->ConstCount())
            t.ValueStack.Push(FProg->Const(c));
        else
            t.ValueStack.Expand(1);
    }
}

void TInterpreter::PushArguments(TBinProgThreadVars &t, const DISPPARAMS *args, const TIdentListItem &d, bool take)
{
    const int given = args ? int(args->cArgs) : 0;
    const int passed = std::min(given, int(d.Params().size()));
    for (int i = 0; i < passed; ++i) {
        Variant &slot = args->rgvarg[given - 1 - i];
        Variant &arg = slot.Deref();
        if (take && &arg == &slot && !arg.IsByRef() && d.GetParam(i) != ptVar)
            t.ValueStack.Push(std::move(arg));
        else
            PushArgument(t, arg, d.GetParam(i));
    }
    PushDefaults(t, passed, d);
}

void TInterpreter::RunInitialisation(TBinProgThreadVars &t)
{
    if (FInitDone.load(std::memory_order_acquire))
        return;
    // Another thread calling in meanwhile waits here; a nested run of the initialising thread passes.
    std::lock_guard lock(FInitLock);
    if (FProg->Initialised)
        return;
    FProg->Initialised = true;
    struct Done {
        std::atomic<bool> &Flag;
        ~Done() { Flag.store(true, std::memory_order_release); }
    } done{FInitDone};
    const qint32 entry = t.InstructionIndex;
    if (FProg->InstructionCount() > 0) {
        t.InstructionIndex = FProg->InitEntry();
        RunLoop(t);
    }
    t.InstructionIndex = entry;
}

template <class PushArgs>
void TInterpreter::RunWith(qint32 entry, const TIdentListItem *descriptor, Variant *result, PushArgs &&pushArgs)
{
    TBinProgThreadVars &t = EnterThread();
    // Every nested run (script, native call, script again) takes native stack.
    if (t.RunDepth.load(std::memory_order_relaxed) > FMaxNestedRuns) {
        LeaveThread(t);
        RaiseStackOverflow();
    }
    TBinProgState saved = SaveRunState(t);
    const qint32 valueBase = t.ValueStack.Count();
    const qint32 frameBase = t.FrameBase;
    const qint32 frameCount = t.FrameStack.Count();
    const qint32 routineCount = t.Routines.Count();
    const qint32 dispatchCount = t.DispatchStack.Count();
    const qint32 withCount = t.WithStack.Count();
    const bool isFunction = descriptor && descriptor->IdentType == tifunction;
    // A run starts without an error of its own; the position of an earlier, finished
    // error must not stand for the first error of this one.
    const qint32 errorIndex = t.ErrorIndex;
    t.ErrorIndex = -1;
    t.RunValueBase = valueBase;
    t.RunFrameBase = frameCount;
    t.InstructionIndex = entry;
    t.StopRequested.store(false, std::memory_order_relaxed);

    std::exception_ptr failure;
    try {
        if (isFunction)
            t.ValueStack.Expand(1);
        if (descriptor)
            pushArgs(t, *descriptor);
        if (!FInitDone.load(std::memory_order_acquire))
            RunInitialisation(t);
        if (!FDestroying)
            RunLoop(t);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isFunction && result) {
        if (Variant *r = t.ValueStack.Items(valueBase))
            *result = std::move(*r);
    }
    // Whether it ended well or not, the run leaves the stacks as it found them.
    t.ValueStack.CutTo(valueBase);
    t.FrameBase = frameBase;
    t.FrameStack.Truncate(frameCount);
    t.Routines.Truncate(routineCount);
    t.DispatchStack.Truncate(dispatchCount);
    t.WithStack.Truncate(withCount);
    if (!FDestroying)
        RestoreRunState(t, saved);
    // A run with an error of its own leaves where it arose for its caller; a run
    // without one gives the outer run its own error position back.
    if (!failure && t.ErrorIndex == -1)
        t.ErrorIndex = errorIndex;
    LeaveThread(t);
    if (failure)
        std::rethrow_exception(failure);
}

void TInterpreter::RunRoutine(qint32 entry, const DISPPARAMS *args, const TIdentListItem *descriptor, Variant *result,
                              bool takeArgs)
{
    RunWith(entry, descriptor, result,
            [&](TBinProgThreadVars &t, const TIdentListItem &d) { PushArguments(t, args, d, takeArgs); });
}

void TInterpreter::RunBound(const TIdentListItem &routine, Variant *const *args, int argCount, Variant *result)
{
    RunWith(routine.Address, &routine, result, [&](TBinProgThreadVars &t, const TIdentListItem &d) {
        const int n = int(d.Params().size());
        const int passed = std::min(argCount, n);
        for (int i = 0; i < passed; ++i)
            PushArgument(t, args[i]->Deref(), d.GetParam(i));
        if (passed < n)
            PushDefaults(t, passed, d);
    });
}

void TInterpreter::RunInStepMode()
{
    FProg->StepMode = true;
    RunLoop(GetThreadVars());
}

// ---- questions of the runner and the evaluator ----

qint32 TInterpreter::CurrentRoutine()
{
    TBinProgThreadVars &t = GetThreadVars();
    return t.Routines.IsEmpty() ? -1 : t.Routines.Top();
}

QString TInterpreter::CurrentRoutineName()
{
    const qint32 r = CurrentRoutine();
    const TIdentListItem *d = r >= 0 && FHost ? FHost->Identifier(r) : nullptr;
    return d ? d->Name : QString();
}

Variant *TInterpreter::GetSlot(qint32 address)
{
    TBinProgThreadVars &t = GetThreadVars();
    return FProg->GetSlot(address, t.ValueStack, t.FrameBase);
}

qint32 TInterpreter::CurrentExecutionLine()
{
    const qint32 i = GetThreadVars().InstructionIndex;
    return i >= 0 && i < FProg->InstructionCount() ? FProg->Instruction(i).Line : -1;
}

} // namespace vel
