// Decimal digits of doubles and currencies, rounded as the float-to-text routines round them, and
// the fixed and exponent texts built from them.
#include "platform/rtl/FloatFormat.h"
#include <QStringList>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vel {

namespace {

// Upper limit on the significant digits of a TFloatRec that went through Limit, whatever precision
// the caller asks for; places beyond it are filled with zeros by DigitAt.
constexpr int MaxDigits = 18;

// Keeps `keep` leading digits of rec, rounding half away from zero.
void RoundDigits(TFloatRec &rec, int keep)
{
    // Nothing to cut. The callers have already stripped trailing zeros, so the record keeps its
    // normal form on this early return.
    if (keep >= int(rec.Digits.size()))
        return;
    // The cut lies at least one whole place above the first digit, so the value is below a tenth
    // of the last kept unit and becomes zero: 0.05 to no decimals has Exponent -1 and keep -1.
    if (keep < 0) {
        rec.Digits.clear();
    } else {
        // Only the first dropped digit decides, which is enough for half away from zero. With keep
        // 0 it is the leading digit itself: 0.5 to no decimals drops '5', leaves no digits, and
        // the carry below makes it 1.
        const bool up = rec.Digits[size_t(keep)] >= '5';
        rec.Digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            // The carry runs leftwards through the nines. "996" cut to two digits becomes "00"
            // with the carry still pending.
            while (i >= 0 && rec.Digits[size_t(i)] == '9')
                rec.Digits[size_t(i--)] = '0';
            if (i >= 0)
                ++rec.Digits[size_t(i)];
            else {
                // The carry left the front of the number, so it gains a place: "00" becomes "100"
                // and Exponent grows by one. The stripping below then leaves "1".
                rec.Digits.insert(rec.Digits.begin(), '1');
                ++rec.Exponent;
            }
        }
    }
    // Restores the normal form the text builders rely on: no trailing zeros, so Digits.size() is
    // the count of significant digits, and zero is an empty string with Exponent 0. Negative is
    // left as it was.
    while (!rec.Digits.empty() && rec.Digits.back() == '0')
        rec.Digits.pop_back();
    if (rec.Digits.empty())
        rec.Exponent = 0;
}

void Limit(TFloatRec &rec, int precision, int decimals)
{
    // The point stands after Exponent digits, so Exponent + decimals digits reach the last wanted
    // decimal: 123.456 has Exponent 3, and two decimals keep five digits, giving 123.46. The sum
    // may be negative for small values, which RoundDigits turns into zero. A decimals value above
    // 9999 means no limit on decimals.
    const int keep = std::min({precision, MaxDigits, decimals > 9999 ? MaxDigits : rec.Exponent + decimals});
    RoundDigits(rec, keep);
}

} // namespace

// Turns a finite double into digits d1d2d3... and an exponent, read as 0.d1d2d3... times ten to
// the Exponent. The caller must deal with infinities and NaN first: their text has no 'e' and
// std::stoi would throw.
TFloatRec FloatToDecimal(double value, int precision, int decimals, int sourceDigits)
{
    TFloatRec rec;
    // signbit also reports negative zero, so callers that write a minus sign have to check that
    // digits are left.
    rec.Negative = std::signbit(value);
    if (value == 0)
        return rec;
    // 60 digits: enough that rounding them half away from zero equals rounding the exact value.
    char buf[96];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 59);
    // to_chars does not end its output with a zero byte, so the length comes from res.ptr.
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    // The text is d.ddd…e±xx, with the absolute value keeping a sign out of the first position.
    // Taking the point out and adding one to the exponent moves the point before the first digit:
    // 125 is 1.25e+02, which gives "125" and Exponent 3.
    rec.Digits = text.substr(0, 1) + text.substr(2, e - 2);
    rec.Exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!rec.Digits.empty() && rec.Digits.back() == '0')
        rec.Digits.pop_back();
    // A first rounding to the digits the source is taken to hold, before the one the caller wants.
    // It can change the result: the double nearest 1.105 is 1.10499999999999998…, which 17 digits
    // turn into 1.105, so two decimals give 1.11 instead of 1.10.
    if (sourceDigits > 0)
        RoundDigits(rec, sourceDigits);
    Limit(rec, precision, decimals);
    return rec;
}

TFloatRec CurrencyToDecimal(qint64 scaled, int precision, int decimals)
{
    TFloatRec rec;
    rec.Negative = scaled < 0;
    // Negating in unsigned arithmetic also covers the smallest qint64, whose magnitude does not
    // fit in a signed one.
    const quint64 magnitude = scaled < 0 ? 0 - quint64(scaled) : quint64(scaled);
    if (magnitude == 0)
        return rec;
    rec.Digits = std::to_string(magnitude);
    // The integer counts ten-thousandths, so the point stands four digits from the right: 12345
    // gives Exponent 1 (1.2345) and 5 gives Exponent -3 (0.0005). It must be computed before the
    // trailing zeros go, since it depends on the full length.
    rec.Exponent = int(rec.Digits.size()) - 4;
    while (!rec.Digits.empty() && rec.Digits.back() == '0')
        rec.Digits.pop_back();
    Limit(rec, precision, decimals);
    return rec;
}

namespace {

TFloatRec ToDecimal(const TFloatValue &v, int precision, int decimals)
{
    return v.IsCurrency ? CurrencyToDecimal(v.Scaled, precision, decimals)
                        : FloatToDecimal(v.Double, precision, decimals);
}

QChar DigitAt(const TFloatRec &rec, int index)
{
    // Indexes outside the stored digits read as '0' on both sides. Past the end this replaces the
    // stripped trailing zeros; negative indexes give the zeros between the point and the first
    // digit of a small value.
    return index >= 0 && index < int(rec.Digits.size()) ? QLatin1Char(rec.Digits[size_t(index)]) : QLatin1Char('0');
}

QString ExponentText(int exponent, bool alwaysSign, int minDigits)
{
    QString s = exponent < 0 ? QStringLiteral("-") : alwaysSign ? QStringLiteral("+") : QString();
    return s + QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
}

// Integer part (with optional grouping), then `decimals` digits after the separator.
QString FixedText(const TFloatRec &rec, int decimals, bool grouped, const TFormatSettings &fs)
{
    QString s;
    // At least one place, so that values below 1 get their leading zero.
    const int intDigits = std::max(rec.Exponent, 1);
    for (int place = intDigits - 1; place >= 0; --place) {
        // Place 0 is the units digit, at index Exponent - 1. For 1234.5 ("12345", Exponent 4)
        // places 3 to 0 read indexes 0 to 3, and the decimals go on from index 4, giving 1,234.50
        // when grouped with two decimals.
        s += DigitAt(rec, rec.Exponent - 1 - place);
        // The separator follows the digit of a place divisible by three, except the units; a null
        // separator turns grouping off.
        if (grouped && place > 0 && place % 3 == 0 && !fs.ThousandSeparator.isNull())
            s += fs.ThousandSeparator;
    }
    if (decimals > 0) {
        s += fs.DecimalSeparator;
        for (int j = 0; j < decimals; ++j)
            s += DigitAt(rec, rec.Exponent + j);
    }
    return s;
}

QString Mantissa(const TFloatRec &rec, int minDigits, const TFormatSettings &fs)
{
    QString s(DigitAt(rec, 0));
    // Pads with zeros up to minDigits but never cuts: rounding has been done before.
    const int count = std::max(int(rec.Digits.size()), minDigits);
    if (count > 1) {
        s += fs.DecimalSeparator;
        for (int i = 1; i < count; ++i)
            s += DigitAt(rec, i);
    }
    return s;
}

QString GeneralText(const TFloatRec &rec, int precision, int expDigits, const TFormatSettings &fs)
{
    if (rec.Digits.empty())
        return QStringLiteral("0");
    // Exponent counts the digits before the point, so with precision 15 the value 1E14 (Exponent
    // 15) is still written out and 1E15 is not. At the small end 0.00001 (Exponent -4) is written
    // out and 0.000001 becomes 1E-6.
    if (rec.Exponent > precision || rec.Exponent < -4)
        return Mantissa(rec, 1, fs) + QLatin1Char('E') + ExponentText(rec.Exponent - 1, false, expDigits);
    if (rec.Exponent <= 0)
        return QStringLiteral("0") + fs.DecimalSeparator + QString(-rec.Exponent, QLatin1Char('0')) +
               QString::fromLatin1(rec.Digits.c_str());
    // Just the decimals that carry digits; a value like 1500 ("15", Exponent 4) would give a
    // negative count, hence the floor of 0.
    const int decimals = std::max(int(rec.Digits.size()) - rec.Exponent, 0);
    return FixedText(rec, decimals, false, fs);
}

// Places the currency string around a number that carries no sign; the negative patterns supply
// the minus or the parentheses. A format number without a case of its own takes the default.
QString CurrencyText(const QString &number, bool negative, const TFormatSettings &fs)
{
    const QString &c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return number + c;
        case 2: return c + QLatin1Char(' ') + number;
        case 3: return number + QLatin1Char(' ') + c;
        default: return c + number;
        }
    }
    const QString n = number;
    switch (fs.NegCurrFormat) {
    case 1: return QLatin1Char('-') + c + n;
    case 2: return c + QLatin1Char('-') + n;
    case 3: return c + n + QLatin1Char('-');
    case 4: return QLatin1Char('(') + n + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + n + c;
    case 6: return n + QLatin1Char('-') + c;
    case 7: return n + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + n + QLatin1Char(' ') + c;
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + n;
    case 10: return n + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + n + QLatin1Char('-');
    case 12: return c + QStringLiteral(" -") + n;
    case 13: return n + QStringLiteral("- ") + c;
    case 14: return QLatin1Char('(') + c + QLatin1Char(' ') + n + QLatin1Char(')');
    case 15: return QLatin1Char('(') + n + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('(') + c + n + QLatin1Char(')');
    }
}

QString NonFiniteText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

QString FloatValueToText(const TFloatValue &value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings &fs)
{
    // Must come before any digit work, because FloatToDecimal cannot take these values.
    if (!value.IsCurrency && !std::isfinite(value.Double))
        return NonFiniteText(value.Double);
    precision = std::clamp(precision, 2, MaxDigits);
    QString text;
    TFloatRec rec;
    switch (format) {
    case ffGeneral:
        // 10000 lifts the limit on decimals in Limit, leaving the precision as the only bound.
        rec = ToDecimal(value, precision, 10000);
        text = GeneralText(rec, precision, std::clamp(digits, 0, 4), fs);
        break;
    case ffExponent:
        rec = ToDecimal(value, precision, 10000);
        // Zero has Exponent 0, which would show as an exponent of -1, so it is passed as 0
        // explicitly.
        text = Mantissa(rec, precision, fs) + QLatin1Char('E') +
               ExponentText(rec.Digits.empty() ? 0 : rec.Exponent - 1, true, std::clamp(digits, 0, 4));
        break;
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        digits = std::clamp(digits, 0, MaxDigits);
        // The fixed formats ignore the caller's precision and round by decimals, within MaxDigits
        // significant digits.
        rec = ToDecimal(value, MaxDigits, digits);
        text = FixedText(rec, digits, format != ffFixed, fs);
        break;
    }
    // A negative value that rounds to zero loses its sign: -0.001 with two decimals is 0.00.
    const bool negative = rec.Negative && !rec.Digits.empty();
    if (format == ffCurrency)
        return CurrencyText(text, negative, fs);
    return negative ? QLatin1Char('-') + text : text;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    return FloatValueToText(TFloatValue{false, value, 0}, format, precision, digits, settings);
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    // 15 significant digits hide the binary tail of a double, so 0.1 reads as 0.1 and not
    // 0.1000000000000000055.
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

// ---- FormatFloat ---------------------------------------------------------------------

namespace {

// What a picture section asks for.
struct TPicture {
    QString Text;
    int DigitCount = 0;    // '0' and '#' outside the exponent
    int DecimalIndex = 0;  // placeholders before the point
    int FirstForced = -1;  // index of the first '0' before the point (-1: none)
    int LastForced = -1;   // index after the point of the last '0' there (-1: none)
    bool Grouped = false;
    bool Scientific = false;
};

// Length of the quoted literal starting at i (the quotes included).
qsizetype QuotedLength(const QString &s, qsizetype i)
{
    // A quote without its partner makes the rest of the string literal.
    const qsizetype close = s.indexOf(s[i], i + 1);
    return close < 0 ? s.size() - i : close - i + 1;
}

bool IsExponentAt(const QString &s, qsizetype i)
{
    // An E without a sign after it is no exponent and is copied as ordinary text.
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

// Cuts a pattern at semicolons outside quotes into one to three sections, the quotes kept for the
// later passes. Anything after a third semicolon is dropped.
QStringList SplitSections(const QString &pattern)
{
    QStringList sections{QString()};
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype n = QuotedLength(pattern, i);
            sections.back() += pattern.mid(i, n);
            i += n - 1;
        } else if (c == QLatin1Char(';')) {
            if (sections.size() == 3)
                break;
            sections.append(QString());
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// Measures a section before a digit is written, since rounding needs the number of decimals.
// "#,##0.00" gives DigitCount 6, DecimalIndex 4, FirstForced 3, LastForced 1 and Grouped. It must
// step over quotes and exponents just as TPictureWriter::Write does, or the placeholder indexes of
// the two drift apart.
TPicture ScanPicture(const QString &text)
{
    TPicture p;
    p.Text = text;
    bool seenPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i += QuotedLength(text, i) - 1;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!seenPoint && c == QLatin1Char('0') && p.FirstForced < 0)
                p.FirstForced = p.DigitCount;
            if (seenPoint && c == QLatin1Char('0'))
                p.LastForced = p.DigitCount - p.DecimalIndex;
            ++p.DigitCount;
        } else if (c == QLatin1Char('.')) {
            if (!seenPoint)
                p.DecimalIndex = p.DigitCount;
            seenPoint = true;
        } else if (c == QLatin1Char(',')) {
            p.Grouped = true;
        } else if (IsExponentAt(text, i)) {
            p.Scientific = true;
            // The zeros of the exponent are its minimum width, not placeholders, so they are
            // skipped uncounted; stepping back one makes up for the loop's own increment.
            for (i += 2; i < text.size() && text[i] == QLatin1Char('0'); ++i) {
            }
            --i;
        }
    }
    if (!seenPoint)
        p.DecimalIndex = p.DigitCount;
    return p;
}

// Writes the digits of rec into the picture.
class TPictureWriter {
public:
    // Keeps references only, so the picture, the digits and the settings must outlive the writer.
    TPictureWriter(const TPicture &p, const TFloatRec &rec, const TFormatSettings &fs) : P(p), Rec(rec), Fs(fs)
    {
        // The places before the point take DecimalIndex digits, and the exponent makes up the
        // rest: 12345 has Exponent 5, so "0.00E+00" shows 1.23E+04 and "00.0E+0" shows 12.3E+3.
        if (P.Scientific)
            ShownExponent = Rec.Digits.empty() ? 0 : Rec.Exponent - P.DecimalIndex;
    }

    QString Write()
    {
        const QString &t = P.Text;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype n = QuotedLength(t, i);
                const bool closed = t.indexOf(c, i + 1) >= 0;
                // An unclosed literal has only its opening quote to drop.
                Out += t.mid(i + 1, closed ? n - 2 : n - 1);
                i += n - 1;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                Placeholder();
            } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
                // the point is written with the first decimal; grouping is a flag
            } else if (IsExponentAt(t, i)) {
                i = Exponent(i);
            } else {
                Out += c;
            }
        }
        return Out;
    }

private:
    void Placeholder()
    {
        if (Index < P.DecimalIndex)
            IntegerDigit(Index);
        else
            FractionDigit(Index - P.DecimalIndex);
        ++Index;
    }

    void IntegerDigit(int k)
    {
        if (P.Scientific) {
            // Every place before the point shows: the exponent was chosen for them.
            Out += DigitAt(Rec, k);
            const int place = P.DecimalIndex - 1 - k;
            if (P.Grouped && place > 0 && place % 3 == 0 && !Fs.ThousandSeparator.isNull())
                Out += Fs.ThousandSeparator;
            return;
        }
        const int place = P.DecimalIndex - 1 - k;
        // Digits that outnumber the placeholders all come out at the first one, so the whole part
        // is never cut: 1234567 in "#,##0" writes places 6 to 4 here and the rest one by one.
        if (k == 0)
            for (int extra = Rec.Exponent - 1; extra > place; --extra)
                Digit(extra);
        // A '#' above the number's first digit writes nothing, but from the first '0' on each
        // place shows: 5 in "#00" gives 05.
        if (place < Rec.Exponent || (P.FirstForced >= 0 && k >= P.FirstForced))
            Digit(place);
    }

    void Digit(int place)
    {
        Out += DigitAt(Rec, Rec.Exponent - 1 - place);
        if (P.Grouped && place > 0 && place % 3 == 0 && !Fs.ThousandSeparator.isNull())
            Out += Fs.ThousandSeparator;
    }

    void FractionDigit(int j)
    {
        // Without placeholders before the point the whole part still shows, before it.
        if (j == 0 && P.DecimalIndex == 0 && !P.Scientific)
            for (int place = Rec.Exponent - 1; place >= 0; --place)
                Digit(place);
        // The fraction continues where the whole part stopped: after DecimalIndex digits in
        // scientific form, otherwise after Exponent digits.
        const int index = P.Scientific ? P.DecimalIndex + j : Rec.Exponent + j;
        // Skips a '#' once the digits are used up, unless a '0' follows later. So 1.5 in "0.0##"
        // stays 1.5, and 2 in "0.##" gets no separator either.
        if (j > P.LastForced && index >= int(Rec.Digits.size()))
            return;
        if (!PointWritten) {
            Out += Fs.DecimalSeparator;
            PointWritten = true;
        }
        Out += DigitAt(Rec, index);
    }

    qsizetype Exponent(qsizetype i)
    {
        const QString &t = P.Text;
        Out += t[i];
        const bool alwaysSign = t[i + 1] == QLatin1Char('+');
        qsizetype j = i + 2;
        int minDigits = 0;
        while (j < t.size() && t[j] == QLatin1Char('0')) {
            ++minDigits;
            ++j;
        }
        Out += ExponentText(ShownExponent, alwaysSign, std::min(minDigits, 4));
        // The last character used, as the loop in Write advances past it.
        return j - 1;
    }

    const TPicture &P;
    const TFloatRec &Rec;
    const TFormatSettings &Fs;
    QString Out;
    int Index = 0;
    int ShownExponent = 0;
    bool PointWritten = false;
};

} // namespace

QString FormatFloat(const QString &pattern, double value, const TFormatSettings &settings)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToStr(value, settings);
    const QStringList sections = SplitSections(pattern);
    // Sections stand in the order positive, negative, zero; a missing or empty one falls back to
    // the first.
    const int wanted = value > 0 ? 0 : value < 0 ? 1 : 2;
    const bool own = wanted < sections.size() && !sections[wanted].isEmpty();
    const QString &section = own ? sections[wanted] : sections[0];
    if (section.isEmpty())
        return FloatToStr(value, settings);
    const TPicture picture = ScanPicture(section);
    // Pictures work with 17 significant digits; a whole part longer than that is shown
    // in general format instead.
    constexpr int PictureDigits = 17;
    // The sign is left out here and settled at the end. Scientific pictures round to as many
    // significant digits as they have placeholders, the others to their decimals.
    const TFloatRec rec =
        picture.Scientific
            ? FloatToDecimal(std::fabs(value), std::clamp(picture.DigitCount, 1, PictureDigits), 10000, PictureDigits)
            : FloatToDecimal(std::fabs(value), PictureDigits, picture.DigitCount - picture.DecimalIndex, PictureDigits);
    if (!picture.Scientific && rec.Exponent > PictureDigits)
        return FloatToStr(value, settings);
    // A copy, because the forced decimals may be widened for this value: 0.001 in "0.##" rounds to
    // nothing and shows 0.00.
    TPicture shown = picture;
    // A value too small for the decimals shows them all as zeros rather than none at all.
    if (value != 0 && rec.Digits.empty() && !picture.Scientific)
        shown.LastForced = picture.DigitCount - picture.DecimalIndex - 1;
    const QString text = TPictureWriter(shown, rec, settings).Write();
    // A negative section of its own is expected to show the sign itself: -5 gives (5.00) with
    // "0.00;(0.00)" but -5.00 with "0.00".
    return value < 0 && !(own && wanted == 1) ? QLatin1Char('-') + text : text;
}

// ---- StrToFloat ----------------------------------------------------------------------

bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings)
{
    // Checks the syntax by hand and rebuilds the number in ASCII with a '.' point, the form
    // std::from_chars reads regardless of locale. Thousand separators are not accepted.
    const QString t = Trim(s);
    std::string ascii;
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype start = i;
        while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ascii += char(t[i++].unicode());
        return i - start;
    };
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        // Only the minus is passed on, because from_chars rejects a leading plus.
        if (t[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    qsizetype mantissaDigits = digits();
    if (i < t.size() && t[i] == settings.DecimalSeparator) {
        ascii += '.';
        ++i;
        mantissaDigits += digits();
    }
    // Digits on one side of the separator are enough (".5", "5."), but a lone separator is no
    // number.
    if (mantissaDigits == 0)
        return false;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            negativeExponent = t[i] == QLatin1Char('-');
            ascii += char(t[i++].unicode());
        }
        // Refused here because from_chars would read "1e" as 1 and stop before the 'e' without an
        // error.
        if (digits() == 0)
            return false;
    }
    if (i != t.size())
        return false;
    double v = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // from_chars uses this one code for too large and too small and leaves v untouched, so the
    // exponent's sign tells them apart: 1e400 is refused, 1e-400 becomes zero with its sign kept.
    if (res.ec == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return false; // too large
        v = ascii[0] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    // The caller's variable is written only on success.
    value = v;
    return true;
}

double StrToFloat(const QString &s, const TFormatSettings &settings)
{
    double v = 0;
    if (!TryStrToFloat(s, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

} // namespace vel
