#pragma once
// Where the syntax schemes are and which language uses which: the schemes folder (".sch"
// files, each with its sample text ".txt" beside it) and the section "Language syntax" of
// the IDE settings file (language name = scheme file name, no folder).
#include "ide/editor/SyntaxScheme.h"
#include <QString>
#include <QStringList>

namespace vel {

class TMemIniFile;

inline const QString SLanguageSyntax = QStringLiteral("Language syntax");

class TSyntaxSettings {
public:
    TSyntaxSettings() = default;
    TSyntaxSettings(const QString &SchemesFolder, TMemIniFile *Ini) : FFolder(SchemesFolder), FIni(Ini) {}
    // "../Schemes/" beside the binaries folder and the runtime's IDE settings file.
    static TSyntaxSettings Default();

    QString SchemesFolder() const { return FFolder; }
    TMemIniFile *Ini() const { return FIni; }
    QString SchemePath(const QString &FileName) const;

    // The scheme file of a language (empty when none is assigned).
    QString SchemeFileOf(const QString &Language) const;
    void SetSchemeFileOf(const QString &Language, const QString &FileName) const;
    // The language's scheme: the assigned file when it exists and reads, else the
    // language's default.
    TSyntaxScheme SchemeFor(const QString &Language) const;
    // The ".sch" files of the folder, by file name.
    QStringList SchemeFiles() const;
    // Writes the default schemes of DelphiScript and VBScript with their samples when the
    // folder has no file of that name, and assigns each to its language when the language
    // has no scheme yet (a first start).
    void InstallDefaultSchemes() const;

private:
    QString FFolder;
    TMemIniFile *FIni = nullptr;
};

// The sample text shown for a language's schemes.
QString SampleText(const QString &Language);

} // namespace vel
