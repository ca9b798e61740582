// The per-type conversion table between script values and the native values of parameters and
// results.
#include "engine/registry/TypeConvert.h"
#include "platform/rtl/TextAppend.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/registry/VarConv.h"
#include "platform/rtl/CodePage.h"
#include <cmath>
#include <map>
#include <memory>
#include <shared_mutex>
#include <cstring>
#include <vector>

namespace vel {

// Turns script Variants into native parameter values and back through a table of function-pointer
// entries. GetConvertInfo picks an entry from a type descriptor, and TypeConvertToParamRec copies
// it into a routine's parameter record. A native value goes through a fixed order: zeroed storage,
// ConstructNative, ToNative, use, Finalizer, DestroyNative; MakeElementBlock and FreeElementBlock
// follow that order for array elements. Built-in entries are constants, array entries come from
// ArrayConvertInfo, and record entries sit in a map guarded by a reader-writer lock.
int64_t VarOrdinal(const Variant &V, bool TrueIsMinusOne)
{
    const Variant &v = GetRefVariant(V);
    // Boolean is handled before AsInt64 so that the caller chooses the number for true: 1 by
    // default, or -1 for signed bytes, which Int8To stores as 0xFF.
    if (v.VarType() == varBoolean)
        return v.VBoolean() ? (TrueIsMinusOne ? -1 : 1) : 0;
    return v.AsInt64();
}

void RaiseParamTypeMismatch()
{
    throw EVariantTypeCastError(QStringLiteral("Несоответствие типа параметра"));
}

namespace {

// Tests the type code as it stands and does not follow a reference, so a by-reference text counts
// as text only after GetRefVariant.
bool IsOleString(const Variant &v) { return v.VarType() == varOleStr; }

// A character as the 8-bit byte of the user's code page; an unmappable one is an error.
quint8 AnsiByteOf(QChar Ch)
{
    if (auto b = EncodeChar(Ch, AnsiCodePage))
        return *b;
    throw EConvertError(QStringLiteral("Character U+%1 has no windows-1251 code").arg(Ch.unicode(), 4, 16, QLatin1Char('0')));
}

// Narrows by keeping the low bits, with no range check: 300 stored as quint8 becomes 44, and 70000
// stored as qint16 becomes 4464.
template <typename T> void StoreInt(void *d, int64_t v) { *static_cast<T *>(d) = static_cast<T>(v); }

// ---- ordinals ----
void BoolTo(const Variant &v, void *d, TTypeDesc)
{
    // A text is true when its first character is not #0, so "0" gives true and an empty text
    // false. The emptiness test comes first because it guards the index.
    if (IsOleString(v))
        *static_cast<bool *>(d) = !v.VString().isEmpty() && v.VString()[0].unicode() != 0;
    else
        *static_cast<bool *>(d) = VarOrdinal(v) != 0;
}
void BoolFrom(const void *s, Variant &v, int) { v = Variant(*static_cast<const bool *>(s)); }
// Storing into an existing variable uses the Variant's own Boolean conversion, not the
// first-character rule of BoolTo, so the two can differ for a text.
void BoolVar(void *d, const Variant &v) { *static_cast<bool *>(d) = GetRefVariant(v).AsBoolean(); }

void Int8To(const Variant &v, void *d, TTypeDesc) { StoreInt<qint8>(d, VarOrdinal(v, true)); }
void Int8From(const void *s, Variant &v, int) { v = Variant(int(*static_cast<const qint8 *>(s))); }
void Int8Var(void *d, const Variant &v) { StoreInt<qint8>(d, VarOrdinal(v, true)); }

void UInt8To(const Variant &v, void *d, TTypeDesc)
{
    // A text passes as the code-page byte of its first character, since this entry also serves
    // character types: "A" and the number 65 both store 65.
    if (IsOleString(v))
        *static_cast<quint8 *>(d) = v.VString().isEmpty() ? 0 : AnsiByteOf(v.VString()[0]);
    else
        StoreInt<quint8>(d, VarOrdinal(v));
}
void UInt8From(const void *s, Variant &v, int) { v = Variant(int(*static_cast<const quint8 *>(s))); }
void UInt8Var(void *d, const Variant &v)
{
    const Variant &r = GetRefVariant(v);
    if (IsOleString(r)) {
        // An empty text leaves the variable's present value in place, where UInt8To would write 0.
        if (!r.VString().isEmpty())
            *static_cast<quint8 *>(d) = AnsiByteOf(r.VString()[0]);
    } else {
        StoreInt<quint8>(d, VarOrdinal(r));
    }
}

void Int16To(const Variant &v, void *d, TTypeDesc) { StoreInt<qint16>(d, VarOrdinal(v)); }
void Int16From(const void *s, Variant &v, int) { v = Variant(int(*static_cast<const qint16 *>(s))); }
void Int16Var(void *d, const Variant &v) { StoreInt<qint16>(d, VarOrdinal(v)); }

void UInt16To(const Variant &v, void *d, TTypeDesc) { StoreInt<quint16>(d, VarOrdinal(v)); }
void UInt16From(const void *s, Variant &v, int) { v = Variant(int(*static_cast<const quint16 *>(s))); }
void UInt16Var(void *d, const Variant &v)
{
    // The reference is followed first because IsOleString looks at the type code alone. WCharTo
    // relies on this too, as it forwards its value unchanged.
    const Variant &r = GetRefVariant(v);
    if (IsOleString(r))
        *static_cast<quint16 *>(d) = r.VString().isEmpty() ? 0 : r.VString()[0].unicode();
    else
        StoreInt<quint16>(d, VarOrdinal(r));
}

// A wide character: a text gives its first character (an empty one #0), a number its code.
void WCharTo(const Variant &v, void *d, TTypeDesc) { UInt16Var(d, v); }

void Int32To(const Variant &v, void *d, TTypeDesc) { StoreInt<qint32>(d, VarOrdinal(v)); }
void Int32From(const void *s, Variant &v, int) { v = Variant(int(*static_cast<const qint32 *>(s))); }
void Int32Var(void *d, const Variant &v) { StoreInt<qint32>(d, VarOrdinal(v)); }

void UInt32To(const Variant &v, void *d, TTypeDesc)
{
    const TVarType t = v.VarType();
    // Text is parsed as a 64-bit number so that the upper half of the unsigned range fits:
    // "4294967295" becomes 0xFFFFFFFF, and "-1" ends up as the same bits.
    if (t == varOleStr || t == varString)
        StoreInt<quint32>(d, StrToInt64(v.VString().trimmed()));  // the low 32 bits
    else
        StoreInt<quint32>(d, VarOrdinal(v));
}
// Kept as an unsigned 32-bit Variant, since an int would turn 4000000000 into -294967296.
void UInt32From(const void *s, Variant &v, int) { v = Variant::FromLongWord(*static_cast<const quint32 *>(s)); }
void UInt32Var(void *d, const Variant &v) { StoreInt<quint32>(d, VarOrdinal(v)); }

void Int64To(const Variant &v, void *d, TTypeDesc) { StoreInt<qint64>(d, VarOrdinal(v)); }
void Int64From(const void *s, Variant &v, int) { v = Variant::FromInt64(*static_cast<const qint64 *>(s)); }
void Int64Var(void *d, const Variant &v) { StoreInt<qint64>(d, VarOrdinal(v)); }

// ---- floating ----
void SingleTo(const Variant &v, void *d, TTypeDesc) { *static_cast<float *>(d) = float(v.AsDouble()); }
void SingleFrom(const void *s, Variant &v, int) { v = Variant(double(*static_cast<const float *>(s))); }
void SingleVar(void *d, const Variant &v) { *static_cast<float *>(d) = float(GetRefVariant(v).AsDouble()); }
void DoubleTo(const Variant &v, void *d, TTypeDesc) { *static_cast<double *>(d) = v.AsDouble(); }
void DoubleFrom(const void *s, Variant &v, int) { v = Variant(*static_cast<const double *>(s)); }
void DoubleVar(void *d, const Variant &v) { *static_cast<double *>(d) = GetRefVariant(v).AsDouble(); }
// The value passes through double here and in ExtendedFrom, so scripts exchange a long double with
// double precision at best.
void ExtendedTo(const Variant &v, void *d, TTypeDesc) { *static_cast<long double *>(d) = v.AsDouble(); }
void ExtendedFrom(const void *s, Variant &v, int) { v = Variant(double(*static_cast<const long double *>(s))); }
void ExtendedVar(void *d, const Variant &v) { *static_cast<long double *>(d) = GetRefVariant(v).AsDouble(); }
// Comp is a whole number held in 64 bits. llround rounds halves away from zero, so 2.5 gives 3 and
// -2.5 gives -3. CompFrom reports a double, which is exact up to 2^53.
void CompTo(const Variant &v, void *d, TTypeDesc) { *static_cast<qint64 *>(d) = qint64(std::llround(v.AsDouble())); }
void CompFrom(const void *s, Variant &v, int) { v = Variant(double(*static_cast<const qint64 *>(s))); }
void CompVar(void *d, const Variant &v) { CompTo(GetRefVariant(v), d, {}); }
// Stores the scaled integer itself, in ten-thousandths, so 1.5 becomes 15000. CurrFrom rebuilds
// the value from the same integer without a trip through double.
void CurrTo(const Variant &v, void *d, TTypeDesc) { *static_cast<qint64 *>(d) = v.AsCurrency().Value; }
void CurrFrom(const void *s, Variant &v, int) { v = Variant(Currency::FromScaled(*static_cast<const qint64 *>(s))); }
void CurrVar(void *d, const Variant &v) { CurrTo(GetRefVariant(v), d, {}); }

// ---- strings ----
void ShortTo(const Variant &v, void *d, TTypeDesc)
{
    // The length must fit one byte and the storage is 256 bytes, so the text is cut to 255 bytes
    // after encoding. "abc" is stored as 3, 'a', 'b', 'c'; no terminator is written, and ShortFrom
    // relies on the length byte.
    const QByteArray bytes = StringToAnsi(v.AsString()).left(255);
    auto *p = static_cast<quint8 *>(d);
    p[0] = quint8(bytes.size());
    std::memcpy(p + 1, bytes.constData(), size_t(bytes.size()));
}
void ShortFrom(const void *s, Variant &v, int)
{
    const auto *p = static_cast<const quint8 *>(s);
    v = Variant(DecodeCodePage(reinterpret_cast<const char *>(p + 1), p[0], AnsiCodePage));
}
void ShortVar(void *d, const Variant &v) { ShortTo(GetRefVariant(v), d, {}); }

// Assigns to a live QString, so ConstructNative must have run on the storage first; zeroed bytes
// alone do not make an object.
void LStrTo(const Variant &v, void *d, TTypeDesc) { *static_cast<QString *>(d) = v.AsString(); }
void LStrFrom(const void *s, Variant &v, int) { v = Variant(*static_cast<const QString *>(s)); }
void LStrVar(void *d, const Variant &v) { *static_cast<QString *>(d) = GetRefVariant(v).AsString(); }
// Empties the string but leaves the object alive; DestroyNative ends its life afterwards.
void LStrFinal(void *p) { static_cast<QString *>(p)->clear(); }

// Passes the value on as given, without following a reference; VariantVar follows it first.
void VariantTo(const Variant &v, void *d, TTypeDesc) { *static_cast<Variant *>(d) = v; }
void VariantFrom(const void *s, Variant &v, int) { v = *static_cast<const Variant *>(s); }
void VariantVar(void *d, const Variant &v) { *static_cast<Variant *>(d) = GetRefVariant(v); }

// Detach hands the reference held by disp to the raw slot, so IntfFinal, or IntfFrom without
// KeepNative, must release it. The slot's old content is overwritten without a release. A value
// that is not a dispatch object stores nullptr.
void IntfTo(const Variant &v, void *d, TTypeDesc)
{
    ComPtr<IDispatch> disp;
    VarToInterface(v, disp);
    *static_cast<IDispatch **>(d) = disp.Detach();
}
void IntfFrom(const void *s, Variant &v, int Flags)
{
    auto **slot = const_cast<IDispatch **>(static_cast<IDispatch *const *>(s));
    VarFromInterface(*slot, v);
    // Without KeepNative the native reference is used up here, and nulling the slot keeps a later
    // IntfFinal from releasing it twice. The Variant is filled before this, while the interface is
    // still held.
    if (!(Flags & KeepNative) && *slot) {
        (*slot)->Release();
        *slot = nullptr;
    }
}
void IntfVar(void *d, const Variant &v)
{
    auto **slot = static_cast<IDispatch **>(d);
    if (*slot)
        (*slot)->Release();
    *slot = nullptr;
    // IntfTo does not release what it overwrites, hence the release above. The slot is already
    // null at this point, so a conversion that throws leaves no released pointer behind.
    IntfTo(GetRefVariant(v), d, {});
}
void IntfFinal(void *p)
{
    auto **slot = static_cast<IDispatch **>(p);
    if (*slot)
        (*slot)->Release();
    *slot = nullptr;
}

// The object pointer is borrowed: the slot owns nothing and the entry has no finalizer, so the
// object must outlive the native value.
void ClassTo(const Variant &v, void *d, TTypeDesc) { *static_cast<TObject **>(d) = VarToObject(v); }
void ClassFrom(const void *s, Variant &v, int) { VarFromObject(*static_cast<TObject *const *>(s), v); }
void ClassVar(void *d, const Variant &v) { *static_cast<TObject **>(d) = VarToObject(v); }

// Picks out a zero of an integer type, which the PChar and PWideChar conversions turn into a null
// pointer. Boolean false, a floating 0.0 and the text "0" do not count and are converted as text.
bool IsIntegerZero(const Variant &v)
{
    switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varUInt64:
        return v.AsInt64() == 0;
    default:
        return false;
    }
}
// Returns a new[] block that the caller owns and PCharFinal frees. An empty text gives a one-byte
// block holding just the terminator, not nullptr.
char *NewAnsiCopy(const Variant &v)
{
    if (IsIntegerZero(v))
        return nullptr;
    const QByteArray bytes = StringToAnsi(v.AsString());
    char *p = new char[size_t(bytes.size()) + 1];
    // The extra byte copies the terminating zero that QByteArray keeps after its data.
    std::memcpy(p, bytes.constData(), size_t(bytes.size()) + 1);
    return p;
}
char16_t *NewWideCopy(const Variant &v)
{
    if (IsIntegerZero(v))
        return nullptr;
    const QString s = v.AsString();
    char16_t *p = new char16_t[size_t(s.size()) + 1];
    // The size is in bytes, not characters: "ab" copies 4 bytes, and the terminator then goes to
    // p[2].
    std::memcpy(p, s.constData(), sizeof(char16_t) * size_t(s.size()));
    p[s.size()] = u'\0';
    return p;
}
void PCharTo(const Variant &v, void *d, TTypeDesc) { *static_cast<char **>(d) = NewAnsiCopy(v); }
void PCharFrom(const void *s, Variant &v, int)
{
    const char *p = *static_cast<const char *const *>(s);
    // A null pointer reads as an empty text, and strlen must not see it. The characters are
    // decoded into a new string, so the native block stays with its owner.
    v = Variant(p ? DecodeCodePage(p, qsizetype(std::strlen(p)), AnsiCodePage) : QString());
}
void PCharVar(void *d, const Variant &v) { *static_cast<char **>(d) = NewAnsiCopy(GetRefVariant(v)); }
// Must stay delete[] to match NewAnsiCopy. Nulling the pointer makes a second call do nothing.
void PCharFinal(void *p)
{
    delete[] *static_cast<char **>(p);
    *static_cast<char **>(p) = nullptr;
}
void PWideTo(const Variant &v, void *d, TTypeDesc) { *static_cast<char16_t **>(d) = NewWideCopy(v); }
void PWideFrom(const void *s, Variant &v, int)
{
    const char16_t *p = *static_cast<const char16_t *const *>(s);
    v = Variant(p ? QString::fromUtf16(p) : QString());
}
void PWideVar(void *d, const Variant &v) { *static_cast<char16_t **>(d) = NewWideCopy(GetRefVariant(v)); }
void PWideFinal(void *p)
{
    delete[] *static_cast<char16_t **>(p);
    *static_cast<char16_t **>(p) = nullptr;
}

void PointerTo(const Variant &v, void *d, TTypeDesc) { *static_cast<void **>(d) = VarToPointer(v); }
void PointerFrom(const void *s, Variant &v, int) { PointerToVariant(*static_cast<void *const *>(s), v); }
void PointerVar(void *d, const Variant &v) { *static_cast<void **>(d) = VarToPointer(v); }

// ---- arrays ----
// A by-reference value is followed; a dispatch object becomes the array of its members'
// values (not offered by objects without type information: none here); else empty.
Variant NormaliseArray(const Variant &v)
{
    const Variant &r = GetRefVariant(v);
    if (r.IsArray())
        return r;
    // The empty Variant is the signal that ArrayElements turns into a type mismatch.
    return Variant();
}
// Flattens a one-dimensional script array into a zero-based list: bounds 1..3 become positions
// 0..2. A high bound below the low one gives an empty list, while a value that is not an array, or
// has more than one dimension, raises the mismatch error.
std::vector<Variant> ArrayElements(const Variant &v)
{
    const Variant a = NormaliseArray(v);
    if (!a.IsArray())
        RaiseParamTypeMismatch();
    std::vector<Variant> out;
    if (a.ArrayDimCount() != 1)
        RaiseParamTypeMismatch();
    for (int32_t i = a.ArrayLowBound(1); i <= a.ArrayHighBound(1); ++i)
        out.push_back(a.ArrayGet({i}));
    return out;
}

// Tags one element by its Variant type after following a reference. The listed integers go as int,
// single and double as double, currency as its scaled integer, and a dispatch value as the address
// of the object behind it.
TVarRec TaggedValue(const Variant &e)
{
    const Variant &v = GetRefVariant(e);
    switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        return TVarRec(int(v.AsInteger()));
    case varSingle: case varDouble:
        return TVarRec(v.AsDouble());
    case varCurrency:
        return TVarRec::Currency(v.VCurrency().Value);
    case varOleStr: case varString:
        return TVarRec(v.VString());
    case varDispatch:
        return TVarRec(static_cast<const void *>(VarToObject(v)));
    default:
        return TVarRec(0);
    }
}
void ArrayOfConstTo(const Variant &v, void *d, TTypeDesc)
{
    auto *arr = static_cast<TOpenArrayOfConst *>(d);
    const std::vector<Variant> elems = ArrayElements(v);
    // Raw memory, because the elements are constructed one by one below. An empty array still gets
    // one slot, which ArrayOfConstFinal frees because Data is not null.
    auto *data = static_cast<TVarRec *>(::operator new(sizeof(TVarRec) * std::max<size_t>(elems.size(), 1)));
    size_t made = 0;
    try {
        for (; made < elems.size(); ++made)
            new (data + made) TVarRec(TaggedValue(elems[made]));
    } catch (...) {
        // made counts the finished elements, so just those are destroyed, last first; the one
        // whose construction threw does not exist.
        while (made)
            data[--made].~TVarRec();
        ::operator delete(data);
        throw;
    }
    // The result is published last: after a failure the destination keeps its zeroed state and the
    // finalizer finds nothing to free.
    arr->Data = data;
    arr->High = intptr_t(elems.size()) - 1;
}
void ArrayOfConstFinal(void *p)
{
    auto *arr = static_cast<TOpenArrayOfConst *>(p);
    if (!arr->Data)
        return;
    for (intptr_t i = 0; i <= arr->High; ++i)
        arr->Data[i].~TVarRec();
    ::operator delete(arr->Data);
    arr->Data = nullptr;
    arr->High = -1;
}
void ArrayOfConstVar(void *d, const Variant &v) { ArrayOfConstTo(GetRefVariant(v), d, {}); }

// A block of count native elements, each constructed and converted.
void *MakeElementBlock(const TTypeConvertInfo &Elem, const std::vector<Variant> &Elems, size_t Header)
{
    // tSize is also the stride between elements; a zero size counts as 1 so that their addresses
    // stay distinct.
    const size_t size = size_t(std::max(Elem.tSize, 1));
    auto *block = static_cast<unsigned char *>(::operator new(Header + size * std::max<size_t>(Elems.size(), 1)));
    unsigned char *data = block + Header;
    // ToNative expects zeroed storage, and a finalizer run after a failed conversion then finds a
    // null pointer instead of garbage. The header is left for the caller to fill.
    std::memset(data, 0, size * Elems.size());
    size_t made = 0;
    try {
        for (; made < Elems.size(); ++made) {
            ConstructNative(Elem.Shape, data + made * size);
            // References are followed here because some ToNative routines, BoolTo for one, test
            // the type code directly. An element type without ToNative keeps its constructed or
            // zeroed value.
            if (Elem.ToNative)
                Elem.ToNative(GetRefVariant(Elems[made]), data + made * size, Elem.ElemType);
        }
    } catch (...) {
        // Runs up to and including made, since that element was already constructed when its
        // conversion threw: a failure at index 2 cleans up 0, 1 and 2.
        for (size_t i = 0; i <= made && i < Elems.size(); ++i) {
            if (Elem.Finalizer)
                Elem.Finalizer(data + i * size);
            DestroyNative(Elem.Shape, data + i * size);
        }
        ::operator delete(block);
        throw;
    }
    return block;
}
// Undoes MakeElementBlock and needs the same element entry and header size to find the elements.
// Block is the allocated start, header included.
void FreeElementBlock(const TTypeConvertInfo &Elem, void *Block, size_t Header, intptr_t Count)
{
    const size_t size = size_t(std::max(Elem.tSize, 1));
    unsigned char *data = static_cast<unsigned char *>(Block) + Header;
    for (intptr_t i = 0; i < Count; ++i) {
        // The finalizer goes before DestroyNative because it works on a live object, such as the
        // QString that LStrFinal clears.
        if (Elem.Finalizer)
            Elem.Finalizer(data + size_t(i) * size);
        DestroyNative(Elem.Shape, data + size_t(i) * size);
    }
    ::operator delete(Block);
}

void OpenArrayTo(const Variant &v, void *d, TTypeDesc ElemType)
{
    // The entry supplies the element size and routines, and OpenArrayFinal uses it again through
    // arr->Element, so it must outlive the array.
    const TTypeConvertInfo *elem = GetConvertInfo(ElemType);
    if (!elem)
        RaiseParamTypeMismatch();
    const std::vector<Variant> elems = ArrayElements(v);
    auto *arr = static_cast<TOpenArray *>(d);
    arr->Data = MakeElementBlock(*elem, elems, 0);
    arr->High = intptr_t(elems.size()) - 1;
    arr->Element = elem;
}
void OpenArrayFinal(void *p)
{
    auto *arr = static_cast<TOpenArray *>(p);
    // High + 1 is the element count. The reset that follows makes a second call do nothing.
    if (arr->Data)
        FreeElementBlock(*arr->Element, arr->Data, 0, arr->High + 1);
    *arr = TOpenArray();
}

void DynArrayTo(const Variant &v, void *d, TTypeDesc ElemType)
{
    const TTypeConvertInfo *elem = GetConvertInfo(ElemType);
    if (!elem)
        RaiseParamTypeMismatch();
    const std::vector<Variant> elems = ArrayElements(v);
    // An empty dynamic array is a null pointer without a header, which Length() reads as 0. An
    // empty open array, by contrast, keeps a block and has High -1.
    if (elems.empty()) {
        static_cast<TDynArray *>(d)->Data = nullptr;
        return;
    }
    // Header: the element type's table entry and the length, so the block can be freed.
    auto *block = static_cast<intptr_t *>(MakeElementBlock(*elem, elems, 2 * sizeof(intptr_t)));
    block[0] = reinterpret_cast<intptr_t>(elem);
    block[1] = intptr_t(elems.size());
    // Data points past the two header words, so the first element is at Data itself and Length()
    // finds the count at Data[-1].
    static_cast<TDynArray *>(d)->Data = block + 2;
}
void DynArrayFinal(void *p)
{
    auto *arr = static_cast<TDynArray *>(p);
    if (!arr->Data)
        return;
    // Steps back over the header to the address that was allocated, the one operator delete must
    // receive.
    auto *block = static_cast<intptr_t *>(arr->Data) - 2;
    FreeElementBlock(*reinterpret_cast<const TTypeConvertInfo *>(block[0]), block, 2 * sizeof(intptr_t), block[1]);
    arr->Data = nullptr;
}

using S = TNativeShape;
// The entries give shape, size in bytes, ToNative, FromNative, VarToNative and optionally
// Finalizer. GetConvertInfo hands out their addresses, which stay valid until the program ends.
const TTypeConvertInfo cBool{S::Bool, 1, BoolTo, BoolFrom, BoolVar};
const TTypeConvertInfo cInt8{S::Int8, 1, Int8To, Int8From, Int8Var};
const TTypeConvertInfo cUInt8{S::UInt8, 1, UInt8To, UInt8From, UInt8Var};
const TTypeConvertInfo cInt16{S::Int16, 2, Int16To, Int16From, Int16Var};
const TTypeConvertInfo cUInt16{S::UInt16, 2, UInt16To, UInt16From, UInt16Var};
const TTypeConvertInfo cInt32{S::Int32, 4, Int32To, Int32From, Int32Var};
// Same storage as cUInt16, but ToNative takes the first character of a text instead of its numeric
// value: "7" stores 55, the character's code.
const TTypeConvertInfo cWChar{S::UInt16, 2, WCharTo, UInt16From, UInt16Var};
const TTypeConvertInfo cUInt32{S::UInt32, 4, UInt32To, UInt32From, UInt32Var};
const TTypeConvertInfo cInt64{S::Int64, 8, Int64To, Int64From, Int64Var};
const TTypeConvertInfo cSingle{S::Single, 4, SingleTo, SingleFrom, SingleVar};
const TTypeConvertInfo cDouble{S::Double, 8, DoubleTo, DoubleFrom, DoubleVar};
const TTypeConvertInfo cExtended{S::Extended, int(sizeof(long double)), ExtendedTo, ExtendedFrom, ExtendedVar};
const TTypeConvertInfo cComp{S::Comp, 8, CompTo, CompFrom, CompVar};
const TTypeConvertInfo cCurrency{S::Currency, 8, CurrTo, CurrFrom, CurrVar};
const TTypeConvertInfo cShort{S::ShortString, 256, ShortTo, ShortFrom, ShortVar};
const TTypeConvertInfo cLString{S::LString, int(sizeof(QString)), LStrTo, LStrFrom, LStrVar, LStrFinal};
const TTypeConvertInfo cWString{S::WString, int(sizeof(QString)), LStrTo, LStrFrom, LStrVar, LStrFinal};
const TTypeConvertInfo cVariant{S::Variant, int(sizeof(Variant)), VariantTo, VariantFrom, VariantVar};
const TTypeConvertInfo cInterface{S::Interface, int(sizeof(void *)), IntfTo, IntfFrom, IntfVar, IntfFinal};
const TTypeConvertInfo cClass{S::Class, int(sizeof(void *)), ClassTo, ClassFrom, ClassVar};
// Has no converters; the entry supplies the size and the shape by which a TMethod is constructed
// and destroyed.
const TTypeConvertInfo cMethod{S::Method, int(sizeof(TMethod)), nullptr, nullptr, nullptr};
const TTypeConvertInfo cPChar{S::PChar, int(sizeof(void *)), PCharTo, PCharFrom, PCharVar, PCharFinal};
const TTypeConvertInfo cPWide{S::PWideChar, int(sizeof(void *)), PWideTo, PWideFrom, PWideVar, PWideFinal};
const TTypeConvertInfo cReal{S::Real, 8, DoubleTo, DoubleFrom, DoubleVar};
const TTypeConvertInfo cUntyped{S::Untyped, 8, nullptr, nullptr, nullptr};
const TTypeConvertInfo cArrayOfConst{S::ArrayOfConst, int(sizeof(TOpenArrayOfConst)), ArrayOfConstTo, nullptr,
                                     ArrayOfConstVar, ArrayOfConstFinal};
const TTypeConvertInfo cPointer{S::Pointer, int(sizeof(void *)), PointerTo, PointerFrom, PointerVar};

bool IsBooleanType(const TTypeInfo *t)
{
    // An enumeration whose type information carries this name, in upper or lower case, counts as
    // Boolean even when it is a different object from TypeInfoBoolean().
    return t == TypeInfoBoolean() || (t->Kind == tkEnumeration && t->Name.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0);
}

const TTypeConvertInfo *OrdinalInfo(TOrdType Ord)
{
    switch (Ord) {
    case otSByte: return &cInt8;
    case otUByte: return &cUInt8;
    case otSWord: return &cInt16;
    case otUWord: return &cUInt16;
    case otSLong: return &cInt32;
    case otULong: return &cUInt32;
    }
    return nullptr;
}

const TTypeConvertInfo *FloatInfo(TFloatType f)
{
    switch (f) {
    case ftSingle: return &cSingle;
    case ftDouble: return &cDouble;
    case ftExtended: return &cExtended;
    case ftComp: return &cComp;
    case ftCurr: return &cCurrency;
    }
    return nullptr;
}

} // namespace

// Entries of array numbers are made per element type (never one shared working entry).
TTypeConvertInfo MakeArrayConvertInfo(bool Dynamic, TTypeDesc Elem)
{
    // Arrays convert from script to native alone: the null FromNative and VarToNative mean they
    // are neither read back nor stored into an existing variable.
    TTypeConvertInfo info = Dynamic ? TTypeConvertInfo{S::DynArray, int(sizeof(TDynArray)), DynArrayTo, nullptr, nullptr, DynArrayFinal}
                                    : TTypeConvertInfo{S::OpenArray, int(sizeof(TOpenArray)), OpenArrayTo, nullptr, nullptr, OpenArrayFinal};
    // ToNative receives this descriptor as its last argument. MakeElementBlock passes it on in the
    // same way, so an element type can itself be an array.
    info.ElemType = Elem;
    return info;
}

const TTypeConvertInfo *ArrayConvertInfo(int Number);  // Registry.cpp

namespace {
// Lookups share the lock, while registering and unregistering take it exclusively. The map owns
// its entries through unique_ptr, so adding another type does not move one already handed out.
struct TRecordConversions {
    std::shared_mutex Lock;
    std::map<const TTypeInfo *, std::unique_ptr<TTypeConvertInfo>> Types;
};
TRecordConversions &RecordConversions()
{
    // Built on first use, so a registration made during static initialisation elsewhere finds the
    // map ready.
    static TRecordConversions r;
    return r;
}
const TTypeConvertInfo *RecordConvertInfo(const TTypeInfo *t)
{
    TRecordConversions &r = RecordConversions();
    std::shared_lock lock(r.Lock);
    const auto it = r.Types.find(t);
    // The map keeps ownership: the pointer is good until the type is registered again or
    // unregistered.
    return it == r.Types.end() ? nullptr : it->second.get();
}
} // namespace

void RegisterRecordConvertInfo(const TTypeInfo *RecordType, int Size, void (*FromNative)(const void *, Variant &, int),
                               void (*VarToNative)(void *, const Variant &))
{
    TRecordConversions &r = RecordConversions();
    std::unique_lock lock(r.Lock);
    // An earlier entry of the same type is destroyed and replaced. ToNative stays null, so a
    // script value reaches a record through VarToNative.
    r.Types[RecordType] = std::make_unique<TTypeConvertInfo>(TTypeConvertInfo{S::Record, Size, nullptr, FromNative, VarToNative});
}

void UnregisterRecordConvertInfo(const TTypeInfo *RecordType)
{
    TRecordConversions &r = RecordConversions();
    std::unique_lock lock(r.Lock);
    // Erasing a type that is not registered does nothing.
    r.Types.erase(RecordType);
}

const TTypeConvertInfo *GetConvertInfo(TTypeDesc Type)
{
    // A descriptor holds either a number or type information, and the number case must be settled
    // before Info() is used. A number not listed here is looked up as an array type.
    if (Type.IsNumber()) {
        switch (Type.AsNumber()) {
        case TypeInfoPChar: return &cPChar;
        case TypeInfoPWideChar: return &cPWide;
        case TypeInfoReal: return &cReal;
        case TypeInfoUntyped: return &cUntyped;
        case TypeInfoArrayOfConst: return &cArrayOfConst;
        case TypeInfoPointer: return &cPointer;
        default: return ArrayConvertInfo(Type.AsNumber());
        }
    }
    const TTypeInfo *t = Type.Info();
    if (!t)
        return nullptr;
    switch (t->Kind) {
    case tkEnumeration:
        if (IsBooleanType(t))
            return &cBool;
        // Other enumerations convert like integers, by their storage type.
        [[fallthrough]];
    case tkInteger: case tkChar: case tkSet:
        // The storage type decides width and sign: an unsigned one-byte integer, character,
        // enumeration or set uses cUInt8.
        return OrdinalInfo(t->OrdType);
    case tkWChar:
        return t->OrdType == otUWord ? &cWChar : OrdinalInfo(t->OrdType);
    case tkInt64: return &cInt64;
    case tkFloat: return FloatInfo(t->FloatType);
    case tkString: return &cShort;
    case tkLString: return &cLString;
    case tkWString: return &cWString;
    case tkVariant: return &cVariant;
    case tkInterface: return &cInterface;
    case tkClass: return &cClass;
    case tkMethod: return &cMethod;
    case tkRecord: return RecordConvertInfo(t);
    // Kinds without a case have no conversion; OpenArrayTo and DynArrayTo turn the null into a
    // mismatch error.
    default: return nullptr;
    }
}

// Copies the entry's fields, so Param does not refer to Info after the call.
int TypeConvertToParamRec(const TTypeConvertInfo &Info, TParamRec &Param, quint8 Flags, int &StackSize, TTypeDesc Type)
{
    Param.PSize = Info.tSize;
    Param.ToNative = Info.ToNative;
    Param.FromNative = Info.FromNative;
    Param.VarToNative = Info.VarToNative;
    Param.Finalizer = Info.Finalizer;
    Param.ElemType = Info.ElemType;
    Param.Type = Type;
    Param.Shape = Info.Shape;
    Param.ParamFlags = Flags;
    const bool isArray = Info.Shape == S::OpenArray || Info.Shape == S::DynArray;
    // Variants and short strings are passed by address whatever flags the caller gave.
    if (Info.Shape == S::Variant || Info.Shape == S::ShortString)
        Param.ParamFlags |= pfByRef;
    // Arrays drop the flag even when the caller set it, so IsByRef() then depends on pfOut alone.
    if (isArray)
        Param.ParamFlags &= quint8(~pfByRef);
    // A register holds a word or a pointer; floating values never go there.
    const bool pointer = Info.Shape == S::Class || Info.Shape == S::Interface || Info.Shape == S::PChar
        || Info.Shape == S::PWideChar || Info.Shape == S::Pointer || Info.Shape == S::WString;
    // Pointer-like shapes are named because their size can exceed 4, being 8 on a 64-bit build;
    // the size test catches the small ordinals. Single has 4 bytes but is excluded, and Int64 and
    // Double fail the test with 8.
    Param.UseRegister = Info.Shape == S::LString || Info.Shape == S::ArrayOfConst || isArray || pointer
        || (Info.tSize <= 4 && Info.Shape != S::Single);
    // Rounded up to whole 4-byte words: a Bool of 1 byte adds 4, a Double adds 8. StackSize grows
    // even when UseRegister is set.
    const int bytes = GetDWordSize(Info.tSize) * 4;
    StackSize += bytes;
    return bytes;
}

// Shapes not listed are plain data and keep the bytes they have, which is why callers zero the
// storage first. P must not hold a live object, or what it owns would be lost.
void ConstructNative(TNativeShape Shape, void *P)
{
    switch (Shape) {
    case S::LString: case S::WString: new (P) QString(); break;
    case S::Variant: new (P) Variant(); break;
    case S::Method: new (P) TMethod(); break;
    default: break;
    }
}

// Must list the same shapes as ConstructNative: one missing here would leak, and one missing there
// would be destroyed without having been built.
void DestroyNative(TNativeShape Shape, void *P)
{
    switch (Shape) {
    case S::LString: case S::WString: static_cast<QString *>(P)->~QString(); break;
    case S::Variant: static_cast<Variant *>(P)->~Variant(); break;
    case S::Method: static_cast<TMethod *>(P)->~TMethod(); break;
    default: break;
    }
}

} // namespace vel
