// The file object of AssignFile: a text file and an untyped record file over one name, with their
// reads, writes and I/O errors.
#include "engine/builtins/ScriptFile.h"
#include "engine/registry/VarConv.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DroppedError.h"
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace vel {

// Carries out script file operations on a QFile and turns failures into EInOutError through
// RaiseInOutError. Text input is taken byte by byte with Peek and Get, gathered up to a line end
// and then decoded as a whole; text output is written as UTF-8 and flushed at once. Record files
// translate record numbers and counts into bytes with the record size set when the file is opened.
// Opening goes through OpenFile, which closes the previous file first, and reads, writes and
// position queries raise when no file is open.
void RaiseInOutError(int Code, const QString &Name)
{
    QString text;
    switch (Code) {
    case ioFileNotFound: text = QStringLiteral("File not found"); break;
    case ioPathNotFound: text = QStringLiteral("Path not found"); break;
    case ioAccessDenied: text = QStringLiteral("Access denied"); break;
    case ioInvalidRecordSize: text = QStringLiteral("Invalid record size"); break;
    case ioReadPastEnd: text = QStringLiteral("Read beyond end of file"); break;
    case ioWriteFailed: text = QStringLiteral("Disk write error"); break;
    case ioNotOpen: text = QStringLiteral("File not open"); break;
    case ioNotOpenForInput: text = QStringLiteral("File not open for input"); break;
    case ioNotOpenForOutput: text = QStringLiteral("File not open for output"); break;
    default: text = QStringLiteral("I/O error %1").arg(Code); break;
    }
    throw EInOutError(Name.isEmpty() ? text : QStringLiteral("%1: \"%2\"").arg(text, Name), Code);
}

QString DecodeTextBytes(const QByteArray &Bytes)
{
    // Stateless makes a character cut off at the end of Bytes count as an error instead of being
    // held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    // One invalid sequence sends all of Bytes to the code page. The bytes CF F0, for instance,
    // start a two-byte UTF-8 character but lack its continuation byte.
    return DecodeCodePage(Bytes, AnsiCodePage);
}

// ---- reading text ----

namespace {
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// Why the system refused to open or change Name.
int RefusalCode(const QString &Name, bool MustExist)
{
    const QFileInfo info(Name);
    // Works out the reason afterwards from what is on disk. For "x/a.txt": no directory x gives 3,
    // a missing file that had to exist gives 2, and anything else gives 5.
    if (!info.dir().exists())
        return ioPathNotFound;
    if (MustExist && !info.exists())
        return ioFileNotFound;
    return ioAccessDenied;
}
} // namespace

QString TTextReader::ReadToLineEnd()
{
    // Bytes are collected before decoding because a UTF-8 character can span several of them.
    QByteArray bytes;
    for (int c = Peek(); c >= 0 && !IsLineEnd(c); c = Peek())
        bytes.append(char(Get()));
    return DecodeTextBytes(bytes);
}

bool TTextReader::ReadLine(QString &Line)
{
    if (AtEnd()) {
        Line.clear();
        return false;
    }
    Line = ReadToLineEnd();
    // On "ab\r\ncd" Get takes the CR and Peek sees the LF, which is taken too, so the next read
    // starts at "c". After a lone LF nothing more is taken, so an empty line that follows is kept.
    // At the end of input Get returns -1 and nothing happens.
    if (Get() == '\r' && Peek() == '\n')
        Get();
    return true;
}

void TTextReader::SkipBlanks(bool LineEnds)
{
    for (int c = Peek(); c >= 0 && (IsBlank(c) || (LineEnds && IsLineEnd(c))); c = Peek())
        Get();
}

bool TTextReader::AtLineEnd()
{
    const int c = Peek();
    // The end of input counts as a line end.
    return c < 0 || IsLineEnd(c);
}

// ---- both kinds ----

void TScriptFileBase::CheckOpen() const
{
    if (!FFile.isOpen())
        RaiseInOutError(ioNotOpen, FName);
}

void TScriptFileBase::OpenFile(QIODevice::OpenMode How, bool MustExist)
{
    // QFile does not accept a new name while open, so the old file is closed first. It therefore
    // stays closed even when the new open fails.
    FFile.close();
    FFile.setFileName(FName);
    if (FName.isEmpty())
        RaiseInOutError(ioFileNotFound, FName);
    // A directory is not a file either: it exists, so RefusalCode reports it as access denied.
    if (MustExist && !QFileInfo(FName).isFile())
        RaiseInOutError(RefusalCode(FName, true), FName);
    if (!FFile.open(How))
        RaiseInOutError(RefusalCode(FName, MustExist), FName);
}

void TScriptFileBase::Close()
{
    CheckOpen();
    // The result is kept until after the close, so a failed flush is reported but does not leave
    // the file open.
    const bool written = FFile.flush();
    FFile.close();
    if (!written)
        RaiseInOutError(ioWriteFailed, FName);
}

void TScriptFileBase::Erase()
{
    FFile.close();
    if (!QFile::remove(FName))
        RaiseInOutError(RefusalCode(FName, true), FName);
}

void TScriptFileBase::Rename(const QString &NewName)
{
    FFile.close();
    if (!QFile::rename(FName, NewName))
        RaiseInOutError(RefusalCode(FName, true), FName);
    // Changed only once the rename has succeeded; after a failure the object still refers to the
    // old file.
    FName = NewName;
}

// ---- text files ----

void TScriptTextFile::Reset()
{
    // Closed first and Input last, so an open that raises does not leave the mode of the previous
    // file behind.
    FMode = TMode::Closed;
    OpenFile(QIODevice::ReadOnly, true);
    FMode = TMode::Input;
}

void TScriptTextFile::Rewrite()
{
    FMode = TMode::Closed;
    OpenFile(QIODevice::WriteOnly | QIODevice::Truncate, false);
    FMode = TMode::Output;
}

// Appending wants an existing file, as opening one for reading does.
void TScriptTextFile::Append()
{
    FMode = TMode::Closed;
    OpenFile(QIODevice::WriteOnly | QIODevice::Append, true);
    FMode = TMode::Output;
}

void TScriptTextFile::Close()
{
    // Set before the base call, which raises when the file is not open or the flush fails.
    FMode = TMode::Closed;
    TScriptFileBase::Close();
}

void TScriptTextFile::CheckInput() const
{
    CheckOpen();
    if (FMode != TMode::Input)
        RaiseInOutError(ioNotOpenForInput, FName);
}

void TScriptTextFile::CheckOutput() const
{
    CheckOpen();
    if (FMode != TMode::Output)
        RaiseInOutError(ioNotOpenForOutput, FName);
}

void TScriptTextFile::Flush()
{
    CheckOutput();
    if (!FFile.flush())
        RaiseInOutError(ioWriteFailed, FName);
}

bool TScriptTextFile::Eof()
{
    CheckInput();
    return FFile.atEnd();
}

qint64 TScriptTextFile::Position() const
{
    CheckOpen();
    return FFile.pos();
}

int TScriptTextFile::Peek()
{
    CheckInput();
    char c;
    // The quint8 cast keeps byte FF at 255, apart from the -1 that marks the end.
    return FFile.peek(&c, 1) == 1 ? int(quint8(c)) : -1;
}

int TScriptTextFile::Get()
{
    CheckInput();
    char c;
    return FFile.getChar(&c) ? int(quint8(c)) : -1;
}

void TScriptTextFile::WriteText(const QString &Text)
{
    CheckOutput();
    const QByteArray bytes = Text.toUtf8();
    if (FFile.write(bytes) != bytes.size() || !FFile.flush())
        RaiseInOutError(ioWriteFailed, FName);
}

// ---- record files ----

void TScriptBinaryFile::SetRecSize(qint32 RecSize)
{
    // FRecSize must stay positive, as positions and sizes are divided by it. Both openers call
    // this first, so a bad size raises before the current file is closed.
    if (RecSize <= 0)
        RaiseInOutError(ioInvalidRecordSize, FName);
    FRecSize = RecSize;
}

// Read-write when allowed, else read-only.
void TScriptBinaryFile::Reset(qint32 RecSize)
{
    SetRecSize(RecSize);
    try {
        // The file must exist, since opening it read-write would otherwise create it.
        OpenFile(QIODevice::ReadWrite, true);
    } catch (const EInOutError &) {
        DropError("not writable: opened read-only, whose failure is reported");
        OpenFile(QIODevice::ReadOnly, true);
    }
}

void TScriptBinaryFile::Rewrite(qint32 RecSize)
{
    SetRecSize(RecSize);
    OpenFile(QIODevice::ReadWrite | QIODevice::Truncate, false);
}

bool TScriptBinaryFile::Eof() const
{
    CheckOpen();
    return FFile.pos() >= FFile.size();
}

qint64 TScriptBinaryFile::FilePos() const
{
    CheckOpen();
    return FFile.pos() / FRecSize;
}

qint64 TScriptBinaryFile::FileSize() const
{
    CheckOpen();
    // A partial record at the end is not counted: 300 bytes in records of 128 give 2.
    return FFile.size() / FRecSize;
}

void TScriptBinaryFile::Seek(qint64 Record)
{
    CheckOpen();
    // The division keeps Record * FRecSize from overflowing 64 bits.
    if (Record < 0 || Record > INT64_MAX / FRecSize || !FFile.seek(Record * FRecSize))
        RaiseInOutError(ioReadPastEnd, FName);
}

void TScriptBinaryFile::Truncate()
{
    CheckOpen();
    // Cuts the file at the current position, dropping everything after it.
    if (!FFile.resize(FFile.pos()))
        RaiseInOutError(ioWriteFailed, FName);
}

qint64 TScriptBinaryFile::BlockRead(void *Buffer, qint64 Count)
{
    CheckOpen();
    if (Count <= 0)
        return 0;
    const qint64 got = FFile.read(static_cast<char *>(Buffer), Count * FRecSize);
    if (got <= 0)
        return 0;
    // A partial record at the end is not a record: step back to its start.
    if (got % FRecSize)
        FFile.seek(FFile.pos() - got % FRecSize);
    // With records of 128, Count 3 and 300 bytes left, got is 300: the file steps back 44 bytes
    // and 2 is returned, though Buffer received all 300.
    return got / FRecSize;
}

qint64 TScriptBinaryFile::BlockWrite(const void *Buffer, qint64 Count)
{
    CheckOpen();
    if (Count <= 0)
        return 0;
    const qint64 put = FFile.write(static_cast<const char *>(Buffer), Count * FRecSize);
    if (put < 0 || !FFile.flush())
        RaiseInOutError(ioWriteFailed, FName);
    return put / FRecSize;
}

// ---- the script value ----

ComPtr<IDCScriptFile> ScriptFileOf(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    if (!v.IsInterface())
        return {};
    return v.AsUnknown().As<IDCScriptFile>();
}

Variant NewScriptFile(const QString &Name)
{
    // Nothing is opened or created on disk yet, and the object starts in record mode until SetText
    // is called.
    return Variant(static_cast<IDCScriptFile *>(new TDCScriptFile(Name)));
}

} // namespace vel
