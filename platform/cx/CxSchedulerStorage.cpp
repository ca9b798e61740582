// The scheduler's events, recurrence series with their occurrences and exceptions, and the storage
// that holds them.
#include "platform/cx/CxSchedulerStorage.h"
#include "platform/cx/CxSchedulerReminders.h"
#include "platform/cx/CxTexts.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Events.h"
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace vel {

VEL_PUBLISHED(TcxSchedulerEventRecurrenceInfo) {}

VEL_PUBLISHED(TcxSchedulerEvent)
{
    p.Property("Caption", &TcxSchedulerEvent::Caption);
    p.Property("Location", &TcxSchedulerEvent::Location);
    p.Property("Message", &TcxSchedulerEvent::Message);
    p.Property("Start", &TcxSchedulerEvent::GetStart, &TcxSchedulerEvent::SetStart).Type(TypeInfoDateTime());
    p.Property("Finish", &TcxSchedulerEvent::GetFinish, &TcxSchedulerEvent::SetFinish).Type(TypeInfoDateTime());
    p.Property("AllDayEvent", &TcxSchedulerEvent::AllDayEvent);
    p.Property("State", &TcxSchedulerEvent::State);
    p.Property("LabelColor", &TcxSchedulerEvent::LabelColor);
    p.Property("Reminder", &TcxSchedulerEvent::Reminder);
    p.Property("ReminderMinutesBeforeStart", &TcxSchedulerEvent::ReminderMinutesBeforeStart);
    p.Property("ID", &TcxSchedulerEvent::ID);
}

VEL_PUBLISHED(TcxSchedulerControlEvent) {}
VEL_PUBLISHED(TcxCustomSchedulerStorage)
{
    p.Event<TNotifyEvent>("OnEventsChanged", &TcxCustomSchedulerStorage::OnEventsChanged);
}
VEL_PUBLISHED(TcxSchedulerStorage) {}

namespace {

// The position of a letter is the TcxRecurrence value: AsText indexes with it and SetAsText casts
// the position back. Reordering would change the meaning of texts already written.
constexpr char kKinds[] = "DWMY";
constexpr TDateTime kMinute = 1.0 / 1440;

// Whole days of a date-time (TDateTime counts days from 30 Dec 1899).
TDateTime Day(TDateTime T) { return std::floor(T); }

// The date of day Day in the month of T, or the month's last day when it is shorter.
TDateTime DayInMonth(TDateTime T, int DayNumber)
{
    // Day 31 asked for in April gives 30 April; the day decoded from T is not used.
    int y, m, d;
    DecodeDate(T, y, m, d);
    return EncodeDate(y, m, std::min(DayNumber, DaysInAMonth(y, m)));
}

QString WeekdayNames(int Bits)
{
    QStringList names;
    // Days run from 1 for Sunday to 7 for Saturday, the numbering DayOfWeek uses, and the names
    // are joined in that order.
    for (int dow = 1; dow <= 7; ++dow)
        if (Bits & cxWeekdayBit(dow))
            names << cxGetResourceString(QStringLiteral("scxDay%1").arg(dow));
    return names.join(QStringLiteral(", "));
}

// IDs of events and resources, numbers or texts, compare by their text (1 and "1" are one ID).
bool SameID(const Variant &A, const Variant &B)
{
    // Null and empty IDs match nothing, not even each other. Otherwise events without a parent
    // would pass for exceptions of an event that has no ID yet.
    return !A.IsNull() && !A.IsEmpty() && !B.IsNull() && !B.IsEmpty() && A.AsString() == B.AsString();
}

} // namespace

// ------------------------------------------------------------------ recurrence info

void TcxSchedulerEventRecurrenceInfo::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TcxSchedulerEventRecurrenceInfo *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    Recurrence = s->Recurrence;
    Periodicity = s->Periodicity;
    OccurDays = s->OccurDays;
    DayNumber = s->DayNumber;
    Month = s->Month;
    Count = s->Count;
    Finish = s->Finish;
}

bool TcxSchedulerEventRecurrenceInfo::operator==(const TcxSchedulerEventRecurrenceInfo &o) const
{
    return Recurrence == o.Recurrence && Periodicity == o.Periodicity && OccurDays == o.OccurDays &&
           DayNumber == o.DayNumber && Month == o.Month && Count == o.Count && Finish == o.Finish;
}

// Every 3 days, ten times, with the other fields 0, becomes "D;3;0;0;0;10;0". Finish is written as
// a whole day number, so its time of day is dropped.
QString TcxSchedulerEventRecurrenceInfo::AsText() const
{
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
        .arg(QLatin1Char(kKinds[Recurrence]))
        .arg(Periodicity)
        .arg(OccurDays)
        .arg(DayNumber)
        .arg(Month)
        .arg(Count)
        .arg(qint64(Day(Finish)));
}

void TcxSchedulerEventRecurrenceInfo::SetAsText(const QString &Text)
{
    const QStringList parts = Text.split(QLatin1Char(';'));
    const int kind = parts.isEmpty() || parts[0].size() != 1 ? -1 : int(QByteArray(kKinds).indexOf(parts[0][0].toLatin1()));
    if (parts.size() != 7 || kind < 0)
        throw EConvertError(QStringLiteral("Invalid recurrence info '%1'").arg(Text));
    // All six numbers are parsed before a field is assigned, so a text that is refused leaves the
    // recurrence as it was.
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = parts[i + 1].toInt(&ok);
        if (!ok || values[i] < 0)
            throw EConvertError(QStringLiteral("Invalid recurrence info '%1'").arg(Text));
    }
    Recurrence = TcxRecurrence(kind);
    // A period of 0 becomes 1, which keeps the series moving. DayNumber and Month may stay 0,
    // which OccurrenceStarts reads as the day or month of the series' start.
    Periodicity = std::max(1, values[0]);
    OccurDays = values[1] & 0x7F;
    DayNumber = std::min(values[2], 31);
    Month = std::min(values[3], 12);
    Count = values[4];
    Finish = values[5];
}

QList<TDateTime> TcxSchedulerEventRecurrenceInfo::OccurrenceStarts(TDateTime Start, TDateTime Until, int Limit) const
{
    QList<TDateTime> starts;
    // The date arithmetic below works on whole days; the time of day is kept apart here and added
    // back to each date in take.
    const TDateTime time = Start - Day(Start);
    const int period = std::max(1, Periodicity);
    // Each branch below feeds candidate dates to take in rising order and stops at the first
    // false. Their loops have no end of their own: Until, Limit, Count or Finish ends them.
    auto take = [&](TDateTime Date) {
        // False once the series has ended.
        if (Count > 0 && starts.size() >= Count)
            return false;
        // The finish day itself still counts, whatever the time of day: only dates after it end
        // the series.
        if (Finish > 0 && Date > Day(Finish))
            return false;
        const TDateTime at = Date + time;
        if (at >= Until || starts.size() >= Limit)
            return false;
        // Dates before the start are passed over without using up Count. A weekly series on Monday
        // and Wednesday that starts on a Wednesday meets that week's Monday first and skips it.
        if (Date >= Day(Start))
            starts << at;
        return true;
    };
    int y, m, d;
    DecodeDate(Start, y, m, d);
    switch (Recurrence) {
    case cxreDaily:
        for (TDateTime date = Day(Start);; date += period)
            if (!take(date))
                return starts;
    case cxreWeekly: {
        // No chosen days means the weekday of the start. For a start on Wednesday the 10th,
        // DayOfWeek is 4 and counting begins on Sunday the 7th; with a period of 2 the next week
        // looked at begins on the 21st.
        const int days = OccurDays ? OccurDays : cxWeekdayBit(DayOfWeek(Start));
        // Weeks from the Sunday of the start's week.
        for (TDateTime week = Day(Start) - (DayOfWeek(Start) - 1);; week += 7 * period)
            for (int dow = 1; dow <= 7; ++dow)
                if ((days & cxWeekdayBit(dow)) && !take(week + dow - 1))
                    return starts;
    }
    case cxreMonthly:
        // Months are counted from the first of the start's month, not from the previous
        // occurrence, so a short month does not shift later ones: a start on 31 January gives the
        // last day of February, then 31 March.
        for (int i = 0;; i += period)
            if (!take(DayInMonth(IncMonth(EncodeDate(y, m, 1), i), DayNumber ? DayNumber : d)))
                return starts;
    case cxreYearly:
        // A start in June with Month 3 yields a March date before the start in the first year,
        // which take skips, so the series begins the following year. A 29 February falls on the
        // 28th in common years.
        for (int i = 0;; i += period)
            if (!take(DayInMonth(EncodeDate(y + i, Month ? Month : m, 1), DayNumber ? DayNumber : d)))
                return starts;
    }
    return starts;
}

// A zero OccurDays, DayNumber or Month falls back to the start's weekday, day or month just as in
// OccurrenceStarts, so a change to those fallbacks has to be made in both.
QString TcxSchedulerEventRecurrenceInfo::Description(TDateTime Start) const
{
    static const char *const units[] = {"scxEveryDays", "scxEveryWeeks", "scxEveryMonths", "scxEveryYears"};
    QString text = cxGetResourceString(QString::fromLatin1(units[Recurrence])).arg(std::max(1, Periodicity));
    int y, m, d;
    DecodeDate(Start, y, m, d);
    if (Recurrence == cxreWeekly)
        text += QLatin1Char(' ') + WeekdayNames(OccurDays ? OccurDays : cxWeekdayBit(DayOfWeek(Start)));
    else if (Recurrence == cxreMonthly || Recurrence == cxreYearly)
        text += QLatin1Char(' ') + cxGetResourceString(QStringLiteral("scxOnDay")).arg(DayNumber ? DayNumber : d);
    if (Recurrence == cxreYearly)
        text += QLatin1Char('.') + QString::number(Month ? Month : m);
    text += QLatin1Char(' ') + cxGetResourceString(QStringLiteral("scxFrom")).arg(DateToStr(Start));
    if (Count > 0)
        text += QStringLiteral(", ") + cxGetResourceString(QStringLiteral("scxTimes")).arg(Count);
    else if (Finish > 0)
        text += QStringLiteral(", ") + cxGetResourceString(QStringLiteral("scxUntil")).arg(DateToStr(Finish));
    return text;
}

// ------------------------------------------------------------------ events

TcxSchedulerEvent::TcxSchedulerEvent(TcxCustomSchedulerStorage *Storage)
    : FStorage(Storage), FRecurrenceInfo(std::make_unique<TcxSchedulerEventRecurrenceInfo>())
{
}

TcxSchedulerEvent::~TcxSchedulerEvent() = default;

void TcxSchedulerEvent::Assign(TPersistent *Source)
{
    // ID and the storage are not copied. A control event can therefore be assigned back to its
    // source without changing which stored event that is.
    auto *s = dynamic_cast<TcxSchedulerEvent *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    Caption = s->Caption;
    Location = s->Location;
    Message = s->Message;
    Start = s->Start;
    Finish = s->Finish;
    AllDayEvent = s->AllDayEvent;
    State = s->State;
    LabelColor = s->LabelColor;
    Reminder = s->Reminder;
    ReminderMinutesBeforeStart = s->ReminderMinutesBeforeStart;
    EventType = s->EventType;
    ParentID = s->ParentID;
    RecurrenceIndex = s->RecurrenceIndex;
    FRecurrenceInfo->Assign(s->RecurrenceInfo());
    FResourceIDs = s->FResourceIDs;
}

// Gives Null for no resource, the bare ID for one and an array for several; SetResourceID takes
// the same three forms back.
Variant TcxSchedulerEvent::ResourceID() const
{
    if (FResourceIDs.isEmpty())
        return Variant::Null();
    return FResourceIDs.size() == 1 ? FResourceIDs.first() : VarArrayOf(FResourceIDs);
}

void TcxSchedulerEvent::SetResourceID(const Variant &Value)
{
    FResourceIDs.clear();
    const Variant &v = Value.Deref();
    if (v.IsArray()) {
        // Elements go through ShareWithResource, which drops null and empty IDs and repeats, so 1
        // and "1" in one array leave a single entry.
        for (int32_t i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i)
            ShareWithResource(v.ArrayGet({i}));
    } else if (!v.IsNull() && !v.IsEmpty()) {
        FResourceIDs << v;
    }
}

bool TcxSchedulerEvent::IsSharedWithResource(const Variant &ID) const
{
    return std::any_of(FResourceIDs.begin(), FResourceIDs.end(), [&](const Variant &r) { return SameID(r, ID); });
}

void TcxSchedulerEvent::ShareWithResource(const Variant &ID)
{
    if (!ID.IsNull() && !ID.IsEmpty() && !IsSharedWithResource(ID))
        FResourceIDs << ID;
}

void TcxSchedulerEvent::UnshareWithResource(const Variant &ID)
{
    FResourceIDs.removeIf([&](const Variant &r) { return SameID(r, ID); });
}

void TcxSchedulerEvent::Post()
{
    if (!FStorage)
        throw EInvalidOperation(QStringLiteral("The event belongs to no storage"));
    FStorage->PostEvent(this);
}

void TcxSchedulerEvent::Delete()
{
    // The storage owns the event and frees it during this call, so the caller must not use it
    // afterwards.
    if (FStorage)
        FStorage->DeleteEvent(this);
}

bool TcxSchedulerEvent::HasExceptions() const
{
    // An event gets its ID when it is first posted; without one, no stored event can refer to it
    // as a parent.
    if (!FStorage || ID.IsNull() || ID.IsEmpty())
        return false;
    for (int i = 0; i < FStorage->EventCount(); ++i)
        if (SameID(FStorage->Events(i)->ParentID, ID))
            return true;
    return false;
}

void TcxSchedulerEvent::DeleteExceptions()
{
    if (!FStorage || ID.IsNull() || ID.IsEmpty())
        return;
    // The update bracket turns the notifications of the single deletions into one at the end.
    FStorage->BeginUpdate();
    // Going from the end keeps the indexes still to be visited right while each deletion shortens
    // the list.
    for (int i = FStorage->EventCount() - 1; i >= 0; --i)
        if (SameID(FStorage->Events(i)->ParentID, ID))
            FStorage->DeleteEvent(FStorage->Events(i));
    FStorage->EndUpdate();
}

TcxSchedulerControlEvent::TcxSchedulerControlEvent(TcxCustomSchedulerStorage *Storage, TcxSchedulerEvent *Source)
    : TcxSchedulerEvent(Storage), FSource(Source)
{
    // The control event is a working copy: edits stay in it until Post. The ID is set separately
    // because Assign leaves it out.
    if (Source) {
        Assign(Source);
        ID = Source->ID;
    }
}

void TcxSchedulerControlEvent::Cancel()
{
    // Takes the source's present values again and so drops edits not yet posted.
    if (FSource)
        Assign(FSource);
}

void TcxSchedulerControlEvent::Post()
{
    // Occurrences that GetEvents works out from a series have no source and end up here too: there
    // is no stored row to write them to.
    if (!FSource)
        throw EInvalidOperation(QStringLiteral("A new event is posted through a storage event"));
    // The copy goes back into the stored event first, since the storage stores and announces that
    // event, not this copy.
    FSource->Assign(this);
    FSource->Post();
}

void TcxSchedulerControlEvent::Delete()
{
    if (FSource)
        FSource->Delete();
}

// ------------------------------------------------------------------ storage

TcxCustomSchedulerStorage::TcxCustomSchedulerStorage(TComponent *AOwner)
    : TComponent(AOwner), FReminders(std::make_unique<TcxSchedulerReminders>(this))
{
}

TcxCustomSchedulerStorage::~TcxCustomSchedulerStorage()
{
    // The reminders go first: their window must not look at events being freed.
    FReminders.reset();
}

const TcxSchedulerStorageResourceItem *TcxCustomSchedulerStorage::ResourceByID(const Variant &ID) const
{
    for (const auto &r : FResources)
        if (SameID(r.ResourceID, ID))
            return &r;
    return nullptr;
}

TcxSchedulerEvent *TcxCustomSchedulerStorage::EventByID(const Variant &ID) const
{
    for (const auto &e : FEvents)
        if (SameID(e->ID, ID))
            return e.get();
    return nullptr;
}

TcxSchedulerEvent *TcxCustomSchedulerStorage::CreateEvent()
{
    // FUnposted owns the event until it is posted, and GetEvents does not show it before then. The
    // returned pointer stays valid through posting, because only its ownership moves to FEvents.
    FUnposted.push_back(std::make_unique<TcxSchedulerEvent>(this));
    return FUnposted.back().get();
}

std::unique_ptr<TcxSchedulerControlEvent> TcxCustomSchedulerStorage::CreateControlEvent(TcxSchedulerEvent *Source)
{
    auto e = std::make_unique<TcxSchedulerControlEvent>(this, Source);
    // An event that belongs to a series finds it through ParentID; the pattern is null when no
    // stored event has that ID.
    if (Source && Source->EventType != etNone && Source->EventType != etPattern)
        e->SetPattern(EventByID(Source->ParentID));
    if (Source && Source->EventType == etPattern)
        e->SetPattern(Source);
    return e;
}

std::unique_ptr<TcxSchedulerControlEvent> TcxCustomSchedulerStorage::CreateControlEventFromPattern(TcxSchedulerEvent *Pattern)
{
    auto e = std::make_unique<TcxSchedulerControlEvent>(this, Pattern);
    e->SetPattern(Pattern);
    return e;
}

Variant TcxCustomSchedulerStorage::NextID()
{
    // Raises the counter to the highest stored ID first, so loaded events are not given a rival:
    // with the counter at 7 and a stored 12, the next ID is 13. The counter never goes down, so a
    // deleted event's number is not handed out again.
    for (const auto &e : FEvents)
        if (!e->ID.IsNull() && !e->ID.IsEmpty())
            FLastID = std::max<qint64>(FLastID, e->ID.AsInt64());
    return Variant(int(++FLastID));
}

void TcxCustomSchedulerStorage::PostEvent(TcxSchedulerEvent *Event)
{
    // Being in FUnposted is what makes an event new; an event already stored keeps its ID and its
    // place in FEvents.
    auto unposted = std::find_if(FUnposted.begin(), FUnposted.end(), [&](const auto &e) { return e.get() == Event; });
    const bool isNew = unposted != FUnposted.end();
    // The ID is given before storing so that StoreEvent can already use it.
    if (isNew)
        Event->ID = NextID();
    StoreEvent(Event, isNew); // a failure leaves the event unposted
    if (isNew) {
        // Ownership must move before the slot is erased, or the erase would destroy the event.
        FEvents.push_back(std::move(*unposted));
        FUnposted.erase(unposted);
    }
    Changed();
}

void TcxCustomSchedulerStorage::DeleteEvent(TcxSchedulerEvent *Event)
{
    auto unposted = std::find_if(FUnposted.begin(), FUnposted.end(), [&](const auto &e) { return e.get() == Event; });
    // An unposted event was never shown, so it is dropped without a call to RemoveEvent or a
    // notification.
    if (unposted != FUnposted.end()) {
        FUnposted.erase(unposted);
        return;
    }
    auto it = std::find_if(FEvents.begin(), FEvents.end(), [&](const auto &e) { return e.get() == Event; });
    if (it == FEvents.end())
        return;
    BeginUpdate();
    if (Event->EventType == etPattern)
        Event->DeleteExceptions();
    // Deleting the exceptions erases from FEvents and invalidates the earlier iterator, so the
    // event is looked up again.
    it = std::find_if(FEvents.begin(), FEvents.end(), [&](const auto &e) { return e.get() == Event; });
    // RemoveEvent runs while the event still exists; the erase after it frees the event.
    RemoveEvent(Event);
    FEvents.erase(it);
    // Nothing calls Changed for this event itself, so the flag is set by hand and the outermost
    // EndUpdate sends the notification.
    FChangedInUpdate = true;
    EndUpdate();
}

void TcxCustomSchedulerStorage::EndUpdate()
{
    // Updates nest: only the call that brings the count back to 0 notifies, and only if something
    // changed. A surplus call at 0 does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate)
        Changed();
}

void TcxCustomSchedulerStorage::Changed()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    // Cleared before anyone is told, so a change a listener makes inside its own update sets the
    // flag afresh and is announced as well.
    FChangedInUpdate = false;
    if (FReminders)
        FReminders->EventsChanged();
    // Runs over a copy of the map, so a listener may add or remove listeners. One removed during
    // the round is still called in it.
    for (const auto &listener : QMap(FListeners))
        listener();
    TNotifyEvent::Call(OnEventsChanged, this);
}

int TcxCustomSchedulerStorage::AddChangeListener(std::function<void()> Listener)
{
    // Numbers only go up, so an old number never removes a later listener.
    FListeners.insert(++FLastListener, std::move(Listener));
    return FLastListener;
}

void TcxCustomSchedulerStorage::RemoveChangeListener(int Number)
{
    FListeners.remove(Number);
}

void TcxCustomSchedulerStorage::SetEvents(std::vector<std::unique_ptr<TcxSchedulerEvent>> Events)
{
    // The former events are destroyed here, and pointers to them become invalid. Events not yet
    // posted are kept.
    FEvents = std::move(Events);
    ++FRefreshCount;
    Changed();
}

std::vector<std::unique_ptr<TcxSchedulerControlEvent>> TcxCustomSchedulerStorage::GetEvents(TDateTime From,
                                                                                            TDateTime Until) const
{
    std::vector<std::unique_ptr<TcxSchedulerControlEvent>> shown;
    auto *self = const_cast<TcxCustomSchedulerStorage *>(this);
    for (const auto &e : FEvents) {
        if (e->EventType == etPattern) {
            // A series is expanded from its own start, not from From, because the position in this
            // list is the occurrence's RecurrenceIndex.
            const QList<TDateTime> starts = e->RecurrenceInfo()->OccurrenceStarts(e->Start, Until);
            for (int i = 0; i < starts.size(); ++i) {
                // The range is open at both ends: an occurrence that ends exactly at From, or
                // starts exactly at Until, is left out.
                if (starts[i] + e->Duration() <= From)
                    continue;
                // A stored event with this series as parent and the same index takes the
                // occurrence's place. If its type is etException it is not shown either, which
                // leaves a gap; other types come up through the branch below.
                const bool replaced = std::any_of(FEvents.begin(), FEvents.end(), [&](const auto &x) {
                    return SameID(x->ParentID, e->ID) && x->RecurrenceIndex == i;
                });
                if (replaced)
                    continue;
                auto o = std::make_unique<TcxSchedulerControlEvent>(self);
                // Assign brings over the series' type, parent, index and times, so the
                // occurrence's own values must be set after it. No ID is copied; the series is
                // reached through ParentID and Pattern.
                o->Assign(e.get());
                o->EventType = etOccurrence;
                o->ParentID = e->ID;
                o->RecurrenceIndex = i;
                o->Start = starts[i];
                o->Finish = starts[i] + e->Duration();
                o->SetPattern(e.get());
                shown.push_back(std::move(o));
            }
        } else if (e->EventType != etException && e->Start < Until && e->Finish > From) {
            shown.push_back(self->CreateControlEvent(e.get()));
        }
    }
    return shown;
}

bool TcxCustomSchedulerStorage::HiddenEvent(const TcxSchedulerEvent *Event) const
{
    // An event is hidden only when each of its resources is known and invisible. One without
    // resources, or with an ID the storage does not know, counts as visible.
    if (Event->ResourceIDs().isEmpty())
        return false;
    return std::none_of(Event->ResourceIDs().begin(), Event->ResourceIDs().end(), [&](const Variant &id) {
        const auto *r = ResourceByID(id);
        return !r || r->Visible;
    });
}

bool TcxCustomSchedulerStorage::Blocks(const TcxSchedulerEvent *Event, const TcxSchedulerControlEvent *Other,
                                       bool AllowHidden) const
{
    // The event's own stored rows (itself, its series, the occurrences of its series) never count.
    const auto *control = dynamic_cast<const TcxSchedulerControlEvent *>(Event);
    const TcxSchedulerEvent *source = control ? control->Source() : Event;
    const TcxSchedulerEvent *pattern = control ? control->Pattern() : nullptr;
    // The stored row behind Other: its source or, for an occurrence worked out from a series, that
    // series.
    const TcxSchedulerEvent *stored = Other->Source() ? Other->Source() : Other->Pattern();
    if (stored == Event || (source && stored == source) || (pattern && stored == pattern))
        return false;
    // When the event is a series, changed occurrences stored as rows of their own are still part
    // of it and do not block it.
    if (source && Other->Pattern() == source)
        return false;
    if (Other->State == tlsFree || (AllowHidden && HiddenEvent(Other)))
        return false;
    // An event without resources collides with everything. Otherwise one shared ID is enough:
    // resources 1 and 2 collide with "2", while 1 alone does not collide with 3.
    return Event->ResourceIDs().isEmpty() || Other->ResourceIDs().isEmpty() ||
           std::any_of(Event->ResourceIDs().begin(), Event->ResourceIDs().end(),
                       [&](const Variant &id) { return Other->IsSharedWithResource(id); });
}

bool TcxCustomSchedulerStorage::Conflicts(const TcxSchedulerEvent *Event, TDateTime Start, TDateTime Finish,
                                          bool AllowHidden) const
{
    // Events that merely touch do not conflict: one from 9:00 to 10:00 leaves 10:00 to 11:00 free.
    for (const auto &other : GetEvents(Start, Finish))
        if (other->Start < Finish && other->Finish > Start && Blocks(Event, other.get(), AllowHidden))
            return true;
    return false;
}

bool TcxCustomSchedulerStorage::CheckIntersection(const TcxSchedulerEvent *Event, bool AllowHidden) const
{
    if (!Event || Event->State == tlsFree)
        return false;
    // A series is tested occurrence by occurrence instead. It has at most one occurrence a day, so
    // the limit of 400 does not cut the 366 days short.
    if (Event->EventType != etPattern)
        return Conflicts(Event, Event->Start, Event->Finish, AllowHidden);
    // A series: each occurrence in its first year (or up to its end).
    for (TDateTime start : Event->RecurrenceInfo()->OccurrenceStarts(Event->Start, Event->Start + 366, 400))
        if (Conflicts(Event, start, start + Event->Duration(), AllowHidden))
            return true;
    return false;
}

bool TcxCustomSchedulerStorage::FindAvailableTime(const TcxSchedulerEvent *Event, bool AllowHidden,
                                                  TDateTime &AStart, TDateTime &AFinish) const
{
    const TDateTime length = Event->Duration();
    // An event without length is refused, and as in every false result AStart and AFinish stay
    // untouched.
    if (length <= 0)
        return false;
    TDateTime start = Event->Start;
    const TDateTime horizon = Event->Start + 366;
    // Each round either finds the slot free or moves the start forward, by at least a minute for
    // timed events, until the horizon of 366 days ends the search.
    while (start < horizon) {
        const TDateTime finish = start + length;
        // Collects the latest finish among the events in the way; 0 means none. For an hour from
        // 9:00 with blockers ending at 10:15 and 10:00, the next try starts at 10:15. An all-day
        // event blocked until Tuesday noon moves to Wednesday, but blocked until midnight it takes
        // the day that begins there.
        TDateTime blockedUntil = 0;
        for (const auto &other : GetEvents(start, finish))
            if (other->Start < finish && other->Finish > start && Blocks(Event, other.get(), AllowHidden))
                blockedUntil = std::max(blockedUntil, other->Finish);
        if (blockedUntil == 0) {
            AStart = start;
            AFinish = finish;
            return true;
        }
        // All-day events move by whole days, others to the end of what is in the way.
        start = Event->AllDayEvent ? Day(blockedUntil) + (Day(blockedUntil) < blockedUntil ? 1 : 0)
                                   : std::max(blockedUntil, start + kMinute);
    }
    return false;
}

} // namespace vel
