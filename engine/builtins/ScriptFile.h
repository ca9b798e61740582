#pragma once
// The file object AssignFile stores in a script variable: a text file and an
// untyped (record) file over one name, and the mode flag that says which of the
// two the file routines use. Reference counted; the last reference going away
// closes (and so flushes) what is still open.
//
// Failures are reported as EInOutError with the run-time library's codes
// (2 file not found, 3 path not found, 5 access denied, 100 read past the end,
// 101 write failed, 103 not open, 104 not open for input, 105 not open for output).
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/variant/Variant.h"
#include <QFile>
#include <QString>

namespace vel {

inline constexpr int ioFileNotFound = 2;
inline constexpr int ioPathNotFound = 3;
inline constexpr int ioAccessDenied = 5;
inline constexpr int ioInvalidRecordSize = 87;
inline constexpr int ioReadPastEnd = 100;
inline constexpr int ioWriteFailed = 101;
inline constexpr int ioNotOpen = 103;
inline constexpr int ioNotOpenForInput = 104;
inline constexpr int ioNotOpenForOutput = 105;

// Raises the EInOutError of Code about the file Name.
[[noreturn]] void RaiseInOutError(int Code, const QString &Name);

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
    void SkipBlanks(bool LineEnds);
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
    virtual void Close();
    // The file on disk (closed first).
    void Erase();
    void Rename(const QString &NewName);

protected:
    void CheckOpen() const;
    // Opens FName; raises with the reason when the system refuses.
    void OpenFile(QIODevice::OpenMode How, bool MustExist);

    QFile FFile;
    QString FName;
};

class TScriptTextFile : public TScriptFileBase, public TTextReader, public TTextWriter {
public:
    using TScriptFileBase::TScriptFileBase;
    enum class TMode { Closed, Input, Output };

    void Reset();
    void Rewrite();
    void Append();
    void Close() override;
    TMode Mode() const { return FFile.isOpen() ? FMode : TMode::Closed; }
    void Flush();
    bool Eof();
    qint64 Position() const;
    // Raise unless the file is open for reading (or writing).
    void CheckInput() const;
    void CheckOutput() const;

    int Peek() override;
    int Get() override;
    void WriteText(const QString &Text) override;

private:
    TMode FMode = TMode::Closed;
};

class TScriptBinaryFile : public TScriptFileBase {
public:
    using TScriptFileBase::TScriptFileBase;

    void Reset(qint32 RecSize);
    void Rewrite(qint32 RecSize);
    qint32 RecSize() const { return FRecSize; }
    bool Eof() const;
    qint64 FilePos() const;   // in records
    qint64 FileSize() const;  // in records
    void Seek(qint64 Record);
    void Truncate();
    // Whole records moved; Buffer must hold Count records.
    qint64 BlockRead(void *Buffer, qint64 Count);
    qint64 BlockWrite(const void *Buffer, qint64 Count);

private:
    void SetRecSize(qint32 RecSize);
    qint32 FRecSize = 128;
};

struct IDCScriptFile : IUnknown {
    static constexpr TGUID IID = MakeGUID("{6E1F3C52-8B7A-4D2E-9F10-3A5C7B9D2E41}");
    using Base = IUnknown;
    virtual TScriptBinaryFile &BinaryFile() = 0;
    virtual TScriptTextFile &TextFile() = 0;
    virtual bool IsText() const = 0;
    virtual void SetText(bool Text) = 0;
    // The file of the current mode.
    TScriptFileBase &Current() { return IsText() ? static_cast<TScriptFileBase &>(TextFile()) : BinaryFile(); }
};

class TDCScriptFile : public ComObject<IDCScriptFile> {
public:
    explicit TDCScriptFile(const QString &Name) : FText(Name), FBinary(Name) {}
    TScriptBinaryFile &BinaryFile() override { return FBinary; }
    TScriptTextFile &TextFile() override { return FText; }
    bool IsText() const override { return FIsText; }
    void SetText(bool Text) override { FIsText = Text; }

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
