// TDCompWrapper: the dispatch object scripts hold native objects and classes by, resolving names
// against published properties and the registry.
#include "engine/registry/CompWrapper.h"
#include "engine/registry/CallBridge.h"
#include "engine/registry/VarConv.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/ComponentTree.h"
#include <QHash>
#include <typeinfo>
#include <mutex>

namespace vel {

namespace {

TDCompWrapper *NewWrapper() { return new TDCompWrapper; }

struct TWrapperState {
    // Guards the maps below, the items of each TWrapperList and the changes ObjectFreed makes to a
    // wrapper. It is not recursive, so nothing that may take it again, such as the last Release of
    // a wrapper, can run while it is held.
    std::shared_mutex Lock;
    QHash<const TObject *, TDCompWrapper *> Wrappers;        // ordinary wrappers by object
    QHash<const TObject *, TDCompWrapper *> ModuleWrappers;  // module-mode wrappers
    QHash<TClass, TDCompWrapper *> ClassWrappers;
    // Only wrappers made by FindOrMakeWrapper get a handle; 0 stands for no handle.
    QHash<int32_t, TDCompWrapper *> Handles;                 // object handles
    int32_t NextHandle = 1;
};

TWrapperState &State()
{
    // Never deleted, so wrappers released while other statics are torn down still find the lock
    // and the maps.
    static TWrapperState *s = new TWrapperState;
    return *s;
}


// The one-entry name cache; a wrapper may be used from several threads at once.
class TCacheGuard {
public:
    explicit TCacheGuard(std::atomic_flag &Flag) : FFlag(Flag)
    {
        // A woken thread must try again, because another one may have taken the flag first. The
        // guard is not recursive: a thread that takes it twice waits for itself, which is why
        // FindID lets go of it before calling Resolve.
        while (FFlag.test_and_set(std::memory_order_acquire))
            FFlag.wait(true, std::memory_order_relaxed);
    }
    ~TCacheGuard()
    {
        FFlag.clear(std::memory_order_release);
        FFlag.notify_one();
    }

private:
    std::atomic_flag &FFlag;
};


// One reference more, unless the wrapper is already on its way out.
bool TryAddRef(std::atomic<uint32_t> &Refs)
{
    // A failed exchange reloads n, so the loop always judges the current count. Going from 1 to 2
    // succeeds; once another thread has brought it to 0, the wrapper is being deleted, and a plain
    // increment would hand out a dying object.
    uint32_t n = Refs.load(std::memory_order_acquire);
    while (n != 0)
        if (Refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

bool ServesClass(TClass Owner, TClass Cls)
{
    // A record without an owner class serves everything, even a null Cls; one with an owner needs
    // a class that inherits from it.
    return !Owner || (Cls && Cls->InheritsFrom(Owner));
}

TArgs ArgsOf(DISPPARAMS *Params)
{
    if (!Params)
        return {};
    return TArgs{Params->rgvarg, int(Params->cArgs)};
}

// Default property of X read with Args: the first class up X's chain whose default
// property takes exactly that many indexes.
HRESULT ReadDefault(TObject *X, TArgs Args, Variant &Result)
{
    if (!X)
        return DISP_E_BADPARAMCOUNT;
    // A default property with another index count is passed over, not treated as an error. With
    // two indexes given, a derived class whose default takes one is skipped and an ancestor's
    // default with two is used.
    for (TClass c = ClassOf(X); c; c = c->ClassParent()) {
        TRegisteredClassInfo *rec = FindClassInfo(c);
        if (rec && rec->DefaultProperty && rec->DefaultProperty->ParamCount == Args.Count && rec->DefaultProperty->CanRead()) {
            Result = rec->DefaultProperty->Read(X, Args);
            return S_OK;
        }
    }
    return DISP_E_BADPARAMCOUNT;
}

// Default property write: the most derived class whose default property takes
// Args.Count - 1 indexes.
HRESULT WriteDefault(TObject *X, TArgs Args)
{
    if (!X)
        return DISP_E_BADPARAMCOUNT;
    for (TClass c = ClassOf(X); c; c = c->ClassParent()) {
        TRegisteredClassInfo *rec = FindClassInfo(c);
        // The value to store is one of the arguments, so writing X[3] := v arrives with a count of
        // 2 and matches a property with one index.
        if (rec && rec->DefaultProperty && rec->DefaultProperty->ParamCount == Args.Count - 1) {
            // The search stops here, while ReadDefault goes on past a property it cannot read: a
            // read-only default hides a writable one further up the chain.
            if (!rec->DefaultProperty->CanWrite())
                return DISP_E_MEMBERNOTFOUND;
            rec->DefaultProperty->Write(X, Args);
            return S_OK;
        }
    }
    return DISP_E_BADPARAMCOUNT;
}

// O as a component: its class record says so without a dynamic cast (those are
// slow across libraries); objects without one are asked the long way.
TComponent *AsComponent(TObject *O)
{
    if (!O)
        return nullptr;
    if (TClass cls = O->ClassType())
        return cls->IsComponentClass() ? static_cast<TComponent *>(O) : nullptr;
    return dynamic_cast<TComponent *>(O);
}

// A child's id (1 and up) as the class's children resolver gives it (fields of a data set,
// components of a component).
TObject *ChildAt(TObject *O, int Id)
{
    // A resolver's answer is final, even when null; the component list is used only for classes
    // without one.
    if (TChildObjInfo *children = O ? GetChildrenInfo(ClassOf(O)) : nullptr; children && children->GetChild)
        return children->GetChild(O, Id);
    auto *c = AsComponent(O);
    if (!c || Id < 1 || Id > c->ComponentCount())
        return nullptr;
    // Ids start at 1 and the list at 0, so id 1 is Components(0).
    return c->Components(Id - 1);
}

bool IsBooleanProp(const TPropInfo *p) { return p->PropType == TypeInfoBoolean(); }

HRESULT ReadPublished(const TPropInfo *p, TObject *O, TArgs Args, Variant &Result)
{
    switch (p->Kind()) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: {
        const qint64 v = GetOrdProp(O, p);
        // A Boolean that is true becomes -1, the COM form of true, whatever nonzero ordinal is
        // stored. Other ordinals are cut to 32 bits.
        Result = Variant(int(IsBooleanProp(p) && v ? -1 : int32_t(v)));
        return S_OK;
    }
    case tkInt64:
        Result = Variant::FromInt64(GetInt64Prop(O, p));
        return S_OK;
    case tkFloat:
        Result = Variant(double(GetFloatProp(O, p)));
        return S_OK;
    case tkString: case tkLString: case tkWString:
        Result = Variant(GetStrProp(O, p));
        return S_OK;
    case tkClass: {
        TObject *held = GetObjectProp(O, p);
        if (!held) {
            Result = Variant::Null();
            return S_OK;
        }
        // Indexes after a class property belong to the object it holds, so they go to that
        // object's default property.
        if (Args.Count > 0)
            return ReadDefault(held, Args, Result);
        VarFromObject(held, Result);
        return S_OK;
    }
    case tkVariant:
        GetVariantProp(O, p, Result);
        return S_OK;
    default:
        // A property of a kind not handled above reads as an empty value and still counts as
        // success.
        Result.Clear();
        return S_OK;
    }
}

// Needs at least one argument, which InvokeID checks before any write. Arguments come last first,
// so Args[0] is the value and indexes follow it.
HRESULT WritePublished(const TPropInfo *p, TObject *O, TArgs Args)
{
    if (!p->IsWritable())
        return DISP_E_MEMBERNOTFOUND;
    const Variant &value = GetRefVariant(Args[0]);
    switch (p->Kind()) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: {
        qint64 v = VarOrdinal(value);
        // Scripts write true as -1; any nonzero value is stored as 1.
        if (IsBooleanProp(p))
            v = v != 0 ? 1 : 0;
        SetOrdProp(O, p, v);
        return S_OK;
    }
    case tkInt64:
        SetInt64Prop(O, p, VarOrdinal(value));
        return S_OK;
    case tkFloat:
        SetFloatProp(O, p, value.AsDouble());
        return S_OK;
    case tkString: case tkLString: case tkWString:
        SetStrProp(O, p, value.AsString());
        return S_OK;
    case tkClass:
        if (Args.Count > 1)
            return WriteDefault(GetObjectProp(O, p), Args);
        // Null clears the property. A dispatch object that is not a listed wrapper also stores
        // null, because Disp2Object finds no object in it. Values of other types leave the
        // property alone.
        if (value.IsNull())
            SetObjectProp(O, p, nullptr);
        else if (value.VarType() == varDispatch)
            SetObjectProp(O, p, Disp2Object(value.VDispatch()));
        return S_OK;
    case tkVariant:
        SetVariantProp(O, p, value);
        return S_OK;
    default:
        return S_OK;
    }
}

} // namespace

// Can be pointed at another factory. The getters below call it with the registry lock held
// exclusively, so a factory or constructor that looks up wrappers would deadlock.
TCompWrapperFactory CompWrapperClass = &NewWrapper;

std::shared_mutex &RegistryLock() { return State().Lock; }

// ------------------------------------------------------------------ wrapper list

TWrapperList::~TWrapperList() { Clear(); }

int TWrapperList::Count() const
{
    std::shared_lock lock(RegistryLock());
    return int(FItems.size());
}

void TWrapperList::Clear()
{
    // The items are moved out under the lock and released after it, because the last Release of a
    // wrapper takes the same lock in Detach.
    QList<IDispatch *> items;
    {
        std::unique_lock lock(RegistryLock());
        items.swap(FItems);
    }
    for (IDispatch *d : items)
        d->Release();
}

// ------------------------------------------------------------------ wrapper

TDCompWrapper::TDCompWrapper() = default;

TDCompWrapper::~TDCompWrapper() = default;

// Only for callers that already hold a reference or have just made the wrapper. A pointer found in
// a table needs TryAddRefLive, since its count may have reached 0.
uint32_t TDCompWrapper::AddRef() { return FRefs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t TDCompWrapper::Release()
{
    const uint32_t left = FRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // Detach comes first because it needs FObject as the map key. The owned object is freed
        // last, when the notification is disconnected and the wrapper is gone, so its destruction
        // cannot call back into ObjectFreed.
        Detach();
        TObject *owned = FAutoRelease ? FObject : nullptr;
        FObject = nullptr;
        delete this;
        if (owned) {
            if (auto *c = dynamic_cast<TComponent *>(owned))
                c->Free();
            else
                delete owned;
        }
    }
    return left;
}

// Leaves every list and withdraws the free notification.
void TDCompWrapper::Detach()
{
    std::unique_lock lock(RegistryLock());
    TWrapperState &s = State();
    if (FFreeNotification)
        QObject::disconnect(FFreeNotification);
    auto &map = FModuleMode ? s.ModuleWrappers : s.Wrappers;
    auto it = map.find(FObject);
    // The entry may already belong to another wrapper: once this one's count is 0,
    // FindOrMakeWrapper makes a new one for the same object and overwrites the entry. Erasing
    // without the comparison would drop that live wrapper from the map.
    if (it != map.end() && it.value() == this)
        map.erase(it);
    if (FIsClassRef) {
        auto ct = s.ClassWrappers.find(FClassRef);
        if (ct != s.ClassWrappers.end() && ct.value() == this)
            s.ClassWrappers.erase(ct);
    }
    if (FObjectHandle)
        s.Handles.remove(FObjectHandle);
    FObjectHandle = 0;
    FListed = false;
}

HRESULT TDCompWrapper::QueryOtherInterface(const TGUID &, void **) { return E_NOINTERFACE; }

void TDCompWrapper::SetAutoRelease()
{
    // Gives up the reference the wrapper holds on itself, so that the count can reach 0 and
    // Release can free the object. The caller must hold a reference, as a plain subtraction never
    // deletes.
    FAutoRelease = true;
    if (FSelfRef) {
        FSelfRef = false;
        FRefs.fetch_sub(1, std::memory_order_acq_rel);  // the caller still holds one
    }
}

// Has to be set before the wrapper enters a table, because Detach and ObjectFreed choose the map
// by this flag.
void TDCompWrapper::SetModuleMode() { FModuleMode = true; }

void TDCompWrapper::SetWrappObject(TObject *Obj)
{
    FObject = Obj;
    FClassRef = nullptr;
    FIsClassRef = false;
    // Only components announce their end through a signal; for other objects NotifyObjectFreed has
    // to be called. The lambda keeps a bare this, which is valid because Detach disconnects it
    // before the wrapper is deleted.
    if (auto *component = dynamic_cast<TComponent *>(Obj)) {
        // The wrapper lives at least as long as the component.
        FFreeNotification = QObject::connect(component, &QObject::destroyed, [this] { ObjectFreed(); });
        FSelfRef = true;
        AddRef();
    }
}

void TDCompWrapper::SetWrappClass(TClass Cls)
{
    FObject = nullptr;
    FClassRef = Cls;
    FIsClassRef = Cls != nullptr;
}

TObject *TDCompWrapper::ModuleWrapObj() const
{
    // The current module object of this thread stands in when the wrapper has no object or one of
    // exactly the same class; a descendant does not count.
    if (detail::tCurrentModuleObject && (!FObject || ClassOf(FObject) == ClassOf(detail::tCurrentModuleObject)))
        return detail::tCurrentModuleObject;
    return FObject;
}

// Turns the wrapper into an empty one that scripts may go on holding. FObject is used only as a
// key and for comparison, because the object is already being destroyed. A second call finds
// FSelfRef cleared and releases nothing.
void TDCompWrapper::ObjectFreed()
{
    bool dropSelf = false;
    {
        std::unique_lock lock(RegistryLock());
        TWrapperState &s = State();
        if (detail::tCurrentModuleObject && detail::tCurrentModuleObject == FObject)
            detail::tCurrentModuleObject = nullptr;
        auto &map = FModuleMode ? s.ModuleWrappers : s.Wrappers;
        auto it = map.find(FObject);
        if (it != map.end() && it.value() == this)
            map.erase(it);
        if (FObjectHandle)
            s.Handles.remove(FObjectHandle);
        FObjectHandle = 0;
        if (FFreeNotification)
            QObject::disconnect(FFreeNotification);
        FFreeNotification = {};
        FObject = nullptr;
        // With the flag left on, the last Release would try to free an object.
        FAutoRelease = false;  // the object is gone already
        TCacheGuard guard(FCacheLock);
        FCachedName.clear();
        FCachedDispID = DISPID_UNKNOWN;
        dropSelf = FSelfRef;
        FSelfRef = false;
    }
    // Done outside the lock: this may be the last reference, and Detach then takes the lock again.
    if (dropSelf)
        Release();
}

// ------------------------------------------------------------------ names

DISPID TDCompWrapper::Resolve(const QString &Name)
{
    // With a runner, only its reserved methods, its variables and its module class are searched;
    // the lookups further down are for wrapped objects and classes.
    if (FRunner) {
        if (TMethodInfo *m = GetReservedMethodInfo(FRunner->RunnerClass(), Name))
            return m->DispID;
        DISPID id = DISPID_UNKNOWN;
        const int userVar = FRunner->GetUserVarID(Name);
        // Variable n maps to -n - 2, which steps over -1, the unknown id: 0 becomes -2 and 64997
        // becomes -64999. Read and Write undo this with -DispID - 2.
        if (userVar >= 0 && userVar <= 64997)
            id = -userVar - 2;
        // Checked after the variables and overwrites their id, so the module's class name wins
        // over a user variable of the same name.
        if (TClass module = FRunner->ModuleClass())
            if (module->ClassName().compare(Name, Qt::CaseInsensitive) == 0)
                id = ClassRecordDispID(module);
        return id;
    }
    TObject *O = GetWrapObj();
    const TClass objectClass = O ? ClassOf(O) : nullptr;
    const TClass L = FIsClassRef ? FClassRef : objectClass;
    // Children come first and hide a method or property of the same name. Their ids stay within
    // 65535, the range Read treats as children.
    if (!FIsClassRef && O) {
        if (TChildObjInfo *children = GetChildrenInfo(objectClass)) {
            const int child = children->IndexOfChild(O, Name);
            if (child >= 0 && child <= 65535)
                return child;
        }
    }
    if (TMethodInfo *m = GetMethodInfo(L, Name))
        return m->DispID;
    if (!FIsClassRef && O)
        if (const TPropInfo *p = objectClass->FindProperty(Name))
            return PublishedDispID(p);
    if (TPropertyInfo *p = GetPropertyInfo(L, Name))
        return p->DispID;
    if (TClass cls = FindRegisteredClass(Name))
        return ClassRecordDispID(cls);
    if (TRegisteredConstInfo *c = FindConstInfo(Name))
        return c->DispID;
    if (TVarInfo *v = FindVarInfo(Name))
        return v->DispID;
    return DISPID_UNKNOWN;
}

DISPID TDCompWrapper::FindID(const QString &Name)
{
    // Read before resolving: if something is registered meanwhile, the cached id carries the older
    // number and the next call resolves again.
    const uint32_t counter = RegistrationCounter();
    {
        TCacheGuard guard(FCacheLock);
        // The comparison is case-sensitive, so another spelling of the same name only costs a new
        // lookup.
        if (counter == FCachedCounter && FCachedDispID != DISPID_UNKNOWN && Name == FCachedName)
            return FCachedDispID;
    }
    const DISPID id = Resolve(Name);
    if (id != DISPID_UNKNOWN) {
        TCacheGuard guard(FCacheLock);
        FCachedName = Name;
        FCachedDispID = id;
        FCachedCounter = counter;
    }
    return id;
}

bool IsComponentChildren(const TChildObjInfo *Info);  // EngineGlobals.cpp

namespace {
// The child id Name has on O now, or -1 (the children's own search); a component's
// children are its owned components with unique names, so the one found before is
// checked by its name first, and a component that owns nothing has none.
int ChildIdAtSite(const TMemberSite &Site, TObject *O, const QString &Name)
{
    if (IsComponentChildren(Site.Children)) {
        auto *c = AsComponent(O);
        if (!c || c->ComponentCount() == 0)
            return -1;
        // Site.Id may also be a record id from an earlier lookup; the range test keeps that from
        // being used as a list position.
        if (Site.Id >= 1 && Site.Id <= c->ComponentCount()
            && c->Components(Site.Id - 1)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Site.Id;
    }
    return Site.Children->IndexOfChild(O, Name);
}

// The short way to Site's member on objects of Cls, when one fits (see TSiteAccess);
// the checks are the ones Read makes, which hold while the class and the registrations do.
TSiteAccess AccessOf(const TMemberSite &Site, TClass Cls)
{
    // Children are told by id alone, as they have no registry record.
    if (Site.Id >= 1 && Site.Id <= 65535)
        return TSiteAccess::Child;
    switch (Site.Entry.Kind) {
    case TDispKind::Property: {
        auto *p = static_cast<const TPropertyInfo *>(Site.Entry.Record);
        return p->ParamCount == 0 && p->ReadProc && ServesClass(p->OwnerClass, Cls) ? TSiteAccess::Reader
                                                                                    : TSiteAccess::General;
    }
    case TDispKind::Published:
        return ServesClass(static_cast<const TPropInfo *>(Site.Entry.Record)->Owner, Cls) ? TSiteAccess::Published
                                                                                           : TSiteAccess::General;
    case TDispKind::Method: {
        auto *m = static_cast<const TMethodInfo *>(Site.Entry.Record);
        // Virtual and dynamic methods stay with General, because CallMethod must first find the
        // code for the instance's class.
        return m->SlotThunk && m->MethodType == mtMethod && !m->IsVirtual && !m->IsDynamic
                && ServesClass(m->OwnerClass, Cls)
            ? TSiteAccess::SlotThunk
            : TSiteAccess::General;
    }
    default:
        return TSiteAccess::General;
    }
}
} // namespace

// What Resolve finds on an object depends on its class and the registry alone, but
// for its children (searched first): those are looked up on the object each time,
// unless it is the component of last time and the component tree has not moved.
DISPID TDCompWrapper::FindIDAtSite(const QString &Name, TMemberSite &Site)
{
    // A site remembers answers per object class, so runners and class references use the wrapper's
    // own name cache instead.
    TObject *O = FRunner || FIsClassRef ? nullptr : GetWrapObj();
    if (!O)
        return FindID(Name);
    return SiteID(Name, Site, O);
}

DISPID TDCompWrapper::SiteID(const QString &Name, TMemberSite &Site, TObject *O)
{
    const uint32_t counter = RegistrationCounter();
    // Both numbers are taken before the lookup, so a change made during it leaves an older number
    // in the site and the next call looks again.
    const quint64 tree = ComponentTreeEpoch();
    if (O == Site.Object && Site.TreeEpoch == tree && Site.Counter == counter)
        return Site.Id;
    const TClass cls = ClassOf(O);
    const DISPID before = Site.Id;
    // A new class, a new registration or an earlier miss calls for the full search. Otherwise only
    // the children are asked again, since the other sources depend on the class and the registry.
    if (Site.Class != cls || Site.Counter != counter || Site.Id == DISPID_UNKNOWN) {
        Site.Class = cls;
        Site.Counter = counter;
        Site.Id = Resolve(Name);
        Site.Children = GetChildrenInfo(cls);
    } else {
        const int child = Site.Children ? ChildIdAtSite(Site, O, Name) : -1;
        if (child >= 0 && child <= 65535)
            Site.Id = child;
        else if (Site.Id >= 0 && Site.Id <= 65535)
            Site.Id = Resolve(Name);  // a child of that name has gone: what the name means without it
    }
    // Only ids from FirstRecordDispID up have a record; a child id gets an empty entry, so a
    // record from an earlier meaning of the name does not linger.
    if (Site.Id != before || Site.Entry.Kind == TDispKind::None)
        Site.Entry = Site.Id >= FirstRecordDispID ? DispEntry(Site.Id) : TDispEntry{};
    // Children of components change only with the tree; other children are searched each time.
    Site.Object = !Site.Children || IsComponentChildren(Site.Children) ? AsComponent(O) : nullptr;
    Site.TreeEpoch = tree;
    // The remembered child value may belong to another object or an earlier state of the tree.
    Site.Child = nullptr;
    Site.Access = AccessOf(Site, cls);
    return Site.Id;
}

namespace {
// What ReadAtSite and ReadBy do, inline in both (the member path calls one per member).
[[gnu::always_inline]] inline HRESULT ReadByAccess(TSiteAccess Access, const void *Record, TObject *O,
                                                   Variant *const *Args, int Count, Variant &Result)
{
    // Makes no class checks for the reader and the published property: AccessOf made them for the
    // site's class, so O must be of that class. General and Child end in the default branch and
    // have to go through Read.
    switch (Access) {
    case TSiteAccess::Reader: Result = static_cast<const TPropertyInfo *>(Record)->ReadProc(O, TArgs{}); return S_OK;
    case TSiteAccess::Published: return ReadPublished(static_cast<const TPropInfo *>(Record), O, TArgs{}, Result);
    case TSiteAccess::SlotThunk: {
        auto *m = static_cast<const TMethodInfo *>(Record);
        if (Count != m->ParamCount)  // TakesAtSite says so first; the record is not trusted blindly
            return DISP_E_BADPARAMCOUNT;
        // Integers given (a reference followed once) go to the integer form, no variant per
        // argument; anything else, or an object not of the method's class, takes the slot thunk.
        if (const TMethodIntEntry &f = m->IntThunk; f.Call && Count <= 8) {
            // The limit of 8 in the condition above matches this array; raise both together. If
            // the arguments or the object do not fit, the untouched Args go to the slot thunk
            // below.
            qint32 ints[8];
            if (TMethodIntEntry::TakeArguments(Args, Count, ints) && f.Fits(O)) {
                f.Answer(f.Call(O, ints), Result);
                return S_OK;
            }
        }
        m->SlotThunk(*m, O, Args, Result);
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
} // namespace

HRESULT TDCompWrapper::ReadAtSite(const TMemberSite &Site, TObject *O, Variant *const *Args, int Count, Variant &Result)
{
    // Taken before the call: a nested run may renew the site meanwhile.
    return ReadByAccess(Site.Access, Site.Entry.Record, O, Args, Count, Result);
}

HRESULT TDCompWrapper::ReadBy(TSiteAccess Access, const void *Record, TObject *O, Variant *const *Args, int Count,
                              Variant &Result)
{
    return ReadByAccess(Access, Record, O, Args, Count, Result);
}

// Returns false only when the name is unknown; in every other case the outcome, failures included,
// is in Code.
bool TDCompWrapper::InvokeAtSite(const QString &Name, TMemberSite &Site, uint16_t Flags, TArgs Args, Variant &Result,
                                 HRESULT &Code)
{
    TObject *O = FRunner || FIsClassRef ? nullptr : GetWrapObj();
    if (!O) {
        const DISPID id = FindID(Name);
        if (id == DISPID_UNKNOWN)
            return false;
        Code = InvokeID(id, Flags, Args, &Result);
        return true;
    }
    const DISPID id = SiteID(Name, Site, O);
    if (id == DISPID_UNKNOWN)
        return false;
    // These three combinations are exactly what InvokeID counts as a read, so they can go to Read
    // directly with the site's entry. Everything else takes the general way.
    const bool read = Flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET) || Flags == DISPATCH_PROPERTYGET
        || Flags == DISPATCH_METHOD;
    if (!read) {
        Code = InvokeID(id, Flags, Args, &Result);
        return true;
    }
    // Site.Object equals O only where SiteID tracks children by the tree epoch. While that holds,
    // a second read of the same child returns the remembered value without a search.
    if (id >= 1 && id <= 65535 && Args.Count == 0 && Site.Object == O) {
        if (Site.Child) {
            Result = Variant(Site.Child.Get());
            Code = S_OK;
            return true;
        }
        Code = Read(id, O, Args, Result);
        if (Code == S_OK && Result.VarType() == varDispatch)
            Site.Child = Result.VDispatch();
        return true;
    }
    Code = Read(id, O, Args, Result, Site.Entry.Kind == TDispKind::None ? nullptr : &Site.Entry);
    return true;
}

HRESULT TDCompWrapper::GetIDsOfNames(const TGUID &, const QString *Names, uint32_t Count, LCID, DISPID *DispIds)
{
    if (!Names || !DispIds || Count == 0)
        return E_INVALIDARG;
    for (uint32_t i = 1; i < Count; ++i)
        DispIds[i] = DISPID_UNKNOWN;  // named arguments are not supported
    DispIds[0] = FindID(Names[0]);
    return DispIds[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

// ------------------------------------------------------------------ invoke

HRESULT TDCompWrapper::Invoke(DISPID DispId, const TGUID &, LCID, uint16_t Flags, DISPPARAMS *Params, Variant *Result,
                              EXCEPINFO *ExcepInfo, uint32_t *)
{
    // The guard wraps this entry only. InvokeAtSite and ReadAtSite run without it, so an exception
    // raised there goes straight to their caller.
    return NativeDispatchGuard(ExcepInfo, [&] { return InvokeID(DispId, Flags, ArgsOf(Params), Result); });
}

HRESULT TDCompWrapper::InvokeID(DISPID DispID, uint16_t Flags, TArgs Args, Variant *Result, const TDispEntry *Known)
{
    if (DispID == DISPID_UNKNOWN)
        return DISP_E_MEMBERNOTFOUND;
    // Scripts may combine the method flag with a property flag. METHOD|PROPERTYGET is 3, leaving 2
    // after the mask, which is a read; METHOD alone leaves 0 and needs its own test.
    const uint16_t kind = Flags & ~DISPATCH_METHOD;
    const bool read = Flags == DISPATCH_METHOD || kind == DISPATCH_PROPERTYGET;
    const bool write = kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF
        || kind == (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    TObject *O = GetWrapObj();
    if (read) {
        Variant temp;
        Variant &out = Result ? *Result : temp;
        return Read(DispID, O, Args, out, Known && Known->Kind != TDispKind::None ? Known : nullptr);
    }
    if (write) {
        // Guarantees that the write paths can use Args[0] as the value.
        if (Args.Count < 1)
            return DISP_E_BADPARAMCOUNT;
        return Write(DispID, O, Args);
    }
    return DISP_E_MEMBERNOTFOUND;
}

namespace {
HRESULT MethodCall(TDCompWrapper &w, TObject *O, const TMethodInfo &Info, Variant &Result, TArgs Args)
{
    // Script routines accept any number of arguments. For the others a wrong count is answered
    // with a code here, before CallMethod would raise an exception for it.
    if (Info.MethodType != mtScriptProc && Info.MethodType != mtScriptMethod && Args.Count != Info.ParamCount)
        return DISP_E_BADPARAMCOUNT;
    if (Info.MethodType == mtScriptProc) {
        reinterpret_cast<TScriptProc>(Info.Address)(Args.Count, Args.Data, Result);
    } else if (Info.MethodType == mtScriptMethod) {
        reinterpret_cast<TScriptMethod>(Info.Address)(O, Args.Count, Args.Data, Result);
    } else {
        const TInstance self = w.IsClassRef() ? TInstance(w.WrappClass()) : TInstance(O);
        CallMethod(self, Info, Args.Count, Args.Data, Result);
    }
    return S_OK;
}

// The object a class cast names: a wrapper's object, or a live object handle.
TObject *CastTarget(const Variant &Arg)
{
    const Variant &v = GetRefVariant(Arg);
    if (v.VarType() == varDispatch)
        if (TObject *o = VarToObject(v))
            return o;
    if (VarIsOrdinal(v) && !v.IsEmpty()) {
        // Only 1 to INT32_MAX can be a handle, so 0 or 5000000000 goes to the exception without a
        // lookup and is not cut down to some other handle.
        const int64_t n = VarOrdinal(v);
        if (n > 0 && n <= INT32_MAX)
            if (TObject *o = HandleToObject(int32_t(n)))
                return o;
    }
    throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 is not a live object").arg(VarToStr(v)));
}
} // namespace

// The id's range decides first: 0 is the default member, 1 to 65535 a child, -2 to -64999 a runner
// variable, and the rest are registry records. Known saves the record lookup and must be the entry
// of this same id.
HRESULT TDCompWrapper::Read(DISPID DispID, TObject *O, TArgs Args, Variant &Result, const TDispEntry *Known)
{
    const TClass L = FIsClassRef ? FClassRef : (O ? ClassOf(O) : nullptr);
    if (DispID == 0) {
        if (Args.Count > 0)
            return ReadDefault(O, Args, Result);
        Result = Variant(static_cast<IDispatch *>(this));
        return S_OK;
    }
    if (DispID > 0 && DispID <= 65535) {
        TObject *child = ChildAt(O, DispID);
        if (!child)
            return DISP_E_MEMBERNOTFOUND;
        if (Args.Count > 0)
            return ReadDefault(child, Args, Result);
        VarFromObject(child, Result);
        return S_OK;
    }
    if (DispID <= -2 && DispID >= -64999) {
        // Without a runner a variable id reads as empty, whereas Write refuses it.
        Result = FRunner ? FRunner->GetUserVar(-DispID - 2) : Variant();
        return S_OK;
    }
    const TDispEntry e = Known ? *Known : DispEntry(DispID);
    switch (e.Kind) {
    case TDispKind::Class: {
        auto *rec = static_cast<const TRegisteredClassInfo *>(e.Record);
        // A class name with arguments is a cast. The last array element is the first argument in
        // the script; without arguments the class reference itself is the value.
        if (Args.Count > 0)
            VarFromObject(CastTarget(Args[Args.Count - 1]), Result);
        else
            Result = VarFromClass(rec->ClassRef);
        return S_OK;
    }
    case TDispKind::Method: {
        auto *m = static_cast<const TMethodInfo *>(e.Record);
        // Methods of a foreign class are refused here, except on a runner's wrapper, which skips
        // the class test.
        if (!ServesClass(m->OwnerClass, L) && !FRunner)
            return DISP_E_MEMBERNOTFOUND;
        return MethodCall(*this, O, *m, Result, Args);
    }
    case TDispKind::Property: {
        auto *p = static_cast<const TPropertyInfo *>(e.Record);
        if (!ServesClass(p->OwnerClass, L) || !p->CanRead())
            return DISP_E_MEMBERNOTFOUND;
        if (Args.Count < p->ParamCount)
            return DISP_E_BADPARAMCOUNT;
        Result = p->Read(O, Args);
        // Arguments on a property that takes none index the object it returns: Items(2) first
        // reads Items, then asks the held object's default property for 2.
        if (p->ParamCount == 0 && Args.Count > 0) {
            TObject *held = VarToObject(Result);
            if (!held)
                return DISP_E_BADPARAMCOUNT;
            return ReadDefault(held, Args, Result);
        }
        return S_OK;
    }
    case TDispKind::Var:
        Result = static_cast<const TVarInfo *>(e.Record)->Read(O, Args);
        return S_OK;
    case TDispKind::Const:
        if (Args.Count > 0)
            return DISP_E_BADPARAMCOUNT;
        Result = static_cast<const TRegisteredConstInfo *>(e.Record)->Value;
        return S_OK;
    case TDispKind::Published: {
        auto *p = static_cast<const TPropInfo *>(e.Record);
        // Published properties live in an instance, so a class reference cannot read them.
        if (!O || FIsClassRef || !ServesClass(p->Owner, L))
            return DISP_E_MEMBERNOTFOUND;
        return ReadPublished(p, O, Args, Result);
    }
    case TDispKind::None:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TDCompWrapper::Write(DISPID DispID, TObject *O, TArgs Args)
{
    const TClass L = FIsClassRef ? FClassRef : (O ? ClassOf(O) : nullptr);
    if (DispID == 0)
        return WriteDefault(O, Args);
    if (DispID > 0 && DispID <= 65535)
        return DISP_E_MEMBERNOTFOUND;
    if (DispID <= -2 && DispID >= -64999) {
        if (!FRunner)
            return DISP_E_MEMBERNOTFOUND;
        FRunner->SetUserVar(-DispID - 2, GetRefVariant(Args[0]));
        return S_OK;
    }
    const TDispEntry e = DispEntry(DispID);
    switch (e.Kind) {
    case TDispKind::Method: {
        auto *m = static_cast<const TMethodInfo *>(e.Record);
        if (!ServesClass(m->OwnerClass, L) && !FRunner)
            return DISP_E_MEMBERNOTFOUND;
        // Assigning to a method calls it with the given arguments, the value among them, and
        // discards the result.
        Variant dropped;
        return MethodCall(*this, O, *m, dropped, Args);
    }
    case TDispKind::Property: {
        auto *p = static_cast<const TPropertyInfo *>(e.Record);
        if (!ServesClass(p->OwnerClass, L) || !p->CanWrite())
            return DISP_E_MEMBERNOTFOUND;
        // Exactly the indexes plus the value; unlike in Read, surplus arguments are not passed on
        // to a held object.
        if (Args.Count != p->ParamCount + 1)
            return DISP_E_BADPARAMCOUNT;
        p->Write(O, Args);
        return S_OK;
    }
    case TDispKind::Var: {
        auto *v = static_cast<const TVarInfo *>(e.Record);
        // Assigning to a variable that cannot be written does nothing and still reports success.
        if (v->CanWrite())
            v->Write(O, Args);
        return S_OK;
    }
    case TDispKind::Published: {
        auto *p = static_cast<const TPropInfo *>(e.Record);
        if (!O || FIsClassRef || !ServesClass(p->Owner, L))
            return DISP_E_MEMBERNOTFOUND;
        return WritePublished(p, O, Args);
    }
    case TDispKind::Class:
    case TDispKind::Const:
    case TDispKind::None:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// ------------------------------------------------------------------ getting wrappers

// The table's wrapper for Key with a reference taken for the caller; null when there is none
// or it is being freed.
namespace {
template <class Table, class Key> TDCompWrapper *LiveWrapper(const Table &Wrappers, const Key &K)
{
    // The caller must hold the registry lock. A wrapper leaves the table in Detach, which needs
    // that lock exclusively, so the pointer stays valid while the count is tested.
    TDCompWrapper *w = Wrappers.value(K);
    return w && TryAddRefLive(w) ? w : nullptr;
}
} // namespace

ComPtr<IDispatch> FindOrMakeWrapper(TObject *Obj, TWrapperList *List)
{
    if (!Obj)
        return NilObjectDispatch();
    InitRegistry();
    TWrapperState &s = State();
    {
        std::shared_lock lock(s.Lock);
        if (TDCompWrapper *w = LiveWrapper(s.Wrappers, Obj))
            return ComPtr<IDispatch>::Attach(w);
    }
    std::unique_lock lock(s.Lock);
    // Looked up again because another thread may have made the wrapper between the two locks;
    // without this, one object could end up with two.
    if (TDCompWrapper *w = LiveWrapper(s.Wrappers, Obj))
        return ComPtr<IDispatch>::Attach(w);
    TDCompWrapper *w = CompWrapperClass();
    w->SetWrappObject(Obj);
    // Disp2Object returns objects of listed wrappers only, so class wrappers and the nil wrapper
    // yield null there.
    w->FListed = true;
    s.Wrappers.insert(Obj, w);
    w->FObjectHandle = s.NextHandle++;
    if (s.NextHandle <= 0)
        s.NextHandle = 1;
    s.Handles.insert(w->FObjectHandle, w);
    // This reference goes to the caller, as Attach adds none. The one below belongs to List until
    // its Clear. Only a wrapper made here joins List; one found in the table is returned without
    // being added.
    w->AddRef();
    if (List) {
        w->AddRef();
        List->FItems.append(w);
    }
    return ComPtr<IDispatch>::Attach(w);
}


void GetObjectDispatch(TObject *Obj, TWrapperList *List, ComPtr<IDispatch> &Result)
{
    // Result is assigned outside the lock: dropping what it held may free a wrapper.
    Result = FindOrMakeWrapper(Obj, List);
}

ComPtr<IDispatch> GetObjectDispatch(TObject *Obj, TWrapperList *List)
{
    ComPtr<IDispatch> r;
    GetObjectDispatch(Obj, List, r);
    return r;
}

ComPtr<IDispatch> GetClassDispatch(TClass Cls)
{
    if (!Cls)
        return NilObjectDispatch();
    InitRegistry();
    TWrapperState &s = State();
    std::unique_lock lock(s.Lock);
    if (TDCompWrapper *w = LiveWrapper(s.ClassWrappers, Cls))
        return ComPtr<IDispatch>::Attach(w);
    TDCompWrapper *w = CompWrapperClass();
    w->SetWrappClass(Cls);
    // No self reference is taken, so a class wrapper lasts only while somebody holds it, and
    // Detach then removes it from the table.
    s.ClassWrappers.insert(Cls, w);
    w->AddRef();
    return ComPtr<IDispatch>::Attach(w);
}

ComPtr<IDispatch> GetModuleDispatch(TObject *Obj, TWrapperList *List)
{
    InitRegistry();
    TWrapperState &s = State();
    std::unique_lock lock(s.Lock);
    // Module wrappers have their own table, so an object can have an ordinary wrapper and a module
    // wrapper side by side. They get no handle.
    if (TDCompWrapper *w = LiveWrapper(s.ModuleWrappers, Obj))
        return ComPtr<IDispatch>::Attach(w);
    TDCompWrapper *w = CompWrapperClass();
    w->SetModuleMode();
    w->SetWrappObject(Obj);
    w->FListed = true;
    s.ModuleWrappers.insert(Obj, w);
    w->AddRef();
    if (List) {
        w->AddRef();
        List->FItems.append(w);
    }
    return ComPtr<IDispatch>::Attach(w);
}

ComPtr<IDispatch> NilObjectDispatch()
{
    static TDCompWrapper *nil = [] {
        InitRegistry();
        TDCompWrapper *w = CompWrapperClass();
        // Balances nothing on purpose: callers get their own reference from ComPtr, and this one
        // keeps the shared wrapper from reaching 0.
        w->AddRef();  // kept for the life of the process
        return w;
    }();
    return ComPtr<IDispatch>(nil);
}

bool TryAddRefLive(TDCompWrapper *w) { return TryAddRef(w->FRefs); }

TDCompWrapper *Disp2Wrapper(IDispatch *Dispatch)
{
    if (!Dispatch)
        return nullptr;
    // The usual case without a dynamic cast.
    if (typeid(*Dispatch) == typeid(TDCompWrapper))
        return static_cast<TDCompWrapper *>(Dispatch);
    // Reached by wrappers of a derived class and by foreign dispatch objects, which come out as
    // null.
    return dynamic_cast<TDCompWrapper *>(Dispatch);
}

TObject *Disp2Object(IDispatch *Dispatch)
{
    TDCompWrapper *w = Disp2Wrapper(Dispatch);
    if (!w)
        return nullptr;
    // ObjectFreed clears the object under the exclusive lock, so the read is consistent. The lock
    // does not keep the object alive after the return.
    std::shared_lock lock(RegistryLock());
    return w->FListed ? w->WrappObject() : nullptr;
}

TObject *FindWrappedObject(const void *P)
{
    if (!P)
        return nullptr;
    // Compared as an address only: never dereferenced unless a wrapper knows it.
    auto *key = static_cast<const TObject *>(P);
    std::shared_lock lock(RegistryLock());
    if (TDCompWrapper *w = State().Wrappers.value(key))
        return w->WrappObject();
    if (TDCompWrapper *w = State().ModuleWrappers.value(key))
        return w->WrappObject();
    return nullptr;
}

TObject *HandleToObject(int32_t Handle)
{
    // ObjectFreed and Detach remove the handle, so the handle of a freed object gives null, not a
    // stale pointer.
    std::shared_lock lock(RegistryLock());
    TDCompWrapper *w = State().Handles.value(Handle);
    return w ? w->WrappObject() : nullptr;
}

int32_t ObjectToHandle(TObject *Obj)
{
    if (!Obj)
        return 0;
    // Makes a wrapper if there is none. The handle is valid only as long as that wrapper, so for
    // an object that is not a component somebody else must hold a reference.
    ComPtr<IDispatch> d = GetObjectDispatch(Obj);
    return static_cast<TDCompWrapper *>(d.Get())->ObjectHandle();
}

void NotifyObjectFreed(TObject *Obj)
{
    TDCompWrapper *w = nullptr;
    {
        std::shared_lock lock(RegistryLock());
        w = State().Wrappers.value(Obj);
        // The extra reference keeps the wrapper alive while ObjectFreed drops its self reference.
        // The shared lock has to end before that call, which takes the lock exclusively.
        if (w && !TryAddRefLive(w))
            w = nullptr;
    }
    if (w) {
        w->ObjectFreed();
        w->Release();
    }
}

namespace detail {
// Each thread has its own current module object, so ObjectFreed can clear only that of the thread
// it runs on. The initial-exec model reads it without a call, but needs room in the static TLS
// block when the library is loaded at run time.
__thread TObject *tCurrentModuleObject __attribute__((tls_model("initial-exec"))) = nullptr;
}

} // namespace vel
