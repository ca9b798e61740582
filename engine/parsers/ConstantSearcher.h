#pragma once
// Finds string constants of Pascal units that are not moved to resources.
#include "engine/parsers/LanguageParsers.h"
#include "platform/rtl/StringList.h"

namespace vel {

class TConstantSearcher {
public:
    TConstantSearcher();

    // Reports the strings of one unit into Output; true when any was reported.
    bool SearchModule(const QString &fileName);
    // Every "*.pas" file of Folder not on the skip list.
    bool SearchFolder(const QString &folder, bool withSubfolders);

    TStringList Output;
    TStringList SkipList;
    QStringList ScannedFiles;

private:
    bool IsReported(const QString &raw, const QString &restOfLine) const;

    TStringList FModule;
    TDelphiParser FParser;
};

} // namespace vel
