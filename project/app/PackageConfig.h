#pragma once
// The package list of a companion INI file (the project file's name with ".ini"):
// section "Packages", one line per package, "<position>=<description>,<path>,<flag>" in
// comma text; the flag "1" loads the package, "0" only lists it. A path in BinPath is
// written as the bare file name.
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>
#include <vector>

namespace vel {

// One package of a list, as the project properties dialog and project creation hold it.
struct TPackageInfo {
    QString Description;
    QString Path;   // as written in the file, not resolved
    bool Loaded = false;
};

// One accepted line of a package section.
struct TPackageLine {
    QString Description;
    QString Path;
    bool Load = false;
};

// The accepted lines of the section, in file order: exactly three comma-text fields and a
// flag beginning with "0" or "1"; other lines are skipped. A missing file or section gives
// none. With a repeated key, the value of the key's first line is used each time.
std::vector<TPackageLine> ReadPackageLines(const QString &FileName, const QString &Section);
// Replaces the section by the lines, numbered from 0, paths in BinPath as bare names.
void WritePackageLines(const QString &FileName, const QString &Section, const std::vector<TPackageLine> &Lines);

// The path as the file holds it: the bare name when its folder is BinPath (compared
// upper-cased), else unchanged.
QString PackagePathForFile(const QString &Path);
// The path a line means: BinPath + the name when it has no folder part.
QString PackagePathFromFile(const QString &Path);

// Free routines over a string list of TPackageInfo objects (owned by the list entries).
void LoadProjectConfig(const QString &FileName, TStrings *List);
void SaveProjectConfig(const QString &FileName, TStrings *List);
void ClearPackageInfo(TStrings *List);
// The process loader's entries, each with its description, path and loaded flag.
void InitProjectConfig(TStrings *List);
void MergePackagesConfig(const QString &FileName);
void SavePackagesConfig(const QString &FileName);

} // namespace vel
