// The common edit actions, the screen manager and the tool-window base.
#include "kernel/CommonEditActions.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vel {

// Carries out copy, cut, paste, select all, undo, redo and delete on whichever control is current.
// HandlesTarget chooses the control and records it with its kind; UpdateTarget and ExecuteTarget
// then work from that record, either on the Qt widget behind an edit or through IClipboard, so
// HandlesTarget has to run first. The screen manager remembers the last active form that is
// neither a tool window nor the main form, which lets an action reach that form's control while a
// tool window is active.
VEL_PUBLISHED(TCommonEditAction) {}
VEL_PUBLISHED(TCommonEditCopy) {}
VEL_PUBLISHED(TCommonEditCut) {}
VEL_PUBLISHED(TCommonEditPaste) {}
VEL_PUBLISHED(TCommonEditSelectAll) {}
VEL_PUBLISHED(TCommonEditUndo) {}
VEL_PUBLISHED(TCommonEditDelete) {}
VEL_PUBLISHED(TCommonEditRedo) {}
VEL_PUBLISHED(TCustomContextAction) {}
VEL_PUBLISHED(TScreenManager) {}
VEL_PUBLISHED(TToolForm) {}

namespace {

// One lookup for the whole process; while it is empty, a form has no designer clipboard and cannot
// become ekDesigner.
TFormDesignerClipboard gDesignerLookup;

IClipboard *DesignerClipboard(TWinControl *c)
{
    auto *form = dynamic_cast<TCustomForm *>(c);
    return form && gDesignerLookup ? gDesignerLookup(form) : nullptr;
}

// The edit operations on an edit control's window: a line edit or a text box.
class TEditPeer {
public:
    // The three Qt classes do not derive from one another, so at most one pointer is set. With no
    // edit or no window all stay null; the undo and redo queries then answer false and the
    // operations do nothing.
    explicit TEditPeer(TCustomEdit *e) : FEdit(e)
    {
        QWidget *w = e ? e->Peer() : nullptr;
        FLine = qobject_cast<QLineEdit *>(w);
        FPlain = qobject_cast<QPlainTextEdit *>(w);
        FRich = qobject_cast<QTextEdit *>(w);
    }
    qsizetype SelLength() const
    {
        if (FLine)
            return FLine->selectedText().size();
        if (FPlain)
            return FPlain->textCursor().selectedText().size();
        if (FRich)
            return FRich->textCursor().selectedText().size();
        return 0;
    }
    // Asks the control, not the widget, so it works even when no Qt pointer is set.
    bool HasText() const { return FEdit && !FEdit->Text().isEmpty(); }
    bool CanUndo() const
    {
        return FLine ? FLine->isUndoAvailable() : FPlain ? FPlain->document()->isUndoAvailable()
                                              : FRich ? FRich->document()->isUndoAvailable() : false;
    }
    bool CanRedo() const
    {
        return FLine ? FLine->isRedoAvailable() : FPlain ? FPlain->document()->isRedoAvailable()
                                              : FRich ? FRich->document()->isRedoAvailable() : false;
    }
    // The three widgets share no base class that declares copy, cut or undo, so f is a generic
    // callable compiled once for each widget type.
    template <typename F> void Do(F &&f)
    {
        if (FLine)
            f(FLine);
        else if (FPlain)
            f(FPlain);
        else if (FRich)
            f(FRich);
    }
    void DeleteSelection()
    {
        if (FLine) {
            // Without a selection QLineEdit::del() would delete the character right of the cursor,
            // hence the test. removeSelectedText in the other branches does nothing in that case.
            if (FLine->hasSelectedText())
                FLine->del();
        } else if (FPlain) {
            // textCursor() returns a copy, but removing through it edits the shared document, so
            // the cursor need not be set back.
            FPlain->textCursor().removeSelectedText();
        } else if (FRich) {
            FRich->textCursor().removeSelectedText();
        }
    }
    void SelectAll()
    {
        Do([](auto *w) { w->selectAll(); });
    }

private:
    TCustomEdit *FEdit;
    QLineEdit *FLine = nullptr;
    QPlainTextEdit *FPlain = nullptr;
    QTextEdit *FRich = nullptr;
};

bool ClipboardHasText()
{
    const QClipboard *cb = QGuiApplication::clipboard();
    const QMimeData *data = cb ? cb->mimeData() : nullptr;
    return data && data->hasText();
}

} // namespace

// Controls are classified in SetControl, so one seen earlier keeps its kind until the next call
// there. Clipboard() asks the lookup afresh each time.
void SetFormDesignerClipboard(TFormDesignerClipboard Lookup)
{
    gDesignerLookup = std::move(Lookup);
}

// ------------------------------------------------------------------ TCommonEditAction

TCommonEditAction::~TCommonEditAction()
{
    // Goes through SetControl so that the tie to the control is ended before the action is gone.
    SetControl(nullptr);
}

void TCommonEditAction::SetControl(TWinControl *Value)
{
    SetComponentReference(this, FControl, Value);
    // The first match wins: a form that implements IClipboard itself becomes ekInterface, and the
    // designer lookup is not asked about it.
    if (!FControl)
        FKind = ekNone;
    else if (dynamic_cast<TCustomEdit *>(FControl))
        FKind = ekEdit;
    else if (dynamic_cast<IClipboard *>(FControl))
        FKind = ekInterface;
    else if (DesignerClipboard(FControl))
        FKind = ekDesigner;
    else
        FKind = ekNone;
}

void TCommonEditAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    // The control is being destroyed, so the pointer must go before Edit or Clipboard uses it
    // again; the kind is reset with it to keep the two in step.
    if (Operation == opRemove && AComponent == FControl) {
        FControl = nullptr;
        FKind = ekNone;
    }
}

bool TCommonEditAction::CanHandle(TObject *Object)
{
    auto *control = dynamic_cast<TWinControl *>(Object);
    // Asking has a side effect: the object replaces the current control even when the answer is
    // false. An object that is not a windowed control casts to null and clears it.
    SetControl(control);
    return control && FKind != ekNone;
}

bool TCommonEditAction::HandlesTarget(TObject *Target)
{
    if (CanHandle(Target))
        return true;
    TScreenManager *mgr = ScreenManager();
    // Short-circuiting leaves the first fitting candidate in FControl. With a button of a tool
    // window as target, the button fails, then the remembered form's active control is tried, then
    // that form itself, which is how a designed form is reached.
    return mgr && (CanHandle(mgr->GetActiveControl()) || CanHandle(mgr->GetActiveForm()));
}

IClipboard *TCommonEditAction::Clipboard() const
{
    if (FKind == ekInterface)
        return dynamic_cast<IClipboard *>(FControl);
    // Looked up on each call, so the result can be null although the kind is ekDesigner; callers
    // have to test it.
    if (FKind == ekDesigner)
        return DesignerClipboard(FControl);
    return nullptr;
}

TCustomEdit *TCommonEditAction::Edit() const
{
    // The static cast holds because ekEdit is set only after a dynamic_cast to TCustomEdit
    // succeeded.
    return FKind == ekEdit ? static_cast<TCustomEdit *>(FControl) : nullptr;
}

TObject *TCommonEditAction::DefaultTarget() const
{
    return TScreenRef::Exists() ? Screen->ActiveControl() : nullptr;
}

// ------------------------------------------------------------------ the seven actions

namespace {

// Enabled by the edit's state or by the interface's answer; a kind none leaves Enabled alone.
void UpdateBy(TCommonEditAction *a, bool (*edit)(TEditPeer &), bool (IClipboard::*can)())
{
    if (a->Edit()) {
        // Built for each call, so no widget pointer is kept between updates.
        TEditPeer peer(a->Edit());
        a->SetEnabled(edit(peer));
    } else if (IClipboard *c = a->Clipboard()) {
        a->SetEnabled((c->*can)());
    }
}

void ExecuteBy(TCommonEditAction *a, void (*edit)(TEditPeer &), void (IClipboard::*run)())
{
    // Nothing here asks whether the operation is possible, so each one must be harmless with
    // nothing to work on, as DeleteSelection is without a selection.
    if (a->Edit()) {
        TEditPeer peer(a->Edit());
        edit(peer);
    } else if (IClipboard *c = a->Clipboard()) {
        (c->*run)();
    }
}

bool HasSelection(TEditPeer &p) { return p.SelLength() > 0; }

} // namespace

// The lambdas capture nothing and so convert to the plain function pointers the helpers take. A
// macro argument must not hold a comma outside parentheses, or the preprocessor splits it there.
#define VEL_EDIT_ACTION_BODY(Name, EditCan, Can, EditRun, Run)                   \
    void Name::UpdateTarget(TObject *) { UpdateBy(this, EditCan, &IClipboard::Can); } \
    void Name::ExecuteTarget(TObject *) { ExecuteBy(this, EditRun, &IClipboard::Run); }

// For example, this gives an UpdateTarget that asks HasSelection for an edit and CanCopy for an
// interface, and an ExecuteTarget that calls the widget's copy() or the interface's Copy.
VEL_EDIT_ACTION_BODY(TCommonEditCopy, HasSelection, CanCopy, [](TEditPeer &p) { p.Do([](auto *w) { w->copy(); }); }, Copy)
VEL_EDIT_ACTION_BODY(TCommonEditCut, HasSelection, CanCopy, [](TEditPeer &p) { p.Do([](auto *w) { w->cut(); }); }, Cut)
VEL_EDIT_ACTION_BODY(TCommonEditPaste, [](TEditPeer &) { return ClipboardHasText(); }, CanPaste,
                     [](TEditPeer &p) { p.Do([](auto *w) { w->paste(); }); }, Paste)
VEL_EDIT_ACTION_BODY(TCommonEditSelectAll, [](TEditPeer &p) { return p.HasText(); }, CanSelectAll,
                     [](TEditPeer &p) { p.SelectAll(); }, SelectAll)
VEL_EDIT_ACTION_BODY(TCommonEditUndo, [](TEditPeer &p) { return p.CanUndo(); }, CanUndo,
                     [](TEditPeer &p) { p.Do([](auto *w) { w->undo(); }); }, Undo)
VEL_EDIT_ACTION_BODY(TCommonEditDelete, HasSelection, CanClear, [](TEditPeer &p) { p.DeleteSelection(); }, Clear)
// Qt's edits keep a redo history, so redo works on a plain edit too.
VEL_EDIT_ACTION_BODY(TCommonEditRedo, [](TEditPeer &p) { return p.CanRedo(); }, CanRedo,
                     [](TEditPeer &p) { p.Do([](auto *w) { w->redo(); }); }, Redo)
#undef VEL_EDIT_ACTION_BODY

// ------------------------------------------------------------------ TCustomContextAction

TCustomContextAction::~TCustomContextAction()
{
    // Otherwise the control would later notify an action that no longer exists.
    if (FControl)
        FControl->RemoveFreeNotification(this);
}

bool TCustomContextAction::HandlesTarget(TObject *)
{
    // The target passed in is ignored: the action follows the screen manager's active control, and
    // having none clears the reference and refuses.
    TWinControl *c = ScreenManager() ? ScreenManager()->GetActiveControl() : nullptr;
    SetComponentReference(this, FControl, c);
    return c != nullptr;
}

void TCustomContextAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl)
        FControl = nullptr;
}

// ------------------------------------------------------------------ TScreenManager

TScreenManager::TScreenManager(TComponent *AOwner) : TComponent(AOwner)
{
    // OnActiveFormChange holds a single handler, so installing this one replaces any other. Under
    // a design tool it is left alone, and FInstalledOn stays null so that the destructor skips the
    // screen too.
    if (!IsUnderDesignTool()) {
        Screen->OnActiveFormChange = TNotifyEvent::Bind<&TScreenManager::ActiveFormChange>(this);
        FInstalledOn = Screen.Get();
    }
}

TScreenManager::~TScreenManager()
{
    // Going with the screen, there is no screen left to tell.
    if (FInstalledOn && !FInstalledOn->ComponentState().Contains(csDestroying)) {
        auto *screen = static_cast<TScreen *>(FInstalledOn.data());
        // Another handler may have been installed since; only our own is taken out.
        if (screen->OnActiveFormChange.Data == this)
            screen->OnActiveFormChange = TMethod{};
    }
    SetActiveForm(nullptr);
}

void TScreenManager::SetActiveForm(TCustomForm *Form)
{
    SetComponentReference(this, FActiveForm, Form);
}

void TScreenManager::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActiveForm)
        FActiveForm = nullptr;
}

void TScreenManager::ActiveFormChange(TObject *)
{
    if (TApplicationRef::Exists() && Application->Terminated())
        return;
    TCustomForm *form = Screen->ActiveForm();
    // Returning early keeps the form remembered so far. Going from form A to a tool window, or to
    // no form at all, leaves A as the target of the edit actions.
    if (!form || dynamic_cast<TToolForm *>(form))
        return;
    if (TApplicationRef::Exists() && form == Application->MainForm())
        return;
    SetActiveForm(form);
}

TCustomForm *TScreenManager::GetActiveForm() const
{
    // A hidden form is passed over but not forgotten, so it counts again once shown. A form being
    // designed counts even while it is not visible.
    if (FActiveForm && (FActiveForm->Visible() || FActiveForm->ComponentState().Contains(csDesigning)))
        return FActiveForm;
    return TApplicationRef::Exists() ? Application->MainForm() : nullptr;
}

TWinControl *TScreenManager::GetActiveControl() const
{
    TCustomForm *form = GetActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

TScreenManager *ScreenManager()
{
    // Lives with the application object's screen: made with it, gone with it.
    static QPointer<TScreenManager> manager;
    // The QPointer turns null when the owning screen deletes the manager, and the next call can
    // make a new one. Without a GUI application the result is null, which callers have to check.
    if (!manager && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        manager = new TScreenManager(Screen);
    return manager.data();
}

// ------------------------------------------------------------------ TToolForm

void TToolForm::Activate()
{
    // The manager does not record tool forms, so this is the control of the form worked in before,
    // or of the main form.
    FLastActiveControl = ScreenManager() ? ScreenManager()->GetActiveControl() : nullptr;
    TForm::Activate();
}

TModalResult TToolForm::ShowModal()
{
    FModal = true;
    // The guard clears the flag also when the modal loop is left by an exception.
    const auto reset = qScopeGuard([this] { FModal = false; });
    return TForm::ShowModal();
}

void TToolForm::AdjustPosition(int X, int Y)
{
    const int w = Screen->Width(), h = Screen->Height();
    // Keeps the window on the screen. With a screen 1920 wide and a form 400 wide, X 1800 becomes
    // 1520 and X -50 becomes 0. A form wider than the screen makes the limit negative, and the
    // outer qMax then puts it at 0, so its left edge stays visible.
    SetLeft(qMax(0, qMin(X, w - Width())));
    SetTop(qMax(0, qMin(Y, h - Height())));
}

void RegisterCommonEditActions()
{
    // Holds the base action and its seven descendants; TCustomContextAction, TScreenManager and
    // TToolForm are not registered here.
    RegisterClasses<TCommonEditAction, TCommonEditCopy, TCommonEditCut, TCommonEditPaste, TCommonEditSelectAll,
                    TCommonEditDelete, TCommonEditUndo, TCommonEditRedo>();
}

} // namespace vel
