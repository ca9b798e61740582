#pragma once
// The run-time library of the Pascal-like script language: numbers, strings,
// memory, directories, files and LoadExternalProc, registered as routines
// reserved to the language's runner class so that only its scripts see them
// (through the runner's globals object).
#include "platform/vcl/Component.h"

namespace vel {

// Registers every built-in routine under RunnerClass. Counted: only the first
// call registers; each call wants a matching UnregisterDelphiBuiltins.
void RegisterDelphiBuiltins(TClass runnerClass);
// Removes the routines when the count returns to zero, and frees the
// registered-type table.
void UnregisterDelphiBuiltins();

} // namespace vel
