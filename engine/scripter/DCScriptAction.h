#pragma once
// TDCScriptAction: an action whose execution and update call procedures of a
// script component, with the action itself as the only argument.
#include "engine/scripter/DCScripter.h"
#include "platform/forms/ActnList.h"

namespace vel {

class TDCScriptAction : public TCustomAction {
    VEL_CLASS(TDCScriptAction, TCustomAction)
public:
    explicit TDCScriptAction(TComponent *AOwner) : TCustomAction(AOwner) {}

    TDCScripter *Scripter() const { return FScripter; }
    void SetScripter(TDCScripter *Value);
    QString ExecuteMethod() const { return FExecuteMethod; }
    void SetExecuteMethod(const QString &Value) { FExecuteMethod = Value; }
    QString UpdateMethod() const { return FUpdateMethod; }
    void SetUpdateMethod(const QString &Value) { FUpdateMethod = Value; }

    // A scripter is set and Name is not empty.
    bool MethodAssigned(const QString &Name) const;
    bool Execute() override;
    bool Update() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TDCScripter *FScripter = nullptr;
    QString FExecuteMethod;
    QString FUpdateMethod;
};

void RegisterScriptActionClasses();

} // namespace vel
