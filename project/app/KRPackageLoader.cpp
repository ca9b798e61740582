// TKRPackageLoader: the package loader's list saved to and loaded from the companion INI file.
#include "project/app/KRPackageLoader.h"
#include "project/app/PackageConfig.h"
#include <QtDebug>

namespace vel {

TKRPackageLoader::~TKRPackageLoader()
{
    // Saving needs both the option and a file name; KRAppFinalize clears both first, so its delete
    // writes nothing. Errors are caught here because an exception must not leave a destructor.
    if (Options.testFlag(ploSaveOnDestroy) && !IniFile.isEmpty()) {
        try {
            SaveConfig();
        } catch (const Exception &e) {
            qWarning().noquote() << "The package list could not be saved to" << IniFile << ":" << e.Message();
        }
    }
}

void TKRPackageLoader::LoadIniConfig(const QString &FileName)
{
    for (const TPackageLine &line : ReadPackageLines(FileName, IniSection)) {
        const QString path = PackagePathFromFile(line.Path);
        try {
            // The lookup goes by file name alone, so a line for "/a/x.so" updates an entry
            // registered as "/b/x.so" instead of adding a second one.
            int index = GetPackageIndex(path);
            if (index == -1)
                index = RegisterPackage(path, line.Load);
            else
                SetPackageLoaded(index, line.Load);
            // Skips the description when registration gave no valid index.
            if (index >= 0)
                SetPackageDesc(index, line.Description);
        } catch (const Exception &e) {
            // One package's failure must not keep the project's other packages out.
            qWarning().noquote() << "Package" << path << "from" << FileName << "was not loaded:" << e.Message();
        }
    }
}

void TKRPackageLoader::SaveIniConfig(const QString &FileName)
{
    std::vector<TPackageLine> lines;
    // Entries go out in index order, which becomes their numbering in the file.
    for (int i = 0; i < GetPackageCount(); ++i)
        lines.push_back({GetPackageDesc(i), GetPackagePath(i), GetPackageLoaded(i)});
    WritePackageLines(FileName, IniSection, lines);
}

} // namespace vel
