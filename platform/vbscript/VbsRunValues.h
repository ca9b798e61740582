#pragma once
// The interpreter's small value helpers (integer fast paths, slot moves, Let and Set,
// array indexes), shared by the runtime's files and inlined where they are used.
#include "platform/rtl/ScriptMemory.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsRuntime.h"
#include "platform/variant/VariantOps.h"
#include <vector>

namespace vel::vbs::run {

enum TCacheKind : uint8_t { ckNone, ckGlobal, ckFunction, ckItem, ckMember };

// The numeric fast path: both values 16- or 32-bit integers.
[[gnu::always_inline]] inline bool BothInts(const Variant &a, const Variant &b, int64_t &x, int64_t &y, bool &narrow)
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    if ((ta != varInteger && ta != varSmallint) || (tb != varInteger && tb != varSmallint))
        return false;
    x = ta == varInteger ? a.VInteger() : a.VSmallint();
    y = tb == varInteger ? b.VInteger() : b.VSmallint();
    narrow = ta == varSmallint && tb == varSmallint;
    return true;
}

[[gnu::always_inline]] inline void SetIntResult(Variant &dst, int64_t r, bool narrow)
{
    // dst held one of the integers just read: a 32-bit one is overwritten in place
    if (!narrow && dst.VarType() == varInteger && r >= INT32_MIN && r <= INT32_MAX)
        dst.IntegerRef() = int32_t(r);
    else if (narrow && r >= -32768 && r <= 32767)
        dst.SetSmallint(int16_t(r));
    else if (r >= INT32_MIN && r <= INT32_MAX)
        dst.SetInteger(int32_t(r));
    else
        dst.SetDouble(double(r));
}

inline bool IsObjectValue(const Variant &v)
{
    return v.VarType() == varDispatch || v.VarType() == varUnknown;
}

// Empties a stack slot; one that owns nothing is reset in place, without a call.
[[gnu::always_inline]] inline void Drop(Variant &v)
{
    if (v.IsString() || v.IsInterface() || v.IsArray())
        v.Clear();
    else
        new (&v) Variant();
}

// Copies into an empty slot, without the general copy for the common kinds.
[[gnu::always_inline]] inline void CopyInto(Variant &dst, const Variant &src)
{
    if (src.VarType() == varInteger && dst.IsEmpty()) {
        new (&dst) Variant(int(src.VInteger()));
        return;
    }
    switch (src.VarType()) {
    case varInteger: dst.SetInteger(src.VInteger()); return;
    case varSmallint: dst.SetSmallint(src.VSmallint()); return;
    case varBoolean: dst.SetBoolean(src.VBoolean()); return;
    case varDouble: dst.SetDouble(src.VDouble()); return;
    default: dst = src;
    }
}

// Moves a value into a slot, without the general assignment when the slot holds a plain value.
[[gnu::always_inline]] inline void MoveInto(Variant &dst, Variant &&src)
{
    const TVarType t = dst.VarType();
    if (t < varOleStr || t == varBoolean)
        new (&dst) Variant(std::move(src)); // nothing in dst to release
    else
        dst = std::move(src);
}

// Let-assignment: an object gives its default value; a reference is read through.
inline void LetAssign(Variant &dst, Variant &&v)
{
    if (v.IsByRef())
        v = v.Deref();
    if (IsObjectValue(v))
        v = DefaultValue(v);
    dst = std::move(v);
}

// A Let of a value from the stack: a plain one moved in without the general assignment.
[[gnu::always_inline]] inline void LetInto(Variant &dst, Variant &&v)
{
    if (v.IsByRef() || IsObjectValue(v))
        LetAssign(dst, std::move(v));
    else
        MoveInto(dst, std::move(v));
}

inline void SetAssign(Variant &dst, Variant &&v)
{
    if (v.IsByRef())
        v = v.Deref();
    if (!IsObjectValue(v))
        VbsRaise(vbeObjectRequired);
    dst = std::move(v);
}

// Array indexes of the language: numbers rounded to Long.
inline std::vector<int32_t> Indexes(const Variant *args, int argc)
{
    std::vector<int32_t> ix(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const Variant &a = Val(args[i]);
        if (a.IsNull())
            VbsRaise(vbeInvalidNull);
        ix[size_t(i)] = ToLong(a);
    }
    return ix;
}

// Whether args name one element of arr (one index per dimension, each within its bounds),
// with the indexes in ix.
inline bool ArrayIndexes(const Variant &arr, const Variant *args, int argc, std::vector<int32_t> &ix)
{
    if (argc != arr.ArrayDimCount())
        return false;
    ix = Indexes(args, argc);
    for (int d = 0; d < argc; ++d)
        if (ix[size_t(d)] < arr.ArrayLowBound(d + 1) || ix[size_t(d)] > arr.ArrayHighBound(d + 1))
            return false;
    return true;
}

inline Variant ArrayRead(const Variant &arr, const Variant *args, int argc)
{
    std::vector<int32_t> ix;
    if (!ArrayIndexes(arr, args, argc, ix))
        VbsRaise(vbeSubscript);
    return arr.ArrayGet(std::span<const int32_t>(ix));
}

// The procedure that reads a member of a script's class (a method's own, a property's Get).
inline TFunction *MemberReader(const TClassMember &m)
{
    TFunction *fn = m.Kind == TMemberKind::Method ? m.Method : m.Get;
    if (!fn)
        VbsRaise(vbeNoMember);
    return fn;
}

// "Object required: 'Name'": the error with the name it is about.
[[noreturn]] inline void RaiseNamed(int32_t number, const QString &name)
{
    EVbsError e(number);
    e.Name = name;
    throw e;
}

// x = x & v: a string appended in place (copied only when a shorter holder shares it), anything else
// concatenated as the operator does and stored as Let stores it.
inline void AppendTo(Variant &x, const Variant &v)
{
    if (x.VarType() == varOleStr && v.VarType() == varOleStr)
        AppendScriptText(*x.MutableString(), v.VString());
    else
        LetAssign(x, OpConcat(x, v));
}

// An index the fast paths take as it stands (a Long or an Integer); false for any other
// value, which the general way converts.
[[gnu::always_inline]] inline bool PlainIndex(const Variant &ix, int32_t &i)
{
    if (ix.VarType() == varInteger)
        i = ix.VInteger();
    else if (ix.VarType() == varSmallint)
        i = ix.VSmallint();
    else
        return false;
    return true;
}

// For's test: the counter has not passed the end in the step's direction.
inline bool ForContinues(const Variant &v, const Variant &end, const Variant &step)
{
    int64_t x, y, s, dummy;
    bool n;
    if (BothInts(v, end, x, y, n) && BothInts(step, step, s, dummy, n))
        return s >= 0 ? x <= y : x >= y;
    const double dv = ToDouble(v), de = ToDouble(end), ds = ToDouble(step);
    return ds >= 0 ? dv <= de : dv >= de;
}

} // namespace vel::vbs::run
