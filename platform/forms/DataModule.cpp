// TDataModule: a non-visual container with its create and destroy events.
#include "platform/forms/DataModule.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"

namespace vel {

VEL_PUBLISHED(TDataModule)
{
    p.Property("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder);
    p.Event<TNotifyEvent>("OnCreate", &TDataModule::OnCreate);
    p.Event<TNotifyEvent>("OnDestroy", &TDataModule::OnDestroy);
    p.Property("Left", &TDataModule::Left, &TDataModule::SetLeft);
    p.Property("Top", &TDataModule::Top, &TDataModule::SetTop);
    p.Property("Height", &TDataModule::Height, &TDataModule::SetHeight);
    p.Property("Width", &TDataModule::Width, &TDataModule::SetWidth);
}

TDataModule::TDataModule(TComponent *AOwner) : TComponent(AOwner)
{
    Screen->AddDataModule(this);
}

TDataModule::~TDataModule()
{
    // Destroys the owned components here, while the module's window handle and screen entry still
    // exist, instead of leaving them to the base destructor.
    DestroyComponents();
    DeallocateHWnd(FHandle);
    // The screen may already be gone, so its existence is checked before the module is taken off
    // its list.
    if (TScreenRef::Exists())
        Screen->RemoveDataModule(this);
}

void TDataModule::BeforeDestruction()
{
    // Runs ahead of the destructor, so OnDestroy still sees a whole module with its components.
    // The flag is set before the call, so a repeated BeforeDestruction does not fire the event
    // again.
    if (!FDestroyFired) {
        FDestroyFired = true;
        DoDestroy();
    }
    TComponent::BeforeDestruction();
}

void TDataModule::DoCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    CallNotifyHandled(OnCreate, this);
}

void TDataModule::DoDestroy()
{
    CallNotifyHandled(OnDestroy, this);
}

HWND TDataModule::Handle()
{
    // The window is made on first use and kept; its callback captures this, so the destructor must
    // free it.
    if (!FHandle)
        FHandle = AllocateHWnd([this](TMessage &m) { WndProc(m); }, this);
    return FHandle;
}

void TDataModule::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Walks a copy, so Proc may change the component list.
    for (TComponent *c : QList<TComponent *>(ComponentList()))
        if (!c->HasParent() && (c->Owner() == Root || Root == nullptr))
            Proc(c);
}

} // namespace vel
