#pragma once
// Reminders of a storage's events while the application runs: a timer looks at the events
// (each occurrence of a series too) and a reminder window lists those whose time has come,
// with dismiss and snooze. The storage keeps only whether an event reminds and how long
// before its start: dismissing a plain event clears its reminder and posts it; dismissing an
// occurrence and snoozing are remembered while the application runs.
#include "platform/cx/CxSchedulerStorage.h"
#include "platform/rtl/DateUtils.h"
#include <QMap>
#include <QPointer>
#include <QTimer>

class QListWidget;
#include <QWidget>

namespace vel {

class TcxSchedulerReminders : public QObject {
public:
    // One due reminder: which event (its source, or its series and start for an occurrence).
    struct TDue {
        Variant ID;        // the stored event's, or the series'
        TDateTime Start;   // this occurrence's start
        QString Caption;
        bool Occurrence = false;
        QString Key() const;
    };

    explicit TcxSchedulerReminders(TcxCustomSchedulerStorage *Storage);
    ~TcxSchedulerReminders() override;

    // The reminders due at Now: events that remind, whose start less the minutes before has
    // come and that have not ended, not dismissed and not snoozed past Now; by start.
    QList<TDue> Due(TDateTime Now) const;
    // Shows (or refreshes) the reminder window with what is due at Now; none: it closes. Without
    // a desktop, and while the storage is designed, nothing is shown.
    void Check(TDateTime Now);
    void Dismiss(const TDue &Reminder);
    void Snooze(const TDue &Reminder, TDateTime Until);
    // The shown window, or nullptr.
    QWidget *Window() const { return FWindow; }
    // How often the events are looked at (30 seconds unless changed); a reminder due sooner
    // than the next look is looked at on its own time.
    void SetInterval(int Milliseconds) { FTimer.setInterval(Milliseconds); }
    // The storage's events changed. A change may bring a reminder due at once (an event made for now): looked at as
    // soon as the change is done, which aims the timer again too.
    void EventsChanged() { FNext.start(0); }

private:
    void ShowWindow(const QList<TDue> &Due);
    // Arms FNext for the first reminder or snooze that ends after At and before the next look.
    void Aim(TDateTime At);
    QPointer<TcxCustomSchedulerStorage> FStorage;
    QTimer FTimer, FNext;
    QMap<QString, TDateTime> FSnoozed;   // key: until when
    QMap<QString, bool> FDismissed;      // occurrences dismissed
    QPointer<QWidget> FWindow;
    QListWidget *FList = nullptr;
    QList<TDue> FShown;
};

} // namespace vel
