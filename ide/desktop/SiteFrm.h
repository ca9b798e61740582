#pragma once
// TDockSiteForm: a big window (the script editor, the project browser) whose left and bottom
// panels take docked tool windows. The panels are Qt's dock areas of the window; this class
// decides what may land in them and opens and closes them with the windows they hold.
#include "ide/desktop/DockZones.h"
#include <QList>
#include <QMainWindow>
#include <functional>

class QDockWidget;
class QLabel;

namespace vel {

class TDockSiteForm;
class TDockableForm;
class TTabDockHost;

// One dock panel of a site: "LeftDockPanel" (width) or "BottomDockPanel" (height).
class TDockPanel {
public:
    TDockPanel(TDockSiteForm *Site, Qt::DockWidgetArea Area, QString Name);

    TDockSiteForm *Site() const { return FSite; }
    Qt::DockWidgetArea Area() const { return FArea; }
    const QString &Name() const { return FName; }
    bool IsBottom() const { return FArea == Qt::BottomDockWidgetArea; }
    // Whether the panel takes drops (a bottom panel with an embedded tab host does not).
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool Value) { FDockSite = Value; }
    // Width (left) or height (bottom); 0 while closed.
    int Size() const { return FSize; }
    void SetSize(int Value);
    bool SplitterVisible() const { return FSplitterVisible; }
    void SetSplitterVisible(bool Value) { FSplitterVisible = Value; }
    // The windows docked here (tool windows and embedded tab hosts), in layout order.
    QList<QDockWidget *> DockClients() const;
    int DockClientCount() const { return int(DockClients().size()); }
    int VisibleDockClientCount() const;
    bool Holds(const QDockWidget *Window) const;
    // The panel's area in the site's coordinates (a strip of width or height 0 when empty).
    QRect Bounds() const;
    // The registry value of its last size: "Forms\" + site name + "\" + panel name.
    QString SizeValuePath() const;

private:
    TDockSiteForm *FSite;
    Qt::DockWidgetArea FArea;
    QString FName;
    bool FDockSite = true;
    int FSize = 0;
    bool FSplitterVisible = false;
};

class TDockSiteForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TDockSiteForm(const QString &Name, QWidget *Parent = nullptr);
    ~TDockSiteForm() override;

    TDockPanel *LeftDockPanel() { return &FLeft; }
    TDockPanel *BottomDockPanel() { return &FBottom; }
    // The panel by its name or its area; nil for another.
    TDockPanel *PanelByName(const QString &Name);
    TDockPanel *PanelOf(Qt::DockWidgetArea Area);
    // The panel that holds Window, or nil.
    TDockPanel *PanelHolding(const QDockWidget *Window);

    // The window's own content (the editor's tabs, the browser's list).
    void SetClient(QWidget *Client) { setCentralWidget(Client); }
    // Four panels of widths 65, 75, 80 and 50.
    QLabel *StatusPanel(int Index) const { return FStatusPanels.value(Index); }
    void SetStatusText(int Index, const QString &Text);

    // Whether the window may be shown to show a window docked in it; the hook, when set,
    // answers in place of the base (the script editor's rule).
    virtual bool CanShowDocked() const;
    std::function<bool()> CanShowDockedHook;

    // Dock over a panel: whether Source may land there and the drop rectangle (screen
    // coordinates) for the point (screen coordinates).
    bool PanelDockOver(TDockPanel *Panel, QWidget *Source, QPoint GlobalPoint, QRect &Drop);
    // May Source dock onto the panel itself (the mouse in screen coordinates).
    bool PanelSiteInfo(TDockPanel *Panel, QWidget *Source, QPoint GlobalMouse);
    // Docks Window into the panel with the alignment (next to Beside when given; alNone
    // and alClient go below the others) and runs the drop rule.
    void DockInto(TDockPanel *Panel, QDockWidget *Window, TDockAlign Align = alTop, QDockWidget *Beside = nullptr);
    // The drop rule: a panel that now holds exactly one visible window opens.
    void PanelDockDrop(TDockPanel *Panel);
    // The undock rule: a panel whose only visible window leaves closes.
    void PanelUndock(TDockPanel *Panel, QDockWidget *Leaving);
    // Opens or closes a panel with its splitter; Window, when given, is shown.
    void ShowDockPanel(TDockPanel *Panel, bool Show, QWidget *Window = nullptr);
    // Embeds a tab host in the bottom panel (borderless, as high as Height when positive).
    void EmbedTabHost(TTabDockHost *Host, int Height = 0);

    // Every dock site alive, in creation order.
    static const QList<TDockSiteForm *> &Sites();

    // Maximised, a site stays below the main window: at the work area's left edge, from the
    // main window's bottom down to the work area's bottom (no higher than MaxHeight).
    static QRect MaximisedBounds(const QRect &MainWindowFrame, const QRect &WorkArea, int MaxHeight);
    // The main window's frame; unset, a maximised site takes the whole work area.
    std::function<QRect()> MainWindowFrame;

protected:
    void changeEvent(QEvent *Event) override;

private:
    void ApplyPanelSize(TDockPanel *Panel);
    void DetachDockClients();

    TDockPanel FLeft, FBottom;
    QList<QLabel *> FStatusPanels;
    bool FPlacing = false;
    QSize FMaximumBeforeMaximised;
    bool FHeldBelowMain = false;
};

} // namespace vel
