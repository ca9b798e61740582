#pragma once
// The filer value encoding: a one-byte value type followed by its payload,
// little-endian. One codec serves the component streams (TReader/TWriter),
// the compiler state and the compiled-script stream.
#include "platform/rtl/SysUtils.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vel {

enum TValueType : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,   // 10-byte 80-bit float
    vaString = 6,     // 1-byte length, windows-1251 bytes
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,    // 4-byte length, bytes
    vaSet = 11,       // identifiers, ended by an empty one
    vaLString = 12,   // 4-byte length, windows-1251 bytes
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,  // 8-byte integer scaled by 10000
    vaDate = 17,      // 8-byte double, days since 1899-12-30
    vaWString = 18,   // 4-byte count of UTF-16 units, the units
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 200,   // 8-byte IEEE double (constants of compiled scripts)
};

// The class library's error for a stream that is not what it should be
// (a wrong signature): EReadError "Invalid stream format".
[[noreturn]] void RaiseInvalidImage();

// True for the bytes that name a value type.
bool IsValueType(quint8 byte);

// The 10-byte extended float, converted without loss to and from long double
// (x87 extended on x86-64).
using ExtendedBytes = std::array<quint8, 10>;
long double ExtendedToLongDouble(const ExtendedBytes &bytes);
ExtendedBytes LongDoubleToExtended(long double value);

// Reads values from a stream. Every read is bounds-checked: a truncated or
// corrupt input raises EReadError naming the stream offset. The stream is left
// positioned right after the last value read.
class TValueReader {
public:
    explicit TValueReader(QIODevice &stream);
    virtual ~TValueReader() = default;
    TValueReader(const TValueReader &) = delete;
    TValueReader &operator=(const TValueReader &) = delete;

    QIODevice &Stream() const { return FStream; }
    // Offset in the stream of the next byte to be read.
    qint64 Position() const { return FPosition; }
    // Bytes left when the stream knows its size; -1 for sequential streams.
    qint64 BytesLeft() const;

    TValueType ReadValue();
    TValueType NextValue();          // peeks
    void CheckValue(TValueType expected);
    bool EndOfList();                // next value is vaNull (does not consume)
    void ReadListBegin();
    void ReadListEnd();

    qint32 ReadInteger();            // vaInt8, vaInt16, vaInt32, sign-extended
    qint64 ReadInt64();              // also vaInt64
    bool ReadBoolean();
    long double ReadFloat();         // vaExtended, vaDouble, vaSingle or an integer
    float ReadSingle();
    double ReadDouble();             // vaDouble, vaExtended, vaSingle or an integer
    qint64 ReadCurrency();           // raw, scaled by 10000
    double ReadDate();
    QString ReadString();            // vaString, vaLString, vaWString, vaUTF8String
    QString ReadWideString();        // vaWString, or any string form
    QByteArray ReadAnsiString();     // vaString or vaLString, bytes as stored
    QString ReadIdent();             // vaIdent and the named constants False/True/nil/Null
    QByteArray ReadBinary();
    QStringList ReadSet();
    void SkipValue();                // skips one value of any type, lists and collections included

    // The payloads, for callers that read the value type themselves.
    QString ReadStr();               // 1-byte length string without value type (names)
    qint64 ReadIntegerPayload(TValueType type);
    long double ReadFloatPayload(TValueType type);
    QString ReadStringPayload(TValueType type);

    // Raw access.
    quint8 ReadByte();
    quint8 PeekByte();
    void Read(void *buffer, qint64 count);
    QByteArray ReadBytes(qint64 count);
    void Skip(qint64 count);

    [[noreturn]] void ReadError() const;
    [[noreturn]] void ReadError(const QString &message) const;
    [[noreturn]] void InvalidValue(TValueType found) const;

private:
    qint32 ReadCount();
    template <typename T> T ReadLE();

    QIODevice &FStream;
    qint64 FPosition;
    int FDepth = 0;   // nesting of lists while skipping
};

// Counts nesting while reading lists, collections or objects: a corrupt stream
// must not recurse without end. Raises EReadError beyond the limit.
class TNestingGuard {
public:
    static constexpr int MaxNesting = 200;
    TNestingGuard(int &depth, const TValueReader &reader);
    TNestingGuard(const TNestingGuard &) = delete;
    ~TNestingGuard() { --FDepth; }

private:
    int &FDepth;
};

// Writes values to a stream; a failed write raises EWriteError.
class TValueWriter {
public:
    explicit TValueWriter(QIODevice &stream);
    virtual ~TValueWriter() = default;
    TValueWriter(const TValueWriter &) = delete;
    TValueWriter &operator=(const TValueWriter &) = delete;

    QIODevice &Stream() const { return FStream; }
    qint64 Position() const { return FPosition; }

    void WriteValue(TValueType value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }

    // The smallest of vaInt8, vaInt16, vaInt32; vaInt64 beyond 32 bits.
    void WriteInteger(qint64 value);
    void WriteBoolean(bool value);
    void WriteFloat(long double value);      // vaExtended
    void WriteSingle(float value);
    void WriteDouble(double value);          // vaDouble
    void WriteCurrency(qint64 scaled);       // scaled by 10000
    void WriteDate(double value);
    // vaString / vaLString in windows-1251; text that has no windows-1251 form
    // is written as vaWString so that nothing is lost.
    void WriteString(const QString &value);
    // vaString / vaLString with the bytes as given.
    void WriteAnsiString(const QByteArray &bytes);
    void WriteWideString(const QString &value);
    void WriteUTF8String(const QString &value);
    // vaIdent, or vaFalse / vaTrue / vaNil / vaNull for those identifiers.
    void WriteIdent(const QString &ident);
    void WriteBinary(const QByteArray &bytes);
    void WriteSet(const QStringList &elements);

    // Payloads without value type.
    void WriteStr(const QString &value);     // 1-byte length, windows-1251 (names)

    void WriteByte(quint8 byte);
    void Write(const void *buffer, qint64 count);

private:
    template <typename T> void WriteLE(T value);

    QIODevice &FStream;
    qint64 FPosition;
};

} // namespace vel
