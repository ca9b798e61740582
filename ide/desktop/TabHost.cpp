// TTabDockHost: a frame of docked tool windows one per page, that closes itself when one is left.
#include "ide/desktop/TabHost.h"
#include "ide/desktop/DockForm.h"
#include "ide/desktop/IdeRegistry.h"
#include "ide/desktop/SiteFrm.h"
#include "ide/desktop/WinPos.h"
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace vel {

QList<TTabDockHost *> &TabHostList()
{
    static QList<TTabDockHost *> hosts;
    return hosts;
}

TTabDockHost *FindTabHost(const QString &Name)
{
    for (TTabDockHost *host : TabHostList())
        if (host->HostName().compare(Name, Qt::CaseInsensitive) == 0)
            return host;
    return nullptr;
}

TTabDockHost::TTabDockHost(QWidget *Parent) : QDockWidget(Parent), FPages(new QTabWidget(this)), FNoTitle(new QWidget(this))
{
    // The number is taken before the host enters the list, so the first one is TabHost1.
    setObjectName(QStringLiteral("TabHost%1").arg(TabHostList().size() + 1));
    TabHostList() << this;
    FPages->setObjectName(QStringLiteral("PageControl1"));
    setWidget(FPages);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea);
    ReadWindowPosition(this, QStringLiteral("TabHosts\\") + HostName(), false);
    // Dragging a page out starts on the tab bar, whose mouse events reach this class only through
    // the filter.
    FPages->tabBar()->installEventFilter(this);
}

TTabDockHost::~TTabDockHost()
{
    FPages->tabBar()->removeEventFilter(this);
    WriteWindowPosition(this, QStringLiteral("TabHosts\\") + HostName(), false);
    IDEWriteString(QStringLiteral("Forms\\TabHosts\\") + HostName() + QStringLiteral("\\Owner"), FSiteName);
    TabHostList().removeOne(this);
    // The windows on the pages belong to the main window: they stay, hidden.
    while (TDockableForm *w = Page(0)) {
        // removeTab does not delete the page but leaves it a child of the tab widget. Clearing the
        // parent below keeps it from being destroyed with the host. The loop ends when Page(0)
        // finds no page.
        FPages->removeTab(0);
        w->hide();
        w->setParent(nullptr);
        w->SetPageHost(nullptr);
    }
}

int TTabDockHost::PageCount() const
{
    return FPages->count();
}

TDockableForm *TTabDockHost::Page(int Index) const
{
    // An index out of range gives a null widget, and the cast passes the null on.
    return qobject_cast<TDockableForm *>(FPages->widget(Index));
}

int TTabDockHost::PageOf(const TDockableForm *Window) const
{
    return FPages->indexOf(const_cast<TDockableForm *>(Window));
}

bool TTabDockHost::AcceptsDock(QWidget *Source) const
{
    auto *window = qobject_cast<TDockableForm *>(Source);
    return window && window->TabHost() != this;
}

void TTabDockHost::DockOnPage(TDockableForm *Window)
{
    // The window leaves its former host or panel before it gets a tab here; on a refusal nothing
    // has changed.
    if (!AcceptsDock(Window) || !Window->Detach(this))
        return;
    FPages->addTab(Window, Window->windowTitle());
    Window->SetPageHost(this);
    Window->show();
    UpdateHostCaption();
}

bool TTabDockHost::UndockPage(TDockableForm *Window, QWidget *Target)
{
    // A page dropped back on its own host stays where it is, and the false tells the caller to
    // stop.
    if (Target == this || Target == FPages)
        return false;
    const int index = PageOf(Window);
    // A window that is not on a page here has nothing to leave, so this counts as success.
    if (index < 0)
        return true;
    // Counted before the removal: two pages now means one afterwards, and a host does not stay
    // open for a single page.
    const bool oneLeft = PageCount() == 2;
    FPages->removeTab(index);
    Window->hide();
    Window->setParent(nullptr);
    Window->SetPageHost(nullptr);
    if (oneLeft) {
        FLastUndocked = Window;
        // Closing waits for the event loop, so the caller can finish placing the window before
        // closeEvent moves the last page and deletes the host. With this as context the timer does
        // nothing if the host is gone by then.
        QTimer::singleShot(0, this, [this] { close(); });
    } else {
        QTimer::singleShot(0, this, [this] { UpdateHostCaption(); });
    }
    return true;
}

bool TTabDockHost::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FPages->tabBar())
        return QDockWidget::eventFilter(Watched, Event);
    QTabBar *bar = FPages->tabBar();
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        FDragPage = mouse->button() == Qt::LeftButton ? bar->tabAt(mouse->position().toPoint()) : -1;
        FDragStart = mouse->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        const QPoint at = mouse->globalPosition().toPoint();
        // The tolerance is vertical only: a bar 24 high with a drag distance of 10 accepts y from
        // -10 to 33. Passing either end sideways counts as off at once.
        const bool off = !bar->rect().adjusted(0, -QApplication::startDragDistance(), 0, QApplication::startDragDistance())
                              .contains(bar->mapFromGlobal(at));
        if (FDragPage >= 0 && (mouse->buttons() & Qt::LeftButton) && off &&
            (at - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            TDockableForm *window = Page(FDragPage);
            // Cleared before the window floats, so further moves of the same drag do not pull out
            // another page.
            FDragPage = -1;
            if (window) {
                // The window appears centred under the mouse with its top 8 pixels above it: at
                // (500, 400) a window 300 wide starts at (350, 392).
                window->FloatAt(QRect(at - QPoint(window->UndockedSize().width() / 2, 8), window->UndockedSize()));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        FDragPage = -1;
        break;
    default:
        break;
    }
    return QDockWidget::eventFilter(Watched, Event);
}

void TTabDockHost::UpdateHostCaption()
{
    QStringList captions;
    for (int i = 0; i < PageCount(); ++i)
        captions << FPages->tabText(i);
    setWindowTitle(captions.join(QStringLiteral(", ")));
}

void TTabDockHost::SetEmbedded(TDockSiteForm *Site)
{
    FSite = Site;
    FSiteName = Site ? Site->objectName() : QString();
    // An empty widget as title bar makes the host borderless; null brings Qt's own title bar back.
    setTitleBarWidget(Site ? FNoTitle : nullptr);
}

void TTabDockHost::FloatAt(const QRect &Bounds)
{
    // The site must be used before SetEmbedded(nullptr) below forgets it; its bottom panel then
    // takes drops again.
    if (TDockSiteForm *site = FSite) {
        site->removeDockWidget(this);
        site->BottomDockPanel()->SetDockSite(true);
    }
    SetEmbedded(nullptr);
    if (!isWindow()) {
        setParent(nullptr);
        setFloating(true);
    }
    setGeometry(Bounds);
}

void TTabDockHost::closeEvent(QCloseEvent *Event)
{
    Event->accept();
    // With several pages, or none, closing just hides the host. Only a single remaining page
    // dissolves it.
    if (PageCount() != 1) {
        hide();
        return;
    }
    TDockableForm *window = Page(0);
    // Position and site are read first, because the steps below hide the host and clear its site.
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    TDockSiteForm *site = FSite;
    FPages->removeTab(0);
    window->setParent(nullptr);
    window->SetPageHost(nullptr);
    hide();
    if (site) {
        // The host has to be out of the panel before the window is docked there; otherwise it
        // would still count as a client and the window would not land alone.
        site->removeDockWidget(this);
        SetEmbedded(nullptr);
        site->BottomDockPanel()->SetDockSite(true);
        site->DockInto(site->BottomDockPanel(), window, alClient);
    } else {
        window->FloatAt(QRect(corner, window->UndockedSize()));
    }
    // Placing the remaining window may cover the one the user just took out, so that one is
    // brought to the front again.
    if (FLastUndocked) {
        FLastUndocked->raise();
        FLastUndocked->activateWindow();
    }
    // Deletion is deferred because the host is still inside its own close event.
    deleteLater();
}

} // namespace vel
