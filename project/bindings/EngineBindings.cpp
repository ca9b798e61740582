// Registers and unregisters the engine's own units for scripts (Pascal runner, parsers, script
// component).
#include "project/bindings/EngineBindings.h"

namespace vel {

void RegisterEngineBindings()
{
    Dcpascal_d5().Initialize();
    Dcparser_d5().Initialize();
    Dcscript_d5().Initialize();
}

void UnregisterEngineBindings()
{
    Dcscript_d5().Finalize();
    Dcparser_d5().Finalize();
    Dcpascal_d5().Finalize();
}

} // namespace vel
