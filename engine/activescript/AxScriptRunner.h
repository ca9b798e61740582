#pragma once
// TAxScriptRunner: the language runner that hosts an Active Scripting engine
// (made by class identifier), gives it the script and the scripter's named
// objects, reports its errors through the runner's error path and registers
// each script text as a debug document. TVbsScriptRunner and the other engine
// classes differ only in their identifier.
#include "engine/scripter/ScriptRunner.h"
#include "platform/axscript/Dcaxscript.h"
#include "platform/com/ComObject.h"
#include "platform/rtl/RunInterrupts.h"
#include <memory>

namespace vel::vbs {
class IVbsProcedureCalls;
}

namespace vel {

class TAxScriptRunner;

inline const QString SScriptEngineRunException = QStringLiteral("Скрипт не может быть запущен");

// The host side the engine talks to. Reference counted like any COM object:
// the engine may hold it after the runner lets go.
class TActiveScriptSite final : public ComObject<IActiveScriptSiteDebug, IActiveScriptSiteWindow, IActiveScriptSite> {
public:
    explicit TActiveScriptSite(const QString &Name);

    void AddItem(const QString &Name, IUnknown *Item, uint32_t Flags);

    // IActiveScriptSite
    HRESULT GetLCID(LCID *Lcid) override;
    HRESULT GetItemInfo(const QString *AName, uint32_t ReturnMask, IUnknown **Item, ITypeInfo **TypeInfo) override;
    HRESULT GetDocVersionString(QString *Version) override;
    HRESULT OnScriptTerminate(const Variant *Result, const EXCEPINFO *Info) override;
    HRESULT OnStateChange(SCRIPTSTATE State) override;
    HRESULT OnScriptError(IActiveScriptError *Error) override;
    HRESULT OnEnterScript() override;
    HRESULT OnLeaveScript() override;
    // IActiveScriptSiteWindow
    HRESULT GetWindow(HWND *Window) override;
    HRESULT EnableModeless(bool Enable) override;
    // IActiveScriptSiteDebug
    HRESULT GetDocumentContextFromPosition(uint32_t SourceContext, uint32_t CharOffset, uint32_t NumChars,
                                           IDebugDocumentContext **Context) override;
    HRESULT GetApplication(IDebugApplication **App) override;
    HRESULT GetRootApplicationNode(IDebugApplicationNode **Node) override;
    HRESULT OnScriptErrorDebug(IActiveScriptErrorDebug *Error, bool *EnterDebugger,
                               bool *CallOnScriptErrorWhenContinuing) override;

    // Named items: name -> item, the first of a name kept (plain references: the runner keeps them alive).
    TStringList Items;
    TAxScriptRunner *Runner = nullptr;  // the error handler; null once the runner is gone
    ComPtr<IDebugDocumentHelper> DocHelper;
    QString Name;
    bool ErrorCancelledFlag = false;
    ComPtr<IActiveScript> Engine;

protected:
    ~TActiveScriptSite() override;
};

// One engine run of a runner.
class TScriptRun {
public:
    TScriptRun(const QString &Name, TAxScriptRunner *Runner);
    ~TScriptRun();
    bool InitEngine();
    // ParseScriptText's result (0 is success); an exception inside becomes a failure code.
    HRESULT ParseScript(const QString &Code);
    void StopEngine();

    QString ScriptName;
    ComPtr<TActiveScriptSite> Site;
    TGUID CatID = GUID_NULL;
    TAxScriptRunner *Runner;
    ComPtr<IActiveScript> Engine;
    ComPtr<IActiveScriptParse> EngineParser;
    ComPtr<IDispatch> ScriptDispatch;
    // The engine listed for the stop signal's watcher while it stands.
    std::unique_ptr<TRunInterrupt> Interrupt;
    vbs::IVbsProcedureCalls *Procedures = nullptr;  // our own engine's short way to its procedures
};

class TAxScriptRunner : public TScriptRunner {
    VEL_CLASS(TAxScriptRunner, TScriptRunner)
public:
    TAxScriptRunner(TDCScripter *Scripter, const QString &Name);
    ~TAxScriptRunner() override;

    IDispatch *GetScriptDispatch() override;
    Variant DispatchBound(TBoundCall &Bound, const QString &Name, int ParamCount, Variant *Params) override;
    int RunCount() const override;
    void StopScript() override;
    void DoRemoveItem(const QString &Name) override;
    void DoInterrupt() override;
    bool ParseScript(const QString &Text) override;
    void AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch) override;
    void GetVarList(TStrings &Strings) override;
    void ErrorCancelled() override;
    virtual TGUID GetDefaultCatID() = 0;

    void SetCatID(const TGUID &Id);
    TGUID GetCatID() const { return FRun->CatID; }
    void Stop();
    TScriptRun *Run() const { return FRun; }
    // The script's procedures (for binding Item_Event procedures to the items' events).
    QStringList RoutineNames();

protected:
    // Each engine class calls this at the end of its constructor.
    void StartEngine() { SetCatID(GetDefaultCatID()); }

private:
    void BindItemEvents();
    TScriptRun *FRun;
};

#define VEL_AX_RUNNER(ClassName, Id)                                                  \
    class ClassName : public TAxScriptRunner {                                        \
        VEL_CLASS(ClassName, TAxScriptRunner)                                         \
    public:                                                                           \
        ClassName(TDCScripter *S, const QString &N) : TAxScriptRunner(S, N) { StartEngine(); } \
        TGUID GetDefaultCatID() override { return Id; }                               \
        void GetWatchesPreffixes(QString &HexPrefix, QString &StringQuote) override;  \
    };

VEL_AX_RUNNER(TVbScriptRunner, CATID_VBScript)
VEL_AX_RUNNER(TVbScriptEncodeRunner, CATID_VBScriptEncode)
VEL_AX_RUNNER(TJavaScriptRunner, CATID_JScript)
VEL_AX_RUNNER(TJavaScriptEncodeRunner, CATID_JScriptEncode)
VEL_AX_RUNNER(TPythonScriptRunner, CATID_PythonScript)
VEL_AX_RUNNER(TPerlScriptRunner, CATID_PerlScript)
VEL_AX_RUNNER(TEnableScriptRunner, CATID_CypressEnable)
#undef VEL_AX_RUNNER

// The script's routine names as its language's code designer lists them.
void GetRoutineNames(TDCScripter *Scripter, TStrings *Strings);

// The VBScript engine's factory, the process debug manager's and the runner under
// "vbs" / "VBScript"; a second call does nothing.
void RegisterVbScriptRunner();
void UnregisterVbScriptRunner();
TScriptRunClass VbScriptRunnerClass();

} // namespace vel
