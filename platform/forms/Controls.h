#pragma once
// Controls: model objects with the published properties the streams store,
// each with a Qt widget peer made when its form is shown. Changes on either
// side flow to the other: setting Caption updates the widget, typing into the
// widget updates Text and fires OnChange.
#include "platform/forms/ActnList.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Messages.h"
#include "platform/vcl/Component.h"
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QRect>
#include <QWidget>

namespace vel {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;

VEL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
VEL_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
VEL_SET(TAnchors, TAnchorKind)
VEL_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
VEL_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border of controls other than forms (bsNone or bsSingle), and the
// left-or-right alignment of check boxes: subranges with their own type names.
using TBorderStyle = TFormBorderStyle;
using TLeftRight = TAlignment;
const TTypeInfo *TypeInfoBorderStyle();
const TTypeInfo *TypeInfoLeftRight();
VEL_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
VEL_ENUM(TShiftStateFlag, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
VEL_SET(TShiftState, TShiftStateFlag)

using Word = quint16;
Qt::CursorShape CursorToQt(TCursor Cursor);

// Virtual key codes the key events carry.
constexpr Word VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70;
Word QtKeyToVirtualKey(int Key);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = {});

VEL_EVENT(TKeyEvent, void(TObject *Sender, Word &Key, TShiftState Shift))
VEL_EVENT(TKeyPressEvent, void(TObject *Sender, QChar &Key))
VEL_EVENT(TMouseEvent, void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y))
VEL_EVENT(TMouseMoveEvent, void(TObject *Sender, TShiftState Shift, int X, int Y))


// What a window can hold: coordinates and sizes are clamped to this (Qt's largest
// widget size), so that no sum of geometry overflows, whatever a component text said.
inline constexpr int MaxGeometry = 16777215;
inline constexpr int ClampGeometry(int v) { return v < -MaxGeometry ? -MaxGeometry : v > MaxGeometry ? MaxGeometry : v; }

class TControl : public TComponent, public IActionClient {
    VEL_CLASS(TControl, TComponent)

public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *AParent);
    // The form the control sits on, or nullptr.
    TCustomForm *GetParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    QRect BoundsRect() const { return QRect(FLeft, FTop, FWidth, FHeight); }
    // The client area; controls with a frame or caption override it.
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    virtual void SetClientWidth(int v) { SetWidth(ClampGeometry(v) + FWidth - ClientWidth()); }
    virtual void SetClientHeight(int v) { SetHeight(ClampGeometry(v) + FHeight - ClientHeight()); }
    QRect ClientRect() const { return QRect(0, 0, ClientWidth(), ClientHeight()); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors v) { FAnchors = v; }

    // One text serves Caption and Text, as in the class library.
    QString Caption() const { return GetText(); }
    void SetCaption(const QString &v) { SetText(v); }
    QString Text() const { return GetText(); }
    virtual QString GetText() const { return FText; }
    virtual void SetText(const QString &v);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    TFont *Font() const { return FFont; }
    void SetFont(TFont *v) { FFont->Assign(v); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    QString Hint() const { return FHint; }
    void SetHint(const QString &v);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v) { FParentShowHint = v; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    TPopupMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu *v);
    TBasicAction *Action() const { return FAction; }
    void SetAction(TBasicAction *v);

    TMethod OnClick, OnDblClick, OnMouseDown, OnMouseUp, OnMouseMove, OnResize;

    // Runs the click: the control's own OnClick, or its action when the handler
    // is the action's own (or none).
    virtual void Click();
    virtual void DblClick();

    // Sends a message straight to the control's message handler.
    LRESULT Perform(quint32 Msg, WPARAM WParam = 0, LPARAM LParam = 0);
    virtual void WndProc(TMessage &Message);

    void BringToFront();
    void SendToBack();
    void Invalidate();
    void Repaint() { Invalidate(); }
    void Refresh() { Invalidate(); }

    // The widget peer while the form is shown, else nullptr.
    QWidget *Peer() const { return FPeer.data(); }

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    void Loaded() override;

    // Whether streams store these (not when taken from the parent).
    bool IsFontStored() const { return !FParentFont; }
    bool IsColorStored() const { return !FParentColor; }
    bool IsShowHintStored() const { return !FParentShowHint; }

    // Called by the action this control is linked to when the action changes.
    void ActionChange(TBasicAction *Sender, bool CheckDefaults) override;

protected:
    friend class TWinControl;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Peer life: CreatePeerWidget makes the widget, UpdatePeer pushes every
    // property onto it. Peer events come back through PeerEvent.
    virtual QWidget *CreatePeerWidget(QWidget *ParentWidget);
    virtual void UpdatePeer();
    virtual void CreatePeer(QWidget *ParentWidget);
    // The widget is made and holds the properties, not yet shown.
    virtual void PeerMade() {}
    virtual void DestroyPeer();
    // Lets go of the widget without deleting it (its parent widget deletes it) and
    // returns it; nothing it says reaches this control any more. Released holds widgets
    // inside it already let go of by their own controls: they are not looked through again.
    QWidget *ReleasePeer(const QSet<const QObject *> &Released = {});
    // Geometry of the peer within its parent's client widget.
    virtual QRect PeerGeometry() const { return BoundsRect(); }
    void UpdatePeerGeometry();
    // Returns true when the event was consumed. Only the events of IsPeerEventType come
    // here: an override that wants another kind adds it there.
    virtual bool PeerEvent(QEvent *Event);
    static constexpr bool IsPeerEventType(QEvent::Type Type)
    {
        switch (Type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut: return true;
        default: return false;
        }
    }
    // Runs a handler coming from the peer; exceptions go to the application.
    void FromPeer(const std::function<void()> &Call);
    bool UpdatingPeer() const { return FUpdatingPeer > 0; }

    virtual void Resize();
    virtual void FontChanged();
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    // This control's colour changed: children that take it follow.
    virtual void ColorChanged() {}
    // For controls whose click the peer reports itself (buttons).
    virtual bool ClicksFromMouse() const { return true; }
    // Controls whose default colour is not the button face.
    void InitColor(TColor v) { FColor = v; }
    bool IsLoading() const;

    struct PeerUpdateGuard {
        explicit PeerUpdateGuard(TControl *c) : C(c) { ++C->FUpdatingPeer; }
        ~PeerUpdateGuard() { --C->FUpdatingPeer; }
        TControl *C;
    };
    // A changed property shown on the peer, when there is one (its own signals held back).
    void RefreshPeer()
    {
        if (FPeer) {
            PeerUpdateGuard guard(this);
            UpdatePeer();
        }
    }

    QPointer<QWidget> FPeer;

private:
    TWinControl *FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    QString FText;
    bool FVisible = true;
    bool FEnabled = true;
    TFont *FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TPopupMenu *FPopupMenu = nullptr;
    TBasicAction *FAction = nullptr;
    int FUpdatingPeer = 0;
    bool FPressed = false;
    // Set while a key the control changed goes to its widget past the control.
    int FPeerEventsHeld = 0;
    // The widget whose events come here, kept apart from FPeer, which Qt clears when the
    // widget goes first.
    const QObject *FWatched = nullptr;
    friend class TPeerEvents;
    bool PeerFilter(QObject *Watched, QEvent *Event);
    void WatchPeer();
    void ForgetPeer();
};

class TWinControl : public TControl {
    VEL_CLASS(TWinControl, TControl)

public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    TControl *Controls(int Index) const;
    const QList<TControl *> &ControlList() const { return FControls; }
    void InsertControl(TControl *AControl);
    void RemoveControl(TControl *AControl);
    bool ContainsControl(const TControl *Control) const;

    int TabOrder() const;
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    // The tab order of the controls placed on this one.
    QList<TWinControl *> GetTabOrderList() const;

    // The window handle: messages posted to it reach WndProc while the control lives.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != 0; }
    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();

    TMethod OnEnter, OnExit, OnKeyDown, OnKeyPress, OnKeyUp;

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;
    void Loaded() override;

    // Places the aligned children and moves the anchored ones after a resize.
    void AlignControls();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Key handling the peer reports; true when the key was eaten.
    virtual bool DoKeyDown(Word &Key, TShiftState Shift);
    virtual bool DoKeyPress(QChar &Key);
    virtual bool DoKeyUp(Word &Key, TShiftState Shift);
    // Controls that take Enter or Esc themselves (a memo's new line) say so.
    virtual bool WantsKey(Word Key) const { return false; }

protected:
    void PeerMade() override;
    void DestroyPeer() override;
    bool PeerEvent(QEvent *Event) override;
    void FontChanged() override;
    void ParentColorChanged() override;
    void ColorChanged() override;
    // The widget the children's peers are placed on.
    virtual QWidget *ClientWidget() const { return FPeer.data(); }
    // The part of the client area aligned children share.
    virtual QRect AlignRect() const { return ClientRect(); }
    virtual void CreateChildPeers();
    // Every control inside lets go of its widget and adds it to Released; the widgets
    // stay in this one's tree for one delete of the whole tree, which is linear where one
    // delete each is not, and each widget is looked through once.
    void ReleaseChildPeers(QSet<const QObject *> &Released);
    // Set while this control's widget tree is to go in one delete (a form being freed):
    // a control inside lets go of its widget as it goes, in the same pass, and adds it here.
    QSet<const QObject *> *FReleasedPeers = nullptr;
    // The client area changed size: anchored children follow, aligned ones are placed again.
    void ClientSizeChanged(int OldWidth, int OldHeight);
    virtual void DoEnter();
    virtual void DoExit();

private:
    friend class TControl;
    void AnchorChildren(int OldWidth, int OldHeight);
    QList<TControl *> FControls;
    QList<TWinControl *> FTabList;
    bool FTabStop = false;
    HWND FHandle = 0;
    int FAlignLevel = 0;
};

// Controls without a window of their own in the class library (labels, bevels).
// The control whose widget is Widget or holds it in the same window, or nullptr.
TControl *FindControl(const QWidget *Widget);

class TGraphicControl : public TControl {
    VEL_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}
};

class TCustomControl : public TWinControl {
    VEL_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}
};

} // namespace vel
