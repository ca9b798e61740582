// Scripting.FileSystemObject and what it hands out: TextStream, File, Folder, Drive and
// their collections. Everything goes through Qt's file classes; '\' in a path a script
// gives is taken as a separator, as scripts written for the other platform use it.
#include "platform/vbscript/VbsObjects.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsRuntime.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cstdio>

namespace vel::vbs {

namespace {

// Gives scripts access to files, folders, drives and text streams through objects they call by
// member name. In each class Members pairs names with ids and Call switches on the id, so a new
// member needs its enum value, its table row and its case together. TFileSystem is the entry; it
// and TFileItem turn path arguments into one form with PathArg and leave the work to shared
// helpers, which report failure by throwing a script error. File and folder objects hold little
// more than a path and look at the disk again on each call, while a text stream opened for reading
// works on a copy of the text taken at opening.
enum TIoMode { ForReading = 1, ForWriting = 2, ForAppending = 8 };
// The numbers scripts pass as the format. TristateTrue alone selects UTF-16; the other two both
// lead to AnsiCodePage.
enum TFormat { TristateFalse = 0, TristateTrue = -1, TristateUseDefault = -2 };

// Null is turned away with error 94 before any conversion. The rest becomes text with one kind of
// separator, "a\b" turning into "a/b", so the helpers below need to look for '/' alone.
QString PathArg(const Variant &v)
{
    if (v.IsNull())
        VbsRaise(vbeInvalidNull);
    QString p = ToStr(v);
    p.replace(u'\\', u'/');
    return p;
}

// Makes a path absolute against the current folder and resolves "." and ".." in the text:
// "/a/b/../c/" becomes "/a/c". The path need not exist.
QString Clean(const QString &p)
{
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}

// The last component and what is before it, trailing separators aside.
QString StripTrailing(QString p)
{
    // Stops at one character so that the root survives: "/a//" becomes "/a", "//" becomes "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}
// "/a/b/" gives "b", and the root gives an empty string. A bare name comes back whole, since
// lastIndexOf gives -1 and the cut then starts at 0.
QString LastComponent(const QString &path)
{
    const QString p = StripTrailing(path);
    if (p == QLatin1String("/"))
        return QString();
    return p.mid(p.lastIndexOf(u'/') + 1);
}
// "/a/b/" gives "/a". Both a bare name and the root give an empty string, which callers read as
// "no parent": Matching falls back to the current folder, and ParentFolder returns a null object.
QString ParentOf(const QString &path)
{
    const QString p = StripTrailing(path);
    const qsizetype at = p.lastIndexOf(u'/');
    if (at < 0 || p == QLatin1String("/"))
        return QString();
    // A separator at 0 is the leading one, as in "/a". Cutting there would give an empty string
    // and lose the root as the parent.
    return at == 0 ? QStringLiteral("/") : p.left(at);
}

// A time the file system cannot tell arrives invalid and becomes a default Variant, not a made-up
// date. Valid ones are converted to local time first.
Variant FileDate(const QDateTime &t)
{
    return t.isValid() ? Variant::FromDate(QDateTimeToDateTime(t.toLocalTime())) : Variant();
}

// Up to 2147483647 bytes the size stays an integer; one byte more and it becomes a double, which
// is exact for whole numbers up to 2^53.
Variant Size(qint64 n)
{
    return n <= INT32_MAX ? Variant(int(n)) : Variant(double(n));
}

// The error a failed file operation means.
[[noreturn]] void RaiseFor(const QFileDevice &f)
{
    // Works from the error state the failed call left in the object, so it has to run before
    // anything else is done with that file.
    switch (f.error()) {
    case QFileDevice::PermissionsError: VbsRaise(vbePermissionDenied);
    // A failed open does not say why. If the file is there, access must have been refused; if not,
    // it was missing.
    case QFileDevice::OpenError: VbsRaise(QFileInfo::exists(f.fileName()) ? vbePermissionDenied : vbeFileNotFound);
    default: VbsRaise(vbePathAccess);
    }
}

// Wildcards in the last component (* and ?) as a name filter.
bool HasWildcards(const QString &p) { return LastComponent(p).contains(u'*') || LastComponent(p).contains(u'?'); }
QStringList Matching(const QString &spec, QDir::Filters what)
{
    const QString folder = ParentOf(spec).isEmpty() ? QStringLiteral(".") : ParentOf(spec);
    QDir d(folder);
    if (!d.exists())
        VbsRaise(vbePathNotFound);
    QStringList out;
    // Hidden entries are included, so "*" covers dot files too, while "." and ".." are left out so
    // that a delete or move cannot reach the folder itself or its parent. The names are all read
    // before the caller touches any of them.
    for (const QString &n : d.entryList({LastComponent(spec)}, what | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        out << d.filePath(n);
    return out;
}

// Declared ahead because the classes refer to one another in a ring: a folder makes a drive
// object, and a drive makes its root folder.
Variant NewFile(const QString &path);
Variant NewFolder(const QString &path);
Variant NewDrive(const QStorageInfo &s);
Variant NewStream(const QString &path, int mode, bool create, int format, bool overwrite);

// Copies the contents of one folder into another, merging with what is already there. It ends in
// two ways: a failed copy gives false up through all levels, while a file in the way without leave
// to overwrite raises 58 from wherever it is found. What was copied before that stays.
bool CopyTree(const QString &from, const QString &to, bool overwrite)
{
    QDir().mkpath(to);
    QDir src(from);
    // Hidden and system entries have to come along, since MoveOne deletes the source after a copy
    // made here.
    for (const QFileInfo &fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = QDir(to).filePath(fi.fileName());
        // A link to a folder is not entered, so a link that points back up the tree cannot make
        // the recursion endless.
        if (fi.isDir() && !fi.isSymLink()) {
            if (!CopyTree(fi.filePath(), target, overwrite))
                return false;
            continue;
        }
        if (QFileInfo::exists(target)) {
            if (!overwrite)
                VbsRaise(vbeFileExists);
            // QFile::copy does not replace an existing file, so the old one has to go first. If it
            // cannot be removed, the copy fails and that is what gets reported.
            QFile::remove(target);
        }
        if (!QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

// The target may name a folder or the new file: "/a/x.txt" copied to "/b/" becomes "/b/x.txt", and
// so it does for "/b" if that is an existing folder.
void CopyOneFile(const QString &from, const QString &toSpec, bool overwrite)
{
    QString to = toSpec;
    if (to.endsWith(u'/') || QFileInfo(to).isDir())
        to = QDir(to).filePath(LastComponent(from));
    // Asked again after the name was joined on: "/b/x.txt" may itself be a folder, and a file does
    // not replace one.
    if (QFileInfo(to).isDir())
        VbsRaise(vbePermissionDenied);
    if (QFileInfo::exists(to)) {
        if (!overwrite)
            VbsRaise(vbeFileExists);
        if (!QFile::remove(to))
            VbsRaise(vbePermissionDenied);
    }
    // Copied through an object, not the static function, because RaiseFor needs the error state
    // the object keeps.
    QFile f(from);
    if (!f.copy(to))
        RaiseFor(f);
}

// Never overwrites: anything already at the target raises 58. Only a trailing '/' means "into this
// folder" here, so "/b" as an existing folder counts as taken. Callers that want to move into it
// join the name on first.
void MoveOne(const QString &from, const QString &toSpec)
{
    QString to = toSpec;
    if (to.endsWith(u'/'))
        to = QDir(to).filePath(LastComponent(from));
    if (QFileInfo::exists(to))
        VbsRaise(vbeFileExists);
    // A rename moves a whole folder in one step but does not work across file systems, hence the
    // slower way below.
    if (!QDir().rename(from, to)) {
        // another file system: copy, then remove
        QFileInfo fi(from);
        // The source is deleted only after the copy has succeeded, so a copy that fails leaves it
        // in place.
        if (fi.isDir() ? !CopyTree(from, to, false) : !QFile::copy(from, to))
            VbsRaise(vbePermissionDenied);
        if (fi.isDir() ? !QDir(from).removeRecursively() : !QFile::remove(from))
            VbsRaise(vbePermissionDenied);
    }
}

// Deletes a folder with all it contains, or a single file, as the flag says. The flag has to fit
// what is at the path, and callers check that the path exists: without force a missing one would
// be reported as 70, since it is not writable either.
void DeleteOne(const QString &path, bool force, bool folder)
{
    QFileInfo fi(path);
    // For a link isWritable answers for the target, and deleting the link does not touch that, so
    // links are let through.
    if (!force && !fi.isWritable() && !fi.isSymLink())
        VbsRaise(vbePermissionDenied);
    const bool ok = folder ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!ok)
        VbsRaise(vbePermissionDenied);
}

// Adds up the attribute bits scripts know: 1 read-only, 2 hidden, 16 folder, 32 for what is not a
// folder, 1024 link. A hidden writable file gives 2 + 32 = 34, a read-only folder 1 + 16 = 17.
int Attributes(const QFileInfo &fi)
{
    int a = 0;
    if (!fi.isWritable()) a |= 1;
    if (fi.isHidden()) a |= 2;
    if (fi.isDir()) a |= 16;
    else a |= 32;
    if (fi.isSymLink()) a |= 1024;
    return a;
}

// Built from the part after the last dot, so "a.tar.gz" is a "GZ File" and a name without a dot
// just a "File".
QString TypeText(const QFileInfo &fi)
{
    if (fi.isDir())
        return QStringLiteral("File folder");
    const QString ext = fi.suffix();
    return ext.isEmpty() ? QStringLiteral("File") : ext.toUpper() + QStringLiteral(" File");
}

// Adds up the bytes of all files below the folder by walking the tree anew each time, so asking a
// large folder is slow. Links to folders are not followed, so the walk ends even where links form
// a loop.
qint64 TreeSize(const QString &path)
{
    qint64 n = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The iterator starts before the first entry; fileInfo() speaks of the one next() has just
        // passed.
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// ---- TextStream ----
class TTextStream final : public TNativeObject {
public:
    // Reading streams hold the whole text; writing ones encode as they go.
    TTextStream(std::unique_ptr<QFile> file, int mode, bool unicode) : FFile(std::move(file)), FMode(mode), FUnicode(unicode) {}
    // Writes to a stream of the process. FFile stays null, which Close relies on, and the FILE is
    // borrowed: this object does not close it.
    TTextStream(FILE *stdFile, int mode) : FStd(stdFile), FMode(mode) {}
    QString TypeName() const override { return QStringLiteral("TextStream"); }

    // Has to run once after opening for reading; until then FText is empty and the stream seems to
    // be at its end. From then on reading no longer touches the file, and later changes on disk
    // are not seen.
    void Load()
    {
        const QByteArray b = FFile->readAll();
        if (FUnicode) {
            // A leading FF FE mark is skipped so that it does not turn up as the first character.
            // The rest is counted in pairs of bytes and an odd last byte is dropped: 7 bytes with
            // a mark give (7 - 2) / 2 = 2 units.
            qsizetype start = b.startsWith("\xFF\xFE") ? 2 : 0;
            FText = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + start), (b.size() - start) / 2);
        } else {
            FText = DecodeCodePage(b, AnsiCodePage);
        }
    }
    // Goes to the file directly and not through Put, so the mark does not count as a column.
    void WriteBom() { FFile->write("\xFF\xFE", 2); }

protected:
    // Ids start at 1 because 0 is DISPID_VALUE, the default member, which a stream does not have.
    enum { tLine = 1, tColumn, tAtEndOfStream, tAtEndOfLine, tRead, tReadLine, tReadAll, tWrite, tWriteLine,
           tWriteBlankLines, tSkip, tSkipLine, tClose };
    std::span<const TNativeMember> Members() const override
    {
        // Static because the span handed out points into it and outlives this call.
        static const TNativeMember m[] = {{"Line", tLine}, {"Column", tColumn}, {"AtEndOfStream", tAtEndOfStream},
                                          {"AtEndOfLine", tAtEndOfLine}, {"Read", tRead}, {"ReadLine", tReadLine},
                                          {"ReadAll", tReadAll}, {"Write", tWrite}, {"WriteLine", tWriteLine},
                                          {"WriteBlankLines", tWriteBlankLines}, {"Skip", tSkip},
                                          {"SkipLine", tSkipLine}, {"Close", tClose}};
        return m;
    }
    // The checks come in a fixed order: assignment is refused for each member, Close is let
    // through even when repeated, and any other member of a closed stream raises 52.
    Variant Call(DISPID id, TNativeCall &c) override
    {
        if (c.Put())
            VbsRaise(vbeNoAction);
        if (id == tClose) {
            Close();
            return Variant();
        }
        if (FClosed)
            VbsRaise(vbeBadFileName);
        switch (id) {
        case tLine: return Variant(FLine);
        case tColumn: return Variant(FColumn);
        case tAtEndOfStream: Reading(); return Variant(FPos >= FText.size());
        // The end of the text counts as the end of a line. It is tested first because FText must
        // not be indexed at that position.
        case tAtEndOfLine: Reading(); return Variant(FPos >= FText.size() || FText[FPos] == u'\n' || FText[FPos] == u'\r');
        case tRead: {
            Reading();
            const int32_t n = ToLong(c.Arg(0));
            if (n < 0) VbsRaise(vbeInvalidCall);
            // Reading past the end is an error only if something was asked for; 0 characters at
            // the end give an empty string.
            if (FPos >= FText.size() && n > 0) VbsRaise(vbePastEnd);
            const QString s = FText.mid(FPos, n);
            // Moves by what was actually taken: with 4 characters left, Read(10) returns those 4.
            Advance(s.size());
            return Variant(s);
        }
        case tReadLine: {
            Reading();
            if (FPos >= FText.size()) VbsRaise(vbePastEnd);
            qsizetype end = FPos;
            while (end < FText.size() && FText[end] != u'\n' && FText[end] != u'\r')
                ++end;
            const QString s = FText.mid(FPos, end - FPos);
            Advance(end - FPos);
            SkipLineEnd();
            return Variant(s);
        }
        case tReadAll: {
            Reading();
            // An empty file is at its end from the start, so ReadAll raises 62 there and does not
            // give an empty string.
            if (FPos >= FText.size()) VbsRaise(vbePastEnd);
            const QString s = FText.mid(FPos);
            Advance(s.size());
            return Variant(s);
        }
        case tSkip: {
            Reading();
            const int32_t n = ToLong(c.Arg(0));
            if (n < 0) VbsRaise(vbeInvalidCall);
            if (FPos >= FText.size() && n > 0) VbsRaise(vbePastEnd);
            // Held to what is left, since Advance indexes the text without a check. Skipping too
            // far therefore stops quietly at the end.
            Advance(std::min<qsizetype>(n, FText.size() - FPos));
            return Variant();
        }
        case tSkipLine: {
            Reading();
            if (FPos >= FText.size()) VbsRaise(vbePastEnd);
            while (FPos < FText.size() && FText[FPos] != u'\n' && FText[FPos] != u'\r')
                Advance(1);
            SkipLineEnd();
            return Variant();
        }
        case tWrite: c.Count(1, 1); Put(Text(c.Arg(0))); return Variant();
        // Text and line end go out in one Put, so Count sees CR and LF side by side and takes them
        // for one line end.
        case tWriteLine: c.Count(0, 1); Put((c.Has(0) ? Text(c.Args[0]) : QString()) + QStringLiteral("\r\n")); return Variant();
        case tWriteBlankLines: {
            const int32_t n = ToLong(c.Arg(0));
            if (n < 0) VbsRaise(vbeInvalidCall);
            QString s;
            // With 0 the string stays empty and Put writes nothing, though it still raises 54 on a
            // stream opened for reading.
            for (int32_t i = 0; i < n; ++i) s += QStringLiteral("\r\n");
            Put(s);
            return Variant();
        }
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    // Null is written as nothing, where a path argument would raise an error.
    static QString Text(const Variant &v) { return v.IsNull() ? QString() : ToStr(v); }
    void Reading() const
    {
        if (FMode != ForReading)
            VbsRaise(vbeBadFileMode);
    }
    // The one way the read position moves: character by character, so that line and column stay in
    // step with it. The caller must make sure that n characters are left.
    void Advance(qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i, ++FPos)
            Count(FText[FPos], FPos + 1 < FText.size() ? FText[FPos + 1] : QChar());
    }
    void Count(QChar ch, QChar next)
    {
        if (ch == u'\n' || (ch == u'\r' && next != u'\n')) {
            ++FLine;
            FColumn = 1;
        } else if (ch != u'\r') {
            ++FColumn;
        }
    }
    // Takes one line end, be it CR, LF or both, and no more, so an empty line that follows is
    // still read as a line. At the end of the text it does nothing.
    void SkipLineEnd()
    {
        if (FPos < FText.size() && FText[FPos] == u'\r')
            Advance(1);
        if (FPos < FText.size() && FText[FPos] == u'\n')
            Advance(1);
    }
    // All writing members end here. Line and column follow the characters of the script's string,
    // not the bytes that come out of the encoding.
    void Put(const QString &s)
    {
        if (FMode == ForReading)
            VbsRaise(vbeBadFileMode);
        for (qsizetype i = 0; i < s.size(); ++i)
            Count(s[i], i + 1 < s.size() ? s[i + 1] : QChar());
        if (s.isEmpty())
            return;
        if (FStd) {
            const QByteArray b = s.toLocal8Bit();
            fwrite(b.constData(), 1, size_t(b.size()), FStd);
            // Flushed after each write so the text appears at once even where the output is
            // buffered.
            fflush(FStd);
            return;
        }
        // For UTF-16 the units go out as they lie in memory, two bytes each, so "ab" takes 4
        // bytes.
        const QByteArray b = FUnicode ? QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2)
                                      : EncodeCodePage(s, AnsiCodePage, '?');
        if (FFile->write(b) != b.size())
            RaiseFor(*FFile);
    }
    // Can be called again without harm. A process stream stays open for the rest of the program
    // and is only closed to this object.
    void Close()
    {
        if (FFile && FFile->isOpen()) {
            FFile->flush();
            FFile->close();
        }
        FClosed = true;
    }

    // Which constructor ran decides whether FFile or FStd is in use. The file belongs to the
    // stream, so a script that never calls Close still has it closed when the object goes.
    std::unique_ptr<QFile> FFile;
    FILE *FStd = nullptr;
    int FMode;
    bool FUnicode = false;
    bool FClosed = false;
    QString FText;
    // Index of the next unread character in FText, equal to its size at the end. Used by reading
    // streams only.
    qsizetype FPos = 0;
    // Both count from 1, as scripts see them.
    int FLine = 1, FColumn = 1;
};

// Opens files for OpenTextFile, CreateTextFile and OpenAsTextStream alike. With create a missing
// file may be made; overwrite matters only together with create and an existing file. The checks
// run before the file is opened, so a refused call leaves the disk as it was.
Variant NewStream(const QString &path, int mode, bool create, int format, bool overwrite)
{
    if (mode != ForReading && mode != ForWriting && mode != ForAppending)
        VbsRaise(vbeInvalidCall);
    if (format != TristateFalse && format != TristateTrue && format != TristateUseDefault)
        VbsRaise(vbeInvalidCall);
    const QFileInfo fi(path);
    if (fi.isDir())
        VbsRaise(vbePermissionDenied);
    // Looked at before the file itself, so a missing folder gives 76 and not 53.
    if (!QFileInfo(fi.absolutePath()).isDir())
        VbsRaise(vbePathNotFound);
    const bool exists = fi.exists();
    if (!exists && !create)
        VbsRaise(vbeFileNotFound);
    // OpenTextFile passes overwrite as true, so its create flag opens an existing file without
    // complaint. CreateTextFile passes the script's own flag and can end up here.
    if (exists && create && !overwrite)
        VbsRaise(vbeFileExists);
    auto f = std::make_unique<QFile>(path);
    QIODevice::OpenMode om = mode == ForReading ? QIODevice::ReadOnly
                           : mode == ForAppending ? QIODevice::WriteOnly | QIODevice::Append
                                                  : QIODevice::WriteOnly | QIODevice::Truncate;
    // Opening with ReadOnly does not create a file, so a missing one has to be opened for writing
    // as well.
    if (!exists && mode == ForReading)
        om = QIODevice::ReadWrite;  // made empty, then read
    if (!f->open(om))
        RaiseFor(*f);
    const bool unicode = format == TristateTrue;
    // True when the file has no content yet, which is where a UTF-16 mark belongs; appending to a
    // file with text must not put one in the middle. Worked out before the file is handed over on
    // the next line.
    const bool fresh = !exists || mode == ForWriting || f->size() == 0;
    auto *s = new TTextStream(std::move(f), mode, unicode);
    // Held by a counted pointer before anything more is done, so the stream is released if Load
    // throws.
    ComPtr<IDispatch> keep(s);
    if (mode == ForReading)
        s->Load();
    else if (unicode && fresh)
        s->WriteBom();
    return Variant(keep);
}

// ---- File and Folder ----
class TFileItem final : public TNativeObject {
public:
    // Expects an absolute, clean path, as NewFile and NewFolder pass it. Whether it is a folder is
    // fixed here and not asked of the disk again.
    TFileItem(QString path, bool folder) : FPath(std::move(path)), FFolder(folder) {}
    QString TypeName() const override { return FFolder ? QStringLiteral("Folder") : QStringLiteral("File"); }

protected:
    enum { fName = 1, fPath_, fParentFolder, fSize, fType, fDateCreated, fDateLastModified, fDateLastAccessed,
           fAttributes, fShortName, fShortPath, fDrive, fCopy, fMove, fDelete, fOpenAsTextStream, fFiles,
           fSubFolders, fIsRootFolder, fCreateTextFile };
    std::span<const TNativeMember> Members() const override
    {
        // Files and folders share one set of ids and one Call; the two tables decide which names a
        // script can reach. Path has DISPID_VALUE, which makes it the default member.
        static const TNativeMember file[] = {
            {"Path", DISPID_VALUE}, {"Name", fName}, {"ParentFolder", fParentFolder}, {"Size", fSize},
            {"Type", fType}, {"DateCreated", fDateCreated}, {"DateLastModified", fDateLastModified},
            {"DateLastAccessed", fDateLastAccessed}, {"Attributes", fAttributes}, {"ShortName", fShortName},
            {"ShortPath", fShortPath}, {"Drive", fDrive}, {"Copy", fCopy}, {"Move", fMove}, {"Delete", fDelete},
            {"OpenAsTextStream", fOpenAsTextStream}};
        static const TNativeMember folder[] = {
            {"Path", DISPID_VALUE}, {"Name", fName}, {"ParentFolder", fParentFolder}, {"Size", fSize},
            {"Type", fType}, {"DateCreated", fDateCreated}, {"DateLastModified", fDateLastModified},
            {"DateLastAccessed", fDateLastAccessed}, {"Attributes", fAttributes}, {"ShortName", fShortName},
            {"ShortPath", fShortPath}, {"Drive", fDrive}, {"Copy", fCopy}, {"Move", fMove}, {"Delete", fDelete},
            {"Files", fFiles, true}, {"SubFolders", fSubFolders, true}, {"IsRootFolder", fIsRootFolder},
            {"CreateTextFile", fCreateTextFile}};
        return FFolder ? std::span<const TNativeMember>(folder) : std::span<const TNativeMember>(file);
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        const QFileInfo fi(FPath);
        // The item may have gone since the script got the object. A link whose target is missing
        // does not "exist" but is still there, so it can be deleted or renamed.
        if (!fi.exists() && !fi.isSymLink())
            VbsRaise(FFolder ? vbePathNotFound : vbeFileNotFound);
        if (c.Put() && id != fName && id != fAttributes)
            VbsRaise(vbeNoAction);
        switch (id) {
        case DISPID_VALUE: case fShortPath: return Variant(FPath);
        case fName:
            if (c.Put()) {
                // The new name is joined to the item's present folder, so "b.txt" set on
                // "/a/a.txt" gives "/a/b.txt".
                const QString to = QDir(fi.absolutePath()).filePath(ToStr(c.Value));
                if (QFileInfo::exists(to))
                    VbsRaise(vbeFileExists);
                if (!QDir().rename(FPath, to))
                    VbsRaise(vbePermissionDenied);
                // The object follows the renamed item; with the old path the next call would raise
                // "not found".
                FPath = to;
                return Variant();
            }
            // The root has no file name, so its path "/" stands in.
            return Variant(fi.fileName().isEmpty() ? FPath : fi.fileName());
        case fShortName: return Variant(fi.fileName());
        case fParentFolder: return ParentOf(FPath).isEmpty() ? Variant(static_cast<IDispatch *>(nullptr)) : NewFolder(ParentOf(FPath));
        case fSize: return Size(FFolder ? TreeSize(FPath) : fi.size());
        case fType: return Variant(TypeText(fi));
        // Not every file system records when a file was made; the last change of its metadata is
        // used where it does not.
        case fDateCreated: return FileDate(fi.birthTime().isValid() ? fi.birthTime() : fi.metadataChangeTime());
        case fDateLastModified: return FileDate(fi.lastModified());
        case fDateLastAccessed: return FileDate(fi.lastRead());
        case fAttributes:
            if (c.Put()) {
                // the one a script can change here: read-only
                QFile::Permissions p = QFile::permissions(FPath);
                const QFile::Permissions w = QFile::WriteOwner | QFile::WriteUser;
                // Only bit 1 of the value is looked at. Setting it takes the write right from
                // everyone, while clearing it gives that back to the owner alone: 664 becomes 444,
                // and then 644.
                QFile::setPermissions(FPath, (ToLong(c.Value) & 1) ? p & ~(w | QFile::WriteGroup | QFile::WriteOther) : p | w);
                return Variant();
            }
            return Variant::FromSmallint(int16_t(Attributes(fi)));
        case fDrive: return NewDrive(QStorageInfo(FPath));
        case fCopy: {
            c.Count(1, 2);
            const QString to = PathArg(c.Arg(0));
            // Left out, overwrite means true.
            const bool overwrite = !c.Has(1) || ToBool(c.Args[1]);
            if (FFolder) {
                // CopyTree reports a failed copy by its result and needs turning into an error
                // here; CopyOneFile raises by itself.
                if (!CopyTree(FPath, to, overwrite))
                    VbsRaise(vbePermissionDenied);
            } else {
                CopyOneFile(FPath, to, overwrite);
            }
            return Variant();
        }
        case fMove: {
            c.Count(1, 1);
            QString to = PathArg(c.Arg(0));
            // MoveOne would join the name as well, but the final path is needed here too, for
            // FPath.
            if (to.endsWith(u'/'))
                to = QDir(to).filePath(fi.fileName());
            MoveOne(FPath, to);
            // Made absolute, so the object still finds its item if the current folder changes
            // later.
            FPath = Clean(to);
            return Variant();
        }
        case fDelete:
            c.Count(0, 1);
            DeleteOne(FPath, c.Has(0) && ToBool(c.Args[0]), FFolder);
            return Variant();
        case fOpenAsTextStream:
            c.Count(0, 2);
            return NewStream(FPath, c.Has(0) ? ToLong(c.Args[0]) : ForReading, false,
                             c.Has(1) ? ToLong(c.Args[1]) : TristateFalse, true);
        // A snapshot sorted by name: what is created or deleted later does not change the
        // collection. Items and names are filled in pairs, so equal positions belong together.
        case fFiles: case fSubFolders: {
            std::vector<Variant> items;
            std::vector<QString> names;
            const QDir::Filters what = (id == fFiles ? QDir::Files : QDir::Dirs) | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
            for (const QFileInfo &e : QDir(FPath).entryInfoList(what, QDir::Name)) {
                items.push_back(id == fFiles ? NewFile(e.absoluteFilePath()) : NewFolder(e.absoluteFilePath()));
                names.push_back(e.fileName());
            }
            return NewCollection(id == fFiles ? QStringLiteral("Files") : QStringLiteral("Folders"), std::move(items), std::move(names), true);
        }
        case fIsRootFolder: return Variant(fi.isRoot());
        case fCreateTextFile:
            c.Count(1, 3);
            // filePath leaves an absolute argument as it is, so "/b/x.txt" is not put under this
            // folder. The second argument is overwrite, true if left out; the third is Unicode,
            // false if left out.
            return NewStream(QDir(FPath).filePath(PathArg(c.Arg(0))), ForWriting, true,
                             c.Has(2) && ToBool(c.Args[2]) ? TristateTrue : TristateFalse, !c.Has(1) || ToBool(c.Args[1]));
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    // Absolute; changed by a new Name and by Move so that it keeps pointing at the item.
    QString FPath;
    bool FFolder;
};

// Does not check that the file exists; if it is missing, the first use of the object raises the
// error.
Variant NewFile(const QString &path) { return Variant(ComPtr<IDispatch>(new TFileItem(Clean(path), false))); }
Variant NewFolder(const QString &path) { return Variant(ComPtr<IDispatch>(new TFileItem(Clean(path), true))); }

// ---- Drive: a mounted file system ----
class TDrive final : public TNativeObject {
public:
    explicit TDrive(QStorageInfo S) : FStorage(std::move(S)) {}
    QString TypeName() const override { return QStringLiteral("Drive"); }

protected:
    enum { dAvailableSpace = 1, dFreeSpace, dTotalSize, dDriveLetter, dDriveType, dFileSystem, dIsReady, dRootFolder,
           dSerialNumber, dShareName, dVolumeName };
    std::span<const TNativeMember> Members() const override
    {
        static const TNativeMember m[] = {
            {"Path", DISPID_VALUE}, {"AvailableSpace", dAvailableSpace}, {"FreeSpace", dFreeSpace},
            {"TotalSize", dTotalSize}, {"DriveLetter", dDriveLetter}, {"DriveType", dDriveType},
            {"FileSystem", dFileSystem}, {"IsReady", dIsReady}, {"RootFolder", dRootFolder},
            {"SerialNumber", dSerialNumber}, {"ShareName", dShareName}, {"VolumeName", dVolumeName}};
        return m;
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        if (c.Put())
            VbsRaise(vbeNoAction);
        // Read anew on each call, since free space and readiness change while the script holds the
        // object.
        FStorage.refresh();
        const QString fs = QString::fromLatin1(FStorage.fileSystemType());
        switch (id) {
        case DISPID_VALUE: return Variant(FStorage.rootPath());
        // Doubles, because sizes soon pass the range of a 32-bit integer. This is the space open
        // to the current user, which may be less than FreeSpace.
        case dAvailableSpace: return Variant(double(FStorage.bytesAvailable()));
        case dFreeSpace: return Variant(double(FStorage.bytesFree()));
        case dTotalSize: return Variant(double(FStorage.bytesTotal()));
        case dDriveLetter: return Variant(QString());  // mount points have no letters
        // The numbers are the ones scripts know: 2 fixed, 3 network, 4 optical, 5 memory. Prefixes
        // catch variants such as "nfs4", and an unknown type counts as fixed.
        case dDriveType: {
            int t = 2;  // fixed
            if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs")) t = 5;
            else if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf")) t = 4;
            else if (fs.startsWith(QLatin1String("nfs")) || fs == QLatin1String("cifs") || fs == QLatin1String("smb3") ||
                     fs.startsWith(QLatin1String("fuse.sshfs"))) t = 3;
            return Variant(int(t));
        }
        case dFileSystem: return Variant(fs);
        case dIsReady: return Variant(FStorage.isValid() && FStorage.isReady());
        case dRootFolder: return NewFolder(FStorage.rootPath());
        // Made from the device name, not read from the disk; the mask keeps 31 bits so the number
        // is not negative.
        case dSerialNumber: return Variant(int(qHash(FStorage.device()) & 0x7FFFFFFF));
        // A network mount such as "host:/export" has a colon in its device name; without one the
        // share name is empty.
        case dShareName: return Variant(FStorage.device().contains(':') ? QString::fromLocal8Bit(FStorage.device()) : QString());
        case dVolumeName: return Variant(FStorage.name());
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    QStorageInfo FStorage;
};

Variant NewDrive(const QStorageInfo &s) { return Variant(ComPtr<IDispatch>(new TDrive(s))); }

// ---- FileSystemObject ----
class TFileSystem final : public TNativeObject {
public:
    QString TypeName() const override { return QStringLiteral("FileSystemObject"); }

protected:
    enum { sBuildPath = 1, sCopyFile, sCopyFolder, sCreateFolder, sCreateTextFile, sDeleteFile, sDeleteFolder,
           sDriveExists, sFileExists, sFolderExists, sGetAbsolutePathName, sGetBaseName, sGetDrive, sGetDriveName,
           sGetExtensionName, sGetFile, sGetFileName, sGetFolder, sGetParentFolderName, sGetSpecialFolder,
           sGetTempName, sMoveFile, sMoveFolder, sOpenTextFile, sDrives, sGetStandardStream, sGetFileVersion };
    std::span<const TNativeMember> Members() const override
    {
        static const TNativeMember m[] = {
            {"BuildPath", sBuildPath}, {"CopyFile", sCopyFile}, {"CopyFolder", sCopyFolder},
            {"CreateFolder", sCreateFolder}, {"CreateTextFile", sCreateTextFile}, {"DeleteFile", sDeleteFile},
            {"DeleteFolder", sDeleteFolder}, {"DriveExists", sDriveExists}, {"FileExists", sFileExists},
            {"FolderExists", sFolderExists}, {"GetAbsolutePathName", sGetAbsolutePathName},
            {"GetBaseName", sGetBaseName}, {"GetDrive", sGetDrive}, {"GetDriveName", sGetDriveName},
            {"GetExtensionName", sGetExtensionName}, {"GetFile", sGetFile}, {"GetFileName", sGetFileName},
            {"GetFolder", sGetFolder}, {"GetParentFolderName", sGetParentFolderName},
            {"GetSpecialFolder", sGetSpecialFolder}, {"GetTempName", sGetTempName}, {"MoveFile", sMoveFile},
            {"MoveFolder", sMoveFolder}, {"OpenTextFile", sOpenTextFile}, {"Drives", sDrives, true},
            {"GetStandardStream", sGetStandardStream}, {"GetFileVersion", sGetFileVersion}};
        return m;
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        if (c.Put())
            VbsRaise(vbeNoAction);
        // Both helpers take the argument's zero-based position. The second is for optional flags
        // and supplies the default when one was not given.
        auto path = [&](size_t i) { return PathArg(c.Arg(i)); };
        auto flag = [&](size_t i, bool def) { return c.Has(i) ? ToBool(c.Args[i]) : def; };
        switch (id) {
        case sBuildPath: {
            c.Count(2, 2);
            // Works on the text alone and keeps the script's own separators, which PathArg would
            // change: "C:\a" and "b" give "C:\a/b". A '/' is added only if neither side has a
            // separator, and none after an empty first part.
            QString p = ToStr(c.Arg(0));
            const QString n = ToStr(c.Arg(1));
            if (!p.isEmpty() && !p.endsWith(u'/') && !p.endsWith(u'\\') && !n.startsWith(u'/') && !n.startsWith(u'\\'))
                p += u'/';
            return Variant(p + n);
        }
        case sGetAbsolutePathName: c.Count(1, 1); return Variant(Clean(path(0)));
        case sGetFileName: c.Count(1, 1); return Variant(LastComponent(path(0)));
        case sGetBaseName: case sGetExtensionName: {
            c.Count(1, 1);
            const QString n = LastComponent(path(0));
            // The last dot divides the name: "a.tar.gz" has the base "a.tar" and the extension
            // "gz". For ".profile" the base is empty and the extension "profile".
            const qsizetype dot = n.lastIndexOf(u'.');
            if (id == sGetBaseName)
                return Variant(dot < 0 ? n : n.left(dot));
            return Variant(dot < 0 ? QString() : n.mid(dot + 1));
        }
        case sGetParentFolderName: c.Count(1, 1); return Variant(ParentOf(path(0)));
        case sGetDriveName: {
            c.Count(1, 1);
            const QString p = path(0);
            if (!p.startsWith(u'/'))
                return Variant(QString());
            // The drive of a path is the mount point it lies under. A path that does not exist
            // cannot be asked and is counted to the root.
            return Variant(QStorageInfo(QFileInfo::exists(p) ? p : QStringLiteral("/")).rootPath());
        }
        case sGetTempName: {
            // Below 0x100000, so at most five hex digits, padded to five: 0x3A gives
            // "rad0003A.tmp". Only a name is made, no file.
            const quint32 r = QRandomGenerator::global()->bounded(0x100000u);
            return Variant(QStringLiteral("rad%1.tmp").arg(QString::number(r, 16).toUpper(), 5, QLatin1Char('0')));
        }
        case sFileExists: c.Count(1, 1); { const QFileInfo fi(path(0)); return Variant(fi.exists() && !fi.isDir()); }
        case sFolderExists: c.Count(1, 1); return Variant(QFileInfo(path(0)).isDir());
        case sDriveExists: {
            c.Count(1, 1);
            const QString p = path(0);
            for (const QStorageInfo &s : QStorageInfo::mountedVolumes())
                if (s.rootPath() == StripTrailing(p) || s.rootPath() == p)
                    return Variant(true);
            return Variant(false);
        }
        case sGetFile: {
            c.Count(1, 1);
            const QFileInfo fi(path(0));
            if (!fi.exists() || fi.isDir())
                VbsRaise(vbeFileNotFound);
            return NewFile(fi.filePath());
        }
        case sGetFolder: {
            c.Count(1, 1);
            if (!QFileInfo(path(0)).isDir())
                VbsRaise(vbePathNotFound);
            return NewFolder(path(0));
        }
        case sGetDrive: {
            c.Count(1, 1);
            const QString p = path(0);
            for (const QStorageInfo &s : QStorageInfo::mountedVolumes())
                if (s.rootPath() == StripTrailing(p) || s.rootPath() == p)
                    return NewDrive(s);
            // VbsRaise does not return, so this case does not run on into the next.
            VbsRaise(vbeDeviceUnavailable);
        }
        case sDrives: {
            std::vector<Variant> items;
            std::vector<QString> names;
            for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
                if (!s.isValid())
                    continue;
                items.push_back(NewDrive(s));
                names.push_back(s.rootPath());
            }
            return NewCollection(QStringLiteral("Drives"), std::move(items), std::move(names), true);
        }
        case sGetSpecialFolder: {
            c.Count(1, 1);
            switch (ToLong(c.Arg(0))) {
            case 0: return NewFolder(QDir::rootPath());  // the system's folders here
            case 1: return NewFolder(QStringLiteral("/usr/lib"));
            case 2: return NewFolder(QDir::tempPath());
            default: VbsRaise(vbeInvalidCall);
            }
        }
        case sCreateFolder: {
            c.Count(1, 1);
            const QString p = path(0);
            if (QFileInfo::exists(p))
                VbsRaise(vbeFileExists);
            // Creates one level only. Clean comes first because a bare name has no parent in its
            // text: "new" becomes "/home/new" when the current folder is "/home", and its parent
            // can then be checked.
            if (!QFileInfo(ParentOf(Clean(p))).isDir())
                VbsRaise(vbePathNotFound);
            if (!QDir().mkdir(p))
                VbsRaise(vbePermissionDenied);
            return NewFolder(p);
        }
        case sCreateTextFile:
            c.Count(1, 3);
            return NewStream(path(0), ForWriting, true, flag(2, false) ? TristateTrue : TristateFalse, flag(1, true));
        case sOpenTextFile:
            c.Count(1, 4);
            return NewStream(path(0), c.Has(1) ? ToLong(c.Args[1]) : ForReading, flag(2, false),
                             c.Has(3) ? ToLong(c.Args[3]) : TristateFalse, true);
        // Six members in one path: gather the sources, then delete, move or copy them one by one.
        // The first failure raises and ends the loop, and what was done before it stays done.
        case sCopyFile: case sMoveFile: case sDeleteFile: case sCopyFolder: case sMoveFolder: case sDeleteFolder: {
            const bool folder = id == sCopyFolder || id == sMoveFolder || id == sDeleteFolder;
            const bool del = id == sDeleteFile || id == sDeleteFolder;
            c.Count(del ? 1 : 2, del ? 2 : 3);
            const QString from = path(0);
            QStringList sources;
            if (HasWildcards(from)) {
                sources = Matching(from, folder ? QDir::Dirs : QDir::Files);
            } else {
                const QFileInfo fi(from);
                // Without wildcards the kind has to fit: DeleteFile on a folder finds no source
                // and raises 53.
                if (fi.exists() && fi.isDir() == folder)
                    sources << from;
            }
            if (sources.isEmpty())
                VbsRaise(folder ? vbePathNotFound : vbeFileNotFound);
            if (del) {
                for (const QString &s : sources)
                    DeleteOne(s, flag(1, false), folder);
                return Variant();
            }
            QString to = path(1);
            // Several sources can only go into a folder. The '/' makes each keep its own name;
            // without it the second could land on the first.
            if (sources.size() > 1 && !to.endsWith(u'/'))
                to += u'/';
            for (const QString &s : sources) {
                if (id == sMoveFile || id == sMoveFolder) {
                    // Joins the name for an existing folder without a trailing '/', which MoveOne
                    // would refuse as taken: "/a/x.txt" moved to "/b" goes to "/b/x.txt".
                    MoveOne(s, to.endsWith(u'/') || QFileInfo(to).isDir() ? QDir(to).filePath(LastComponent(s)) : to);
                } else if (folder) {
                    // The trailing '/' decides: "/a/src" copied to "/b/" becomes "/b/src", while
                    // "/b" receives the contents of src directly.
                    const QString target = to.endsWith(u'/') ? QDir(to).filePath(LastComponent(s)) : to;
                    if (!CopyTree(s, target, flag(2, true)))
                        VbsRaise(vbePermissionDenied);
                } else {
                    CopyOneFile(s, to, flag(2, true));
                }
            }
            return Variant();
        }
        case sGetStandardStream: {
            c.Count(1, 2);
            const int32_t which = ToLong(c.Arg(0));
            if (which == 0)
                VbsRaise(vbeBadFileMode);  // no console to read from in a form's script
            if (which != 1 && which != 2)
                VbsRaise(vbeInvalidCall);
            // Opened as a writing stream, so the reading members raise 54 on it.
            return Variant(ComPtr<IDispatch>(new TTextStream(which == 1 ? stdout : stderr, ForWriting)));
        }
        case sGetFileVersion:
            c.Count(1, 1);
            if (!QFileInfo::exists(path(0)))
                VbsRaise(vbeFileNotFound);
            return Variant(QString());  // files here carry no version resource
        default: VbsRaise(vbeNoMember);
        }
    }
};

} // namespace

// Each call makes an object of its own; it has no fields, so several can be in use without
// affecting one another.
ComPtr<IDispatch> NewFileSystemObject() { return ComPtr<IDispatch>(new TFileSystem); }

} // namespace vel::vbs
