#pragma once
// The suite's own texts (the empty grid, the filter box, the print preview) in the user's
// language: Russian, Ukrainian or English. What the forms set is shown as they set it.
#include <QString>

namespace vel {

enum class TcxLanguage { Russian, Ukrainian, English };

// The user's language from the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): Russian and
// Ukrainian by name, English for any other.
TcxLanguage cxUserLanguage();
// Tests and settings choose the language; Restore goes back to the locale's.
void cxSetUserLanguage(TcxLanguage Language);
void cxRestoreUserLanguage();

// A built-in text by key in the user's language; an unknown key gives the empty text.
QString cxGetResourceString(const QString &Key);

} // namespace vel
