#pragma once
// The engine's own units as scripts see them: the Pascal runner (Dcpascal_d5), the
// tokenizer and parsers (Dcparser_d5) and the script component (Dcscript_d5).
#include "engine/registry/BindingUnit.h"
#include "platform/com/Dispatch.h"

namespace vel {

TBindingUnit &Dcpascal_d5();
TBindingUnit &Dcparser_d5();
TBindingUnit &Dcscript_d5();

// The script form of an error-information record (TExcepInfo): a record a script's change
// of a field changes (Rec must outlive it), and back.
void ConvertTExcepInfoToVariant(EXCEPINFO &Rec, Variant &V);
void ConvertVariantToTExcepInfo(const Variant &V, EXCEPINFO &Rec);

void RegisterEngineBindings();
void UnregisterEngineBindings();

} // namespace vel
