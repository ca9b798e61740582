// Forms and frames: top-level windows, closing and modal runs, MDI children, scroll boxes.
#include "platform/forms/Forms.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/forms/Application.h"
#include "platform/forms/PublishControl.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/ComponentReference.h"
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace vel {

VEL_PUBLISHED(TScrollingWinControl)
{
    p.Property("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll).Default(true);
}

VEL_PUBLISHED(TCustomForm) {}

VEL_PUBLISHED(TForm)
{
    p.Redefine("Width").Stored(false);
    p.Redefine("Height").Stored(false);
    p.Property("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl);
    PublishControl(p, "Align Anchors");
    p.Property("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    p.Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(bsSizeable);
    PublishControl(p, "Caption");
    p.Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight);
    p.Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth);
    PublishControl(p, "Color Enabled ParentFont Font");
    p.Property("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle).Default(fsNormal);
    p.Property("Icon", &TForm::Icon, &TForm::SetIcon);
    p.Property("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(false);
    p.Property("Menu", &TForm::Menu, &TForm::SetMenu);
    p.Property("OldCreateOrder", &TForm::OldCreateOrder, &TForm::SetOldCreateOrder);
    PublishControl(p, "PopupMenu");
    p.Property("Position", &TForm::Position, &TForm::SetPosition).Default(poDefaultPosOnly);
    PublishControl(p, "ShowHint");
    p.Property("Visible", &TForm::Visible, &TForm::SetVisible).Default(false);
    p.Property("WindowState", &TForm::WindowState, &TForm::SetWindowState).Default(wsNormal);
    p.Event<TNotifyEvent>("OnActivate", &TForm::OnActivate);
    PublishControl(p, "OnClick");
    p.Event<TCloseEvent>("OnClose", &TForm::OnClose);
    p.Event<TCloseQueryEvent>("OnCloseQuery", &TForm::OnCloseQuery);
    p.Event<TNotifyEvent>("OnCreate", &TForm::OnCreate);
    PublishControl(p, "OnDblClick");
    p.Event<TNotifyEvent>("OnDeactivate", &TForm::OnDeactivate);
    p.Event<TNotifyEvent>("OnDestroy", &TForm::OnDestroy);
    p.Event<TNotifyEvent>("OnHide", &TForm::OnHide);
    PublishControl(p, "OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp OnResize");
    p.Event<TNotifyEvent>("OnShow", &TForm::OnShow);
    p.Property("PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch);
    p.Property("TextHeight", &TForm::TextHeight, &TForm::SetTextHeight);
}

VEL_PUBLISHED(TCustomFrame) {}

VEL_PUBLISHED(TFrame)
{
    PublishControl(p, "Align Anchors Color ParentColor Enabled Font ParentFont PopupMenu ShowHint ParentShowHint "
                      "TabOrder TabStop Visible OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseMove "
                      "OnMouseUp OnResize");
}

VEL_PUBLISHED(TScrollBox)
{
    PublishControl(p, "Align Anchors");
    p.Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle)
        .Type(TypeInfoBorderStyle())
        .Default(bsSingle);
    PublishControl(p, "Color ParentColor Enabled Font ParentFont PopupMenu ShowHint ParentShowHint TabOrder TabStop "
                      "Visible OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnResize",
                   {clBtnFace, false});
}

void GetOwnedNonVisualChildren(TComponent *Root, const TGetChildProc &Proc)
{
    for (TComponent *c : QList<TComponent *>(Root->ComponentList()))
        if (!c->HasParent())
            Proc(c);
}

// ------------------------------------------------------------------ the window

class TFormWindow : public QWidget {
public:
    TFormWindow(TCustomForm *AForm, QWidget *Parent, Qt::WindowFlags Flags)
        : QWidget(Parent, Flags), Form(AForm), Client(new QWidget(this))
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        Client->setAutoFillBackground(false);
    }

    void SetMenuBar(bool On, int Height)
    {
        if (On && !Bar)
            Bar = new QMenuBar(this);
        if (!On && Bar) {
            delete Bar;
            Bar = nullptr;
        }
        MenuHeight = On ? Height : 0;
        LayOut();
    }

    // The platform window, backing store and repaint bookkeeping; the widgets stay.
    void DestroyNativeWindow() { destroy(); }

    // Hides the window of a form being freed. The widgets inside go with it: marked hidden
    // beforehand, they get no hide event and accessibility notice each from Qt, a walk over
    // all of them. Going inactive tells only the window, not each widget in it. (The platform
    // window stays until the controls have gone: a media player's video window inside it is
    // moved as its display goes.)
    void HideForFree()
    {
        Dying = true;
        Client->setAttribute(Qt::WA_WState_Hidden);
        Client->setAttribute(Qt::WA_WState_Visible, false);
        hide();
    }

    void LayOut()
    {
        if (Bar)
            Bar->setGeometry(0, 0, width(), MenuHeight);
        Client->setGeometry(0, MenuHeight, width(), qMax(0, height() - MenuHeight));
    }

    // Before Client: making the client widget sends this window events already.
    bool Dying = false; // the form is being freed
    QPointer<TCustomForm> Form;
    QWidget *Client;
    QMenuBar *Bar = nullptr;
    int MenuHeight = 0;

protected:
    bool event(QEvent *e) override
    {
        // Qt passes activation on to every visible widget inside, all of them about to go.
        if (Dying && (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate))
            return true;
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        LayOut();
        if (Form && !Form->UpdatingPeer())
            SafeDispatch(Form, [this] { Form->PeerResized(width(), height() - MenuHeight); });
    }
    void moveEvent(QMoveEvent *e) override
    {
        QWidget::moveEvent(e);
        if (Form && !Form->UpdatingPeer() && isWindow())
            SafeDispatch(Form, [this] { Form->PeerMoved(x(), y()); });
    }
    void closeEvent(QCloseEvent *e) override
    {
        // The model decides; the window only goes when the form hides or frees itself.
        e->ignore();
        if (Form)
            SafeDispatch(Form, [this] { Form->PeerClosing(); });
    }
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        if (!Form)
            return;
        if (e->type() == QEvent::ActivationChange)
            SafeDispatch(Form, [this] { Form->PeerActivationChanged(isActiveWindow()); });
        else if (e->type() == QEvent::WindowStateChange)
            SafeDispatch(Form, [this] { Form->PeerWindowStateChanged(windowState()); });
    }
};

// ------------------------------------------------------------------ TCustomForm

namespace {

// While a form's tree of objects goes, small freed blocks go straight back to the allocator's
// merged lists. glibc otherwise sets them aside and merges them all at a later allocation, in
// one more walk over memory that has left the caches by then (a third of freeing a form of
// 10,000 components). Nested forms leave it to the outermost.
class TBulkFree {
public:
    TBulkFree()
    {
#ifdef __GLIBC__
        if (Depth++ == 0)
            mallopt(M_MXFAST, 0);
#endif
    }
    ~TBulkFree()
    {
#ifdef __GLIBC__
        if (--Depth == 0)
            mallopt(M_MXFAST, MaxFast());
#endif
    }
    TBulkFree(const TBulkFree &) = delete;
    TBulkFree &operator=(const TBulkFree &) = delete;

private:
    // What the process runs with: glibc's default, or the limit its tunables set.
    static int MaxFast()
    {
        static const int limit = [] {
            const char *tunables = std::getenv("GLIBC_TUNABLES");
            const char *set = tunables ? std::strstr(tunables, "glibc.malloc.mxfast=") : nullptr;
            if (set)
                return std::atoi(set + std::strlen("glibc.malloc.mxfast="));
            return 64 * int(sizeof(size_t)) / 4;
        }();
        return limit;
    }
    static inline int Depth = 0;
};

} // namespace

TCustomForm::TCustomForm(TComponent *AOwner) : TScrollingWinControl(AOwner), FIcon(new TIcon)
{
    TControl::SetVisible(false);
    SetBounds(0, 0, 320, 240);
    FIcon->OnChange = [this] { RefreshPeer(); };
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    if (FModalLoop)
        FModalLoop->quit();
    // Owned components go while the form is still whole; their widgets go after them
    // with the form's own. Each control lets go of its widget as it goes (one pass over the
    // controls, not one more before), and those inside that the form does not own after.
    const TBulkFree bulk;
    QSet<const QObject *> released;
    released.reserve(ComponentCount());
    FReleasedPeers = &released;
    DestroyComponents();
    ReleaseChildPeers(released);
    // The hidden window's own window, backing store and repaint bookkeeping go before the
    // widgets inside it: each widget would otherwise take itself off that bookkeeping with
    // all the widgets inside it as it goes, a walk through its subtree for every widget.
    if (FPeer && FPeer->isWindow() && !FPeer->isVisible())
        static_cast<TFormWindow *>(FPeer.data())->DestroyNativeWindow();
    delete ReleasePeer(released);
    FReleasedPeers = nullptr;
    DestroyPeer();
    if (TScreenRef::Exists())
        Screen->RemoveForm(this);
    delete FIcon;
}

void TCustomForm::BeforeDestruction()
{
    if (!FDestroyFired) {
        FDestroyFired = true;
        if (FPeer) {
            static_cast<TFormWindow *>(FPeer.data())->HideForFree();
            // Hiding asks every container for its layout again. Answered now, in one pass
            // over the waiting events: left waiting, each container's widget would look
            // through all of them again as it goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        DoDestroy();
    }
    TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    CallNotifyHandled(OnCreate, this);
}

void TCustomForm::DoDestroy()
{
    CallNotifyHandled(OnDestroy, this);
}

void TCustomForm::DoShow()
{
    TNotifyEvent::Call(OnShow, this);
}

void TCustomForm::DoHide()
{
    TNotifyEvent::Call(OnHide, this);
}

void TCustomForm::DoClose(TCloseAction &Action)
{
    TCloseEvent::Call(OnClose, this, Action);
}

void TCustomForm::VisibleChanging()
{
    if (FFormStyle == fsMDIChild && Visible() && !ComponentState().Contains(csDesigning))
        throw EInvalidOperation(QStringLiteral("Cannot hide an MDI Child Form"));
}

void TCustomForm::Activate()
{
    FFormState.Include(fsActivated);
    TNotifyEvent::Call(OnActivate, this);
}

void TCustomForm::Deactivate()
{
    TNotifyEvent::Call(OnDeactivate, this);
}

bool TCustomForm::Active() const
{
    return TScreenRef::Exists() && Screen->ActiveForm() == this;
}

void TCustomForm::SetVisible(bool v)
{
    if (v == Visible() && (!v || FPeer || IsLoading()))
        return;
    if (IsLoading() || ComponentState().Contains(csDesigning)) {
        TScrollingWinControl::SetVisible(v);
        return;
    }
    if (v != Visible())
        VisibleChanging();
    if (v) {
        if (FFormStyle == fsMDIChild && !MDIParentForm())
            throw EInvalidOperation(QStringLiteral("Cannot create form. No MDI forms are currently active"));
        DoShow();
        if (FPeer && FPeer->isWindow() && !FPeer->isVisible()) {
            // A form shown modally after it was shown modeless, or the other way round: the
            // window manager learns both from the window as it maps.
            const Qt::WindowFlags flags = PeerWindowFlags();
            if (FPeer->windowType() != (flags & Qt::WindowType_Mask)) {
                const QPoint frame = FPeer->pos();
                FPeer->setWindowFlags(flags);
                FPeer->move(frame);
            }
            FPeer->setWindowModality(PeerModality());
        }
        TScrollingWinControl::SetVisible(true);
        ShowPeer();
        FFormState.Include(fsVisible);
        Screen->SetActiveForm(this);
    } else {
        DoHide();
        TScrollingWinControl::SetVisible(false);
        FFormState.Exclude(fsVisible);
        if (Screen->ActiveForm() == this) {
            TCustomForm *next = nullptr;
            for (TCustomForm *f : Screen->FormList())
                if (f != this && f->Visible()) {
                    next = f;
                    break;
                }
            Screen->SetActiveForm(next);
        }
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    if (Visible())
        Screen->SetActiveForm(this);
    if (FPeer) {
        // The offscreen platform has no stacking and says so on stderr at each raise.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            FPeer->raise();
        FPeer->activateWindow();
    }
}

void TCustomForm::ShowPeer()
{
    if (!FPeer) {
        PlaceOnFirstShow();
        QWidget *parentWidget = nullptr;
        if (FFormStyle == fsMDIChild)
            if (TCustomForm *mdi = MDIParentForm())
                parentWidget = mdi->Peer();
        CreatePeer(parentWidget);
        // Children shown before their MDI form had a window go into it now.
        if (FFormStyle == fsMDIForm && TScreenRef::Exists())
            for (TCustomForm *f : Screen->FormList())
                if (f->FFormStyle == fsMDIChild && f->FPeer && !f->FPeer->parentWidget() &&
                    f->MDIParentForm() == this) {
                    const QPoint at = f->FPeer->pos();
                    const bool shown = f->FPeer->isVisible();
                    f->FPeer->setParent(FPeer, f->FPeer->windowFlags());
                    f->FPeer->move(at);
                    f->FPeer->setVisible(shown);
                }
        if (FMenu)
            FMenu->AttachMenuBar(static_cast<TFormWindow *>(FPeer.data())->Bar);
        // On a desktop the window manager frames the window: the frame goes inside the work area
        // (platforms without one draw no frames and keep positions).
        if (FPeer->isWindow() && FWindowState == wsNormal && OnADesktop())
            PlaceInWorkArea(FPeer);
    }
    switch (FWindowState) {
    case wsMaximized: FPeer->showMaximized(); break;
    case wsMinimized: FPeer->showMinimized(); break;
    case wsNormal: FPeer->show(); break;
    }
    FocusActiveControl();
}

void TCustomForm::PlaceOnFirstShow()
{
    if (FPlaced)
        return;
    FPlaced = true;
    QRect area;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        if (QScreen *s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        break;
    case poMainFormCenter:
        if (TCustomForm *main = Application->MainForm(); main && main != this && main->Visible())
            area = main->BoundsRect();
        else if (QScreen *s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        break;
    case poOwnerFormCenter:
        if (auto *owner = dynamic_cast<TCustomForm *>(Owner()); owner && owner->Visible())
            area = owner->BoundsRect();
        break;
    default:
        break;
    }
    if (area.isValid())
        SetBounds(area.left() + (area.width() - Width()) / 2, area.top() + (area.height() - Height()) / 2, Width(),
                  Height());
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    QPointer<TCustomForm> self(this);
    QEventLoop loop;
    FFormState.Include(fsModal);
    FModalResult = mrNone;
    FModalLoop = &loop;
    Application->EnterModalLoop(&loop);
    auto finish = [&] {
        Application->LeaveModalLoop(&loop);
        if (!self)
            return;
        FModalLoop = nullptr;
        FFormState.Exclude(fsModal);
    };
    try {
        Show();
        while (self) {
            if (Application->Terminated()) {
                FModalResult = mrCancel;
            } else if (FModalResult != mrNone) {
                TCloseAction action = caNone;
                if (CloseQuery()) {
                    action = caHide;
                    DoClose(action);
                }
                if (action == caNone)
                    FModalResult = mrNone;
                else if (action == caFree)
                    FReleaseAfterModal = true;
            }
            if (FModalResult != mrNone)
                break;
            loop.exec();
        }
        if (self)
            Hide();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (!self)
        return mrCancel;
    if (FReleaseAfterModal) {
        FReleaseAfterModal = false;
        Release();
    }
    return FModalResult;
}

void TCustomForm::SetModalResult(TModalResult v)
{
    FModalResult = v;
    if (FModalLoop && v != mrNone)
        FModalLoop->quit();
}

bool TCustomForm::CloseQuery()
{
    if (FFormStyle == fsMDIForm)
        for (int i = 0; i < MDIChildCount(); ++i)
            if (!MDIChildren(i)->CloseQuery())
                return false;
    bool canClose = true;
    TCloseQueryEvent::Call(OnCloseQuery, this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    if (FFormState.Contains(fsModal)) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (FFormStyle == fsMDIChild)
        action = FBorderIcons.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
    }
}

void TCustomForm::Release()
{
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case CM_RELEASE:
        // A release inside a modal loop waits until the loop has returned.
        if (FFormState.Contains(fsModal))
            FReleaseAfterModal = true;
        else
            Free();
        return;
    case WM_CLOSE:
        Close();
        return;
    default:
        TScrollingWinControl::WndProc(Message);
    }
}

void TCustomForm::PeerClosing()
{
    Close();
}

void TCustomForm::PeerActivationChanged(bool Active)
{
    if (Active)
        Screen->SetActiveForm(this);
    else if (Screen->ActiveForm() == this && !QGuiApplication::focusWindow())
        Screen->SetActiveForm(nullptr);
}

void TCustomForm::PeerWindowStateChanged(Qt::WindowStates States)
{
    FWindowState = (States & Qt::WindowMinimized) ? wsMinimized
                   : (States & Qt::WindowMaximized) ? wsMaximized
                                                    : wsNormal;
}

void TCustomForm::PeerResized(int ClientW, int ClientH)
{
    PeerUpdateGuard guard(this);
    SetBounds(Left(), Top(), ClientW + NonClientWidth(), ClientH + NonClientHeight());
}

void TCustomForm::PeerMoved(int X, int Y)
{
    PeerUpdateGuard guard(this);
    SetBounds(X, Y, Width(), Height());
}

void TCustomForm::SetActiveControl(TWinControl *v)
{
    if (v == FActiveControl)
        return;
    if (v && !ContainsControl(v))
        throw EInvalidOperation(QStringLiteral("Invalid ActiveControl value"));
    FActiveControl = v;
    FocusActiveControl();
    if (TScreenRef::Exists() && Screen->ActiveForm() == this)
        Screen->ActiveControlChanged();
}

void TCustomForm::FocusActiveControl()
{
    if (!FPeer || !FPeer->isVisible() || !FActiveControl || !FActiveControl->CanFocus())
        return;
    QWidget *target = FActiveControl->Peer();
    if (!target)
        return;
    // The focus already inside the control (an editor's inner line) stays where it is.
    QWidget *current = FPeer->focusWidget();
    if (current && (current == target || target->isAncestorOf(current)))
        return;
    // Qt keeps this for the window when it is not active yet and gives it the focus then.
    target->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::ControlRemoved(TControl *Control)
{
    if (FActiveControl && (FActiveControl == Control ||
                           (dynamic_cast<TWinControl *>(Control) &&
                            static_cast<TWinControl *>(Control)->ContainsControl(FActiveControl))))
        FActiveControl = nullptr;
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation)
{
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FMenu)
        SetMenu(nullptr);
    if (AComponent == FActiveControl)
        FActiveControl = nullptr;
}

void TCustomForm::SetMenu(TMainMenu *v)
{
    if (v == FMenu)
        return;
    const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    SetComponentReference(this, FMenu, v);
    if (IsLoading())
        return;
    // The window keeps its size; the menu bar takes from the client area.
    ClientSizeChanged(clientWidth, clientHeight);
    if (auto *window = static_cast<TFormWindow *>(FPeer.data())) {
        PeerUpdateGuard guard(this);
        window->SetMenuBar(v != nullptr, MenuHeight());
        if (v)
            v->AttachMenuBar(window->Bar);
    }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    // The client area keeps its size, as the class library does when the frame changes.
    const int w = ClientWidth(), h = ClientHeight();
    FBorderStyle = v;
    if (!IsLoading()) {
        SetClientWidth(w);
        SetClientHeight(h);
    }
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    FBorderIcons = v;
}

void TCustomForm::SetWindowState(TWindowState v)
{
    if (v == FWindowState)
        return;
    FWindowState = v;
    if (FPeer && Visible()) {
        switch (v) {
        case wsMaximized: FPeer->showMaximized(); break;
        case wsMinimized: FPeer->showMinimized(); break;
        case wsNormal: FPeer->showNormal(); break;
        }
    }
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    if (v == FFormStyle)
        return;
    if (FPeer && (v == fsMDIChild || FFormStyle == fsMDIChild))
        DestroyPeer();
    FFormStyle = v;
    RefreshPeer();
}

int TCustomForm::MenuHeight() const
{
    return FMenu ? 20 : 0;
}

int TCustomForm::NonClientWidth() const
{
    switch (FBorderStyle) {
    case bsNone: return 0;
    case bsSizeable: case bsSizeToolWin: return 8;
    default: return 6;
    }
}

int TCustomForm::NonClientHeight() const
{
    int caption = 0;
    switch (FBorderStyle) {
    case bsNone: caption = 0; break;
    case bsToolWindow: case bsSizeToolWin: caption = 18; break;
    default: caption = 19; break;
    }
    return NonClientWidth() + caption + MenuHeight();
}

int TCustomForm::ClientWidth() const
{
    if (FPendingClientWidth >= 0)
        return FPendingClientWidth;
    return Width() - NonClientWidth();
}

int TCustomForm::ClientHeight() const
{
    if (FPendingClientHeight >= 0)
        return FPendingClientHeight;
    return Height() - NonClientHeight();
}

void TCustomForm::SetClientWidth(int v)
{
    // While reading, the menu and border may still change: applied in Loaded.
    if (IsLoading()) {
        FPendingClientWidth = ClampGeometry(v);
        return;
    }
    SetWidth(ClampGeometry(v) + NonClientWidth());
}

void TCustomForm::SetClientHeight(int v)
{
    if (IsLoading()) {
        FPendingClientHeight = ClampGeometry(v);
        return;
    }
    SetHeight(ClampGeometry(v) + NonClientHeight());
}

TCustomForm *TCustomForm::MDIParentForm() const
{
    if (!TApplicationRef::Exists())
        return nullptr;
    if (TCustomForm *main = Application->MainForm(); main && main->FormStyle() == fsMDIForm)
        return main;
    return FMadeUnder && FMadeUnder->FormStyle() == fsMDIForm ? FMadeUnder.data() : nullptr;
}

void TCustomForm::Loaded()
{
    if (FFormStyle == fsMDIChild && TApplicationRef::Exists())
        if (TCustomForm *main = Application->MainForm(); main && main->FormStyle() == fsMDIForm)
            FMadeUnder = main;
    const int w = FPendingClientWidth, h = FPendingClientHeight;
    FPendingClientWidth = FPendingClientHeight = -1;
    TScrollingWinControl::Loaded();
    if (w >= 0)
        SetClientWidth(w);
    if (h >= 0)
        SetClientHeight(h);
    if (Visible() && !FPeer && !ComponentState().Contains(csDesigning)) {
        TControl::SetVisible(false);
        SafeDispatch(this, [this] { SetVisible(true); });
    }
}

void TCustomForm::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    TScrollingWinControl::GetChildren(Proc, Root);
    if (Root == this)
        GetOwnedNonVisualChildren(this, Proc);
}

int TCustomForm::MDIChildCount() const
{
    int n = 0;
    if (FFormStyle == fsMDIForm && Application->MainForm() == this)
        for (TCustomForm *f : Screen->FormList())
            if (f->FormStyle() == fsMDIChild)
                ++n;
    return n;
}

TCustomForm *TCustomForm::MDIChildren(int Index) const
{
    int n = 0;
    if (FFormStyle == fsMDIForm && Application->MainForm() == this)
        for (TCustomForm *f : Screen->FormList())
            if (f->FormStyle() == fsMDIChild && n++ == Index)
                return f;
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TCustomForm *TCustomForm::ActiveMDIChild() const
{
    if (FFormStyle != fsMDIForm)
        return nullptr;
    for (TCustomForm *f : Screen->FormList())
        if (f->FormStyle() == fsMDIChild && f->Visible())
            return f;
    return nullptr;
}

bool TCustomForm::DialogKey(Word Key)
{
    if (Key != VK_RETURN && Key != VK_ESCAPE)
        return false;
    auto *focused = dynamic_cast<TButton *>(FActiveControl);
    if (Key == VK_RETURN && focused && focused->Focused()) {
        focused->Click();
        return true;
    }
    QList<TWinControl *> all = GetTabOrderList();
    for (TWinControl *w : all) {
        auto *b = dynamic_cast<TButton *>(w);
        if (b && b->Visible() && b->Enabled() && ((Key == VK_RETURN && b->Default()) || (Key == VK_ESCAPE && b->Cancel()))) {
            b->Click();
            return true;
        }
    }
    return false;
}

bool TCustomForm::IsShortCut(TShortCut ShortCut)
{
    if (!ShortCut || ComponentState().Contains(csDesigning))
        return false;
    // A copy: an action run may free lists or actions of the form.
    for (TComponent *c : QList<TComponent *>(ComponentList())) {
        auto *list = dynamic_cast<TCustomActionList *>(c);
        if (!list)
            continue;
        for (TContainedAction *contained : QList<TContainedAction *>(list->ActionItems())) {
            auto *action = dynamic_cast<TCustomAction *>(contained);
            if (!action || action->ShortCut() != ShortCut)
                continue;
            action->Update();
            if (!action->Enabled() || !action->Visible())
                continue;
            action->Execute();
            return true;
        }
    }
    return false;
}

namespace {

// Where a key starts: the focused widget, or a widget it is sent to directly; not a parent it
// goes up to when the widget below leaves it (the same key, a copy of the event).
bool KeyStartsAt(const QWidget *Widget, const QKeyEvent *Event)
{
    static QPointer<const QWidget> start;
    static int key = 0;
    static quint64 time = 0;
    if (Widget != QApplication::focusWidget() && start && Widget->isAncestorOf(start) && Event->key() == key &&
        Event->timestamp() == time)
        return false;
    start = Widget;
    key = Event->key();
    time = Event->timestamp();
    return true;
}

} // namespace

bool DispatchShortCut(QObject *Receiver, const QKeyEvent *Event)
{
    auto *widget = qobject_cast<QWidget *>(Receiver);
    if (!widget || !TApplicationRef::Exists() || !KeyStartsAt(widget, Event))
        return false;
    TControl *control = FindControl(widget);
    auto *form = dynamic_cast<TCustomForm *>(control);
    if (control && !form)
        form = control->GetParentForm();
    if (!form)
        return false;
    const Qt::KeyboardModifiers m = Event->modifiers();
    Word key = QtKeyToVirtualKey(Event->key());
    const TShortCut shortCut = ShortCutOf(key, m & Qt::ShiftModifier, m & Qt::ControlModifier, m & Qt::AltModifier);
    bool taken = false;
    QPointer<TCustomForm> guard(form);
    SafeDispatch(form, [&] {
        if (shortCut) {
            taken = form->IsShortCut(shortCut);
            TCustomForm *main = Application->MainForm();
            if (!taken && guard && main && main != form && !QApplication::activeModalWidget())
                taken = main->IsShortCut(shortCut);
        }
        // Then a form that previews keys sees it before the control inside it that has it.
        if (!taken && guard && key && form != control && form->KeyPreview() && form->OnKeyDown) {
            TKeyEvent::Call(form->OnKeyDown, form, key, ShiftStateOf(m));
            taken = key == 0;
        }
    });
    return taken;
}

// ------------------------------------------------------------------ peer

Qt::WindowFlags TCustomForm::PeerWindowFlags() const
{
    Qt::WindowFlags flags = Qt::Window;
    switch (FBorderStyle) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
    }
    // A modal form stays above the application's other windows, as it does where the
    // system will not raise a disabled window: the window manager keeps a dialog above
    // the windows it belongs to, and raises any other window a person clicks.
    if (FFormState.Contains(fsModal) && (flags & Qt::WindowType_Mask) == Qt::Window)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    if (FFormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (FBorderStyle != bsNone) {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (FBorderIcons.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons.Contains(biMinimize))
            flags |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        if (FBorderIcons.Contains(biHelp))
            flags |= Qt::WindowContextHelpButtonHint;
    }
    return flags;
}

QWidget *TCustomForm::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *window = new TFormWindow(this, ParentWidget, PeerWindowFlags());
    // Before the window first maps: Qt and the window manager read it only then.
    window->setWindowModality(PeerModality());
    window->SetMenuBar(FMenu != nullptr, MenuHeight());
    return window;
}

void TCustomForm::UpdatePeer()
{
    TScrollingWinControl::UpdatePeer();
    auto *window = static_cast<TFormWindow *>(FPeer.data());
    window->setWindowTitle(Caption());
    window->setAutoFillBackground(true);
    const QImage icon = FIcon->Image();
    if (!icon.isNull())
        window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    else if (!Application->Icon()->Empty())
        window->setWindowIcon(QIcon(QPixmap::fromImage(Application->Icon()->Image())));
    if (FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow)
        window->setFixedSize(ClientWidth(), ClientHeight() + MenuHeight());
    else
        window->setMinimumSize(0, 0), window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QRect TCustomForm::PeerGeometry() const
{
    return QRect(Left(), Top(), ClientWidth(), ClientHeight() + MenuHeight());
}

QWidget *TCustomForm::ClientWidget() const
{
    auto *window = static_cast<TFormWindow *>(FPeer.data());
    return window ? window->Client : nullptr;
}

// ------------------------------------------------------------------ frames and scroll boxes

TCustomFrame::TCustomFrame(TComponent *AOwner) : TScrollingWinControl(AOwner)
{
    SetBounds(0, 0, 320, 240);
}

void TCustomFrame::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    TScrollingWinControl::GetChildren(Proc, Root);
    if (Root == this)
        GetOwnedNonVisualChildren(this, Proc);
}

TScrollBox::TScrollBox(TComponent *AOwner) : TScrollingWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    SetTabStop(false);
}

void TScrollBox::SetBorderStyle(TBorderStyle v)
{
    const int oldWidth = ClientWidth(), oldHeight = ClientHeight();
    FBorderStyle = v == bsNone ? bsNone : bsSingle;
    RefreshPeer();
    ClientSizeChanged(oldWidth, oldHeight);
}

int TScrollBox::ClientWidth() const
{
    return qMax(0, Width() - (FBorderStyle == bsSingle ? 2 * FrameWidth : 0));
}

int TScrollBox::ClientHeight() const
{
    return qMax(0, Height() - (FBorderStyle == bsSingle ? 2 * FrameWidth : 0));
}

namespace {

// Tells a scroll box when its area is resized or a control in it is placed, moved or
// resized, so that its content keeps room for every control.
class TScrollContentWatch : public QObject {
public:
    TScrollContentWatch(QScrollArea *Area, QWidget *Content, std::function<void()> Changed)
        : QObject(Area), FArea(Area), FContent(Content), FChanged(std::move(Changed))
    {
        Area->installEventFilter(this);
        Content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type t = Event->type();
        if (Watched == FContent) {
            if (t == QEvent::ChildAdded)
                if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(Event)->child()))
                    w->installEventFilter(this);
        } else if (t == QEvent::Resize || (Watched != FArea && t == QEvent::Move)) {
            FChanged();
        }
        return false;
    }

private:
    QScrollArea *FArea;
    QWidget *FContent;
    std::function<void()> FChanged;
};

} // namespace

QWidget *TScrollBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *area = new QScrollArea(ParentWidget);
    FContent = new QWidget;
    area->setWidget(FContent);
    area->setWidgetResizable(false);
    // Controls placed at run time, and a box resized with its form, keep their content in reach.
    new TScrollContentWatch(area, FContent, [box = QPointer<TScrollBox>(this), area] {
        if (box && box->FPeer == area)
            box->UpdateContentSize();
    });
    return area;
}

void TScrollBox::UpdatePeer()
{
    TScrollingWinControl::UpdatePeer();
    auto *area = static_cast<QScrollArea *>(FPeer.data());
    // A sunken frame of FrameWidth pixels, so that the viewport is the client area.
    area->setFrameStyle(FBorderStyle == bsSingle ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    area->setLineWidth(FrameWidth);
    UpdateContentSize();
}

QWidget *TScrollBox::ClientWidget() const
{
    return FPeer ? FContent.data() : nullptr;
}

void TScrollBox::CreateChildPeers()
{
    TScrollingWinControl::CreateChildPeers();
    UpdateContentSize();
}

void TScrollBox::UpdateContentSize() const
{
    if (!FContent)
        return;
    int w = ClientWidth(), h = ClientHeight();
    for (TControl *c : ControlList()) {
        w = qMax(w, c->Left() + c->Width());
        h = qMax(h, c->Top() + c->Height());
    }
    FContent->resize(w, h);
}

TModalResult ExecuteDialogForm(TCustomForm *Form)
{
    TDialogRequest request;
    request.Kind = TDialogRequest::dkForm;
    request.Caption = Form->Caption();
    request.Form = Form;
    request.Show = [Form] { return Form->ShowModal(); };
    Form->SetModalResult(mrNone);
    const TDialogRecord record = TDialogService::Instance().Ask(request);
    if (record.Result != mrNone)
        return record.Result;
    // A scripted step that pressed a button of the form left its result there.
    return Form->ModalResult() != mrNone ? Form->ModalResult() : mrCancel;
}

} // namespace vel
