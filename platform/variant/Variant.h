#pragma once
// Variant: the OLE variant of this system. Script values, constants, published properties of
// variant type and dispatch arguments all are Variants. Type codes follow the OLE numbering.
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/variant/Currency.h"
#include <QList>
#include <QMetaType>
#include <QString>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

namespace vel {

using TVarType = uint16_t;

enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,  // 16-bit integer
    varInteger = 0x0003,   // 32-bit integer
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,      // TDateTime: days since 1899-12-30
    varOleStr = 0x0008,    // wide string
    varDispatch = 0x0009,
    varError = 0x000A,     // an SCODE; DISP_E_PARAMNOTFOUND marks a missing optional argument
    varBoolean = 0x000B,   // false 0, true -1
    varVariant = 0x000C,   // only with varArray or varByRef
    varUnknown = 0x000D,
    varShortInt = 0x0010,  // signed 8-bit
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,    // the class library's 8-bit string; held as text like varOleStr
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct TVarArrayBound {
    int32_t LowBound = 0;
    int32_t ElementCount = 0;
};

class VarArrayData;

// A payload written as a whole 64-bit word is read back through its narrower members.
static_assert(std::endian::native == std::endian::little);

class Variant {
public:
    Variant() noexcept : FType(varEmpty) { FData.VInt64 = 0; }
    Variant(const Variant &other);
    Variant(Variant &&other) noexcept : FType(other.FType)
    {
        if (FType == varOleStr || FType == varString) {
            new (&FData.VString) QString(std::move(other.FData.VString));
            other.FData.VString.~QString();
        } else {
            FData.VInt64 = other.FData.VInt64;
        }
        other.FType = varEmpty;
        other.FData.VInt64 = 0;
    }
    // Values that own nothing (numbers, Booleans, dates, references) are copied in place.
    Variant &operator=(const Variant &other)
    {
        if (!NeedsRelease() && !other.NeedsRelease()) {
            FType = other.FType;
            FData.VInt64 = other.FData.VInt64;
            return *this;
        }
        return AssignOwning(other);
    }
    Variant &operator=(Variant &&other) noexcept
    {
        if (this != &other) {
            Clear();
            new (this) Variant(std::move(other));
        }
        return *this;
    }
    ~Variant() { Clear(); }

    Variant(bool b) noexcept : FType(varBoolean) { FData.VInt64 = 0; FData.VBoolean = b ? VARIANT_TRUE : VARIANT_FALSE; }
    Variant(int i) noexcept : FType(varInteger) { FData.VInt64 = 0; FData.VInteger = i; }
    Variant(long i) noexcept : FType(varInt64) { FData.VInt64 = i; }
    Variant(long long i) noexcept : FType(varInt64) { FData.VInt64 = i; }
    Variant(double d) noexcept : FType(varDouble) { FData.VDouble = d; }
    Variant(float f) noexcept : FType(varSingle) { FData.VInt64 = 0; FData.VSingle = f; }
    Variant(Currency c) noexcept : FType(varCurrency) { FData.VCurrency = c.Value; }
    Variant(const QString &s) : FType(varOleStr) { new (&FData.VString) QString(s); }
    Variant(QString &&s) noexcept : FType(varOleStr) { new (&FData.VString) QString(std::move(s)); }
    Variant(const char *utf8) : Variant(QString::fromUtf8(utf8)) {}
    Variant(const char16_t *text) : Variant(QString::fromUtf16(text)) {}
    Variant(QLatin1StringView s) : Variant(QString(s)) {}
    // Interfaces: a dispatch or unknown value holding one reference. A null pointer gives a
    // dispatch (or unknown) value holding nothing, as in OLE.
    Variant(IDispatch *d) noexcept : FType(varDispatch) { InitDispatch(d); }
    Variant(IUnknown *u) noexcept : FType(varUnknown) { InitUnknown(u); }
    template <class T>
    Variant(T *p) noexcept : FType(varEmpty)
    {
        static_assert(std::is_convertible_v<T *, IUnknown *>, "a Variant holds interfaces, not other pointers");
        if constexpr (std::is_convertible_v<T *, IDispatch *>) {
            FType = varDispatch;
            InitDispatch(static_cast<IDispatch *>(p));
        } else {
            FType = varUnknown;
            InitUnknown(static_cast<IUnknown *>(p));
        }
    }
    template <class T>
    Variant(const ComPtr<T> &p) noexcept : Variant(p.Get()) {}

    static Variant Null() { Variant v; v.FType = varNull; return v; }
    static Variant FromSmallint(int16_t i) { Variant v; v.FType = varSmallint; v.FData.VSmallint = i; return v; }
    static Variant FromInteger(int32_t i) { return Variant(int(i)); }
    static Variant FromShortInt(int8_t i) { Variant v; v.FType = varShortInt; v.FData.VShortInt = i; return v; }
    static Variant FromByte(uint8_t i) { Variant v; v.FType = varByte; v.FData.VByte = i; return v; }
    static Variant FromWord(uint16_t i) { Variant v; v.FType = varWord; v.FData.VWord = i; return v; }
    static Variant FromLongWord(uint32_t i) { Variant v; v.FType = varLongWord; v.FData.VLongWord = i; return v; }
    static Variant FromInt64(int64_t i) { Variant v; v.FType = varInt64; v.FData.VInt64 = i; return v; }
    static Variant FromUInt64(uint64_t i) { Variant v; v.FType = varUInt64; v.FData.VUInt64 = i; return v; }
    static Variant FromSingle(float f) { return Variant(f); }
    static Variant FromDouble(double d) { return Variant(d); }
    static Variant FromCurrency(Currency c) { return Variant(c); }
    static Variant FromDate(double dateTime) { Variant v; v.FType = varDate; v.FData.VDate = dateTime; return v; }
    static Variant FromError(int32_t scode) { Variant v; v.FType = varError; v.FData.VError = scode; return v; }
    static Variant FromString(const QString &s) { return Variant(s); } // varOleStr
    static Variant FromAnsiString(const QString &s) { Variant v(s); v.FType = varString; return v; }
    // A missing optional argument (varError holding DISP_E_PARAMNOTFOUND).
    static Variant EmptyParam();

    // By reference: points at storage owned elsewhere, which must outlive the value.
    // MakeRef(&v) is varByRef|varVariant. A reference to a reference is allowed.
    static Variant MakeRef(Variant *target)
    {
        // Made here: references are made on every call with a variable argument.
        if (!target)
            RaiseNullRef();
        Variant v;
        v.FType = TVarType(varByRef | varVariant);
        v.FData.VPointer = target;
        return v;
    }
    // A reference to raw storage of a simple type (varInteger: int32_t*, varDouble: double*,
    // varOleStr: QString*, varBoolean: VARIANT_BOOL*, varDispatch: IDispatch**, ...).
    static Variant MakeRef(TVarType baseType, void *storage);

    TVarType VarType() const { return FType; }
    TVarType BaseType() const { return FType & varTypeMask; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return (FType & varArray) != 0; }
    bool IsByRef() const { return (FType & varByRef) != 0; }
    bool IsString() const { return FType == varOleStr || FType == varString; }
    bool IsInterface() const { return FType == varDispatch || FType == varUnknown; }

    void Clear() noexcept
    {
        if (NeedsRelease())
            ReleaseData();
        FType = varEmpty;
        FData.VInt64 = 0;
    }
    void Swap(Variant &other) noexcept;

    // Raw access; the type must be the one named (checked in debug builds).
    int16_t VSmallint() const { return FData.VSmallint; }
    int32_t VInteger() const { return FData.VInteger; }
    float VSingle() const { return FData.VSingle; }
    double VDouble() const { return FData.VDouble; }
    Currency VCurrency() const { return Currency::FromScaled(FData.VCurrency); }
    double VDate() const { return FData.VDate; }
    bool VBoolean() const { return FData.VBoolean != 0; }
    int32_t VError() const { return FData.VError; }
    int8_t VShortInt() const { return FData.VShortInt; }
    uint8_t VByte() const { return FData.VByte; }
    uint16_t VWord() const { return FData.VWord; }
    uint32_t VLongWord() const { return FData.VLongWord; }
    int64_t VInt64() const { return FData.VInt64; }
    uint64_t VUInt64() const { return FData.VUInt64; }
    const QString &VString() const { return FData.VString; }
    IDispatch *VDispatch() const { return FData.VDispatch; }
    IUnknown *VUnknown() const { return FData.VUnknown; }
    void *VPointer() const { return FData.VPointer; }
    // In-place access to a 32-bit integer (the interpreter's fast path).
    int32_t &IntegerRef() { return FData.VInteger; }
    // The text of a string value for changing in place; null for other kinds.
    QString *MutableString() { return IsString() ? &FData.VString : nullptr; }

    // Setters keep no trace of the old value.
    // The payload with its upper bytes zero in one store (little-endian: the assert before the class).
    [[gnu::always_inline]] void SetInteger(int32_t i)
    {
        if (NeedsRelease())
            Clear();
        FType = varInteger;
        FData.VInt64 = int64_t(uint32_t(i));
    }
    [[gnu::always_inline]] void SetSmallint(int16_t i)
    {
        if (NeedsRelease())
            Clear();
        FType = varSmallint;
        FData.VInt64 = int64_t(uint16_t(i));
    }
    [[gnu::always_inline]] void SetBoolean(bool b)
    {
        if (NeedsRelease())
            Clear();
        FType = varBoolean;
        FData.VInt64 = int64_t(uint16_t(b ? VARIANT_TRUE : VARIANT_FALSE));
    }
    void SetDouble(double d)
    {
        if (NeedsRelease())
            Clear();
        FType = varDouble;
        FData.VDouble = d;
    }
    void SetNull() { Clear(); FType = varNull; }

    // References: Deref follows varByRef|varVariant to the variant it points at, any depth
    // (GetRefVariant). RefTarget is that target for a by-reference variant, else null.
    const Variant &Deref() const { return FType == (varByRef | varVariant) ? DerefChain() : *this; }
    Variant &Deref() { return const_cast<Variant &>(static_cast<const Variant *>(this)->Deref()); }
    Variant *RefTarget() const { return FType == (varByRef | varVariant) ? static_cast<Variant *>(FData.VPointer) : nullptr; }
    // A copy without any reference: by-reference values of every type are read through.
    Variant Value() const;
    // Stores v where this by-reference value points (converting to the referenced type for
    // typed references); raises EVariantInvalidOpError when this is not a reference.
    void AssignThroughRef(const Variant &v) const;

    // Conversions, as the class library's variant casts: raise EVariantTypeCastError when a
    // value cannot be converted (Null included), EVariantOverflowError when it does not fit.
    // Floating values become integers by rounding (halves to even). Dispatch values convert
    // through their default property. Text: doubles in the general format with 15 significant
    // digits (singles with 7), currency with up to four decimals, dates as DateTimeToStr,
    // Booleans "True" and "False"; text is read as a number (StrToInt64, else StrToFloat),
    // as "True"/"False" for Booleans and as StrToDateTime for dates.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    double AsDate() const;
    bool AsBoolean() const;
    QString AsString(const TFormatSettings &fs = TFormatSettings::Default()) const;
    // The interface held (by value or by reference); null for other types. One reference is taken.
    ComPtr<IDispatch> AsDispatch() const;
    ComPtr<IUnknown> AsUnknown() const;

    // Arrays (see VarArrayCreate). Indexes are checked: EVariantBadIndexError when outside the bounds.
    int ArrayDimCount() const;
    int32_t ArrayLowBound(int dim) const;  // dim counts from 1
    int32_t ArrayHighBound(int dim) const;
    int32_t ArrayElementCount() const;    // all dimensions together
    Variant ArrayGet(std::span<const int32_t> indices) const;
    Variant ArrayGet(std::initializer_list<int32_t> indices) const { return ArrayGet(std::span(indices.begin(), indices.size())); }
    void ArrayPut(std::span<const int32_t> indices, const Variant &value);
    void ArrayPut(std::initializer_list<int32_t> indices, const Variant &value) { ArrayPut(std::span(indices.begin(), indices.size()), value); }
    // Changes the high bound of the last dimension, keeping the elements that stay.
    void ArrayRedim(int32_t highBound);
    // The element slot itself (the array is made unshared first); for arrays of variants.
    Variant *ArrayElement(std::span<const int32_t> indices);
    Variant *ArrayElement(std::initializer_list<int32_t> indices) { return ArrayElement(std::span(indices.begin(), indices.size())); }
    // The element at i of a one-dimensional array held here (not behind a reference); null when
    // this is none or i is outside it. The writable one makes the elements this holder's own.
    const Variant *ArrayItem1(int32_t i) const;
    Variant *MutableArrayItem1(int32_t i);

private:
    [[noreturn]] static void RaiseNullRef();
    const Variant &DerefChain() const;

    friend class VarArrayData;
    friend Variant VarArrayCreate(std::span<const TVarArrayBound>, TVarType);

    bool NeedsRelease() const
    {
        // Numbers and dates below the first owning type: one test for the usual values; the
        // other basic types by one bit test (text, dispatch and unknown own something, errors
        // and Booleans do not).
        if (FType < varOleStr)
            return false;
        if (FType < 16)
            return ((1u << varOleStr | 1u << varDispatch | 1u << varUnknown) >> FType) & 1u;
        return FType == varString || ((FType & varArray) != 0 && (FType & varByRef) == 0);
    }
    void InitDispatch(IDispatch *d) noexcept
    {
        FData.VDispatch = d;
        if (d)
            d->AddRef();
    }
    void InitUnknown(IUnknown *u) noexcept
    {
        FData.VUnknown = u;
        if (u)
            u->AddRef();
    }
    void ReleaseData() noexcept;
    void CopyFrom(const Variant &other);
    Variant &AssignOwning(const Variant &other);
    const VarArrayData &ArrayData() const;
    VarArrayData &MutableArrayData();

    TVarType FType;
    union Data {
        Data() : VInt64(0) {}
        ~Data() {}
        int16_t VSmallint;
        int32_t VInteger;
        float VSingle;
        double VDouble;
        int64_t VCurrency;
        double VDate;
        VARIANT_BOOL VBoolean;
        int32_t VError;
        int8_t VShortInt;
        uint8_t VByte;
        uint16_t VWord;
        uint32_t VLongWord;
        int64_t VInt64;
        uint64_t VUInt64;
        IDispatch *VDispatch;
        IUnknown *VUnknown;
        void *VPointer;
        VarArrayData *VArray;
        QString VString;
    } FData;
};

inline const Variant Unassigned{};

// from moved into to, an empty variant, as it lies (a text's payload does not depend on where
// it is), from left empty: no test of its kind, no count of a reference.
[[gnu::always_inline]] inline void RelocateVariant(Variant &to, Variant &from)
{
    std::memcpy(static_cast<void *>(&to), static_cast<const void *>(&from), sizeof(Variant));
    std::construct_at(&from);
}

// ---- type tests and names ----
inline TVarType VarType(const Variant &v) { return v.VarType(); }
inline bool VarIsEmpty(const Variant &v) { return v.Deref().IsEmpty(); }
inline bool VarIsNull(const Variant &v) { return v.Deref().IsNull(); }
inline bool VarIsClear(const Variant &v) { return v.Deref().IsEmpty(); }
inline bool VarIsArray(const Variant &v) { return v.Deref().IsArray(); }
inline bool VarIsByRef(const Variant &v) { return v.IsByRef(); }
// The marker of a missing optional argument (Variant::EmptyParam).
inline bool VarIsEmptyParam(const Variant &v)
{
    const Variant &d = v.Deref();
    return d.VarType() == varError && d.VError() == DISP_E_PARAMNOTFOUND;
}
bool VarIsStr(const Variant &v);
bool VarIsOrdinal(const Variant &v);  // integer types and Boolean
bool VarIsFloat(const Variant &v);    // single, double, currency, date
bool VarIsNumeric(const Variant &v);  // ordinal or float
// "Integer", "OleStr", "Array Variant", "ByRef Integer", ...
QString VarTypeAsText(TVarType t);

inline void VarClear(Variant &v) { v.Clear(); }
// The value converted to type t (a simple type); raises like the As... conversions.
Variant VarAsType(const Variant &v, TVarType t, const TFormatSettings &fs = TFormatSettings::Default());
// Text of a value; Null gives the empty text (the strict form is Variant::AsString).
QString VarToStr(const Variant &v, const TFormatSettings &fs = TFormatSettings::Default());
QString VarToStrDef(const Variant &v, const QString &def, const TFormatSettings &fs = TFormatSettings::Default());

// ---- variant arrays ----
// One bound per dimension; an element type of varVariant makes an array of variants (0x200C).
// Elements start empty (or as zero of the element type). Raises EVariantArrayCreateError for
// a bad element type, no dimensions, a negative count or an array too large to make.
Variant VarArrayCreate(std::span<const TVarArrayBound> bounds, TVarType elementType = varVariant);
// Bounds as low, high pairs: VarArrayCreate({0, 4}) or VarArrayCreate({1, 3, 1, 2}).
Variant VarArrayCreate(std::initializer_list<int32_t> lowHighPairs, TVarType elementType = varVariant);
// A one-dimensional array of variants, bounds 0 to n-1.
Variant VarArrayOf(const QList<Variant> &values);
int VarArrayDimCount(const Variant &v);
int32_t VarArrayLowBound(const Variant &v, int dim);
int32_t VarArrayHighBound(const Variant &v, int dim);
// Changes the high bound of the last dimension, keeping the elements that stay.
void VarArrayRedim(Variant &v, int32_t highBound);

// ---- dispatch ----
// Invokes a member of a dispatch value; a failure raises the dispatch error
// (EOleException with the EXCEPINFO for DISP_E_EXCEPTION, EOleSysError otherwise).
// args are in call order (first argument first); they are handed over last-first.
Variant DispatchInvoke(IDispatch *disp, DISPID id, uint16_t flags, std::span<const Variant> args = {});
// GetIDsOfNames for one name; DISPID_UNKNOWN when the object does not know it.
DISPID DispatchGetID(IDispatch *disp, const QString &name);
// The member named; a name the object does not know raises EOleSysError with DISP_E_UNKNOWNNAME.
Variant DispatchInvoke(IDispatch *disp, const QString &name, uint16_t flags, std::span<const Variant> args = {});

} // namespace vel

// So that Qt properties and queued signals can carry Variants.
Q_DECLARE_METATYPE(vel::Variant)
