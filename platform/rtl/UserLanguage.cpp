// The user's language from the locale of messages, and a text chosen by it.
#include "platform/rtl/UserLanguage.h"

namespace vel {

quint16 UserDefaultLangID()
{
    QByteArray locale;
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qgetenv(var);
        if (!locale.isEmpty())
            break;
    }
    // No language chosen (no locale, or the C locale of a fresh system): the interface's own
    // language, Russian, as every other text of the system then is.
    if (locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C."))
        return 0x0419;
    const QByteArray language = locale.left(locale.indexOf('_') < 0 ? locale.size() : locale.indexOf('_')).toLower();
    static const struct {
        const char *Code;
        quint16 Id;
    } ids[] = {{"ru", 0x0419}, {"uk", 0x0422}, {"be", 0x0423}, {"en", 0x0409}, {"de", 0x0407}, {"hu", 0x040E}};
    for (const auto &i : ids)
        if (language == i.Code)
            return i.Id;
    return 0;
}

QString UserLanguageText(const char *Russian, const char *Ukrainian, const char *English)
{
    switch (UserDefaultLangID() & 0x3FF) {
    case 0x19: return QString::fromUtf8(Russian);
    case 0x22: return QString::fromUtf8(Ukrainian);
    default: return QString::fromUtf8(English);
    }
}

} // namespace vel
