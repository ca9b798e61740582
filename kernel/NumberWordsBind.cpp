// Script bindings of the number words.
#include "kernel/KernelBindings.h"
#include "kernel/Toword.h"
#include "kernel/UnitRegistrations.h"

namespace vel {
namespace {
TUnitRegistrations gNumberWords;
} // namespace

void RegisterNumberWordsBindings()
{
    if (gNumberWords.Active())
        return;
    gNumberWords.Begin();
    TUnitRegistrations &r = gNumberWords;
    r.Proc(RegisterNativeProc<&IntToWordRus>(QStringLiteral("IntToWordRus")));
    r.Proc(RegisterNativeProc<&IntToWordUkr>(QStringLiteral("IntToWordUkr")));
    r.Proc(RegisterNativeProc<&IntToWordEng>(QStringLiteral("IntToWordEng")));
    r.Proc(RegisterNativeProc<&GrivnaToWordRus>(QStringLiteral("GrivnaToWordRus")));
    r.Proc(RegisterNativeProc<&RubToWordRus>(QStringLiteral("RubToWordRus")));
    r.Proc(RegisterNativeProc<&DollarToWordRus>(QStringLiteral("DollarToWordRus")));
    r.Proc(RegisterNativeProc<&GrivnaToWordUkr>(QStringLiteral("GrivnaToWordUkr")));
    r.Proc(RegisterNativeProc<&RubToWordUkr>(QStringLiteral("RubToWordUkr")));
    r.Proc(RegisterNativeProc<&DollarToWordUkr>(QStringLiteral("DollarToWordUkr")));
}

void UnregisterNumberWordsBindings()
{
    gNumberWords.End();
}

} // namespace vel
