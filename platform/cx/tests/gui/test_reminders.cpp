// A reminder on a real X display (xvfb-run): the reminder window comes up with the event, and
// a click on its dismiss button clears the event's reminder and closes it. Skips when there is
// no display.
#include "platform/cx/CxSchedulerReminders.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/rtl/DateUtils.h"
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// An hour-long event that reminds MinutesBefore its start; not posted yet.
TcxSchedulerEvent *Reminding(TcxSchedulerStorage &Storage, const QString &Caption, TDateTime Start, int MinutesBefore)
{
    TcxSchedulerEvent *e = Storage.CreateEvent();
    e->Caption = Caption;
    e->Start = Start;
    e->Finish = Start + 1.0 / 24;
    e->Reminder = true;
    e->ReminderMinutesBeforeStart = MinutesBefore;
    return e;
}

// The shown window lists the one event; a click on its dismiss button clears the reminder
// and the window goes.
void DismissTheOnlyReminder(TcxSchedulerStorage &Storage, TcxSchedulerEvent *Event)
{
    TcxSchedulerReminders *reminders = Storage.Reminders();
    QWidget *window = reminders->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Напоминания"));
    auto *list = window->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(Event->Caption + QStringLiteral(" — "))) << list->item(0)->text().toStdString();
    QPushButton *dismiss = nullptr;
    for (auto *b : window->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Закрыть напоминание"))
            dismiss = b;
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(Storage.EventByID(Event->ID)->Reminder);
    QTRY_VERIFY_WITH_TIMEOUT(!reminders->Window(), 3000);
}

} // namespace

TEST(ReminderWindow, ComesUpAtTheEventsTimeAndDismissClearsTheReminder)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    cxSetUserLanguage(TcxLanguage::Russian);
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *visit = Reminding(storage, QStringLiteral("Приёмка товара"), Now() + 10.0 / 1440, 15);
    visit->Post();
    TcxSchedulerReminders *reminders = storage.Reminders();
    reminders->SetInterval(50);
    QTRY_VERIFY_WITH_TIMEOUT(reminders->Window() && reminders->Window()->isVisible(), 3000);
    DismissTheOnlyReminder(storage, visit);
    cxRestoreUserLanguage();
}

// The regular look at the events is every 30 seconds; a reminder due in two seconds must not
// wait for it, nor come before its time.
TEST(ReminderWindow, AReminderDueSoonComesUpOnTimeByTheRealClock)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    cxSetUserLanguage(TcxLanguage::Russian);
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *call = Reminding(storage, QStringLiteral("Звонок поставщику"), Now() + 2000.0 / MSecsPerDay, 0);
    QElapsedTimer clock;
    clock.start();
    call->Post();
    TcxSchedulerReminders *reminders = storage.Reminders();
    QTRY_VERIFY_WITH_TIMEOUT(reminders->Window() && reminders->Window()->isVisible(), 6000);
    const qint64 shownAfter = clock.elapsed();
    EXPECT_GE(shownAfter, 1900);
    EXPECT_LE(shownAfter, 4000);
    DismissTheOnlyReminder(storage, call);
    cxRestoreUserLanguage();
}
