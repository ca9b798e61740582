#pragma once
// The VBScript engine behind the Active Scripting interfaces: parsing script
// text and expressions, named items, the global module's dispatch, states,
// errors reported to the site, interrupt and close.
#include "platform/axscript/Dcaxscript.h"
#include "platform/vbscript/VbsRuntime.h"

namespace vel::vbs {

// The engine's class identifier is CATID_VBScript (ProgID "VBScript").
// Registers the engine's class factory once; later calls do nothing.
void RegisterVBScriptEngine();
void UnregisterVBScriptEngine();
// A new engine (what the class factory makes).
ComPtr<IActiveScript> CreateVBScriptEngine();
// The running script of one of our engines (a debugger's way in); null for other engines.
std::shared_ptr<TVbsRuntime> VbsRuntimeOf(IActiveScript *Engine);

} // namespace vel::vbs
