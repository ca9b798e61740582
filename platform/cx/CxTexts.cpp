#include "platform/cx/CxTexts.h"
#include <QLocale>
#include <array>
#include <optional>

namespace vel {

namespace {

struct TText {
    const char16_t *Key;
    std::array<const char16_t *, 3> Texts; // Russian, Ukrainian, English
};

const TText Texts[] = {
    {u"scxGridNoDataInfoText", {u"<Нет данных для отображения>", u"<Немає даних для відображення>", u"<No data to display>"}},
    {u"scxGridFilterIsEmpty", {u"<Фильтр пуст>", u"<Фільтр порожній>", u"<Filter is Empty>"}},
    {u"scxGridFilterClear", {u"Сбросить фильтр", u"Скинути фільтр", u"Clear filter"}},
    {u"scxPrintPreview", {u"Предварительный просмотр", u"Попередній перегляд", u"Print Preview"}},
    {u"scxPrintPage", {u"Страница %1 из %2", u"Сторінка %1 з %2", u"Page %1 of %2"}},
};

std::optional<TcxLanguage> &ChosenLanguage()
{
    static std::optional<TcxLanguage> chosen;
    return chosen;
}

TcxLanguage LocaleLanguage()
{
    // QLocale::system() reads LC_ALL / LC_MESSAGES / LANG; LANGUAGE comes first, as gettext has it.
    QString name = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    const QLocale locale = name.isEmpty() ? QLocale::system() : QLocale(name);
    switch (locale.language()) {
    case QLocale::Russian:
        return TcxLanguage::Russian;
    case QLocale::Ukrainian:
        return TcxLanguage::Ukrainian;
    default:
        return TcxLanguage::English;
    }
}

} // namespace

TcxLanguage cxUserLanguage() { return ChosenLanguage().value_or(LocaleLanguage()); }
void cxSetUserLanguage(TcxLanguage Language) { ChosenLanguage() = Language; }
void cxRestoreUserLanguage() { ChosenLanguage().reset(); }

QString cxGetResourceString(const QString &Key)
{
    for (const TText &t : Texts)
        if (Key == QStringView(t.Key))
            return QString::fromUtf16(t.Texts[size_t(cxUserLanguage())]);
    return {};
}

} // namespace vel
