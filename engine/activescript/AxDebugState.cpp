// The engine's process debug manager and debug application, made on first need under one lock;
// breaking into the debugger; shutting it down.
#include "engine/activescript/AxDebugState.h"
#include "engine/scripter/AppName.h"
#include <unistd.h>

namespace vel {

ComPtr<IProcessDebugManager> _PDM;
ComPtr<IDebugApplication> _DebugApplication;
uint32_t _AppHandle = 0;
TPDMLock fPDMLock;

// The caller counts as waiting until the mutex is its own. Owner and depth are written only with
// the mutex held.
void TPDMLock::lock()
{
    ++FWaiting;
    FMutex.lock();
    --FWaiting;
    FOwner = qint32(::gettid());
    ++FDepth;
}

bool TPDMLock::try_lock()
{
    if (!FMutex.try_lock())
        return false;
    FOwner = qint32(::gettid());
    ++FDepth;
    return true;
}

void TPDMLock::unlock()
{
    // Done before the mutex is released: clearing the owner afterwards could wipe out the id just
    // written by the next thread. Inner unlocks of a nested hold leave the owner alone.
    if (--FDepth == 0)
        FOwner = 0;
    FMutex.unlock();
}

TPDMLock::TState TPDMLock::State() const
{
    // Reads the atomics without taking the mutex, so it does not block, but the three figures may
    // come from slightly different moments.
    TState s;
    s.OwningThread = FOwner;
    s.RecursionCount = s.OwningThread ? FDepth.load() : 0;
    s.LockCount = s.OwningThread ? FWaiting.load() : -1;
    return s;
}

ComPtr<IProcessDebugManager> GetProcessDebugManager()
{
    std::lock_guard lock(fPDMLock);
    if (!_PDM)
        CoCreateInstance(CLSID_ProcessDebugManager, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                         IID_IProcessDebugManager, _PDM.PutVoid());
    if (!_DebugApplication && _PDM) {
        ComPtr<IDebugApplication> app;
        if (Succeeded(_PDM->CreateApplication(app.Put())) && app) {
            app->SetName(AppName);
            uint32_t cookie = 0;
            // The application is published only once the manager has accepted it, so _AppHandle is
            // valid whenever _DebugApplication is set. Otherwise the next call tries again.
            if (Succeeded(_PDM->AddApplication(app.Get(), &cookie))) {
                _DebugApplication = app;
                _AppHandle = cookie;
            }
        }
    }
    return _PDM;
}

void BreakIntoDebugger()
{
    GetProcessDebugManager();
    ComPtr<IDebugApplication> app;
    {
        std::lock_guard lock(fPDMLock);
        app = _DebugApplication;
    }
    // Outside the lock: the break observer takes the debuggees' locks.
    if (app)
        app->CauseBreak();
}

void ShutdownProcessDebugManager()
{
    std::lock_guard lock(fPDMLock);
    // The cookie has meaning only to this manager, so it is handed back before the manager is
    // released.
    if (_PDM)
        _PDM->RemoveApplication(_AppHandle);
    _PDM.Reset();
    if (_DebugApplication)
        _DebugApplication->Close();
    _DebugApplication.Reset();
    _AppHandle = 0;
}

} // namespace vel
