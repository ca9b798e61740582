#pragma once
// The one shape of a binding unit: everything a unit makes known to scripts
// goes through a TBindingUnit, which keeps what each registration returned and,
// at the unit's finalization, removes exactly those records again, newest
// first. A class record the unit's registrations brought into being goes too
// once no unit files anything under it any more.
//
//   TBindingUnit &Unit() { static TBindingUnit u("Classes_imp"); return u; }
//   void RegisterClassesImp()
//   {
//       Unit().Initialize([](TBindingUnit &u) {
//           const TClass cls = TStringList::StaticClass();
//           u.Classes({cls});
//           u.Method<&TStringList::Add>(cls, "Add");
//           u.IndexedProperty<&TStringList::Get, &TStringList::Put>(cls, "Strings", true);   // default
//           u.Property<&TStringList::Count>(cls, "Count");                                   // read-only
//           u.Const("dupError", 2);
//           u.Event<TNotifyEvent>();
//       });
//   }
//   void UnregisterClassesImp() { Unit().Finalize(); }
#include "engine/registry/NativeThunks.h"
#include "engine/registry/RecordWrapper.h"
#include <functional>
#include <initializer_list>

namespace vel {

namespace thunk {
// F(C *Self, args...): a method written as a free function.
template <auto F> void SelfFnThunk(const TMethodInfo &Info, TInstance Self, int, Variant *Args, Variant &Result)
{
    using Sig = typename Free<decltype(F)>::Sig;
    [&]<typename R, typename C, typename... A>(R (*)(C *, A...)) {
        auto *obj = Self.Object ? dynamic_cast<C *>(Self.Object) : nullptr;
        if (!obj)
            RaiseWrongSelf(Info, Self.Object);
        Signature<R(A...)>::Call([&](auto &&...a) -> decltype(auto) { return F(obj, std::forward<decltype(a)>(a)...); },
                                 Info, Args, Result);
    }(static_cast<Sig *>(nullptr));
}
template <auto F> using SelfFnSig = Signature<typename DropFirst<typename Free<decltype(F)>::Sig>::Type>;
} // namespace thunk

// How a method is filed. bfVirtual: by a virtual slot, whose code this class
// gives (a descendant, a run-time class too, may file its own code for the slot);
// bfStdCall: the record says the routine has the stdcall convention.
enum TBindFlag : quint8 { bfNone = 0, bfVirtual = 1, bfStdCall = 2 };

class TBindingUnit {
public:
    explicit TBindingUnit(const QString &UnitName) : FName(UnitName) {}
    // A unit that knows its registrations: Initialize() runs them.
    TBindingUnit(const QString &UnitName, std::function<void(TBindingUnit &)> Body) : FName(UnitName), FBody(std::move(Body)) {}
    TBindingUnit(const TBindingUnit &) = delete;
    TBindingUnit &operator=(const TBindingUnit &) = delete;

    const QString &Name() const { return FName; }
    bool Initialized() const { return FInitCount > 0; }
    // Records this unit holds now.
    int RecordCount() const { return int(FUndo.size()); }

    // Runs Body the first time; later calls only count. Body registers through the unit.
    void Initialize(const std::function<void(TBindingUnit &)> &Body);
    void Initialize() { Initialize(FBody); }
    // At the last matching call: every registration of the unit is removed, newest first.
    void Finalize();

    // ---- classes ----
    void Classes(std::initializer_list<TClass> List);

    // ---- routines ----
    // A member function (a C++ virtual member reaches C++ overrides either way).
    template <auto M> TMethodInfo *Method(TClass AClass, const QString &Name, quint8 Flags = bfNone)
    {
        Claim(AClass);
        TMethodInfo *info = KeepMethod(AClass, Name, Mark(RegisterNativeMethod<M>(AClass, Name), Flags));
        if (info && (Flags & bfVirtual))
            FileSlot(AClass, info, &thunk::MethodThunk<M>);
        return info;
    }
    // F(C *Self, ...): a method written as a free function (default arguments, conversions).
    template <auto F> TMethodInfo *MethodFn(TClass AClass, const QString &Name)
    {
        Claim(AClass);
        using Sig = thunk::SelfFnSig<F>;
        return KeepMethod(AClass, Name,
                          RegisterThunk(AClass, Name, mtMethod, Sig::TypeData(), Sig::Types(), &thunk::SelfFnThunk<F>));
    }
    // F(args...) returning the new object, filed as AClass's constructor Name.
    template <auto F> TMethodInfo *ConstructorFn(TClass AClass, const QString &Name = QStringLiteral("Create"))
    {
        Claim(AClass);
        using Sig = thunk::Signature<typename thunk::Free<decltype(F)>::Sig>;
        return KeepMethod(AClass, Name,
                          RegisterThunk(AClass, Name, mtConstructor, Sig::TypeData(), Sig::Types(), &thunk::ProcThunk<F>));
    }
    // F(TClass Self, ...).
    template <auto F> TMethodInfo *ClassMethod(TClass AClass, const QString &Name)
    {
        Claim(AClass);
        return KeepMethod(AClass, Name, RegisterNativeClassMethod<F>(AClass, Name));
    }
    // "new C(A...)" as Name (usually "Create").
    template <typename C, typename... A> TMethodInfo *Constructor(TClass AClass, const QString &Name = QStringLiteral("Create"))
    {
        Claim(AClass);
        return KeepMethod(AClass, Name, RegisterNativeConstructor<C, A...>(AClass, Name));
    }
    // "Create(AOwner)" made by the class the script named.
    TMethodInfo *ComponentConstructor(TClass AClass);
    // A global routine (or one filed under AClass without Self).
    template <auto F> TMethodInfo *Proc(const QString &Name, TClass AClass = nullptr)
    {
        Claim(AClass);
        return KeepMethod(AClass, Name, RegisterNativeProc<F>(Name, AClass));
    }
    // Routines that read their arguments themselves (count, last argument first).
    TMethodInfo *ScriptProc(const QString &Name, TScriptProc P, TClass AClass = nullptr);
    TMethodInfo *ScriptMethod(TClass AClass, const QString &Name, TScriptMethod M);
    // Any record made elsewhere (RegisterThunk, RegisterProc ...), kept for removal. Each
    // registering member claims its class first, so a record the registration itself
    // creates counts as the unit's.
    TMethodInfo *KeepMethod(TClass AClass, const QString &Name, TMethodInfo *Info);

    // ---- properties ----
    template <auto G, auto S = nullptr> TPropertyInfo *Property(TClass AClass, const QString &Name)
    {
        Claim(AClass);
        return KeepProperty(AClass, Name, RegisterNativeProperty<G, S>(AClass, Name));
    }
    template <auto G, auto S = nullptr> TPropertyInfo *IndexedProperty(TClass AClass, const QString &Name, bool IsDefault = false)
    {
        Claim(AClass);
        return KeepProperty(AClass, Name, RegisterNativeIndexedProperty<G, S>(AClass, Name, IsDefault));
    }
    // Accessors as closures (Args in IDispatch order; a writer's Args[0] is the value). No writer: read-only.
    TPropertyInfo *PropertyFn(TClass AClass, const QString &Name, int ParamCount, bool IsDefault,
                              std::function<Variant(TObject *, TArgs)> Reader,
                              std::function<void(TObject *, TArgs)> Writer = {});
    TPropertyInfo *KeepProperty(TClass AClass, const QString &Name, TPropertyInfo *Info);
    void Children(TClass AClass, TChildIndexProc IndexOfChild, TChildGetProc GetChild);

    // ---- variables, constants, events, records ----
    template <typename T> TVarInfo *Var(const QString &Name, T *Variable) { return KeepVar(Name, RegisterNativeVar(Name, Variable)); }
    TVarInfo *KeepVar(const QString &Name, TVarInfo *Info);
    TVarInfo *VarFn(const QString &Name, std::function<Variant(TObject *, TArgs)> Reader,
                    std::function<void(TObject *, TArgs)> Writer = {});
    TRegisteredConstInfo *Const(const QString &Name, const Variant &Value);
    struct TConstEntry {
        const char *Name;
        Variant Value;
    };
    void Consts(std::initializer_list<TConstEntry> List);
    // The names of an enumeration (dsBrowse ...) or of an integer type's idents (crHourGlass ...) as integers.
    void TypeConsts(const TTypeInfo *Type);
    // An event type; one that is known already stays its first registrant's.
    template <typename E> TEventInfo *Event()
    {
        if (FindEventInfo(E::Info().TypeInfo))
            return nullptr;
        return KeepEvent(RegisterNativeEvent<E>());
    }
    TEventInfo *KeepEvent(TEventInfo *Info);
    // A record type that events pass (RegisterRecordConvertInfo), removed with the unit.
    void RecordConversion(const TTypeInfo *Type, int Size, void (*FromNative)(const void *, Variant &, int),
                          void (*VarToNative)(void *, const Variant &) = nullptr);
    // A record type's name as a function giving an empty record (W: a TRecordWrapperOf).
    template <class W> TMethodInfo *Record(const QString &Name)
    {
        return KeepMethod(nullptr, Name, RegisterRWProc(Name, [] { return (new W)->Dispatch().Detach(); }));
    }

private:
    static TMethodInfo *Mark(TMethodInfo *Info, quint8 Flags);
    void FileSlot(TClass AClass, TMethodInfo *Info, TMethodThunk Code);
    void EnumConstsOf(TClass AClass);
    void Claim(TClass AClass);
    void Undo(std::function<void()> F) { FUndo.push_back(std::move(F)); }

    QString FName;
    std::function<void(TBindingUnit &)> FBody;
    int FInitCount = 0;
    std::vector<std::function<void()>> FUndo;
    QList<TClass> FClaims;
};

// A record as scripts see it: one class per record type, publishing one
// property per field. It holds its own copy (a value record: a new record, a
// copy read from a property) or points at a record owned elsewhere (a
// reference record: a script that changes a field changes that record).
template <typename R> class TRecordWrapperOf : public TDCRecordWrapper {
public:
    using RecordType = R;
    TRecordWrapperOf() : FPtr(&FCopy) {}
    explicit TRecordWrapperOf(const R &Copy) : FCopy(Copy), FPtr(&FCopy) {}
    explicit TRecordWrapperOf(R *Ref) : FPtr(Ref) {}
    void *GetRecordPtr() override { return FPtr; }
    R &Record() const { return *FPtr; }

private:
    R FCopy{};
    R *FPtr;
};

// "Convert<R>ToVariant": a reference record over Rec.
template <class W> void ConvertRecordToVariant(typename W::RecordType &Rec, Variant &V)
{
    ComPtr<IDispatch> d = (new W(&Rec))->Dispatch();
    VarFromInterface(d.Get(), V);
}
// A value record holding a copy of Rec.
template <class W> Variant RecordCopyToVariant(const typename W::RecordType &Rec)
{
    Variant v;
    ComPtr<IDispatch> d = (new W(Rec))->Dispatch();
    VarFromInterface(d.Get(), v);
    return v;
}
// The record wrapper a value holds: nullptr for a value without an interface;
// an interface that is no record wrapper raises EInvalidCast.
TDCRecordWrapper *RecordWrapperOfVariant(const Variant &V);
// "ConvertVariantTo<R>": copies the record V's wrapper holds into Rec. False (Rec
// unchanged) for a value without an interface; a wrapper of another record type
// raises EInvalidCast as well.
template <typename R> bool ConvertVariantToRecord(const Variant &V, R &Rec)
{
    TDCRecordWrapper *w = RecordWrapperOfVariant(V);
    if (!w)
        return false;
    auto *typed = dynamic_cast<TRecordWrapperOf<R> *>(w);
    if (!typed)
        throw EInvalidCast(QStringLiteral("%1 is not the record expected").arg(w->ClassName()));
    Rec = typed->Record();
    return true;
}

// The registry's census before and after a unit's life, for tests.
inline TRegistryCensus CountRegistry() { return RegistryCensus(); }

} // namespace vel
