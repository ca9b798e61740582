// TTimer: OnTimer every Interval milliseconds while Enabled, on a QTimer.
#include "platform/forms/Timer.h"
#include "platform/forms/Messages.h"

namespace vel {

VEL_PUBLISHED(TTimer)
{
    p.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
    p.Property("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000u);
    p.Event<TNotifyEvent>("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner)
{
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
        // Started before its form went into a designer (loaded first, then designed): a
        // designed timer fires nothing.
        if (ComponentState().Contains(csDesigning)) {
            FTimer.stop();
            return;
        }
        SafeDispatch(this, [this] { Timer(); });
    });
}

TTimer::~TTimer()
{
    FTimer.stop();
}

void TTimer::SetEnabled(bool v)
{
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetInterval(quint32 v)
{
    FInterval = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(const TMethod &v)
{
    FOnTimer = v;
    UpdateTimer();
}

void TTimer::Timer()
{
    TNotifyEvent::Call(FOnTimer, this);
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    const TComponentState state = ComponentState();
    const bool run = FEnabled && FInterval > 0 && bool(FOnTimer) && !state.Contains(csDesigning) &&
                     !state.Contains(csLoading) && !state.Contains(csDestroying);
    if (!run) {
        FTimer.stop();
        return;
    }
    // A new interval or a restart counts from now, as the class library's timer does.
    FTimer.start(int(qMin<quint32>(FInterval, quint32(std::numeric_limits<int>::max()))));
}

} // namespace vel
