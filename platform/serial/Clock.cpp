// The system clock and QTimer behind the clock interface, and ManualClock that tests drive.
#include "platform/serial/Clock.h"
#include <QTimer>
#include <algorithm>

namespace vel {

namespace {

// OnTimer is looked up at each timeout, so the handler can be assigned or replaced after
// construction, and an empty one is skipped.
class QtClockTimer : public TClockTimer {
public:
    explicit QtClockTimer(int ms)
    {
        FTimer.setInterval(ms);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (OnTimer)
                OnTimer();
        });
    }
    void SetInterval(int ms) override { FTimer.setInterval(ms); }
    int Interval() const override { return FTimer.interval(); }
    void SetEnabled(bool on) override
    {
        // QTimer::start on an active timer begins its interval again, so enabling a running timer
        // does nothing and its countdown goes on.
        if (on && !FTimer.isActive())
            FTimer.start();
        else if (!on)
            FTimer.stop();
    }
    bool Enabled() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<TClockTimer> NewTimer(int intervalMs) override
    {
        return std::make_unique<QtClockTimer>(intervalMs);
    }
};

} // namespace

Clock &Clock::System()
{
    static SystemClock clock;
    return clock;
}

// Enters itself in the clock's list on construction and leaves it on destruction. FDue matters
// only while FEnabled is true; enabling counts it afresh from the clock's time.
class ManualClock::Timer : public TClockTimer {
public:
    Timer(ManualClock *owner, int ms) : FOwner(owner), FInterval(ms) { FOwner->FTimers.push_back(this); }
    ~Timer() override
    {
        if (FOwner)
            std::erase(FOwner->FTimers, this);
    }
    void SetInterval(int ms) override
    {
        FInterval = ms;
        Restart();
    }
    int Interval() const override { return FInterval; }
    void SetEnabled(bool on) override
    {
        if (on == FEnabled)
            return;
        FEnabled = on;
        Restart();
    }
    bool Enabled() const override { return FEnabled; }

    void Restart()
    {
        if (FOwner)
            FDue = FOwner->FNow.addMSecs(std::max(FInterval, 1));
    }
    void Fire()
    {
        // The next due time is set before the handler runs, so a handler that changes the interval
        // has the last word. The minimum of 1 ms moves FDue on even for interval 0; otherwise
        // Advance would find the same timer due forever.
        FDue = FDue.addMSecs(std::max(FInterval, 1));
        if (OnTimer)
            OnTimer();
    }

    ManualClock *FOwner;
    int FInterval;
    bool FEnabled = false;
    QDateTime FDue;
};

ManualClock::ManualClock(QDateTime start) : FNow(std::move(start)) {}

ManualClock::~ManualClock()
{
    // Callers own the timers and may keep them longer than the clock; a null FOwner stops them
    // from reaching into it.
    for (Timer *t : FTimers)
        t->FOwner = nullptr;
}

std::unique_ptr<TClockTimer> ManualClock::NewTimer(int intervalMs)
{
    return std::make_unique<Timer>(this, intervalMs);
}

ManualClock::Timer *ManualClock::NextDue(const QDateTime &limit) const
{
    Timer *next = nullptr;
    // The strict comparison lets the timer created first win when two are due at the same moment.
    for (Timer *t : FTimers)
        if (t->FEnabled && t->FDue <= limit && (!next || t->FDue < next->FDue))
            next = t;
    return next;
}

void ManualClock::SetNow(const QDateTime &t)
{
    FNow = t;
    for (Timer *timer : FTimers)
        timer->Restart();
}

void ManualClock::Advance(qint64 ms)
{
    // With a 1000 ms timer enabled at 12:00:00, Advance(2500) fires it with Now() at 12:00:01 and
    // 12:00:02, then leaves the time at 12:00:02.500. The search starts over after each handler
    // because the list may have changed.
    const QDateTime target = FNow.addMSecs(ms);
    // Timers may be created, stopped or destroyed by the handlers they run.
    while (Timer *t = NextDue(target)) {
        FNow = t->FDue;
        t->Fire();
    }
    FNow = target;
}

qint64 SecondsBetweenTimes(const QTime &a, const QTime &b)
{
    // 10:00:00.000 and 10:00:01.999 give 1; 23:59:50 and 00:00:10 give 86380, not 20.
    const qint64 ms = std::abs(qint64(a.msecsSinceStartOfDay()) - b.msecsSinceStartOfDay());
    return ms / 1000;
}

} // namespace vel
