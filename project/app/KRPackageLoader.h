#pragma once
// The process's runtime-package loader: the package loader with its list read from and
// written to a companion INI file, paths relative to BinPath.
#include "project/app/PackageLoader.h"
#include <QString>

namespace vel {

class TKRPackageLoader : public TPackageLoader {
public:
    TKRPackageLoader() = default;
    ~TKRPackageLoader() override;

    // Merges the [IniSection] list of the file into the loader: a new file name is
    // registered (and loaded when its flag is 1), a known one takes the line's loaded state
    // and description and keeps its own path. A line that fails is left undone and the
    // rest are still merged.
    void LoadIniConfig(const QString &FileName);
    // Replaces the [IniSection] section of the file by the whole list.
    void SaveIniConfig(const QString &FileName);
    void LoadConfig() { LoadIniConfig(IniFile); }
    void SaveConfig() { SaveIniConfig(IniFile); }
    // The first entry with the file name of Path (case ignored), or -1.
    int GetPackageIndex(const QString &Path) const { return FindFileName(Path); }
};

} // namespace vel
