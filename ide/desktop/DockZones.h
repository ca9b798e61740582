#pragma once
// Where a window dragged over a panel or a tool window would land: the zone of the point
// and the drop rectangle shown for it.
#include "platform/forms/Controls.h"
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vel {

// The alignment a drop gives the dropped window (the class library's TAlign); alClient is
// the tabbed drop.
using TDockAlign = TAlign;

struct TDockZone {
    TDockAlign Align = alNone;
    QRect Rect;  // in the client coordinates of the panel or control
    bool operator==(const TDockZone &) const = default;
};

// The zone of Point over a panel of the given client size, first match of left, top,
// right, bottom, centre (left and top edges inside). The centre takes a tabbed drop only
// when CentreTabs (a bottom-aligned panel holding fewer than three windows).
TDockZone PanelDockZone(QSize Client, QPoint Point, bool CentreTabs);
// Over a control that is not a panel: the tabbed drop over its whole client area.
TDockZone ControlDockZone(QSize Client);

} // namespace vel
