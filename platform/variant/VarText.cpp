// Numbers and Booleans read from text for the variant conversions.
#include "platform/variant/VarText.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

// Reads numbers and truth words from text without raising: both functions answer false and leave
// the error to the caller. Integers are tried before floats so that whole numbers keep their 64
// bits, and Real is filled in either case for callers that want a double.
bool TryParseNumber(const QString &text, const TFormatSettings &fs, ParsedNumber &out)
{
    qint64 i = 0;
    if (TryStrToInt64(text, i)) {
        out.IsInteger = true;
        out.Integer = i;
        out.Real = double(i);
        return true;
    }
    double d = 0;
    if (!TryStrToFloat(text, d, fs))
        return false;
    out.IsInteger = false;
    out.Integer = 0;
    out.Real = d;
    return true;
}

bool TryParseBoolText(const QString &text, bool &out)
{
    // Surrounding blanks are ignored. On other text out is left as it was, so test the result
    // before using it.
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
