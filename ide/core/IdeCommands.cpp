// The project and item commands: open, save, close, new, check, run, the item browser and
// the about box of a project.
#include "engine/designers/LiteDesigner.h"
#include "ide/options/NewItemDlg.h"
#include "ide/core/IdeMain.h"
#include "ide/core/ApplicationWindows.h"
#include "ide/debugger/KRDebug.h"
#include "platform/com/HResult.h"
#include "platform/forms/Dialogs.h"
#include "platform/storage/StgErrors.h"
#include "platform/vcl/Filer.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/app/PackageConfig.h"
#include "project/dialogs/PrAbout.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/Projects.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace vel {

namespace {

// The root of Item, unlocked whenever the guard goes (also on an exception), unless the
// operation closed and freed the project meanwhile.
auto UnlockRootOf(TProjectItem *Item)
{
    TProjectItem *root = Item ? Item->GetRoot() : nullptr;
    return qScopeGuard([root] {
        if (root && Projects && Projects->contains(static_cast<TRootItem *>(root)))
            root->Unlock();
    });
}

TProjectDialogForm *ItemBrowser()
{
    if (!ProjectDialogForm)
        ProjectDialogForm = new TProjectDialogForm(nullptr);
    return ProjectDialogForm;
}

QString ExtOf(const TItemFactory *Factory) { return Factory->ExtKey.toLower(); }

bool HoldsItemOf(const TProjectItem *Item, const TItemFactory *Factory)
{
    for (const TProjectItem *child : Item->Children())
        if (child->Factory() == Factory || HoldsItemOf(child, Factory))
            return true;
    return false;
}

// The browser's kind (a position among the openable classes below the root) to open on: the
// one asked for when the project holds an item of it, else the first kind of the sort asked
// for (with a form, or code alone) that it holds; a list that opens empty offers nothing.
int KindTheProjectHas(const TRootItem *Project, int Kind, bool Visual)
{
    QList<const TItemFactory *> kinds;
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i)
        if (const TItemFactory *f = ProjectItemManager->GetFactory(i);
            f->Options.Contains(ioCanOpen) && !f->GetIsRoot())
            kinds << f;
    if (Kind < 0 || Kind >= kinds.size() || HoldsItemOf(Project, kinds[Kind]))
        return Kind;
    for (int i = 0; i < kinds.size(); ++i)
        if (kinds[i]->Contents.Contains(icVisual) == Visual && HoldsItemOf(Project, kinds[i]))
            return i;
    return Kind;
}

} // namespace

// ---------------------------------------------------------------- filters

QString TIDEForm::ProjectFilter(bool AllProjects)
{
    QStringList exts;
    QString entries;
    for (int i = 0; i < ProjectItemManager->GetRootFactoryCount(); ++i) {
        TItemFactory *f = ProjectItemManager->GetRootFactory(i);
        exts << QStringLiteral("*.") + ExtOf(f);
        if (!entries.isEmpty() || AllProjects)
            entries += QLatin1Char('|');
        entries += f->PluralCaption + QStringLiteral(" (*.") + ExtOf(f) + QStringLiteral(")|*.") + ExtOf(f);
    }
    QString text;
    if (AllProjects)
        text = KRConsts::SAllProjects + QStringLiteral(" (") + exts.join(';') + QStringLiteral(")|") + exts.join(';');
    return text + entries + QLatin1Char('|') + KRConsts::SAll + QStringLiteral(" (*.*)|*.*");
}

int TIDEForm::RootKindIndex(const QString &Ext)
{
    const QString key = Ext.startsWith(QLatin1Char('.')) ? Ext.mid(1) : Ext;
    for (int i = 0; i < ProjectItemManager->GetRootFactoryCount(); ++i)
        if (ProjectItemManager->GetRootFactory(i)->ExtKey.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- items

void TIDEForm::SetItemEvents(TProjectItem *Item)
{
    if (ProjectItemManager)
        Item->Events = ProjectItemManager->Events;
}

void TIDEForm::OpenItem(TProjectItem *Item, bool WithDesigner)
{
    if (!Item)
        return;
    {
        auto unlock = UnlockRootOf(Item);
        if (!Item->Loaded()) {
            OleCheck(Item->Load());
            // A form read before the data module it refers to gets its references now.
            GlobalFixupReferences();
        }
        // An item open already keeps the breakpoints and watches its windows show.
        if (Options().StoreDebugInfo && !Item->DebugInfoRead())
            Item->LoadDebugInfo();
    }
    SetItemEvents(Item);
    TItemScriptDesigner *designer = Item->Designer();
    if (Item->Contents().Contains(icCode)) {
        if (designer && designer->HasCodeDesigner())
            designer->RenameModule(QString(), Item->Name());
        FParts.Editor->OpenEditor(Item);
        // On screen, under the designer a visual item opens next.
        FParts.Editor->Activate(Item);
        FParts.Editor->NavigatorShowItem(Item);
        FParts.Debugger->ShowItem(Item);
    }
    if (Item->Contents().Contains(icVisual)) {
        if (!FDesignedItems.contains(Item))
            FDesignedItems << Item;
        if (designer)
            designer->OnCloseForm = [this] { ItemFormClose(); };
        if (WithDesigner) {
            // A form that opens comes in front of its unit; one already open stays where it
            // is (the debugger shows a stop in the editor).
            const bool shown = designer && DesignerWindowShown(designer->FormDesigner());
            Item->ShowDesigner();
            if (designer && designer->FormDesigner()) {
                ActiveDesignerChanged(designer->FormDesigner());
                if (!shown)
                    BringDesignerForward(designer->FormDesigner());
            }
        }
        if (TComponent *c = Item->VCLObject(); c && c->Name() != Item->Name()) {
            if (designer && designer->HasCodeDesigner())
                designer->RenameComponent(c, Item->Name());
            c->SetName(Item->Name());
        }
    }
    SetCurrentItem(Item);
}

void TIDEForm::CloseItem(TProjectItem *Item)
{
    if (!Item || !Item->Loaded())
        return;
    auto unlock = UnlockRootOf(Item);
    Item->Close();
}

void TIDEForm::SaveItem(TProjectItem *Item)
{
    if (!Item || !Item->Loaded())
        return;
    auto unlock = UnlockRootOf(Item);
    OleCheck(Item->Save());
    FParts.Browser->RefreshItem(Item);
}

bool TIDEForm::DoCloseProject(TRootItem *Project)
{
    if (!Project)
        return false;
    FParts.Debugger->DetachProjectDebugging(Project);
    if (FAboutProject == Project)
        CloseAboutDesigner();
    int position = Projects->indexOf(Project);
    const bool wasLoaded = Project->Loaded();
    const quint32 handle = Project->Handle();
    if (Project->Close() != 0)
        return false;
    FParts.Debugger->ForgetProjectLog(handle);
    // A root that was never loaded closes without leaving the list: the environment lets it go.
    if (!wasLoaded && Projects->contains(Project)) {
        ItemClosing(Project);
        delete Project;
    }
    if (position == Projects->size())
        --position;
    if (position < 0 || position >= Projects->size()) {
        SetCurrentItem(nullptr);
        SetCurrentProject(nullptr);
        UpdateCaption();
    } else {
        TRootItem *next = Projects->at(position);
        SetCurrentItem(next);
        SetCurrentProject(next);
        FParts.Browser->SelectItem(next);
    }
    return true;
}

void TIDEForm::CheckItemSyntax(TProjectItem *Item, bool WithChildren)
{
    const bool wasLoaded = Item->Loaded();
    if (Item->Contents().Contains(icCode)) {
        int line = 0, column = 0;
        QString message;
        if (Item->CheckSyntax(line, column, message, false)) {
            FParts.Debugger->Log(Item->GetPath() + QStringLiteral(" - OK"));
        } else {
            // The check's line and column are 1-based; the editor and the log count from 0.
            const int l = std::max(0, line - 1), c = std::max(0, column - 1);
            FParts.Debugger->LogMark(Item->GetPath() + QStringLiteral(" - ") + message, Item, l, c);
            FParts.Editor->ShowErrorLine(Item, l, c);
        }
        FParts.Desktop->ShowDockable(QStringLiteral("TLogForm"), false);
    }
    if (WithChildren)
        for (TProjectItem *child : Item->Children())
            if (child->Contents().Contains(icCode))
                CheckItemSyntax(child, true);
    // A root closed here would close (and free) the whole project: it stays loaded.
    if (!wasLoaded && Item->Loaded() && Item->GetRoot() != Item) {
        bool ask = false;
        Item->InternalClose(ask);
    }
}

void TIDEForm::RunCurrentProject()
{
    if (InBreak()) {
        FParts.Debugger->ResumeDebugging(ide::braContinue);
        return;
    }
    TRootItem *project = FCurrentProject;
    if (!project)
        return;
    if (project->DebugLockCount() > 0 &&
        MessageDlg(QStringLiteral("Приложение '%1' уже запущено.\r\nЗапустить ещё один экземпляр приложения?")
                       .arg(project->Title),
                   mtWarning, TMsgDlgButtons{mbOK, mbCancel}) != mrOk)
        return;
    // The run is of what is on screen: a changed item counts as a change of its project.
    if (project->Modified() || project->ChildrenChanged())
        SaveProjectCommand();
    project->Unlock();
    // The loader on the project file with its arguments as they are, detached: the application
    // outlives the environment (its debugger link simply goes).
    TRunningApplication run{0, FLoaderProgram, {project->FileName()}};
    QProcess loader;
    loader.setProgram(run.Program);
    loader.setArguments(run.Arguments);
    loader.setWorkingDirectory(QFileInfo(project->FileName()).absolutePath());
    // With the debugger on, the application waits a moment for it to attach before its scripts
    // run: an error or a breakpoint in the first handlers (a form's OnCreate, a timer's first
    // tick) then stops in the environment instead of passing before it has looked.
    if (FParts.Debugger->Connected()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("VELMORA_DEBUG_WAIT")))
            env.insert(QStringLiteral("VELMORA_DEBUG_WAIT"), QString::number(DebuggerAttachWaitMs));
        loader.setProcessEnvironment(env);
    }
    if (!loader.startDetached(&run.Pid)) {
        ShowMessage(QStringLiteral("Не удалось запустить %1").arg(run.Program));
        return;
    }
    FRunning << run;
    BringForwardWhenShown(run.Pid);
}

void TIDEForm::BringForwardWhenShown(qint64 Pid)
{
    // The window manager may keep a window that a program in the background opens behind the
    // environment's; the run was asked for here, so its first window is brought forward once
    // it is up (after the debugger attached, after a login), looked for during a minute.
    auto *poll = new QTimer(this);
    poll->setInterval(200);
    QElapsedTimer since;
    since.start();
    connect(poll, &QTimer::timeout, this, [poll, Pid, since] {
        if (ActivateApplicationWindow(Pid, QString()) || since.hasExpired(60000) || !ProcessRunning(Pid)) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

QList<TIDEForm::TRunningApplication> TIDEForm::RunningApplications()
{
    FRunning.removeIf([](const TRunningApplication &r) { return !ProcessRunning(r.Pid); });
    return FRunning;
}

bool TIDEForm::ProcessRunning(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold anything, the state follows its last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype at = line.lastIndexOf(')');
    const char state = at >= 0 && at + 2 < line.size() ? line.at(at + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// ---------------------------------------------------------------- open and browse

namespace {

// The projects folder, made when a project dialog starts in it (a new project typed without
// a folder goes there).
QString ProjectsFolder(const QString &Dir)
{
    if (!Dir.isEmpty())
        QDir().mkpath(Dir);
    return Dir;
}

} // namespace

void TIDEForm::OpenProjectCommand()
{
    QString fileName;
    if (!PromptForFileName(fileName, ProjectFilter(true), QString(), QStringLiteral("Открыть проект"),
                           ProjectsFolder(Options().ProjectsDir), false))
        return;
    TRootItem *project = FindProject(fileName);
    if (!project)
        project = OpenProjectFile(fileName);
    ShowOpenedProject(project);
    if (project && FParts.Debugger->Connected())
        FParts.Debugger->AttachRunningProject(project);
}

void TIDEForm::ReopenCommand(const QString &FileName)
{
    ShowOpenedProject(OpenProjectFile(FileName));
    if (FParts.Debugger->Connected())
        FParts.Debugger->Reconnect();
}

void TIDEForm::BrowseCommand(int Kind)
{
    if (!FCurrentProject)
        return;
    TProjectDialogForm *dialog = ItemBrowser();
    dialog->IncludeOptions = TItemOptions{ioContainer};
    dialog->ExcludeOptions = {};
    dialog->FilterIndex = KindTheProjectHas(FCurrentProject, Kind, Kind == 0);
    if (dialog->BrowseProject(FCurrentProject) == mrOk)
        if (TProjectItem *item = dialog->GetSelectedItem())
            OpenItem(item, true);
}

void TIDEForm::SwitchCommand()
{
    TProjectItem *item = FCurrentItem;
    if (!item)
        return;
    if (item->State() == isDesigning) {
        FParts.Editor->OpenEditor(item);
        item->SetState(isEditing);
    } else {
        item->ShowDesigner();
        if (item->Designer() && item->Designer()->FormDesigner()) {
            ActiveDesignerChanged(item->Designer()->FormDesigner());
            BringDesignerForward(item->Designer()->FormDesigner());
        }
    }
}

// ---------------------------------------------------------------- save

void TIDEForm::SaveAsCommand()
{
    TProjectItem *item = FCurrentItem;
    if (!item)
        return;
    TProjectDialogForm *dialog = ItemBrowser();
    dialog->IncludeOptions = TItemOptions{ioContainer};
    dialog->ExcludeOptions = {};
    dialog->SetFilterForItemClass(item);
    if (dialog->BrowseProject(item) != mrOk)
        return;
    TProjectItem *folder = dialog->GetSelectedFolder();
    auto unlock = UnlockRootOf(folder ? folder : item);
    OleCheck(item->MoveTo(folder, dialog->GetItemName(), true));
}

void TIDEForm::SaveProjectCommand()
{
    TRootItem *project = FCurrentProject;
    if (!project)
        return;
    auto unlock = UnlockRootOf(project);
    OleCheck(project->Save());
    OleCheck(project->SaveChildren());
}

void TIDEForm::SaveProjectAsCommand()
{
    TRootItem *project = FCurrentProject;
    if (!project)
        return;
    const QFileInfo file(project->FileName());
    TDialogRequest request;
    request.Kind = TDialogRequest::dkSaveFile;
    request.Caption = QStringLiteral("Сохранить проект как");
    request.Filter = ProjectFilter(false);
    request.FilterIndex = RootKindIndex(file.suffix()) + 1;
    request.InitialDir = file.absolutePath();
    request.Value = file.fileName();
    const TDialogRecord answer = TDialogService::Instance().Ask(request);
    if (answer.Result != mrOk || answer.Value.isEmpty())
        return;
    auto unlock = UnlockRootOf(project);
    const QString target = QFileInfo(answer.Value).isRelative() ? file.absoluteDir().filePath(answer.Value) : answer.Value;
    StgCheck(project->SaveAs(target), target);
    SavePackagesConfig(project->IniFileName());
    // The caption follows the new name.
    UpdateCaption();
}

// ---------------------------------------------------------------- check

void TIDEForm::CheckCommand(TProjectItem *Item, bool WithChildren)
{
    if (!Item)
        return;
    const bool connected = FParts.Debugger->Connected();
    FParts.Debugger->SetConnected(false);
    // The debugger is connected again however the check ends.
    auto restore = qScopeGuard([this, connected, Item] {
        Item->GetRoot()->Unlock();
        if (connected)
            SetDebuggerConnected(true);
    });
    if (Item->Modified()) {
        // One item's text goes from the editor into it first; the project saves as it is.
        if (!WithChildren)
            FParts.Editor->CommitText(Item);
        Item->Save();
    }
    CheckItemSyntax(Item, WithChildren);
}

void TIDEForm::CheckSyntaxCommand()
{
    CheckCommand(FCurrentItem, false);
}

void TIDEForm::CheckAllCommand()
{
    CheckCommand(FCurrentProject, true);
}

// ---------------------------------------------------------------- new

void TIDEForm::NewCommand()
{
    TItemFactory *chosen = FParts.NewDialogs->ChooseItemClass(FCurrentProject);
    if (!chosen)
        return;
    if (chosen->GetIsRoot())
        NewProjectFromDialog(chosen);
    else
        NewItemFromDialog(chosen);
}

void TIDEForm::NewItemFromDialog(TItemFactory *Class)
{
    TProjectItem *parent = FParts.Browser->CurrentFolder();
    if (!parent)
        return;
    TNewItemFields fields;
    fields.Folder = parent;
    fields.Name = GetItemName(parent, Class->DefaultName);
    fields.Caption = GetItemCaption(parent, Class->Caption);
    if (!FParts.NewDialogs->NewItem(Class, fields))
        return;
    TProjectItem *item = Class->CreateItem();
    item->SetCaption(fields.Caption);
    item->SetName(fields.Name);
    item->SetParent(fields.Folder);
    if (const HRESULT hr = item->Init(); Failed(hr)) {
        item->GetRoot()->Unlock();
        delete item;
        OleCheck(hr);
    }
    SetItemEvents(item);
    {
        auto unlock = UnlockRootOf(item);
        item->CreateChildren();
    }
    if (item->Options().Contains(ioContainer))
        FParts.Browser->AddContainer(item);
    FParts.Browser->RefreshItem(item);
    OpenItem(item, true);
}

void TIDEForm::NewProjectFromDialog(TItemFactory *Class)
{
    const TIdeOptionValues options = Options();
    TNewProjectFields fields;
    fields.Language = DefaultScript;
    fields.Filter = ProjectFilter(false);
    fields.FilterIndex = RootKindIndex(Class->ExtKey);
    fields.DefaultExt = Class->ExtKey;
    fields.InitialDir = ProjectsFolder(options.ProjectsDir);
    fields.Caption = Class->Caption;
    fields.Name = Class->DefaultName;
    if (!FParts.NewDialogs->NewProject(Class, fields))
        return;
    // The folder and extension rules first, so the check sees the file that would be written.
    const QString fileName = NewProjectFileName(fields.FileName, options.ProjectsDir, Class->ExtKey);
    if (FindProject(fileName))
        throw Exception(KRConsts::SAppAlreadyOpen);
    TRootItem *project = CreateNewProject(Class->ClassID, fileName, fields.Language, fields.Name, fields.Caption);
    if (!project)
        return;
    {
        auto unlock = UnlockRootOf(project);
        if (project->Contents().Contains(icCode) && project->Designer() && project->Designer()->HasCodeDesigner())
            project->Designer()->SetScriptText(project->Designer()->ModuleTemplate(project->Name()));
    }
    SetItemEvents(project);
    FParts.Browser->AddProject(project);
    SetCurrentItem(project);
    SetCurrentProject(project);
    OpenItem(project, true);
}

// ---------------------------------------------------------------- properties, export, about

void TIDEForm::ExportCommand()
{
    if (FCurrentItem && FCurrentItem->Options().Contains(ioCanOpen))
        FCurrentItem->CrlExportToFile();
}

bool TIDEForm::AboutDesignerActive() const { return FAboutDesigner && FAboutDesigner->Active(); }

void TIDEForm::AboutCommand()
{
    TRootItem *project = FCurrentProject;
    if (!project)
        return;
    if (AboutDesignerActive()) {
        if (TFormDesigner *d = FAboutDesigner->Surface())
            ActiveDesignerChanged(d);
        return;
    }
    if (!FAboutDesigner) {
        FAboutDesigner = new TVevorDesigner(FOwner.get());
        FAboutDesigner->SetShowPalette(false);
        FAboutDesigner->SetShowAlignPalette(false);
        FAboutDesigner->SetShowInspector(true);
        FAboutDesigner->SetSnapToGrid(true);
        FAboutDesigner->OnCloseForm = TNotifyEvent::FromFunction([this](TObject *) { CloseAboutDesigner(); });
    }
    auto unlock = UnlockRootOf(project);
    // The about box as the application shows it: its own layout, with what the project
    // stored over it (a project that has stored none starts from the layout, not a blank form).
    FAboutBox = new TAboutBox(nullptr);
    FAboutBox->BuildDefaultLayout();
    FAboutProject = project;
    if (!project->Loaded())
        project->LoadAttributes();
    FAboutBox->Prepare(project);
    FAboutDesigner->SetDesignedComponent(FAboutBox);
    FAboutDesigner->SetActive(true);
}

void TIDEForm::CloseAboutDesigner()
{
    if (!FAboutBox)
        return;
    TAboutBox *box = FAboutBox;
    TRootItem *project = FAboutProject;
    FAboutBox = nullptr;
    FAboutProject = nullptr;
    auto free = qScopeGuard([this, box] {
        if (FAboutDesigner) {
            FAboutDesigner->SetActive(false);
            FAboutDesigner->SetDesignedComponent(nullptr);
        }
        box->Free();
    });
    if (project && Projects && Projects->contains(project)) {
        auto unlock = UnlockRootOf(project);
        SaveComponent(project, QStringLiteral("ABOUT"), box);
    }
}

} // namespace vel
