// TStringsParser: the tokenizer over a list of lines, one line at a time.
#include "engine/parsers/StringsParser.h"
#include "platform/rtl/TextAppend.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

VEL_PUBLISHED(TStringsParser) {}

void TStringsParser::SetStrings(const TStrings *list)
{
    if (list == FStrings)
        return;
    FStrings = list;
    ResetParser();
}

void TStringsParser::ResetParser()
{
    LinePos = 0;
    UpdateLinePtr();
    FParserState = psNormal;
    FToken = tokNone;
}

void TStringsParser::ValidateStrings() const
{
    if (!FStrings)
        throw Exception(SErrStringsNotSet);
}

QString TStringsParser::LineText(qint32 n) const
{
    return FStrings && n >= 0 && n < FStrings->Count() ? FStrings->Get(n) : QString();
}

void TStringsParser::UpdateLinePtr()
{
    FLineCopy = LineText(LinePos);
    PlaceAt(TerminatedText(FLineCopy));
}

void TStringsParser::SetLinePos(qint32 n)
{
    // Keeps the place inside an unchanged line; one edited in the list is loaded again even for
    // the same n.
    if (n == LinePos && FLineCopy == LineText(n))
        return;
    LinePos = n;
    UpdateLinePtr();
}

void TStringsParser::TokenDataToState(const TTokenData &record)
{
    TCustomDCParser::TokenDataToState(record);
    // The line may have been shortened since the state was saved.
    const char16_t *end = FLinePtr + FLineCopy.size();
    if (FSourcePtr > end)
        FSourcePtr = end;
    if (FTokenPtr > end)
        FTokenPtr = end;
}

qint32 TStringsParser::NextToken()
{
    ValidateStrings();
    for (;;) {
        const qint32 k = SimpleNextToken();
        if (k != tokEOF)
            return k;
        if (LinePos >= FStrings->Count())
            return tokEOF;
        // LinePos may reach Count(), where LineText gives an empty line, so the last line gets its
        // tokEOL before tokEOF.
        ++LinePos;
        UpdateLinePtr();
        if (EOLIsSignificant && FParserState == psNormal) {
            FToken = tokEOL;
            return tokEOL;
        }
    }
}

} // namespace vel
