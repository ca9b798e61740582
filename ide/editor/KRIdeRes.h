#pragma once
// The marks of the editor memos: three gutter images and five line styles, each a marker
// of the memo (a line style is a background marker with the text colour of the line drawn
// by an indicator), and the six bookmarks.
#include <QColor>
#include <QString>

class QsciScintilla;

namespace vel {

enum TMarkKind { mkGutterImage, mkLineStyle };

// Marker numbers of the memo; the line styles use the indicators from StyleIndicatorBase.
enum TIdeMark : int {
    imCurrentLine = 0,        // gutter image "Current line"
    imDisabledBreakPoint = 1, // gutter image "Disabled BreakPoint"
    imBreakPoint = 2,         // gutter image "BreakPoint"
    lsBreakPoint = 3,         // line style "BreakPoint"
    lsDisabledBreakPoint = 4, // line style "Disabled BreakPoint"
    lsCurrentLine = 5,        // line style "Current line"
    lsReturnPoint = 6,        // line style "Return point"
    lsErrorLine = 7,          // line style "Error line"
    BookmarkMarkerBase = 8,   // bookmarks 10, 1 .. 5 are markers 8 .. 13
    lsNone = -1,
};
inline constexpr int StyleIndicatorBase = 8;  // indicator of line style s: base + s - lsBreakPoint

struct TIdeMarkDef {
    TIdeMark Mark;
    TMarkKind Kind;
    const char *Name;
    QColor Font;        // line styles: text colour
    QColor Background;  // line styles: line colour; gutter images: the image's colour
};

// The eight marks by marker number.
const TIdeMarkDef &IdeMark(TIdeMark Mark);
// The marker number of a mark by name, lsNone when no mark has that name.
TIdeMark IdeMarkByName(const QString &Name);
// A colour given as the platform's BGR value ($00BBGGRR).
QColor ColorFromBGR(quint32 Value);

// Defines the marks and bookmarks on a memo (defining them again changes nothing).
void AddMarks(QsciScintilla *Memo);
// Marker number of bookmark n (10 and 1 .. 5), -1 for another number.
int BookmarkMarker(int Bookmark);

} // namespace vel
