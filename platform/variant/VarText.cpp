#include "platform/variant/VarText.h"
#include <charconv>
#include <cmath>
#include <string>

namespace vel {

QString FloatToStrGeneral(double value, int precision, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    precision = std::clamp(precision, 1, 18);
    // d.ddddde[+-]xx, independent of the C locale
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::stoi(sci.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (negative)
        out += QLatin1Char('-');
    if (exponent < precision && exponent >= -5) {
        if (exponent >= 0) {
            std::string whole = digits.substr(0, std::min(digits.size(), size_t(exponent + 1)));
            whole.resize(size_t(exponent + 1), '0');
            out += QString::fromLatin1(whole);
            if (digits.size() > size_t(exponent + 1))
                out += decimalSeparator + QString::fromLatin1(digits.substr(size_t(exponent + 1)));
        } else {
            out += QLatin1Char('0') + QString(decimalSeparator) + QString(-exponent - 1, QLatin1Char('0')) + QString::fromLatin1(digits);
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1)
            out += decimalSeparator + QString::fromLatin1(digits.substr(1));
        out += QLatin1Char('E') + QString::number(exponent);
    }
    return out;
}

namespace {

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool ParseHex(const QString &s, qsizetype pos, bool negative, ParsedNumber &out)
{
    if (pos >= s.size())
        return false;
    uint64_t value = 0;
    for (; pos < s.size(); ++pos) {
        const int d = HexValue(s[pos]);
        if (d < 0 || value > (UINT64_MAX >> 4))
            return false;
        value = value << 4 | uint64_t(d);
    }
    // a full 64-bit pattern is a negative number, as the class library reads it
    const int64_t i = int64_t(value);
    out.IsInteger = true;
    out.Integer = negative ? int64_t(uint64_t(0) - uint64_t(i)) : i;
    out.Real = double(out.Integer);
    return true;
}

} // namespace

bool TryParseNumber(const QString &text, const TFormatSettings &fs, ParsedNumber &out)
{
    const QString s = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+'))) {
        negative = s[pos] == QLatin1Char('-');
        ++pos;
    }
    if (pos < s.size() && s[pos] == QLatin1Char('$'))
        return ParseHex(s, pos + 1, negative, out);
    if (pos + 1 < s.size() && s[pos] == QLatin1Char('0') && (s[pos + 1] == QLatin1Char('x') || s[pos + 1] == QLatin1Char('X')))
        return ParseHex(s, pos + 2, negative, out);

    std::string ascii = negative ? "-" : "";
    int mantissaDigits = 0;
    bool integral = true;
    for (; pos < s.size() && IsDigit(s[pos]); ++pos, ++mantissaDigits)
        ascii += char(s[pos].unicode());
    if (pos < s.size() && (s[pos] == fs.DecimalSeparator || s[pos] == QLatin1Char('.'))) {
        integral = false;
        ascii += '.';
        for (++pos; pos < s.size() && IsDigit(s[pos]); ++pos, ++mantissaDigits)
            ascii += char(s[pos].unicode());
    }
    if (mantissaDigits == 0)
        return false;
    if (pos < s.size() && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
        integral = false;
        ascii += 'e';
        ++pos;
        if (pos < s.size() && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+')))
            ascii += char(s[pos++].unicode());
        if (pos >= s.size() || !IsDigit(s[pos]))
            return false;
        for (; pos < s.size() && IsDigit(s[pos]); ++pos)
            ascii += char(s[pos].unicode());
    }
    if (pos != s.size())
        return false;
    const char *first = ascii.data();
    const char *last = ascii.data() + ascii.size();
    if (integral) {
        int64_t i = 0;
        const auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc() && r.ptr == last) {
            out.IsInteger = true;
            out.Integer = i;
            out.Real = double(i);
            return true;
        }
    }
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    out.IsInteger = false;
    out.Integer = 0;
    out.Real = d;
    return true;
}

bool TryParseBoolText(const QString &text, bool &out)
{
    const QString s = text.trimmed();
    if (s.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (s.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    return false;
}

} // namespace vel
