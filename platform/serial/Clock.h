#pragma once
// Time of day and timers for the turnstile components. Production code runs on the
// system clock and QTimer; tests drive a ManualClock so supervision and time limits
// can be exercised without waiting.
#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

// A timer as the components use it: interval, enabled flag, OnTimer.
class TClockTimer {
public:
    virtual ~TClockTimer() = default;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    QTime TimeOfDay() const { return Now().time(); }
    // A new timer, disabled, with the given interval.
    virtual std::unique_ptr<TClockTimer> NewTimer(int intervalMs) = 0;

    // The process-wide system clock (stateless; timers are QTimers).
    static Clock &System();
};

// Time that moves only when the test says so; due timers fire in time order.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
    ~ManualClock() override;

    QDateTime Now() const override { return FNow; }
    std::unique_ptr<TClockTimer> NewTimer(int intervalMs) override;

    // Moves time forward by ms, firing every timer that falls due on the way.
    void Advance(qint64 ms);
    void AdvanceSeconds(double s) { Advance(qint64(s * 1000)); }
    // Jumps to a moment without firing timers (e.g. to just before midnight); running
    // timers count their interval from there.
    void SetNow(const QDateTime &t);

private:
    class Timer;
    friend class Timer;
    Timer *NextDue(const QDateTime &limit) const;

    QDateTime FNow;
    std::vector<Timer *> FTimers;
};

// Whole seconds (truncated) between two times of day, as the time-of-day ages of the
// turnstile components count them: the absolute distance, without regard to midnight.
qint64 SecondsBetweenTimes(const QTime &a, const QTime &b);

} // namespace vel
