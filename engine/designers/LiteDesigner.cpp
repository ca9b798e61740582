// TCustomLiteDesigner: the small form designer holding the designed component, its scripter and
// code designer, written and read through component streams.
#include "engine/designers/LiteDesigner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/vcl/ComponentReference.h"
#include "platform/vcl/Filer.h"
#include <memory>

namespace vel {

// Holds one designed component and, while active, a form designer surface over it plus the windows
// an installed factory makes. Handler edits arrive through hooks and go to the code designer, if
// it has text, and to the scripter, then are reported through OnChange. The windows are built on
// the surface, so each teardown drops FWindows before FSurface. Component, code designer and
// scripter are plain pointers that Notification clears when their removal is reported.
// CreateFromStream reads a component and makes it the designed one; SaveToStream writes it back.
VEL_PUBLISHED(TCustomLiteDesigner)
{
    // Each Default here repeats the initial value of its field in the class, so the two have to be
    // changed together.
    p.Property("Active", &TCustomLiteDesigner::Active, &TCustomLiteDesigner::SetActive).Default(false);
    p.Property("UseGlobalOptions", &TCustomLiteDesigner::UseGlobalOptions, &TCustomLiteDesigner::SetUseGlobalOptions)
        .Default(false);
    p.Property("UseAncestor", &TCustomLiteDesigner::UseAncestor, &TCustomLiteDesigner::SetUseAncestor).Default(false);
    p.Property("ShowPalette", &TCustomLiteDesigner::ShowPalette, &TCustomLiteDesigner::SetShowPalette).Default(true);
    p.Property("ShowInspector", &TCustomLiteDesigner::ShowInspector, &TCustomLiteDesigner::SetShowInspector)
        .Default(true);
    p.Property("ShowAlignPalette", &TCustomLiteDesigner::ShowAlignPalette, &TCustomLiteDesigner::SetShowAlignPalette)
        .Default(true);
    p.Property("SnapToGrid", &TCustomLiteDesigner::SnapToGrid, &TCustomLiteDesigner::SetSnapToGrid).Default(true);
    p.Event<TNotifyEvent>("OnChange", &TCustomLiteDesigner::OnChange);
    p.Event<TNotifyEvent>("OnCloseForm", &TCustomLiteDesigner::OnCloseForm);
    p.Event<TGetAncestorEvent>("OnGetAncestor", &TCustomLiteDesigner::OnGetAncestor);
}

// ---------------------------------------------------------------- TLiteFormDesigner

void TLiteFormDesigner::AddUsedModule(TComponent *Module)
{
    if (!Module || UsedModules().contains(Module))
        return;
    FUsedModules.append(Module);
}

void TLiteFormDesigner::RemoveUsedModule(TComponent *Module)
{
    // Entries whose module has already been destroyed are swept out along with the one asked for.
    FUsedModules.removeIf([Module](const QPointer<TComponent> &m) { return m.isNull() || m == Module; });
}

QList<TComponent *> TLiteFormDesigner::UsedModules() const
{
    QList<TComponent *> result;
    for (const QPointer<TComponent> &m : FUsedModules)
        if (m)
            result.append(m.data());
    return result;
}

// With Button and Button1 taken, asking for Button tries both and returns Button2. A null Root
// means nothing is taken, so Name comes back as it is.
QString TLiteFormDesigner::UniqueName(TComponent *Root, const QString &Name)
{
    const auto taken = [Root](const QString &n) {
        return Root && (Root->FindComponent(n) || Root->Name().compare(n, Qt::CaseInsensitive) == 0);
    };
    if (!taken(Name))
        return Name;
    for (int i = 1;; ++i) {
        const QString candidate = Name + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
}

int TLiteFormDesigner::EventID(const QString &ProcName)
{
    // The search goes by value and ignores case, so a name in another casing gets the existing id
    // and the first spelling stays stored. Ids start at 1.
    for (auto it = FEventNames.cbegin(); it != FEventNames.cend(); ++it)
        if (it.value().compare(ProcName, Qt::CaseInsensitive) == 0)
            return it.key();
    const int id = FNextEventID++;
    FEventNames.insert(id, ProcName);
    return id;
}

// ---------------------------------------------------------------- TCustomLiteDesigner

namespace {
TDesignerWindowFactory &WindowFactory()
{
    // Built on first use, so a factory can be installed from another file's static initialiser
    // whatever the initialisation order.
    static TDesignerWindowFactory factory;
    return factory;
}
} // namespace

void SetDesignerWindowFactory(TDesignerWindowFactory Factory) { WindowFactory() = std::move(Factory); }

void InstallDesignerWindows()
{
    SetDesignerWindowFactory([](TCustomLiteDesigner *Designer) -> QObject * {
        // Needs an open surface; OpenSurface creates it before it calls the factory.
        auto *windows = new TDesignerWindows(Designer->Surface());
        // The callback holds a guarded pointer, so a close arriving after the designer is gone
        // does nothing.
        QPointer<TCustomLiteDesigner> owner = Designer;
        windows->OnClose = [owner] {
            if (owner)
                owner->CloseForm();
        };
        // The three flags are read at this moment. Their setters only store the value, so a change
        // reaches the windows the next time they are opened.
        windows->Show(Designer->ShowPalette(), Designer->ShowInspector(), Designer->ShowAlignPalette());
        return windows;
    });
}

TCustomLiteDesigner::TCustomLiteDesigner(TComponent *AOwner) : TComponent(AOwner) {}

// Closing in the destructor body means that a hook called during teardown still finds the other
// members alive.
TCustomLiteDesigner::~TCustomLiteDesigner()
{
    FWindows.reset();
    FSurface.reset();
}

void TCustomLiteDesigner::SetDesignedComponent(TComponent *Value)
{
    if (Value == FDesignedComponent)
        return;
    // The surface was built over the old component, so it and its windows close before the
    // reference changes. An active designer then reopens over the new component; a null one leaves
    // it active with no surface.
    FWindows.reset();
    FSurface.reset();
    SetComponentReference(this, FDesignedComponent, Value);
    if (FActive)
        OpenSurface();
}

void TCustomLiteDesigner::OpenSurface()
{
    // An open surface is left alone, so a repeated call cannot replace it underneath its windows.
    if (!FDesignedComponent || FSurface)
        return;
    FSurface = std::make_unique<TFormDesigner>(FDesignedComponent, this);
    // Every opening makes a new surface, so the stored settings have to be handed over again. The
    // setters reach only a surface that exists.
    FSurface->SetReadOnly(FReadOnly);
    FSurface->SetSnapToGrid(FSnapToGrid);
    if (WindowFactory())
        FWindows.reset(WindowFactory()(this));
}

void TCustomLiteDesigner::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    // The flag is kept even with no component to show; SetDesignedComponent looks at it later and
    // opens the surface then.
    FActive = Value;
    if (Value) {
        OpenSurface();
    } else {
        FWindows.reset();
        FSurface.reset();
    }
}

void TCustomLiteDesigner::SetSnapToGrid(bool Value)
{
    FSnapToGrid = Value;
    if (FSurface)
        FSurface->SetSnapToGrid(Value);
}

void TCustomLiteDesigner::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    if (FSurface)
        FSurface->SetReadOnly(Value);
}

QStringList TCustomLiteDesigner::CompatibleMethods(TComponent *Component, const QString &EventName)
{
    if (!FCodeDesigner || !FCodeDesigner->GetStrings())
        return {};
    TStringList names;
    const TPropInfo *prop = Component ? GetPropInfo(Component, EventName) : nullptr;
    // A descriptor exists only for a method property whose type carries event data. Otherwise null
    // is passed, as there is no signature to match against.
    if (prop && prop->Kind() == tkMethod && prop->PropType->EventType) {
        const TEventTypeDesc type = TEventTypeDesc::FromEventType(*prop->PropType->EventType);
        FCodeDesigner->GetMethods(&type, names);
    } else {
        FCodeDesigner->GetMethods(nullptr, names);
    }
    QStringList out;
    for (int i = 0; i < names.Count(); ++i)
        out << names.Get(i);
    return out;
}

void TCustomLiteDesigner::ComponentRenamed(TComponent *Component, const QString &NewName)
{
    // TDelphiCodeDesigner finds the declaration through Component->Name(), so this has to run
    // while the component still has its old name.
    if (FCodeDesigner && FCodeDesigner->GetStrings())
        FCodeDesigner->RenameComponent(Component, NewName);
}

void TCustomLiteDesigner::SetCodeDesigner(TCodeDesigner *Value)
{
    SetComponentReference(this, FCodeDesigner, Value);
}

void TCustomLiteDesigner::Modified() { TNotifyEvent::Call(OnChange, this); }

void TCustomLiteDesigner::CloseForm() { TNotifyEvent::Call(OnCloseForm, this); }

TComponent *TCustomLiteDesigner::CreateFromStream(QIODevice &Stream, TClass ComponentClass, bool ForDesign)
{
    if (!ComponentClass)
        throw EComponentError(QStringLiteral("No component class to read the stream into"));
    // The guard frees the new component if reading or opening it throws. SetDesignedComponent runs
    // only after a complete read, so a failed read leaves the previous designed component in
    // place.
    std::unique_ptr<TComponent, void (*)(TComponent *)> made(ComponentClass->CreateComponent(nullptr),
                                                             [](TComponent *c) { c->Free(); });
    // Designing before the first property is set: every component the reader makes inherits
    // it from its owner, so no setter or Loaded connects, opens or starts anything.
    if (ForDesign)
        made->SetDesigning(true);
    ReadComponent(Stream, made.get());
    SetDesignedComponent(made.get());
    // The component was created without an owner, so the caller is now responsible for freeing it.
    return made.release();
}

void TCustomLiteDesigner::SaveToStream(QIODevice &Stream)
{
    if (!FDesignedComponent)
        return;
    // Stays null when no handler supplies an ancestor, and the component is then written in full.
    TComponent *ancestor = nullptr;
    if (FUseAncestor)
        TGetAncestorEvent::Call(OnGetAncestor, this, ancestor);
    if (!ancestor) {
        WriteComponent(Stream, FDesignedComponent);
        return;
    }
    // The ancestor is freed even if writing throws, so the OnGetAncestor handler must hand over an
    // instance it does not need afterwards.
    std::unique_ptr<TComponent, void (*)(TComponent *)> keep(ancestor, [](TComponent *c) { c->Free(); });
    WriteDescendent(Stream, FDesignedComponent, ancestor);
}

void TCustomLiteDesigner::CreateEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName)
{
    if (FCodeDesigner && FCodeDesigner->GetStrings()) {
        // An existing routine is only shown, so one handler can serve several events without being
        // written twice.
        if (FCodeDesigner->MethodExists(ProcName)) {
            FCodeDesigner->ShowMethod(ProcName);
        } else {
            const TPropInfo *prop = Component ? GetPropInfo(Component, EventName) : nullptr;
            if (prop && prop->Kind() == tkMethod && prop->PropType->EventType) {
                const TEventTypeDesc type = TEventTypeDesc::FromEventType(*prop->PropType->EventType);
                FCodeDesigner->CreateMethod(ProcName, &type);
            } else {
                FCodeDesigner->CreateMethod(ProcName, nullptr);
            }
        }
    }
    if (FScripter)
        FScripter->CreateEvent(Component, EventName, ProcName);
    FFormDesigner.EventID(ProcName);
    Modified();
}

void TCustomLiteDesigner::RenameEventHandler(const QString &OldName, const QString &NewName)
{
    if (FCodeDesigner && FCodeDesigner->GetStrings())
        FCodeDesigner->RenameMethod(OldName, NewName);
    if (FScripter)
        FScripter->RenameEvent(OldName, NewName);
    Modified();
}

void TCustomLiteDesigner::EventHandlerDeleted(const QString &ProcName)
{
    if (FScripter)
        FScripter->EventDeleted(ProcName);
    Modified();
}

void TCustomLiteDesigner::DeleteEmptyEvents()
{
    if (!FCodeDesigner || !FCodeDesigner->GetStrings())
        return;
    // The names are collected before the deletion, because afterwards the text can no longer
    // supply them. State 0 marks a handler as empty here.
    TStringList names;
    FCodeDesigner->GetMethods(nullptr, names);
    QStringList empty;
    for (int i = 0; i < names.Count(); ++i)
        if (FCodeDesigner->GetMethodState(names.Get(i)) == 0)
            empty << names.Get(i);
    if (empty.isEmpty())
        return;
    FCodeDesigner->DeleteEmptyMethods();
    for (const QString &name : empty) {
        // Asks the code again instead of assuming that every collected name went; only state 1
        // counts as gone, and other handlers keep their events.
        if (FCodeDesigner->GetMethodState(name) != 1)
            continue;
        // The events that named the handler go with it.
        ClearHandlers(name);
        EventHandlerDeleted(name);
    }
}

void TCustomLiteDesigner::ClearHandlers(const QString &ProcName)
{
    if (!FDesignedComponent)
        return;
    QList<TComponent *> components = FDesignedComponent->ComponentList();
    // The designed component's own events can name the handler too, so it joins the list of its
    // components.
    components.prepend(FDesignedComponent);
    for (TComponent *c : components)
        for (const TPropInfo *prop : ClassOf(c)->Properties()) {
            // Only events that can be both read and written can be compared and then cleared.
            if (prop->Kind() != tkMethod || !prop->GetMethod || !prop->SetMethod)
                continue;
            const TMethod handler = GetMethodProp(c, prop);
            if (handler.Code && BoundMethodName(handler).compare(ProcName, Qt::CaseInsensitive) == 0)
                SetMethodProp(c, prop, TMethod{});
        }
}

void TCustomLiteDesigner::Notification(TComponent *AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FDesignedComponent) {
        // The surface works on the component being removed, so it closes before the pointer is
        // cleared.
        FWindows.reset();
        FSurface.reset();
        FDesignedComponent = nullptr;
    }
    if (AComponent == FCodeDesigner)
        FCodeDesigner = nullptr;
    if (AComponent == FScripter)
        FScripter = nullptr;
}

VEL_PUBLISHED(TVevorDesigner) {}

} // namespace vel
