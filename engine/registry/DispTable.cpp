// TDispTable: the handle table that turns 32-bit dispatch ids into registry records.
#include "engine/registry/DispTable.h"

namespace vel {

// Appends records to a two-level table: an index's high bits pick a chunk, allocated on first use,
// and its low 12 bits a slot, so index 5000 is slot 904 of chunk 1. Add runs under the mutex,
// while Clear, like the header's Get, uses the atomics alone, which works because chunks are never
// moved or freed. DispTable() gives callers one shared instance.
int32_t TDispTable::Add(TDispKind Kind, const void *Record)
{
    const auto address = reinterpret_cast<uintptr_t>(Record);
    if (address & KindMask)
        throw EInvalidArgument(QStringLiteral("Registry record is not aligned"));
    std::lock_guard lock(FLock);
    if (FNext >= int64_t(ChunkSize) * MaxChunks)
        throw EOutOfMemory(QStringLiteral("Too many script-visible names registered"));
    const int64_t index = FNext++;
    Slot *chunk = FChunks[size_t(index >> ChunkBits)].load(std::memory_order_relaxed);
    if (!chunk) {
        chunk = new Slot[ChunkSize]();
        // Release order makes the zeroed slots visible before the chunk pointer, so a reader
        // without the lock finds no chunk or a complete one.
        FChunks[size_t(index >> ChunkBits)].store(chunk, std::memory_order_release);
    }
    chunk[index & (ChunkSize - 1)].store(address | uintptr_t(Kind), std::memory_order_release);
    return int32_t(index + FirstRecordDispID);
}

void TDispTable::Clear(int32_t Id)
{
    const int64_t index = int64_t(Id) - FirstRecordDispID;
    if (index < 0 || index >= int64_t(ChunkSize) * MaxChunks)
        return;
    if (Slot *chunk = FChunks[size_t(index >> ChunkBits)].load(std::memory_order_acquire))
        chunk[index & (ChunkSize - 1)].store(0, std::memory_order_release);
}

TDispTable &DispTable()
{
    static TDispTable *table = new TDispTable;
    return *table;
}

} // namespace vel
