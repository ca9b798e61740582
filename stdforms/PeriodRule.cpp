// The journal's fast period choices: their texts and the first and last day each gives.
#include "stdforms/PeriodRule.h"

namespace vel::stdforms {

// Turns the index of a fast period choice into its text and into a first and last day. Both
// functions rest on one numbering: 0 is empty, 1 to 3 are days, 4 to 6 weeks, 7 to 9 months and 10
// to 12 years, so rows of the text table cannot move without changing the date arithmetic.
QString PeriodChoiceText(int Index, int Lang)
{
    static const char *const texts[PeriodChoiceCount][4] = {
        {"", "", "", ""},
        {"Сегодня", "Сьогодні", "Today", "Ma"},
        {"Вчера", "Вчора", "Yesterday", "Tegnap"},
        {"Завтра", "Завтра", "Tomorrow", "Holnap"},
        {"Прошлая неделя", "Минулий тиждень", "Last week", "Múlt hét"},
        {"Текущая неделя", "Поточний тиждень", "Current week", "Aktuális hét"},
        {"Будущая неделя", "Наступний тиждень", "Future week", "Jövo hét"},
        {"Прошлый месяц", "Минулий місяць", "Last month", "Múlt hónap"},
        {"Текущий месяц", "Поточний місяць", "Current month", "Aktuális hónap"},
        {"Будущий месяц", "Наступний місяць", "Future month", "Jövo hónap"},
        {"Прошлый год", "Минулий рік", "Last year", "Múlt év"},
        {"Текущий год", "Поточний рік", "Current year", "Aktuális év"},
        {"Будущий год", "Наступний рік", "Future year", "Jövo év"},
    };
    if (Index < 0 || Index >= PeriodChoiceCount || Lang < 0 || Lang > 3)
        return QString();
    return QString::fromUtf8(texts[Index][Lang]);
}

bool PeriodOfChoice(int Index, const QDate &Today, QDate &First, QDate &Last)
{
    if (Index <= 0 || Index >= PeriodChoiceCount || !Today.isValid())
        return false;
    if (Index <= 3) {
        // Slot 0 only pads the array, since index 0 has already returned.
        const int shift[] = {0, 0, -1, 1};
        First = Last = Today.addDays(shift[Index]);
    } else if (Index <= 6) {
        // Choice 4 on Wednesday 15 May 2024 gives x = 8 May and p = 3, hence 6 May to 12 May.
        const QDate x = Today.addDays(7 * (Index - 5));
        const int p = x.dayOfWeek(); // Monday 1 .. Sunday 7
        First = x.addDays(1 - p);
        Last = x.addDays(7 - p);
    } else if (Index <= 9) {
        // Choice 9 on 31 January 2024 lands on 29 February and gives 1 to 29 February.
        const QDate m = Today.addMonths(Index - 8); // clamps the day to the month's end
        First = QDate(m.year(), m.month(), 1);
        Last = QDate(m.year(), m.month(), m.daysInMonth());
    } else {
        const int year = Today.year() + (Index - 11);
        First = QDate(year, 1, 1);
        Last = QDate(year, 12, 31);
    }
    return true;
}

} // namespace vel::stdforms
