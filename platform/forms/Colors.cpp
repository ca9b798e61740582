// Colours as the class library numbers them, to and from QColor and their names.
#include "platform/forms/Colors.h"
#include <QHash>
#include <QList>
#include <QPalette>
#include <QWidget>
#include <array>
#include <iterator>

namespace vel {
namespace {

constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    // Aliases last, so a number prints with its main name.
    {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
    {clBtnHighlight, "cl3DHighlight"}, {clBtnShadow, "cl3DShadow"}, {clBtnHighlight, "clBtnHilight"},
};

// The classic palette behind the system colours.
constexpr std::array<quint32, 25> SystemPalette{
    0xC8C8C8, 0x000000, 0x000080, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x808080, 0x808080,
    0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000, 0xFFFFE1};

} // namespace

QColor ColorToQColor(TColor color)
{
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        color = clBtnFace;
    if (color & clSystemColor) {
        const int index = color & 0xFF;
        const quint32 rgb = index < int(SystemPalette.size()) ? SystemPalette[index] : 0;
        return QColor::fromRgb(QRgb(rgb));
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

const QBrush &SolidBrush(TColor color)
{
    // One brush for each colour, shared by the palettes of every control in it: a form of
    // thousands of controls holds a few brushes, not one for each role of each widget.
    static QHash<TColor, QBrush> brushes;
    if (brushes.size() > 256)
        brushes.clear();
    auto found = brushes.find(color);
    if (found == brushes.end())
        found = brushes.insert(color, QBrush(ColorToQColor(color)));
    return *found;
}

namespace {

// One of the last few values set (the latest first), set in full: a value Qt takes as it is
// and shares, rather than a copy for each widget with the rest filled in from its parent.
template <class T, class Mask> const T &RecentlySetInFull(QList<T> &recent, const T &value, Mask fullMask)
{
    qsizetype at = 0;
    while (at < recent.size() && !(recent[at] == value))
        ++at;
    if (at == recent.size()) {
        if (recent.size() >= 16)
            recent.removeLast();
        T full = value;
        full.setResolveMask(fullMask);
        recent.prepend(full);
        at = 0;
    }
    return recent[at];
}

} // namespace

void SetSharedPalette(QWidget *widget, const QPalette &palette)
{
    static QList<QPalette> palettes;
    widget->setPalette(RecentlySetInFull(palettes, palette, ~QPalette::ResolveMask(0)));
}

void SetSharedFont(QWidget *widget, const QFont &font)
{
    static QList<QFont> fonts;
    widget->setFont(RecentlySetInFull(fonts, font, uint(QFont::AllPropertiesResolved)));
}

TColor QColorToColor(const QColor &color)
{
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QList<TColorName> ColorNameList()
{
    return QList<TColorName>(std::begin(ColorNames), std::end(ColorNames));
}

std::optional<TColor> IdentToColor(const QString &ident)
{
    for (const TColorName &c : ColorNames)
        if (ident.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            return c.Color;
    return std::nullopt;
}

std::optional<QString> ColorToIdent(TColor color)
{
    for (const TColorName &c : ColorNames)
        if (c.Color == color)
            return QString::fromLatin1(c.Name);
    return std::nullopt;
}

} // namespace vel
