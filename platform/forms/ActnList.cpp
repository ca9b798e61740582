// Actions and action lists, and the link between an action and the controls and menu items that
// show it.
#include "platform/forms/ActnList.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DesktopOpener.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Filer.h"
#include <QDir>
#include <QFileInfo>

namespace vel {

// Lets controls and menu items share one command: the action holds state and handlers, and its
// clients mirror them. LinkAction registers a client; setters for what clients show store the new
// value and call Change, which passes the action to the registered clients. On execution a
// TCustomAction first updates itself, and then its list's OnExecute gets a chance before its own
// handler. List and action point at each other, so joining and leaving go through SetActionList,
// which keeps both sides in step.
VEL_PUBLISHED(TBasicAction)
{
    // OnExecute goes through its setter so that clients hear of a new handler; OnUpdate is written
    // straight to the field and tells nobody.
    p.Event<TNotifyEvent>("OnExecute", &TBasicAction::GetOnExecute, &TBasicAction::SetOnExecute);
    p.Event<TNotifyEvent>("OnUpdate", &TBasicAction::OnUpdate);
}

VEL_PUBLISHED(TContainedAction)
{
    p.Property("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}

VEL_PUBLISHED(TCustomAction) {}

VEL_PUBLISHED(TAction)
{
    p.Property("AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck).Default(false);
    p.Property("Caption", &TAction::Caption, &TAction::SetCaption);
    p.Property("Checked", &TAction::Checked, &TAction::SetChecked).Default(false);
    p.Property("Enabled", &TAction::Enabled, &TAction::SetEnabled).Default(true);
    p.Property("GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex).Default(0);
    p.Property("HelpContext", &TAction::HelpContext, &TAction::SetHelpContext).Default(0);
    p.Property("Hint", &TAction::Hint, &TAction::SetHint);
    p.Property("ImageIndex", &TAction::ImageIndex, &TAction::SetImageIndex).Default(-1);
    p.Property("ShortCut", &TAction::ShortCut, &TAction::SetShortCut).Type(TypeInfoShortCut()).Default(0);
    p.Property("Visible", &TAction::Visible, &TAction::SetVisible).Default(true);
}

VEL_PUBLISHED(TCustomActionList)
{
    p.Event<TNotifyEvent>("OnChange", &TCustomActionList::OnChange);
    p.Event<TActionEvent>("OnExecute", &TCustomActionList::OnExecute);
    p.Event<TActionEvent>("OnUpdate", &TCustomActionList::OnUpdate);
}

VEL_PUBLISHED(TActionList) {}

void LinkAction(TComponent *Client, IActionClient *Link, TBasicAction *&Current, TBasicAction *Value,
                bool CheckDefaults)
{
    if (Value == Current)
        return;
    // The old action must forget the link first, or its next Change would still update a client
    // that now shows another action.
    if (Current) {
        Current->UnRegisterChanges(Link);
        Current->RemoveFreeNotification(Client);
    }
    // Stored before ActionChange below, so the client already sees the new action as its own. A
    // null Value only unlinks: ActionChange is not called.
    Current = Value;
    if (!Value)
        return;
    Value->RegisterChanges(Link);
    Value->FreeNotification(Client);
    Link->ActionChange(Value, CheckDefaults);
}

TBasicAction::~TBasicAction()
{
    // Clients drop their link through free notification; the list goes quietly.
    FClients.clear();
}

bool TBasicAction::Execute()
{
    if (!OnExecute)
        return false;
    TNotifyEvent::Call(OnExecute, this);
    // True means that a handler was called, not that it achieved anything.
    return true;
}

bool TBasicAction::Update()
{
    if (!OnUpdate)
        return false;
    TNotifyEvent::Call(OnUpdate, this);
    return true;
}

void TBasicAction::RegisterChanges(IActionClient *Client)
{
    // A client is held at most once, so one Change updates it once however often it registers.
    if (Client && !FClients.contains(Client))
        FClients << Client;
}

void TBasicAction::UnRegisterChanges(IActionClient *Client)
{
    FClients.removeAll(Client);
}

void TBasicAction::Change()
{
    // A copy: a client may unlink itself while it updates.
    const QList<IActionClient *> clients = FClients;
    // The second look at FClients skips clients that were unlinked during this pass. With clients
    // A and B, if A's update unlinks B, the copy still holds B but it is not called, as it may
    // already be gone.
    for (IActionClient *c : clients)
        if (FClients.contains(c))
            c->ActionChange(this, false);
}

void TBasicAction::SetOnExecute(const TMethod &v)
{
    if (v == OnExecute)
        return;
    OnExecute = v;
    Change();
}

TContainedAction::~TContainedAction()
{
    // Leaves the list while the object is still a TContainedAction: in a base destructor the
    // dynamic_cast in TCustomActionList::Notification would no longer recognise it.
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList *v)
{
    if (v == FActionList)
        return;
    // AddAction does not look for an earlier list, so the action has to leave that one first or it
    // would stand in both. RemoveAction also clears FActionList, which is what a null v relies on.
    if (FActionList)
        FActionList->RemoveAction(this);
    if (v)
        v->AddAction(this);
}

int TContainedAction::Index() const
{
    return FActionList ? int(FActionList->FActions.indexOf(const_cast<TContainedAction *>(this))) : -1;
}

void TContainedAction::SetIndex(int v)
{
    if (!FActionList)
        return;
    auto &list = FActionList->FActions;
    const int from = int(list.indexOf(this));
    // Positions outside the list are clamped: with three actions, 10 becomes 2 and -1 becomes 0.
    list.move(from, qBound(0, v, int(list.size()) - 1));
}

TComponent *TContainedAction::GetParentComponent() const
{
    return FActionList;
}

void TContainedAction::SetParentComponent(TComponent *Value)
{
    // A parent that is null or no action list leaves the action where it is.
    if (auto *list = dynamic_cast<TCustomActionList *>(Value))
        SetActionList(list);
}

void TContainedAction::ReadState(TReader *Reader)
{
    // Joins the list before the base class reads the rest, so that setters which consult
    // ActionList(), such as SetChecked, can find it.
    if (auto *list = dynamic_cast<TCustomActionList *>(Reader->Parent()))
        SetActionList(list);
    TBasicAction::ReadState(Reader);
}

bool TContainedAction::Execute()
{
    if (FActionList && FActionList->OnExecute) {
        // Stays false unless the list's handler sets it, so a handler that merely watches lets the
        // action's own OnExecute run as well.
        bool handled = false;
        TActionEvent::Call(FActionList->OnExecute, this, handled);
        if (handled)
            return true;
    }
    return TBasicAction::Execute();
}

void TCustomAction::SetCaption(const QString &v)
{
    // Here and in the setters below, an unchanged value ends the call. This also stops echoes: a
    // client that writes the same value back during Change starts no second round.
    if (v == FCaption)
        return;
    FCaption = v;
    Change();
}

void TCustomAction::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    // Set before the others are unchecked, so handlers reached through them already see this
    // action checked. With A and B in group 1 and A checked, checking B stores B, unchecks A and
    // updates A's clients, then updates B's. The inner calls pass false and so skip the group
    // loop; group 0 means no group.
    FChecked = v;
    // Checking one action of a group unchecks the others of its list.
    if (v && FGroupIndex > 0 && ActionList())
        for (TContainedAction *a : ActionList()->ActionItems())
            if (auto *other = dynamic_cast<TCustomAction *>(a); other && other != this && other->FGroupIndex == FGroupIndex)
                other->SetChecked(false);
    Change();
}

void TCustomAction::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Change();
}

void TCustomAction::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Change();
}

void TCustomAction::SetHint(const QString &v)
{
    if (v == FHint)
        return;
    FHint = v;
    Change();
}

void TCustomAction::SetShortCut(quint16 v)
{
    if (v == FShortCut)
        return;
    FShortCut = v;
    Change();
}

void TCustomAction::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Change();
}

bool TCustomAction::Execute()
{
    // Gives OnUpdate a last chance to change Enabled, so the test below does not rest on a state
    // from an earlier idle pass.
    Update();
    if (!FEnabled)
        return false;
    // Toggled before the handlers run, so they see the new Checked value.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return TContainedAction::Execute();
}

// ------------------------------------------------------------------ THelpOnHelp

namespace {

// The application's help file when it has one that is there.
QString ApplicationHelpFile()
{
    // Asks Exists first, because TApplicationRef::Get would create an application just to answer
    // this.
    if (!TApplicationRef::Exists())
        return QString();
    // Backslashes are turned round so that a path written the Windows way is found elsewhere too.
    // A relative path is resolved against the current directory.
    const QString file = QString(Application->HelpFile()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !file.isEmpty() && QFileInfo(file).isFile() ? QFileInfo(file).absoluteFilePath() : QString();
}

} // namespace

VEL_PUBLISHED(THelpOnHelp) {}

bool THelpOnHelp::Update()
{
    // True means an OnUpdate handler ran, and its choice of Enabled is left alone.
    if (TAction::Update())
        return true;
    // An application that shows its help itself decides when it can.
    if (!OnExecute)
        SetEnabled(!ApplicationHelpFile().isEmpty());
    return true;
}

bool THelpOnHelp::Execute()
{
    Update();
    if (!Enabled())
        return false;
    // TAction::Execute updates again, so an OnUpdate handler may run twice for one execution.
    if (OnExecute)
        return TAction::Execute();
    const QString file = ApplicationHelpFile();
    // The callback holds its own copy of the path and does not depend on this call's locals.
    OpenOnDesktop(file, [file] {
        ShowMessage(QStringLiteral("Не удалось открыть справку %1: на этом компьютере не нашлось программы для её "
                                   "просмотра или она не запустилась.")
                        .arg(QDir::toNativeSeparators(file)));
    });
    // Reports that opening was requested; a failure reaches the user through the callback instead.
    return true;
}

TCustomActionList::~TCustomActionList()
{
    // An action owned by another component can outlive the list. Its back pointer is cleared so
    // that its destructor does not call RemoveAction on a destroyed list.
    for (TContainedAction *a : std::as_const(FActions))
        a->FActionList = nullptr;
    FActions.clear();
}

TContainedAction *TCustomActionList::Actions(int Index) const
{
    if (Index < 0 || Index >= FActions.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FActions[Index];
}

void TCustomActionList::UpdateActions()
{
    // Walks a copy, since handlers may add, remove or reorder actions.
    for (TContainedAction *a : QList<TContainedAction *>(FActions)) {
        bool handled = false;
        if (OnUpdate)
            TActionEvent::Call(OnUpdate, a, handled);
        // A list handler that sets handled replaces the action's own update.
        if (!handled)
            a->Update();
    }
}

void TCustomActionList::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // An action can sit in this list yet belong to another owner; those are passed over.
    for (TContainedAction *a : std::as_const(FActions))
        if (a->Owner() == Root)
            Proc(a);
}

void TCustomActionList::SetChildOrder(TComponent *Child, int Order)
{
    if (auto *a = dynamic_cast<TContainedAction *>(Child); a && FActions.contains(a))
        a->SetIndex(Order);
}

void TCustomActionList::AddAction(TContainedAction *Action)
{
    FActions << Action;
    Action->FActionList = this;
    // The action may have a different owner, so the list asks to be told of its destruction;
    // Notification then drops the pointer.
    Action->FreeNotification(this);
}

void TCustomActionList::RemoveAction(TContainedAction *Action)
{
    // The back pointer is cleared only if the action really was here, so a call for an action of
    // another list leaves that link intact.
    if (FActions.removeAll(Action))
        Action->FActionList = nullptr;
}

void TCustomActionList::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        if (auto *a = dynamic_cast<TContainedAction *>(AComponent))
            RemoveAction(a);
}

} // namespace vel
