// The bound on the memory scripts may make the process take, and the check of a block against it.
#include "platform/rtl/ScriptMemory.h"
#include "platform/rtl/SysUtils.h"
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace vel {

namespace {

std::atomic<qint64> GLimit{DefaultScriptMemoryLimit()};

qint64 ResidentBytes()
{
    // The first two fields are the total and the resident size in pages, hence the page size
    // factor. A failed read gives 0, which leaves only the block's own size to compare.
    std::FILE *f = std::fopen("/proc/self/statm", "re");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? qint64(resident) * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

qint64 DefaultScriptMemoryLimit()
{
    const qint64 machine = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    const qint64 cap = qint64(4) << 30;
    // A machine with 6 GB gets 3 GB; one with 16 GB gets the 4 GB cap.
    return machine > 0 ? qMin(machine / 2, cap) : cap;
}

void SetScriptMemoryLimit(qint64 Bytes)
{
    GLimit.store(qMax<qint64>(Bytes, 0), std::memory_order_relaxed);
}

qint64 ScriptMemoryLimit()
{
    return GLimit.load(std::memory_order_relaxed);
}

void CheckScriptMemoryBlock(qint64 Bytes)
{
    const qint64 limit = ScriptMemoryLimit();
    // Testing Bytes against the limit first keeps the subtraction from going negative. Bytes of 0
    // checks the resident size alone.
    if (limit > 0 && (Bytes > limit || ResidentBytes() > limit - Bytes))
        throw EOutOfMemory(SOutOfMemory);
}

} // namespace vel
