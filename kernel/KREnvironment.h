#pragma once
// Environment routines shared by the development environment and the project runtime.
#include "platform/rtl/UserLanguage.h"
#include <QString>

namespace vel {

// True when the program runs inside the outside form-design tool; we have none.
bool IsUnderDesignTool();
// True when the development environment (or its sibling build) is the running program:
// the project runtime then leaves the main form and the application object alone.
bool IsIDERunning();
// The rule of IsIDERunning for a given executable path: its file name upper-cased is
// "VELMORAIDE" or "QUENTAIDE", with or without ".EXE".
bool IsIDEExecutable(const QString &ExecutablePath);

// UserDefaultLangID: platform/rtl/UserLanguage.h.
// The kernel's texts follow the primary language: Russian, Ukrainian, else English.
enum TKernelLanguage { klRussian, klUkrainian, klEnglish };
TKernelLanguage KernelLanguage();
// The user's language as Qt's translations name it ("ru", "uk", "hu"), as the standard forms
// choose theirs; empty for English and the languages they have no texts in.
QString UserQtLocale();
QString KernelText(const char *Russian, const char *Ukrainian, const char *English);
// The languages of the standard forms' texts, by the numbers scripts pass them as.
enum TFormLanguage : int { flRussian = 0, flUkrainian = 1, flEnglish = 2, flHungarian = 3 };
// The standard forms' language for the user's default language; English for any other.
int UserFormLanguage();
// One of three texts by a standard forms' language: Russian, Ukrainian, English for any other.
QString FormLanguageText(int Lang, const char *Russian, const char *Ukrainian, const char *English);

} // namespace vel

#include "platform/variant/Variant.h"

namespace vel {

class TCustomForm;

// The key of the values: "Software\Velmora Software Settings\" and the section,
// under the current user.
QString RegValueKey(const QString &Section);
// Reads a value as the default's type (integers, floats, currency, date, strings,
// Boolean); the default when the name is empty, the value is missing, or it cannot
// be read as that type (a string that is no number read with an integer default).
Variant ReadRegValue(const QString &Section, const QString &Name, const Variant &Default);
// Writes a value of those types, creating the key; values of other types are not written.
void WriteRegValue(const QString &Section, const QString &Name, const Variant &Value);

// A form's position under "<application title>\Forms\<form name>": Top, Left, Height and
// Width when its window state is normal, WindowState always. A restored position that
// lies off every screen comes back onto the primary screen.
void SaveWinPos(TCustomForm *Form);
void RestoreWinPos(TCustomForm *Form);

} // namespace vel
