#pragma once
// A clock and a tone sink for tests of the beeper: time moves on only when the beeper
// waits, and the sink records every tone with its start and length on that clock.
#include "kernel/btBeeper.h"
#include <atomic>
#include <vector>

namespace vel {

// Time moves on only when the beeper waits, so every duration is exact and the test instant.
class TManualClock : public TBeepClock {
public:
    void Wait(std::unique_lock<std::mutex> &, std::condition_variable &, quint32 Ms,
              const std::function<bool()> &Stop) override
    {
        if (!Stop())
            Now += Ms;
    }
    std::atomic<quint64> Now{0};
};

// What sounded: frequency, start and length (a pause shows as the gap before the next tone).
struct TRecorded {
    quint16 Freq;
    quint64 At, Length;
    friend bool operator==(const TRecorded &, const TRecorded &) = default;
};

class TRecordingSink : public TToneSink {
public:
    explicit TRecordingSink(std::shared_ptr<TManualClock> Clock) : FClock(std::move(Clock)) {}
    void Start(quint16 Hz) override
    {
        std::lock_guard lock(FLock);
        FOn = true;
        FTones.push_back({Hz, FClock ? FClock->Now.load() : 0, 0});
    }
    void Stop() override
    {
        std::lock_guard lock(FLock);
        if (FOn && !FTones.empty())
            FTones.back().Length = (FClock ? FClock->Now.load() : 0) - FTones.back().At;
        FOn = false;
        ++FStops;
    }
    QString Name() const override { return QStringLiteral("recording"); }
    std::vector<TRecorded> Tones()
    {
        std::lock_guard lock(FLock);
        return FTones;
    }
    bool On()
    {
        std::lock_guard lock(FLock);
        return FOn;
    }

private:
    std::shared_ptr<TManualClock> FClock;
    std::mutex FLock;
    std::vector<TRecorded> FTones;
    bool FOn = false;
    int FStops = 0;
};

} // namespace vel
