// One event handler fired from two threads at once into a Pascal procedure: the
// routine it keeps bound and the Sender's wrapper are shared by both.
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "engine/scripter/EventLinks.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Events.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace vel {

// Fires one published event from two threads into the same Pascal procedure and counts the calls
// that come back to native code. Registration comes first, then the script is compiled, and only
// then is OnTick linked to its Tick routine. Each firing passes the component as Sender, and the
// script answers by calling Bump on it, so the final count shows whether a call was lost.
class TTsanTicker : public TComponent {
    VEL_CLASS(TTsanTicker, TComponent)
public:
    using TComponent::TComponent;
    qint32 Bump() const { return ++FCount; }
    void Tick() { TNotifyEvent::Call(FOnTick, this); }
    // Atomic so that the counting adds no race of its own, mutable because Bump is const.
    mutable std::atomic<qint32> FCount{0};
    TMethod FOnTick;
};
VEL_PUBLISHED(TTsanTicker)
{
    p.Event<TNotifyEvent>("OnTick", &TTsanTicker::FOnTick);
}

TEST(PascalThreads, OneEventHandlerFiredFromTwoThreads)
{
    const TClass cls = TTsanTicker::StaticClass();
    RegisterClasses({cls});
    RegisterClassesInScript({cls});
    RegisterNativeMethod<&TTsanTicker::Bump>(cls, "Bump");
    RegisterNativeEvent<TNotifyEvent>();
    auto *runner = new TDelphiRunner(nullptr, QString());
    ASSERT_TRUE(runner->ParseScript(QStringLiteral("procedure Other(a, b); begin end;\n"
                                                   "procedure Tick(Sender); begin Sender.Bump; end;")));
    auto *ticker = new TTsanTicker(nullptr);
    ASSERT_TRUE(CreateEventHandler(ticker, QStringLiteral("OnTick"), RunnerDispatcher(runner), false,
                                   QStringLiteral("Tick")));
    auto fire = [ticker] {
        for (int i = 0; i < 200; ++i)
            ticker->Tick();
    };
    std::thread a(fire);
    std::thread b(fire);
    a.join();
    b.join();
    // Two threads with 200 firings each.
    EXPECT_EQ(ticker->FCount.load(), 400);
    ticker->Free();
    runner->FreeRunner();
}

} // namespace vel
