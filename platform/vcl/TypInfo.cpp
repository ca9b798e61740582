// Run-time type information: type descriptions, property records, class records and the property
// access routines.
#include "platform/vcl/TypInfo.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Published.h"
#include <QMutex>
#include <QMutexLocker>
#include <cxxabi.h>
#include <cstdlib>
#include <unordered_map>

namespace vel {

namespace {

// Builds the type descriptions and class records through which published properties are listed,
// found, read and written at run time. A class record starts with its parent's property tables and
// then adds or redefines entries, so a parent has to be filled before its descendants are made. To
// reach a property, ClassOf finds the record for an object, the record finds the property by name,
// and the Get and Set routines check its kind before calling the stored accessor. Records can also
// be derived at run time, with a thread-local variable carrying the new class to the component's
// constructor. Lookups of classes registered from outside and of foreign types go through maps
// guarded by mutexes.
TTypeInfo *NewType(TTypeKind kind, const char *name)
{
    auto *t = new TTypeInfo; // type descriptions live for the whole process
    t->Kind = kind;
    t->Name = QString::fromLatin1(name);
    return t;
}

const TTypeInfo *Ordinal(TTypeKind kind, const char *name, TOrdType ord, qint64 min, qint64 max)
{
    TTypeInfo *t = NewType(kind, name);
    t->OrdType = ord;
    t->MinValue = min;
    t->MaxValue = max;
    return t;
}

const TTypeInfo *Float(const char *name, TFloatType ft)
{
    TTypeInfo *t = NewType(tkFloat, name);
    t->FloatType = ft;
    return t;
}

// Takes the number of values, not the highest one: 256 names have the values 0 to 255 and still
// fit a byte, while 257 need a word.
TOrdType OrdTypeFor(qint64 count)
{
    if (count <= 256)
        return otUByte;
    if (count <= 65536)
        return otUWord;
    return otULong;
}

} // namespace

int TTypeInfo::OrdSize() const
{
    switch (OrdType) {
    case otSByte:
    case otUByte: return 1;
    case otSWord:
    case otUWord: return 2;
    default: return 4;
    }
}

// Each generated function builds its description on the first call and returns the same pointer
// from then on. Building it lazily also lets static initialisers in other files call these
// functions, whatever order the files are initialised in.
#define VEL_STATIC_TYPE(Func, expr)                                              \
    const TTypeInfo *Func()                                                      \
    {                                                                            \
        static const TTypeInfo *t = expr;                                        \
        return t;                                                                \
    }

// Boolean is an ordinary enumeration whose order sets the values: False is 0 and True is 1, so the
// enumeration name routines work on it unchanged.
VEL_STATIC_TYPE(TypeInfoBoolean, MakeEnumTypeInfo("Boolean", "False, True"))
VEL_STATIC_TYPE(TypeInfoShortInt, Ordinal(tkInteger, "ShortInt", otSByte, -128, 127))
VEL_STATIC_TYPE(TypeInfoByte, Ordinal(tkInteger, "Byte", otUByte, 0, 255))
VEL_STATIC_TYPE(TypeInfoSmallInt, Ordinal(tkInteger, "SmallInt", otSWord, -32768, 32767))
VEL_STATIC_TYPE(TypeInfoWord, Ordinal(tkInteger, "Word", otUWord, 0, 65535))
VEL_STATIC_TYPE(TypeInfoInteger, Ordinal(tkInteger, "Integer", otSLong, INT32_MIN, INT32_MAX))
VEL_STATIC_TYPE(TypeInfoCardinal, Ordinal(tkInteger, "Cardinal", otULong, 0, UINT32_MAX))
VEL_STATIC_TYPE(TypeInfoInt64, Ordinal(tkInt64, "Int64", otSLong, INT64_MIN, INT64_MAX))
VEL_STATIC_TYPE(TypeInfoChar, Ordinal(tkChar, "Char", otUByte, 0, 255))
VEL_STATIC_TYPE(TypeInfoWideChar, Ordinal(tkWChar, "WideChar", otUWord, 0, 65535))
VEL_STATIC_TYPE(TypeInfoSingle, Float("Single", ftSingle))
VEL_STATIC_TYPE(TypeInfoDouble, Float("Double", ftDouble))
VEL_STATIC_TYPE(TypeInfoExtended, Float("Extended", ftExtended))
VEL_STATIC_TYPE(TypeInfoCurrency, Float("Currency", ftCurr))
VEL_STATIC_TYPE(TypeInfoDateTime, Float("TDateTime", ftDouble))
VEL_STATIC_TYPE(TypeInfoString, NewType(tkLString, "string"))
VEL_STATIC_TYPE(TypeInfoWideString, NewType(tkWString, "WideString"))
VEL_STATIC_TYPE(TypeInfoVariant, NewType(tkVariant, "Variant"))

#undef VEL_STATIC_TYPE

const TTypeInfo *MakeEnumTypeInfo(const char *name, const char *commaSeparatedNames)
{
    TTypeInfo *t = NewType(tkEnumeration, name);
    for (const QString &part : QString::fromLatin1(commaSeparatedNames).split(QLatin1Char(','))) {
        QString n = part.trimmed();
        // Only the part before the equals sign is kept: "A=5, B" gives A the value 0 and B the
        // value 1.
        const qsizetype eq = n.indexOf(QLatin1Char('='));
        if (eq >= 0)
            n = n.left(eq).trimmed(); // explicit values are not supported: names stay in order
        if (!n.isEmpty())
            t->EnumNames.append(n);
    }
    t->MinValue = 0;
    // Three names give the range 0 to 2. An empty list gives a maximum of -1, so no value passes
    // the range check in GetEnumName.
    t->MaxValue = t->EnumNames.size() - 1;
    t->OrdType = OrdTypeFor(t->EnumNames.size());
    return t;
}

const TTypeInfo *MakeSetTypeInfo(const char *name, const TTypeInfo *element)
{
    TTypeInfo *t = NewType(tkSet, name);
    t->CompType = element;
    // A set needs one bit for each value from 0 to the element's maximum: a maximum of 7 gives 8
    // bits and a byte, a maximum of 8 gives 9 bits and a word. The element type must not be null,
    // as it is read here.
    const qint64 bits = element->MaxValue + 1;
    t->OrdType = bits <= 8 ? otUByte : bits <= 16 ? otUWord : otULong;
    return t;
}

const TTypeInfo *MakeIntegerTypeInfo(const QString &name, QList<TIntegerIdent> idents, TOrdType ordType)
{
    // NewType takes a Latin-1 literal, so the description is made with an empty name and the
    // QString is assigned afterwards.
    TTypeInfo *t = NewType(tkInteger, "");
    t->Name = name;
    t->OrdType = ordType;
    t->MinValue = INT32_MIN;
    t->MaxValue = INT32_MAX;
    t->Idents = std::move(idents);
    return t;
}

QString GetEnumName(const TTypeInfo *type, qint64 value)
{
    // Values outside the range, and types that are not enumerations, fall through to the number as
    // text, so the caller gets a printable result and no exception.
    if (type->Kind == tkEnumeration && value >= type->MinValue && value <= type->MaxValue)
        return type->EnumNames.value(int(value - type->MinValue));
    return QString::number(value);
}

int GetEnumValue(const TTypeInfo *type, const QString &name)
{
    // Integer types have no name list, so the text itself has to be a number. For enumerations
    // only a listed name counts, and "1" is not taken as a position. Failure is -1 in both cases,
    // and the callers in this file treat a negative result as an error.
    if (type->Kind == tkInteger) {
        bool ok = false;
        const int v = name.toInt(&ok);
        return ok ? v : -1;
    }
    for (qsizetype i = 0; i < type->EnumNames.size(); ++i)
        if (type->EnumNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(type->MinValue + i);
    return -1;
}

QString SetToString(const TTypeInfo *setType, qint64 value, bool brackets)
{
    const TTypeInfo *element = setType->CompType;
    QStringList names;
    // With the elements red, green and blue, the value 5 has bits 0 and 2 set and gives
    // "[red,blue]". The limit of 64 keeps the shift within the width of the value, and the
    // unsigned type keeps bit 63 well defined.
    for (qint64 i = 0; i <= element->MaxValue && i < 64; ++i)
        if (quint64(value) & (quint64(1) << i))
            names.append(GetEnumName(element, i));
    const QString body = names.join(QLatin1Char(','));
    return brackets ? QLatin1Char('[') + body + QLatin1Char(']') : body;
}

qint64 StringToSet(const TTypeInfo *setType, const QString &text)
{
    QString body = text.trimmed();
    // The brackets are optional but are only removed as a pair. "[red, blue]" and "red,blue" both
    // give 1 | 4 = 5 for the elements red, green and blue, and "[]" gives 0.
    if (body.startsWith(QLatin1Char('[')) && body.endsWith(QLatin1Char(']')))
        body = body.mid(1, body.size() - 2);
    quint64 bits = 0;
    for (const QString &part : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const int v = GetEnumValue(setType->CompType, name);
        // A shift by a negative amount or by 64 and more is undefined in C++, so the position is
        // checked before the bit is set.
        if (v < 0 || v >= 64)
            throw EPropertyError(QStringLiteral("Invalid property element: %1").arg(name));
        bits |= quint64(1) << v;
    }
    return qint64(bits);
}

bool IntToIdent(const TTypeInfo *type, qint64 value, QString &ident)
{
    // The first entry with the value wins when several names share it. ident is left untouched
    // when nothing matches, so callers have to look at the result.
    for (const TIntegerIdent &i : type->Idents)
        if (i.Value == value) {
            ident = i.Name;
            return true;
        }
    return false;
}

bool IdentToInt(const TTypeInfo *type, const QString &ident, qint64 &value)
{
    // Unlike the search by value, this one compares text and ignores case. value keeps its old
    // contents when the name is unknown.
    for (const TIntegerIdent &i : type->Idents)
        if (i.Name.compare(ident, Qt::CaseInsensitive) == 0) {
            value = i.Value;
            return true;
        }
    return false;
}

// ------------------------------------------------------------------ property records

bool TPropInfo::IsWritable() const
{
    // One setter of whatever kind makes a property writable; the Set routines still check that the
    // kind fits the call.
    return SetOrd || SetFloat || SetStr || SetObject || SetMethod || SetVariant;
}

// ------------------------------------------------------------------ class records

TMetaClass::TMetaClass(QString name, TClass parent) : FName(std::move(name)), FParent(parent)
{
    FTypeInfo.Kind = tkClass;
    FTypeInfo.Name = FName;
    FTypeInfo.ClassType = this;
    if (parent) {
        // The tables are copied, not linked: properties added to the parent later do not show up
        // here. The copied pointers refer to records owned by the parent or its ancestors, so
        // those classes have to outlive this one.
        FProps = parent->FProps;
        FPropIndex = parent->FPropIndex;
        FPropExact = parent->FPropExact;
        FIsComponent = parent->FIsComponent;
    }
}

bool TMetaClass::InheritsFrom(TClass ancestor) const
{
    // The walk starts at the class itself, so a class inherits from itself. A null ancestor never
    // matches and gives false.
    for (TClass c = this; c; c = c->FParent)
        if (c == ancestor)
            return true;
    return false;
}

const TPropInfo *TMetaClass::FindProperty(const QString &name) const
{
    // The exact spelling is tried first, which spares the lower-case conversion; other spellings
    // are then found without regard to case.
    if (const TPropInfo *p = FPropExact.value(name, nullptr))
        return p;
    return FPropIndex.value(name.toLower(), nullptr);
}

TPropInfo &TMetaClass::AddProperty(const QString &name, const TTypeInfo *type)
{
    // An inherited property counts as existing too, and so does a name that differs only in case,
    // so a class never lists two properties whose names differ just in case.
    if (FindProperty(name))
        return RedefineProperty(name);
    auto p = std::make_shared<TPropInfo>();
    p->Name = name;
    p->PropType = type;
    p->Owner = this;
    // The index is taken before the append, so it is the record's own slot in FProps: after 12
    // inherited properties a new one gets 12. RedefineProperty relies on it to replace the right
    // entry.
    p->NameIndex = int(FProps.size());
    // FOwnProps holds the ownership; FProps and the two lookup tables keep plain pointers to the
    // same record.
    FOwnProps.append(p);
    FProps.append(p.get());
    FPropIndex.insert(name.toLower(), p.get());
    FPropExact.insert(name, p.get());
    return *p;
}

TPropInfo &TMetaClass::RedefineProperty(const QString &name)
{
    const TPropInfo *old = FindProperty(name);
    if (!old)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    // A record that already belongs to this class is changed in place, so repeated redefinitions
    // add up. The search is needed because the tables hold const pointers, while the owning list
    // gives a writable one.
    if (old->Owner == this) {
        for (const auto &own : FOwnProps)
            if (own.get() == old)
                return *own;
    }
    // An inherited record is copied first, so that changes made through the returned reference do
    // not reach the parent and its other descendants.
    auto p = std::make_shared<TPropInfo>(*old);
    p->Owner = this;
    FOwnProps.append(p);
    // The copy takes over the slot of the inherited record, which keeps the order and number of
    // properties. The lookup tables use p->Name, not the argument, as the caller may have spelled
    // it in another case.
    FProps[p->NameIndex] = p.get();
    FPropIndex.insert(p->Name.toLower(), p.get());
    FPropExact.insert(p->Name, p.get());
    return *p;
}

void TMetaClass::AddMethod(const QString &name, std::shared_ptr<const TMethodCode> code)
{
    FMethods.append({name, std::move(code)});
}

std::shared_ptr<const TMethodCode> TMetaClass::MethodAddress(const QString &name) const
{
    // The search runs from this class towards the root, so a method here hides an ancestor's
    // method of the same name. Within one class the one added first is found.
    for (TClass c = this; c; c = c->FParent)
        for (const auto &m : c->FMethods)
            if (m.first.compare(name, Qt::CaseInsensitive) == 0)
                return m.second;
    return nullptr;
}

QString TMetaClass::MethodName(const TMethodCode *code) const
{
    if (!code)
        return {};
    // Matches the identity of the code object, not its contents: a different object with equal
    // code is not found.
    for (TClass c = this; c; c = c->FParent)
        for (const auto &m : c->FMethods)
            if (m.second.get() == code)
                return m.first;
    return {};
}

bool TMetaClass::IsComponentClass() const
{
    return FIsComponent;
}

void TMetaClass::SetFactories(TComponentFactory c, TItemFactory i, TInstanceFactory o)
{
    // An empty factory is allowed and marks that way of creation as unavailable: the matching
    // Create routine then raises the abstract class error.
    FCreateComponent = std::move(c);
    FCreateItem = std::move(i);
    FCreateInstance = std::move(o);
}

namespace {

[[noreturn]] void RaiseAbstract(const QString &name)
{
    throw EComponentError(QStringLiteral("Cannot create an instance of the abstract class %1").arg(name));
}

// The run-time class a component is being made from, picked up by the
// TComponent constructor (the first one to run is the new instance's).
thread_local std::shared_ptr<const TMetaClass> tPendingRunTimeClass;

} // namespace

std::shared_ptr<const TMetaClass> TakePendingRunTimeClass()
{
    // Reading also clears the variable, so a component created inside the new instance's
    // constructor finds null and is not mistaken for an instance of the run-time class.
    return std::exchange(tPendingRunTimeClass, nullptr);
}

TComponent *TMetaClass::CreateComponent(TComponent *owner) const
{
    // The constructor of a class record does not copy factories from its parent, so a class can
    // only be created if it was given its own or was made by CreateDerived.
    if (!FCreateComponent)
        RaiseAbstract(FName);
    return FCreateComponent(owner);
}

TObject *TMetaClass::CreateInstance() const
{
    if (!FCreateInstance)
        RaiseAbstract(FName);
    return FCreateInstance();
}

TCollectionItem *TMetaClass::CreateItem(TCollection *collection) const
{
    if (!FCreateItem)
        RaiseAbstract(FName);
    return FCreateItem(collection);
}

std::shared_ptr<TMetaClass> TMetaClass::CreateDerived(const QString &name, TClass base)
{
    if (!base)
        throw EComponentError(QStringLiteral("Class %1 has no base class").arg(name));
    auto meta = std::make_shared<TMetaClass>(name, base);
    meta->FRunTime = true;
    // The factory below is stored inside meta. A shared pointer captured there would make the
    // record own itself and never be freed, so only a weak one is kept.
    std::weak_ptr<TMetaClass> weak = meta;
    // Only the component factory is carried over. CreateInstance and CreateItem raise on a derived
    // class unless SetFactories supplies them.
    if (base->FCreateComponent) {
        // The base's factory is copied into the lambda, so a later SetFactories on the base does
        // not affect this class.
        meta->FCreateComponent = [weak, make = base->FCreateComponent](TComponent *owner) -> TComponent * {
            std::shared_ptr<const TMetaClass> self = weak.lock();
            // Has to be set before make runs, because the constructor asks for it while the object
            // is still being built.
            tPendingRunTimeClass = self;
            TComponent *instance = nullptr;
            try {
                instance = make(owner);
            } catch (...) {
                // Without this reset a constructor that failed early would leave the class behind
                // for the next, unrelated component made on the thread.
                tPendingRunTimeClass.reset();
                throw;
            }
            // Covers a constructor that did not pick up the class. The reset comes before
            // AfterCreate, so components made by that hook start with nothing pending.
            tPendingRunTimeClass.reset();
            if (self && self->AfterCreate)
                self->AfterCreate(instance);
            return instance;
        };
    }
    return meta;
}

// ------------------------------------------------------------------ TPersistent and outside classes

TClass PersistentClass()
{
    // Made once and not freed, so pointers to it stay valid until the process ends. It has no
    // parent and serves as the last resort in ClassOf.
    static const TMetaClass *meta = [] {
        auto *m = new TMetaClass(QStringLiteral("TPersistent"), nullptr);
        return m;
    }();
    return meta;
}

namespace {

// Map may only be touched while Lock is held; RegisterExternalClass and FindExternalClass both
// take it first.
struct ExternalClasses {
    QMutex Lock;
    std::unordered_map<std::type_index, TClass> Map;
};

ExternalClasses &Externals()
{
    // A local static is built on first use, so registrations made while other files are being
    // initialised find a ready map.
    static ExternalClasses e;
    return e;
}

} // namespace

// A null class removes the entry: a package that goes away takes its types with it.
void RegisterExternalClass(const std::type_info &type, TClass meta)
{
    ExternalClasses &e = Externals();
    QMutexLocker lock(&e.Lock);
    if (meta)
        e.Map[std::type_index(type)] = meta;
    else
        e.Map.erase(std::type_index(type));
}

TClass FindExternalClass(const std::type_info &type)
{
    ExternalClasses &e = Externals();
    QMutexLocker lock(&e.Lock);
    // Matches the exact type only: a class derived from a registered one has to be registered
    // itself, or ClassOf falls back to a more general record.
    auto it = e.Map.find(std::type_index(type));
    return it == e.Map.end() ? nullptr : it->second;
}

TClass ClassOf(const TObject *object)
{
    if (!object)
        return nullptr;
    // The object's own record comes first, then the one registered for its exact C++ type, then
    // the general fallbacks. A non-null object that matches none of them gets the TPersistent
    // record, which has no properties of its own.
    if (TClass c = object->ClassType())
        return c;
    if (TClass c = FindExternalClass(typeid(*object)))
        return c;
    // A string list of a control or any other descendant written in C++ is still a string list.
    if (dynamic_cast<const TStringList *>(object))
        return StringListClass();
    if (dynamic_cast<const TStrings *>(object))
        return StringsClass();
    return PersistentClass();
}

const TTypeInfo *ForeignClassTypeInfo(const std::type_info &type)
{
    static QMutex lock;
    static std::unordered_map<std::type_index, const TTypeInfo *> types;
    QMutexLocker guard(&lock);
    // A new map entry starts out null, and the reference lets the result be stored without a
    // second lookup. The lock is held throughout, so two threads cannot build two descriptions for
    // one type.
    const TTypeInfo *&slot = types[std::type_index(type)];
    if (!slot) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
        // __cxa_demangle returns memory from malloc, which the caller has to free; freeing null
        // after a failure does nothing.
        std::free(demangled);
        // Drops the namespaces: "vel::TFoo" becomes "TFoo". Without a colon lastIndexOf gives -1,
        // and mid(0) keeps the whole name.
        name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
        TTypeInfo *t = NewType(tkClass, "");
        t->Name = name;
        slot = t;
    }
    return slot;
}

void RaiseNoClassRecord(const std::type_info &type)
{
    throw EComponentError(QStringLiteral("Class %1 has no published information").arg(QLatin1String(type.name())));
}

void RaiseInvalidPropertyValue(const QString &name)
{
    throw EPropertyError(QStringLiteral("Invalid property value: %1").arg(name));
}

TPropBuilder &TPropBuilder::Type(const TTypeInfo *type)
{
    // Types of one family go through the same kind of accessor, so one may replace another without
    // changing the getter and setter. An Int64 property can take a set type, as both give 0, but
    // not Double, which gives 1. Adding 10 keeps the remaining kinds clear of the numbers 0 to 2.
    const auto family = [](const TTypeInfo *t) {
        if (t->IsOrdinal() || t->Kind == tkSet || t->Kind == tkInt64)
            return 0;
        if (t->Kind == tkFloat)
            return 1;
        if (t->IsString())
            return 2;
        return int(t->Kind) + 10;
    };
    if (family(type) != family(P.PropType))
        throw EPropertyError(QStringLiteral("Property %1 cannot take the type %2").arg(P.Name, type->Name));
    P.PropType = type;
    return *this;
}

// ------------------------------------------------------------------ reflection

TPropList GetPropList(TClass cls)
{
    // A null class gives an empty list, so the overload for an instance also accepts a null
    // object, for which ClassOf returns null.
    return cls ? cls->Properties() : TPropList();
}

TPropList GetPropList(const TObject *instance)
{
    return GetPropList(ClassOf(instance));
}

const TPropInfo *GetPropInfo(TClass cls, const QString &name)
{
    return cls ? cls->FindProperty(name) : nullptr;
}

const TPropInfo *GetPropInfo(const TObject *instance, const QString &name)
{
    return GetPropInfo(ClassOf(instance), name);
}

bool IsPublishedProp(const TObject *instance, const QString &name)
{
    return GetPropInfo(instance, name) != nullptr;
}

bool PropIsType(const TObject *instance, const QString &name, TTypeKind kind)
{
    const TPropInfo *p = GetPropInfo(instance, name);
    // A missing property gives false here, whereas the access routines that take a name raise.
    return p && p->Kind() == kind;
}

namespace {

[[noreturn]] void WrongKind(const TPropInfo *prop)
{
    throw EPropertyError(QStringLiteral("Invalid property type: %1").arg(prop->Name));
}

[[noreturn]] void ReadOnly(const TPropInfo *prop)
{
    throw EPropReadOnly(QStringLiteral("Property %1 is read-only").arg(prop->Name));
}

template <typename F> const F &Getter(const TPropInfo *prop, const F &f)
{
    // The getter's presence is the only test: a property without an accessor of this sort is
    // reported as being of the wrong type. The callable is returned by reference and called by the
    // caller, so prop has to stay alive until then.
    if (!f)
        WrongKind(prop);
    return f;
}

template <typename F> const F &Setter(const TPropInfo *prop, const F &f, bool kindOk)
{
    // The kind is checked before the setter. Writing a string to a read-only Integer property
    // therefore reports an invalid type, and only a write of the right kind reports that it is
    // read-only.
    if (!kindOk)
        WrongKind(prop);
    if (!f)
        ReadOnly(prop);
    return f;
}

bool IsOrdKind(const TPropInfo *p)
{
    // These are the kinds that TPropBuilder::Type puts in family 0, the ones stored through
    // SetOrd; the two tests have to stay in step.
    return p->PropType->IsOrdinal() || p->Kind() == tkSet || p->Kind() == tkInt64;
}

} // namespace

qint64 GetOrdProp(TObject *instance, const TPropInfo *prop) { return Getter(prop, prop->GetOrd)(instance); }

void SetOrdProp(TObject *instance, const TPropInfo *prop, qint64 value)
{
    Setter(prop, prop->SetOrd, IsOrdKind(prop))(instance, value);
}

QString GetEnumProp(TObject *instance, const TPropInfo *prop)
{
    return GetEnumName(prop->PropType, GetOrdProp(instance, prop));
}

void SetEnumProp(TObject *instance, const TPropInfo *prop, const QString &value)
{
    const int v = GetEnumValue(prop->PropType, value);
    // The name is checked before the property is written, so an unknown name leaves the old value
    // in place.
    if (v < 0)
        throw EPropertyError(QStringLiteral("Invalid enumeration name: %1").arg(value));
    SetOrdProp(instance, prop, v);
}

QString GetSetProp(TObject *instance, const TPropInfo *prop, bool brackets)
{
    // SetToString reads the element type through CompType, which MakeSetTypeInfo fills in, so
    // other kinds have to be turned away first.
    if (prop->Kind() != tkSet)
        WrongKind(prop);
    return SetToString(prop->PropType, GetOrdProp(instance, prop), brackets);
}

void SetSetProp(TObject *instance, const TPropInfo *prop, const QString &value)
{
    if (prop->Kind() != tkSet)
        WrongKind(prop);
    // The whole text is parsed before the setter is called, so one bad element leaves the property
    // unchanged.
    SetOrdProp(instance, prop, StringToSet(prop->PropType, value));
}

QString GetStrProp(TObject *instance, const TPropInfo *prop) { return Getter(prop, prop->GetStr)(instance); }

void SetStrProp(TObject *instance, const TPropInfo *prop, const QString &value)
{
    Setter(prop, prop->SetStr, prop->PropType->IsString())(instance, value);
}

long double GetFloatProp(TObject *instance, const TPropInfo *prop) { return Getter(prop, prop->GetFloat)(instance); }

void SetFloatProp(TObject *instance, const TPropInfo *prop, long double value)
{
    Setter(prop, prop->SetFloat, prop->Kind() == tkFloat)(instance, value);
}

// 64-bit properties have no accessors of their own; they share the ordinal ones, which already
// carry a qint64.
qint64 GetInt64Prop(TObject *instance, const TPropInfo *prop) { return GetOrdProp(instance, prop); }
void SetInt64Prop(TObject *instance, const TPropInfo *prop, qint64 value) { SetOrdProp(instance, prop, value); }

void GetVariantProp(TObject *instance, const TPropInfo *prop, Variant &value)
{
    Getter(prop, prop->GetVariant)(instance, value);
}

void SetVariantProp(TObject *instance, const TPropInfo *prop, const Variant &value)
{
    Setter(prop, prop->SetVariant, prop->Kind() == tkVariant)(instance, value);
}

TObject *GetObjectProp(TObject *instance, const TPropInfo *prop) { return Getter(prop, prop->GetObject)(instance); }

void SetObjectProp(TObject *instance, const TPropInfo *prop, TObject *value)
{
    Setter(prop, prop->SetObject, prop->Kind() == tkClass)(instance, value);
}

TMethod GetMethodProp(TObject *instance, const TPropInfo *prop) { return Getter(prop, prop->GetMethod)(instance); }

void SetMethodProp(TObject *instance, const TPropInfo *prop, const TMethod &value)
{
    Setter(prop, prop->SetMethod, prop->Kind() == tkMethod)(instance, value);
}

const TPropInfo *FindPropInfoOrRaise(const TObject *instance, const QString &name)
{
    // A null instance has no class and so no property, and ends in the same exception as an
    // unknown name.
    const TPropInfo *p = GetPropInfo(instance, name);
    if (!p)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
    return p;
}

// The overloads by name look the property up on each call and then use the record version. Code
// that touches one property many times can fetch the record once and pass that.
qint64 GetOrdProp(TObject *o, const QString &n) { return GetOrdProp(o, FindPropInfoOrRaise(o, n)); }
void SetOrdProp(TObject *o, const QString &n, qint64 v) { SetOrdProp(o, FindPropInfoOrRaise(o, n), v); }
QString GetEnumProp(TObject *o, const QString &n) { return GetEnumProp(o, FindPropInfoOrRaise(o, n)); }
void SetEnumProp(TObject *o, const QString &n, const QString &v) { SetEnumProp(o, FindPropInfoOrRaise(o, n), v); }
QString GetSetProp(TObject *o, const QString &n, bool b) { return GetSetProp(o, FindPropInfoOrRaise(o, n), b); }
void SetSetProp(TObject *o, const QString &n, const QString &v) { SetSetProp(o, FindPropInfoOrRaise(o, n), v); }
QString GetStrProp(TObject *o, const QString &n) { return GetStrProp(o, FindPropInfoOrRaise(o, n)); }
void SetStrProp(TObject *o, const QString &n, const QString &v) { SetStrProp(o, FindPropInfoOrRaise(o, n), v); }
long double GetFloatProp(TObject *o, const QString &n) { return GetFloatProp(o, FindPropInfoOrRaise(o, n)); }
void SetFloatProp(TObject *o, const QString &n, long double v) { SetFloatProp(o, FindPropInfoOrRaise(o, n), v); }
qint64 GetInt64Prop(TObject *o, const QString &n) { return GetInt64Prop(o, FindPropInfoOrRaise(o, n)); }
void SetInt64Prop(TObject *o, const QString &n, qint64 v) { SetInt64Prop(o, FindPropInfoOrRaise(o, n), v); }
TObject *GetObjectProp(TObject *o, const QString &n) { return GetObjectProp(o, FindPropInfoOrRaise(o, n)); }
void SetObjectProp(TObject *o, const QString &n, TObject *v) { SetObjectProp(o, FindPropInfoOrRaise(o, n), v); }
TMethod GetMethodProp(TObject *o, const QString &n) { return GetMethodProp(o, FindPropInfoOrRaise(o, n)); }
void SetMethodProp(TObject *o, const QString &n, const TMethod &v) { SetMethodProp(o, FindPropInfoOrRaise(o, n), v); }

QString MethodNameOf(const TMethod &method)
{
    if (!method.Code)
        return {};
    // The name held by the code itself takes precedence. Only when it is empty is the class of the
    // bound object searched, and that needs a non-null Data, since ClassOf gives null for a null
    // object.
    QString name = method.Code->MethodName();
    if (name.isEmpty() && method.Data)
        name = ClassOf(method.Data)->MethodName(method.Code.get());
    return name;
}

QString BoundMethodName(const TMethod &method)
{
    const QString name = MethodNameOf(method);
    if (!name.isEmpty() || !method.Code)
        return name;
    // Code without a name may stand in for other code. The chain of replaced code is followed with
    // the same object until a name turns up or the chain ends, which gives an empty string.
    std::shared_ptr<const TMethodCode> replaced = method.Code->ReplacedCode();
    return replaced ? BoundMethodName(TMethod{std::move(replaced), method.Data}) : QString();
}

} // namespace vel
