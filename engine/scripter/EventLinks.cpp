// Script procedures as event handlers: the handler code that turns an event's arguments into
// variants and calls the script, and its registry by position.
#include "engine/scripter/EventLinks.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/MethodInfo.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventRestorer.h"
#include "platform/forms/Dialogs.h"
#include <memory>
#include <QtEndian>
#include <algorithm>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "staged ordinals are read through their low bytes");

namespace vel {

bool DCShowWarnIfNoEventType = true;

// ---------------------------------------------------------------- dispatchers

Variant TEventDispatcher::Call(const QString &Name, int ParamCount, Variant *Params, TBoundCall *Bound) const
{
    if (!Code || (Guarded && !Guard))
        return {};
    return Code(Data, Bound, Name, ParamCount, Params);
}

namespace {

Variant CallScripter(void *Data, TBoundCall *Bound, const QString &Name, int ParamCount, Variant *Params)
{
    return static_cast<TDCScripter *>(Data)->_DispatchBound(Bound, Name, ParamCount, Params);
}

Variant CallRunner(void *Data, TBoundCall *Bound, const QString &Name, int ParamCount, Variant *Params)
{
    auto *runner = static_cast<TScriptRunner *>(Data);
    return Bound ? runner->DispatchBound(*Bound, Name, ParamCount, Params)
                 : runner->DispatchMethod(Name, ParamCount, Params);
}

} // namespace

TEventDispatcher ScripterDispatcher(TDCScripter *Scripter)
{
    TEventDispatcher d;
    d.Code = &CallScripter;
    d.Data = Scripter;
    d.Guard = Scripter;
    d.Guarded = true;
    return d;
}

TEventDispatcher RunnerDispatcher(TScriptRunner *Runner)
{
    TEventDispatcher d;
    d.Code = &CallRunner;
    d.Data = Runner;
    return d;
}

// ---------------------------------------------------------------- EventCodes

namespace {

// Sorted by address, guarded by the registry lock.
std::vector<TEventHandlerPtr> &Codes()
{
    static std::vector<TEventHandlerPtr> codes;
    return codes;
}

auto CodePosition(const TMethodCode *Code)
{
    auto &codes = Codes();
    return std::lower_bound(codes.begin(), codes.end(), Code,
                            [](const TEventHandlerPtr &h, const TMethodCode *c) { return h.get() < c; });
}

void AddEventCode(const TEventHandlerPtr &Handler)
{
    std::unique_lock lock(RegistryLock());
    Codes().insert(CodePosition(Handler.get()), Handler);
}

// The live handlers that Pred picks, taken under the read lock.
template <typename P> std::vector<TEventHandlerPtr> SelectEventCodes(P Pred)
{
    std::shared_lock lock(RegistryLock());
    std::vector<TEventHandlerPtr> picked;
    for (const TEventHandlerPtr &h : Codes())
        if (Pred(*h))
            picked.push_back(h);
    return picked;
}

} // namespace

TEventHandlerPtr FindEventCode(const TMethodCode *Code)
{
    if (!Code)
        return nullptr;
    std::shared_lock lock(RegistryLock());
    auto at = CodePosition(Code);
    return at != Codes().end() && at->get() == Code ? *at : nullptr;
}

bool IsEventCode(const TMethodCode *Code)
{
    return FindEventCode(Code) != nullptr;
}

std::shared_ptr<const TMethodCode> GetOldEventCode(const TMethodCode *Code)
{
    const TEventHandlerPtr h = FindEventCode(Code);
    return h ? h->OldCode() : nullptr;
}

void FreeEventCode(const TMethodCode *Code)
{
    TEventHandlerPtr last;  // released outside the lock: it may hold the last reference to others
    std::unique_lock lock(RegistryLock());
    auto at = CodePosition(Code);
    if (at != Codes().end() && at->get() == Code) {
        last = std::move(*at);
        Codes().erase(at);
    }
}

int EventCodeCount()
{
    std::shared_lock lock(RegistryLock());
    return int(Codes().size());
}

int NameBoundHandlerCount(const TObject *Instance)
{
    return int(SelectEventCodes([Instance](const TEventHandlerCode &c) {
                   return c.Instance() == Instance && !c.ItemInstalled();
               }).size());
}

std::vector<TEventHandlerPtr> NameBoundHandlersOf(const TEventDispatcher &Dispatcher)
{
    return SelectEventCodes([&Dispatcher](const TEventHandlerCode &c) {
        return c.Dispatcher() == Dispatcher && !c.ItemInstalled();
    });
}

void FreeEventCodesOf(const TObject *Instance)
{
    for (const TEventHandlerPtr &h : SelectEventCodes([Instance](const TEventHandlerCode &c) { return c.Instance() == Instance; }))
        FreeEventCode(h.get());
}

// ---------------------------------------------------------------- the handler

namespace {

// The handlers running on this thread, innermost first. The last reference to a
// handler may go inside its own call (the script unbinds it, or rebinds the event):
// the outermost of its calls on this thread frees it when it returns. (A handler
// is unbound on the thread that fires it: the method pointer it sits in is no more
// shared between threads than any other property.)
struct TRunningHandler {
    const TEventHandlerCode *Handler;
    TRunningHandler *Outer;
    bool FreeOnReturn = false;
};
// Read twice per event: the initial-exec model reads it straight off the thread
// pointer (no __tls_get_addr); the library is loaded with the program, not later.
thread_local TRunningHandler *tRunningHandlers __attribute__((tls_model("initial-exec"))) = nullptr;

// This thread's mark: the address of one of its thread variables.
inline const void *ThisThreadMark()
{
    return &tRunningHandlers;
}

} // namespace

TEventHandlerCode::TEventHandlerCode(const TEventTypeInfo *Event, std::vector<TArgSlot> Params, TArgSlot Result,
                                     QString MethodName, TEventDispatcher Dispatcher,
                                     std::shared_ptr<const TMethodCode> OldCode, bool Chain, TObject *Instance,
                                     const TPropInfo *PropInfo)
    : FEvent(Event), FParams(std::move(Params)), FResult(std::move(Result)), FMethodName(std::move(MethodName)),
      FDispatcher(std::move(Dispatcher)), FOldCode(std::move(OldCode)), FChain(Chain), FInstance(Instance),
      FPropInfo(PropInfo), FThread(ThisThreadMark())
{
    for (const TArgSlot &p : FParams)
        FHasByRef = FHasByRef || p.ByRef;
    if (!FHasByRef && FParams.size() <= 4)
        FInPlace = quint8(FParams.size());
    SetOldCode(FOldCode);
}

std::shared_ptr<const TMethodCode> TEventHandlerCode::OldCode() const
{
    // Most handlers replace nothing: no lock per event for them.
    if (FOldKind.load(std::memory_order_acquire) == okNone)
        return nullptr;
    std::lock_guard lock(FOldLock);
    return FOldCode;
}

void TEventHandlerCode::SetOldCode(std::shared_ptr<const TMethodCode> Code)
{
    std::lock_guard lock(FOldLock);
    FOldCode = std::move(Code);
    // A code with a method name is only that name (it does nothing when called).
    FOldKind.store(!FOldCode ? okNone : !FOldCode->MethodName().isEmpty() ? okNameOnly : okCallable,
                   std::memory_order_release);
}

// Read on every event: inline.
inline TBoundCall TEventHandlerCode::LoadBound() const
{
    const quint32 version = FBoundVersion.load(std::memory_order_acquire);
    if (version & 1)
        return {};
    TBoundCall b;
    b.Runner = FBoundRunner.load(std::memory_order_acquire);
    b.Generation = FBoundGeneration.load(std::memory_order_acquire);
    b.Routine = FBoundRoutine.load(std::memory_order_acquire);
    return FBoundVersion.load(std::memory_order_acquire) == version ? b : TBoundCall{};
}

void TEventHandlerCode::StoreBound(const TBoundCall &Bound) const
{
    if (FBoundBusy.test_and_set(std::memory_order_acquire))
        return;  // another call is writing it: the next event binds again
    const quint32 version = FBoundVersion.load(std::memory_order_relaxed);
    FBoundVersion.store(version + 1, std::memory_order_relaxed);
    FBoundRunner.store(Bound.Runner, std::memory_order_release);
    FBoundGeneration.store(Bound.Generation, std::memory_order_release);
    FBoundRoutine.store(Bound.Routine, std::memory_order_release);
    FBoundVersion.store(version + 2, std::memory_order_release);
    FBoundBusy.clear(std::memory_order_release);
}

namespace {

// Names in the script resolve against the object the event was raised on for
// the length of the call; a nested event of another module does not leave its
// object behind.
class TModuleObjectScope {
public:
    explicit TModuleObjectScope(TObject *Obj) : FSaved(CurrentModuleObject()) { SetCurrentModuleObject(Obj); }
    ~TModuleObjectScope() { SetCurrentModuleObject(FSaved); }
    TModuleObjectScope(const TModuleObjectScope &) = delete;
    TModuleObjectScope &operator=(const TModuleObjectScope &) = delete;

private:
    TObject *FSaved;
};

class TRunningScope {
public:
    explicit TRunningScope(const TEventHandlerCode *Handler) : FEntry{Handler, tRunningHandlers} { tRunningHandlers = &FEntry; }
    ~TRunningScope()
    {
        tRunningHandlers = FEntry.Outer;
        if (FEntry.FreeOnReturn)
            delete FEntry.Handler;
    }
    TRunningScope(const TRunningScope &) = delete;
    TRunningScope &operator=(const TRunningScope &) = delete;

private:
    TRunningHandler FEntry;
};

void FreeHandler(TEventHandlerCode *Handler)
{
    TRunningHandler *outermost = nullptr;
    for (TRunningHandler *r = tRunningHandlers; r; r = r->Outer)
        if (r->Handler == Handler)
            outermost = r;
    if (outermost)
        outermost->FreeOnReturn = true;
    else
        delete Handler;
}

// The variants of one call: in place for the usual few, off the heap beyond. Their
// storage does not move (var parameters point into it).
class TCallSlots {
public:
    explicit TCallSlots(int Count)
        : FCount(Count), FData(Count <= InPlace ? reinterpret_cast<Variant *>(FPlace)
                                                : static_cast<Variant *>(::operator new(sizeof(Variant) * std::size_t(Count))))
    {
        std::uninitialized_value_construct_n(FData, FCount);
    }
    ~TCallSlots() { Clear(); }
    TCallSlots(const TCallSlots &) = delete;
    TCallSlots &operator=(const TCallSlots &) = delete;

    Variant *Data() { return FData; }
    Variant &operator[](int I) { return FData[I]; }
    void Clear()
    {
        if (!FData)
            return;
        std::destroy_n(FData, FCount);
        if (FData != reinterpret_cast<Variant *>(FPlace))
            ::operator delete(FData);
        FData = nullptr;
    }

private:
    static constexpr int InPlace = 4;
    int FCount;
    Variant *FData;
    alignas(Variant) unsigned char FPlace[InPlace * sizeof(Variant)];
};

} // namespace

// An object argument on the handler's own thread gets the wrapper of last time
// while that wrapper still wraps the object; anything else converts as registered.
[[gnu::always_inline]] inline void TEventHandlerCode::ReadArg(const TArgSlot &Slot, const void *Address, Variant &Value,
                                                              Variant **Lent) const
{
    if (Slot.Object && Address && ThisThreadMark() == FThread) {
        TObject *object = Slot.Access->GetObject(Address);
        if (object) {
            if (FLastWrapped && FLastWrapped->WrappObject() == object) {
                if (Lent && !*Lent && !FSpare.IsEmpty()) {
                    RelocateVariant(Value, FSpare);
                    *Lent = &Value;
                } else {
                    std::destroy_at(&Value);
                    std::construct_at(&Value, FLastWrapper.Get());
                }
                return;
            }
            // The arguments stay the event caller's: nothing is released through them.
            Slot.Rec.FromNative(&object, Value, Slot.Rec.ParamFlags | KeepNative);
            FLastWrapper = Value.VarType() == varDispatch ? Value.VDispatch() : nullptr;
            FLastWrapped = Disp2Wrapper(FLastWrapper.Get());
            // A spare still lent (an event raised inside its own handler) stays with its argument.
            FSpare = FLastWrapped ? Variant(FLastWrapper.Get()) : Variant();
            return;
        }
    }
    ReadOtherArg(Slot, Address, Value);
}

// The spare is this handler's again when the wrapper it was lent for is still the one of last
// time: out of the argument if that still holds it, else paid again (the call kept or dropped
// the one it was lent). A wrapper cached anew meanwhile left the lent reference to the argument.
[[gnu::always_inline]] inline void TEventHandlerCode::TakeBackSpare(Variant &Arg, IDispatch *Lent) const
{
    if (!FSpare.IsEmpty() || FLastWrapper.Get() != Lent)
        return;
    if (Arg.VarType() == varDispatch && Arg.VDispatch() == Lent) {
        RelocateVariant(FSpare, Arg);
    } else {
        std::destroy_at(&FSpare);
        std::construct_at(&FSpare, Lent);
    }
}

// Classes and sets are staged: the conversion table's native class value is the
// TObject part, and a set is stored in fewer bytes than the event passes it in.
void TEventHandlerCode::ReadOtherArg(const TArgSlot &Slot, const void *Address, Variant &Value) const
{
    if (!Slot.Rec.FromNative || !Address)
        return;
    // The arguments stay the event caller's: nothing is released through them.
    const int flags = Slot.Rec.ParamFlags | KeepNative;
    switch (Slot.Type->Kind) {
    case tkClass: {
        TObject *object = Slot.Access && Slot.Access->GetObject ? Slot.Access->GetObject(Address) : nullptr;
        Slot.Rec.FromNative(&object, Value, flags);
        return;
    }
    case tkSet: {
        quint64 bits = Slot.Access && Slot.Access->GetOrd ? quint64(Slot.Access->GetOrd(Address)) : 0;
        Slot.Rec.FromNative(&bits, Value, flags);
        return;
    }
    default:
        Slot.Rec.FromNative(Address, Value, flags);
    }
}

void TEventHandlerCode::WriteArg(const TArgSlot &Slot, void *Address, const Variant &Value) const
{
    if (!Slot.Rec.VarToNative || !Address)
        return;
    switch (Slot.Type->Kind) {
    case tkClass: {
        TObject *object = nullptr;
        Slot.Rec.VarToNative(&object, Value);
        if (!Slot.Access || !Slot.Access->SetObject || !Slot.Access->SetObject(Address, object))
            RaiseParamTypeMismatch();
        return;
    }
    case tkSet: {
        quint64 bits = 0;
        Slot.Rec.VarToNative(&bits, Value);
        if (Slot.Access && Slot.Access->SetOrd)
            Slot.Access->SetOrd(Address, qint64(bits));
        return;
    }
    default:
        Slot.Rec.VarToNative(Address, Value);
    }
}

// Args are the parameters last first. A runner is called straight (what its dispatcher does).
[[gnu::always_inline]] inline Variant TEventHandlerCode::Dispatch(int Count, Variant *Args) const
{
    // The binding is copied out and back: the handler may run again inside this call, or on another thread.
    TBoundCall bound = LoadBound();
    const TBoundCall was = bound;
    Variant result = FDispatcher.Code == &CallRunner
                         ? static_cast<TScriptRunner *>(FDispatcher.Data)->DispatchBound(bound, FMethodName, Count, Args)
                         : FDispatcher.Call(FMethodName, Count, Args, &bound);
    if (bound.Runner != was.Runner || bound.Generation != was.Generation || bound.Routine != was.Routine)
        StoreBound(bound);
    return result;
}

// Slots per call: a handler may be entered again while it runs.
template <int N> [[gnu::always_inline]] inline Variant TEventHandlerCode::CallByValue(TEventFrame &Frame) const
{
    Variant args[N > 0 ? N : 1];
    Variant *lent = nullptr;
    for (int i = 0; i < N; ++i)
        ReadArg(FParams[i], Frame.Args[i], args[N - 1 - i], &lent);
    if (!lent)
        return Dispatch(N, args);
    // Taken back also when the call raises.
    struct TSpareBack {
        const TEventHandlerCode &Code;
        Variant &Arg;
        IDispatch *Lent;
        ~TSpareBack() { Code.TakeBackSpare(Arg, Lent); }
    } back{*this, *lent, lent->VDispatch()};
    return Dispatch(N, args);
}

[[gnu::always_inline]] inline void TEventHandlerCode::WriteResult(TEventFrame &Frame, const Variant &Result) const
{
    if (FEvent->ResultType && Frame.Result)
        WriteArg(FResult, Frame.Result, Result);
}

void TEventHandlerCode::CallWithSlots(TEventFrame &Frame) const
{
    const int count = int(FParams.size());
    TCallSlots args(count);
    TCallSlots refs(FHasByRef ? count : 0);
    for (int i = 0; i < count; ++i) {
        Variant &slot = args[count - 1 - i];
        if (FParams[i].ByRef) {
            ReadArg(FParams[i], Frame.Args[i], refs[i]);
            slot = Variant::MakeRef(&refs[i]);
        } else {
            ReadArg(FParams[i], Frame.Args[i], slot);
        }
    }
    WriteResult(Frame, Dispatch(count, args.Data()));
    if (FHasByRef) {
        for (int i = 0; i < count; ++i) {
            if (!FParams[i].ByRef)
                continue;
            Variant &slot = args[count - 1 - i];
            slot = refs[i];
            refs[i].Clear();
            WriteArg(FParams[i], Frame.Args[i], slot);
        }
    }
}

void TEventHandlerCode::Invoke(TObject *Data, TEventFrame &Frame) const
{
    if (Frame.Type != FEvent)
        detail::RaiseSignatureMismatch(Frame, typeid(void));
    // The script may unbind this very handler while it runs.
    const TRunningScope running(this);
    const TModuleObjectScope module(Data);
    switch (FInPlace) {
    case 0: WriteResult(Frame, CallByValue<0>(Frame)); break;
    case 1: WriteResult(Frame, CallByValue<1>(Frame)); break;
    case 2: WriteResult(Frame, CallByValue<2>(Frame)); break;
    case 3: WriteResult(Frame, CallByValue<3>(Frame)); break;
    case 4: WriteResult(Frame, CallByValue<4>(Frame)); break;
    default: CallWithSlots(Frame);
    }
    // A handler known only by its name does nothing: it is not called.
    if (FChain && FOldKind.load(std::memory_order_acquire) == okCallable)
        if (const std::shared_ptr<const TMethodCode> old = OldCode())
            old->Invoke(Data, Frame);
}

// ---------------------------------------------------------------- making handlers

namespace {

TEventHandlerCode::TArgSlot MakeSlot(const TParamRec &Rec, const TTypeInfo *Type, const TArgAccess *Access,
                                     quint8 DeclaredFlags)
{
    TEventHandlerCode::TArgSlot s;
    s.Rec = Rec;
    s.Type = Type;
    s.Access = Access;
    // Declared var and out parameters only: a variant is passed by address but is no var.
    s.ByRef = (DeclaredFlags & (pfByRef | pfOut)) != 0;
    s.Object = Type && Type->Kind == tkClass && Rec.FromNative && Access && Access->GetObject;
    return s;
}

[[noreturn]] void RaiseOtherSignature(const TEventTypeInfo &Event)
{
    throw EInvalidArgument(QStringLiteral("Event %1 is registered with another signature").arg(Event.Name));
}

// The conversions of every parameter and of the result, copied from the
// registration so that a handler outlives a new registration of its type.
bool BuildSlots(const TTypeInfo *PropType, std::vector<TEventHandlerCode::TArgSlot> &Params,
                TEventHandlerCode::TArgSlot &Result)
{
    const TEventTypeInfo *event = PropType->EventType;
    std::shared_lock lock(RegistryLock());
    const TEventInfo *info = FindEventInfo(PropType);
    if (!info || !info->MethodInfo)
        return false;
    const TMethodInfo &m = *info->MethodInfo;
    if (m.Params.size() != event->Params.size() || m.TypeData.Params.size() != event->Params.size())
        RaiseOtherSignature(*event);
    for (qsizetype i = 0; i < m.Params.size(); ++i) {
        const TEventParamInfo &p = event->Params[i];
        if (m.Params[i].Type != TTypeDesc(p.Type))
            RaiseOtherSignature(*event);
        Params.push_back(MakeSlot(m.Params[i], p.Type, p.Access, m.TypeData.Params[i].Flags));
    }
    if (event->ResultType) {
        const TTypeConvertInfo *conv = GetConvertInfo(TTypeDesc(event->ResultType));
        if (!conv)
            RaiseOtherSignature(*event);
        TParamRec rec;
        int stack = 0;
        TypeConvertToParamRec(*conv, rec, 0, stack, TTypeDesc(event->ResultType));
        Result = MakeSlot(rec, event->ResultType, event->ResultAccess, 0);
    }
    return true;
}

bool IsEventProperty(const TPropInfo *PropInfo)
{
    return PropInfo && PropInfo->Kind() == tkMethod && PropInfo->PropType->EventType && PropInfo->GetMethod &&
           PropInfo->SetMethod;
}

// Restores the property when its top handler is a generated one; Force takes an
// event item's handler too.
void RestoreProperty(TObject *Instance, const TPropInfo *PropInfo, bool Force)
{
    if (!Instance || !IsEventProperty(PropInfo))
        return;
    const TMethod current = GetMethodProp(Instance, PropInfo);
    const TEventHandlerPtr h = FindEventCode(current.Code.get());
    if (!h || (!Force && h->ItemInstalled()))
        return;
    SetMethodProp(Instance, PropInfo, TMethod{h->OldCode(), current.Data});
    FreeEventCode(h.get());
}

enum class TWalk { Hook, Restore, ForceRestore };

// The walk over the published method-pointer properties of one object. With a
// dispatcher, only that dispatcher's handlers are restored.
void WalkProperties(TObject *Instance, TWalk Action, const TEventDispatcher &Dispatcher, bool CallExisting)
{
    if (!Instance)
        return;
    for (const TPropInfo *p : GetPropList(Instance)) {
        if (!IsEventProperty(p))
            continue;
        if (Action == TWalk::Hook) {
            CreateEvent(Instance, p, Dispatcher, CallExisting);
            continue;
        }
        if (Dispatcher) {
            const TEventHandlerPtr h = FindEventCode(GetMethodProp(Instance, p).Code.get());
            if (!h || !(h->Dispatcher() == Dispatcher))
                continue;
        }
        RestoreProperty(Instance, p, Action == TWalk::ForceRestore);
    }
}

} // namespace

TEventHandlerPtr CreateHandler(TObject *Instance, const TPropInfo *PropInfo, const TEventDispatcher &Dispatcher,
                               bool CallExisting, const QString &MethodName)
{
    if (!Instance || !IsEventProperty(PropInfo))
        return nullptr;
    const TMethod old = GetMethodProp(Instance, PropInfo);
    QString name = MethodName;
    if (name.isEmpty()) {
        if (!old.Data)
            return nullptr;
        name = MethodNameOf(old);
        if (name.isEmpty())
            return nullptr;
    }
    std::vector<TEventHandlerCode::TArgSlot> params;
    TEventHandlerCode::TArgSlot result;
    if (!BuildSlots(PropInfo->PropType, params, result)) {
        if (DCShowWarnIfNoEventType)
            ShowMessage(QStringLiteral("Event ") + PropInfo->PropType->Name +
                        QStringLiteral(" is not registered with RegisterEvent"));
        return nullptr;
    }
    TEventHandlerPtr handler(new TEventHandlerCode(PropInfo->PropType->EventType, std::move(params), std::move(result),
                                                   name, Dispatcher, old.Code, CallExisting && old.Code, Instance,
                                                   PropInfo),
                             &FreeHandler);
    SetMethodProp(Instance, PropInfo, TMethod{handler, old.Data});
    AddEventCode(handler);
    return handler;
}

TEventHandlerPtr CreateEventHandler(TObject *Instance, const QString &EventName, const TEventDispatcher &Dispatcher,
                                    bool CallExisting, const QString &MethodName)
{
    if (!Instance)
        return nullptr;
    const TPropInfo *p = GetPropInfo(Instance, EventName);
    if (!p || p->Kind() != tkMethod)
        return nullptr;
    return CreateHandler(Instance, p, Dispatcher, CallExisting, MethodName);
}

TEventHandlerPtr CreateEventCode(TObject *Instance, const QString &EventName, const TEventDispatcher &Dispatcher,
                                 bool CallExisting)
{
    return CreateEventHandler(Instance, EventName, Dispatcher, CallExisting, QString());
}

TEventHandlerPtr CreateEvent(TObject *Instance, const TPropInfo *PropInfo, const TEventDispatcher &Dispatcher,
                             bool CallExisting)
{
    return CreateHandler(Instance, PropInfo, Dispatcher, CallExisting, QString());
}

// ---------------------------------------------------------------- removing handlers

void RestoreOldEvent(TObject *Instance, const TPropInfo *PropInfo)
{
    RestoreProperty(Instance, PropInfo, false);
}

void RestoreOldEventHandler(TObject *Instance, const TPropInfo *PropInfo)
{
    RestoreProperty(Instance, PropInfo, true);
}

bool CanTouchEventsOf(const TObject *Instance)
{
    if (!Instance)
        return false;
    const auto *component = dynamic_cast<const TComponent *>(Instance);
    return !component || !component->ComponentState().Contains(csDestroying);
}

void RemoveEventHandler(const TEventHandlerPtr &Handler)
{
    if (!Handler || !IsEventCode(Handler.get()))
        return;
    TObject *instance = Handler->Instance();
    const TPropInfo *prop = Handler->PropInfo();
    // The property must still be the object's own: the object may be another one now.
    if (CanTouchEventsOf(instance) && GetPropInfo(instance, prop->Name) == prop) {
        const TMethod current = GetMethodProp(instance, prop);
        if (current.Code.get() == Handler.get()) {
            SetMethodProp(instance, prop, TMethod{Handler->OldCode(), current.Data});
        } else {
            // Below another generated handler: that one chains past it from now on.
            for (TEventHandlerPtr above = FindEventCode(current.Code.get()); above;) {
                const std::shared_ptr<const TMethodCode> next = above->OldCode();
                if (next.get() == Handler.get()) {
                    above->SetOldCode(Handler->OldCode());
                    break;
                }
                above = FindEventCode(next.get());
            }
        }
    }
    FreeEventCode(Handler.get());
}

// ---------------------------------------------------------------- whole objects

void AssignEventHandlers(TObject *Instance, const TEventDispatcher &Dispatcher, bool CallExisting)
{
    WalkProperties(Instance, TWalk::Hook, Dispatcher, CallExisting);
}

void RestoreEventHandlers(TObject *Instance)
{
    WalkProperties(Instance, TWalk::Restore, TEventDispatcher(), false);
}

void RestoreDispatcherHandlers(TObject *Instance, const TEventDispatcher &Dispatcher)
{
    WalkProperties(Instance, TWalk::Restore, Dispatcher, false);
}

void ForEachOwnedComponent(TComponent *Component, const std::function<void(TComponent *)> &Proc)
{
    if (!Component)
        return;
    Proc(Component);
    // A copy: a handler may add or free components while the walk runs.
    const QList<QPointer<TComponent>> owned = [Component] {
        QList<QPointer<TComponent>> list;
        for (TComponent *c : Component->ComponentList())
            list.append(c);
        return list;
    }();
    for (const QPointer<TComponent> &c : owned)
        if (c)
            ForEachOwnedComponent(c, Proc);
}

void HookAllEvents(TComponent *Component, TDCScripter *Scripter)
{
    if (!Scripter)
        return;
    const TEventDispatcher dispatcher = ScripterDispatcher(Scripter);
    ForEachOwnedComponent(Component, [&](TComponent *c) {
        AssignEventHandlers(c, dispatcher, true);
        // Its handlers go with it when it is destroyed first.
        EventRestorer()->Add(c);
    });
}

void UnhookAllEvents(TComponent *Component)
{
    ForEachOwnedComponent(Component, [](TComponent *c) {
        WalkProperties(c, TWalk::ForceRestore, TEventDispatcher(), false);
        EventRestorer()->RemoveIfUnbound(c);
    });
}

} // namespace vel
