// Registers the VBScript runner (our engine behind the Active Scripting runner) and the member
// path through which it reaches our wrappers.
#include "engine/activescript/AxDebugState.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/registry/CompWrapper.h"
#include "platform/vcl/ComponentTree.h"
#include "engine/scripter/RunnerRegistry.h"
#include "engine/scripter/StandaloneRun.h"
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/vbscript/VbsEngine.h"
#include "platform/vbscript/VbsRuntime.h"
#include <mutex>

namespace vel {

namespace {

std::mutex &RegistrationLock()
{
    static std::mutex lock;
    return lock;
}

bool Registered = false;

// VBScript reaches the members of our wrappers as DelphiScript does: through a memory per
// call site of the member the name found, not by name on every call.
class TWrapperMemberPath final : public vbs::IVbsMemberPath {
public:
    void *NewSite() override { return new TMemberSite; }
    void FreeSite(void *Site) override { delete static_cast<TMemberSite *>(Site); }
    bool Invoke(void *Site, IDispatch *Disp, const QString &Name, uint16_t Flags, Variant *const *Args, int Argc,
                Variant &Result, HRESULT &Code, EXCEPINFO &Info) override
    {
        TDCompWrapper *w = Disp2PlainWrapper(Disp);
        if (!w)
            return false;
        TMemberSite &site = *static_cast<TMemberSite *>(Site);
        // the member the site knows on the same object, nothing made or registered since:
        // the child's wrapper, or the member's own reader
        if (Flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
            if (TObject *o = w->SiteObject(site, ComponentTreeEpoch(), RegistrationCounter())) {
                if (site.Access == TSiteAccess::Child && Argc == 0 && site.Child) {
                    Result = Variant(site.Child.Get());
                    Code = S_OK;
                    return true;
                }
                if (TakesAtSite(site, Argc)) {
                    Code = NativeDispatchGuard(&Info, [&] { return TDCompWrapper::ReadAtSite(site, o, Args, Argc, Result); });
                    return true;
                }
            }
        }
        Variant reversed[MaxArgs];  // the dispatch order, last first
        for (int k = 0; k < Argc; ++k)
            reversed[k] = *Args[Argc - 1 - k];
        bool found = false;
        Code = NativeDispatchGuard(&Info, [&] {
            HRESULT hr = S_OK;
            found = w->InvokeAtSite(Name, site, Flags, TArgs{reversed, Argc}, Result, hr);
            return hr;
        });
        return found || Failed(Code);
    }
    IDispatch *HeldObject(void *Site, IDispatch *Disp) override
    {
        // the child's wrapper the site holds, while the site still stands for it
        TDCompWrapper *w = Disp2PlainWrapper(Disp);
        TMemberSite &site = *static_cast<TMemberSite *>(Site);
        if (!w || !w->SiteObject(site, ComponentTreeEpoch(), RegistrationCounter()) ||
            site.Access != TSiteAccess::Child)
            return nullptr;
        return site.Child.Get();
    }
};

} // namespace

TScriptRunClass VbScriptRunnerClass()
{
    return RunnerClassOf<TVbScriptRunner>();
}

void RegisterVbScriptRunner()
{
    std::lock_guard lock(RegistrationLock());
    if (Registered)
        return;
    vbs::RegisterVBScriptEngine();
    static TWrapperMemberPath memberPath;
    vbs::SetVbsMemberPath(&memberPath);
    RegisterProcessDebugManager();
    SetBreakRunningScriptHook(BreakIntoDebugger);
    RegisterScriptRunner(VbScriptRunnerClass(), QStringLiteral("vbs"), QStringLiteral("VBScript"));
    Registered = true;
}

void UnregisterVbScriptRunner()
{
    std::lock_guard lock(RegistrationLock());
    if (!Registered)
        return;
    UnregisterScriptRunner(VbScriptRunnerClass());
    SetBreakRunningScriptHook(nullptr);
    ShutdownProcessDebugManager();
    UnregisterProcessDebugManager();
    vbs::UnregisterVBScriptEngine();
    Registered = false;
}

} // namespace vel
