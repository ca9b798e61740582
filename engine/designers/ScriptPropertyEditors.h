#pragma once
// Property editors of the script component and the script designers: the
// lists an object inspector offers for a script's language, for the script
// routine an event item or script action names, and for the event an event
// item binds.
#include "platform/designer/DesignRegistry.h"
#include <QStringList>
#include <functional>
#include <memory>

namespace vel {

class TDCScripter;
class TComponent;

// A string property of one edited object.
using TScriptStringProperty = TPropertyEditor;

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

// The script editor registered for a property of Instance's class (or an
// ancestor's): "Language" of script designers and script components, "Event" and
// "ScriptMethod" of event items, "ExecuteMethod" and "UpdateMethod" of script
// actions (the engine's design-time registration is made on first use).
std::unique_ptr<TScriptStringProperty> CreateScriptPropertyEditor(TPersistent *Instance, const QString &PropName);

// The routine names of a script, listed by the code designer of its language.
QStringList GetScriptRoutineNames(TDCScripter *Scripter);

} // namespace vel
