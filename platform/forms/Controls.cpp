// TControl and TWinControl: model objects with their Qt widget peers, properties flowing both
// ways, keys, mouse and focus.
#include "platform/forms/Controls.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/vcl/ComponentReference.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

namespace vel {

// ------------------------------------------------------------------ types

const TTypeInfo *TypeInfoBorderStyle()
{
    // Built on the first call and kept until the program ends, so every caller gets the same
    // pointer.
    static const TTypeInfo *info = MakeEnumTypeInfo("TBorderStyle", "bsNone, bsSingle");
    return info;
}

const TTypeInfo *TypeInfoLeftRight()
{
    static const TTypeInfo *info = MakeEnumTypeInfo("TLeftRight", "taLeftJustify, taRightJustify");
    return info;
}

// Several cursors share one Qt shape, such as crDrag and crMultiDrag, so the mapping cannot be
// reversed. Values without a case, crDefault among them, give the arrow.
Qt::CursorShape CursorToQt(TCursor Cursor)
{
    switch (Cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

Word QtKeyToVirtualKey(int Key)
{
    // For these keys Qt's code and the virtual key code are the same number: Qt::Key_A is 0x41,
    // and so is the virtual key for A.
    if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9) || Key == Qt::Key_Space)
        return Word(Key);
    // Both ranges are consecutive, so the offset carries over: Qt::Key_F5 is 4 above Qt::Key_F1
    // and becomes VK_F1 + 4, which is VK_F5.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return Word(VK_F1 + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab. Handlers get VK_TAB for both and tell them apart by
    // ssShift.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Zero means there is no virtual key. TWinControl::PeerEvent then skips OnKeyDown and OnKeyUp,
    // but the key's text can still reach OnKeyPress.
    default: return 0;
    }
}

// Translates by walking two small tables; modifiers and buttons without an entry, such as the Meta
// key, are left out of the result.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    static constexpr std::pair<Qt::KeyboardModifier, TShiftStateFlag> keys[] = {
        {Qt::ShiftModifier, ssShift}, {Qt::AltModifier, ssAlt}, {Qt::ControlModifier, ssCtrl}};
    static constexpr std::pair<Qt::MouseButton, TShiftStateFlag> buttons[] = {
        {Qt::LeftButton, ssLeft}, {Qt::RightButton, ssRight}, {Qt::MiddleButton, ssMiddle}};
    TShiftState s;
    for (const auto &[key, flag] : keys)
        if (Modifiers & key)
            s.Include(flag);
    for (const auto &[button, flag] : buttons)
        if (Buttons & button)
            s.Include(flag);
    return s;
}

namespace {

TMouseButton MouseButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

} // namespace

// ------------------------------------------------------------------ published

VEL_PUBLISHED(TControl)
{
    // Shared by every control; descendants publish what they show.
    p.Property("Left", &TControl::Left, &TControl::SetLeft);
    p.Property("Top", &TControl::Top, &TControl::SetTop);
    p.Property("Width", &TControl::Width, &TControl::SetWidth);
    p.Property("Height", &TControl::Height, &TControl::SetHeight);
    p.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Type(TypeInfoCursor()).Default(crDefault);
    p.Property("Hint", &TControl::Hint, &TControl::SetHint);
}

VEL_PUBLISHED(TWinControl) {}
VEL_PUBLISHED(TGraphicControl) {}
VEL_PUBLISHED(TCustomControl) {}

// ------------------------------------------------------------------ TControl

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), FFont(new TFont)
{
    // Code that edits the font object directly goes through no setter of this control, so the font
    // itself has to report its changes.
    FFont->OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    // Called from a destructor, this runs TControl's own version. A TWinControl has already freed
    // its children by now, so there are none left to handle here.
    DestroyPeer();
    // DestroyPeer returns early when Qt has already deleted the widget, which would leave the
    // entry in the event filter pointing to a dead control. This call removes it.
    ForgetPeer();
    SetAction(nullptr);
    if (FParent)
        FParent->RemoveControl(this);
    delete FFont;
}

bool TControl::IsLoading() const
{
    return ComponentState().Contains(csLoading);
}

void TControl::SetParent(TWinControl *AParent)
{
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    // RemoveControl also destroys the widget, so a control that moves to another parent gets a new
    // one from InsertControl. With a null AParent it ends up with neither parent nor widget.
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

// Climbs to the topmost ancestor and returns null when that is not a form. A form without a parent
// gets itself back, which is why callers here compare the result with this.
TCustomForm *TControl::GetParentForm() const
{
    const TControl *c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TCustomForm *>(const_cast<TControl *>(c));
}

TComponent *TControl::GetParentComponent() const
{
    return FParent;
}

void TControl::SetParentComponent(TComponent *Value)
{
    // Anything that is not a TWinControl, null included, leaves the current parent in place.
    if (auto *w = dynamic_cast<TWinControl *>(Value))
        SetParent(w);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    ALeft = ClampGeometry(ALeft);
    ATop = ClampGeometry(ATop);
    AWidth = ClampGeometry(AWidth);
    AHeight = ClampGeometry(AHeight);
    // Compares the clamped values with the stored ones, so a request that clamps to the present
    // bounds counts as no change and triggers neither alignment nor OnResize.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    UpdatePeerGeometry();
    // A docked control's new size moves its siblings. When the change comes from the parent's own
    // AlignControls, FAlignLevel makes this nested call return at once.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
    if (resized && !IsLoading())
        Resize();
}

void TControl::Resize()
{
    TNotifyEvent::Call(OnResize, this);
}

void TControl::SetAlign(TAlign v)
{
    if (v == FAlign)
        return;
    FAlign = v;
    // Needed for a change to alNone as well: the siblings can then take the room this control
    // held.
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetText(const QString &v)
{
    if (v == FText)
        return;
    FText = v;
    RefreshPeer();
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    if (FPeer)
        FPeer->setVisible(v);
    // AlignControls leaves hidden controls out unless designing, so hiding a docked control gives
    // its strip to the others and showing it takes the strip back.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    if (FPeer)
        FPeer->setEnabled(v);
}

void TControl::FontChanged()
{
    // A change made outside a PeerUpdateGuard counts as the control's own choice of font and ends
    // following the parent. ParentFontChanged holds a guard to stay clear of this.
    if (FUpdatingPeer == 0)
        FParentFont = false;
    RefreshPeer();
}

void TControl::SetParentFont(bool v)
{
    if (v == FParentFont)
        return;
    FParentFont = v;
    // Switching the flag off keeps the font as it is; only switching it on fetches the parent's
    // font.
    if (v)
        ParentFontChanged();
}

// Called on insertion, after loading and whenever the parent's font changes. The assignment sets
// off FontChanged, which in a TWinControl tells the children in turn, so one change travels down
// the whole tree.
void TControl::ParentFontChanged()
{
    if (!FParentFont || !FParent)
        return;
    // Taking the parent's font keeps ParentFont set.
    PeerUpdateGuard guard(this);
    FFont->Assign(FParent->Font());
}

void TControl::SetColor(TColor v)
{
    // Cleared before the comparison, so setting the colour the control already has from its parent
    // still detaches it from later changes there.
    FParentColor = false;
    if (v == FColor)
        return;
    FColor = v;
    RefreshPeer();
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    if (v == FParentColor)
        return;
    FParentColor = v;
    if (v)
        ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!FParentColor || !FParent)
        return;
    // Written directly, because SetColor would clear FParentColor and the control would stop
    // following its parent after the first change.
    FColor = FParent->Color();
    RefreshPeer();
}

void TControl::SetHint(const QString &v)
{
    FHint = v;
    RefreshPeer();
}

void TControl::SetShowHint(bool v)
{
    FShowHint = v;
    FParentShowHint = false;
    RefreshPeer();
}

void TControl::SetCursor(TCursor v)
{
    FCursor = v;
    if (FPeer)
        FPeer->setCursor(CursorToQt(v));
}

void TControl::SetPopupMenu(TPopupMenu *v)
{
    SetComponentReference(this, FPopupMenu, v);
}

void TControl::SetAction(TBasicAction *v)
{
    LinkAction(this, this, FAction, v, IsLoading());
}

void TControl::ActionChange(TBasicAction *Sender, bool CheckDefaults)
{
    auto *a = dynamic_cast<TCustomAction *>(Sender);
    if (!a)
        return;
    // With CheckDefaults a property is taken from the action only where the control's own still
    // looks untouched. A control named Button1 with the text "Button1" takes the action's caption,
    // while one with the text "Store" keeps its own. Without CheckDefaults everything is
    // overwritten.
    if (!CheckDefaults || GetText().isEmpty() || GetText() == Name())
        SetCaption(a->Caption());
    if (!CheckDefaults || FEnabled)
        SetEnabled(a->Enabled());
    if (!CheckDefaults || FHint.isEmpty())
        SetHint(a->Hint());
    if (!CheckDefaults || FVisible)
        SetVisible(a->Visible());
    // Click compares OnClick with the action's OnExecute to recognise this copied handler.
    if (!CheckDefaults || !OnClick)
        OnClick = a->OnExecute;
}

void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Only removals matter here: a menu or action that is going away must not leave a dangling
    // pointer behind.
    if (Operation != opRemove)
        return;
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
    if (AComponent == FAction)
        FAction = nullptr;
}

void TControl::Click()
{
    // A handler of the control's own takes precedence. One that is merely the action's OnExecute
    // goes through Execute instead, so that the action runs as a whole. While designing, the
    // action is not executed.
    if (OnClick && !(FAction && OnClick == FAction->OnExecute)) {
        TNotifyEvent::Call(OnClick, this);
    } else if (FAction && !ComponentState().Contains(csDesigning)) {
        FAction->Execute();
    }
}

void TControl::DblClick()
{
    TNotifyEvent::Call(OnDblClick, this);
}

// Runs WndProc directly, with no queue between, so the answer is ready on return. Result starts at
// 0 and stays 0 when no override sets it.
LRESULT TControl::Perform(quint32 Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage message{Msg, WParam, LParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage &Message)
{
    // Nothing by default; forms and the application's own classes handle their messages.
}

void TControl::BringToFront()
{
    // The end of FControls is the front. CreateChildPeers makes widgets in this order and Qt
    // stacks later siblings higher, so the order also holds for widgets made afterwards. The tab
    // order is a separate list and does not change.
    if (FParent) {
        FParent->FControls.removeAll(this);
        FParent->FControls << this;
    }
    if (FPeer)
        FPeer->raise();
}

void TControl::SendToBack()
{
    if (FParent) {
        FParent->FControls.removeAll(this);
        FParent->FControls.prepend(this);
    }
    if (FPeer)
        FPeer->lower();
}

void TControl::Invalidate()
{
    if (FPeer)
        FPeer->update();
}

void TControl::Loaded()
{
    TComponent::Loaded();
    ParentFontChanged();
    ParentColorChanged();
}

// ------------------------------------------------------------------ peer

QWidget *TControl::CreatePeerWidget(QWidget *ParentWidget)
{
    return new QWidget(ParentWidget);
}

void TControl::UpdatePeer()
{
    // Not checked for null: call this only while the control has a widget, as CreatePeer does.
    QWidget *w = FPeer.data();
    w->setEnabled(FEnabled);
    SetSharedFont(w, FFont->ToQFont());
    QPalette palette = w->palette();
    const QBrush text = SolidBrush(FFont->Color()), face = SolidBrush(FColor);
    // Text in the font's colour while the control can be used; greyed as the style draws a
    // disabled one, whatever the font's colour, so that what cannot be used looks it.
    const QPalette standard = QApplication::palette(w);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setBrush(QPalette::Active, role, text);
        palette.setBrush(QPalette::Inactive, role, text);
        palette.setBrush(QPalette::Disabled, role, standard.brush(QPalette::Disabled, role));
    }
    palette.setBrush(QPalette::Window, face);
    palette.setBrush(QPalette::Button, face);
    SetSharedPalette(w, palette);
    bool showHint = FShowHint;
    // Climbs as long as each control follows its parent's setting. If an edit and its panel both
    // follow and the form has ShowHint set, the panel's value is read first and then replaced by
    // the form's, so the hint shows.
    for (const TControl *c = this; c->FParentShowHint && c->FParent; c = c->FParent)
        showHint = c->FParent->FShowHint;
    w->setToolTip(showHint ? FHint : QString());
    // With crDefault a new widget keeps the cursor it came with, such as the I-beam of a text
    // field.
    if (FCursor != crDefault)
        w->setCursor(CursorToQt(FCursor));
}

// What the controls' widgets are told goes to their controls through one filter on the
// application: a filter on each widget would give each a block of extra data and its
// control a weak pointer, which a large form walks once more as it goes.
class TPeerEvents final : public QObject {
public:
    // Pass false when only searching, so that no filter is installed for a look-up. The result can
    // be null, also after the application object has deleted the filter, so callers must test it.
    static TPeerEvents *Instance(bool Make)
    {
        static QPointer<TPeerEvents> events;
        if (!events && Make && qApp) {
            events = new TPeerEvents(qApp);
            qApp->installEventFilter(events);
        }
        return events;
    }
    // Replaces an entry already there for the same address, as happens when a new widget is
    // allocated where a dead one was.
    void Watch(const QObject *Peer, TControl *Control) { FControls.insert(Peer, Control); }
    TControl *Find(const QObject *Peer) const { return FControls.value(Peer); }
    // Removes the entry only if it still belongs to Control. If Qt deleted this control's widget
    // and another control's widget now has the same address, a late call must not cut off the
    // other control.
    void Forget(const QObject *Peer, const TControl *Control)
    {
        if (const auto it = FControls.constFind(Peer); it != FControls.cend() && *it == Control)
            FControls.erase(it);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Most events are not for the controls: they pass without a look-up.
        if (!TControl::IsPeerEventType(Event->type()))
            return false;
        // Actions' shortcuts, then the form's preview, come before the focused control sees the key.
        if (Event->type() == QEvent::KeyPress && DispatchShortCut(Watched, static_cast<QKeyEvent *>(Event)))
            return true;
        const auto it = FControls.constFind(Watched);
        if (it == FControls.cend())
            return false;
        TControl *control = *it;
        // A widget gone before its control leaves its entry behind; the control checks.
        return control->PeerFilter(Watched, Event);
    }

private:
    using QObject::QObject;
    QHash<const QObject *, TControl *> FControls;
};

// Climbs from the widget to its window, so an inner part of a composite widget leads to the
// control around it. Comparing with Peer() rejects an entry left by a dead widget whose address is
// in use again.
TControl *FindControl(const QWidget *Widget)
{
    TPeerEvents *events = TPeerEvents::Instance(false);
    for (const QWidget *w = Widget; w && events; w = w->isWindow() ? nullptr : w->parentWidget())
        if (TControl *control = events->Find(w); control && control->Peer() == w)
            return control;
    return nullptr;
}

void TControl::WatchPeer()
{
    if (TPeerEvents *events = TPeerEvents::Instance(true)) {
        events->Watch(FPeer.data(), this);
        // FPeer turns null when Qt deletes the widget, so the address is kept separately as the
        // key for removing the entry later.
        FWatched = FPeer.data();
    }
}

void TControl::ForgetPeer()
{
    if (!FWatched)
        return;
    if (TPeerEvents *events = TPeerEvents::Instance(false))
        events->Forget(FWatched, this);
    FWatched = nullptr;
}

// The steps depend on their order: the widget is watched, filled in from the model, given its
// children and only then shown, so it never appears half built. Does nothing if a widget exists.
void TControl::CreatePeer(QWidget *ParentWidget)
{
    if (FPeer)
        return;
    FPeer = CreatePeerWidget(ParentWidget);
    WatchPeer();
    // Without tracking, Qt sends mouse moves only while a button is down, and OnMouseMove would
    // miss the rest.
    FPeer->setMouseTracking(true);
    {
        // Marks what follows as coming from the model, so that the widget's reactions are not
        // taken for changes by the user.
        PeerUpdateGuard guard(this);
        UpdatePeer();
        UpdatePeerGeometry();
    }
    PeerMade();
    FPeer->setVisible(FVisible);
}

namespace {

// Takes every connection to Receiver off the objects inside Root but those inside Skip.
void DisconnectInside(const QObject *Root, const QObject *Receiver, const QSet<const QObject *> &Skip)
{
    // A skipped object's insides are not entered either, which saves walking widgets that were
    // already released.
    for (QObject *o : Root->children())
        if (!Skip.contains(o)) {
            o->disconnect(Receiver);
            DisconnectInside(o, Receiver, Skip);
        }
}

} // namespace

// Detaches the widget without deleting it; the caller must see that it gets deleted. Returns null
// when there is none. Released names the inner widgets that were let go of before and need no
// second pass.
QWidget *TControl::ReleasePeer(const QSet<const QObject *> &Released)
{
    if (!FPeer)
        return nullptr;
    QWidget *w = FPeer.data();
    FPeer.clear();
    // Nothing the dying widget says may reach this control any more.
    ForgetPeer();
    w->disconnect(this);
    DisconnectInside(w, this, Released);
    return w;
}

// Normally deletes the widget at once. If an ancestor has FReleasedPeers set, the widget is
// recorded there and left for the single delete of the whole tree.
void TControl::DestroyPeer()
{
    if (!FPeer)
        return;
    // Inside a widget tree that goes in one delete, the widget is only let go of.
    for (const TWinControl *p = FParent; p; p = p->FParent)
        if (p->FReleasedPeers) {
            // Freed now (its owner, if any, has let go of it), this control goes before the
            // tree, and its connections and its place in the widget's event filters go with
            // it; until then nothing is done to the widget, and the filter passes on what
            // does not come from FPeer. Taking each connection off would walk all the
            // widget's signals and everything inside it, out of the caches on a large form.
            if (!ComponentState().Contains(csDestroying) || Owner()) {
                // This control may outlive the widget, so its connections really have to be taken
                // off.
                p->FReleasedPeers->insert(ReleasePeer(*p->FReleasedPeers));
                return;
            }
            // Recorded by address, so that a later DisconnectInside on an enclosing widget passes
            // over it.
            p->FReleasedPeers->insert(FPeer.data());
            ForgetPeer();
            FPeer.clear();
            return;
        }
    delete ReleasePeer();
}

void TControl::UpdatePeerGeometry()
{
    if (FPeer) {
        // Moving and resizing make the widget send events of its own; the guard marks them as
        // echoes of the model.
        PeerUpdateGuard guard(this);
        const QRect r = PeerGeometry();
        if (FPeer->isWindow()) {
            // A window's Left and Top are those of its frame, as the peer reports them back.
            FPeer->resize(r.size());
            FPeer->move(r.topLeft());
        } else {
            FPeer->setGeometry(r);
        }
    }
}

void TControl::FromPeer(const std::function<void()> &Call)
{
    SafeDispatch(this, Call);
}

bool TControl::PeerFilter(QObject *Watched, QEvent *Event)
{
    // FPeerEventsHeld is raised while a key with a changed character is sent again. The event then
    // goes straight to the widget and no handler runs twice.
    if (Watched != FPeer.data() || FPeerEventsHeld)
        return false;
    // Stays false unless PeerEvent returns an answer, so otherwise the widget still gets its
    // event.
    bool eaten = false;
    FromPeer([&] { eaten = PeerEvent(Event); });
    return eaten;
}

bool TControl::PeerEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(Event);
        // A press of another button clears the flag, so a left press interrupted by a right one
        // does not end in a click.
        FPressed = e->button() == Qt::LeftButton;
        const QPoint pos = e->position().toPoint();
        TMouseEvent::Call(OnMouseDown, this, MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()),
                          pos.x(), pos.y());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint pos = e->position().toPoint();
        // A click needs the left button pressed on this control and released inside it. Worked out
        // before FPressed is reset; Click itself comes after OnMouseUp.
        const bool click = FPressed && e->button() == Qt::LeftButton && ClientRect().contains(pos);
        FPressed = false;
        TMouseEvent::Call(OnMouseUp, this, MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()),
                          pos.x(), pos.y());
        if (click && ClicksFromMouse())
            Click();
        return false;
    }
    // Qt sends this in place of the second press, so FPressed stays false and the release that
    // follows gives no second Click.
    case QEvent::MouseButtonDblClick:
        DblClick();
        return false;
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint pos = e->position().toPoint();
        TMouseMoveEvent::Call(OnMouseMove, this, ShiftStateOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
        return false;
    }
    case QEvent::ContextMenu:
        if (FPopupMenu && FPopupMenu->AutoPopup()) {
            // Set before the menu opens, so that its handlers can tell which control it was opened
            // for.
            FPopupMenu->PopupComponent = this;
            const QPoint at = static_cast<QContextMenuEvent *>(Event)->globalPos();
            FPopupMenu->Popup(at.x(), at.y());
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ------------------------------------------------------------------ TWinControl

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Children go first, while this control still exists for them to leave.
    while (!FControls.isEmpty()) {
        TControl *c = FControls.last();
        // A child already in its destructor is only detached, because freeing it again would
        // delete it twice. Every pass must shorten FControls for the loop to end; a freed child
        // does so through RemoveControl in its destructor.
        if (c->ComponentState().Contains(csDestroying)) {
            RemoveControl(c);
            continue;
        }
        c->Free();
    }
    // The window procedure made in Handle captures this control, so the handle must not outlive
    // it.
    DeallocateHWnd(FHandle);
    FHandle = 0;
}

TControl *TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= FControls.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FControls[Index];
}

bool TWinControl::ContainsControl(const TControl *Control) const
{
    // A control counts as containing itself, and null is contained in nothing. InsertControl
    // relies on the first to refuse loops.
    for (const TControl *c = Control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::InsertControl(TControl *AControl)
{
    if (AControl->FParent == this)
        return;
    // Checked before either list is touched. If a panel already holds this control, putting the
    // panel inside it would close a loop and the climb in GetParentForm would never end.
    if (auto *w = dynamic_cast<TWinControl *>(AControl); w && w->ContainsControl(this))
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    FControls << AControl;
    AControl->FParent = this;
    // FTabList holds the windowed children alone and has its own order, apart from the stacking
    // order in FControls.
    if (auto *w = dynamic_cast<TWinControl *>(AControl))
        FTabList << w;
    // Both calls read FParent, so they come after it is set, and before the widget is made so that
    // it starts with the right font and colour.
    AControl->ParentFontChanged();
    AControl->ParentColorChanged();
    // Without a widget here the child waits: CreateChildPeers makes its widget along with this
    // control's.
    if (ClientWidget())
        AControl->CreatePeer(ClientWidget());
    if (AControl->Align() != alNone)
        AlignControls();
}

void TWinControl::RemoveControl(TControl *AControl)
{
    if (AControl->FParent != this)
        return;
    // Must come while FParent is still set, since DestroyPeer climbs through it to find an
    // ancestor with FReleasedPeers.
    AControl->DestroyPeer();
    if (TCustomForm *form = GetParentForm())
        form->ControlRemoved(AControl);
    // From the end: a parent's controls go last first as it is freed.
    if (const qsizetype at = FControls.lastIndexOf(AControl); at >= 0)
        FControls.removeAt(at);
    // By pointer, not by a cast of the control: one that leaves from its destructor is no
    // longer a TWinControl there, and a cast would leave it in the list, dangling.
    for (qsizetype at = FTabList.size() - 1; at >= 0; --at)
        if (static_cast<TControl *>(FTabList[at]) == AControl) {
            FTabList.removeAt(at);
            break;
        }
    AControl->FParent = nullptr;
    // A parent that is being destroyed does not lay out the children it has left.
    if (AControl->Align() != alNone && !ComponentState().Contains(csDestroying))
        AlignControls();
}

int TWinControl::TabOrder() const
{
    if (!Parent())
        return -1;
    // Counts windowed siblings only. A position here is therefore not an index into FControls.
    return int(Parent()->FTabList.indexOf(const_cast<TWinControl *>(this)));
}

void TWinControl::SetTabOrder(int v)
{
    if (!Parent())
        return;
    auto &list = Parent()->FTabList;
    const int from = int(list.indexOf(this));
    if (from < 0)
        return;
    // Out-of-range positions are pulled to the ends: in a list of four, 9 becomes 3 and -1 becomes
    // 0. The siblings between the old and new place shift by one.
    list.move(from, qBound(0, v, int(list.size()) - 1));
}

void TWinControl::SetTabStop(bool v)
{
    FTabStop = v;
    // A control that is no tab stop can still take the focus by mouse; StrongFocus adds the Tab
    // key to that.
    if (FPeer)
        FPeer->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

// Goes depth first, each control before its own children. A panel with two edits, followed by a
// button, gives panel, first edit, second edit, button.
QList<TWinControl *> TWinControl::GetTabOrderList() const
{
    QList<TWinControl *> list;
    for (TWinControl *w : FTabList) {
        list << w;
        list << w->GetTabOrderList();
    }
    return list;
}

HWND TWinControl::Handle()
{
    // Made on first use, so controls that are never asked for a handle don't allocate one.
    // Messages sent to it arrive in WndProc.
    if (!FHandle)
        FHandle = AllocateHWnd([this](TMessage &m) { WndProc(m); }, this);
    return FHandle;
}

bool TWinControl::Focused() const
{
    return FPeer && FPeer->hasFocus();
}

bool TWinControl::CanFocus() const
{
    // A single hidden or disabled ancestor is enough to refuse. The test uses the model's flags,
    // so it also works before any widget exists.
    for (const TControl *c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    // The form learns of the new active control even when there is no widget yet. With a widget,
    // OnEnter comes from the FocusIn event and not from here.
    if (TCustomForm *form = GetParentForm())
        form->SetActiveControl(this);
    if (FPeer)
        FPeer->setFocus(Qt::OtherFocusReason);
}

void TWinControl::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Passes on only children owned by Root; those that belong to another owner are left out.
    for (TControl *c : std::as_const(FControls))
        if (c->Owner() == Root)
            Proc(c);
}

void TWinControl::SetChildOrder(TComponent *Child, int Order)
{
    auto *c = dynamic_cast<TControl *>(Child);
    // -1 stands for a component that is not a child here, and nothing moves then. Otherwise the
    // position is clamped to the list.
    const int from = c ? int(FControls.indexOf(c)) : -1;
    if (from >= 0)
        FControls.move(from, qBound(0, Order, int(FControls.size()) - 1));
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // AlignControls returns early while loading, so the layout put off until now is done here.
    AlignControls();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl *c : std::as_const(FControls))
        c->ParentFontChanged();
}

void TWinControl::ParentColorChanged()
{
    TControl::ParentColorChanged();
    // TControl's version writes FColor without telling the children, so they are told here.
    ColorChanged();
}

void TWinControl::ColorChanged()
{
    for (TControl *c : std::as_const(FControls))
        c->ParentColorChanged();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Taken before the change, because the anchors work from the difference between the old and
    // new client size.
    const int oldWidth = ClientWidth(), oldHeight = ClientHeight();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    ClientSizeChanged(oldWidth, oldHeight);
}

void TWinControl::ClientSizeChanged(int OldWidth, int OldHeight)
{
    if (OldWidth == ClientWidth() && OldHeight == ClientHeight())
        return;
    // While loading, the children's positions are not shifted by anchors, since the parent's size
    // is itself still being read.
    if (!IsLoading())
        AnchorChildren(OldWidth, OldHeight);
    AlignControls();
}

void TWinControl::AnchorChildren(int OldWidth, int OldHeight)
{
    // With a client width going from 200 to 260, dw is 60. A child anchored left and right grows
    // by 60, one anchored right only moves by 60, one with neither moves by 30, and one anchored
    // left only stays. Height works the same way.
    const int dw = ClientWidth() - OldWidth, dh = ClientHeight() - OldHeight;
    for (TControl *c : std::as_const(FControls)) {
        if (c->Align() != alNone)
            continue;
        const TAnchors a = c->Anchors();
        int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft))
                w += dw;
            else
                l += dw;
        } else if (!a.Contains(akLeft)) {
            l += dw / 2;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop))
                h += dh;
            else
                t += dh;
        } else if (!a.Contains(akTop)) {
            t += dh / 2;
        }
        // Shrinking can take away more than the child has: a width of 40 with dw at -60 gives 0
        // instead of -20.
        c->SetBounds(l, t, qMax(0, w), qMax(0, h));
    }
}

void TWinControl::AlignControls()
{
    // Placing a docked child calls back into this method through its SetBounds; the level counter
    // stops that recursion.
    if (FAlignLevel > 0 || IsLoading() || ComponentState().Contains(csDestroying))
        return;
    ++FAlignLevel;
    const QRect area = AlignRect();
    // Right and bottom lie one past the last pixel, unlike QRect::right(). An area starting at 0
    // with width 100 gives 100 here, where right() gives 99, so widths come out as plain
    // differences.
    int left = area.left(), top = area.top(), right = area.left() + area.width(), bottom = area.top() + area.height();
    const bool designing = ComponentState().Contains(csDesigning);
    auto take = [&](TAlign align) {
        // A copy of the matching children, so sorting them leaves the order in FControls alone.
        // Hidden ones take part only while designing.
        QList<TControl *> list;
        for (TControl *c : std::as_const(FControls))
            if (c->Align() == align && (c->Visible() || designing))
                list << c;
        // The class library's order: nearest the edge first, else the list order.
        std::stable_sort(list.begin(), list.end(), [align](TControl *a, TControl *b) {
            switch (align) {
            case alTop: return a->Top() < b->Top();
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        return list;
    };
    // Top and bottom strips go first and get the full width; left and right share the height that
    // remains. In an area of 200 by 100, an alTop child 20 high and an alLeft child 50 wide leave
    // an alClient child 150 by 80 at (50, 20).
    for (TControl *c : take(alTop)) {
        c->SetBounds(left, top, qMax(0, right - left), c->Height());
        // Read back after SetBounds, so the height the child really ended up with is what gets
        // subtracted.
        top += c->Height();
    }
    for (TControl *c : take(alBottom)) {
        c->SetBounds(left, bottom - c->Height(), qMax(0, right - left), c->Height());
        bottom -= c->Height();
    }
    for (TControl *c : take(alLeft)) {
        c->SetBounds(left, top, c->Width(), qMax(0, bottom - top));
        left += c->Width();
    }
    for (TControl *c : take(alRight)) {
        c->SetBounds(right - c->Width(), top, c->Width(), qMax(0, bottom - top));
        right -= c->Width();
    }
    // Every alClient child gets the same remaining rectangle, so several of them lie on top of
    // each other.
    for (TControl *c : take(alClient))
        c->SetBounds(left, top, qMax(0, right - left), qMax(0, bottom - top));
    --FAlignLevel;
}

void TWinControl::PeerMade()
{
    FPeer->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // While this widget is still hidden: a child shown into a visible parent has the
    // parent's layout asked for again, and Qt looks through every event waiting each time.
    CreateChildPeers();
}

void TWinControl::DestroyPeer()
{
    // Children first, so no child is left with a widget that died under it.
    for (TControl *c : std::as_const(FControls))
        c->DestroyPeer();
    TControl::DestroyPeer();
}

void TWinControl::ReleaseChildPeers(QSet<const QObject *> &Released)
{
    // Works from the innermost widgets outwards, so each ReleasePeer finds the widgets inside
    // already in Released and skips them. Nothing is deleted here.
    for (TControl *c : std::as_const(FControls)) {
        if (auto *w = dynamic_cast<TWinControl *>(c))
            w->ReleaseChildPeers(Released);
        if (QWidget *peer = c->ReleasePeer(Released))
            Released.insert(peer);
    }
}

void TWinControl::CreateChildPeers()
{
    for (TControl *c : std::as_const(FControls))
        c->CreatePeer(ClientWidget());
    // Qt takes the tab order as pairs, so each stop is chained to the one before it. Controls
    // without a widget or TabStop are passed over without breaking the chain.
    QWidget *previous = nullptr;
    for (TWinControl *w : GetTabOrderList()) {
        if (!w->Peer() || !w->TabStop())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w->Peer());
        previous = w->Peer();
    }
}

void TWinControl::DoEnter()
{
    TNotifyEvent::Call(OnEnter, this);
}

void TWinControl::DoExit()
{
    TNotifyEvent::Call(OnExit, this);
}

bool TWinControl::DoKeyDown(Word &Key, TShiftState Shift)
{
    // A form that previews keys has seen this one where it started (DispatchShortCut).
    TKeyEvent::Call(OnKeyDown, this, Key, Shift);
    // Key is a reference: a handler that sets it to 0 has swallowed the key.
    return Key == 0;
}

bool TWinControl::DoKeyPress(QChar &Key)
{
    TCustomForm *form = GetParentForm();
    // A previewing form sees the character first, and clearing it there keeps it from the
    // control's own handler. The comparison with this keeps a form from getting its own key twice.
    if (form && form != this && form->KeyPreview()) {
        TKeyPressEvent::Call(form->OnKeyPress, form, Key);
        if (Key.isNull())
            return true;
    }
    TKeyPressEvent::Call(OnKeyPress, this, Key);
    return Key.isNull();
}

bool TWinControl::DoKeyUp(Word &Key, TShiftState Shift)
{
    TCustomForm *form = GetParentForm();
    // Same order as in DoKeyPress: first the previewing form, then the control, unless the form
    // sets the key to 0.
    if (form && form != this && form->KeyPreview()) {
        TKeyEvent::Call(form->OnKeyUp, form, Key, Shift);
        if (Key == 0)
            return true;
    }
    TKeyEvent::Call(OnKeyUp, this, Key, Shift);
    return Key == 0;
}

bool TWinControl::PeerEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(Event);
        Word key = QtKeyToVirtualKey(e->key());
        const TShiftState shift = ShiftStateOf(e->modifiers());
        if (key && DoKeyDown(key, shift))
            return true;
        // Comes after OnKeyDown and tests the key as the handler left it. A control that wants
        // Return or Escape for itself keeps it from the form's dialog handling.
        if ((key == VK_RETURN || key == VK_ESCAPE) && !WantsKey(key))
            if (TCustomForm *form = GetParentForm(); form && form->DialogKey(key))
                return true;
        const QString text = e->text();
        // Only a single printable character, Return or Backspace counts as a key press. Other
        // control characters, such as those from Tab or Ctrl combinations, go on without
        // OnKeyPress.
        if (text.size() == 1 && (text[0].isPrint() || text[0] == QLatin1Char('\r') || text[0] == QLatin1Char('\b'))) {
            QChar ch = text[0];
            if (DoKeyPress(ch))
                return true;
            if (ch != text[0]) {
                // The handler changed the character: the widget gets the new one.
                QKeyEvent changed(QEvent::KeyPress, 0, e->modifiers(), QString(ch));
                // Held so that PeerFilter lets the new event through; otherwise OnKeyPress would
                // run again for the replaced character.
                ++FPeerEventsHeld;
                QCoreApplication::sendEvent(FPeer.data(), &changed);
                --FPeerEventsHeld;
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(Event);
        Word key = QtKeyToVirtualKey(e->key());
        return key && DoKeyUp(key, ShiftStateOf(e->modifiers()));
    }
    case QEvent::FocusIn:
        // The form is told before OnEnter runs, so a handler there already finds this control
        // active.
        if (TCustomForm *form = GetParentForm(); form && form != this)
            form->SetActiveControl(this);
        DoEnter();
        return false;
    case QEvent::FocusOut:
        DoExit();
        return false;
    default:
        return TControl::PeerEvent(Event);
    }
}

} // namespace vel

#include "platform/forms/PublishControl.h"

namespace vel {

// Does not return: the exception carries the name, so the message shows which property was asked
// for.
void RaiseUnknownSharedProperty(const QString &Name)
{
    throw EPropertyError(QStringLiteral("No shared control property named %1").arg(Name));
}

} // namespace vel
