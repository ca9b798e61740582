// Case mapping, words, trimming, searching, copying, replacing and blob text.
#include "udf/CaseTables.h"
#include "udf/ShortString.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ib_util.h>

using namespace vel::udf;

namespace {

char *MapCase(char *s, const CaseTable &table)
{
    for (char *c = s; *c; ++c)
        *c = static_cast<char>(table[static_cast<unsigned char>(*c)]);
    return s;
}

// Finds the word at or after the 1-based position p and leaves p on the first character
// after it (one past the end at the end of the text).
std::string_view ScanWord(std::string_view text, std::int64_t &p)
{
    const auto length = static_cast<std::int64_t>(text.size());
    if (p < 1)
        p = 1;
    while (p <= length && !IsWordChar(text[p - 1]))
        ++p;
    const std::int64_t start = p;
    while (p <= length && IsWordChar(text[p - 1]))
        ++p;
    if (start > length)
        return {};
    return Slice(text, start - 1, p - start);
}

// Rest := s; every occurrence of `from` becomes `to`, left to right, never searched again.
// Visits the pieces of the result in order until `limit` bytes have been produced.
template<typename Sink>
void ReplaceAll(std::string_view s, std::string_view from, std::string_view to, std::size_t limit, Sink sink)
{
    std::size_t produced = 0;
    auto put = [&](std::string_view piece) {
        piece = Slice(piece, 0, limit - produced);
        sink(piece);
        produced += piece.size();
    };
    while (produced < limit) {
        const std::size_t i = from.empty() ? std::string_view::npos : s.find(from);
        if (i == std::string_view::npos) {
            put(s);
            return;
        }
        put(Slice(s, 0, i));
        put(to);
        s.remove_prefix(i + from.size());
    }
}

} // namespace

extern "C" {

char *rupper(char *s)
{
    return MapCase(s, ToUpper);
}

char *rlower(char *s)
{
    return MapCase(s, ToLower);
}

char *character(const int *code)
{
    const char c = static_cast<char>(static_cast<unsigned>(*code) & 0xFFu);
    return AllocText(std::string_view(&c, c ? 1 : 0));
}

char *crlf(void)
{
    return AllocText("\r\n");
}

char *findnthword(const char *s, const int *n)
{
    const std::string_view text = ShortString(s);
    std::string_view word;
    std::int64_t p = 1;
    for (int left = *n; p <= static_cast<std::int64_t>(text.size()) && left > 0; --left)
        word = ScanWord(text, p);
    return AllocText(Trimmed(word));
}

char *findword(const char *s, int *position)
{
    std::int64_t p = std::int64_t{*position} + 1;
    const std::string_view word = ScanWord(ShortString(s), p);
    *position = static_cast<int>(std::min<std::int64_t>(p, INT_MAX));
    return AllocText(Trimmed(word));
}

char *alltrim(const char *s)
{
    return AllocText(Trimmed(ShortString(s)));
}

int stringlength(const char *s)
{
    return static_cast<int>(std::min<std::size_t>(std::strlen(s), INT_MAX));
}

int substr(const char *needle, const char *text)
{
    const std::string_view n = ShortString(needle);
    const std::size_t i = n.empty() ? std::string_view::npos : ShortString(text).find(n);
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

char *copysubstr(const char *s, const int *from, const int *count)
{
    const std::string_view text = WholeText(s);
    const std::int64_t start = std::max<std::int64_t>(*from, 1);
    if (*count <= 0 || start > static_cast<std::int64_t>(text.size()))
        return AllocText({});
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(*count), CRLUDF_LONG_TEXT);
    return AllocText(Slice(text, static_cast<std::size_t>(start - 1), wanted));
}

char *replacestr_it(const char *s, const char *oldText, const char *newText)
{
    const std::string_view text = WholeText(s), from = WholeText(oldText), to = WholeText(newText);
    std::size_t length = 0;
    ReplaceAll(text, from, to, CRLUDF_LONG_TEXT, [&](std::string_view piece) { length += piece.size(); });
    auto *result = static_cast<char *>(ib_util_malloc(static_cast<long>(length + 1)));
    char *out = result;
    ReplaceAll(text, from, to, length, [&](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    });
    *out = '\0';
    return result;
}

char *blobaspchar(BLOBCALLBACK b)
{
    if (!b || !b->blob_handle || b->blob_total_length == 0)
        return nullptr;
    unsigned char buffer[CRLUDF_SHORT_TEXT] = {};
    const std::size_t wanted = static_cast<std::size_t>(
        std::clamp<ISC_LONG>(b->blob_total_length, 0, CRLUDF_SHORT_TEXT));
    std::size_t filled = 0;
    while (filled < wanted) {
        const auto room = static_cast<ISC_USHORT>(wanted - filled);
        ISC_USHORT delivered = 0;
        b->blob_get_segment(b->blob_handle, buffer + filled, room, &delivered);
        // A read that delivers nothing would repeat forever: the text ends there.
        if (delivered == 0)
            break;
        filled += std::min<std::size_t>(delivered, room);
    }
    // Trimmed first; as a C text it then ends at its first zero byte.
    const std::string_view text = Trimmed({reinterpret_cast<const char *>(buffer), filled});
    return AllocText(Slice(text, 0, text.find('\0')));
}

} // extern "C"
