/*
 * Checks dates held as a double: whole days counted from 30 December 1899, with the time of day as
 * the fraction. The tests encode and decode such values, format them by pattern and read text
 * back, with the default settings or with a TFormatSettings passed in. Expected texts such as
 * 05.03.2026 rest on those defaults. Where a result depends on today, the expectation is computed
 * from the clock.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

TEST(DateUtils, EncodeDateCountsFrom30December1899)
{
    // Day 0 is 30 December, so 31 December is 1 and 1 January 1900 is 2; earlier dates are
    // negative. The last two rows are the ends of the supported range.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
}

TEST(DateUtils, EncodeRejectsInvalidParts)
{
    // 2023 has no 29 February, and years 0 and 10000 lie just outside the range. Each time part is
    // tried at the first value past its limit.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    try {
        EncodeDate(2023, 2, 29);
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
    }
}

TEST(DateUtils, DecodeRoundTripsAcrossTheRange)
{
    for (int year : {1, 1600, 1899, 1900, 1970, 2000, 2024, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            // The last day of each month is where a wrong month length shows. Of the years, 1600
            // and 2000 are leap years and 1900 is not.
            const int day = DaysInAMonth(year, month);
            int y, m, d;
            DecodeDate(EncodeDate(year, month, day), y, m, d);
            // Packs the date into one number, 29 February 2024 being 20240229, so a single
            // comparison covers all three parts.
            EXPECT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
        }
    }
}

TEST(DateUtils, TimeFractionAndNegativeDates)
{
    const TDateTime t = EncodeTime(6, 0, 0, 0);
    EXPECT_DOUBLE_EQ(t, 0.25);
    // before 1899-12-30 the fraction still counts forward into the day
    const TDateTime dt = ComposeDateTime(EncodeDate(1899, 12, 29), t);
    // The day is -1 and the time moves the value away from zero: -1.25, not the -0.75 a plain sum
    // would give. Code that joins a date and a time must therefore use ComposeDateTime for days
    // before zero.
    EXPECT_DOUBLE_EQ(dt, -1.25);
    int y, m, d, h, n, s, z;
    DecodeDateTime(dt, y, m, d, h, n, s, z);
    EXPECT_EQ(QString("%1-%2-%3 %4:%5").arg(y).arg(m).arg(d).arg(h).arg(n), QStringLiteral("1899-12-29 6:0"));
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    // The digits read as hours, minutes, seconds and milliseconds: 23, 59, 59, 999.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 235959999);
}

TEST(DateUtils, DecodeRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    int y, m, d, h, n, s, z;
    // The fraction is less than a microsecond short of midnight, so rounding to the millisecond
    // reaches 24:00. The carry has to run through day, month and year.
    DecodeDateTime(EncodeDate(2024, 12, 31) + 0.99999999999, y, m, d, h, n, s, z);
    EXPECT_EQ(y, 2025);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h + n + s + z, 0);
}

TEST(DateUtils, OutOfRangeValuesDecodeToZeros)
{
    int y, m, d, h, n, s, z;
    // The last valid day is 2958465, so 1e12 is far past it, and NaN compares with nothing. Both
    // must be refused before any conversion to an integer.
    EXPECT_FALSE(TryDecodeDateTime(1e12, y, m, d, h, n, s, z));
    EXPECT_FALSE(TryDecodeDateTime(std::nan(""), y, m, d, h, n, s, z));
    EXPECT_EQ(y, 0);
    // Formatting does not raise for such a value; it prints the zeroed parts.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy"), 1e12), QStringLiteral("0000"));
}

TEST(DateUtils, DayOfWeekLeapYearsIncMonth)
{
    // Sunday is 1 and Saturday 7. The date 24 December 1899 is day -6, which checks that a
    // negative remainder does not leak into the result.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    // The day is cut to the length of the target month: 31 January plus one month is 29 February
    // 2024, and 13 months back from 31 March 2024 is 28 February 2023. The time of day is kept.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -13), EncodeDate(2023, 2, 28));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 2), EncodeDate(2025, 1, 15));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 10) + 0.5, 1), EncodeDate(2024, 2, 10) + 0.5);
}

TEST(DateUtils, ClockAndQtDateTimeAgree)
{
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    // Now must fall between two readings of the clock. The slack of 1e-8 day, a little under a
    // millisecond, absorbs rounding in the conversion.
    EXPECT_GE(now, QDateTimeToDateTime(before) - 1e-8);
    EXPECT_LE(now, QDateTimeToDateTime(after) + 1e-8);
    EXPECT_EQ(Date(), std::trunc(Date()));
    const QDateTime q(QDate(2026, 12, 18), QTime(13, 45, 30, 250));
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(q)), q);
    // An invalid QDateTime maps to 0, the same value as midnight of 30 December 1899.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
}

struct FormatCase {
    const char *format;
    const char *expected;
};

TEST(DateUtils, FormatDateTimePatterns)
{
    // Single-digit parts show whether padding is applied, and month 3 differs from minute 7, so
    // the two meanings of "m" cannot be confused.
    const TDateTime dt = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45); // a Thursday
    // Pattern letters ignore case, while quoted text and unknown letters such as "x" pass through.
    // An am/pm marker changes the hour written before it, 14 to 2, so the formatter has to look
    // ahead. An empty pattern acts as "c".
    const FormatCase cases[] = {
        {"dd.mm.yyyy", "05.03.2026"},
        {"hh:nn:ss", "14:07:09"},
        {"d/m/yy", "5.3.26"},
        {"yyyy", "2026"},
        {"hh:mm", "14:07"},           // m after h is minutes
        {"mm hh:mm", "03 14:07"},
        {"_yyyy_MM_dd", "_2026_03_05"},
        {"DDMMYY", "050326"},
        {"zzz", "045"},
        {"z", "45"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 PM"},
        {"ddd dddd", "Thu Thursday"},
        {"mmm mmmm", "Mar March"},
        {"ddddd", "05.03.2026"},
        {"dddddd", "5 March 2026"},
        {"c", "05.03.2026 14:07:09"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"'at' hh \"o'clock\"", "at 14 o'clock"},
        {"yyyy-mm-dd x", "2026-03-05 x"},
        {"", "05.03.2026 14:07:09"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt), QString::fromUtf8(c.expected)) << c.format;
}

TEST(DateUtils, FormatUsesTheGivenSettings)
{
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char('-');
    fs.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn");
    // Month names are indexed from zero, so this is January.
    fs.LongMonthNames[0] = QStringLiteral("января");
    const TDateTime dt = EncodeDateTime(2026, 1, 2, 3, 4, 5, 0);
    // "c" joins ShortDateFormat and LongTimeFormat. The colon in "hh:nn" stands for the time
    // separator, so it comes out as a hyphen.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), dt, fs), QStringLiteral("01/02/2026 03-04"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d mmmm"), dt, fs), QStringLiteral("2 января"));
    // midnight leaves the time out of "c"
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 1, 2)), QStringLiteral("02.01.2026"));
    EXPECT_EQ(DateToStr(dt), QStringLiteral("02.01.2026"));
    EXPECT_EQ(TimeToStr(dt), QStringLiteral("03:04:05"));
    // The twelve-hour clock has no hour 0: half past midnight is 12 am and half past noon 12 pm.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh am/pm"), EncodeTime(0, 30, 0, 0)), QStringLiteral("12 am"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh am/pm"), EncodeTime(12, 30, 0, 0)), QStringLiteral("12 pm"));
}

TEST(DateUtils, SelfReferringFormatsStop)
{
    TFormatSettings fs;
    // "ddddd" stands for ShortDateFormat, so this setting refers to itself. Expansion must stop,
    // giving nothing, and not recurse until the stack runs out.
    fs.ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2026, 1, 2), fs), QString());
}

TEST(DateUtils, StrToDateReadsTheOrderOfTheShortFormat)
{
    EXPECT_EQ(StrToDate(QStringLiteral("05.03.2026")), EncodeDate(2026, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral(" 5.3.2026 ")), EncodeDate(2026, 3, 5));
    TFormatSettings us;
    us.ShortDateFormat = QStringLiteral("m/d/yyyy");
    us.DateSeparator = QLatin1Char('/');
    // The format decides which number is the month: here 3/5 is 5 March.
    EXPECT_EQ(StrToDate(QStringLiteral("3/5/2026"), us), EncodeDate(2026, 3, 5));
    TFormatSettings iso;
    iso.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    iso.DateSeparator = QLatin1Char('-');
    EXPECT_EQ(StrToDate(QStringLiteral("2026-03-05"), iso), EncodeDate(2026, 3, 5));
    int y, m, d;
    // A date without a year takes the current one.
    DecodeDate(StrToDate(QStringLiteral("05.03")), y, m, d);
    EXPECT_EQ(y, QDate::currentDate().year());
    EXPECT_EQ(m * 100 + d, 305);
}

TEST(DateUtils, TwoDigitYearsFollowTheCenturyWindow)
{
    const int current = QDate::currentDate().year();
    TFormatSettings fs;
    int y, m, d;
    // In 2025, for example, "26" must read as 2026 and the "76" below as 1976: the century is
    // picked relative to today. The padding keeps a year such as 5 at two digits.
    DecodeDate(StrToDate(QStringLiteral("01.01.") + QString::number((current + 1) % 100).rightJustified(2, '0'), fs), y, m, d);
    EXPECT_EQ(y, current + 1);
    DecodeDate(StrToDate(QStringLiteral("01.01.") + QString::number((current - 49) % 100).rightJustified(2, '0'), fs), y, m, d);
    EXPECT_EQ(y, current - 49);
    fs.TwoDigitYearCenturyWindow = 0;
    DecodeDate(StrToDate(QStringLiteral("01.01.05"), fs), y, m, d);
    // A window of 0 means the current century: 2025 / 100 * 100 + 5 is 2005.
    EXPECT_EQ(y, current / 100 * 100 + 5);
}

TEST(DateUtils, StrToTimeAndDateTime)
{
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("13:45")), EncodeTime(13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("13:45:30")), EncodeTime(13, 45, 30, 0));
    // The part after the point is a fraction of a second, so .5 is 500 milliseconds and not 5.
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("13:45:30.5")), EncodeTime(13, 45, 30, 500));
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("1:05 PM")), EncodeTime(13, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(QStringLiteral("12:05 am")), EncodeTime(0, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("18.12.2026 13:45:00")), EncodeDateTime(2026, 12, 18, 13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("18.12.2026")), EncodeDate(2026, 12, 18));
    // A time alone lies on day 0, and a date alone is midnight.
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("13:45")), EncodeTime(13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("29.12.1899 06:00")), -1.25);
}

TEST(DateUtils, BadTextRaisesEConvertErrorNamingTheText)
{
    // Besides impossible dates, text left over after a full date, an empty part and a number too
    // large for an int must be refused.
    const char *badDates[] = {"", "abc", "32.01.2026", "29.02.2023", "1.2.3.4", "05.03.2026x", "05..2026", "99999999999.1.1"};
    for (const char *s : badDates)
        EXPECT_THROW(StrToDate(QString::fromUtf8(s)), EConvertError) << s;
    // With an am/pm marker the hour must be 1 to 12, so 13:00 PM and 0:30 AM are errors.
    const char *badTimes[] = {"", "24:00", "12:60", "13:00 PM", "0:30 AM", "12:", "12:00:00.x"};
    for (const char *s : badTimes)
        EXPECT_THROW(StrToTime(QString::fromUtf8(s)), EConvertError) << s;
    EXPECT_THROW(StrToDateTime(QStringLiteral("18.12.2026 25:00")), EConvertError);
    try {
        StrToDate(QStringLiteral("31.02.2026"));
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31.02.2026' is not a valid date"));
    }
    TDateTime out = 7;
    EXPECT_FALSE(TryStrToDate(QStringLiteral("x"), out));
    // A failed Try call leaves the caller's value untouched.
    EXPECT_EQ(out, 7);
}

TEST(DateUtils, FormattedTextReadsBack)
{
    // Milliseconds are 0 because the default time text stops at seconds; others would be lost on
    // the way.
    const TDateTime dt = EncodeDateTime(2026, 7, 14, 9, 3, 7, 0);
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
    EXPECT_DOUBLE_EQ(StrToDate(DateToStr(dt)), EncodeDate(2026, 7, 14));
    EXPECT_DOUBLE_EQ(StrToTime(TimeToStr(dt)), EncodeTime(9, 3, 7, 0));
}

} // namespace
