#pragma once
// TScriptRunner: what every language runner does for a script component, and
// the base behaviour of the operations a runner leaves alone. A script
// component talks to its language only through this class. TRunInfo ties one
// runner to its scripter and module; RunModule runs a module's script without
// a scripter.
#include "engine/scripter/BoundCall.h"
#include "engine/registry/CompWrapper.h"
#include "engine/scripter/ScriptErrorHandler.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/ComponentTree.h"
#include <QIODevice>
#include <QPointer>
#include <atomic>
#include <functional>

namespace vel {

class TDCScripter;
class TScriptRunner;

// A runner class: its class record (for the registry and the routines reserved
// to it) and its virtual constructor.
struct TScriptRunnerClass {
    TClass Meta = nullptr;
    std::function<TScriptRunner *(TDCScripter *AScripter, const QString &AScriptName)> Create;
};
using TScriptRunClass = const TScriptRunnerClass *;

// The one runner class record of R (R must have the constructor (TDCScripter *, const QString &)).
template <class R> TScriptRunClass RunnerClassOf()
{
    static const TScriptRunnerClass cls{R::StaticClass(), [](TDCScripter *s, const QString &n) -> TScriptRunner * {
                                            return new R(s, n);
                                        }};
    return &cls;
}

class TScriptRunner : public TPersistent, public TWrapperRunner {
    VEL_CLASS(TScriptRunner, TPersistent)

public:
    TScriptRunner(TDCScripter *AScripter, const QString &AScriptName);
    ~TScriptRunner() override;
    TScriptRunner(const TScriptRunner &) = delete;
    TScriptRunner &operator=(const TScriptRunner &) = delete;

    // ---- the operations a language supplies or overrides ----
    // The script's own dispatch: its procedures and global variables.
    virtual IDispatch *GetScriptDispatch();
    // Stores the position and text, then passes the error to OnScriptError.
    virtual void ScriptError(TObject *Sender, const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, bool &Handled);
    virtual void StopScript() {}
    // An error of this runner was left unhandled: a language that keeps reporting
    // later errors of the same run stops doing so.
    virtual void ErrorCancelled() {}
    virtual QString GetModuleAlias() { return {}; }
    virtual void DoRemoveItem(const QString &Name);
    // End of life; a runner whose dispatch is still referenced may defer it.
    virtual void FreeRunner();
    virtual void DoInterrupt() {}
    virtual Variant DispatchMethod(const QString &Name, int ParamCount, Variant *Params);
    // The same for a caller that calls one name many times (an event): Bound keeps
    // what the name resolved to while the runner's program stands. Params are the
    // caller's to drop afterwards: the call may move values out of them. A language
    // without a faster way calls by name.
    virtual Variant DispatchBound(TBoundCall &Bound, const QString &Name, int ParamCount, Variant *Params)
    {
        (void)Bound;
        return DispatchMethod(Name, ParamCount, Params);
    }
    virtual bool ParseScript(const QString &Text) = 0;
    virtual void AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch);
    virtual void GetVarList(TStrings &List) = 0;
    virtual void SaveToStream(QIODevice &Stream);
    virtual void LoadFromStream(QIODevice &Stream);
    virtual Variant EvaluateExpression(const QString &Expr);
    virtual void TraceInto() {}
    virtual void StepOver() {}
    virtual int CurrentExecutionLine() { return -1; }
    // The scripter's DebugObject was set or cleared.
    virtual void DebugObjectChanged() {}
    virtual void GetWatchesPreffixes(QString &HexPrefix, QString &StringQuote);

    // ---- fixed operations ----
    Variant Run() { return DispatchMethod(QString(), 0, nullptr); }
    void RemoveItem(const QString &Name);
    void ClearNamedItems();
    void DoneGlobals();
    void AddGlobals();
    int GetIDByName(const QString &Name);
    void SetVarValue(const QString &Name, const Variant &Value);
    Variant GetVarValue(const QString &Name);

    // ---- state ----
    TMethod OnScriptError;  // TScriptErrorHandler
    // Named items: name -> dispatch (one reference each), first of a name wins.
    int ItemCount() const { return FItems.Count(); }
    QString ItemName(int Index) const { return FItems[Index]; }
    IDispatch *ItemDispatch(int Index) const { return static_cast<IDispatch *>(FItems.Objects(Index)); }
    IDispatch *FindItem(const QString &Name) const;
    int IndexOfItem(const QString &Name) const;
    // Names whose members are visible without the item name, in insertion order.
    const TStringList &GlobalItems() const { return FGlobalItems; }
    // Changes whenever a named or global item is added or removed (bindings made by name go stale).
    quint32 ItemsEpoch() const { return FItemsEpoch.load(std::memory_order_acquire); }
    TDCScripter *Scripter() const { return FScripter; }
    TDCompWrapper *GlobalsWrapper() const { return FGlobalsWrapper.Get(); }
    QString ScriptName() const { return FScriptName; }
    int ErrorLine = 0;
    int ErrorChar = 0;
    QString ErrorMessage;
    // Calls inside the runner (0 when none); a runner whose program counts its own
    // runs adds those (its bound calls are not counted here).
    virtual int RunCount() const { return FRunCount.load(std::memory_order_acquire); }
    TComponent *DefaultObject() const { return FDefaultObject; }
    void SetDefaultObject(TComponent *Value) { FDefaultObject = Value; }
    bool Silent = false;
    bool StrictSyntaxCheck = false;
    bool ScripterDestroyed = false;
    // For the script binding of the published properties.
    bool GetSilent() const { return Silent; }
    void SetSilent(bool Value) { Silent = Value; }
    bool GetStrictSyntaxCheck() const { return StrictSyntaxCheck; }
    void SetStrictSyntaxCheck(bool Value) { StrictSyntaxCheck = Value; }

    // ---- TWrapperRunner: what the globals wrapper asks of its runner ----
    TClass RunnerClass() const override { return ClassType(); }
    int GetUserVarID(const QString &Name) override;
    Variant GetUserVar(int ID) override;
    void SetUserVar(int ID, const Variant &Value) override;
    TClass ModuleClass() const override;

protected:
    // Counts a call that is inside the runner (atomically: calls come from several threads).
    struct TRunCounter {
        explicit TRunCounter(TScriptRunner *R) : Runner(R) { Runner->FRunCount.fetch_add(1, std::memory_order_acq_rel); }
        ~TRunCounter() { Runner->FRunCount.fetch_sub(1, std::memory_order_acq_rel); }
        TScriptRunner *Runner;
    };

private:
    // The scripter while it may be touched.
    TDCScripter *LiveScripter() const { return ScripterDestroyed ? nullptr : FScripter; }

    void ItemsChanged()
    {
        FItemsEpoch.fetch_add(1, std::memory_order_acq_rel);
        MoveMemberSiteEpoch();
    }

    TStringList FItems;
    TStringList FGlobalItems;
    std::atomic<quint32> FItemsEpoch{0};
    TDCScripter *FScripter;
    ComPtr<TDCompWrapper> FGlobalsWrapper;
    QString FScriptName;
    std::atomic<int> FRunCount{0};
    QPointer<TComponent> FDefaultObject;
};

// Number of runner globals objects alive (the engine's list of them).
int RunnerGlobalsCount();

// One loaded script: the runner (owned), the default object and ModalRun.
struct TRunInfo {
    TScriptRunner *Runner = nullptr;
    QPointer<TComponent> Module;
    bool ModalRun = false;
};

// What the run info is made from.
struct TRunInfoParams {
    TScriptRunClass RunnerClass = nullptr;
    TComponent *DefaultObject = nullptr;
    bool ModalRun = false;
    TComponent *HookTarget = nullptr;
    QString FilerID;
    QIODevice *CompiledStream = nullptr;
    TDCScripter *Scripter = nullptr;
    bool HookAll = false;
    TMethod ErrorHandler;  // TScriptErrorHandler
    const TStrings *Script = nullptr;
};

// Makes the runner, its name space and its compiled script; nullptr when the
// script did not compile. An exception frees what was made and propagates.
TRunInfo *CreateRunInfo(const TRunInfoParams &Params);
// Unbinds the module's handlers, ends the globals and frees the runner.
void FreeRunInfo(TRunInfo *Info);

// Runs a module's script without a scripter: only what the language runs while parsing.
void RunModule(TScriptRunClass RunnerClass, TComponent *Module, bool ModalRun, const TStrings &Script,
               const TMethod &ErrorHandler);

} // namespace vel
