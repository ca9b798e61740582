// The depth and size limits of a script's run, read once, and the stack-overflow error raised at
// them.
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/Opcodes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsRegistry.h"
#include <mutex>

namespace vel {

namespace {

TScriptLimits ReadLimits()
{
    TScriptLimits limits;
    const QString key = QStringLiteral("\\Software\\Velmora\\Script");
    auto read = [&key](const char *name, auto &value, qint64 scale) {
        // The product is taken in 64 bits and cast to the field's own type, which the unary plus
        // yields without the reference. A MaxStackMB of 64 becomes 64 * 1048576 = 67108864 bytes.
        if (const qint64 v = ReadPositiveSetting(key, QString::fromLatin1(name)); v > 0)
            value = decltype(+value)(v * scale);
    };
    read("MaxCallDepth", limits.MaxCallDepth, 1);
    read("MaxStackMB", limits.MaxStackBytes, qint64(1) << 20);
    read("MaxNestedRuns", limits.MaxNestedRuns, 1);
    read("MaxMemoryMB", limits.MaxMemoryBytes, qint64(1) << 20);
    return limits;
}

std::once_flag GRead;
TScriptLimits GLimits;

} // namespace

const TScriptLimits &ScriptLimits()
{
    // Threads that arrive during the first read wait here until it is done, so none sees
    // half-filled limits.
    std::call_once(GRead, [] {
        GLimits = ReadLimits();
        SetScriptMemoryLimit(GLimits.MaxMemoryBytes);
    });
    return GLimits;
}

void SetScriptLimits(const TScriptLimits &Limits)
{
    // Uses up the flag with an empty call, so that a later ScriptLimits() does not read the
    // settings over the values given here.
    std::call_once(GRead, [] {});
    GLimits = Limits;
    SetScriptMemoryLimit(Limits.MaxMemoryBytes);
}

void RaiseStackOverflow() { throw Exception(SStackOverflow); }

} // namespace vel
