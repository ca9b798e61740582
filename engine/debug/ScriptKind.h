#pragma once
// The kinds of script a debugger tells apart; the kind picks the literal conventions of a
// value's text (hexadecimal prefix, string quotes).
#include <QString>
#include <QtGlobal>

namespace vel {

enum TKindOfScript : qint32 {
    kscNone = 0,
    kscJavaScript = 1,
    kscVBScript = 2,
    kscDelphiScript = 3,
    kscUnknown = 4,
};

// The kind of a language name as a debugged frame reports it (exact, case included);
// kscNone for any other name.
TKindOfScript ScriptKindOfLanguage(const QString &LanguageName);

} // namespace vel
