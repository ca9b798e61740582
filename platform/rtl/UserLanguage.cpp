// The user's language: the chosen one, else the locale of messages; a text chosen by it.
#include "platform/rtl/UserLanguage.h"
#include <atomic>

namespace vel {

namespace {

// Zero means nothing chosen, so storing 0 hands the decision back to the locale. It is atomic so
// that one thread may set it while others read it.
std::atomic<quint16> GChosen{0};

quint16 LocaleLangID()
{
    QByteArray locale;
    // The first variable that is not empty wins, so a set LC_ALL hides LANG. A variable set to an
    // empty string counts as unset.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qgetenv(var);
        if (!locale.isEmpty())
            break;
    }
    // No language chosen (no locale, or the C locale of a fresh system): the interface's own
    // language, Russian, as every other text of the system then is.
    if (locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C."))
        return 0x0419;
    // Keeps the part before the underscore: "uk_UA.UTF-8" becomes "uk". It is lowered because the
    // table below is compared exactly.
    const QByteArray language = locale.left(locale.indexOf('_') < 0 ? locale.size() : locale.indexOf('_')).toLower();
    static const struct {
        const char *Code;
        quint16 Id;
    } ids[] = {{"ru", 0x0419}, {"uk", 0x0422}, {"be", 0x0423}, {"en", 0x0409}, {"de", 0x0407}, {"hu", 0x040E}};
    for (const auto &i : ids)
        if (language == i.Code)
            return i.Id;
    // The user did name a language here, so the Russian default does not apply; ShownLanguage
    // turns 0 into English.
    return 0;
}

} // namespace

quint16 UserDefaultLangID()
{
    // Read once, so a change made by another thread cannot slip in between the test and the
    // return.
    const quint16 chosen = ChosenLanguage();
    return chosen ? chosen : LocaleLangID();
}

void SetChosenLanguage(quint16 LangID)
{
    // Relaxed order is enough because the id stands alone: no other data is published with it.
    GChosen.store(LangID, std::memory_order_relaxed);
}

quint16 ChosenLanguage()
{
    return GChosen.load(std::memory_order_relaxed);
}

namespace {

// Which of the system's own texts the user reads: 0 Russian, 1 Ukrainian, 2 English.
int ShownLanguage()
{
    // The mask drops the sublanguage bits: 0x0422 gives 0x22, Ukrainian, and 0x0809 gives 0x09,
    // which falls to English like every unlisted value.
    switch (UserDefaultLangID() & 0x3FF) {
    case 0x19: return 0;
    case 0x22: return 1;
    default: return 2;
    }
}

} // namespace

QString UserLanguageText(const char *Russian, const char *Ukrainian, const char *English)
{
    // The order must match the numbers ShownLanguage returns.
    const char *texts[] = {Russian, Ukrainian, English};
    return QString::fromUtf8(texts[ShownLanguage()]);
}

const QList<TSystemLanguage> &SystemLanguages()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Nothing sorts the list: a new entry has to be put in its place by id.
    static const QList<TSystemLanguage> languages{
        {QStringLiteral("Болгарский"), QStringLiteral("BGR"), 0x0402},
        {QStringLiteral("Чешский"), QStringLiteral("CSY"), 0x0405},
        {QStringLiteral("Немецкий (Германия)"), QStringLiteral("DEU"), 0x0407},
        {QStringLiteral("Английский (США)"), QStringLiteral("ENU"), 0x0409},
        {QStringLiteral("Французский (Франция)"), QStringLiteral("FRA"), 0x040C},
        {QStringLiteral("Венгерский"), QStringLiteral("HUN"), 0x040E},
        {QStringLiteral("Итальянский (Италия)"), QStringLiteral("ITA"), 0x0410},
        {QStringLiteral("Польский"), QStringLiteral("PLK"), 0x0415},
        {QStringLiteral("Румынский"), QStringLiteral("ROM"), 0x0418},
        {QStringLiteral("Русский"), QStringLiteral("RUS"), 0x0419},
        {QStringLiteral("Украинский"), QStringLiteral("UKR"), 0x0422},
        {QStringLiteral("Литовский"), QStringLiteral("LTH"), 0x0427},
        {QStringLiteral("Английский (Великобритания)"), QStringLiteral("ENG"), 0x0809},
    };
    return languages;
}

bool HasOwnTexts(const TSystemLanguage &Language)
{
    // Whole ids are compared here, not primary languages: 0x0409 passes and 0x0809 does not.
    return Language.LangID == 0x0419 || Language.LangID == 0x0422 || Language.LangID == 0x0409;
}

quint16 LanguageIdOfExtension(const QString &Extension)
{
    for (const TSystemLanguage &l : SystemLanguages())
        if (l.Extension.compare(Extension, Qt::CaseInsensitive) == 0)
            return l.LangID;
    return 0;
}

QString ShownLanguageExtension()
{
    // Indexed by ShownLanguage as well, so the order is again Russian, Ukrainian, English.
    const char *extensions[] = {"RUS", "UKR", "ENU"};
    return QString::fromLatin1(extensions[ShownLanguage()]);
}

} // namespace vel
