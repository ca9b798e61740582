#pragma once
// The development environment's branch of the settings store ("Software\Velmora\Version
// 1.2.4.12" of the current user). A value path such as "Forms\ScriptEditor\Owner" names the
// value after its last backslash in the key named by the part before it; a missing value,
// or one of another type, reads as the caller's default.
#include <QByteArray>
#include <QString>

namespace vel {

inline constexpr const char *IDERegistryKey = "Software\\Velmora\\Version 1.2.4.12";

QString IDEReadString(const QString &ValuePath, const QString &Default = {});
bool IDEReadBool(const QString &ValuePath, bool Default = false);
int IDEReadInteger(const QString &ValuePath, int Default = 0);
QByteArray IDEReadBinary(const QString &ValuePath);
bool IDEValueExists(const QString &ValuePath);

void IDEWriteString(const QString &ValuePath, const QString &Value);
void IDEWriteBool(const QString &ValuePath, bool Value);
void IDEWriteInteger(const QString &ValuePath, int Value);
void IDEWriteBinary(const QString &ValuePath, const QByteArray &Value);

// Comma text of the class library's string lists, both ways.
QString ToCommaText(const QStringList &Lines);
QStringList FromCommaText(const QString &Text);

} // namespace vel
