#pragma once
// Shared by the unit tests: the library opened as the server opens it, timestamps built
// from the calendar of <chrono>, and Windows-1251 text from UTF-8 literals.
#include "Win1251.h"
#include "udf/testing/UdfModule.h"
#include <chrono>
#include <string>

namespace vel::udf::test {

inline UdfModule &Udf()
{
    static UdfModule module;
    return module;
}

// The server's day numbers count from 17 November 1858; time in 1/10000 seconds.
inline ISC_TIMESTAMP Timestamp(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int frac = 0)
{
    using namespace std::chrono;
    const auto days = sys_days(year(y) / month(m) / day(d)) - sys_days(year(1858) / November / 17);
    return ISC_TIMESTAMP{static_cast<ISC_DATE>(days.count()),
                         static_cast<ISC_TIME>(((hh * 60 + mm) * 60 + ss) * 10000 + frac)};
}

inline std::chrono::year_month_day Date(const ISC_TIMESTAMP &ts)
{
    using namespace std::chrono;
    return year_month_day(sys_days(year(1858) / November / 17) + days(ts.timestamp_date));
}

} // namespace vel::udf::test
