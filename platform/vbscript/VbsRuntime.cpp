// The runtime: its program tables and named items, call frames, runs and their error
// handling (On Error Resume Next), Class_Terminate, and script text compiled and run
// while a script runs (Eval, Execute, ExecuteGlobal).
#include "platform/vbscript/VbsRuntime.h"
#include "platform/axscript/Dcaxscript.h"
#include "platform/vbscript/VbsCompiler.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsParser.h"
#include "platform/vbscript/VbsRunValues.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/variant/VariantOps.h"
#include <QScopeGuard>

namespace vel::vbs {

using namespace run;

// ---- errors at the boundary ----
void ErrorToExcepInfo(const EVbsError &E, EXCEPINFO *Info)
{
    // A caller that wants no details passes null; HostEntry hands its own Info on unchecked.
    if (!Info)
        return;
    Info->Clear();
    Info->bstrSource = E.Source;
    Info->bstrDescription = E.Description;
    Info->bstrHelpFile = E.HelpFile;
    Info->dwHelpContext = uint32_t(E.HelpContext);
    Info->scode = VbsErrorHResult(E.Number);
}

// The first match wins, so the tests go from the particular to the general: a script error passes
// through unchanged, known library errors get the matching language error, and only what is left
// becomes vbeException with its own text.
EVbsError ErrorFromException(const std::exception &E)
{
    if (const auto *v = dynamic_cast<const EVbsError *>(&E))
        return *v;
    if (dynamic_cast<const EVariantTypeCastError *>(&E) || dynamic_cast<const EConvertError *>(&E) ||
        dynamic_cast<const EVariantInvalidOpError *>(&E))
        return EVbsError(vbeTypeMismatch);
    if (dynamic_cast<const EVariantOverflowError *>(&E) || dynamic_cast<const EOverflow *>(&E) ||
        dynamic_cast<const EIntOverflow *>(&E))
        return EVbsError(vbeOverflow);
    if (dynamic_cast<const EDivByZero *>(&E) || dynamic_cast<const EZeroDivide *>(&E))
        return EVbsError(vbeDivByZero);
    if (dynamic_cast<const EVariantBadIndexError *>(&E) || dynamic_cast<const ERangeError *>(&E))
        return EVbsError(vbeSubscript);
    if (dynamic_cast<const EVariantArrayCreateError *>(&E) || dynamic_cast<const EOutOfMemory *>(&E))
        return EVbsError(vbeOutOfMemory);
    if (dynamic_cast<const std::bad_alloc *>(&E))
        return EVbsError(vbeOutOfMemory);
    // Tried before EOleSysError, since only this kind brings a Source along with its code and
    // message.
    if (const auto *o = dynamic_cast<const EOleException *>(&E))
        return EVbsError(VbsNumberOfHResult(o->ErrorCode), o->Message(), o->Source);
    if (const auto *o = dynamic_cast<const EOleSysError *>(&E))
        return EVbsError(VbsNumberOfHResult(o->ErrorCode), o->Message());
    if (const auto *x = dynamic_cast<const Exception *>(&E))
        return EVbsError(vbeException, x->Message(), QString::fromLatin1(x->ClassName()));
    return EVbsError(vbeException, QString::fromUtf8(E.what()));
}

// ---- the runtime ----
namespace {
std::atomic<uint64_t> GRuntimeSerial{0};
}

// The counter starts at 0 and one is added, so the first runtime gets 1 and no two share a serial.
TVbsRuntime::TVbsRuntime(IVbsHost *Host) : Serial(GRuntimeSerial.fetch_add(1) + 1), FHost(Host) {}

TVbsRuntime::~TVbsRuntime()
{
    // objects still alive outside see a closed runtime
    FClosed = true;
}

TVbsRuntime::THostDepth::THostDepth(TVbsRuntime *R) : Runtime(R)
{
    // A constructor that throws gets no destructor call, so the count is taken back here by hand.
    // The 49th nested entry is the first refused.
    if (++Runtime->FHostDepth > MaxHostDepth) {
        --Runtime->FHostDepth;
        VbsRaise(vbeOutOfStack);
    }
}

TVbsRuntime::THostDepth::~THostDepth()
{
    // When the last host entry leaves and no frame is running, an interrupt still pending has
    // nothing to stop; left set, it would end the next run.
    if (--Runtime->FHostDepth == 0 && Runtime->FFrames.empty())
        Runtime->FInterrupt.store(false, std::memory_order_release);
}

int TVbsRuntime::AddName(const QString &Name)
{
    // Names with the same key share one index, and the spelling added first is the one kept.
    const QString k = NameKey(Name);
    auto it = NameIndex.find(k);
    if (it != NameIndex.end())
        return *it;
    Names.push_back(Name);
    NameIndex.insert(k, int(Names.size()) - 1);
    return int(Names.size()) - 1;
}

int TVbsRuntime::AddConstant(const Variant &V)
{
    // small programs: share the common ones
    for (size_t i = Constants.size(), n = 0; i-- > 0 && n < 16; ++n)
        if (Constants[i].VarType() == V.VarType() && !V.IsInterface() && !V.IsArray() && V.VarType() != varError &&
            VarSameValue(Constants[i], V))
            return int(i);
    Constants.push_back(V);
    return int(Constants.size()) - 1;
}

int TVbsRuntime::AddGlobal(const QString &Name)
{
    const QString k = NameKey(Name);
    auto it = GlobalIndex.find(k);
    if (it != GlobalIndex.end())
        return *it;
    // Globals is a deque, so growing it at the end leaves the addresses in GlobalSlots valid. The
    // three containers and the index grow together, one entry for each global.
    GlobalSlots.push_back(&Globals.emplace_back());
    GlobalNames.push_back(Name);
    GlobalIndex.insert(k, int(Globals.size()) - 1);
    // A new global can change what a name means, so answers kept under the old stamp must not be
    // used again. A name that was already there returns above without this.
    ++Generation;
    return int(Globals.size()) - 1;
}

void TVbsRuntime::AddNamedItem(const QString &Name, uint32_t Flags)
{
    const QString k = NameKey(Name);
    // The first item of a name stays and a repeat is ignored. Items without a name are each added,
    // but cannot be found through the index.
    if (FItemIndex.contains(k) && !k.isEmpty())
        return;
    TNamedItem item;
    item.Name = Name;
    item.Flags = Flags;
    FItems.push_back(item);
    if (!k.isEmpty())
        FItemIndex.insert(k, int(FItems.size()) - 1);
    ++Generation;
}

IDispatch *TVbsRuntime::ItemObject(int Index)
{
    TNamedItem &item = FItems[size_t(Index)];
    if (!item.Fetched) {
        // Set before the host is asked, so the host is not asked again even if it gives null,
        // throws, or comes back here for the same item.
        item.Fetched = true;
        if (FHost)
            item.Object = FHost->ItemObject(item.Name);
        item.Value = Variant(item.Object.Get());
    }
    return item.Object.Get();
}

void TVbsRuntime::Close()
{
    // With a run in progress this only asks it to stop: FClosed stays false and nothing is
    // released, so Close has to be called again once the frames are gone.
    FInterrupt.store(true, std::memory_order_release);
    if (!FFrames.empty())
        return;  // the run stops at its next statement; the engine closes it after
    FClosed = true;
    RunTerminators();
    // Clearing values can release the last reference to script objects, which puts them in line
    // for Class_Terminate. The caches and the Err object may hold references too, hence the second
    // RunTerminators after them.
    for (Variant &g : Globals)
        g.Clear();
    FItems.clear();
    FItemIndex.clear();
    FRetiredLent.clear();
    for (const std::unique_ptr<TFunction> &fn : Functions)
        for (TCache &c : fn->Caches)
            c.Lent.Clear();
    FErrObject.Reset();
    RunTerminators();
    ++Generation;
}

void TVbsRuntime::EnsureStacks()
{
    // The stacks are made at the first run, so a runtime that runs nothing does without them.
    if (FStack)
        return;
    FStack.reset(new Variant[StackSize]);
    FLocalStore.reset(new Variant[LocalSize]);
    FLocalRefs.reset(new Variant *[LocalSize]);
    Sp = FStack.get();
    // PushCall refuses a frame once 1500 are there, so this room is not outgrown and a reference
    // to a frame stays valid until that frame is popped.
    FFrames.reserve(MaxCallDepth + 8);
}

Variant *TVbsRuntime::VarRef(const TFrame &F, int32_t Ref)
{
    const int32_t i = RefIndex(Ref);
    switch (RefKind(Ref)) {
    // Locals go through FLocalRefs and not straight to FLocalStore, because a ByRef parameter's
    // entry points at the caller's variable.
    case rkLocal: return FLocalRefs[size_t(F.LocalBase + i)];
    case rkGlobal: return &Globals[size_t(i)];
    default:
        if (!F.Me)
            VbsRaise(vbeInternal);
        return &F.Me->Fields[size_t(i)];
    }
}

void TVbsRuntime::PushCall(TFunction *Fn, TVbsObject *Me, int Argc, int RetSp, bool Discard)
{
    // The arguments are the top Argc values of the stack. Every check that raises comes before the
    // first change to locals or frames, so a refused call leaves only those values for the caller
    // to clear.
    if (Argc != Fn->ParamCount)
        VbsRaise(vbeWrongArgs);
    // Push does not check for room, so it is checked here for the whole procedure: one slot for
    // each instruction and 16 to spare. A procedure of 200 instructions needs 216 free slots.
    if (FFrames.size() >= size_t(MaxCallDepth) || FLocalTop + Fn->LocalCount > LocalSize ||
        (Sp - FStack.get()) + int(Fn->Code.size()) + 16 > StackSize)
        VbsRaise(vbeOutOfStack);
    const int base = FLocalTop;
    Variant *args = Sp - Argc;
    for (int i = 0; i < Argc; ++i)
        if (VarIsEmptyParam(args[i]))
            VbsRaise(vbeWrongArgs);
    // Each local first points at its own store; the next loop redirects the ByRef parameters, so
    // the order matters.
    for (int i = 0; i < Fn->LocalCount; ++i)
        FLocalRefs[size_t(base + i)] = &FLocalStore[size_t(base + i)];
    for (int i = 0; i < Argc; ++i) {
        Variant &a = args[i];
        // A reference to a variable binds the parameter to that variable: called with n, an
        // assignment to the parameter writes n. For a ByVal parameter the reference is read
        // through and its value copied; a plain value is moved in.
        if (Variant *t = a.RefTarget(); t && !Fn->ByVal[size_t(i)]) {
            FLocalRefs[size_t(base + i)] = t;
        } else if (a.IsByRef()) {
            FLocalStore[size_t(base + i)] = a.Deref();
        } else {
            FLocalStore[size_t(base + i)] = std::move(a);
        }
    }
    // References and leftovers are dropped, so that slots above the new top keep nothing alive.
    for (int i = 0; i < Argc; ++i)
        args[i].Clear();
    Sp = args;
    FLocalTop += Fn->LocalCount;
    // Done before the frame takes the address of the caches, since resizing may move them. Later
    // calls, recursive ones included, find the size right.
    if (Fn->Caches.size() < size_t(Fn->CacheCount))
        Fn->Caches.resize(size_t(Fn->CacheCount));
    // made in place (the room is reserved): a frame built aside and copied in was read back
    // before its stores had landed, a stall on every call
    TFrame &f = FFrames.emplace_back();
    f.Fn = Fn;
    f.Pc = Fn->Code.data();
    f.Caches = Fn->Caches.data();
    f.LocalBase = base;
    f.StackBase = int(Sp - FStack.get());
    f.RetSp = RetSp;
    f.Me = Me;
    f.Discard = Discard;
    // An error raised before the first statement sets a line is reported at the procedure's own.
    f.Line = Fn->Line;
    if (Me)
        Me->AddRef();
}

void TVbsRuntime::PopFrame()
{
    TFrame &f = FFrames.back();
    // The locals are cleared while the frame is still in place, so an object released here only
    // has its Class_Terminate queued, and no script code runs in the middle of the unwinding.
    for (int i = 0; i < f.Fn->LocalCount; ++i)
        FLocalStore[size_t(f.LocalBase + i)].Clear();
    FLocalTop = f.LocalBase;
    // f is gone after pop_back, so Me is copied out first. Its release comes last and, when this
    // was the outermost frame, may run Class_Terminate at once.
    TVbsObject *me = f.Me;
    FFrames.pop_back();
    if (me)
        me->Release();
}

void TVbsRuntime::UnwindTo(size_t Depth)
{
    while (FFrames.size() > Depth)
        PopFrame();
}

// Pushes the arguments, enters the procedure and runs until the frames are back to the count found
// here. The stack ends at the height it had at the start, whether the run gives a result or
// throws.
template <class PushArgs> Variant TVbsRuntime::RunCall(TFunction *Fn, TVbsObject *Me, int Argc, PushArgs &&PushAll)
{
    if (FClosed)
        VbsRaise(vbeInterrupted);
    EnsureStacks();
    const size_t base = FFrames.size();
    // runs inside runs (Eval, Class_Terminate, calls back from the host) nest natively: bounded
    if (base >= size_t(MaxCallDepth) || FRunDepth >= MaxHostDepth || (Sp - FStack.get()) + Argc + 16 > StackSize)
        VbsRaise(vbeOutOfStack);
    FRunsShown.store(++FRunDepth, std::memory_order_relaxed);
    // the script's locale for what it shows and reads, while it runs on this thread (only once
    // some script has chosen one: until then every script has the default)
    const bool locales = ScriptLocalesChosen();
    const TFormatSettings *outerFormat = locales ? SetScriptFormat(Format) : nullptr;
    auto depth = qScopeGuard([this, locales, outerFormat] {
        FRunsShown.store(--FRunDepth, std::memory_order_relaxed);
        // back to the outer run's: ours again inside our own run (a SetLocale in Execute holds
        // there), else what it was (nothing, if no locale was chosen before this run)
        if (locales || ScriptLocalesChosen())
            SetScriptFormat(FRunDepth > 0 ? Format : outerFormat);
    });
    Variant *start = Sp;
    PushAll();
    try {
        PushCall(Fn, Me, Argc, int(start - FStack.get()), false);
        Execute(base);
    } catch (...) {
        UnwindTo(base);
        while (Sp > start)
            (--Sp)->Clear();
        // Only the outermost run takes back the interrupt; an inner one leaves it set, so that the
        // runs around it stop as well.
        if (base == 0 && FHostDepth == 0)
            FInterrupt.store(false, std::memory_order_release);
        throw;
    }
    // The procedure leaves its result at start, the height given to PushCall as RetSp.
    Variant r = std::move(*--Sp);
    Sp->Clear();
    if (base == 0) {
        if (FHostDepth == 0)
            FInterrupt.store(false, std::memory_order_release);
        // Runs further out might still use lent objects, so they are let go only when the
        // outermost run ends. The terminators follow, as this may have released the last reference
        // to some.
        FRetiredLent.clear();
        RunTerminators();
    }
    return r;
}

Variant TVbsRuntime::Call(TFunction *Fn, TVbsObject *Me, std::span<const Variant> Args)
{
    return RunCall(Fn, Me, int(Args.size()), [&] {
        for (const Variant &a : Args)
            Push(a);
    });
}

Variant TVbsRuntime::CallTaking(TFunction *Fn, TVbsObject *Me, Variant *ArgsLastFirst, int Argc)
{
    return RunCall(Fn, Me, Argc, [&] {
        // For f(1, 2, 3) the array holds 3, 2, 1; counting down from its end pushes 1, 2, 3, the
        // order PushCall expects.
        for (int i = Argc; i-- > 0;)
            Push(std::move(ArgsLastFirst[i]));
    });
}

void TVbsRuntime::Execute(size_t BaseDepth)
{
    // A handled error has left the frame's Pc at the statement to go on with, so the loop is
    // simply entered again. An error not taken leaves with the line HandleError gave it, to be
    // handled by the run outside, if there is one.
    for (;;) {
        try {
            Loop(BaseDepth);
            return;
        } catch (EVbsError &e) {
            if (HandleError(e, BaseDepth))
                continue;
            throw;
        } catch (const std::exception &x) {
            EVbsError e = ErrorFromException(x);
            if (HandleError(e, BaseDepth))
                continue;
            throw e;
        }
    }
}

const TInstr *TVbsRuntime::NextStatement(const TFrame &F)
{
    // Looks from Pc on, that instruction included, for a point where a statement begins or control
    // moves on; the rest of the failing statement is passed over. When the last statement of a For
    // body fails, the search can stop at ForNext, so the loop still counts on.
    const TInstr *pc = F.Pc;
    const TInstr *end = F.Fn->Code.data() + F.Fn->Code.size();
    auto resumesHere = [](TOp op) {
        return op == TOp::Line || op == TOp::Jmp || op == TOp::Loop || op == TOp::ForNext || op == TOp::EachNext ||
               op == TOp::Ret;
    };
    while (pc < end && !resumesHere(pc->Op))
        ++pc;
    return pc;
}

bool TVbsRuntime::HandleError(EVbsError &E, size_t BaseDepth)
{
    // Only an error without a line gets one, so an error that passes through several runs keeps
    // the place where it first happened.
    if (E.Line < 0 && !FFrames.empty()) {
        E.Line = FFrames.back().Line;
        E.Column = FFrames.back().Column;
        E.Context = FFrames.back().Fn->SourceContext;
    }
    // An interrupt must end the script, so neither the debugger nor On Error Resume Next gets to
    // take it.
    if (E.Number == vbeInterrupted)
        return false;
    if (FDebugger.load(std::memory_order_relaxed) && DebugError(E)) {
        // Skipped: on at the statement after the failing one, in the frame that failed.
        TFrame &f = FFrames.back();
        Variant *target = FStack.get() + f.StackBase;
        while (Sp > target)
            (--Sp)->Clear();
        f.Pc = NextStatement(f);
        return true;
    }
    // Searches from the innermost frame outwards, but not below BaseDepth: those frames belong to
    // an outer run, which gets the error once this one rethrows it. With 5 frames and a BaseDepth
    // of 2, frames 4, 3 and 2 are asked; if 3 takes it, frame 4 is popped and 3 goes on after its
    // call.
    for (size_t k = FFrames.size(); k-- > BaseDepth;) {
        if (!FFrames[k].ResumeNext)
            continue;
        UnwindTo(k + 1);
        TFrame &f = FFrames.back();
        Variant *target = FStack.get() + f.StackBase;
        // Values of the half-finished statement are dropped, since the next one expects the stack
        // at the frame's base.
        while (Sp > target)
            (--Sp)->Clear();
        f.Pc = NextStatement(f);
        // Err is filled only when a frame takes the error; one that goes on outwards leaves it as
        // it was.
        Err.Number = E.Number;
        Err.Description = E.Description;
        Err.Source = E.Source;
        Err.HelpFile = E.HelpFile;
        Err.HelpContext = E.HelpContext;
        return true;
    }
    return false;
}

void TVbsRuntime::ObjectReleased(TVbsObject *Obj)
{
    FPendingTerminate.push_back(Obj);
    // While script code runs the object just waits in the queue; with no frame there is no next
    // statement to wait for, so its handler runs now.
    if (FFrames.empty())
        RunTerminators();
}

void TVbsRuntime::RunTerminators()
{
    while (!FPendingTerminate.empty()) {
        TVbsObject *o = FPendingTerminate.back();
        // Taken off the queue before the call, because an outermost Call ends by running the
        // terminators itself and would meet the same object again. The loop goes on until the
        // queue is empty, as a handler may release further objects.
        FPendingTerminate.pop_back();
        // The count has reached zero, so this reference keeps the object in being through its
        // handler; the Release at the end gives it back.
        o->AddRef();
        o->FTerminated = true;
        if (!FClosed || FFrames.empty()) {
            const bool wasClosed = FClosed;
            // RunCall refuses a closed runtime, so the mark is lifted for the handler and put back
            // after it, also when the handler fails.
            FClosed = false;
            try {
                Call(o->Class()->Terminate, o, {});
            } catch (const EVbsError &) {
                // An error in Class_Terminate ends the handler only: the object is released either way.
                DropError("a script error in Class_Terminate ends only the handler");
            } catch (const std::exception &) {
                DropError("a failure in Class_Terminate ends only the handler");
            }
            FClosed = wasClosed;
        }
        o->Release();
    }
}

Variant TVbsRuntime::ExecuteInScope(const QString &Text, bool IsExpression)
{
    // Without locals and without Me there is no scope to add, so the text runs as global code.
    if (FFrames.empty() || (FFrames.back().Fn->LocalSlots.isEmpty() && !FFrames.back().Me))
        return ExecuteText(Text, IsExpression);
    // the running procedure's variables (implicit ones too), each passed by reference
    const TFrame &f = FFrames.back();
    // names and refs go in step: the text is compiled as a procedure with these names as
    // parameters, and each reference binds to the variable itself, so an assignment in the text
    // changes the running procedure's variable.
    std::vector<QString> names;
    std::vector<Variant> refs;
    QSet<QString> seen;
    for (auto it = f.Fn->LocalSlots.cbegin(); it != f.Fn->LocalSlots.cend(); ++it) {
        QString n = it.key();
        if (n.startsWith(u'\x01')) {
            // a name the procedure took as its own only if no global one was found when run:
            // one it has given a value (else the name may be a global, an item or a form's member)
            n = n.mid(1);
            if (f.Fn->LocalSlots.contains(n) || FLocalRefs[size_t(f.LocalBase + *it)]->IsEmpty())
                continue;
        }
        if (seen.contains(n))
            continue;
        seen.insert(n);
        names.push_back(n);
        refs.push_back(Variant::MakeRef(FLocalRefs[size_t(f.LocalBase + *it)]));
    }
    TFunction *fn;
    if (IsExpression) {
        TExprP e = ParseExpression(Text);
        fn = CompileInScope(*this, nullptr, e.get(), names, f.Fn);
    } else {
        TScript s = ParseScript(Text, 0);
        fn = CompileInScope(*this, &s, nullptr, names, f.Fn);
    }
    // The same Me is passed on, so the text can reach the fields of the object whose method is
    // running.
    return Call(fn, f.Me, refs);
}

Variant TVbsRuntime::ExecuteText(const QString &Text, bool IsExpression, int StartLine)
{
    // The text is parsed and compiled in full before the call, so a syntax error is raised with
    // none of it run.
    TFunction *fn;
    if (IsExpression) {
        TExprP e = ParseExpression(Text);
        fn = CompileExpression(*this, *e);
    } else {
        TScript s = ParseScript(Text, StartLine);
        fn = CompileScript(*this, s);
    }
    return Call(fn, nullptr, {});
}

} // namespace vel::vbs
