#pragma once
// The memory scripts may make the process take. Values that grow without end ("S := S + S",
// an endless append, a huge array, objects or list lines added in a loop) get "Not enough
// storage is available to complete this operation." as an error the script can catch, long
// before the machine runs short. A large block is checked when it is asked for; small ones
// are counted, and every megabyte of them is checked once: both against the process's
// resident memory, so small values cost next to nothing.
#include "platform/rtl/TextAppend.h"
#include <QString>
#include <atomic>

namespace vel {

inline constexpr qint64 ScriptLargeBlock = qint64(1) << 20;
inline const QString SOutOfMemory = QStringLiteral("Not enough storage is available to complete this operation.");

// The limit in bytes (0: none); the engine sets it from its settings.
void SetScriptMemoryLimit(qint64 Bytes);
qint64 ScriptMemoryLimit();
// The default: half the machine's memory, at most 4 GB.
qint64 DefaultScriptMemoryLimit();

// Raises the out-of-memory error when a new block of Bytes would take the process past the limit.
void CheckScriptMemoryBlock(qint64 Bytes);

// The small blocks counted since the last check (any thread; a count lost to a race only
// delays a check).
inline std::atomic<qint64> ScriptSmallBytes{0};

// Every allocation a script's statement makes, large or small.
inline void CheckScriptAllocation(qint64 Bytes)
{
    if (Bytes >= ScriptLargeBlock) [[unlikely]] {
        CheckScriptMemoryBlock(Bytes);
        return;
    }
    const qint64 counted = ScriptSmallBytes.load(std::memory_order_relaxed) + Bytes;
    if (counted < ScriptLargeBlock) [[likely]] {
        ScriptSmallBytes.store(counted, std::memory_order_relaxed);
        return;
    }
    ScriptSmallBytes.store(0, std::memory_order_relaxed);
    CheckScriptMemoryBlock(0);
}

// text += tail for a script: only a new buffer allocates (about twice the size).
inline void AppendScriptText(QString &Text, QStringView Tail)
{
    if (!AppendFitsInPlace(Text, Tail.size()))
        CheckScriptAllocation(2 * (qint64(Text.size()) + Tail.size()) * qint64(sizeof(QChar)));
    AppendText(Text, Tail);
}

} // namespace vel
