// Format: the formatter that walks a format string's directives and converts each argument.
#include "platform/rtl/FloatFormat.h"
#include <limits>
#include <optional>

namespace vel {

namespace {

// Widths and precisions beyond this are taken for a broken format, not for a request
// for a gigabyte of blanks.
constexpr qint64 MaxWidth = 1 << 20;

// Walks the format string once with Pos as the shared cursor, copying plain text to Out and
// handing each '%' to Directive. Directive parses the fields in order, Convert checks the
// argument's type and makes the text, and padding to the width comes last. ArgIndex carries over
// from one directive to the next. A bad directive or a missing argument throws, so no partial
// result is returned.
class TFormatter {
public:
    TFormatter(const QString &fmt, std::span<const TVarRec> args, const TFormatSettings &fs)
        : Fmt(fmt), Args(args), Fs(fs)
    {
    }

    QString Run()
    {
        for (Pos = 0; Pos < Fmt.size();) {
            const qsizetype percent = Fmt.indexOf(QLatin1Char('%'), Pos);
            if (percent < 0) {
                Out += QStringView(Fmt).mid(Pos);
                break;
            }
            Out += QStringView(Fmt).mid(Pos, percent - Pos);
            Pos = percent + 1;
            Directive();
        }
        return Out;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
    }

    // Past the end this gives a null character, which matches no digit or directive sign, so the
    // parsing code can look ahead without its own bounds checks.
    QChar Peek() const { return Pos < Fmt.size() ? Fmt[Pos] : QChar(); }

    const TVarRec &NextArg()
    {
        // The lower bound matters because an index taken through '*' can be negative, as in "%*:d"
        // with -1.
        if (ArgIndex < 0 || ArgIndex >= qsizetype(Args.size()))
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Fmt));
        return Args[size_t(ArgIndex++)];
    }

    // A number written in the directive, or '*' taking one from the arguments.
    std::optional<qint64> Number()
    {
        if (Peek() == QLatin1Char('*')) {
            ++Pos;
            const TVarRec &a = NextArg();
            // Both signs are allowed here: a negative width means left alignment, and a negative
            // precision acts as if none was given.
            if ((a.VType() != TVarRec::vtInteger && a.VType() != TVarRec::vtInt64) || a.AsInt64() > MaxWidth ||
                a.AsInt64() < -MaxWidth)
                Invalid();
            return a.AsInt64();
        }
        // isDigit also accepts digits of other scripts, so the upper bound keeps this to '0' to
        // '9', for which the subtraction below holds.
        if (!Peek().isDigit() || Peek().unicode() > '9')
            return std::nullopt;
        qint64 n = 0;
        while (Peek().isDigit() && Peek().unicode() <= '9') {
            n = n * 10 + (Peek().unicode() - '0');
            // Checked after each digit, so n cannot overflow however long the digit run is.
            if (n > MaxWidth)
                Invalid();
            ++Pos;
        }
        return n;
    }

    void Directive()
    {
        if (Peek() == QLatin1Char('%')) {
            Out += QLatin1Char('%');
            ++Pos;
            return;
        }
        bool left = false;
        // The first number may be an argument index or a width; only a following ':' tells which.
        // In "%1:-8.3f" the 1 becomes ArgIndex, then '-' sets left, 8 is the width and 3 the
        // precision. The next directive goes on with argument 2.
        std::optional<qint64> width = Number();
        if (width && Peek() == QLatin1Char(':')) {
            ++Pos;
            ArgIndex = *width;
            width.reset();
        }
        if (!width) {
            if (Peek() == QLatin1Char('-')) {
                left = true;
                ++Pos;
            }
            width = Number();
        }
        std::optional<qint64> precision;
        if (Peek() == QLatin1Char('.')) {
            ++Pos;
            // A point without digits means precision 0, which differs from no point at all, where
            // Convert falls back to its defaults.
            precision = Number().value_or(0);
        }
        if (Pos >= Fmt.size())
            Invalid();
        const QChar type = Fmt[Pos++].toUpper();
        // Any '*' arguments have been taken by now, so "%*.*f" uses three arguments in the order
        // width, precision, value.
        QString text = Convert(type, NextArg(), precision);
        qint64 w = width.value_or(0);
        // A width of -8 from '*' pads on the right to 8 places. Number limits its size, so the
        // negation cannot overflow.
        if (w < 0) {
            left = true;
            w = -w;
        }
        if (w > text.size())
            text = left ? text.leftJustified(qsizetype(w)) : text.rightJustified(qsizetype(w));
        Out += text;
    }

    QString Convert(QChar type, const TVarRec &a, std::optional<qint64> precision)
    {
        const bool integer = a.VType() == TVarRec::vtInteger || a.VType() == TVarRec::vtInt64;
        const bool number = a.VType() == TVarRec::vtExtended || a.VType() == TVarRec::vtCurrency;
        // -1 stands for no precision; the cases below treat any negative value that way.
        const int prec = int(std::min<qint64>(precision.value_or(-1), 9999));
        switch (type.unicode()) {
        case 'D':
            if (!integer)
                Invalid();
            return Pad(QString::number(a.AsInt64()), prec);
        case 'U':
            if (!integer)
                Invalid();
            return Pad(QString::number(Unsigned(a)), prec);
        case 'X':
            if (!integer)
                Invalid();
            // The precision is a minimum number of digits and never cuts the number; hexadecimal
            // letters come out in upper case for "%x" too.
            return QString::number(Unsigned(a), 16).toUpper().rightJustified(prec, QLatin1Char('0'));
        case 'P':
            if (a.VType() != TVarRec::vtPointer)
                Invalid();
            return QString::number(quint64(a.AsInt64()), 16).toUpper().rightJustified(16, QLatin1Char('0'));
        case 'S':
            if (a.VType() != TVarRec::vtString && a.VType() != TVarRec::vtChar)
                Invalid();
            // For strings the precision is a maximum length: "%.3s" turns "abcdef" into "abc".
            return prec >= 0 ? a.AsString().left(prec) : a.AsString();
        case 'E': case 'F': case 'G': case 'N': case 'M':
            if (!number)
                Invalid();
            return Float(type, a, prec);
        default:
            Invalid();
        }
    }

    static quint64 Unsigned(const TVarRec &a)
    {
        // A 32-bit argument is narrowed first, so that -1 gives 4294967295 (FFFFFFFF) and not the
        // sign-extended 64-bit number.
        return a.VType() == TVarRec::vtInteger ? quint64(quint32(a.AsInt64())) : quint64(a.AsInt64());
    }

    // Zero-pads the digits of an integer to `digits` places, after the sign.
    static QString Pad(const QString &s, int digits)
    {
        const bool negative = s.startsWith(QLatin1Char('-'));
        const QString body = negative ? s.mid(1) : s;
        // The sign does not count as a place: -42 with 5 digits becomes "-00042".
        if (body.size() >= digits)
            return s;
        return (negative ? QStringLiteral("-") : QString()) + body.rightJustified(digits, QLatin1Char('0'));
    }

    QString Float(QChar type, const TVarRec &a, int prec) const
    {
        const TFloatValue v{a.VType() == TVarRec::vtCurrency, a.AsDouble(), a.AsInt64()};
        switch (type.unicode()) {
        // For 'E' and 'G' the precision sets the significant digits, 15 by default. For 'F', 'N'
        // and 'M' it sets the decimals, with the significant digits fixed at 18.
        case 'E': return FloatValueToText(v, ffExponent, prec < 0 ? 15 : prec, 3, Fs);
        case 'F': return FloatValueToText(v, ffFixed, 18, prec < 0 ? 2 : prec, Fs);
        case 'G': return FloatValueToText(v, ffGeneral, prec < 0 ? 15 : prec, 0, Fs);
        case 'N': return FloatValueToText(v, ffNumber, 18, prec < 0 ? 2 : prec, Fs);
        default: return FloatValueToText(v, ffCurrency, 18, prec < 0 ? Fs.CurrencyDecimals : prec, Fs);
        }
    }

    // The format, arguments and settings are referred to, not copied, so they must outlive the
    // formatter; Format uses it only within one expression.
    const QString &Fmt;
    std::span<const TVarRec> Args;
    const TFormatSettings &Fs;
    QString Out;
    qsizetype Pos = 0;
    qsizetype ArgIndex = 0;
};

} // namespace

QString Format(const QString &fmt, std::span<const TVarRec> args, const TFormatSettings &settings)
{
    return TFormatter(fmt, args, settings).Run();
}

QString Format(const QString &fmt, std::initializer_list<TVarRec> args, const TFormatSettings &settings)
{
    // The list's array lives until the caller's full expression ends, so the span stays valid
    // throughout this call.
    return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

} // namespace vel
