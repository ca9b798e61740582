#pragma once
// Text handling shared by the string and check functions: the short-string rule,
// trimming, word characters, and result texts the server frees.
#include "udf/crlclassicudf.h"
#include <cstddef>
#include <string_view>

namespace vel::udf {

// At most the first CRLUDF_SHORT_TEXT bytes of a zero-terminated text; nothing past them is read.
std::string_view ShortString(const char *s);
// The whole zero-terminated text.
std::string_view WholeText(const char *s);
// Without TAB, LF, CR and blank at both ends.
std::string_view Trimmed(std::string_view s);
// At most n bytes of s from pos on; never throws (nothing may unwind into the server).
inline std::string_view Slice(std::string_view s, std::size_t pos, std::size_t n = std::string_view::npos)
{
    if (pos > s.size())
        return {};
    return {s.data() + pos, n < s.size() - pos ? n : s.size() - pos};
}
// ASCII digits and letters only; every other byte separates words.
bool IsWordChar(char c);
// A copy of `text` in memory from ib_util_malloc, exactly text plus its terminating zero.
char *AllocText(std::string_view text);

} // namespace vel::udf
