// TDataSource and TDataLink: what ties controls, details and actions to a data set and tells them
// of its changes.
#include "platform/db/DataSource.h"

namespace vel {

// Carries the events of a data set through a source to the links attached to it. The data set
// calls DataEvent, which turns each event into one virtual call per link and then fires the
// source's own handlers. Link and source point at each other without owning one another, so either
// side detaches itself when it is destroyed. Changes of data set, of Enabled or of the link's
// source are all reported as a change of activity, after which receivers ask for the current
// state.
TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource *Value)
{
    if (Value == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = Value;
    if (Value)
        Value->AddLink(this);
    // Also called on detaching, when DataSet() is already null. During destruction of the link the
    // call reaches only TDataLink's own empty version, since the derived part is gone by then.
    ActiveChanged();
}

TDataSet *TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

bool TDataLink::Active() const
{
    TDataSet *ds = DataSet();
    return FDataSource && FDataSource->Enabled() && ds && ds->Active();
}

VEL_PUBLISHED(TDataSource)
{
    p.Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true);
    p.Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    p.Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
    p.Event<TNotifyEvent>("OnStateChange", &TDataSource::FOnStateChange);
    p.Event<TDataChangeEvent>("OnDataChange", &TDataSource::FOnDataChange);
    p.Event<TNotifyEvent>("OnUpdateData", &TDataSource::FOnUpdateData);
}

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource()
{
    // Done while the links are still attached, so they hear that the data set is gone.
    SetDataSet(nullptr);
    // Goes through a copy because SetDataSource calls RemoveLink, which changes FLinks.
    for (TDataLink *l : QList<TDataLink *>(FLinks))
        l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *Value)
{
    if (Value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = Value;
    if (Value) {
        Value->AddDataSource(this);
        Value->FreeNotification(this);
    }
    DataEvent(TDataEvent::ActiveChange, nullptr);
}

void TDataSource::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    DataEvent(TDataEvent::ActiveChange, nullptr);
}

void TDataSource::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet) {
        // Cleared before the event, so links that ask for the data set in ActiveChanged find none.
        FDataSet = nullptr;
        DataEvent(TDataEvent::ActiveChange, nullptr);
    }
}

TDataSetState TDataSource::State() const
{
    return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    // State() gives dsInactive without a data set or when disabled, so dsBrowse also proves that
    // FDataSet is set.
    if (FAutoEdit && State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::AddLink(TDataLink *Link)
{
    if (!FLinks.contains(Link))
        FLinks.append(Link);
}

void TDataSource::RemoveLink(TDataLink *Link) { FLinks.removeAll(Link); }

void TDataSource::DataEvent(TDataEvent Event, TField *Field)
{
    // ActiveChange passes even when disabled; without that, SetEnabled(false) could not tell the
    // links to go blank.
    if (!FEnabled && Event != TDataEvent::ActiveChange)
        return;
    for (TDataLink *l : QList<TDataLink *>(FLinks)) {
        if (!FLinks.contains(l))
            continue; // removed by an earlier link's handler
        switch (Event) {
        case TDataEvent::ActiveChange: l->ActiveChanged(); break;
        case TDataEvent::DataSetChange: l->DataSetChanged(); break;
        case TDataEvent::DataSetScroll: l->DataSetScrolled(); break;
        case TDataEvent::RecordChange:
        case TDataEvent::FieldChange: l->RecordChanged(Field); break;
        case TDataEvent::UpdateState: l->StateChanged(); break;
        case TDataEvent::UpdateRecord: l->UpdateData(); break;
        }
    }
    // Fired after the links have had UpdateData, so the handler sees the fields with their edits
    // put in.
    if (Event == TDataEvent::UpdateRecord)
        TNotifyEvent::Call(FOnUpdateData, this);
    if (Event == TDataEvent::UpdateState || Event == TDataEvent::ActiveChange)
        TNotifyEvent::Call(FOnStateChange, this);
    if (Event == TDataEvent::DataSetChange || Event == TDataEvent::DataSetScroll || Event == TDataEvent::FieldChange ||
        Event == TDataEvent::RecordChange || Event == TDataEvent::ActiveChange)
        TDataChangeEvent::Call(FOnDataChange, this, Field);
}

} // namespace vel
