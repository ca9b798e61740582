// The text rules the string and check functions share: short strings, trimming, word characters,
// results the server frees.
#include "udf/ShortString.h"
#include <cstring>
#include <ib_util.h>

namespace vel::udf {

std::string_view ShortString(const char *s)
{
    return {s, strnlen(s, CRLUDF_SHORT_TEXT)};
}

std::string_view WholeText(const char *s)
{
    return {s, std::strlen(s)};
}

static bool IsTrimmedChar(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsTrimmedChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsTrimmedChar(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char *AllocText(std::string_view text)
{
    auto *result = static_cast<char *>(ib_util_malloc(static_cast<long>(text.size() + 1)));
    if (!text.empty())
        std::memcpy(result, text.data(), text.size());
    result[text.size()] = '\0';
    return result;
}

} // namespace vel::udf
