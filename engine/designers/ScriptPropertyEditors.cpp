// Property editors for a script's language, the script routine of an event item or action, and the
// event of an event item.
#include "engine/designers/ScriptPropertyEditors.h"
#include "engine/designers/CodeDesigner.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/DesignRegistrations.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/vcl/Collection.h"

namespace vel {

namespace {

// Supplies the choice lists an object inspector shows for script properties. Each editor walks
// from the edited object to the scripter or component it depends on, and an object of another type
// on the way gives none. Routine names come from GetScriptRoutineNames, which sets up a temporary
// code designer for the script's language, lets it scan the script and frees it again.
TPersistent *ObjectProperty(TPersistent *Instance, const QString &Name)
{
    const TPropInfo *prop = Instance ? GetPropInfo(Instance, Name) : nullptr;
    return prop && prop->PropType->Kind == tkClass ? GetObjectProp(Instance, prop) : nullptr;
}

} // namespace

std::unique_ptr<TScriptStringProperty> CreateScriptPropertyEditor(TPersistent *Instance, const QString &PropName)
{
    // The editors must be registered before one is looked up.
    Dcscriptreg::Register();
    return CreatePropertyEditor(Instance, PropName);
}

quint8 TDCScripterLanguageEdit::GetAttributes() const
{
    return TScriptStringProperty::GetAttributes() | paValueList | paSortList;
}

void TDCScripterLanguageEdit::GetValues(const TGetStrProc &Proc)
{
    for (TScriptRunClass runner : RegisteredScriptRunners())
        Proc(ScriptRunnerAttribute(runner, SRunnerDescription));
}

quint8 TScriptMethodProperty::GetAttributes() const { return TScriptStringProperty::GetAttributes() | paValueList; }

void TScriptMethodProperty::GetValues(const TGetStrProc &Proc)
{
    for (const QString &name : GetScriptRoutineNames(GetScripter()))
        Proc(name);
}

TDCScripter *TEventItemMethodProperty::GetScripter()
{
    // The path is item, then collection, then the collection's owner; only an item held by a
    // scripter's own collection gives a result.
    auto *item = dynamic_cast<TCollectionItem *>(Instance());
    auto *collection = item ? dynamic_cast<TOwnedCollection *>(item->Collection()) : nullptr;
    return collection ? dynamic_cast<TDCScripter *>(collection->GetOwner()) : nullptr;
}

TDCScripter *TScriptActionMethodProperty::GetScripter()
{
    return dynamic_cast<TDCScripter *>(ObjectProperty(Instance(), QStringLiteral("Scripter")));
}

quint8 TEventItemEventProperty::GetAttributes() const
{
    return TScriptStringProperty::GetAttributes() | paValueList | paSortList;
}

void TEventItemEventProperty::GetValues(const TGetStrProc &Proc)
{
    TPersistent *component = ObjectProperty(Instance(), QStringLiteral("Component"));
    // An item not yet bound to a component offers no events.
    if (!component)
        return;
    for (const TPropInfo *prop : ClassOf(component)->Properties())
        if (prop->PropType->Kind == tkMethod)
            Proc(prop->Name);
}

QStringList GetScriptRoutineNames(TDCScripter *Scripter)
{
    const TClass cls = ScripterCodeDesignerClass(Scripter);
    if (!cls)
        return {};
    // Made without an owner, so every path below has to free it.
    TComponent *made = cls->CreateComponent(nullptr);
    auto *designer = dynamic_cast<TCodeDesigner *>(made);
    if (!designer) {
        made->Free();
        return {};
    }
    TStringList names;
    try {
        designer->SetModuleOwner(Scripter->Module());
        designer->SetStrings(Scripter->Script());
        // In TStringsCodeDesigner a null event type switches off the declaration filter, so
        // routines are listed whatever their parameters.
        designer->GetMethods(nullptr, names);
    } catch (...) {
        // GetMethods runs a tokenizer that may throw; the designer is freed before the exception
        // goes on.
        designer->Free();
        throw;
    }
    designer->Free();
    return names.ToStringList();
}

} // namespace vel
