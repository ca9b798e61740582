#pragma once
// TAxScriptParser: the map between character positions of a script and its lines, as a
// running document counts them (each line break one or two characters).
#include <QList>
#include <QStringList>

namespace vel::ide {

class TAxScriptParser {
public:
    // Builds the line ends of Lines; CrLf: two-character line breaks.
    void SetText(const QStringList &Lines, bool CrLf);
    // Splits Text at its line breaks (CR LF when it has any, else LF) and builds from it.
    void SetDocumentText(const QString &Text);

    int LineCount() const { return int(FLineEnds.size()); }
    int BreakLength() const { return FBreakLength; }
    // Entry i: the position of the last character of line i's break.
    const QList<int> &LineEnds() const { return FLineEnds; }
    // -1 beyond the end.
    int LineOfPosition(int Position) const;
    // -1 out of range.
    int PositionOfLine(int Line) const;
    // Characters of the line with its break; -1 out of range.
    int LineLength(int Line) const;
    void PositionToColumnLine(int Position, int &Column, int &Line) const;

private:
    QList<int> FLineEnds;
    QList<int> FLengths;
    int FBreakLength = 2;
};

} // namespace vel::ide
