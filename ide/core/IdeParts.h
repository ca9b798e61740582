#pragma once
// What the main window asks of the other parts of the environment: the options and help,
// the new project and item dialogs, the script editor with its code navigator, the project
// browser, the docked windows and the debugger with its lists and log. Each is a small
// interface; the program puts the real parts in (IdeWiring.cpp), and until a part is there
// its stand-in below keeps what the main window told it, so the commands stay testable.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class QObject;

namespace vel {

namespace ide {
enum TBreakResumeAction : int; // the debugger's (KRDebug.h)
}

class TProjectItem;
class TRootItem;
class TItemFactory;

// One dialog of the environment through the dialog service, Fields (if any) the form of
// fields its answer fills; true when it was answered OK.
bool AskIdeDialog(const QString &Caption, QObject *Fields = nullptr);

// The IDE option set's values the main window reads.
struct TIdeOptionValues {
    bool OpenRootItem = true;
    bool ShowAdmin = false;
    bool OpenLastProject = false;
    bool ConfirmOnClose = true;
    bool StoreDebugInfo = true;
    bool StoreDesktop = true;
    bool AutoLoadRunningItems = false;
    QString ProjectsDir;  // with a trailing slash
    QString DefaultScript = QStringLiteral("DelphiScript");
};

class IIdeOptions {
public:
    virtual ~IIdeOptions() = default;
    virtual TIdeOptionValues Values() const = 0;
    // "&Среда разработки": the options dialog with every registered page.
    virtual void ShowEnvironmentOptions() {}
    // "&Пакеты / ActiveX".
    virtual void ShowPackages() {}
    // F1 (by keyword) and "Справка" (the context of the active window).
    virtual void SmartHelp(const QString &Keyword) { (void)Keyword; }
    virtual void ContextHelp(const QString &Context) { (void)Context; }
};

// What the new application dialog asks.
struct TNewProjectFields {
    QString Caption, Name, FileName, Language;
    QString Filter;          // the project file filter, without "all projects"
    int FilterIndex = 0;     // 0-based entry of the class
    QString DefaultExt;
    QString InitialDir;
};

// What the new project item dialog asks.
struct TNewItemFields {
    TProjectItem *Folder = nullptr;
    QString Name, Caption;
};

class IIdeNewDialogs {
public:
    virtual ~IIdeNewDialogs() = default;
    // "Создать элемент": the chosen item class, nullptr when cancelled.
    virtual TItemFactory *ChooseItemClass(TRootItem *CurrentProject) = 0;
    // "Новое приложение": true on OK, the fields filled in.
    virtual bool NewProject(TItemFactory *Class, TNewProjectFields &Fields) = 0;
    // "Новый элемент": true on OK.
    virtual bool NewItem(TItemFactory *Class, TNewItemFields &Fields) = 0;
};

// The script editor and the code navigator.
class IIdeEditor {
public:
    virtual ~IIdeEditor() = default;
    virtual void OpenEditor(TProjectItem *Item) = 0;
    virtual void CloseEditor(TProjectItem *Item) = 0;
    virtual bool HasTab(TProjectItem *Item) const = 0;
    virtual bool HasOpenTab() const = 0;
    virtual TProjectItem *ActiveItem() const = 0;
    // Writes a modified tab's text back into the item's script.
    virtual void CommitText(TProjectItem *Item) = 0;
    virtual void Activate(TProjectItem *Item) = 0;
    virtual void RefreshTab(TProjectItem *Item) = 0;
    virtual void MoveEntry(TProjectItem *Old, TProjectItem *New) = 0;
    // 0-based line and column.
    virtual void ShowErrorLine(TProjectItem *Item, int Line, int Column) = 0;
    virtual void EnterDebug(TProjectItem *Item) { (void)Item; }
    virtual void LeaveDebug(TProjectItem *Item) { (void)Item; }
    virtual void Find() {}
    virtual void FindNext() {}
    virtual void Replace() {}
    virtual void Print(TProjectItem *Item) { (void)Item; }
    // "Настройка печати...": the printer setup dialog.
    virtual void PrintSetup();
    virtual void ShowSyntaxSetup() {}
    // The code navigator.
    virtual void NavigatorShowItem(TProjectItem *Item) { (void)Item; }
    virtual void NavigatorClear() {}
    virtual bool NavigatorShows(TProjectItem *Item) const { (void)Item; return false; }
};

// The project browser and its folder tree.
class IIdeBrowser {
public:
    virtual ~IIdeBrowser() = default;
    virtual void AddProject(TRootItem *Project) = 0;
    virtual void RemoveProject(TRootItem *Project) = 0;
    virtual void AddContainer(TProjectItem *Item) = 0;
    virtual void RemoveContainer(TProjectItem *Item) = 0;
    virtual void RefreshItem(TProjectItem *Item) = 0;
    virtual void RemoveItemRow(TProjectItem *Item) = 0;
    virtual void SelectItem(TProjectItem *Item) = 0;
    // The folder the browser shows (nullptr when none).
    virtual TProjectItem *CurrentFolder() const = 0;
    virtual void Show() {}
    virtual void RebuildCreateMenus() {}
    virtual void RebuildProject(TRootItem *Project) { (void)Project; }
};

// The docked windows and the saved desktop.
class IIdeDesktop {
public:
    virtual ~IIdeDesktop() = default;
    virtual void LoadDesktop() {}
    virtual void SaveDesktop() {}
    virtual void DefaultLayout() {}
    virtual void HideToolWindows() {}
    // By the window's class name ("TLogForm", "TCodeNavigator", ...); with Focus it also
    // takes the keys (a person asked for it).
    virtual void ShowDockable(const QString &Window, bool Focus) = 0;
};

// The debugger: the debug manager's connection, the break state and its commands, the
// watch and breakpoint lists and the message log.
class IIdeDebugger {
public:
    virtual ~IIdeDebugger() = default;
    virtual bool Connected() const = 0;
    virtual void SetConnected(bool Value) = 0;
    virtual void Reconnect() {}
    virtual bool InBreak() const { return false; }
    // Goes on from the break: run, a step, or stop.
    virtual void ResumeDebugging(ide::TBreakResumeAction Action) { (void)Action; }
    virtual void DetachProjectDebugging(TProjectItem *Item) { (void)Item; }
    virtual void AttachRunningProject(TRootItem *Project) { (void)Project; }
    virtual void RemoveItemBreakpoints(TProjectItem *Item) { (void)Item; }
    virtual int DebugNodeCount(TProjectItem *Item) const { (void)Item; return 0; }
    virtual void ShowExecutionPoint() {}
    virtual void CauseBreak() {}
    virtual void AddWatch() {}
    virtual void AddBreakPoint() {}
    // The watch and breakpoint lists.
    virtual void ShowItem(TProjectItem *Item) { (void)Item; }
    virtual void ClearLists() {}
    // The message log: a line, or a line with a bookmark of the item at 0-based line and column.
    virtual void Log(const QString &Text) = 0;
    virtual void LogMark(const QString &Text, TProjectItem *Item, int Line, int Column) = 0;
    // The log's lines of a project that closed (by its root's handle).
    virtual void ForgetProjectLog(quint32 Project) { (void)Project; }
};

// The parts of one environment.
struct TIdeParts {
    std::unique_ptr<IIdeOptions> Options;
    std::unique_ptr<IIdeNewDialogs> NewDialogs;
    std::unique_ptr<IIdeEditor> Editor;
    std::unique_ptr<IIdeBrowser> Browser;
    std::unique_ptr<IIdeDesktop> Desktop;
    std::unique_ptr<IIdeDebugger> Debugger;
    // Fills whatever is still empty with the stand-ins.
    void Complete();
};

// ---- stand-ins: they keep what they are told ----

class TPlainOptions : public IIdeOptions {
public:
    TIdeOptionValues Current;
    TIdeOptionValues Values() const override { return Current; }
    void ShowEnvironmentOptions() override { Calls << QStringLiteral("Options"); }
    void ShowPackages() override { Calls << QStringLiteral("Packages"); }
    void SmartHelp(const QString &Keyword) override { Calls << QStringLiteral("SmartHelp ") + Keyword; }
    void ContextHelp(const QString &Context) override { Calls << QStringLiteral("Help ") + Context; }
    QStringList Calls;
};

// Answers through the dialog service: a form answer's step gets a QObject whose dynamic
// properties are the dialog's fields ("ItemClass" as the class's caption, "Caption",
// "Name", "FileName", "Language", "Folder" as a path).
class TServiceNewDialogs : public IIdeNewDialogs {
public:
    TItemFactory *ChooseItemClass(TRootItem *CurrentProject) override;
    bool NewProject(TItemFactory *Class, TNewProjectFields &Fields) override;
    bool NewItem(TItemFactory *Class, TNewItemFields &Fields) override;
};

class TRecordingEditor : public IIdeEditor {
public:
    void OpenEditor(TProjectItem *Item) override;
    void CloseEditor(TProjectItem *Item) override;
    bool HasTab(TProjectItem *Item) const override { return Tabs.contains(Item); }
    bool HasOpenTab() const override { return !Tabs.isEmpty(); }
    TProjectItem *ActiveItem() const override { return Active; }
    void CommitText(TProjectItem *Item) override;
    void Activate(TProjectItem *Item) override;
    void RefreshTab(TProjectItem *Item) override;
    void MoveEntry(TProjectItem *Old, TProjectItem *New) override;
    void ShowErrorLine(TProjectItem *Item, int Line, int Column) override;
    void NavigatorShowItem(TProjectItem *Item) override { Navigated = Item; }
    void NavigatorClear() override { Navigated = nullptr; }
    bool NavigatorShows(TProjectItem *Item) const override { return Item && Navigated == Item; }
    void Find() override { Calls << QStringLiteral("Find"); }
    void FindNext() override { Calls << QStringLiteral("FindNext"); }
    void Replace() override { Calls << QStringLiteral("Replace"); }
    void Print(TProjectItem *Item) override;

    QList<TProjectItem *> Tabs;
    TProjectItem *Active = nullptr;
    TProjectItem *Navigated = nullptr;
    struct TErrorLine {
        TProjectItem *Item;
        int Line, Column;
    };
    QList<TErrorLine> ErrorLines;
    QStringList Calls;
};

class TRecordingBrowser : public IIdeBrowser {
public:
    void AddProject(TRootItem *Project) override;
    void RemoveProject(TRootItem *Project) override;
    void AddContainer(TProjectItem *Item) override { Containers << Item; }
    void RemoveContainer(TProjectItem *Item) override { Containers.removeAll(Item); }
    void RefreshItem(TProjectItem *Item) override { Refreshed << Item; }
    void RemoveItemRow(TProjectItem *Item) override { Refreshed.removeAll(Item); }
    void SelectItem(TProjectItem *Item) override { Selected = Item; }
    TProjectItem *CurrentFolder() const override;
    void Show() override { Shown = true; }

    QList<TRootItem *> Tree;
    QList<TProjectItem *> Containers, Refreshed;
    TProjectItem *Selected = nullptr;
    TProjectItem *Folder = nullptr;  // nullptr: the selected project
    bool Shown = false;
};

class TRecordingDesktop : public IIdeDesktop {
public:
    void ShowDockable(const QString &Window, bool) override { Shown << Window; }
    QStringList Shown;
};

class TRecordingDebugger : public IIdeDebugger {
public:
    bool Connected() const override { return FConnected; }
    void SetConnected(bool Value) override;
    void Reconnect() override { Calls << QStringLiteral("Reconnect"); }
    void ResumeDebugging(ide::TBreakResumeAction Action) override { Calls << Resumed(Action); }
    // What a resume leaves in Calls.
    static QString Resumed(ide::TBreakResumeAction Action) { return QStringLiteral("Resume %1").arg(int(Action)); }
    void DetachProjectDebugging(TProjectItem *Item) override;
    void ShowItem(TProjectItem *Item) override { Listed = Item; }
    void ClearLists() override { Listed = nullptr; }
    void AddWatch() override { Calls << QStringLiteral("AddWatch"); }
    void AddBreakPoint() override { Calls << QStringLiteral("AddBreakPoint"); }
    void ShowExecutionPoint() override { Calls << QStringLiteral("ShowExecutionPoint"); }
    void CauseBreak() override { Calls << QStringLiteral("CauseBreak"); }
    bool InBreak() const override { return Break; }
    int DebugNodeCount(TProjectItem *Item) const override { return Item && Item == Debugged ? 1 : 0; }
    void Log(const QString &Text) override { Lines << Text; }
    void LogMark(const QString &Text, TProjectItem *Item, int Line, int Column) override;

    QStringList Lines;
    QStringList Calls;
    TProjectItem *Listed = nullptr;
    TProjectItem *Debugged = nullptr;  // a project with one debug node
    bool Break = false;
    // Set to make Connect raise (a failing debugger).
    bool FailConnect = false;

private:
    bool FConnected = false;
};

} // namespace vel
