#pragma once
// Forms and frames: top-level windows with their close and modal logic, MDI
// children as a list of child windows of the main form, and scrolling boxes.
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include <QEventLoop>
#include <QKeyEvent>

class QMenuBar;
class QScrollArea;

namespace vel {

VEL_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
VEL_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VEL_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
VEL_SET(TBorderIcons, TBorderIcon)
VEL_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
         poMainFormCenter, poOwnerFormCenter)
VEL_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
VEL_ENUM(TFormStateFlag, fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated)
VEL_SET(TFormState, TFormStateFlag)

VEL_EVENT(TCloseEvent, void(TObject *Sender, TCloseAction &Action))
VEL_EVENT(TCloseQueryEvent, void(TObject *Sender, bool &CanClose))

class TScrollingWinControl : public TWinControl {
    VEL_CLASS(TScrollingWinControl, TWinControl)

public:
    explicit TScrollingWinControl(TComponent *AOwner) : TWinControl(AOwner) {}
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool v) { FAutoScroll = v; }

private:
    bool FAutoScroll = true;
};

class TCustomForm : public TScrollingWinControl {
    VEL_CLASS(TCustomForm, TScrollingWinControl)

public:
    explicit TCustomForm(TComponent *AOwner);
    ~TCustomForm() override;
    void BeforeDestruction() override;

    // Fires OnCreate; the application calls it once the form is built (and read).
    virtual void DoCreate();

    void SetVisible(bool v) override;
    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form and runs a nested loop until ModalResult is set; then hides it.
    virtual TModalResult ShowModal();
    // Asks OnCloseQuery, then OnClose decides: hide, free (deferred), minimise or nothing.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the current message is handled.
    void Release();

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v);
    TFormState FormState() const { return FFormState; }
    bool Active() const;
    TWinControl *ActiveControl() const { return FActiveControl; }
    // Moves the keyboard focus too once the window shows (and when it shows later).
    void SetActiveControl(TWinControl *v);

    TMainMenu *Menu() const { return FMenu; }
    void SetMenu(TMainMenu *v);
    TIcon *Icon() const { return FIcon; }
    void SetIcon(TIcon *v) { FIcon->Assign(v); }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TFormStyle FormStyle() const { return FFormStyle; }
    virtual void SetFormStyle(TFormStyle v);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }
    int PixelsPerInch() const { return ScreenPixelsPerInch; }
    void SetPixelsPerInch(int) {}
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int v) { FTextHeight = v; }

    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;

    // The MDI form an MDI child is shown in: the main form when it is one, else the MDI main
    // form the child was made under (its children are made before it is the main form).
    TCustomForm *MDIParentForm() const;
    // MDI children of this MDI form, the active one first.
    int MDIChildCount() const;
    TCustomForm *MDIChildren(int Index) const;
    TCustomForm *ActiveMDIChild() const;

    TMethod OnCreate, OnDestroy, OnShow, OnHide, OnClose, OnCloseQuery, OnActivate, OnDeactivate;

    void WndProc(TMessage &Message) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    TComponent *GetChildParent() override { return this; }
    bool HasParent() const override { return false; }
    void SetParentComponent(TComponent *Value) override {}
    void Loaded() override;

    // Called from the window when it becomes or stops being the active one.
    virtual void Activate();
    virtual void Deactivate();
    // Enter, Esc: the default or cancel button (or the focused one) clicks.
    bool DialogKey(Word Key);
    // An enabled, visible action of the form's action lists with that shortcut runs; true
    // when one did (the key is taken).
    virtual bool IsShortCut(TShortCut ShortCut);

    // A control leaves the form: it can no longer be the active one.
    void ControlRemoved(TControl *Control);

protected:
    // The close step: fires OnClose with Action.
    virtual void DoClose(TCloseAction &Action);
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoDestroy();
    // Refuses what a form cannot do while becoming (in)visible.
    virtual void VisibleChanging();
    // Stores a form style without the checks of SetFormStyle.
    void SetFormStyleDirect(TFormStyle v) { FFormStyle = v; }

    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    QRect PeerGeometry() const override;
    QWidget *ClientWidget() const override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TFormWindow;
    int NonClientWidth() const;
    int NonClientHeight() const;
    int MenuHeight() const;
    void ShowPeer();
    Qt::WindowFlags PeerWindowFlags() const;
    // Set on the window before it maps (Qt takes no change of it on a window shown).
    Qt::WindowModality PeerModality() const
    {
        return FFormState.Contains(fsModal) ? Qt::ApplicationModal : Qt::NonModal;
    }
    void FocusActiveControl();
    void PlaceOnFirstShow();
    void PeerResized(int ClientW, int ClientH);
    void PeerMoved(int X, int Y);
    void PeerClosing();
    void PeerActivationChanged(bool Active);
    void PeerWindowStateChanged(Qt::WindowStates States);

    TModalResult FModalResult = mrNone;
    TFormState FFormState;
    TWinControl *FActiveControl = nullptr;
    TMainMenu *FMenu = nullptr;
    TIcon *FIcon;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDefaultPosOnly;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    bool FKeyPreview = false;
    bool FOldCreateOrder = false;
    int FTextHeight = 13;
    bool FCreated = false;
    bool FDestroyFired = false;
    bool FPlaced = false;
    QPointer<TCustomForm> FMadeUnder;
    QEventLoop *FModalLoop = nullptr;
    bool FReleaseAfterModal = false;
    int FPendingClientWidth = -1, FPendingClientHeight = -1;
};

class TForm : public TCustomForm {
    VEL_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent *AOwner) : TCustomForm(AOwner) {}
};

class TCustomFrame : public TScrollingWinControl {
    VEL_CLASS(TCustomFrame, TScrollingWinControl)
public:
    explicit TCustomFrame(TComponent *AOwner);
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
};

class TFrame : public TCustomFrame {
    VEL_CLASS(TFrame, TCustomFrame)
public:
    explicit TFrame(TComponent *AOwner) : TCustomFrame(AOwner) {}
};

class TScrollBox : public TScrollingWinControl {
    VEL_CLASS(TScrollBox, TScrollingWinControl)

public:
    explicit TScrollBox(TComponent *AOwner);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    // A single border takes FrameWidth pixels on each side.
    static constexpr int FrameWidth = 2;
    int ClientWidth() const override;
    int ClientHeight() const override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    QWidget *ClientWidget() const override;
    void CreateChildPeers() override;

private:
    void UpdateContentSize() const;
    TBorderStyle FBorderStyle = bsSingle;
    QPointer<QWidget> FContent;
};

// A key pressed in a form's window goes first to the action lists of that form, then to those
// of the application's main form (not while a modal window holds the others), then to the
// form's OnKeyDown when it previews keys: true when one of them took it. Receiver is the widget
// the key is sent to.
bool DispatchShortCut(QObject *Receiver, const QKeyEvent *Event);

// Lists the components Root owns that have no parent (menus, timers, action lists).
void GetOwnedNonVisualChildren(TComponent *Root, const TGetChildProc &Proc);

// Shows a dialog form modally through the dialog service: a scripted answer fills and
// answers it (tests), a person answers it on a desktop, and headless with nothing
// scripted it is cancelled at once.
TModalResult ExecuteDialogForm(TCustomForm *Form);

} // namespace vel
