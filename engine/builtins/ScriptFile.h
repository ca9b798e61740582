#pragma once
// The file object AssignFile stores in a script variable: a text file and an
// untyped (record) file over one name, and the mode flag that says which of the
// two the file routines use. Reference counted; the last reference going away
// does not close the file (CloseFile does).
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/variant/Variant.h"
#include <QFile>
#include <QString>

namespace vel {

// Where text is read from: a file, or the process's standard input.
class TTextReader {
public:
    virtual ~TTextReader() = default;
    // The next byte without taking it; -1 at the end.
    virtual int Peek() = 0;
    virtual int Get() = 0;

    bool AtEnd() { return Peek() < 0; }
    // The rest of the current line; the line end stays.
    QString ReadToLineEnd();
    // The rest of the current line, taking its end (CR LF, LF or CR alone).
    // False when there was nothing at all to read.
    bool ReadLine(QString &Line);
    // Skips blanks (and, with lineEnds, line ends too).
    void SkipBlanks(bool lineEnds);
    bool AtLineEnd();
};

// Where text is written: a file, or the process's standard output.
class TTextWriter {
public:
    virtual ~TTextWriter() = default;
    // Writes the text and flushes it out.
    virtual void WriteText(const QString &Text) = 0;
};

class TScriptFileBase {
public:
    explicit TScriptFileBase(const QString &Name) : FName(Name) {}
    virtual ~TScriptFileBase() = default;
    const QString &Name() const { return FName; }
    void SetName(const QString &Name) { FName = Name; }
    bool IsOpen() const { return FFile.isOpen(); }
    qint64 Position() const { return FFile.isOpen() ? FFile.pos() : 0; }
    virtual void Close() { FFile.close(); }
    // The file on disk (closed first); false when the system refused.
    bool Erase();
    bool Rename(const QString &NewName);

protected:
    QFile FFile;
    QString FName;
};

class TScriptTextFile : public TScriptFileBase, public TTextReader, public TTextWriter {
public:
    using TScriptFileBase::TScriptFileBase;
    enum class TMode { Closed, Input, Output };

    bool Reset();
    bool Rewrite();
    bool Append();
    void Close() override;
    TMode Mode() const { return FFile.isOpen() ? FMode : TMode::Closed; }
    void Flush();
    bool Eof();

    int Peek() override;
    int Get() override;
    void WriteText(const QString &Text) override;

private:
    bool Open(QIODevice::OpenMode How, TMode Mode);
    TMode FMode = TMode::Closed;
};

class TScriptBinaryFile : public TScriptFileBase {
public:
    using TScriptFileBase::TScriptFileBase;

    bool Reset(qint32 RecSize);
    bool Rewrite(qint32 RecSize);
    qint32 RecSize() const { return FRecSize; }
    bool Eof() const;
    qint64 FilePos() const;   // in records
    qint64 FileSize() const;  // in records
    bool Seek(qint64 Record);
    bool Truncate();
    // Whole records moved; Buffer must hold Count records.
    qint64 BlockRead(void *Buffer, qint64 Count);
    qint64 BlockWrite(const void *Buffer, qint64 Count);

private:
    bool Open(QIODevice::OpenMode How, qint32 RecSize);
    qint32 FRecSize = 128;
};

struct IDCScriptFile : IUnknown {
    static constexpr TGUID IID = MakeGUID("{6E1F3C52-8B7A-4D2E-9F10-3A5C7B9D2E41}");
    using Base = IUnknown;
    virtual TScriptBinaryFile &BinaryFile() = 0;
    virtual TScriptTextFile &TextFile() = 0;
    virtual bool IsText() const = 0;
    virtual void SetText(bool Text) = 0;
};

class TDCScriptFile : public ComObject<IDCScriptFile> {
public:
    explicit TDCScriptFile(const QString &Name) : FText(Name), FBinary(Name) {}
    TScriptBinaryFile &BinaryFile() override { return FBinary; }
    TScriptTextFile &TextFile() override { return FText; }
    bool IsText() const override { return FIsText; }
    void SetText(bool Text) override { FIsText = Text; }
    // The file of the current mode.
    TScriptFileBase &Current() { return FIsText ? static_cast<TScriptFileBase &>(FText) : FBinary; }

private:
    TScriptTextFile FText;
    TScriptBinaryFile FBinary;
    bool FIsText = false;
};

// The file object a script value holds (following references), or null.
ComPtr<IDCScriptFile> ScriptFileOf(const Variant &V);
// A new file object as a script value.
Variant NewScriptFile(const QString &Name);

// Bytes of a text file to text: UTF-8 when they are valid UTF-8, else windows-1251
// (files written by older tools).
QString DecodeTextBytes(const QByteArray &Bytes);

} // namespace vel
