// TInterpreter: script routines called from outside with OLE arguments, the traced run loop,
// frames, protected blocks, per-thread state and stop requests.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/Opcodes.h"
#include <exception>
#include <malloc.h>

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
    FPrepared.resize(std::size_t(routines));
    FuseInstructions();
    FInterruptEntry = std::make_unique<TRunInterrupt>([this] {
        if (RunsInProgress() == 0)
            return false;
        RequestStopAll();
        return true;
    });
}

TInterpreter::TInterpreter(QIODevice &image, IInterpreterHost *host)
    : TInterpreter(std::make_unique<TBinProg>(image, host), host)
{
}

TInterpreter::~TInterpreter()
{
    FInterruptEntry.reset();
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

// Every run enters and leaves: the main thread's way is inline, the others' takes the lock.
inline TBinProgThreadVars &TInterpreter::EnterThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (self == FMain.ThreadId) [[likely]] {
        // Only the main thread writes its depth (others only read it): no locked add.
        FMain.RunDepth.store(FMain.RunDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return FMain;
    }
    return EnterOtherThread(self);
}

TBinProgThreadVars &TInterpreter::EnterOtherThread(std::thread::id self)
{
    std::lock_guard lock(FLock);
    TBinProgThreadVars &t = FThreads.Add(self);
    ++t.RefCount;
    ++t.RunDepth;
    return t;
}

inline void TInterpreter::LeaveThread(TBinProgThreadVars &t)
{
    if (&t == &FMain) [[likely]] {
        FMain.RunDepth.store(FMain.RunDepth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return;
    }
    LeaveOtherThread(t);
}

void TInterpreter::LeaveOtherThread(TBinProgThreadVars &t)
{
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

void TInterpreter::RequestStopOf(std::thread::id thread)
{
    std::lock_guard lock(FLock);
    if (TBinProgThreadVars *t = FThreads.Find(thread))
        t->StopRequested = true;
    else if (thread == FMain.ThreadId && FMain.RunDepth > 0)
        FMain.StopRequested = true;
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
[[gnu::always_inline]] inline void TInterpreter::PushArgument(TBinProgThreadVars &t, Variant &arg, TDCParamType kind)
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
    const int n = int(d.Params().size());
    const int passed = std::min(given, n);
    for (int i = 0; i < passed; ++i) {
        Variant &slot = args->rgvarg[given - 1 - i];
        const TDCParamType kind = d.GetParam(i);
        if (take && !slot.IsByRef() && kind != ptVar)
            t.ValueStack.Push(std::move(slot));
        else
            PushArgument(t, slot.Deref(), kind);
    }
    if (passed < n)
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

// What the untraced loop's ocEnterProc does when it takes its fast way, for the first frame
// of an idle run (so within the depth limit unless that is 0).
[[gnu::always_inline]] inline bool TInterpreter::OpenFrameAt(TBinProgThreadVars &t, qint32 entry)
{
    if (quint32(entry) >= quint32(FProg->InstructionCount()) || FProg->Tracing || FMaxCallDepth <= 0)
        return false;
    const TFastItem &e = FFast[std::size_t(entry)];
    const qint32 params = e.Opcode == ocEnterProc ? KnownParamCount(e.Operand2) : -1;
    if (params < 0)
        return false;
    OpenFrame(t, e.Operand1, e.Operand2, params);
    t.InstructionIndex = entry + 1;
    return true;
}

// Nothing of this program is open on the thread: the usual event from the application, or a call
// from another module's run. Every outermost run leaves the stacks empty, as it found them; only
// step mode outside a run leaves something open (OpenOutsideRun).
inline bool TInterpreter::IsIdle(const TBinProgThreadVars &t) const
{
    return t.RunDepth.load(std::memory_order_relaxed) == 1 && !t.OpenOutsideRun
        && FInitDone.load(std::memory_order_acquire) && !FDestroying.load(std::memory_order_relaxed);
}

// The start of every run: the routine's result slot and arguments on the stack, and no
// error of its own yet (the position of an earlier, finished error must not stand for the
// first error of this one). Gives the outer run's error position.
template <class PushArgs>
[[gnu::always_inline]] inline qint32 TInterpreter::StartRun(TBinProgThreadVars &t, qint32 entry, const TIdentListItem *descriptor,
                                     PushArgs &pushArgs)
{
    const qint32 errorIndex = t.ErrorIndex;
    t.ErrorIndex = -1;
    t.InstructionIndex = entry;
    if (descriptor && descriptor->IdentType == tifunction)
        t.ValueStack.Expand(1);
    if (descriptor)
        pushArgs(t, *descriptor);
    return errorIndex;
}

// A function's result goes to Result (when given), then the run's slots go.
[[gnu::always_inline]] inline void TInterpreter::TakeResult(TBinProgThreadVars &t, const TIdentListItem *descriptor, Variant *result,
                                     qint32 valueBase)
{
    if (result && descriptor && descriptor->IdentType == tifunction) {
        if (Variant *r = t.ValueStack.Items(valueBase))
            *result = std::move(*r);
    }
    t.ValueStack.CutTo(valueBase);
}

// A recursion many thousand frames deep leaves the room of its stacks behind; the idle thread
// gives it back to the system, so that a runaway recursion's memory does not stay taken.
constexpr std::size_t DeepFrameEntries = std::size_t(1) << 16;

[[gnu::noinline]] static void ReleaseDeepStacks(TBinProgThreadVars &t)
{
    if (!t.FrameStack.HoldsNothing())
        return;
    t.ReturnStack.ReleaseWhenEmpty();
    t.FrameStack.ReleaseWhenEmpty();
    t.ValueStack.ReleaseSpare();
    t.StatementMarks = {};
    malloc_trim(0);
}

// The end of every run: a run with an error of its own leaves where it arose for its
// caller; a run without one gives the outer run its own error position back.
inline void TInterpreter::EndRun(TBinProgThreadVars &t, qint32 errorIndex, const std::exception_ptr &failure)
{
    if (!failure && t.ErrorIndex == -1)
        t.ErrorIndex = errorIndex;
    if (t.FrameStack.Capacity() > DeepFrameEntries) [[unlikely]]
        ReleaseDeepStacks(t);
    LeaveThread(t);
    if (failure)
        std::rethrow_exception(failure);
}

// Whatever happened, an idle thread's run leaves the stacks empty and the thread as it found it.
[[gnu::always_inline]] inline void TInterpreter::EndIdleRun(TBinProgThreadVars &t, const TIdentListItem *descriptor,
                                                            Variant *result, qint32 instructionIndex,
                                                            qint32 pendingTarget, qint32 errorIndex,
                                                            const std::exception_ptr &failure)
{
    TakeResult(t, descriptor, result, 0);
    t.FrameBase = 0;
    if (failure || !StacksEmpty(t)) {
        t.FrameStack.Clear();
        t.DispatchStack.Clear();
        t.WithStack.Clear();
        t.ReturnStack.Clear();
        t.BlockStack.Clear();
        t.HandlerStack.Clear();
    }
    if (!FDestroying.load(std::memory_order_relaxed)) {
        t.InstructionIndex = instructionIndex;
        t.PendingTarget = pendingTarget;
        t.PendingAction = paNone;
        t.RunValueBase = 0;
        t.RunFrameBase = 0;
    }
    EndRun(t, errorIndex, failure);
}

// The same run on an idle thread (nothing of this program open: the usual event from the
// application, a call from another module's run): there is no outer run to save and give
// back, and the routine opens its frame here. Whatever happens, the stacks end empty.
template <class PushArgs>
void TInterpreter::RunIdle(TBinProgThreadVars &t, qint32 entry, const TIdentListItem *descriptor, Variant *result,
                           PushArgs &&pushArgs)
{
    const qint32 instructionIndex = t.InstructionIndex;
    const qint32 pendingTarget = t.PendingTarget;
    qint32 errorIndex = t.ErrorIndex;
    std::exception_ptr failure;
    try {
        errorIndex = StartRun(t, entry, descriptor, pushArgs);
        OpenFrameAt(t, entry);
        RunLoop(t);
    } catch (...) {
        failure = std::current_exception();
    }
    EndIdleRun(t, descriptor, result, instructionIndex, pendingTarget, errorIndex, failure);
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
    if (IsIdle(t))
        return RunIdle(t, entry, descriptor, result, pushArgs);
    TBinProgState saved = SaveRunState(t);
    const qint32 valueBase = t.ValueStack.Count();
    const qint32 frameBase = t.FrameBase;
    const qint32 frameCount = t.FrameStack.Count();
    const qint32 dispatchCount = t.DispatchStack.Count();
    const qint32 withCount = t.WithStack.Count();
    t.RunValueBase = valueBase;
    t.RunFrameBase = frameCount;
    t.StopRequested.store(false, std::memory_order_relaxed);

    qint32 errorIndex = t.ErrorIndex;
    std::exception_ptr failure;
    try {
        errorIndex = StartRun(t, entry, descriptor, pushArgs);
        if (!FInitDone.load(std::memory_order_acquire))
            RunInitialisation(t);
        if (!FDestroying)
            RunLoop(t);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whether it ended well or not, the run leaves the stacks as it found them.
    TakeResult(t, descriptor, result, valueBase);
    t.FrameBase = frameBase;
    t.FrameStack.Truncate(frameCount);
    t.DispatchStack.Truncate(dispatchCount);
    t.WithStack.Truncate(withCount);
    if (!FDestroying)
        RestoreRunState(t, saved);
    EndRun(t, errorIndex, failure);
}

void TInterpreter::RunRoutine(qint32 entry, const DISPPARAMS *args, const TIdentListItem *descriptor, Variant *result,
                              bool takeArgs)
{
    RunWith(entry, descriptor, result,
            [&](TBinProgThreadVars &t, const TIdentListItem &d) { PushArguments(t, args, d, takeArgs); });
}

void TInterpreter::RunBound(const TIdentListItem &routine, Variant *const *args, int argCount, Variant *result)
{
    RunWith(routine.Address, &routine, result, [&](TBinProgThreadVars &t, const TIdentListItem &d) __attribute__((always_inline)) {
        const int n = int(d.Params().size());
        const int passed = std::min(argCount, n);
        for (int i = 0; i < passed; ++i)
            PushArgument(t, *FollowArgument(args[i]), d.GetParam(i));
        if (passed < n)
            PushDefaults(t, passed, d);
    });
}

// An event handler's run on the main thread with nothing of the program open and every
// parameter given a plain value: the frame ocEnterProc would lay out (the result slot, the
// arguments moved into their slots, the locals) made here in one step, and the untraced loop
// entered at the routine's second instruction. False, with nothing done, for any other call.
[[gnu::always_inline]] inline bool TInterpreter::RunPrepared(const TIdentListItem &routine, Variant *args, int argCount,
                                                             Variant *result)
{
    TBinProgThreadVars &t = FMain;
    const qint32 entry = routine.Address;
    if (std::this_thread::get_id() != t.ThreadId || t.RunDepth.load(std::memory_order_relaxed) != 0 ||
        t.OpenOutsideRun || FProg->Tracing || FMaxCallDepth <= 0 ||
        quint32(entry) >= quint32(FProg->InstructionCount()) || !FInitDone.load(std::memory_order_acquire) ||
        FDestroying.load(std::memory_order_relaxed))
        return false;
    const TFastItem &e = FFast[std::size_t(entry)];
    if (e.Opcode != ocEnterProc || quint32(e.Operand2) >= FPrepared.size())
        return false;
    const TPreparedFrame &f = FPrepared[std::size_t(e.Operand2)];
    if (f.Routine != &routine && !PrepareFrame(routine, e)) [[unlikely]]
        return false;
    const qint32 n = f.Params, function = f.Function, own = f.Own;
    if (argCount != n)
        return false;
    for (qint32 k = 0; k < n; ++k)
        if (args[k].IsByRef())
            return false;
    Variant *frame = t.ValueStack.IsEmpty() ? t.ValueStack.ReserveInPage(function + n + own) : nullptr;
    if (!frame)
        return false;
    Variant *const params = frame + function, *const locals = params + n;
    for (Variant *slot = params, *arg = args + n; slot != locals;)
        RelocateVariant(*slot++, *--arg);
    t.RunDepth.store(1, std::memory_order_relaxed);
    const qint32 errorIndex = t.ErrorIndex;
    const qint32 instructionIndex = t.InstructionIndex;
    const qint32 pendingTarget = t.PendingTarget;
    t.ErrorIndex = -1;
    t.StopRequested.store(false, std::memory_order_relaxed);
    qint32 current = entry + 1;
    std::exception_ptr raised;
    bool over = false;
    try {
        // The return leaves the slots to this run's end, which gives the arguments back first.
        t.FrameStack.Push({0, 0, e.Operand2, {}});
        t.FrameBase = function + n;
        t.InstructionIndex = current;
        over = RunUntraced(t, current);
    } catch (...) {
        raised = std::current_exception();
    }
    if (!over) [[unlikely]] {
        // An error, a stop request, a debugger that starts tracing: the general loop goes on from there.
        FinishPrepared(t, routine, result, current, std::move(raised), instructionIndex, pendingTarget, errorIndex);
        return true;
    }
    // Whatever the routine left in its parameters goes back to the caller's variants (a reference
    // lent with them comes back where it was); the locals go with the run's slots.
    if (const qint32 size = function + n + own; t.ValueStack.Count() == size) [[likely]] {
        for (Variant *slot = params, *arg = args + n; slot != locals;)
            RelocateVariant(*--arg, *slot++);
        if (function && result)
            *result = std::move(frame[0]);
        else if (function)
            frame[0].Clear();
        // The arguments' slots are empty now: only the locals' may hold something.
        for (Variant *v = locals, *end = frame + size; v != end; ++v)
            if (!v->IsEmpty())
                v->Clear();
        t.ValueStack.DropEmpty(size);
    }
    EndIdleRun(t, &routine, result, instructionIndex, pendingTarget, errorIndex, nullptr);
    return true;
}

// Once per routine, on the main thread: its frame as ocEnterProc lays it out, known once its
// parameter count is (the routine ran the general way: its first event). A routine with a var
// parameter never takes the prepared way.
bool TInterpreter::PrepareFrame(const TIdentListItem &routine, const TFastItem &e)
{
    const qint32 n = qint32(routine.Params().size());
    if (e.Operand1 < 0 || KnownParamCount(e.Operand2) != n)
        return false;
    TPreparedFrame f{&routine, n, routine.IdentType == tifunction ? 1 : 0, e.Operand1 > 0 ? e.Operand1 + 1 : 0};
    for (qint32 k = 0; k < n; ++k)
        if (routine.GetParam(k) == ptVar)
            f.Params = -1;
    FPrepared[std::size_t(e.Operand2)] = f;
    return f.Params >= 0;
}

void TInterpreter::FinishPrepared(TBinProgThreadVars &t, const TIdentListItem &routine, Variant *result, qint32 current,
                                  std::exception_ptr raised, qint32 instructionIndex, qint32 pendingTarget,
                                  qint32 errorIndex)
{
    std::exception_ptr failure;
    try {
        ResumeLoop(t, current, std::move(raised));
    } catch (...) {
        failure = std::current_exception();
    }
    EndIdleRun(t, &routine, result, instructionIndex, pendingTarget, errorIndex, failure);
}

void TInterpreter::RunHandler(const TIdentListItem &routine, Variant *args, int argCount, Variant *result)
{
    if (!RunPrepared(routine, args, argCount, result))
        RunHandlerGeneral(routine, args, argCount, result);
}

void TInterpreter::RunHandlerGeneral(const TIdentListItem &routine, Variant *args, int argCount, Variant *result)
{
    const int n = int(routine.Params().size());
    bool plain = argCount == n;
    for (int i = 0; plain && i < n; ++i)
        plain = routine.GetParam(i) != ptVar && !args[n - 1 - i].IsByRef();
    if (plain) {
        TBinProgThreadVars &t = EnterThread();
        if (IsIdle(t))
            return RunIdle(t, routine.Address, &routine, result, [&](TBinProgThreadVars &t, const TIdentListItem &) {
                for (int i = n - 1; i >= 0; --i)
                    t.ValueStack.Push(std::move(args[i]));
            });
        LeaveThread(t);
    }
    const DISPPARAMS dp{args, nullptr, uint32_t(argCount), 0};
    RunRoutine(routine.Address, &dp, &routine, result, true);
}

void TInterpreter::RunInStepMode()
{
    FProg->StepMode = true;
    TBinProgThreadVars &t = GetThreadVars();
    struct Mark {
        TBinProgThreadVars &T;
        ~Mark() { T.OpenOutsideRun = T.RunDepth.load(std::memory_order_relaxed) == 0 && !StacksEmpty(T); }
    } mark{t};
    RunLoop(t);
}

// ---- questions of the runner and the evaluator ----

qint32 TInterpreter::CurrentRoutine()
{
    TBinProgThreadVars &t = GetThreadVars();
    return t.FrameStack.IsEmpty() ? -1 : t.FrameStack.Top().Routine;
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
