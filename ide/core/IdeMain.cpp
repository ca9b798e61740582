// The main window's state, its start and close, the recent-file list and the project
// operations the other windows call.
#include "ide/core/IdeMain.h"
#include "kernel/CommonEditActions.h"
#include "ide/core/StandardActions.h"
#include "ide/desktop/WinPos.h"
#include "engine/designers/LiteDesigner.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Application.h"
#include "platform/rtl/DroppedError.h"
#include "platform/settings/SettingsRegistry.h"
#include "project/app/KRApp.h"
#include "project/model/ItemDesigner.h"
#include "project/model/Projects.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QCoreApplication>

namespace vel {

// Builds the main window, carries it from InitIDE to DoClose, and opens, closes and remembers
// projects. The constructor makes the windows and installs the designer factory; InitIDE then
// restores settings, connects the events and opens the first project. Closing runs CloseQuery
// first, which may refuse, and then DoClose, which unhooks the events and saves the state. The
// current project, the current item, the designed items and the recent files are shared with the
// event handlers, and the closing loops rely on those handlers to shorten the lists. IDEForm
// points to the window while it lives.
TIDEForm *IDEForm = nullptr;

namespace {

// Applied both when the stored list is read and when a file is added.
constexpr int MaxRecentFiles = 5;

// "IDE\Name" of the IDE's branch: the value after the last backslash, in the key before it.
QString ReadIdeString(const QString &Name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\") + SIdeRegistryKey + QStringLiteral("\\IDE")))
        return {};
    // A missing key or value reads as an empty string, which InitIDE takes as no recent files or
    // no last project.
    return reg.ValueExists(Name) ? reg.ReadString(Name) : QString();
}

void WriteIdeString(const QString &Name, const QString &Value)
{
    TRegistry reg;
    // When the key cannot be opened the value is silently not stored, so closing never fails on it
    // here.
    if (reg.OpenKey(QStringLiteral("\\") + SIdeRegistryKey + QStringLiteral("\\IDE"), true))
        reg.WriteString(Name, Value);
}

} // namespace

TIDEForm::TIDEForm(TIdeParts Parts, QWidget *Parent) : QMainWindow(Parent), FParts(std::move(Parts))
{
    // Must come before anything that uses a part, because parts the caller left empty are filled
    // in here.
    FParts.Complete();
    IDEForm = this;
    // The environment designs the forms it opens; the loader runs them.
    SetItemsReadForDesign(true);
    // Created before BuildWindow, which hands it to the action table.
    FOwner = std::make_unique<TComponent>(nullptr);
    FOwner->SetName(QStringLiteral("IDEForm"));
    // The design caption until a project has been current.
    setWindowTitle(QStringLiteral("Tinkerwell"));
    const QString dir = QCoreApplication::applicationDirPath();
    FLoaderProgram = dir + QStringLiteral("/velmora");
    BuildWindow();
    // Designed forms open in the IDE's windows: one designer window per item, the palette
    // of the main window, the one inspector window.
    // The enabling rules run while the application is idle.
    auto *idle = new QTimer(this);
    // The check matters during destruction: FActions is reset in the destructor's body, while the
    // timer, a child of the window, lives until the base class is torn down.
    connect(idle, &QTimer::timeout, this, [this] {
        if (FActions)
            FActions->UpdateActions();
    });
    idle->start(250);
    // Installed on the application, so eventFilter sees the events of every window and not just
    // this one.
    qApp->installEventFilter(this);
    SetDesignerWindowFactory([this](TCustomLiteDesigner *Designer) -> QObject * {
        // Stays null unless CreateDesignerWindow fills it in.
        QObject *windows = nullptr;
        CreateDesignerWindow(Designer, windows);
        return windows;
    });
    FollowReferencesBetweenModules(true);
}

TIDEForm::~TIDEForm()
{
    // Covers a window destroyed without a close event. After a normal close FHooked is already
    // false and nothing is done twice.
    if (FHooked)
        DoClose();
    CloseAboutDesigner();
    // The factory captures this window, so it is withdrawn before the window goes.
    SetDesignerWindowFactory({});
    FollowReferencesBetweenModules(false);
    CloseDesignerWindows();
    // The actions go before FOwner, which they were given at construction.
    FActions.reset();
    FOwner.reset();
    // The inspector is a window of its own and not a child of this one, so it is deleted by hand.
    delete FInspectorWindow;
    // Another main window may have registered itself since; its pointer and its design mode are
    // then left alone.
    if (IDEForm == this) {
        IDEForm = nullptr;
        SetItemsReadForDesign(false);
    }
}

bool TIDEForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The widget check makes the cast on the next line valid, since the application's filter also
    // receives events of objects that are not widgets.
    if (Event->type() == QEvent::WindowActivate && Watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(Watched);
        const Qt::WindowType type = window->windowType();
        // A menu, a dialog, the inspector or this window leave the target as it was.
        if (window->isWindow() && window != this && window != FInspectorWindow && type != Qt::Popup &&
            type != Qt::Dialog && type != Qt::ToolTip)
            FEditWindow = window;
    }
    if (Event->type() == QEvent::ShortcutOverride && FActions && Watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        // Ctrl or Alt combinations and function keys count as commands. Plain typing does not,
        // which spares a rule update on every letter.
        const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
                             (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35);
        if (command)
            FActions->UpdateActions();
    }
    // The filter only observes; the event goes on to its receiver unless the base class decides
    // otherwise.
    return QMainWindow::eventFilter(Watched, Event);
}

IClipboard *TIDEForm::EditTarget() const
{
    // FEditWindow is a QPointer and turns null when its window is deleted. A hidden window, or one
    // without the clipboard interface, also gives nullptr.
    return FEditWindow && FEditWindow->isVisible() ? dynamic_cast<IClipboard *>(FEditWindow.data()) : nullptr;
}

void TIDEForm::moveEvent(QMoveEvent *Event)
{
    QMainWindow::moveEvent(Event);
    const QMargins frame = FrameMargins(this);
    QScreen *screen = QGuiApplication::primaryScreen();
    // Until the window manager has added a frame the margins are null, and the work waits for a
    // later move event.
    if (FFramed || frame.isNull() || !screen)
        return;
    // Set before the move below, which raises another move event; without it the handler would run
    // again.
    FFramed = true;
    const QRect area = screen->availableGeometry();
    // Qt sizes a window without its frame but positions it with it. On an area 1920 wide with 4
    // pixel borders the width becomes 1912, and the frame fills the area exactly.
    resize(area.width() - frame.left() - frame.right(), height());
    move(area.topLeft());
}

void TIDEForm::BuildWindow()
{
    // Across the top of the work area, as wide as it, its title bar inside it (move places the
    // frame); the height as designed.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width(), 140);
        move(area.topLeft());
    }
    // The actions must exist before the menus and tool bars that are filled from them.
    FActions = std::make_unique<TStandardActions>(this, FOwner.get());
    FActions->BuildMenus(menuBar());
    FReopenMenu = FActions->ReopenMenu();
    QToolBar *large = addToolBar(QStringLiteral("LargeToolBar"));
    large->setObjectName(QStringLiteral("LargeToolBar"));
    large->setMovable(false);
    FActions->FillToolBar(large, {"FileNew", "FileOpen", "FileSave", "", "OpenProject", "SaveProject", "", "CloseAll"});
    QToolBar *small = addToolBar(QStringLiteral("SmallToolBar"));
    small->setObjectName(QStringLiteral("SmallToolBar"));
    small->setMovable(false);
    FActions->FillToolBar(small, {"BrowseUnits", "BrowseForms", "", "Switch", "", "DebugRun", "DebugStepIn",
                                  "DebugStepOver"});
    // Where both bars do not fit across the window side by side, the second takes a row of its
    // own so that none hides behind the bar's extension.
    if (large->sizeHint().width() + small->sizeHint().width() > width())
        insertToolBarBreak(small);
    // The palette fills the rest of the bar.
    FPaletteWidget = new TPaletteWidget(&FPalette, this);
    FPaletteWidget->setObjectName(QStringLiteral("DCComponentPalette"));
    FPaletteWidget->setFixedHeight(54);
    setCentralWidget(FPaletteWidget);
    // The 140 set above is only a starting height; it grows when the menu, the bars and the
    // palette together ask for more.
    resize(width(), std::max(height(), sizeHint().height()));
    // The object inspector: a tool window of its own that follows the active designer.
    FInspectorWindow = new TInspectorWidget(nullptr, nullptr);
    FInspectorWindow->setWindowFlag(Qt::Tool);
    FInspectorWindow->setWindowTitle(QStringLiteral("Инспектор объектов"));
    FInspectorWindow->setObjectName(QStringLiteral("ObjectInspector"));
    // Never so narrow that a property's name or its value is cut: room for a long name and a
    // long enumeration value side by side, and for a dozen rows.
    const QFontMetrics fm(FInspectorWindow->font());
    // Two columns of 20 average characters plus 60 pixels, by 14 text lines. At 7 pixels a
    // character and 16 a line that is 340 by 224, and the resize below then opens the window at
    // 340 by 420.
    FInspectorWindow->setMinimumSize(2 * 20 * fm.averageCharWidth() + 60, 14 * fm.height());
    FInspectorWindow->resize(FInspectorWindow->minimumSize().expandedTo(QSize(260, 420)));
}

// ---------------------------------------------------------------- state

void TIDEForm::SetCurrentProject(TRootItem *Project)
{
    // FEverCurrent lets the first call through even when it passes nullptr, which equals the
    // initial value; otherwise the design caption would stay.
    if (Project == FCurrentProject && FEverCurrent)
        return;
    FCurrentProject = Project;
    FEverCurrent = true;
    UpdateCaption();
}

void TIDEForm::UpdateCaption()
{
    // Shows the file name without its folder, or the bare title when no project is current.
    setWindowTitle(FCurrentProject ? SIdeTitle + QStringLiteral(" - ") + QFileInfo(FCurrentProject->FileName()).fileName()
                                   : SIdeTitle);
}

void TIDEForm::SetCurrentItem(TProjectItem *Item) { FCurrentItem = Item; }

// ---------------------------------------------------------------- start and close

void TIDEForm::InitIDE(const QStringList &Arguments)
{
    // Read once, so the whole start works from one set of values.
    const TIdeOptionValues options = Options();
    if (options.StoreDesktop)
        FParts.Desktop->LoadDesktop();
    else
        FParts.Desktop->DefaultLayout();
    ConfirmOnClose = options.ConfirmOnClose;
    DefaultScript = options.DefaultScript;
    // The item kinds are registered before the browser builds its create menus.
    if (ProjectItemManager)
        ProjectItemManager->RegisterInShell();
    FParts.Browser->RebuildCreateMenus();
    HookPackageLoader(true);
    // The five item events: the manager's are what new projects take over.
    if (ProjectItemManager) {
        TItemEvents &e = ProjectItemManager->Events;
        e.OnItemSaving = [this](TProjectItem *i) { ItemSaving(i); };
        e.OnItemClosing = [this](TProjectItem *i) { ItemClosing(i); };
        e.OnItemDeleted = [this](TProjectItem *i) { ItemDeleted(i); };
        e.OnItemRenamed = [this](TProjectItem *i) { ItemRenamed(i); };
        e.OnItemMoved = [this](TProjectItem *i, TProjectItem *n, bool c) { ItemMoved(i, n, c); };
    }
    // From here on DoClose has something to undo; before this it returns at once.
    FHooked = true;
    const QString recent = ReadIdeString(QStringLiteral("RecentFiles"));
    FRecentFiles.clear();
    // Accepts both line endings and skips empty lines, so an empty stored value gives an empty
    // list. Lines beyond the fifth are ignored.
    for (const QString &line : recent.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts))
        if (FRecentFiles.size() < MaxRecentFiles)
            FRecentFiles << line;
    RefreshReopenMenu();
    // A command line argument wins over the last project, and further arguments are not looked at.
    // The last project is read only when its option is on.
    QString choice;
    if (!Arguments.isEmpty())
        choice = Arguments.first();
    else if (options.OpenLastProject)
        choice = ReadIdeString(QStringLiteral("LastProject"));
    if (!choice.isEmpty()) {
        // A project that cannot be loaded (a damaged file) goes to the default exception
        // handler, a message box; the environment comes up with no project.
        try {
            // A file that does not exist gives nullptr and is passed over without a message; only
            // an exception reaches the user.
            if (TRootItem *project = OpenProjectFile(choice))
                ShowOpenedProject(project);
        } catch (const Exception &e) {
            Application->ShowException(e);
        }
    }
    SetDebuggerConnected(true);
    FActions->UpdateActions();
}

void TIDEForm::HookPackageLoader(bool On)
{
    if (!PackageLoader)
        return;
    // The handlers capture this window, so they must be cleared before it goes.
    if (!On) {
        PackageLoader->OnPackageLoaded = nullptr;
        PackageLoader->OnBeforeUnload = nullptr;
        PackageLoader->OnPackageUnloaded = nullptr;
        return;
    }
    PackageLoader->OnPackageLoaded = [this](quintptr) { PackageLoaderPackageChanged(); };
    // The loader takes its answer through a reference, so the handler's result is copied into it.
    // False keeps the package loaded.
    PackageLoader->OnBeforeUnload = [this](quintptr Package, bool &May) { May = PackageLoaderBeforeUnload(Package); };
    PackageLoader->OnPackageUnloaded = [this](quintptr) { PackageLoaderPackageChanged(); };
}

bool TIDEForm::CloseQuery()
{
    // Taken before the projects close, because CloseAllProjects clears the current project. It is
    // stored even when the close is refused, and is empty when no project was current.
    const QString last = FCurrentProject ? FCurrentProject->FileName() : QString();
    CloseAboutDesigner();
    const bool closed = CloseAllProjects();
    WriteIdeString(QStringLiteral("LastProject"), last);
    return closed;
}

void TIDEForm::SetDebuggerConnected(bool On) noexcept
{
    // The function is noexcept, so an exception that got out would end the program; it is caught
    // and noted here instead.
    try {
        FParts.Debugger->SetConnected(On);
    } catch (...) {
        DropError("without a debug manager (or with one that refuses) the environment runs all the same",
                  TDropKind::Noteworthy);
    }
}

void TIDEForm::DoClose()
{
    // Makes a second call harmless: closeEvent runs this first and the destructor may come later.
    if (!FHooked)
        return;
    FHooked = false;
    SetDebuggerConnected(false);
    // The handlers capture this window and must not be called once it is closing.
    if (ProjectItemManager)
        ProjectItemManager->Events = {};
    HookPackageLoader(false);
    if (PackageLoader && !PackageLoader->IniFile.isEmpty())
        PackageLoader->SaveConfig();
    // Stored before the list is cleared, one file to a line, as InitIDE splits it.
    WriteIdeString(QStringLiteral("RecentFiles"), FRecentFiles.join(QStringLiteral("\r\n")));
    FRecentFiles.clear();
    RefreshReopenMenu();
    if (Options().StoreDesktop)
        FParts.Desktop->SaveDesktop();
    FParts.Desktop->HideToolWindows();
    FInspectorWindow->hide();
    hide();
    // The pointers are dropped without UpdateCaption, as the window is already hidden.
    FCurrentProject = nullptr;
    FCurrentItem = nullptr;
}

void TIDEForm::closeEvent(QCloseEvent *Event)
{
    // Ignoring the event keeps the window open when a project refuses to close. Projects closed
    // before the refusal stay closed.
    if (!CloseQuery()) {
        Event->ignore();
        return;
    }
    DoClose();
    Event->accept();
}

// ---------------------------------------------------------------- projects

TRootItem *TIDEForm::FindProject(const QString &FileName) const
{
    // One file as the file system sees it: links and dots resolved, case kept.
    if (!Projects || FileName.isEmpty())
        return nullptr;
    // Compares through SameProjectFile rather than by text, so two spellings of one path find the
    // same open project.
    for (TRootItem *root : *Projects)
        if (SameProjectFile(root->FileName(), FileName))
            return root;
    return nullptr;
}

TRootItem *TIDEForm::OpenProjectFile(const QString &FileName)
{
    // An open project is returned as it is and never loaded a second time.
    if (TRootItem *open = FindProject(FileName))
        return open;
    if (!QFileInfo(FileName).isFile())
        return nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard puts the cursor back on each way out, including an exception from LoadProject.
    auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    TRootItem *project = LoadProject(FileName, false);
    if (!project)
        return nullptr;
    FParts.Browser->AddProject(project);
    // The first project becomes current at once. With another already current, the switch is left
    // to the caller, through ShowOpenedProject.
    if (!FCurrentProject) {
        SetCurrentProject(project);
        SetCurrentItem(project);
    }
    // The list offers projects to reopen, so an open one leaves it. Both names are removed because
    // the project's own may be spelled differently from the one passed in.
    RemoveRecentFile(project->FileName());
    RemoveRecentFile(FileName);
    return project;
}

void TIDEForm::ShowOpenedProject(TRootItem *Project)
{
    if (!Project)
        return;
    // Made current before OpenItem, so the opening runs with this project and item already set.
    SetCurrentProject(Project);
    SetCurrentItem(Project);
    const TIdeOptionValues options = Options();
    if (options.ShowAdmin)
        FParts.Browser->Show();
    if (options.OpenRootItem)
        OpenItem(Project, true);
}

bool TIDEForm::CloseAllProjects()
{
    // Takes the first project each time and relies on DoCloseProject to remove it from Projects.
    while (Projects && !Projects->isEmpty()) {
        TRootItem *first = Projects->first();
        bool closed = false;
        try {
            closed = DoCloseProject(first);
        } catch (...) {
            DropError("a project that fails to close ends the loop", TDropKind::Noteworthy);
            closed = false;
        }
        // A project that refuses (or fails) to close ends the loop.
        if (!closed || (!Projects->isEmpty() && Projects->first() == first))
            return false;
    }
    // Reached only when no project is left, so neither pointer can keep naming a closed one.
    SetCurrentProject(nullptr);
    SetCurrentItem(nullptr);
    return true;
}

bool TIDEForm::CloseVisualItems()
{
    // Normally ItemClosing takes the item out of the list during CloseItem, and the next one
    // becomes first.
    while (!FDesignedItems.isEmpty()) {
        TProjectItem *first = FDesignedItems.first();
        try {
            CloseItem(first);
        } catch (...) {
            DropError("an item that refuses to close is judged below: still loaded, the close stops");
        }
        if (!FDesignedItems.isEmpty() && FDesignedItems.first() == first) {
            // Still first and still loaded means the close was refused, so the caller is told to
            // stop.
            if (first->Loaded())
                return false;
            FDesignedItems.removeFirst();  // closed, though no closing event said so
        }
    }
    return true;
}

void TIDEForm::AddRecentFile(const QString &FileName)
{
    // Removing the name first keeps it from appearing twice. With A B C D E, adding C gives C A B
    // D E; adding F then gives F C A B D, and E drops out.
    FRecentFiles.removeAll(FileName);
    FRecentFiles.prepend(FileName);
    while (FRecentFiles.size() > MaxRecentFiles)
        FRecentFiles.removeLast();
    RefreshReopenMenu();
}

void TIDEForm::RemoveRecentFile(const QString &FileName)
{
    // The menu is rebuilt only when something was really removed.
    if (FRecentFiles.removeAll(FileName))
        RefreshReopenMenu();
}

void TIDEForm::RefreshReopenMenu()
{
    if (!FReopenMenu)
        return;
    FReopenMenu->clear();
    for (int i = 0; i < FRecentFiles.size(); ++i) {
        // Each action captures its own copy of the name, since the list may have changed by the
        // time it is chosen.
        const QString file = FRecentFiles[i];
        // The number is filled in first, so a percent sign in the path is not taken for a
        // placeholder. The first entry reads 1 with that digit as its access key, while its object
        // name counts from 0.
        QAction *a = FReopenMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(file));
        a->setObjectName(QStringLiteral("MRU%1").arg(i));
        connect(a, &QAction::triggered, this, [this, file] { ReopenCommand(file); });
    }
    // With no recent files the whole submenu is hidden rather than shown empty.
    FReopenMenu->menuAction()->setVisible(!FRecentFiles.isEmpty());
}

QImage TIDEForm::GrabDesktop()
{
    // The main window makes the top row; the visible inspector and designer windows stand below it
    // from left to right.
    QList<QImage> parts{grab().toImage()};
    QList<QImage> below;
    if (FInspectorWindow->isVisible())
        below << FInspectorWindow->grab().toImage();
    // The window pointer turns null when the window is deleted, so it is tested before use.
    for (const auto &[designer, window] : FDesignerWindows)
        if (window && window->isVisible())
            below << window->grab().toImage();
    int width = parts.first().width(), height = parts.first().height();
    int belowWidth = 0, belowHeight = 0;
    for (const QImage &i : below) {
        // Each image brings a gap of 8 pixels. A main window of 1200 by 160 over images of 340 by
        // 420 and 500 by 400 gives 856 below, so the picture is 1200 by 588, with the second image
        // at 348, 168.
        belowWidth += i.width() + 8;
        belowHeight = std::max(belowHeight, i.height());
    }
    width = std::max(width, belowWidth);
    QImage out(width, height + 8 + belowHeight, QImage::Format_RGB32);
    // Fills the gaps and the unused corners, because a new QImage starts with undefined pixels.
    out.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&out);
    p.drawImage(0, 0, parts.first());
    int x = 0;
    for (const QImage &i : below) {
        p.drawImage(x, height + 8, i);
        x += i.width() + 8;
    }
    return out;
}

} // namespace vel
