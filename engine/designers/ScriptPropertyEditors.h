#pragma once
// Property editors of the script component and the script designers: the
// lists an object inspector offers for a script's language, for the script
// routine an event item or script action names, and for the event an event
// item binds.
#include "platform/vcl/TypInfo.h"
#include <QStringList>
#include <functional>
#include <memory>

namespace vel {

class TDCScripter;
class TComponent;

enum TPropertyAttributeFlag : quint8 { paValueList = 1, paSortList = 2, paMultiSelect = 4 };

using TGetStrProc = std::function<void(const QString &Value)>;

// A string property of one edited object.
class TScriptStringProperty {
public:
    TScriptStringProperty(TPersistent *Instance, const QString &PropName) : FInstance(Instance), FPropName(PropName) {}
    virtual ~TScriptStringProperty() = default;
    virtual quint8 GetAttributes() const { return paMultiSelect; }
    virtual void GetValues(const TGetStrProc &Proc) {}
    QStringList Values();
    TPersistent *Instance() const { return FInstance; }
    const QString &PropName() const { return FPropName; }

private:
    TPersistent *FInstance;
    QString FPropName;
};

// "Language": the description of every registered runner, in registry order.
class TDCScripterLanguageEdit : public TScriptStringProperty {
public:
    using TScriptStringProperty::TScriptStringProperty;
    quint8 GetAttributes() const override;
    void GetValues(const TGetStrProc &Proc) override;
};

// The routine names of the edited object's script.
class TScriptMethodProperty : public TScriptStringProperty {
public:
    using TScriptStringProperty::TScriptStringProperty;
    quint8 GetAttributes() const override;
    void GetValues(const TGetStrProc &Proc) override;
    virtual TDCScripter *GetScripter() { return nullptr; }
};

// The script component that owns the edited event item's collection.
class TEventItemMethodProperty : public TScriptMethodProperty {
public:
    using TScriptMethodProperty::TScriptMethodProperty;
    TDCScripter *GetScripter() override;
};

// The script component of the edited script action (its "Scripter" property).
class TScriptActionMethodProperty : public TScriptMethodProperty {
public:
    using TScriptMethodProperty::TScriptMethodProperty;
    TDCScripter *GetScripter() override;
};

// The event properties of the edited event item's component (its "Component" property).
class TEventItemEventProperty : public TScriptStringProperty {
public:
    using TScriptStringProperty::TScriptStringProperty;
    quint8 GetAttributes() const override;
    void GetValues(const TGetStrProc &Proc) override;
};

// The editor registered for a property of Instance's class (or of an ancestor
// class of the same name), none when there is none. The engine's own editors
// are there from the start: "Language" of script designers and script
// components, "Event" and "ScriptMethod" of event items, "ExecuteMethod" and
// "UpdateMethod" of script actions.
using TScriptPropertyEditorFactory = std::function<TScriptStringProperty *(TPersistent *Instance, const QString &PropName)>;
void RegisterScriptPropertyEditor(const QString &ClassName, const QString &PropName,
                                  TScriptPropertyEditorFactory Factory);
std::unique_ptr<TScriptStringProperty> CreateScriptPropertyEditor(TPersistent *Instance, const QString &PropName);

// The routine names of a script, listed by the code designer of its language.
QStringList GetScriptRoutineNames(TDCScripter *Scripter);

} // namespace vel
