// TDockSiteForm: a big window whose left and bottom panels take docked tool windows, and what may
// land there.
#include "ide/desktop/SiteFrm.h"
#include "ide/desktop/DockForm.h"
#include "ide/desktop/IdeRegistry.h"
#include "ide/desktop/TabHost.h"
#include "ide/desktop/WinPos.h"
#include <QDockWidget>
#include <QEvent>
#include <QScreen>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStatusBar>

namespace vel {

namespace {

QList<TDockSiteForm *> &SiteList()
{
    // A local static is built on first use, so the list is ready however early a site is created.
    static QList<TDockSiteForm *> sites;
    return sites;
}

// Docked windows grow the panel by as much as 20 pixels before a drag counts as leaving.
constexpr int UndockMargin = 20;

} // namespace

// ---------------------------------------------------------------- TDockPanel

TDockPanel::TDockPanel(TDockSiteForm *Site, Qt::DockWidgetArea Area, QString Name)
    : FSite(Site), FArea(Area), FName(std::move(Name))
{
}

void TDockPanel::SetSize(int Value)
{
    // Negative sizes become 0, which the rest of the class reads as "closed".
    FSize = qMax(0, Value);
}

QList<QDockWidget *> TDockPanel::DockClients() const
{
    QList<QDockWidget *> out;
    // Only direct children count, so a tool window on a page of a tab host is not a client of the
    // panel; its host is. Hidden windows stay in the list as long as they are docked in this area.
    for (QDockWidget *w : FSite->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isFloating() && !w->isWindow() && FSite->dockWidgetArea(w) == FArea)
            out << w;
    return out;
}

int TDockPanel::VisibleDockClientCount() const
{
    int n = 0;
    // isHidden is false for a window that merely waits for its site to be shown, so the count is
    // also right before the site appears; isVisible would give 0 there.
    for (QDockWidget *w : DockClients())
        if (!w->isHidden())
            ++n;
    return n;
}

bool TDockPanel::Holds(const QDockWidget *Window) const
{
    return Window && DockClients().contains(const_cast<QDockWidget *>(Window));
}

QRect TDockPanel::Bounds() const
{
    QRect r;
    for (QDockWidget *w : DockClients())
        if (!w->isHidden())
            r |= w->geometry();
    // With nothing visible the panel becomes a strip at its edge. In a site 600 pixels high the
    // bottom strip lies at y 599 with height 0, and PanelDockOver builds the drop rectangle up
    // from there.
    if (!r.isEmpty())
        return r;
    const QRect client = FSite->rect();
    return IsBottom() ? QRect(0, client.bottom(), client.width(), 0) : QRect(0, 0, 0, client.height());
}

QString TDockPanel::SizeValuePath() const
{
    return QStringLiteral("Forms\\") + FSite->objectName() + QLatin1Char('\\') + FName;
}

// ---------------------------------------------------------------- TDockSiteForm

TDockSiteForm::TDockSiteForm(const QString &Name, QWidget *Parent)
    : QMainWindow(Parent),
      FLeft(this, Qt::LeftDockWidgetArea, QStringLiteral("LeftDockPanel")),
      FBottom(this, Qt::BottomDockWidgetArea, QStringLiteral("BottomDockPanel"))
{
    // The object name goes into the settings paths of the panel sizes and of the window position
    // written on destruction, so changing it loses what was stored.
    setObjectName(Name);
    // Closing a site just hides it; the object and the windows docked in it live on.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Tab hosts are windows of their own; Qt's own tabbing of docks stays off.
    setDockOptions(QMainWindow::AnimatedDocks);
    // The bottom panel takes the corner and so runs the full width, under the left panel.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    for (int width : {65, 75, 80, 50}) {
        auto *panel = new QLabel(this);
        panel->setMinimumWidth(width);
        statusBar()->addWidget(panel);
        FStatusPanels << panel;
    }
    FStatusPanels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ReadWindowPosition(this, Name, true);
    SiteList() << this;
}

TDockSiteForm::~TDockSiteForm()
{
    // The site leaves the list first, so code reached during the rest of the teardown no longer
    // finds it through Sites().
    SiteList().removeOne(this);
    WriteWindowPosition(this, objectName(), true);
    // This must happen here in the body: the base class destructor deletes the children that are
    // left, and would take the docked windows with it.
    DetachDockClients();
}

// Tool windows and tab hosts belong to the main window, not to the site they sit in.
void TDockSiteForm::DetachDockClients()
{
    // findChildren returns a list of its own, so taking children away inside the loop does not
    // disturb it.
    for (QDockWidget *w : findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<TDockableForm *>(w) && !qobject_cast<TTabDockHost *>(w))
            continue;
        removeDockWidget(w);
        w->hide();
        w->setParent(nullptr);
    }
}

const QList<TDockSiteForm *> &TDockSiteForm::Sites()
{
    return SiteList();
}

QRect TDockSiteForm::MaximisedBounds(const QRect &MainWindowFrame, const QRect &WorkArea, int MaxHeight)
{
    // y is the bottom of the main window measured from the top of the work area. With a main
    // window at 0 and 120 high, a work area of 1920 by 1040 at the origin and no practical height
    // limit, the result starts at 120 and is 920 high; a MaxHeight of 500 makes it 500.
    const int y = MainWindowFrame.top() + MainWindowFrame.height() - WorkArea.top();
    const int height = MaxHeight > y ? qMin(MaxHeight, WorkArea.height() - y) : WorkArea.height() - y;
    // A main window reaching past the bottom of the work area would give a negative height, hence
    // the floor of 0.
    return QRect(WorkArea.left(), WorkArea.top() + y, WorkArea.width(), qMax(0, height));
}

void TDockSiteForm::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange || !MainWindowFrame)
        return;
    // The flag makes this run once per maximising. A second pass would save the already reduced
    // maximum as the one to restore.
    if (isMaximized() && !FHeldBelowMain) {
        QScreen *s = screen();
        const QRect area = s ? s->availableGeometry() : geometry();
        FMaximumBeforeMaximised = maximumSize();
        const QRect bounds = MaximisedBounds(MainWindowFrame(), area, maximumHeight());
        // Set before the size calls, because these can bring further events back into this method.
        FHeldBelowMain = true;
        setMaximumSize(bounds.size());
        setGeometry(bounds);
    } else if (!isMaximized() && FHeldBelowMain) {
        FHeldBelowMain = false;
        setMaximumSize(FMaximumBeforeMaximised);
    }
}

TDockPanel *TDockSiteForm::PanelByName(const QString &Name)
{
    if (Name.compare(FLeft.Name(), Qt::CaseInsensitive) == 0)
        return &FLeft;
    if (Name.compare(FBottom.Name(), Qt::CaseInsensitive) == 0)
        return &FBottom;
    return nullptr;
}

TDockPanel *TDockSiteForm::PanelOf(Qt::DockWidgetArea Area)
{
    return Area == Qt::LeftDockWidgetArea ? &FLeft : Area == Qt::BottomDockWidgetArea ? &FBottom : nullptr;
}

TDockPanel *TDockSiteForm::PanelHolding(const QDockWidget *Window)
{
    for (TDockPanel *p : {&FLeft, &FBottom})
        if (p->Holds(Window))
            return p;
    return nullptr;
}

void TDockSiteForm::SetStatusText(int Index, const QString &Text)
{
    // An index outside the list yields a null label, so the text is dropped without error.
    if (QLabel *panel = StatusPanel(Index))
        panel->setText(Text);
}

bool TDockSiteForm::CanShowDocked() const
{
    return CanShowDockedHook ? CanShowDockedHook() : true;
}

bool TDockSiteForm::PanelDockOver(TDockPanel *Panel, QWidget *Source, QPoint GlobalPoint, QRect &Drop)
{
    const bool dockable = qobject_cast<TDockableForm *>(Source);
    const bool host = qobject_cast<TTabDockHost *>(Source);
    // A tab host fits only into a bottom panel without clients, and hidden clients count too. Tool
    // windows pass for either panel.
    if (!dockable && !(host && Panel->IsBottom() && Panel->DockClientCount() == 0))
        return false;
    const QRect bounds = Panel->Bounds();
    if (Panel->VisibleDockClientCount() > 0) {
        const TDockZone zone = PanelDockZone(bounds.size(), GlobalPoint - mapToGlobal(bounds.topLeft()),
                                             Panel->IsBottom() && Panel->DockClientCount() < 3);
        // Without a zone Drop keeps its old value, yet the answer is still true: the result tells
        // whether the source is taken, not whether the rectangle changed.
        if (zone.Align != alNone)
            Drop = QRect(mapToGlobal(bounds.topLeft() + zone.Rect.topLeft()), zone.Rect.size());
        return true;
    }
    if (Panel->IsBottom()) {
        // An empty panel previews the size it would open with. With nothing stored and a site 600
        // high, that is 200 pixels, from y 399 up to the strip at 599.
        const int height = IDEReadInteger(Panel->SizeValuePath(), this->height() / 3);
        Drop = QRect(mapToGlobal(QPoint(bounds.left(), bounds.top() - height)), QSize(bounds.width(), height));
    } else {
        const int width = IDEReadInteger(Panel->SizeValuePath(), this->width() / 3);
        Drop = QRect(mapToGlobal(bounds.topLeft()), QSize(width, bounds.height()));
    }
    return true;
}

bool TDockSiteForm::PanelSiteInfo(TDockPanel *Panel, QWidget *Source, QPoint GlobalMouse)
{
    auto *window = qobject_cast<TDockableForm *>(Source);
    if (!window || !Panel->DockSite())
        return false;
    // A window of this very panel comes back only once the mouse left its grown bounds.
    if (Panel->Holds(window)) {
        const QRect grown = QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                                .adjusted(-UndockMargin, -UndockMargin, UndockMargin, UndockMargin);
        return !grown.contains(GlobalMouse);
    }
    // Any other tool window may land on the panel itself only while no visible window occupies it.
    return Panel->VisibleDockClientCount() == 0;
}

void TDockSiteForm::DockInto(TDockPanel *Panel, QDockWidget *Window, TDockAlign Align, QDockWidget *Beside)
{
    auto *tool = qobject_cast<TDockableForm *>(Window);
    // The window leaves its old place before it is added here; if its tab host refuses, nothing
    // has been changed yet.
    if (tool && !tool->Detach(this))
        return;
    // Our own placing is not a drag of Qt's: the window's drag rules stay out of it.
    QScopedValueRollback<bool> moving(tool ? tool->FMoving : FPlacing, true);
    // Windows stand side by side in the bottom panel and one above the other in the left one.
    const Qt::Orientation across = Panel->IsBottom() ? Qt::Horizontal : Qt::Vertical;
    addDockWidget(Panel->Area(), Window, across);
    // splitDockWidget puts its second argument after the first, so left and top pass Window first.
    // Without a Beside in this panel Align has no effect and the orientation above decides.
    if (Beside && Beside != Window && Panel->Holds(Beside)) {
        switch (Align) {
        case alLeft: splitDockWidget(Window, Beside, Qt::Horizontal); break;
        case alRight: splitDockWidget(Beside, Window, Qt::Horizontal); break;
        case alTop: splitDockWidget(Window, Beside, Qt::Vertical); break;
        default: splitDockWidget(Beside, Window, Qt::Vertical); break;
        }
    }
    Window->setFloating(false);
    Window->show();
    // Comes last because it counts visible docked windows: a window still floating or hidden would
    // be missed and the panel would not open.
    PanelDockDrop(Panel);
}

void TDockSiteForm::PanelDockDrop(TDockPanel *Panel)
{
    if (Panel->VisibleDockClientCount() == 1)
        ShowDockPanel(Panel, true);
    else
        ApplyPanelSize(Panel);
}

void TDockSiteForm::PanelUndock(TDockPanel *Panel, QDockWidget *Leaving)
{
    // Must be called while Leaving is still docked and visible. Once it has gone the count is 0
    // and the panel would stay open.
    if (Panel->VisibleDockClientCount() == 1 && Panel->Holds(Leaving) && !Leaving->isHidden())
        ShowDockPanel(Panel, false);
}

void TDockSiteForm::ShowDockPanel(TDockPanel *Panel, bool Show, QWidget *Window)
{
    Panel->SetSplitterVisible(Show);
    if (Show) {
        // Size 0 marks a closed panel, so the stored size is loaded only on opening and an open
        // panel keeps its current one.
        if (Panel->Size() == 0) {
            const int third = Panel->IsBottom() ? height() / 3 : width() / 3;
            const int stored = IDEReadInteger(Panel->SizeValuePath(), Panel->IsBottom() ? third : 0);
            // A stored size of 0 or less falls back to a third of the site: 300 pixels for the
            // left panel of a site 900 wide.
            Panel->SetSize(stored > 0 ? stored : third);
        }
        ApplyPanelSize(Panel);
    } else if (Panel->Size() != 0) {
        // The size is saved before it is cleared. A panel already at 0 is skipped, so closing
        // twice does not overwrite the stored size with 0.
        IDEWriteInteger(Panel->SizeValuePath(), Panel->Size());
        Panel->SetSize(0);
    }
    if (Show && Window)
        Window->show();
}

void TDockSiteForm::ApplyPanelSize(TDockPanel *Panel)
{
    if (Panel->Size() <= 0)
        return;
    QList<QDockWidget *> docks;
    QList<int> sizes;
    // resizeDocks wants one size per window. Each visible window gets the full panel size, since
    // it is the panel's thickness that is set, not the share of each window along it.
    for (QDockWidget *w : Panel->DockClients())
        if (!w->isHidden()) {
            docks << w;
            sizes << Panel->Size();
        }
    if (!docks.isEmpty())
        resizeDocks(docks, sizes, Panel->IsBottom() ? Qt::Vertical : Qt::Horizontal);
}

void TDockSiteForm::EmbedTabHost(TTabDockHost *Host, int Height)
{
    TDockPanel *bottom = BottomDockPanel();
    // Records the site in the host and takes away its title bar before the host is shown.
    Host->SetEmbedded(this);
    addDockWidget(Qt::BottomDockWidgetArea, Host);
    Host->setFloating(false);
    Host->show();
    // From here the panel takes no drops of its own; the host's FloatAt and closeEvent switch them
    // on again when it leaves.
    bottom->SetDockSite(false);
    bottom->SetSplitterVisible(true);
    // A positive Height wins, then the size of a panel already open, then the stored size, then a
    // third of the site's height.
    if (Height > 0)
        bottom->SetSize(Height);
    else if (bottom->Size() == 0)
        bottom->SetSize(IDEReadInteger(bottom->SizeValuePath(), this->height() / 3));
    ApplyPanelSize(bottom);
}

} // namespace vel
