#pragma once
// The interface language the user chose, as the settings store keeps it: the runtime's
// per-user locale override, one string value per module file name under
// "Software\Velmora\Locales", the three-letter resource extension as data.
#include "platform/settings/SettingsRegistry.h"
#include <QString>

namespace vel {

inline const QString LocalesKey = QStringLiteral("Software\\Velmora\\Locales");

// The extension stored for the module; empty when none is.
QString StoredModuleLanguage(const TSettingsFolders &Folders, const QString &ModuleFileName);
// At a program's start: the language stored for the module becomes the chosen one, which wins
// over the locale; none stored leaves the locale to decide. The extension applied, or empty.
QString UseStoredInterfaceLanguage(const TSettingsFolders &Folders, const QString &ModuleFileName);

} // namespace vel
