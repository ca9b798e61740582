// The operators, comparisons and conversions with the language's result types, overflow and
// Null rules.
#include "platform/vbscript/VbsOps.h"
#include <QLocale>
#include <atomic>
#include "platform/vbscript/VbsErrors.h"
#include "platform/rtl/DateUtils.h"
#include "platform/variant/ScriptMemory.h"
#include <cmath>
#include <limits>

namespace vel::vbs {

namespace {

// Rank of the numeric kinds for the result of arithmetic.
enum TKind { kByte = 1, kInteger, kLong, kSingle, kDouble, kCurrency, kDate };

bool IsNullV(const Variant &v) { return v.VarType() == varNull; }

// The order of TKind matters, since ResultKind takes the higher of two kinds. Empty and Boolean
// count as Integer, so True + True is the Integer -2; strings count as Double. Null has no kind
// and ends in Type mismatch, which is why the operators here test for Null before asking.
TKind KindOf(const Variant &v)
{
    switch (v.VarType()) {
    case varEmpty: case varBoolean: case varSmallint: case varShortInt: return kInteger;
    case varByte: return kByte;
    case varInteger: case varWord: return kLong;
    // These can hold values beyond a signed 32-bit Long, so their arithmetic is done as Double
    // from the start.
    case varLongWord: case varInt64: case varUInt64: return kDouble;
    case varSingle: return kSingle;
    case varDouble: case varOleStr: case varString: return kDouble;
    case varCurrency: return kCurrency;
    case varDate: return kDate;
    case varDispatch: case varUnknown: return KindOf(DefaultValue(v));
    default: VbsRaise(vbeTypeMismatch);
    }
}

int64_t ToInt64Exact(const Variant &v)
{
    switch (v.VarType()) {
    case varEmpty: return 0;
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varSmallint: return v.VSmallint();
    case varShortInt: return v.VShortInt();
    case varByte: return v.VByte();
    case varInteger: return v.VInteger();
    case varWord: return v.VWord();
    case varLongWord: return v.VLongWord();
    case varInt64: return v.VInt64();
    default: return int64_t(ToDouble(v));
    }
}

// An integer result of kind k, widened when it does not fit.
Variant FitInteger(int64_t r, TKind k)
{
    // Byte 200 + Byte 100 gives 300, fails this range and drops to the next test, because kByte
    // also satisfies k <= kInteger. A negative result such as 1 - 2 of two Bytes becomes an
    // Integer the same way.
    if (k == kByte && r >= 0 && r <= 255)
        return Variant::FromByte(uint8_t(r));
    // Integer 32767 + 1 falls through here and comes back as a Long. A result of kind kLong skips
    // this test, so a small Long stays a Long and is not narrowed.
    if (k <= kInteger && r >= -32768 && r <= 32767)
        return Variant::FromSmallint(int16_t(r));
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
        return Variant(int(r));
    // Past the Long range the result turns into a Double instead of raising Overflow: 2147483647 +
    // 1 gives 2147483648 as a Double.
    return Variant(double(r));
}

// Turns infinity and NaN into the Overflow error, so neither reaches a script as a value: 1E308 *
// 10 raises.
Variant CheckedDouble(double d)
{
    if (std::isnan(d) || std::isinf(d))
        VbsRaise(vbeOverflow);
    return Variant(d);
}

Variant CheckedDate(double d)
{
    // The condition is written as a negated range so that NaN, for which both comparisons are
    // false, is rejected too. The upper bound itself is excluded.
    if (!(d >= -657434.0 && d < 2958466.0))
        VbsRaise(vbeOverflow);
    return Variant::FromDate(d);
}

// The rules before the final max are the exceptions to "the higher kind wins", so they must come
// first. Without them Long with Single would give Single, and Currency with Double would give
// Currency.
TKind ResultKind(TKind a, TKind b)
{
    if (a == kDate || b == kDate)
        return kDate;
    // A Single carries 24 significant bits, so a Long such as 16777217 would not survive in one;
    // the pair is worked out as Double.
    if ((a == kSingle && b == kLong) || (a == kLong && b == kSingle))
        return kDouble;
    if ((a == kCurrency && (b == kSingle || b == kDouble)) || (b == kCurrency && (a == kSingle || a == kDouble)))
        return kDouble;
    return std::max(a, b);
}

// Takes '+' and '-'; whatever else is passed multiplies. Null on either side gives Null before any
// conversion, then the common kind picks one of the branches: integers, Currency, Date, Single or
// Double.
Variant Arith(char op, const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsNullV(a) || IsNullV(b))
        return Variant::Null();
    const TKind ka = KindOf(a), kb = KindOf(b);
    const TKind k = ResultKind(ka, kb);
    if (k <= kLong) {
        // Operands of these kinds fit in 32 bits, so the 64-bit sum and difference cannot
        // overflow, and FitInteger sees the exact result when it chooses the type.
        const int64_t x = ToInt64Exact(a), y = ToInt64Exact(b);
        switch (op) {
        case '+': return FitInteger(x + y, k);
        case '-': return FitInteger(x - y, k);
        default: {
            // The product is formed in 128 bits so that the range test looks at the true value and
            // not at one that has already wrapped.
            const __int128 r = __int128(x) * y;
            if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
                return Variant(double(x) * double(y));
            return FitInteger(int64_t(r), k);
        }
        }
    }
    if (k == kCurrency) {
        const double x = ToDouble(a), y = ToDouble(b);
        const double r = op == '+' ? x + y : op == '-' ? x - y : x * y;
        // Unlike the integer kinds, Currency is not widened when it runs out of range. The test is
        // made on the double, before the conversion to the fixed-point form.
        if (std::fabs(r) >= 922337203685477.0)
            VbsRaise(vbeOverflow);
        return Variant(Currency::FromDouble(r));
    }
    const double x = ToDouble(a), y = ToDouble(b);
    const double r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    if (k == kDate) {
        // Date minus Date is a number of days: a date at noon less the same date at midnight is
        // the Double 0.5. Date plus or minus a number stays a Date and is range-checked.
        if (op == '-' && ka == kDate && kb == kDate)
            return CheckedDouble(r);
        if (op == '*')
            return CheckedDouble(r);
        return CheckedDate(r);
    }
    // The work is done in double and only the result is narrowed, so an overflow of the Single
    // range is seen here and raised before the cast.
    if (k == kSingle) {
        if (std::fabs(r) > std::numeric_limits<float>::max())
            VbsRaise(vbeOverflow);
        return Variant(float(r));
    }
    return CheckedDouble(r);
}

bool IsStringV(const Variant &v) { return v.VarType() == varOleStr || v.VarType() == varString; }

// Operands of the bitwise operators: Integer when both fit 16 bits, else Long.
int32_t LogicalOperand(const Variant &v, bool &wide)
{
    // The flag is only ever set here, not cleared, so a caller passes the same one for both
    // operands and learns whether either needed a Long. The words True and False count as -1 and 0
    // and leave it alone; any other text is converted as a number and sets it.
    switch (v.VarType()) {
    case varEmpty: return 0;
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varSmallint: return v.VSmallint();
    case varByte: return v.VByte();
    case varOleStr:
    case varString: {
        const QString s = v.VString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        wide = true;
        return ToLong(v);
    }
    default:
        wide = true;
        return ToLong(v);
    }
}

// The operators come in as characters: '&' And, '|' Or, '^' Xor, '=' Eqv, 'i' Imp. All work on
// 32-bit integers, with True as -1 (all bits set), which lets one set of bitwise formulas serve
// Booleans and numbers alike.
Variant Logical(char op, const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    const bool an = IsNullV(a), bn = IsNullV(b);
    if (an || bn) {
        // three-valued, bit by bit: an operand that decides every bit alone decides the result
        // (False And Null is False, -1 Or Null is -1, Null Imp True is True)
        const Variant &other = an ? b : a;
        if (an && bn)
            return Variant::Null();
        bool w = false;
        const int32_t o = LogicalOperand(other, w);
        // Gives the deciding value the type of the operand that is not Null: False And Null is the
        // Boolean False, while an Integer 0 And Null is the Integer 0.
        auto same = [&](int32_t r) {
            return other.VarType() == varBoolean ? Variant(r != 0) : FitInteger(r, w ? kLong : kInteger);
        };
        switch (op) {
        // Only a zero clears every bit whatever the Null side holds. 5 And Null leaves bits open,
        // so it falls out of the switch to Null.
        case '&': if (o == 0) return same(0); break;
        case '|': if (o == -1) return same(-1); break;
        case 'i':
            if (an && o == -1) return same(-1);
            // Nothing on the right can make 0 Imp x false, so the result is known although the
            // right side is Null. The same does not hold for -1 on the left.
            if (bn && o == 0) return same(-1);
            break;
        // Xor and Eqv land here: each bit of their result depends on both sides, so one Null makes
        // the whole result Null.
        default: break;
        }
        return Variant::Null();
    }
    const bool bothBool = a.VarType() == varBoolean && b.VarType() == varBoolean;
    bool wide = false;
    const int32_t x = LogicalOperand(a, wide), y = LogicalOperand(b, wide);
    int32_t r = 0;
    switch (op) {
    case '&': r = x & y; break;
    case '|': r = x | y; break;
    case '^': r = x ^ y; break;
    // Sets the bits in which both sides agree: 12 Eqv 10 is ~(12 ^ 10) = ~6 = -7.
    case '=': r = ~(x ^ y); break;
    case 'i': r = ~x | y; break;
    }
    // Two Boolean operands are each 0 or -1, and so is the result of any of these formulas, so
    // testing for non-zero loses nothing. With one Boolean only, the result stays a number: True
    // And 5 is 5.
    if (bothBool)
        return Variant(r != 0);
    const bool byteBoth = a.VarType() == varByte && b.VarType() == varByte;
    // Keeps the low eight bits, which matters for Eqv and Imp, where the upper bits come out set:
    // for Bytes, 12 Eqv 10 is 249 instead of -7.
    if (byteBoth)
        return Variant::FromByte(uint8_t(r));
    // The narrowing is lossless: if the flag is not set, both operands fit 16 bits with sign, and
    // the bitwise formulas keep that property.
    return wide ? Variant(int(r)) : Variant::FromSmallint(int16_t(r));
}

double RoundHalfEven(double d)
{
    return std::nearbyint(d);  // the default rounding mode rounds halves to even
}

} // namespace

// Two strings are joined, so "1" + "2" is "12"; a string with a number goes to Arith and adds, so
// "1" + 2 is the Double 3. The string tests have to come before Arith, which would read both
// strings as numbers.
Variant OpAdd(const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsStringV(a) && IsStringV(b))
        return Variant(a.VString() + b.VString());
    // Arith would try to read the string as a number here. A string plus Empty is that string,
    // unchanged.
    if ((IsStringV(a) && b.IsEmpty()) || (a.IsEmpty() && IsStringV(b)))
        return IsStringV(a) ? a : b;
    return Arith('+', a, b);
}
Variant OpSub(const Variant &a, const Variant &b) { return Arith('-', a, b); }
Variant OpMul(const Variant &a, const Variant &b) { return Arith('*', a, b); }

Variant OpDiv(const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsNullV(a) || IsNullV(b))
        return Variant::Null();
    // Both sides are converted before the zero test, so text that is not a number raises Type
    // mismatch even when the other side would lead to a division error.
    const double y = ToDouble(b);
    const double x = ToDouble(a);
    if (y == 0) {
        // Zero by zero raises Overflow, any other number by zero raises Division by zero.
        if (x == 0)
            VbsRaise(vbeOverflow);
        VbsRaise(vbeDivByZero);
    }
    // Single by Single, Integer or Byte stays Single; anything wider gives Double
    const TKind ka = KindOf(a), kb = KindOf(b);
    // The upper limit on the kinds together with the exclusion of Long leaves Byte, Integer and
    // Single, and at least one side must be Single. Two Integers therefore do not qualify: 8 / 2
    // is the Double 4.
    if ((ka == kSingle || kb == kSingle) && ka != kLong && kb != kLong && ka <= kSingle && kb <= kSingle) {
        const double r = x / y;
        if (std::fabs(r) > std::numeric_limits<float>::max())
            VbsRaise(vbeOverflow);
        return Variant(float(r));
    }
    return CheckedDouble(x / y);
}

namespace {
// \ and Mod: both sides rounded to Long, Integer when both were at most Integers; only \ of
// two Bytes stays a Byte.
template <class Op> Variant LongDivision(const Variant &a0, const Variant &b0, Op op, bool bytesStayByte)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsNullV(a) || IsNullV(b))
        return Variant::Null();
    const int32_t x = ToLong(a), y = ToLong(b);
    if (y == 0)
        VbsRaise(vbeDivByZero);
    const TKind k = (KindOf(a) <= kInteger && KindOf(b) <= kInteger) ? kInteger : kLong;
    const bool bytes = bytesStayByte && k == kInteger && KindOf(a) == kByte && KindOf(b) == kByte;
    return FitInteger(op(int64_t(x), int64_t(y)), bytes ? kByte : k);
}
} // namespace

Variant OpIntDiv(const Variant &a0, const Variant &b0)
{
    return LongDivision(a0, b0, [](int64_t x, int64_t y) { return x / y; }, true);
}

// The remainder takes the sign of the left side: -7 Mod 3 is -1. Two Bytes give an Integer.
Variant OpMod(const Variant &a0, const Variant &b0)
{
    return LongDivision(a0, b0, [](int64_t x, int64_t y) { return x % y; }, false);
}

Variant OpPow(const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsNullV(a) || IsNullV(b))
        return Variant::Null();
    const double x = ToDouble(a), y = ToDouble(b);
    // The two cases are caught before std::pow, which would answer with NaN or infinity;
    // CheckedDouble would then report both as Overflow and hide the more exact error.
    if (x < 0 && y != std::floor(y))
        VbsRaise(vbeInvalidCall);
    if (x == 0 && y < 0)
        VbsRaise(vbeDivByZero);
    return CheckedDouble(std::pow(x, y));
}

Variant OpConcat(const Variant &a0, const Variant &b0)
{
    const Variant &a = Val(a0), &b = Val(b0);
    // Null counts as empty text as long as the other side is not Null as well; only Null & Null is
    // Null.
    if (IsNullV(a) && IsNullV(b))
        return Variant::Null();
    QString s = IsNullV(a) ? QString() : ToStr(a);
    const QString tail = IsNullV(b) ? QString() : ToStr(b);
    // The joined size in bytes is checked before the append takes the memory: 3 and 4 characters
    // make 14 bytes. The sizes are widened to 64 bits before they are added and multiplied.
    CheckScriptAllocation((qint64(s.size()) + tail.size()) * qint64(sizeof(QChar)));
    s += tail;
    return Variant(std::move(s));
}

// The result keeps the operand's type where it can. Integers are negated in 64 bits, so the lowest
// value of each type has a correct opposite: -(-32768) is the Long 32768, and -(-2147483648) is a
// Double.
Variant OpNeg(const Variant &a0)
{
    const Variant &a = Val(a0);
    switch (a.VarType()) {
    case varNull: return a;
    case varEmpty: return Variant::FromSmallint(0);
    // True is -1 as a number, so its negative is the Integer 1 and not a Boolean.
    case varBoolean: return FitInteger(a.VBoolean() ? 1 : 0, kInteger);
    case varSmallint: return FitInteger(-int64_t(a.VSmallint()), kInteger);
    case varByte: return FitInteger(-int64_t(a.VByte()), kInteger);
    case varInteger: return FitInteger(-int64_t(a.VInteger()), kLong);
    case varSingle: return Variant(-a.VSingle());
    case varCurrency: return Variant(Currency::FromScaled(-a.VCurrency().Value));
    case varDate: return CheckedDate(-a.VDate());
    default: {
        // Types the language does not have are first reduced to one it has. If that gives an
        // Integer or Long, the call repeats once and ends in one of the cases above; the rest,
        // such as numeric text, becomes a Double.
        const Variant n = Normalize(a);
        if (n.VarType() == varInteger || n.VarType() == varSmallint)
            return OpNeg(n);
        return Variant(-ToDouble(a));
    }
    }
}

Variant OpNot(const Variant &a0)
{
    const Variant &a = Val(a0);
    switch (a.VarType()) {
    case varNull: return a;
    case varBoolean: return Variant(!a.VBoolean());
    // Stays within eight bits: Not of the Byte 5 is 250, while Not of the Integer 5 is -6.
    case varByte: return Variant::FromByte(uint8_t(~a.VByte()));
    default: {
        bool wide = false;
        const int32_t x = LogicalOperand(a, wide);
        return wide ? Variant(int(~x)) : Variant::FromSmallint(int16_t(~x));
    }
    }
}

Variant OpAnd(const Variant &a, const Variant &b) { return Logical('&', a, b); }
Variant OpOr(const Variant &a, const Variant &b) { return Logical('|', a, b); }
Variant OpXor(const Variant &a, const Variant &b) { return Logical('^', a, b); }
Variant OpEqv(const Variant &a, const Variant &b) { return Logical('=', a, b); }
Variant OpImp(const Variant &a, const Variant &b) { return Logical('i', a, b); }

// Returns -1, 0 or 1, and 2 when either side is Null, so a caller must deal with 2 before it reads
// the sign. Bit 1 of literalSide says that a was written as a literal in the script, bit 2 the
// same of b. textCompare ignores case, and only applies when both sides are strings.
int Compare(const Variant &a0, const Variant &b0, int literalSide, bool textCompare)
{
    const Variant &a = Val(a0), &b = Val(b0);
    if (IsNullV(a) || IsNullV(b))
        return 2;
    // Repeats at most once, because DefaultValue does not hand back another object.
    if (a.IsInterface() || b.IsInterface())
        return Compare(DefaultValue(a), DefaultValue(b), literalSide, textCompare);
    if (a.IsArray() || b.IsArray())
        VbsRaise(vbeTypeMismatch);
    const bool sa = IsStringV(a), sb = IsStringV(b);
    if (sa && sb) {
        const int c = textCompare ? a.VString().compare(b.VString(), Qt::CaseInsensitive) : a.VString().compare(b.VString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (sa || sb) {
        const Variant &s = sa ? a : b;
        const Variant &o = sa ? b : a;
        // Empty beside a string acts as empty text: equal to a string without characters, less
        // than any other.
        if (o.IsEmpty()) {
            const int c = s.VString().isEmpty() ? 0 : 1;
            return sa ? c : -c;
        }
        // Which side is a literal decides how a string meets a number. A string literal is read as
        // a number: for n = 10, n against "9" compares 10 with 9 and gives 1. If both bits are set
        // the string literal wins, so numberIsLiteral is false. With no literal at all, "5" and 5
        // are not equal.
        const bool stringIsLiteral = (sa && (literalSide & 1)) || (sb && (literalSide & 2));
        const bool numberIsLiteral = !stringIsLiteral && ((!sa && (literalSide & 1)) || (!sb && (literalSide & 2)));
        if (stringIsLiteral || numberIsLiteral) {
            if (numberIsLiteral) {
                // a number written in the script next to a string variable: compare as text
                const QString t = ToStr(o);
                // As text the order is by characters: a variable holding "9" is greater than the
                // literal 10, because '9' sorts after '1'.
                const int c = s.VString().compare(t);
                const int r = c < 0 ? -1 : c > 0 ? 1 : 0;
                return sa ? r : -r;
            }
            double d = 0;
            if (!ParseNumber(s.VString(), d))
                VbsRaise(vbeTypeMismatch);
            const double x = sa ? d : ToDouble(a), y = sa ? ToDouble(b) : d;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        // a number is less than any string
        return sa ? 1 : -1;
    }
    const double x = ToDouble(a), y = ToDouble(b);
    // Whole numbers are compared as 64-bit integers, since two different Int64 values above 2^53
    // can become the same double. Currency and Date must stay with the doubles: cut to integers,
    // 1.25 and 1.5 would be equal.
    if (a.VarType() != varDouble && a.VarType() != varSingle && b.VarType() != varDouble && b.VarType() != varSingle) {
        const int64_t i = ToInt64Exact(a), j = ToInt64Exact(b);
        if (a.VarType() != varCurrency && b.VarType() != varCurrency && a.VarType() != varDate && b.VarType() != varDate)
            return i < j ? -1 : i > j ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

// Null counts as False here instead of raising, unlike in the numeric conversions. Text may be
// True or False in any case, or a number; other text raises Type mismatch.
bool ToBool(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varEmpty: case varNull: return false;
    case varBoolean: return v.VBoolean();
    case varSmallint: return v.VSmallint() != 0;
    case varInteger: return v.VInteger() != 0;
    case varByte: return v.VByte() != 0;
    case varOleStr: case varString: {
        const QString s = v.VString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (!ParseNumber(s, d))
            VbsRaise(vbeTypeMismatch);
        return d != 0;
    }
    case varDispatch: case varUnknown: return ToBool(DefaultValue(v));
    default: return ToDouble(v) != 0;
    }
}

// Reports failure by returning false and does not raise, so IsNumericValue can use it as a test.
// The value in out means something only when the result is true.
bool ParseNumber(const QString &text, double &out)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // &H starts hexadecimal, &O or a bare & octal: &H1F is 31, and both &O17 and &17 are 15.
    if (s.size() > 2 && s[0] == u'&') {
        const QChar r = s[1].toUpper();
        bool ok = false;
        const QString digits = s.mid(r == u'H' || r == u'O' ? 2 : 1);
        const qulonglong v = digits.toULongLong(&ok, r == u'H' ? 16 : 8);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        // Up to four hexadecimal digits are read as a signed 16-bit number, more as a signed
        // 32-bit one: &HFFFF is -1, but &H0FFFF is 65535. Octal uses the 32-bit reading.
        out = digits.size() <= 4 && r == u'H' ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
        return true;
    }
    bool ok = false;
    const TFormatSettings &fs = ScriptFormat();
    if (fs.DecimalSeparator != u'.') {
        // the locale's separators: its group marks dropped, its decimal mark read as the point
        QString t = s;
        // With a decimal comma and a group mark other than the point, "1.5" is not a number. Where
        // the point is the group mark the text goes on, and "1.234" becomes 1234.
        if (t.contains(u'.') && fs.ThousandSeparator != u'.' && !t.contains(fs.DecimalSeparator))
            return false;
        // Group marks must go before the decimal mark is replaced. The other way round, a locale
        // that groups with points would strip the decimal point just written: "1.234,5" has to
        // pass through "1234,5" to reach "1234.5".
        t.remove(fs.ThousandSeparator);
        // Where the locale groups with a no-break space, an ordinary space, as people type it, is
        // dropped too.
        if (fs.ThousandSeparator == QChar(0xA0))
            t.remove(u' ');
        t.replace(fs.DecimalSeparator, u'.');
        out = t.toDouble(&ok);
    } else {
        out = s.toDouble(&ok);
    }
    // A result that is not finite counts as no number, so text cannot bring infinity or NaN into
    // the arithmetic.
    if (!ok || !std::isfinite(out)) {
        // "1." and ".5" and "+3" are numbers too; toDouble takes them, anything else is not
        return false;
    }
    return true;
}

double ToDouble(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varEmpty: return 0;
    // Relies on VbsRaise not returning; otherwise Null would run on into the Boolean case.
    case varNull: VbsRaise(vbeInvalidNull);
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varSmallint: return v.VSmallint();
    case varInteger: return v.VInteger();
    case varByte: return v.VByte();
    case varSingle: return v.VSingle();
    case varDouble: return v.VDouble();
    case varDate: return v.VDate();
    case varCurrency: return v.VCurrency().ToDouble();
    case varShortInt: return v.VShortInt();
    case varWord: return v.VWord();
    case varLongWord: return v.VLongWord();
    case varInt64: return double(v.VInt64());
    case varUInt64: return double(v.VUInt64());
    case varOleStr: case varString: {
        double d = 0;
        if (!ParseNumber(v.VString(), d))
            VbsRaise(vbeTypeMismatch);
        return d;
    }
    case varDispatch: case varUnknown: return ToDouble(DefaultValue(v));
    default: VbsRaise(vbeTypeMismatch);
    }
}

int32_t ToLong(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varSmallint: return v.VSmallint();
    case varInteger: return v.VInteger();
    case varByte: return v.VByte();
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varEmpty: return 0;
    default: {
        // The range is tested after rounding: 2147483647.4 rounds down and fits, 2147483647.5
        // rounds to the even 2147483648 and raises Overflow. Halves go to the even neighbour, so
        // 2.5 gives 2 and 3.5 gives 4.
        const double d = RoundHalfEven(ToDouble(v));
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            VbsRaise(vbeOverflow);
        return int32_t(d);
    }
    }
}

int16_t ToInteger(const Variant &v)
{
    // Rounds through ToLong first, so 32767.4 is accepted and 32767.5 becomes 32768 and overflows.
    const int32_t l = ToLong(v);
    if (l < -32768 || l > 32767)
        VbsRaise(vbeOverflow);
    return int16_t(l);
}

namespace {
QString DoubleText(double d, int digits)
{
    // Returning early also keeps a negative zero from being shown with a sign.
    if (d == 0)
        return QStringLiteral("0");
    QString s = QString::number(d, 'g', digits);
    const int e = s.indexOf(u'e');
    if (e >= 0) {
        // 1E+20, 1.5E-07
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const QChar sign = exp[0] == u'-' ? u'-' : u'+';
        if (exp[0] == u'-' || exp[0] == u'+')
            exp = exp.mid(1);
        while (exp.size() < 2)
            exp.prepend(u'0');
        s = mant + u'E' + sign + exp;
    }
    // Done last, when the mantissa's point is the only one in the text.
    const QChar point = ScriptFormat().DecimalSeparator;
    if (point != u'.')
        s.replace(u'.', point);
    return s;
}
} // namespace

QString ToStr(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varEmpty: return QString();
    case varNull: VbsRaise(vbeInvalidNull);
    case varOleStr: case varString: return v.VString();
    case varBoolean: return v.VBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varSmallint: return QString::number(v.VSmallint());
    case varInteger: return QString::number(v.VInteger());
    case varByte: return QString::number(v.VByte());
    // Seven digits hide the noise of widening: the Single 0.1 is 0.100000001490116 as a double,
    // yet prints as 0.1. Double gets 15 digits, so 0.1 + 0.2 prints as 0.3.
    case varSingle: return DoubleText(v.VSingle(), 7);
    case varDouble: return DoubleText(v.VDouble(), 15);
    case varCurrency: {
        // With four fixed decimals there is a point to stop the loop, so zeros of the whole part
        // are kept: 100 goes from "100.0000" to "100." and then to "100".
        QString s = QString::number(v.VCurrency().ToDouble(), 'f', 4);
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        if (const QChar point = ScriptFormat().DecimalSeparator; point != u'.')
            s.replace(u'.', point);
        return s;
    }
    case varDate: {
        const double d = v.VDate();
        const double whole = std::trunc(d);
        const TFormatSettings &fs = ScriptFormat();
        // The order of the two tests matters for 0, which satisfies both and is shown as a date.
        // 0.5 has no day part and shows the time alone; other values with a fraction show both.
        if (d == whole)
            return DateToStr(d, fs);
        if (whole == 0)
            return TimeToStr(d, fs);
        return DateToStr(d, fs) + u' ' + TimeToStr(d, fs);
    }
    case varError: return QStringLiteral("Error %1").arg(v.VError());
    case varDispatch: case varUnknown: return ToStr(DefaultValue(v));
    default:
        if (v.IsArray())
            VbsRaise(vbeTypeMismatch);
        return v.AsString();
    }
}

// Answers without raising. Empty and Boolean are numeric; Date, Null and objects are not, and an
// object's default member is not called.
bool IsNumericValue(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varEmpty: case varBoolean: case varSmallint: case varInteger: case varByte: case varSingle: case varDouble:
    case varCurrency: case varShortInt: case varWord: case varLongWord: case varInt64: case varUInt64:
        return true;
    case varOleStr: case varString: {
        double d;
        return ParseNumber(v.VString(), d);
    }
    default:
        return false;
    }
}

// Each path throws, and DefaultValue depends on that: it has no return of its own after the call.
void RaiseDispatchFailure(HRESULT hr, const EXCEPINFO &info)
{
    if (hr == DISP_E_EXCEPTION) {
        HRESULT code = info.scode;
        // An object may fill in wCode instead of scode, so it is used only when scode is 0. The
        // value 9999 and a failure with no code at all are treated alike.
        if (code == 0 && info.wCode != 0)
            code = info.wCode == 9999 ? int32_t(0x800A01FB) : int32_t(info.wCode);
        const int32_t number = VbsNumberOfHResult(code ? code : int32_t(0x800A01FB));
        throw EVbsError(number, info.bstrDescription, info.bstrSource);
    }
    switch (hr) {
    case DISP_E_MEMBERNOTFOUND: case DISP_E_UNKNOWNNAME: VbsRaise(vbeNoMember);
    case DISP_E_BADPARAMCOUNT: VbsRaise(vbeWrongArgs);
    case DISP_E_TYPEMISMATCH: VbsRaise(vbeTypeMismatch);
    case DISP_E_OVERFLOW: VbsRaise(vbeOverflow);
    case DISP_E_BADINDEX: VbsRaise(vbeSubscript);
    case DISP_E_DIVBYZERO: VbsRaise(vbeDivByZero);
    case DISP_E_PARAMNOTOPTIONAL: VbsRaise(vbeArgNotOptional);
    case DISP_E_PARAMNOTFOUND: VbsRaise(vbeWrongArgs);
    case E_NOTIMPL: case E_NOINTERFACE: VbsRaise(vbeNoAction);
    default: throw EVbsError(VbsNumberOfHResult(hr), HResultMessage(hr));
    }
}

Variant DefaultValue(const Variant &v0)
{
    const Variant &v = Val(v0);
    if (!v.IsInterface())
        return v;
    ComPtr<IDispatch> d = v.AsDispatch();
    // Two different failures: a dispatch variable that holds no object gives the "object not set"
    // error, an interface that offers no IDispatch gives "no such member".
    if (!d)
        VbsRaise(v.VarType() == varDispatch ? vbeObjectNotSet : vbeNoMember);
    Variant result;
    EXCEPINFO info;
    DISPPARAMS none{};
    // Asks for a property and a method at once, so the default member answers whichever of the two
    // it is. No arguments are passed.
    const HRESULT hr = d->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                 &none, &result, &info, nullptr);
    if (Failed(hr)) {
        if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)
            VbsRaise(vbeNoMember);
        RaiseDispatchFailure(hr, info);
    }
    if (result.IsInterface())
        VbsRaise(vbeNoMember);
    return Normalize(result);
}

// Reduces a value from outside to the types the language knows. Unsigned and 64-bit integers
// become a Long when they fit and a Double otherwise: 5 gives a Long, 3000000000 a Double.
Variant Normalize(const Variant &v0)
{
    const Variant &v = Val(v0);
    switch (v.VarType()) {
    case varShortInt: return Variant::FromSmallint(v.VShortInt());
    case varWord: return Variant(int(v.VWord()));
    case varLongWord: return v.VLongWord() <= 0x7FFFFFFFu ? Variant(int(v.VLongWord())) : Variant(double(v.VLongWord()));
    case varInt64: return v.VInt64() >= INT32_MIN && v.VInt64() <= INT32_MAX ? Variant(int(v.VInt64())) : Variant(double(v.VInt64()));
    case varUInt64: return v.VUInt64() <= 0x7FFFFFFFu ? Variant(int(v.VUInt64())) : Variant(double(v.VUInt64()));
    case varString: return Variant(v.VString());
    case varUnknown: {
        ComPtr<IDispatch> d = v.AsDispatch();
        if (d)
            return Variant(d);
        return v;
    }
    default: return v;
    }
}

Variant Normalize(Variant &&v)
{
    // The types listed must be ones the other overload returns unchanged; they are moved through
    // to save the copy. Adding a type that needs converting would let it slip past.
    switch (v.VarType()) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble:
    case varCurrency: case varDate: case varOleStr: case varDispatch: case varBoolean: case varByte:
        return std::move(v);
    default:
        return Normalize(static_cast<const Variant &>(v));
    }
}

int VbsVarType(const Variant &v0)
{
    const Variant &v = Val(v0);
    // An array is reported as an array of Variants, 8192 + 12 = 8204, whatever its elements are.
    if (v.IsArray())
        return 0x2000 | varVariant;
    switch (v.VarType()) {
    case varShortInt: return varSmallint;
    // The answer depends on the value, not just the type: an Int64 holding 5 reports Long, one
    // beyond the Long range reports Double.
    case varWord: case varInt64: case varLongWord: case varUInt64: return Normalize(v).VarType();
    case varString: return varOleStr;
    case varUnknown: return v.AsDispatch() ? varDispatch : varUnknown;
    default: return v.VarType();
    }
}

} // namespace vel::vbs

namespace vel::vbs {

namespace {
// Each thread has its own format, and null means the library's default. Only the pointer is kept,
// so the settings must outlive their use here.
thread_local const TFormatSettings *GScriptFormat = nullptr;
std::atomic<bool> GLocalesChosen{false};

struct TLocaleName {
    uint32_t Lcid;
    const char *Name;
};
// The locale identifiers a script names most; each with its language-region name.
constexpr TLocaleName LocaleNames[] = {
    {1025, "ar-sa"}, {1026, "bg-bg"}, {1027, "ca-es"}, {1028, "zh-tw"}, {1029, "cs-cz"}, {1030, "da-dk"},
    {1031, "de-de"}, {1032, "el-gr"}, {1033, "en-us"}, {1035, "fi-fi"}, {1036, "fr-fr"}, {1037, "he-il"},
    {1038, "hu-hu"}, {1040, "it-it"}, {1041, "ja-jp"}, {1042, "ko-kr"}, {1043, "nl-nl"}, {1044, "nb-no"},
    {1045, "pl-pl"}, {1046, "pt-br"}, {1048, "ro-ro"}, {1049, "ru-ru"}, {1050, "hr-hr"}, {1051, "sk-sk"},
    {1053, "sv-se"}, {1055, "tr-tr"}, {1058, "uk-ua"}, {1059, "be-by"}, {1060, "sl-si"}, {1061, "et-ee"},
    {1062, "lv-lv"}, {1063, "lt-lt"}, {1066, "vi-vn"}, {1067, "hy-am"}, {1068, "az-latn-az"}, {1079, "ka-ge"},
    {1087, "kk-kz"}, {1088, "ky-kg"}, {1091, "uz-latn-uz"}, {1092, "tt-ru"}, {2052, "zh-cn"}, {2055, "de-ch"},
    {2057, "en-gb"}, {2058, "es-mx"}, {2060, "fr-be"}, {2064, "it-ch"}, {2067, "nl-be"}, {2070, "pt-pt"},
    {3079, "de-at"}, {3081, "en-au"}, {3082, "es-es"}, {3084, "fr-ca"}, {4105, "en-ca"}, {4108, "fr-ch"},
    {5129, "en-nz"}, {6153, "en-ie"}, {2073, "ru-md"}, {1072, "ru-kz"},
};

// Works on dates and times, because the letters clash between the two notations. For a date
// "dd.MM.yy" becomes "dd.mm.yyyy"; for a time "h:mm AP" becomes "h:nn ampm".
QString QtFormat(QString F, bool time)
{
    // Qt's patterns to the class library's: M is the month (m), m the minute (n), AP the marker
    F.remove(QLatin1String(" t")).remove(u't');
    F.replace(QChar(0x202F), u' ');
    QString out;
    for (qsizetype i = 0; i < F.size(); ++i) {
        const QChar c = F[i];
        // Quoted text is copied whole and gets double quotes, so its letters are not taken for
        // pattern codes: d 'de' MMMM becomes d "de" mmmm. A quote that is not closed runs to the
        // end.
        if (c == u'\'') {
            const qsizetype end = F.indexOf(u'\'', i + 1);
            out += u'"' + F.mid(i + 1, (end < 0 ? F.size() : end) - i - 1) + u'"';
            i = end < 0 ? F.size() : end;
        } else if (c == u'M') {
            out += u'm';
        } else if (c == u'm' && time) {
            out += u'n';
        } else if ((c == u'A' || c == u'a') && i + 1 < F.size() && (F[i + 1] == u'P' || F[i + 1] == u'p')) {
            out += QLatin1String("ampm");
            ++i;
        } else if (c == u'H') {
            out += u'h';
        } else {
            out += c;
        }
    }
    // The test for three y's in a row keeps a pattern that already has a four-digit year from
    // being doubled to eight.
    if (!time && !out.contains(QLatin1String("yyy")))
        out.replace(QLatin1String("yy"), QLatin1String("yyyy"));  // the short date shows the whole year
    return out.trimmed();
}
} // namespace

const TFormatSettings &ScriptFormat()
{
    return GScriptFormat ? *GScriptFormat : TFormatSettings::Default();
}

// Returns the previous pointer so that the caller can put it back afterwards. Passing null goes
// back to the default and does not raise the flag.
const TFormatSettings *SetScriptFormat(const TFormatSettings *F)
{
    if (F)
        GLocalesChosen.store(true, std::memory_order_relaxed);
    return std::exchange(GScriptFormat, F);
}

bool ScriptLocalesChosen()
{
    // Stays true once any thread has set a format, even after it was restored. The relaxed order
    // carries no promise about other memory, so read it as a hint only and do not infer which
    // settings are in force.
    return GLocalesChosen.load(std::memory_order_relaxed);
}

// Returns false for an identifier that is not in the table and leaves out untouched; otherwise out
// receives the finished settings in one assignment.
bool LocaleFormat(uint32_t lcid, TFormatSettings &out)
{
    const char *name = nullptr;
    for (const TLocaleName &l : LocaleNames)
        if (l.Lcid == lcid)
            name = l.Name;
    if (!name)
        return false;
    const QLocale loc(QString::fromLatin1(name).replace(u'-', u'_'));
    TFormatSettings fs;
    fs.DecimalSeparator = loc.decimalPoint().at(0);
    fs.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar(u' ') : loc.groupSeparator().at(0);
    fs.ShortDateFormat = QtFormat(loc.dateFormat(QLocale::ShortFormat), false);
    // The separator is the first character of the pattern that is neither a letter nor a quote:
    // "dd.mm.yyyy" gives the point. If there is none, the default stays. The time pattern below
    // skips blanks as well.
    for (const QChar c : fs.ShortDateFormat)
        if (!c.isLetter() && c != u'"') {
            fs.DateSeparator = c;
            break;
        }
    fs.LongDateFormat = QtFormat(loc.dateFormat(QLocale::LongFormat), false);
    fs.LongTimeFormat = QtFormat(loc.timeFormat(QLocale::LongFormat), true);
    fs.ShortTimeFormat = QtFormat(loc.timeFormat(QLocale::ShortFormat), true);
    for (const QChar c : fs.LongTimeFormat)
        if (!c.isLetter() && c != u'"' && c != u' ') {
            fs.TimeSeparator = c;
            break;
        }
    fs.TimeAMString = loc.amText();
    fs.TimePMString = loc.pmText();
    fs.CurrencyString = loc.currencySymbol();
    // The placement of the currency sign is read off a formatted sample. "$1.00" has the sign in
    // front and a digit right after it, giving 0; "1,00 €" has it behind with a blank between,
    // giving 1 + 2 = 3.
    const QString one = loc.toCurrencyString(1.0);
    const bool before = one.startsWith(fs.CurrencyString);
    const bool spaced = before ? !one.mid(fs.CurrencyString.size(), 1).at(0).isDigit()
                               : !one.at(one.size() - fs.CurrencyString.size() - 1).isDigit();
    fs.CurrencyFormat = (before ? 0 : 1) + (spaced ? 2 : 0);
    // names as a calendar heads them: capitalised
    const auto title = [](QString n) {
        if (!n.isEmpty())
            n[0] = n[0].toUpper();
        return n;
    };
    for (int m = 0; m < 12; ++m) {
        // The standalone form is the name as it stands by itself; in languages that inflect month
        // names it differs from the one used inside a date. Qt numbers months from 1, the array
        // starts at 0.
        fs.LongMonthNames[size_t(m)] = title(loc.standaloneMonthName(m + 1, QLocale::LongFormat));
        fs.ShortMonthNames[size_t(m)] = title(loc.standaloneMonthName(m + 1, QLocale::ShortFormat));
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 of the arrays is Sunday, which is day 7 in Qt; indexes 1 to 6 match Qt's Monday
        // to Saturday.
        const int qtDay = d == 0 ? 7 : d;  // Qt counts from Monday
        fs.LongDayNames[size_t(d)] = title(loc.standaloneDayName(qtDay, QLocale::LongFormat));
        fs.ShortDayNames[size_t(d)] = title(loc.standaloneDayName(qtDay, QLocale::ShortFormat));
    }
    out = fs;
    return true;
}

// Takes a name or a number and returns 0 for a locale that is not in the table.
uint32_t LocaleId(const Variant &V)
{
    const Variant &v = Val(V);
    if (v.IsString()) {
        // Case and the kind of dash do not matter: "DE_ch" becomes "de-ch" and gives 2055. For a
        // bare language the order of the table decides: "de" gives 1031, because de-de stands
        // before de-ch.
        const QString n = v.VString().trimmed().toLower().replace(u'_', u'-');
        for (const TLocaleName &l : LocaleNames)
            if (n == QLatin1String(l.Name))
                return l.Lcid;
        // a language alone: its first region
        for (const TLocaleName &l : LocaleNames)
            if (QLatin1String(l.Name).startsWith(n + u'-') && !n.isEmpty())
                return l.Lcid;
        return 0;
    }
    const int32_t id = ToLong(v);
    // Compared as signed 64-bit, so a negative number cannot match an unsigned identifier by
    // wrapping around.
    for (const TLocaleName &l : LocaleNames)
        if (int64_t(l.Lcid) == id)
            return l.Lcid;
    return 0;
}

uint32_t SystemLocaleId()
{
    const QString name = QLocale::system().name().toLower().replace(u'_', u'-');
    for (const TLocaleName &l : LocaleNames)
        if (name == QLatin1String(l.Name))
            return l.Lcid;
    // Falls back to the en-us entry, so unlike LocaleId this does not return 0 and the result can
    // be passed to LocaleFormat.
    return 1033;
}

} // namespace vel::vbs
