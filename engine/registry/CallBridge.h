#pragma once
// CallMethod: calls a registered routine with arguments that arrive as script
// values in IDispatch order (last argument first) and returns its result as a
// value. Typed thunks of our own bindings are called directly; native entry
// points (routines a script declares external, loaded libraries) through libffi.
#include "engine/registry/MethodInfo.h"

namespace vel {

// Instance is the object (or class) the method is called on; ignored without Self.
// A conversion or the routine may raise; temporaries are released on every path.
void CallMethod(TInstance instance, const TMethodInfo &info, int argCount, Variant *args, Variant &result);

// One entry of a native call frame, in the order the platform's convention takes
// the arguments (hidden Self first, then the parameters in declaration order, a
// safecall result place last).
enum class TEntryKind : quint8 { Value, Register, ByAddress };
enum class TEntryRole : quint8 { Self, Param, SafeCallResult };
struct TFrameEntry {
    TEntryRole Role = TEntryRole::Param;
    TEntryKind Kind = TEntryKind::Value;
    int Param = -1;       // parameter index for a Param entry
    int DWordCount = 0;   // size of the value in 32-bit words
};
// The entry list CallMethod builds for Info (pure data: no arguments involved).
QList<TFrameEntry> BuildFrameLayout(const TMethodInfo &info);

} // namespace vel
