/*
 * Calls the date functions of the library directly and compares them with the calendar of
 * <chrono>. Arguments go in by address, as the server passes them. Functions that return a
 * timestamp hand over allocated memory, which the formatting helper turns into text and frees,
 * while the others return plain integers. Fixed tables hold the edge cases, and a sweep over every
 * day of 34 years compares all the date parts, with the week number taken from an independent
 * calculation.
 */
#include "UdfTest.h"
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vel::udf::test;
using namespace std::chrono;

namespace {

// Takes ownership: the timestamp is freed here, so a result may be passed in once and not used
// afterwards. The time counts 1/10000 seconds: 495591234 is 49559 seconds and 1234, which prints
// as 13:45:59.1234.
std::string Text(ISC_TIMESTAMP *ts)
{
    if (!ts)
        return "NULL";
    const year_month_day d = Date(*ts);
    const unsigned seconds = ts->timestamp_time / 10000, fraction = ts->timestamp_time % 10000;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%04u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()), seconds / 3600, seconds / 60 % 60, seconds % 60, fraction);
    std::free(ts);
    return text;
}

// n is a field and not a literal in the call because the library takes its address.
struct ShiftCase {
    ISC_TIMESTAMP from;
    int n;
    const char *expected;
};

TEST(UdfDates, AddmonthClampsTheDayAndKeepsWholeSeconds)
{
    // The extreme counts make sure that the month arithmetic does not overflow into a date that
    // looks valid.
    const ShiftCase cases[] = {
        {Timestamp(2023, 1, 31), 1, "2023-02-28 00:00:00.0000"},
        {Timestamp(2024, 1, 31), 1, "2024-02-29 00:00:00.0000"},
        {Timestamp(2023, 3, 31), 1, "2023-04-30 00:00:00.0000"},
        {Timestamp(2023, 3, 15), -3, "2022-12-15 00:00:00.0000"},
        {Timestamp(2023, 3, 15), -15, "2021-12-15 00:00:00.0000"},
        {Timestamp(2023, 11, 15), 2, "2024-01-15 00:00:00.0000"},
        {Timestamp(2023, 11, 15), 14, "2025-01-15 00:00:00.0000"},
        {Timestamp(2023, 3, 31), 12, "2024-03-31 00:00:00.0000"},
        {Timestamp(2023, 5, 31), 0, "2023-05-31 00:00:00.0000"},
        {Timestamp(2023, 5, 31, 13, 45, 59, 1234), 1, "2023-06-30 13:45:59.0000"},
        {Timestamp(9999, 12, 1), 1, "NULL"},   // no such date: SQL NULL
        {Timestamp(1, 1, 1), -1, "NULL"},
        {Timestamp(2023, 5, 1), INT_MIN, "NULL"},
        {Timestamp(2023, 5, 1), INT_MAX, "NULL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(Udf().addmonth(&c.from, &c.n)), c.expected) << c.n;
}

TEST(UdfDates, AddyearKeepsTheDayExceptOn29February)
{
    // 29 February survives wherever the target year is a leap year, also 100 years back in 1924.
    const ShiftCase cases[] = {
        {Timestamp(2024, 2, 29), 1, "2025-02-28 00:00:00.0000"},
        {Timestamp(2024, 2, 29), 4, "2028-02-29 00:00:00.0000"},
        {Timestamp(2024, 2, 29), -100, "1924-02-29 00:00:00.0000"},
        {Timestamp(2023, 7, 31, 8, 0, 1, 9999), -23, "2000-07-31 08:00:01.0000"},
        {Timestamp(9999, 1, 1), 1, "NULL"},
        {Timestamp(2000, 1, 1), INT_MAX, "NULL"},
        {Timestamp(2000, 1, 1), INT_MIN, "NULL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text(Udf().addyear(&c.from, &c.n)), c.expected) << c.n;
}

TEST(UdfDates, DistancesIgnoreTheTimeOfDay)
{
    // Weeks count the Sundays crossed, so Saturday to Sunday is 1 although only a day passes, and
    // Sunday to the next Saturday is 0 although six do. Swapping the dates only changes the sign.
    // The last row spans the whole range: 9998 * 12 + 11 = 119987 months.
    const struct {
        ISC_TIMESTAMP a, b;
        int days, months, weeks;
    } cases[] = {
        {Timestamp(2023, 12, 31, 23, 59), Timestamp(2024, 1, 1), 1, 1, 0}, // Sunday to Monday
        {Timestamp(2024, 1, 1), Timestamp(2023, 12, 31, 23, 59), -1, -1, 0},
        {Timestamp(2023, 12, 30, 23, 59), Timestamp(2023, 12, 31), 1, 0, 1},
        {Timestamp(2023, 12, 31), Timestamp(2023, 12, 30, 23, 59), -1, 0, -1},
        {Timestamp(2024, 1, 31), Timestamp(2024, 2, 1), 1, 1, 0},
        {Timestamp(2024, 2, 1), Timestamp(2024, 1, 31), -1, -1, 0},
        {Timestamp(2024, 1, 6), Timestamp(2024, 1, 7), 1, 0, 1},   // Saturday to Sunday
        {Timestamp(2024, 1, 7), Timestamp(2024, 1, 13), 6, 0, 0},  // one Sunday-to-Saturday week
        {Timestamp(1, 1, 1), Timestamp(9999, 12, 31), 3652058, 119987, 521722},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Udf().ageindays(&c.a, &c.b), c.days);
        EXPECT_EQ(Udf().ageinmonths(&c.a, &c.b), c.months);
        EXPECT_EQ(Udf().ageinweeks(&c.a, &c.b), c.weeks);
    }
}

// Week 1 holds 1 January when that is a Sunday to Wednesday, else it is the week after;
// weeks run Sunday to Saturday.
int ReferenceWeek(sys_days date)
{
    // The difference of two weekdays is taken modulo 7 and lies between 0 and 6, so this steps
    // back to the Sunday on or before d.
    auto weekStart = [](sys_days d) { return d - (weekday(d) - Sunday); };
    auto firstWeek = [&](int y) {
        const sys_days jan1 = sys_days(year(y) / January / 1);
        return weekStart(jan1) + days(weekday(jan1).c_encoding() <= 3 ? 0 : 7);
    };
    const sys_days start = weekStart(date);
    const int y = int(year_month_day(date).year());
    // The next year comes first, because the last days of December can belong to its week 1, as 31
    // December 2023 does. The previous year takes the early days of January: the week of 1 January
    // 2026 starts on 28 December 2025, 364 days after the first week of 2025, and 364 / 7 + 1 =
    // 53.
    for (int candidate : {y + 1, y, y - 1})
        if (firstWeek(candidate) <= start)
            return int((start - firstWeek(candidate)).count() / 7) + 1;
    // The first week of the previous year starts before any date of year y, so the loop has
    // returned by now.
    return 0;
}

TEST(UdfDates, PartsOfEveryDayAgreeWithTheCalendar)
{
    // The span is longer than the 28-year cycle of the calendar, so common and leap years starting
    // on each weekday all occur.
    for (sys_days d = sys_days(1999y / January / 1); d <= sys_days(2032y / December / 31); d += days(1)) {
        const year_month_day ymd(d);
        // The time of 12:30 must not influence any of the parts.
        const ISC_TIMESTAMP ts = Timestamp(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), 12, 30);
        ASSERT_EQ(Udf().day(&ts), int(unsigned(ymd.day())));
        ASSERT_EQ(Udf().dayofmonth(&ts), int(unsigned(ymd.day())));
        ASSERT_EQ(Udf().month(&ts), int(unsigned(ymd.month())));
        ASSERT_EQ(Udf().year(&ts), int(ymd.year()));
        // c_encoding counts from Sunday as 0, while the library counts from 1.
        ASSERT_EQ(Udf().dayofweek(&ts), int(weekday(d).c_encoding()) + 1);
        ASSERT_EQ(Udf().dayofyear(&ts), int((d - sys_days(ymd.year() / January / 1)).count()) + 1);
        ASSERT_EQ(Udf().quarter(&ts), int((unsigned(ymd.month()) - 1) / 3 + 1));
        ASSERT_EQ(Udf().weekofyear(&ts), ReferenceWeek(d)) << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-"
                                                           << unsigned(ymd.day());
    }
}

TEST(UdfDates, TellingDates)
{
    // Week numbers written out by hand, so a mistake shared by the library and ReferenceWeek would
    // still show.
    const struct {
        ISC_TIMESTAMP d;
        int week;
    } weeks[] = {
        {Timestamp(2026, 1, 1), 53}, {Timestamp(2026, 1, 4), 1}, {Timestamp(2023, 12, 31), 1},
        {Timestamp(2020, 12, 31), 53},
    };
    for (const auto &c : weeks)
        EXPECT_EQ(Udf().weekofyear(&c.d), c.week) << c.d.timestamp_date;
    // Year 1 looks at year 0 for its first days: still the calendar's answer.
    for (const ISC_TIMESTAMP &d : {Timestamp(1, 1, 1), Timestamp(1, 1, 7), Timestamp(1, 12, 31), Timestamp(9999, 12, 31)})
        EXPECT_EQ(Udf().weekofyear(&d), ReferenceWeek(sys_days(Date(d)))) << d.timestamp_date;
    const ISC_TIMESTAMP sunday = Timestamp(2024, 1, 7), april = Timestamp(2023, 4, 1), last = Timestamp(2024, 12, 31);
    EXPECT_EQ(Udf().dayofweek(&sunday), 1);
    EXPECT_EQ(Udf().quarter(&april), 2);
    EXPECT_EQ(Udf().dayofyear(&last), 366);
}

TEST(UdfDates, Isleapyear)
{
    // Zero and negative years follow the same rule of 4, 100 and 400. INT_MIN is divisible by 4
    // but not by 100, so it counts as a leap year.
    const int cases[][2] = {{1900, 0}, {2000, 1}, {2024, 1}, {2023, 0}, {1, 0}, {4, 1}, {9999, 0}, {8000, 1},
                            {0, 1}, {-4, 1}, {INT_MAX, 0}, {INT_MIN, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(Udf().isleapyear(&c[0]), c[1]) << c[0];
}

} // namespace
