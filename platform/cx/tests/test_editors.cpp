// The editors' own behaviour beyond the standard controls they stand on.
#include "platform/cx/CxEditors.h"
#include <gtest/gtest.h>

using namespace vel;

// Drives a spin edit through its key handler alone, with limits 0 to 10 and a step of 4: 4, 8,
// then 10 instead of 12, and back 6, 2, then 0 instead of -2. DoKeyDown returns true for a key it
// used and false for one it leaves alone.
TEST(CxSpinEdit, UpAndDownStepWithinTheLimits)
{
    TComponent owner(nullptr);
    auto *spin = new TcxSpinEdit(&owner);
    spin->MinValue = 0;
    spin->MaxValue = 10;
    spin->Increment = 4;
    int changes = 0;
    spin->OnChange = TNotifyEvent::FromFunction([&](TObject *) { ++changes; });
    struct Step {
        Word Key;
        double Expected;
    } steps[] = {{VK_UP, 4}, {VK_UP, 8}, {VK_UP, 10}, {VK_DOWN, 6}, {VK_DOWN, 2}, {VK_DOWN, 0}};
    for (const Step &s : steps) {
        Word key = s.Key;
        EXPECT_TRUE(spin->DoKeyDown(key, {}));
        EXPECT_EQ(spin->Value(), s.Expected);
    }
    // One change for each key, the two steps cut short by a limit included.
    EXPECT_EQ(changes, 6);
    spin->SetText(QStringLiteral("abc"));
    EXPECT_EQ(spin->Value(), 0); // unreadable text reads as 0
    Word other = VK_LEFT;
    EXPECT_FALSE(spin->DoKeyDown(other, {}));
}
