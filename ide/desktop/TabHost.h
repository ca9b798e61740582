#pragma once
// TTabDockHost: a tool-window frame whose page control holds docked tool windows, one a
// page. It floats or sits embedded in a dock site's bottom panel; with one page left it
// closes itself and puts that window where it was.
#include <QDockWidget>
#include <QPointer>

class QTabWidget;

namespace vel {

class TDockSiteForm;
class TDockableForm;

class TTabDockHost : public QDockWidget {
    Q_OBJECT

public:
    // Named "TabHost" + (the list's count + 1) and listed; its position is read under
    // "TabHosts\" + that name.
    explicit TTabDockHost(QWidget *Parent = nullptr);
    ~TTabDockHost() override;

    QString HostName() const { return objectName(); }
    QTabWidget *PageControl1() const { return FPages; }
    int PageCount() const;
    TDockableForm *Page(int Index) const;
    int PageOf(const TDockableForm *Window) const;

    // Dock over / site information of the page control: a tool window not on this host yet.
    bool AcceptsDock(QWidget *Source) const;
    // Docks Window onto a new last page (client-aligned) and shows it.
    void DockOnPage(TDockableForm *Window);
    // Window leaves its page for Target; refused (false) when Target is this host or its
    // page control. With one page left the host closes itself once the event loop runs.
    bool UndockPage(TDockableForm *Window, QWidget *Target);
    void UpdateHostCaption();

    // The dock site it is embedded in, nil when it floats.
    TDockSiteForm *EmbeddedIn() const { return FSite; }
    void SetEmbedded(TDockSiteForm *Site);
    void FloatAt(const QRect &Bounds);

    // The window undocked last when the host kept one page.
    TDockableForm *LastUndocked() const { return FLastUndocked; }

protected:
    void closeEvent(QCloseEvent *Event) override;
    // A page's tab dragged off the tab bar undocks its window, floating under the mouse.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTabWidget *FPages;
    QPointer<TDockSiteForm> FSite;
    QString FSiteName;  // kept for the destructor: the site may be going first
    QPointer<TDockableForm> FLastUndocked;
    QWidget *FNoTitle;
    int FDragPage = -1;
    QPoint FDragStart;
};

// The hosts by name, in creation order; a host removes itself when it goes.
QList<TTabDockHost *> &TabHostList();
TTabDockHost *FindTabHost(const QString &Name);

} // namespace vel
