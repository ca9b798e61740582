// TKRItemAction: an action that runs a project item by its path, and its design-time editor of
// ItemName.
#include "project/dialogs/KRStdActns.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/forms/KRFrm.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"

namespace vel {

// Turns a stored item path into a live project item and runs it when the action fires. FindTarget
// searches the project that ActionProject picks and keeps just the item's handle, which Target
// converts back to a pointer at each use. The action methods try the known handle first and search
// again when it yields nothing. The remaining code registers the action and the dialog that edits
// its path.
VEL_PUBLISHED(TKRItemAction)
{
    p.Property("ItemName", &TKRItemAction::ItemName, &TKRItemAction::SetItemName);
    p.Property("CreateNew", &TKRItemAction::CreateNew, &TKRItemAction::SetCreateNew).Default(false);
}

namespace {

// The function-local list is built on the first call, so it exists however early another file asks
// for it.
QList<TRegisteredAction> &Actions()
{
    static QList<TRegisteredAction> list;
    return list;
}

QList<TRegisteredPropertyEditor> &Editors()
{
    static QList<TRegisteredPropertyEditor> list;
    return list;
}

} // namespace

TProjectItem *ActionProject(const TComponent *Action)
{
    // The walk starts at the action and climbs its owners. A form whose FormItem is not a project
    // item is passed over and the search goes on outwards.
    for (const TComponent *owner = Action; owner; owner = owner->Owner())
        if (auto *form = dynamic_cast<const TKRForm *>(owner))
            if (auto *item = dynamic_cast<TProjectItem *>(form->FormItem))
                return item->GetRoot();
    return Projects && !Projects->isEmpty() ? Projects->first() : nullptr;
}

TProjectItem *TKRItemAction::Target() const
{
    return FTarget ? TProjectItem::FromHandle(FTarget) : nullptr;
}

TProjectItem *TKRItemAction::FindTarget()
{
    // Cleared first, so a failed search leaves no handle from an earlier name.
    FTarget = 0;
    TProjectItem *project = ActionProject(this);
    if (!project || FItemName.isEmpty())
        return nullptr;
    TProjectItem *item = project->GetItem(FItemName, false);
    FTarget = item ? item->Handle() : 0;
    return item;
}

void TKRItemAction::SetItemName(const QString &Value)
{
    if (Value == FItemName)
        return;
    // Stored before the search, because FindTarget reads FItemName. A name that finds nothing
    // stays stored, and later updates try it again.
    FItemName = Value;
    TProjectItem *item = FindTarget();
    if (item && Caption().isEmpty())
        SetCaption(item->Caption());
}

bool TKRItemAction::HandlesTarget(TObject *)
{
    return Target() || FindTarget();
}

void TKRItemAction::UpdateTarget(TObject *)
{
    SetEnabled(Target() || FindTarget());
}

void TKRItemAction::ExecuteTarget(TObject *)
{
    TProjectItem *item = Target() ? Target() : FindTarget();
    if (!item)
        return;
    // The new instance replaces the local pointer alone. FTarget still names the original, so the
    // next run creates from that item again.
    if (FCreateNew)
        item = item->CreateNew();
    if (item)
        item->Run();
}

bool TKRItemAction::Execute()
{
    // Without a target the inherited action gets its turn, and its result is returned.
    if (!HandlesTarget(nullptr))
        return TCustomAction::Execute();
    ExecuteTarget(nullptr);
    return true;
}

bool TKRItemAction::Update()
{
    UpdateTarget(nullptr);
    return true;
}

bool TItemNamePropertyEditor::Edit(TKRItemAction *Action)
{
    TProjectItem *project = ActionProject(Action);
    if (!project)
        return false;
    if (!ProjectDialogForm)
        ProjectDialogForm = new TProjectDialogForm(nullptr);
    TProjectItem *start = Action->Target() ? Action->Target() : project;
    if (ProjectDialogForm->BrowseProject(start) != mrOk || !ProjectDialogForm->GetSelectedItem())
        return false;
    Action->SetItemName(ProjectDialogForm->GetSelectedItem()->GetPath());
    return true;
}

const QList<TRegisteredAction> &RegisteredActions()
{
    return Actions();
}

const QList<TRegisteredPropertyEditor> &RegisteredPropertyEditors()
{
    return Editors();
}

void Register()
{
    RegisterClasses({TKRItemAction::StaticClass()});
    // A repeated call stops here, so neither list gets a second entry for the class.
    for (const TRegisteredAction &a : Actions())
        if (a.ActionClass == TKRItemAction::StaticClass())
            return;
    Actions() << TRegisteredAction{QStringLiteral("KR Project Actions"), TKRItemAction::StaticClass()};
    Editors() << TRegisteredPropertyEditor{TKRItemAction::StaticClass(), QStringLiteral("ItemName"),
                                           TItemNamePropertyEditor::Attributes(), &TItemNamePropertyEditor::Edit};
}

} // namespace vel
