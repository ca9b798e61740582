#pragma once
// The suite's own texts (the empty grid, the filter box, the print preview) in the user's
// language: Russian, Ukrainian or English. What the forms set is shown as they set it.
#include <QString>

namespace vel {

enum class TcxLanguage { Russian, Ukrainian, English };

// The user's language: the one chosen in the settings (Russian, Ukrainian, English for any
// other), else from the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): Ukrainian by name,
// Russian for any other, so that an English system shows no English among Russian captions.
TcxLanguage cxUserLanguage();
// Tests and settings choose the language; Restore goes back to the locale's.
void cxSetUserLanguage(TcxLanguage Language);
void cxRestoreUserLanguage();

// A built-in text by key in the user's language; an unknown key gives the empty text.
QString cxGetResourceString(const QString &Key);

} // namespace vel
