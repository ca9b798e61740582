// The stored interface language of a module, and its use at a program's start.
#include "platform/settings/InterfaceLanguage.h"
#include "platform/rtl/UserLanguage.h"

namespace vel {

QString StoredModuleLanguage(const TSettingsFolders &Folders, const QString &ModuleFileName)
{
    TRegistry reg(Folders);
    if (reg.OpenKeyReadOnly(QLatin1Char('\\') + LocalesKey) && reg.ValueExists(ModuleFileName) &&
        reg.GetDataType(ModuleFileName) == rdString)
        return reg.ReadString(ModuleFileName);
    return QString();
}

QString UseStoredInterfaceLanguage(const TSettingsFolders &Folders, const QString &ModuleFileName)
{
    const QString stored = StoredModuleLanguage(Folders, ModuleFileName);
    const quint16 id = LanguageIdOfExtension(stored);
    SetChosenLanguage(id);
    return id ? stored : QString();
}

} // namespace vel
