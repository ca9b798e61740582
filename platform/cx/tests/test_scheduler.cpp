// Scheduler events: recurrence, occurrences and exceptions, the conflict test, the free-time
// search, and events kept in an embedded Firebird table.
#include "platform/cx/CxRegistration.h"
#include "platform/cx/CxScheduler.h"
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QScopeGuard>
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/cx/CxSchedulerReminders.h"
#include "platform/cx/CxTexts.h"
#include "platform/cx/tests/SchedulerTable.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Seconds and milliseconds are zero, so the minute-precision text that Dates produces loses
// nothing of a time built here.
TDateTime At(int Y, int M, int D, int H = 0, int Min = 0) { return EncodeDateTime(Y, M, D, H, Min, 0, 0); }

// Turns the starts into text in the order given, so comparing two lists also checks their order,
// and a failed check prints readable dates. In the format string "nn" is the minutes, because "mm"
// is already the month.
QStringList Dates(const QList<TDateTime> &Starts)
{
    QStringList out;
    for (TDateTime t : Starts)
        out << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t);
    return out;
}

// Creates an event in the storage, fills it and posts it at once. The returned pointer stays
// usable after the post: callers set further fields through it and post again. A Null resource
// leaves the event tied to none.
TcxSchedulerEvent *Add(TcxCustomSchedulerStorage &S, const QString &Caption, TDateTime Start, TDateTime Finish,
                       int State = tlsBusy, const Variant &Resource = Variant::Null())
{
    TcxSchedulerEvent *e = S.CreateEvent();
    e->Caption = Caption;
    e->Start = Start;
    e->Finish = Finish;
    e->State = State;
    e->SetResourceID(Resource);
    e->Post();
    return e;
}

} // namespace

TEST(CxRecurrence, OccurrencesOfEachKindAndEnd)
{
    struct Case {
        const char *Name;
        TcxRecurrence Kind;
        // Zero leaves a setting open. Without OccurDays a weekly rule repeats on the start's own
        // weekday, and without DayNumber the yearly rule takes the day from the start. A DayNumber
        // of 31 is cut to 28 for February 2026 yet gives 31 again in March, so a shortened month
        // does not shift the later ones.
        int Periodicity, OccurDays, DayNumber, Count;
        // Finish closes a series that has no Count. Every second week from Tuesday 2 June gives 2
        // and 16 June; the next would be 30 June, past the Finish of 29 June.
        TDateTime Finish, Start;
        QStringList Expected;
    } cases[] = {
        {"every second day, three times", cxreDaily, 2, 0, 0, 3, 0, At(2026, 6, 1, 9),
         {"2026-06-01 09:00", "2026-06-03 09:00", "2026-06-05 09:00"}},
        // 1 June 2026 is a Monday: Mondays and Wednesdays, the start's week first.
        {"Mondays and Wednesdays, four times", cxreWeekly, 1, cxWeekdayBit(2) | cxWeekdayBit(4), 0, 4, 0,
         At(2026, 6, 1, 10), {"2026-06-01 10:00", "2026-06-03 10:00", "2026-06-08 10:00", "2026-06-10 10:00"}},
        {"every second week until a date", cxreWeekly, 2, 0, 0, 0, At(2026, 6, 29), At(2026, 6, 2, 8),
         {"2026-06-02 08:00", "2026-06-16 08:00"}},
        {"day 31 of each month falls on the last day", cxreMonthly, 1, 0, 31, 3, 0, At(2026, 1, 31, 12),
         {"2026-01-31 12:00", "2026-02-28 12:00", "2026-03-31 12:00"}},
        {"yearly on 29 February", cxreYearly, 1, 0, 0, 2, 0, At(2028, 2, 29), {"2028-02-29 00:00", "2029-02-28 00:00"}},
    };
    for (const Case &c : cases) {
        TcxSchedulerEventRecurrenceInfo info;
        info.Recurrence = c.Kind;
        info.Periodicity = c.Periodicity;
        info.OccurDays = c.OccurDays;
        info.DayNumber = c.DayNumber;
        info.Count = c.Count;
        info.Finish = c.Finish;
        // The window of 3650 days is far longer than any case needs, so what ends each list is the
        // rule's own Count or Finish and not the search bound.
        EXPECT_EQ(Dates(info.OccurrenceStarts(c.Start, c.Start + 3650)), c.Expected) << c.Name;
        TcxSchedulerEventRecurrenceInfo back;
        // The text form has to carry every setting that equality compares, otherwise a rule would
        // change by being written and read back.
        back.SetAsText(info.AsText());
        EXPECT_TRUE(back == info) << c.Name << ": " << info.AsText().toStdString();
    }
    TcxSchedulerEventRecurrenceInfo open; // no end: the search bound ends it
    // A fresh rule repeats daily. The upper bound is exclusive: 1 to 10 June make ten starts, and
    // midnight on 11 June is left out.
    EXPECT_EQ(open.OccurrenceStarts(At(2026, 6, 1), At(2026, 6, 11)).size(), 10);
    TcxSchedulerEventRecurrenceInfo bad;
    // Apart from the empty text, each entry breaks one thing: an unknown kind letter, five fields
    // in place of seven, a letter where a number belongs, and a negative number.
    for (const char *text : {"", "X;1;0;0;0;0;0", "D;1;0;0;0", "D;a;0;0;0;0;0", "D;1;-4;0;0;0;0"})
        EXPECT_THROW(bad.SetAsText(QString::fromLatin1(text)), EConvertError) << text;
}

TEST(CxSchedulerStorage, ASeriesShowsItsOccurrencesAndItsExceptionsReplaceThem)
{
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *series = Add(storage, QStringLiteral("Stand-up"), At(2026, 6, 1, 9), At(2026, 6, 1, 9, 15));
    // Add has already posted this as a plain event; the second post turns the same event into a
    // series, daily by default, running from 1 to 5 June.
    series->EventType = etPattern;
    series->RecurrenceInfo()->Count = 5;
    series->Post();
    // The exceptions below name their series through ParentID, so the series must have its ID
    // before they are made.
    EXPECT_FALSE(series->ID.IsNull());
    // The third day moved an hour later, the fourth dropped.
    TcxSchedulerEvent *moved = Add(storage, QStringLiteral("Stand-up"), At(2026, 6, 3, 10), At(2026, 6, 3, 10, 15));
    moved->EventType = etCustom;
    moved->ParentID = series->ID;
    // The index counts occurrences from zero, so 2 is the one on 3 June. It is this index, not the
    // event's own time, that says which occurrence is replaced.
    moved->RecurrenceIndex = 2;
    moved->Post();
    // No start or finish is set here: the parent and index 3 are enough to take out the occurrence
    // on 4 June.
    TcxSchedulerEvent *dropped = storage.CreateEvent();
    dropped->EventType = etException;
    dropped->ParentID = series->ID;
    dropped->RecurrenceIndex = 3;
    dropped->Post();
    EXPECT_TRUE(series->HasExceptions());

    QList<TDateTime> starts;
    // The result holds occurrences, not the series event itself. Five days less the dropped one
    // leave four, with the moved one at its own hour.
    for (const auto &e : storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1)))
        starts << e->Start;
    // Sorted here so that the check does not depend on the order in which GetEvents returns
    // occurrences and exceptions.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(Dates(starts), (QStringList{"2026-06-01 09:00", "2026-06-02 09:00", "2026-06-03 10:00", "2026-06-05 09:00"}));

    series->Delete(); // the series goes with its exceptions
    EXPECT_EQ(storage.EventCount(), 0);
}

TEST(CxSchedulerStorage, ConflictsCountBusyEventsOfTheSameResource)
{
    TcxSchedulerStorage storage(nullptr);
    // The third resource is marked not visible. The last two cases rely on that, through the event
    // booked in it.
    storage.Resources() << TcxSchedulerStorageResourceItem{Variant(1), QStringLiteral("Room A")}
                        << TcxSchedulerStorageResourceItem{Variant(2), QStringLiteral("Room B")}
                        << TcxSchedulerStorageResourceItem{Variant(3), QStringLiteral("Archive"), false};
    Add(storage, QStringLiteral("Meeting"), At(2026, 6, 1, 10), At(2026, 6, 1, 11), tlsBusy, Variant(1));
    Add(storage, QStringLiteral("Lunch"), At(2026, 6, 1, 12), At(2026, 6, 1, 13), tlsFree, Variant(1));
    Add(storage, QStringLiteral("Stock-taking"), At(2026, 6, 1, 14), At(2026, 6, 1, 15), tlsBusy, Variant(3));
    struct Case {
        const char *Name;
        TDateTime Start, Finish;
        int State;
        Variant Resource;
        // AllowHidden leaves events of invisible resources out of the test. The same hour over the
        // stock-taking conflicts without it and does not with it.
        bool AllowHidden, Conflict;
    } cases[] = {
        {"overlaps the meeting in its room", At(2026, 6, 1, 10, 30), At(2026, 6, 1, 11, 30), tlsBusy, Variant(1), false, true},
        {"touches the meeting's end", At(2026, 6, 1, 11), At(2026, 6, 1, 12), tlsBusy, Variant(1), false, false},
        {"the other room", At(2026, 6, 1, 10, 30), At(2026, 6, 1, 11, 30), tlsBusy, Variant(2), false, false},
        {"shown as free itself", At(2026, 6, 1, 10, 30), At(2026, 6, 1, 11, 30), tlsFree, Variant(1), false, false},
        {"over a free lunch", At(2026, 6, 1, 12), At(2026, 6, 1, 13), tlsBusy, Variant(1), false, false},
        {"no resource meets every one", At(2026, 6, 1, 10, 30), At(2026, 6, 1, 11), tlsBusy, Variant::Null(), false, true},
        {"a hidden room's event counts", At(2026, 6, 1, 14), At(2026, 6, 1, 15), tlsBusy, Variant::Null(), false, true},
        {"unless hidden events are allowed", At(2026, 6, 1, 14), At(2026, 6, 1, 15), tlsBusy, Variant::Null(), true, false},
    };
    for (const Case &c : cases) {
        // The edited event is not posted, so the cases do not meet one another. Were it stored,
        // the first case's 10:30 to 11:30 would run into the second's 11:00 to 12:00 in the same
        // room.
        auto edited = storage.CreateControlEvent();
        edited->Start = c.Start;
        edited->Finish = c.Finish;
        edited->State = c.State;
        edited->SetResourceID(c.Resource);
        EXPECT_EQ(storage.CheckIntersection(edited.get(), c.AllowHidden), c.Conflict) << c.Name;
    }
    // An event never conflicts with itself.
    auto own = storage.CreateControlEvent(storage.Events(0));
    // The copy has the same hour and room as the stored meeting it was made from, so only
    // recognising its source keeps this from being a conflict.
    EXPECT_FALSE(storage.CheckIntersection(own.get(), false));
}

TEST(CxSchedulerStorage, FreeTimeIsFoundAfterWhatIsInTheWay)
{
    TcxSchedulerStorage storage(nullptr);
    Add(storage, QStringLiteral("A"), At(2026, 6, 1, 9), At(2026, 6, 1, 10));
    Add(storage, QStringLiteral("B"), At(2026, 6, 1, 10), At(2026, 6, 1, 11, 30));
    Add(storage, QStringLiteral("C"), At(2026, 6, 1, 12), At(2026, 6, 1, 13));
    auto edited = storage.CreateControlEvent();
    // The wanted hour overlaps both A and B, which follow each other without a gap, so the search
    // has to move past 11:30 and then past C. The length of one hour is kept in the result.
    edited->Start = At(2026, 6, 1, 9, 30);
    edited->Finish = At(2026, 6, 1, 10, 30);
    TDateTime start = 0, finish = 0;
    // Asserted, since start and finish are only worth comparing once a time has been found.
    ASSERT_TRUE(storage.FindAvailableTime(edited.get(), false, start, finish));
    EXPECT_EQ(Dates({start, finish}), (QStringList{"2026-06-01 13:00", "2026-06-01 14:00"})); // 11:30-12:00 is too short
    edited->Finish = edited->Start; // no length: nothing to place
    EXPECT_FALSE(storage.FindAvailableTime(edited.get(), false, start, finish));
}

TEST(CxSchedulerMinutes, TextAndBack)
{
    // Both the unit words read and the texts shown depend on the user language, so it is fixed
    // here and restored at the end. The loop uses only EXPECT checks, so a failed case still
    // reaches the restore.
    cxSetUserLanguage(TcxLanguage::English);
    struct Case {
        const char *Text;
        bool Valid;
        int Minutes;
        // The text shown uses the largest unit that divides the minutes evenly, not the unit
        // typed: 120 becomes "2 hours", but "1.5 h" is 90 and stays "90 minutes". 20160 is 14
        // times 1440, so it shows as weeks. The unit stays plural even for one.
        const char *Shown;
    } cases[] = {{"15", true, 15, "15 minutes"}, {"90 min", true, 90, "90 minutes"}, {"2 hours", true, 120, "2 hours"},
                 {"1.5 h", true, 90, "90 minutes"}, {"1 day", true, 1440, "1 days"}, {"2 weeks", true, 20160, "2 weeks"},
                 {"soon", false, 0, ""}, {"-5", false, 0, ""}, {"5 parsecs", false, 0, ""}};
    for (const Case &c : cases) {
        int minutes = -1;
        EXPECT_EQ(cxTextToMinutes(QString::fromUtf8(c.Text), minutes), c.Valid) << c.Text;
        // For refused text only the return value is checked; what is left in minutes is not part
        // of the contract tested here.
        if (c.Valid) {
            EXPECT_EQ(minutes, c.Minutes) << c.Text;
            EXPECT_EQ(cxMinutesToText(minutes), QString::fromUtf8(c.Shown)) << c.Text;
        }
    }
    cxRestoreUserLanguage();
}

TEST(CxSchedulerDBStorage, EventsAreStoredInATableAndReadBack)
{
    dbtest::TTestDatabase t(QStringLiteral("UTF8"));
    dbtest::CreateEventsTable(t);
    // Each call opens another data set over the same table, so the second storage shares nothing
    // with the first but the stored rows.
    auto open = [&] { return dbtest::OpenEvents(t); };
    {
        // This storage lives only inside the block. It is gone before the second one opens, so
        // what is read back can only come from the table.
        TcxSchedulerDBStorage storage(nullptr);
        storage.SetDataSet(open());
        ASSERT_TRUE(storage.IsActive());
        EXPECT_TRUE(storage.IsRecurrenceAvailable());
        // The resource is an array of a number and a string, which makes the event shared by two
        // resources with IDs of different types; both are looked up after reading back.
        TcxSchedulerEvent *visit = Add(storage, QStringLiteral("Supplier visit"), At(2026, 6, 1, 10), At(2026, 6, 1, 11),
                                       tlsTentative, VarArrayOf({Variant(1), Variant(QStringLiteral("desk"))}));
        visit->Location = QStringLiteral("Склад №2");
        visit->Reminder = true;
        visit->ReminderMinutesBeforeStart = 30;
        visit->Post();
        TcxSchedulerEvent *series = Add(storage, QStringLiteral("Delivery"), At(2026, 6, 2, 8), At(2026, 6, 2, 9));
        series->EventType = etPattern;
        // No weekday is set, so the series keeps to the Tuesday of its start: 2, 9, 16 and 23
        // June.
        series->RecurrenceInfo()->Recurrence = cxreWeekly;
        series->RecurrenceInfo()->Count = 4;
        series->Post();
        TcxSchedulerEvent *gap = storage.CreateEvent();
        gap->EventType = etException;
        gap->ParentID = series->ID;
        // Index 1 is the second delivery, 9 June, and the start set below is the time it would
        // have had.
        gap->RecurrenceIndex = 1;
        gap->Start = gap->Finish = At(2026, 6, 9, 8);
        gap->Post();
        // Three rows after six posts: posting an event again updates its row and adds none. The
        // query runs while the storage is still alive, so the posts themselves have written the
        // rows.
        EXPECT_EQ(dbtest::ReadOne(t.Database, QStringLiteral("SELECT COUNT(*) FROM EVENTS")), QStringLiteral("3"));
    }
    TcxSchedulerDBStorage again(nullptr);
    again.SetDataSet(open());
    // Asserted because the lines below index the events by position.
    ASSERT_EQ(again.EventCount(), 3);
    const TcxSchedulerEvent *visit = again.Events(0);
    EXPECT_EQ(visit->Caption, QStringLiteral("Supplier visit"));
    EXPECT_EQ(visit->Location, QStringLiteral("Склад №2"));
    EXPECT_EQ(visit->Start, At(2026, 6, 1, 10));
    EXPECT_EQ(visit->State, int(tlsTentative));
    EXPECT_TRUE(visit->Reminder);
    EXPECT_EQ(visit->ReminderMinutesBeforeStart, 30);
    EXPECT_TRUE(visit->IsSharedWithResource(Variant(1)));
    EXPECT_TRUE(visit->IsSharedWithResource(Variant(QStringLiteral("desk"))));
    TcxSchedulerEvent *series = again.Events(1);
    EXPECT_EQ(series->EventType, etPattern);
    EXPECT_EQ(series->RecurrenceInfo()->Recurrence, cxreWeekly);
    EXPECT_EQ(again.GetEvents(At(2026, 6, 1), At(2026, 7, 1)).size(), 1u + 3u); // the visit and three deliveries
    // Deleting the series also removes the row of its exception, which leaves only the visit.
    series->Delete();
    EXPECT_EQ(dbtest::ReadOne(t.Database, QStringLiteral("SELECT COUNT(*) FROM EVENTS")), QStringLiteral("1"));
    // Reads the table again, so the count below reflects the stored rows and not just the list in
    // memory.
    again.FullRefresh();
    EXPECT_EQ(again.EventCount(), 1);
}

// Two users' storages over one table whose data sets take their keys from a generator: each
// new event gets the generator's next value, so the second user's event does not collide with
// the first's (the highest id each had read plus one would be the same).
TEST(CxSchedulerDBStorage, NewEventsOfTwoUsersTakeTheirIdsFromTheGenerator)
{
    dbtest::TTestDatabase t(QStringLiteral("UTF8"));
    dbtest::CreateEventsTable(t);
    // A generator hands out its value after stepping, so with 40 set the first new key is 41.
    t.Execute({"CREATE GENERATOR GEN_EVENTS", "SET GENERATOR GEN_EVENTS TO 40"});
    auto open = [&] {
        TpFIBDataSet *ds = dbtest::OpenEvents(t);
        ds->SetKeyFields(QStringLiteral("ID"));
        ds->SetGeneratorName(QStringLiteral("GEN_EVENTS"));
        return ds;
    };
    // Both storages open before either adds an event, so both have read an empty table and neither
    // sees the other's row by itself.
    TcxSchedulerDBStorage first(nullptr), second(nullptr);
    first.SetDataSet(open());
    second.SetDataSet(open());
    TcxSchedulerEvent *delivery = Add(first, QStringLiteral("Приёмка"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    // Add has already stored the event. This second post must keep its key; if it drew another
    // value, the other user's event would not get 42.
    delivery->Post();
    TcxSchedulerEvent *count = Add(second, QStringLiteral("Инвентаризация"), At(2026, 6, 1, 12), At(2026, 6, 1, 13));
    EXPECT_NO_THROW(count->Post());
    EXPECT_EQ(delivery->ID.AsInt64(), 41);
    EXPECT_EQ(count->ID.AsInt64(), 42);
    EXPECT_EQ(dbtest::ReadOne(t.Database, QStringLiteral("SELECT CAPTION FROM EVENTS WHERE ID = 41")), QStringLiteral("Приёмка"));
    EXPECT_EQ(dbtest::ReadOne(t.Database, QStringLiteral("SELECT CAPTION FROM EVENTS WHERE ID = 42")),
              QStringLiteral("Инвентаризация"));
}

// Which reminders are due: from the start less the minutes before until the event ends, each
// occurrence of a series on its own; dismissing a plain event clears its stored reminder,
// dismissing an occurrence or snoozing holds only for that one.
TEST(CxSchedulerReminders, DueFromTheMinutesBeforeUntilTheEndDismissedOrSnoozed)
{
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *visit = Add(storage, QStringLiteral("Приёмка"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    visit->Reminder = true;
    visit->ReminderMinutesBeforeStart = 15;
    visit->Post();
    // Same hours as the visit but no reminder. It must be missing from every list below.
    Add(storage, QStringLiteral("Без напоминания"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    TcxSchedulerEvent *series = Add(storage, QStringLiteral("Планёрка"), At(2026, 6, 2, 9), At(2026, 6, 2, 9, 30));
    series->EventType = etPattern;
    // Daily by default, so the occurrences fall on 2, 3 and 4 June, each due from 08:30 until it
    // ends at 09:30.
    series->RecurrenceInfo()->Count = 3;
    series->Reminder = true;
    series->ReminderMinutesBeforeStart = 30;
    series->Post();
    TcxSchedulerReminders &r = *storage.Reminders();
    // Joins everything due at the moment given, so a reminder too many fails a check just as a
    // missing one does.
    auto due = [&](TDateTime Now) {
        QStringList out;
        for (const auto &d : r.Due(Now))
            out << d.Caption + FormatDateTime(QStringLiteral(" dd hh:nn"), d.Start);
        return out.join(QStringLiteral(", ")).toStdString();
    };
    // The first minute counts and the end does not: the visit at 10:00 with 15 minutes' notice is
    // due at 09:45 and no longer at 11:00. On 3 June only that day's occurrence shows, as the one
    // before has ended.
    const struct {
        TDateTime Now;
        const char *Due;
    } cases[] = {
        {At(2026, 6, 1, 9, 44), ""},
        {At(2026, 6, 1, 9, 45), "Приёмка 01 10:00"},
        {At(2026, 6, 1, 10, 59), "Приёмка 01 10:00"},
        {At(2026, 6, 1, 11, 0), ""},
        {At(2026, 6, 2, 8, 29), ""},
        {At(2026, 6, 2, 8, 30), "Планёрка 02 09:00"},
        {At(2026, 6, 3, 8, 45), "Планёрка 03 09:00"},
    };
    // These run before any snooze or dismissal, since both change what the same storage reports
    // afterwards.
    for (const auto &c : cases)
        EXPECT_EQ(due(c.Now), c.Due) << FormatDateTime(QStringLiteral("dd hh:nn"), c.Now).toStdString();

    // The snooze end is inclusive: silent at 09:54, due again at 09:55.
    r.Snooze(r.Due(At(2026, 6, 1, 9, 50)).at(0), At(2026, 6, 1, 9, 55));
    EXPECT_EQ(due(At(2026, 6, 1, 9, 54)), "");
    EXPECT_EQ(due(At(2026, 6, 1, 9, 55)), "Приёмка 01 10:00");
    r.Dismiss(r.Due(At(2026, 6, 1, 9, 56)).at(0));
    EXPECT_FALSE(storage.EventByID(visit->ID)->Reminder) << "the stored event reminds no more";
    EXPECT_EQ(due(At(2026, 6, 1, 10, 0)), "");
    // Here the item is an occurrence, so only 2 June falls silent; the series keeps its own
    // Reminder flag, checked below.
    r.Dismiss(r.Due(At(2026, 6, 2, 8, 40)).at(0));
    EXPECT_EQ(due(At(2026, 6, 2, 8, 41)), "");
    EXPECT_EQ(due(At(2026, 6, 3, 8, 41)), "Планёрка 03 09:00") << "the next occurrence still reminds";
    EXPECT_TRUE(series->Reminder);
    // The same moment was due just above, so the empty list comes from the switch alone.
    storage.SetRemindersActive(false);
    EXPECT_EQ(due(At(2026, 6, 3, 8, 41)), "");
}

// The scheduler control as a form stream keeps it: its storage, its views and what a person
// may do with the events, read back and written again unchanged.
TEST(SchedulerControl, ComesBackFromTheStreamWithItsViewsAndOperations)
{
    // The stream names its classes as text, so they must be registered before the form is read.
    RegisterFormsClasses();
    RegisterCxClasses();
    // The scheduler refers to Storage before that object appears in the text, so the reference can
    // only be resolved once the storage has been read as well.
    const char *text = R"(object Form1: TForm
  Left = 0
  Top = 0
  Caption = 'Form1'
  ClientHeight = 400
  ClientWidth = 600
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Scheduler: TcxScheduler
    Left = 0
    Top = 0
    Width = 600
    Height = 400
    Align = alClient
    TabOrder = 0
    EventOperations.Deleting = False
    Storage = Storage
    ViewDay.TimeScale = 15
    ViewWeek.Active = True
  end
  object Storage: TcxSchedulerStorage
  end
end
)";
    const QByteArray stream = ObjectTextToBinary(QString::fromLatin1(text));
    auto *form = new TForm(nullptr);
    // A failed ASSERT returns from the test early; the guard deletes the form on that path too.
    const auto freed = qScopeGuard([form] { delete form; });
    BytesToComponent(stream, form);
    // Both sides are turned back into text, so a difference shows up as a readable property line
    // and not as raw bytes.
    EXPECT_EQ(ObjectBinaryToText(ComponentToBytes(form)).toStdString(), ObjectBinaryToText(stream).toStdString());
    auto *scheduler = dynamic_cast<TcxScheduler *>(form->FindComponent(QStringLiteral("Scheduler")));
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->Storage(), form->FindComponent(QStringLiteral("Storage")));
    EXPECT_EQ(scheduler->ViewKind(), svWeek);
    EXPECT_TRUE(scheduler->ViewWeek()->Active());
    // The stream only switches the week view on; the day view has to go inactive as a result.
    EXPECT_FALSE(scheduler->ViewDay()->Active());
    EXPECT_EQ(scheduler->ViewDay()->TimeScale(), 15);
    EXPECT_FALSE(scheduler->EventOperations()->Deleting);
    // Creating is not in the stream, so it keeps its default; turning off Deleting must not affect
    // it.
    EXPECT_TRUE(scheduler->EventOperations()->Creating);
    // The week shown starts on the Monday of the chosen day.
    scheduler->SetSelectedDate(EncodeDate(2026, 12, 26)); // a Saturday
    EXPECT_EQ(scheduler->FirstVisibleDay(), EncodeDate(2026, 12, 21));
    EXPECT_EQ(scheduler->VisibleDayCount(), 7);
}
