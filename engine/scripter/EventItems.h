#pragma once
// TEventItems / TEventItem: a script component's stored event bindings, one
// (component, event, script procedure) each. An item installs its handler as
// soon as all three are set and its scripter is neither loading nor designed.
#include "engine/scripter/EventLinks.h"
#include "platform/vcl/Collection.h"

namespace vel {

class TDCScripter;

class TEventItem : public TCollectionItem {
    VEL_CLASS(TEventItem, TCollectionItem)

public:
    explicit TEventItem(TCollection *Collection);
    ~TEventItem() override;
    void Assign(TPersistent *Source) override;

    bool CallExisting() const { return FCallExisting; }
    void SetCallExisting(bool Value) { FCallExisting = Value; }
    TComponent *Component() const { return FComponent; }
    void SetComponent(TComponent *Value);
    QString Event() const { return FEvent; }
    void SetEvent(const QString &Value);
    QString ScriptMethod() const { return FScriptMethod; }
    void SetScriptMethod(const QString &Value);

    bool Hooked() const { return FHooked; }
    void Hook();
    void UnHook();
    TDCScripter *GetScripter() const;
    QString DisplayName() const override;

private:
    class TNotifier;
    friend class TNotifier;
    void ComponentDestroyed(TComponent *AComponent);
    void Watch(TComponent *Value);
    // A changed event or procedure name: the handler is made again.
    void Rebind(QString &Field, const QString &Value);

    bool FCallExisting = true;
    // Guarded: a component that is not watched may be gone when the item unhooks.
    QPointer<TComponent> FComponent;
    QString FEvent;
    QString FScriptMethod;
    bool FHooked = false;
    TEventHandlerPtr FHandler;
    TNotifier *FNotifier = nullptr;
};

class TEventItems : public TOwnedCollection {
    VEL_CLASS(TEventItems, TOwnedCollection)

public:
    explicit TEventItems(TDCScripter *AScripter);
    TEventItem *GetItem(int Index) const { return static_cast<TEventItem *>(Items(Index)); }
    TEventItem *AddItem() { return static_cast<TEventItem *>(Add()); }
    TDCScripter *Scripter() const { return FScripter; }

private:
    TDCScripter *FScripter;
};

} // namespace vel
