#pragma once
// The memory scripts may make the process take. Values that grow without end ("S := S + S",
// an endless append, a huge array) get "Not enough storage is available to complete this
// operation." as an error the script can catch, long before the machine runs short.
// Only large blocks are checked (a few times as a value doubles), against the process's
// resident memory: small values cost nothing.
#include <QtGlobal>

namespace vel {

inline constexpr qint64 ScriptLargeBlock = qint64(1) << 20;

// The limit in bytes (0: none); the engine sets it from its settings.
void SetScriptMemoryLimit(qint64 Bytes);
qint64 ScriptMemoryLimit();
// The default: half the machine's memory, at most 4 GB.
qint64 DefaultScriptMemoryLimit();

// Raises the out-of-memory error when a new block of Bytes would take the process past the limit.
void CheckScriptMemoryBlock(qint64 Bytes);
inline void CheckScriptAllocation(qint64 Bytes)
{
    if (Bytes >= ScriptLargeBlock) [[unlikely]]
        CheckScriptMemoryBlock(Bytes);
}

} // namespace vel
