#pragma once
// The engine's own units as scripts see them: the Pascal runner (Dcpascal_d5), the
// tokenizer and parsers (Dcparser_d5) and the script component (Dcscript_d5).
#include "engine/registry/BindingUnit.h"

namespace vel {

TBindingUnit &Dcpascal_d5();
TBindingUnit &Dcparser_d5();
TBindingUnit &Dcscript_d5();

void RegisterEngineBindings();
void UnregisterEngineBindings();

} // namespace vel
