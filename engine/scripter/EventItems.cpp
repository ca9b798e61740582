// TEventItems / TEventItem: a script component's stored (component, event, procedure) bindings,
// installed once complete.
#include "engine/scripter/EventItems.h"
#include "engine/scripter/DCScripter.h"
#include "platform/vcl/ComponentReference.h"

namespace vel {

// Keeps a script procedure attached to a component's event for as long as the item's component,
// event name and procedure name are all set. Each setter that changes one of the three takes the
// old handler out, stores the value and tries Hook again, so the order in which they are set does
// not matter. The installed handler calls the scripter that owns the collection, found through
// GetScripter. A notifier component owned by the item reports the destruction of a watched
// component, which ends in the same SetComponent path with null.
VEL_PUBLISHED(TEventItem)
{
    p.Property("CallExisting", &TEventItem::CallExisting, &TEventItem::SetCallExisting);
    p.Property("Component", &TEventItem::Component, &TEventItem::SetComponent);
    p.Property("Event", &TEventItem::Event, &TEventItem::SetEvent);
    p.Property("ScriptMethod", &TEventItem::ScriptMethod, &TEventItem::SetScriptMethod);
}

VEL_PUBLISHED(TEventItems) {}

// Watches the item's component for destruction.
class TEventItem::TNotifier : public TComponent {
public:
    explicit TNotifier(TEventItem *Item) : TComponent(nullptr), FItem(Item) {}
    void SetWatched(TComponent *Value) { SetComponentReference(this, FWatched, Value); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent && AComponent == FWatched) {
            // Cleared before the item is told: ComponentDestroyed comes back through Watch into
            // SetWatched, which must not find the dying component here.
            FWatched = nullptr;
            FItem->ComponentDestroyed(AComponent);
        }
    }

private:
    TEventItem *FItem;
    TComponent *FWatched = nullptr;
};

TEventItem::TEventItem(TCollection *Collection) : TCollectionItem(Collection), FNotifier(new TNotifier(this)) {}

TEventItem::~TEventItem()
{
    // The notifier goes first, so no notification can reach an item that is half destroyed.
    FNotifier->Free();
    FNotifier = nullptr;
    UnHook();
}

void TEventItem::Assign(TPersistent *Source)
{
    auto *source = dynamic_cast<TEventItem *>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    // Set before the three binding values: this setter only stores the flag, and Hook reads it
    // when a later setter completes the item.
    SetCallExisting(source->CallExisting());
    SetComponent(source->Component());
    SetEvent(source->Event());
    SetScriptMethod(source->ScriptMethod());
}

TDCScripter *TEventItem::GetScripter() const
{
    auto *items = dynamic_cast<TEventItems *>(Collection());
    return items ? items->Scripter() : nullptr;
}

QString TEventItem::DisplayName() const
{
    if (!FComponent)
        return FEvent;
    return FComponent->Name() + QLatin1Char('.') + FEvent;
}

void TEventItem::Hook()
{
    if (FHooked)
        return;
    TDCScripter *scripter = GetScripter();
    if (!scripter || scripter->DesignCount() > 0)
        return;
    const TComponentState state = scripter->ComponentState();
    if (state.Contains(csLoading) || state.Contains(csDesigning))
        return;
    if (!FComponent || FEvent.isEmpty() || FScriptMethod.isEmpty())
        return;
    // The creation event is fired by the scripter itself after loading; calling
    // the form's own handler too would run it twice.
    const bool chain = FCallExisting && !SameText(FEvent, QStringLiteral("OnCreate"));
    // The procedure name is passed explicitly, so a handler is made even when the event property
    // is still empty.
    FHandler = CreateEventHandler(FComponent, FEvent, ScripterDispatcher(scripter), chain, FScriptMethod);
    if (FHandler)
        FHandler->SetItemInstalled(true);
    // An event that cannot be bound leaves the item unhooked, and a later Hook tries again.
    FHooked = FHandler != nullptr;
}

void TEventItem::UnHook()
{
    if (!FHooked)
        return;
    FHooked = false;
    // The local reference keeps the handler alive while the registry and the property let go of
    // theirs.
    const TEventHandlerPtr handler = std::exchange(FHandler, nullptr);
    // Its own handler is taken out, wherever it sits in the property's chain;
    // a component that is gone is not read.
    if (FComponent)
        RemoveEventHandler(handler);
    else if (handler)
        FreeEventCode(handler.get());
}

void TEventItem::Rebind(QString &Field, const QString &Value)
{
    if (Value == Field)
        return;
    UnHook();
    Field = Value;
    Hook();
}

void TEventItem::SetEvent(const QString &Value)
{
    Rebind(FEvent, Value);
}

void TEventItem::SetScriptMethod(const QString &Value)
{
    Rebind(FScriptMethod, Value);
}

void TEventItem::Watch(TComponent *Value)
{
    // Grid data controllers, scheduler navigators and owned components are
    // not watched: their owner's notifications reach the form anyway.
    const bool watch = Value && !Value->Owner() &&
                       !SameText(Value->ClassName(), QStringLiteral("Tcxgriddbdatacontroller")) &&
                       !SameText(Value->ClassName(), QStringLiteral("TcxSchedulerDateNavigator"));
    // Null also ends the watch on the previous component.
    FNotifier->SetWatched(watch ? Value : nullptr);
}

void TEventItem::SetComponent(TComponent *Value)
{
    if (Value == FComponent.data())
        return;
    UnHook();
    FComponent = Value;
    Watch(Value);
    Hook();
}

void TEventItem::ComponentDestroyed(TComponent *AComponent)
{
    if (AComponent == FComponent.data())
        SetComponent(nullptr);
}

// Naming TEventItem as the item class is what lets GetItem and AddItem cast without a check.
TEventItems::TEventItems(TDCScripter *AScripter)
    : TOwnedCollection(AScripter, TEventItem::StaticClass()), FScripter(AScripter)
{
}

} // namespace vel
