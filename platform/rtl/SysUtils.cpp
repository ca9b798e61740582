// The integer, float and text routines of the run-time library (IntToStr, StrToInt, FloatToStr,
// FormatFloat, trims, case, file names).
#include "platform/rtl/SysUtils.h"
#include <QDir>
#include <QFileInfo>
#include <limits>

namespace vel {

// ---- Integers ---------------------------------------------------------------------------

QString IntToStr(qint64 value)
{
    // Negative numbers get a leading '-'; no digit grouping or locale is applied.
    return QString::number(value);
}

namespace {

// 0-9 for digits, 10-35 for ASCII letters, -1 otherwise.
int DigitValue(QChar c)
{
    // Going by the code unit keeps the test to ASCII: digits of other scripts, which
    // QChar::isDigit would accept, give -1 here.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    return -1;
}

// Parses the class library's integer syntax into a value within [minValue, maxValue];
// hexadecimal may use the whole unsigned range of the type (so "$FFFFFFFF" is -1).
bool ParseInteger(const QString &s, qint64 minValue, qint64 maxValue, quint64 hexMask, qint64 &out)
{
    // The order is fixed: blanks, one sign, a base prefix, then digits to the end. A blank after
    // the sign or after the digits therefore fails the parse, because DigitValue returns -1 for
    // it.
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i < s.size() && (s[i] == QLatin1Char('$') || s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Rejects input that ended before a digit: an empty text, blanks only, a lone sign, "$" or
    // "0x".
    if (i >= s.size())
        return false;
    // The limit is on the magnitude, and the negative side reaches one further: for int it is
    // 2147483648 against 2147483647. Adding 1 before negating and again afterwards avoids negating
    // the minimum, which qint64 cannot hold.
    const quint64 limit = base == 16 ? hexMask
                                     : (negative ? quint64(-(minValue + 1)) + 1 : quint64(maxValue));
    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = DigitValue(s[i]);
        if (digit < 0 || digit >= base)
            return false;
        // Tests before multiplying, so magnitude cannot overflow. With the int limit 2147483647
        // and magnitude 214748364, digit 7 gives (limit - 7) / 10 = 214748364 and passes, while
        // digit 8 gives 214748363 and is rejected.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    if (base == 16) {
        // Sign-extend from the type's width.
        const bool topBit = magnitude > (hexMask >> 1);
        // For the 32-bit mask, "$FFFFFFFF" exceeds 0x7FFFFFFF, so the upper 32 bits are filled
        // with ones and the result is -1. With the 64-bit mask ~hexMask is 0 and the cast alone
        // gives the sign.
        qint64 v = topBit ? qint64(magnitude | ~hexMask) : qint64(magnitude);
        out = negative ? -v : v;
        return !(negative && v == std::numeric_limits<qint64>::min());
    }
    // Subtracting in unsigned arithmetic also covers the magnitude 2^63, which becomes the lowest
    // qint64 without signed overflow.
    out = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

[[noreturn]] void InvalidInteger(const QString &s)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

} // namespace

bool TryStrToInt(const QString &s, int &value)
{
    // Parsing goes into a local, so the caller's value stays as it was when the text is rejected.
    qint64 v = 0;
    if (!ParseInteger(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0xFFFFFFFFull, v))
        return false;
    value = int(v);
    return true;
}

bool TryStrToInt64(const QString &s, qint64 &value)
{
    return ParseInteger(s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), ~0ull, value);
}

// Built on TryStrToInt, so the throwing, defaulting and testing variants accept exactly the same
// texts.
int StrToInt(const QString &s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        InvalidInteger(s);
    return v;
}

qint64 StrToInt64(const QString &s)
{
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        InvalidInteger(s);
    return v;
}

int StrToIntDef(const QString &s, int defaultValue)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : defaultValue;
}

qint64 StrToInt64Def(const QString &s, qint64 defaultValue)
{
    qint64 v = 0;
    return TryStrToInt64(s, v) ? v : defaultValue;
}

QString IntToHex(int value, int digits)
{
    // The cast to quint32 comes first so that -1 gives FFFFFFFF. Padding only lengthens: 255 with
    // 4 digits gives 00FF, and a longer number is not cut.
    return QString::number(quint32(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToHex(qint64 value, int digits)
{
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

double StrToFloatDef(const QString &s, double defaultValue, const TFormatSettings &settings)
{
    double v = 0;
    return TryStrToFloat(s, v, settings) ? v : defaultValue;
}

// ---- Text -------------------------------------------------------------------------------

QString TrimLeft(const QString &s)
{
    qsizetype i = 0;
    // Compares code units, so tabs and line breaks go too, but the no-break space (U+00A0) stays.
    // Blank-only text runs i to the end and gives an empty result.
    while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= ' ')
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return TrimLeft(TrimRight(s));
}

namespace {

// Shifts the code units in [from, to] by delta, for example 'a' (97) by -32 to 'A' (65). The
// length stays the same, and characters outside the range, accented letters included, are kept.
QString MapAscii(const QString &s, char from, char to, int delta)
{
    QString r = s;
    // The non-const loop detaches r from s, so the caller's text is not changed.
    for (QChar &c : r)
        if (c.unicode() >= from && c.unicode() <= to)
            c = QChar(c.unicode() + delta);
    return r;
}

// QString::compare promises only the sign of its result; this narrows it to -1, 0 or 1.
int Sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

QString UpperCase(const QString &s) { return MapAscii(s, 'a', 'z', 'A' - 'a'); }
QString LowerCase(const QString &s) { return MapAscii(s, 'A', 'Z', 'a' - 'A'); }
// Uses Qt's Unicode mapping, which can change the length: "ß" becomes "SS".
QString AnsiUpperCase(const QString &s) { return s.toUpper(); }
QString AnsiLowerCase(const QString &s) { return s.toLower(); }

int CompareStr(const QString &a, const QString &b) { return Sign(QString::compare(a, b, Qt::CaseSensitive)); }
// Folding to upper case also settles the order against the characters between 'Z' and 'a': "a"
// sorts before "_" here (65 < 95) but after it in CompareStr (97 > 95).
int CompareText(const QString &a, const QString &b) { return CompareStr(UpperCase(a), UpperCase(b)); }
bool SameText(const QString &a, const QString &b) { return CompareText(a, b) == 0; }
int AnsiCompareStr(const QString &a, const QString &b) { return CompareStr(a, b); }
int AnsiCompareText(const QString &a, const QString &b) { return Sign(QString::compare(a, b, Qt::CaseInsensitive)); }
bool AnsiSameText(const QString &a, const QString &b) { return AnsiCompareText(a, b) == 0; }

QString AnsiQuotedStr(const QString &s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        r += c;
        // A quote inside the text is doubled so that AnsiExtractQuotedStr can tell it from the
        // closing one: it's becomes 'it''s'.
        if (c == quote)
            r += quote;
    }
    r += quote;
    return r;
}

QString QuotedStr(const QString &s)
{
    return AnsiQuotedStr(s, QLatin1Char('\''));
}

QString AnsiExtractQuotedStr(const QString &s, qsizetype &pos, QChar quote)
{
    // An empty result has two meanings: here pos does not move, whereas for an empty quoted text
    // it moves on by 2.
    if (pos >= s.size() || s[pos] != quote)
        return {};
    QString r;
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == quote) {
            // A doubled quote stands for one character and the scan goes on; a single one ends it.
            // From pos 0, 'a''b'c yields a'b and leaves pos at 6, on the c.
            if (pos + 1 < s.size() && s[pos + 1] == quote) {
                r += quote;
                ++pos;
                continue;
            }
            ++pos;
            break;
        }
        r += s[pos];
    }
    return r;
}

QString AnsiDequotedStr(const QString &s, QChar quote)
{
    qsizetype pos = 0;
    const QString r = AnsiExtractQuotedStr(s, pos, quote);
    const bool quotedWhole = s.size() >= 2 && s.front() == quote && s.back() == quote;
    // Unquoted text gives an empty r, and text without a closing quote runs pos to the end; both
    // return s. The quotedWhole test keeps '' apart from these, so it yields an empty text.
    if ((r.isEmpty() || pos >= s.size()) && !s.isEmpty() && !quotedWhole)
        return s;
    return r;
}

// ---- File names and files ----------------------------------------------------------------

namespace {

bool IsDelimiter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Index of the last folder delimiter, or -1.
qsizetype LastDelimiter(const QString &s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (IsDelimiter(s[i]))
            return i;
    return -1;
}

// Index of the extension's dot in the last path component, or -1.
qsizetype ExtensionDot(const QString &s)
{
    // Stopping at a delimiter keeps a dot in a folder name from counting: "dir.d/file" has no
    // extension.
    for (qsizetype i = s.size() - 1; i >= 0 && !IsDelimiter(s[i]); --i)
        if (s[i] == QLatin1Char('.'))
            return i;
    return -1;
}

} // namespace

bool IsPathDelimiter(const QString &s, qsizetype index)
{
    return index >= 0 && index < s.size() && IsDelimiter(s[index]);
}

QString ExtractFileName(const QString &fileName)
{
    // Without a delimiter the index is -1, so adding 1 takes the whole name here and an empty path
    // in ExtractFilePath.
    return fileName.mid(LastDelimiter(fileName) + 1);
}

QString ExtractFilePath(const QString &fileName)
{
    return fileName.left(LastDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString &fileName)
{
    qsizetype i = LastDelimiter(fileName);
    // "a/b" gives "a". The delimiter is kept when it comes first ("/a" gives "/") or follows
    // another one ("a//b" gives "a//"). A name without any gives an empty text.
    if (i > 0 && !IsDelimiter(fileName[i - 1]))
        return fileName.left(i);
    return fileName.left(i + 1); // the root keeps its delimiter
}

QString ExtractFileExt(const QString &fileName)
{
    const qsizetype dot = ExtensionDot(fileName);
    // The result includes the dot, and only the last one counts: "a.tar.gz" gives ".gz".
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    const qsizetype dot = ExtensionDot(fileName);
    // The extension is appended as given, so it must bring its own dot; an empty one strips the
    // old extension.
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString IncludeTrailingPathDelimiter(const QString &s)
{
    return s.isEmpty() || !IsDelimiter(s.back()) ? s + PathDelim : s;
}

QString ExcludeTrailingPathDelimiter(const QString &s)
{
    // Removes a single delimiter: "a//" becomes "a/", and "/" becomes empty.
    return !s.isEmpty() && IsDelimiter(s.back()) ? s.left(s.size() - 1) : s;
}

bool FileExists(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return !fileName.isEmpty() && fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString &dir)
{
    return !dir.isEmpty() && QFileInfo(dir).isDir();
}

bool ForceDirectories(const QString &dir)
{
    // An empty name throws, while a failure of mkpath is reported by the return value, so callers
    // have both to handle. A folder that already exists counts as success.
    if (dir.isEmpty())
        throw EInOutError(QStringLiteral("Unable to create directory"), 0);
    return QDir().mkpath(dir);
}

} // namespace vel
