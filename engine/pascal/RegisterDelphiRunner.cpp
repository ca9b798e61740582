// Registers the DelphiScript runner under "pas" / "DelphiScript" with its built-in routines, once,
// and takes it back.
#include "engine/builtins/DelphiBuiltins.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/RunnerRegistry.h"
#include <mutex>

namespace vel {

namespace {

std::mutex &RegistrationLock()
{
    // Constructed on the first call, so the lock is usable even when registration runs during
    // another source file's static initialisation.
    static std::mutex lock;
    return lock;
}

// Read and written only while RegistrationLock is held.
bool &Registered()
{
    static bool registered = false;
    return registered;
}

} // namespace

TScriptRunClass DelphiRunnerClass()
{
    return RunnerClassOf<TDelphiRunner>();
}

void RegisterDelphiRunner()
{
    std::lock_guard lock(RegistrationLock());
    // Calls are not counted: after two registrations, a single UnregisterDelphiRunner still takes
    // everything back.
    if (Registered())
        return;
    RegisterScriptRunner(DelphiRunnerClass(), QStringLiteral("pas"), QStringLiteral("DelphiScript"));
    RegisterDelphiBuiltins(TDelphiRunner::StaticClass());
    // Set last, so an exception from either step above leaves it false and a later call tries
    // again.
    Registered() = true;
}

void UnregisterDelphiRunner()
{
    std::lock_guard lock(RegistrationLock());
    if (!Registered())
        return;
    // Undone in the reverse order of registration: the built-ins go before the runner class.
    UnregisterDelphiBuiltins();
    UnregisterScriptRunner(DelphiRunnerClass());
    Registered() = false;
}

} // namespace vel
