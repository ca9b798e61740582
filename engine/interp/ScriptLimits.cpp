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
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        try {
            TRegistry reg;
            reg.SetRootKey(root);
            if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Script")))
                continue;
            auto read = [&reg](const char *name, auto &value, qint64 scale) {
                const QString n = QString::fromLatin1(name);
                if (reg.ValueExists(n) && reg.GetDataType(n) == rdInteger && reg.ReadInteger(n) > 0)
                    value = decltype(+value)(qint64(reg.ReadInteger(n)) * scale);
            };
            read("MaxCallDepth", limits.MaxCallDepth, 1);
            read("MaxStackMB", limits.MaxStackBytes, qint64(1) << 20);
            read("MaxNestedRuns", limits.MaxNestedRuns, 1);
            break;
        } catch (const Exception &) {
            // An unreadable settings file leaves the defaults.
        }
    }
    return limits;
}

std::once_flag GRead;
TScriptLimits GLimits;

} // namespace

const TScriptLimits &ScriptLimits()
{
    std::call_once(GRead, [] { GLimits = ReadLimits(); });
    return GLimits;
}

void SetScriptLimits(const TScriptLimits &Limits)
{
    std::call_once(GRead, [] {});
    GLimits = Limits;
}

void RaiseStackOverflow() { throw Exception(SStackOverflow); }

} // namespace vel
