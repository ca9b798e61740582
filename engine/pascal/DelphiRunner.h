#pragma once
// TDelphiRunner: the runner of the Pascal-like language "DelphiScript". It
// compiles a module, keeps the compiler as the module's symbol table, runs the
// p-code on the interpreter and exposes the module as a dispatch object: every
// procedure, function and variable, every named item and every named constant
// has a dispatch id, so scripters, event links and other scripts call in
// through GetIDsOfNames and Invoke. It also writes and reads the compiled
// module inside a compiled-script stream and follows a connected debugger.
#include "engine/interp/Interpreter.h"
#include "engine/pascal/DebugUnit.h"
#include "engine/pcode/CompilerHost.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/scripter/InProcessDebugger.h"
#include "engine/scripter/ScriptRunner.h"
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace vel {

VEL_EVENT(TExecuteLineEvent, void(TObject *Sender, qint32 LineNo))

// Dispatch id ranges of a module.
inline constexpr DISPID FirstConstDispID = 65000;   // + index of a named constant
inline constexpr DISPID LastIdentDispID = 64999;    // identifier index + 1 up to here
inline constexpr DISPID LastItemDispID = -65534;    // -(item index + 1) down to here

class TDelphiRunner : public TScriptRunner, public IDispatch, public IInterpreterHost {
    VEL_CLASS(TDelphiRunner, TScriptRunner)

public:
    TDelphiRunner(TDCScripter *scripter, const QString &scriptName);
    ~TDelphiRunner() override;

    // ---- TScriptRunner ----
    IDispatch *GetScriptDispatch() override { return this; }
    QString GetModuleAlias() override { return QStringLiteral("self"); }
    // Deferred while dispatch references are held.
    void FreeRunner() override;
    void DoInterrupt() override;
    // As the base, but an error that a protected block of a run on this thread is
    // to take is raised here, on the host's side of the call, since Invoke itself
    // only reports it.
    Variant DispatchMethod(const QString &name, int paramCount, Variant *params) override;
    // Compile errors raise (ReportCompileError); it never returns false.
    bool ParseScript(const QString &text) override;
    void AddItem(const QString &name, bool isGlobal, IDispatch *dispatch) override;
    void DoRemoveItem(const QString &name) override;
    void GetVarList(TStrings &list) override;
    void SaveToStream(QIODevice &stream) override;
    void LoadFromStream(QIODevice &stream) override;
    Variant EvaluateExpression(const QString &expr) override;
    void TraceInto() override;
    void StepOver() override;
    int CurrentExecutionLine() override;
    void DebugObjectChanged() override;
    void GetWatchesPreffixes(QString &hexPrefix, QString &stringQuote) override;

    // ---- IUnknown / IDispatch ----
    HRESULT QueryInterface(const TGUID &iid, void **obj) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetTypeInfoCount(uint32_t *count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info) override;
    HRESULT GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds) override;
    HRESULT Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *excepInfo, uint32_t *argErr) override;

    // ---- IInterpreterHost ----
    bool HasExecuteLineHandler() const override { return bool(FOnExecuteLine); }
    [[noreturn]] void ReportCompileError(const QString &message, qint32 line, qint32 column) override;
    const TIdentListItem *Identifier(qint32 index) const override;
    bool FindNamedItem(const QString &name, ComPtr<IDispatch> &item) override;
    bool BindProcedureCall(const QString &name, ComPtr<IDispatch> &object, DISPID &id) override;
    bool BindNamedItem(const QString &name, IDispatch *&item) override;
    quint64 BindingEpoch() override;
    bool BindScriptRoutine(IDispatch *object, DISPID id, TScriptRoutineBinding &binding) override;
    HRESULT CallBoundRoutine(const TIdentListItem &routine, Variant *const *args, int argCount, Variant &result,
                             EXCEPINFO &excepInfo) override;
    Variant DispatchBound(TBoundCall &bound, const QString &name, int paramCount, Variant *params) override;
    int RunCount() const override;
    void ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found, HRESULT &code,
                              EXCEPINFO &excepInfo, uint16_t flags, int argCount) override;
    void InvokeError(const QString &name, HRESULT code, EXCEPINFO &excepInfo) override;
    qint32 GetStackState() override;
    void SetStackState(qint32 state) override;
    void ExecuteLine(qint32 line) override;
    void MakeDebugObjectCurrent() override;
    bool DebugObjectBreakpoint(qint32 line) override;
    void CauseBreak() override;
    void UseUnit(const QString &unitName) override;
    void UnloadUnit(const QString &unitName) override;

    // ---- compilation ----
    void CheckCompiled() const;
    void FreeProg();
    TInterpreter *Prog() const { return FProg.get(); }
    THalCompiler *Compiler() const { return FCompiler.get(); }
    const QString &Source() const { return FSource; }

    // ---- dispatch members ----
    HRESULT MethodCall(const TIdentListItem &descriptor, DISPPARAMS *params, Variant *result);
    HRESULT GetProperty(const TIdentListItem &descriptor, Variant *result);
    HRESULT PutProperty(const TIdentListItem &descriptor, DISPPARAMS *params);

    // ---- module information ----
    bool FindConstant(const QString &name, Variant &value) const;
    void GetProgramCodes(QIODevice &stream) const;
    void DoOut(const QString &) {}
    // The evaluator's view of the module: a script identifier as the current
    // routine sees it, its value, and a call of a script function.
    const TIdentListItem *FindScriptIdent(const QString &name) const;
    Variant VariableValue(const TIdentListItem &descriptor) const;
    Variant CallFunction(const TIdentListItem &descriptor, std::vector<Variant> &argsLastFirst);

    // ---- execution control and debugging ----
    void SetOnExecuteLine(const TMethod &handler);
    const TMethod &OnExecuteLine() const { return FOnExecuteLine; }
    int GetExecutionLine() { return CurrentExecutionLine(); }
    IDebugUnit *DebugUnit() const { return FDebugUnit.get(); }
    IDebugProject *DebugProject() const { return FDebugProject; }
    // The line hook: decides, at every new traced line, whether a debugger stops here.
    void ChangeTraceLine(const TLineDebugInfo &debugInfo);
    void FunctionEnter(qint32 newLine, qint32 oldLine, const QString &callName, int cArgs, const Variant *pArgs);
    void FunctionExit();
    // True: the debugger has the statement in error skipped.
    bool CatchException(const Exception &E, const TLineDebugInfo &debugInfo);

private:
    class TCompilerHost;
    IInProcessDebugger *InProcessDebugger() const;
    void UpdateTracing();
    struct TNameCache {
        std::mutex Lock;
        QString Name;
        DISPID ID = DISPID_UNKNOWN;
        bool Valid = false;
    };

    HRESULT DoInvoke(DISPID dispId, uint16_t flags, DISPPARAMS *params, Variant *result, EXCEPINFO &info,
                     const TIdentListItem *&descriptor);
    HRESULT InvokeIdent(const TIdentListItem &d, uint16_t flags, DISPPARAMS *params, Variant *result,
                        EXCEPINFO &info);
    HRESULT InvokeFailed(std::exception_ptr error, const TIdentListItem *descriptor, EXCEPINFO &info);
    DISPID LookupName(const QString &name) const;
    bool UsesExceptions() const;
    void ClearNameCache();
    std::unique_ptr<THalCompiler> CompileSource(const QString &text, QByteArray &image);
    void _OnDebuggerConnect(IDebugUnit *sender);
    void _OnDebuggerDisconnect(IDebugUnit *sender);
    bool StopHere(const TLineDebugInfo &debugInfo, qint32 line);

    std::unique_ptr<TCompilerHost> FHost;
    std::unique_ptr<TInterpreter> FProg;
    std::unique_ptr<THalCompiler> FCompiler;
    // One reference is the owner's, given up by FreeRunner.
    std::atomic<uint32_t> FRefCount{1};
    QString FSource;
    // Set when the compile being made has reported its error through the runner.
    bool FCompileErrorReported = false;
    TMethod FOnExecuteLine;
    mutable TNameCache FNameCache;
    // Moves (to a value no runner had) with every change that clears the name cache.
    std::atomic<quint64> FGeneration;
    IDebugProject *FDebugProject = nullptr;
    std::unique_ptr<IDebugUnit> FDebugUnit;
};

// Reports a compile or run-time error: through Runner's ScriptError when
// there is a runner (a handled error or a silent runner ends with the silent
// abort), else, and when the error is not handled, raises ECompilerError with
// the 1-based position. Line and Column are the zero-based ones of the caller.
[[noreturn]] void ReportCompileError(TObject *sender, TScriptRunner *runner, const QString &message, qint32 line,
                                     qint32 column);

// The text of a result code that the interpreter left undescribed.
QString InvokeErrorText(HRESULT code);

// Registers the runner under "pas" / "DelphiScript" with its built-in routines;
// later calls do nothing until UnregisterDelphiRunner.
void RegisterDelphiRunner();
void UnregisterDelphiRunner();
TScriptRunClass DelphiRunnerClass();

} // namespace vel
