#pragma once
// The class library's stream objects (TStream and its memory, string and file
// streams) as objects that scripts make, hold and pass: each one works on a Qt
// device, which the system's own stream parameters (QIODevice) take.
#include "platform/vcl/Published.h"
#include <QBuffer>
#include <QFile>
#include <memory>

namespace vel {

// Seek origins and file modes as the class library numbers them.
enum : qint32 { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
enum : qint32 {
    fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030, fmShareDenyNone = 0x0040, fmCreate = 0xFFFF,
};

class TStream : public TObject {
    VEL_CLASS(TStream, TObject)

public:
    ~TStream() override;
    QIODevice &Device() const { return *FDevice; }

    // Up to Count bytes from the position (fewer at the end); the count read.
    qint64 Read(QByteArray &Buffer, qint64 Count);
    qint64 Write(const QByteArray &Buffer);
    // All Count bytes or "Stream read error" / "Stream write error".
    QByteArray ReadBuffer(qint64 Count);
    void WriteBuffer(const QByteArray &Buffer);
    // The new position; Origin one of soFromBeginning, soFromCurrent, soFromEnd.
    qint64 Seek(qint64 Offset, qint32 Origin);
    qint64 Position() const { return FDevice->pos(); }
    void SetPosition(qint64 Value) { Seek(Value, soFromBeginning); }
    qint64 Size() const { return FDevice->size(); }
    virtual void SetSize(qint64 Value);
    // Count bytes of Source from its position; Count 0: all of Source from its start.
    qint64 CopyFrom(TStream *Source, qint64 Count);

    // The stream object behind a script's argument: nullptr for none, else a TStream
    // ("... is no stream" otherwise).
    static TStream *Of(TObject *Obj, const QString &Routine);
    static QIODevice *DeviceOf(TObject *Obj, const QString &Routine);
    // The same where a stream must be given ("... needs a stream" for none).
    static QIODevice &RequiredDevice(TObject *Obj, const QString &Routine);

protected:
    TStream() = default;
    void SetDevice(QIODevice *Device) { FDevice = Device; }

private:
    QIODevice *FDevice = nullptr;
};

// The bytes in memory, growing as they are written.
class TMemoryStream : public TStream {
    VEL_CLASS(TMemoryStream, TStream)

public:
    TMemoryStream();
    const QByteArray &Bytes() const { return FBytes; }
    void SetSize(qint64 Value) override;
    void Clear() { SetSize(0); }
    // The whole of Stream (from its start) replaces the bytes; the position goes to 0.
    void LoadFromStream(TStream *Stream);
    // All the bytes into Stream at its position.
    void SaveToStream(TStream *Stream);
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

protected:
    QByteArray FBytes;
    QBuffer FBuffer;
};

// A memory stream of text: the bytes are the text in the system's 8-bit code page.
class TStringStream : public TMemoryStream {
    VEL_CLASS(TStringStream, TMemoryStream)

public:
    explicit TStringStream(const QString &Text = {});
    QString DataString() const;
    // Count bytes from the position as text.
    QString ReadString(qint64 Count);
    void WriteString(const QString &Text);
};

class TFileStream : public TStream {
    VEL_CLASS(TFileStream, TStream)

public:
    // Mode: fmCreate, or fmOpenRead / fmOpenWrite / fmOpenReadWrite with a sharing flag
    // (sharing is left to the file system here). "Cannot create file" / "Cannot open file"
    // with the system's reason.
    TFileStream(const QString &FileName, qint32 Mode);
    QString FileName() const { return FFile.fileName(); }
    void SetSize(qint64 Value) override;

private:
    QFile FFile;
};

} // namespace vel
