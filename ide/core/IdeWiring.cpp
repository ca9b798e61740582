// The parts of the environment over their real windows: each adapter turns what the main
// window asks into the calls of its part, and the host answers the parts for the main window.
#include "ide/core/IdeWiring.h"
#include "ide/core/ApplicationWindows.h"
#include "ide/browser/AppDesigner.h"
#include "ide/browser/AppDesignerHost.h"
#include "ide/browser/TreeViewForm.h"
#include "ide/core/IdeMain.h"
#include "ide/core/StandardActions.h"
#include "ide/debugger/BPList.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/debugger/KRDebug.h"
#include "ide/debugger/KRDebugOpt.h"
#include "ide/desktop/Desktop.h"
#include "ide/desktop/DockForm.h"
#include "ide/desktop/SiteFrm.h"
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/EditorHost.h"
#include "ide/editor/EditorOptions.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/options/HelpContexts.h"
#include "ide/options/HelpViewer.h"
#include "ide/options/IdeOpt.h"
#include "ide/options/KRHlpOpt.h"
#include "ide/options/NewItemDlg.h"
#include "ide/options/OptionFramework.h"
#include "ide/options/PackagesDlg.h"
#include "platform/com/HResult.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/forms/StdCtrls.h"
#include "project/model/KRDebugInfo.h"
#include "project/app/KRApp.h"
#include <QAction>
#include <QApplication>
#include <QScopeGuard>

namespace vel {

using ide::TBreakDisplay;
using ide::TDebugManager;

// ---------------------------------------------------------------- the host of the parts

// What the browser, the editor and the debugger ask of the main window.
class TIdeHost final : public TAppDesignerHost, public EditorHost, public ide::IDebuggerHost {
public:
    // Null until Attach sets it, and null again from the first step of the workbench's destructor.
    // The queries that test it give nullptr in those times; the calls that don't need an attached
    // window.
    TIDEForm *Ide = nullptr;
    // Filled right after the editor is built, since the editor's constructor already takes the
    // host's address.
    TScriptEditor *Editor = nullptr;
    // The last of the three parts to be built with this host, so the editor and the browser can
    // ask about a break before there is a display.
    TBreakDisplay *Display = nullptr;

    // ---- shared ----
    TRootItem *CurrentProject() const override { return Ide ? Ide->CurrentProject() : nullptr; }
    // The base classes declare these queries both with and without const, and an override has to
    // match exactly, so each comes in two forms with the same body.
    TRootItem *CurrentProject() override { return Ide ? Ide->CurrentProject() : nullptr; }
    TProjectItem *CurrentItem() const override { return Ide ? Ide->CurrentItem() : nullptr; }
    TProjectItem *CurrentItem() override { return Ide ? Ide->CurrentItem() : nullptr; }
    void SetCurrentItem(TProjectItem *Item) override
    {
        if (Ide)
            Ide->SetCurrentItem(Item);
    }
    TRootItem *FindProject(const QString &FileName) const override { return Ide ? Ide->FindProject(FileName) : nullptr; }
    TRootItem *FindProject(const QString &FileName) override { return Ide ? Ide->FindProject(FileName) : nullptr; }
    // The break state decides the second argument: false while in a break, true otherwise, also
    // when there is no display yet.
    void OpenItem(TProjectItem *Item) override
    {
        // The browser opens with the designer; the debugger only the script.
        if (Ide)
            Ide->OpenItem(Item, !Display || !Display->InBreak());
    }

    // ---- the browser ----
    void ActivateProject(TRootItem *Project) override
    {
        // The project becomes current first and is then made the current item too.
        Ide->SetCurrentProject(Project);
        Ide->SetCurrentItem(Project);
    }
    void CloseProject(TRootItem *Project) override { Ide->DoCloseProject(Project); }
    void CloseItem(TProjectItem *Item) override { Ide->CloseItem(Item); }
    void InstallItemEvents(TProjectItem *Item) override { Ide->SetItemEvents(Item); }
    void RefreshEditorTab(TProjectItem *Item) override
    {
        if (Editor)
            Editor->RefreshTab(Item);
    }
    // Before Attach there is no window to ask and the answer is nullptr. Attach therefore sets Ide
    // first and only then tells the browser that the actions are ready.
    QAction *MainAction(const QString &Name) const override { return Ide ? Ide->Actions()->Peer(Name) : nullptr; }

    // ---- the editor ----
    bool InBreak() const override { return Display && Display->InBreak(); }
    TProjectItem *BreakItem() const override { return Display ? Display->ExecutionItem() : nullptr; }
    void ShowItemDebugLists(TProjectItem *Item) override
    {
        if (!Display)
            return;
        Display->WatchList()->ShowItem(Item);
        Display->BreakPointList()->ShowItem(Item);
    }
    // The gutter and the memo's menu go through the breakpoint list, which shows the item.
    ide::TBPListForm *BreakPoints(TProjectItem *Item)
    {
        // Without a display or an item there is no list to use. Adding and removing then fall back
        // to the EditorHost versions, while refreshing and editing do nothing.
        if (!Display || !Item)
            return nullptr;
        ide::TBPListForm *list = Display->BreakPointList();
        // The list's own calls take only a line and work on the item it shows, so it must be
        // switched to this item first; a list already on the item is not filled again.
        if (list->Item() != Item)
            list->ShowItem(Item);
        return list;
    }
    TBreakPoint *AddBreakPointAtLine(TProjectItem *Item, int Line) override
    {
        ide::TBPListForm *list = BreakPoints(Item);
        if (!list)
            return EditorHost::AddBreakPointAtLine(Item, Line);
        list->AddAtLine(Line);
        // The list's call hands nothing back here, so the new breakpoint is looked up by its line
        // in the item itself.
        return Item->BreakPoints()->BreakPointByLine(Line);
    }
    void RemoveBreakPointAtLine(TProjectItem *Item, int Line) override
    {
        if (ide::TBPListForm *list = BreakPoints(Item))
            list->RemoveAtLine(Line);
        else
            EditorHost::RemoveBreakPointAtLine(Item, Line);
    }
    void RefreshBreakPointLine(TProjectItem *Item, int Line) override
    {
        if (ide::TBPListForm *list = BreakPoints(Item))
            list->RefreshLine(Line);
    }
    void EditBreakPointAtLine(TProjectItem *Item, int Line) override
    {
        if (ide::TBPListForm *list = BreakPoints(Item))
            list->EditAtLine(Line);
    }
    void BreakPointsMoved(TProjectItem *Item) override
    {
        // Only a list already showing this item is filled again. Unlike BreakPoints(), this does
        // not switch the list away from another item.
        if (Display && Item && Display->BreakPointList()->Item() == Item)
            Display->BreakPointList()->ShowItem(Item);
    }
    QAction *Action(const QString &Name) const override { return MainAction(Name); }
    bool ToolTipEval() const override { return ide::CurrentDebugOptions().ToolTipEval; }
    void ShowEditorOptions() override { ShowEnvironmentOptions(nullptr, {3, 4}); }

    // ---- the debugger ----
    TRootItem *OpenProjectFile(const QString &FileName) override { return Ide->OpenProjectFile(FileName); }
    void LoadItem(TProjectItem *Item) override
    {
        TProjectItem *root = Item->GetRoot();
        // Set up before the load, so the root is unlocked on every way out: when the item was
        // loaded already, after a load, and when an exception leaves Load or OleCheck.
        auto unlock = qScopeGuard([root] { root->Unlock(); });
        if (!Item->Loaded())
            OleCheck(Item->Load());
    }
    // Read through the main window, so the debugger sees the same option values that the main
    // window works with.
    bool StoreDebugInfo() override { return Ide->Options().StoreDebugInfo; }
    bool CanRunCurrentProject() override
    {
        return Ide->CurrentProject() && Ide->CurrentProject()->Options().Contains(ioCanRun);
    }
    void RunCurrentProject() override { Ide->RunCurrentProject(); }
    void ShowExecPoint(TProjectItem *Item, int Line, int Column, bool ErrorStyle) override
    {
        Editor->ShowExecPoint(Item, Column, ErrorStyle, Line);
    }
    void ClearExecPoint(TProjectItem *Item) override { Editor->ClearExecPoint(Item); }
    void ShowReturnPoint(TProjectItem *Item, int Line, int Column) override { Editor->ShowReturnPoint(Item, Column, Line); }
    void ShowErrorLine(TProjectItem *Item, int Line, int Column) override { Editor->ShowErrorLine(Item, Column, Line); }
    void GotoLine(TProjectItem *Item, int Line, int Column) override { Editor->GotoLine(Item, Column, Line); }
    void EnterDebug(TProjectItem *Item) override { Editor->EnterDebug(Item); }
    void LeaveDebug(TProjectItem *Item) override { Editor->LeaveDebug(Item); }
    void UpdateBreakPointMark(TProjectItem *Item, const TBreakPoint *BreakPoint) override
    {
        // The editor's method takes a pointer to non-const, while the debugger hands out a const
        // one.
        Editor->UpdateBreakPointMark(Item, const_cast<TBreakPoint *>(BreakPoint));
    }
    void ClearBreakPointMark(TProjectItem *Item, int Line) override { Editor->ClearBreakPointMarkAtLine(Item, Line); }
    bool CaretLine(TProjectItem *Item, int &Line, QString &Text) override
    {
        TEditorMemo *memo = Editor->MemoOf(Item);
        // An item without a memo gives false and leaves Line and Text untouched.
        if (!memo)
            return false;
        int column = 0;
        // Line must be filled here first, because the text is then fetched for that same line.
        memo->getCursorPosition(&Line, &column);
        Text = memo->text(Line);
        return true;
    }
    QString LineText(TProjectItem *Item, int Line) override
    {
        TEditorMemo *memo = Editor->MemoOf(Item);
        // The empty string stands for an item without a memo as well as for a blank line.
        return memo ? memo->text(Line) : QString();
    }
    void ActivateApplicationWindow(const QString &Title, qint64 Pid) override
    {
        // The qualification is needed: without it the name finds this member, which hides the free
        // function. The free function also takes the process id before the title.
        vel::ActivateApplicationWindow(Pid, Title);
    }
    void ShowDockedForm(QWidget *Window) override
    {
        // The debugger's windows name their content; the tool window is the one around it.
        TDockableForm *dock = nullptr;
        // Climbs from the window itself through its parents and stops at the nearest tool window.
        // A null Window ends the loop at once, and then neither branch below does anything.
        for (QWidget *w = Window; w && !dock; w = w->parentWidget())
            dock = qobject_cast<TDockableForm *>(w);
        if (dock)
            vel::ShowDockable(dock, true);
        else if (Window) {
            // No tool window is around it, so it is shown as a window of its own and brought to
            // the front.
            Window->show();
            Window->raise();
        }
    }
};

// ---------------------------------------------------------------- the adapters

namespace {

// What F1 looks at, read off the window that has the focus.
TSmartHelpSources HelpSources(const TIdeHost &Host)
{
    TSmartHelpSources s;
    QWidget *focus = QApplication::focusWidget();
    QWidget *window = focus ? focus->window() : QApplication::activeWindow();
    // The search starts at the focused widget, or at the active window when nothing has the focus.
    // Both may be null, for example while another application is in front.
    QWidget *at = focus ? focus : window;
    s.ActiveFormHelpContext = HelpContextAt(at);
    TIDEForm *ide = Host.Ide;
    // Without a main window or a starting widget, only the help context is filled in.
    if (!ide || !at)
        return s;
    // Qt does not count a widget as its own ancestor, so the equality covers the case where the
    // part itself has the focus.
    const auto within = [at](QWidget *w) { return w && (w == at || w->isAncestorOf(at)); };
    // Just one branch describes the place. The test for the main window compares only the
    // top-level window, which an editor or inspector sitting inside it would share, so the
    // narrower tests come first.
    if (within(Host.Editor)) {
        s.EditorActive = true;
        if (TEditorEntry *e = Host.Editor->Current())
            s.EditorSelection = e->Memo->selectedText();
    } else if (within(ide->InspectorWindow())) {
        s.InspectorActive = true;
        if (TObjectInspector *inspector = ide->InspectorWindow()->Inspector()) {
            const QList<TPersistent *> shown = inspector->Objects();
            // Only the first shown object counts, and its class is reported only if it is a
            // control; otherwise InspectedClass stays as it was.
            if (!shown.isEmpty() && dynamic_cast<TControl *>(shown.first()))
                s.InspectedClass = shown.first()->ClassType();
        }
        s.ActiveProperty = ide->InspectorWindow()->ActiveProperty();
    } else if (window && window->findChild<TDesignSurfaceWidget *>() && ide->ActiveDesigner()) {
        // A window counts as a designer when it holds a design surface and the main window has an
        // active designer. Of several selected components the first gives the class.
        const QList<TComponent *> selected = ide->ActiveDesigner()->Selection();
        if (!selected.isEmpty())
            s.DesignerSelection = selected.first()->ClassType();
    } else if (window == ide) {
        s.MainWindowActive = true;
        if (TClass selected = ide->Palette()->Selected())
            s.PaletteSelection = selected->ClassName();
    }
    return s;
}

class TWiredOptions final : public IIdeOptions {
public:
    // The host is kept rather than the main window, because the parts are made before Attach. Its
    // Ide is read only when F1 is pressed.
    explicit TWiredOptions(const TIdeHost *Host) : FHost(Host) {}
    TIdeOptionValues Values() const override
    {
        TIdeOptionValues v;
        // While the option set does not exist, the defaults written in TIdeOptionValues are the
        // answer.
        if (!IDEOptions)
            return v;
        v.OpenRootItem = IDEOptions->OpenRootItem;
        v.ShowAdmin = IDEOptions->ShowAdmin;
        v.OpenLastProject = IDEOptions->OpenLastProject;
        v.ConfirmOnClose = IDEOptions->ConfirmOnClose;
        v.StoreDebugInfo = IDEOptions->StoreDebugInfo;
        v.StoreDesktop = IDEOptions->StoreDesktop;
        // This value comes from the debugger's options; the others here come from the
        // environment's option set.
        v.AutoLoadRunningItems = ide::CurrentDebugOptions().AutoLoadRunningItems;
        v.ProjectsDir = IDEOptions->ProjectsDir;
        // An empty setting falls back to the DefaultScript constant, so the main window is not
        // handed a blank language merely because none was stored.
        v.DefaultScript = IDEOptions->DefaultScript.isEmpty() ? DefaultScript : IDEOptions->DefaultScript;
        return v;
    }
    void ShowEnvironmentOptions() override { vel::ShowEnvironmentOptions(); }
    void ShowPackages() override { ShowPackagesDialog(); }
    // The keyword is ignored; the topic is worked out from what has the focus at this moment.
    void SmartHelp(const QString &) override { vel::SmartHelp(HelpSources(*FHost)); }
    // "Справка": the topic of the window that was active when the menu was opened.
    void ContextHelp(const QString &) override
    {
        QWidget *focus = QApplication::focusWidget();
        ShowHelpTopic(HelpContextAt(focus ? focus : QApplication::activeWindow()));
    }

private:
    const TIdeHost *FHost;
};

class TWiredNewDialogs final : public IIdeNewDialogs {
public:
    TItemFactory *ChooseItemClass(TRootItem *CurrentProject) override
    {
        // The dialog is told only whether a project is open, not which one.
        return vel::ChooseItemClass(CurrentProject != nullptr);
    }
    bool NewProject(TItemFactory *Class, TNewProjectFields &Fields) override
    {
        // Only the starting directory and the language go into the dialog. Fields is written after
        // an answer came, so cancelling leaves the caller's values alone.
        const auto answer = AskNewProject(Class, Fields.InitialDir, Fields.Language);
        if (!answer)
            return false;
        Fields.Caption = answer->Caption;
        Fields.Name = answer->Name;
        Fields.FileName = answer->FileName;
        Fields.Language = answer->Language;
        return true;
    }
    bool NewItem(TItemFactory *Class, TNewItemFields &Fields) override
    {
        const auto answer = AskNewItem(Class, Fields.Folder);
        if (!answer)
            return false;
        Fields.Name = answer->Name;
        Fields.Caption = answer->Caption;
        // The dialog gives back the folder itself, which may differ from the one it was opened
        // with.
        Fields.Folder = answer->Folder;
        return true;
    }
};

class TWiredEditor final : public IIdeEditor {
public:
    TWiredEditor(TScriptEditor *Editor, TCodeNavigator *Navigator) : FEditor(Editor), FNavigator(Navigator) {}
    void OpenEditor(TProjectItem *Item) override { FEditor->OpenEditor(Item); }
    void CloseEditor(TProjectItem *Item) override { FEditor->CloseEditor(Item); }
    // An item has a tab exactly when the editor holds an entry for it; the pointer is turned into
    // a bool.
    bool HasTab(TProjectItem *Item) const override { return FEditor->EntryOf(Item); }
    bool HasOpenTab() const override { return !FEditor->Entries().isEmpty(); }
    TProjectItem *ActiveItem() const override;
    void CommitText(TProjectItem *Item) override { FEditor->CommitText(Item); }
    void Activate(TProjectItem *Item) override { FEditor->Activate(Item); }
    void RefreshTab(TProjectItem *Item) override { FEditor->RefreshTab(Item); }
    void MoveEntry(TProjectItem *Old, TProjectItem *New) override { FEditor->MoveEntry(Old, New); }
    // Column and line change places here as they do in the host, because this interface names the
    // line first.
    void ShowErrorLine(TProjectItem *Item, int Line, int Column) override { FEditor->ShowErrorLine(Item, Column, Line); }
    void EnterDebug(TProjectItem *Item) override { FEditor->EnterDebug(Item); }
    void LeaveDebug(TProjectItem *Item) override { FEditor->LeaveDebug(Item); }
    void ShowSyntaxSetup() override { FEditor->OpenSyntaxSetup(); }
    void Find() override { FEditor->Find(); }
    void FindNext() override { FEditor->FindNext(); }
    void Replace() override { FEditor->Replace(); }
    void Print(TProjectItem *Item) override
    {
        // The item's tab is printed; an item without one is opened first.
        if (Item && !FEditor->EntryOf(Item))
            FEditor->OpenEditor(Item);
        FEditor->Print(Item);
    }
    void PrintSetup() override { FEditor->PrintSetup(); }
    void NavigatorShowItem(TProjectItem *Item) override { FNavigator->ShowItem(Item); }
    void NavigatorClear() override { FNavigator->Clear(); }
    // Without the test for Item, a null item would match a navigator whose own item is null and
    // count as shown.
    bool NavigatorShows(TProjectItem *Item) const override { return Item && FNavigator->Item() == Item; }

private:
    TScriptEditor *FEditor;
    TCodeNavigator *FNavigator;
};

// The editor may have no current entry, which is answered with nullptr.
TProjectItem *TWiredEditor::ActiveItem() const
{
    TEditorEntry *current = FEditor->Current();
    return current ? current->Item : nullptr;
}

class TWiredBrowser final : public IIdeBrowser {
public:
    explicit TWiredBrowser(TAppDesigner *Browser) : FBrowser(Browser) {}
    void AddProject(TRootItem *Project) override { FBrowser->ProjectOpened(Project); }
    void RemoveProject(TRootItem *Project) override { FBrowser->ProjectClosed(Project); }
    void AddContainer(TProjectItem *Item) override { FBrowser->TreeViewForm()->AddFolderNode(Item); }
    void RemoveContainer(TProjectItem *Item) override { FBrowser->TreeViewForm()->RemoveItem(Item); }
    void RefreshItem(TProjectItem *Item) override { FBrowser->UpdateRow(Item); }
    void RemoveItemRow(TProjectItem *Item) override { FBrowser->RowDeleted(Item); }
    void SelectItem(TProjectItem *Item) override
    {
        // Containers are nodes of the folder tree, other items are rows of the browser. A null
        // item takes the second way and is passed on as it is.
        if (Item && Item->Options().Contains(ioContainer))
            FBrowser->TreeViewForm()->SelectFolder(Item);
        else
            FBrowser->SelectItem(Item);
    }
    TProjectItem *CurrentFolder() const override { return FBrowser->Folder(); }
    void Show() override
    {
        // Showing alone does not lift a window that is already visible but covered, hence the
        // raise.
        FBrowser->show();
        FBrowser->raise();
    }
    void RebuildCreateMenus() override { FBrowser->BuildCreateMenus(); }
    void RebuildProject(TRootItem *Project) override { FBrowser->TreeViewForm()->RefreshFolder(Project); }

private:
    TAppDesigner *FBrowser;
};

class TWiredDesktop final : public IIdeDesktop {
public:
    // Parts() fills in most of the windows, and Attach adds the main window and the inspector
    // later.
    TDesktopWindows Windows;
    QHash<QString, TDockableForm *> ByClass;  // "TLogForm" -> its tool window
    // A TDesktop is made from Windows for each call, so windows that Attach has added since are
    // taken into account.
    void LoadDesktop() override { TDesktop(Windows).LoadDesktop(); }
    void SaveDesktop() override { TDesktop(Windows).SaveDesktop(); }
    void DefaultLayout() override { TDesktop(Windows).DefaultLayout(); }
    void HideToolWindows() override { TDesktop(Windows).HideToolWindows(); }
    void ShowDockable(const QString &Window, bool Focus) override
    {
        // A class name that is not in the table gives a null pointer and the request is passed
        // over.
        if (TDockableForm *dock = ByClass.value(Window))
            vel::ShowDockable(dock, Focus);
    }
};

class TWiredDebugger final : public IIdeDebugger {
public:
    TWiredDebugger(TDebugManager *Manager, TBreakDisplay *Display) : FManager(Manager), FDisplay(Display) {}
    bool Connected() const override { return FManager->Connected(); }
    void SetConnected(bool Value) override { FManager->SetConnected(Value); }
    void Reconnect() override { FManager->Reconnect(); }
    bool InBreak() const override { return FDisplay->InBreak(); }
    void ResumeDebugging(ide::TBreakResumeAction Action) override { FDisplay->ResumeDebugging(Action); }
    void DetachProjectDebugging(TProjectItem *Item) override { FDisplay->DetachProjectDebugging(Item); }
    void AttachRunningProject(TRootItem *Project) override { FDisplay->AttachRunningProject(Project); }
    void RemoveItemBreakpoints(TProjectItem *Item) override
    {
        // An item can have several debug nodes, and each one must lose its breakpoints. With no
        // node the loop does nothing.
        for (ide::TDebugAppNode *node : FDisplay->ItemNodes(Item))
            FDisplay->RemoveNodeBreakpoints(node);
    }
    int DebugNodeCount(TProjectItem *Item) const override { return int(FDisplay->ItemNodes(Item).size()); }
    void ShowExecutionPoint() override { FDisplay->Execute(ide::TDebugCommand::ShowExecutionPoint); }
    void CauseBreak() override { FDisplay->Execute(ide::TDebugCommand::CauseBreak); }
    void AddWatch() override { FDisplay->WatchList()->AddWatch(); }
    void AddBreakPoint() override { FDisplay->BreakPointList()->AddAtCaret(); }
    void ShowItem(TProjectItem *Item) override
    {
        // Both lists are moved together so that they keep to the same item.
        FDisplay->WatchList()->ShowItem(Item);
        FDisplay->BreakPointList()->ShowItem(Item);
    }
    void ClearLists() override
    {
        FDisplay->WatchList()->Clear();
        FDisplay->BreakPointList()->Clear();
    }
    void Log(const QString &Text) override { FDisplay->Log()->Add(Text); }
    void LogMark(const QString &Text, TProjectItem *Item, int Line, int Column) override
    {
        FDisplay->Log()->AddMark(Text, Item, Line, Column);
    }
    void ForgetProjectLog(quint32 Project) override { FDisplay->Log()->ForgetProject(Project); }

private:
    TDebugManager *FManager;
    TBreakDisplay *FDisplay;
};

// The caller has to keep the new tool window; Parts() stores it in Docks, and the workbench's
// destructor deletes it from there.
TDockableForm *Dock(const char *Name, const QString &Caption, QWidget *Content)
{
    auto *dock = new TDockableForm(QString::fromLatin1(Name), Caption);
    dock->SetContent(Content);
    return dock;
}

} // namespace

// ---------------------------------------------------------------- the workbench

class TIdeWorkbench::TImpl {
public:
    // Declared first and so destroyed last, because the editor, the browser and the display are
    // built with its address.
    TIdeHost Host;
    TScriptEditor *Editor = nullptr;  // the site's client: freed with it
    TCodeNavigator *Navigator = nullptr;
    std::unique_ptr<TDockSiteForm> EditorSite;
    std::unique_ptr<TAppDesigner> Browser;
    std::unique_ptr<TDebugManager> Manager;
    std::unique_ptr<TBreakDisplay> Display;
    // Plain pointers that the workbench's destructor deletes by hand, after taking out the
    // contents that belong to others.
    QList<TDockableForm *> Docks;
    // Null until Parts() is called. Attach writes through it, so the parts must still be alive
    // then.
    TWiredDesktop *Desktop = nullptr;  // owned by the main window's parts
};

TIdeWorkbench::TIdeWorkbench(const QString &ExecutablePath) : FImpl(std::make_unique<TImpl>())
{
    TIdeOptEnvironment environment = TIdeOptEnvironment::FromProcess();
    // The path given by the caller replaces whatever the process environment supplied, and must be
    // set before the options are initialized with it.
    environment.ExecutablePath = ExecutablePath;
    IdeOptInitialize(environment);
    // Reads the language from IDEOptions, so it can only come after IdeOptInitialize.
    LoadQtTranslations(IDEOptions->LanguageExt);
    KRHlpOptInitialize(ExecutablePath);
    ide::KRDebugOptInitialize();
    EditorOptInitialize();
    // The palette's page of the options dialog: the pages the registered packages fill.
    RegisterOptionsPage(7, QStringLiteral("Палитра"), [](TComponent *Owner) {
        auto *page = new TOptionsPage(Owner);
        page->SetName(QStringLiteral("Palette"));
        auto *list = new TListBox(page);
        list->SetParent(page);
        list->SetAlign(alClient);
        // This runs when the page is made, not when it is registered, so pages added by packages
        // in the meantime are listed too.
        for (const QString &name : PalettePages())
            list->Items()->Add(name);
        return page;
    });
    TImpl &w = *FImpl;
    // The editor gets the host while its Ide, Editor and Display are still null. The host's null
    // tests cover the time until they are filled.
    w.Editor = new TScriptEditor(&w.Host);
    w.Editor->setObjectName(QStringLiteral("ScriptEditor"));
    w.Navigator = new TCodeNavigator(w.Editor);
    // The two need each other: the navigator is built over the editor, and the editor is told of
    // it afterwards.
    w.Editor->SetNavigator(w.Navigator);
    w.Editor->SyntaxSettings().InstallDefaultSchemes();
    w.Host.Editor = w.Editor;
    w.EditorSite = std::make_unique<TDockSiteForm>(QStringLiteral("ScriptEditor"));
    // From here on the site owns the editor, so the editor is never deleted directly.
    w.EditorSite->SetClient(w.Editor);
    w.EditorSite->setWindowTitle(QStringLiteral("Редактор"));
    SetHelpContext(w.Editor, hcScriptEditor);
    TScriptEditor *editor = w.Editor;
    // The lambda copies the editor's pointer instead of referring to a local variable, which would
    // be gone when the hook is called.
    w.EditorSite->CanShowDockedHook = [editor] { return editor->CanShowDocked(); };
    w.Browser = std::make_unique<TAppDesigner>(&w.Host);
    SetHelpContext(w.Browser.get(), hcProjectBrowser);
    w.Manager = std::make_unique<TDebugManager>();
    // The display is built over the manager, so the manager has to exist first; the destructor
    // frees them the other way round.
    w.Display = std::make_unique<TBreakDisplay>(&w.Host, w.Manager.get());
    w.Host.Display = w.Display.get();
}

TIdeWorkbench::~TIdeWorkbench()
{
    TImpl &w = *FImpl;
    // Done first, so that a query from a window being torn down finds no main window instead of
    // one that may be gone.
    w.Host.Ide = nullptr;
    TDesktop::FreeTabHosts();
    // Deleting a widget deletes its children. Contents owned elsewhere are therefore taken out of
    // the dock first, or they would be freed twice.
    for (TDockableForm *dock : w.Docks) {
        // The display frees its own windows; the navigator goes with its dock.
        if (QWidget *content = dock->widget(); content && content != w.Navigator)
            content->setParent(nullptr);
        delete dock;
    }
    // Frees the editor along with its site. The display follows before the manager it was built
    // over, and the host outlives them all as a member of TImpl.
    w.EditorSite.reset();
    w.Display.reset();
    w.Manager.reset();
    w.Browser.reset();
    // The page number must match the one registered in the constructor. From here the steps undo
    // the constructor's setup in reverse order, ending with the environment options that were set
    // up first.
    UnregisterOptionsPage(7);
    EditorOptFinalize();
    ide::KRDebugOptFinalize();
    KRHlpOptFinalize();
    IdeOptFinalize();
}

// Meant to be called once, before Attach: a second call would wrap the same contents in new tool
// windows and point Desktop at another object. The adapters hold plain pointers into the
// workbench, so the workbench must outlive them.
TIdeParts TIdeWorkbench::Parts()
{
    TImpl &w = *FImpl;
    TIdeParts parts;
    parts.Options = std::make_unique<TWiredOptions>(&w.Host);
    parts.NewDialogs = std::make_unique<TWiredNewDialogs>();
    parts.Editor = std::make_unique<TWiredEditor>(w.Editor, w.Navigator);
    parts.Browser = std::make_unique<TWiredBrowser>(w.Browser.get());
    parts.Debugger = std::make_unique<TWiredDebugger>(w.Manager.get(), w.Display.get());
    auto desktop = std::make_unique<TWiredDesktop>();
    // Kept before the ownership moves into the parts, because Attach still has to add windows to
    // it.
    w.Desktop = desktop.get();
    // One row for each tool window. Slot is a pointer to member saying which field of
    // TDesktopWindows receives the dock, so a single loop can fill different fields.
    const struct {
        const char *Class, *Name;
        QString Caption;
        QWidget *Content;
        TDockableForm *TDesktopWindows::*Slot;
        THelpContext Help;
    } docks[] = {
        {"TCodeNavigator", "CodeNavigator", "Навигатор кода", w.Navigator, &TDesktopWindows::CodeNavigator,
         hcCodeNavigator},
        {"TLogForm", "LogForm", "Протокол", w.Display->Log(), &TDesktopWindows::MessageLog, hcMessageLog},
        {"TCallStackForm", "CallStackForm", "Очередь вызовов", w.Display->CallStack(), &TDesktopWindows::CallStack,
         hcCallStack},
        {"TWatchListForm", "WatchListForm", "Контрольные значения", w.Display->WatchList(), &TDesktopWindows::WatchList,
         hcWatchList},
        {"TBPListForm", "BPListForm", "Контрольные точки", w.Display->BreakPointList(),
         &TDesktopWindows::BreakpointList, hcBreakPointList},
        {"TDebuggerView", "DebuggerView", "Выполняемые приложения", w.Display->DebuggerView(),
         &TDesktopWindows::DebuggerView, hcDebuggerView},
        {"TEvalForm", "EvalForm", "Вычисление выражений", w.Display->EvalWindow(), nullptr, hcEvaluate},
    };
    for (const auto &d : docks) {
        TDockableForm *dock = Dock(d.Name, d.Caption, d.Content);
        SetHelpContext(dock, d.Help);
        w.Docks << dock;
        // The key is the class name, not the window's own name: a request for "TLogForm" finds the
        // dock that was named "LogForm".
        desktop->ByClass.insert(QString::fromLatin1(d.Class), dock);
        // The evaluation window has no slot. It can be shown by its class name, but it is not
        // entered among the desktop's windows.
        if (d.Slot)
            desktop->Windows.*d.Slot = dock;
    }
    // These three were built in the constructor and need no new tool window around them, so they
    // are entered directly.
    desktop->Windows.ScriptEditor = w.EditorSite.get();
    desktop->Windows.ProjectBrowser = w.Browser.get();
    desktop->Windows.FolderTree = w.Browser->TreeViewForm();
    // Moved only now, because the loop and the lines above still write through the local pointer,
    // which is null afterwards.
    parts.Desktop = std::move(desktop);
    return parts;
}

// The workbench keeps ownership of what these accessors give out; the pointers are good only while
// it lives.
TAppDesigner *TIdeWorkbench::Browser() const { return FImpl->Browser.get(); }
TScriptEditor *TIdeWorkbench::Editor() const { return FImpl->Editor; }
ide::TBreakDisplay *TIdeWorkbench::Display() const { return FImpl->Display.get(); }

void TIdeWorkbench::Attach(TIDEForm *Ide)
{
    // Must come before HostActionsReady, since the browser gets the main window's actions through
    // the host and would receive nullptr without it.
    FImpl->Host.Ide = Ide;
    FImpl->Browser->HostActionsReady();
    // The debugger view's menu offers the main window's connection commands.
    QAction *mode = Ide->Actions()->Peer(QStringLiteral("DebugMode"));
    QAction *refresh = Ide->Actions()->Peer(QStringLiteral("DebugRefresh"));
    // The menu gets both actions or neither: if one name is unknown to the main window, the view
    // is left as it is.
    if (FImpl->Display && mode && refresh)
        FImpl->Display->DebuggerView()->SetMainActions(mode, refresh);
    SetHelpContext(Ide, hcMainWindow);
    SetHelpContext(Ide->InspectorWindow(), hcObjectInspector);
    // Null when Parts() has not been called. The main window and the inspector are then not
    // entered anywhere, so Parts() has to come first for the desktop to know them.
    if (FImpl->Desktop) {
        FImpl->Desktop->Windows.MainWindow = Ide;
        FImpl->Desktop->Windows.ObjectInspector = Ide->InspectorWindow();
    }
}

} // namespace vel
