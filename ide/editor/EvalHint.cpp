// The expression an evaluation tooltip shows for a point of a line: the word there and the members
// before it.
#include "ide/editor/EvalHint.h"

namespace vel {

namespace {

template <typename IsWordChar> QString WordAround(const QString &Line, int Column, IsWordChar IsWord)
{
    if (Column < 0 || Column > Line.size())
        return {};
    int start = Column, end = Column;
    while (start > 0 && IsWord(Line[start - 1]))
        --start;
    while (end < Line.size() && IsWord(Line[end]))
        ++end;
    return Line.mid(start, end - start);
}

} // namespace

QString WordAt(const QString &Line, int Column)
{
    return WordAround(Line, Column, [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

QString DottedWordAt(const QString &Line, int Column)
{
    return WordAround(Line, Column, [](QChar c) {
        return !c.isSpace() && !SDottedDelimiters.contains(c);
    });
}

QString HintExpressionAt(const QString &Line, int Column)
{
    const QString word = WordAt(Line, Column);
    if (word.isEmpty())
        return {};
    const QString dotted = DottedWordAt(Line, Column);
    if (dotted == word)
        return word;
    // The part of the dotted word up to the hovered word: the member and what it is of.
    int start = Column;
    while (start > 0 && (Line[start - 1].isLetterOrNumber() || Line[start - 1] == QLatin1Char('_')))
        --start;
    int dottedStart = start;
    while (dottedStart > 0 && !Line[dottedStart - 1].isSpace() &&
           !SDottedDelimiters.contains(Line[dottedStart - 1]))
        --dottedStart;
    return Line.mid(dottedStart, start - dottedStart) + word;
}

} // namespace vel
