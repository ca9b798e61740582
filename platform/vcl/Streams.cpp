// TStream and its memory, string and file streams as objects scripts make, on Qt devices.
#include "platform/vcl/Streams.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

namespace {

// Gives scripts byte streams over Qt devices: the base class reads, writes, seeks and copies
// through one device pointer, which the memory and file streams supply. Their constructors open
// the device and hand it over with SetDevice; that has to come before any other call, as the
// pointer starts out null. ReadBuffer and WriteBuffer turn a short transfer into an exception, and
// copying, loading and saving are built on them.
const QString SReadError = QStringLiteral("Stream read error");
const QString SWriteError = QStringLiteral("Stream write error");

void CheckCount(qint64 Count)
{
    if (Count < 0)
        throw EStreamError(QStringLiteral("A stream count cannot be negative (%1)").arg(Count));
}

} // namespace

VEL_PUBLISHED(TStream) {}
VEL_PUBLISHED(TMemoryStream) {}
VEL_PUBLISHED(TStringStream) {}
VEL_PUBLISHED(TFileStream) {}

TStream::~TStream() = default;

qint64 TStream::Read(QByteArray &Buffer, qint64 Count)
{
    CheckCount(Count);
    Buffer = FDevice->read(Count);
    return Buffer.size();
}

qint64 TStream::Write(const QByteArray &Buffer)
{
    // Qt reports a device error as -1. It becomes 0 here, so WriteBuffer sees a short count for a
    // non-empty buffer and raises.
    const qint64 n = FDevice->write(Buffer);
    return n < 0 ? 0 : n;
}

QByteArray TStream::ReadBuffer(qint64 Count)
{
    QByteArray bytes;
    // A short read raises, but the bytes it did get are used up: the position is not put back.
    if (Read(bytes, Count) != Count)
        throw EReadError(SReadError);
    return bytes;
}

void TStream::WriteBuffer(const QByteArray &Buffer)
{
    if (Write(Buffer) != Buffer.size())
        throw EWriteError(SWriteError);
}

qint64 TStream::Seek(qint64 Offset, qint32 Origin)
{
    qint64 base = 0;
    switch (Origin) {
    case soFromBeginning: break;
    case soFromCurrent: base = FDevice->pos(); break;
    case soFromEnd: base = FDevice->size(); break;
    default: throw EStreamError(QStringLiteral("Unknown seek origin %1").arg(Origin));
    }
    // In a stream of 100 bytes, Offset -10 with soFromEnd gives 90. A negative target is refused
    // before the device is asked.
    const qint64 target = base + Offset;
    if (target < 0 || !FDevice->seek(target))
        throw EStreamError(QStringLiteral("Cannot seek to %1").arg(target));
    return FDevice->pos();
}

void TStream::SetSize(qint64)
{
    throw EStreamError(QStringLiteral("%1 cannot change its size").arg(ClassName()));
}

qint64 TStream::CopyFrom(TStream *Source, qint64 Count)
{
    if (!Source)
        throw EStreamError(QStringLiteral("CopyFrom needs a source stream"));
    CheckCount(Count);
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    constexpr qint64 block = 0xF000;
    qint64 left = Count;
    while (left > 0) {
        // 100000 bytes go as a block of 61440 and one of 38560. ReadBuffer returns exactly what
        // was asked for or raises, so left reaches 0; blocks written before a failure stay
        // written.
        const QByteArray bytes = Source->ReadBuffer(std::min(left, block));
        WriteBuffer(bytes);
        left -= bytes.size();
    }
    return Count;
}

TStream *TStream::Of(TObject *Obj, const QString &Routine)
{
    if (!Obj)
        return nullptr;
    if (auto *s = dynamic_cast<TStream *>(Obj))
        return s;
    throw EInvalidCast(QStringLiteral("%1: %2 is no stream").arg(Routine, Obj->ClassName()));
}

QIODevice *TStream::DeviceOf(TObject *Obj, const QString &Routine)
{
    TStream *s = Of(Obj, Routine);
    return s ? &s->Device() : nullptr;
}

QIODevice &TStream::RequiredDevice(TObject *Obj, const QString &Routine)
{
    if (QIODevice *d = DeviceOf(Obj, Routine))
        return *d;
    throw EStreamError(QStringLiteral("%1 needs a stream").arg(Routine));
}

// ---- memory ----

TMemoryStream::TMemoryStream()
{
    FBuffer.setBuffer(&FBytes);
    FBuffer.open(QIODevice::ReadWrite);
    SetDevice(&FBuffer);
}

void TMemoryStream::SetSize(qint64 Value)
{
    CheckCount(Value);
    // The position is capped at the new size: at 10 in a stream cut to 4 it becomes 4. Bytes added
    // by growing are zero.
    const qint64 pos = std::min(FBuffer.pos(), Value);
    FBytes.resize(Value, '\0');
    FBuffer.seek(pos);
}

void TMemoryStream::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        throw EStreamError(QStringLiteral("LoadFromStream needs a stream"));
    Stream->SetPosition(0);
    // The source is read in full before FBytes is touched, so a failed read leaves the old
    // contents in place.
    const QByteArray bytes = Stream->ReadBuffer(Stream->Size());
    FBytes = bytes;
    FBuffer.seek(0);
}

void TMemoryStream::SaveToStream(TStream *Stream)
{
    if (!Stream)
        throw EStreamError(QStringLiteral("SaveToStream needs a stream"));
    Stream->WriteBuffer(FBytes);
}

void TMemoryStream::LoadFromFile(const QString &FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const QString &FileName)
{
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
}

// ---- text ----

TStringStream::TStringStream(const QString &Text)
{
    // The base constructor has already opened the buffer over FBytes, so the position stays at 0
    // and the text can be read at once.
    FBytes = StringToAnsi(Text);
}

QString TStringStream::DataString() const { return AnsiToString(FBytes); }

QString TStringStream::ReadString(qint64 Count)
{
    QByteArray bytes;
    Read(bytes, Count);
    return AnsiToString(bytes);
}

void TStringStream::WriteString(const QString &Text) { WriteBuffer(StringToAnsi(Text)); }

// ---- files ----

TFileStream::TFileStream(const QString &FileName, qint32 Mode) : FFile(FileName)
{
    // fmCreate has to be tested before the switch: 0xFFFF & 3 is 3, which the switch rejects as
    // unknown.
    if (Mode == fmCreate) {
        if (!FFile.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, FFile.errorString()));
    } else {
        QIODevice::OpenMode mode;
        // The low two bits hold the access mode: fmOpenRead | fmShareDenyWrite is 0x0020, and the
        // mask leaves 0, fmOpenRead.
        switch (Mode & 3) {
        case fmOpenRead: mode = QIODevice::ReadOnly; break;
        // Write access alone would empty the file; the class library keeps its bytes.
        case fmOpenWrite: mode = QIODevice::ReadWrite; break;
        case fmOpenReadWrite: mode = QIODevice::ReadWrite; break;
        default: throw EFOpenError(QStringLiteral("Cannot open file \"%1\". Unknown mode %2").arg(FileName).arg(Mode));
        }
        // Qt's ReadWrite would create a missing file. ExistingOnly prevents that even if the file
        // disappears after the exists check.
        if (!FFile.exists() || !FFile.open(mode | QIODevice::ExistingOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(FileName, FFile.exists() ? FFile.errorString() : QStringLiteral("The file does not exist")));
    }
    SetDevice(&FFile);
}

void TFileStream::SetSize(qint64 Value)
{
    CheckCount(Value);
    if (!FFile.resize(Value))
        throw EStreamError(QStringLiteral("Cannot change the size of \"%1\". %2").arg(FFile.fileName(), FFile.errorString()));
    if (FFile.pos() > Value)
        FFile.seek(Value);
}

} // namespace vel
