// TDCScriptAction: an action whose execute and update run script procedures, and its class
// registration.
#include "engine/scripter/DCScriptAction.h"
#include "engine/registry/VarConv.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"

namespace vel {

// Publishes an action's usual properties plus a scripter and two procedure names, and routes
// execution and updating to that scripter. When a procedure name and a scripter are both set, the
// action calls the script with itself as the argument; otherwise it behaves as an ordinary
// TCustomAction. The scripter is a reference, not owned, and is dropped when its removal is
// notified.
VEL_PUBLISHED(TDCScriptAction)
{
    p.Property("Caption", &TDCScriptAction::Caption, &TDCScriptAction::SetCaption);
    p.Property("Checked", &TDCScriptAction::Checked, &TDCScriptAction::SetChecked).Default(false);
    p.Property("Enabled", &TDCScriptAction::Enabled, &TDCScriptAction::SetEnabled).Default(true);
    p.Property("HelpContext", &TDCScriptAction::HelpContext, &TDCScriptAction::SetHelpContext).Default(0);
    p.Property("Hint", &TDCScriptAction::Hint, &TDCScriptAction::SetHint);
    p.Property("ImageIndex", &TDCScriptAction::ImageIndex, &TDCScriptAction::SetImageIndex).Default(-1);
    p.Property("ShortCut", &TDCScriptAction::ShortCut, &TDCScriptAction::SetShortCut).Default(0);
    p.Property("Visible", &TDCScriptAction::Visible, &TDCScriptAction::SetVisible).Default(true);
    p.Property("Scripter", &TDCScriptAction::Scripter, &TDCScriptAction::SetScripter);
    p.Property("ExecuteMethod", &TDCScriptAction::ExecuteMethod, &TDCScriptAction::SetExecuteMethod);
    p.Property("UpdateMethod", &TDCScriptAction::UpdateMethod, &TDCScriptAction::SetUpdateMethod);
}

void TDCScriptAction::SetScripter(TDCScripter *Value)
{
    SetComponentReference(this, FScripter, Value);
}

void TDCScriptAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TCustomAction::Notification(AComponent, Operation);
    // Once the pointer is cleared MethodAssigned answers false, so a later Execute or Update takes
    // the inherited path and does not touch a freed scripter.
    if (Operation == opRemove && AComponent == FScripter)
        FScripter = nullptr;
}

bool TDCScriptAction::MethodAssigned(const QString &Name) const
{
    return FScripter && !Name.isEmpty();
}

bool TDCScriptAction::Execute()
{
    // A procedure name without a scripter counts as unassigned too.
    if (!MethodAssigned(FExecuteMethod))
        return TCustomAction::Execute();
    FScripter->DispatchMethod(FExecuteMethod, {VarFromObject(this)});
    return true;
}

bool TDCScriptAction::Update()
{
    // With just an execute procedure set, this returns true without running any script: the action
    // counts as handled and the inherited update is skipped.
    if (!MethodAssigned(FUpdateMethod) && !MethodAssigned(FExecuteMethod))
        return TCustomAction::Update();
    if (MethodAssigned(FUpdateMethod))
        FScripter->DispatchMethod(FUpdateMethod, {VarFromObject(this)});
    return true;
}

void RegisterScriptActionClasses()
{
    RegisterClasses<TDCScriptAction>();
}

} // namespace vel
