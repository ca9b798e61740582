// Date parts, date arithmetic and distances between dates.
#include "udf/crlclassicudf.h"
#include <cstdint>
#include <cstring>
#include <ctime>
#include <ib_util.h>

namespace {

std::tm Decode(const ISC_TIMESTAMP *d)
{
    // The API call takes an ISC_QUAD, so the bytes are copied over instead of reading one type
    // through a pointer to the other.
    ISC_QUAD quad;
    static_assert(sizeof quad == sizeof *d);
    std::memcpy(&quad, d, sizeof quad);
    std::tm t{};
    isc_decode_date(&quad, &t);
    return t;
}

// Days from 1 January 1970 on the proleptic Gregorian calendar; 64-bit so that no
// year an int can hold overflows.
std::int64_t DayNumber(std::int64_t y, int month1, int mday)
{
    // January and February count as months 10 and 11 of the year before, so a leap day comes last
    // and shifts no other month. For 1 January 1970, y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, which gives 0.
    y -= month1 <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month1 + (month1 > 2 ? -3 : 9)) + 2) / 5 + mday - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t DayNumber(const std::tm &t)
{
    return DayNumber(std::int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday);
}

// 1 = Sunday ... 7 = Saturday; 1 January 1970 was a Thursday.
int Weekday(std::int64_t dayNumber)
{
    // The remainder of a negative number is negative, hence the second step: day -5 gives -1, then
    // 6, then 7 for Saturday.
    return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7) + 1;
}

bool IsLeapYear(std::int64_t y)
{
    return DayNumber(y, 12, 31) - DayNumber(y, 1, 1) + 1 == 366;
}

int Clamp32(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// A date the server can hold (years 1 to 9999) in a new timestamp, or NULL for SQL NULL.
ISC_TIMESTAMP *Encode(std::tm t, std::int64_t year, bool leapFeb, bool thirtyDays)
{
    if (year < 1 || year > 9999)
        return nullptr;
    t.tm_year = static_cast<int>(year - 1900);
    // The day must exist in the target month before it is encoded: 31 January plus one month
    // becomes 28 or 29 February.
    if (leapFeb && t.tm_mday > 28)
        t.tm_mday = 28 + IsLeapYear(year);
    if (thirtyDays && t.tm_mday > 30)
        t.tm_mday = 30;
    ISC_QUAD quad;
    isc_encode_date(&t, &quad);
    auto *result = static_cast<ISC_TIMESTAMP *>(ib_util_malloc(sizeof(ISC_TIMESTAMP)));
    std::memcpy(result, &quad, sizeof quad);
    return result;
}

} // namespace

extern "C" {

int day(const ISC_TIMESTAMP *d)
{
    return dayofmonth(d);
}

int month(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_mon + 1;
}

int year(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_year + 1900;
}

int isleapyear(const int *year)
{
    return IsLeapYear(*year) ? 1 : 0;
}

ISC_TIMESTAMP *addmonth(const ISC_TIMESTAMP *d, const int *n)
{
    std::tm t = Decode(d);
    const int oldMonth = t.tm_mon;
    // Adding 12 keeps the sum from going negative: January (0) with n = -1 gives 11, December.
    const int newMonth = ((*n % 12) + 12 + oldMonth) % 12;
    std::int64_t newYear = std::int64_t{t.tm_year} + 1900 + *n / 12;
    // The division by 12 misses a crossing of New Year within the remainder. November (10) plus 14
    // gives month 0 and one whole year; 0 < 10 adds the second.
    if (*n > 0 && newMonth < oldMonth)
        ++newYear;
    else if (*n < 0 && newMonth > oldMonth)
        --newYear;
    t.tm_mon = newMonth;
    const bool thirtyDays = newMonth == 3 || newMonth == 5 || newMonth == 8 || newMonth == 10;
    return Encode(t, newYear, newMonth == 1, thirtyDays);
}

ISC_TIMESTAMP *addyear(const ISC_TIMESTAMP *d, const int *n)
{
    const std::tm t = Decode(d);
    // Only 29 February can vanish when the year changes, so the 30-day limit is not needed.
    return Encode(t, std::int64_t{t.tm_year} + 1900 + *n, t.tm_mon == 1, false);
}

int ageindays(const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)
{
    return Clamp32(DayNumber(Decode(b)) - DayNumber(Decode(a)));
}

int ageinmonths(const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)
{
    const std::tm ta = Decode(a), tb = Decode(b);
    return (tb.tm_year - ta.tm_year) * 12 + (tb.tm_mon - ta.tm_mon);
}

int ageinweeks(const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)
{
    // Each term is the Saturday that ends the week before the date's Sunday-to-Saturday week.
    const std::int64_t da = DayNumber(Decode(a)), db = DayNumber(Decode(b));
    // Both terms are Saturdays, so the division is exact; a Saturday and the Sunday after it are
    // one week apart.
    return Clamp32(((db - Weekday(db)) - (da - Weekday(da))) / 7);
}

int dayofmonth(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_mday;
}

int dayofweek(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_wday + 1;
}

int dayofyear(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_yday + 1;
}

int quarter(const ISC_TIMESTAMP *d)
{
    return Decode(d).tm_mon / 3 + 1;
}

int weekofyear(const ISC_TIMESTAMP *d)
{
    const std::tm t = Decode(d);
    const std::int64_t y = std::int64_t{t.tm_year} + 1900;
    const int j = Weekday(DayNumber(y, 1, 1));
    const bool leap = IsLeapYear(y), leapBefore = IsLeapYear(y - 1);
    const int s = t.tm_yday - t.tm_wday + 1; // 1-based day of the year of the week's Sunday
    // The week began last year. It is week 1 if 1 January falls on Sunday to Wednesday, leaving at
    // least four days in this year; otherwise it is last year's final week. Friday 1 January 2021
    // (j = 6, after a leap year) gives 53.
    if (s <= 0) {
        if (j <= 4)
            return 1;
        return j == 5 || (leapBefore && j == 6) ? 53 : 52;
    }
    const int week = j <= 4 ? (s + 6 + j) / 7 : s / 7 + 1;
    // Only a year starting on Wednesday, or a leap year starting on Tuesday, has 53 weeks. Sunday
    // 31 December 2023 (j = 1, s = 365) computes 53 and becomes week 1.
    if (week > 52)
        return j == 4 || (leap && j == 3) ? 53 : 1;
    return week;
}

} // extern "C"
