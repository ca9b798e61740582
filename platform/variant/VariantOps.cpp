// Variant arithmetic, logic and comparison with the class library's coercions.
#include "platform/variant/VariantOps.h"
#include "platform/rtl/DroppedError.h"
#include "platform/variant/ScriptMemory.h"
#include "platform/variant/VarErrors.h"
#include "platform/variant/VarResolve.h"
#include "platform/variant/VarText.h"
#include <cmath>
#include <limits>

namespace vel {

namespace {

// An operand read for an operation: references followed, dispatch values resolved.
class Operand {
public:
    // The target goes to ResolveValue as the type wanted: varDouble for arithmetic, varBoolean for
    // logic, varInteger for the integer operators.
    explicit Operand(const Variant &v, TVarType target = varDouble)
    {
        if (detail::NeedsResolve(v)) {
            FHolder = detail::ResolveValue(v, target);
            FValue = &FHolder;
        } else {
            FValue = &v;
        }
        // Tested after resolving, so an array reached through a reference is refused as well, and
        // the operators see single values only.
        if (FValue->IsArray())
            varerr::InvalidOp();
    }
    const Variant &operator*() const { return *FValue; }
    const Variant *operator->() const { return FValue; }

private:
    Variant FHolder;
    // Points at the caller's variant or at FHolder beside it. An Operand must not outlive the
    // variant it was built from, and a copied one would still point into the original's FHolder.
    const Variant *FValue;
};

// A number as the arithmetic sees it.
struct Num {
    // For mixed operands Arithmetic looks for Date first, then Cur, then Real; integers are left
    // for last.
    enum Kind { Int, Cur, Real, Date } kind = Int;
    bool wide = false; // a 64-bit integer type: results stay 64-bit
    int64_t i = 0;     // Int: the value; Cur: the scaled value
    double d = 0;      // Real, Date
};

Num ToNum(const Variant &v)
{
    Num n;
    switch (v.VarType()) {
    // Empty counts as the integer 0, so Empty + 5 is 5.
    case varEmpty: return n;
    case varBoolean: n.i = v.VBoolean() ? -1 : 0; return n;
    case varSmallint: n.i = v.VSmallint(); return n;
    case varInteger: n.i = v.VInteger(); return n;
    case varShortInt: n.i = v.VShortInt(); return n;
    case varByte: n.i = v.VByte(); return n;
    case varWord: n.i = v.VWord(); return n;
    // An unsigned 32-bit value can exceed INT32_MAX, so it counts as wide: LongWord 1 + Integer 1
    // gives a varInt64 holding 2.
    case varLongWord: n.i = v.VLongWord(); n.wide = true; return n;
    case varInt64: n.i = v.VInt64(); n.wide = true; return n;
    case varUInt64:
        if (v.VUInt64() <= uint64_t(INT64_MAX)) {
            n.i = int64_t(v.VUInt64());
            n.wide = true;
        } else {
            // Above INT64_MAX there is no int64_t form. The value goes on as a double with 53 bits
            // of precision, so 2^64 - 1 becomes 2^64.
            n.kind = Num::Real;
            n.d = double(v.VUInt64());
        }
        return n;
    case varSingle: n.kind = Num::Real; n.d = v.VSingle(); return n;
    case varDouble: n.kind = Num::Real; n.d = v.VDouble(); return n;
    case varCurrency: n.kind = Num::Cur; n.i = v.VCurrency().Value; return n;
    case varDate: n.kind = Num::Date; n.d = v.VDate(); return n;
    case varOleStr:
    case varString: {
        // text next to a number is read as a floating number
        ParsedNumber p;
        if (!TryParseNumber(v.VString(), TFormatSettings::Default(), p))
            varerr::CastError(v.VarType(), varDouble);
        // Text is Real even when it looks whole: "2" * 3 gives the double 6, not an integer.
        n.kind = Num::Real;
        n.d = p.Real;
        return n;
    }
    default:
        // Null ends up here too, which is why the operators deal with it before they call ToNum.
        varerr::InvalidOp();
    }
}

// Currency is divided back from its scaled form. An Int beyond 2^53 may lose low digits here, so
// the integer and currency paths stay away from this function where they must be exact.
double AsReal(const Num &n)
{
    switch (n.kind) {
    case Num::Int: return double(n.i);
    case Num::Cur: return double(n.i) / double(Currency::Scale);
    default: return n.d;
    }
}

// Rounds halves to even; beyond 64 bits is an overflow.
int64_t RoundReal(double d)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // The upper bound is strict because 2^63 is a double but not an int64_t. The negated test also
    // catches NaN, which fails both comparisons; casting such values would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        varerr::Overflow();
    return int64_t(r);
}

// The integer an integer operator works on.
int64_t AsWhole(const Num &n)
{
    switch (n.kind) {
    case Num::Int: return n.i;
    case Num::Cur: return Variant(Currency::FromScaled(n.i)).AsInt64();
    default: return RoundReal(n.d);
    }
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// 32-bit while both sides are 32-bit types and the value fits, else 64-bit.
Variant IntResult(int64_t v, bool wide)
{
    // Narrow types widen: Byte 200 + Byte 100 is a varInteger 300. Integer 2147483647 + 1 no
    // longer fits and becomes a varInt64.
    if (!wide && FitsInt32(v))
        return Variant::FromInteger(int32_t(v));
    return Variant::FromInt64(v);
}

// Raises only when the operation itself made the infinity or NaN: 1e308 * 10 overflows and
// infinity minus infinity is invalid. An operand that is already NaN passes through.
double CheckedReal(double r, double a, double b)
{
    if (std::isinf(r) && std::isfinite(a) && std::isfinite(b))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    if (std::isnan(r) && !std::isnan(a) && !std::isnan(b))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return r;
}

Currency CurFromReal(double d)
{
    Currency c;
    if (!Currency::TryFromDouble(d, c))
        varerr::Overflow();
    return c;
}

// Brings an operand to the currency scale, so that adding and subtracting work on exact integers.
int64_t CurScaled(const Num &n)
{
    if (n.kind == Num::Cur)
        return n.i;
    if (n.kind == Num::Int)
        return Currency::FromInt64(n.i).Value;
    return CurFromReal(n.d).Value;
}

// Rounds a / b to the nearest integer, halves to even (b > 0 or b < 0, no zero).
__int128 DivRoundEven(__int128 a, __int128 b)
{
    __int128 q = a / b;
    const __int128 r = a % b;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    const __int128 absB = b < 0 ? -b : b;
    // Division truncates toward zero, so q moves one step away from zero when the rest is over
    // half, or exactly half with q odd. 5 / 2 stays 2; -7 / 2 starts as -3 with rest -1 and
    // becomes -4. The direction comes from the signs of r and b because q may be 0, as in -2 / 3,
    // which becomes -1.
    if (twice > absB || (twice == absB && (q % 2) != 0))
        q += ((r < 0) != (b < 0)) ? -1 : 1;
    return q;
}

// Callers compute in 128 bits, where a product of two 64-bit values cannot overflow; the range is
// checked once, here.
Variant CurResult(__int128 scaled)
{
    if (scaled < INT64_MIN || scaled > INT64_MAX)
        varerr::Overflow();
    return Variant::FromCurrency(Currency::FromScaled(int64_t(scaled)));
}

// A date between 0001-01-01 and 9999-12-31; beyond, the arithmetic overflowed.
Variant DateResult(double d)
{
    // The limits leave room for the time part of the last day, so 2958465.75 passes. The negated
    // form makes a NaN fail as well.
    if (!(d > -693594.0 && d < 2958466.0))
        varerr::Overflow();
    return Variant::FromDate(d);
}

enum class Arith { Add, Sub, Mul };

double RealOp(Arith op, double a, double b)
{
    switch (op) {
    case Arith::Add: return CheckedReal(a + b, a, b);
    case Arith::Sub: return CheckedReal(a - b, a, b);
    default: return CheckedReal(a * b, a, b);
    }
}

Variant Arithmetic(Arith op, const Variant &left, const Variant &right)
{
    // References carry another type code, so only integers held directly take this short way past
    // Operand and Num.
    if (left.VarType() == varInteger && right.VarType() == varInteger) {
        // two 32-bit operands never overflow 64 bits
        const int64_t a = left.VInteger(), b = right.VInteger();
        return IntResult(op == Arith::Add ? a + b : op == Arith::Sub ? a - b : a * b, false);
    }
    const Operand a(left), b(right);
    // Null is tested before the text case: Null + "a" is Null, while Empty + "a" is "a".
    if (a->IsNull() || b->IsNull())
        return Variant::Null();
    // string + string (or Empty) concatenates
    if (op == Arith::Add && (a->IsString() || b->IsString()) && (a->IsString() || a->IsEmpty())
        && (b->IsString() || b->IsEmpty()))
    {
        // At least one side is text here, so if one is Empty the other holds the text. The result
        // is a varOleStr even when the source was a varString.
        if (a->IsEmpty() || b->IsEmpty())
            return Variant(a->IsEmpty() ? b->VString() : a->VString());
        // The size is summed in 64 bits and checked before the joined text is built.
        CheckScriptAllocation((qint64(a->VString().size()) + b->VString().size()) * qint64(sizeof(QChar)));
        return Variant(a->VString() + b->VString());
    }
    const Num x = ToNum(*a), y = ToNum(*b);

    if (x.kind == Num::Date || y.kind == Num::Date) {
        const double r = RealOp(op, AsReal(x), AsReal(y));
        // Date + 1 is a date one day later. Date - Date is a plain number of days, 45000.5 - 45000
        // = 0.5, and a product with a date is a plain double too.
        const bool isDate = op == Arith::Add || (op == Arith::Sub && !(x.kind == Num::Date && y.kind == Num::Date));
        return isDate ? DateResult(r) : Variant::FromDouble(r);
    }
    if (x.kind == Num::Cur || y.kind == Num::Cur) {
        // A floating operand makes the calculation floating; only its result is rounded back to
        // currency.
        if (x.kind == Num::Real || y.kind == Num::Real)
            return Variant::FromCurrency(CurFromReal(RealOp(op, AsReal(x), AsReal(y))));
        if (op == Arith::Mul) {
            // an integer factor keeps the product exact
            if (x.kind == Num::Int)
                return CurResult(__int128(x.i) * y.i);
            if (y.kind == Num::Int)
                return CurResult(__int128(x.i) * y.i);
            // Both factors are scaled, so the product carries the scale twice and one of them is
            // divided out with rounding.
            return CurResult(DivRoundEven(__int128(x.i) * y.i, Currency::Scale));
        }
        const __int128 sx = CurScaled(x), sy = CurScaled(y);
        return CurResult(op == Arith::Add ? sx + sy : sx - sy);
    }
    if (x.kind == Num::Real || y.kind == Num::Real)
        return Variant::FromDouble(RealOp(op, AsReal(x), AsReal(y)));

    int64_t r;
    bool overflow;
    switch (op) {
    case Arith::Add: overflow = __builtin_add_overflow(x.i, y.i, &r); break;
    case Arith::Sub: overflow = __builtin_sub_overflow(x.i, y.i, &r); break;
    default: overflow = __builtin_mul_overflow(x.i, y.i, &r); break;
    }
    // An integer result beyond 64 bits is not an error; the operation is redone in double and r is
    // ignored. INT64_MAX + 1 gives 9223372036854775808.0.
    if (overflow)
        return Variant::FromDouble(RealOp(op, double(x.i), double(y.i)));
    return IntResult(r, x.wide || y.wide);
}

struct Whole {
    int64_t value;
    bool wide;     // keep 64 bits in the result
    bool integral; // an integer kind (Boolean and Empty included), not a rounded number
};

Whole ToWhole(const Variant &v)
{
    const Num n = ToNum(v);
    const int64_t i = AsWhole(n);
    // A rounded number can be wide through its size alone: 3000000000.0 needs 64 bits. 2.5 becomes
    // 2, which is neither wide nor integral.
    return {i, n.wide || !FitsInt32(i), n.kind == Num::Int};
}

// ---- logic ----

struct Logical {
    bool isBool = false;
    bool b = false;
    // Filled for Booleans too, so a Boolean beside a number can go straight into the bitwise
    // branch.
    Whole whole{0, false, true};
};

Logical ToLogical(const Variant &v)
{
    Logical l;
    if (v.VarType() == varBoolean) {
        l.isBool = true;
        l.b = v.VBoolean();
        l.whole = {l.b ? -1 : 0, false, true};
        return l;
    }
    // Text that is a Boolean word becomes a Boolean; other text must be a number, and ToNum raises
    // a cast error when it is not.
    if (v.IsString()) {
        bool b;
        if (TryParseBoolText(v.VString(), b)) {
            l.isBool = true;
            l.b = b;
            l.whole = {b ? -1 : 0, false, true};
            return l;
        }
    }
    l.whole = ToWhole(v);
    l.b = l.whole.value != 0;
    return l;
}

enum class Logic { And, Or, Xor };

bool IsBoolValue(const Variant &v, bool value)
{
    return v.VarType() == varBoolean && v.VBoolean() == value;
}

Variant LogicOp(Logic op, const Variant &left, const Variant &right)
{
    const Operand a(left, varBoolean), b(right, varBoolean);
    if (a->IsNull() || b->IsNull()) {
        const Variant &other = a->IsNull() ? *b : *a;
        // False and Null is False, True or Null is True, whatever the Null side might have been.
        // Only a real varBoolean decides this: the number 0 or the text "False" beside Null still
        // gives Null. With two Nulls, other is Null itself and the result is Null.
        if (op == Logic::And && IsBoolValue(other, false))
            return Variant(false);
        if (op == Logic::Or && IsBoolValue(other, true))
            return Variant(true);
        return Variant::Null();
    }
    const Logical x = ToLogical(*a), y = ToLogical(*b);
    // two Booleans give a Boolean; a Boolean next to a number counts as -1 or 0 bitwise
    if (x.isBool && y.isBool) {
        switch (op) {
        case Logic::And: return Variant(x.b && y.b);
        case Logic::Or: return Variant(x.b || y.b);
        default: return Variant(x.b != y.b);
        }
    }
    // True enters as -1, all bits set: True and 6 is 6, True xor 6 is -7.
    const bool wide = x.whole.wide || y.whole.wide;
    switch (op) {
    case Logic::And: return IntResult(x.whole.value & y.whole.value, wide);
    case Logic::Or: return IntResult(x.whole.value | y.whole.value, wide);
    default: return IntResult(x.whole.value ^ y.whole.value, wide);
    }
}

// ---- comparison ----

TVariantRelationship FromOrder(int c)
{
    return c < 0 ? TVariantRelationship::vrLessThan : c > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual;
}

TVariantRelationship CompareNums(const Num &x, const Num &y)
{
    if (x.kind == Num::Int && y.kind == Num::Int)
        return FromOrder(x.i < y.i ? -1 : x.i > y.i ? 1 : 0);
    // Currency and integers are compared exactly at the currency scale; 128 bits are needed
    // because an int64_t times the scale may pass 64 bits.
    if ((x.kind == Num::Int || x.kind == Num::Cur) && (y.kind == Num::Int || y.kind == Num::Cur)) {
        const __int128 sx = x.kind == Num::Cur ? __int128(x.i) : __int128(x.i) * Currency::Scale;
        const __int128 sy = y.kind == Num::Cur ? __int128(y.i) : __int128(y.i) * Currency::Scale;
        return FromOrder(sx < sy ? -1 : sx > sy ? 1 : 0);
    }
    const double a = AsReal(x), b = AsReal(y);
    // NaN has no order. vrNotEqual makes VarCompare answer true for NotEqual and false for its
    // other operators.
    if (std::isnan(a) || std::isnan(b))
        return TVariantRelationship::vrNotEqual;
    return FromOrder(a < b ? -1 : a > b ? 1 : 0);
}

// Empty sorts first, then Null; each equals only itself.
int Rank(const Variant &v)
{
    return v.IsEmpty() ? 0 : v.IsNull() ? 1 : 2;
}

TVariantRelationship CompareResolved(const Variant &a, const Variant &b)
{
    if (a.IsArray() || b.IsArray())
        varerr::InvalidOp();
    const int ra = Rank(a), rb = Rank(b);
    // If either side is Empty or Null, the ranks alone decide and nothing is converted. Empty is
    // less than 0, not equal to it, and Null equals Null.
    if (ra < 2 || rb < 2)
        return FromOrder(ra - rb);
    // Two texts compare as text even if both look like numbers, so "10" is less than "9".
    if (a.IsString() && b.IsString())
        return FromOrder(a.VString().compare(b.VString(), Qt::CaseSensitive));
    // Compared as 0 and 1, so False sorts before True; the -1 that ToNum gives would turn the
    // order round.
    if (a.VarType() == varBoolean && b.VarType() == varBoolean)
        return FromOrder(int(a.VBoolean()) - int(b.VBoolean()));
    bool textBool;
    // Text that TryParseBoolText refuses falls through to the number comparison below, where True
    // counts as -1.
    if (a.VarType() == varBoolean && b.IsString() && TryParseBoolText(b.VString(), textBool))
        return FromOrder(int(a.VBoolean()) - int(textBool));
    if (b.VarType() == varBoolean && a.IsString() && TryParseBoolText(a.VString(), textBool))
        return FromOrder(int(textBool) - int(b.VBoolean()));
    // text next to a date is read as a date
    if (a.VarType() == varDate && b.IsString())
        return CompareNums(ToNum(a), ToNum(VarAsType(b, varDate)));
    // The operands keep their order, so the relation need not be reversed.
    if (b.VarType() == varDate && a.IsString())
        return CompareNums(ToNum(VarAsType(a, varDate)), ToNum(b));
    // Text beside a number is parsed by ToNum, and text that is no number raises a cast error
    // instead of comparing as unequal.
    return CompareNums(ToNum(a), ToNum(b));
}

bool IsInterfaceValue(const Variant &v)
{
    // Deref follows only references to variants, so a typed reference to an interface still
    // carries varByRef here; the bit is masked off to recognise it.
    const TVarType t = v.VarType() & ~varByRef;
    return t == varDispatch || t == varUnknown;
}

} // namespace

Variant VarAdd(const Variant &a, const Variant &b) { return Arithmetic(Arith::Add, a, b); }
Variant VarSub(const Variant &a, const Variant &b) { return Arithmetic(Arith::Sub, a, b); }
Variant VarMul(const Variant &a, const Variant &b) { return Arithmetic(Arith::Mul, a, b); }

Variant VarRealDiv(const Variant &left, const Variant &right)
{
    const Operand a(left), b(right);
    if (a->IsNull() || b->IsNull())
        return Variant::Null();
    const Num x = ToNum(*a), y = ToNum(*b);
    const double dx = AsReal(x), dy = AsReal(y);
    // Tested before all divisions, so DivRoundEven never receives a zero divisor. 0 / 0 raises
    // EInvalidOp, any other number over zero EZeroDivide; an Empty divisor counts as zero.
    if (dy == 0) {
        if (dx == 0 || std::isnan(dx))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    // Only a currency on the left gives a currency; an integer divided by a currency gives a
    // double.
    if (x.kind == Num::Cur && y.kind != Num::Date) {
        // Dividing two scaled values cancels the scale, so the dividend is scaled once more first.
        // An integer divisor leaves the scale alone and needs no such step.
        if (y.kind == Num::Cur)
            return CurResult(DivRoundEven(__int128(x.i) * Currency::Scale, y.i));
        if (y.kind == Num::Int)
            return CurResult(DivRoundEven(__int128(x.i), y.i));
        return Variant::FromCurrency(CurFromReal(CheckedReal(dx / dy, dx, dy)));
    }
    return Variant::FromDouble(CheckedReal(dx / dy, dx, dy));
}

namespace {

// Reads both operands of an integer operator; false when one of them is Null.
bool ReadWholes(const Variant &left, const Variant &right, Whole &x, Whole &y)
{
    const Operand a(left, varInteger), b(right, varInteger);
    // Returns before x and y are set, so callers must not read them after false. The other operand
    // is not converted either: Null div 0 is Null, not a division error.
    if (a->IsNull() || b->IsNull())
        return false;
    x = ToWhole(*a);
    y = ToWhole(*b);
    return true;
}

// Two 32-bit integer kinds shift in 32 bits (the count modulo 32); a 64-bit integer or a
// number that had to be rounded on either side makes it a 64-bit shift (modulo 64).
Variant Shift(const Variant &left, const Variant &right, bool toLeft)
{
    Whole x, y;
    if (!ReadWholes(left, right, x, y))
        return Variant::Null();
    // The width changes the outcome: Integer 1 shl 32 uses the count 0 and gives 1, while 1.0 shl
    // 32 gives 4294967296.
    if (x.wide || y.wide || !x.integral || !y.integral) {
        // The mask keeps the count below the width, since a longer shift is undefined in C++. A
        // count of -1 becomes 63.
        const unsigned n = unsigned(uint64_t(y.value) & 63u);
        const uint64_t u = uint64_t(x.value);
        return Variant::FromInt64(int64_t(toLeft ? u << n : u >> n));
    }
    const unsigned n = unsigned(uint64_t(y.value) & 31u);
    // Unsigned, so a right shift fills with zeros instead of the sign: -1 shr 1 is 2147483647.
    const uint32_t u = uint32_t(x.value);
    return Variant::FromInteger(int32_t(toLeft ? u << n : u >> n));
}

} // namespace

// Operands are rounded first, then the quotient is cut toward zero: 7.5 div 2 is 8 div 2 = 4, and
// -7 div 2 is -3.
Variant VarIntDiv(const Variant &left, const Variant &right)
{
    Whole x, y;
    if (!ReadWholes(left, right, x, y))
        return Variant::Null();
    if (y.value == 0)
        varerr::DivByZero();
    // This one quotient, 2^63, does not fit an int64_t and the machine division would fail, so it
    // is given as a double.
    if (x.value == INT64_MIN && y.value == -1)
        return Variant::FromDouble(-double(INT64_MIN));
    return IntResult(x.value / y.value, x.wide || y.wide);
}

// The remainder takes the sign of the left operand: -7 mod 3 is -1.
Variant VarMod(const Variant &left, const Variant &right)
{
    Whole x, y;
    if (!ReadWholes(left, right, x, y))
        return Variant::Null();
    if (y.value == 0)
        varerr::DivByZero();
    // x mod -1 is 0 for every x; the division itself would overflow for the smallest x
    return IntResult(y.value == -1 ? 0 : x.value % y.value, x.wide || y.wide);
}

Variant VarShl(const Variant &a, const Variant &b) { return Shift(a, b, true); }
Variant VarShr(const Variant &a, const Variant &b) { return Shift(a, b, false); }

Variant VarAnd(const Variant &a, const Variant &b) { return LogicOp(Logic::And, a, b); }
Variant VarOr(const Variant &a, const Variant &b) { return LogicOp(Logic::Or, a, b); }
Variant VarXor(const Variant &a, const Variant &b) { return LogicOp(Logic::Xor, a, b); }

Variant VarNot(const Variant &value)
{
    const Operand a(value, varBoolean);
    if (a->IsNull())
        return Variant::Null();
    const Logical l = ToLogical(*a);
    // Text reading as a Boolean is negated as one, so not "True" is False.
    if (l.isBool)
        return Variant(!l.b);
    // integer kinds keep their kind, unsigned ones their width
    switch (a->VarType()) {
    case varSmallint: return Variant::FromSmallint(int16_t(~a->VSmallint()));
    case varShortInt: return Variant::FromShortInt(int8_t(~a->VShortInt()));
    // The ~ works on a promoted int and the cast cuts it back to the type's width: not of Byte 1
    // is 254.
    case varByte: return Variant::FromByte(uint8_t(~a->VByte()));
    case varWord: return Variant::FromWord(uint16_t(~a->VWord()));
    case varLongWord: return Variant::FromLongWord(~a->VLongWord());
    case varInt64: return Variant::FromInt64(~a->VInt64());
    case varUInt64: return Variant::FromUInt64(~a->VUInt64());
    // Serves varInteger, Empty, numeric text and rounded numbers: not Empty is -1, and not 2.5 is
    // ~2 = -3.
    default: return IntResult(~l.whole.value, l.whole.wide);
    }
}

Variant VarNeg(const Variant &value)
{
    const Operand a(value);
    if (a->IsNull())
        return Variant::Null();
    const Num n = ToNum(*a);
    switch (n.kind) {
    case Num::Int:
        // The smallest int64_t has no positive counterpart. The smallest 32-bit integer needs no
        // such case, because IntResult widens 2147483648 to varInt64.
        if (n.i == INT64_MIN)
            return Variant::FromDouble(-double(n.i));
        return IntResult(-n.i, n.wide);
    case Num::Cur:
        // Widened before negating, so the smallest currency reaches the range check in CurResult
        // instead of overflowing.
        return CurResult(-__int128(n.i));
    case Num::Date:
        // A negated date is mirrored around day 0, 1899-12-30. Late dates leave the range:
        // -2958465 raises the overflow.
        return DateResult(-n.d);
    default:
        return Variant::FromDouble(-n.d);
    }
}

void VarAddInPlace(Variant &dest, const Variant &src)
{
    const Variant &s = src.Deref();
    // Appends to the text held by dest itself, without building a new variant. dest keeps its type
    // code, so a varString stays one, where VarAdd would give a varOleStr. Appending a text to
    // itself takes the general way, since the source would change while it grows.
    if (QString *text = dest.MutableString(); text && (s.IsString() || s.IsEmpty()) && &s != &dest) {
        if (s.IsString())
            AppendScriptText(*text, s.VString());
        return;
    }
    // The result is complete before dest is assigned, so src may be dest or refer to it.
    dest = VarAdd(dest, src);
}

void VarOpInPlace(TVarOp op, Variant &dest, const Variant &src)
{
    if (op == TVarOp::Add)
        VarAddInPlace(dest, src);
    else
        dest = VarBinaryOp(op, dest, src);
}

Variant VarConcat(const Variant &a, const Variant &b)
{
    // VarToStr turns Null into the empty text, so joining Null and "a" gives "a", unlike VarAdd,
    // which gives Null.
    QString left = VarToStr(a);
    const QString right = VarToStr(b);
    CheckScriptAllocation((qint64(left.size()) + right.size()) * qint64(sizeof(QChar)));
    return Variant(std::move(left) + right);
}

TVariantRelationship VarCompareValue(const Variant &left, const Variant &right)
{
    if (left.VarType() == varInteger && right.VarType() == varInteger)
        return FromOrder(left.VInteger() < right.VInteger() ? -1 : left.VInteger() > right.VInteger() ? 1 : 0);
    const Variant &a0 = left.Deref();
    const Variant &b0 = right.Deref();
    if (IsInterfaceValue(a0) && IsInterfaceValue(b0)) {
        // One object can hand out different pointers for its interfaces, so identities are
        // compared, not the pointers held. Default values are not read, and the answer is equal or
        // not equal, never an order.
        const ComPtr<IUnknown> ia = ComIdentity(a0.AsUnknown().Get());
        const ComPtr<IUnknown> ib = ComIdentity(b0.AsUnknown().Get());
        return ia == ib ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
    }
    if (IsInterfaceValue(a0) || IsInterfaceValue(b0)) {
        // an object next to a plain value compares by its default value, if it has one
        try {
            // The try covers the comparison too: a default value that is text but no number also
            // ends as not equal beside a number. Exceptions of other types go on to the caller.
            const Operand a(a0), b(b0);
            return CompareResolved(*a, *b);
        } catch (const EVariantTypeCastError &) {
            DropError("an object without a comparable default value is not equal to a plain value");
            return TVariantRelationship::vrNotEqual;
        }
    }
    const Operand a(a0), b(b0);
    return CompareResolved(*a, *b);
}

bool VarSameValue(const Variant &a, const Variant &b)
{
    // Null is the same as Null here, while NaN is not the same as itself.
    return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}

bool VarCompare(const Variant &a, const Variant &b, TVarCompareOp op)
{
    const TVariantRelationship r = VarCompareValue(a, b);
    switch (op) {
    case TVarCompareOp::Equal: return r == TVariantRelationship::vrEqual;
    case TVarCompareOp::NotEqual: return r != TVariantRelationship::vrEqual;
    case TVarCompareOp::Less: return r == TVariantRelationship::vrLessThan;
    // Spelled out as less or equal, not as "not greater": vrNotEqual must fail this test, as it
    // does for NaN or two different objects.
    case TVarCompareOp::LessEqual: return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
    case TVarCompareOp::Greater: return r == TVariantRelationship::vrGreaterThan;
    case TVarCompareOp::GreaterEqual: return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
    }
    return false;
}

Variant VarBinaryOp(TVarOp op, const Variant &a, const Variant &b)
{
    switch (op) {
    case TVarOp::Add: return VarAdd(a, b);
    case TVarOp::Sub: return VarSub(a, b);
    case TVarOp::Mul: return VarMul(a, b);
    case TVarOp::RealDiv: return VarRealDiv(a, b);
    case TVarOp::IntDiv: return VarIntDiv(a, b);
    case TVarOp::Mod: return VarMod(a, b);
    case TVarOp::Shl: return VarShl(a, b);
    case TVarOp::Shr: return VarShr(a, b);
    case TVarOp::And: return VarAnd(a, b);
    case TVarOp::Or: return VarOr(a, b);
    case TVarOp::Xor: return VarXor(a, b);
    }
    // An operator outside the cases above raises instead of returning a value.
    varerr::InvalidOp();
}

} // namespace vel
