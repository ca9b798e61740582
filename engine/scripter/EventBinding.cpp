// Binding a module's events (and its components') to a runner's procedures, and undoing it.
#include "engine/scripter/EventBinding.h"
#include "engine/scripter/DCOleControl.h"
#include "engine/scripter/EventRestorer.h"
#include <QHash>

namespace vel {

// Method names read from a form stream stay resolvable as handler names
// (the reader keeps them), so the filer needs no scope of its own here.
void BindModuleToRunner(TComponent *Target, const QString &, TScriptRunner *Runner, bool HookAll)
{
    if (!HookAll || !Target || !Runner)
        return;
    const TEventDispatcher dispatcher = RunnerDispatcher(Runner);
    ForEachOwnedComponent(Target, [&](TComponent *c) {
        if (auto *ole = dynamic_cast<TCustomDCOleControl *>(c)) {
            ole->SetEventDispatcher(dispatcher);
            return;
        }
        AssignEventHandlers(c, dispatcher, true);
        EventRestorer()->Add(c);
    });
}

void UnbindModuleFromRunner(TComponent *Module, TScriptRunner *Runner)
{
    if (!Runner)
        return;
    const TEventDispatcher dispatcher = RunnerDispatcher(Runner);
    QHash<const TObject *, TComponent *> tree;
    ForEachOwnedComponent(Module, [&](TComponent *c) {
        if (auto *ole = dynamic_cast<TCustomDCOleControl *>(c)) {
            if (ole->EventDispatcher() == dispatcher)
                ole->SetEventDispatcher(TEventDispatcher());
            return;
        }
        tree.insert(c, c);
    });
    // Every handler of this runner goes, also one under an event item's handler
    // or on a bound component the module no longer owns: none may call a freed
    // runner. Components known neither way may be gone and are not read.
    TEventRestorer *restorer = EventRestorer();
    QList<TComponent *> touched = tree.values();
    for (const TEventHandlerPtr &h : NameBoundHandlersOf(dispatcher)) {
        TComponent *c = tree.value(h->Instance(), nullptr);
        if (!c)
            c = restorer->FindObject(h->Instance());
        if (!c)
            continue;
        RemoveEventHandler(h);
        touched.append(c);
    }
    for (TComponent *c : touched)
        restorer->RemoveIfUnbound(c);
}

} // namespace vel
