// TConstantSearcher: the string constants of Pascal units that are not moved to resources.
#include "engine/parsers/ConstantSearcher.h"
#include "engine/parsers/SourceText.h"
#include "engine/parsers/SourceUtils.h"
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcConstantSearch, "vel.parsers.constants")

namespace vel {

namespace {

const QString SDontResource = QStringLiteral("don't resource");

bool HasLetter(const QString &s)
{
    // Only ASCII letters count: a literal of digits, signs or Cyrillic text alone is not reported.
    return std::any_of(s.begin(), s.end(), [](QChar c) { return IsAsciiLetter(c.unicode()); });
}

QString ApplicationFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot give the folder, so the link to the running program
    // is read and its last part cut off: /opt/tool/scan gives /opt/tool.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', 0, -2);
}

} // namespace

TConstantSearcher::TConstantSearcher() { FParser.SetStrings(&FModule); }

bool TConstantSearcher::IsReported(const QString &raw, const QString &restOfLine) const
{
    // The quotes are part of raw, so 'a' has three characters and is too short, while 'ab' passes.
    // The length test comes first and also keeps the indexes below in range.
    if (raw.size() < 4 || !HasLetter(raw) || restOfLine.contains(SDontResource))
        return false;
    // A literal wholly in braces, such as '{abc}', is left out.
    return !(raw[1] == u'{' && raw[raw.size() - 2] == u'}');
}

bool TConstantSearcher::SearchModule(const QString &fileName)
{
    qCInfo(lcConstantSearch) << fileName;
    FModule.Clear();
    FModule.SetText(LoadSourceFile(fileName).Text);
    // The list object is the same for each unit, so the parser is detached and attached again to
    // take up the new text.
    FParser.SetStrings(nullptr);
    FParser.SetStrings(&FModule);
    // A counter rather than a flag lets skip regions nest: reporting resumes when the outermost
    // one closes.
    int skipRegions = 0;
    int lastReported = -1;
    bool found = false;
    while (FParser.NextToken() != tokEOF) {
        const QString raw = FParser.TokenString();
        if (FParser.Token() == tokComment) {
            if (SameNoCase(raw, u"//BeginSkipConst"))
                ++skipRegions;
            else if (SameNoCase(raw, u"//EndSkipConst"))
                --skipRegions;
            continue;
        }
        // A line is reported once, for its first string that qualifies; a rejected string does not
        // block a later one on the same line.
        if (FParser.Token() != tokString || skipRegions > 0 || FParser.LinePos == lastReported)
            continue;
        const QString rest = QString(FParser.SourcePtr());
        if (!IsReported(raw, rest))
            continue;
        Output.Add(fileName + QStringLiteral("  Line ") + QString::number(FParser.LinePos + 1) + u' ' + raw);
        lastReported = FParser.LinePos;
        found = true;
    }
    if (found)
        Output.Add(QStringLiteral(" "));
    return found;
}

bool TConstantSearcher::SearchFolder(const QString &folder, bool withSubfolders)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.pas")}, QDir::Files,
                    withSubfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order; sorting keeps reports comparable between runs.
    files.sort();
    bool found = false;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        bool skipped = false;
        // An entry matches a bare file name or the path as the iterator gives it, ignoring case
        // and outer spaces. A bare name skips that file in each subfolder searched.
        for (int i = 0; i < SkipList.Count() && !skipped; ++i)
            skipped = SameNoCase(SkipList.Get(i).trimmed(), name) || SameNoCase(SkipList.Get(i).trimmed(), file);
        if (skipped)
            continue;
        // SearchNotResourcedStrings compares its target with this list, so the paths must be
        // absolute.
        ScannedFiles << QFileInfo(file).absoluteFilePath();
        // SearchModule stands first because || would otherwise skip the scan of each unit after
        // the first hit.
        found = SearchModule(file) || found;
    }
    return found;
}

bool SearchNotResourcedStrings(const QString &folder, const QString &outputFile, const QString &skipListFile,
                               bool withSubfolders)
{
    TConstantSearcher s;
    // A skip list that does not exist is ignored, and all units are searched.
    if (!skipListFile.isEmpty() && QFileInfo(skipListFile).isFile())
        s.SkipList.SetText(LoadSourceFile(skipListFile).Text);
    const QString shownFolder = folder.endsWith(u'/') ? folder : folder + u'/';
    s.Output.Add(QString());
    s.Output.Add(QStringLiteral("Directory :  ") + shownFolder);
    if (s.SkipList.Count() > 0) {
        s.Output.Add(QStringLiteral("Not processed files:"));
        for (int i = 0; i < s.SkipList.Count(); ++i)
            s.Output.Add(QString(20, u' ') + s.SkipList.Get(i));
    }
    s.Output.Add(QString());
    const bool found = s.SearchFolder(folder, withSubfolders);

    // A bare name such as report.txt goes to the program's folder; a name with a folder part is
    // used as given.
    const QString target = QFileInfo(outputFile).fileName() == outputFile
                               ? ApplicationFolder() + u'/' + outputFile
                               : outputFile;
    // The report never replaces a file it has just read.
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // This check must come after the search, which fills ScannedFiles, and before the save.
    if (s.ScannedFiles.contains(absolute)
        || (!skipListFile.isEmpty() && absolute == QFileInfo(skipListFile).absoluteFilePath()))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\": it is one of the files being read").arg(target));
    // The report is written even when nothing was found; the result tells the two cases apart.
    s.Output.SaveToFile(target);
    return found;
}

} // namespace vel
