// TDCIncludeParser: include directives opened and scanned in place, undone when a look-ahead is
// taken back.
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/SourceText.h"
#include "platform/rtl/SysUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vel {

// Scans included text in place of its directive. ParseIncludeFile looks for the file,
// AddIncludeFile records it and opens it if it is source, and AddIncludeStream saves the scan
// position and moves the scan into the new buffer. NextToken goes back to the including text when
// that buffer runs out. FIncludeBuffers holds the open texts, innermost last, and openings and
// closings inside a look-ahead are also logged in the top token record, so that ProcessSinglePop
// can put the list back.
VEL_PUBLISHED(TDCIncludeParser) {}

namespace {

// A file that includes itself would otherwise open buffers without end.
constexpr int kMaxIncludeNesting = 64;

const QString SFileNotFound = QStringLiteral("Файл %S не найден");

// Keeps the trailing slash so that a name can be appended directly; a path without a folder gives
// an empty string, which leaves the appended name relative.
QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool HasExtension(const QString &path)
{
    // The dot must come after the last slash: in "lib.d/unit" the dot is at 3 and the slash at 5,
    // so there is no extension. With neither present both are -1 and the test also fails.
    return path.lastIndexOf(u'.') > path.lastIndexOf(u'/');
}

QString ExtensionOf(const QString &path)
{
    return HasExtension(path) ? path.mid(path.lastIndexOf(u'.')) : QString();
}

QString ChangeExtension(const QString &path, const QString &ext)
{
    return (HasExtension(path) ? path.left(path.lastIndexOf(u'.')) : path) + ext;
}

} // namespace

void TDCIncludeTokenData::AddOperation(std::unique_ptr<QString> data, TDCStoreOperation operation, TTokenData *leftRecord)
{
    FOperations.push_back({std::move(data), operation, leftRecord});
}

void TDCIncludeTokenData::ProcessSinglePop(TCustomDCParser &parser)
{
    auto &p = static_cast<TDCIncludeParser &>(parser);
    // Undone newest first. If a look-ahead opened an include and also finished it, the log is
    // soAdd, soRelease: the buffer is put back, then dropped, and the list is as it was before.
    for (auto it = FOperations.rbegin(); it != FOperations.rend(); ++it) {
        if (it->Operation == soRelease) {
            p.FIncludeBuffers.push_back(std::move(it->Data));
            if (it->LeftRecord)
                it->LeftRecord->Left = false;
        } else if (!p.FIncludeBuffers.empty()) {
            p.FIncludeBuffers.pop_back();
        }
    }
    FOperations.clear();
}

TDCIncludeParser::TDCIncludeParser(TComponent *owner) : TModuleParser(owner) {}

TDCIncludeParser::~TDCIncludeParser() = default;

std::unique_ptr<TTokenData> TDCIncludeParser::CreateTokenData() const
{
    return std::make_unique<TDCIncludeTokenData>();
}

qint32 TDCIncludeParser::NextToken()
{
    // Loops because an included text may be empty or end just where the text around it ends;
    // tokEOF gets out only when no include buffer is open.
    for (;;) {
        const qint32 r = TModuleParser::NextToken();
        if (r != tokEOF || !PopIncludeStream())
            return r;
    }
}

void TDCIncludeParser::LoadUnitPaths(const QString &text)
{
    FUnitPaths.clear();
    for (QString path : text.split(u';', Qt::SkipEmptyParts)) {
        path = path.trimmed().replace(u'\\', u'/');
        if (path.isEmpty())
            continue;
        if (!path.endsWith(u'/'))
            path += u'/';
        FUnitPaths << path;
    }
}

void TDCIncludeParser::ParseIncludeFile(const QString &name, bool isInclude)
{
    // Names written on Windows use backslashes.
    QString fileName = QString(name).replace(u'\\', u'/');
    for (;;) {
        if (TryInclude(fileName, isInclude) || !isInclude)
            return;  // found, or a resource that is not there
        bool considerEmpty = false;
        const QString asked = fileName;
        DoFileConfirm(fileName, considerEmpty);
        if (considerEmpty)
            return;
        // A handler that changes nothing would send the search round forever.
        if (fileName == asked)
            ErrorFmt(SFileNotFound, {fileName});
    }
}

bool TDCIncludeParser::TryInclude(const QString &name, bool isInclude)
{
    if (QDir::isAbsolutePath(name))
        return TryCandidate(name, isInclude);
    if (TryCandidate(FolderOf(GetParsedFileName()) + name, isInclude))
        return true;
    // Only a bare name is looked up in the unit folders; "inc/a.inc" is tried beside the parsed
    // file and nowhere else.
    if (!name.contains(u'/'))
        for (const QString &folder : FUnitPaths)
            if (TryCandidate(folder + name, isInclude))
                return true;
    return false;
}

bool TDCIncludeParser::TryCandidate(const QString &candidate, bool isInclude)
{
    QString file = candidate;
    // A star takes its base name from the parsed file: "*.res" while parsing "src/Main.pas" means
    // "src/Main.res".
    if (file.contains(u'*'))
        file = ChangeExtension(GetParsedFileName(), ExtensionOf(file));
    if (QFileInfo(file).isFile()) {
        AddIncludeFile(file, isInclude);
        return true;
    }
    if (!HasExtension(candidate)) {
        file = candidate + (isInclude ? QStringLiteral(".pas") : QStringLiteral(".res"));
        if (QFileInfo(file).isFile()) {
            AddIncludeFile(file, isInclude);
            return true;
        }
    }
    return false;
}

void TDCIncludeParser::DoFileConfirm(QString &fileName, bool &considerEmpty)
{
    if (!OnFileConfirm)
        ErrorFmt(SFileNotFound, {fileName});
    OnFileConfirm(fileName, considerEmpty);
}

void TDCIncludeParser::AddIncludeFile(const QString &fileName, bool isInclude)
{
    // The parsed file itself is not listed. A resource is only listed, never opened, so the
    // nesting limit and the scan state concern source includes alone.
    if (!SameNoCase(fileName, GetParsedFileName()))
        FInclFiles.Add(fileName.toUpper(), isInclude);
    if (!isInclude)
        return;
    if (FIncludeBuffers.size() >= std::size_t(kMaxIncludeNesting))
        ErrorFmt(QStringLiteral("Слишком много вложенных файлов: %s"), {fileName});
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    AddIncludeStream(file);
}

void TDCIncludeParser::AddIncludeStream(QIODevice &stream)
{
    SoftPushState();
    try {
        const QByteArray bytes = stream.readAll();
        // The text lives in its own heap string, so the scan pointer stays good when the vector
        // grows or the buffer is handed to a token record.
        auto buffer = std::make_unique<QString>(DecodeSourceText(bytes).Text);
        SetLinePos(0);
        PlaceAt(reinterpret_cast<const char16_t *>(buffer->utf16()));
        FIncludeBuffers.push_back(std::move(buffer));
        StoreOperation(nullptr, soAdd);
    } catch (...) {
        SoftPopState();
        throw;
    }
}

void TDCIncludeParser::StoreOperation(std::unique_ptr<QString> data, TDCStoreOperation operation, TTokenData *leftRecord)
{
    // With no state to log to, the operation is dropped, and a buffer passed in is freed on
    // return.
    if (GetInternalState() < 0)
        return;
    // Every record of this parser is made by CreateTokenData.
    auto &top = static_cast<TDCIncludeTokenData &>(TopRecord());
    top.AddOperation(std::move(data), operation, leftRecord);
}

bool TDCIncludeParser::PopIncludeStream()
{
    if (FIncludeBuffers.empty())
        return false;
    // When the soft state pops, no buffer is dropped here; that is left to ProcessSinglePop, which
    // undoes the logged soAdd.
    if (!SoftPopState()) {
        // The included text ended inside a look-ahead: the look-ahead's record
        // keeps the buffer until it is popped.
        std::unique_ptr<QString> buffer = std::move(FIncludeBuffers.back());
        FIncludeBuffers.pop_back();
        StoreOperation(std::move(buffer), soRelease, LastLeftRecord());
    }
    return true;
}

} // namespace vel
