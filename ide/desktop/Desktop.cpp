// TDesktop: tool windows shown where they belong, and the arrangement of dock sites, tool windows
// and tab hosts saved, restored or built for the first start.
#include "ide/desktop/Desktop.h"
#include "ide/desktop/DockForm.h"
#include "ide/desktop/IdeRegistry.h"
#include "ide/desktop/SiteFrm.h"
#include "ide/desktop/TabHost.h"
#include "ide/desktop/WinPos.h"
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace vel {

namespace {

// The window manager frames the windows only once they show, so the first layout can only
// guess how far down the main window's frame reaches and how high a title bar is. As soon as
// the frames are there, a tool window placed below the main window moves clear of it (a title
// bar behind another window cannot be grabbed) and ends above the window placed under it, or
// inside the work area, shorter by as much as it has to be. A window the user has moved or
// sized meanwhile stays as it is. A window first shown later (the inspector and the editor
// come with the first project, however long after the start) is fitted when it shows.
class TKeepBelowMainWindow final : public QObject {
public:
    TKeepBelowMainWindow(QWidget *Main, const QRect &Area) : QObject(Main), FMain(Main), FArea(Area)
    {
        setObjectName(QStringLiteral("KeepBelowMainWindow"));
        Main->installEventFilter(this);
    }
    // Under: the window below Window, whose frame Window's frame ends above; none: the work
    // area's bottom.
    void Add(QWidget *Window, QWidget *Under = nullptr)
    {
        FPlaced.append(
            {Window, Under, Window->geometry(), Window->pos(), Window->isVisible(), QDeadlineTimer(FrameWaitMs)});
        Window->installEventFilter(this);
        if (Under)
            Under->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        const QEvent::Type t = Event->type();
        if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show) && !FQueued) {
            FQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { Fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Fit()
    {
        FQueued = false;
        if (!FMain || FrameMargins(FMain).isNull())
            return;
        const int top = FMain->frameGeometry().bottom() + 1 + 2;
        bool waiting = false;
        for (qsizetype i = FPlaced.size() - 1; i >= 0; --i) {
            TPlaced &placed = FPlaced[i];
            if (placed.Window && !placed.Shown) {
                // Nobody moved or sized it while it was hidden: where it shows is where it was put.
                if (!placed.Window->isVisible())
                    continue;
                placed = {placed.Window,        placed.Under, placed.Window->geometry(),
                          placed.Window->pos(), true,         QDeadlineTimer(FrameWaitMs)};
            }
            const TPlaced p = placed;
            // Placed by its client's rectangle or by its frame's corner: either is still there.
            if (!p.Window || p.Window->size() != p.Client.size() ||
                (p.Window->geometry().topLeft() != p.Client.topLeft() &&
                 p.Window->frameGeometry().topLeft() != p.Frame)) {
                FPlaced.removeAt(i);
                continue;
            }
            const QMargins frame = FrameMargins(p.Window);
            const bool underFramed = !p.Under || !p.Under->isVisible() || !FrameMargins(p.Under).isNull();
            if (frame.isNull() || !underFramed) {
                // Framing a window shown tells it nothing: it is looked at again shortly, until
                // the frames come or clearly will not (no window manager).
                if (p.FramesDue.hasExpired())
                    FPlaced.removeAt(i);
                else
                    waiting = true;
                continue;
            }
            FPlaced.removeAt(i);
            const int bottom = p.Under && p.Under->isVisible() ? p.Under->frameGeometry().top() - 2 : FArea.bottom();
            QRect client = p.Window->geometry();
            if (const int down = top - p.Window->frameGeometry().top(); down > 0)
                client.translate(0, down);
            if (const int past = client.bottom() + frame.bottom() - bottom; past > 0)
                client.setBottom(std::max(client.top() + 100, client.bottom() - past));
            if (client != p.Window->geometry())
                p.Window->setGeometry(client);
        }
        if (FPlaced.isEmpty())
            deleteLater();
        else if (waiting && !FQueued) {
            FQueued = true;
            QTimer::singleShot(50, this, [this] { Fit(); });
        }
    }
    static constexpr qint64 FrameWaitMs = 5000;

    struct TPlaced {
        QPointer<QWidget> Window, Under;
        QRect Client;
        QPoint Frame; // where its frame's corner was asked to be
        bool Shown;   // since it was placed
        QDeadlineTimer FramesDue; // the frames come by then, from its placing or first showing
    };
    QPointer<QWidget> FMain;
    QRect FArea;
    QList<TPlaced> FPlaced;
    bool FQueued = false;
};

} // namespace

void KeepBelowMainWindow(QWidget *Main, QWidget *Window, QWidget *Under)
{
    if (!Main || !Window)
        return;
    auto *keep = static_cast<TKeepBelowMainWindow *>(
        Main->findChild<QObject *>(QStringLiteral("KeepBelowMainWindow"), Qt::FindDirectChildrenOnly));
    if (!keep)
        keep = new TKeepBelowMainWindow(Main, WorkArea());
    keep->Add(Window, Under);
}

namespace {

QString FormValue(const QString &Name, const char *Value)
{
    return QStringLiteral("Forms\\") + Name + QLatin1Char('\\') + QLatin1String(Value);
}

QString HostValue(const QString &Name, const char *Value = nullptr)
{
    QString path = QStringLiteral("Forms\\TabHosts\\") + Name;
    if (Value)
        path += QLatin1Char('\\') + QLatin1String(Value);
    return path;
}

template <typename T>
T *ByName(const QList<T *> &List, const QString &Name)
{
    for (T *w : List)
        if (w->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

} // namespace

QWidget *FindDesktopWindow(const QString &Name)
{
    if (Name.isEmpty())
        return nullptr;
    if (QWidget *w = ByName(TDockSiteForm::Sites(), Name))
        return w;
    if (QWidget *w = ByName(TDockableForm::Forms(), Name))
        return w;
    return ByName(TabHostList(), Name);
}

void ShowDockedForm(TDockableForm *Window)
{
    if (TTabDockHost *host = Window->TabHost()) {
        QTabWidget *pages = host->PageControl1();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == Window->windowTitle()) {
                pages->setCurrentIndex(i);
                break;
            }
    } else if (TDockPanel *panel = Window->DockPanel()) {
        if (panel->Size() == 0)
            panel->Site()->ShowDockPanel(panel, true, Window);
    }
    Window->show();
    if (Window->isVisible() && Window->isEnabled())
        Window->setFocus();
}

namespace {

void FocusDockable(TDockableForm *Window)
{
    if (!Window->isVisible() || !Window->isEnabled())
        return;
    QWidget *content = Window->widget();
    QWidget *target = content ? content->focusWidget() : nullptr;
    for (QWidget *w = content ? content->nextInFocusChain() : nullptr; !target && w && w != content;
         w = w->nextInFocusChain())
        if (content->isAncestorOf(w) && w->isVisibleTo(content) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            target = w;
    QWidget *top = Window->window();
    top->raise();
    top->activateWindow();
    (target ? target : static_cast<QWidget *>(Window))->setFocus(Qt::OtherFocusReason);
}

} // namespace

void ShowDockable(TDockableForm *Window, bool Focus)
{
    if (TTabDockHost *host = Window->TabHost()) {
        host->show();
    } else if (TDockSiteForm *site = Window->DockSiteForm(); site && site->CanShowDocked()) {
        site->show();
    } else {
        // A window floated for the first time with no kept position: in the work area, clear of
        // the others where there is room (it would open at the corner of the screen).
        const bool first = !Window->property("Floated").toBool() && !Window->isVisible();
        QRect bounds(Window->mapToGlobal(QPoint(0, 0)), Window->size());
        if (first)
            bounds.moveCenter(WorkArea().center());
        Window->FloatAt(bounds);
        if (!ReadWindowPosition(Window, Window->objectName(), false) && first)
            PlaceInWorkArea(Window, true);
        Window->setProperty("Floated", true);
    }
    ShowDockedForm(Window);
    if (Focus)
        FocusDockable(Window);
}

// ---------------------------------------------------------------- desktop

QRect TDesktop::WorkArea() const
{
    if (!FWindows.WorkArea.isEmpty())
        return FWindows.WorkArea;
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QList<TDockableForm *> TDesktop::SavedForms() const
{
    QList<TDockableForm *> forms = TDockableForm::Forms();
    forms.removeAll(FWindows.FolderTree);
    return forms;
}

void TDesktop::LoadDesktop()
{
    if (!IDEReadBool(QStringLiteral("IDE\\DesktopSaved"), false)) {
        DefaultLayout();
        return;
    }
    LoadTabHosts();
    LoadDockableForms();
    // The inspector floats on its own: its place and size are kept under its name.
    if (QWidget *inspector = FWindows.ObjectInspector)
        ReadWindowPosition(inspector, inspector->objectName(), false);
    if (TDockSiteForm *browser = FWindows.ProjectBrowser)
        browser->setVisible(IDEReadBool(FormValue(browser->objectName(), "Visible"), false));
}

void TDesktop::SaveDesktop()
{
    if (TDockSiteForm *browser = FWindows.ProjectBrowser)
        IDEWriteBool(FormValue(browser->objectName(), "Visible"), !browser->isHidden());
    SaveDockableForms();
    SaveTabHosts();
    if (QWidget *inspector = FWindows.ObjectInspector)
        WriteWindowPosition(inspector, inspector->objectName(), false);
    IDEWriteBool(QStringLiteral("IDE\\DesktopSaved"), true);
}

void TDesktop::LoadTabHosts()
{
    TabHostList().clear();
    for (const QString &saved : FromCommaText(IDEReadString(HostValue(QStringLiteral("HostList"))))) {
        // Renumbered: the host takes the next name, its content is read under the saved one.
        auto *host = new TTabDockHost;
        for (const QString &name : FromCommaText(IDEReadString(HostValue(saved)))) {
            if (auto *window = qobject_cast<TDockableForm *>(FindDesktopWindow(name))) {
                host->DockOnPage(window);
                window->show();
            }
        }
        const QString owner = IDEReadString(HostValue(saved, "Owner"));
        const bool visible = IDEReadBool(HostValue(saved, "Visible"), false);
        if (auto *site = qobject_cast<TDockSiteForm *>(FindDesktopWindow(owner))) {
            site->EmbedTabHost(host);
            if (host->PageCount() > 0) {
                host->PageControl1()->setCurrentIndex(host->PageCount() - 1);
                host->PageControl1()->setCurrentIndex(0);
            }
        } else if (host->PageCount() > 0) {
            host->setVisible(visible);
        }
        host->UpdateHostCaption();
        host->PageControl1()->update();
    }
}

void TDesktop::LoadDockableForms()
{
    for (TDockableForm *window : SavedForms())
        LoadFormState(window);
}

void TDesktop::LoadFormState(TDockableForm *Window)
{
    if (Window->TabHost())
        return;
    const QString name = Window->objectName();
    auto *site = qobject_cast<TDockSiteForm *>(FindDesktopWindow(IDEReadString(FormValue(name, "Owner"))));
    TDockPanel *panel = site ? site->PanelByName(IDEReadString(FormValue(name, "Host"))) : nullptr;
    const bool visible = IDEReadBool(FormValue(name, "Visible"), false);
    if (panel) {
        site->DockInto(panel, Window, alTop);
        if (!visible) {
            Window->hide();
            if (panel->VisibleDockClientCount() == 0)
                site->ShowDockPanel(panel, false);
        }
    } else {
        const bool placed = !Window->isWindow();
        if (placed)
            Window->FloatAt(QRect(Window->mapToGlobal(QPoint(0, 0)), Window->size()));
        ReadWindowPosition(Window, name, false);
        Window->setVisible(visible);
    }
    if (visible)
        ShowDockedForm(Window);
}

void TDesktop::SaveDockableForms()
{
    for (TDockableForm *window : SavedForms())
        SaveFormState(window);
}

void TDesktop::SaveFormState(TDockableForm *Window)
{
    const QString name = Window->objectName();
    QString owner, host;
    if (TDockPanel *panel = Window->DockPanel()) {
        owner = panel->Site()->objectName();
        host = panel->Name();
    } else if (!Window->TabHost()) {
        WriteWindowPosition(Window, name, false);
    }
    IDEWriteString(FormValue(name, "Owner"), owner);
    IDEWriteString(FormValue(name, "Host"), host);
    // A page's window counts as visible when its page is there, shown or not.
    const bool visible = Window->TabHost() ? true : !Window->isHidden();
    IDEWriteBool(FormValue(name, "Visible"), visible);
}

void TDesktop::SaveTabHosts()
{
    QStringList names;
    for (TTabDockHost *host : TabHostList())
        names << host->HostName();
    IDEWriteString(HostValue(QStringLiteral("HostList")), ToCommaText(names));
    for (TTabDockHost *host : TabHostList()) {
        QStringList pages;
        for (int i = 0; i < host->PageCount(); ++i)
            pages << host->Page(i)->objectName();
        IDEWriteString(HostValue(host->HostName()), ToCommaText(pages));
        IDEWriteBool(HostValue(host->HostName(), "Visible"), !host->isHidden());
        // Also written when the host goes; written here too, so a desktop saved by a
        // program that never frees its hosts is whole.
        IDEWriteString(HostValue(host->HostName(), "Owner"),
                       host->EmbeddedIn() ? host->EmbeddedIn()->objectName() : QString());
    }
}

void TDesktop::HideToolWindows()
{
    for (QWidget *w : {FWindows.AlignPalette, FWindows.ObjectInspector})
        if (w)
            w->hide();
    for (TDockSiteForm *site : TDockSiteForm::Sites())
        site->hide();
    for (TTabDockHost *host : TabHostList())
        if (host->isWindow())
            host->hide();
    for (TDockableForm *window : TDockableForm::Forms())
        if (window->isWindow())
            window->hide();
}

void TDesktop::FreeTabHosts()
{
    while (!TabHostList().isEmpty())
        delete TabHostList().last();
}

void TDesktop::DefaultLayout()
{
    TabHostList().clear();
    const QRect area = WorkArea();
    const int top = area.top() + (FWindows.MainWindow ? FWindows.MainWindow->frameGeometry().height() : 0) + 2;
    // The inspector as wide as its title asks, within a third of the work area.
    constexpr int inspectorHeight = 480;
    int inspectorWidth = 240;
    if (QWidget *inspector = FWindows.ObjectInspector)
        inspectorWidth =
            std::clamp(TitleFitWidth(inspector), inspectorWidth, std::max(inspectorWidth, area.width() / 3));
    const auto place = [this](QWidget *Window, const QRect &Client, QWidget *Under = nullptr) {
        Window->setGeometry(Client);
        KeepBelowMainWindow(FWindows.MainWindow, Window, Under);
    };
    if (QWidget *inspector = FWindows.ObjectInspector)
        place(inspector, QRect(area.left(), top, inspectorWidth, inspectorHeight), FWindows.DebuggerView);
    if (TDockSiteForm *browser = FWindows.ProjectBrowser)
        place(browser, QRect(area.left() + inspectorWidth + 2, top, 580, inspectorHeight));
    if (TDockableForm *view = FWindows.DebuggerView)
        view->FloatAt(QRect(area.left(), area.bottom() + 1 - 2 - inspectorHeight, inspectorWidth, inspectorHeight));
    TDockSiteForm *editor = FWindows.ScriptEditor;
    if (!editor)
        return;
    const int left = area.left() + inspectorWidth + 2;
    place(editor, QRect(left, top, area.right() + 1 - inspectorWidth - 2 - area.left(), area.bottom() + 1 - 2 - top));
    if (TDockableForm *navigator = FWindows.CodeNavigator) {
        editor->DockInto(editor->LeftDockPanel(), navigator, alTop);
        ShowDockedForm(navigator);
    }
    auto *host = new TTabDockHost;
    for (TDockableForm *window : {FWindows.MessageLog, FWindows.CallStack, FWindows.WatchList, FWindows.BreakpointList})
        if (window) {
            host->DockOnPage(window);
            window->show();
        }
    editor->EmbedTabHost(host);
    host->UpdateHostCaption();
    host->show();
    if (host->PageCount() > 1)
        host->PageControl1()->setCurrentIndex(1);
    host->PageControl1()->setCurrentIndex(0);
}

} // namespace vel
