#pragma once
// The class library's date and time value: TDateTime is a double counting days since
// 1899-12-30 00:00; the fraction is the time of day. For dates before 1899-12-30 the whole
// part is negative and the fraction still counts forward into the day (-1.25 is 1899-12-29 06:00).
#include "platform/rtl/FormatSettings.h"
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vel {

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = 24 * 60 * 60;
inline constexpr int MSecsPerDay = 24 * 60 * 60 * 1000;
// Days from 0001-01-01 to 1899-12-30.
inline constexpr int DateDelta = 693594;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Years 1 to 9999; raises EConvertError "Invalid argument to date encode" otherwise.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
// Hour 0-23, Min 0-59, Sec 0-59, MSec 0-999; raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out);
// Date plus time of day, right for dates before 1899-12-30 too.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The value is rounded to the millisecond first. Out-of-range values (beyond year 9999 or
// before year 1, NaN) decode to zeros and return false from the Try forms.
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec);
bool TryDecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
// Adds months, keeping the time of day; the day is clamped to the length of the new month.
TDateTime IncMonth(TDateTime dt, int months = 1);
// The whole-day part and the time-of-day part.
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Between Qt's date-time (local time) and TDateTime; an invalid QDateTime gives 0.
TDateTime QDateTimeToDateTime(const QDateTime &qdt);
QDateTime DateTimeToQDateTime(TDateTime dt);

// The class library's format language (letters in any case):
//   c      short date, then the long time unless the time is midnight
//   d dd   day; ddd dddd short and long day name; ddddd short date; dddddd long date
//   m mm   month, or minutes right after an h or hh; mmm mmmm short and long month name
//   yy     two-digit year; yyyy four-digit year
//   h hh   hour; n nn minutes; s ss seconds; z zzz milliseconds
//   t tt   short and long time
//   am/pm a/p  12-hour clock, the marker in the case written; ampm  TimeAMString/TimePMString
//   /  :   date and time separator of the settings
//   'x' "x" literal text; any other character is copied
// An empty format means "c".
QString FormatDateTime(const QString &format, TDateTime dt, const TFormatSettings &fs = TFormatSettings::Default());
QString DateToStr(TDateTime dt, const TFormatSettings &fs = TFormatSettings::Default());     // short date
QString TimeToStr(TDateTime dt, const TFormatSettings &fs = TFormatSettings::Default());     // long time
QString DateTimeToStr(TDateTime dt, const TFormatSettings &fs = TFormatSettings::Default()); // "c"

// Reads a date in the order of the short date format (day, month, year for "dd.mm.yyyy")
// with the date separator; two numbers mean the current year; a two-digit year follows the
// century window. Raises EConvertError "'%s' is not a valid date".
TDateTime StrToDate(const QString &s, const TFormatSettings &fs = TFormatSettings::Default());
bool TryStrToDate(const QString &s, TDateTime &out, const TFormatSettings &fs = TFormatSettings::Default());
// Hours[:minutes[:seconds[.milliseconds]]] with the time separator and an optional AM/PM marker.
// Raises EConvertError "'%s' is not a valid time".
TDateTime StrToTime(const QString &s, const TFormatSettings &fs = TFormatSettings::Default());
bool TryStrToTime(const QString &s, TDateTime &out, const TFormatSettings &fs = TFormatSettings::Default());
// A date, optionally followed by a time; or a time alone. Raises EConvertError
// "'%s' is not a valid date and time".
TDateTime StrToDateTime(const QString &s, const TFormatSettings &fs = TFormatSettings::Default());
bool TryStrToDateTime(const QString &s, TDateTime &out, const TFormatSettings &fs = TFormatSettings::Default());

} // namespace vel
