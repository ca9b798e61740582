// TEventRestorer: the hidden watcher that takes generated handlers away with a component destroyed
// before it is unbound.
#include "engine/scripter/EventRestorer.h"
#include "engine/scripter/EventLinks.h"
#include <algorithm>

namespace vel {

// Keeps an address-sorted list of components and asks each for a free notification, so that
// destroying a listed one reaches Notification, which drops the entry and its generated handlers.
// Add and Remove change the list and the request together. The one instance is made on first use
// and released through its own Free.
VEL_PUBLISHED(TEventRestorer) {}

namespace {

std::unique_ptr<TEventRestorer, void (*)(TEventRestorer *)> &Instance()
{
    static std::unique_ptr<TEventRestorer, void (*)(TEventRestorer *)> restorer(nullptr, [](TEventRestorer *r) {
        r->Free();
    });
    return restorer;
}

} // namespace

TEventRestorer *EventRestorer()
{
    auto &r = Instance();
    if (!r)
        r.reset(new TEventRestorer);
    return r.get();
}

void FreeEventRestorer()
{
    Instance().reset();
}

TEventRestorer::TEventRestorer() : TComponent(nullptr) {}

TEventRestorer::~TEventRestorer()
{
    // The list is emptied before the loop, so a Notification or Remove arriving meanwhile finds
    // nothing listed.
    for (TComponent *c : std::exchange(FComponents, {}))
        c->RemoveFreeNotification(this);
}

bool TEventRestorer::Contains(const TComponent *AComponent) const
{
    return std::binary_search(FComponents.begin(), FComponents.end(), AComponent);
}

TComponent *TEventRestorer::FindObject(const TObject *Object) const
{
    // Compares as TObject pointers, whose addresses need not follow the list's order, hence a scan
    // and no binary search.
    for (TComponent *c : FComponents)
        if (static_cast<const TObject *>(c) == Object)
            return c;
    return nullptr;
}

void TEventRestorer::Add(TComponent *AComponent)
{
    if (!AComponent)
        return;
    // Gives the place that keeps the order Contains relies on; a component already there is not
    // added twice.
    auto at = std::lower_bound(FComponents.begin(), FComponents.end(), AComponent);
    if (at != FComponents.end() && *at == AComponent)
        return;
    FComponents.insert(at, AComponent);
    AComponent->FreeNotification(this);
}

void TEventRestorer::Remove(TComponent *AComponent)
{
    auto at = std::lower_bound(FComponents.begin(), FComponents.end(), AComponent);
    if (at == FComponents.end() || *at != AComponent)
        return;
    FComponents.erase(at);
    AComponent->RemoveFreeNotification(this);
}

void TEventRestorer::RemoveIfUnbound(TComponent *AComponent)
{
    // A component with one name-bound handler left stays watched; at zero it is dropped.
    if (Contains(AComponent) && NameBoundHandlerCount(AComponent) == 0)
        Remove(AComponent);
}

void TEventRestorer::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    auto at = std::lower_bound(FComponents.begin(), FComponents.end(), AComponent);
    if (at == FComponents.end() || *at != AComponent)
        return;
    FComponents.erase(at);
    // Told from its destructor: the component can no longer be read, so its
    // handlers are dropped without restoring its properties.
    FreeEventCodesOf(AComponent);
}

} // namespace vel
