// Variant: construction, type codes, conversions, arrays and references, and their errors.
#include "platform/variant/Variant.h"
#include "platform/com/ComObject.h"
#include "platform/variant/ScriptMemory.h"
#include "platform/variant/VarArrayData.h"
#include "platform/variant/VarErrors.h"
#include <QStringList>

namespace vel {

namespace varerr {
// Implements a tagged value: its life cycle, references, calls to objects, type names and arrays.
// FType tells which member of FData is live, and CopyFrom and ReleaseData must agree on it:
// strings are built in place, interfaces and arrays are counted, and a reference owns nothing.
// Array reads go through ArrayData or the storage directly, while writes go through
// MutableArrayData, which first separates storage shared with other copies. Errors come from the
// varerr functions, except those of dispatch calls.
void CastError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}
void InvalidOp() { throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation")); }
void Overflow() { throw EVariantOverflowError(QStringLiteral("Variant overflow")); }
void BadVarType() { throw EVariantBadVarTypeError(QStringLiteral("Invalid variant type")); }
void BadIndex() { throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds")); }
void NotAnArray() { throw EVariantNotAnArrayError(QStringLiteral("Variant is not an array")); }
void ArrayCreate() { throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array")); }
void DivByZero() { throw EDivByZero(QStringLiteral("Division by zero")); }
} // namespace varerr

namespace int32ops {
// Gives integer division the same exception and text as varerr::DivByZero, while Int32Ops.h itself
// includes no variant header.
void RaiseDivByZero() { varerr::DivByZero(); }
} // namespace int32ops

// ---- life cycle ----

Variant::Variant(const Variant &other) : FType(varEmpty)
{
    CopyFrom(other);
}

// Copies first and swaps afterwards, so the new value holds its own references before the old one
// is let go. This matters when other lies inside the old value, as an element of the array held
// here does. The old value is released when copy goes out of scope, at which point this Variant
// already holds the new one.
Variant &Variant::AssignOwning(const Variant &other)
{
    if (this != &other) {
        Variant copy(other);
        Swap(copy);
    }
    return *this;
}

// Both objects are rebuilt in place without running their destructors. This relies on the move
// constructor leaving its source with nothing to release; otherwise a string or a count would
// leak.
void Variant::Swap(Variant &other) noexcept
{
    Variant tmp(std::move(other));
    new (&other) Variant(std::move(*this));
    new (this) Variant(std::move(tmp));
}

// Overwrites FType and FData without releasing them, so it may run only on a Variant that owns
// nothing, such as one under construction.
void Variant::CopyFrom(const Variant &other)
{
    FType = other.FType;
    if (FType == varOleStr || FType == varString) {
        // No QString lives in the union yet, so it has to be constructed there; an assignment
        // would work on raw memory.
        new (&FData.VString) QString(other.FData.VString);
        return;
    }
    // Numbers and pointers are copied as they are. For a reference that means the address, so both
    // copies refer to the same storage and neither owns it.
    FData.VInt64 = other.FData.VInt64;
    FData.VPointer = other.FData.VPointer;
    if (FType == varDispatch && FData.VDispatch)
        FData.VDispatch->AddRef();
    else if (FType == varUnknown && FData.VUnknown)
        FData.VUnknown->AddRef();
    else if (IsArray() && !IsByRef())
        FData.VArray->AddRef();
}

// FType keeps its old value, so the caller must set a new one or let the Variant end; a second run
// on a string would destroy it twice.
void Variant::ReleaseData() noexcept
{
    if (FType == varOleStr || FType == varString) {
        FData.VString.~QString();
    } else if (FType == varDispatch) {
        if (IDispatch *d = FData.VDispatch) {
            // Cleared before Release, because Release may destroy the object and run code that
            // reaches this Variant again. It then finds null instead of a pointer about to die.
            FData.VDispatch = nullptr;
            d->Release();
        }
    } else if (FType == varUnknown) {
        if (IUnknown *u = FData.VUnknown) {
            FData.VUnknown = nullptr;
            u->Release();
        }
    } else if (IsArray() && !IsByRef()) {
        VarArrayData *a = FData.VArray;
        FData.VArray = nullptr;
        a->Release();
    }
}

// An error value with DISP_E_PARAMNOTFOUND is how COM marks an optional argument that was left
// out.
Variant Variant::EmptyParam()
{
    return FromError(DISP_E_PARAMNOTFOUND);
}

// ---- references ----

namespace {

// Empty, Null and arrays are not listed, so MakeRef refuses them. varVariant is the one kind whose
// target can be a reference again, which makes chains possible.
bool IsReferableType(TVarType base)
{
    switch (base) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varDispatch: case varError: case varBoolean: case varVariant: case varUnknown:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64: case varUInt64: case varString:
        return true;
    default:
        return false;
    }
}

// Chains of references longer than this are taken for cycles.
constexpr int MaxRefDepth = 64;

} // namespace

void Variant::RaiseNullRef()
{
    varerr::BadVarType();
}

// The reference borrows the storage: it must outlive the reference and its copies. Its C++ type
// must be the one that Value() and AssignThroughRef cast to, because nothing can check it later.
// varBoolean needs a VARIANT_BOOL, not a bool, and both string types need a QString.
Variant Variant::MakeRef(TVarType baseType, void *storage)
{
    if (!storage || !IsReferableType(baseType))
        varerr::BadVarType();
    Variant v;
    v.FType = TVarType(varByRef | baseType);
    v.FData.VPointer = storage;
    return v;
}

// Stops at the first Variant that does not refer to another Variant, which may still be a typed
// reference. The result is the target itself, not a copy, and lives only as long as that target.
const Variant &Variant::DerefChain() const
{
    const Variant *p = this;
    for (int depth = 0; p->FType == (varByRef | varVariant); ++depth) {
        // Up to 64 steps are followed. A Variant that refers to itself therefore ends in an
        // exception rather than an endless loop.
        if (depth == MaxRefDepth)
            varerr::InvalidOp();
        p = static_cast<const Variant *>(p->FData.VPointer);
    }
    return *p;
}


// Returns a copy that no longer depends on referenced storage: variant references are followed by
// Deref, typed ones are read through their pointer in the switch.
Variant Variant::Value() const
{
    const Variant &v = Deref();
    if (!v.IsByRef())
        return v;
    void *p = v.FData.VPointer;
    switch (v.BaseType()) {
    case varSmallint: return FromSmallint(*static_cast<int16_t *>(p));
    case varInteger: return FromInteger(*static_cast<int32_t *>(p));
    case varSingle: return FromSingle(*static_cast<float *>(p));
    case varDouble: return FromDouble(*static_cast<double *>(p));
    case varCurrency: return FromCurrency(*static_cast<Currency *>(p));
    case varDate: return FromDate(*static_cast<double *>(p));
    case varOleStr: return FromString(*static_cast<QString *>(p));
    case varString: return FromAnsiString(*static_cast<QString *>(p));
    case varDispatch: return Variant(*static_cast<IDispatch **>(p));
    case varUnknown: return Variant(*static_cast<IUnknown **>(p));
    case varError: return FromError(*static_cast<int32_t *>(p));
    // Any non-zero value counts as true, not only VARIANT_TRUE, which is -1.
    case varBoolean: return Variant(*static_cast<VARIANT_BOOL *>(p) != 0);
    case varShortInt: return FromShortInt(*static_cast<int8_t *>(p));
    case varByte: return FromByte(*static_cast<uint8_t *>(p));
    case varWord: return FromWord(*static_cast<uint16_t *>(p));
    case varLongWord: return FromLongWord(*static_cast<uint32_t *>(p));
    case varInt64: return FromInt64(*static_cast<int64_t *>(p));
    case varUInt64: return FromUInt64(*static_cast<uint64_t *>(p));
    default: varerr::BadVarType();
    }
}

// It is const because the storage referred to changes, not the reference itself.
void Variant::AssignThroughRef(const Variant &v) const
{
    // follow a chain of references to the last one; its target receives the value
    const Variant *ref = this;
    for (int depth = 0; ref->FType == (varByRef | varVariant); ++depth) {
        Variant *target = static_cast<Variant *>(ref->FData.VPointer);
        if (depth == MaxRefDepth)
            varerr::InvalidOp();
        // A plain Variant at the end of the chain takes the value with its type, without
        // conversion; only typed storage forces one.
        if (!target->IsByRef()) {
            if (target != &v)
                *target = v.Value();
            return;
        }
        ref = target;
    }
    // The chain ended in a typed reference. The call on it skips the loop above, so it goes one
    // level deep and writes in the switch below.
    if (ref != this) {
        ref->AssignThroughRef(v);
        return;
    }
    // Reached with this itself outside a chain: either a typed reference or, refused here, no
    // reference at all.
    if (!IsByRef())
        varerr::InvalidOp();
    // Converted before the storage is touched, so a failed conversion leaves the old value in
    // place.
    const Variant value = VarAsType(v, BaseType());
    void *p = FData.VPointer;
    switch (BaseType()) {
    case varSmallint: *static_cast<int16_t *>(p) = value.VSmallint(); break;
    case varInteger: *static_cast<int32_t *>(p) = value.VInteger(); break;
    case varSingle: *static_cast<float *>(p) = value.VSingle(); break;
    case varDouble: *static_cast<double *>(p) = value.VDouble(); break;
    case varCurrency: *static_cast<Currency *>(p) = value.VCurrency(); break;
    case varDate: *static_cast<double *>(p) = value.VDate(); break;
    case varOleStr:
    case varString: *static_cast<QString *>(p) = value.VString(); break;
    case varError: *static_cast<int32_t *>(p) = value.VError(); break;
    case varBoolean: *static_cast<VARIANT_BOOL *>(p) = value.VBoolean() ? VARIANT_TRUE : VARIANT_FALSE; break;
    case varShortInt: *static_cast<int8_t *>(p) = value.VShortInt(); break;
    case varByte: *static_cast<uint8_t *>(p) = value.VByte(); break;
    case varWord: *static_cast<uint16_t *>(p) = value.VWord(); break;
    case varLongWord: *static_cast<uint32_t *>(p) = value.VLongWord(); break;
    case varInt64: *static_cast<int64_t *>(p) = value.VInt64(); break;
    case varUInt64: *static_cast<uint64_t *>(p) = value.VUInt64(); break;
    case varDispatch:
    case varUnknown: {
        // the slot owns one reference, as an interface variable does
        IUnknown **slot = static_cast<IUnknown **>(p);
        IUnknown *next = BaseType() == varDispatch ? static_cast<IUnknown *>(value.VDispatch()) : value.VUnknown();
        // The new object is counted before the old one is released; if both are the same object,
        // the reverse order could destroy it.
        if (next)
            next->AddRef();
        if (*slot)
            (*slot)->Release();
        *slot = next;
        break;
    }
    default: varerr::BadVarType();
    }
}

// ---- interfaces ----

ComPtr<IDispatch> Variant::AsDispatch() const
{
    // The usual case, an object held directly (or by a variant reference): no copy of it.
    const Variant &d = Deref();
    if (d.FType == varDispatch)
        return ComPtr<IDispatch>(d.FData.VDispatch);
    // Only a typed reference can still lead to an object here. An IUnknown is not asked for
    // IDispatch, unlike in VarAsType, and gives an empty pointer.
    if (!d.IsByRef())
        return {};
    const Variant v = d.Value();
    if (v.FType == varDispatch)
        return ComPtr<IDispatch>(v.FData.VDispatch);
    return {};
}

ComPtr<IUnknown> Variant::AsUnknown() const
{
    // Objects held as IDispatch qualify too, since that interface derives from IUnknown; values of
    // other types give an empty pointer.
    const Variant v = Value();
    if (v.FType == varDispatch)
        return ComPtr<IUnknown>(v.FData.VDispatch);
    if (v.FType == varUnknown)
        return ComPtr<IUnknown>(v.FData.VUnknown);
    return {};
}

Variant DispatchInvoke(IDispatch *disp, DISPID id, uint16_t flags, std::span<const Variant> args)
{
    if (!disp)
        OleError(E_POINTER);
    // IDispatch takes its arguments last to first: for (a, b) rgvarg[0] is b. The vector owns the
    // copies and must live until Invoke returns.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    DISPID named = DISPID_PROPERTYPUT;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = uint32_t(reversed.size());
    // A property write must name the new value with DISPID_PROPERTYPUT. Callers pass that value
    // last, after the indices, so the reversal puts it at rgvarg[0], where the single named
    // argument belongs.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info;
    const HRESULT hr = disp->Invoke(id, IID_NULL, 0, flags, &params, &result, &info, nullptr);
    if (Failed(hr))
        RaiseDispatchError(hr, info);
    return result;
}

// A null object and a failed lookup both give DISPID_UNKNOWN, so the caller cannot tell them
// apart.
DISPID DispatchGetID(IDispatch *disp, const QString &name)
{
    DISPID id = DISPID_UNKNOWN;
    if (!disp || Failed(disp->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)))
        return DISPID_UNKNOWN;
    return id;
}

Variant DispatchInvoke(IDispatch *disp, const QString &name, uint16_t flags, std::span<const Variant> args)
{
    // Tested before the lookup, which would otherwise report a null object as an unknown name.
    if (!disp)
        OleError(E_POINTER);
    const DISPID id = DispatchGetID(disp, name);
    if (id == DISPID_UNKNOWN)
        throw EOleSysError(name + QStringLiteral(": ") + HResultMessage(DISP_E_UNKNOWNNAME), DISP_E_UNKNOWNNAME);
    return DispatchInvoke(disp, id, flags, args);
}

// ---- type names and tests ----

QString VarTypeAsText(TVarType t)
{
    // Flags come first and in this order: varByRef | varArray | varInteger reads "ByRef Array
    // Integer".
    QString prefix;
    if (t & varByRef)
        prefix += QStringLiteral("ByRef ");
    if (t & varArray)
        prefix += QStringLiteral("Array ");
    const char *name = nullptr;
    switch (t & varTypeMask) {
    case varEmpty: name = "Empty"; break;
    case varNull: name = "Null"; break;
    case varSmallint: name = "Smallint"; break;
    case varInteger: name = "Integer"; break;
    case varSingle: name = "Single"; break;
    case varDouble: name = "Double"; break;
    case varCurrency: name = "Currency"; break;
    case varDate: name = "Date"; break;
    case varOleStr: name = "OleStr"; break;
    case varDispatch: name = "Dispatch"; break;
    case varError: name = "Error"; break;
    case varBoolean: name = "Boolean"; break;
    case varVariant: name = "Variant"; break;
    case varUnknown: name = "Unknown"; break;
    case varShortInt: name = "ShortInt"; break;
    case varByte: name = "Byte"; break;
    case varWord: name = "Word"; break;
    case varLongWord: name = "LongWord"; break;
    case varInt64: name = "Int64"; break;
    case varUInt64: name = "UInt64"; break;
    case varString: name = "String"; break;
    default:
        // Codes without a name are shown as at least four hexadecimal digits, so 0x1F becomes
        // "$001F".
        return prefix + QStringLiteral("$") + QString::number(t & varTypeMask, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return prefix + QString::fromLatin1(name);
}

bool VarIsStr(const Variant &v)
{
    // Only the reference flag is removed, so a reference to a string counts while an array of
    // strings, whose array flag stays, does not. The tests below work the same way.
    const TVarType t = v.Deref().VarType() & ~varByRef;
    return t == varOleStr || t == varString;
}

bool VarIsOrdinal(const Variant &v)
{
    switch (v.Deref().VarType() & ~varByRef) {
    // Booleans count as ordinal, and through VarIsNumeric as numeric.
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool VarIsFloat(const Variant &v)
{
    switch (v.Deref().VarType() & ~varByRef) {
    // Currency and dates belong to this group although Currency is stored as an integer.
    // VarIsNumeric is therefore true for a date.
    case varSingle: case varDouble: case varCurrency: case varDate:
        return true;
    default:
        return false;
    }
}

bool VarIsNumeric(const Variant &v)
{
    return VarIsOrdinal(v) || VarIsFloat(v);
}

// ---- arrays ----

const VarArrayData &Variant::ArrayData() const
{
    // A reference to a Variant that holds an array is followed; a value with both the array and
    // the reference flag is refused.
    const Variant &v = Deref();
    if (!v.IsArray() || v.IsByRef())
        varerr::NotAnArray();
    return *v.FData.VArray;
}

// Call this before each write to the elements or bounds; writing through ArrayData's storage would
// change the other copies of the Variant too.
VarArrayData &Variant::MutableArrayData()
{
    Variant &v = Deref();
    if (!v.IsArray() || v.IsByRef())
        varerr::NotAnArray();
    if (v.FData.VArray->IsShared()) {
        // The copy starts with a count of 1, which this Variant takes over. It is complete before
        // the old storage is released, so an exception while copying leaves the array as it was.
        VarArrayData *copy = new VarArrayData(*v.FData.VArray);
        v.FData.VArray->Release();
        v.FData.VArray = copy;
    }
    return *v.FData.VArray;
}

int Variant::ArrayDimCount() const { return int(ArrayData().Bounds.size()); }

int32_t Variant::ArrayLowBound(int dim) const
{
    const VarArrayData &a = ArrayData();
    // Dimensions are counted from 1, while Bounds is indexed from 0.
    if (dim < 1 || dim > int(a.Bounds.size()))
        varerr::BadIndex();
    return a.Bounds[dim - 1].LowBound;
}

int32_t Variant::ArrayHighBound(int dim) const
{
    const VarArrayData &a = ArrayData();
    if (dim < 1 || dim > int(a.Bounds.size()))
        varerr::BadIndex();
    // Computed in 64 bits because the sum may pass the 32-bit range before 1 is taken off. An
    // empty dimension gives one less than its low bound: low 0 and count 0 give -1.
    return int32_t(int64_t(a.Bounds[dim - 1].LowBound) + a.Bounds[dim - 1].ElementCount - 1);
}

// Counts the elements of the whole array: bounds of 2 by 3 give 6.
int32_t Variant::ArrayElementCount() const { return int32_t(ArrayData().Items.size()); }

Variant Variant::ArrayGet(std::span<const int32_t> indices) const
{
    const VarArrayData &a = ArrayData();
    return a.Items[a.Offset(indices)];
}

void Variant::ArrayPut(std::span<const int32_t> indices, const Variant &value)
{
    // convert first: a failed conversion leaves the array as it was
    const TVarType elementType = ArrayData().ElementType;
    // Value() strips references, so an element does not depend on the caller's storage. The copy
    // also counts a shared array: when an array is put into its own element, the storage is now
    // shared, MutableArrayData separates it, and no cycle arises.
    Variant stored = elementType == varVariant ? value.Value() : VarAsType(value, elementType);
    VarArrayData &a = MutableArrayData();
    a.Items[a.Offset(indices)] = std::move(stored);
}

// Gives nullptr instead of raising when this is not a one-dimensional array held directly or the
// index is out of bounds. References are not followed. The pointer goes into the array's storage
// and must not outlive it.
const Variant *Variant::ArrayItem1(int32_t i) const
{
    if (!IsArray() || IsByRef())
        return nullptr;
    const VarArrayData &a = *FData.VArray;
    if (a.Bounds.size() != 1)
        return nullptr;
    const int64_t k = int64_t(i) - a.Bounds[0].LowBound;
    return k >= 0 && k < a.Bounds[0].ElementCount ? &a.Items[size_t(k)] : nullptr;
}

Variant *Variant::MutableArrayItem1(int32_t i)
{
    if (!IsArray() || IsByRef() || FData.VArray->Bounds.size() != 1)
        return nullptr;
    // The index is checked before MutableArrayData is called, so a miss does not copy shared
    // storage.
    const int64_t k = int64_t(i) - FData.VArray->Bounds[0].LowBound;
    if (k < 0 || k >= FData.VArray->Bounds[0].ElementCount)
        return nullptr;
    return &MutableArrayData().Items[size_t(k)];
}

// The caller writes to the element without conversion and so must keep to the array's element
// type. The pointer ends with the storage, and a Redim that moves the elements invalidates it.
Variant *Variant::ArrayElement(std::span<const int32_t> indices)
{
    VarArrayData &a = MutableArrayData();
    return &a.Items[a.Offset(indices)];
}

Variant VarArrayCreate(std::span<const TVarArrayBound> bounds, TVarType elementType)
{
    if (bounds.empty() || bounds.size() > 64 || !VarArrayData::IsElementType(elementType))
        varerr::ArrayCreate();
    int64_t total = 1;
    for (const TVarArrayBound &b : bounds) {
        // The highest index must fit 32 bits: low bound 2147483647 allows one element, not two.
        if (b.ElementCount < 0 || int64_t(b.LowBound) + b.ElementCount - 1 > INT32_MAX)
            varerr::ArrayCreate();
        // Checking after each factor keeps the product from overflowing: it is at most 2^22 before
        // it is multiplied by a count below 2^31. A count of 0 is allowed and makes the array
        // empty.
        total *= b.ElementCount;
        if (total > VarArrayData::MaxElements)
            varerr::ArrayCreate();
    }
    // Asked before the storage is allocated, so a refusal leaves nothing to undo.
    CheckScriptAllocation(total * qint64(sizeof(Variant)));
    Variant v;
    // The pointer is set before the type code: if the constructor throws, v is still Empty and its
    // destructor does not touch an array.
    v.FData.VArray = new VarArrayData(elementType, std::vector<TVarArrayBound>(bounds.begin(), bounds.end()));
    v.FType = TVarType(varArray | elementType);
    return v;
}

Variant VarArrayCreate(std::initializer_list<int32_t> lowHighPairs, TVarType elementType)
{
    if (lowHighPairs.size() == 0 || lowHighPairs.size() % 2 != 0)
        varerr::ArrayCreate();
    std::vector<TVarArrayBound> bounds;
    for (auto it = lowHighPairs.begin(); it != lowHighPairs.end(); it += 2) {
        // Both bounds are inclusive: 0 and 9 give 10 elements, 0 and -1 give an empty dimension,
        // and 5 and 3 give -1 and are refused.
        const int64_t count = int64_t(it[1]) - it[0] + 1;
        if (count < 0 || count > INT32_MAX)
            varerr::ArrayCreate();
        bounds.push_back({it[0], int32_t(count)});
    }
    return VarArrayCreate(bounds, elementType);
}

Variant VarArrayOf(const QList<Variant> &values)
{
    // Indices run from 0; an empty list gives an array without elements whose high bound is -1.
    const TVarArrayBound bound{0, int32_t(values.size())};
    Variant v = VarArrayCreate(std::span(&bound, 1), varVariant);
    // The new array is not shared, so ArrayElement makes no copy in this loop. Value() stores what
    // a reference refers to, not the reference.
    for (qsizetype i = 0; i < values.size(); ++i)
        *v.ArrayElement({int32_t(i)}) = values[i].Value();
    return v;
}

int VarArrayDimCount(const Variant &v)
{
    // Answers 0 for a value that is no array, where ArrayDimCount would raise.
    return v.Deref().IsArray() ? v.ArrayDimCount() : 0;
}

int32_t VarArrayLowBound(const Variant &v, int dim) { return v.ArrayLowBound(dim); }
int32_t VarArrayHighBound(const Variant &v, int dim) { return v.ArrayHighBound(dim); }

void Variant::ArrayRedim(int32_t highBound)
{
    // Separating first leaves other copies at their old size. Redim changes only the last
    // dimension, and as the first index varies fastest, the elements that remain keep their
    // positions.
    MutableArrayData().Redim(highBound);
}

void VarArrayRedim(Variant &v, int32_t highBound)
{
    v.ArrayRedim(highBound);
}

} // namespace vel
