// The period editor and the days of a month.
#include "kernel/OrnPeriodComboEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

// Checks that the period editor keeps whole days and shows both as one text, and that DaysInMonth
// knows leap years and refuses bad months.
TEST(OrnPeriodComboEdit, DatesAreWholeDaysAndShowAsOneReadOnlyText)
{
    TOrnPeriodComboEdit edit(nullptr);
    EXPECT_TRUE(edit.ReadOnly());
    edit.SetDate1(EncodeDateTime(2026, 2, 1, 17, 30, 0, 0));
    // Three quarters of a day is 18:00, so a write through the property has to drop the time just
    // as the setter does.
    SetFloatProp(&edit, QStringLiteral("Date2"), EncodeDate(2026, 2, 28) + 0.75);  // as a stream or script sets it
    EXPECT_EQ(edit.Date1(), EncodeDate(2026, 2, 1));
    EXPECT_EQ(edit.Date2(), EncodeDate(2026, 2, 28));
    EXPECT_EQ(edit.Text(), QStringLiteral("01.02.2026 - 28.02.2026"));
    EXPECT_EQ(GetPropInfo(&edit, QStringLiteral("Date1"))->PropType, TypeInfoDateTime());
}

TEST(OrnPeriodComboEdit, DaysInMonth)
{
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and has
    // 29.
    const struct {
        int Year, Month, Days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2026, 4, 30}, {2026, 12, 31}, {2026, 1, 31}};
    for (const auto &c : cases)
        EXPECT_EQ(DaysInMonth(c.Year, c.Month), c.Days) << c.Year << "-" << c.Month;
    // The months just outside 1 to 12 throw instead of giving a length.
    EXPECT_THROW(DaysInMonth(2026, 13), EConvertError);
    EXPECT_THROW(DaysInMonth(2026, 0), EConvertError);
}

} // namespace
} // namespace vel
