// The landing zone and drop rectangle of a window dragged over a panel or a tool window.
#include "ide/desktop/DockZones.h"

namespace vel {

TDockZone PanelDockZone(QSize Client, QPoint Point, bool CentreTabs)
{
    const int w = Client.width(), h = Client.height();
    const int x = Point.x(), y = Point.y();
    // Integer division leaves the remainder to the right and bottom strips: at width 103, w5 is
    // 20, so the right strip runs from 80 to 102. Below five pixels w5 is 0 and the right zone
    // takes the whole width.
    const int w5 = w / 5, h5 = h / 5;
    const auto in = [](int v, int from, int to) { return v >= from && v < to; };
    const auto rect = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    if (in(x, 0, w5) && in(y, 0, h))
        return {alLeft, rect(0, 0, w / 2, h)};
    if (in(x, w5, 4 * w5) && in(y, 0, h5))
        return {alTop, rect(0, 0, w, h / 2)};
    if (in(x, 4 * w5, w) && in(y, 0, h))
        return {alRight, rect(w / 2, 0, w, h)};
    if (in(x, w5, 4 * w5) && in(y, 4 * h5, h))
        return {alBottom, rect(0, h / 2, w, h)};
    // The rectangle is filled in even when the answer is alNone, so callers must test Align, not
    // Rect.
    if (in(x, w5, 4 * w5) && in(y, h5, 4 * h5))
        return {CentreTabs ? alClient : alNone, rect(w5, h5, 4 * w5, 4 * h5)};
    return {};
}

TDockZone ControlDockZone(QSize Client)
{
    return {alClient, QRect(QPoint(0, 0), Client)};
}

} // namespace vel
