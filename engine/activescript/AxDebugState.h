#pragma once
// The process-wide debug-manager state of the engine: the process debug
// manager, this process's debug application and its cookie, and the lock
// that guards them. Made on first need; a failed creation is tried again later.
#include "platform/axscript/Dcaxscript.h"
#include <atomic>
#include <mutex>

namespace vel {

// A recursive lock that can tell who holds it, as a critical section's record does (the
// script variable fPDMLock shows it): usable with std::lock_guard.
class TPDMLock {
public:
    void lock();
    bool try_lock();
    void unlock();
    struct TState {
        qint32 LockCount = -1;      // -1 free, else the threads waiting for it
        qint32 RecursionCount = 0;  // how often the owner holds it
        qint32 OwningThread = 0;    // the owner's thread id (0: none)
    };
    TState State() const;

private:
    std::recursive_mutex FMutex;
    std::atomic<qint32> FOwner{0};
    std::atomic<qint32> FDepth{0};
    std::atomic<qint32> FWaiting{0};
};

extern ComPtr<IProcessDebugManager> _PDM;
extern ComPtr<IDebugApplication> _DebugApplication;
extern uint32_t _AppHandle;
extern TPDMLock fPDMLock;

// The manager (creating it and the debug application named AppName when missing); null
// when the machine has none.
ComPtr<IProcessDebugManager> GetProcessDebugManager();
// The debug application's CauseBreak (made first when missing); nothing without a manager.
void BreakIntoDebugger();
// Engine shutdown: removes the application from the manager and lets both go.
void ShutdownProcessDebugManager();

} // namespace vel
