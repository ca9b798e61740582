// The script component's event bindings: its event items, and the foreign
// controls of its module that forward their events by name.
#include "engine/scripter/DCOleControl.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventItems.h"

namespace vel {

namespace {

// Ties a script's handlers to component events and unties them again. Hooking goes through the
// event items first and then gives the foreign controls of the module a dispatcher that calls this
// scripter; unhooking goes through the same two groups. An empty From matches every foreign
// control, while a set one limits the change to controls that still hold it. CreateEvent,
// RenameEvent and EventDeleted edit FEvents, the list both walks share.
void SetOleDispatchers(TComponent *Module, const TEventDispatcher &From, const TEventDispatcher &To)
{
    if (!Module)
        return;
    for (TComponent *c : Module->ComponentList())
        if (auto *ole = dynamic_cast<TCustomDCOleControl *>(c))
            if (!From || ole->EventDispatcher() == From)
                ole->SetEventDispatcher(To);
}

} // namespace

void TDCScripter::HookEvents()
{
    // Nothing is bound while the component is still being read, so a call made then has to be
    // repeated after loading.
    if (ComponentState().Contains(csLoading))
        return;
    for (int i = 0; i < FEvents->Count(); ++i)
        FEvents->GetItem(i)->Hook();
    SetOleDispatchers(GetModule(), TEventDispatcher(), ScripterDispatcher(this));
}

void TDCScripter::UnHookEvents()
{
    for (int i = 0; i < FEvents->Count(); ++i)
        FEvents->GetItem(i)->UnHook();
    // Only controls that call this scripter: another one may have bound them since.
    SetOleDispatchers(GetModule(), ScripterDispatcher(this), TEventDispatcher());
}

void TDCScripter::SetEvents(TEventItems *Value)
{
    // Null empties the list. The list's own pointer is left alone, so assigning the property to
    // itself changes nothing.
    if (!Value)
        FEvents->Clear();
    else if (Value != FEvents)
        FEvents->Assign(Value);
}

void TDCScripter::CreateEvent(TComponent *Component, const QString &EventName, const QString &ProcName,
                              bool CallExisting)
{
    if (!Component)
        return;
    // One item per component, event and procedure, compared without case. CallExisting is not
    // compared: asking again with another value keeps the first item as it was.
    for (int i = 0; i < FEvents->Count(); ++i) {
        const TEventItem *item = FEvents->GetItem(i);
        if (item->Component() == Component && SameText(item->Event(), EventName) &&
            SameText(item->ScriptMethod(), ProcName))
            return;
    }
    TEventItem *item = FEvents->AddItem();
    item->SetCallExisting(CallExisting);
    item->SetComponent(Component);
    // Names are stored in upper case; the searches here use SameText, so callers may spell them as
    // they like.
    item->SetEvent(EventName.toUpper());
    item->SetScriptMethod(ProcName.toUpper());
}

void TDCScripter::RenameEvent(const QString &OldName, const QString &NewName)
{
    // Runs from the end, so that an item deleted on the way shifts only items already visited.
    for (int i = FEvents->Count() - 1; i >= 0; --i) {
        TEventItem *item = FEvents->GetItem(i);
        if (!SameText(item->ScriptMethod(), OldName))
            continue;
        // An empty new name means the procedure is gone, and its items go with it.
        if (NewName.isEmpty())
            delete item;
        else
            item->SetScriptMethod(NewName);
    }
}

// Items whose event the designer has just cleared (the property exists and is empty).
void TDCScripter::EventDeleted(const QString &)
{
    // The argument is not used: all items are tested against the current state of their
    // components.
    for (int i = FEvents->Count() - 1; i >= 0; --i) {
        TEventItem *item = FEvents->GetItem(i);
        TComponent *component = item->Component();
        if (!component)
            continue;
        // An item whose event is not a property of the component is kept, since there is no value
        // to judge by.
        const TPropInfo *p = GetPropInfo(component, item->Event());
        if (p && p->Kind() == tkMethod && p->GetMethod && !GetMethodProp(component, p).Code)
            delete item;
    }
}

} // namespace vel
