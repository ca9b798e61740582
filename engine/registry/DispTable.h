#pragma once
// The handle table behind dispatch ids: a 32-bit id names a registry record
// without being its address. Reads take no lock (ids are resolved on every
// call); adding takes a mutex. Ids are never reused, so a stale id answers nothing.
#include "engine/registry/ScriptNameRegistry.h"
#include <atomic>
#include <mutex>

namespace vel {

class TDispTable {
public:
    TDispTable() = default;
    TDispTable(const TDispTable &) = delete;
    TDispTable &operator=(const TDispTable &) = delete;

    int32_t Add(TDispKind Kind, const void *Record);
    void Clear(int32_t Id);
    TDispEntry Get(int32_t Id) const
    {
        const int64_t index = int64_t(Id) - FirstRecordDispID;
        if (index < 0 || index >= int64_t(ChunkSize) * MaxChunks)
            return {};
        const Slot *chunk = FChunks[size_t(index >> ChunkBits)].load(std::memory_order_acquire);
        if (!chunk)
            return {};
        const uintptr_t v = chunk[index & (ChunkSize - 1)].load(std::memory_order_acquire);
        return TDispEntry{TDispKind(v & KindMask), reinterpret_cast<const void *>(v & ~KindMask)};
    }

private:
    using Slot = std::atomic<uintptr_t>;  // record address with the kind in the low bits
    static constexpr int ChunkBits = 12;
    static constexpr int ChunkSize = 1 << ChunkBits;
    static constexpr int MaxChunks = 1 << 14;
    static constexpr uintptr_t KindMask = 7;

    std::atomic<Slot *> FChunks[MaxChunks] = {};
    std::mutex FLock;
    int64_t FNext = 0;
};

TDispTable &DispTable();

} // namespace vel
