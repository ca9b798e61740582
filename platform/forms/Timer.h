#pragma once
// A timer component: OnTimer every Interval milliseconds while Enabled.
#include "platform/vcl/Component.h"
#include <QTimer>

namespace vel {

class TTimer : public TComponent {
    VEL_CLASS(TTimer, TComponent)

public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    quint32 Interval() const { return FInterval; }
    void SetInterval(quint32 v);
    TMethod OnTimer() const { return FOnTimer; }
    void SetOnTimer(const TMethod &v);
    // Whether the clock runs: enabled, a non-zero interval and a handler.
    bool Running() const { return FTimer.isActive(); }
    // One tick: fires OnTimer.
    void Timer();

    void Loaded() override;

private:
    void UpdateTimer();
    bool FEnabled = true;
    quint32 FInterval = 1000;
    TMethod FOnTimer;
    QTimer FTimer;
};

} // namespace vel
