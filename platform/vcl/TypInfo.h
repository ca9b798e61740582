#pragma once
// Run-time type information of published properties: type descriptions,
// property records, the per-class record (TMetaClass) and method pointers.
// The stream reader and writer, the script wrappers, event binding and the
// object inspector all read and write properties through this unit.
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

namespace vel {

class Variant;
class TMetaClass;
class TComponent;
class TCollection;
class TCollectionItem;
struct TEventTypeInfo;

using TClass = const TMetaClass *;
// The class library's TObject: our persistent root.
using TObject = TPersistent;

enum TTypeKind : quint8 {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
    tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray,
};

// Storage of ordinal values and sets.
enum TOrdType : quint8 { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : quint8 { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// Parameter flags of an event parameter.
enum TParamFlag : quint8 { pfVar = 1, pfConst = 2 };

// Integer identifiers the streams use for some integer types (clRed for TColor).
struct TIntegerIdent {
    qint64 Value;
    QString Name;
};

// A type description. Built once per type and never freed; its address is its identity.
struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    QString Name;
    TOrdType OrdType = otSLong;               // ordinals and sets
    qint64 MinValue = 0;                      // ordinals
    qint64 MaxValue = 0;
    QStringList EnumNames{};                  // tkEnumeration: names of MinValue..MaxValue
    const TTypeInfo *CompType = nullptr;      // tkSet: the element type
    TFloatType FloatType = ftDouble;          // tkFloat
    TClass ClassType = nullptr;               // tkClass
    const TEventTypeInfo *EventType = nullptr; // tkMethod
    QList<TIntegerIdent> Idents{};             // tkInteger: names the streams use

    bool IsOrdinal() const { return Kind == tkInteger || Kind == tkChar || Kind == tkEnumeration || Kind == tkWChar; }
    bool IsString() const { return Kind == tkString || Kind == tkLString || Kind == tkWString; }
    // Size in bytes of an ordinal or set value as the class library stores it.
    int OrdSize() const;
};

// Predefined types.
const TTypeInfo *TypeInfoBoolean();
const TTypeInfo *TypeInfoShortInt();
const TTypeInfo *TypeInfoByte();
const TTypeInfo *TypeInfoSmallInt();
const TTypeInfo *TypeInfoWord();
const TTypeInfo *TypeInfoInteger();
const TTypeInfo *TypeInfoCardinal();
const TTypeInfo *TypeInfoInt64();
const TTypeInfo *TypeInfoChar();
const TTypeInfo *TypeInfoWideChar();
const TTypeInfo *TypeInfoSingle();
const TTypeInfo *TypeInfoDouble();
const TTypeInfo *TypeInfoExtended();
const TTypeInfo *TypeInfoCurrency();    // stored as a 64-bit integer scaled by 10000
const TTypeInfo *TypeInfoDateTime();    // a double: days since 1899-12-30
const TTypeInfo *TypeInfoString();      // tkLString
const TTypeInfo *TypeInfoWideString();  // tkWString
const TTypeInfo *TypeInfoVariant();

// Makes a new type description (kept for the life of the process).
const TTypeInfo *MakeEnumTypeInfo(const char *name, const char *commaSeparatedNames);
const TTypeInfo *MakeSetTypeInfo(const char *name, const TTypeInfo *element);
const TTypeInfo *MakeIntegerTypeInfo(const QString &name, QList<TIntegerIdent> idents,
                                     TOrdType ordType = otSLong);

// Enumeration names and values.
QString GetEnumName(const TTypeInfo *type, qint64 value);
int GetEnumValue(const TTypeInfo *type, const QString &name); // -1 when unknown; case-insensitive
// Sets as text, "[fsBold,fsItalic]" (brackets optional when reading).
QString SetToString(const TTypeInfo *setType, qint64 value, bool brackets = true);
qint64 StringToSet(const TTypeInfo *setType, const QString &text);
// Integer identifiers (clRed and friends).
bool IntToIdent(const TTypeInfo *type, qint64 value, QString &ident);
bool IdentToInt(const TTypeInfo *type, const QString &ident, qint64 &value);

// ------------------------------------------------------------------ sets

// A set over an enumeration of at most 64 elements; published sets use the
// low 32 bits as the class library does.
template <typename E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> elements)
    {
        for (E e : elements)
            FBits |= Bit(e);
    }
    static constexpr TSet FromBits(quint64 bits) { TSet s; s.FBits = bits; return s; }
    constexpr quint64 Bits() const { return FBits; }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet &Include(E e) { FBits |= Bit(e); return *this; }
    constexpr TSet &Exclude(E e) { FBits &= ~Bit(e); return *this; }
    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr TSet &operator+=(TSet o) { FBits |= o.FBits; return *this; }
    constexpr TSet &operator-=(TSet o) { FBits &= ~o.FBits; return *this; }
    constexpr bool operator==(const TSet &) const = default;

private:
    static constexpr quint64 Bit(E e) { return quint64(1) << static_cast<unsigned>(e); }
    quint64 FBits = 0;
};

template <typename T> struct IsTSet : std::false_type {};
template <typename E> struct IsTSet<TSet<E>> : std::true_type {};

// ------------------------------------------------------------------ methods

// A frame of event arguments: the address of every argument (a value
// parameter's copy, or the caller's variable for a var parameter) and of the
// result. Native and script handlers read and write through it.
struct TEventFrame {
    const TEventTypeInfo *Type = nullptr;
    void *const *Args = nullptr;
    void *Result = nullptr;  // nullptr for procedures
    size_t ArgCount = 0;     // entries of Args
};

// The code half of a method pointer: a native member function, a closure,
// a generated script handler or only a method name kept from a stream.
class TMethodCode {
public:
    virtual ~TMethodCode() = default;
    // Calls the handler on data. Raises EInvalidCast when the frame's event type
    // does not match what the handler expects.
    virtual void Invoke(TObject *data, TEventFrame &frame) const = 0;
    // The name this code stands for when it is only a name (design mode, streams); else empty.
    virtual QString MethodName() const { return {}; }
    // The event type this code was made for, or nullptr when it takes any.
    virtual const TEventTypeInfo *EventType() const { return nullptr; }
    // The code this one was put in front of (a generated handler over the binding a stream
    // read), or nullptr: its name is the binding the designer shows and the writer keeps.
    virtual std::shared_ptr<const TMethodCode> ReplacedCode() const { return nullptr; }
};

// A method pointer: code and the object it is called on. Two method pointers are
// equal when both halves are the same.
struct TMethod {
    std::shared_ptr<const TMethodCode> Code;
    TObject *Data = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    bool operator==(const TMethod &o) const { return Code.get() == o.Code.get() && Data == o.Data; }
};

// Reads and writes a value of one C++ type through its address: how a script
// handler converts an event argument to a value and writes a var parameter
// back. Only the entries that fit the type are set (an ordinal type has
// GetOrd/SetOrd, a string type GetStr/SetStr, a class pointer GetObject/SetObject
// or, outside the persistent classes, GetPointer).
struct TArgAccess {
    qint64 (*GetOrd)(const void *) = nullptr;
    void (*SetOrd)(void *, qint64) = nullptr;
    long double (*GetFloat)(const void *) = nullptr;
    void (*SetFloat)(void *, long double) = nullptr;
    QString (*GetStr)(const void *) = nullptr;
    void (*SetStr)(void *, const QString &) = nullptr;
    TObject *(*GetObject)(const void *) = nullptr;
    bool (*SetObject)(void *, TObject *) = nullptr; // false when the object is of another class
    void *(*GetPointer)(const void *) = nullptr;
    void (*GetVariant)(const void *, Variant &) = nullptr;
    void (*SetVariant)(void *, const Variant &) = nullptr;
};

// Description of one event parameter, for the script binding.
struct TEventParamInfo {
    QString Name;
    const TTypeInfo *Type = nullptr;
    quint8 Flags = 0;  // TParamFlag bits
    const TArgAccess *Access = nullptr;
    bool IsVar() const { return Flags & pfVar; }
};

// Description of an event type ("TCloseEvent"): its parameters and result.
struct TEventTypeInfo {
    QString Name;
    QList<TEventParamInfo> Params;
    const TTypeInfo *ResultType = nullptr;  // nullptr for procedures
    const TArgAccess *ResultAccess = nullptr;
    std::type_index Signature = typeid(void); // the C++ signature, for native handlers
    const TTypeInfo *TypeInfo = nullptr;    // the tkMethod type description
};

// ------------------------------------------------------------------ properties

// One published property. Accessors are set according to the property's kind:
// ordinal/set/int64 kinds use Ord, float kinds Float, string kinds Str, tkClass
// Object, tkMethod Method, tkVariant VariantGet/VariantSet.
struct TPropInfo {
    QString Name;
    const TTypeInfo *PropType = nullptr;
    TClass Owner = nullptr;       // the class that declared (or last redeclared) it
    int NameIndex = 0;            // position in the class's property list

    std::function<qint64(TObject *)> GetOrd;
    std::function<void(TObject *, qint64)> SetOrd;
    std::function<long double(TObject *)> GetFloat;
    std::function<void(TObject *, long double)> SetFloat;
    std::function<QString(TObject *)> GetStr;
    std::function<void(TObject *, const QString &)> SetStr;
    std::function<TObject *(TObject *)> GetObject;
    std::function<void(TObject *, TObject *)> SetObject;
    std::function<TMethod(TObject *)> GetMethod;
    std::function<void(TObject *, const TMethod &)> SetMethod;
    std::function<void(TObject *, Variant &)> GetVariant;
    std::function<void(TObject *, const Variant &)> SetVariant;

    static constexpr qint64 NoDefault = std::numeric_limits<qint64>::min();
    qint64 Default = NoDefault;   // ordinal and set properties only
    std::function<bool(TObject *)> Stored;  // empty: always stored

    TTypeKind Kind() const { return PropType->Kind; }
    bool HasDefault() const { return Default != NoDefault; }
    bool IsWritable() const;
    bool IsStoredIn(TObject *instance) const { return !Stored || Stored(instance); }
};

using TPropList = QList<const TPropInfo *>;

// ------------------------------------------------------------------ classes

// The class record: name, parent, published properties and methods, and how
// to make an instance. Static classes are built on first use by VEL_PUBLISHED;
// run-time classes (a form class named by a stream) by CreateDerived.
class TMetaClass {
public:
    using TComponentFactory = std::function<TComponent *(TComponent *Owner)>;
    using TItemFactory = std::function<TCollectionItem *(TCollection *Collection)>;
    using TInstanceFactory = std::function<TObject *()>;

    TMetaClass(QString name, TClass parent);
    TMetaClass(const TMetaClass &) = delete;
    TMetaClass &operator=(const TMetaClass &) = delete;

    const QString &ClassName() const { return FName; }
    TClass ClassParent() const { return FParent; }
    bool InheritsFrom(TClass ancestor) const;
    bool IsRunTime() const { return FRunTime; }
    const TTypeInfo *ClassInfo() const { return &FTypeInfo; }

    // All published properties, inherited ones first, in declaration order.
    const TPropList &Properties() const { return FProps; }
    // Case-insensitive; nullptr when the class has no such property.
    const TPropInfo *FindProperty(const QString &name) const;

    // Published methods (handlers a stream may name).
    std::shared_ptr<const TMethodCode> MethodAddress(const QString &name) const;
    QString MethodName(const TMethodCode *code) const;

    bool IsComponentClass() const;
    bool CanCreate() const { return bool(FCreateComponent) || bool(FCreateInstance) || bool(FCreateItem); }
    // Makes an instance; EComponentError "Cannot create an instance of the abstract class %s"
    // when the class has no factory of that kind.
    TComponent *CreateComponent(TComponent *owner) const;
    TObject *CreateInstance() const;
    TCollectionItem *CreateItem(TCollection *collection) const;

    // A class made while the program runs: a new name over a registered base,
    // with the base's properties, methods and factory. AfterCreate runs on each
    // new instance (after its constructor), e.g. to bind it to a script.
    static std::shared_ptr<TMetaClass> CreateDerived(const QString &name, TClass base);
    std::function<void(TComponent *)> AfterCreate;
    // Free for the creator of a run-time class (e.g. the script that made it).
    std::any Data;

    // Building (used by TClassBuilder).
    TPropInfo &AddProperty(const QString &name, const TTypeInfo *type);
    TPropInfo &RedefineProperty(const QString &name);
    void AddMethod(const QString &name, std::shared_ptr<const TMethodCode> code);
    void SetFactories(TComponentFactory c, TItemFactory i, TInstanceFactory o);
    void SetComponentClass(bool v) { FIsComponent = v; }

private:
    void Reindex();

    QString FName;
    TClass FParent;
    bool FRunTime = false;
    bool FIsComponent = false;
    TTypeInfo FTypeInfo;
    QList<std::shared_ptr<TPropInfo>> FOwnProps;   // storage of records declared here
    TPropList FProps;
    QHash<QString, const TPropInfo *> FPropIndex;  // lower-case name
    QHash<QString, const TPropInfo *> FPropExact;  // name as declared (the common case, no case folding)
    QList<QPair<QString, std::shared_ptr<const TMethodCode>>> FMethods;
    TComponentFactory FCreateComponent;
    TItemFactory FCreateItem;
    TInstanceFactory FCreateInstance;
};

// The class record of TPersistent, root of every class chain.
TClass PersistentClass();

// Class record of any object: its own for published classes, one registered with
// RegisterExternalClass for classes that cannot name it themselves (TStrings),
// else the nearest known one. Never nullptr for a non-null object.
TClass ClassOf(const TObject *object);
// For classes written elsewhere (string lists): their class record, found by C++ type.
void RegisterExternalClass(const std::type_info &type, TClass meta);
TClass FindExternalClass(const std::type_info &type);

// ------------------------------------------------------------------ reflection

TPropList GetPropList(TClass cls);
TPropList GetPropList(const TObject *instance);
const TPropInfo *GetPropInfo(TClass cls, const QString &name);
const TPropInfo *GetPropInfo(const TObject *instance, const QString &name);
bool IsPublishedProp(const TObject *instance, const QString &name);
bool PropIsType(const TObject *instance, const QString &name, TTypeKind kind);

// By property record.
qint64 GetOrdProp(TObject *instance, const TPropInfo *prop);
void SetOrdProp(TObject *instance, const TPropInfo *prop, qint64 value);
QString GetEnumProp(TObject *instance, const TPropInfo *prop);
void SetEnumProp(TObject *instance, const TPropInfo *prop, const QString &value);
QString GetSetProp(TObject *instance, const TPropInfo *prop, bool brackets = false);
void SetSetProp(TObject *instance, const TPropInfo *prop, const QString &value);
QString GetStrProp(TObject *instance, const TPropInfo *prop);
void SetStrProp(TObject *instance, const TPropInfo *prop, const QString &value);
long double GetFloatProp(TObject *instance, const TPropInfo *prop);
void SetFloatProp(TObject *instance, const TPropInfo *prop, long double value);
qint64 GetInt64Prop(TObject *instance, const TPropInfo *prop);
void SetInt64Prop(TObject *instance, const TPropInfo *prop, qint64 value);
void GetVariantProp(TObject *instance, const TPropInfo *prop, Variant &value);
void SetVariantProp(TObject *instance, const TPropInfo *prop, const Variant &value);
TObject *GetObjectProp(TObject *instance, const TPropInfo *prop);
void SetObjectProp(TObject *instance, const TPropInfo *prop, TObject *value);
TMethod GetMethodProp(TObject *instance, const TPropInfo *prop);
void SetMethodProp(TObject *instance, const TPropInfo *prop, const TMethod &value);

// By name; EPropertyError "Property %s does not exist" when the class has none.
const TPropInfo *FindPropInfoOrRaise(const TObject *instance, const QString &name);
qint64 GetOrdProp(TObject *instance, const QString &name);
void SetOrdProp(TObject *instance, const QString &name, qint64 value);
QString GetEnumProp(TObject *instance, const QString &name);
void SetEnumProp(TObject *instance, const QString &name, const QString &value);
QString GetSetProp(TObject *instance, const QString &name, bool brackets = false);
void SetSetProp(TObject *instance, const QString &name, const QString &value);
QString GetStrProp(TObject *instance, const QString &name);
void SetStrProp(TObject *instance, const QString &name, const QString &value);
long double GetFloatProp(TObject *instance, const QString &name);
void SetFloatProp(TObject *instance, const QString &name, long double value);
qint64 GetInt64Prop(TObject *instance, const QString &name);
void SetInt64Prop(TObject *instance, const QString &name, qint64 value);
TObject *GetObjectProp(TObject *instance, const QString &name);
void SetObjectProp(TObject *instance, const QString &name, TObject *value);
TMethod GetMethodProp(TObject *instance, const QString &name);
void SetMethodProp(TObject *instance, const QString &name, const TMethod &value);

// The name a method pointer's code is known by: a kept name, else the name it is
// published under in its object's class; empty when it has none.
QString MethodNameOf(const TMethod &method);
// The handler name an event property is bound to as a designer shows it and a stream keeps it:
// MethodNameOf, seen through generated handlers to the binding they were put in front of.
QString BoundMethodName(const TMethod &method);

} // namespace vel
