// QString encoded to and decoded from the single-byte code pages, with substitutes when named, and
// code page names resolved.
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePageTables.h"
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vel {

namespace {

// Returns a reference into codepages::All itself, not a copy; ReverseOf depends on that to work
// out the table's index. A value with no table throws.
const codepages::Table &TableOf(CodePage cp)
{
    for (const auto &t : codepages::All)
        if (t.number == static_cast<int>(cp))
            return t;
    throw EInvalidArgument(QStringLiteral("Unknown code page %1").arg(static_cast<int>(cp)));
}

// Character -> byte, sorted by character, built once per code page.
class ReverseMap {
public:
    explicit ReverseMap(const codepages::Table &t)
    {
        for (int b = 0; b < 256; ++b)
            FPairs[b] = {t.chars[b], static_cast<unsigned char>(b)};
        // Pairs sort by character and then by byte, so if two bytes decode to the same character
        // the lower byte comes first.
        std::sort(FPairs.begin(), FPairs.end());
    }
    std::optional<unsigned char> Find(char16_t ch) const
    {
        if (ch == u'\uFFFD') // stands for an undefined byte; no byte stands for it
            return std::nullopt;
        // Byte 0 makes the probe the smallest possible pair for this character, so the search
        // lands on its first entry when there is one.
        auto it = std::lower_bound(FPairs.begin(), FPairs.end(), std::pair<char16_t, unsigned char>{ch, 0});
        if (it != FPairs.end() && it->first == ch)
            return it->second;
        return std::nullopt;
    }

private:
    std::array<std::pair<char16_t, unsigned char>, 256> FPairs;
};

const ReverseMap &ReverseOf(CodePage cp)
{
    // Built for all pages on the first call and kept; initialization of a local static is
    // thread-safe. The maps stand in the order of codepages::All.
    static const std::vector<ReverseMap> maps = [] {
        std::vector<ReverseMap> v;
        for (const auto &t : codepages::All)
            v.emplace_back(t);
        return v;
    }();
    const codepages::Table &t = TableOf(cp);
    // The table's position in codepages::All is also the position of its map.
    return maps[static_cast<size_t>(&t - codepages::All)];
}

// Length in UTF-16 units of the character at i (2 for a valid surrogate pair).
qsizetype CharLength(const QString &text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 2;
    return 1;
}

// A surrogate without its partner is returned as its own code unit, so an error can still report
// it.
char32_t CodePointAt(const QString &text, qsizetype i)
{
    if (CharLength(text, i) == 2)
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

// The message counts positions from 1, while the exception's Position keeps the 0-based index. For
// a euro sign at index 0 the text says U+20ac at position 1.
[[noreturn]] void ThrowUnmappable(const QString &text, qsizetype i, CodePage cp)
{
    const char32_t c = CodePointAt(text, i);
    throw ECodePageError(QStringLiteral("Character U+%1 at position %2 has no mapping in code page %3")
                             .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                             .arg(i + 1)
                             .arg(CodePageName(cp)),
                         i, c);
}

// Shared loop of both EncodeCodePage forms. `onUnmappable` gets the index of a character with no
// byte and either returns a replacement byte or throws, which drops the partial output.
template <typename OnUnmappable>
QByteArray Encode(const QString &text, CodePage cp, OnUnmappable onUnmappable)
{
    const ReverseMap &map = ReverseOf(cp);
    QByteArray out;
    // An upper bound: each character gives one byte, and a surrogate pair takes two units for its
    // one byte.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = CharLength(text, i);
        std::optional<unsigned char> b;
        // Pairs and lone surrogates leave `b` empty, since single-byte pages hold no such
        // characters.
        if (len == 1 && !text[i].isSurrogate())
            b = map.Find(text[i].unicode());
        if (b)
            out.append(static_cast<char>(*b));
        else
            out.append(onUnmappable(i));
        i += len;
    }
    return out;
}

} // namespace

QChar DecodeByte(unsigned char byte, CodePage cp)
{
    return QChar(TableOf(cp).chars[byte]);
}

QString DecodeCodePage(const char *bytes, qsizetype length, CodePage cp)
{
    const char16_t *chars = TableOf(cp).chars;
    // Left uninitialized because the loop writes each position.
    QString out(length, Qt::Uninitialized);
    QChar *dst = out.data();
    // The cast to unsigned matters where char is signed: byte 0xC0 must index entry 192, not -64.
    for (qsizetype i = 0; i < length; ++i)
        dst[i] = QChar(chars[static_cast<unsigned char>(bytes[i])]);
    return out;
}

QString DecodeCodePage(const QByteArray &bytes, CodePage cp)
{
    return DecodeCodePage(bytes.constData(), bytes.size(), cp);
}

QByteArray EncodeCodePage(const QString &text, CodePage cp)
{
    // The explicit char return type is needed because the body only throws; the lambda would
    // otherwise return void, which Encode cannot append.
    return Encode(text, cp, [&](qsizetype i) -> char { ThrowUnmappable(text, i, cp); });
}

QByteArray EncodeCodePage(const QString &text, CodePage cp, char substitute)
{
    return Encode(text, cp, [&](qsizetype) { return substitute; });
}

std::optional<unsigned char> EncodeChar(QChar ch, CodePage cp)
{
    if (ch.isSurrogate())
        return std::nullopt;
    return ReverseOf(cp).Find(ch.unicode());
}

qsizetype FirstUnmappable(const QString &text, CodePage cp)
{
    const ReverseMap &map = ReverseOf(cp);
    // A surrogate ends the search at once, so for a pair the index is that of its first unit.
    for (qsizetype i = 0; i < text.size(); i += CharLength(text, i))
        if (text[i].isSurrogate() || !map.Find(text[i].unicode()))
            return i;
    return -1;
}

bool CanEncode(const QString &text, CodePage cp)
{
    return FirstUnmappable(text, cp) < 0;
}

namespace {

struct NamedPage {
    const char *name;
    CodePage cp;
};

// Names beyond the numeric forms: the database's character sets and ISO names.
constexpr NamedPage kNames[] = {
    {"WIN1250", CodePage::Windows1250}, {"WIN1251", CodePage::Windows1251},
    {"WIN1252", CodePage::Windows1252}, {"WIN1253", CodePage::Windows1253},
    {"WIN1254", CodePage::Windows1254}, {"DOS437", CodePage::CP437},
    {"DOS850", CodePage::CP850},        {"DOS852", CodePage::CP852},
    {"DOS857", CodePage::CP857},        {"DOS860", CodePage::CP860},
    {"DOS861", CodePage::CP861},        {"DOS863", CodePage::CP863},
    {"DOS865", CodePage::CP865},        {"DOS866", CodePage::CP866},
    {"ISO8859_1", CodePage::ISO8859_1}, {"ISO-8859-1", CodePage::ISO8859_1},
    {"LATIN1", CodePage::ISO8859_1},    {"ISO8859_2", CodePage::ISO8859_2},
    {"ISO-8859-2", CodePage::ISO8859_2}, {"LATIN2", CodePage::ISO8859_2},
    {"IBM866", CodePage::CP866},
};

// Accepts a number only if it has a table, so the cast yields a page that TableOf finds.
std::optional<CodePage> FromNumber(int n)
{
    for (const auto &t : codepages::All)
        if (t.number == n)
            return static_cast<CodePage>(n);
    return std::nullopt;
}

} // namespace

// Tries the fixed names first and then the numeric forms. " cp1251 " becomes "CP1251", matches no
// fixed name, loses its prefix and resolves through 1251.
std::optional<CodePage> CodePageFromName(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    for (const auto &p : kNames)
        if (n == QLatin1String(p.name))
            return p.cp;
    QString digits = n;
    for (const char *prefix : {"WINDOWS-", "CP"})
        if (digits.startsWith(QLatin1String(prefix))) {
            digits = digits.mid(qsizetype(qstrlen(prefix)));
            // At most one prefix is removed: "windows-cp1251" leaves "CP1251", which is not a
            // number, and gives nullopt.
            break;
        }
    bool ok = false;
    const int number = digits.toInt(&ok);
    // toInt also accepts a sign or leading blanks, so the first character must be a digit:
    // "cp+1251" is refused.
    return ok && !digits.isEmpty() && digits[0].isDigit() ? FromNumber(number) : std::nullopt;
}

QString CodePageName(CodePage cp)
{
    const int n = static_cast<int>(cp);
    // The ISO pages come first because their numbers would otherwise print as "cp28591" and
    // "cp28592", which are not their usual names.
    if (cp == CodePage::ISO8859_1)
        return QStringLiteral("iso-8859-1");
    if (cp == CodePage::ISO8859_2)
        return QStringLiteral("iso-8859-2");
    if (n >= 1250 && n <= 1258)
        return QStringLiteral("windows-%1").arg(n);
    return QStringLiteral("cp%1").arg(n);
}

} // namespace vel
