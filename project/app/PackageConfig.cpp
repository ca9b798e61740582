// The package lines of a companion INI file read and written, paths kept relative to BinPath.
#include "project/app/PackageConfig.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "project/app/KRApp.h"

namespace vel {

namespace {

// The project routines below use this constant, while MergePackagesConfig and SavePackagesConfig
// use the loader's IniSection, which KRAppInitialize sets to the same text. Change both together,
// or the two sides stop seeing each other's lists.
const QString PackagesSection = QStringLiteral("Packages");

bool AcceptLine(const TStringList &Fields)
{
    if (Fields.Count() != 3)
        return false;
    const QString flag = Fields[2];
    return flag.startsWith(QLatin1Char('0')) || flag.startsWith(QLatin1Char('1'));
}

} // namespace

std::vector<TPackageLine> ReadPackageLines(const QString &FileName, const QString &Section)
{
    std::vector<TPackageLine> result;
    if (FileName.isEmpty())
        return result;
    TMemIniFile ini(FileName);
    TStringList lines;
    ini.ReadSectionValues(Section, lines);
    for (int i = 0; i < lines.Count(); ++i) {
        TStringList fields;
        fields.SetCommaText(lines.Values(lines.Names(i)));
        if (!AcceptLine(fields))
            continue;
        // Loading needs exactly "1": a flag such as "10" passes AcceptLine but only lists the
        // package.
        result.push_back({fields[0], fields[1], fields[2] == QLatin1String("1")});
    }
    return result;
}

void WritePackageLines(const QString &FileName, const QString &Section, const std::vector<TPackageLine> &Lines)
{
    TStringList section;
    for (size_t i = 0; i < Lines.size(); ++i) {
        TStringList fields;
        fields.Add(Lines[i].Description);
        fields.Add(PackagePathForFile(Lines[i].Path));
        fields.Add(Lines[i].Load ? QStringLiteral("1") : QStringLiteral("0"));
        // With BinPath "/opt/vel/Bin/", the first line for "Devices", "/opt/vel/Bin/libdev.so" and
        // a set flag becomes "0=Devices,libdev.so,1". CommaText quotes fields where needed, so a
        // comma in a description survives reading back.
        section.Add(QStringLiteral("%1=%2").arg(i).arg(fields.CommaText()));
    }
    TIniFile ini(FileName);
    ini.WriteSectionValues(Section, section);
}

QString PackagePathForFile(const QString &Path)
{
    // ExtractFilePath keeps the closing "/", so the comparison relies on BinPath ending with one.
    return ExtractFilePath(Path).toUpper() == BinPath.toUpper() ? ExtractFileName(Path) : Path;
}

QString PackagePathFromFile(const QString &Path)
{
    // "libdev.so" gets BinPath in front; "sub/libdev.so" has a folder part and stays relative.
    return ExtractFilePath(Path).isEmpty() ? BinPath + Path : Path;
}

void ClearPackageInfo(TStrings *List)
{
    while (List->Count() > 0) {
        // The cast is unchecked, so the list may hold nothing but TPackageInfo objects or null.
        // Working from the end keeps the remaining positions valid.
        delete static_cast<TPackageInfo *>(List->Objects(List->Count() - 1));
        List->Delete(List->Count() - 1);
    }
}

void LoadProjectConfig(const QString &FileName, TStrings *List)
{
    // Done before reading, so a missing file leaves an empty list and not the previous one.
    ClearPackageInfo(List);
    for (const TPackageLine &line : ReadPackageLines(FileName, PackagesSection))
        List->AddObject(line.Description, new TPackageInfo{line.Description, line.Path, line.Load});
}

void SaveProjectConfig(const QString &FileName, TStrings *List)
{
    std::vector<TPackageLine> lines;
    // Entries without an object are left out, and the description comes from the object, not from
    // the list's own text.
    for (int i = 0; i < List->Count(); ++i)
        if (const auto *info = static_cast<const TPackageInfo *>(List->Objects(i)))
            lines.push_back({info->Description, info->Path, info->Loaded});
    WritePackageLines(FileName, PackagesSection, lines);
}

void InitProjectConfig(TStrings *List)
{
    ClearPackageInfo(List);
    for (int i = 0; i < PackageLoader->GetPackageCount(); ++i) {
        // These are copies: editing the list does not change the loader. Paths are the loader's
        // own, and saving shortens those in BinPath again.
        auto *info = new TPackageInfo{PackageLoader->GetPackageDesc(i), PackageLoader->GetPackagePath(i),
                                      PackageLoader->GetPackageLoaded(i)};
        List->AddObject(info->Description, info);
    }
}

void MergePackagesConfig(const QString &FileName)
{
    // The loader's own IniFile stays as it was, so a later LoadConfig or SaveConfig does not
    // switch to this file.
    PackageLoader->LoadIniConfig(FileName);
}

void SavePackagesConfig(const QString &FileName)
{
    PackageLoader->SaveIniConfig(FileName);
}

} // namespace vel
