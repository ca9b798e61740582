#pragma once
// The user's interface language, one rule for every text the system shows in it (storage
// errors, the forms' own boxes, the data-aware layer's and the kernel's texts): the language
// the user chose in the settings (the IDE's options) wins over the locale of messages.
#include <QList>
#include <QString>

namespace vel {

// The user's language as a language id (primary language in the low ten bits: 0x19 Russian,
// 0x22 Ukrainian, 0x09 English): the chosen one when there is one; else from the locale of
// messages (LC_ALL, else LC_MESSAGES, else LANG); Russian, the interface's language, when no
// language is chosen there either (no locale, C, POSIX); 0 when the locale names a language
// we do not know.
quint16 UserDefaultLangID();
// The language the user chose (a language id); 0: none, the locale decides. Programs set it
// at their start from the stored choice.
void SetChosenLanguage(quint16 LangID);
quint16 ChosenLanguage();

// One of three texts (UTF-8) by the user's primary language: Russian, Ukrainian, else English.
QString UserLanguageText(const char *Russian, const char *Ukrainian, const char *English);

// A language the system knows: its name, its three-letter resource extension, its language id.
struct TSystemLanguage {
    QString Name;
    QString Extension;
    quint16 LangID = 0;
};
// In the order of their language ids.
const QList<TSystemLanguage> &SystemLanguages();
// Whether the system's own texts come in the language: Russian, Ukrainian and English.
bool HasOwnTexts(const TSystemLanguage &Language);
// The id of the language with the extension (either case); 0 for none.
quint16 LanguageIdOfExtension(const QString &Extension);
// The extension of the language the texts are shown in now: "RUS", "UKR" or "ENU".
QString ShownLanguageExtension();

} // namespace vel
