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
std::shared_ptr<TVbsRuntime> VbsRuntimeOf(IActiveScript *engine);

// A host's short way to a procedure it calls many times (an event's handler): found once,
// then called without the module's name lookup while the stamp stands.
class IVbsProcedureCalls {
public:
    virtual ~IVbsProcedureCalls() = default;
    // Unique in the process for one state of one engine's program; 0 while it is closed.
    virtual uint64_t ProcedureStamp() = 0;
    // The global procedure named Name, or null.
    virtual TFunction *FindProcedure(const QString &name) = 0;
    // Runs Fn as the module's dispatch does (the site told, errors reported); Args last first,
    // the caller's to drop afterwards (values are moved out of them), references bound to
    // ByRef parameters. Info, when given, holds the error a failed run ends with.
    virtual HRESULT CallProcedure(TFunction *fn, int argc, Variant *args, Variant *result, EXCEPINFO *info) = 0;
    // Runs of the script in progress (any thread may ask).
    virtual int RunsInProgress() = 0;
};
// Null for other engines.
IVbsProcedureCalls *VbsProcedureCallsOf(IActiveScript *engine);

} // namespace vel::vbs
