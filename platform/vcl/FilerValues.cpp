// TValueReader and TValueWriter: the filer value encoding (type byte and payload) with its nesting
// bound.
#include "platform/vcl/FilerValues.h"
#include "platform/rtl/CodePage.h"
#include <QStringDecoder>
#include <bit>
#include <cmath>

namespace vel {

void RaiseInvalidImage()
{
    throw EReadError(QStringLiteral("Invalid stream format"));
}

bool IsValueType(quint8 byte)
{
    // Relies on the type codes running without gaps up to vaUTF8String; vaDouble is accepted by
    // name. A new code needs a place here, or ReadValue and NextValue reject it.
    return byte <= vaUTF8String || byte == vaDouble;
}

// Bytes 0 to 7 hold the mantissa, low byte first and with its leading 1 stored; bytes 8 and 9 hold
// a 15-bit exponent and the sign. For 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^63
// * 2^(16383 - 16383 - 63) = 1.
long double ExtendedToLongDouble(const ExtendedBytes &b)
{
    quint64 mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | b[i];
    const int exponent = ((b[9] & 0x7F) << 8) | b[8];
    const bool negative = (b[9] & 0x80) != 0;
    long double value;
    if (exponent == 0x7FFF) {
        // The shift drops the stored leading bit, so only the fraction decides between infinity
        // and NaN.
        value = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
    } else if (exponent == 0) {
        // Exponent 0 marks zero and denormals, which share the scale of exponent 1; using 0 -
        // 16383 would halve them.
        value = std::ldexp(static_cast<long double>(mantissa), -16382 - 63);
    } else {
        value = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -value : value;
}

ExtendedBytes LongDoubleToExtended(long double value)
{
    ExtendedBytes b{};
    quint64 mantissa = 0;
    int exponent = 0;
    // signbit also catches negative zero, which a comparison with 0 would miss.
    const bool negative = std::signbit(value);
    const long double magnitude = std::fabs(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (magnitude != 0) {
        // Zero skips this branch and keeps the exponent and mantissa at 0. For 1.0, frexp gives m
        // = 0.5 and e = 1, so biased is 16383 and the mantissa 0.5 * 2^64 = 2^63, the form
        // ExtendedToLongDouble expects.
        int e = 0;
        const long double m = std::frexp(magnitude, &e); // magnitude = m * 2^e, m in [0.5, 1)
        const int biased = e - 1 + 16383;
        // Magnitudes beyond the format's range become infinity.
        if (biased >= 0x7FFF) {
            exponent = 0x7FFF;
            mantissa = 0x8000000000000000ull;
        } else if (biased <= 0) {
            exponent = 0;
            // The inverse of the reader's denormal scale: multiplying by 2^(16382 + 63) leaves the
            // leading bit clear, and bits below the last place are cut off.
            mantissa = static_cast<quint64>(std::ldexp(magnitude, 16382 + 63));
        } else {
            exponent = biased;
            mantissa = static_cast<quint64>(std::ldexp(m, 64));
        }
    }
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<quint8>(mantissa >> (8 * i));
    b[8] = static_cast<quint8>(exponent & 0xFF);
    b[9] = static_cast<quint8>(((exponent >> 8) & 0x7F) | (negative ? 0x80 : 0));
    return b;
}

// ---------------------------------------------------------------- reader

TValueReader::TValueReader(QIODevice &stream)
    : FStream(stream), FPosition(stream.isSequential() ? 0 : stream.pos())
{
}

qint64 TValueReader::BytesLeft() const
{
    // -1 means the size is unknown. Callers test for left >= 0 before comparing, so a sequential
    // stream finds its end only by reading.
    if (FStream.isSequential())
        return -1;
    return qMax<qint64>(0, FStream.size() - FPosition);
}

void TValueReader::ReadError() const
{
    throw EReadError(QStringLiteral("Stream read error at position %1").arg(FPosition));
}

void TValueReader::ReadError(const QString &message) const
{
    throw EReadError(QStringLiteral("%1 at position %2").arg(message).arg(FPosition));
}

void TValueReader::InvalidValue(TValueType found) const
{
    // The type byte has already been consumed, so the position reported is one back, on that byte.
    // Call this before reading any payload.
    throw EReadError(QStringLiteral("Invalid property value at position %1 (value type %2)")
                         .arg(FPosition - 1)
                         .arg(int(found)));
}

void TValueReader::Read(void *buffer, qint64 count)
{
    if (count < 0)
        ReadError();
    if (count == 0)
        return;
    // Where the size is known, a read past the end fails before a byte is taken, leaving the
    // position unchanged.
    const qint64 left = BytesLeft();
    if (left >= 0 && count > left)
        ReadError();
    qint64 done = 0;
    char *out = static_cast<char *>(buffer);
    while (done < count) {
        const qint64 n = FStream.read(out + done, count - done);
        if (n <= 0) {
            // A sequential device may have nothing yet: wait without a time limit and try again. A
            // failed wait or a negative result ends the read.
            if (n == 0 && FStream.isSequential() && FStream.waitForReadyRead(-1))
                continue;
            // Counts the bytes that did arrive, so the error names the place where the data ran
            // out.
            FPosition += done;
            ReadError();
        }
        done += n;
    }
    FPosition += count;
}

QByteArray TValueReader::ReadBytes(qint64 count)
{
    if (count < 0)
        ReadError();
    // Checked before the buffer is allocated, so a length prefix of 1 GB in a 100-byte stream
    // raises an error instead of reserving the memory.
    const qint64 left = BytesLeft();
    if (left >= 0 && count > left)
        ReadError();
    QByteArray bytes;
    if (left >= 0) {
        bytes.resize(count);
        Read(bytes.data(), count);
        return bytes;
    }
    // A sequential stream does not know its size: grow as the bytes arrive.
    constexpr qint64 Chunk = 65536;
    // Memory follows the data received, not the declared count: a count of 150000 is read as
    // 65536, 65536 and 18928 bytes.
    while (bytes.size() < count) {
        const qint64 n = qMin(Chunk, count - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + n);
        Read(bytes.data() + at, n);
    }
    return bytes;
}

void TValueReader::Skip(qint64 count)
{
    const qint64 left = BytesLeft();
    if (count < 0 || (left >= 0 && count > left))
        ReadError();
    if (left >= 0) {
        // Seeking from FPosition keeps the device and the reader's own count in step; it requires
        // that nothing else has moved the device.
        if (!FStream.seek(FPosition + count))
            ReadError();
        FPosition += count;
        return;
    }
    // Without seeking, skipping means reading the bytes and dropping them.
    ReadBytes(count);
}

// Builds the value from its highest byte down, so the result doesn't depend on the host's byte
// order: 34 12 gives 0x1234. The work is done unsigned and converted last, which turns FE FF into
// -2 for qint16.
template <typename T> T TValueReader::ReadLE()
{
    unsigned char raw[sizeof(T)];
    Read(raw, sizeof(T));
    std::make_unsigned_t<T> u = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i)
        u = static_cast<std::make_unsigned_t<T>>((u << 8) | raw[i]);
    return static_cast<T>(u);
}

quint8 TValueReader::ReadByte()
{
    quint8 b;
    Read(&b, 1);
    return b;
}

qint32 TValueReader::ReadCount()
{
    // Lengths are signed 32-bit in the stream. Rejecting negative ones here lets callers use the
    // result as a size without another test.
    const qint32 n = ReadLE<qint32>();
    if (n < 0)
        ReadError(QStringLiteral("Negative length"));
    return n;
}

TValueType TValueReader::ReadValue()
{
    const quint8 b = ReadByte();
    if (!IsValueType(b))
        throw EReadError(QStringLiteral("Invalid stream format at position %1").arg(FPosition - 1));
    return static_cast<TValueType>(b);
}

quint8 TValueReader::PeekByte()
{
    // Peeking leaves both the device and FPosition alone, so the same byte is read again by the
    // next call.
    char b;
    if (FStream.peek(&b, 1) != 1)
        ReadError();
    return quint8(b);
}

TValueType TValueReader::NextValue()
{
    const quint8 b = PeekByte();
    if (!IsValueType(b))
        ReadError(QStringLiteral("Invalid stream format"));
    return static_cast<TValueType>(b);
}

void TValueReader::CheckValue(TValueType expected)
{
    const TValueType v = ReadValue();
    if (v != expected)
        InvalidValue(v);
}

// Doesn't consume the terminator; ReadListEnd must follow. Since the test is on vaNull, a Null
// value cannot stand as an element of a list.
bool TValueReader::EndOfList()
{
    return PeekByte() == vaNull; // raw: an object prefix ($F0..$FF) may follow
}

void TValueReader::ReadListBegin()
{
    CheckValue(vaList);
}

void TValueReader::ReadListEnd()
{
    CheckValue(vaNull);
}

qint64 TValueReader::ReadIntegerPayload(TValueType type)
{
    // Expects the type byte to be read already. The signed types extend the sign, so the byte FF
    // under vaInt8 gives -1.
    switch (type) {
    case vaInt8: return ReadLE<qint8>();
    case vaInt16: return ReadLE<qint16>();
    case vaInt32: return ReadLE<qint32>();
    case vaInt64: return ReadLE<qint64>();
    default: InvalidValue(type);
    }
}

qint32 TValueReader::ReadInteger()
{
    const TValueType v = ReadValue();
    // Refused by type even if the number would fit; WriteInteger uses vaInt64 only for values
    // outside 32 bits, so its smaller numbers still read back here.
    if (v == vaInt64)
        InvalidValue(v);
    return static_cast<qint32>(ReadIntegerPayload(v));
}

qint64 TValueReader::ReadInt64()
{
    return ReadIntegerPayload(ReadValue());
}

bool TValueReader::ReadBoolean()
{
    const TValueType v = ReadValue();
    // The type byte is itself the value; no payload follows.
    if (v != vaTrue && v != vaFalse)
        InvalidValue(v);
    return v == vaTrue;
}

long double TValueReader::ReadFloatPayload(TValueType type)
{
    switch (type) {
    case vaExtended: {
        ExtendedBytes b;
        Read(b.data(), qint64(b.size()));
        return ExtendedToLongDouble(b);
    }
    case vaDouble: {
        // Reading through an integer fixes the byte order before the bits are taken as a
        // floating-point number.
        return std::bit_cast<double>(ReadLE<quint64>());
    }
    case vaSingle: {
        return std::bit_cast<float>(ReadLE<quint32>());
    }
    // Whole numbers may be stored as integers, so a float property accepts them: vaInt8 with byte
    // 05 reads as 5.0. Currency and date values are refused and have readers of their own.
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        return static_cast<long double>(ReadIntegerPayload(type));
    default: InvalidValue(type);
    }
}

long double TValueReader::ReadFloat()
{
    return ReadFloatPayload(ReadValue());
}

float TValueReader::ReadSingle()
{
    return static_cast<float>(ReadFloat());
}

double TValueReader::ReadDouble()
{
    return static_cast<double>(ReadFloat());
}

// Returns the stored integer unchanged; any scaling is left to the caller.
qint64 TValueReader::ReadCurrency()
{
    const TValueType v = ReadValue();
    if (v != vaCurrency)
        InvalidValue(v);
    return ReadLE<qint64>();
}

double TValueReader::ReadDate()
{
    const TValueType v = ReadValue();
    if (v != vaDate)
        InvalidValue(v);
    return std::bit_cast<double>(ReadLE<quint64>());
}

QString TValueReader::ReadStr()
{
    // Names and short strings are the bulk of a component stream: no byte array on the way.
    char bytes[255];
    // A one-byte length is at most 255, so it cannot overrun the buffer. There is no type byte
    // here: the caller has read it, or the format has none at this place.
    const quint8 n = ReadByte();
    Read(bytes, n);
    return DecodeCodePage(bytes, n, AnsiCodePage);
}

QString TValueReader::ReadStringPayload(TValueType type)
{
    switch (type) {
    case vaString: return ReadStr();
    case vaLString: return AnsiToString(ReadBytes(ReadCount()));
    case vaWString: {
        const qint32 units = ReadCount();
        // Widened before doubling, because a unit count above 2^30 - 1 would overflow 32 bits.
        const QByteArray raw = ReadBytes(qint64(units) * 2);
        QString s(units, Qt::Uninitialized);
        // The low byte comes first: 41 00 is "A". The quint8 casts stop a byte such as E9 from
        // being sign-extended where char is signed.
        for (qint32 i = 0; i < units; ++i)
            s[i] = QChar(char16_t(quint8(raw[2 * i]) | (quint8(raw[2 * i + 1]) << 8)));
        return s;
    }
    case vaUTF8String: {
        // Kept because FPosition is past the text by the time decoding fails. It points at the
        // length, just after the type byte.
        const qint64 start = FPosition;
        const QByteArray raw = ReadBytes(ReadCount());
        // Stateless decoding treats a character cut off at the end as an error instead of waiting
        // for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = decoder.decode(raw);
        if (decoder.hasError())
            throw EReadError(QStringLiteral("Invalid UTF-8 string at position %1").arg(start));
        return s;
    }
    default: InvalidValue(type);
    }
}

QString TValueReader::ReadString()
{
    return ReadStringPayload(ReadValue());
}

QString TValueReader::ReadWideString()
{
    // Takes the same encodings as ReadString, since WriteString chooses between ANSI and wide by
    // content.
    return ReadStringPayload(ReadValue());
}

QByteArray TValueReader::ReadAnsiString()
{
    // Gives the bytes undecoded, so wide and UTF-8 strings are refused rather than converted.
    const TValueType v = ReadValue();
    if (v == vaString)
        return ReadBytes(ReadByte());
    if (v == vaLString)
        return ReadBytes(ReadCount());
    InvalidValue(v);
}

QString TValueReader::ReadIdent()
{
    const TValueType v = ReadValue();
    // The reserved words are stored as bare type bytes, so their original case is lost: "TRUE"
    // passed to WriteIdent comes back as "True".
    switch (v) {
    case vaIdent: return ReadStr();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    case vaNull: return QStringLiteral("Null");
    default: InvalidValue(v);
    }
}

QByteArray TValueReader::ReadBinary()
{
    CheckValue(vaBinary);
    return ReadBytes(ReadCount());
}

QStringList TValueReader::ReadSet()
{
    CheckValue(vaSet);
    QStringList elements;
    for (;;) {
        // Elements are plain names without type bytes, and an empty name closes the set.
        QString e = ReadStr();
        if (e.isEmpty())
            break;
        elements.append(std::move(e));
    }
    return elements;
}

TNestingGuard::TNestingGuard(int &depth, const TValueReader &reader) : FDepth(depth)
{
    // Tested before counting: a constructor that throws runs no destructor, so the depth must
    // still be unchanged at that point.
    if (FDepth >= MaxNesting)
        reader.ReadError(QStringLiteral("Values nested too deeply"));
    ++FDepth;
}

void TValueReader::SkipValue()
{
    // SkipValue calls itself for lists and collections; the guard bounds that recursion so deep
    // nesting ends in EReadError instead of exhausting the stack.
    TNestingGuard guard(FDepth, *this);
    const TValueType v = ReadValue();
    switch (v) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    case vaInt8: Skip(1); return;
    case vaInt16: Skip(2); return;
    case vaInt32:
    case vaSingle: Skip(4); return;
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble: Skip(8); return;
    case vaExtended: Skip(10); return;
    case vaString:
    case vaIdent: Skip(ReadByte()); return;
    case vaBinary:
    case vaLString:
    case vaUTF8String: Skip(ReadCount()); return;
    // The count is in UTF-16 units of two bytes, multiplied in 64 bits.
    case vaWString: Skip(qint64(ReadCount()) * 2); return;
    case vaSet:
        // The zero length that ends the set also ends the loop, already consumed.
        while (quint8 n = ReadByte())
            Skip(n);
        return;
    case vaCollection:
        // An item is an optional integer followed by a list of properties, a bare name and a value
        // for each. The integer is recognised by peeking, so an item without one goes straight to
        // its list; vaInt64 is not accepted there and fails in ReadListBegin.
        while (!EndOfList()) {
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32)
                SkipValue();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
    // Reached by a valid type code that has no case above. Its payload size is unknown, so reading
    // cannot go on.
    InvalidValue(v);
}

// ---------------------------------------------------------------- writer

TValueWriter::TValueWriter(QIODevice &stream)
    : FStream(stream), FPosition(stream.isSequential() ? 0 : stream.pos())
{
}

void TValueWriter::Write(const void *buffer, qint64 count)
{
    if (count <= 0)
        return;
    // A partial write counts as failure, and FPosition stays at the start of the block that
    // failed.
    if (FStream.write(static_cast<const char *>(buffer), count) != count)
        throw EWriteError(QStringLiteral("Stream write error at position %1").arg(FPosition));
    FPosition += count;
}

template <typename T> void TValueWriter::WriteLE(T value)
{
    unsigned char raw[sizeof(T)];
    // Unsigned, so the shifts bring in zeros; -2 as qint16 becomes FFFE and is written FE FF, the
    // order ReadLE expects.
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        raw[i] = static_cast<unsigned char>(u & 0xFF);
        u = static_cast<std::make_unsigned_t<T>>(u >> 8);
    }
    Write(raw, sizeof(T));
}

void TValueWriter::WriteByte(quint8 byte)
{
    Write(&byte, 1);
}

void TValueWriter::WriteValue(TValueType value)
{
    WriteByte(value);
}

void TValueWriter::WriteInteger(qint64 value)
{
    // Picks the narrowest signed type that holds the value: 127 takes one byte, 200 goes to
    // vaInt16 as C8 00. ReadInteger depends on this choice.
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        WriteLE<qint8>(static_cast<qint8>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        WriteLE<qint16>(static_cast<qint16>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(vaInt32);
        WriteLE<qint32>(static_cast<qint32>(value));
    } else {
        WriteValue(vaInt64);
        WriteLE<qint64>(value);
    }
}

void TValueWriter::WriteBoolean(bool value)
{
    WriteValue(value ? vaTrue : vaFalse);
}

void TValueWriter::WriteFloat(long double value)
{
    // Uses the ten-byte form whatever the value; WriteSingle and WriteDouble are the shorter ones,
    // and ReadFloat takes all three.
    WriteValue(vaExtended);
    const ExtendedBytes b = LongDoubleToExtended(value);
    Write(b.data(), qint64(b.size()));
}

void TValueWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    WriteLE<quint32>(std::bit_cast<quint32>(value));
}

void TValueWriter::WriteDouble(double value)
{
    WriteValue(vaDouble);
    WriteLE<quint64>(std::bit_cast<quint64>(value));
}

void TValueWriter::WriteCurrency(qint64 scaled)
{
    WriteValue(vaCurrency);
    WriteLE<qint64>(scaled);
}

void TValueWriter::WriteDate(double value)
{
    WriteValue(vaDate);
    WriteLE<quint64>(std::bit_cast<quint64>(value));
}

void TValueWriter::WriteAnsiString(const QByteArray &bytes)
{
    // A length of 255 still fits the one-byte prefix; 256 bytes need vaLString and a four-byte
    // length, 00 01 00 00.
    if (bytes.size() <= 255) {
        WriteValue(vaString);
        WriteByte(static_cast<quint8>(bytes.size()));
    } else {
        if (bytes.size() > INT32_MAX)
            throw EWriteError(QStringLiteral("String too long for the stream"));
        WriteValue(vaLString);
        WriteLE<qint32>(static_cast<qint32>(bytes.size()));
    }
    Write(bytes.constData(), bytes.size());
}

void TValueWriter::WriteString(const QString &value)
{
    // Text the ANSI code page cannot hold goes out as UTF-16, so no character is lost. ReadString
    // tells the two apart by the type byte.
    if (CanEncode(value, AnsiCodePage))
        WriteAnsiString(StringToAnsi(value));
    else
        WriteWideString(value);
}

void TValueWriter::WriteWideString(const QString &value)
{
    // The stored length counts units, but the limit is halved so that the byte size also stays
    // within 32 bits.
    if (value.size() > INT32_MAX / 2)
        throw EWriteError(QStringLiteral("String too long for the stream"));
    WriteValue(vaWString);
    WriteLE<qint32>(static_cast<qint32>(value.size()));
    QByteArray raw(value.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value[i].unicode();
        raw[2 * i] = char(u & 0xFF);
        raw[2 * i + 1] = char(u >> 8);
    }
    Write(raw.constData(), raw.size());
}

void TValueWriter::WriteUTF8String(const QString &value)
{
    // The length written is that of the encoded bytes, which can exceed the number of characters,
    // so encoding comes first.
    const QByteArray raw = value.toUtf8();
    if (raw.size() > INT32_MAX)
        throw EWriteError(QStringLiteral("String too long for the stream"));
    WriteValue(vaUTF8String);
    WriteLE<qint32>(static_cast<qint32>(raw.size()));
    Write(raw.constData(), raw.size());
}

void TValueWriter::WriteStr(const QString &value)
{
    const QByteArray bytes = StringToAnsi(value);
    // The limit applies to the encoded bytes. Nothing has been written yet by this method, though
    // WriteIdent has already put out its type byte.
    if (bytes.size() > 255)
        throw EWriteError(QStringLiteral("Name \"%1\" is longer than 255 characters").arg(value.left(40)));
    WriteByte(static_cast<quint8>(bytes.size()));
    Write(bytes.constData(), bytes.size());
}

void TValueWriter::WriteIdent(const QString &ident)
{
    // These words have type codes of their own and match in any case. A component or constant with
    // such a name would therefore be stored as the reserved value.
    if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        WriteValue(vaFalse);
    else if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        WriteValue(vaTrue);
    else if (ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNull);
    else if (ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNil);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TValueWriter::WriteBinary(const QByteArray &bytes)
{
    // Checked before the type byte goes out, so an oversized value leaves the stream untouched.
    if (bytes.size() > INT32_MAX)
        throw EWriteError(QStringLiteral("Binary value too long for the stream"));
    WriteValue(vaBinary);
    WriteLE<qint32>(static_cast<qint32>(bytes.size()));
    Write(bytes.constData(), bytes.size());
}

void TValueWriter::WriteSet(const QStringList &elements)
{
    WriteValue(vaSet);
    // Elements must not be empty, because ReadSet would take an empty one as the end and read the
    // rest as other data.
    for (const QString &e : elements)
        WriteStr(e);
    // Writes a single zero length byte as the terminator; an empty set is just vaSet and this
    // byte.
    WriteStr(QString());
}

} // namespace vel
