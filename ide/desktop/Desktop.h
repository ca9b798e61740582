#pragma once
// The desktop of the development environment: showing tool windows where they are, and the
// arrangement of dock sites, tool windows and tab hosts saved when the main window closes,
// restored at start, or built for the first start.
#include <QList>
#include <QRect>

class QWidget;

namespace vel {

class TDockableForm;
class TDockSiteForm;

// The windows the main window hands over; any may be nil.
struct TDesktopWindows {
    QWidget *MainWindow = nullptr;
    QWidget *ObjectInspector = nullptr;
    QWidget *AlignPalette = nullptr;
    TDockSiteForm *ProjectBrowser = nullptr;  // window name "AppDesigner"
    TDockSiteForm *ScriptEditor = nullptr;
    TDockableForm *CodeNavigator = nullptr;
    TDockableForm *MessageLog = nullptr;
    TDockableForm *CallStack = nullptr;
    TDockableForm *WatchList = nullptr;
    TDockableForm *BreakpointList = nullptr;
    TDockableForm *DebuggerView = nullptr;
    // Belongs to the project browser, which places it itself.
    TDockableForm *FolderTree = nullptr;
    // The desktop work area; empty: the primary screen's available area.
    QRect WorkArea;
};

// Window, just placed below Main, moves clear of Main's frame once the window manager has
// framed both, and ends above Under's frame (none: inside the work area). Nothing changes for
// a window the user moves or sizes first.
void KeepBelowMainWindow(QWidget *Main, QWidget *Window, QWidget *Under = nullptr);

// A window (dock site, tool window or tab host) by its name among those alive; nil when none.
QWidget *FindDesktopWindow(const QString &Name);

// Shows a tool window where it is: its tab host, its dock site when that site may show,
// else floating at its saved position; then ShowDockedForm. With Focus (a person asked for
// the window) its window becomes active and takes the keys in the box focused there last,
// else in its first box.
void ShowDockable(TDockableForm *Window, bool Focus = false);
// Brings a tool window forward: its page becomes active, its closed panel opens.
void ShowDockedForm(TDockableForm *Window);

class TDesktop {
public:
    explicit TDesktop(const TDesktopWindows &Windows) : FWindows(Windows) {}

    // The saved desktop when "IDE\DesktopSaved" is set, else DefaultLayout.
    void LoadDesktop();
    void SaveDesktop();
    void DefaultLayout();
    void HideToolWindows();
    // Frees every tab host, last first.
    static void FreeTabHosts();

    void LoadTabHosts();
    void LoadDockableForms();
    void SaveDockableForms();
    void SaveTabHosts();

private:
    QRect WorkArea() const;
    void LoadFormState(TDockableForm *Window);
    void SaveFormState(TDockableForm *Window);
    QList<TDockableForm *> SavedForms() const;

    TDesktopWindows FWindows;
};

} // namespace vel
