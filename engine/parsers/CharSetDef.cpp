// The character-set literal reader and TDCIDStringConvert, the numbering of strings and
// identifiers.
#include "engine/parsers/ModuleParser.h"
#include "engine/parsers/SourceUtils.h"

namespace vel {

namespace {

const QString SInvalidCharset = QStringLiteral("Invalid charset definition");

// An empty literal counts as character 0.
unsigned FirstChar(const QString &s) { return s.isEmpty() ? 0 : s[0].unicode(); }

} // namespace

// Reads strings and ranges separated by commas. 'abc','0'..'9' gives a, b, c and the ten digits;
// empty text gives an empty set.
TCharSet ParseCharSetDef(const QString &text)
{
    TCharSet result;
    TModuleParser p;
    p.SetLinePtr(text);
    while (p.NextValidToken() != tokEOF) {
        if (p.Token() != tokString)
            p.Error(SInvalidCharset);
        const QString from = p.TokenString();
        result.Include(from);
        p.NextValidToken();
        if (p.Token() != tokWhiteChar)
            break;
        if (p.IsTokenChar(u','))
            continue;
        if (!p.IsTokenChar(u'.'))
            break;
        p.CheckNextChar(u'.');
        if (p.NextValidToken() != tokString)
            p.Error(SInvalidCharset);
        // The start is already included, so the range begins one later: 'a'..'c' adds 98 to 99.
        // For 'z'..'a' the bounds are 123 and 97, and only z stays. A start of 0xFFFF gives 65536,
        // which exceeds any end, so the cast never truncates.
        const unsigned first = FirstChar(from) + 1;
        const unsigned last = FirstChar(p.TokenString());
        if (last >= first)
            result.IncludeRange(char16_t(first), char16_t(last));
        if (p.NextValidToken() != tokEOF)
            p.CheckChar(u',');
    }
    return result;
}

TDCIDStringConvert::TDCIDStringConvert()
{
    FTexts << QString();
    // The empty string owns number 0, so the first new text gets 1.
    FIndex.Add(QString(), 0);
}

qint32 TDCIDStringConvert::StringToID(const QString &text)
{
    int i;
    if (FIndex.Find(text, i))
        return FIndex.Data(i);
    FTexts << text;
    // A number is the text's position in FTexts, so entries must never be removed or reordered.
    const qint32 id = qint32(FTexts.size() - 1);
    FIndex.Add(text, id);
    return id;
}

QString TDCIDStringConvert::IDToString(qint32 id) const
{
    if (id < 0 || id >= FTexts.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(id));
    return FTexts[id];
}

} // namespace vel
