// The scheduler's event dialog over a storage in memory and one in an embedded database,
// answered by scripted steps in place of a person.
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/cx/CxTexts.h"
#include "platform/cx/tests/SchedulerTable.h"
#include "platform/forms/Dialogs.h"
#include "stdforms/StdForms.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel {
namespace {

using Form = TcxVelSchedulerEventEditorForm;

// Drives the event editor form through cxShowEventEditorEx and checks what reaches the storage. A
// test takes a control event from a storage, new or made from a stored one, sets options in Info,
// queues the answers and opens the dialog, mostly through Edit. Answers are used up in the order
// they were queued, so a question that comes before the dialog needs its answer queued first.
// Tests needing another sequence of dialogs call the form directly and then flush its deferred
// deletion themselves. The last test hands an event to a Pascal script instead.
TDateTime At(int Y, int M, int D, int H = 0, int Min = 0) { return EncodeDateTime(Y, M, D, H, Min, 0, 0); }

// Gives each test an empty storage in memory and a fresh Info. Options set in Info stay in force
// for later dialogs of the same test, so a test that opens several has to reset what it no longer
// wants.
class EventEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStdFormClasses(); }
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", Settings.path().toUtf8()); // the dialog metrics go here
        // The tests compare captions with English text such as "Event - Untitled", so the language
        // must not depend on the computer.
        cxSetUserLanguage(TcxLanguage::English);
        // Allows overlapping events by default. The conflict tests set this to false, and only
        // then does an overlap disable OK.
        Info.Intersection = true;
    }
    void TearDown() override
    {
        TDialogService::Instance().ClearAnswers();
        // AskedAbout counts over the whole record, so questions left from an earlier test would be
        // counted too.
        TDialogService::Instance().ClearAsked();
        cxRestoreUserLanguage();
    }

    // Opens the dialog for the event; Fill plays the person and Result is the button pressed
    // (mrNone: the one Fill pressed).
    bool Edit(TcxSchedulerControlEvent *Event, std::function<void(Form *)> Fill, TModalResult Result = mrOk)
    {
        // Fill is captured by value because it runs later, inside cxShowEventEditorEx. A failed
        // ASSERT in the lambda leaves only the lambda, not the test.
        TDialogService::Instance().QueueFormAnswer(Result, [Fill](QObject *F) {
            auto *f = dynamic_cast<Form *>(F);
            ASSERT_NE(f, nullptr);
            if (Fill)
                Fill(f);
        });
        // The form has no owner and releases itself in the call below, so neither Edit nor its
        // caller may touch it afterwards.
        auto *form = new Form(nullptr);
        if (BeforeShow)
            BeforeShow(form);
        Info.Event = Event;
        bool modified = false;
        const bool ok = form->cxShowEventEditorEx(nullptr, &Info, modified);
        Modified = modified;
        QCoreApplication::sendPostedEvents(); // the released dialog goes
        // No event loop runs in the test, so the deferred deletion has to be sent by its own event
        // type. An exception from the dialog skips this line, and the caller must then do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok;
    }

    // Puts a finished event into Storage. The returned pointer stays the storage's property, so
    // the tests never free it.
    TcxSchedulerEvent *Store(const QString &Caption, TDateTime Start, TDateTime Finish)
    {
        TcxSchedulerEvent *e = Storage.CreateEvent();
        e->Caption = Caption;
        e->Start = Start;
        e->Finish = Finish;
        e->Post();
        return e;
    }

    // How many times a question with this text was asked.
    static int AskedAbout(const char *Key)
    {
        // Keeps only the text before the first placeholder, because the question shown has its
        // arguments filled in: a resource "Delete %s?" is searched for as "Delete ".
        const QString text = cxGetResourceString(QString::fromLatin1(Key)).section(QLatin1Char('%'), 0, 0);
        int n = 0;
        // Opened forms are recorded here as well, so the kind is checked before the text. Each
        // match adds true, which counts as 1.
        for (const TDialogRecord &r : TDialogService::Instance().Asked())
            n += r.Request.Kind == TDialogRequest::dkMessage && r.Request.Text.contains(text);
        return n;
    }

    QTemporaryDir Settings;
    TcxSchedulerStorage Storage{nullptr};
    TcxSchedulerEventEditInfo Info;
    bool Modified = false;
    std::function<void(Form *)> BeforeShow; // on the new dialog, before the event is loaded
};

TEST_F(EventEditor, ANewEventTakesWhatWasTypedAndTheHandlersSeeIt)
{
    int loads = 0, updates = 0;
    TcxSchedulerEvent *seen = nullptr;
    // A control event made without a source is not in the storage yet; it gets there when the
    // dialog is confirmed.
    auto edited = Storage.CreateControlEvent();
    edited->Start = At(2026, 6, 1, 10);
    edited->Finish = At(2026, 6, 1, 11);
    const int businessColor = cxEventLabels()[2].Color;
    // The load handler must be set before the dialog opens: by the time Fill runs, the event has
    // been loaded and loads is already 1.
    BeforeShow = [&](Form *f) { f->OnLoadEvent = TNotifyEvent::FromFunction([&](TObject *) { ++loads; }); };
    const bool ok = Edit(edited.get(), [&](Form *f) {
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(f->Caption(), QStringLiteral("Event - Untitled"));
        EXPECT_EQ(f->ActiveControl(), f->teSubject);
        EXPECT_EQ(f->teStart->Text(), QStringLiteral("10:00"));
        // The handler writes straight into the event it is given, before the event is posted,
        // which is why its Message is found in the stored event.
        f->OnUpdateEvent = TNotifyEvent::FromFunction([&](TObject *Sender) {
            ++updates;
            seen = dynamic_cast<TcxSchedulerEvent *>(Sender);
            seen->Message = QStringLiteral("written by the application");
        });
        f->teSubject->SetText(QStringLiteral("Inventory"));
        f->teLocation->SetText(QStringLiteral("Store room"));
        f->icbLabel->SetItemIndex(2);
        f->icbLabel->Change(); // as a pick from the list does
        f->cbReminder->SetChecked(true);
        f->cbReminderMinutesBeforeStart->SetText(QStringLiteral("1 hour"));
        // Only the end time is typed; the date stays, so the event ends at 12:30 on June 1.
        f->teEnd->SetText(QStringLiteral("12:30"));
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Modified);
    EXPECT_EQ(updates, 1);
    // The handler is given the control event being edited, not the event that the storage keeps.
    EXPECT_EQ(seen, edited.get());
    ASSERT_EQ(Storage.EventCount(), 1);
    const TcxSchedulerEvent *e = Storage.Events(0);
    EXPECT_EQ(e->Caption, QStringLiteral("Inventory"));
    EXPECT_EQ(e->Location, QStringLiteral("Store room"));
    EXPECT_EQ(e->Message, QStringLiteral("written by the application"));
    EXPECT_EQ(e->LabelColor, businessColor);
    EXPECT_TRUE(e->Reminder);
    // The reminder text is turned into minutes: "1 hour" becomes 60.
    EXPECT_EQ(e->ReminderMinutesBeforeStart, 60);
    EXPECT_EQ(e->Start, At(2026, 6, 1, 10));
    EXPECT_EQ(e->Finish, At(2026, 6, 1, 12, 30));
    EXPECT_EQ(e->EventType, etNone);
}

TEST_F(EventEditor, AnAllDayEventIsShownOnItsDaysAndStoredUntilMidnightAfter)
{
    auto edited = Storage.CreateControlEvent();
    edited->Start = At(2026, 6, 1, 9);
    edited->Finish = At(2026, 6, 1, 10);
    edited->State = tlsBusy;
    ASSERT_TRUE(Edit(edited.get(), [](Form *f) {
        f->icbShowTimeAs->AddItem(QStringLiteral("Free"), Variant(0)); // the application's designed states
        f->icbShowTimeAs->AddItem(QStringLiteral("Tentative"), Variant(1));
        f->icbShowTimeAs->AddItem(QStringLiteral("Busy"), Variant(2));
        f->icbShowTimeAs->SetItemIndex(tlsBusy);
        // Ticking all-day hides the time editors and moves the state from busy to free within the
        // same click, before OK is pressed.
        f->cbAllDayEvent->SetChecked(true);
        EXPECT_FALSE(f->teStart->Visible());
        EXPECT_EQ(f->icbShowTimeAs->ItemIndex(), int(tlsFree)); // the all-day default state follows
    }));
    const TcxSchedulerEvent *e = Storage.Events(0);
    EXPECT_TRUE(e->AllDayEvent);
    EXPECT_EQ(e->Start, At(2026, 6, 1));
    // The stored end is exclusive: 9:00 to 10:00 on June 1 becomes midnight June 1 to midnight
    // June 2.
    EXPECT_EQ(e->Finish, At(2026, 6, 2));
    EXPECT_EQ(e->State, int(tlsFree));
    // Opens the stored event again. The end date shown is the last day covered, June 1, one day
    // before the stored Finish.
    auto again = Storage.CreateControlEvent(Storage.Events(0));
    TDateTime shownStart = 0, shownEnd = 0;
    EXPECT_FALSE(Edit(again.get(), [&](Form *f) {
        // The dates are copied out because the dialog is already gone when Edit returns.
        shownStart = f->deStart->Date();
        shownEnd = f->deEnd->Date();
    }, mrCancel));
    EXPECT_EQ(shownStart, At(2026, 6, 1));
    EXPECT_EQ(shownEnd, At(2026, 6, 1));
}

TEST_F(EventEditor, RecurrenceMakesASeriesAndOneOccurrenceIsEditedAlone)
{
    Store(QStringLiteral("Delivery"), At(2026, 6, 1, 8), At(2026, 6, 1, 9));
    auto edited = Storage.CreateControlEvent(Storage.Events(0));
    // The platform's recurrence editor answers next: daily, two occurrences.
    TDialogService &dialogs = TDialogService::Instance();
    // The click opens the recurrence editor from within this first answer, so the second answer is
    // used while the first one is still running.
    dialogs.QueueFormAnswer(mrOk, [](QObject *F) { dynamic_cast<Form *>(F)->btnRecurrence->Click(); });
    dialogs.QueueFormAnswer(mrOk, [](QObject *F) {
        auto *r = dynamic_cast<TcxSchedulerRecurrenceEventEditorForm *>(F);
        ASSERT_NE(r, nullptr);
        r->cbPattern->SetItemIndex(cxreDaily);
        // This entry ends the series after a number of occurrences, which makes seCount count.
        // Three daily ones from June 1 fall on June 1, 2 and 3.
        r->cbEnd->SetItemIndex(1);
        r->seCount->SetValue(3);
    });
    // Edit is not used here because it would queue an answer of its own behind the two above.
    auto *form = new Form(nullptr);
    Info.Event = edited.get();
    bool modified = false;
    EXPECT_TRUE(form->cxShowEventEditorEx(nullptr, &Info, modified));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The stored event itself became the pattern; no second event was added.
    ASSERT_EQ(Storage.EventCount(), 1);
    TcxSchedulerEvent *series = Storage.Events(0);
    EXPECT_EQ(series->EventType, etPattern);
    EXPECT_EQ(series->RecurrenceInfo()->Count, 3);
    // GetEvents spreads the pattern out into its occurrences, so one stored event gives three
    // here.
    auto shown = Storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1));
    ASSERT_EQ(shown.size(), 3u);

    // The second day alone: "Yes" to "only this occurrence".
    dialogs.QueueAnswer(mrYes);
    ASSERT_TRUE(Edit(shown[1].get(), [](Form *f) {
        EXPECT_TRUE(f->pnlTime->Visible());
        f->teSubject->SetText(QStringLiteral("Late delivery"));
        f->teStart->SetText(QStringLiteral("11:00"));
        f->teEnd->SetText(QStringLiteral("12:00"));
    }));
    ASSERT_EQ(Storage.EventCount(), 2);
    const TcxSchedulerEvent *custom = Storage.Events(1);
    // The edited day is stored as an event of its own, tied to the series by ParentID and by its
    // index. The index counts from 0, so June 2 is 1.
    EXPECT_EQ(custom->EventType, etCustom);
    EXPECT_EQ(custom->ParentID.AsString(), series->ID.AsString());
    EXPECT_EQ(custom->RecurrenceIndex, 1);
    EXPECT_EQ(custom->Start, At(2026, 6, 2, 11));

    // The whole series from its third occurrence: the pattern is written, the time panel
    // gives way to the recurrence description.
    shown = Storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1));
    ASSERT_EQ(shown.size(), 3u);
    // With this set the dialog opens on the pattern without asking, so no answer is queued for the
    // question.
    Info.ForcePatternEditing = true;
    ASSERT_TRUE(Edit(shown[2].get(), [](Form *f) {
        EXPECT_FALSE(f->pnlTime->Visible());
        EXPECT_TRUE(f->lbRecurrencePattern->Caption().startsWith(QStringLiteral("Every 1 days from")))
            << f->lbRecurrencePattern->Caption().toStdString();
        f->teSubject->SetText(QStringLiteral("Morning delivery"));
    }));
    EXPECT_EQ(series->Caption, QStringLiteral("Morning delivery"));
    // Although the series was opened from its third occurrence, the pattern keeps its own start on
    // June 1 and does not move to June 3.
    EXPECT_EQ(series->Start, At(2026, 6, 1, 8));
    EXPECT_EQ(Storage.EventCount(), 2);
}

TEST_F(EventEditor, AConflictDisablesOKAndTheFreeTimeSearchMovesTheEvent)
{
    Store(QStringLiteral("Meeting"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    Info.Intersection = false;
    auto edited = Storage.CreateControlEvent();
    // 10:30 to 11:30 overlaps the last half hour of the stored meeting.
    edited->Start = At(2026, 6, 1, 10, 30);
    edited->Finish = At(2026, 6, 1, 11, 30);
    // Cancel while OK is disabled closes without the exit question, changes and all.
    EXPECT_FALSE(Edit(edited.get(), [](Form *f) {
        EXPECT_TRUE(f->pnlInformation->Visible());
        EXPECT_FALSE(f->btnOk->Enabled());
        f->teSubject->SetText(QStringLiteral("Clash"));
    }, mrCancel));
    EXPECT_EQ(AskedAbout("scxExitConfirmation"), 0);
    EXPECT_EQ(Storage.EventCount(), 1);

    auto again = Storage.CreateControlEvent();
    again->Start = At(2026, 6, 1, 10, 30);
    again->Finish = At(2026, 6, 1, 11, 30);
    ASSERT_TRUE(Edit(again.get(), [](Form *f) {
        // The search moves the event to 11:00, right where the meeting ends, and keeps its length
        // of an hour, so it ends at 12:00. Events that only touch do not conflict.
        f->btnFindAvailable->Click();
        EXPECT_EQ(f->teStart->Text(), QStringLiteral("11:00"));
        EXPECT_FALSE(f->pnlInformation->Visible());
        EXPECT_TRUE(f->btnOk->Enabled());
        // Moving it back shows the conflict again.
        f->teStart->SetText(QStringLiteral("10:45"));
        // The check runs as soon as the time changes, without waiting for OK.
        EXPECT_FALSE(f->btnOk->Enabled());
        f->teStart->SetText(QStringLiteral("11:00"));
    }));
    EXPECT_EQ(Storage.Events(1)->Start, At(2026, 6, 1, 11));
    EXPECT_EQ(Storage.Events(1)->Finish, At(2026, 6, 1, 12));
}

TEST_F(EventEditor, TheCloseQuestionsDecideWhatHappens)
{
    // One row for each way of closing. Where Pressed is mrNone, the row tests Delete, which the
    // scripted person clicks.
    struct Case {
        const char *Name;
        bool Change;
        TModalResult Pressed;
        QList<TModalResult> Answers; // to the questions, in order
        const char *Question;        // the question asked (nullptr: none)
        const char *Caption;         // the stored event's caption afterwards ("" : deleted)
        bool Result;
    } cases[] = {
        {"unchanged Cancel asks nothing", false, mrCancel, {}, nullptr, "Old", false},
        {"changed Cancel, No: closes without saving", true, mrCancel, {mrNo}, "scxExitConfirmation", "Old", false},
        {"changed Cancel, Yes: saves", true, mrCancel, {mrYes}, "scxExitConfirmation", "New", true},
        {"unchanged Delete deletes without asking", false, mrNone, {}, nullptr, "", false},
        {"changed Delete asks first, Yes", true, mrNone, {mrYes}, "scxDeleteConfirmation", "", false},
        {"changed Delete asks first, No: nothing more to answer", true, mrNone, {mrNo}, "scxDeleteConfirmation", "Old", false},
    };
    for (const Case &c : cases) {
        // A storage for each case, so a deletion in one row cannot affect the next.
        TcxSchedulerStorage storage(nullptr);
        TcxSchedulerEvent *e = storage.CreateEvent();
        e->Caption = QStringLiteral("Old");
        e->Start = At(2026, 6, 1, 10);
        e->Finish = At(2026, 6, 1, 11);
        e->Post();
        auto edited = storage.CreateControlEvent(e);
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().QueueFormAnswer(c.Pressed, [&](QObject *F) {
            auto *f = dynamic_cast<Form *>(F);
            if (c.Change)
                f->teSubject->SetText(QStringLiteral("New"));
            if (c.Pressed == mrNone)
                f->btnDelete->Click();
        });
        // These go behind the form's answer because the questions are asked while the dialog is
        // closing.
        for (TModalResult a : c.Answers)
            TDialogService::Instance().QueueAnswer(a);
        auto *form = new Form(nullptr);
        Info.Event = edited.get();
        bool modified = false;
        EXPECT_EQ(form->cxShowEventEditorEx(nullptr, &Info, modified), c.Result) << c.Name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.Question)
            EXPECT_EQ(AskedAbout(c.Question), 1) << c.Name;
        else
            EXPECT_EQ(TDialogService::Instance().Asked().size(), 1) << c.Name; // the dialog itself only
        // An empty storage gives a null string, which Qt treats as equal to "", the table's sign
        // for a deleted event.
        const QString caption = storage.EventCount() ? storage.Events(0)->Caption : QString();
        EXPECT_EQ(caption, QString::fromLatin1(c.Caption)) << c.Name;
        // A question that was expected but never asked would leave its answer in the queue.
        EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 0) << c.Name;
        TDialogService::Instance().ClearAnswers();
    }
}

TEST_F(EventEditor, AnEndBeforeTheStartIsRefused)
{
    auto edited = Storage.CreateControlEvent();
    edited->Start = At(2026, 6, 1, 10);
    edited->Finish = At(2026, 6, 1, 11);
    // Three answers follow one another: the end is set to 09:00, before the 10:00 start, the
    // warning is confirmed, and the dialog, still open, is given a valid end.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *F) {
        dynamic_cast<Form *>(F)->teEnd->SetText(QStringLiteral("09:00"));
    });
    TDialogService::Instance().QueueAnswer(mrOk); // the warning
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *F) {
        auto *f = dynamic_cast<Form *>(F);
        // After the refusal the focus is on the end date, where the correction belongs.
        EXPECT_EQ(f->ActiveControl(), f->deEnd);
        f->teEnd->SetText(QStringLiteral("10:30"));
    });
    auto *form = new Form(nullptr);
    Info.Event = edited.get();
    bool modified = false;
    EXPECT_TRUE(form->cxShowEventEditorEx(nullptr, &Info, modified));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AskedAbout("scxWrongTimeBounds"), 1);
    ASSERT_EQ(Storage.EventCount(), 1);
    EXPECT_EQ(Storage.Events(0)->Finish, At(2026, 6, 1, 10, 30));
}

TEST_F(EventEditor, AFailingUpdateHandlerIsReportedAndNothingIsPosted)
{
    Store(QStringLiteral("Old"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    auto edited = Storage.CreateControlEvent(Storage.Events(0));
    EXPECT_FALSE(Edit(edited.get(), [](Form *f) {
        // The handler throws while OK is being handled. The dialog shows the message as an error
        // and the call returns false, leaving the stored caption as it was.
        f->OnUpdateEvent = TNotifyEvent::FromFunction([](TObject *) { throw Exception(QStringLiteral("no such client")); });
        f->teSubject->SetText(QStringLiteral("New"));
    }));
    EXPECT_EQ(Storage.Events(0)->Caption, QStringLiteral("Old"));
    // Checked first, since LastAsked needs at least one record.
    ASSERT_FALSE(TDialogService::Instance().Asked().isEmpty());
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, QStringLiteral("no such client"));
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.DlgType, mtError);
}

TEST_F(EventEditor, DeletingOneOccurrenceLeavesAnExceptionAndTheSeriesCanGoWhole)
{
    TcxSchedulerEvent *series = Store(QStringLiteral("Stand-up"), At(2026, 6, 1, 9), At(2026, 6, 1, 9, 15));
    // Turns the posted event into a pattern of three occurrences; the second Post hands the change
    // to the storage.
    series->EventType = etPattern;
    series->RecurrenceInfo()->Count = 3;
    series->Post();
    auto shown = Storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1));
    TDialogService::Instance().QueueAnswer(mrYes); // open this occurrence
    TDialogService::Instance().QueueFormAnswer(mrNone, [](QObject *F) {
        // Queued just before the click that raises the question. The earlier mrYes has by then
        // been used to open this occurrence alone.
        TDialogService::Instance().QueueAnswer(mrYes); // delete only this occurrence
        dynamic_cast<Form *>(F)->btnDelete->Click();
    });
    auto *form = new Form(nullptr);
    Info.Event = shown[1].get();
    bool modified = false;
    form->cxShowEventEditorEx(nullptr, &Info, modified);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deleted day is gone from the range while the other two occurrences remain.
    EXPECT_EQ(Storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1)).size(), 2u);

    shown = Storage.GetEvents(At(2026, 6, 1), At(2026, 7, 1));
    TDialogService::Instance().QueueAnswer(mrYes);
    TDialogService::Instance().QueueFormAnswer(mrNone, [](QObject *F) {
        // This time No picks the whole series, although the dialog was again opened on a single
        // occurrence.
        TDialogService::Instance().QueueAnswer(mrNo); // the series
        dynamic_cast<Form *>(F)->btnDelete->Click();
    });
    form = new Form(nullptr);
    Info.Event = shown[0].get();
    form->cxShowEventEditorEx(nullptr, &Info, modified);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing stays behind, neither the pattern nor what recorded the deleted day.
    EXPECT_EQ(Storage.EventCount(), 0);
}

TEST_F(EventEditor, ResourcesBiasAndTheCallersPermissions)
{
    // After the key and name come visible and read-only: Archive is hidden, Director is visible
    // but read-only.
    Storage.Resources() << TcxSchedulerStorageResourceItem{Variant(1), QStringLiteral("Room A")}
                        << TcxSchedulerStorageResourceItem{Variant(2), QStringLiteral("Archive"), false}
                        << TcxSchedulerStorageResourceItem{Variant(3), QStringLiteral("Director"), true, true};
    TcxSchedulerEvent *e = Store(QStringLiteral("Audit"), At(2026, 6, 1, 10), At(2026, 6, 1, 11));
    e->ShareWithResource(Variant(2));
    e->Post();
    auto edited = Storage.CreateControlEvent(e);
    Info.ShowResources = true;
    // Date-times count in days, so 1.0 / 24 is one hour.
    Info.BiasTime = 1.0 / 24; // shown an hour earlier than stored
    Info.RecurrenceButton = false;
    int asked = 0;
    // The comma operator counts the call and then returns false, which refuses the deletion and
    // keeps the dialog open.
    Info.OnDeleteFunc = [&](TcxSchedulerEvent *) { return ++asked, false; };
    ASSERT_TRUE(Edit(edited.get(), [&](Form *f) {
        EXPECT_TRUE(f->pnlResource->Visible());
        EXPECT_FALSE(f->pnlRecurrence->Visible());
        ASSERT_EQ(f->cbResources->Count(), 2); // the read-only director is not offered
        EXPECT_TRUE(f->cbResources->Checked(1)); // the hidden archive, shown because it is used
        EXPECT_FALSE(f->cbResources->ItemEnabled(1));
        // Item 0 is Room A. Archive is item 1 and disabled, so its share must survive the edit
        // unchanged.
        f->cbResources->SetChecked(0, true);
        f->btnDelete->Click(); // the caller's callback refuses
        // The typed time is in shifted terms: 09:00 plus the hour of bias gives 10:00, the time
        // already stored.
        f->teStart->SetText(QStringLiteral("09:00"));
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(e->IsSharedWithResource(Variant(1)));
    EXPECT_TRUE(e->IsSharedWithResource(Variant(2)));
    EXPECT_EQ(e->Start, At(2026, 6, 1, 10)); // 09:00 as shown is 10:00 stored

    // Read-only: nothing to change, Delete off.
    Info.ReadOnly = true;
    Info.ShowResources = false;
    auto viewed = Storage.CreateControlEvent(e);
    // OK still returns true for a read-only event; Modified is what tells the caller that nothing
    // was written.
    EXPECT_TRUE(Edit(viewed.get(), [](Form *f) {
        EXPECT_FALSE(f->pnlCaption->Enabled());
        EXPECT_FALSE(f->btnDelete->Enabled());
        EXPECT_TRUE(f->meMessage->ReadOnly());
    }));
    EXPECT_FALSE(Modified);

    // No active storage: no dialog.
    TcxSchedulerDBStorage closed(nullptr);
    auto orphan = closed.CreateControlEvent();
    auto *form = new Form(nullptr);
    Info.Event = orphan.get();
    // Starts as true so that the check below proves the call resets it even when no dialog is
    // shown.
    bool modified = true;
    EXPECT_FALSE(form->cxShowEventEditorEx(nullptr, &Info, modified));
    EXPECT_FALSE(modified);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TDialogService::Instance().ClearAnswers();
}

// The whole road on an embedded database: made, made recurring, checked for a conflict,
// stored in the table and read back by a storage of its own.
TEST_F(EventEditor, EventsEditedInTheDialogAreKeptInAFirebirdTable)
{
    dbtest::TTestDatabase t(QStringLiteral("UTF8"));
    dbtest::CreateEventsTable(t);
    {
        // The inner block destroys this storage before the table is read again, so what is checked
        // later can only come from the database.
        TcxSchedulerDBStorage storage(nullptr);
        storage.SetDataSet(dbtest::OpenEvents(t));
        auto created = storage.CreateControlEvent();
        created->Start = At(2026, 6, 1, 8);
        created->Finish = At(2026, 6, 1, 9);
        Info.OnRecurrence = true; // the recurrence editor opens at once
        // Queued before Edit adds its own answer, because with OnRecurrence the recurrence editor
        // appears ahead of the event dialog.
        TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *F) {
            auto *r = dynamic_cast<TcxSchedulerRecurrenceEventEditorForm *>(F);
            ASSERT_NE(r, nullptr);
            r->cbPattern->SetItemIndex(cxreWeekly);
            r->cbEnd->SetItemIndex(1);
            // Four weekly occurrences from Monday June 1 fall on June 1, 8, 15 and 22, each from
            // 8:00 to 9:00.
            r->seCount->SetValue(4);
        });
        ASSERT_TRUE(Edit(created.get(), [](Form *f) { f->teSubject->SetText(QStringLiteral("Delivery")); }));
        ASSERT_EQ(storage.EventCount(), 1);

        // A second event on a Monday morning of the series conflicts.
        Info.OnRecurrence = false;
        Info.Intersection = false;
        auto clash = storage.CreateControlEvent();
        // 8:30 on June 15 falls into the third occurrence, so the conflict is found against the
        // spread-out series and not just against the stored start of June 1.
        clash->Start = At(2026, 6, 15, 8, 30);
        clash->Finish = At(2026, 6, 15, 9, 30);
        bool conflict = false;
        ASSERT_TRUE(Edit(clash.get(), [&](Form *f) {
            // Read before the start is moved to 09:00, since that move clears the conflict and
            // enables OK again.
            conflict = !f->btnOk->Enabled();
            f->teSubject->SetText(QStringLiteral("Inspection"));
            f->teStart->SetText(QStringLiteral("09:00"));
        }));
        EXPECT_TRUE(conflict);
    }
    TcxSchedulerDBStorage again(nullptr);
    again.SetDataSet(dbtest::OpenEvents(t));
    ASSERT_EQ(again.EventCount(), 2);
    EXPECT_EQ(again.Events(0)->Caption, QStringLiteral("Delivery"));
    EXPECT_EQ(again.Events(0)->EventType, etPattern);
    EXPECT_EQ(again.Events(0)->RecurrenceInfo()->Recurrence, cxreWeekly);
    EXPECT_EQ(again.Events(0)->RecurrenceInfo()->Count, 4);
    EXPECT_EQ(again.Events(1)->Start, At(2026, 6, 15, 9));
    // Four deliveries and the inspection make five, although the table holds only two rows.
    EXPECT_EQ(again.GetEvents(At(2026, 6, 1), At(2026, 7, 1)).size(), 5u);

    // The table refuses a subject longer than its column: the error reaches the caller.
    auto tooLong = again.CreateControlEvent();
    tooLong->Start = At(2026, 6, 3, 8);
    tooLong->Finish = At(2026, 6, 3, 9);
    Info.Intersection = true;
    // The exception leaves Edit before it flushes the released dialog, so the next line does that
    // here.
    EXPECT_ANY_THROW(Edit(tooLong.get(), [](Form *f) { f->teSubject->SetText(QString(300, QLatin1Char('x'))); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The refused event must remain neither in the storage's list nor, as the count below shows,
    // in the table.
    EXPECT_EQ(again.EventCount(), 2);
    EXPECT_EQ(dbtest::ReadOne(t.Database, QStringLiteral("SELECT COUNT(*) FROM EVENTS")), QStringLiteral("2"));
}

} // namespace
} // namespace vel

#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/NativeThunks.h"

namespace vel::test {
namespace {

// The event handed to OnLoadEvent / OnUpdateEvent is a script object with the event's fields.
TEST_F(PascalTest, ScriptsReadAndWriteTheEventAHandlerIsGiven)
{
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *e = storage.CreateEvent();
    e->Caption = QStringLiteral("Inventory");
    e->Start = EncodeDateTime(2026, 6, 1, 10, 0, 0, 0);
    e->Finish = EncodeDateTime(2026, 6, 1, 11, 0, 0, 0);
    // Sender has no declared type, so its fields are found by name while the script runs.
    SetText(QStringLiteral("function Touch(Sender): string;\n"
                           "begin\n"
                           "  Sender.Location := 'Store room';\n"
                           "  Sender.Reminder := True;\n"
                           "  Sender.Finish := Sender.Start + 0.125;\n"
                           "  Result := Sender.Caption;\n"
                           "end;\n"
                           "begin end."));
    Variant event;
    // Handed over as a TPersistent, so the script has to reach the event's fields through the
    // object itself and not through the declared type.
    thunk::ToVariant(static_cast<TPersistent *>(e), event);
    EXPECT_EQ(Call(QStringLiteral("Touch"), {event}).AsString(), QStringLiteral("Inventory"));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The checks read e directly, with no Post, so the script must have written to this object and
    // not to a copy.
    EXPECT_EQ(e->Location, QStringLiteral("Store room"));
    EXPECT_TRUE(e->Reminder);
    // 0.125 of a day is three hours, so a start at 10:00 gives 13:00.
    EXPECT_EQ(e->Finish, EncodeDateTime(2026, 6, 1, 13, 0, 0, 0));
}

} // namespace
} // namespace vel::test
