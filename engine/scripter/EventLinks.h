#pragma once
// Script procedures as event handlers. A handler is made at run time for one
// event property: it takes the place of the property's code (the object half
// stays), turns the event's arguments into variants, calls the script
// procedure by name through a dispatcher, writes var parameters back and may
// then call the handler it replaced with the same arguments.
#include "engine/scripter/BoundCall.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Component.h"
#include "engine/registry/TypeConvert.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vel {

class TDCScripter;
class TScriptRunner;
class TDCompWrapper;

// Who a generated handler calls: (Name, ParamCount, Params last first) -> result,
// on Data. Two dispatchers are the same when both code and object are.
struct TEventDispatcher {
    // Bound (may be nullptr) keeps what Name resolved to for the next call.
    using TCode = Variant (*)(void *Data, TBoundCall *Bound, const QString &Name, int ParamCount, Variant *Params);
    TCode Code = nullptr;
    void *Data = nullptr;
    // When set, the call is dropped once the guarded object is gone.
    QPointer<QObject> Guard;
    bool Guarded = false;

    explicit operator bool() const { return Code != nullptr; }
    bool operator==(const TEventDispatcher &o) const { return Code == o.Code && Data == o.Data; }
    Variant Call(const QString &Name, int ParamCount, Variant *Params, TBoundCall *Bound = nullptr) const;
};

// The scripter's _DispatchMethod, and a runner's DispatchMethod.
TEventDispatcher ScripterDispatcher(TDCScripter *Scripter);
TEventDispatcher RunnerDispatcher(TScriptRunner *Runner);

// Show a message when a handler is asked for an event type nobody registered.
extern bool DCShowWarnIfNoEventType;

// One generated handler: the code half of the event property it was installed in.
// Made by CreateHandler only: a handler whose last reference goes while it runs on
// this thread (the script unbound it) is freed when that call returns.
class TEventHandlerCode final : public TMethodCode {
public:
    // One argument (or the result) with its conversions.
    struct TArgSlot {
        TParamRec Rec;
        const TTypeInfo *Type = nullptr;
        const TArgAccess *Access = nullptr;
        bool ByRef = false;
        // An object argument read through Access (its wrapper may be the one of last time).
        bool Object = false;
    };

    TEventHandlerCode(const TEventTypeInfo *Event, std::vector<TArgSlot> Params, TArgSlot Result,
                      QString MethodName, TEventDispatcher Dispatcher, std::shared_ptr<const TMethodCode> OldCode,
                      bool Chain, TObject *Instance, const TPropInfo *PropInfo);

    void Invoke(TObject *Data, TEventFrame &Frame) const override;
    const TEventTypeInfo *EventType() const override { return FEvent; }

    const QString &ScriptMethodName() const { return FMethodName; }
    const TEventDispatcher &Dispatcher() const { return FDispatcher; }
    bool Chains() const { return FChain; }
    bool ItemInstalled() const { return FItemInstalled.load(); }
    void SetItemInstalled(bool Value) { FItemInstalled.store(Value); }
    // The handler this one took the place of (nullptr when the property was empty).
    std::shared_ptr<const TMethodCode> OldCode() const;
    void SetOldCode(std::shared_ptr<const TMethodCode> Code);
    std::shared_ptr<const TMethodCode> ReplacedCode() const override { return OldCode(); }
    // Where it is installed.
    TObject *Instance() const { return FInstance; }
    const TPropInfo *PropInfo() const { return FPropInfo; }

private:
    // Value is empty. With Lent, an object argument may get the spare reference (see FSpare).
    void ReadArg(const TArgSlot &Slot, const void *Address, Variant &Value, Variant **Lent = nullptr) const;
    // After the call: the spare reference back from the argument it was lent to.
    void TakeBackSpare(Variant &Arg, IDispatch *Lent) const;
    void ReadOtherArg(const TArgSlot &Slot, const void *Address, Variant &Value) const;
    void WriteArg(const TArgSlot &Slot, void *Address, const Variant &Value) const;
    // The arguments of up to four parameters, none of them var or out, in place.
    template <int N> Variant CallByValue(TEventFrame &Frame) const;
    void CallWithSlots(TEventFrame &Frame) const;
    Variant Dispatch(int Count, Variant *Args) const;
    void WriteResult(TEventFrame &Frame, const Variant &Result) const;

    const TEventTypeInfo *FEvent;
    std::vector<TArgSlot> FParams;
    TArgSlot FResult;
    QString FMethodName;
    TEventDispatcher FDispatcher;
    mutable std::mutex FOldLock;
    std::shared_ptr<const TMethodCode> FOldCode;
    // What FOldCode is: none, a handler known only by its name (calling it does
    // nothing, the usual case for forms read from streams), or one to call.
    enum TOldKind : quint8 { okNone, okNameOnly, okCallable };
    std::atomic<quint8> FOldKind{okNone};
    bool FChain;
    bool FHasByRef = false;  // whether any parameter is var or out
    quint8 FInPlace = 0xFF;  // the parameter count when CallByValue takes the event, else 0xFF
    std::atomic<bool> FItemInstalled{false};
    TObject *FInstance;
    const TPropInfo *FPropInfo;
    // The wrapper the last object argument got (the Sender, mostly), used again while it
    // still wraps that object (a freed object's wrapper wraps nothing). Kept by calls on
    // the thread that made the handler (no lock); calls on other threads make the
    // wrapper as before. FThread is a mark of that thread (the address of one of its
    // thread variables: unique among running threads, read without a call).
    const void *const FThread;
    mutable ComPtr<IDispatch> FLastWrapper;
    mutable TDCompWrapper *FLastWrapped = nullptr;  // FLastWrapper's wrapper, held through it
    // A second reference to FLastWrapper's wrapper, moved into an argument for the length of a
    // call and taken back when the argument still holds it after the call: the event counts no
    // reference up and down. Empty while it is lent; whatever the call did with the argument,
    // FLastWrapper's own reference keeps the wrapper alive until the spare is back or paid again.
    mutable Variant FSpare;
    // The routine the name resolved to last (see TBoundCall). Read without a lock
    // (a version that is odd while it is written, a read torn by a write is dropped);
    // written by one call at a time.
    TBoundCall LoadBound() const;
    void StoreBound(const TBoundCall &Bound) const;
    mutable std::atomic_flag FBoundBusy;
    mutable std::atomic<quint32> FBoundVersion{0};
    mutable std::atomic<const TScriptRunner *> FBoundRunner{nullptr};
    mutable std::atomic<quint64> FBoundGeneration{0};
    mutable std::atomic<const TIdentListItem *> FBoundRoutine{nullptr};
};
using TEventHandlerPtr = std::shared_ptr<TEventHandlerCode>;

// ---- handlers of one property ----
// Installs a handler in PropInfo of Instance; nullptr when there is no name to
// call (MethodName empty and the current handler has no published name), the
// event type is not registered, or the property cannot be read and written.
TEventHandlerPtr CreateHandler(TObject *Instance, const TPropInfo *PropInfo, const TEventDispatcher &Dispatcher,
                               bool CallExisting, const QString &MethodName);
// The same by property name; nullptr when Instance has no such method-pointer property.
TEventHandlerPtr CreateEventHandler(TObject *Instance, const QString &EventName, const TEventDispatcher &Dispatcher,
                                    bool CallExisting, const QString &MethodName);
TEventHandlerPtr CreateEventCode(TObject *Instance, const QString &EventName, const TEventDispatcher &Dispatcher,
                                 bool CallExisting);
TEventHandlerPtr CreateEvent(TObject *Instance, const TPropInfo *PropInfo, const TEventDispatcher &Dispatcher,
                             bool CallExisting);

// ---- the live handlers (EventCodes) ----
bool IsEventCode(const TMethodCode *Code);
// The live generated handler Code is, or nullptr.
TEventHandlerPtr FindEventCode(const TMethodCode *Code);
// The code a live generated handler replaced; nullptr for anything else.
std::shared_ptr<const TMethodCode> GetOldEventCode(const TMethodCode *Code);
// Drops a generated handler from the live list; anything else is left alone.
void FreeEventCode(const TMethodCode *Code);
int EventCodeCount();
// Live handlers on Instance that are not event items' (hook-all and runner bindings).
int NameBoundHandlerCount(const TObject *Instance);
// Live handlers of Dispatcher that are not event items'.
std::vector<TEventHandlerPtr> NameBoundHandlersOf(const TEventDispatcher &Dispatcher);

// Removes the generated handler on top of the property: RestoreOldEvent leaves an
// event item's handler in place, RestoreOldEventHandler removes it too.
void RestoreOldEvent(TObject *Instance, const TPropInfo *PropInfo);
void RestoreOldEventHandler(TObject *Instance, const TPropInfo *PropInfo);
// Takes Handler out of its property's chain wherever it sits (the handlers
// above it chain past it) and frees it. A component being destroyed is not touched.
void RemoveEventHandler(const TEventHandlerPtr &Handler);
// Frees every handler installed on Instance without reading it (Instance is going).
void FreeEventCodesOf(const TObject *Instance);

// ---- all method-pointer properties of one object ----
void AssignEventHandlers(TObject *Instance, const TEventDispatcher &Dispatcher, bool CallExisting);
void RestoreEventHandlers(TObject *Instance);
// Restores the handlers of Dispatcher on Instance (event items' handlers stay).
void RestoreDispatcherHandlers(TObject *Instance, const TEventDispatcher &Dispatcher);

// ---- a component and everything it owns ----
// Every event with a named handler calls the script procedure of that name.
void HookAllEvents(TComponent *Component, TDCScripter *Scripter);
// Every generated handler on top of a property goes, event items' included.
void UnhookAllEvents(TComponent *Component);
// Component and every component it owns, recursively, parents first.
void ForEachOwnedComponent(TComponent *Component, const std::function<void(TComponent *)> &Proc);

// True while Instance can be read: not a component being destroyed.
bool CanTouchEventsOf(const TObject *Instance);

} // namespace vel
