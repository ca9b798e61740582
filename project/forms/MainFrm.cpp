// TMainForm: the application's main window whose window menu and bars follow the open forms.
#include "project/forms/MainFrm.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "project/forms/KRStddm.h"
#include "platform/forms/Screen.h"
#include "platform/vcl/ClassRegistry.h"
#include <QFileInfo>
#include <QToolBar>

namespace vel {

// Runs a project's main window from loading to close and hands over to the next open project's
// window. Once loaded, the form calls its settings and text handlers; on activation it becomes the
// application's main form and takes title and help file from Project. A close that ends in caFree
// detaches the window menu, brings the next project's window forward and then releases Project.
// Project may be null, and the methods allow for that.
VEL_PUBLISHED(TdxRibbonForm) {}

VEL_PUBLISHED(TMainForm)
{
    p.Property("MDIMenuList", &TMainForm::MDIMenuList, &TMainForm::SetMDIMenuList);
    p.Property("ShowMdiMaximized", &TMainForm::ShowMdiMaximized, &TMainForm::SetShowMdiMaximized).Default(false);
    p.Event<TNotifyEvent>("OnLoadresource", &TMainForm::OnLoadresource);
    p.Event<TNotifyEvent>("OnRestoreSetting", &TMainForm::OnRestoreSetting);
    p.Event<TNotifyEvent>("OnStoreSetting", &TMainForm::OnStoreSetting);
    p.Event<TNotifyEvent>("OnRefreshData", &TMainForm::OnRefreshData);
    p.Property("Variablist", &TMainForm::Variablist, &TMainForm::SetVariablist);
    p.Method<&TMainForm::StdExitExecute>("StdExitExecute");
    p.Method<&TMainForm::StdAboutExecute>("StdAboutExecute");
    p.Method<&TMainForm::CloseAppExecute>("CloseAppExecute");
}

namespace {

TOpenProjectsProc &OpenProjectsProc()
{
    // Built on the first call, so it can be set at any point of program start. Until then it is
    // empty and OpenProjects returns an empty list.
    static TOpenProjectsProc proc;
    return proc;
}

} // namespace

void SetOpenProjectsProc(TOpenProjectsProc Proc)
{
    OpenProjectsProc() = std::move(Proc);
}

QList<IKRProjectRoot *> OpenProjects()
{
    return OpenProjectsProc() ? OpenProjectsProc()() : QList<IKRProjectRoot *>();
}

void SetMainForm(TCustomForm *Form)
{
    if (Application->MainForm() != Form)
        Application->SetMainForm(Form);
}

TMainForm *NextMainForm(IKRProjectRoot *Root)
{
    const QList<IKRProjectRoot *> projects = OpenProjects();
    const int i = int(projects.indexOf(Root));
    // An unlisted Root gives index -1. With projects A, B and C, B leads to C and C back to B; the
    // size test keeps i - 1 from falling below 0.
    if (i < 0 || projects.size() < 2)
        return nullptr;
    IKRProjectRoot *next = i + 1 < projects.size() ? projects[i + 1] : projects[i - 1];
    // Null as well when the neighbour's component is not a TMainForm, so callers must test the
    // result.
    return dynamic_cast<TMainForm *>(next->Component());
}

QString JoinHelpPath(const QString &Folder, const QString &File)
{
    if (Folder.isEmpty())
        return File;
    return Folder.endsWith(QLatin1Char('/')) ? Folder + File : Folder + QLatin1Char('/') + File;
}

// The form owns its variable list: it is created here, deleted in the destructor, and
// SetVariablist copies into it instead of replacing the pointer.
TMainForm::TMainForm(TComponent *AOwner)
    : TdxRibbonForm(AOwner), FVariablist(new TVariablist(static_cast<TPersistent *>(this)))
{
}

TMainForm::~TMainForm()
{
    delete FVariablist;
}

void TMainForm::Loaded()
{
    TdxRibbonForm::Loaded();
    Started();
}

// Once the form is read (no handler can be set before): its settings and texts.
void TMainForm::Started()
{
    if (Designing())
        return;
    TNotifyEvent::Call(OnRestoreSetting, this);
    TNotifyEvent::Call(OnLoadresource, this);
}

void TMainForm::CreatePeer(QWidget *ParentWidget)
{
    if (!Designing())
        DockBars(this);
    TdxRibbonForm::CreatePeer(ParentWidget);
}

void TMainForm::DoDestroy()
{
    // The handler runs before the inherited destroy step, and its errors are dropped so that the
    // menu list is still detached and destruction goes on.
    if (!Designing())
        IgnoringErrors([&] { TNotifyEvent::Call(OnStoreSetting, this); });
    DetachMenuList();
    TdxRibbonForm::DoDestroy();
}

void TMainForm::Activate()
{
    ActivateMainForm();
    TdxRibbonForm::Activate();
}

void TMainForm::ActivateMainForm()
{
    if (IsIDERunning())
        return;
    if (Project) {
        Application->SetTitle(Project->Title());
        // The help file is first looked for relative to the project file's folder; if nothing
        // exists there, the name is passed on as the project gives it.
        const QString joined = JoinHelpPath(QFileInfo(Project->FileName()).path(), Project->HelpFile());
        Application->SetHelpFile(QFileInfo::exists(joined) ? joined : Project->HelpFile());
    }
    if (WindowState() == wsMinimized)
        SetWindowState(wsNormal);
    SetMainForm(this);
}

void TMainForm::ActivateNext()
{
    if (IsIDERunning())
        return;
    // Null leaves the current main form in place. Title and help file are not set here but in
    // ActivateMainForm, which the next window's Activate calls.
    TMainForm *next = NextMainForm(Project);
    if (!next)
        return;
    SetMainForm(next);
    if (next->WindowState() == wsMinimized)
        next->SetWindowState(wsNormal);
    next->Show();
}

void TMainForm::DoClose(TCloseAction &Action)
{
    // Preset before the inherited call, where the action can still be changed. Only a result of
    // caFree detaches the menu and releases the project.
    Action = caFree;
    TdxRibbonForm::DoClose(Action);
    if (!Designing() && Action == caFree)
        DetachMenuList();
    // Each child defers its own free, so the list stays as it is while we walk it.
    for (int i = MDIChildCount() - 1; i >= 0; --i)
        SendMessage(MDIChildren(i)->Handle(), SX_CLOSEAPPLICATION, 0, 0);
    if (!IsIDERunning() && Action == caFree && Project) {
        // ActivateNext finds the neighbour by this project's place among the open projects, so it
        // must run before the release.
        ActivateNext();
        Project->Release();
    }
}

void TMainForm::StdExitExecute(TObject *)
{
    // Exit releases the project directly, while CloseAppExecute goes through Close and so through
    // DoClose.
    if (Project)
        Project->Release();
}

void TMainForm::StdAboutExecute(TObject *)
{
    if (Project)
        Project->ShowAboutBox();
}

void TMainForm::CloseAppExecute(TObject *)
{
    Close();
}

void TMainForm::DetachMenuList()
{
    if (!FMDIMenuList)
        return;
    // A handler is cleared only if it is bound to this form. A list that another main form has
    // since taken over keeps that form's handlers.
    if (FMDIMenuList->OnGetData == TNotifyEvent::Bind<&TMainForm::MenuListGetData>(this))
        FMDIMenuList->OnGetData = {};
    if (FMDIMenuList->OnClick == TNotifyEvent::Bind<&TMainForm::MenuListClick>(this))
        FMDIMenuList->OnClick = {};
}

void TMainForm::SetMDIMenuList(TdxBarListItem *Value)
{
    // The new list loses its old items, handlers and action before it is bound. Setting the same
    // list again therefore ends with fresh bindings, and setting null only detaches the old one.
    if (Value) {
        Value->Items()->Clear();
        Value->OnGetData = {};
        Value->OnClick = {};
        Value->SetAction(nullptr);
    }
    DetachMenuList();
    FMDIMenuList = Value;
    if (Value) {
        Value->OnGetData = TNotifyEvent::Bind<&TMainForm::MenuListGetData>(this);
        Value->OnClick = TNotifyEvent::Bind<&TMainForm::MenuListClick>(this);
    }
}

void TMainForm::MenuListGetData(TObject *)
{
    IgnoringErrors([&] {
        // MenuListClick reads the stored objects back as TComponent, so the lookup has to pass the
        // form as that same base pointer.
        if (TCustomForm *active = ActiveMDIChild(); active && FMDIMenuList)
            FMDIMenuList->SetItemIndex(FMDIMenuList->Items()->IndexOfObject(static_cast<TComponent *>(active)));
    });
}

void TMainForm::MenuListClick(TObject *)
{
    IgnoringErrors([&] {
        if (!FMDIMenuList)
            return;
        const int i = FMDIMenuList->ItemIndex();
        // The index is -1 when no item is selected, so it is checked at both ends before Objects
        // is read.
        if (i < 0 || i >= FMDIMenuList->Items()->Count())
            return;
        auto *form = dynamic_cast<TCustomForm *>(static_cast<TComponent *>(FMDIMenuList->Items()->Objects(i)));
        if (form && form != ActiveMDIChild())
            form->Show();
    });
}

void TMainForm::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case SX_LOADRESOURCE: SXLoadresource(); return;
    // Errors of the refresh handler are dropped, whereas those of SXLoadresource reach the
    // sender's call. Neither message goes on to the inherited WndProc.
    case SX_REFRESHDATA: IgnoringErrors([&] { TNotifyEvent::Call(OnRefreshData, this); }); return;
    default: TdxRibbonForm::WndProc(Message);
    }
}

void TMainForm::SXLoadresource()
{
    if (Designing())
        return;
    // The form's own font is the source. Its character set goes to the owned components and the
    // screen fonts before OnLoadresource runs, so the handler finds them already changed.
    const TFontCharset charset = Font()->Charset();
    for (TComponent *c : ComponentList())
        PropagateFontCharset(c, charset);
    Screen->IconFont()->SetCharset(charset);
    Screen->HintFont()->SetCharset(charset);
    Screen->MenuFont()->SetCharset(charset);
    TNotifyEvent::Call(OnLoadresource, this);
}

void RegisterMainFormClasses()
{
    // Registers the data-module base too, and then the project form classes, so one call covers
    // them all.
    RegisterClasses<TdxRibbonForm, TMainForm, TKRDataModule>();
    RegisterKRFormClasses();
}

} // namespace vel
