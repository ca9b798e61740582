#pragma once
// TDCompWrapper: the dispatch object through which scripts hold native objects
// (and classes). It resolves names against the object's published properties and
// the registry, hands out dispatch ids from the registry's handle table and
// serves reads, writes and method calls (the latter through the call bridge).
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include <QMetaObject>
#include <QString>
#include <shared_mutex>
#include <typeinfo>

namespace vel {

struct IDCompWrapper : IUnknown {
    static constexpr TGUID IID = MakeGUID("{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}");
    using Base = IUnknown;
    virtual void SetAutoRelease() = 0;
    virtual void SetModuleMode() = 0;
};
inline constexpr TGUID IID_IDCompWrapper = IDCompWrapper::IID;

// What a runner's globals wrapper needs of its runner (the script runner
// implements it): its class (for the reserved routines), the host's user
// variables and the class of the form made for its module.
class TWrapperRunner {
public:
    virtual ~TWrapperRunner() = default;
    virtual TClass RunnerClass() const = 0;
    virtual int GetUserVarID(const QString &Name) = 0;  // -1 when the host has none of that name
    virtual Variant GetUserVar(int ID) = 0;
    virtual void SetUserVar(int ID, const Variant &Value) = 0;
    virtual TClass ModuleClass() const { return nullptr; }
};

// A script component's own cache of the wrappers made for it; holds a reference to each.
class TWrapperList {
public:
    TWrapperList() = default;
    TWrapperList(const TWrapperList &) = delete;
    TWrapperList &operator=(const TWrapperList &) = delete;
    ~TWrapperList();
    int Count() const;
    void Clear();

private:
    friend class TDCompWrapper;
    friend ComPtr<IDispatch> FindOrMakeWrapper(TObject *, TWrapperList *);
    friend ComPtr<IDispatch> GetModuleDispatch(TObject *, TWrapperList *);
    QList<IDispatch *> FItems;  // guarded by the registry lock
};

class TDCompWrapper;
void GetObjectDispatch(TObject *Obj, TWrapperList *List, ComPtr<IDispatch> &Result);
ComPtr<IDispatch> FindOrMakeWrapper(TObject *Obj, TWrapperList *List);
ComPtr<IDispatch> GetClassDispatch(TClass Cls);
ComPtr<IDispatch> GetModuleDispatch(TObject *Obj, TWrapperList *List = nullptr);
TObject *Disp2Object(IDispatch *Dispatch);

// How a call site may reach its member without the wrapper's general path: a child
// (its wrapper, Child), a property through its plain reader, a published property, or
// an instance method through its slot thunk (with exactly its parameter count).
enum class TSiteAccess : quint8 { General, Child, Reader, Published, SlotThunk };

// What one call site remembers of the member a name resolved to on wrappers of
// one class, while the registration counter stands (never an object's address).
// The caller keeps one per site and thread, so it takes no lock.
struct TMemberSite {
    TClass Class = nullptr;
    uint32_t Counter = 0;
    DISPID Id = DISPID_UNKNOWN;
    TChildObjInfo *Children = nullptr;  // the class's children, searched first
    // The component Id was found on, while no component has been made, freed, renamed
    // or moved since (TreeEpoch): the same object then answers the same without a search.
    // Only compared, and only while the epoch stands (a freed component moves it).
    TObject *Object = nullptr;
    quint64 TreeEpoch = ~quint64(0);
    // The record behind Id, looked up once per resolution.
    TDispEntry Entry;
    // A child read without arguments on Object: its wrapper, while the epoch stands.
    ComPtr<IDispatch> Child;
    // How Id is reached on Class, made with Entry.
    TSiteAccess Access = TSiteAccess::General;
};

class TDCompWrapper : public DispatchObject<IDispatch, IDCompWrapper> {
public:
    TDCompWrapper();

    // IDCompWrapper
    void SetAutoRelease() override;
    void SetModuleMode() override;

    // IDispatch
    HRESULT GetIDsOfNames(const TGUID &Iid, const QString *Names, uint32_t Count, LCID Lcid, DISPID *DispIds) override;
    HRESULT Invoke(DISPID DispId, const TGUID &Iid, LCID Lcid, uint16_t Flags, DISPPARAMS *Params, Variant *Result,
                   EXCEPINFO *ExcepInfo, uint32_t *ArgErr) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Binds the wrapper to its object; a component's wrapper lives at least as long
    // as the component (it is told when the component is freed).
    void SetWrappObject(TObject *Obj);
    void SetWrappClass(TClass Cls);
    TObject *WrappObject() const { return FObject; }
    TClass WrappClass() const { return FClassRef; }
    bool IsClassRef() const { return FIsClassRef; }
    bool AutoRelease() const { return FAutoRelease; }
    bool ModuleMode() const { return FModuleMode; }
    // The object served: WrappObject, or in module mode the thread's current module object.
    TObject *GetWrapObj() const { return FModuleMode ? ModuleWrapObj() : FObject; }
    TWrapperRunner *Runner() const { return FRunner; }
    void SetRunner(TWrapperRunner *R) { FRunner = R; }
    // The 32-bit handle that stands for the wrapped object in integer casts.
    int32_t ObjectHandle() const { return FObjectHandle; }
    // Called when the wrapped object is freed.
    void ObjectFreed();

    // Name resolution and invocation, for callers that want no DISPPARAMS.
    DISPID FindID(const QString &Name);
    // FindID with a call site's memory: the same answer, without the shared one-entry cache.
    DISPID FindIDAtSite(const QString &Name, TMemberSite &Site);
    // Known: the record behind DispID when the caller has it (a record id), saving the lookup.
    HRESULT InvokeID(DISPID DispID, uint16_t Flags, TArgs Args, Variant *Result, const TDispEntry *Known = nullptr);
    // FindIDAtSite, then InvokeID with what the site remembers of the member (its record,
    // a child's wrapper). False when the name is unknown (Code is left alone).
    bool InvokeAtSite(const QString &Name, TMemberSite &Site, uint16_t Flags, TArgs Args, Variant &Result,
                      HRESULT &Code);
    // The object the site's memory holds for on this wrapper now (the component of last
    // time, nothing made, freed, renamed or registered since: Tree and Counter are
    // ComponentTreeEpoch and RegistrationCounter as they stand); else nullptr: the site
    // must go the general way, which renews it.
    // Inline: member calls of the short way ask it once or twice a call.
    TObject *SiteObject(const TMemberSite &Site, quint64 Tree, uint32_t Counter) const
    {
        if (FRunner || FIsClassRef || Site.TreeEpoch != Tree || Site.Counter != Counter)
            return nullptr;
        TObject *O = GetWrapObj();
        return O && O == Site.Object ? O : nullptr;
    }
    // A read of the member Site reaches on O by Site.Access (not General or Child), with
    // Count arguments in call order where they lie: what InvokeAtSite would answer.
    static HRESULT ReadAtSite(const TMemberSite &Site, TObject *O, Variant *const *Args, int Count, Variant &Result);
    // The same by what a caller took of such a site (its Access and Entry.Record).
    static HRESULT ReadBy(TSiteAccess Access, const void *Record, TObject *O, Variant *const *Args, int Count,
                          Variant &Result);

protected:
    ~TDCompWrapper() override;
    HRESULT QueryOtherInterface(const TGUID &Iid, void **Obj) override;

private:
    friend ComPtr<IDispatch> FindOrMakeWrapper(TObject *, TWrapperList *);
    friend ComPtr<IDispatch> GetClassDispatch(TClass);
    friend ComPtr<IDispatch> GetModuleDispatch(TObject *, TWrapperList *);
    friend TObject *Disp2Object(IDispatch *);
    friend bool TryAddRefLive(TDCompWrapper *);
    TObject *ModuleWrapObj() const;
    DISPID Resolve(const QString &Name);
    HRESULT Read(DISPID DispID, TObject *O, TArgs Args, Variant &Result, const TDispEntry *Known = nullptr);
    DISPID SiteID(const QString &Name, TMemberSite &Site, TObject *O);
    HRESULT Write(DISPID DispID, TObject *O, TArgs Args);
    void Detach();

    std::atomic<uint32_t> FRefs{0};
    TObject *FObject = nullptr;
    TClass FClassRef = nullptr;
    std::atomic_flag FCacheLock;
    QString FCachedName;
    DISPID FCachedDispID = DISPID_UNKNOWN;
    uint32_t FCachedCounter = 0;
    bool FAutoRelease = false;
    bool FModuleMode = false;
    bool FIsClassRef = false;
    bool FSelfRef = false;
    bool FListed = false;  // in the wrapper list (or the module list)
    int32_t FObjectHandle = 0;
    TWrapperRunner *FRunner = nullptr;
    QMetaObject::Connection FFreeNotification;
};

// Whether ReadAtSite takes the member Site remembers with Count arguments (the others
// go the general way, with its errors and default properties).
inline bool TakesAtSite(const TMemberSite &Site, int Count)
{
    switch (Site.Access) {
    case TSiteAccess::Reader:
    case TSiteAccess::Published:
        return Count == 0;
    case TSiteAccess::SlotThunk:
        return Count == static_cast<const TMethodInfo *>(Site.Entry.Record)->ParamCount;
    default:
        return false;
    }
}

// The class made for new wrappers (a factory, so a host can install a subclass).
using TCompWrapperFactory = TDCompWrapper *(*)();
extern TCompWrapperFactory CompWrapperClass;

// The lock of the wrapper lists and the script-component lists.
std::shared_mutex &RegistryLock();

// ---- getting wrappers ----
// nil gives the nil-object dispatch; an object's existing wrapper is reused.
void GetObjectDispatch(TObject *Obj, TWrapperList *List, ComPtr<IDispatch> &Result);
ComPtr<IDispatch> GetObjectDispatch(TObject *Obj, TWrapperList *List = nullptr);
// The wrapper of a class (a class name used in a script).
ComPtr<IDispatch> GetClassDispatch(TClass Cls);
// The module-mode wrapper of a form or data module (searched and kept in the module list).
ComPtr<IDispatch> GetModuleDispatch(TObject *Obj, TWrapperList *List);
// The wrapper with no object: resolves global routines, classes, variables and constants.
ComPtr<IDispatch> NilObjectDispatch();
// The object a wrapper dispatch stands for; nullptr for foreign and record dispatches.
TObject *Disp2Object(IDispatch *Dispatch);
TDCompWrapper *Disp2Wrapper(IDispatch *Dispatch);
// The wrapper when Dispatch is exactly a TDCompWrapper (no subclass that may answer
// names or calls its own way); else nullptr.
inline TDCompWrapper *Disp2PlainWrapper(IDispatch *Dispatch)
{
    return Dispatch && typeid(*Dispatch) == typeid(TDCompWrapper) ? static_cast<TDCompWrapper *>(Dispatch) : nullptr;
}
// P as an object when an ordinary or module wrapper exists for it; else nullptr.
TObject *FindWrappedObject(const void *P);
// The live object behind an object handle; nullptr when the handle names no live object.
TObject *HandleToObject(int32_t Handle);
// The handle of an object (made with its wrapper).
int32_t ObjectToHandle(TObject *Obj);
// Tells the wrappers that an object that is not a component is being freed.
void NotifyObjectFreed(TObject *Obj);

// The current module object of this thread (set by event handlers before they enter a script).
// Set and read around every event: inline, straight off the thread pointer (initial-exec:
// the library is loaded with the program, not later).
namespace detail {
extern __thread TObject *tCurrentModuleObject __attribute__((tls_model("initial-exec")));
}
inline void SetCurrentModuleObject(TObject *Obj) { detail::tCurrentModuleObject = Obj; }
inline TObject *CurrentModuleObject() { return detail::tCurrentModuleObject; }

} // namespace vel
