// The editor memos' marks: gutter images, line styles as markers, and the bookmarks.
#include "ide/editor/KRIdeRes.h"
#include <Qsci/qsciscintilla.h>
#include <QPainter>
#include <QPixmap>

namespace vel {

namespace {

// The order is fixed: IdeMark uses the mark's number as the index, so each row has to stand at the
// place of its enum value.
const TIdeMarkDef Marks[] = {
    {imCurrentLine, mkGutterImage, "Current line", {}, QColor(0x00, 0x80, 0x00)},
    {imDisabledBreakPoint, mkGutterImage, "Disabled BreakPoint", {}, QColor(0x80, 0x80, 0x80)},
    {imBreakPoint, mkGutterImage, "BreakPoint", {}, QColor(0xD0, 0x00, 0x00)},
    // The pack's own breakpoint line: white on red.
    {lsBreakPoint, mkLineStyle, "BreakPoint", QColor(Qt::white), QColor(0xC0, 0x00, 0x00)},
    {lsDisabledBreakPoint, mkLineStyle, "Disabled BreakPoint", ColorFromBGR(0x0000FF), ColorFromBGR(0x00FF00)},
    {lsCurrentLine, mkLineStyle, "Current line", QColor(Qt::black), ColorFromBGR(0x00FFFF)},
    {lsReturnPoint, mkLineStyle, "Return point", ColorFromBGR(0xFFFFFF), ColorFromBGR(0xFF0000)},
    // The pack's own error line: white on maroon.
    {lsErrorLine, mkLineStyle, "Error line", QColor(Qt::white), QColor(0x80, 0x00, 0x00)},
};

QPixmap BookmarkImage(int Number)
{
    QPixmap image(14, 14);
    // A new pixmap has undefined contents; without the fill the corners outside the rounded square
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(QColor(0x20, 0x60, 0xC0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 12, 12, 2, 2);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    // The remainder turns bookmark 10 into "0", while 1 to 5 keep their digit.
    p.drawText(QRect(1, 1, 12, 12), Qt::AlignCenter, QString::number(Number % 10));
    return image;
}

} // namespace

QColor ColorFromBGR(quint32 Value)
{
    // Red sits in the lowest byte, so 0x00FFFF is yellow and 0xFF0000 is blue.
    return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF);
}

// There is no range check: only the numbers 0 to 7 have a row, so lsNone and the bookmark markers
// must not be passed.
const TIdeMarkDef &IdeMark(TIdeMark Mark)
{
    return Marks[int(Mark)];
}

// Some names stand for both a gutter image and a line style. The search takes the first row, so
// "BreakPoint" gives imBreakPoint, not lsBreakPoint.
TIdeMark IdeMarkByName(const QString &Name)
{
    for (const TIdeMarkDef &m : Marks)
        if (Name == QLatin1String(m.Name))
            return m.Mark;
    return lsNone;
}

// Bookmark 10 is marker 8 and bookmark 3 is marker 11. Callers test for -1 before they use the
// number as a marker.
int BookmarkMarker(int Bookmark)
{
    if (Bookmark == 10)
        return BookmarkMarkerBase;
    if (Bookmark >= 1 && Bookmark <= 5)
        return BookmarkMarkerBase + Bookmark;
    return -1;
}

void AddMarks(QsciScintilla *Memo)
{
    Memo->markerDefine(QsciScintilla::RightArrow, imCurrentLine);
    Memo->markerDefine(QsciScintilla::Circle, imDisabledBreakPoint);
    Memo->markerDefine(QsciScintilla::Circle, imBreakPoint);
    for (const TIdeMarkDef &m : Marks) {
        if (m.Kind == mkGutterImage) {
            Memo->setMarkerBackgroundColor(m.Background, m.Mark);
            Memo->setMarkerForegroundColor(m.Background.darker(), m.Mark);
            continue;
        }
        Memo->markerDefine(QsciScintilla::Background, m.Mark);
        Memo->setMarkerBackgroundColor(m.Background, m.Mark);
        // The error line, marker 7, gets indicator 8 + 7 - 3 = 12. RefreshLineStyles in the editor
        // uses the same sum, so both must change together.
        const int indicator = StyleIndicatorBase + m.Mark - lsBreakPoint;
        Memo->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator, QsciScintillaBase::INDIC_TEXTFORE);
        Memo->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator, m.Font);
    }
    // The disabled image is a hollow circle.
    Memo->setMarkerBackgroundColor(QColor(Qt::white), imDisabledBreakPoint);
    // This has to follow the loop, which has just given the image its solid colours.
    Memo->setMarkerForegroundColor(IdeMark(imDisabledBreakPoint).Background, imDisabledBreakPoint);
    for (int n : {10, 1, 2, 3, 4, 5})
        Memo->markerDefine(BookmarkImage(n), BookmarkMarker(n));
}

} // namespace vel
