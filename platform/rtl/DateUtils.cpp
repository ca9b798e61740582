// TDateTime: encoding and decoding dates and times, month arithmetic, the clock, and date-time
// text both ways.
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include <cmath>

namespace vel {

namespace {

// Serial day (days since 1899-12-30) from a civil date and back, proleptic Gregorian.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 399 makes
    // the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. The factor 153/5 gives the 31 and 30 day pattern of the months without a
    // table: for 30 December it is 275 + 29 = 304.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1899-12-30 the era is 4 and the day in it 109511, so 584388 + 109511 - 719468 + 25569 =
    // 0, the origin of the scale.
    return era * 146097 + doe - 719468 + 25569; // 1970-01-01 is serial day 25569
}

// The inverse of DaysFromCivil, through the same March-based years. Serial 0 gives era 4, year 299
// of the era and day 304, which comes back as 1899-12-30.
void CivilFromDays(int64_t serial, int &year, int &month, int &day)
{
    const int64_t z = serial - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era. Without the corrections the last days of long spans would fall into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    // Month 0 is March, so 10 and 11 are January and February, and the next line moves those back
    // to the following calendar year.
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

constexpr double MinDateTime = -693593.0;          // 0001-01-01
constexpr double MaxDateTime = 2958465.99999999;   // 9999-12-31 23:59:59.999

// Splits a TDateTime into its serial day and the milliseconds of the day, rounding to the
// millisecond; false for values outside years 1 to 9999.
bool SplitDateTime(TDateTime dt, int64_t &day, int &msOfDay)
{
    // A coarse check that also rejects NaN and infinity before the conversion to integer. The
    // exact limits are tested after rounding, which can still move the day.
    if (!std::isfinite(dt) || dt < MinDateTime - 1 || dt > MaxDateTime + 1)
        return false;
    const double whole = std::trunc(dt);
    // The fraction counts forward from midnight even for negative values, hence the absolute
    // value: -1.25 is day -1 at 06:00, not day -2 at 18:00.
    int64_t ms = std::llround(std::fabs(dt - whole) * MSecsPerDay);
    day = int64_t(whole);
    // Rounding can reach a full day: 0.9999999999 becomes midnight of day 1. Adding one is right
    // for negative days too, since time runs forward in them.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    if (day < int64_t(MinDateTime) || day > int64_t(MaxDateTime))
        return false;
    msOfDay = int(ms);
    return true;
}

int64_t CurrentYear()
{
    return QDate::currentDate().year();
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Gives 0 for a month outside 1 to 12 instead of failing.
int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &out)
{
    // The month is tested before DaysInAMonth is asked. On failure `out` keeps its old value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    out = double(DaysFromCivil(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
        return false;
    // The largest sum is 86399999, which fits an int, and the result stays below 1. 24:00 and
    // second 60 are refused above.
    out = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

// Joins a whole date and a time of day. Whole days in `time` are dropped. Before the origin the
// time is subtracted, so day -1 at 06:00 is -1.25, the form SplitDateTime takes apart.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    const double t = std::fabs(time - std::trunc(time));
    return date < 0 ? date - t : date + t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

bool TryDecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec)
{
    int64_t serial = 0;
    int ms = 0;
    if (!SplitDateTime(dt, serial, ms)) {
        // Year 0 cannot come from a valid value, so callers of the void forms can tell failure by
        // it, as IncMonth does.
        year = month = day = hour = min = sec = msec = 0;
        return false;
    }
    CivilFromDays(serial, year, month, day);
    hour = ms / 3600000;
    min = ms / 60000 % 60;
    sec = ms / 1000 % 60;
    msec = ms % 1000;
    return true;
}

void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec)
{
    TryDecodeDateTime(dt, year, month, day, hour, min, sec, msec);
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    int h, n, s, z;
    TryDecodeDateTime(dt, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    int y, m, d;
    TryDecodeDateTime(dt, y, m, d, hour, min, sec, msec);
}

// Returns 1 for Sunday up to 7 for Saturday, or 0 for a value out of range. Serial 0 gives 6 + 1 =
// 7. The second modulo keeps negative days in range: serial -8 gives -2, then 5, and so 6, a
// Friday.
int DayOfWeek(TDateTime dt)
{
    int64_t serial = 0;
    int ms = 0;
    if (!SplitDateTime(dt, serial, ms))
        return 0;
    // 1899-12-30 was a Saturday
    return int(((serial + 6) % 7 + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime dt)
{
    // Truncation toward zero is right on both sides of the origin, because a negative value
    // carries its time away from zero.
    return std::trunc(dt);
}

TDateTime TimeOf(TDateTime dt)
{
    return std::fabs(dt - std::trunc(dt));
}

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // A value that cannot be decoded is handed back unchanged.
    if (y == 0)
        return dt;
    // Counts months from year 0, in 64 bits so that a large `months` cannot overflow. 31 January
    // 2024 plus 1 gives 24289, which is year 2024 and month 2.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    const int newYear = int(total / 12);
    const int newMonth = int(total % 12) + 1;
    // The day is cut to the length of the new month, so that example ends on 29 February. A result
    // outside years 1 to 9999 makes EncodeDate throw.
    const int newDay = std::min(d, DaysInAMonth(newYear, newMonth));
    return ComposeDateTime(EncodeDate(newYear, newMonth, newDay), TimeOf(dt));
}

TDateTime QDateTimeToDateTime(const QDateTime &qdt)
{
    // An invalid time gives 0, which is also the value of 1899-12-30 at midnight, so the two
    // cannot be told apart.
    if (!qdt.isValid())
        return 0;
    const double day = double(qdt.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    return ComposeDateTime(day, double(qdt.time().msecsSinceStartOfDay()) / MSecsPerDay);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int y, m, d, h, n, s, z;
    if (!TryDecodeDateTime(dt, y, m, d, h, n, s, z))
        return {};
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z));
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

// ---- formatting ----

namespace {

// All zero when the value could not be decoded; the name lookups test month and dow for that
// before they index. dow runs from 1 for Sunday.
struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dow = 0;
};

// Pads with zeros but does not cut: 5 in two digits is "05", and 12 in one digit is still "12".
QString Number(int value, int digits)
{
    return QString::number(value).rightJustified(digits, QLatin1Char('0'));
}

// Changes ASCII letters only, so other alphabets are not taken for format letters and are copied
// as they stand.
char16_t Upper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
}

bool StartsWithCI(const QString &s, qsizetype pos, QLatin1StringView what)
{
    return s.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The 12-hour clock applies to an hour when an am/pm marker follows it before the next hour.
bool UsesTwelveHourClock(const QString &fmt, qsizetype from)
{
    // Quoted text is skipped, so an A or H inside it does not count. The first unquoted A decides,
    // whether or not it starts a marker.
    bool quoted = false;
    QChar quote;
    for (qsizetype p = from; p < fmt.size(); ++p) {
        const QChar c = fmt[p];
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            quote = c;
        } else if (Upper(c) == 'A') {
            return StartsWithCI(fmt, p, QLatin1StringView("am/pm")) || StartsWithCI(fmt, p, QLatin1StringView("a/p"))
                || StartsWithCI(fmt, p, QLatin1StringView("ampm"));
        } else if (Upper(c) == 'H') {
            return false;
        }
    }
    return false;
}

void AppendFormat(QString &out, const QString &format, const DateParts &dp, const TFormatSettings &fs, int level)
{
    // The settings' own formats may contain c, t or ddddd and so lead back here. The limit ends
    // such a cycle; at the third level nothing is added.
    if (level >= 3)
        return;
    const QString fmt = format.isEmpty() ? QStringLiteral("c") : format;
    char16_t lastToken = ' ';
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar starter = fmt[i];
        char16_t token = Upper(starter);
        if (token >= 'A' && token <= 'Z') {
            // M right after an hour means minutes, so "hh:mm" prints them. Separators leave
            // lastToken alone, and the token becomes N, so a later M is the month again.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        ++i;
        // Consumes the rest of a run and returns its length. It compares with the exact starter,
        // so "dD" is two runs of one.
        auto count = [&] {
            int n = 1;
            while (i < fmt.size() && fmt[i] == starter) {
                ++i;
                ++n;
            }
            return n;
        };
        switch (token) {
        case 'Y': {
            const int n = count();
            out += n <= 2 ? Number(dp.year % 100, 2) : Number(dp.year, 4);
            break;
        }
        case 'M': {
            const int n = count();
            if (n <= 2)
                out += Number(dp.month, n);
            else if (dp.month >= 1)
                out += n == 3 ? fs.ShortMonthNames[dp.month - 1] : fs.LongMonthNames[dp.month - 1];
            break;
        }
        case 'D': {
            // One or two letters give the number, three or four the day name, five the short date
            // format and six or more the long one.
            const int n = count();
            if (n <= 2)
                out += Number(dp.day, n);
            else if (n == 3 && dp.dow >= 1)
                out += fs.ShortDayNames[dp.dow - 1];
            else if (n == 4 && dp.dow >= 1)
                out += fs.LongDayNames[dp.dow - 1];
            else if (n == 5)
                AppendFormat(out, fs.ShortDateFormat, dp, fs, level + 1);
            else if (n >= 6)
                AppendFormat(out, fs.LongDateFormat, dp, fs, level + 1);
            break;
        }
        case 'H': {
            // The whole run is consumed but counts as two at most. That leaves i after the hour,
            // where the search for an am/pm marker has to start.
            const int n = std::min(count(), 2);
            int h = dp.hour;
            if (UsesTwelveHourClock(fmt, i)) {
                // Midnight shows as 12, and 15 shows as 3; noon stays 12.
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            out += Number(h, n);
            break;
        }
        case 'N':
            out += Number(dp.min, std::min(count(), 2));
            break;
        case 'S':
            out += Number(dp.sec, std::min(count(), 2));
            break;
        case 'Z':
            out += Number(dp.msec, std::min(count(), 3));
            break;
        case 'T':
            AppendFormat(out, count() == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dp, fs, level + 1);
            break;
        case 'C':
            count();
            AppendFormat(out, fs.ShortDateFormat, dp, fs, level + 1);
            // Midnight prints the date alone. Milliseconds are not looked at, so half a second
            // past midnight prints no time either.
            if (dp.hour != 0 || dp.min != 0 || dp.sec != 0) {
                out += QLatin1Char(' ');
                AppendFormat(out, fs.LongTimeFormat, dp, fs, level + 1);
            }
            break;
        case 'A': {
            const qsizetype start = i - 1;
            if (StartsWithCI(fmt, start, QLatin1StringView("am/pm"))) {
                // Copies the letters from the format itself and so keeps their case: "AM/PM" gives
                // "PM" and "am/pm" gives "pm". The "ampm" form takes the settings' strings
                // instead.
                out += fmt.mid(dp.hour >= 12 ? start + 3 : start, 2);
                i = start + 5;
            } else if (StartsWithCI(fmt, start, QLatin1StringView("a/p"))) {
                out += fmt.mid(dp.hour >= 12 ? start + 2 : start, 1);
                i = start + 3;
            } else if (StartsWithCI(fmt, start, QLatin1StringView("ampm"))) {
                out += dp.hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i = start + 4;
            } else {
                out += starter;
            }
            break;
        }
        case '/':
            out += fs.DateSeparator;
            break;
        case ':':
            out += fs.TimeSeparator;
            break;
        case '\'':
        case '"': {
            // Text between quotes is copied without them. If the closing quote is absent, the rest
            // of the format is literal.
            const qsizetype end = fmt.indexOf(starter, i);
            const qsizetype stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(i, stop - i);
            i = end < 0 ? fmt.size() : end + 1;
            break;
        }
        default:
            out += starter;
            break;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime dt, const TFormatSettings &fs)
{
    DateParts dp;
    // The result is ignored: a value out of range prints as zeros with empty names rather than
    // raising an error.
    TryDecodeDateTime(dt, dp.year, dp.month, dp.day, dp.hour, dp.min, dp.sec, dp.msec);
    dp.dow = DayOfWeek(dt);
    QString out;
    AppendFormat(out, format, dp, fs, 0);
    return out;
}

QString DateToStr(TDateTime dt, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), dt, fs);
}

QString TimeToStr(TDateTime dt, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("tt"), dt, fs);
}

QString DateTimeToStr(TDateTime dt, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), dt, fs);
}

// ---- parsing ----

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The first d, m or y in the short date format decides the order, so "dd.MM.yyyy" gives DMY. A
// format with none of them also counts as DMY.
DateOrder GetDateOrder(const QString &shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        switch (Upper(c)) {
        case 'D': return DateOrder::DMY;
        case 'M': return DateOrder::MDY;
        case 'Y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::DMY;
}

// A read position over a text it does not own, so the text must outlive it. Each reading method
// skips spaces first; Char and Text move no further when they do not match.
struct Scanner {
    const QString &s;
    qsizetype pos = 0;

    void SkipBlanks()
    {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    bool AtEnd() const { return pos >= s.size(); }
    // Up to 9 digits after blanks; digits tells how many were read.
    bool Number(int &value, int &digits)
    {
        SkipBlanks();
        value = 0;
        digits = 0;
        while (pos < s.size() && s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9')) {
            // Nine digits reach 999999999 and fit an int; a tenth makes the read fail instead of
            // overflowing.
            if (digits == 9)
                return false;
            value = value * 10 + (s[pos].unicode() - '0');
            ++digits;
            ++pos;
        }
        return digits > 0;
    }
    bool Char(QChar c)
    {
        SkipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Text(const QString &t)
    {
        SkipBlanks();
        // An empty text must not match, or an unset am/pm string in the settings would be found
        // everywhere.
        if (!t.isEmpty() && s.mid(pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
            pos += t.size();
            return true;
        }
        return false;
    }
};

bool ScanDate(Scanner &sc, TDateTime &out, const TFormatSettings &fs)
{
    const DateOrder order = GetDateOrder(fs.ShortDateFormat);
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2))
        return false;
    int y, m, d, yearDigits;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        switch (order) {
        case DateOrder::MDY: y = n3; yearDigits = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearDigits = l3; d = n1; m = n2; break;
        case DateOrder::YMD: y = n1; yearDigits = l1; m = n2; d = n3; break;
        }
    } else {
        // With two numbers the current year is used, and YMD order reads them as month and day.
        y = int(CurrentYear());
        yearDigits = 4;
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // The number of digits typed decides, not the value: "24" gets a century, while "0024" is the
    // year 24.
    if (yearDigits <= 2) {
        const int64_t current = CurrentYear();
        if (fs.TwoDigitYearCenturyWindow > 0) {
            // Places the year in the hundred years that start at `base`. With a window of 50 in
            // 2024 the base is 1974: 80 becomes 1980, and 30 becomes first 1930 and then 2030.
            const int64_t base = current - fs.TwoDigitYearCenturyWindow;
            y += int(base / 100 * 100);
            if (y < base)
                y += 100;
        } else {
            y += int(current / 100 * 100);
        }
    }
    // Days and months have not been checked up to here; this refuses a 31 April.
    return TryEncodeDate(y, m, d, out);
}

bool ScanTime(Scanner &sc, TDateTime &out, const TFormatSettings &fs)
{
    // Minutes, seconds and fraction are each optional, so "7" alone is 07:00. A separator must be
    // followed by a number, though.
    int hour, min = 0, sec = 0, msec = 0, digits;
    if (!sc.Number(hour, digits))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(min, digits))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(sec, digits))
                return false;
            if (sc.Char(fs.DecimalSeparator)) {
                int frac;
                if (!sc.Number(frac, digits))
                    return false;
                // a fraction of the second: ".5" is 500 ms
                while (digits < 3) {
                    frac *= 10;
                    ++digits;
                }
                // Extra digits are cut, not rounded: ".1239" is 123 ms. Leading zeros count as
                // digits, so ".05" becomes 50 ms.
                while (digits > 3) {
                    frac /= 10;
                    --digits;
                }
                msec = frac;
            }
        }
    }
    // Stays -1 when no marker follows, and the hour is then read on the 24-hour clock.
    int baseHour = -1;
    if (sc.Text(fs.TimeAMString) || sc.Text(QStringLiteral("AM")))
        baseHour = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text(QStringLiteral("PM")))
        baseHour = 12;
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. Twelve counts as 0 before the base is added, so
        // 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    return TryEncodeTime(hour, min, sec, msec, out);
}

// The whole text as one date or time (blanks may follow it).
bool ScanWhole(const QString &s, TDateTime &out, const TFormatSettings &fs,
               bool (*scan)(Scanner &, TDateTime &, const TFormatSettings &))
{
    Scanner sc{s};
    TDateTime value;
    if (!scan(sc, value, fs))
        return false;
    sc.SkipBlanks();
    if (!sc.AtEnd())
        return false;
    // Written only after the whole text was read, so a failed call leaves the caller's value as it
    // was.
    out = value;
    return true;
}

// The value of a text the Try form reads; EConvertError "'s' is not a valid <what>" else.
TDateTime ConvertedOrRaise(const QString &s, const TFormatSettings &fs, const char *what,
                           bool (*tryConvert)(const QString &, TDateTime &, const TFormatSettings &))
{
    TDateTime r;
    if (!tryConvert(s, r, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
    return r;
}

} // namespace

bool TryStrToDate(const QString &s, TDateTime &out, const TFormatSettings &fs)
{
    return ScanWhole(s, out, fs, ScanDate);
}

TDateTime StrToDate(const QString &s, const TFormatSettings &fs)
{
    return ConvertedOrRaise(s, fs, "date", TryStrToDate);
}

bool TryStrToTime(const QString &s, TDateTime &out, const TFormatSettings &fs)
{
    return ScanWhole(s, out, fs, ScanTime);
}

TDateTime StrToTime(const QString &s, const TFormatSettings &fs)
{
    return ConvertedOrRaise(s, fs, "time", TryStrToTime);
}

bool TryStrToDateTime(const QString &s, TDateTime &out, const TFormatSettings &fs)
{
    // Reads a date with an optional time after it. Once a date was read, a bad rest is an error
    // and not a reason to try the text as a time.
    Scanner sc{s};
    TDateTime d = 0, t = 0;
    if (ScanDate(sc, d, fs)) {
        sc.SkipBlanks();
        if (!sc.AtEnd()) {
            if (!ScanTime(sc, t, fs))
                return false;
            sc.SkipBlanks();
            if (!sc.AtEnd())
                return false;
        }
        out = ComposeDateTime(d, t);
        return true;
    }
    // Starts again from the beginning of the text, so what ScanDate had consumed does not matter.
    // With "." between date parts, "10:30" fails as a date after its first number and is read
    // here.
    return TryStrToTime(s, out, fs);
}

TDateTime StrToDateTime(const QString &s, const TFormatSettings &fs)
{
    return ConvertedOrRaise(s, fs, "date and time", TryStrToDateTime);
}

} // namespace vel
