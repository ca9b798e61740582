#pragma once
// How deep and how large a script's run may grow on one thread before it gets
// "Переполнение стека" as a run-time error (which `try` can catch) instead of
// taking the process's memory or its native stack.
//
// The values come once per process from the settings key "Software\Velmora\Script"
// (each value from the user hive, else the machine hive): "MaxCallDepth" (frames),
// "MaxStackMB" (the value stack, in megabytes), "MaxNestedRuns" (runs nested
// through native calls, each of which takes native stack) and "MaxMemoryMB" (the
// memory the process may hold when a script value grows, platform/variant/ScriptMemory.h:
// past it the growth is "Not enough storage is available to complete this operation.").
// Missing or non-positive values keep the defaults: a million frames (calls take no
// native stack, only the value stack's memory, which MaxStackMB bounds).
#include "platform/variant/ScriptMemory.h"
#include <QtGlobal>

namespace vel {

struct TScriptLimits {
    qint32 MaxCallDepth = 1000000;
    qint64 MaxStackBytes = qint64(256) << 20;
    qint32 MaxNestedRuns = 200;
    qint64 MaxMemoryBytes = DefaultScriptMemoryLimit();
};

// The limits in force.
const TScriptLimits &ScriptLimits();
// Replaces them (programs with their own configuration, tests).
void SetScriptLimits(const TScriptLimits &Limits);

// "Переполнение стека"
[[noreturn]] void RaiseStackOverflow();

} // namespace vel
