// TDataSetsContainer: the data sets of a form heard in one event and passed on to a master
// container.
#include "platform/db/DataSetsContainer.h"
#include "platform/db/FIBError.h"

namespace vel {

// Collects the events of several data sets into one handler and hands them up a chain of
// containers. A data set registers itself here and reports through DataSetEvent, which calls this
// container's handler first and then repeats the call on the master. The chain is kept free of
// loops when a master is set, so that passing up always ends. Data sets and master are not owned;
// Notification forgets them when they are destroyed.
VEL_PUBLISHED(TDataSetsContainer)
{
    p.Property("Active", &TDataSetsContainer::Active, &TDataSetsContainer::SetActive).Default(true);
    p.Property("MasterContainer", &TDataSetsContainer::MasterContainerRef, &TDataSetsContainer::SetMasterContainerRef);
    p.Event<TOnDataSetEvent>("OnDataSetEvent", &TDataSetsContainer::FOnDataSetEvent);
}

TDataSetsContainer::TDataSetsContainer(TComponent *AOwner) : TComponent(AOwner) {}

TDataSetsContainer::~TDataSetsContainer()
{
    // The data sets hear of it through their free notification and let go.
    FDataSets.clear();
}

void TDataSetsContainer::SetMasterContainer(TDataSetsContainer *Value)
{
    if (Value == FMasterContainer)
        return;
    // Walks from the new master up to the top of its chain. If A already has B as master, giving B
    // the master A visits A, then B, and is refused; otherwise DataSetEvent would call itself
    // without end.
    for (const TDataSetsContainer *c = Value; c; c = c->FMasterContainer)
        if (c == this)
            throw EDatabaseError(QStringLiteral("%1: a container cannot be its own master").arg(Name()));
    FMasterContainer = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TDataSetsContainer::SetMasterContainerRef(TComponent *Value)
{
    auto *c = dynamic_cast<TDataSetsContainer *>(Value);
    if (Value && !c)
        throw EPropertyError(QStringLiteral("Invalid property value: %1 is no container for MasterContainer").arg(Value->Name()));
    SetMasterContainer(c);
}

TDataSet *TDataSetsContainer::DataSets(int Index) const
{
    if (Index < 0 || Index >= FDataSets.size())
        throw EDatabaseError(QStringLiteral("%1: List index out of bounds (%2)").arg(Name()).arg(Index));
    return FDataSets[Index];
}

void TDataSetsContainer::AddDataSet(TDataSet *DataSet)
{
    if (!FDataSets.contains(DataSet))
        FDataSets.append(DataSet);
}

void TDataSetsContainer::RemoveDataSet(TDataSet *DataSet) { FDataSets.removeAll(DataSet); }

void TDataSetsContainer::DataSetEvent(TDataSet *DataSet, TKindDataSetEvent Event)
{
    // An inactive container also stops what reaches it from the containers below.
    if (!FActive)
        return;
    TOnDataSetEvent::Call(FOnDataSetEvent, DataSet, Event);
    if (FMasterContainer)
        FMasterContainer->DataSetEvent(DataSet, Event);
}

void TDataSetsContainer::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FMasterContainer)
        FMasterContainer = nullptr;
    // Compared as component addresses only, so the component being removed need not be cast to a
    // data set.
    FDataSets.removeIf([&](TDataSet *d) { return static_cast<TComponent *>(d) == AComponent; });
}

} // namespace vel
