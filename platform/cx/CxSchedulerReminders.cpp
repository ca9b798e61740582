// TcxSchedulerReminders: a timer over a storage's events and the reminder window with dismiss and
// snooze.
#include "platform/cx/CxSchedulerReminders.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Application.h"
#include "platform/forms/Messages.h"
#include "platform/rtl/DateUtils.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace vel {

namespace {

// TDateTime counts in days, so a reminder set 15 minutes ahead moves the start back by 15 *
// kMinute, about 0.0104.
constexpr double kMinute = 1.0 / 1440;
constexpr int kSnoozeMinutes = 5;

// The cast gives null under a plain QCoreApplication or with no application at all, where creating
// a QWidget would abort the process.
bool HasDesktop()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && OnADesktop();
}

} // namespace

QString TcxSchedulerReminders::TDue::Key() const
{
    // Occurrences share their series' ID, so the start tells them apart. Eight decimals of a day
    // are just under a millisecond. Moving an event changes its key, so an earlier snooze no
    // longer applies to it.
    return ID.AsString() + QLatin1Char('@') + QString::number(Start, 'f', 8);
}

TcxSchedulerReminders::TcxSchedulerReminders(TcxCustomSchedulerStorage *Storage) : FStorage(Storage)
{
    // The storage creates this object while it is itself being constructed, so nothing here calls
    // into it; the first look comes from a timer.
    FTimer.setInterval(30000);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { SafeDispatch(nullptr, [&] { Check(Now()); }); });
    FTimer.start();
    FNext.setSingleShot(true);
    QObject::connect(&FNext, &QTimer::timeout, this, [this] { SafeDispatch(nullptr, [&] { Check(Now()); }); });
}

TcxSchedulerReminders::~TcxSchedulerReminders()
{
    // The window has no parent to free it. If closing has already destroyed it, the QPointer is
    // null and the delete does nothing.
    delete FWindow.data();
}

QList<TcxSchedulerReminders::TDue> TcxSchedulerReminders::Due(TDateTime At) const
{
    QList<TDue> due;
    if (!FStorage || !FStorage->RemindersActive() || !FStorage->IsReminderAvailable())
        return due;
    // Reminders come at most a few weeks ahead of their events.
    for (const auto &e : FStorage->GetEvents(At - 1, At + 60)) {
        // An event from 10:00 to 11:00 with 15 minutes is due from 9:45 until just before 11:00;
        // having started does not end the reminder.
        if (!e->Reminder || e->Finish <= At || e->Start - e->ReminderMinutesBeforeStart * kMinute > At)
            continue;
        TDue d;
        d.Occurrence = e->Pattern() != nullptr;
        // With a series behind it, the series' ID is used; otherwise the stored event's, because
        // Dismiss looks the event up by this ID.
        d.ID = d.Occurrence ? e->Pattern()->ID : e->Source() ? e->Source()->ID : e->ID;
        d.Start = e->Start;
        d.Caption = e->Caption;
        // A key without a snooze reads as 0 and hides nothing. A snooze that ends exactly at At no
        // longer hides its reminder.
        if (FDismissed.contains(d.Key()) || FSnoozed.value(d.Key(), 0) > At)
            continue;
        due << d;
    }
    std::stable_sort(due.begin(), due.end(), [](const TDue &a, const TDue &b) { return a.Start < b.Start; });
    return due;
}

void TcxSchedulerReminders::Aim(TDateTime At)
{
    TDateTime next = 0;
    // Keeps the earliest time strictly after At; 0 stands for none found yet.
    auto sooner = [&](TDateTime When) {
        if (When > At && (next == 0 || When < next))
            next = When;
    };
    if (FStorage && FStorage->RemindersActive() && FStorage->IsReminderAvailable())
        for (const auto &e : FStorage->GetEvents(At - 1, At + 60))
            if (e->Reminder && e->Finish > At)
                sooner(e->Start - e->ReminderMinutesBeforeStart * kMinute);
    for (TDateTime until : std::as_const(FSnoozed))
        sooner(until);
    // One millisecond late rather than early: at its time the reminder is due.
    const double ms = next == 0 ? -1 : (next - At) * MSecsPerDay + 1;
    // With the 30 second interval, a reminder 10 seconds away gives 10001 ms and arms FNext. One
    // 45 seconds away is left to FTimer, whose next Check aims again.
    if (ms < 0 || ms >= FTimer.interval())
        FNext.stop();
    else
        FNext.start(int(ms));
}

void TcxSchedulerReminders::Check(TDateTime At)
{
    // Aiming comes first so that the next reminder is armed whether or not something is due now.
    Aim(At);
    const QList<TDue> due = Due(At);
    if (due.isEmpty()) {
        // Closed, not deleted: this may run from a click on one of its own buttons.
        if (FWindow)
            FWindow->close();
        return;
    }
    // Due returns an empty list when the storage is gone, so FStorage can be used here without a
    // null test.
    if (HasDesktop() && !FStorage->ComponentState().Contains(csDesigning))
        ShowWindow(due);
}

void TcxSchedulerReminders::Dismiss(const TDue &Reminder)
{
    if (!FStorage)
        return;
    // An occurrence must not clear the flag on its series, which would silence the others. An
    // event deleted since it was listed is not found and is recorded by key too.
    TcxSchedulerEvent *stored = Reminder.Occurrence ? nullptr : FStorage->EventByID(Reminder.ID);
    if (!stored) {
        FDismissed.insert(Reminder.Key(), true);
        return;
    }
    stored->Reminder = false;
    stored->Post();
}

void TcxSchedulerReminders::Snooze(const TDue &Reminder, TDateTime Until)
{
    // A second snooze replaces the first. No timer is armed here: the caller runs Check
    // afterwards, and Aim reads the new time.
    FSnoozed.insert(Reminder.Key(), Until);
}

void TcxSchedulerReminders::ShowWindow(const QList<TDue> &Due)
{
    // Closing destroys the window and nulls FWindow, so the next due reminder builds a new one.
    // FList is a plain pointer, valid only while that window lives.
    if (!FWindow) {
        auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(cxGetResourceString(QStringLiteral("scxReminders")));
        auto *rows = new QVBoxLayout(window);
        FList = new QListWidget(window);
        rows->addWidget(FList);
        auto *buttons = new QHBoxLayout;
        auto *dismiss = new QPushButton(cxGetResourceString(QStringLiteral("scxDismiss")), window);
        auto *snooze = new QPushButton(cxGetResourceString(QStringLiteral("scxSnooze")), window);
        buttons->addStretch();
        buttons->addWidget(dismiss);
        buttons->addWidget(snooze);
        rows->addLayout(buttons);
        // The chosen reminder (the first when none is chosen) is dismissed or snoozed.
        const auto chosen = [this]() -> int {
            return FList->currentRow() >= 0 && FList->currentRow() < FShown.size() ? FList->currentRow() : 0;
        };
        QObject::connect(dismiss, &QPushButton::clicked, window, [this, chosen] {
            SafeDispatch(nullptr, [&] {
                if (!FShown.isEmpty())
                    Dismiss(FShown.at(chosen()));
                Check(Now());
            });
        });
        QObject::connect(snooze, &QPushButton::clicked, window, [this, chosen] {
            SafeDispatch(nullptr, [&] {
                if (!FShown.isEmpty())
                    Snooze(FShown.at(chosen()), Now() + kSnoozeMinutes * kMinute);
                Check(Now());
            });
        });
        FWindow = window;
    }
    // FShown and the list rows are filled in the same order, since a button turns the current row
    // into an index of FShown.
    FShown = Due;
    FList->clear();
    for (const TDue &d : Due)
        FList->addItem(QStringLiteral("%1 — %2").arg(d.Caption.isEmpty() ? cxGetResourceString(QStringLiteral("scxUntitled"))
                                                                          : d.Caption,
                                                     FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), d.Start)));
    FList->setCurrentRow(0);
    // A refresh of a visible window stops here, so the regular look does not take the focus again.
    if (!FWindow->isVisible()) {
        FWindow->adjustSize();
        FWindow->show();
        FWindow->raise();
        FWindow->activateWindow();
    }
}

} // namespace vel
