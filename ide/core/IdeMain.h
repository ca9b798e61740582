#pragma once
// TIDEForm: the main window of the development environment, a bar across the top of the
// screen with the main menu, two tool bars and the component palette. It owns the working
// state (the current project and item, the designed items), opens, saves, checks, runs and
// closes projects and items, follows the project model's item events and the package
// loader, and hosts the command table (StandardActions.h).
#include "ide/core/IdeParts.h"
#include "platform/designer/ComponentPalette.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <map>
#include <memory>

class QMenu;
class QToolBar;

namespace vel {

class TComponent;
class TCustomLiteDesigner;
class TFormDesigner;
class TInspectorWidget;
class TObjectInspector;
class TPaletteWidget;
class TProjectItem;
class TRootItem;
class TStandardActions;
class TVevorDesigner;
class TAboutBox;
struct IClipboard;

inline const QString SIdeTitle = QStringLiteral("VelmoraIDE");
// The IDE's branch of the settings store (current user).
inline const QString SIdeRegistryKey = QStringLiteral("Software\\Velmora\\Version 1.2.4.12");

class TIDEForm : public QMainWindow {
    Q_OBJECT
public:
    // Parts left empty get their stand-ins.
    explicit TIDEForm(TIdeParts Parts = {}, QWidget *Parent = nullptr);
    ~TIDEForm() override;

    TIdeParts &Parts() { return FParts; }
    TIdeOptionValues Options() const { return FParts.Options->Values(); }
    TStandardActions *Actions() const { return FActions.get(); }
    TComponentPalette *Palette() { return &FPalette; }
    TPaletteWidget *PaletteWidget() const { return FPaletteWidget; }
    TInspectorWidget *InspectorWindow() const { return FInspectorWindow; }
    QMenu *ReopenMenu() const { return FReopenMenu; }

    // ---- state ----
    TRootItem *CurrentProject() const { return FCurrentProject; }
    TProjectItem *CurrentItem() const { return FCurrentItem; }
    const QList<TProjectItem *> &DesignedItems() const { return FDesignedItems; }
    bool InBreak() const { return FParts.Debugger->InBreak(); }
    void SetCurrentProject(TRootItem *Project);
    void SetCurrentItem(TProjectItem *Item);

    // ---- start and end ----
    // After the windows exist: design mode, desktop, options, hooks, recent files, the
    // project of the command line (or the last one), the debugger connection.
    void InitIDE(const QStringList &Arguments);
    // The close query: false keeps the environment running.
    bool CloseQuery();
    // What closing does once the query agreed.
    void DoClose();

    // ---- projects ----
    TRootItem *FindProject(const QString &FileName) const;
    TRootItem *OpenProjectFile(const QString &FileName);
    void ShowOpenedProject(TRootItem *Project);
    bool CloseAllProjects();
    bool CloseVisualItems();
    const QStringList &RecentFiles() const { return FRecentFiles; }
    void AddRecentFile(const QString &FileName);
    void RemoveRecentFile(const QString &FileName);

    // ---- items ----
    void OpenItem(TProjectItem *Item, bool WithDesigner);
    void CloseItem(TProjectItem *Item);
    void SaveItem(TProjectItem *Item);
    bool DoCloseProject(TRootItem *Project);
    void CheckItemSyntax(TProjectItem *Item, bool WithChildren);
    void RunCurrentProject();
    // The application started with that process id comes to the front once its window is up.
    void BringForwardWhenShown(qint64 Pid);

    // ---- the commands behind the menus ----
    void NewCommand();
    void NewItemFromDialog(TItemFactory *Class);
    void NewProjectFromDialog(TItemFactory *Class);
    void OpenProjectCommand();
    void ReopenCommand(const QString &FileName);
    // Kind: -1 all kinds, else the n-th openable item class (0 forms, 2 units).
    void BrowseCommand(int Kind);
    void SwitchCommand();
    void SaveAsCommand();
    void SaveProjectCommand();
    void SaveProjectAsCommand();
    void CheckSyntaxCommand();
    void CheckAllCommand();
    void ExportCommand();
    void AboutCommand();
    bool AboutDesignerActive() const;
    void CloseAboutDesigner();

    // ---- item and package events ----
    void ItemSaving(TProjectItem *Item);
    void ItemClosing(TProjectItem *Item);
    void ItemDeleted(TProjectItem *Item);
    void ItemRenamed(TProjectItem *Item);
    void ItemMoved(TProjectItem *Item, TProjectItem *NewItem, bool CopyLoadedState);
    void ItemFormClose();
    // The active form changed to the form under Designer (nullptr: not a designed form).
    void ActiveDesignerChanged(TFormDesigner *Designer);
    // The designer's window in front and active, once what is waiting has been answered.
    void BringDesignerForward(TFormDesigner *Designer);
    bool DesignerWindowShown(TFormDesigner *Designer) const;
    TProjectItem *ItemOfDesignForm(TFormDesigner *Designer) const;
    bool PackageLoaderBeforeUnload(TModuleHandle Package);
    void ClosePackageItems(TModuleHandle Package);
    void PackageLoaderPackageChanged();
    // The package loader's three events to the handlers above (InitIDE), or off (close).
    void HookPackageLoader(bool On);
    // Installs the five item handlers on an item.
    void SetItemEvents(TProjectItem *Item);

    // ---- designers ----
    // The designer window of an open visual item (nullptr when it has none).
    QWidget *DesignerWindow(TProjectItem *Item) const;
    // The window of the designer (nullptr when it has none).
    QWidget *WindowOfDesigner(TFormDesigner *Designer) const;
    // The object inspector that follows the active designer.
    TObjectInspector *ActiveInspector() const;
    TFormDesigner *ActiveDesigner() const { return FActiveDesigner; }
    // The edit interface of the window the common edit commands act on: the last activated
    // window of the environment besides the main window, the inspector and dialogs, when it
    // has one (a designer window, the project browser); nullptr leaves them to the focused
    // control of the class library's forms.
    IClipboard *EditTarget() const;
    // The main window, the palette, the inspector and the designers, side by side.
    QImage GrabDesktop();

    // ---- running ----
    // The loader program Run starts (by default "velmora" beside this program).
    QString LoaderProgram() const { return FLoaderProgram; }
    void SetLoaderProgram(const QString &Program) { FLoaderProgram = Program; }
    // An application Run started. It runs on its own: closing the environment leaves it alone.
    // How long an application Run starts waits for the connected debugger to attach.
    static constexpr int DebuggerAttachWaitMs = 5000;
    struct TRunningApplication {
        qint64 Pid = 0;
        QString Program;
        QStringList Arguments;
    };
    // The applications Run started that are still running.
    QList<TRunningApplication> RunningApplications();
    // Whether the process is alive (neither gone nor a zombie nobody has reaped).
    static bool ProcessRunning(qint64 Pid);
    // The project file filter of the open and save dialogs.
    static QString ProjectFilter(bool AllProjects);
    // The 0-based root class position of an extension, or -1.
    static int RootKindIndex(const QString &Ext);

protected:
    void closeEvent(QCloseEvent *Event) override;
    // Once the window manager has framed the main window: frame and all across the work area.
    void moveEvent(QMoveEvent *Event) override;
    // A new designer window: on screen, clear of the main window and the inspector.
    void PlaceDesignerWindow(QWidget *Window, TComponent *Root);
    // A command key is judged by the state at the moment it is pressed, not at the last idle
    // update: the rules run before Qt decides whether the key's action is enabled.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The debug manager may be missing or refuse; the environment runs all the same.
    void SetDebuggerConnected(bool On) noexcept;
    // The two check commands: Item saved and checked with the debugger away meanwhile.
    void CheckCommand(TProjectItem *Item, bool WithChildren);
    friend class TIdeDesignerWindow;
    // References from the designed forms to the components of the projects' data modules.
    void FollowReferencesBetweenModules(bool On);
    void CreateDesignerWindow(TCustomLiteDesigner *Designer, QObject *&Windows);
    void DesignerWindowGone(TFormDesigner *Designer);
    // Deactivates the designers whose windows are still open (they free their windows).
    void CloseDesignerWindows();
    void BuildWindow();
    void RefreshReopenMenu();
    void UpdateCaption();
    void AddChildToBrowser(TProjectItem *Item);
    TRootItem *ProjectOfFile(const QString &FileName) const;

    TIdeParts FParts;
    std::unique_ptr<TComponent> FOwner;  // the main window's components: the action list, the about designer
    std::unique_ptr<TStandardActions> FActions;
    TRootItem *FCurrentProject = nullptr;
    TProjectItem *FCurrentItem = nullptr;
    QList<TProjectItem *> FDesignedItems;
    QStringList FRecentFiles;
    QMenu *FReopenMenu = nullptr;
    TComponentPalette FPalette;
    TPaletteWidget *FPaletteWidget = nullptr;
    TInspectorWidget *FInspectorWindow = nullptr;
    std::map<TFormDesigner *, QPointer<QWidget>> FDesignerWindows;
    std::map<TFormDesigner *, std::unique_ptr<TObjectInspector>> FInspectors;
    QPointer<TFormDesigner> FActiveDesigner;
    TVevorDesigner *FAboutDesigner = nullptr;
    TAboutBox *FAboutBox = nullptr;
    TRootItem *FAboutProject = nullptr;
    QString FLoaderProgram;
    QList<TRunningApplication> FRunning;
    bool FEverCurrent = false;
    bool FHooked = false;
    bool FFramed = false;
    int FModuleFinder = -1;        // the designed data modules for references between modules
    QPointer<QWidget> FEditWindow; // the window EditTarget asks
};

// The one main window while it lives.
extern TIDEForm *IDEForm;

} // namespace vel
