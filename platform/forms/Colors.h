#pragma once
// Colours as the class library numbers them: $00BBGGRR, or a system colour
// ($80000000 + index) that resolves through the current palette.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class QPalette;
class QWidget;

namespace vel {

using TColor = qint32;

constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour on screen; system colours take the classic palette.
QColor ColorToQColor(TColor color);
// The solid brush of a colour, one shared brush for each colour the palettes use.
const QBrush &SolidBrush(TColor color);
// Sets the widget's palette to one shared by every widget of the same colours. Set in full
// (no role left to take from the parent), Qt keeps it as it is rather than a copy for each
// widget with the other roles filled in: a form of thousands of controls holds a few.
void SetSharedPalette(QWidget *widget, const QPalette &palette);
// The same for a widget's font: a form's controls share the few fonts they use.
void SetSharedFont(QWidget *widget, const QFont &font);
TColor QColorToColor(const QColor &color);
// "clBtnFace" and friends, as streams and the object inspector name them.
std::optional<TColor> IdentToColor(const QString &ident);
std::optional<QString> ColorToIdent(TColor color);

} // namespace vel

namespace vel {
// Every named colour with its main name, then the aliases.
struct TColorName {
    TColor Color;
    const char *Name;
};
QList<TColorName> ColorNameList();
} // namespace vel
