#pragma once
// The rows a data set holds. A row nobody changed is kept packed: its values one after
// another in a block of the store's own buffer (numbers in eight bytes, text as its
// characters), not one object per cell. A row that is changed, or that someone needs as a
// whole record, is unpacked into a TRecordData; the one last asked for is packed again
// when another row is asked for, if it is still unchanged and nobody else holds it.
#include "platform/db/DB.h"
#include "platform/variant/Variant.h"
#include <functional>
#include <memory>
#include <vector>

namespace vel {

// One row: its values (one per field), the values the database holds and how they differ.
struct TRecordData {
    std::vector<Variant> Values;
    std::vector<Variant> Old;
    TUpdateStatus Status = usUnmodified;
};
using TRecordPtr = std::shared_ptr<TRecordData>;

class TRowStore {
public:
    TRowStore() = default;
    TRowStore(const TRowStore &) = delete;
    TRowStore &operator=(const TRowStore &) = delete;

    int Size() const { return int(FSlots.size()); }
    bool Empty() const { return FSlots.empty(); }
    void Clear();
    // A fetched row: unchanged, what the database holds.
    void Append(std::vector<Variant> &&Values);
    void Insert(int At, TRecordPtr Record);
    // Takes the row out; its record (unpacked if it was packed).
    TRecordPtr Erase(int At);
    // The whole record of a row, unpacked if need be; valid until another row is asked for.
    TRecordData *Record(int Row);
    const TRecordPtr &RecordPtr(int Row);
    // One value, read in place.
    Variant Value(int Row, int Column) const;
    TUpdateStatus Status(int Row) const;
    // The rows held unpacked, in order (every changed row is among them).
    std::vector<TRecordPtr> Records() const;
    // Takes out the unpacked rows Remove picks (a packed row is unchanged and stays).
    void RemoveIf(const std::function<bool(const TRecordData &)> &Remove);

private:
    struct TRowSlot {
        TRecordPtr Record;              // set while unpacked
        const char *Packed = nullptr;   // the packed values, when they are still the row's
    };
    // Packs values into the buffer; null when a value cannot be packed (kept unpacked).
    const char *Pack(const std::vector<Variant> &Values);
    void Release();

    std::vector<TRowSlot> FSlots;
    std::vector<std::unique_ptr<char[]>> FChunks;
    size_t FChunkUsed = 0;
    size_t FChunkSize = 0;
    int FHeld = -1; // the row last unpacked for a caller
};

} // namespace vel
