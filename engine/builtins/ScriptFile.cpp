#include "engine/builtins/ScriptFile.h"
#include "engine/registry/VarConv.h"
#include "platform/rtl/CodePage.h"
#include <QFileInfo>
#include <QStringDecoder>

namespace vel {

QString DecodeTextBytes(const QByteArray &Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCodePage(Bytes, AnsiCodePage);
}

// ---- reading text ----

namespace {
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
} // namespace

QString TTextReader::ReadToLineEnd()
{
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
    if (Get() == '\r' && Peek() == '\n')
        Get();
    return true;
}

void TTextReader::SkipBlanks(bool lineEnds)
{
    for (int c = Peek(); c >= 0 && (IsBlank(c) || (lineEnds && IsLineEnd(c))); c = Peek())
        Get();
}

bool TTextReader::AtLineEnd()
{
    const int c = Peek();
    return c < 0 || IsLineEnd(c);
}

// ---- both kinds ----

bool TScriptFileBase::Erase()
{
    Close();
    return QFile::remove(FName);
}

bool TScriptFileBase::Rename(const QString &NewName)
{
    Close();
    if (!QFile::rename(FName, NewName))
        return false;
    FName = NewName;
    return true;
}

// ---- text files ----

bool TScriptTextFile::Open(QIODevice::OpenMode How, TMode Mode)
{
    FFile.close();
    FFile.setFileName(FName);
    if (FName.isEmpty() || !FFile.open(How))
        return false;
    FMode = Mode;
    return true;
}

bool TScriptTextFile::Reset() { return Open(QIODevice::ReadOnly, TMode::Input); }
bool TScriptTextFile::Rewrite() { return Open(QIODevice::WriteOnly | QIODevice::Truncate, TMode::Output); }

// Appending wants an existing file, as opening one for reading does.
bool TScriptTextFile::Append()
{
    if (!QFileInfo(FName).isFile())
        return false;
    return Open(QIODevice::WriteOnly | QIODevice::Append, TMode::Output);
}

void TScriptTextFile::Close()
{
    FFile.close();
    FMode = TMode::Closed;
}

void TScriptTextFile::Flush()
{
    if (Mode() == TMode::Output)
        FFile.flush();
}

// A file that is not open for reading has nothing more to give.
bool TScriptTextFile::Eof() { return Mode() != TMode::Input || FFile.atEnd(); }

int TScriptTextFile::Peek()
{
    if (Mode() != TMode::Input)
        return -1;
    char c;
    return FFile.peek(&c, 1) == 1 ? int(quint8(c)) : -1;
}

int TScriptTextFile::Get()
{
    if (Mode() != TMode::Input)
        return -1;
    char c;
    return FFile.getChar(&c) ? int(quint8(c)) : -1;
}

void TScriptTextFile::WriteText(const QString &Text)
{
    if (Mode() != TMode::Output)
        return;
    FFile.write(Text.toUtf8());
    FFile.flush();
}

// ---- record files ----

bool TScriptBinaryFile::Open(QIODevice::OpenMode How, qint32 RecSize)
{
    FFile.close();
    if (RecSize <= 0 || FName.isEmpty())
        return false;
    FRecSize = RecSize;
    FFile.setFileName(FName);
    return FFile.open(How);
}

// Read-write when allowed, else read-only.
bool TScriptBinaryFile::Reset(qint32 RecSize)
{
    if (!QFileInfo(FName).isFile())
        return false;
    return Open(QIODevice::ReadWrite, RecSize) || Open(QIODevice::ReadOnly, RecSize);
}

bool TScriptBinaryFile::Rewrite(qint32 RecSize) { return Open(QIODevice::ReadWrite | QIODevice::Truncate, RecSize); }

bool TScriptBinaryFile::Eof() const { return !FFile.isOpen() || FFile.pos() >= FFile.size(); }
qint64 TScriptBinaryFile::FilePos() const { return FFile.isOpen() ? FFile.pos() / FRecSize : 0; }
qint64 TScriptBinaryFile::FileSize() const { return FFile.isOpen() ? FFile.size() / FRecSize : 0; }

bool TScriptBinaryFile::Seek(qint64 Record)
{
    return FFile.isOpen() && Record >= 0 && Record <= INT64_MAX / FRecSize && FFile.seek(Record * FRecSize);
}

bool TScriptBinaryFile::Truncate() { return FFile.isOpen() && FFile.resize(FFile.pos()); }

qint64 TScriptBinaryFile::BlockRead(void *Buffer, qint64 Count)
{
    if (!FFile.isOpen() || Count <= 0)
        return 0;
    const qint64 got = FFile.read(static_cast<char *>(Buffer), Count * FRecSize);
    if (got <= 0)
        return 0;
    // A partial record at the end is not a record: step back to its start.
    if (got % FRecSize)
        FFile.seek(FFile.pos() - got % FRecSize);
    return got / FRecSize;
}

qint64 TScriptBinaryFile::BlockWrite(const void *Buffer, qint64 Count)
{
    if (!FFile.isOpen() || Count <= 0)
        return 0;
    const qint64 put = FFile.write(static_cast<const char *>(Buffer), Count * FRecSize);
    FFile.flush();
    return put <= 0 ? 0 : put / FRecSize;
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
    return Variant(static_cast<IDCScriptFile *>(new TDCScriptFile(Name)));
}

} // namespace vel
