#pragma once
// TDCScripter: the component through which every script module is loaded and
// run. It holds the script text (or its file) and the language, picks the
// runner, builds the script's name space, compiles, runs the main block and
// lets the host call any script procedure by name. One per script module.
#include "engine/scripter/IDEObjectList.h"
#include "engine/scripter/ScriptRunner.h"
#include "platform/forms/Forms.h"
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vel {

class TDCScripter;
class TEventItems;

VEL_EVENT(TGetUserVarIDProc, void(const QString &VarName, qint32 &VarID))
VEL_EVENT(TGetUserVarProc, void(const QString &VarName, qint32 VarID, Variant &VarValue))
VEL_EVENT(TSetUserVarProc, void(const QString &VarName, qint32 VarID, const Variant &VarValue))
VEL_EVENT(TGetScriptNamePathProc, void(TObject *Sender, QString &ScriptName, QString &ScriptPath))

// The record sent to the notifiers with every script error.
struct TScriptErrorInfo {
    QString FilerID;
    QString FileName;
    qint32 CharNo = 0;  // as the runner reported them: 0-based
    qint32 LineNo = 0;
    EXCEPINFO ExcepInfo;
};

// The process-wide error handler a host may set (nil otherwise).
extern TMethod GlobalScriptErrorHandler;

// The component pack's abstract scripter: what the form designer calls.
class TDCSimpleScripter : public TComponent {
    VEL_CLASS(TDCSimpleScripter, TComponent)
public:
    using TComponent::TComponent;
    virtual void BeginDesign() = 0;
    virtual void EndDesign() = 0;
    virtual void CreateEvent(TComponent *Component, const QString &EventName, const QString &ProcName,
                             bool CallExisting = true) = 0;
    virtual void RenameEvent(const QString &OldName, const QString &NewName) = 0;
    virtual void EventDeleted(const QString &ProcName) = 0;
};

// The parent is typed by the base class: an event of a class cannot name the class being built.
VEL_EVENT(TGetParentScripterProc, void(TObject *Sender, TDCSimpleScripter *&ParentScripter))
VEL_EVENT(TGetUnitScripterProc, void(TObject *Sender, const QString &UnitName, TDCSimpleScripter *&Scripter))
VEL_EVENT(TGetUnitFileNameProc, void(TObject *Sender, const QString &UnitName, QString &AFilerID, QString &AFileName,
                                     bool &processed))
VEL_EVENT(TAutoCreateFormHandler, void(TObject *Sender, const QString &FileName, const QString &FormClassName,
                                       bool &AutoCreate))
VEL_EVENT(TModuleLoadedProc, void(TObject *Sender, TComponent *AModule, const QString &OrigClassName))
// Not published: the class is not a script value.
using TGetFormClassProc = std::function<void(TObject *Sender, TClass &FormClass)>;

// Process-wide, asked after a scripter's own handler with the same arguments.
extern TMethod GlobalOnAutoCreateForm;  // TAutoCreateFormHandler
extern TGetFormClassProc GlobalOnGetFormClass;

class TScriptModuleClass;

class TDCScripter : public TDCSimpleScripter {
    VEL_CLASS(TDCScripter, TDCSimpleScripter)

public:
    explicit TDCScripter(TComponent *AOwner);
    ~TDCScripter() override;

    // ---- reference counting on top of ownership ----
    int AddRef();
    int Release();
    int RefCount() const { return FRefCount; }
    // Frees the scripter now, or when the last call inside it returns.
    void FreeWhenIdle();

    // ---- running and calling ----
    Variant Run();
    Variant CallNoParamsMethod(const QString &Name);
    Variant DispatchMethod(const QString &Name, QList<Variant> Params);
    // The one door into the script; Params has ParamCount variants, element 0 first.
    Variant _DispatchMethod(const QString &Name, int ParamCount, Variant *Params);
    // The same for a caller that calls one name many times (see TBoundCall; nullptr: by name).
    Variant _DispatchBound(TBoundCall *Bound, const QString &Name, int ParamCount, Variant *Params);
    bool InitScriptRun();
    bool CreateScriptRunner();
    bool LoadScript();
    TScriptRunClass GetScriptRunClass();
    TScriptRunner *GetScriptRun() const;
    TScriptRunner *ScriptRun() const { return GetScriptRun(); }
    // The run info of the loaded script (nullptr while loading or empty).
    TRunInfo *RunInfo() const { return FRunInfo.load(std::memory_order_acquire); }
    // The run info while it is being made, then once it is complete; nullptr drops it.
    void SetBuildingRunInfo(TRunInfo *Info) { FBuildingRunInfo.store(Info, std::memory_order_release); }
    void SetRunInfo(TRunInfo *Info);
    // Discards the runner; the next call loads and compiles again. While a call is
    // inside the runner on this thread the stop waits for the outermost call to
    // return; calls on other threads are waited for.
    void Stop();
    void StopScripts();
    void Finish();
    void KillCreatedModule();
    void InterruptScript();
    bool IsRunning() const;
    void TraceInto();
    void StepOver();
    int CurrentExecutionLine();
    QString GetDisplayScriptName() const;

    // ---- name space ----
    void AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch);
    void AddItemToScript(const TItemInfo &Item);
    void AddObjectToScript(TObject *Object, const QString &Name, bool IsGlobal);
    ComPtr<IDispatch> GetDispatch(TObject *Object);
    void AddObjectsToScript();
    void RemoveItem(const QString &Name);
    int NamedItemCount() const { return int(FNamedItems.size()); }
    const TItemInfo &NamedItem(int Index) const { return *FNamedItems[Index]; }
    Variant GetScriptVar(const QString &Name);
    void SetScriptVar(const QString &Name, const Variant &Value);

    // ---- user variables ----
    int GetUserVarID(const QString &Name);
    Variant GetUserVar(int Index);
    HRESULT SetUserVar(int Index, const Variant &Value);
    int UserVarCount() const { return FUserVarNames.Count(); }

    // ---- syntax check ----
    bool CheckSyntaxEx2(int &Line, int &Column, QString &ErrorText, bool StrictSyntax);
    bool CheckSyntaxEx(int &Line, int &Column, bool StrictSyntax);
    bool CheckSyntax();

    // ---- errors ----
    virtual void ScriptError(TObject *Sender, const EXCEPINFO &ExcepInfo, qint32 CharNo, qint32 LineNo,
                             bool &Handled);
    QString GetErrorString(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo);
    [[noreturn]] void RaiseScriptError(const QString &Msg);

    // ---- units and modules ----
    virtual TComponent *LoadModule(const QString &FilerID, const QString &FileName);
    // Where a unit's script is; FilerID and FileName come in preset (this scripter's id, the unit name).
    virtual bool GetUnitFileName(const QString &UnitName, QString &FilerID, QString &FileName);
    virtual TComponent *GetModule();
    void ProcessUses();
    void UseUnit(const QString &Name);
    TDCScripter *LoadUnit(const QString &Name);
    void UnloadUnit(const QString &Name);
    void RegisterUsedObjects(TDCScripter *Unit);
    bool CheckAutoCreateForm(const QString &FileName, QIODevice &Stream);
    // A further instance of the module class: read, bound to the runner and listed.
    void LoadUnitModule(TComponent *Instance);
    void UnloadUnitModule(TComponent *Instance);
    TComponent *GlobalFindCompInTheSameModule(const QString &Name);
    const QStringList &UsedUnits() const { return FUsedUnits; }
    const QList<QPointer<TComponent>> &UnitModules() const { return FUnitModules; }
    TIDEObjectList &ObjectList() { return FObjectList; }
    QString ModuleFileName() const { return FModuleFileName; }
    QString ModuleFilerID() const { return FModuleFilerID; }
    // The name of this scripter's unit in a user's name space.
    QString UnitDisplayName() const;

    // ---- compiled script and evaluation ----
    void SaveCompiledScriptToStream(QIODevice &Stream);
    void LoadCompiledScriptFromStream(QIODevice &Stream);
    void SaveCompiledScriptToFile(const QString &FileName);
    void LoadCompiledScriptFromFile(const QString &FileName);
    Variant Evaluate(const QString &Expr);
    void EvaluateRun(const QString &Statement);
    void SetModule(TComponent *Value);
    TComponent *Module() const { return FModule; }
    QString UnitName() const;
    QString GetUnitName() const { return UnitName(); }
    TDCScripter *GetUsedModule(const QString &Name) const;
    TClass ModuleClass() const { return FModuleClass; }
    QString ModuleClassName() const { return FModuleClassName; }
    bool ModuleCreated() const { return FModuleCreated; }
    TComponent *CreatedModule() const { return FCreatedModule; }
    void HookClose();
    void CloseEvent(TObject *Sender, TCloseAction &Action);

    // ---- design time ----
    void BeginDesign() override;
    void EndDesign() override;
    void CreateEvent(TComponent *Component, const QString &EventName, const QString &ProcName,
                     bool CallExisting = true) override;
    void RenameEvent(const QString &OldName, const QString &NewName) override;
    void EventDeleted(const QString &ProcName) override;
    void HookEvents();
    void UnHookEvents();
    TEventItems *Events() const { return FEvents; }
    void SetEvents(TEventItems *Value);
    int DesignCount() const { return FDesignCount; }
    void CheckRegItem();
    // The extension the code designer is looked up by: the language's runner
    // extension, else the script file's (the code designers' registry maps it to a class).
    QString CodeDesignerExtension();
    TScriptRunClass RunnerItem() const { return FRunnerItem; }

    // ---- properties ----
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString &Value) { FLanguage = Value; }
    bool LinkEvents() const { return FLinkEvents; }
    void SetLinkEvents(bool Value);
    bool ModalRun() const { return FModalRun; }
    void SetModalRun(bool Value) { FModalRun = Value; }
    TStrings *Script() const { return FScript; }
    void SetScript(TStrings *Value);
    QString ScriptFile() const { return FScriptFile; }
    void SetFileName(const QString &Value);
    QString ScriptName() const { return FScriptName; }
    void SetScriptName(const QString &Value) { FScriptName = Value; }
    bool UseModule() const { return FUseModule; }
    void SetUseModule(bool Value) { FUseModule = Value; }
    bool UseExceptions() const { return FUseExceptions; }
    void SetUseExceptions(bool Value) { FUseExceptions = Value; }
    QString Version() const;
    QString FilerID() const { return FFilerID; }
    void SetFilerID(const QString &Value) { FFilerID = Value; }
    TDCScripter *Project() const { return FProject; }
    void SetProject(TDCScripter *Value) { FProject = Value; }
    bool RunFailed() const { return FRunFailed.load(); }
    void SetRunFailed(bool Value) { FRunFailed.store(Value); }
    bool ScriptChanged() const { return FScriptChanged.load(); }
    bool HookAllEvents() const { return FHookAllEvents; }
    void SetHookAllEvents(bool Value) { FHookAllEvents = Value; }
    TObject *DebugObject() const { return FDebugObject; }
    // A runner traces while the object is an in-process debugger (IInProcessDebugger).
    void SetDebugObject(TObject *Value);
    QIODevice *CompiledStream() const { return FCompiledStream; }
    void SetCompiledStream(QIODevice *Value) { FCompiledStream = Value; }
    bool InErrorBox() const { return FInErrorBox; }
    bool StopRequested() const { return FStopRequested; }
    bool Destroying() const { return FDestroying; }
    TWrapperList *ObjectWrappers() { return &FObjectWrappers; }
    const QList<TDCScripter *> &UsedScripters() const { return FUsedScripters; }

    // Published events (method pointers); the three user-variable events have no Sender.
    TMethod OnError;  // TScriptErrorHandler
    TMethod OnGetUserVarID, OnGetUserVar, OnSetUserVar;
    TMethod OnGetScriptPath, OnGetParentScripter;
    TMethod OnGetUnitFileName, OnGetUnitScripter, OnModuleLoaded, OnAutoCreateForm;
    // Public, not published: Sender is the scripter.
    TMethod OnBeforeRun, OnBeforeExecute, OnUnitsLoaded;
    TGetFormClassProc OnGetFormClass;

    void Loaded() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Used units (filled by the unit loader).
    QList<TDCScripter *> FUsedScripters;
    QStringList FUsedUnits;
    QList<QPointer<TComponent>> FUnitModules;
    // Units used in a circle back to a user: their names without a reference held.
    QList<TDCScripter *> FCircularUnits;
    // The names each used unit put into the runner.
    QHash<const TComponent *, QStringList> FUsedObjectNames;
    void UnregisterUsedObjects(TComponent *UnitScripter);
    bool ForgetCircularUnit(TComponent *UnitScripter);
    // After a stop: no used unit is named or watched any more.
    void ForgetUsedUnits();
    // Lets go of the module class (it lives on while instances of it do).
    void DropModuleClass();

private:
    class TCallScope;
    struct TCallState;
    friend class TCallScope;

    void ScriptChange();
    void EnterLoadNesting();
    void LeaveLoadNesting();
    bool DetachRunInfo(TRunInfo *&Info);
    void FreeDetachedRunInfo(TRunInfo *Info);
    void StopIfChanged();
    void ReleaseLater();
    void FreeSelfLater();
    void ShowErrorBox(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, bool &Handled);
    void AfterUnhandledError();
    void NotifyScriptError(const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, int Flag);
    TComponent *ModuleOf(TComponent *C) const;
    bool CallsOnThisThread() const;

    int FRefCount = 0;
    std::vector<std::unique_ptr<TItemInfo>> FNamedItems;
    std::atomic<TRunInfo *> FRunInfo{nullptr};
    std::atomic<TRunInfo *> FBuildingRunInfo{nullptr};
    TStringList FUserVarNames;
    TWrapperList FObjectWrappers;
    QIODevice *FCompiledStream = nullptr;
    TIDEObjectList FObjectList;
    TScriptRunClass FRunnerItem = nullptr;
    TScriptRunner *FCheckRunner = nullptr;
    QPointer<TComponent> FCreatedModule;
    bool FModuleCreated = false;
    TClass FModuleClass = nullptr;
    TScriptModuleClass *FModuleClassRecord = nullptr;  // one reference held
    QString FModuleClassName;
    QString FModuleFileName;
    QString FModuleFilerID;
    TMethod FSavedOnClose;
    int FDesignCount = 0;
    TEventItems *FEvents;

    QString FLanguage;
    bool FLinkEvents = true;
    bool FModalRun = false;
    QPointer<TComponent> FModule;
    TStringList *FScript;
    QString FScriptFile;
    QString FScriptName;
    bool FUseModule = true;
    bool FUseExceptions = false;
    QString FFilerID;
    TDCScripter *FProject = nullptr;
    bool FHookAllEvents = false;
    TObject *FDebugObject = nullptr;

    std::atomic<bool> FScriptChanged{false};
    bool FUsesProcessed = false;
    std::atomic<bool> FRunFailed{false};
    bool FStopRequested = false;
    bool FDestroying = false;
    std::atomic<bool> FInErrorBox{false};

    // Serialises loading.
    std::recursive_mutex FLoadLock;
    // Calls inside the runner, by thread; a stop waits for them or is put off.
    // Shared with the calls themselves, which may outlive a scripter freed under them.
    std::shared_ptr<TCallState> FCalls;
};

// The scripters that have loaded a script.
QList<TDCScripter *> LoadedScripters();
// Releases every scripter still loaded (engine shutdown).
void ReleaseLoadedScripters();

} // namespace vel
