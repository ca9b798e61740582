#pragma once
// Runs a loaded p-code program: calls of script routines from outside with
// OLE arguments, the run loop with frames, returns, protected blocks and calls
// by name, the machine state kept per thread, stop requests and the hooks a
// connected debugger follows the run through.
//
// One interpreter runs one TBinProg and is shared by every thread that calls
// into the module: the main thread uses the main state without locking, every
// other thread gets a state of its own for the length of its outermost run.
#include "engine/interp/InterpreterHost.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/interp/ThreadVarList.h"
#include "engine/interp/ThreadVars.h"
#include "engine/pcode/BinProg.h"
#include "engine/pcode/FusedForms.h"
#include "engine/pcode/IdentList.h"
#include "platform/rtl/RunInterrupts.h"
#include <QIODevice>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <span>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace vel {

// The previous and the current instruction, for the line and exception hooks.
struct TLineDebugInfo {
    const TProgItem *Previous = nullptr;
    const TProgItem *Current = nullptr;
};

using TChangeLineNotifyEvent = std::function<void(const TLineDebugInfo &info)>;
// Enter: (current line, reported line, routine name, argument count, copies of the
// arguments, first parameter first). Exit: (line, reported line, "", 0, null).
using TCallStackNotifyEvent =
    std::function<void(qint32 newLine, qint32 oldLine, const QString &callName, int argCount, const Variant *args)>;
// True: the debugger chose to skip the statement in error (the run goes on after it).
using TExceptionNotifyEvent = std::function<bool(const Exception &e, const TLineDebugInfo &info)>;

class TInterpreter {
public:
    // Takes the program; Host is its runner (not owned) and must outlive the interpreter.
    TInterpreter(std::unique_ptr<TBinProg> prog, IInterpreterHost *host);
    // Loads the program from an image (EReadError for a damaged one).
    TInterpreter(QIODevice &image, IInterpreterHost *host);
    // Asks every run to stop; runs on other threads end after their current
    // instruction, and the interpreter waits for them before it goes.
    ~TInterpreter();
    TInterpreter(const TInterpreter &) = delete;
    TInterpreter &operator=(const TInterpreter &) = delete;

    TBinProg &Prog() { return *FProg; }
    const TBinProg &Prog() const { return *FProg; }
    IInterpreterHost *Host() const { return FHost; }

    // Calls the code at instruction Entry as the routine Descriptor describes (none:
    // no parameters, no result). Args are in DISPPARAMS order (last first); a ptVar
    // parameter given a variant by reference writes straight into the caller's
    // variant; missing trailing parameters take their defaults. A function's result
    // goes to Result when given. The first call into the program runs the
    // initialisation code first. An exception no protected block takes leaves here;
    // either way the thread's stacks are left as they were before the call.
    // With TakeArgs, arguments that are plain values (no reference) are moved onto
    // the stack instead of copied: the caller drops them afterwards.
    void RunRoutine(qint32 entry, const DISPPARAMS *args, const TIdentListItem *descriptor, Variant *result,
                    bool takeArgs = false);
    // The same for a call from another program's run: Routine at its address, Args the
    // argument variants in call order (a reference among them is followed).
    void RunBound(const TIdentListItem &routine, Variant *const *args, int argCount, Variant *result);
    // An event handler's call: Routine at its address, Args in DISPPARAMS order (last first). On a
    // thread where nothing of the program is open, with every parameter given a plain value, the
    // arguments are moved straight into the routine's frame; on the main thread what the routine
    // left in its parameters is moved back into Args when it returns. Any other call goes as
    // RunRoutine with TakeArgs. Either way the caller drops what is in Args afterwards.
    void RunHandler(const TIdentListItem &routine, Variant *args, int argCount, Variant *result);
    // The main block.
    void RunMain() { RunRoutine(0, nullptr, nullptr, nullptr); }
    // Step mode on, then the loop from the calling thread's current instruction.
    void RunInStepMode();

    // The calling thread's state: its own during a run on a thread other than the
    // main thread, the main state otherwise.
    TBinProgThreadVars &GetThreadVars();
    // The calling thread's value-stack count.
    qint32 StackCount() { return GetThreadVars().ValueStack.Count(); }
    // Runs in progress on all threads, nested runs counted.
    qint32 RunsInProgress();

    TBinProgState SaveRunState(TBinProgThreadVars &t);
    void RestoreRunState(TBinProgThreadVars &t, TBinProgState &state);

    // Stop requests. RequestStop reaches the calling thread's run only (the
    // runner's error path); RequestStopAll every run in progress (an interrupt).
    void RequestStop(bool stop = true);
    void RequestStopAll();
    // The run in progress on Thread only (a debugger's evaluation that it gave up on).
    void RequestStopOf(std::thread::id thread);
    bool StopRequested();

    // The innermost open routine of the calling thread: its identifier index
    // (0: the initialisation code), −1 when only the main block or nothing runs.
    qint32 CurrentRoutine();
    // Its name; empty when there is none.
    QString CurrentRoutineName();
    // The slot an operand address designates in the calling thread's current frame.
    Variant *GetSlot(qint32 address);
    // Whether the calling thread's run has an open protected block.
    bool HasOpenBlock() { return !GetThreadVars().HandlerStack.IsEmpty(); }
    // The line of the instruction at the calling thread's instruction index; −1 outside.
    qint32 CurrentExecutionLine();

    // Where the program's statements lie (the compiler's list for this program), so that a
    // traced run can skip a statement that failed; set while no run is in progress.
    // Without it an error always goes its usual way.
    void SetStatements(const TStatementList &statements);

    // Hooks installed while a debugger is connected (set while no run is in progress).
    TChangeLineNotifyEvent OnChangeLine;
    TCallStackNotifyEvent OnEnterProc;
    TCallStackNotifyEvent OnExitProc;
    TExceptionNotifyEvent OnException;

private:
    TBinProgThreadVars &EnterThread();
    TBinProgThreadVars &EnterOtherThread(std::thread::id self);
    void LeaveThread(TBinProgThreadVars &t);
    void LeaveOtherThread(TBinProgThreadVars &t);
    template <class PushArgs>
    void RunWith(qint32 entry, const TIdentListItem *descriptor, Variant *result, PushArgs &&pushArgs);
    bool IsIdle(const TBinProgThreadVars &t) const;
    template <class PushArgs>
    void RunIdle(TBinProgThreadVars &t, qint32 entry, const TIdentListItem *descriptor, Variant *result,
                 PushArgs &&pushArgs);
    void EndIdleRun(TBinProgThreadVars &t, const TIdentListItem *descriptor, Variant *result, qint32 instructionIndex,
                    qint32 pendingTarget, qint32 errorIndex, const std::exception_ptr &failure);
    bool RunPrepared(const TIdentListItem &routine, Variant *args, int argCount, Variant *result);
    [[gnu::noinline]] void FinishPrepared(TBinProgThreadVars &t, const TIdentListItem &routine, Variant *result,
                                          qint32 current, std::exception_ptr raised, qint32 instructionIndex,
                                          qint32 pendingTarget, qint32 errorIndex);
    // Any other handler's call (another thread, a nested run, a var parameter).
    [[gnu::noinline]] void RunHandlerGeneral(const TIdentListItem &routine, Variant *args, int argCount,
                                             Variant *result);
    template <class PushArgs>
    qint32 StartRun(TBinProgThreadVars &t, qint32 entry, const TIdentListItem *descriptor, PushArgs &pushArgs);
    void TakeResult(TBinProgThreadVars &t, const TIdentListItem *descriptor, Variant *result, qint32 valueBase);
    void EndRun(TBinProgThreadVars &t, qint32 errorIndex, const std::exception_ptr &failure);
    static bool StacksEmpty(const TBinProgThreadVars &t)
    {
        return t.ValueStack.IsEmpty() && t.FrameStack.HoldsNothing() && t.ReturnStack.HoldsNothing()
            && t.BlockStack.HoldsNothing() && t.HandlerStack.HoldsNothing()
            && t.DispatchStack.HoldsNothing() && t.WithStack.HoldsNothing();
    }
    // An argument's variant, or the one it refers to (mostly a plain value, or a reference
    // straight to one).
    static Variant *FollowArgument(Variant *arg)
    {
        if (Variant *target = arg->RefTarget())
            return target->IsByRef() ? &target->Deref() : target;
        return arg;
    }
    void PushArgument(TBinProgThreadVars &t, Variant &arg, TDCParamType kind);
    void PushDefaults(TBinProgThreadVars &t, qint32 passed, const TIdentListItem &descriptor);
    void PushArguments(TBinProgThreadVars &t, const DISPPARAMS *args, const TIdentListItem &descriptor, bool take);
    void RunInitialisation(TBinProgThreadVars &t);

    // The loop and the instructions (RunLoop.cpp).
    void RunLoop(TBinProgThreadVars &t);
    // The loop from Current on, the stop request as it stands; Raised, when given, is what the
    // untraced loop raised at Current, taken as the loop takes an error of its own.
    void ResumeLoop(TBinProgThreadVars &t, qint32 current, std::exception_ptr raised);
    // Foreign: a routine of this module for another module's loop, from Current on.
    template <bool Foreign = false>
    bool RunUntraced(TBinProgThreadVars &t, qint32 &current);
    static quint8 DenseOpcode(qint32 op);
    bool Execute(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    void TraceStep(TBinProgThreadVars &t);
    bool TraceException(TBinProgThreadVars &t, qint32 index, const Exception &e);
    // Executed: the error arose in the instruction at Index itself (its statement may be skipped).
    bool TakeException(TBinProgThreadVars &t, qint32 index, const Exception &e, bool executed);
    void MarkStatement(TBinProgThreadVars &t, qint32 index);
    bool SkipStatement(TBinProgThreadVars &t, qint32 index);
    // The slot an operand addresses; an address outside the frame's stack raises.
    Variant &Slot(TBinProgThreadVars &t, qint32 address)
    {
        Variant *v = address < VarParamBase ? t.ValueStack.Items(qint64(t.FrameBase) + address)
                                            : FProg->GetSlot(address, t.ValueStack, t.FrameBase);
        if (!v)
            RaiseBadSlot(address);
        return *v;
    }
    [[noreturn]] static void RaiseBadSlot(qint32 address);
    // Operand word K after the instruction at Index: the records that follow give
    // three words each, their Opcode, Operand1 and Operand2 in that order.
    qint32 Word(qint32 index, qint32 k) const
    {
        const qint32 i = index + 1 + k / 3;
        if (quint32(i) >= quint32(FProg->InstructionCount()))
            FProg->Instruction(i);  // raises
        const TFastItem &r = FFast[std::size_t(i)];
        return k % 3 == 0 ? r.Opcode : k % 3 == 1 ? r.Operand1 : r.Operand2;
    }
    void SkipOperandRecords(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
    {
        t.InstructionIndex = index + 1 + OperandRecordCount(item);
    }
    void CloseBlock(TBinProgThreadVars &t);
    void DropIndexedCopy(TBinProgThreadVars &t, qint32 address);
    void EnterHook(TBinProgThreadVars &t, const TIdentListItem &routine);
    void ExitHook(TBinProgThreadVars &t);
    TLineDebugInfo DebugInfo(const TBinProgThreadVars &t) const;
    void EnterProc(TBinProgThreadVars &t, qint32 locals, qint32 routine);
    // The frame ocEnterProc opens, without the checks and the hook (the caller made them).
    [[gnu::always_inline]] void OpenFrame(TBinProgThreadVars &t, qint32 locals, qint32 routine, qint32 params)
    {
        // Locals come with one slot more.
        t.FrameStack.Push({t.FrameBase, locals + params + (locals > 0 ? 1 : 0), routine, {}});
        t.FrameBase = t.ValueStack.Count();
        if (locals > 0)
            t.ValueStack.Expand(locals + 1);
    }
    // The routine at Entry opens its frame here instead of through the loop, when the loop
    // would take its fast way; false leaves it to the loop.
    bool OpenFrameAt(TBinProgThreadVars &t, qint32 entry);
    qint32 ParamCount(qint32 routine);
    // Its parameter count when the runner was asked already; -1 otherwise (the general path asks).
    qint32 KnownParamCount(qint32 routine) const
    {
        return quint32(routine) < FParamCounts.size() ? FParamCounts[std::size_t(routine)].load(std::memory_order_relaxed)
                                                      : -1;
    }
    void LeaveFrame(TBinProgThreadVars &t);
    bool Return(TBinProgThreadVars &t, qint32 index);
    void Goto(TBinProgThreadVars &t, qint32 index, qint32 target);
    void Try(TBinProgThreadVars &t, qint32 index, qint32 end, bool isFinally);
    bool EndFinally(TBinProgThreadVars &t, qint32 index);
    bool Unwind(TBinProgThreadVars &t);
    bool LeavesBlock(TBinProgThreadVars &t, qint32 index, qint32 target);

    // Data instructions that need operand words or objects (Items.cpp).
    void SetVarray(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    void CreateArray(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    void GetItem(TBinProgThreadVars &t, const TProgItem &item);
    void GetItem2(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    static bool StoreElementInPlace(Variant &container, const Variant &index, const Variant &value);
    void SetItem(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    void SetItem2(TBinProgThreadVars &t, qint32 index, const TProgItem &item);

    // Calls by name, objects and external routines (CallByName.cpp).
    void CallByName(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    void CallValue(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    // The call-site cache of names without receiver: the named item or the global object
    // the host bound the name at the site to, while its binding epoch stands; false: the slow path.
    bool BindSite(TCallSiteCache &site, const QString &name);
    // The end of a call by name: a failure (an unknown name, a failed call) goes to the
    // host's InvokeError with the error position at Index.
    void FinishCall(TBinProgThreadVars &t, qint32 index, const QString &name, bool found, HRESULT code);
    // A site bound to a routine of another script module calls it straight (ScriptCall.cpp);
    // false when the site, bound again, holds an object of another kind.
    bool CallBoundScript(TCallSiteCache &site, const QString &name, Variant *argv, Variant &result, bool &found,
                         HRESULT &code, EXCEPINFO &info, uint16_t flags, int argCount);
    // The whole call by name of ocScriptInvoke or ocScriptInvoke2 at a site that stands bound to such a
    // routine, the arguments read in place; false (nothing done) otherwise.
    bool CallBoundScriptAtSite(TBinProgThreadVars &t, qint32 index, const TProgItem &item);
    // Its call once the site and the arguments have passed (the arguments in call order).
    // Dest, when given, is the result's slot.
    void RunBoundScript(TBinProgThreadVars &t, qint32 index, const TProgItem &item, const TScriptRoutineBinding &bound,
                        Variant *const *args, qint32 argCount, Variant *dest = nullptr);
    // A var parameter given a value, not a reference, writes a copy: the general path does that.
    static bool PassesInPlace(const TIdentListItem &routine, qint32 k, const Variant &arg)
    {
        return k >= qint32(routine.Params().size()) || routine.GetParam(k) != ptVar
            || arg.VarType() == (varByRef | varVariant);
    }
    // Member reads and calls at the sites of ocScriptInvoke2, ocScriptDispatch2 and
    // ocScriptDispatch the short way, from PC on (MemberPath.cpp): true when at least
    // one ran (PC is then the next instruction); false leaves everything to the general path.
    bool RunMemberPath(TBinProgThreadVars &t, qint32 &pc);
    // The same for the usual `Obj.Member(a, b)` whose result is taken at once, laid out
    // beforehand (FindMemberShapes); what it cannot do goes to RunMemberPath.
    struct TMemberShape;
    bool RunMemberShape(TBinProgThreadVars &t, qint32 &pc, const TMemberShape &s);
    void FindMemberShapes(const std::vector<bool> &starts);
    // A member call of the short way that failed or saw the module go: reported as the general path would.
    void FinishMemberCall(TBinProgThreadVars &t, qint32 index, qint32 dest, Variant &result, HRESULT code);
    struct TFastItem;
    [[gnu::noinline]] bool PrepareFrame(const TIdentListItem &routine, const TFastItem &e);
    static qint32 ArgWord(const TFastItem *fast, qint32 pc, qint32 k);
    // A routine of another module run by that module's loop on this thread's stack, without a
    // nested run (RunLoop.cpp); false when it must run nested (nothing done).
    bool CallForeign(TBinProgThreadVars &t, TScriptRoutineBinding &bound, Variant *const *args, qint32 argCount,
                     Variant &dest);
    bool PrepareForeign(TScriptRoutineBinding &bound, qint32 argCount);
    // The foreign frame's own slots, as CallForeign gives them to this module's loop (main thread only).
    TSlotWindow FForeignWindow;
    template <class Settle>
    bool ArgumentStep(TBinProgThreadVars &t, const TFastItem &item, const Variant *holder, Settle &settle);
    void CallUnbound(const QString &name, Variant *argv, Variant &result, bool &found, HRESULT &code,
                     EXCEPINFO &info, uint16_t flags, int argCount);
    // Arguments of one call: off the heap for the usual few.
    using TArgBuffer = QVarLengthArray<Variant, 6>;
    void ReadArguments(TBinProgThreadVars &t, qint32 index, qint32 firstWord, qint32 count, TArgBuffer &args);
    TCallSiteCache &Site(TBinProgThreadVars &t, qint32 index);

    std::unique_ptr<TBinProg> FProg;
    IInterpreterHost *FHost;
    TBinProgThreadVars FMain;
    TBinProgThreadVarList FThreads;
    std::mutex FLock;             // guards the thread table
    std::condition_variable FThreadLeft;
    std::recursive_mutex FInitLock;  // the initialisation code runs once, other threads wait for it
    std::atomic<bool> FInitDone{false};
    std::atomic<bool> FDestroying{false};
    // Listed for the stop signal's watcher from the end of construction to the start of destruction.
    std::unique_ptr<TRunInterrupt> FInterruptEntry;
    // The depth limits in force when the program was loaded (read once: calls are hot).
    const qint32 FMaxCallDepth = ScriptLimits().MaxCallDepth;
    const qint32 FMaxNestedRuns = ScriptLimits().MaxNestedRuns;
    // Call site number of every instruction that calls by name (-1 for the others).
    std::vector<qint32> FSiteOf;
    // The instructions as the untraced loop reads them: the opcode also in its dense
    // numbering, two entries past the end that take the general path.
    struct TFastItem {
        qint32 Opcode = -1;
        qint32 Operand1 = 0;
        qint32 Operand2 = 0;
        quint8 Dense = 255;
        qint32 Form = -1;  // the fused form that starts here (FForms), -1 for none
        qint32 Shape = -1;  // the member shape that starts here (FShapes), -1 for none
    };
    std::vector<TFastItem> FFast;
    // Runs of instructions the untraced loop does as one (engine/pcode/FusedForms.h).
    std::vector<TFusedForm> FForms;
    // ocScriptInvoke2 of a receiver, the moves that ready the arguments (Steps instructions
    // after it), a read or call of one of its members (at Call), then ocPopIDisp (at End - 1).
    // Every slot is one of the frame's own, none the receiver's but its own.
    static constexpr qint32 MaxShapeArgs = 8;
    struct TMemberShape {
        qint32 Receiver = 0;  // the receiver's slot
        qint32 Steps = 0;
        qint32 Call = 0;
        qint32 Dest = 0;      // the result's slot
        qint32 Argc = 0;
        qint32 End = 0;       // the instruction after ocPopIDisp
        qint32 ReceiverSite = 0, CallSite = 0;
        qint32 MaxSlot = 0;   // the highest slot of them all
        qint32 Args[MaxShapeArgs] = {};
    };
    std::vector<TMemberShape> FShapes;
    // By instruction: the innermost statement it belongs to ([Start, End), -1 for none) and
    // whether a statement starts there. Empty without a statement list.
    struct TStatementOf {
        qint32 Start = -1;
        qint32 End = -1;
        bool Starts = false;
    };
    std::vector<TStatementOf> FStatementOf;
    // The dense opcode of the first instruction of a fused form: this plus its kind.
    static constexpr quint8 FusedDense = 200;
    void FuseInstructions();
    // Parameter counts by routine identifier (-1: not asked yet), for every routine ocEnterProc names.
    std::unique_ptr<std::atomic<qint32>[]> FParamCountStore;
    std::span<std::atomic<qint32>> FParamCounts;
    // By routine identifier, the frame an event's prepared run lays out (PrepareFrame; main thread only).
    struct TPreparedFrame {
        const TIdentListItem *Routine = nullptr; // none: not worked out yet
        qint32 Params = -1;                      // -1: the routine does not take the prepared way
        qint32 Function = 0;                     // its result's slot
        qint32 Own = 0;                          // the locals' slots
    };
    std::vector<TPreparedFrame> FPrepared;
    qint32 FSiteCount = 0;
};

} // namespace vel
