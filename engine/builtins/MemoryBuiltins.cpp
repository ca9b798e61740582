// Raw memory: GetMem, ReallocMem, FreeMem, New, Dispose, Release, FillChar,
// Assigned. Addresses and sizes keep all 64 bits.
#include "engine/builtins/BuiltinTable.h"
#include "engine/builtins/MemoryBlocks.h"
#include <cstring>

namespace vel {
namespace {

void GetMemRoutine(void *&P, qint64 Size) { P = AllocScriptBlock(Size); }
void ReallocMemRoutine(void *&P, qint64 Size) { P = ResizeScriptBlock(P, Size); }
void FreeMemRoutine(void *&P) { FreeScriptBlock(P); }
void NewRoutine(void *&P) { P = nullptr; }
// There is no legacy heap to give back here.
void ReleaseRoutine(void *&) {}

void FillCharRoutine(void *Address, qint64 Count, quint8 Value)
{
    if (Count <= 0)
        return;
    CheckScriptMemory(Address, Count);
    std::memset(Address, Value, size_t(Count));
}

bool AssignedRoutine(void *P) { return P != nullptr; }

} // namespace

void RegisterMemoryBuiltins(TBuiltinTable &T)
{
    T.Proc<&GetMemRoutine>(QStringLiteral("GetMem"));
    T.Proc<&ReallocMemRoutine>(QStringLiteral("ReallocMem"));
    T.Proc<&FreeMemRoutine>(QStringLiteral("FreeMem"));
    T.Proc<&NewRoutine>(QStringLiteral("New"));
    T.Proc<&FreeMemRoutine>(QStringLiteral("Dispose"));
    T.Proc<&ReleaseRoutine>(QStringLiteral("Release"));
    T.Proc<&FillCharRoutine>(QStringLiteral("FillChar"));
    T.Proc<&AssignedRoutine>(QStringLiteral("Assigned"));
}

} // namespace vel
