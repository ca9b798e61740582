// The suite's own texts in Russian, Ukrainian or English, and the user's language from the locale.
#include "platform/cx/CxTexts.h"
#include "platform/rtl/UserLanguage.h"
#include <QLocale>
#include <array>
#include <optional>

namespace vel {

namespace {

// One row of the table: a key and its text in each language. The texts are picked by the number of
// the TcxLanguage value, so their order must stay that of the enum: Russian 0, Ukrainian 1,
// English 2. A further language needs a new enum value, a larger array and one more text in each
// row.
struct TText {
    const char16_t *Key;
    std::array<const char16_t *, 3> Texts; // Russian, Ukrainian, English
};

// Searched from the top by cxGetResourceString, so with a repeated key the first row would win. %1
// and %2 are returned as they stand, for the caller to fill in. scxDay1 to scxDay7 count from
// Sunday, as DayOfWeek does. scxPatternKinds and scxEndKinds hold whole lists, one entry per line;
// the pattern kinds stand in the order of TcxRecurrence, so entries may not be reordered in one
// language alone.
const TText Texts[] = {
    {u"scxGridNoDataInfoText",
     {u"<Нет данных для отображения>", u"<Немає даних для відображення>", u"<No data to display>"}},
    {u"scxGridFilterIsEmpty", {u"<Фильтр пуст>", u"<Фільтр порожній>", u"<Filter is Empty>"}},
    {u"scxGridFilterAll", {u"(Все)", u"(Усі)", u"(All)"}},
    {u"scxGridFilterClear", {u"Сбросить фильтр", u"Скинути фільтр", u"Clear filter"}},
    {u"scxGridDeletingFocusedConfirmationText", {u"Удалить запись?", u"Видалити запис?", u"Delete record?"}},
    {u"scxPrintPreview", {u"Предварительный просмотр", u"Попередній перегляд", u"Print Preview"}},
    {u"scxPrintPage", {u"Страница %1 из %2", u"Сторінка %1 з %2", u"Page %1 of %2"}},
    // The scheduler and its event dialog.
    {u"scxUntitled", {u"Без темы", u"Без теми", u"Untitled"}},
    {u"scxEvent", {u"Событие", u"Подія", u"Event"}},
    {u"scxEventsConflict",
     {u"Это событие пересекается с другими событиями.", u"Ця подія перетинається з іншими подіями.",
      u"This event conflicts with other events."}},
    {u"scxFindAvailableTime", {u"Найти свободное время", u"Знайти вільний час", u"Find available time"}},
    {u"scxNoAvailableFreeTime",
     {u"Свободное время не найдено.", u"Вільний час не знайдено.", u"No free time is available."}},
    {u"scxInvalidNumber", {u"Неверное число", u"Невірне число", u"Invalid number"}},
    {u"scxReminders", {u"Напоминания", u"Нагадування", u"Reminders"}},
    {u"scxDismiss", {u"Закрыть напоминание", u"Закрити нагадування", u"Dismiss"}},
    {u"scxSnooze", {u"Напомнить через 5 минут", u"Нагадати за 5 хвилин", u"Snooze 5 minutes"}},
    {u"scxDeleteConfirmation",
     {u"Это событие будет удалено. Продолжить?", u"Цю подію буде видалено. Продовжити?",
      u"This event will be deleted. Do you want to continue?"}},
    {u"scxExitConfirmation",
     {u"Событие изменено. Сохранить изменения?", u"Подію змінено. Зберегти зміни?",
      u"The event has been modified. Do you want to save the changes?"}},
    {u"scxWrongTimeBounds",
     {u"Время окончания раньше времени начала.", u"Час закінчення раніше часу початку.",
      u"The end time you entered occurs before the start time."}},
    {u"scxOpenRecurring",
     {u"\"%1\" - повторяющееся событие. Открыть только это событие (Да) или всю серию (Нет)?",
      u"\"%1\" - подія, що повторюється. Відкрити лише цю подію (Так) чи всю серію (Ні)?",
      u"\"%1\" is a recurring event. Open only this occurrence (Yes) or the series (No)?"}},
    {u"scxDeleteRecurring",
     {u"\"%1\" - повторяющееся событие. Удалить только это событие (Да) или всю серию (Нет)?",
      u"\"%1\" - подія, що повторюється. Видалити лише цю подію (Так) чи всю серію (Ні)?",
      u"\"%1\" is a recurring event. Delete only this occurrence (Yes) or the series (No)?"}},
    {u"scxMinutes", {u"%1 мин.", u"%1 хв.", u"%1 minutes"}},
    {u"scxHours", {u"%1 ч.", u"%1 год.", u"%1 hours"}},
    {u"scxDays", {u"%1 дн.", u"%1 дн.", u"%1 days"}},
    {u"scxWeeks", {u"%1 нед.", u"%1 тиж.", u"%1 weeks"}},
    {u"scxEveryDays", {u"Каждые %1 дн.", u"Кожні %1 дн.", u"Every %1 days"}},
    {u"scxEveryWeeks", {u"Каждые %1 нед.:", u"Кожні %1 тиж.:", u"Every %1 weeks on"}},
    {u"scxEveryMonths", {u"Каждые %1 мес.", u"Кожні %1 міс.", u"Every %1 months"}},
    {u"scxEveryYears", {u"Каждые %1 г.", u"Кожні %1 р.", u"Every %1 years"}},
    {u"scxOnDay", {u"числа %1", u"числа %1", u"on day %1"}},
    {u"scxFrom", {u"с %1", u"з %1", u"from %1"}},
    {u"scxTimes", {u"%1 раз", u"%1 разів", u"%1 times"}},
    {u"scxUntil", {u"до %1", u"до %1", u"until %1"}},
    {u"scxDay1", {u"воскресенье", u"неділя", u"Sunday"}},
    {u"scxDay2", {u"понедельник", u"понеділок", u"Monday"}},
    {u"scxDay3", {u"вторник", u"вівторок", u"Tuesday"}},
    {u"scxDay4", {u"среда", u"середа", u"Wednesday"}},
    {u"scxDay5", {u"четверг", u"четвер", u"Thursday"}},
    {u"scxDay6", {u"пятница", u"п'ятниця", u"Friday"}},
    {u"scxDay7", {u"суббота", u"субота", u"Saturday"}},
    {u"scxFree", {u"Свободен", u"Вільний", u"Free"}},
    {u"scxTentative", {u"Под вопросом", u"Під питанням", u"Tentative"}},
    {u"scxBusy", {u"Занят", u"Зайнятий", u"Busy"}},
    {u"scxOutOfOffice", {u"Нет на месте", u"Немає на місці", u"Out of office"}},
    {u"scxLabelNone", {u"Нет", u"Немає", u"None"}},
    {u"scxLabelImportant", {u"Важное", u"Важливе", u"Important"}},
    {u"scxLabelBusiness", {u"Деловое", u"Ділове", u"Business"}},
    {u"scxLabelPersonal", {u"Личное", u"Особисте", u"Personal"}},
    {u"scxLabelVacation", {u"Отпуск", u"Відпустка", u"Vacation"}},
    {u"scxLabelMustAttend", {u"Обязательно", u"Обов'язково", u"Must attend"}},
    {u"scxLabelTravel", {u"Поездка", u"Поїздка", u"Travel required"}},
    {u"scxLabelPreparation", {u"Нужна подготовка", u"Потрібна підготовка", u"Needs preparation"}},
    {u"scxLabelBirthday", {u"День рождения", u"День народження", u"Birthday"}},
    {u"scxLabelAnniversary", {u"Годовщина", u"Річниця", u"Anniversary"}},
    {u"scxLabelPhoneCall", {u"Звонок", u"Дзвінок", u"Phone call"}},
    {u"scxSubject", {u"Тема:", u"Тема:", u"Subject:"}},
    {u"scxLocation", {u"Место:", u"Місце:", u"Location:"}},
    {u"scxLabel", {u"Метка:", u"Мітка:", u"Label:"}},
    {u"scxStartTime", {u"Начало:", u"Початок:", u"Start time:"}},
    {u"scxEndTime", {u"Окончание:", u"Закінчення:", u"End time:"}},
    {u"scxAllDayEvent", {u"Весь день", u"Весь день", u"All day event"}},
    {u"scxShowTimeAs", {u"Показать как:", u"Показати як:", u"Show time as:"}},
    {u"scxReminder", {u"Напоминание:", u"Нагадування:", u"Reminder:"}},
    {u"scxResource", {u"Ресурсы:", u"Ресурси:", u"Resource(s):"}},
    {u"scxRecurrence", {u"Повторение...", u"Повторення...", u"Recurrence..."}},
    {u"scxRecurrencePattern", {u"Повторение:", u"Повторення:", u"Recurrence:"}},
    {u"scxOk", {u"OK", u"OK", u"OK"}},
    {u"scxCancel", {u"Отмена", u"Скасувати", u"Cancel"}},
    {u"scxDelete", {u"Удалить", u"Видалити", u"Delete"}},
    {u"scxRemoveRecurrence", {u"Убрать повторение", u"Прибрати повторення", u"Remove recurrence"}},
    {u"scxToday", {u"Сегодня", u"Сьогодні", u"Today"}},
    {u"scxDayView", {u"День", u"День", u"Day"}},
    {u"scxWeekView", {u"Неделя", u"Тиждень", u"Week"}},
    {u"scxPrevPeriod", {u"Назад", u"Назад", u"Back"}},
    {u"scxNextPeriod", {u"Вперёд", u"Вперед", u"Forward"}},
    {u"scxAllResources", {u"Все", u"Усі", u"All"}},
    {u"scxRecurrenceCaption", {u"Повторение события", u"Повторення події", u"Event recurrence"}},
    {u"scxPatternKinds",
     {u"Ежедневно\nЕженедельно\nЕжемесячно\nЕжегодно", u"Щодня\nЩотижня\nЩомісяця\nЩороку",
      u"Daily\nWeekly\nMonthly\nYearly"}},
    {u"scxEndKinds",
     {u"Без окончания\nЧисло повторений\nДо даты", u"Без закінчення\nКількість повторень\nДо дати",
      u"No end date\nEnd after\nEnd by"}},
};

// Hands out a reference to the one stored choice, so the same function serves to read, set and
// clear it.
std::optional<TcxLanguage> &SetLanguage()
{
    // Empty until cxSetUserLanguage is called; empty means that the settings and then the locale
    // decide.
    static std::optional<TcxLanguage> chosen;
    return chosen;
}

// Works the language out afresh on each call and keeps nothing, so a changed setting shows in the
// next text that is looked up.
TcxLanguage LocaleLanguage()
{
    // The language chosen in the settings wins, as for every other text of the interface.
    switch (ChosenLanguage() & 0x3FF) {
    // The mask keeps the low ten bits, the primary language of a Windows language identifier:
    // 0x0419 gives 0x19 and 0x0422 gives 0x22, whatever the regional variant. Zero means nothing
    // was chosen, and the locale below decides.
    case 0: break;
    case 0x19: return TcxLanguage::Russian;
    case 0x22: return TcxLanguage::Ukrainian;
    // A language chosen on purpose that is neither of the two gets English, while an unlisted
    // language from the locale gets Russian further down.
    default: return TcxLanguage::English;
    }
    // QLocale::system() reads LC_ALL / LC_MESSAGES / LANG; LANGUAGE comes first, as gettext has it.
    QString name = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    // LANGUAGE may hold a list in order of preference; its first entry alone counts, so "uk:ru:en"
    // gives "uk". Unset, or with an empty first entry, it leaves the decision to the system
    // locale.
    const QLocale locale = name.isEmpty() ? QLocale::system() : QLocale(name);
    // A name that QLocale doesn't know becomes the C locale and so ends in the default branch,
    // just as "de" does.
    switch (locale.language()) {
    case QLocale::Russian:
        return TcxLanguage::Russian;
    case QLocale::Ukrainian:
        return TcxLanguage::Ukrainian;
    default:
        // The interface speaks Russian wherever the system has no language of its own for it.
        return TcxLanguage::Russian;
    }
}

} // namespace

// The language set by cxSetUserLanguage comes first, then the settings, then the locale. value_or
// takes a ready value, so LocaleLanguage runs even when a language is set and its result is then
// dropped.
TcxLanguage cxUserLanguage()
{
    return SetLanguage().value_or(LocaleLanguage());
}
// Overrides both the settings and the locale until cxRestoreUserLanguage. Texts already fetched
// are plain strings and keep their old language; whoever shows them has to fetch them again.
void cxSetUserLanguage(TcxLanguage Language)
{
    SetLanguage() = Language;
}
// Drops the override. The settings are asked again before the locale, so the language that follows
// need not be the locale's.
void cxRestoreUserLanguage()
{
    SetLanguage().reset();
}

// Compares the key exactly, with regard to case, row by row. The language is asked for once the
// row is found, so two calls can answer in different languages if the choice changes between them.
QString cxGetResourceString(const QString &Key)
{
    for (const TText &t : Texts)
        if (Key == QStringView(t.Key))
            return QString::fromUtf16(t.Texts[size_t(cxUserLanguage())]);
    // No exception for an unknown key: a misspelt one shows up as a blank caption.
    return {};
}

} // namespace vel
