#include "engine/designers/ScriptPropertyEditors.h"
#include "engine/designers/CodeDesigner.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/vcl/Collection.h"
#include <mutex>

namespace vel {

namespace {

TPersistent *ObjectProperty(TPersistent *Instance, const QString &Name)
{
    const TPropInfo *prop = Instance ? GetPropInfo(Instance, Name) : nullptr;
    return prop && prop->PropType->Kind == tkClass ? GetObjectProp(Instance, prop) : nullptr;
}

struct TEditorEntry {
    QString ClassName;
    QString PropName;
    TScriptPropertyEditorFactory Factory;
};

template <class E> TScriptPropertyEditorFactory FactoryOf()
{
    return [](TPersistent *Instance, const QString &PropName) -> TScriptStringProperty * {
        return new E(Instance, PropName);
    };
}

struct TEditorTable {
    std::mutex Lock;
    QList<TEditorEntry> Entries;
};

TEditorTable &Editors()
{
    static TEditorTable *table = [] {
        auto *t = new TEditorTable;
        t->Entries = {
            {QStringLiteral("TCustomScriptDesigner"), QStringLiteral("Language"), FactoryOf<TDCScripterLanguageEdit>()},
            {QStringLiteral("TDCScripter"), QStringLiteral("Language"), FactoryOf<TDCScripterLanguageEdit>()},
            {QStringLiteral("TEventItem"), QStringLiteral("Event"), FactoryOf<TEventItemEventProperty>()},
            {QStringLiteral("TEventItem"), QStringLiteral("ScriptMethod"), FactoryOf<TEventItemMethodProperty>()},
            {QStringLiteral("TDCScriptAction"), QStringLiteral("ExecuteMethod"), FactoryOf<TScriptActionMethodProperty>()},
            {QStringLiteral("TDCScriptAction"), QStringLiteral("UpdateMethod"), FactoryOf<TScriptActionMethodProperty>()},
        };
        return t;
    }();
    return *table;
}

} // namespace

void RegisterScriptPropertyEditor(const QString &ClassName, const QString &PropName,
                                  TScriptPropertyEditorFactory Factory)
{
    std::lock_guard lock(Editors().Lock);
    Editors().Entries.prepend({ClassName, PropName, std::move(Factory)});
}

std::unique_ptr<TScriptStringProperty> CreateScriptPropertyEditor(TPersistent *Instance, const QString &PropName)
{
    if (!Instance)
        return nullptr;
    TScriptPropertyEditorFactory factory;
    {
        std::lock_guard lock(Editors().Lock);
        for (TClass c = ClassOf(Instance); c && !factory; c = c->ClassParent())
            for (const TEditorEntry &e : Editors().Entries)
                if (SameText(e.ClassName, c->ClassName()) && SameText(e.PropName, PropName)) {
                    factory = e.Factory;
                    break;
                }
    }
    return std::unique_ptr<TScriptStringProperty>(factory ? factory(Instance, PropName) : nullptr);
}

QStringList TScriptStringProperty::Values()
{
    QStringList values;
    GetValues([&values](const QString &v) { values << v; });
    if (GetAttributes() & paSortList)
        values.sort(Qt::CaseInsensitive);
    return values;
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
        designer->GetMethods(nullptr, names);
    } catch (...) {
        designer->Free();
        throw;
    }
    designer->Free();
    return names.ToStringList();
}

} // namespace vel
