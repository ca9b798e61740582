#pragma once
// TDockableForm: the base of every tool window. It floats, sits in a panel of a dock site,
// or on a page of a tab host, and is itself a place other tool windows may be dropped on.
#include "ide/desktop/DockZones.h"
#include "ide/desktop/TabHost.h"
#include <QDockWidget>
#include <QPointer>

namespace vel {

class TDockPanel;
class TDockSiteForm;

class TDockableForm : public QDockWidget {
    Q_OBJECT

public:
    TDockableForm(const QString &Name, const QString &Caption, QWidget *Parent = nullptr);
    ~TDockableForm() override;

    // The content is never made smaller than a few rows of a few words: a window restored or
    // dragged below that would show nothing readable.
    void SetContent(QWidget *Content);

    // Where the window is: the site and panel it is docked in, the tab host of its page,
    // or neither (it floats).
    TDockSiteForm *DockSiteForm() const;
    TDockPanel *DockPanel() const;
    TTabDockHost *TabHost() const { return FHost; }
    bool Floats() const { return !FHost && !DockPanel(); }

    // The zone of a point (screen coordinates) over this window: the zones of its panel when
    // it is docked in one, else the tabbed drop over the whole window; the rectangle is in
    // screen coordinates.
    TDockZone ZoneOver(QPoint GlobalPoint) const;
    // Dock over this window: only a tool window is taken; Drop is left alone for no zone.
    bool DockOver(QWidget *Source, QPoint GlobalPoint, QRect &Drop) const;
    // Dropped dropped onto this window at the point: a new tab host, a tab host embedded in
    // the bottom panel, or a place in this window's panel.
    void DockDrop(TDockableForm *Dropped, QPoint GlobalPoint);

    // Floats at Bounds (screen coordinates), leaving its panel or tab host.
    void FloatAt(const QRect &Bounds);
    // Leaves its tab host page or its panel for Target (the undock rules of both); false
    // when the tab host refuses.
    bool Detach(QWidget *Target);
    // The size it has when it floats.
    QSize UndockedSize() const { return FUndockedSize; }

    // Every tool window alive, in creation order.
    static const QList<TDockableForm *> &Forms();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    friend class TTabDockHost;
    friend class TDockSiteForm;
    void SetPageHost(TTabDockHost *Host);
    void QtTopLevelChanged(bool Floating);
    void QtLocationChanged(Qt::DockWidgetArea Area);

    QPointer<TTabDockHost> FHost;
    QPointer<TDockSiteForm> FLastSite;
    Qt::DockWidgetArea FLastArea = Qt::NoDockWidgetArea;
    QSize FUndockedSize;
    QWidget *FNoTitle = nullptr;
    bool FMoving = false;
};

} // namespace vel
