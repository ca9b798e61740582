// The value streams of the project file encoded and decoded (a variant type code and its payload).
#include "project/storage/ItemValueStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/variant/Currency.h"
#include <QtEndian>
#include <cstring>
#include <limits>

namespace vel {

namespace {

// Structured storage requires streams to be opened with exclusive sharing, so opening and creating
// use the same mode.
constexpr uint32_t ExclusiveRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Writes the value in little-endian order on any machine. The type T fixes the number of bytes, so
// callers cast to the width the format needs: int32_t 5 becomes 05 00 00 00.
template <class T>
void Append(QByteArray &out, T value)
{
    char buf[sizeof(T)];
    qToLittleEndian(value, buf);
    out.append(buf, sizeof(T));
}

// Goes through the bit pattern so that the byte order is handled as for integers and the value
// survives exactly.
void AppendDouble(QByteArray &out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Append(out, bits);
}

// The caller must have checked that eight bytes are available at p.
double ReadDouble(const char *p)
{
    const uint64_t bits = qFromLittleEndian<uint64_t>(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// varInteger and varDouble must stay out of this list: EncodeValueStream converts these types to
// one of those two and calls itself again, which would otherwise not end.
bool IsWideInteger(TVarType t)
{
    return t == varShortInt || t == varByte || t == varWord || t == varLongWord || t == varInt64 || t == varUInt64;
}

// Refuses text the code page cannot hold instead of storing substitutes. For "ab中" the bad index
// is 2; the message says U+4e2d at position 3, counting from 1, while the exception carries the
// index from 0.
QByteArray EncodeText(const QString &text, const QString &name)
{
    const qsizetype bad = FirstUnmappable(text, AnsiCodePage);
    if (bad < 0)
        return EncodeCodePage(text, AnsiCodePage);
    // A surrogate pair is joined so that the message shows the whole character; the bounds check
    // covers a high surrogate at the very end of the text.
    const char32_t ch = text[bad].isHighSurrogate() && bad + 1 < text.size()
                            ? QChar::surrogateToUcs4(text[bad], text[bad + 1])
                            : char32_t(text[bad].unicode());
    const QString shown = QString::fromUcs4(&ch, 1);
    throw ECodePageError(QStringLiteral("The value \"%1\" has the character '%2' (U+%3) at position %4, which "
                                        "the project file's code page windows-1251 cannot hold")
                             .arg(name, shown)
                             .arg(uint(ch), 4, 16, QLatin1Char('0'))
                             .arg(bad + 1),
                         bad, ch);
}

} // namespace

// The result is a two-byte type code and then the payload, so the integer 5 gives 03 00 05 00 00
// 00. Types without a case below yield the code alone, which decodes to the fallback. Throws
// ECodePageError for unmappable text.
QByteArray EncodeValueStream(const Variant &input, const QString &name)
{
    const Variant &value = input.Deref();
    TVarType type = value.VarType();
    // Integers of other widths have no payload of their own in the format: they are kept
    // as 32-bit integers, or as doubles when they do not fit.
    if (IsWideInteger(type)) {
        // A byte of 200 is kept as a 32-bit integer, while 3000000000 exceeds 2147483647 and
        // becomes a double.
        const double d = value.AsDouble();
        const bool fits = d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max();
        return EncodeValueStream(fits ? Variant(value.AsInteger()) : Variant(d), name);
    }
    QByteArray out;
    Append(out, uint16_t(type));
    switch (type) {
    // Smallint is widened to four bytes and Single to eight while keeping their own type codes;
    // the decoder relies on these widths.
    case varSmallint: Append(out, int32_t(value.VSmallint())); break;
    case varInteger: Append(out, value.VInteger()); break;
    case varSingle: AppendDouble(out, double(value.VSingle())); break;
    case varDouble: AppendDouble(out, value.VDouble()); break;
    case varCurrency: Append(out, value.VCurrency().Value); break;
    case varDate: AppendDouble(out, value.VDate()); break;
    case varOleStr:
    // No length or terminator is stored: the text runs to the end of the stream, so writers must
    // cut off any older, longer content.
    case varString: out.append(EncodeText(value.VString(), name)); break;
    case varBoolean: out.append(char(value.VBoolean() ? 1 : 0)); break;
    default: break;
    }
    return out;
}

// Input that is too short or of an unknown type gives the fallback, never an error. Surplus bytes
// after a fixed-size payload are ignored. The exact type is not restored: Single and Date return
// as Double, Smallint as an integer.
Variant DecodeValueStream(const QByteArray &bytes, const Variant &fallback)
{
    if (bytes.size() < 2)
        return fallback;
    const char *p = bytes.constData() + 2;
    const qsizetype payload = bytes.size() - 2;
    switch (qFromLittleEndian<uint16_t>(bytes.constData())) {
    case varSmallint:
    case varInteger: return payload >= 4 ? Variant(int(qFromLittleEndian<int32_t>(p))) : fallback;
    case varSingle:
    case varDouble:
    case varDate: return payload >= 8 ? Variant(ReadDouble(p)) : fallback;
    case varCurrency: return payload >= 8 ? Variant(Currency::FromScaled(qFromLittleEndian<int64_t>(p))) : fallback;
    case varBoolean: return payload >= 1 ? Variant(*p != 0) : fallback;
    case varOleStr:
    case varString: {
        // The whole rest is the text, trimmed of blanks and control characters. Texts of
        // any length are taken (the old reader dropped those over 255 characters).
        if (payload < 1)
            return fallback.IsString() ? fallback : Variant::FromAnsiString(QString());
        return Variant::FromAnsiString(Trim(AnsiToString(bytes.mid(2))));
    }
    default: return fallback;
    }
}

namespace {

// Writes bytes from the stream's start and cuts it after them.
HRESULT WriteFromStart(IStream *stream, const QByteArray &bytes)
{
    // The size is set last, since a shorter value would otherwise keep the old tail, which a text
    // would then read as its own. The first failing step ends the sequence and its result is
    // returned.
    HRESULT hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (Succeeded(hr))
        hr = stream->Write(bytes.constData(), uint32_t(bytes.size()), nullptr);
    if (Succeeded(hr))
        hr = stream->SetSize(uint64_t(bytes.size()));
    return hr;
}

} // namespace

// Encoding runs before the stream is touched, so text that is refused leaves the old value intact.
// The stream is not committed here.
HRESULT WriteValueToStream(IStream *stream, const Variant &value, const QString &name)
{
    return WriteFromStart(stream, EncodeValueStream(value, name));
}

Variant ReadValueFromStream(IStream *stream, const Variant &fallback)
{
    QByteArray bytes;
    if (Failed(StgReadAll(stream, bytes)))
        return fallback;
    return DecodeValueStream(bytes, fallback);
}

HRESULT WriteStorageValue(IStorage *storage, const QString &name, const Variant &value)
{
    const QByteArray bytes = EncodeValueStream(value, name);   // bad text is refused before the file changes
    ComPtr<IStream> stream;
    // An existing stream is reused; creating one is tried only when opening fails.
    HRESULT hr = storage->OpenStream(name, ExclusiveRW, stream.Put());
    if (Failed(hr))
        hr = storage->CreateStream(name, ExclusiveRW | STGM_CREATE, stream.Put());
    if (Failed(hr))
        return hr;
    hr = WriteFromStart(stream.Get(), bytes);
    // Commits the stream only after a complete write. The storage itself is left for the caller to
    // commit.
    if (Succeeded(hr))
        hr = stream->Commit(STGC_DEFAULT);
    return hr;
}

// A missing stream and an unreadable one both give the fallback, so the caller cannot tell them
// apart.
Variant ReadStorageValue(IStorage *storage, const QString &name, const Variant &fallback)
{
    ComPtr<IStream> stream;
    if (Failed(storage->OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put())))
        return fallback;
    return ReadValueFromStream(stream.Get(), fallback);
}

} // namespace vel
