#pragma once
// How deep and how large a script's run may grow on one thread before it gets
// "Переполнение стека" as a run-time error (which `try` can catch) instead of
// taking the process's memory or its native stack.
//
// The values come once per process from the settings key "Software\Velmora\Script"
// (user hive first, then the machine hive): "MaxCallDepth" (frames),
// "MaxStackMB" (the value stack, in megabytes) and "MaxNestedRuns" (runs nested
// through native calls, each of which takes native stack). Missing or
// non-positive values keep the defaults: a million frames (calls take no native
// stack, only the value stack's memory, which MaxStackMB bounds).
#include <QtGlobal>

namespace vel {

struct TScriptLimits {
    qint32 MaxCallDepth = 1000000;
    qint64 MaxStackBytes = qint64(256) << 20;
    qint32 MaxNestedRuns = 200;
};

// The limits in force.
const TScriptLimits &ScriptLimits();
// Replaces them (programs with their own configuration, tests).
void SetScriptLimits(const TScriptLimits &Limits);

// "Переполнение стека"
[[noreturn]] void RaiseStackOverflow();

} // namespace vel
