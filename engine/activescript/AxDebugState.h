#pragma once
// The process-wide debug-manager state of the engine: the process debug
// manager, this process's debug application and its cookie, and the lock
// that guards them. Made on first need; a failed creation is tried again later.
#include "platform/axscript/Dcaxscript.h"
#include <mutex>

namespace vel {

extern ComPtr<IProcessDebugManager> _PDM;
extern ComPtr<IDebugApplication> _DebugApplication;
extern uint32_t _AppHandle;
extern std::recursive_mutex fPDMLock;

// The manager (creating it and the debug application named AppName when missing); null
// when the machine has none.
ComPtr<IProcessDebugManager> GetProcessDebugManager();
// The debug application's CauseBreak (made first when missing); nothing without a manager.
void BreakIntoDebugger();
// Engine shutdown: removes the application from the manager and lets both go.
void ShutdownProcessDebugManager();

} // namespace vel
