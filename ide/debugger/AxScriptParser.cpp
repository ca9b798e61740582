// TAxScriptParser: character positions of a running document mapped to its lines and back.
#include "ide/debugger/AxScriptParser.h"

namespace vel::ide {

// Keeps a running end that starts at -1, so the first character has position 0. With CR LF, the
// lines "ab" and "c" give the ends 3 and 6; the last line is counted with a break too.
void TAxScriptParser::SetText(const QStringList &Lines, bool CrLf)
{
    FBreakLength = CrLf ? 2 : 1;
    FLineEnds.clear();
    FLengths.clear();
    int end = -1;
    for (const QString &line : Lines) {
        end += int(line.size()) + FBreakLength;
        FLineEnds.append(end);
        FLengths.append(int(line.size()));
    }
}

void TAxScriptParser::SetDocumentText(const QString &Text)
{
    const bool crlf = Text.contains(QLatin1String("\r\n"));
    SetText(Text.split(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")), crlf);
}

int TAxScriptParser::LineOfPosition(int Position) const
{
    for (int i = 0; i < FLineEnds.size(); ++i)
        if (FLineEnds[i] >= Position)
            return i;
    return -1;
}

int TAxScriptParser::PositionOfLine(int Line) const
{
    if (Line < 0 || Line >= FLineEnds.size())
        return -1;
    return Line == 0 ? 0 : FLineEnds[Line - 1] + 1;
}

int TAxScriptParser::LineLength(int Line) const
{
    if (Line < 0 || Line >= FLengths.size())
        return -1;
    return FLengths[Line] + FBreakLength;
}

void TAxScriptParser::PositionToColumnLine(int Position, int &Column, int &Line) const
{
    Line = LineOfPosition(Position);
    Column = Line <= 0 ? Position : Position - (PositionOfLine(Line - 1) + LineLength(Line - 1));
}

} // namespace vel::ide
