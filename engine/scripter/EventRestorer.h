#pragma once
// TEventRestorer: the hidden component that watches every component whose
// events were bound by method name, so that its generated handlers go with it
// when it is destroyed before it is unbound.
#include "platform/vcl/Component.h"

namespace vel {

class TEventRestorer : public TComponent {
    VEL_CLASS(TEventRestorer, TComponent)

public:
    TEventRestorer();
    ~TEventRestorer() override;

    void Add(TComponent *AComponent);
    void Remove(TComponent *AComponent);
    // Removes AComponent once none of its handlers made by name binding is left.
    void RemoveIfUnbound(TComponent *AComponent);
    bool Contains(const TComponent *AComponent) const;
    // The listed component whose object part is Object, or nullptr.
    TComponent *FindObject(const TObject *Object) const;
    int Count() const { return int(FComponents.size()); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QList<TComponent *> FComponents;  // sorted by address
};

// The process's one restorer, made on first use.
TEventRestorer *EventRestorer();
// Frees it (engine shutdown); the next use makes a new one.
void FreeEventRestorer();

} // namespace vel
