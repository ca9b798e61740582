#include "engine/builtins/DelphiBuiltins.h"
#include "engine/builtins/BuiltinTable.h"
#include "engine/builtins/RegisteredTypes.h"
#include <memory>
#include <mutex>

namespace vel {
namespace {

std::mutex gLock;
int gInitCount = 0;
std::unique_ptr<TBuiltinTable> gTable;

} // namespace

void RegisterDelphiBuiltins(TClass RunnerClass)
{
    std::lock_guard lock(gLock);
    if (gInitCount++ > 0)
        return;
    gTable = std::make_unique<TBuiltinTable>(RunnerClass);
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
    gTable.reset();
    FreeRegisteredTypes();
}

} // namespace vel
