// TRowStore: a data set's rows, kept packed in one buffer until changed.
#include "platform/db/RowStore.h"
#include <cstring>

namespace vel {

namespace {

// A packed row: the count of values (16 bits), then per value its type (16 bits) and its
// payload: nothing for Empty and Null, four bytes for an Integer, the character count
// (32 bits) and the UTF-16 characters for text, eight bytes for any other simple type.
constexpr size_t MinChunk = 64 * 1024;

// Pack asks this before PayloadSize and RawWord, whose default branches take whatever reaches them
// for an eight-byte value. The test relies on the numeric order of the type codes: Empty, Null and
// the simple types up to varDate come first. One value refused here keeps its whole row unpacked.
bool Packable(TVarType t)
{
    return t == varOleStr || t == varString || t <= varDate || t == varError || t == varBoolean ||
           (t >= varShortInt && t <= varUInt64);
}

// Must match byte for byte what Pack writes after the type code, because Pack reserves the sum
// beforehand and then copies without checking. Text of 3 characters gives 4 + 3 * 2 = 10.
size_t PayloadSize(const Variant &v)
{
    switch (v.VarType()) {
    case varEmpty:
    case varNull: return 0;
    case varInteger: return 4;
    case varOleStr:
    case varString: return 4 + size_t(v.VString().size()) * sizeof(char16_t);
    default: return 8;
    }
}

// Signed types are widened through qint64 so their sign fills the upper bits, and floating values
// go in as bit patterns. SamePacked therefore compares doubles by bits: 0.0 and -0.0 count as
// different, while a NaN with the same bits counts as equal.
quint64 RawWord(const Variant &v)
{
    switch (v.VarType()) {
    case varSmallint: return quint64(qint64(v.VSmallint()));
    case varSingle: {
        quint32 bits;
        const float f = v.VSingle();
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    case varDouble:
    case varDate: {
        quint64 bits;
        const double d = v.VarType() == varDouble ? v.VDouble() : v.VDate();
        std::memcpy(&bits, &d, 8);
        return bits;
    }
    case varCurrency: return quint64(v.VCurrency().Value);
    case varError: return quint64(qint64(v.VError()));
    case varBoolean: return v.VBoolean() ? 1 : 0;
    case varShortInt: return quint64(qint64(v.VShortInt()));
    case varByte: return v.VByte();
    case varWord: return v.VWord();
    case varLongWord: return v.VLongWord();
    case varInt64: return quint64(v.VInt64());
    default: return v.VUInt64();
    }
}

// The inverse of RawWord: narrowing drops the sign extension again. A Smallint of -2 is stored as
// 0xFFFFFFFFFFFFFFFE, and qint16 of that is -2.
Variant FromRawWord(TVarType t, quint64 Raw)
{
    switch (t) {
    case varSmallint: return Variant::FromSmallint(qint16(Raw));
    case varSingle: {
        float f;
        const quint32 bits = quint32(Raw);
        std::memcpy(&f, &bits, 4);
        return Variant::FromSingle(f);
    }
    case varDouble:
    case varDate: {
        double d;
        std::memcpy(&d, &Raw, 8);
        return t == varDouble ? Variant::FromDouble(d) : Variant::FromDate(d);
    }
    case varCurrency: return Variant::FromCurrency(Currency::FromScaled(qint64(Raw)));
    case varError: return Variant::FromError(qint32(Raw));
    case varBoolean: return Variant(Raw != 0);
    case varShortInt: return Variant::FromShortInt(qint8(Raw));
    case varByte: return Variant::FromByte(quint8(Raw));
    case varWord: return Variant::FromWord(quint16(Raw));
    case varLongWord: return Variant::FromLongWord(quint32(Raw));
    case varInt64: return Variant::FromInt64(qint64(Raw));
    default: return Variant::FromUInt64(Raw);
    }
}

// Copies instead of casting the pointer, since packed values follow each other without padding and
// may lie at any alignment. There is no end to check against; p must stand where Pack wrote a T.
template <typename T> T Read(const char *&p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Reads the value at p and moves p past it; with Decode false only moves.
Variant ReadValue(const char *&p, bool Decode = true)
{
    const TVarType t = Read<quint16>(p);
    switch (t) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varInteger: return Variant::FromInteger(Read<qint32>(p));
    case varOleStr:
    case varString: {
        const quint32 n = Read<quint32>(p);
        const char *chars = p;
        p += size_t(n) * sizeof(char16_t);
        // p is already past the text, so skipping a column builds no string however long the text
        // is.
        if (!Decode)
            return Variant();
        QString text(qsizetype(n), Qt::Uninitialized);
        std::memcpy(text.data(), chars, size_t(n) * sizeof(char16_t));
        // The two text types share one layout; the stored type code decides which comes back, so a
        // row keeps its types through packing.
        return t == varString ? Variant::FromAnsiString(text) : Variant(std::move(text));
    }
    default: return FromRawWord(t, Read<quint64>(p));
    }
}

// True when the packed values are exactly Values (type and payload).
bool SamePacked(const char *p, const std::vector<Variant> &Values)
{
    if (Read<quint16>(p) != Values.size())
        return false;
    for (const Variant &v : Values) {
        const TVarType t = Read<quint16>(p);
        if (t != v.VarType())
            return false;
        switch (t) {
        case varEmpty:
        case varNull: break;
        case varInteger:
            if (Read<qint32>(p) != v.VInteger())
                return false;
            break;
        case varOleStr:
        case varString: {
            const quint32 n = Read<quint32>(p);
            // Lengths are compared first, so memcmp runs only when both sides hold n characters.
            if (qsizetype(n) != v.VString().size() ||
                std::memcmp(p, v.VString().constData(), size_t(n) * sizeof(char16_t)) != 0)
                return false;
            p += size_t(n) * sizeof(char16_t);
            break;
        }
        default:
            if (Read<quint64>(p) != RawWord(v))
                return false;
        }
    }
    return true;
}

std::vector<Variant> Unpack(const char *p)
{
    const quint16 n = Read<quint16>(p);
    std::vector<Variant> values;
    values.reserve(n);
    for (quint16 i = 0; i < n; ++i)
        values.push_back(ReadValue(p));
    return values;
}

} // namespace

void TRowStore::Clear()
{
    FSlots.clear();
    FSlots.shrink_to_fit();
    FChunks.clear();
    // Every Packed pointer dies with the chunks, which is why the slots go too. With no chunk
    // left, the next Pack allocates a new one.
    FChunkUsed = FChunkSize = 0;
    FHeld = -1;
}

const char *TRowStore::Pack(const std::vector<Variant> &Values)
{
    if (Values.size() > 0xFFFF)
        return nullptr;
    // The row is measured and checked before anything is reserved, so a refused row leaves the
    // buffer untouched. An Integer and the text "ab" need 2 + (2 + 4) + (2 + 4 + 4) = 18 bytes.
    size_t size = 2;
    for (const Variant &v : Values) {
        if (!Packable(v.VarType()))
            return nullptr;
        size += 2 + PayloadSize(v);
    }
    // A row never spans two chunks; what is left of the old one stays unused. A row of 100000
    // bytes gets a chunk of exactly that size, which the next row finds full. Chunks are added and
    // never resized, so pointers handed out earlier stay valid when FChunks itself grows.
    if (FChunks.empty() || FChunkUsed + size > FChunkSize) {
        FChunkSize = std::max(MinChunk, size);
        FChunks.push_back(std::make_unique<char[]>(FChunkSize));
        FChunkUsed = 0;
    }
    char *start = FChunks.back().get() + FChunkUsed;
    FChunkUsed += size;
    char *p = start;
    const auto put = [&p](const auto &value) {
        std::memcpy(p, &value, sizeof value);
        p += sizeof value;
    };
    put(quint16(Values.size()));
    for (const Variant &v : Values) {
        const TVarType t = v.VarType();
        put(quint16(t));
        switch (t) {
        case varEmpty:
        case varNull: break;
        case varInteger: put(qint32(v.VInteger())); break;
        case varOleStr:
        case varString: {
            const QString &text = v.VString();
            put(quint32(text.size()));
            std::memcpy(p, text.constData(), size_t(text.size()) * sizeof(char16_t));
            p += size_t(text.size()) * sizeof(char16_t);
            break;
        }
        default: put(RawWord(v));
        }
    }
    return start;
}

void TRowStore::Append(std::vector<Variant> &&Values)
{
    TRowSlot slot;
    slot.Packed = Pack(Values);
    if (!slot.Packed) {
        auto record = std::make_shared<TRecordData>();
        // Old must be copied before Values is moved from.
        record->Old = Values;
        record->Values = std::move(Values);
        slot.Record = std::move(record);
    }
    FSlots.push_back(std::move(slot));
}

void TRowStore::Insert(int At, TRecordPtr Record)
{
    // FHeld is an index and would point at the wrong row once the slots shift. At may run from 0
    // to Size(), the latter adding at the end.
    Release();
    FSlots.insert(FSlots.begin() + At, TRowSlot{std::move(Record), nullptr});
}

TRecordPtr TRowStore::Erase(int At)
{
    // The local copy is a second owner, so the Release below only forgets the row instead of
    // packing it, and the record outlives its slot.
    TRecordPtr record = RecordPtr(At);
    Release();
    FSlots.erase(FSlots.begin() + At);
    return record;
}

void TRowStore::Release()
{
    if (FHeld < 0 || FHeld >= Size()) {
        FHeld = -1;
        return;
    }
    TRowSlot &slot = FSlots[size_t(FHeld)];
    FHeld = -1;
    // Someone else holding the record (a deleted row's cache, a caller) may still change it.
    if (!slot.Record || slot.Record.use_count() != 1 || slot.Record->Status != usUnmodified)
        return;
    // Unchanged values reuse the bytes already in the buffer. Otherwise the row is packed anew and
    // the earlier bytes stay in their chunk until Clear. Old is not stored: RecordPtr rebuilds it
    // as a copy of Values. If Pack refuses, Packed is null and the record stays.
    if (!slot.Packed || !SamePacked(slot.Packed, slot.Record->Values))
        slot.Packed = Pack(slot.Record->Values);
    if (slot.Packed)
        slot.Record.reset();
}

const TRecordPtr &TRowStore::RecordPtr(int Row)
{
    // Asking for the same row again keeps its record, edits included; asking for another may pack
    // the previous one. The result refers to the slot's own pointer, so a caller who needs the
    // record longer must copy the TRecordPtr.
    if (FHeld != Row)
        Release();
    TRowSlot &slot = FSlots[size_t(Row)];
    if (!slot.Record) {
        auto record = std::make_shared<TRecordData>();
        record->Values = Unpack(slot.Packed);
        record->Old = record->Values;
        slot.Record = std::move(record);
    }
    FHeld = Row;
    return slot.Record;
}

TRecordData *TRowStore::Record(int Row) { return RecordPtr(Row).get(); }

Variant TRowStore::Value(int Row, int Column) const
{
    if (Row < 0 || Row >= Size() || Column < 0)
        return Variant::Null();
    const TRowSlot &slot = FSlots[size_t(Row)];
    // The record goes first because it may hold edits that the packed bytes lack.
    if (slot.Record)
        return Column < int(slot.Record->Values.size()) ? slot.Record->Values[size_t(Column)] : Variant::Null();
    const char *p = slot.Packed;
    // The read also moves p past the count, to the first value.
    if (Column >= Read<quint16>(p))
        return Variant::Null();
    // Values vary in length, so the earlier columns must be stepped over one by one; column 3
    // skips three values.
    for (int i = 0; i < Column; ++i)
        ReadValue(p, false);
    return ReadValue(p);
}

TUpdateStatus TRowStore::Status(int Row) const
{
    // A packed row needs no stored status, since Release packs only unmodified ones. Row must be
    // in range here, unlike in Value.
    const TRowSlot &slot = FSlots[size_t(Row)];
    return slot.Record ? slot.Record->Status : usUnmodified;
}

std::vector<TRecordPtr> TRowStore::Records() const
{
    // Unmodified rows appear too when they are held, shared or not packable. While the caller
    // keeps this list, its pointers count as owners and Release leaves those rows unpacked.
    std::vector<TRecordPtr> records;
    for (const TRowSlot &s : FSlots)
        if (s.Record)
            records.push_back(s.Record);
    return records;
}

void TRowStore::RemoveIf(const std::function<bool(const TRecordData &)> &Remove)
{
    // Erasing shifts the indices, so the held row is let go first. If that packs it, Remove is not
    // asked about it.
    Release();
    std::erase_if(FSlots, [&](const TRowSlot &s) { return s.Record && Remove(*s.Record); });
}

} // namespace vel
