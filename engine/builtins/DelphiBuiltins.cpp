// Registers and unregisters the Pascal-like language's run-time library as routines only its
// runner's scripts see.
#include "engine/builtins/DelphiBuiltins.h"
#include "engine/builtins/BuiltinTable.h"
#include "engine/builtins/RegisteredTypes.h"
#include <mutex>

namespace vel {
namespace {

std::mutex gLock;
int gInitCount = 0;
// Not destroyed at exit: the registry it points into may be gone by then.
TBuiltinTable *gTable = nullptr;

} // namespace

void RegisterDelphiBuiltins(TClass runnerClass)
{
    std::lock_guard lock(gLock);
    if (gInitCount++ > 0)
        return;
    gTable = new TBuiltinTable(runnerClass);
    RegisterNumberBuiltins(*gTable);
    RegisterStringBuiltins(*gTable);
    RegisterMemoryBuiltins(*gTable);
    RegisterDirectoryBuiltins(*gTable);
    RegisterFileBuiltins(*gTable);
    RegisterExternalProcBuiltins(*gTable);
}

void UnregisterDelphiBuiltins()
{
    std::lock_guard lock(gLock);
    if (gInitCount == 0 || --gInitCount > 0)
        return;
    delete gTable;
    gTable = nullptr;
    FreeRegisteredTypes();
}

} // namespace vel
