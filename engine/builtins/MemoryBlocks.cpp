// The blocks scripts allocate with GetMem, known by address so that frees, resizes and writes are
// checked.
#include "engine/builtins/MemoryBlocks.h"
#include "platform/rtl/SysUtils.h"
#include <cstdlib>
#include <map>
#include <mutex>

namespace vel {
namespace {

// Allocates, resizes and frees heap blocks for scripts and notes the start address and size of
// each in one process-wide map. Allocation adds an entry, a resize replaces it and a free drops
// it, all under the map's mutex. A free or resize of an address with no entry raises before the
// heap is touched. The write check searches the same map for the block around an address.
struct TBlocks {
    std::mutex Lock;
    std::map<quintptr, size_t> Sizes;  // by start address
};
TBlocks &Blocks()
{
    static TBlocks b;
    return b;
}

[[noreturn]] void InvalidPointer() { throw EInvalidPointer(QStringLiteral("Invalid pointer operation")); }

size_t CheckedSize(qint64 Size)
{
    if (quint64(Size) > quint64(PTRDIFF_MAX))
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    return size_t(Size);
}

} // namespace

void *AllocScriptBlock(qint64 Size)
{
    if (Size <= 0)
        return nullptr;
    const size_t n = CheckedSize(Size);
    void *p = std::malloc(n);
    if (!p)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    TBlocks &b = Blocks();
    std::lock_guard lock(b.Lock);
    b.Sizes[quintptr(p)] = n;
    return p;
}

void *ResizeScriptBlock(void *P, qint64 Size)
{
    if (!P)
        return AllocScriptBlock(Size);
    if (Size <= 0) {
        // Has to come before the lock below: FreeScriptBlock takes the same mutex, which is not
        // recursive.
        FreeScriptBlock(P);
        return nullptr;
    }
    const size_t n = CheckedSize(Size);
    TBlocks &b = Blocks();
    std::lock_guard lock(b.Lock);
    auto it = b.Sizes.find(quintptr(P));
    if (it == b.Sizes.end())
        InvalidPointer();
    void *q = std::realloc(P, n);
    // A failed realloc leaves the old block allocated, so its entry stays too.
    if (!q)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    b.Sizes.erase(it);
    b.Sizes[quintptr(q)] = n;
    return q;
}

void FreeScriptBlock(void *P)
{
    if (!P)
        return;
    TBlocks &b = Blocks();
    std::lock_guard lock(b.Lock);
    auto it = b.Sizes.find(quintptr(P));
    if (it == b.Sizes.end())
        InvalidPointer();
    b.Sizes.erase(it);
    std::free(P);
}

void CheckScriptMemory(const void *P, qint64 Count)
{
    if (Count <= 0)
        return;
    if (!P)
        throw EAccessViolation(QStringLiteral("Access violation: no memory at address nil"));
    TBlocks &b = Blocks();
    std::lock_guard lock(b.Lock);
    // Finds the first block that starts after P; one step back gives the last block starting at or
    // before it.
    auto it = b.Sizes.upper_bound(quintptr(P));
    if (it == b.Sizes.begin())
        return;
    --it;
    const quintptr start = it->first, end = start + it->second, at = quintptr(P);
    // For a block of 16 bytes at 1000 and P = 1010, 6 bytes are left: a Count of 6 passes, 7
    // raises.
    if (at < end && quint64(Count) > end - at)
        throw ERangeError(QStringLiteral("%1 bytes do not fit in the %2 bytes left of the block").arg(Count).arg(end - at));
}

} // namespace vel
