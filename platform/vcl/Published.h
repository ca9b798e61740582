#pragma once
// How a class declares its published properties, events and methods.
//
//   class TMyButton : public TComponent {
//       VEL_CLASS(TMyButton, TComponent)
//   public:
//       explicit TMyButton(TComponent *AOwner) : TComponent(AOwner) {}
//       ...
//   };
//   // in the .cpp, inside the class's namespace:
//   VEL_PUBLISHED(TMyButton)
//   {
//       p.Property("Caption", &TMyButton::GetCaption, &TMyButton::SetCaption);
//       p.Property("Align", &TMyButton::FAlign).Default(alNone);
//       p.Event<TNotifyEvent>("OnClick", &TMyButton::FOnClick);
//       p.Method<&TMyButton::DoClick>("DoClick");
//   }
//
// Enumerations and sets that properties use:
//   VEL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
//   VEL_SET(TAnchors, TAnchorKind)
#include "platform/vcl/TypInfo.h"
#include <cmath>

namespace vel {

// ------------------------------------------------------------------ C++ type -> type description

inline const TTypeInfo *VelTypeInfo(bool *) { return TypeInfoBoolean(); }
inline const TTypeInfo *VelTypeInfo(qint8 *) { return TypeInfoShortInt(); }
inline const TTypeInfo *VelTypeInfo(quint8 *) { return TypeInfoByte(); }
inline const TTypeInfo *VelTypeInfo(qint16 *) { return TypeInfoSmallInt(); }
inline const TTypeInfo *VelTypeInfo(quint16 *) { return TypeInfoWord(); }
inline const TTypeInfo *VelTypeInfo(qint32 *) { return TypeInfoInteger(); }
inline const TTypeInfo *VelTypeInfo(quint32 *) { return TypeInfoCardinal(); }
inline const TTypeInfo *VelTypeInfo(long *) { return TypeInfoInt64(); }
inline const TTypeInfo *VelTypeInfo(long long *) { return TypeInfoInt64(); }
inline const TTypeInfo *VelTypeInfo(char *) { return TypeInfoChar(); }
inline const TTypeInfo *VelTypeInfo(QChar *) { return TypeInfoWideChar(); }
inline const TTypeInfo *VelTypeInfo(float *) { return TypeInfoSingle(); }
inline const TTypeInfo *VelTypeInfo(double *) { return TypeInfoDouble(); }
inline const TTypeInfo *VelTypeInfo(long double *) { return TypeInfoExtended(); }
inline const TTypeInfo *VelTypeInfo(QString *) { return TypeInfoString(); }
inline const TTypeInfo *VelTypeInfo(Variant *) { return TypeInfoVariant(); }

template <typename C, typename = void> struct HasStaticClass : std::false_type {};
template <typename C>
struct HasStaticClass<C, std::void_t<decltype(C::StaticClass())>> : std::true_type {};

class TStrings;
class TStringList;
// Class records of the string lists (which live in the run-time library).
TClass StringsClass();
TClass StringListClass();

[[noreturn]] void RaiseNoClassRecord(const std::type_info &type);
// A tkClass type description for a class outside the persistent hierarchy.
const TTypeInfo *ForeignClassTypeInfo(const std::type_info &type);
[[noreturn]] void RaiseInvalidPropertyValue(const QString &name);

// The class record of a C++ class.
template <typename C> TClass MetaClassOf()
{
    if constexpr (std::is_same_v<C, TPersistent>)
        return PersistentClass();
    else if constexpr (std::is_same_v<C, TStrings>)
        return StringsClass();
    else if constexpr (std::is_same_v<C, TStringList>)
        return StringListClass();
    else if constexpr (HasStaticClass<C>::value)
        return C::StaticClass();
    else {
        if (TClass meta = FindExternalClass(typeid(C)))
            return meta;
        RaiseNoClassRecord(typeid(C));
    }
}

// The type description of a C++ type: builtins, VEL_ENUM enumerations, VEL_SET
// sets and pointers to published classes.
template <typename T> const TTypeInfo *TypeInfoOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<U>) {
        using C = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<C, TStrings> || std::is_same_v<C, TStringList> ||
                      std::is_base_of_v<TPersistent, C>)
            return MetaClassOf<C>()->ClassInfo();
        else
            return ForeignClassTypeInfo(typeid(C)); // an exception object, say: a class without properties
    } else {
        return VelTypeInfo(static_cast<U *>(nullptr));
    }
}

// Ordinal value of an ordinal C++ value, and back.
template <typename T> qint64 ToOrdinal(const T &v)
{
    if constexpr (IsTSet<T>::value)
        return static_cast<qint64>(v.Bits());
    else if constexpr (std::is_same_v<T, QChar>)
        return v.unicode();
    else
        return static_cast<qint64>(v);
}
template <typename T> T FromOrdinal(qint64 v)
{
    if constexpr (IsTSet<T>::value)
        return T::FromBits(static_cast<quint64>(v));
    else if constexpr (std::is_same_v<T, bool>)
        return v != 0;
    else if constexpr (std::is_same_v<T, QChar>)
        return QChar(char16_t(v));
    else
        return static_cast<T>(v);
}

template <typename T> constexpr bool IsOrdinalCpp =
    std::is_integral_v<T> || std::is_enum_v<T> || IsTSet<T>::value || std::is_same_v<T, QChar>;

// The run-time class of components made from run-time classes; else the static one.
inline TClass ActualClass(const TPersistent *, TClass staticClass) { return staticClass; }
TClass ActualClass(const TComponent *, TClass); // Component.cpp

// ------------------------------------------------------------------ builder

// Adjusts the property just declared.
class TPropBuilder {
public:
    explicit TPropBuilder(TPropInfo &p) : P(p) {}
    // The value that is not written to streams (ordinal and set properties).
    template <typename T> TPropBuilder &Default(const T &value)
    {
        P.Default = ToOrdinal(value);
        return *this;
    }
    TPropBuilder &NoDefault()
    {
        P.Default = TPropInfo::NoDefault;
        return *this;
    }
    TPropBuilder &Stored(bool stored)
    {
        if (stored)
            P.Stored = nullptr;
        else
            P.Stored = [](TObject *) { return false; };
        return *this;
    }
    template <typename C> TPropBuilder &Stored(bool (C::*isStored)() const)
    {
        P.Stored = [isStored](TObject *o) { return (static_cast<C *>(o)->*isStored)(); };
        return *this;
    }
    // A type description other than the C++ type's own (TColor for an int, TDateTime
    // for a double); it must be of the same kind family.
    TPropBuilder &Type(const TTypeInfo *type);
    TPropInfo &Info() { return P; }

private:
    TPropInfo &P;
};

template <typename C> class TClassBuilder {
public:
    explicit TClassBuilder(TMetaClass &meta) : FMeta(meta) {}
    TMetaClass &Meta() { return FMeta; }

    // A property stored in a field.
    template <typename T>
        requires(!std::is_function_v<T>)
    TPropBuilder Property(const QString &name, T C::*field)
    {
        return Install<T>(name, [field](C *o) -> T { return o->*field; },
                          [field](C *o, const T &v) { o->*field = v; });
    }

    // A property with a getter and (optionally) a setter member function.
    template <typename G> TPropBuilder Property(const QString &name, G getter)
    {
        using T = std::remove_cvref_t<decltype((std::declval<C *>()->*getter)())>;
        return Install<T>(name, [getter](C *o) -> T { return (o->*getter)(); }, nullptr);
    }
    template <typename G, typename S> TPropBuilder Property(const QString &name, G getter, S setter)
    {
        using T = std::remove_cvref_t<decltype((std::declval<C *>()->*getter)())>;
        std::function<void(C *, const T &)> set;
        if constexpr (!std::is_null_pointer_v<S>)
            set = [setter](C *o, const T &v) { (o->*setter)(v); };
        return Install<T>(name, [getter](C *o) -> T { return (o->*getter)(); }, std::move(set));
    }

    // An event property of type E stored in a TMethod field.
    template <typename E> TPropBuilder Event(const QString &name, TMethod C::*field)
    {
        TPropInfo &p = FMeta.AddProperty(name, E::Info().TypeInfo);
        p.GetMethod = [field](TObject *o) { return static_cast<C *>(o)->*field; };
        p.SetMethod = [field](TObject *o, const TMethod &m) { static_cast<C *>(o)->*field = m; };
        return TPropBuilder(p);
    }
    template <typename E, typename G, typename S> TPropBuilder Event(const QString &name, G getter, S setter)
    {
        TPropInfo &p = FMeta.AddProperty(name, E::Info().TypeInfo);
        p.GetMethod = [getter](TObject *o) -> TMethod { return (static_cast<C *>(o)->*getter)(); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.SetMethod = [setter](TObject *o, const TMethod &m) { (static_cast<C *>(o)->*setter)(m); };
        return TPropBuilder(p);
    }

    // A published method that streams may name as an event handler.
    template <auto Member> void Method(const QString &name);

    // An inherited property, to change its default or storage.
    TPropBuilder Redefine(const QString &name) { return TPropBuilder(FMeta.RedefineProperty(name)); }

    // Builds the class record of C.
    static TClass Build(const char *name, void (*publish)(TClassBuilder &))
    {
        auto *meta = new TMetaClass(QString::fromLatin1(name), MetaClassOf<typename C::inherited>());
        SetFactories(*meta);
        TClassBuilder builder(*meta);
        publish(builder);
        return meta;
    }

private:
    static void SetFactories(TMetaClass &meta)
    {
        TMetaClass::TComponentFactory component;
        TMetaClass::TItemFactory item;
        TMetaClass::TInstanceFactory instance;
        if constexpr (!std::is_abstract_v<C>) {
            if constexpr (std::is_constructible_v<C, TComponent *>)
                component = [](TComponent *owner) -> TComponent * { return new C(owner); };
            else if constexpr (std::is_constructible_v<C, TCollection *>)
                item = [](TCollection *collection) -> TCollectionItem * { return new C(collection); };
            else if constexpr (std::is_default_constructible_v<C>)
                instance = []() -> TObject * { return new C(); };
        }
        meta.SetFactories(std::move(component), std::move(item), std::move(instance));
    }

    template <typename T>
    TPropBuilder Install(const QString &name, std::function<T(C *)> get, std::function<void(C *, const T &)> set)
    {
        TPropInfo &p = FMeta.AddProperty(name, TypeInfoOf<T>());
        auto self = [](TObject *o) { return static_cast<C *>(o); };
        if constexpr (IsOrdinalCpp<T>) {
            p.GetOrd = [get, self](TObject *o) { return ToOrdinal<T>(get(self(o))); };
            if (set)
                p.SetOrd = [set, self](TObject *o, qint64 v) { set(self(o), FromOrdinal<T>(v)); };
        } else if constexpr (std::is_floating_point_v<T>) {
            p.GetFloat = [get, self](TObject *o) { return static_cast<long double>(get(self(o))); };
            if (set)
                p.SetFloat = [set, self](TObject *o, long double v) { set(self(o), static_cast<T>(v)); };
        } else if constexpr (std::is_same_v<T, QString>) {
            p.GetStr = [get, self](TObject *o) { return get(self(o)); };
            if (set)
                p.SetStr = [set, self](TObject *o, const QString &v) { set(self(o), v); };
        } else if constexpr (std::is_pointer_v<T>) {
            using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
            p.GetObject = [get, self](TObject *o) -> TObject * { return get(self(o)); };
            if (set)
                p.SetObject = [set, self, name](TObject *o, TObject *v) {
                    Target *typed = v ? dynamic_cast<Target *>(v) : nullptr;
                    if (v && !typed)
                        RaiseInvalidPropertyValue(name);
                    set(self(o), typed);
                };
        } else if constexpr (std::is_same_v<T, Variant>) {
            p.GetVariant = [get, self](TObject *o, Variant &out) { out = get(self(o)); };
            if (set)
                p.SetVariant = [set, self](TObject *o, const Variant &v) { set(self(o), v); };
        } else {
            static_assert(sizeof(T) == 0, "no published property of this C++ type");
        }
        return TPropBuilder(p);
    }

    TMetaClass &FMeta;
};

// ------------------------------------------------------------------ macros

// In the class body: the class record and the class name.
#define VEL_CLASS(Class, Parent)                                                     \
public:                                                                              \
    using inherited = Parent;                                                        \
    static ::vel::TClass StaticClass();                                              \
    ::vel::TClass ClassType() const override { return ::vel::ActualClass(this, StaticClass()); } \
    QString ClassName() const override { return ClassType()->ClassName(); }          \
                                                                                     \
private:

// In a .cpp, in the class's namespace, followed by the body that publishes
// the class's properties through `p`.
#define VEL_PUBLISHED(Class)                                                         \
    static void VelPublish_##Class(::vel::TClassBuilder<Class> &p);                  \
    ::vel::TClass Class::StaticClass()                                               \
    {                                                                                \
        static const ::vel::TClass meta = ::vel::TClassBuilder<Class>::Build(#Class, &VelPublish_##Class); \
        return meta;                                                                 \
    }                                                                                \
    static void VelPublish_##Class([[maybe_unused]] ::vel::TClassBuilder<Class> &p)

// An enumeration with its identifiers, usable as a published property type.
#define VEL_ENUM(Name, ...)                                                          \
    enum Name : quint8 { __VA_ARGS__ };                                              \
    inline const ::vel::TTypeInfo *VelTypeInfo(Name *)                               \
    {                                                                                \
        static const ::vel::TTypeInfo *info = ::vel::MakeEnumTypeInfo(#Name, #__VA_ARGS__); \
        return info;                                                                 \
    }

// A set type over a VEL_ENUM enumeration.
#define VEL_SET(Name, Element)                                                       \
    using Name = ::vel::TSet<Element>;                                               \
    inline const ::vel::TTypeInfo *VelTypeInfo(Name *)                               \
    {                                                                                \
        static const ::vel::TTypeInfo *info =                                        \
            ::vel::MakeSetTypeInfo(#Name, VelTypeInfo(static_cast<Element *>(nullptr))); \
        return info;                                                                 \
    }

} // namespace vel
