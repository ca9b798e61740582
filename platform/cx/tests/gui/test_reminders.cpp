// A reminder on a real X display (xvfb-run): the reminder window comes up with the event, and
// a click on its dismiss button clears the event's reminder and closes it. Skips when there is
// no display.
#include "platform/cx/CxSchedulerReminders.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/rtl/DateUtils.h"
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

TEST(ReminderWindow, ComesUpAtTheEventsTimeAndDismissClearsTheReminder)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("cx_gui_tests");
    cxSetUserLanguage(TcxLanguage::Russian);
    TcxSchedulerStorage storage(nullptr);
    TcxSchedulerEvent *visit = storage.CreateEvent();
    visit->Caption = QStringLiteral("Приёмка товара");
    visit->Start = Now() + 10.0 / 1440;
    visit->Finish = visit->Start + 1.0 / 24;
    visit->Reminder = true;
    visit->ReminderMinutesBeforeStart = 15;
    visit->Post();
    TcxSchedulerReminders *reminders = storage.Reminders();
    reminders->SetInterval(50);
    QTRY_VERIFY_WITH_TIMEOUT(reminders->Window() && reminders->Window()->isVisible(), 3000);
    QWidget *window = reminders->Window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Напоминания"));
    auto *list = window->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Приёмка товара — "))) << list->item(0)->text().toStdString();
    QPushButton *dismiss = nullptr;
    for (auto *b : window->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Закрыть напоминание"))
            dismiss = b;
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(storage.EventByID(visit->ID)->Reminder);
    QTRY_VERIFY_WITH_TIMEOUT(!reminders->Window(), 3000);
    cxRestoreUserLanguage();
}
