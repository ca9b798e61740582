#pragma once
// Source utilities that scripts reach through the engine's bindings: a
// character-set literal reader, a text numbering table, interface-part
// extraction, the search for string constants not moved to resources, and the
// conditional-compilation remover.
#include "engine/parsers/CharSet.h"
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/SortedStrings.h"
#include <QString>
#include <QStringList>

namespace vel {

// «'a'..'z', '_', #48..#57» gives the letters, '_' and the digits.
TCharSet ParseCharSetDef(const QString &text);

// Numbers texts: the first number given to a text (ignoring case) stays its
// number; 0 is the empty text.
class TDCIDStringConvert {
public:
    TDCIDStringConvert();
    qint32 StringToID(const QString &text);
    QString IDToString(qint32 id) const;

private:
    QStringList FTexts;
    TSortedStrings<qint32> FIndex;
};

// Writes the part of a unit up to and including the word implementation to
// the file of the same name with extension ".INT".
void CreateIntFile(const QString &fileName);
// CreateIntFile for every "*.pas" file of Folder (not its subfolders); each
// file's full name goes to standard output.
void CreateINTsForDir(const QString &folder);

// Reports string constants of the "*.pas" files of Folder that hold letters
// and are not marked "don't resource"; returns whether anything was reported.
bool SearchNotResourcedStrings(const QString &folder, const QString &outputFile, const QString &skipListFile,
                               bool withSubfolders);

// The source without comments and without the branches the conditions
// exclude, includes expanded; Defines, IgnoreDefines and UnitPaths are
// ';'-separated.
QString DCRemoveIfDefsEx(const QString &source, const QString &defines, const QString &ignoreDefines,
                         const QString &unitPaths, bool isFile, const TDCIncludeParser::TDCFileConfirm &handler);
QString DCRemoveIfDefs(const QString &source, const QString &defines, const QString &ignoreDefines,
                       const QString &unitPaths, bool isFile);
QString LoadAndParseIfDefs(const QString &fileName, const QString &defines, const QString &ignoreDefines,
                           const QString &unitPaths);

} // namespace vel
