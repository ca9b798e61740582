// Conversions of Variants to the simple types, as the class library's variant casts do them.
#include "platform/rtl/DateUtils.h"
#include "platform/variant/VarErrors.h"
#include "platform/variant/VarResolve.h"
#include "platform/variant/VarText.h"
#include "platform/variant/Variant.h"
#include <cmath>
#include <limits>

namespace vel {

namespace {

using detail::NeedsResolve;

// Converts a Variant to the simple types by switching on its type code. The As methods and
// VarAsType enter the converters; text goes through ParseOrFail, and references and objects go
// through ResolveValue and then back into the same converter. Narrower integers are read as 64-bit
// values first and range-checked afterwards. Failures leave as exceptions: a cast error where no
// conversion exists, an overflow where the value does not fit. The converters have no case for
// varNull, so it ends as a cast error unless a caller handles it first, as VarToStr does.
Variant Resolve(const Variant &v, TVarType target)
{
    return detail::ResolveValue(v, target);
}

// The target only names the wanted type in the error message; it does not change how the text is
// read.
ParsedNumber ParseOrFail(const Variant &v, TVarType target, const TFormatSettings &fs)
{
    ParsedNumber n;
    if (!TryParseNumber(v.VString(), fs, n))
        varerr::CastError(v.VarType(), target);
    return n;
}

// Rounds halves to even and checks the 64-bit range (NaN included).
int64_t RoundToInt64(double d)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // Written as a negated range test because NaN fails both comparisons and so lands here too.
    // The check must come before the cast, which is undefined for a double outside the range.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        varerr::Overflow();
    return int64_t(r);
}

// Rounds halves to even in integers, since a double cannot hold all 64-bit amounts exactly. The
// division truncates toward zero, so the correction steps away from zero, on the side of the
// remainder. 25000 gives q 2 and r 5000, a tie on an even q, and stays 2; 35000 gives 3 and
// becomes 4; -15000 gives -1 and becomes -2.
int64_t CurrencyToInt64(Currency c)
{
    int64_t q = c.Value / Currency::Scale;
    const int64_t r = c.Value % Currency::Scale;
    const int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2) != 0))
        q += r < 0 ? -1 : 1;
    return q;
}

double ToDouble(const Variant &v, TVarType target, const TFormatSettings &fs)
{
    switch (v.VarType()) {
    case varEmpty: return 0;
    case varSmallint: return v.VSmallint();
    case varInteger: return v.VInteger();
    case varSingle: return v.VSingle();
    case varDouble: return v.VDouble();
    case varCurrency: return v.VCurrency().ToDouble();
    case varDate: return v.VDate();
    // True counts as -1 here and in ToInt64, so a Boolean gives the same number by either path.
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varShortInt: return v.VShortInt();
    case varByte: return v.VByte();
    case varWord: return v.VWord();
    case varLongWord: return v.VLongWord();
    // Beyond 2^53 the double may no longer hold the exact integer; code that needs all digits must
    // use ToInt64.
    case varInt64: return double(v.VInt64());
    case varUInt64: return double(v.VUInt64());
    case varOleStr:
    case varString: return ParseOrFail(v, target, fs).Real;
    default:
        // ResolveValue returns neither a reference nor an object, so this recursion goes one level
        // deep. The same holds for the other converters.
        if (NeedsResolve(v))
            return ToDouble(Resolve(v, target), target, fs);
        varerr::CastError(v.VarType(), target);
    }
}

int64_t ToInt64(const Variant &v, TVarType target, const TFormatSettings &fs)
{
    switch (v.VarType()) {
    case varEmpty: return 0;
    case varSmallint: return v.VSmallint();
    case varInteger: return v.VInteger();
    case varSingle: return RoundToInt64(v.VSingle());
    case varDouble: return RoundToInt64(v.VDouble());
    case varCurrency: return CurrencyToInt64(v.VCurrency());
    case varDate: return RoundToInt64(v.VDate());
    case varBoolean: return v.VBoolean() ? -1 : 0;
    case varShortInt: return v.VShortInt();
    case varByte: return v.VByte();
    case varWord: return v.VWord();
    case varLongWord: return v.VLongWord();
    case varInt64: return v.VInt64();
    case varUInt64:
        // Must come before the cast, which would turn the upper half of the unsigned range into
        // negative numbers.
        if (v.VUInt64() > uint64_t(INT64_MAX))
            varerr::Overflow();
        return int64_t(v.VUInt64());
    case varOleStr:
    case varString: {
        const ParsedNumber n = ParseOrFail(v, target, fs);
        // Whole-number text keeps its 64 bits by skipping the double; other text is rounded, so
        // "2.5" gives 2.
        return n.IsInteger ? n.Integer : RoundToInt64(n.Real);
    }
    default:
        if (NeedsResolve(v))
            return ToInt64(Resolve(v, target), target, fs);
        varerr::CastError(v.VarType(), target);
    }
}

// Fits types up to 32 bits and int64_t. It cannot serve uint64_t, whose maximum becomes -1 when
// cast to int64_t, so that each value would be refused; ToUInt64 does that work instead.
template <class T>
T Narrow(int64_t i)
{
    if (i < int64_t(std::numeric_limits<T>::min()) || i > int64_t(std::numeric_limits<T>::max()))
        varerr::Overflow();
    return T(i);
}

// Unsigned values and whole-number text are taken directly, because ToInt64 stops at INT64_MAX.
// The rest goes through ToInt64 with its rounding, so the text "12.5" gives 12, and a negative
// result is an overflow.
uint64_t ToUInt64(const Variant &v, const TFormatSettings &fs)
{
    const Variant &d = v.Deref();
    if (d.VarType() == varUInt64)
        return d.VUInt64();
    if (d.IsString()) {
        // beyond the signed range only as a whole number
        const QString t = d.VString().trimmed();
        bool ok = false;
        const qulonglong u = t.toULongLong(&ok);
        if (ok)
            return u;
    }
    const int64_t i = ToInt64(v, varUInt64, fs);
    if (i < 0)
        varerr::Overflow();
    return uint64_t(i);
}

Currency ToCurrency(const Variant &v, const TFormatSettings &fs)
{
    switch (v.VarType()) {
    case varCurrency: return v.VCurrency();
    case varSingle:
    case varDouble:
    // The double is rounded to the nearest ten-thousandth, not to a whole number; NaN raises
    // EInvalidOp here rather than the overflow that ToInt64 gives.
    case varDate: return Currency::FromDouble(ToDouble(v, varCurrency, fs));
    case varOleStr:
    case varString: {
        const ParsedNumber n = ParseOrFail(v, varCurrency, fs);
        // Whole numbers avoid the double, so large amounts in text keep their last digits.
        return n.IsInteger ? Currency::FromInt64(n.Integer) : Currency::FromDouble(n.Real);
    }
    case varUInt64:
        if (v.VUInt64() > uint64_t(INT64_MAX))
            varerr::Overflow();
        return Currency::FromInt64(int64_t(v.VUInt64()));
    default:
        if (NeedsResolve(v))
            return ToCurrency(Resolve(v, varCurrency), fs);
        // Takes the remaining integers, Empty as 0 and Booleans as -1 or 0. Types that ToInt64
        // does not know, Null among them, raise the cast error there.
        return Currency::FromInt64(ToInt64(v, varCurrency, fs));
    }
}

bool ToBoolean(const Variant &v, const TFormatSettings &fs)
{
    switch (v.VarType()) {
    case varEmpty: return false;
    case varBoolean: return v.VBoolean();
    case varOleStr:
    case varString: {
        bool b;
        if (TryParseBoolText(v.VString(), b))
            return b;
        // Text that is not one of the two words must be a number: "0" is false, "2" is true, and
        // anything unreadable is a cast error.
        return ParseOrFail(v, varBoolean, fs).Real != 0;
    }
    default:
        if (NeedsResolve(v))
            return ToBoolean(Resolve(v, varBoolean), fs);
        // Compared as a double without rounding, so 0.4 is true although ToInt64 would make it 0.
        return ToDouble(v, varBoolean, fs) != 0;
    }
}

double ToDate(const Variant &v, const TFormatSettings &fs)
{
    if (v.IsString()) {
        TDateTime dt;
        // Text is read as a date by TryStrToDateTime and does not pass through ParseOrFail; a
        // number further down is taken unchanged as the date value.
        if (!TryStrToDateTime(v.VString(), dt, fs))
            varerr::CastError(v.VarType(), varDate);
        return dt;
    }
    if (NeedsResolve(v))
        return ToDate(Resolve(v, varDate), fs);
    return ToDouble(v, varDate, fs);
}

// The target matters only for resolving objects and for error messages, so varOleStr and varString
// get the same text.
QString ToText(const Variant &v, TVarType target, const TFormatSettings &fs)
{
    switch (v.VarType()) {
    case varEmpty: return QString();
    case varSmallint: return QString::number(v.VSmallint());
    case varInteger: return QString::number(v.VInteger());
    // Seven significant digits are about what a float holds; more would show the noise of
    // widening, as 0.1 becomes 0.10000000149.
    case varSingle: return FloatToStrF(v.VSingle(), ffGeneral, 7, 0, fs);
    case varDouble: return FloatToStr(v.VDouble(), fs);
    case varCurrency: return CurrToStr(v.VCurrency(), fs.DecimalSeparator);
    case varDate: {
        int y, m, d, h, n, sec, ms;
        // Decoding serves as a range check only and its parts are dropped: a number that is no
        // valid date becomes a cast error.
        if (!TryDecodeDateTime(v.VDate(), y, m, d, h, n, sec, ms))
            varerr::CastError(varDate, target);
        return DateTimeToStr(v.VDate(), fs);
    }
    case varBoolean: return v.VBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varShortInt: return QString::number(v.VShortInt());
    case varByte: return QString::number(v.VByte());
    case varWord: return QString::number(v.VWord());
    case varLongWord: return QString::number(v.VLongWord());
    case varInt64: return QString::number(v.VInt64());
    case varUInt64: return QString::number(v.VUInt64());
    case varOleStr:
    case varString: return v.VString();
    default:
        if (NeedsResolve(v))
            return ToText(Resolve(v, target), target, fs);
        varerr::CastError(v.VarType(), target);
    }
}

} // namespace

namespace detail {

// Up to eight default properties are read in a row. If the eighth still yields an object the cast
// error is raised, so an object that returns itself cannot keep the loop running.
constexpr int MaxDefaultValueDepth = 8;

Variant ResolveValue(const Variant &v, TVarType target)
{
    // Value() follows references and returns a copy, which holds its own count on the object
    // during the call below.
    Variant r = v.Value();
    for (int depth = 0; r.VarType() == varDispatch; ++depth) {
        IDispatch *d = r.VDispatch();
        // A null interface has no default property to ask for, so it is a cast error like an
        // object that refuses the call.
        if (!d || depth == MaxDefaultValueDepth)
            varerr::CastError(varDispatch, target);
        DISPPARAMS none;
        Variant value;
        EXCEPINFO info;
        if (Failed(d->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, &info, nullptr)))
            varerr::CastError(varDispatch, target);
        // The property may return a reference or another object: Value() removes the first, and
        // the loop condition deals with the second.
        r = value.Value();
    }
    return r;
}

} // namespace detail

int32_t Variant::AsInteger() const
{
    if (FType == varInteger)
        return FData.VInteger;
    // Goes through 64 bits so that a number too large for an int32_t is an overflow and not a
    // truncated value.
    return Narrow<int32_t>(ToInt64(*this, varInteger, TFormatSettings::Default()));
}

int64_t Variant::AsInt64() const { return ToInt64(*this, varInt64, TFormatSettings::Default()); }
double Variant::AsDouble() const { return ToDouble(*this, varDouble, TFormatSettings::Default()); }
Currency Variant::AsCurrency() const { return ToCurrency(*this, TFormatSettings::Default()); }
double Variant::AsDate() const { return ToDate(*this, TFormatSettings::Default()); }
bool Variant::AsBoolean() const { return ToBoolean(*this, TFormatSettings::Default()); }
QString Variant::AsString(const TFormatSettings &fs) const { return ToText(*this, varOleStr, fs); }

QString VarToStr(const Variant &v, const TFormatSettings &fs)
{
    // Null is replaced before the conversion, since AsString raises a cast error for it. Deref
    // makes this work for a reference to a Null Variant as well.
    return v.Deref().IsNull() ? QString() : v.AsString(fs);
}

QString VarToStrDef(const Variant &v, const QString &def, const TFormatSettings &fs)
{
    return v.Deref().IsNull() ? def : v.AsString(fs);
}

Variant VarAsType(const Variant &source, TVarType t, const TFormatSettings &fs)
{
    // Follows references to Variants only; a typed reference such as varByRef | varInteger stays
    // one and is read by the converters.
    const Variant &v = source.Deref();
    // Arrays and references are not converted. They are handed on when the type code matches
    // exactly, otherwise refused.
    if (t & (varArray | varByRef)) {
        if (v.VarType() == t)
            return v;
        varerr::CastError(v.VarType(), t);
    }
    // Null converts only to Null and Variant. The test stands before the switch so that a request
    // for varEmpty fails too, instead of quietly dropping the Null.
    if (v.IsNull() && t != varNull && t != varVariant)
        varerr::CastError(varNull, t);
    switch (t) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varVariant: return v.Value();
    case varSmallint: return Variant::FromSmallint(Narrow<int16_t>(ToInt64(v, t, fs)));
    case varInteger: return Variant::FromInteger(Narrow<int32_t>(ToInt64(v, t, fs)));
    case varShortInt: return Variant::FromShortInt(Narrow<int8_t>(ToInt64(v, t, fs)));
    case varByte: return Variant::FromByte(Narrow<uint8_t>(ToInt64(v, t, fs)));
    case varWord: return Variant::FromWord(Narrow<uint16_t>(ToInt64(v, t, fs)));
    case varLongWord: return Variant::FromLongWord(Narrow<uint32_t>(ToInt64(v, t, fs)));
    case varInt64: return Variant::FromInt64(ToInt64(v, t, fs));
    case varUInt64: return Variant::FromUInt64(ToUInt64(v, fs));
    case varSingle: {
        const double d = ToDouble(v, t, fs);
        // Only finite numbers can overflow: infinities and NaN exist as floats and pass through,
        // while 1e39 is refused.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            varerr::Overflow();
        return Variant::FromSingle(float(d));
    }
    case varDouble: return Variant::FromDouble(ToDouble(v, t, fs));
    case varCurrency: return Variant::FromCurrency(ToCurrency(v, fs));
    case varDate: return Variant::FromDate(ToDate(v, fs));
    case varBoolean: return Variant(ToBoolean(v, fs));
    case varOleStr: return Variant::FromString(ToText(v, t, fs));
    case varString: return Variant::FromAnsiString(ToText(v, t, fs));
    case varError:
        // An error code comes only from another error value; a plain number is not taken for one.
        if (v.Value().VarType() == varError)
            return v.Value();
        varerr::CastError(v.VarType(), t);
    case varDispatch: {
        const Variant r = v.Value();
        if (r.VarType() == varDispatch)
            return r;
        // An object held as IUnknown is asked for IDispatch. A null pointer or a refusal falls
        // through to the cast error.
        if (r.VarType() == varUnknown) {
            ComPtr<IDispatch> d;
            if (r.VUnknown() && Succeeded(r.VUnknown()->QueryInterface(IDispatch::IID, d.PutVoid())))
                return Variant(d);
        }
        varerr::CastError(v.VarType(), t);
    }
    case varUnknown: {
        const Variant r = v.Value();
        if (r.VarType() == varUnknown)
            return r;
        // IDispatch derives from IUnknown, so a plain upcast is enough and no query is made; null
        // stays null.
        if (r.VarType() == varDispatch)
            return Variant(static_cast<IUnknown *>(r.VDispatch()));
        varerr::CastError(v.VarType(), t);
    }
    default:
        varerr::BadVarType();
    }
}

} // namespace vel
