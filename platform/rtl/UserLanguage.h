#pragma once
// The user's language, for the texts the lower layers show (storage errors, the forms' own
// boxes) as the kernel shows its own: Russian, Ukrainian, else English.
#include <QString>

namespace vel {

// The user's default language as a language id (primary language in the low ten
// bits: 0x19 Russian, 0x22 Ukrainian, 0x09 English), from the locale of messages
// (LC_ALL, else LC_MESSAGES, else LANG); Russian, the interface's language, when none is
// chosen (no locale, C, POSIX); 0 when it names a language we do not know.
quint16 UserDefaultLangID();
// One of three texts (UTF-8) by the user's primary language: Russian, Ukrainian, else English.
QString UserLanguageText(const char *Russian, const char *Ukrainian, const char *English);

} // namespace vel
