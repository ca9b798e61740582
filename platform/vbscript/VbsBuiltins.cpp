// The built-in routines and constants of the language, and the Err object.
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsRuntime.h"
#include "platform/vbscript/VbsObjects.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include <QDateTime>
#include <QHash>
#include <cmath>

namespace vel::vbs {

namespace {

using V = Variant;

bool IsNullA(const Variant &v) { return v.VarType() == varNull; }
// An optional argument can be absent in two ways: beyond the end of the list, or left out in the
// middle, as in f(1, , 3), where a marker value holds its place. Testing i against argc first
// keeps a[i] from being read past the end.
bool Missing(const Variant *a, int argc, int i) { return i >= argc || VarIsEmptyParam(a[i]); }
// Being noreturn, it can close a function that returns a value, as in AddInterval and DatePart,
// without a dummy return.
[[noreturn]] void BadCall() { VbsRaise(vbeInvalidCall); }

// Null gets its own error here, before the conversion. Functions that should answer Null with Null
// must test for it before they call this.
int32_t LongArg(const Variant &v)
{
    if (IsNullA(v))
        VbsRaise(vbeInvalidNull);
    return ToLong(v);
}

// Only the value 1 asks for a comparison that ignores case; an absent argument or any other number
// means an exact one.
bool TextCompare(const Variant *a, int argc, int i)
{
    return !Missing(a, argc, i) && ToLong(a[i]) == 1;
}

// ---- strings ----
// Len, Left, Right and Mid count characters (UnitBytes 1); their byte forms (LenB and so on,
// UnitBytes 2) see a string as the bytes of its UTF-16 units, low byte first, and a byte count
// takes every unit it touches.
template <int UnitBytes> qsizetype UnitsOf(int32_t bytes) { return qsizetype((int64_t(bytes) + UnitBytes - 1) / UnitBytes); }
// Len("abc") is 3 and LenB("abc") is 6. Null gives Null and not 0.
template <int UnitBytes> V LenIn(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) return V::Null();
    return V(int(ToStr(a[0]).size() * UnitBytes));
}
// UnitsOf rounds a byte count up, so LeftB(s, 3) takes (3 + 1) / 2 = 2 units. It adds in 64 bits
// because a count near INT32_MAX would overflow in 32. A count beyond the length simply gives the
// whole string.
template <int UnitBytes, bool FromRight> V EndOf(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) return V::Null();
    const int32_t n = LongArg(a[1]);
    if (n < 0) BadCall();
    const QString s = ToStr(a[0]);
    return V(FromRight ? s.right(UnitsOf<UnitBytes>(n)) : s.left(UnitsOf<UnitBytes>(n)));
}
// Start is 1-based, in characters or bytes. For MidB, byte 3 gives (3 - 1) / 2 = 1, the second
// unit. A start past the end gives an empty string, not an error.
template <int UnitBytes> V MidIn(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    const int32_t start = LongArg(a[1]);
    if (start < 1) BadCall();
    const QString s = ToStr(a[0]);
    if (Missing(a, argc, 2))
        return V(s.mid((start - 1) / UnitBytes));
    const int32_t n = LongArg(a[2]);
    if (n < 0) BadCall();
    return V(s.mid((start - 1) / UnitBytes, UnitsOf<UnitBytes>(n)));
}
// The optional start comes first in the list, so its presence is known only from the argument
// count: with three or more arguments the two strings move up by one, which is what i holds.
V InStr(TVbsRuntime &, V *a, int argc)
{
    int32_t start = 1;
    int i = 0;
    if (argc >= 3) {
        if (IsNullA(a[0])) VbsRaise(vbeInvalidNull);
        start = ToLong(a[0]);
        if (start < 1) BadCall();
        i = 1;
    }
    if (IsNullA(a[i]) || IsNullA(a[i + 1])) return V::Null();
    const QString s = ToStr(a[i]), t = ToStr(a[i + 1]);
    const bool text = argc >= 4 && TextCompare(a, argc, 3);
    if (start > s.size()) return V(0);
    // An empty search text is found at the start position itself. The length test above comes
    // first, so an empty string to search in gives 0 even then.
    if (t.isEmpty()) return V(int(start));
    return V(int(s.indexOf(t, start - 1, text ? Qt::CaseInsensitive : Qt::CaseSensitive) + 1));
}
// Start marks where a match must end at the latest, counted from the left. In "abcabc" with "bc"
// and start 5, from is 3, so the match at index 4 is passed over and the one at index 1 gives 2.
V InStrRev(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0]) || IsNullA(a[1])) return V::Null();
    const QString s = ToStr(a[0]), t = ToStr(a[1]);
    int32_t start = Missing(a, argc, 2) ? -1 : LongArg(a[2]);
    if (start == 0 || start < -1) BadCall();
    if (start == -1) start = int32_t(s.size());
    if (start > s.size()) return V(0);
    if (t.isEmpty()) return V(int(start));
    const int from = start - int(t.size());
    // This must be caught here, since Qt reads a negative position as counted from the end of the
    // string.
    if (from < 0) return V(0);
    const bool text = TextCompare(a, argc, 3);
    return V(int(s.lastIndexOf(t, from, text ? Qt::CaseInsensitive : Qt::CaseSensitive) + 1));
}
// The result begins at the start position, and the text before it is dropped: Replace("abcabc",
// "b", "x", 3) works on "cabc" and gives "caxc".
V Replace(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0]) || IsNullA(a[1]) || IsNullA(a[2]))
        return V::Null();
    const QString s = ToStr(a[0]), find = ToStr(a[1]), with = ToStr(a[2]);
    const int32_t start = Missing(a, argc, 3) ? 1 : LongArg(a[3]);
    int32_t count = Missing(a, argc, 4) ? -1 : LongArg(a[4]);
    if (start < 1 || count < -1) BadCall();
    const Qt::CaseSensitivity cs = TextCompare(a, argc, 5) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString src = s.mid(start - 1);
    // An empty search text has to leave here, as indexOf would find it at the same position again
    // and again and the loop would not end.
    if (find.isEmpty() || count == 0) return V(src);
    QString out;
    int pos = 0;
    // A count of -1 never reaches zero, because only positive counts are lowered, so such a loop
    // ends when no match is left. The search goes on behind the match in the source, so inserted
    // text is never searched again.
    while (count != 0) {
        const int at = src.indexOf(find, pos, cs);
        if (at < 0) break;
        out += QStringView(src).mid(pos, at - pos);
        out += with;
        pos = at + int(find.size());
        if (count > 0) --count;
    }
    out += QStringView(src).mid(pos);
    return V(out);
}
V UCase(TVbsRuntime &, V *a, int) { return IsNullA(a[0]) ? V::Null() : V(ToStr(a[0]).toUpper()); }
V LCase(TVbsRuntime &, V *a, int) { return IsNullA(a[0]) ? V::Null() : V(ToStr(a[0]).toLower()); }
QString TrimLeft(const QString &s) { int i = 0; while (i < s.size() && s[i] == u' ') ++i; return s.mid(i); }
QString TrimRight(const QString &s) { int n = int(s.size()); while (n > 0 && s[n - 1] == u' ') --n; return s.left(n); }
V Trim(TVbsRuntime &, V *a, int) { return IsNullA(a[0]) ? V::Null() : V(TrimRight(TrimLeft(ToStr(a[0])))); }
V LTrim(TVbsRuntime &, V *a, int) { return IsNullA(a[0]) ? V::Null() : V(TrimLeft(ToStr(a[0]))); }
V RTrim(TVbsRuntime &, V *a, int) { return IsNullA(a[0]) ? V::Null() : V(TrimRight(ToStr(a[0]))); }
V Space(TVbsRuntime &, V *a, int)
{
    const int32_t n = LongArg(a[0]);
    // The cap of 1 << 26, or 67108864 characters, turns an absurd count into a script error before
    // any memory is asked for.
    if (n < 0 || n > (1 << 26)) BadCall();
    return V(QString(n, u' '));
}
V StringFn(TVbsRuntime &, V *a, int)
{
    const int32_t n = LongArg(a[0]);
    if (n < 0 || n > (1 << 26)) BadCall();
    if (IsNullA(a[1])) return V::Null();
    QChar c;
    if (a[1].IsString()) {
        const QString s = a[1].VString();
        if (s.isEmpty()) BadCall();
        c = s[0];
    } else {
        // A character code is taken modulo 256, so 321 gives 65, the letter A. A text argument
        // gives its first character.
        c = QChar(uint16_t(ToLong(a[1]) & 0xFF));
    }
    return V(QString(n, c));
}
V StrComp(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0]) || IsNullA(a[1])) return V::Null();
    const int c =
        QString::compare(ToStr(a[0]), ToStr(a[1]), TextCompare(a, argc, 2) ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // The result is squeezed to -1, 0 or 1, since QString::compare promises only the sign.
    return V::FromSmallint(int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
}
V StrReverse(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) VbsRaise(vbeInvalidNull);
    QString s = ToStr(a[0]);
    std::reverse(s.begin(), s.end());
    return V(s);
}
// An empty list makes bounds 0 to -1, an array without elements, so a script loop from LBound to
// UBound runs zero times.
Variant StringArray(const QStringList &parts)
{
    Variant arr = VarArrayCreate({0, int32_t(parts.size()) - 1});
    for (int i = 0; i < parts.size(); ++i)
        arr.ArrayPut({int32_t(i)}, Variant(parts[i]));
    return arr;
}
V Split(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0]))
        return V::Null();
    const QString s = ToStr(a[0]);
    const QString d = Missing(a, argc, 1) ? QStringLiteral(" ") : ToStr(a[1]);
    int32_t limit = Missing(a, argc, 2) ? -1 : LongArg(a[2]);
    if (limit < -1) BadCall();
    if (s.isEmpty() || limit == 0) return StringArray({});
    if (d.isEmpty()) return StringArray({s});
    const Qt::CaseSensitivity cs = TextCompare(a, argc, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList parts;
    int pos = 0;
    // With a limit, the loop stops one part early and the rest goes unsplit into the last one:
    // Split("a,b,c", ",", 2) gives "a" and "b,c". A limit of 1 skips the loop and returns the
    // whole text as one part.
    while (limit < 0 || parts.size() < limit - 1) {
        const int at = s.indexOf(d, pos, cs);
        if (at < 0) break;
        parts << s.mid(pos, at - pos);
        pos = at + int(d.size());
    }
    parts << s.mid(pos);
    return StringArray(parts);
}
V Join(TVbsRuntime &, V *a, int argc)
{
    if (!a[0].IsArray()) VbsRaise(vbeTypeMismatch);
    if (a[0].ArrayDimCount() != 1) VbsRaise(vbeSubscript);
    const QString d = Missing(a, argc, 1) ? QStringLiteral(" ") : ToStr(a[1]);
    QString out;
    for (int32_t i = a[0].ArrayLowBound(1); i <= a[0].ArrayHighBound(1); ++i) {
        // The separator is written before the element is looked at, so a Null element adds no text
        // but keeps its place: "a", Null, "b" joined with a comma is "a,,b".
        if (i > a[0].ArrayLowBound(1)) out += d;
        const Variant e = a[0].ArrayGet({i});
        if (!IsNullA(e))
            out += ToStr(e);
    }
    return V(out);
}
V Filter(TVbsRuntime &, V *a, int argc)
{
    if (!a[0].IsArray()) VbsRaise(vbeTypeMismatch);
    if (IsNullA(a[1])) VbsRaise(vbeInvalidNull);
    const QString m = ToStr(a[1]);
    const bool include = Missing(a, argc, 2) || ToBool(a[2]);
    const Qt::CaseSensitivity cs = TextCompare(a, argc, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList out;
    for (int32_t i = a[0].ArrayLowBound(1); i <= a[0].ArrayHighBound(1); ++i) {
        const QString e = ToStr(a[0].ArrayGet({i}));
        // One comparison serves both modes: with include False, the elements that lack the text
        // are kept.
        if (e.contains(m, cs) == include) out << e;
    }
    return StringArray(out);
}
V Asc(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) VbsRaise(vbeInvalidNull);
    const QString s = ToStr(a[0]);
    if (s.isEmpty()) BadCall();
    const QByteArray b = EncodeCodePage(s.left(1), AnsiCodePage, '?');
    // The cast through uint8_t keeps codes of 128 and above positive, as a plain char may be
    // signed. A character that the ANSI code page lacks is encoded as a question mark.
    return V::FromSmallint(int16_t(uint8_t(b.isEmpty() ? '?' : b[0])));
}
V AscW(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) VbsRaise(vbeInvalidNull);
    const QString s = ToStr(a[0]);
    if (s.isEmpty()) BadCall();
    // The unit is returned as a signed 16-bit number, so those above 32767 come out negative:
    // U+FFFF gives -1. ChrW takes both forms, -1 and 65535, for the same character.
    return V::FromSmallint(int16_t(s[0].unicode()));
}
V Chr(TVbsRuntime &, V *a, int)
{
    const int32_t n = LongArg(a[0]);
    if (n < 0 || n > 255) BadCall();
    return V(QString(DecodeByte(uint8_t(n), AnsiCodePage)));
}
V ChrW(TVbsRuntime &, V *a, int)
{
    const int32_t n = LongArg(a[0]);
    if (n < -32768 || n > 65535) BadCall();
    return V(QString(QChar(uint16_t(n & 0xFFFF))));
}

// ---- the byte forms: a string seen as the bytes of its UTF-16 units, low byte first ----
V AscB(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) VbsRaise(vbeInvalidNull);
    const QString s = ToStr(a[0]);
    if (s.isEmpty()) BadCall();
    return V::FromByte(uint8_t(s[0].unicode() & 0xFF));
}
V ChrB(TVbsRuntime &, V *a, int)
{
    const int32_t n = LongArg(a[0]);
    if (n < 0 || n > 255) BadCall();
    return V(QString(QChar(char16_t(n))));
}
// Works on a copy of the arguments, so the caller's start value is not changed. The array of four
// matches the maximum given for InStrB in the table below; raising that maximum means enlarging
// it.
V InStrB(TVbsRuntime &R, V *a, int argc)
{
    // the character position found, as the byte position of its first byte
    V args[4];
    for (int i = 0; i < argc; ++i)
        args[i] = a[i];
    // Bytes 1 and 2 both belong to character 1, byte 3 to character 2, hence (n + 1) / 2. A Null
    // start is passed on as it is, for InStr to raise the error.
    if (argc >= 3 && !IsNullA(args[0]))
        args[0] = V(int((LongArg(args[0]) + 1) / 2));
    const V r = InStr(R, args, argc);
    if (r.IsNull()) return r;
    const int32_t at = ToLong(r);
    // Character 2 begins at byte 2 * 2 - 1 = 3. Zero, for not found, must be kept apart or it
    // would turn into -1.
    return V(int(at == 0 ? 0 : at * 2 - 1));
}

// ---- conversion ----
V NullCheck(const V &v) { if (IsNullA(v)) VbsRaise(vbeInvalidNull); return v; }
V CBool(TVbsRuntime &, V *a, int) { NullCheck(a[0]); return V(ToBool(a[0])); }
V CByte(TVbsRuntime &, V *a, int)
{
    NullCheck(a[0]);
    const int32_t n = ToLong(a[0]);
    if (n < 0 || n > 255) VbsRaise(vbeOverflow);
    return V::FromByte(uint8_t(n));
}
V CCur(TVbsRuntime &, V *a, int)
{
    NullCheck(a[0]);
    Currency c;
    if (!Currency::TryFromDouble(ToDouble(a[0]), c)) VbsRaise(vbeOverflow);
    return V(c);
}
// Reads a value as a day number with the time as its fraction. The return value has to be tested
// before out is used, because the numeric branch fills out even when the number lies outside the
// accepted range.
bool ToDate(const Variant &v, double &out)
{
    const Variant &x = Val(v);
    if (x.VarType() == varDate) { out = x.VDate(); return true; }
    if (x.IsString()) {
        const QString s = x.VString().trimmed();
        double d = 0;
        // The script's locale has the first word, so an ambiguous text such as 1/2/2026 follows
        // its order of day and month. The fixed patterns below are tried only if that fails.
        if (TryStrToDateTime(s, d, ScriptFormat())) { out = d; return true; }
        static const char *formats[] = {"M/d/yyyy", "M/d/yyyy H:mm:ss", "M/d/yyyy h:mm:ss AP", "yyyy-MM-dd",
                                        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP",
                                        "d MMMM yyyy", "MMMM d, yyyy"};
        for (const char *f : formats) {
            const QString fmt = QString::fromLatin1(f);
            // Qt supplies 1 January 1900 for a pattern without a date, so for patterns with no
            // year letter the day part is removed afterwards and only the time stays.
            QDateTime dt = QDateTime::fromString(s, fmt);
            if (dt.isValid()) {
                out = QDateTimeToDateTime(dt);
                if (!fmt.contains(u'y'))
                    out -= std::trunc(out) - 0;  // a time only: day zero
                if (!fmt.contains(u'y'))
                    out = out - std::floor(out);
                return true;
            }
            const QTime t = QTime::fromString(s, fmt);
            if (t.isValid() && !fmt.contains(u'y')) {
                // The integer division drops the milliseconds, leaving whole seconds as a fraction
                // of a day.
                out = (t.msecsSinceStartOfDay() / 1000) / 86400.0;
                return true;
            }
        }
        return false;
    }
    // The upper bound is exclusive: 2958465 is 31 December 9999, and its times of day must still
    // pass. Empty is kept out of this branch and becomes day zero below.
    if (IsNumericValue(x) && !x.IsEmpty()) { out = ToDouble(x); return out >= -657434.0 && out < 2958466.0; }
    if (x.IsEmpty()) { out = 0; return true; }
    return false;
}
V CDate(TVbsRuntime &, V *a, int)
{
    NullCheck(a[0]);
    double d = 0;
    if (!ToDate(a[0], d)) VbsRaise(vbeTypeMismatch);
    return V::FromDate(d);
}
V CDbl(TVbsRuntime &, V *a, int) { NullCheck(a[0]); return V(ToDouble(a[0])); }
V CInt(TVbsRuntime &, V *a, int) { NullCheck(a[0]); return V::FromSmallint(ToInteger(a[0])); }
V CLng(TVbsRuntime &, V *a, int) { NullCheck(a[0]); return V(int(ToLong(a[0]))); }
V CSng(TVbsRuntime &, V *a, int)
{
    NullCheck(a[0]);
    const double d = ToDouble(a[0]);
    // The range is tested before the cast, because converting a double beyond the range of float
    // is undefined in C++.
    if (std::fabs(d) > 3.402823466e38) VbsRaise(vbeOverflow);
    return V(float(d));
}
V CStr(TVbsRuntime &, V *a, int) { NullCheck(a[0]); return V(ToStr(a[0])); }
// The width follows the type: -1 as a 16-bit integer gives FFFF, as a long FFFFFFFF. Going through
// the unsigned type is what avoids a minus sign. Booleans and Empty count as 16-bit.
V Radix(const V &x, int base)
{
    if (IsNullA(x)) return V::Null();
    const Variant &v = Val(x);
    if (v.VarType() == varSmallint || v.VarType() == varByte || v.VarType() == varBoolean || v.IsEmpty())
        return V(QString::number(uint16_t(ToLong(v)), base).toUpper());
    return V(QString::number(uint32_t(ToLong(v)), base).toUpper());
}
V Hex(TVbsRuntime &, V *a, int) { return Radix(a[0], 16); }
V Oct(TVbsRuntime &, V *a, int) { return Radix(a[0], 8); }
// Applies f and gives back the type it was handed, so Int of a date is still a date and of a
// currency still a currency. Whole-number types and Null return unchanged, Empty becomes 0, and
// text ends in the default branch as a double.
V Rounded(const V &x, double (*f)(double))
{
    const Variant &v = Val(x);
    switch (v.VarType()) {
    case varNull: case varSmallint: case varInteger: case varByte: return v;
    case varEmpty: return V::FromSmallint(0);
    case varBoolean: return V::FromSmallint(v.VBoolean() ? -1 : 0);
    case varSingle: return V(float(f(v.VSingle())));
    case varCurrency: return V(Currency::FromDouble(f(v.VCurrency().ToDouble())));
    case varDate: return V::FromDate(f(v.VDate()));
    default: return V(f(ToDouble(v)));
    }
}
V Fix(TVbsRuntime &, V *a, int) { return Rounded(a[0], [](double d) { return std::trunc(d); }); }
// Floor against the truncation of Fix: the two differ only below zero, where Int(-2.5) is -3 and
// Fix(-2.5) is -2.
V Int(TVbsRuntime &, V *a, int) { return Rounded(a[0], [](double d) { return std::floor(d); }); }
V Round(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    const int32_t digits = Missing(a, argc, 1) ? 0 : LongArg(a[1]);
    if (digits < 0) BadCall();
    const Variant &v = Val(a[0]);
    if (digits == 0)
        return Rounded(v, [](double d) { return std::nearbyint(d); });
    const double p = std::pow(10.0, digits);
    const double r = std::nearbyint(ToDouble(v) * p) / p;
    if (v.VarType() == varSingle) return V(float(r));
    if (v.VarType() == varSmallint || v.VarType() == varInteger || v.VarType() == varByte) return v;
    return V(r);
}
V Abs(TVbsRuntime &, V *a, int)
{
    const Variant &v = Val(a[0]);
    switch (v.VarType()) {
    case varNull: return v;
    case varEmpty: return V::FromSmallint(0);
    // Negation is left to OpNeg, since -32768 has no positive counterpart in 16 bits, nor has the
    // lowest long in 32.
    case varSmallint: return v.VSmallint() < 0 ? OpNeg(v) : v;
    case varInteger: return v.VInteger() < 0 ? OpNeg(v) : v;
    case varByte: return v;
    case varSingle: return V(std::fabs(v.VSingle()));
    case varCurrency: return V(Currency::FromScaled(std::llabs(v.VCurrency().Value)));
    default: return V(std::fabs(ToDouble(v)));
    }
}
V Sgn(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0]))
        return V::Null();
    const double d = ToDouble(a[0]);
    return V::FromSmallint(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
}
// F is a template argument, so each instance has the plain signature that the table of built-ins
// needs. Results are checked afterwards: NaN is an invalid call, and an infinity, as from
// Exp(1000), is an overflow.
template <double (*F)(double)>
V Math(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0]))
        return V::Null();
    const double r = F(ToDouble(a[0]));
    if (std::isnan(r)) BadCall();
    if (std::isinf(r)) VbsRaise(vbeOverflow);
    return V(r);
}
double SqrF(double d) { if (d < 0) BadCall(); return std::sqrt(d); }
// Zero is refused here because std::log(0) is minus infinity, which Math would report as an
// overflow and not as an invalid call.
double LogF(double d) { if (d <= 0) BadCall(); return std::log(d); }
double ExpF(double d) { return std::exp(d); }
double SinF(double d) { return std::sin(d); }
double CosF(double d) { return std::cos(d); }
double TanF(double d) { return std::tan(d); }
double AtnF(double d) { return std::atan(d); }

// The language's generator: a 24-bit linear congruence.
uint32_t &RndState()
{
    // The state belongs to the thread, not to a runtime, so scripts run on the same thread draw
    // from one sequence. On a new thread it starts from this fixed value, so the numbers repeat
    // until Randomize or a negative Rnd argument changes it.
    static thread_local uint32_t s = 327680;
    return s;
}
float &RndLast()
{
    static thread_local float l = 0;
    return l;
}
V Rnd(TVbsRuntime &, V *a, int argc)
{
    uint32_t &s = RndState();
    if (!Missing(a, argc, 0)) {
        const double n = ToDouble(a[0]);
        // Rnd(0) repeats the last number without moving the generator on; it is 0 before the first
        // draw.
        if (n == 0)
            return V(RndLast());
        if (n < 0) {
            float f = float(n);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            // A negative argument replaces the whole state with one made from the bits of the
            // argument, so the same negative number gives the same result whenever it is used.
            s = (bits + (bits >> 24)) & 0xFFFFFF;
        }
    }
    // The 32-bit product may wrap without harm, as only the low 24 bits are kept. From the
    // starting state 327680 the next one is 11837123, and Rnd gives about 0.7055.
    s = (s * 1140671485u + 12820163u) & 0xFFFFFF;
    // A 24-bit state fits a float exactly, so the quotient is below 1 and is never rounded up to
    // it.
    RndLast() = float(s) / 16777216.0f;
    return V(RndLast());
}
V Randomize(TVbsRuntime &, V *a, int argc)
{
    double seed = Missing(a, argc, 0) ? double(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0 : ToDouble(a[0]);
    uint64_t bits;
    std::memcpy(&bits, &seed, 8);
    uint32_t &s = RndState();
    const uint32_t hi = uint32_t(bits >> 32);
    // The low byte of the old state survives and only the upper 16 bits come from the seed.
    // Calling Randomize twice with one seed therefore need not repeat the sequence; a negative Rnd
    // just before it does, as that fixes the whole state.
    s = (s & 0xFF) | (((hi & 0xFFFF) ^ (hi >> 16)) << 8);
    s &= 0xFFFFFF;
    return V();
}

// ---- dates ----
double DateArg(const V &v)
{
    double d = 0;
    if (IsNullA(v)) VbsRaise(vbeInvalidNull);
    if (!ToDate(v, d)) VbsRaise(vbeTypeMismatch);
    return d;
}
V NowFn(TVbsRuntime &, V *, int) { return V::FromDate(vel::Now()); }
V DateFn(TVbsRuntime &, V *, int) { return V::FromDate(vel::Date()); }
V TimeFn(TVbsRuntime &, V *, int) { return V::FromDate(vel::Time()); }
V Timer(TVbsRuntime &, V *, int) { return V(float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0)); }
struct TParts { int y, m, d, h, n, s, ms; };
// Splits a date into its fields. Without the rounding, a time such as 2:00, stored as an inexact
// fraction, could decode as 1:59:59. A value within half a second of midnight moves on to the next
// day.
TParts Parts(double dt)
{
    TParts p{};
    // rounding to whole seconds first, as the language shows times
    const double secs = std::round(dt * 86400.0);
    dt = secs / 86400.0;
    DecodeDateTime(dt, p.y, p.m, p.d, p.h, p.n, p.s, p.ms);
    return p;
}
// The field is chosen by a pointer to member as template argument, so one body serves Year, Month,
// Day, Hour, Minute and Second in the table.
template <int TParts::*Field>
V DatePartFn(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) return V::Null();
    return V::FromSmallint(int16_t(Parts(DateArg(a[0])).*Field));
}
int WeekdayOf(double dt, int first)
{
    const int w = DayOfWeek(dt);  // 1 = Sunday
    // Adding 7 keeps the remainder from going negative. With Monday first (2), a Sunday gives (1 -
    // 2 + 7) % 7 + 1 = 7.
    return (w - first + 7) % 7 + 1;
}
V Weekday(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    int first = Missing(a, argc, 1) ? 1 : LongArg(a[1]);
    // Zero, the value of vbUseSystemDayOfWeek, is taken as Sunday.
    if (first == 0)
        first = 1;
    if (first < 1 || first > 7)
        BadCall();
    return V::FromSmallint(int16_t(WeekdayOf(DateArg(a[0]), first)));
}
double Serial(int y, int m, int d)
{
    // months and days outside their ranges roll over
    y += (m - 1) / 12;
    m = (m - 1) % 12;
    // The remainder of a negative number is negative in C++, so it is lifted back into 0 to 11 and
    // a year is taken off. Month 0 of 2026 gives -1, then 11 and 2025, which is December 2025.
    if (m < 0) { m += 12; --y; }
    // Two-digit years are widened after the months have rolled over: 0 to 29 fall in the 2000s, 30
    // to 99 in the 1900s.
    if (y >= 0 && y < 30) y += 2000;
    else if (y >= 30 && y < 100) y += 1900;
    double base = 0;
    if (!TryEncodeDate(y, m + 1, 1, base)) VbsRaise(vbeInvalidCall);
    // The day is added as a plain number, so it may lie outside the month: day 0 of March 2026 is
    // 28 February.
    return base + (d - 1);
}
V DateSerial(TVbsRuntime &, V *a, int) { return V::FromDate(Serial(LongArg(a[0]), LongArg(a[1]), LongArg(a[2]))); }
V TimeSerial(TVbsRuntime &, V *a, int)
{
    // The parts are summed as doubles, so large ones do not overflow an int, and they may lie
    // outside their usual ranges: TimeSerial(12, -30, 0) is 41400 seconds, or 11:30.
    const double secs = double(LongArg(a[0])) * 3600 + double(LongArg(a[1])) * 60 + LongArg(a[2]);
    return V::FromDate(secs / 86400.0);
}
V DateValue(TVbsRuntime &, V *a, int) { return V::FromDate(std::trunc(DateArg(a[0]))); }
// Before day zero the fraction still counts forward from midnight, so -1.25 means 6:00 and the
// sign has to be removed.
V TimeValue(TVbsRuntime &, V *a, int) { const double d = DateArg(a[0]); return V::FromDate(std::fabs(d - std::trunc(d))); }
V MonthName(TVbsRuntime &, V *a, int argc)
{
    const int32_t m = LongArg(a[0]);
    if (m < 1 || m > 12) BadCall();
    const bool brief = !Missing(a, argc, 1) && ToBool(a[1]);
    return V(brief ? ScriptFormat().ShortMonthNames[size_t(m - 1)] : ScriptFormat().LongMonthNames[size_t(m - 1)]);
}
V WeekdayName(TVbsRuntime &, V *a, int argc)
{
    const int32_t w = LongArg(a[0]);
    int first = Missing(a, argc, 2) ? 1 : LongArg(a[2]);
    if (first == 0)
        first = 1;
    if (w < 1 || w > 7 || first < 1 || first > 7)
        BadCall();
    // The names are indexed from 0 while both numbers count from 1. With Monday first (2), day 1
    // gives (0 + 1) % 7 = 1, the second name.
    const size_t day = size_t((w - 1 + first - 1) % 7);
    const bool brief = !Missing(a, argc, 1) && ToBool(a[1]);
    return V(brief ? ScriptFormat().ShortDayNames[day] : ScriptFormat().LongDayNames[day]);
}
double AddInterval(const QString &iv, double n, double dt)
{
    const QString i = iv.toLower();
    // The amount is cut toward zero before use, so adding 1.9 days adds one, and -1.9 takes off
    // one.
    const int whole = int(std::trunc(n));
    if (i == QLatin1String("yyyy")) return IncMonth(dt, whole * 12);
    if (i == QLatin1String("q")) return IncMonth(dt, whole * 3);
    if (i == QLatin1String("m")) return IncMonth(dt, whole);
    if (i == QLatin1String("y") || i == QLatin1String("d") || i == QLatin1String("w")) return dt + whole;
    if (i == QLatin1String("ww")) return dt + whole * 7;
    if (i == QLatin1String("h")) return dt + whole / 24.0;
    if (i == QLatin1String("n")) return dt + whole / 1440.0;
    if (i == QLatin1String("s")) return dt + whole / 86400.0;
    BadCall();
}
V DateAdd(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[2])) return V::Null();
    const double r = AddInterval(ToStr(a[0]), ToDouble(a[1]), DateArg(a[2]));
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused as well.
    if (!(r >= -657434.0 && r < 2958466.0)) BadCall();
    return V::FromDate(r);
}
// The small allowance absorbs binary error: a product that should be 5 but comes out just under it
// still counts as 5.
int64_t Floor64(double d) { return int64_t(std::floor(d + 1e-9)); }
// Mostly counts the boundaries crossed, not the time elapsed: from 31 December to 1 January is one
// year, one quarter and one month. The interval "w" is the exception, being the number of full
// seven-day spans.
V DateDiff(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[1]) || IsNullA(a[2])) return V::Null();
    const QString i = ToStr(a[0]).toLower();
    const double d1 = DateArg(a[1]), d2 = DateArg(a[2]);
    const TParts p1 = Parts(d1), p2 = Parts(d2);
    int64_t r;
    if (i == QLatin1String("yyyy")) r = p2.y - p1.y;
    else if (i == QLatin1String("q")) r = (p2.y - p1.y) * 4 + (p2.m - 1) / 3 - (p1.m - 1) / 3;
    else if (i == QLatin1String("m")) r = (p2.y - p1.y) * 12 + p2.m - p1.m;
    else if (i == QLatin1String("y") || i == QLatin1String("d")) r = Floor64(d2) - Floor64(d1);
    else if (i == QLatin1String("w")) r = (Floor64(d2) - Floor64(d1)) / 7;
    else if (i == QLatin1String("ww")) {
        int first = Missing(a, argc, 3) ? 1 : LongArg(a[3]);
        if (first == 0)
            first = 1;
        // Both dates are moved back to the first day of their weeks, so the difference is a
        // multiple of 7. From a Saturday to the next day, with Sunday first, "ww" gives 1 where
        // "w" gives 0.
        const int64_t s1 = Floor64(d1) - (WeekdayOf(d1, first) - 1), s2 = Floor64(d2) - (WeekdayOf(d2, first) - 1);
        r = (s2 - s1) / 7;
    } else if (i == QLatin1String("h")) r = Floor64(d2 * 24) - Floor64(d1 * 24);
    else if (i == QLatin1String("n")) r = Floor64(d2 * 1440) - Floor64(d1 * 1440);
    else if (i == QLatin1String("s")) r = int64_t(std::round(d2 * 86400)) - int64_t(std::round(d1 * 86400));
    else BadCall();
    // A count of seconds passes the 32-bit range after some 68 years, so such results are returned
    // as a double.
    return r >= INT32_MIN && r <= INT32_MAX ? V(int(r)) : V(double(r));
}
V DatePart(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[1])) return V::Null();
    const QString i = ToStr(a[0]).toLower();
    const double d = DateArg(a[1]);
    const TParts p = Parts(d);
    int first = Missing(a, argc, 2) ? 1 : LongArg(a[2]);
    if (first == 0)
        first = 1;
    if (i == QLatin1String("yyyy")) return V::FromSmallint(int16_t(p.y));
    if (i == QLatin1String("q")) return V::FromSmallint(int16_t((p.m - 1) / 3 + 1));
    if (i == QLatin1String("m")) return V::FromSmallint(int16_t(p.m));
    if (i == QLatin1String("y")) return V::FromSmallint(int16_t(int(Floor64(d) - Floor64(Serial(p.y, 1, 1))) + 1));
    if (i == QLatin1String("d")) return V::FromSmallint(int16_t(p.d));
    if (i == QLatin1String("w")) return V::FromSmallint(int16_t(WeekdayOf(d, first)));
    if (i == QLatin1String("ww")) {
        const double jan1 = Serial(p.y, 1, 1);
        // Week 1 is the one holding 1 January, even if it began in the old year. In 2026 that day
        // is a Thursday, 46023, so with Sunday first the week starts at 46019; 3 January is still
        // week 1 and 4 January opens week 2.
        const int64_t start = Floor64(jan1) - (WeekdayOf(jan1, first) - 1);
        return V::FromSmallint(int16_t(int((Floor64(d) - start) / 7 + 1)));
    }
    if (i == QLatin1String("h")) return V::FromSmallint(int16_t(p.h));
    if (i == QLatin1String("n")) return V::FromSmallint(int16_t(p.n));
    if (i == QLatin1String("s")) return V::FromSmallint(int16_t(p.s));
    BadCall();
}
// ---- the locale ----
V GetLocaleFn(TVbsRuntime &R, V *, int) { return V(int32_t(R.Lcid ? R.Lcid : SystemLocaleId())); }
// Returns the locale in force before the call, read before anything is changed, so that a script
// can put it back later. An absent argument or the number 0 returns to the system's locale.
V SetLocaleFn(TVbsRuntime &R, V *a, int argc)
{
    const int32_t previous = int32_t(R.Lcid ? R.Lcid : SystemLocaleId());
    const bool system = Missing(a, argc, 0) || (!Val(a[0]).IsString() && ToLong(a[0]) == 0);
    if (system) {
        R.Lcid = 0;
        R.Format = nullptr;
    } else {
        const uint32_t id = LocaleId(a[0]);
        if (!id) BadCall();
        // Settings are made once per locale and kept in the runtime. If LocaleFormat fails, the
        // slot stays null, so the next call tries again, and Lcid and Format keep their old
        // values.
        std::shared_ptr<const TFormatSettings> &made = R.Formats[id];
        if (!made) {
            auto fs = std::make_shared<TFormatSettings>();
            if (!LocaleFormat(id, *fs)) BadCall();
            made = fs;
        }
        R.Lcid = id;
        // A bare pointer into settings owned by R.Formats: the entry must stay there for as long
        // as this locale is in use.
        R.Format = made.get();
    }
    SetScriptFormat(R.Format);
    return V(previous);
}
// FormatDateTime's named formats, the script's vbGeneralDate to vbShortTime.
enum TNamedFormat : int32_t { vbGeneralDate, vbLongDate, vbShortDate, vbLongTime, vbShortTime };
V FormatDateTimeFn(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    const double d = DateArg(a[0]);
    switch (Missing(a, argc, 1) ? vbGeneralDate : LongArg(a[1])) {
    case vbGeneralDate: return V(ToStr(V::FromDate(d)));
    case vbLongDate: return V(FormatDateTime(ScriptFormat().LongDateFormat, d, ScriptFormat()));
    case vbShortDate: return V(DateToStr(d, ScriptFormat()));
    case vbLongTime: return V(TimeToStr(d, ScriptFormat()));
    // In this format language n stands for minutes, as m means months.
    case vbShortTime: return V(FormatDateTime(QStringLiteral("hh:nn"), d, ScriptFormat()));
    default: BadCall();
    }
}

// ---- numbers as text ----
QString Grouped(double v, int digits, bool leadingZero, bool group)
{
    const TFormatSettings &fs = ScriptFormat();
    QString s = QString::number(std::fabs(v), 'f', digits);
    // QString::number writes a point whatever the locale, so the split is reliable and the
    // locale's own separator goes in only at the end. The sign is dropped by fabs and left to the
    // caller.
    QString intPart = s.section(u'.', 0, 0), frac = s.section(u'.', 1);
    if (group) {
        // Works from the right so that the positions still to come do not shift: 1234567 gets its
        // first separator at 4, then at 1.
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    }
    // A lone zero is dropped only if decimals follow, as in .50; otherwise the result would be
    // empty.
    if (!leadingZero && intPart == QLatin1String("0") && digits > 0)
        intPart.clear();
    return digits > 0 ? intPart + fs.DecimalSeparator + frac : intPart;
}
int TriState(const V *a, int argc, int i, int def)
{
    if (Missing(a, argc, i)) return def;
    const int32_t t = ToLong(a[i]);
    // -2, the value of vbUseDefault, acts like an absent argument. Any other nonzero number counts
    // as yes.
    return t == -2 ? def : t != 0 ? 1 : 0;
}
// Positions 1 to 4 of the argument list, which are digits, leading zero, parentheses and grouping,
// mean the same for FormatNumber, FormatCurrency and FormatPercent, so they share this routine and
// differ in the value and the default digits.
QString FormatNumberText(const V *a, int argc, double v, int defDigits)
{
    int digits = Missing(a, argc, 1) ? -1 : LongArg(a[1]);
    if (digits == -1) digits = defDigits;
    if (digits < 0 || digits > 255) BadCall();
    const bool lead = TriState(a, argc, 2, 1) != 0;
    const bool parens = TriState(a, argc, 3, 0) != 0;
    const bool group = TriState(a, argc, 4, 1) != 0;
    const double rounded = std::nearbyint(v * std::pow(10.0, digits)) / std::pow(10.0, digits);
    QString s = Grouped(rounded, digits, lead, group);
    // The sign is taken from the rounded value, so -0.001 with two digits shows as 0.00 without a
    // minus.
    if (rounded < 0)
        s = parens ? u'(' + s + u')' : u'-' + s;
    return s;
}
V FormatNumberFn(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    return V(FormatNumberText(a, argc, ToDouble(a[0]), 2));
}
V FormatCurrencyFn(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    const TFormatSettings &fs = ScriptFormat();
    const double v = ToDouble(a[0]);
    // The number is formatted without its sign, so that the minus or the parentheses can later
    // enclose the currency string too.
    QString n = FormatNumberText(a, argc, std::fabs(v), fs.CurrencyDecimals);
    switch (fs.CurrencyFormat) {
    case 1: n = n + fs.CurrencyString; break;
    case 2: n = fs.CurrencyString + u' ' + n; break;
    case 3: n = n + u' ' + fs.CurrencyString; break;
    default: n = fs.CurrencyString + n; break;
    }
    if (v < 0 && std::nearbyint(v * 100) != 0)
        n = TriState(a, argc, 3, 0) ? u'(' + n + u')' : u'-' + n;
    return V(n);
}
V FormatPercentFn(TVbsRuntime &, V *a, int argc)
{
    if (IsNullA(a[0])) return V::Null();
    return V(FormatNumberText(a, argc, ToDouble(a[0]) * 100, 2) + u'%');
}

// ---- arrays and types ----
V ArrayFn(TVbsRuntime &, V *a, int argc)
{
    Variant arr = VarArrayCreate({0, argc - 1});
    for (int i = 0; i < argc; ++i)
        arr.ArrayPut({int32_t(i)}, Val(a[i]));
    return arr;
}
V Bound(V *a, int argc, bool upper)
{
    if (!a[0].IsArray()) VbsRaise(vbeTypeMismatch);
    const int32_t dim = Missing(a, argc, 1) ? 1 : LongArg(a[1]);
    // Dimensions count from 1 in scripts, and the number is checked before it reaches the array.
    if (dim < 1 || dim > a[0].ArrayDimCount()) VbsRaise(vbeSubscript);
    return V(int(upper ? a[0].ArrayHighBound(dim) : a[0].ArrayLowBound(dim)));
}
V LBound(TVbsRuntime &, V *a, int argc) { return Bound(a, argc, false); }
V UBound(TVbsRuntime &, V *a, int argc) { return Bound(a, argc, true); }
V IsArray(TVbsRuntime &, V *a, int) { return V(a[0].IsArray()); }
V IsEmpty(TVbsRuntime &, V *a, int) { return V(a[0].IsEmpty()); }
V IsNull(TVbsRuntime &, V *a, int) { return V(a[0].IsNull()); }
V IsNumeric(TVbsRuntime &, V *a, int) { return V(a[0].VarType() != varDate && IsNumericValue(a[0])); }
// Narrower than CDate: a plain number converts to a date there but is not reported as one here.
// Text counts if ToDate can read it.
V IsDate(TVbsRuntime &, V *a, int)
{
    double d;
    const Variant &v = a[0];
    if (v.VarType() == varDate) return V(true);
    if (!v.IsString()) return V(false);
    return V(ToDate(v, d));
}
V IsObject(TVbsRuntime &, V *a, int) { return V(a[0].IsInterface()); }
V TypeNameFn(TVbsRuntime &R, V *a, int)
{
    const Variant &v = a[0];
    if (v.IsArray()) return V(QStringLiteral("Variant()"));
    // The names are the script's own: a 16-bit value is called Integer and a 32-bit one Long,
    // unlike varSmallint and varInteger.
    switch (VbsVarType(v)) {
    case varEmpty: return V(QStringLiteral("Empty"));
    case varNull: return V(QStringLiteral("Null"));
    case varSmallint: return V(QStringLiteral("Integer"));
    case varInteger: return V(QStringLiteral("Long"));
    case varSingle: return V(QStringLiteral("Single"));
    case varDouble: return V(QStringLiteral("Double"));
    case varCurrency: return V(QStringLiteral("Currency"));
    case varDate: return V(QStringLiteral("Date"));
    case varOleStr: return V(QStringLiteral("String"));
    case varBoolean: return V(QStringLiteral("Boolean"));
    case varByte: return V(QStringLiteral("Byte"));
    case varError: return V(QStringLiteral("Error"));
    case varDispatch: {
        // The null reference must be dealt with first, since the lines below look into the object.
        // A script class then gives its own name, a native object its type name, and anything else
        // is just Object.
        if (!v.AsDispatch()) return V(QStringLiteral("Nothing"));
        if (TVbsObject *o = AsVbsObject(v, &R)) return V(o->Class()->Name);
        if (auto *n = dynamic_cast<TNativeObject *>(v.AsDispatch().Get())) return V(n->TypeName());
        return V(QStringLiteral("Object"));
    }
    case varUnknown: return V(QStringLiteral("Unknown"));
    default: return V(QStringLiteral("Unknown"));
    }
}
V VarTypeFn(TVbsRuntime &, V *a, int) { return V::FromSmallint(int16_t(VbsVarType(a[0]))); }

// ---- the host ----
V MsgBox(TVbsRuntime &, V *a, int argc)
{
    const QString text = IsNullA(a[0]) ? QString() : ToStr(a[0]);
    const int flags = Missing(a, argc, 1) ? 0 : LongArg(a[1]);
    const QString title = Missing(a, argc, 2) ? QStringLiteral("VBScript") : ToStr(a[2]);
    return V::FromSmallint(int16_t(MessageBox(text, title, flags)));
}
V InputBoxFn(TVbsRuntime &, V *a, int argc)
{
    const QString prompt = ToStr(a[0]);
    const QString title = Missing(a, argc, 1) ? QStringLiteral("VBScript") : ToStr(a[1]);
    QString value = Missing(a, argc, 2) ? QString() : ToStr(a[2]);
    // A cancelled box returns Empty, which a script can tell from an empty text that was
    // confirmed.
    if (!InputQuery(title, prompt, value)) return V();
    return V(value);
}
V CreateObjectFn(TVbsRuntime &, V *a, int)
{
    const QString progId = ToStr(a[0]);
    TGUID clsid;
    if (Failed(CLSIDFromProgID(progId, &clsid)))
        throw EVbsError(vbeCannotCreate, VbsErrorText(vbeCannotCreate) + QStringLiteral(": '") + progId + u'\'');
    ComPtr<IDispatch> d;
    // A call that reports success but yields no pointer is treated as a failure too, so the
    // returned object is never null.
    if (Failed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, d.PutVoid())) || !d)
        throw EVbsError(vbeCannotCreate, VbsErrorText(vbeCannotCreate) + QStringLiteral(": '") + progId + u'\'');
    return V(d);
}
V GetObjectFn(TVbsRuntime &R, V *a, int argc)
{
    // no running-object table here: a class name makes a new object, a path cannot be opened
    if (!Missing(a, argc, 0) && !ToStr(a[0]).isEmpty())
        VbsRaise(vbeCannotCreate);
    if (Missing(a, argc, 1))
        VbsRaise(vbeInvalidCall);
    V b[1] = {a[1]};
    return CreateObjectFn(R, b, 1);
}
// Eval and Execute hand their text to ExecuteInScope, ExecuteGlobal to ExecuteText. Only Eval
// returns what the text gave.
V EvalFn(TVbsRuntime &R, V *a, int) { return R.ExecuteInScope(ToStr(a[0]), true); }
V ExecuteFn(TVbsRuntime &R, V *a, int) { R.ExecuteInScope(ToStr(a[0]), false); return V(); }
V ExecuteGlobalFn(TVbsRuntime &R, V *a, int) { R.ExecuteText(ToStr(a[0]), false); return V(); }
V ErrFn(TVbsRuntime &R, V *, int) { return V(R.ErrObject()); }

// What GetRef gives: an object whose default member calls the procedure.
class TProcRef final : public DispatchObject<IDispatch> {
public:
    TProcRef(std::weak_ptr<TVbsRuntime> R, TFunction *fn) : FRuntime(std::move(R)), FFn(fn) {}
    HRESULT GetIDsOfNames(const TGUID &, const QString *, uint32_t count, LCID, DISPID *ids) override
    {
        for (uint32_t i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *p, Variant *result, EXCEPINFO *info,
                   uint32_t *) override
    {
        // The lock keeps the runtime alive for the whole call, even if the script drops its last
        // other reference. FFn is used only after this has succeeded and the runtime is known to
        // be open.
        std::shared_ptr<TVbsRuntime> r = FRuntime.lock();
        if (!r || r->Closed())
            return E_UNEXPECTED;
        if (id != DISPID_VALUE || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
            return DISP_E_MEMBERNOTFOUND;
        std::vector<Variant> args;
        const uint32_t n = p ? p->cArgs : 0;
        // COM passes arguments last first, so they are read from the end to restore the script's
        // order. The test before the decrement keeps the unsigned index from wrapping when there
        // are none.
        for (uint32_t i = n; i-- > 0;)
            args.push_back(p->rgvarg[i]);
        return r->HostEntry(info, [&] {
            Variant v = r->Call(FFn, nullptr, args);
            if (result)
                *result = std::move(v);
        });
    }

private:
    // Weak, so that a host holding on to the reference does not keep the whole script alive.
    std::weak_ptr<TVbsRuntime> FRuntime;
    TFunction *FFn;
};

V GetRefFn(TVbsRuntime &R, V *a, int)
{
    const QString name = ToStr(a[0]);
    TFunction *fn = R.GlobalFunctions.value(NameKey(name), nullptr);
    if (!fn) BadCall();
    return V(ComPtr<IDispatch>(new TProcRef(R.weak_from_this(), fn)));
}

// Escape: all but letters, digits and @*_+-./ as %XX, or %uXXXX above 255.
V EscapeFn(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) return V::Null();
    const QString s = ToStr(a[0]);
    QString out;
    out.reserve(s.size());
    static const QLatin1String keep("@*_+-./");
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // The test for u < 128 guards the cast to char: U+012A would shrink to 0x2A, the asterisk,
        // and pass unescaped. A space becomes %20, and U+0416 becomes %u0416.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u < 128 && keep.contains(QLatin1Char(char(u)))))
            out += c;
        else if (u < 256)
            out += u'%' + QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%u") + QStringLiteral("%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return V(out);
}
// Unescape: %XX and %uXXXX back to characters; anything else, malformed ones too, as it is.
V UnescapeFn(TVbsRuntime &, V *a, int)
{
    if (IsNullA(a[0])) return V::Null();
    const QString s = ToStr(a[0]);
    QString out;
    out.reserve(s.size());
    auto hex = [&](qsizetype at, int n, int &v) {
        if (at + n > s.size()) return false;
        bool ok = false;
        v = QStringView(s).mid(at, n).toInt(&ok, 16);
        // toInt alone is too lenient, as it accepts a sign, so "+1" would pass for two hex digits.
        // Units beyond ASCII are replaced by x, which is no hex digit, because isxdigit is defined
        // only for small values.
        for (int i = 0; i < n; ++i)
            if (!isxdigit(s[at + i].unicode() < 128 ? s[at + i].toLatin1() : 'x')) return false;
        return ok;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        int v = 0;
        if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] == u'u' && hex(i + 2, 4, v)) {
            out += QChar(char16_t(v));
            // Five here and one from the loop step over the six characters of %uXXXX.
            i += 5;
        } else if (s[i] == u'%' && hex(i + 1, 2, v)) {
            out += QChar(char16_t(v));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return V(out);
}
V ScriptEngine(TVbsRuntime &, V *, int) { return V(QStringLiteral("VBScript")); }
V ScriptEngineMajorVersion(TVbsRuntime &, V *, int) { return V(5); }
V ScriptEngineMinorVersion(TVbsRuntime &, V *, int) { return V(8); }
V ScriptEngineBuildVersion(TVbsRuntime &, V *, int) { return V(1); }
V RGBFn(TVbsRuntime &, V *a, int)
{
    // Components outside 0 to 255 are clamped, not refused. Red goes in the low byte, so RGB(255,
    // 0, 0) is 255, the value of vbRed.
    auto c = [&](int i) {
        const int32_t v = LongArg(a[i]);
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    return V(int(c(0) | (c(1) << 8) | (c(2) << 16)));
}

// Name, fewest and most arguments, and the routine. The routines read their required arguments
// without looking at argc and test only the optional ones, so a minimum set too low would let them
// read past the list. A position in this table is the index that FindBuiltin returns and BuiltinAt
// takes.
const TBuiltin Builtins[] = {
    {"Len", 1, 1, LenIn<1>},
    {"Left", 2, 2, EndOf<1, false>},
    {"Right", 2, 2, EndOf<1, true>},
    {"Mid", 2, 3, MidIn<1>},
    {"InStr", 2, 4, InStr},
    {"InStrRev", 2, 4, InStrRev},
    {"Replace", 3, 6, Replace},
    {"UCase", 1, 1, UCase},
    {"LCase", 1, 1, LCase},
    {"Trim", 1, 1, Trim},
    {"LTrim", 1, 1, LTrim},
    {"RTrim", 1, 1, RTrim},
    {"Space", 1, 1, Space},
    {"String", 2, 2, StringFn},
    {"StrComp", 2, 3, StrComp},
    {"StrReverse", 1, 1, StrReverse},
    {"Split", 1, 4, Split},
    {"Join", 1, 2, Join},
    {"Filter", 2, 4, Filter},
    {"Asc", 1, 1, Asc},
    {"AscW", 1, 1, AscW},
    {"Chr", 1, 1, Chr},
    {"ChrW", 1, 1, ChrW},
    {"LenB", 1, 1, LenIn<2>},
    {"LeftB", 2, 2, EndOf<2, false>},
    {"RightB", 2, 2, EndOf<2, true>},
    {"MidB", 2, 3, MidIn<2>},
    {"AscB", 1, 1, AscB},
    {"ChrB", 1, 1, ChrB},
    {"InStrB", 2, 4, InStrB},
    {"CBool", 1, 1, CBool},
    {"CByte", 1, 1, CByte},
    {"CCur", 1, 1, CCur},
    {"CDate", 1, 1, CDate},
    {"CDbl", 1, 1, CDbl},
    {"CInt", 1, 1, CInt},
    {"CLng", 1, 1, CLng},
    {"CSng", 1, 1, CSng},
    {"CStr", 1, 1, CStr},
    {"Hex", 1, 1, Hex},
    {"Oct", 1, 1, Oct},
    {"Fix", 1, 1, Fix},
    {"Int", 1, 1, Int},
    {"Round", 1, 2, Round},
    {"Abs", 1, 1, Abs},
    {"Sgn", 1, 1, Sgn},
    {"Sqr", 1, 1, Math<SqrF>},
    {"Exp", 1, 1, Math<ExpF>},
    {"Log", 1, 1, Math<LogF>},
    {"Sin", 1, 1, Math<SinF>},
    {"Cos", 1, 1, Math<CosF>},
    {"Tan", 1, 1, Math<TanF>},
    {"Atn", 1, 1, Math<AtnF>},
    {"Rnd", 0, 1, Rnd},
    {"Randomize", 0, 1, Randomize},
    {"Now", 0, 0, NowFn},
    {"Date", 0, 0, DateFn},
    {"Time", 0, 0, TimeFn},
    {"Timer", 0, 0, Timer},
    {"Year", 1, 1, DatePartFn<&TParts::y>},
    {"Month", 1, 1, DatePartFn<&TParts::m>},
    {"Day", 1, 1, DatePartFn<&TParts::d>},
    {"Hour", 1, 1, DatePartFn<&TParts::h>},
    {"Minute", 1, 1, DatePartFn<&TParts::n>},
    {"Second", 1, 1, DatePartFn<&TParts::s>},
    {"Weekday", 1, 2, Weekday},
    {"DateAdd", 3, 3, DateAdd},
    {"DateDiff", 3, 5, DateDiff},
    {"DatePart", 2, 4, DatePart},
    {"DateSerial", 3, 3, DateSerial},
    {"TimeSerial", 3, 3, TimeSerial},
    {"DateValue", 1, 1, DateValue},
    {"TimeValue", 1, 1, TimeValue},
    {"MonthName", 1, 2, MonthName},
    {"WeekdayName", 1, 3, WeekdayName},
    {"FormatDateTime", 1, 2, FormatDateTimeFn},
    {"FormatNumber", 1, 5, FormatNumberFn},
    {"FormatCurrency", 1, 5, FormatCurrencyFn},
    {"FormatPercent", 1, 5, FormatPercentFn},
    {"Array", 0, 127, ArrayFn},
    {"LBound", 1, 2, LBound},
    {"UBound", 1, 2, UBound},
    {"IsArray", 1, 1, IsArray},
    {"IsEmpty", 1, 1, IsEmpty},
    {"IsNull", 1, 1, IsNull},
    {"IsNumeric", 1, 1, IsNumeric},
    {"IsDate", 1, 1, IsDate},
    {"IsObject", 1, 1, IsObject},
    {"TypeName", 1, 1, TypeNameFn},
    {"VarType", 1, 1, VarTypeFn},
    {"MsgBox", 1, 5, MsgBox},
    {"InputBox", 1, 7, InputBoxFn},
    {"CreateObject", 1, 2, CreateObjectFn},
    {"GetObject", 0, 2, GetObjectFn},
    {"Eval", 1, 1, EvalFn},
    {"Execute", 1, 1, ExecuteFn},
    {"GetLocale", 0, 0, GetLocaleFn},
    {"SetLocale", 0, 1, SetLocaleFn},
    {"ExecuteGlobal", 1, 1, ExecuteGlobalFn},
    {"GetRef", 1, 1, GetRefFn},
    {"Escape", 1, 1, EscapeFn},
    {"Unescape", 1, 1, UnescapeFn},
    {"Err", 0, 0, ErrFn},
    {"ScriptEngine", 0, 0, ScriptEngine},
    {"ScriptEngineMajorVersion", 0, 0, ScriptEngineMajorVersion},
    {"ScriptEngineMinorVersion", 0, 0, ScriptEngineMinorVersion},
    {"ScriptEngineBuildVersion", 0, 0, ScriptEngineBuildVersion},
    {"RGB", 3, 3, RGBFn},
};

struct TConst {
    const char *Name;
    Variant Value;
};

const QHash<QString, Variant> &Constants()
{
    static const QHash<QString, Variant> table = [] {
        QHash<QString, Variant> h;
        // Keys are stored in lower case and looked up through NameKey, so both have to fold names
        // in the same way.
        auto add = [&](const char *n, const Variant &v) { h.insert(QString::fromLatin1(n).toLower(), v); };
        // Values that fit 16 bits are stored as the script's Integer, larger ones as Long; so
        // vbRed, 255, is an Integer while vbGreen, 65280, is not.
        auto i = [](int v) { return v >= -32768 && v <= 32767 ? Variant::FromSmallint(int16_t(v)) : Variant(v); };
        add("vbCrLf", Variant(QStringLiteral("\r\n")));
        add("vbCr", Variant(QStringLiteral("\r")));
        add("vbLf", Variant(QStringLiteral("\n")));
        add("vbNewLine", Variant(QStringLiteral("\r\n")));
        add("vbTab", Variant(QStringLiteral("\t")));
        add("vbNullString", Variant(QString()));
        add("vbNullChar", Variant(QString(QChar(0))));
        add("vbBack", Variant(QString(QChar(8))));
        add("vbFormFeed", Variant(QString(QChar(12))));
        add("vbVerticalTab", Variant(QString(QChar(11))));
        add("vbObjectError", Variant(int(0x80040000)));
        add("vbTrue", i(-1));
        add("vbFalse", i(0));
        add("vbUseDefault", i(-2));
        add("vbBinaryCompare", i(0));
        add("vbTextCompare", i(1));
        // The order matters: the position in the list is the constant's value, from 0 for vbEmpty
        // to 13 for vbDataObject. The same holds for the buttons below, and for the results with 1
        // added.
        const char *types[] = {"vbEmpty", "vbNull", "vbInteger", "vbLong", "vbSingle", "vbDouble", "vbCurrency",
                               "vbDate", "vbString", "vbObject", "vbError", "vbBoolean", "vbVariant", "vbDataObject"};
        for (int t = 0; t < 14; ++t)
            add(types[t], i(t));
        add("vbDecimal", i(14));
        add("vbByte", i(17));
        add("vbArray", i(8192));
        const char *buttons[] = {"vbOKOnly", "vbOKCancel", "vbAbortRetryIgnore", "vbYesNoCancel", "vbYesNo", "vbRetryCancel"};
        for (int b = 0; b < 6; ++b)
            add(buttons[b], i(b));
        add("vbCritical", i(16));
        add("vbQuestion", i(32));
        add("vbExclamation", i(48));
        add("vbInformation", i(64));
        add("vbDefaultButton1", i(0));
        add("vbDefaultButton2", i(256));
        add("vbDefaultButton3", i(512));
        add("vbDefaultButton4", i(768));
        add("vbApplicationModal", i(0));
        add("vbSystemModal", i(4096));
        const char *results[] = {"vbOK", "vbCancel", "vbAbort", "vbRetry", "vbIgnore", "vbYes", "vbNo"};
        for (int r = 0; r < 7; ++r)
            add(results[r], i(r + 1));
        // The day names come from the default settings and not from the script's format, so
        // vbSunday and the others do not change with SetLocale. The temporary string lives until
        // add returns, and add makes its own copy.
        for (int d = 0; d < 7; ++d)
            add(("vb" + TFormatSettings::Default().LongDayNames[size_t(d)].toStdString()).c_str(), i(d + 1));
        add("vbUseSystemDayOfWeek", i(0));
        add("vbUseSystem", i(0));
        add("vbFirstJan1", i(1));
        add("vbFirstFourDays", i(2));
        add("vbFirstFullWeek", i(3));
        add("vbGeneralDate", i(vbGeneralDate));
        add("vbLongDate", i(vbLongDate));
        add("vbShortDate", i(vbShortDate));
        add("vbLongTime", i(vbLongTime));
        add("vbShortTime", i(vbShortTime));
        add("vbBlack", i(0));
        add("vbRed", i(0xFF));
        add("vbGreen", Variant(0xFF00));
        add("vbYellow", Variant(0xFFFF));
        add("vbBlue", Variant(0xFF0000));
        add("vbMagenta", Variant(0xFF00FF));
        add("vbCyan", Variant(0xFFFF00));
        add("vbWhite", Variant(0xFFFFFF));
        return h;
    }();
    return table;
}

// ---- Err ----
class TErrObject final : public DispatchObject<IDispatch> {
public:
    explicit TErrObject(std::weak_ptr<TVbsRuntime> R) : FRuntime(std::move(R)) {}

    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *ids) override
    {
        // The position in this list is the member's id, and the numbered cases in Invoke depend on
        // it. Number is at 0, which is DISPID_VALUE, so Err on its own reads and sets the number.
        static const char *members[] = {"Number", "Description", "Source", "HelpFile", "HelpContext", "Raise", "Clear"};
        for (uint32_t i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        for (int m = 0; m < 7; ++m)
            if (names[0].compare(QLatin1String(members[m]), Qt::CaseInsensitive) == 0) {
                ids[0] = m;
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *p, Variant *result, EXCEPINFO *info,
                   uint32_t *) override
    {
        std::shared_ptr<TVbsRuntime> r = FRuntime.lock();
        if (!r)
            return E_UNEXPECTED;
        TErrState &e = r->Err;
        const uint32_t n = p ? p->cArgs : 0;
        // Arguments are stored last first, so argument i is at n - 1 - i. One that was not passed
        // reads as a left-out argument, which spares the callers a separate test.
        auto arg = [&](uint32_t i) -> Variant { return i < n ? Val(p->rgvarg[n - 1 - i]) : Variant::EmptyParam(); };
        const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        return DispatchGuard(info, [&]() -> HRESULT {
            try {
                if (put) {
                    if (n < 1)
                        return DISP_E_BADPARAMCOUNT;
                    const Variant v = Val(p->rgvarg[0]);
                    switch (id) {
                    // Setting the number supplies the matching text only when there is no
                    // description yet, so one set earlier by the script is kept.
                    case 0: e.Number = ToLong(v); if (e.Description.isEmpty()) e.Description = VbsErrorText(e.Number); break;
                    case 1: e.Description = ToStr(v); break;
                    case 2: e.Source = ToStr(v); break;
                    case 3: e.HelpFile = ToStr(v); break;
                    case 4: e.HelpContext = ToLong(v); break;
                    default: return DISP_E_MEMBERNOTFOUND;
                    }
                    return S_OK;
                }
                Variant out;
                switch (id) {
                case 0: out = Variant(int(e.Number)); break;
                case 1: out = Variant(e.Description); break;
                case 2: out = Variant(e.Source); break;
                case 3: out = Variant(e.HelpFile); break;
                case 4: out = Variant(int(e.HelpContext)); break;
                case 5: {
                    if (n < 1)
                        return DISP_E_PARAMNOTOPTIONAL;
                    const int32_t number = ToLong(arg(0));
                    if (number == 0)
                        VbsRaise(vbeInvalidCall);
                    // The script's order is number, source, description, but the exception takes
                    // the description before the source, hence arg(2) ahead of arg(1).
                    EVbsError raised(number, n > 2 && !VarIsEmptyParam(arg(2)) ? ToStr(arg(2)) : QString(),
                                     n > 1 && !VarIsEmptyParam(arg(1)) ? ToStr(arg(1)) : QString());
                    if (n > 3 && !VarIsEmptyParam(arg(3)))
                        e.HelpFile = ToStr(arg(3));
                    // The error leaves through EXCEPINFO and the return code, as from any COM
                    // object, and is not thrown. Apart from the help file, the Err state is not
                    // changed here.
                    ErrorToExcepInfo(raised, info);
                    return DISP_E_EXCEPTION;
                }
                case 6: e.Clear(); break;
                default: return DISP_E_MEMBERNOTFOUND;
                }
                if (result)
                    *result = std::move(out);
                return S_OK;
            } catch (const EVbsError &x) {
                // Errors raised while an argument is converted, such as text given for Number,
                // take the same way out as Raise.
                ErrorToExcepInfo(x, info);
                return DISP_E_EXCEPTION;
            }
        });
    }

private:
    // The runtime holds this object in FErrObject, so a shared pointer back would form a cycle and
    // neither would be freed.
    std::weak_ptr<TVbsRuntime> FRuntime;
};

} // namespace

// The index is not checked, so the -1 that FindBuiltin gives for an unknown name must be sorted
// out by the caller first.
const TBuiltin &BuiltinAt(int index)
{
    return Builtins[index];
}

int FindBuiltin(const QString &name)
{
    // Built once, on first use; later calls cost a single hash lookup.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (size_t i = 0; i < sizeof(Builtins) / sizeof(Builtins[0]); ++i)
            h.insert(QString::fromLatin1(Builtins[i].Name).toLower(), int(i));
        return h;
    }();
    return index.value(NameKey(name), -1);
}

// On an unknown name value is left as it was, so only the return value tells the two cases apart.
bool FindBuiltinConstant(const QString &name, Variant &value)
{
    auto it = Constants().find(NameKey(name));
    if (it == Constants().end())
        return false;
    value = *it;
    return true;
}

// Made on first request and then kept, so a script gets the same Err object each time.
// weak_from_this gives a usable pointer only once a shared_ptr owns the runtime, so this must not
// be called from its constructor.
ComPtr<IDispatch> TVbsRuntime::ErrObject()
{
    if (!FErrObject)
        FErrObject = ComPtr<IDispatch>(new TErrObject(weak_from_this()));
    return FErrObject;
}

} // namespace vel::vbs
