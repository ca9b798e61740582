// The process-wide registry of script-visible names: routines, methods, properties, variables,
// constants, classes, with its lookup cache and census.
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/ComponentTree.h"
#include "engine/registry/DispTable.h"
#include "engine/registry/CompWrapper.h"
#include <QHash>
#include <QMap>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace vel {

// ------------------------------------------------------------------ name lists

template <typename T> int TNameList<T>::Position(const QString &Name, bool &Found) const
{
    // Binary search without regard to case, which works only while the items stay sorted by this
    // same comparison. When nothing matches, the result is the place where the name belongs: among
    // Abs, Left and Mid, "len" gives 2 with Found false, and Add inserts there.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), Name, [](const QPair<QString, T *> &e, const QString &n) {
        return e.first.compare(n, Qt::CaseInsensitive) < 0;
    });
    Found = it != FItems.end() && it->first.compare(Name, Qt::CaseInsensitive) == 0;
    return int(it - FItems.begin());
}
template <typename T> bool TNameList<T>::Add(const QString &Name, T *Item)
{
    bool found;
    const int pos = Position(Name, found);
    // The first item under a name stays. The refused item is neither stored nor deleted, so it
    // still belongs to the caller.
    if (found)
        return false;
    FItems.insert(pos, qMakePair(Name, Item));
    return true;
}
template <typename T> T *TNameList<T>::Find(const QString &Name) const
{
    bool found;
    const int pos = Position(Name, found);
    return found ? FItems[pos].second : nullptr;
}
template <typename T> bool TNameList<T>::Remove(const QString &Name)
{
    bool found;
    const int pos = Position(Name, found);
    // Only the entry goes. The item it pointed at is not deleted, because the list does not own
    // its items.
    if (found)
        FItems.removeAt(pos);
    return found;
}
template <typename T> QStringList TNameList<T>::Names() const
{
    QStringList out;
    for (const auto &e : FItems)
        out.append(e.first);
    return out;
}
// The member templates are defined in this source file, so other units can link only against the
// item types instantiated here. A list of a further type needs its own line.
template class TNameList<TMethodInfo>;
template class TNameList<TPropertyInfo>;
template class TNameList<TRegisteredClassInfo>;
template class TNameList<TRegisteredConstInfo>;
template class TNameList<TVarInfo>;

TRegisteredClassInfo::~TRegisteredClassInfo()
{
    // The class record owns its methods and properties. Each dispatch id is cleared before its
    // record is deleted, so that the table keeps no pointer to freed memory.
    for (int i = 0; i < Methods.Count(); ++i) {
        DispTable().Clear(Methods.At(i)->DispID);
        delete Methods.At(i);
    }
    for (int i = 0; i < Properties.Count(); ++i) {
        DispTable().Clear(Properties.At(i)->DispID);
        delete Properties.At(i);
    }
    DispTable().Clear(DispID);
}

// ------------------------------------------------------------------ state

namespace {

// The code behind one virtual or dynamic slot. Both values are stored as registered and handed
// back together by FindSlotCode, which leaves the choice between them to its caller.
struct TSlotCode {
    TMethodThunk Thunk = nullptr;
    intptr_t Address = 0;
};

// A list of class records sorted by class pointer.
class TRegisteredClassesList {
public:
    ~TRegisteredClassesList() { Clear(); }
    int IndexOf(TClass Cls, bool &Found) const
    {
        // std::less gives a total order over unrelated pointers, which the built-in comparison
        // does not promise. A null class is a key like the others: its record holds the routines
        // registered without a class.
        auto it = std::lower_bound(FItems.begin(), FItems.end(), Cls,
                                   [](const TRegisteredClassInfo *e, TClass c) { return std::less<TClass>()(e->ClassRef, c); });
        Found = it != FItems.end() && (*it)->ClassRef == Cls;
        return int(it - FItems.begin());
    }
    TRegisteredClassInfo *Find(TClass Cls) const
    {
        bool found;
        const int i = IndexOf(Cls, found);
        return found ? FItems[size_t(i)] : nullptr;
    }
    int Insert(int Pos, TRegisteredClassInfo *Info)
    {
        // Pos must come from a failed IndexOf for the same class with no change to the list in
        // between, or the order that the binary search relies on is lost.
        FItems.insert(FItems.begin() + Pos, Info);
        return Pos;
    }
    // The record is only taken out of the list, not deleted; whoever erases it takes over its
    // ownership, whereas Clear deletes the records as well.
    void Erase(int Pos) { FItems.erase(FItems.begin() + Pos); }
    int Count() const { return int(FItems.size()); }
    TRegisteredClassInfo *At(int i) const { return FItems[size_t(i)]; }
    void Clear()
    {
        for (TRegisteredClassInfo *c : FItems)
            delete c;
        FItems.clear();
    }

private:
    std::vector<TRegisteredClassInfo *> FItems;
};

// How many registered routines share one name regardless of case, with the spelling of the
// registration that opened the entry. The entry exists only while the count is above zero.
struct TProcCount {
    QString Name;
    int Count = 0;
};

struct TArrayType {
    TTypeDesc Element;
    TTypeConvertInfo Info;
};

// The registry's whole state. Classes and Reserved own their records, while ClassNames only points
// at records that Classes owns, so a class record must leave both when it is deleted. ArrayLock
// covers the two array lists and nothing else.
struct TRegistryData {
    TRegisteredClassesList Classes;
    TRegisteredClassesList Reserved;
    TNameList<TRegisteredClassInfo> ClassNames;
    TNameList<TRegisteredConstInfo> Consts;
    TNameList<TVarInfo> Vars;
    QHash<QString, TProcCount> Procs;       // upper-case name
    QMap<QString, QString> PropNames;       // upper-case name -> name as first registered
    std::map<const TTypeInfo *, std::unique_ptr<TEventInfo>> Events;
    // Each element is allocated by itself, so a pointer returned by ArrayConvertInfo stays valid
    // when the vector grows.
    std::vector<std::unique_ptr<TArrayType>> ArrayTypes, DynArrayTypes;
    QList<QPair<QString, TTemplateFun>> Templates;
    // Keyed by the class and its slot: the slot offset for virtual methods, the dynamic index for
    // dynamic ones. The two maps are kept apart because the same number can occur in both.
    std::map<std::pair<TClass, int>, TSlotCode> VirtualSlots, DynamicSlots;
    // One-entry class cache: the class last looked up and its record.
    TClass CachedClass = nullptr;
    TRegisteredClassInfo *CachedInfo = nullptr;
    std::mutex ArrayLock;  // array numbers may be asked for from any thread

    // Has to be called whenever a class record is deleted; otherwise ClassRecord and FindClassInfo
    // could return the freed record for the same class. A null CachedInfo marks the cache as
    // empty, since a null CachedClass is a valid key.
    void ClearCache()
    {
        CachedClass = nullptr;
        CachedInfo = nullptr;
    }
};

TRegistryData &Data()
{
    // Built on first use, so registrations made during static initialization find it whatever
    // their order. It is never deleted, and therefore remains usable while other static objects
    // are being destroyed.
    static TRegistryData *data = new TRegistryData;
    return *data;
}

std::atomic<uint32_t> gCounter{0};
void Bump()
{
    // Code that has kept a value of RegistrationCounter can compare it with the current one to
    // learn that its lookups may be out of date. Refused registrations may move the counter too,
    // so a new value does not prove a change.
    gCounter.fetch_add(1, std::memory_order_acq_rel);
    MoveMemberSiteEpoch();
}

QString Key(const QString &Name) { return Name.toUpper(); }

// Returns the record of Cls in List and makes it when there is none, so it does not answer null.
// Lookups that must not create a record use List.Find or FindClassInfo instead.
TRegisteredClassInfo *ClassRecord(TRegisteredClassesList &List, TClass Cls, bool AddName)
{
    TRegistryData &d = Data();
    // The cache serves the main list only: the same class can have a different record in Reserved.
    // CachedInfo is tested first because with an empty cache a null Cls would match CachedClass.
    if (&List == &d.Classes && d.CachedInfo && d.CachedClass == Cls)
        return d.CachedInfo;
    bool found;
    const int pos = List.IndexOf(Cls, found);
    TRegisteredClassInfo *info = found ? List.At(pos) : nullptr;
    if (!info) {
        info = new TRegisteredClassInfo(Cls);
        List.Insert(pos, info);
        // Only records of the main list get a dispatch id and a class name. The null class has no
        // name to file, and if two classes share a name, the first keeps it while the second is
        // reachable by its class pointer alone.
        if (&List == &d.Classes) {
            info->DispID = DispTable().Add(TDispKind::Class, info);
            if (Cls && AddName)
                d.ClassNames.Add(Cls->ClassName(), info);
        }
    }
    if (&List == &d.Classes) {
        d.CachedClass = Cls;
        d.CachedInfo = info;
    }
    return info;
}

void AddProcName(const QString &Name)
{
    TProcCount &c = Data().Procs[Key(Name)];
    // The test sees the count before the increment, so only the first registration sets the
    // spelling. Registering "Left" and then "LEFT" for another class gives a count of 2 under the
    // name "Left".
    if (c.Count++ == 0)
        c.Name = Name;
}
void RemoveProcName(const QString &Name)
{
    auto &procs = Data().Procs;
    auto it = procs.find(Key(Name));
    // The entry is erased when the last routine of the name goes, because IsMethodRegistered asks
    // only whether the key is present and does not look at the count.
    if (it != procs.end() && --it->Count <= 0)
        procs.erase(it);
}

TMethodInfo *NewMethod(TClass Cls, const QString &Name, TMethodType Type, const TMethodTypeData &Data,
                       const QList<TTypeDesc> &Params, intptr_t Address, TCallType Call, bool WithSelf,
                       TMethodThunk Thunk, const void *ThunkData)
{
    // Held by a unique_ptr until Fill has succeeded, so an exception from it does not leak the
    // record. After release the caller owns it.
    auto info = std::make_unique<TMethodInfo>();
    info->Name = Name;
    info->OwnerClass = Cls;
    info->Thunk = Thunk;
    info->ThunkData = ThunkData;
    info->Fill(Type, Data, Params, Address, Call, WithSelf);
    return info.release();
}

TMethodInfo *FileMethod(TClass Cls, const QString &Name, TMethodInfo *Info)
{
    TRegisteredClassInfo *rec = ClassRecord(Data().Classes, Cls, true);
    // Takes ownership of Info either way. If the class already has a method of this name, the new
    // record is deleted and null returned, so a caller must go on with the returned pointer and
    // not with the one it passed.
    if (!rec->Methods.Add(Name, Info)) {
        delete Info;
        Bump();
        return nullptr;
    }
    Info->DispID = DispTable().Add(TDispKind::Method, Info);
    AddProcName(Name);
    Bump();
    return Info;
}

TMethodInfo *FileReserved(TClass Cls, const QString &Name, TMethodInfo *Info)
{
    // Reserved methods live in a list of their own, so GetMethodInfo does not find them and
    // GetReservedMethodInfo does. Their names are still counted with the others, and
    // IsMethodRegistered therefore answers true for them.
    TRegisteredClassInfo *rec = ClassRecord(Data().Reserved, Cls, false);
    if (rec->Methods.Add(Name, Info))
        Info->DispID = DispTable().Add(TDispKind::Method, Info);
    AddProcName(Name);
    Bump();
    return Info;
}

template <typename Find> auto ChainLookup(TRegisteredClassesList &List, TClass Cls, Find Lookup) -> decltype(Lookup(nullptr))
{
    // Walks from Cls through its ancestors and then tries the null class once before giving up.
    // For a class B derived from TObject the order is B, TObject, null, so a name missing in the
    // classes falls back to the routines registered without one. The test for null comes after the
    // lookup for that reason, and also keeps ClassParent from being called on null.
    for (TClass c = Cls;; c = c->ClassParent()) {
        if (TRegisteredClassInfo *rec = List.Find(c))
            if (auto *hit = Lookup(rec))
                return hit;
        if (!c)
            return nullptr;
    }
}

} // namespace

// ------------------------------------------------------------------ routines

TMethodInfo *RegisterProc(TClass AClass, const QString &Name, TMethodType MethodType, const TMethodTypeData &TypeData,
                          const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType)
{
    // Here the presence of a class alone decides that the routine receives an instance, whatever
    // MethodType says.
    return FileMethod(AClass, Name,
                      NewMethod(AClass, Name, MethodType, TypeData, Params, Address, CallType, AClass != nullptr, nullptr, nullptr));
}

namespace {
const TMethodTypeData &TypeDataOf(const TTypeInfo *TypeInfo, TMethodTypeData &Storage)
{
    // FromEvent needs the event description, so a type without one is refused with an exception
    // before anything is registered.
    if (!TypeInfo || TypeInfo->Kind != tkMethod || !TypeInfo->EventType)
        throw EInvalidArgument(QStringLiteral("A routine's signature must be a method type"));
    // The data is built in the caller's variable, so the returned reference stays valid for the
    // registration call that uses it.
    Storage = TMethodTypeData::FromEvent(*TypeInfo->EventType);
    return Storage;
}
} // namespace

TMethodInfo *RegisterProc(TClass AClass, const QString &Name, TMethodType MethodType, const TTypeInfo *TypeInfo,
                          const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType)
{
    TMethodTypeData data;
    return RegisterProc(AClass, Name, MethodType, TypeDataOf(TypeInfo, data), Params, Address, CallType);
}

TMethodInfo *RegRegisterMethod(TClass AClass, const QString &Name, const TTypeInfo *TypeInfo,
                               const QList<TTypeDesc> &Params, intptr_t Address)
{
    TMethodTypeData data;
    return RegisterProc(AClass, Name, mtMethod, TypeDataOf(TypeInfo, data), Params, Address, cRegister);
}

TMethodInfo *RegisterProcedure(const QString &Name, const TMethodTypeData &TypeData, const QList<TTypeDesc> &Params,
                               intptr_t Address, TCallType CallType)
{
    // The kind is mtMethod even though there is no instance; the null class is what makes
    // RegisterProc record the routine as taking no Self.
    return RegisterProc(nullptr, Name, mtMethod, TypeData, Params, Address, CallType);
}

TMethodInfo *RegisterMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                            const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType)
{
    return RegisterProc(AClass, Name, mtMethod, TypeData, Params, Address, CallType);
}

TMethodInfo *RegisterClassMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                 const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType)
{
    return RegisterProc(AClass, Name, mtClassMethod, TypeData, Params, Address, CallType);
}

TMethodInfo *RegRegisterMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                               const QList<TTypeDesc> &Params, intptr_t Address)
{
    return RegisterProc(AClass, Name, mtMethod, TypeData, Params, Address, cRegister);
}

TMethodInfo *RegisterScriptProc(TClass AClass, const QString &Name, TScriptProc Proc)
{
    // Generic routines get the argument count and array directly, so no signature is declared: the
    // type data and the parameter list are empty.
    return RegisterProc(AClass, Name, mtScriptProc, TMethodTypeData{}, NoParams, reinterpret_cast<intptr_t>(Proc), cRegister);
}

TMethodInfo *RegisterScriptMethod(TClass AClass, const QString &Name, TScriptMethod Method)
{
    return RegisterProc(AClass, Name, mtScriptMethod, TMethodTypeData{}, NoParams, reinterpret_cast<intptr_t>(Method), cRegister);
}

TMethodInfo *RegisterThunk(TClass AClass, const QString &Name, TMethodType MethodType, const TMethodTypeData &TypeData,
                           const QList<TTypeDesc> &Params, TMethodThunk Thunk, const void *ThunkData,
                           TMethodSlotThunk SlotThunk, TMethodIntEntry IntThunk)
{
    // Unlike RegisterProc, a plain mtProc takes no instance here even when it is filed under a
    // class.
    const bool withSelf = AClass != nullptr && MethodType != mtProc;
    TMethodInfo *info = NewMethod(AClass, Name, MethodType, TypeData, Params, 0, cRegister, withSelf, Thunk, ThunkData);
    info->SlotThunk = SlotThunk;  // before the record is filed: readers take it without a lock
    info->IntThunk = IntThunk;
    return FileMethod(AClass, Name, info);
}

TMethodInfo *RegisterReservedProcEx(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                    const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType,
                                    TMethodType MethodType)
{
    return FileReserved(AClass, Name, NewMethod(AClass, Name, MethodType, TypeData, Params, Address, CallType, false, nullptr, nullptr));
}

TMethodInfo *RegisterReservedProc(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                  const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType)
{
    return RegisterReservedProcEx(AClass, Name, TypeData, Params, Address, CallType, mtProc);
}

TMethodInfo *RegisterReservedThunk(TClass AClass, const QString &Name, TMethodType MethodType,
                                   const TMethodTypeData &TypeData, const QList<TTypeDesc> &Params, TMethodThunk Thunk,
                                   const void *ThunkData)
{
    return FileReserved(AClass, Name, NewMethod(AClass, Name, MethodType, TypeData, Params, 0, cRegister, false, Thunk, ThunkData));
}

namespace {
void UnfileMethod(TRegisteredClassesList &List, TClass AClass, const QString &Name, TMethodInfo *Info)
{
    if (!Info)
        return;
    // Nothing is created here: when the class has no record, only the dispatch id and the method
    // record remain to be dealt with.
    if (TRegisteredClassInfo *rec = List.Find(AClass)) {
        // Only the record given leaves the list: another record of that name stays.
        if (rec->Methods.Find(Name) == Info) {
            rec->Methods.Remove(Name);
            RemoveProcName(Name);
        }
    }
    // Info is deleted whether or not it was found in the list, so it must still be alive.
    // UnRegisterClassInScript and DoneRegistry delete filed methods themselves; a pointer kept
    // beyond them must not be passed here.
    DispTable().Clear(Info->DispID);
    delete Info;
    Bump();
}
} // namespace

void UnregisterProc(TClass AClass, const QString &Name, TMethodInfo *Info)
{
    UnfileMethod(Data().Classes, AClass, Name, Info);
}

void UnregisterProcedure(const QString &Name, TMethodInfo *Info)
{
    UnregisterProc(nullptr, Name, Info);
}

void UnregisterReservedProc(TClass AClass, const QString &Name, TMethodInfo *Info)
{
    UnfileMethod(Data().Reserved, AClass, Name, Info);
}

namespace {
void RWThunk(const TMethodInfo &Info, TInstance, int, Variant *, Variant &Result)
{
    // Casts back to exactly the function type that RegisterRWProc was given, which is what makes
    // the call through ThunkData valid. A change to the creator's signature has to be made in both
    // places.
    auto creator = reinterpret_cast<IDispatch *(*)()>(const_cast<void *>(Info.ThunkData));
    // The creator hands over the reference it took.
    Result = Variant();
    IDispatch *disp = creator();
    Result = Variant(disp);
    if (disp)
        disp->Release();
}
const TTypeInfo *DispatchTypeInfo()
{
    // TTypeDesc keeps the bare pointer and compares by it, so there is a single description for
    // the whole process and it is never freed.
    static const TTypeInfo *t = [] {
        auto *info = new TTypeInfo;
        info->Kind = tkInterface;
        info->Name = QStringLiteral("IDispatch");
        return info;
    }();
    return t;
}
} // namespace

const TTypeInfo *TypeInfoIDispatch() { return DispatchTypeInfo(); }

TMethodInfo *RegisterRWProc(const QString &Name, IDispatch *(*Creator)())
{
    TMethodTypeData data;
    data.IsFunction = true;
    data.ResultTypeName = QStringLiteral("IDispatch");
    // The routine has no parameters, so the one type description in the list is that of its
    // result.
    return RegisterThunk(nullptr, Name, mtProc, data, {TTypeDesc(DispatchTypeInfo())}, &RWThunk,
                         reinterpret_cast<const void *>(Creator));
}

void RegisterVirtualSlot(TClass AClass, int SlotOffset, TMethodThunk Thunk, intptr_t Address)
{
    // A second registration for the same class and slot replaces the first, whereas for method and
    // property names the first one stays.
    Data().VirtualSlots[{AClass, SlotOffset}] = TSlotCode{Thunk, Address};
    Bump();
}

void RegisterDynamicSlot(TClass AClass, int DynamicIndex, TMethodThunk Thunk, intptr_t Address)
{
    Data().DynamicSlots[{AClass, DynamicIndex}] = TSlotCode{Thunk, Address};
    Bump();
}

void UnregisterSlots(TClass AClass)
{
    // Removes the entries filed under exactly this class. Slots of its ancestors and descendants
    // stay, and FindSlotCode can still reach an ancestor's entry from this class.
    for (auto *slotMap : {&Data().VirtualSlots, &Data().DynamicSlots})
        std::erase_if(*slotMap, [AClass](const auto &e) { return e.first.first == AClass; });
    Bump();
}

void UnregisterVirtualSlot(TClass AClass, int SlotOffset)
{
    Data().VirtualSlots.erase({AClass, SlotOffset});
    Bump();
}

bool FindSlotCode(TClass AClass, const TMethodInfo &Info, TMethodThunk &Thunk, intptr_t &Address)
{
    auto &slotMap = Info.IsDynamic ? Data().DynamicSlots : Data().VirtualSlots;
    // For a method of this kind Address holds the slot number and not a code address.
    const int slot = int(Info.Address);
    // Starts at the class given and goes up, so the nearest override wins. If slot 16 is
    // registered for a base class only, a descendant gets the base's code; once the descendant
    // registers slot 16 itself, its own entry is found first. The null class is not tried.
    for (TClass c = AClass; c; c = c->ClassParent()) {
        auto it = slotMap.find({c, slot});
        if (it != slotMap.end()) {
            Thunk = it->second.Thunk;
            Address = it->second.Address;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ properties and the rest

TPropertyInfo *RegisterIndexedProperty(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                                       TPropReadProc ReadProc, TPropWriteProc WriteProc)
{
    auto *p = new TPropertyInfo;
    p->ParamCount = ParamCount;
    p->ReadProc = ReadProc;
    p->WriteProc = WriteProc;
    p->Name = Name;
    p->OwnerClass = AClass;
    TRegisteredClassInfo *rec = ClassRecord(Data().Classes, AClass, true);
    if (!rec->Properties.Add(Name, p)) {
        // The first registration of a name stays.
        delete p;
        Bump();
        return nullptr;
    }
    // A class has one default property: a later registration marked as default takes the place of
    // the earlier one, which stays available by name.
    if (IsDefault)
        rec->DefaultProperty = p;
    p->DispID = DispTable().Add(TDispKind::Property, p);
    Data().PropNames.insert(Key(Name), Name);
    Bump();
    return p;
}

TPropertyInfo *RegisterProperty(TClass AClass, const QString &Name, TPropReadProc ReadProc, TPropWriteProc WriteProc)
{
    return RegisterIndexedProperty(AClass, Name, 0, false, ReadProc, WriteProc);
}

TPropertyInfo *RegisterPropertyFn(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                                  std::function<Variant(TObject *, TArgs)> Reader,
                                  std::function<void(TObject *, TArgs)> Writer)
{
    TPropertyInfo *p = RegisterIndexedProperty(AClass, Name, ParamCount, IsDefault, nullptr, nullptr);
    // When the name was already taken, both functions are dropped and the existing property keeps
    // its own accessors.
    if (p) {
        p->Reader = std::move(Reader);
        p->Writer = std::move(Writer);
    }
    return p;
}

void UnregisterProperty(TClass AClass, const QString &Name, TPropertyInfo *Info)
{
    if (!Info)
        return;
    TRegistryData &d = Data();
    if (TRegisteredClassInfo *rec = d.Classes.Find(AClass)) {
        // Info is compared by address and followed only after it has been found under this name,
        // so a pointer that is no longer filed has no effect on the property now there.
        if (rec->Properties.Find(Name) == Info) {
            rec->Properties.Remove(Name);
            // Cleared before the deletion below, or the class would keep a default property that
            // points at freed memory.
            if (rec->DefaultProperty == Info)
                rec->DefaultProperty = nullptr;
            DispTable().Clear(Info->DispID);
            delete Info;
        }
    }
    // The name stays listed while another class has a property of that name.
    bool stillNamed = false;
    for (int i = 0; i < d.Classes.Count() && !stillNamed; ++i)
        stillNamed = d.Classes.At(i)->Properties.Find(Name) != nullptr;
    if (!stillNamed)
        d.PropNames.remove(Key(Name));
    Bump();
}

void RegisterChildren(TClass AClass, TChildIndexProc IndexOfChild, TChildGetProc GetChild)
{
    // Replaces and deletes an earlier entry of the class, so pointers obtained from
    // GetChildrenInfo for it end here.
    ClassRecord(Data().Classes, AClass, true)->Children.reset(new TChildObjInfo{IndexOfChild, GetChild});
    Bump();
}

void UnregisterChildren(TClass AClass)
{
    if (TRegisteredClassInfo *rec = Data().Classes.Find(AClass))
        rec->Children.reset();
    Bump();
}

TVarInfo *RegisterVar(const QString &Name, TPropReadProc ReadProc, TPropWriteProc WriteProc)
{
    if (Data().Vars.Find(Name))
        return nullptr;
    auto *v = new TVarInfo;
    v->ReadProc = ReadProc;
    v->WriteProc = WriteProc;
    v->Name = Name;
    Data().Vars.Add(Name, v);
    v->DispID = DispTable().Add(TDispKind::Var, v);
    Bump();
    return v;
}

TVarInfo *RegisterVarFn(const QString &Name, std::function<Variant(TObject *, TArgs)> Reader,
                        std::function<void(TObject *, TArgs)> Writer)
{
    TVarInfo *v = RegisterVar(Name, nullptr, nullptr);
    // A null result means the name is taken; the functions are attached only to a newly made
    // variable.
    if (v) {
        v->Reader = std::move(Reader);
        v->Writer = std::move(Writer);
    }
    return v;
}

void UnregisterVar(const QString &Name, TVarInfo *Info)
{
    if (!Info)
        return;
    if (DispEntry(Info->DispID).Record == Info) {
        if (Data().Vars.Find(Name) == Info)
            Data().Vars.Remove(Name);
        DispTable().Clear(Info->DispID);
    }
    delete Info;
    Bump();
}

TRegisteredConstInfo *RegisterConst(const QString &Name, const Variant &Value)
{
    Bump();
    if (Data().Consts.Find(Name))
        return nullptr;
    auto *c = new TRegisteredConstInfo;
    c->Value = Value.Value();
    c->Name = Name;
    Data().Consts.Add(Name, c);
    c->DispID = DispTable().Add(TDispKind::Const, c);
    return c;
}

void UnregisterConst(const QString &Name, TRegisteredConstInfo *Info)
{
    if (!Info || DispEntry(Info->DispID).Record != Info)
        return;  // not a live record: left alone
    if (Data().Consts.Find(Name) == Info)
        Data().Consts.Remove(Name);
    DispTable().Clear(Info->DispID);
    delete Info;
    Bump();
}

void RegisterClassInScript(TClass AClass)
{
    // Called for its effect: it makes the class record when there is none. The index is of no use
    // here, and registering a class twice leaves one record.
    GetClassInfoIndex(AClass);
    Bump();
}

void RegisterClassesInScript(const QList<TClass> &Classes)
{
    for (TClass c : Classes)
        RegisterClassInScript(c);
}

void UnRegisterClassInScript(TClass AClass)
{
    TRegistryData &d = Data();
    bool found;
    const int pos = d.Classes.IndexOf(AClass, found);
    if (found) {
        TRegisteredClassInfo *rec = d.Classes.At(pos);
        // The record leaves the list and the cache before it is deleted, so no lookup can return
        // it afterwards.
        d.Classes.Erase(pos);
        d.ClearCache();
        // The name is removed only if it leads to this record; another class with the same name
        // may be the one that holds it.
        if (AClass && d.ClassNames.Find(AClass->ClassName()) == rec)
            d.ClassNames.Remove(AClass->ClassName());
        // Has to run before the deletion, since the names are read from the record and its
        // destructor does not lower the name counts.
        for (int i = 0; i < rec->Methods.Count(); ++i)
            RemoveProcName(rec->Methods.NameAt(i));
        delete rec;
    }
    // Slots are filed without a class record, so they are removed even when none was found.
    UnregisterSlots(AClass);
    Bump();
}

void UnRegisterClassesInScript(const QList<TClass> &Classes)
{
    for (TClass c : Classes)
        UnRegisterClassInScript(c);
}

TEventInfo *RegisterEvent(const TTypeInfo *TypeInfo, const QList<TTypeDesc> &Params)
{
    if (!TypeInfo || TypeInfo->Kind != tkMethod || !TypeInfo->EventType)
        throw EInvalidArgument(QStringLiteral("RegisterEvent needs the type of an event"));
    auto &slot = Data().Events[TypeInfo];
    // The event's entry is kept when the same type is registered again and only its MethodInfo is
    // replaced. Pointers to the TEventInfo stay valid, those to its earlier MethodInfo do not.
    if (!slot) {
        slot = std::make_unique<TEventInfo>();
        slot->TypeInfo = TypeInfo;
    }
    auto info = std::make_unique<TMethodInfo>();
    info->Name = TypeInfo->Name;
    info->Fill(mtMethod, TMethodTypeData::FromEvent(*TypeInfo->EventType), Params, 0, cRegister, true);
    slot->MethodInfo = std::move(info);
    Bump();
    return slot.get();
}

void UnregisterEvent(const TTypeInfo *TypeInfo)
{
    Data().Events.erase(TypeInfo);
    Bump();
}

TEventInfo *FindEventInfo(const TTypeInfo *TypeInfo)
{
    auto &events = Data().Events;
    auto it = events.find(TypeInfo);
    return it == events.end() ? nullptr : it->second.get();
}

namespace {
int AddArrayType(bool Dynamic, TTypeDesc Elem)
{
    TRegistryData &d = Data();
    std::lock_guard lock(d.ArrayLock);
    auto &list = Dynamic ? d.DynArrayTypes : d.ArrayTypes;
    const int base = Dynamic ? DynArrayInfoBase : ArrayInfoBase;
    const int last = Dynamic ? DynArrayInfoLast : ArrayInfoLast;
    // The next number is base plus the current size, so the range is checked before adding. Fixed
    // arrays run from 1000 to 32999, which leaves room for 32000 of them.
    if (base + int(list.size()) > last)
        throw EInvalidArgument(QStringLiteral("Too many array types registered"));
    list.push_back(std::make_unique<TArrayType>(TArrayType{Elem, MakeArrayConvertInfo(Dynamic, Elem)}));
    Bump();
    // The new entry is already counted, hence the minus one: the first fixed array gets 1000 + 1 -
    // 1 = 1000. Each call adds an entry, even for an element type seen before.
    return base + int(list.size()) - 1;
}
const TArrayType *FindArrayType(int Number)
{
    TRegistryData &d = Data();
    std::lock_guard lock(d.ArrayLock);
    // The upper bound is the number of entries made so far and not the end of the range. With two
    // fixed arrays, 1001 finds the second and 1002 gives null.
    if (Number >= ArrayInfoBase && Number < ArrayInfoBase + int(d.ArrayTypes.size()))
        return d.ArrayTypes[size_t(Number - ArrayInfoBase)].get();
    if (Number >= DynArrayInfoBase && Number < DynArrayInfoBase + int(d.DynArrayTypes.size()))
        return d.DynArrayTypes[size_t(Number - DynArrayInfoBase)].get();
    return nullptr;
}
} // namespace

const TTypeConvertInfo *ArrayConvertInfo(int Number)
{
    const TArrayType *t = FindArrayType(Number);
    return t ? &t->Info : nullptr;
}

int ArrayInfo(TTypeDesc ElementType) { return AddArrayType(false, ElementType); }
int DynArrayInfo(TTypeDesc ElementType) { return AddArrayType(true, ElementType); }
bool IsArrayInfo(TTypeDesc Type)
{
    // Tests the range alone, so a number not yet handed out passes too. ArrayElementType does look
    // the number up and answers an empty description for one that is unknown.
    return Type.IsNumber() && Type.AsNumber() >= ArrayInfoBase && Type.AsNumber() <= ArrayInfoLast;
}
bool IsDynArrayInfo(TTypeDesc Type)
{
    return Type.IsNumber() && Type.AsNumber() >= DynArrayInfoBase && Type.AsNumber() <= DynArrayInfoLast;
}
TTypeDesc ArrayElementType(TTypeDesc Type)
{
    const TArrayType *t = Type.IsNumber() ? FindArrayType(Type.AsNumber()) : nullptr;
    return t ? t->Element : TTypeDesc();
}

void RegisterTemplateFun(const QString &Language, TTemplateFun Builder)
{
    Data().Templates.append(qMakePair(Language, std::move(Builder)));
    Bump();
}

TTemplateFun FindTemplateFun(const QString &Language)
{
    InitRegistry();
    // The first builder registered for a language is the one returned; a later one for the same
    // language is not reached. With no match the result is an empty function, which the caller has
    // to test before calling.
    for (const auto &t : Data().Templates)
        if (t.first.compare(Language, Qt::CaseInsensitive) == 0)
            return t.second;
    return {};
}

// ------------------------------------------------------------------ queries

bool IsMethodRegistered(const QString &Name) { InitRegistry(); return Data().Procs.contains(Key(Name)); }
bool IsVarRegistered(const QString &Name) { InitRegistry(); return Data().Vars.Find(Name) != nullptr; }
bool IsConstRegistered(const QString &Name) { InitRegistry(); return Data().Consts.Find(Name) != nullptr; }
bool IsClassRegistered(const QString &Name) { InitRegistry(); return Data().ClassNames.Find(Name) != nullptr; }
bool IsPropRegistered(const QString &Name)
{
    InitRegistry();
    const QString key = Key(Name);
    // This one name counts as a property without being registered by anyone.
    return key == QLatin1String("EXCEPTIONMESSAGE") || Data().PropNames.contains(key);
}
bool IsIdentRegistered(const QString &Name)
{
    return IsMethodRegistered(Name) || IsVarRegistered(Name) || IsConstRegistered(Name) || IsClassRegistered(Name)
        || IsPropRegistered(Name);
}

bool GetRegisteredConst(const QString &Name, Variant &Value)
{
    InitRegistry();
    if (TRegisteredConstInfo *c = Data().Consts.Find(Name)) {
        Value = c->Value;
        return true;
    }
    // Cleared on failure, so a caller that ignores the result does not go on with an old value.
    Value.Clear();
    return false;
}

QStringList GetRegisteredClassesList() { InitRegistry(); return Data().ClassNames.Names(); }
QStringList GetRegisteredProcList()
{
    InitRegistry();
    QStringList out;
    for (const TProcCount &c : Data().Procs)
        out.append(c.Name);
    // The hash gives the names in no particular order; sorting makes the list stable between
    // calls.
    out.sort(Qt::CaseInsensitive);
    return out;
}
// QHash::value returns a default entry for an unknown name, so the answer is 0 and, unlike with
// the index operator, nothing is inserted.
int GetRegisteredProcCount(const QString &Name) { InitRegistry(); return Data().Procs.value(Key(Name)).Count; }
QStringList GetRegisteredConstList() { InitRegistry(); return Data().Consts.Names(); }
QStringList GetRegisteredVarList() { InitRegistry(); return Data().Vars.Names(); }
QStringList GetRegisteredPropNames() { InitRegistry(); return Data().PropNames.values(); }
TClass FindRegisteredClass(const QString &Name)
{
    InitRegistry();
    TRegisteredClassInfo *rec = Data().ClassNames.Find(Name);
    return rec ? rec->ClassRef : nullptr;
}
TRegisteredClassInfo *GetRegisteredClassInfo(int Index)
{
    // Positions follow the order of class pointers, so registering or removing a class can shift
    // the others. An index is good only until the next such change; an index out of range gives
    // null.
    return Index >= 0 && Index < Data().Classes.Count() ? Data().Classes.At(Index) : nullptr;
}
int GetRegisteredClassCount() { return Data().Classes.Count(); }
int GetClassInfoIndex(TClass AClass)
{
    ClassRecord(Data().Classes, AClass, true);
    bool found;
    return Data().Classes.IndexOf(AClass, found);
}
TRegisteredClassInfo *FindClassInfo(TClass AClass)
{
    TRegistryData &d = Data();
    // Reads the cache but neither fills it nor creates a record, so a class that was not
    // registered gives null. ClassRecordDispID goes on to create the record in that case.
    if (d.CachedInfo && d.CachedClass == AClass)
        return d.CachedInfo;
    return d.Classes.Find(AClass);
}
int32_t ClassRecordDispID(TClass AClass)
{
    if (TRegisteredClassInfo *rec = FindClassInfo(AClass))
        return rec->DispID;
    return ClassRecord(Data().Classes, AClass, true)->DispID;
}
TRegisteredClassInfo *FindReservedClassInfo(TClass AClass) { return Data().Reserved.Find(AClass); }

TMethodInfo *GetMethodInfo(TClass AClass, const QString &Name)
{
    InitRegistry();
    // Through the null class at the end of the chain, a name that no ancestor has can still give a
    // plain routine. A null AClass looks among those alone.
    return ChainLookup(Data().Classes, AClass, [&](TRegisteredClassInfo *r) { return r->Methods.Find(Name); });
}
TMethodInfo *GetReservedMethodInfo(TClass AClass, const QString &Name)
{
    if (!AClass)
        return nullptr;
    // Stops before the null class, unlike GetMethodInfo: a reserved routine filed without a class
    // is not an answer for some other class.
    for (TClass c = AClass; c; c = c->ClassParent())
        if (TRegisteredClassInfo *r = Data().Reserved.Find(c))
            if (TMethodInfo *m = r->Methods.Find(Name))
                return m;
    return nullptr;
}
TPropertyInfo *GetPropertyInfo(TClass AClass, const QString &Name)
{
    return ChainLookup(Data().Classes, AClass, [&](TRegisteredClassInfo *r) { return r->Properties.Find(Name); });
}
TChildObjInfo *GetChildrenInfo(TClass AClass)
{
    // The nearest class that has child access registered wins; records on the way that lack it are
    // passed over.
    for (TClass c = AClass; c; c = c->ClassParent())
        if (TRegisteredClassInfo *r = Data().Classes.Find(c))
            if (r->Children)
                return r->Children.get();
    return nullptr;
}
TRegisteredConstInfo *FindConstInfo(const QString &Name) { InitRegistry(); return Data().Consts.Find(Name); }
TVarInfo *FindVarInfo(const QString &Name) { InitRegistry(); return Data().Vars.Find(Name); }

TRegistryCensus RegistryCensus()
{
    InitRegistry();
    TRegistryData &d = Data();
    TRegistryCensus c;
    for (TRegisteredClassesList *list : {&d.Classes, &d.Reserved})
        for (int i = 0; i < list->Count(); ++i) {
            const TRegisteredClassInfo *rec = list->At(i);
            // The comparison adds 1 for the main list and 0 for the reserved one, while methods,
            // properties and children are summed over both.
            c.ClassRecords += list == &d.Classes;
            c.Methods += rec->Methods.Count();
            c.Properties += rec->Properties.Count();
            c.Children += rec->Children ? 1 : 0;
        }
    c.ClassNames = d.ClassNames.Count();
    c.Consts = d.Consts.Count();
    c.Vars = d.Vars.Count();
    c.Events = int(d.Events.size());
    c.ProcNames = int(d.Procs.size());
    c.PropNames = int(d.PropNames.size());
    c.Slots = int(d.VirtualSlots.size() + d.DynamicSlots.size());
    return c;
}

QString TRegistryCensus::Describe() const
{
    // Each arg call fills the lowest numbered marker still left, so the calls must stay in the
    // order of the numbers in the text.
    return QStringLiteral("classes %1 (named %2), methods %3, properties %4, children %5, consts %6, vars %7, "
                          "events %8, routine names %9, property names %10, slots %11")
        .arg(ClassRecords).arg(ClassNames).arg(Methods).arg(Properties).arg(Children).arg(Consts).arg(Vars)
        .arg(Events).arg(ProcNames).arg(PropNames).arg(Slots);
}

uint32_t RegistrationCounter() { return gCounter.load(std::memory_order_acquire); }

// ------------------------------------------------------------------ dispatch ids

TDispEntry DispEntry(int32_t DispID) { return DispTable().Get(DispID); }

int32_t PublishedDispID(const TPropInfo *Prop)
{
    static std::mutex lock;
    static QHash<const TPropInfo *, int32_t> ids;
    // Held across both the test and the addition, so two threads asking for the same property get
    // one id and not two.
    std::lock_guard guard(lock);
    int32_t &id = ids[Prop];
    // The index operator creates a missing entry as 0, which here means that no id has been given
    // yet. Once made, the id is kept for later calls; DoneRegistry does not drop it.
    if (!id)
        id = DispTable().Add(TDispKind::Published, Prop);
    return id;
}

// ------------------------------------------------------------------ start and end

void RegisterEngineGlobals();  // EngineGlobals.cpp

namespace {
// Recursive because registration code run by InitRegistry may call a query, which enters
// InitRegistry again on the same thread.
std::recursive_mutex gInitLock;
bool gInitDone = false;
std::atomic<bool> gReady{false};
} // namespace

void InitRegistry()
{
    // The quick way out once everything is registered. The acquire load pairs with the release
    // store at the end, so a thread that sees true also sees the finished registrations.
    if (gReady.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(gInitLock);
    if (gInitDone)
        return;
    // Set before the registrations so that a nested call from this thread returns at once and does
    // not start over. Other threads still find gReady false and wait at the lock until the work is
    // complete.
    gInitDone = true;
    // Wrappers of objects that are not components learn of their end this way.
    SetPersistentFreeHook([](TPersistent *Obj) { NotifyObjectFreed(Obj); });
    RegisterEngineGlobals();
    gReady.store(true, std::memory_order_release);
}

void DoneRegistry()
{
    std::lock_guard lock(gInitLock);
    // Lowered first, so that a query starting now goes to the lock and waits for the teardown to
    // end.
    gReady.store(false, std::memory_order_release);
    TRegistryData &d = Data();
    d.ClearCache();
    d.Classes.Clear();
    d.Reserved.Clear();
    // Holds only pointers to records that Classes.Clear has just deleted, so emptying it is
    // enough.
    d.ClassNames = {};
    // A name list does not delete its items, so constants, and variables below, are freed one by
    // one with their dispatch ids before the lists are emptied.
    for (int i = 0; i < d.Consts.Count(); ++i) {
        DispTable().Clear(d.Consts.At(i)->DispID);
        delete d.Consts.At(i);
    }
    d.Consts = {};
    for (int i = 0; i < d.Vars.Count(); ++i) {
        DispTable().Clear(d.Vars.At(i)->DispID);
        delete d.Vars.At(i);
    }
    d.Vars = {};
    d.Procs.clear();
    d.PropNames.clear();
    d.Events.clear();
    d.Templates.clear();
    d.VirtualSlots.clear();
    d.DynamicSlots.clear();
    // Lets the next InitRegistry register everything afresh. The array types were not cleared
    // above, so numbers from ArrayInfo and DynArrayInfo keep their meaning across such a restart.
    gInitDone = false;
    Bump();
}

} // namespace vel
