#pragma once
// The process-wide registry of script-visible names: global routines, methods,
// class methods and constructors, registered (callback) properties, indexed and
// default properties, named children, global variables, constants, event types
// and the classes scripts may name. Bindings register from their package's
// initialization and unregister in its finalization, in reverse order.
//
// The registry holds descriptions only; it never owns the routines or objects
// it describes. Names compare without regard to case; the first registration
// of a name wins.
#include "engine/registry/MethodInfo.h"
#include "platform/com/Dispatch.h"
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace vel {


struct TPropertyInfo {
    int ParamCount = 0;  // index arguments; 0 for a plain property
    TPropReadProc ReadProc = nullptr;
    TPropWriteProc WriteProc = nullptr;
    QString Name;
    TClass OwnerClass = nullptr;
    int32_t DispID = 0;
    // Typed property accessors of our own bindings (see NativeThunks.h).
    std::function<Variant(TObject *, TArgs)> Reader;
    std::function<void(TObject *, TArgs)> Writer;

    bool CanRead() const { return ReadProc || Reader; }
    bool CanWrite() const { return WriteProc || Writer; }
    Variant Read(TObject *Instance, TArgs Args) const { return ReadProc ? ReadProc(Instance, Args) : Reader(Instance, Args); }
    void Write(TObject *Instance, TArgs Args) const { WriteProc ? WriteProc(Instance, Args) : Writer(Instance, Args); }
};

struct TVarInfo {
    TPropReadProc ReadProc = nullptr;
    TPropWriteProc WriteProc = nullptr;
    QString Name;
    int32_t DispID = 0;
    std::function<Variant(TObject *, TArgs)> Reader;
    std::function<void(TObject *, TArgs)> Writer;

    bool CanWrite() const { return WriteProc || Writer; }
    Variant Read(TObject *Instance, TArgs Args) const
    {
        if (ReadProc)
            return ReadProc(Instance, Args);
        return Reader ? Reader(Instance, Args) : Variant();
    }
    void Write(TObject *Instance, TArgs Args) const { WriteProc ? WriteProc(Instance, Args) : Writer(Instance, Args); }
};

struct TRegisteredConstInfo {
    Variant Value;
    QString Name;
    int32_t DispID = 0;
};

struct TChildObjInfo {
    TChildIndexProc IndexOfChild = nullptr;
    TChildGetProc GetChild = nullptr;
};

// A case-insensitive sorted name list; the first entry of a name stays.
template <typename T> class TNameList {
public:
    // False (and nothing changes) when the name is present.
    bool Add(const QString &Name, T *Item);
    T *Find(const QString &Name) const;
    bool Remove(const QString &Name);
    int Count() const { return int(FItems.size()); }
    const QString &NameAt(int i) const { return FItems[i].first; }
    T *At(int i) const { return FItems[i].second; }
    QStringList Names() const;

private:
    int Position(const QString &Name, bool &Found) const;
    QList<QPair<QString, T *>> FItems;
};

class TRegisteredClassInfo {
public:
    explicit TRegisteredClassInfo(TClass Cls) : ClassRef(Cls) {}
    ~TRegisteredClassInfo();
    TRegisteredClassInfo(const TRegisteredClassInfo &) = delete;
    TRegisteredClassInfo &operator=(const TRegisteredClassInfo &) = delete;

    TClass ClassRef;  // nullptr for the global routines
    TNameList<TMethodInfo> Methods;
    TNameList<TPropertyInfo> Properties;
    TPropertyInfo *DefaultProperty = nullptr;
    std::unique_ptr<TChildObjInfo> Children;
    int32_t DispID = 0;  // the class as a script value (a class name used in a script)
};

struct TEventInfo {
    const TTypeInfo *TypeInfo = nullptr;  // the method-pointer type
    std::unique_ptr<TMethodInfo> MethodInfo;
};

// A named item the script component adds to every runner. Dispatch is held
// without a reference of its own; the runners that receive it take theirs.
struct TItemInfo {
    QString Name;
    IDispatch *Dispatch = nullptr;
    bool GlobalMembers = false;
};

// The empty parameter type list.
inline const QList<TTypeDesc> NoParams{};

// ---- routines ----
TMethodInfo *RegisterProc(TClass AClass, const QString &Name, TMethodType MethodType, const TMethodTypeData &TypeData,
                          const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType);
// The same with the signature given as an event-style method type (a VEL_EVENT's
// TypeInfo, kind tkMethod): its parameters' flags, names and type names.
TMethodInfo *RegisterProc(TClass AClass, const QString &Name, TMethodType MethodType, const TTypeInfo *TypeInfo,
                          const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType);
TMethodInfo *RegRegisterMethod(TClass AClass, const QString &Name, const TTypeInfo *TypeInfo,
                               const QList<TTypeDesc> &Params, intptr_t Address);
TMethodInfo *RegisterProcedure(const QString &Name, const TMethodTypeData &TypeData, const QList<TTypeDesc> &Params,
                               intptr_t Address, TCallType CallType);
TMethodInfo *RegisterMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                            const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType);
TMethodInfo *RegisterClassMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                 const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType);
TMethodInfo *RegRegisterMethod(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                               const QList<TTypeDesc> &Params, intptr_t Address);
// A routine with the generic signature.
TMethodInfo *RegisterScriptProc(TClass AClass, const QString &Name, TScriptProc Proc);
TMethodInfo *RegisterScriptMethod(TClass AClass, const QString &Name, TScriptMethod Method);
// Typed entry (NativeThunks.h builds these): the record is filled from TypeData
// and Params as usual and calls Thunk instead of a native address.
TMethodInfo *RegisterThunk(TClass AClass, const QString &Name, TMethodType MethodType, const TMethodTypeData &TypeData,
                           const QList<TTypeDesc> &Params, TMethodThunk Thunk, const void *ThunkData = nullptr,
                           TMethodSlotThunk SlotThunk = nullptr, TMethodIntEntry IntThunk = {});
// Routines reserved to a runner class: visible only through a wrapper bound to a
// runner of that class or a descendant.
TMethodInfo *RegisterReservedProcEx(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                    const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType,
                                    TMethodType MethodType);
TMethodInfo *RegisterReservedProc(TClass AClass, const QString &Name, const TMethodTypeData &TypeData,
                                  const QList<TTypeDesc> &Params, intptr_t Address, TCallType CallType);
TMethodInfo *RegisterReservedThunk(TClass AClass, const QString &Name, TMethodType MethodType,
                                   const TMethodTypeData &TypeData, const QList<TTypeDesc> &Params,
                                   TMethodThunk Thunk, const void *ThunkData = nullptr);
// Removes Info (only Info: another record of the same name stays) and destroys it.
void UnregisterProc(TClass AClass, const QString &Name, TMethodInfo *Info);
void UnregisterProcedure(const QString &Name, TMethodInfo *Info);
void UnregisterReservedProc(TClass AClass, const QString &Name, TMethodInfo *Info);
// A record type's name as a global function returning a new record wrapper.
TMethodInfo *RegisterRWProc(const QString &Name, IDispatch *(*Creator)());

// Virtual and dynamic methods: a method registered with a slot selector reaches
// the code each class files for that slot (the nearest class up the instance's chain).
void RegisterVirtualSlot(TClass AClass, int SlotOffset, TMethodThunk Thunk, intptr_t Address = 0);
void RegisterDynamicSlot(TClass AClass, int DynamicIndex, TMethodThunk Thunk, intptr_t Address = 0);
void UnregisterSlots(TClass AClass);
void UnregisterVirtualSlot(TClass AClass, int SlotOffset);

// ---- properties, children, variables, constants, classes, events ----
TPropertyInfo *RegisterIndexedProperty(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                                       TPropReadProc ReadProc, TPropWriteProc WriteProc);
TPropertyInfo *RegisterProperty(TClass AClass, const QString &Name, TPropReadProc ReadProc, TPropWriteProc WriteProc);
// The same with typed accessors (closures); see NativeThunks.h.
TPropertyInfo *RegisterPropertyFn(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                                  std::function<Variant(TObject *, TArgs)> Reader,
                                  std::function<void(TObject *, TArgs)> Writer);
// Removes Info (only Info: another class's or an earlier record of the name stays) and destroys it.
void UnregisterProperty(TClass AClass, const QString &Name, TPropertyInfo *Info);
void RegisterChildren(TClass AClass, TChildIndexProc IndexOfChild, TChildGetProc GetChild);
void UnregisterChildren(TClass AClass);
TVarInfo *RegisterVar(const QString &Name, TPropReadProc ReadProc, TPropWriteProc WriteProc);
TVarInfo *RegisterVarFn(const QString &Name, std::function<Variant(TObject *, TArgs)> Reader,
                        std::function<void(TObject *, TArgs)> Writer);
void UnregisterVar(const QString &Name, TVarInfo *Info);
TRegisteredConstInfo *RegisterConst(const QString &Name, const Variant &Value);
void UnregisterConst(const QString &Name, TRegisteredConstInfo *Info);
void RegisterClassInScript(TClass AClass);
void RegisterClassesInScript(const QList<TClass> &Classes);
void UnRegisterClassInScript(TClass AClass);
void UnRegisterClassesInScript(const QList<TClass> &Classes);
// Makes an event type known (again: replaces its description). Params are the
// parameters' type descriptions in order (and the result's for a function).
TEventInfo *RegisterEvent(const TTypeInfo *TypeInfo, const QList<TTypeDesc> &Params);
TEventInfo *FindEventInfo(const TTypeInfo *TypeInfo);
// Forgets an event type's description (nothing when there is none).
void UnregisterEvent(const TTypeInfo *TypeInfo);
int ArrayInfo(TTypeDesc ElementType);
int DynArrayInfo(TTypeDesc ElementType);
bool IsArrayInfo(TTypeDesc Type);
bool IsDynArrayInfo(TTypeDesc Type);
TTypeDesc ArrayElementType(TTypeDesc Type);  // of an ArrayInfo or DynArrayInfo number
// Per-language builder of an expression-evaluation script.
using TTemplateFun = std::function<QString(const QString &Expression)>;
void RegisterTemplateFun(const QString &Language, TTemplateFun Builder);
TTemplateFun FindTemplateFun(const QString &Language);  // the first one registered

// ---- queries ----
bool IsMethodRegistered(const QString &Name);
bool IsVarRegistered(const QString &Name);
bool IsConstRegistered(const QString &Name);
bool IsClassRegistered(const QString &Name);
bool IsPropRegistered(const QString &Name);
bool IsIdentRegistered(const QString &Name);
bool GetRegisteredConst(const QString &Name, Variant &Value);
QStringList GetRegisteredClassesList();
QStringList GetRegisteredProcList();
int GetRegisteredProcCount(const QString &Name);  // registrations of a routine name
QStringList GetRegisteredConstList();
QStringList GetRegisteredVarList();
QStringList GetRegisteredPropNames();
TClass FindRegisteredClass(const QString &Name);
TRegisteredClassInfo *GetRegisteredClassInfo(int Index);
int GetRegisteredClassCount();
// Position of AClass's record, creating it when missing.
int GetClassInfoIndex(TClass AClass);
TRegisteredClassInfo *FindClassInfo(TClass AClass);          // nullptr when the class has no record
// The dispatch id of a class as a script value (its record is made when missing).
int32_t ClassRecordDispID(TClass AClass);
TRegisteredClassInfo *FindReservedClassInfo(TClass AClass);
// Class-chain lookups: AClass, its parents, then the global routines.
TMethodInfo *GetMethodInfo(TClass AClass, const QString &Name);
TMethodInfo *GetReservedMethodInfo(TClass AClass, const QString &Name);
TPropertyInfo *GetPropertyInfo(TClass AClass, const QString &Name);
TChildObjInfo *GetChildrenInfo(TClass AClass);  // the first class up the chain with children
TRegisteredConstInfo *FindConstInfo(const QString &Name);
TVarInfo *FindVarInfo(const QString &Name);
// Code of a virtual or dynamic selector for an instance's class; false when no class has it.
bool FindSlotCode(TClass AClass, const TMethodInfo &Info, TMethodThunk &Thunk, intptr_t &Address);

// How much the registry holds, for checks that a unit leaves nothing behind.
struct TRegistryCensus {
    int ClassRecords = 0;   // class records, the global routines' record included
    int ClassNames = 0;     // classes scripts may name
    int Methods = 0;        // routine records of every class record, reserved ones included
    int Properties = 0;
    int Children = 0;
    int Consts = 0;
    int Vars = 0;
    int Events = 0;
    int ProcNames = 0;
    int PropNames = 0;
    int Slots = 0;          // virtual and dynamic slot code
    bool operator==(const TRegistryCensus &) const = default;
    QString Describe() const;
};
TRegistryCensus RegistryCensus();

// The registration counter: raised by every registration and unregistration
// (process-wide, so a cached dispatch id never outlives an unregistration).
uint32_t RegistrationCounter();

// ---- dispatch ids ----
// Ids handed to scripts name registry records through a handle table (never
// addresses); an unregistered record's id answers nothing.
enum class TDispKind : quint8 { None, Class, Method, Property, Var, Const, Published };
struct TDispEntry {
    TDispKind Kind = TDispKind::None;
    const void *Record = nullptr;
};
inline constexpr int32_t FirstRecordDispID = 0x10000;
TDispEntry DispEntry(int32_t DispID);
// The id of a published property record (made on first use; published records live forever).
int32_t PublishedDispID(const TPropInfo *Prop);

// ---- engine start and end ----
// Creates the lists and registers the engine's own globals (LoadLibrary,
// FreeLibrary, InSet, MkSet, Chr, CreateObject, the children of components).
// Runs once however often it is called; every registering routine calls it.
void InitRegistry();
// Destroys every registration (the engine's finalization).
void DoneRegistry();

} // namespace vel
