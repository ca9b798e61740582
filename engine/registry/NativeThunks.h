#pragma once
// Typed registration for C++ bindings: the signature of a member function, free
// function, constructor or accessor is read from its C++ type, and a thunk made
// for it converts the script arguments with the conversion table and calls it
// directly (no machine-level frame, no libffi).
//
//   RegisterNativeMethod<&TStack::Push>(TStack::StaticClass(), "Push");
//   RegisterNativeProc<&Max3>("Max3");
//   RegisterNativeProperty<&TStack::Count>(TStack::StaticClass(), "Count");
//   RegisterNativeIndexedProperty<&TStack::Item, &TStack::SetItem>(TStack::StaticClass(), "Items", true);
//   RegisterComponentConstructor(TStack::StaticClass());
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/registry/VarConv.h"
#include "platform/vcl/Published.h"
#include <tuple>
#include <type_traits>
#include <utility>

namespace vel {

// The type description of IDispatch parameters and results.
const TTypeInfo *TypeInfoIDispatch();

namespace thunk {

template <typename T> constexpr bool IsObjectPtr =
    std::is_pointer_v<T> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>> &&
    std::is_base_of_v<TPersistent, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <typename T> constexpr bool IsSmallOrdinal =
    std::is_enum_v<T> || IsTSet<T>::value;

// The native representation the conversion table uses for a C++ type.
template <typename T> auto NativeRepOf()
{
    if constexpr (std::is_same_v<T, char>)
        return quint8{};
    else if constexpr (std::is_same_v<T, QChar>)
        return quint16{};
    else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>)
        return qint64{};
    else if constexpr (std::is_same_v<T, Currency>)
        return qint64{};
    else if constexpr (IsSmallOrdinal<T>)
        return quint32{};
    else if constexpr (IsObjectPtr<T>)
        return static_cast<TObject *>(nullptr);
    else if constexpr (std::is_same_v<T, const char *>)
        return static_cast<char *>(nullptr);
    else if constexpr (std::is_same_v<T, const char16_t *>)
        return static_cast<char16_t *>(nullptr);
    else
        return T{};
}
template <typename T> using NativeRep = decltype(NativeRepOf<T>());

template <typename T> TTypeDesc TypeDescOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, char *>)
        return TTypeDesc::Number(TypeInfoPChar);
    else if constexpr (std::is_same_v<U, const char16_t *> || std::is_same_v<U, char16_t *>)
        return TTypeDesc::Number(TypeInfoPWideChar);
    else if constexpr (std::is_same_v<U, void *> || std::is_same_v<U, const void *>)
        return TTypeDesc::Number(TypeInfoPointer);
    else if constexpr (std::is_same_v<U, IDispatch *>)
        return TypeInfoIDispatch();
    else if constexpr (std::is_same_v<U, Currency>)
        return TypeInfoCurrency();
    else if constexpr (std::is_same_v<U, int>)
        return TypeInfoInteger();
    else
        return TypeInfoOf<U>();
}

const TTypeConvertInfo &ConvertInfoOf(TTypeDesc type);  // raises for a type without conversions
[[noreturn]] void RaiseWrongSelf(const TMethodInfo &info, TObject *obj);
[[noreturn]] void RaiseWrongObjectType(TObject *obj, TClass expected);

template <typename C> C *CastObject(TObject *obj)
{
    if (!obj)
        return nullptr;
    // An object of exactly C's class record needs no dynamic cast (slow across libraries).
    if constexpr (HasStaticClass<C>::value && std::is_base_of_v<TObject, C>)
        if (obj->ClassType() == C::StaticClass())
            return static_cast<C *>(obj);
    if (auto *c = dynamic_cast<C *>(obj))
        return c;
    if constexpr (HasStaticClass<C>::value)
        RaiseWrongObjectType(obj, C::StaticClass());
    else
        RaiseWrongObjectType(obj, nullptr);
}

// One argument on its way to a C++ routine: its native value made by the
// table's ToNative, released by the table's finalizer whatever happens.
struct HolderInit {
    const TParamRec *Rec;
    Variant *Arg;
};

template <typename P> class Holder {
    using T = std::remove_cvref_t<P>;
    using N = NativeRep<T>;

public:
    Holder(HolderInit init) : Holder(init.Rec, init.Arg) {}
    Holder(const TParamRec *rec, Variant *arg) : FRec(rec), FArg(arg)
    {
        const Variant &v = GetRefVariant(*FArg);
        // An Integer argument given an integer: what the table's conversion gives, without it.
        if constexpr (std::is_same_v<T, int>)
            if (v.VarType() == varInteger) {
                FNative = v.VInteger();
                return;
            }
        if (FRec->ToNative)
            FRec->ToNative(v, &FNative, FRec->ElemType);
    }
    Holder(const Holder &) = delete;
    ~Holder()
    {
        if (FRec->Finalizer)
            FRec->Finalizer(&FNative);
    }

    decltype(auto) Get()
    {
        if constexpr (IsObjectPtr<T>)
            return CastObject<std::remove_cv_t<std::remove_pointer_t<T>>>(FNative);
        else if constexpr (std::is_same_v<T, QChar>)
            return QChar(char16_t(FNative));
        else if constexpr (std::is_same_v<T, char>)
            return char(FNative);
        else if constexpr (std::is_same_v<T, Currency>)
            return Currency::FromScaled(FNative);
        else if constexpr (IsSmallOrdinal<T>)
            return FromOrdinal<T>(qint64(FNative));
        else if constexpr (std::is_same_v<T, const char *> || std::is_same_v<T, const char16_t *>)
            return static_cast<T>(FNative);
        else
            return static_cast<T &>(FNative);
    }

    // A var parameter passed by reference sees its new value.
    void WriteBack()
    {
        if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
            if (Variant *target = FArg->RefTarget())
                FRec->FromNative(&FNative, *target, KeepNative);
        }
    }

private:
    const TParamRec *FRec;
    Variant *FArg;
    N FNative{};
};

// A C++ value converted to a script value with its type's FromNative.
template <typename T> void ToVariant(T &&value, Variant &out)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, int>) {
        out = Variant(value);  // what the Integer conversion makes
        return;
    }
    static const TTypeConvertInfo &info = ConvertInfoOf(TypeDescOf<U>());
    NativeRep<U> native{};
    if constexpr (IsObjectPtr<U>)
        native = static_cast<TObject *>(value);
    else if constexpr (std::is_same_v<U, QChar>)
        native = value.unicode();
    else if constexpr (std::is_same_v<U, char>)
        native = quint8(value);
    else if constexpr (std::is_same_v<U, Currency>)
        native = value.Value;
    else if constexpr (IsSmallOrdinal<U>)
        native = quint32(ToOrdinal<U>(value));
    else if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, const char16_t *>)
        native = const_cast<NativeRep<U>>(value);
    else if constexpr (std::is_same_v<U, IDispatch *>) {
        VarFromInterface(value, out);  // the routine keeps its reference
        return;
    } else
        native = std::forward<T>(value);
    info.FromNative(&native, out, KeepNative);
}

template <typename Sig> struct Signature;
template <typename R, typename... A> struct Signature<R(A...)> {
    static constexpr int Arity = sizeof...(A);
    using Result = R;

    template <typename P> static quint8 FlagsOf()
    {
        if constexpr (std::is_lvalue_reference_v<P>)
            return std::is_const_v<std::remove_reference_t<P>> ? pfConstant : pfByRef;
        return 0;
    }
    static TMethodTypeData TypeData()
    {
        TMethodTypeData d;
        d.IsFunction = !std::is_void_v<R>;
        int i = 0;
        ((d.Params.append(TParamTypeData{FlagsOf<A>(), QStringLiteral("A%1").arg(++i), {}})), ...);
        return d;
    }
    static QList<TTypeDesc> Types()
    {
        QList<TTypeDesc> t{TypeDescOf<A>()...};
        if constexpr (!std::is_void_v<R>)
            t.append(TypeDescOf<R>());
        return t;
    }

    // Calls f with the converted arguments; ArgAt(I) is argument I (first argument 0).
    template <typename F, typename ArgAt, size_t... I>
    // With no arguments info and argAt go unused.
    static void CallWith(F &&f, [[maybe_unused]] const TMethodInfo &info, [[maybe_unused]] ArgAt argAt, Variant &result,
                         std::index_sequence<I...>)
    {
        std::tuple<Holder<A>...> h{HolderInit{&info.Params[I], argAt(int(I))}...};
        if constexpr (std::is_void_v<R>) {
            f(std::get<I>(h).Get()...);
            result.Clear();
        } else {
            ToVariant(f(std::get<I>(h).Get()...), result);
        }
        (std::get<I>(h).WriteBack(), ...);
    }
    // Args in IDispatch order: last first.
    template <typename F> static void Call(F &&f, const TMethodInfo &info, Variant *args, Variant &result)
    {
        constexpr int n = sizeof...(A);
        CallWith(std::forward<F>(f), info, [args](int i) { return &args[n - 1 - i]; }, result,
                 std::index_sequence_for<A...>{});
    }
    // Args in call order, where they lie.
    template <typename F> static void CallInPlace(F &&f, const TMethodInfo &info, Variant *const *args, Variant &result)
    {
        CallWith(std::forward<F>(f), info, [args](int i) { return args[i]; }, result, std::index_sequence_for<A...>{});
    }
};

template <typename M> struct Member;
template <typename C, typename R, typename... A> struct Member<R (C::*)(A...)> {
    using Class = C;
    using Sig = R(A...);
};
template <typename C, typename R, typename... A> struct Member<R (C::*)(A...) const> {
    using Class = C;
    using Sig = R(A...);
};
template <typename F> struct Free;
template <typename R, typename... A> struct Free<R (*)(A...)> {
    using Sig = R(A...);
};

template <typename C> C *MethodSelf(const TMethodInfo &info, TObject *self)
{
    C *obj = nullptr;
    // An object of exactly C's class record needs no dynamic cast (slow across libraries).
    if constexpr (HasStaticClass<C>::value && std::is_base_of_v<TObject, C>)
        if (self && self->ClassType() == C::StaticClass())
            obj = static_cast<C *>(self);
    if (!obj && self)
        obj = dynamic_cast<C *>(self);
    if (!obj)
        RaiseWrongSelf(info, self);
    return obj;
}
template <auto M> void MethodThunk(const TMethodInfo &info, TInstance self, int, Variant *args, Variant &result)
{
    using Traits = Member<decltype(M)>;
    auto *obj = MethodSelf<typename Traits::Class>(info, self.Object);
    Signature<typename Traits::Sig>::Call([obj](auto &&...a) -> decltype(auto) { return (obj->*M)(std::forward<decltype(a)>(a)...); },
                                         info, args, result);
}
template <auto M> void MethodSlotThunk(const TMethodInfo &info, TObject *self, Variant *const *args, Variant &result)
{
    using Traits = Member<decltype(M)>;
    auto *obj = MethodSelf<typename Traits::Class>(info, self);
    Signature<typename Traits::Sig>::CallInPlace(
        [obj](auto &&...a) -> decltype(auto) { return (obj->*M)(std::forward<decltype(a)>(a)...); }, info, args, result);
}
// The integer form of M's thunk where its parameters are all `int` by value and its result
// an `int` or none, on a class reached from TObject without a virtual base; else none.
template <typename C, typename Sig> struct IntForm {
    static constexpr bool Has = false;
};
template <typename C, typename R, typename... A> struct IntForm<C, R(A...)> {
    static constexpr bool Has = (std::is_same_v<A, int> && ...) &&
                                (std::is_same_v<R, int> || std::is_void_v<R>)&&std::is_base_of_v<TObject, C> &&
                                requires(TObject * o)
    {
        static_cast<C *>(o);
    };
    template <auto M> static qint32 Call(TObject *self, [[maybe_unused]] const qint32 *args)
    {
        auto *obj = static_cast<C *>(self);
        return [&]<size_t... I>(std::index_sequence<I...>)->qint32
        {
            if constexpr (std::is_void_v<R>) {
                (obj->*M)(args[I]...);
                return 0;
            } else {
                return (obj->*M)(args[I]...);
            }
        }
        (std::index_sequence_for<A...>{});
    }
    static bool Fits(TObject *self)
    {
        if (!self)
            return false;
        if constexpr (HasStaticClass<C>::value)
            if (self->ClassType() == C::StaticClass())
                return true;
        auto *c = dynamic_cast<C *>(self);
        return c && c == static_cast<C *>(self);
    }
};
template <auto M> TMethodIntEntry MethodIntEntry()
{
    using Traits = Member<decltype(M)>;
    using Form = IntForm<typename Traits::Class, typename Traits::Sig>;
    if constexpr (Form::Has)
        return {&Form::template Call<M>, &Form::Fits,
                !std::is_void_v<typename Signature<typename Traits::Sig>::Result>};
    else
        return {};
}
template <auto F> void ProcThunk(const TMethodInfo &info, TInstance, int, Variant *args, Variant &result)
{
    Signature<typename Free<decltype(F)>::Sig>::Call(F, info, args, result);
}
// A class method: F takes the class first.
template <auto F> void ClassMethodThunk(const TMethodInfo &info, TInstance self, int, Variant *args, Variant &result)
{
    using Sig = typename Free<decltype(F)>::Sig;
    [&]<typename R, typename... A>(R (*)(TClass, A...)) {
        Signature<R(A...)>::Call([&](auto &&...a) -> decltype(auto) { return F(self.Class, std::forward<decltype(a)>(a)...); },
                                 info, args, result);
    }(static_cast<Sig *>(nullptr));
}
template <typename C, typename... A> TObject *Construct(A... a) { return new C(a...); }

template <typename Sig> struct DropFirst;
template <typename R, typename First, typename... A> struct DropFirst<R(First, A...)> {
    using Type = R(A...);
};

} // namespace thunk

// ---- routines ----
template <auto M> TMethodInfo *RegisterNativeMethod(TClass cls, const QString &name)
{
    using Sig = thunk::Signature<typename thunk::Member<decltype(M)>::Sig>;
    return RegisterThunk(cls, name, mtMethod, Sig::TypeData(), Sig::Types(), &thunk::MethodThunk<M>, nullptr,
                         &thunk::MethodSlotThunk<M>, thunk::MethodIntEntry<M>());
}
// A global routine (AClass nullptr) or a routine filed under a class without Self.
template <auto F> TMethodInfo *RegisterNativeProc(const QString &name, TClass cls = nullptr)
{
    using Sig = thunk::Signature<typename thunk::Free<decltype(F)>::Sig>;
    return RegisterThunk(cls, name, mtProc, Sig::TypeData(), Sig::Types(), &thunk::ProcThunk<F>);
}
// F(TClass Self, args...): called with the class the script named (or the object's class).
template <auto F> TMethodInfo *RegisterNativeClassMethod(TClass cls, const QString &name)
{
    using Sig = thunk::Signature<typename thunk::DropFirst<typename thunk::Free<decltype(F)>::Sig>::Type>;
    return RegisterThunk(cls, name, mtClassMethod, Sig::TypeData(), Sig::Types(), &thunk::ClassMethodThunk<F>);
}
// A routine reserved to a runner class (the built-ins of a language).
template <auto F> TMethodInfo *RegisterNativeReservedProc(TClass runnerClass, const QString &name)
{
    using Sig = thunk::Signature<typename thunk::Free<decltype(F)>::Sig>;
    return RegisterReservedThunk(runnerClass, name, mtProc, Sig::TypeData(), Sig::Types(), &thunk::ProcThunk<F>);
}
// A constructor "new C(A...)" filed as Name (usually "Create") under AClass.
template <typename C, typename... A> TMethodInfo *RegisterNativeConstructor(TClass AClass, const QString &Name = QStringLiteral("Create"))
{
    using Sig = thunk::Signature<TObject *(A...)>;
    return RegisterThunk(AClass, Name, mtConstructor, Sig::TypeData(), Sig::Types(), &thunk::ProcThunk<&thunk::Construct<C, A...>>);
}
// "Create(AOwner)" for a component class and its descendants: the class the script
// named makes the instance (its own factory, run-time classes included).
TMethodInfo *RegisterComponentConstructor(TClass cls);

// A slot of a virtual method registered with a slot selector (RegRegisterMethod with a
// small Address): the class's own code for it.
template <auto M> void RegisterNativeVirtualSlot(TClass cls, int slotOffset)
{
    RegisterVirtualSlot(cls, slotOffset, &thunk::MethodThunk<M>);
}

// ---- properties ----
namespace thunk {
template <typename G> struct Getter;
template <typename C, typename R> struct Getter<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <typename C, typename R> struct Getter<R (C::*)()> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <typename C, typename R, typename I> struct Getter<R (C::*)(I) const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    using Index = std::remove_cvref_t<I>;
};
template <typename C, typename R, typename I> struct Getter<R (C::*)(I)> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    using Index = std::remove_cvref_t<I>;
};
template <typename T> T FromVariant(const Variant &v)
{
    static const TParamRec rec = [] {
        TParamRec r;
        int stack = 0;
        TypeConvertToParamRec(ConvertInfoOf(TypeDescOf<T>()), r, 0, stack, TypeDescOf<T>());
        return r;
    }();
    Variant copy = v;
    Holder<T> h(&rec, &copy);
    return h.Get();
}
template <typename C> C *SelfAs(TObject *o)
{
    C *c = CastObject<C>(o);
    if (!c)
        RaiseWrongObjectType(o, nullptr);
    return c;
}
} // namespace thunk

// A plain property through a getter (and a setter, or nullptr for read-only).
template <auto G, auto S = nullptr> TPropertyInfo *RegisterNativeProperty(TClass cls, const QString &name)
{
    using T = thunk::Getter<decltype(G)>;
    using C = typename T::Class;
    // Plain functions, not std::function: a property read is one indirect call.
    TPropWriteProc writer = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
        writer = [](TObject *o, TArgs a) { (thunk::SelfAs<C>(o)->*S)(thunk::FromVariant<typename T::Value>(a[0])); };
    return RegisterProperty(cls, name,
                            [](TObject *o, TArgs) {
                                Variant v;
                                thunk::ToVariant((thunk::SelfAs<C>(o)->*G)(), v);
                                return v;
                            },
                            writer);
}
// A property with one index: G(Index) and S(Index, Value).
template <auto G, auto S = nullptr>
TPropertyInfo *RegisterNativeIndexedProperty(TClass cls, const QString &name, bool isDefault)
{
    using T = thunk::Getter<decltype(G)>;
    using C = typename T::Class;
    using I = typename T::Index;
    std::function<void(TObject *, TArgs)> writer;
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
        writer = [](TObject *o, TArgs a) {
            (thunk::SelfAs<C>(o)->*S)(thunk::FromVariant<I>(a[1]), thunk::FromVariant<typename T::Value>(a[0]));
        };
    return RegisterPropertyFn(cls, name, 1, isDefault,
                              [](TObject *o, TArgs a) {
                                  Variant v;
                                  thunk::ToVariant((thunk::SelfAs<C>(o)->*G)(thunk::FromVariant<I>(a[0])), v);
                                  return v;
                              },
                              std::move(writer));
}

// ---- variables and events ----
// A global variable of the program as a script variable (read-write).
template <typename T> TVarInfo *RegisterNativeVar(const QString &name, T *variable)
{
    return RegisterVarFn(
        name,
        [variable](TObject *, TArgs) {
            Variant v;
            thunk::ToVariant(*variable, v);
            return v;
        },
        [variable](TObject *, TArgs a) { *variable = thunk::FromVariant<T>(a[0]); });
}
// An event type of the component model (VEL_EVENT), with its parameter types.
template <typename E> TEventInfo *RegisterNativeEvent()
{
    const TEventTypeInfo &e = E::Info();
    QList<TTypeDesc> types;
    for (const TEventParamInfo &p : e.Params)
        types.append(TTypeDesc(p.Type));
    if (e.ResultType)
        types.append(TTypeDesc(e.ResultType));
    return RegisterEvent(e.TypeInfo, types);
}

} // namespace vel
