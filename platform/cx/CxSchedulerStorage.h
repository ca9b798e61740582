#pragma once
// The scheduler's events and their storage: events with start, finish, all-day flag, state,
// label, reminder and resources; recurring series (a pattern with its recurrence info, its
// occurrences and the exceptions stored against it); the conflict test and the free-time
// search. TcxSchedulerStorage keeps its events in memory; TcxSchedulerDBStorage
// (CxSchedulerDBStorage.h) keeps them in a data set.
#include "platform/rtl/DateUtils.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Component.h"
#include <QList>
#include <QMap>
#include <functional>
#include <QPointer>
#include <memory>
#include <vector>

namespace vel {

class TcxCustomSchedulerStorage;

enum TcxEventType { etNone, etPattern, etOccurrence, etException, etCustom };
enum TcxRecurrence { cxreDaily, cxreWeekly, cxreMonthly, cxreYearly };
// Show time as: free, tentative, busy, out of office.
enum TcxEventState { tlsFree, tlsTentative, tlsBusy, tlsOutOfOffice };

// Weekday bits of a weekly pattern: bit 0 Sunday ... bit 6 Saturday (DayOfWeek - 1).
constexpr int cxWeekdayBit(int DayOfWeek) { return 1 << (DayOfWeek - 1); }

// How a series repeats. Its start is the pattern event's start; an end is a number of
// occurrences (Count > 0), a last date (Finish, a date), or neither.
class TcxSchedulerEventRecurrenceInfo : public TPersistent {
    VEL_CLASS(TcxSchedulerEventRecurrenceInfo, TPersistent)
public:
    TcxRecurrence Recurrence = cxreDaily;
    int Periodicity = 1;   // every N days, weeks, months or years
    int OccurDays = 0;     // weekly: weekday bits; 0 takes the start's weekday
    int DayNumber = 0;     // monthly and yearly: day of the month; 0 takes the start's
    int Month = 0;         // yearly: month; 0 takes the start's
    int Count = 0;         // number of occurrences; 0: no count
    TDateTime Finish = 0;  // last date an occurrence may fall on; 0: none

    void Assign(TPersistent *Source) override;
    bool operator==(const TcxSchedulerEventRecurrenceInfo &Other) const;
    // The stored form ("W;2;42;0;0;10;0"), and back; a bad text raises EConvertError.
    QString AsText() const;
    void SetAsText(const QString &Text);
    // The start dates of the occurrences (index from 0) of a series that starts at Start,
    // those that begin before Until, at most Limit of them.
    QList<TDateTime> OccurrenceStarts(TDateTime Start, TDateTime Until, int Limit = 10000) const;
    // "Every 2 weeks on Monday, Wednesday, 10 times" in the user's language.
    QString Description(TDateTime Start) const;
};

// One event of a storage (or an editing copy of one, TcxSchedulerControlEvent).
class TcxSchedulerEvent : public TPersistent {
    VEL_CLASS(TcxSchedulerEvent, TPersistent)
public:
    explicit TcxSchedulerEvent(TcxCustomSchedulerStorage *Storage = nullptr);
    ~TcxSchedulerEvent() override;

    TcxCustomSchedulerStorage *Storage() const { return FStorage; }
    // Every field but the ID and the storage.
    void Assign(TPersistent *Source) override;

    Variant ID;
    QString Caption, Location, Message;
    TDateTime Start = 0, Finish = 0;
    bool AllDayEvent = false;
    int State = tlsBusy;
    int LabelColor = 0x20000000; // clDefault: no label
    bool Reminder = false;
    int ReminderMinutesBeforeStart = 15;
    TcxEventType EventType = etNone;
    Variant ParentID;        // an exception's or custom occurrence's series
    int RecurrenceIndex = -1; // which occurrence of the series it replaces

    TcxSchedulerEventRecurrenceInfo *RecurrenceInfo() const { return FRecurrenceInfo.get(); }
    bool IsRecurring() const { return EventType != etNone; }
    TDateTime Duration() const { return Finish - Start; }

    // Resources: none, one or several IDs.
    const QList<Variant> &ResourceIDs() const { return FResourceIDs; }
    Variant ResourceID() const;
    void SetResourceID(const Variant &Value); // Null clears; an array shares with each
    bool IsSharedWithResource(const Variant &ResourceID) const;
    void ShareWithResource(const Variant &ResourceID);
    void UnshareWithResource(const Variant &ResourceID);

    // Writes a stored event (new ones get their ID); Delete removes it (a pattern with its
    // exceptions). An editing copy passes these to the event it edits.
    virtual void Post();
    virtual void Delete();
    // A series' exceptions and custom occurrences in the storage.
    bool HasExceptions() const;
    void DeleteExceptions();

    // Script access to the time and recurrence-info fields.
    TDateTime GetStart() const { return Start; }
    void SetStart(TDateTime v) { Start = v; }
    TDateTime GetFinish() const { return Finish; }
    void SetFinish(TDateTime v) { Finish = v; }

private:
    friend class TcxCustomSchedulerStorage;
    TcxCustomSchedulerStorage *FStorage;
    std::unique_ptr<TcxSchedulerEventRecurrenceInfo> FRecurrenceInfo;
    QList<Variant> FResourceIDs;
};

// The copy of an event that a view or a dialog edits: Source is the stored event it edits
// (none for a new one), Pattern the series of an occurrence or exception.
class TcxSchedulerControlEvent : public TcxSchedulerEvent {
    VEL_CLASS(TcxSchedulerControlEvent, TcxSchedulerEvent)
public:
    explicit TcxSchedulerControlEvent(TcxCustomSchedulerStorage *Storage, TcxSchedulerEvent *Source = nullptr);
    TcxSchedulerEvent *Source() const { return FSource; }
    TcxSchedulerEvent *Pattern() const { return FPattern; }
    void SetPattern(TcxSchedulerEvent *Pattern) { FPattern = Pattern; }
    bool IsNew() const { return !FSource; }
    // Back to the source's values (or the pattern's for a generated occurrence).
    void Cancel();
    void Post() override;
    void Delete() override;

private:
    TcxSchedulerEvent *FSource;
    TcxSchedulerEvent *FPattern = nullptr;
};

struct TcxSchedulerStorageResourceItem {
    Variant ResourceID;
    QString Name;
    bool Visible = true;
    bool ReadOnly = false;
};

class TcxCustomSchedulerStorage : public TComponent {
    VEL_CLASS(TcxCustomSchedulerStorage, TComponent)
public:
    explicit TcxCustomSchedulerStorage(TComponent *AOwner);
    ~TcxCustomSchedulerStorage() override;

    virtual bool IsActive() const { return true; }
    // Which event fields the storage keeps.
    virtual bool IsCaptionAvailable() const { return true; }
    virtual bool IsLabelColorAvailable() const { return true; }
    virtual bool IsLocationAvailable() const { return true; }
    virtual bool IsMessageAvailable() const { return true; }
    virtual bool IsRecurrenceAvailable() const { return true; }
    virtual bool IsReminderAvailable() const { return true; }
    virtual bool IsStateAvailable() const { return true; }
    bool RemindersActive() const { return FRemindersActive; }
    void SetRemindersActive(bool v) { FRemindersActive = v; }
    // What shows the events' reminders while the application runs.
    class TcxSchedulerReminders *Reminders() const { return FReminders.get(); }

    QList<TcxSchedulerStorageResourceItem> &Resources() { return FResources; }
    const TcxSchedulerStorageResourceItem *ResourceByID(const Variant &ID) const;

    int EventCount() const { return int(FEvents.size()); }
    TcxSchedulerEvent *Events(int Index) const { return FEvents.at(Index).get(); }
    TcxSchedulerEvent *EventByID(const Variant &ID) const;
    // A new event of this storage, not stored until it is posted.
    TcxSchedulerEvent *CreateEvent();
    // An editing copy of a stored event (or of a new one without Source).
    std::unique_ptr<TcxSchedulerControlEvent> CreateControlEvent(TcxSchedulerEvent *Source = nullptr);
    // An editing copy made from a series' pattern (the series edited as a whole).
    std::unique_ptr<TcxSchedulerControlEvent> CreateControlEventFromPattern(TcxSchedulerEvent *Pattern);

    void PostEvent(TcxSchedulerEvent *Event);
    void DeleteEvent(TcxSchedulerEvent *Event);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }
    // Reads the events again from where they are kept (the memory storage keeps them as they
    // are); editing copies made before lose their source then, as the views' copies do.
    virtual void FullRefresh() {}
    int RefreshCount() const { return FRefreshCount; }

    // The events shown between two times: plain and custom events, and each series'
    // occurrences that no exception replaces. Occurrences are copies with Pattern set.
    std::vector<std::unique_ptr<TcxSchedulerControlEvent>> GetEvents(TDateTime From, TDateTime Until) const;
    // True when the event (each occurrence of it, for a pattern) overlaps another busy event
    // of one of its resources. An event shown as free never conflicts; with AllowHidden,
    // events only on hidden resources are left out.
    bool CheckIntersection(const TcxSchedulerEvent *Event, bool AllowHidden) const;
    // The first time from the event's start on, of the event's length, that has no conflict
    // (searched a year ahead). False when there is none.
    bool FindAvailableTime(const TcxSchedulerEvent *Event, bool AllowHidden, TDateTime &AStart, TDateTime &AFinish) const;

    TMethod OnEventsChanged; // TNotifyEvent, after each change outside an update bracket
    // What the views showing the events hear of each such change; the number removes it.
    int AddChangeListener(std::function<void()> Listener);
    void RemoveChangeListener(int Number);

protected:
    // Where a subclass keeps a posted or deleted event (the memory storage: nowhere else).
    virtual void StoreEvent(TcxSchedulerEvent *Event, bool IsNew) {}
    virtual void RemoveEvent(TcxSchedulerEvent *Event) {}
    // Replaces every event by those read (FullRefresh of a subclass).
    void SetEvents(std::vector<std::unique_ptr<TcxSchedulerEvent>> Events);
    Variant NextID();
    void Changed();

private:
    // Other (shown between two times) stands in the way of Event.
    bool Blocks(const TcxSchedulerEvent *Event, const TcxSchedulerControlEvent *Other, bool AllowHidden) const;
    bool Conflicts(const TcxSchedulerEvent *Event, TDateTime Start, TDateTime Finish, bool AllowHidden) const;
    bool HiddenEvent(const TcxSchedulerEvent *Event) const;
    std::vector<std::unique_ptr<TcxSchedulerEvent>> FEvents;
    std::vector<std::unique_ptr<TcxSchedulerEvent>> FUnposted;
    QList<TcxSchedulerStorageResourceItem> FResources;
    bool FRemindersActive = true;
    std::unique_ptr<class TcxSchedulerReminders> FReminders;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    int FRefreshCount = 0;
    qint64 FLastID = 0;
    QMap<int, std::function<void()>> FListeners;
    int FLastListener = 0;
    friend class TcxSchedulerDBStorage;
};

// Events in memory only.
class TcxSchedulerStorage : public TcxCustomSchedulerStorage {
    VEL_CLASS(TcxSchedulerStorage, TcxCustomSchedulerStorage)
public:
    explicit TcxSchedulerStorage(TComponent *AOwner) : TcxCustomSchedulerStorage(AOwner) {}
};

} // namespace vel
