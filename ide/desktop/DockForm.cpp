// TDockableForm: a tool window that floats, docks in a panel or a tab host, and takes other tool
// windows dropped on it.
#include "ide/desktop/DockForm.h"
#include <QFontMetrics>
#include "ide/desktop/SiteFrm.h"
#include "ide/desktop/TabHost.h"
#include <QCloseEvent>
#include <QScopedValueRollback>

namespace vel {

// Raises the content's minimum size to 32 average characters by 6 text lines, and keeps any larger
// minimum it already has. With a character width of 7 and a line height of 16 the floor is 224 x
// 96, so a minimum of 300 x 50 becomes 300 x 96. A null Content skips this and just clears the
// widget.
void TDockableForm::SetContent(QWidget *Content)
{
    if (Content) {
        const QFontMetrics fm(Content->font());
        Content->setMinimumSize(Content->minimumSize().expandedTo(QSize(32 * fm.averageCharWidth(), 6 * fm.height())));
    }
    setWidget(Content);
}

namespace {

QList<TDockableForm *> &FormList()
{
    static QList<TDockableForm *> forms;
    return forms;
}

} // namespace

TDockableForm::TDockableForm(const QString &Name, const QString &Caption, QWidget *Parent)
    : QDockWidget(Caption, Parent)
{
    setObjectName(Name);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::BottomDockWidgetArea);
    FUndockedSize = size();
    connect(this, &QDockWidget::topLevelChanged, this, &TDockableForm::QtTopLevelChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &TDockableForm::QtLocationChanged);
    FormList() << this;
}

TDockableForm::~TDockableForm()
{
    FormList().removeOne(this);
}

const QList<TDockableForm *> &TDockableForm::Forms()
{
    return FormList();
}

// The parent alone does not tell: a dock widget floated by Qt keeps its main window as parent, so
// a window that floats or sits on a page must answer null here.
TDockSiteForm *TDockableForm::DockSiteForm() const
{
    auto *site = qobject_cast<TDockSiteForm *>(parentWidget());
    return site && !FHost && !isWindow() ? site : nullptr;
}

TDockPanel *TDockableForm::DockPanel() const
{
    TDockSiteForm *site = DockSiteForm();
    return site ? site->PanelHolding(this) : nullptr;
}

// Works in panel coordinates and returns a global rectangle. Outside a panel the zone comes from
// this window's size alone, wherever the point is.
TDockZone TDockableForm::ZoneOver(QPoint GlobalPoint) const
{
    if (TDockPanel *panel = DockPanel()) {
        TDockSiteForm *site = panel->Site();
        const QRect bounds = panel->Bounds();
        const QPoint origin = site->mapToGlobal(bounds.topLeft());
        TDockZone zone = PanelDockZone(bounds.size(), GlobalPoint - origin,
                                       panel->IsBottom() && panel->DockClientCount() < 3);
        zone.Rect.translate(origin);
        return zone;
    }
    TDockZone zone = ControlDockZone(size());
    zone.Rect.translate(mapToGlobal(QPoint(0, 0)));
    return zone;
}

bool TDockableForm::DockOver(QWidget *Source, QPoint GlobalPoint, QRect &Drop) const
{
    if (!qobject_cast<TDockableForm *>(Source))
        return false;
    const TDockZone zone = ZoneOver(GlobalPoint);
    // With no zone Drop keeps the caller's rectangle, yet the source is still accepted.
    if (zone.Align != alNone)
        Drop = zone.Rect;
    return true;
}

void TDockableForm::DockDrop(TDockableForm *Dropped, QPoint GlobalPoint)
{
    if (!Dropped || Dropped == this)
        return;
    const TDockZone zone = ZoneOver(GlobalPoint);
    TDockPanel *panel = DockPanel();
    if (!panel) {
        // Floating or on a page: both go onto a new host with this window's bounds.
        const QRect bounds(mapToGlobal(QPoint(0, 0)), size());
        auto *host = new TTabDockHost;
        host->FloatAt(bounds);
        host->DockOnPage(this);
        host->DockOnPage(Dropped);
        host->UpdateHostCaption();
        host->show();
        return;
    }
    TDockSiteForm *site = panel->Site();
    // A centre drop on a bottom panel holding one or two windows makes a tab host of the panel's
    // height; with three it goes on to DockInto. The height and site are read first, because
    // DockPanel() answers null once this window has a host.
    if (panel->IsBottom() && zone.Align == alClient && panel->DockClientCount() < 3) {
        const int height = panel->Bounds().height();
        auto *host = new TTabDockHost;
        host->DockOnPage(this);
        host->DockOnPage(Dropped);
        site->EmbedTabHost(host, height);
        return;
    }
    site->DockInto(panel, Dropped, zone.Align, this);
}

void TDockableForm::SetPageHost(TTabDockHost *Host)
{
    FHost = Host;
    if (Host) {
        // The empty title bar is made once and reused; setting a null one brings Qt's own back.
        if (!FNoTitle)
            FNoTitle = new QWidget(this);
        setTitleBarWidget(FNoTitle);
    } else {
        setTitleBarWidget(nullptr);
    }
}

// False only when the tab host refuses to let its page go. FMoving keeps the Qt slots from
// treating this as a user's drag.
bool TDockableForm::Detach(QWidget *Target)
{
    QScopedValueRollback<bool> moving(FMoving, true);
    if (FHost)
        return FHost->UndockPage(this, Target);
    if (TDockPanel *panel = DockPanel()) {
        TDockSiteForm *site = panel->Site();
        site->PanelUndock(panel, this);
        site->removeDockWidget(this);
    }
    return true;
}

void TDockableForm::FloatAt(const QRect &Bounds)
{
    if (!Detach(nullptr))
        return;
    {
        // Detach's guard ended with its return, so floating needs its own.
        QScopedValueRollback<bool> moving(FMoving, true);
        if (!isWindow()) {
            setParent(nullptr);
            setFloating(true);
        }
    }
    setGeometry(Bounds);
    FUndockedSize = Bounds.size();
    // Needed because removeDockWidget hides the window.
    show();
}

// Closing only hides: the object lives on and stays in Forms().
void TDockableForm::closeEvent(QCloseEvent *Event)
{
    if (TDockPanel *panel = DockPanel())
        panel->Site()->PanelUndock(panel, this);
    Event->accept();
    hide();
}

// Drags of Qt's own: a window that leaves a panel closes it when it was the last; one that
// lands where it may not is floated again.
void TDockableForm::QtTopLevelChanged(bool Floating)
{
    if (FMoving)
        return;
    if (Floating) {
        // FLastSite and FLastArea name the panel just left. It closes only if no visible window
        // remains and it is still open.
        if (FLastSite)
            if (TDockPanel *panel = FLastSite->PanelOf(FLastArea))
                if (panel->VisibleDockClientCount() == 0 && panel->Size() != 0)
                    FLastSite->ShowDockPanel(panel, false);
        FLastSite = nullptr;
        FUndockedSize = size();
    }
}

void TDockableForm::QtLocationChanged(Qt::DockWidgetArea Area)
{
    auto *site = qobject_cast<TDockSiteForm *>(parentWidget());
    // Recorded even while FMoving is set, so a later drag out of a panel docked into by code still
    // finds that panel.
    FLastSite = site;
    FLastArea = Area;
    if (FMoving || !site || isWindow())
        return;
    TDockPanel *panel = site->PanelOf(Area);
    if (!panel || !panel->DockSite()) {
        // This re-enters QtTopLevelChanged, which clears FLastSite again.
        setFloating(true);
        return;
    }
    site->PanelDockDrop(panel);
}

} // namespace vel
