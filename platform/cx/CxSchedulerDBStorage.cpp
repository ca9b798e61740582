// TcxSchedulerDBStorage: scheduler events kept as rows of a data set, by configurable field names.
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/ClassRegistry.h"
#include <QScopeGuard>
#include <QStringList>
#include <optional>

namespace vel {

// Loads the rows of a data set into the storage's event list and writes single events back,
// matching fields by the configurable names. Rows arrive through SetDataSet, either called
// directly or by the source link when its data set opens or closes, and ReadRows then replaces the
// whole list. Saving and deleting go the other way: they find the row by the event's ID and change
// it in the data set. The ID, start and finish fields must exist before anything is read or
// stored, while the other fields are skipped when the data set lacks them.
VEL_PUBLISHED(TcxSchedulerDBStorage)
{
    p.Property("DataSource", &TcxSchedulerDBStorage::DataSource, &TcxSchedulerDBStorage::SetDataSource);
}

namespace {

// Joins the IDs as ReadRow splits them: 3, 7 and "abc" become "3;7;abc".
QString ResourcesText(const QList<Variant> &IDs)
{
    QStringList parts;
    for (const Variant &id : IDs)
        parts << id.AsString();
    return parts.join(QLatin1Char(';'));
}

// Numeric IDs come back as numbers, others as text.
Variant ResourceFromText(const QString &Text)
{
    bool ok = false;
    const int n = Text.toInt(&ok);
    return ok ? Variant(n) : Variant(Text);
}

} // namespace

// Replaces the events only when the new data set is open with its needed fields. A closed or null
// one leaves the events read earlier in place.
void TcxSchedulerDBStorage::SetDataSet(TDataSet *Value)
{
    FDataSet = Value;
    if (IsActive())
        ReadRows();
}

bool TcxSchedulerDBStorage::IsActive() const
{
    return FDataSet && FDataSet->Active() && HasField(FieldNames.ID) && HasField(FieldNames.Start) &&
           HasField(FieldNames.Finish);
}

// Recurrence needs all four fields together, so ReadRow may use them without testing each one once
// this is true.
bool TcxSchedulerDBStorage::IsRecurrenceAvailable() const
{
    return HasField(FieldNames.EventType) && HasField(FieldNames.RecurrenceInfo) && HasField(FieldNames.ParentID) &&
           HasField(FieldNames.RecurrenceIndex);
}

bool TcxSchedulerDBStorage::IsReminderAvailable() const
{
    return HasField(FieldNames.Reminder) && HasField(FieldNames.ReminderMinutes);
}

// An empty name, a closed data set and an absent field all count as "not kept"; the tests run in
// this order so that FindField is reached only on an open data set.
bool TcxSchedulerDBStorage::HasField(const QString &Name) const
{
    return FDataSet && FDataSet->Active() && !Name.isEmpty() && FDataSet->FindField(Name);
}

void TcxSchedulerDBStorage::SetDataSource(TDataSource *Value)
{
    FLink.SetDataSource(Value);
    SetDataSet(FLink.DataSet());
}

void TcxSchedulerDBStorage::TSourceLink::ActiveChanged()
{
    // During FullRefresh the close and reopen would otherwise read the rows here as well as in
    // FullRefresh itself.
    if (!FStorage->FRefreshing)
        FStorage->SetDataSet(DataSet());
}

void TcxSchedulerDBStorage::FullRefresh()
{
    if (!FDataSet)
        return;
    FRefreshing = true;
    // The guard clears the flag even when Open throws; left set, it would make the link ignore
    // later openings.
    const auto done = qScopeGuard([this] { FRefreshing = false; });
    FDataSet->Close();
    FDataSet->Open();
    ReadRows();
}

void TcxSchedulerDBStorage::ReadRows()
{
    // Builds the new list apart and hands it over at the end, so an error while reading a row
    // leaves the old events in place. A data set that is not active gives an empty list.
    std::vector<std::unique_ptr<TcxSchedulerEvent>> events;
    if (IsActive())
        for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next())
            events.push_back(ReadRow());
    SetEvents(std::move(events));
}

std::unique_ptr<TcxSchedulerEvent> TcxSchedulerDBStorage::ReadRow()
{
    auto e = std::make_unique<TcxSchedulerEvent>(this);
    auto field = [this](const QString &Name) { return HasField(Name) ? FDataSet->FieldByName(Name) : nullptr; };
    // ID, Start and Finish are used without a null test because ReadRows comes here only after
    // IsActive has found them.
    e->ID = field(FieldNames.ID)->AsVariant();
    e->Start = field(FieldNames.Start)->AsDateTime();
    e->Finish = field(FieldNames.Finish)->AsDateTime();
    if (TField *f = field(FieldNames.Caption))
        e->Caption = f->AsString();
    if (TField *f = field(FieldNames.Location))
        e->Location = f->AsString();
    if (TField *f = field(FieldNames.Message))
        e->Message = f->AsString();
    // The number a kept field holds; none when it is missing or null.
    auto number = [&](const QString &Name) -> std::optional<int> {
        TField *f = field(Name);
        return f && !f->IsNull() ? std::optional<int>(f->AsInteger()) : std::nullopt;
    };
    // An absent or null number leaves the default the event was created with, rather than turning
    // it into 0.
    if (const auto v = number(FieldNames.AllDay))
        e->AllDayEvent = *v != 0;
    if (const auto v = number(FieldNames.State))
        e->State = *v;
    if (const auto v = number(FieldNames.LabelColor))
        e->LabelColor = *v;
    if (const auto v = number(FieldNames.Reminder))
        e->Reminder = *v != 0;
    if (const auto v = number(FieldNames.ReminderMinutes))
        e->ReminderMinutesBeforeStart = *v;
    if (TField *f = field(FieldNames.ResourceID); f && !f->IsNull())
        for (const QString &id : f->AsString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            e->ShareWithResource(ResourceFromText(id));
    if (IsRecurrenceAvailable()) {
        // The clamp keeps a stored number within the enum: -1 becomes 0, and anything above
        // etCustom becomes etCustom.
        if (!field(FieldNames.EventType)->IsNull())
            e->EventType = TcxEventType(std::clamp(field(FieldNames.EventType)->AsInteger(), 0, int(etCustom)));
        if (const QString info = field(FieldNames.RecurrenceInfo)->AsString(); !info.isEmpty())
            e->RecurrenceInfo()->SetAsText(info);
        e->ParentID = field(FieldNames.ParentID)->AsVariant();
        if (!field(FieldNames.RecurrenceIndex)->IsNull())
            e->RecurrenceIndex = field(FieldNames.RecurrenceIndex)->AsInteger();
    }
    return e;
}

// Fills the current row, which must already be in edit or insert state. The recurrence text is
// written for patterns only and is null otherwise, so an event that stops being a pattern loses
// its old rule; a negative recurrence index is stored as null too.
void TcxSchedulerDBStorage::WriteRow(const TcxSchedulerEvent *e)
{
    auto set = [this](const QString &Name, const Variant &Value) {
        if (HasField(Name))
            FDataSet->FieldByName(Name)->SetAsVariant(Value);
    };
    set(FieldNames.ID, e->ID);
    set(FieldNames.Caption, Variant(e->Caption));
    set(FieldNames.Location, Variant(e->Location));
    set(FieldNames.Message, Variant(e->Message));
    set(FieldNames.Start, Variant::FromDate(e->Start));
    set(FieldNames.Finish, Variant::FromDate(e->Finish));
    set(FieldNames.AllDay, Variant(e->AllDayEvent ? 1 : 0));
    set(FieldNames.State, Variant(e->State));
    set(FieldNames.LabelColor, Variant(e->LabelColor));
    set(FieldNames.Reminder, Variant(e->Reminder ? 1 : 0));
    set(FieldNames.ReminderMinutes, Variant(e->ReminderMinutesBeforeStart));
    set(FieldNames.ResourceID, e->ResourceIDs().isEmpty() ? Variant::Null() : Variant(ResourcesText(e->ResourceIDs())));
    set(FieldNames.EventType, Variant(int(e->EventType)));
    set(FieldNames.RecurrenceInfo,
        e->EventType == etPattern ? Variant(e->RecurrenceInfo()->AsText()) : Variant::Null());
    set(FieldNames.ParentID, e->ParentID.IsEmpty() ? Variant::Null() : e->ParentID);
    set(FieldNames.RecurrenceIndex, e->RecurrenceIndex >= 0 ? Variant(e->RecurrenceIndex) : Variant::Null());
}

void TcxSchedulerDBStorage::StoreEvent(TcxSchedulerEvent *Event, bool IsNew)
{
    if (!IsActive())
        throw EInvalidOperation(QStringLiteral("The scheduler's data set is not open"));
    // Locate also makes the found row current for Edit. An existing event whose row is gone is
    // appended again under the ID it has.
    if (!IsNew && FDataSet->Locate(FieldNames.ID, Event->ID)) {
        FDataSet->Edit();
    } else {
        FDataSet->Append();
        // A data set that takes its keys from the database's generator gives the new event its
        // id: two users adding at once never pick the same one (the highest read plus one).
        if (TField *id = FDataSet->FindField(FieldNames.ID); IsNew && id && !id->IsNull())
            Event->ID = id->AsVariant();
    }
    try {
        WriteRow(Event);
        FDataSet->Post();
    } catch (...) {
        // Takes the data set out of its edit or insert state before the error goes on to the
        // caller, so the half-written row is dropped.
        FDataSet->Cancel();
        throw;
    }
}

void TcxSchedulerDBStorage::RemoveEvent(TcxSchedulerEvent *Event)
{
    // Does nothing when the data set is not open or no row has this ID.
    if (IsActive() && FDataSet->Locate(FieldNames.ID, Event->ID))
        FDataSet->Delete();
}

} // namespace vel
