// TBindingUnit: what a binding unit registers, remembered so that its finalization removes exactly
// those records.
#include "engine/registry/BindingUnit.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/TypInfo.h"
#include <QHash>
#include <QSet>

namespace vel {

namespace {

// Which classes the binding units file things under, and which of their
// records a unit brought into being (those go when the last unit lets go).
struct TClassClaims {
    // The number of units holding a class, not of registrations, since a unit claims a class once.
    // The entry goes when the number reaches zero.
    QHash<TClass, int> Count;
    // Classes that had no record when the first unit claimed them. A class registered by other
    // means is not entered, so units leave its record alone.
    QSet<TClass> MadeByUnits;
};
TClassClaims &Claims()
{
    // Allocated once and never deleted, so a unit finalized during static destruction still finds
    // it.
    static TClassClaims *c = new TClassClaims;
    return *c;
}

// A children hook counts as content, just like a method or property.
bool RecordIsEmpty(const TRegisteredClassInfo *Rec)
{
    return Rec->Methods.Count() == 0 && Rec->Properties.Count() == 0 && !Rec->Children;
}

void ReleaseClaim(TClass Cls)
{
    TClassClaims &c = Claims();
    auto it = c.Count.find(Cls);
    // The decrement happens inside the test: with two holders the count goes from 2 to 1 and the
    // function returns.
    if (it == c.Count.end() || --*it > 0)
        return;
    c.Count.erase(it);
    if (!c.MadeByUnits.remove(Cls))
        return;
    // A record that still has members filed past the units stays. Its mark is already gone, so a
    // later claim treats it as one that existed before.
    if (const TRegisteredClassInfo *rec = FindClassInfo(Cls); rec && RecordIsEmpty(rec))
        UnRegisterClassInScript(Cls);
}

} // namespace

void TBindingUnit::Initialize(const std::function<void(TBindingUnit &)> &Body)
{
    // The first call takes the count from 0 to 1 and goes on; later ones just raise it, and each
    // needs its own Finalize.
    if (FInitCount++ > 0)
        return;
    try {
        Body(*this);
    } catch (...) {
        // A unit half registered is no unit: take back what it did.
        FInitCount = 1;
        // With the count at 1 this call drops it to 0 and undoes what Body managed to register, so
        // Initialize can be tried again.
        Finalize();
        throw;
    }
}

void TBindingUnit::Finalize()
{
    // A call too many is ignored; with two users, the first call takes the count from 2 to 1 and
    // removes nothing.
    if (FInitCount == 0 || --FInitCount > 0)
        return;
    while (!FUndo.empty()) {
        std::function<void()> undo = std::move(FUndo.back());
        // The entry leaves the list before it runs, so an undo that throws is not run a second
        // time.
        FUndo.pop_back();
        undo();
    }
    // Claims go after the undo steps because ReleaseClaim removes a class record just when it is
    // empty. The other way round, the methods still filed would keep it alive.
    for (auto it = FClaims.crbegin(); it != FClaims.crend(); ++it)
        ReleaseClaim(*it);
    FClaims.clear();
}

void TBindingUnit::Claim(TClass AClass)
{
    if (!AClass || FClaims.contains(AClass))
        return;
    TClassClaims &c = Claims();
    int &n = c.Count[AClass];
    // Must run before the class is registered: FindClassInfo would otherwise see the new record
    // and take it for an old one. The increment comes first in the test, so the first claimant
    // alone decides.
    if (n++ == 0 && !FindClassInfo(AClass))
        c.MadeByUnits.insert(AClass);
    FClaims.append(AClass);
}

void TBindingUnit::Classes(std::initializer_list<TClass> List)
{
    for (TClass cls : List) {
        Claim(cls);
        // This needs no undo step of its own, because the claim taken above decides when the class
        // record goes.
        RegisterClassInScript(cls);
        EnumConstsOf(cls);
    }
}

// A script sets a bound property or an event's var parameter by the names its type's values
// have (Action := caFree in an OnClose handler): the names of every enumeration (and of the
// elements of every set) that the class's published properties and events use are constants.
void TBindingUnit::EnumConstsOf(TClass AClass)
{
    const auto add = [this](const TTypeInfo *Type) {
        // A set is replaced by its element type, whose names are the ones a script writes.
        if (Type && Type->Kind == tkSet)
            Type = Type->CompType;
        if (!Type || Type->Kind != tkEnumeration || Type == TypeInfoBoolean())
            return;
        // A name that is already registered keeps its value and its owner; this unit records no
        // undo for it. Values count up from MinValue: with a minimum of 0, the third name gets 2.
        for (int i = 0; i < Type->EnumNames.size(); ++i)
            if (!IsConstRegistered(Type->EnumNames[i]))
                Const(Type->EnumNames[i], Variant(int(Type->MinValue + i)));
    };
    for (const TPropInfo *prop : GetPropList(AClass)) {
        add(prop->PropType);
        // The event type itself is no enumeration and add skips it, so the parameters of the event
        // are looked at one by one.
        if (prop->PropType && prop->PropType->Kind == tkMethod && prop->PropType->EventType)
            for (const TEventParamInfo &param : prop->PropType->EventType->Params)
                add(param.Type);
    }
}

TMethodInfo *TBindingUnit::Mark(TMethodInfo *Info, quint8 Flags)
{
    if (Info && (Flags & bfStdCall))
        Info->CallType = cStdCall;
    return Info;
}

void TBindingUnit::FileSlot(TClass AClass, TMethodInfo *Info, TMethodThunk Code)
{
    // Slots are numbered process-wide, so two methods never share one.
    static std::atomic<int> nextSlot{0x4000};
    // fetch_add returns the old value, so slots run 0x4000, 0x4004, 0x4008.
    const int slot = nextSlot.fetch_add(4);
    Info->IsVirtual = true;
    Info->Address = slot;
    RegisterVirtualSlot(AClass, slot, Code);
    // Method files its record before the slot, so on the way back the slot is removed first and
    // the record after it.
    Undo([AClass, slot] { UnregisterVirtualSlot(AClass, slot); });
}

TMethodInfo *TBindingUnit::KeepMethod(TClass AClass, const QString &Name, TMethodInfo *Info)
{
    Claim(AClass);
    // A null Info means nothing was registered and leaves nothing to undo. The undo passes the
    // record along with the name, so it can tell this registration from another under the same
    // name.
    if (Info)
        Undo([AClass, Name, Info] { UnregisterProc(AClass, Name, Info); });
    return Info;
}

TMethodInfo *TBindingUnit::ComponentConstructor(TClass AClass)
{
    // The registration in the next statement is an argument and runs before the Claim inside
    // KeepMethod, so the class has to be claimed here.
    Claim(AClass);
    return KeepMethod(AClass, QStringLiteral("Create"), RegisterComponentConstructor(AClass));
}

TMethodInfo *TBindingUnit::ScriptProc(const QString &Name, TScriptProc P, TClass AClass)
{
    // For a global routine AClass is null, which Claim ignores.
    Claim(AClass);
    return KeepMethod(AClass, Name, RegisterScriptProc(AClass, Name, P));
}

TMethodInfo *TBindingUnit::ScriptMethod(TClass AClass, const QString &Name, TScriptMethod M)
{
    Claim(AClass);
    return KeepMethod(AClass, Name, RegisterScriptMethod(AClass, Name, M));
}

TPropertyInfo *TBindingUnit::PropertyFn(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                                        std::function<Variant(TObject *, TArgs)> Reader,
                                        std::function<void(TObject *, TArgs)> Writer)
{
    Claim(AClass);
    return KeepProperty(AClass, Name, RegisterPropertyFn(AClass, Name, ParamCount, IsDefault, std::move(Reader), std::move(Writer)));
}

TPropertyInfo *TBindingUnit::KeepProperty(TClass AClass, const QString &Name, TPropertyInfo *Info)
{
    Claim(AClass);
    if (Info)
        Undo([AClass, Name, Info] { UnregisterProperty(AClass, Name, Info); });
    return Info;
}

void TBindingUnit::Children(TClass AClass, TChildIndexProc IndexOfChild, TChildGetProc GetChild)
{
    Claim(AClass);
    RegisterChildren(AClass, IndexOfChild, GetChild);
    // The hook is removed by class alone, without a record to compare.
    Undo([AClass] { UnregisterChildren(AClass); });
}

TVarInfo *TBindingUnit::VarFn(const QString &Name, std::function<Variant(TObject *, TArgs)> Reader,
                              std::function<void(TObject *, TArgs)> Writer)
{
    return KeepVar(Name, RegisterVarFn(Name, std::move(Reader), std::move(Writer)));
}

TVarInfo *TBindingUnit::KeepVar(const QString &Name, TVarInfo *Info)
{
    if (Info)
        Undo([Name, Info] { UnregisterVar(Name, Info); });
    return Info;
}

TRegisteredConstInfo *TBindingUnit::Const(const QString &Name, const Variant &Value)
{
    TRegisteredConstInfo *info = RegisterConst(Name, Value);
    // The name is captured by value because the undo runs long after the caller's string may be
    // gone.
    if (info)
        Undo([Name, info] { UnregisterConst(Name, info); });
    return info;
}

void TBindingUnit::Consts(std::initializer_list<TConstEntry> List)
{
    for (const TConstEntry &e : List)
        Const(QString::fromUtf8(e.Name), e.Value);
}

void TBindingUnit::TypeConsts(const TTypeInfo *Type)
{
    // Enumerations keep their names in EnumNames and other types in Idents. Unlike EnumConstsOf,
    // this does not look whether a name is taken, and Type must not be null.
    if (Type->Kind == tkEnumeration) {
        for (int i = 0; i < Type->EnumNames.size(); ++i)
            Const(Type->EnumNames[i], Variant(int(Type->MinValue + i)));
        return;
    }
    for (const TIntegerIdent &ident : Type->Idents)
        Const(ident.Name, Variant(int(ident.Value)));
}

TEventInfo *TBindingUnit::KeepEvent(TEventInfo *Info)
{
    if (Info) {
        // The undo keeps the type and not the record, since events are unregistered by type.
        const TTypeInfo *type = Info->TypeInfo;
        Undo([type] { UnregisterEvent(type); });
    }
    return Info;
}

void TBindingUnit::RecordConversion(const TTypeInfo *Type, int Size, void (*FromNative)(const void *, Variant &, int),
                                    void (*VarToNative)(void *, const Variant &))
{
    RegisterRecordConvertInfo(Type, Size, FromNative, VarToNative);
    Undo([Type] { UnregisterRecordConvertInfo(Type); });
}

TDCRecordWrapper *RecordWrapperOfVariant(const Variant &V)
{
    ComPtr<IDispatch> d = VarToInterface(V);
    if (!d)
        return nullptr;
    ComPtr<IDCRecordWrapper> rw = d.As<IDCRecordWrapper>();
    // The result is borrowed: the local references are released on return, so the pointer is good
    // just as long as V or another owner keeps the object alive.
    auto *w = rw ? dynamic_cast<TDCRecordWrapper *>(rw.Get()) : nullptr;
    if (!w)
        throw EInvalidCast(QStringLiteral("Interface not supported: the value is not a record"));
    return w;
}

} // namespace vel
