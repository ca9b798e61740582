#include "engine/activescript/AxDebugState.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/scripter/RunnerRegistry.h"
#include "engine/scripter/StandaloneRun.h"
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/vbscript/VbsEngine.h"
#include <mutex>

namespace vel {

namespace {

std::mutex &RegistrationLock()
{
    static std::mutex lock;
    return lock;
}

bool Registered = false;

} // namespace

TScriptRunClass VbScriptRunnerClass()
{
    return RunnerClassOf<TVbScriptRunner>();
}

void RegisterVbScriptRunner()
{
    std::lock_guard lock(RegistrationLock());
    if (Registered)
        return;
    vbs::RegisterVBScriptEngine();
    RegisterProcessDebugManager();
    SetBreakRunningScriptHook(BreakIntoDebugger);
    RegisterScriptRunner(VbScriptRunnerClass(), QStringLiteral("vbs"), QStringLiteral("VBScript"));
    Registered = true;
}

void UnregisterVbScriptRunner()
{
    std::lock_guard lock(RegistrationLock());
    if (!Registered)
        return;
    UnregisterScriptRunner(VbScriptRunnerClass());
    SetBreakRunningScriptHook(nullptr);
    ShutdownProcessDebugManager();
    UnregisterProcessDebugManager();
    vbs::UnregisterVBScriptEngine();
    Registered = false;
}

} // namespace vel
