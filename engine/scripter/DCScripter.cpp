// TDCScripter: loading a script module, picking its runner, building its name space, compiling and
// running it, and the list of loaded scripters.
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/FileSystems.h"
#include "engine/scripter/Notifiers.h"
#include "engine/scripter/RunnerRegistry.h"
#include "engine/scripter/ScriptUnitForms.h"
#include "platform/forms/DataModule.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/TextFile.h"
#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>
#include <condition_variable>

namespace vel {

// Loads a script on demand, runs it and tears it down again while other threads or the script
// itself may still be inside. A call by name drops a stale runner, loads a new one if there is
// none, and is then counted in a call state shared with the scripter. That count decides whether a
// stop or a free happens at once, waits, or is left to the last call on its way out.
// FScriptChanged marks the loaded runner as stale, and the next call acts on it. FLoadLock covers
// loading and the freeing of a detached runner, while the registry lock guards the process-wide
// lists.
TMethod GlobalScriptErrorHandler;

VEL_PUBLISHED(TDCSimpleScripter) {}

VEL_PUBLISHED(TDCScripter)
{
    p.Property("Events", &TDCScripter::Events, &TDCScripter::SetEvents);
    p.Property("Language", &TDCScripter::Language, &TDCScripter::SetLanguage);
    p.Property("LinkEvents", &TDCScripter::LinkEvents, &TDCScripter::SetLinkEvents).Default(true);
    p.Property("ModalRun", &TDCScripter::ModalRun, &TDCScripter::SetModalRun).Default(false);
    p.Property("Module", &TDCScripter::Module, &TDCScripter::SetModule);
    p.Property("Script", &TDCScripter::Script, &TDCScripter::SetScript);
    p.Property("ScriptFile", &TDCScripter::ScriptFile, &TDCScripter::SetFileName);
    p.Property("ScriptName", &TDCScripter::ScriptName, &TDCScripter::SetScriptName);
    p.Property("UseModule", &TDCScripter::UseModule, &TDCScripter::SetUseModule).Default(true);
    p.Property("UseExceptions", &TDCScripter::UseExceptions, &TDCScripter::SetUseExceptions).Default(false);
    p.Property("Version", &TDCScripter::Version).Stored(false);
    p.Event<TScriptErrorHandler>("OnError", &TDCScripter::OnError);
    p.Event<TGetUserVarIDProc>("OnGetUserVarID", &TDCScripter::OnGetUserVarID);
    p.Event<TGetUserVarProc>("OnGetUserVar", &TDCScripter::OnGetUserVar);
    p.Event<TSetUserVarProc>("OnSetUserVar", &TDCScripter::OnSetUserVar);
    p.Event<TGetScriptNamePathProc>("OnGetScriptPath", &TDCScripter::OnGetScriptPath);
    p.Event<TGetParentScripterProc>("OnGetParentScripter", &TDCScripter::OnGetParentScripter);
    p.Event<TGetUnitFileNameProc>("OnGetUnitFileName", &TDCScripter::OnGetUnitFileName);
    p.Event<TGetUnitScripterProc>("OnGetUnitScripter", &TDCScripter::OnGetUnitScripter);
    p.Event<TModuleLoadedProc>("OnModuleLoaded", &TDCScripter::OnModuleLoaded);
    p.Event<TAutoCreateFormHandler>("OnAutoCreateForm", &TDCScripter::OnAutoCreateForm);
}

// ---------------------------------------------------------------- process-wide lists

namespace {

// Guarded by the registry lock.
struct TScripterLists {
    QList<TDCScripter *> Loaded;          // sorted by address
    QList<TDCScripter *> PendingCreate;   // sorted by address
    int LoadNesting = 0;
};

TScripterLists &Lists()
{
    static TScripterLists lists;
    return lists;
}

// Binary search keeps the list ordered and free of duplicates, so loading the same scripter again
// after a stop does not list it twice.
void SortedAdd(QList<TDCScripter *> &List, TDCScripter *S)
{
    auto at = std::lower_bound(List.begin(), List.end(), S);
    if (at == List.end() || *at != S)
        List.insert(at, S);
}

// Does nothing when the scripter is absent, so the destructor and the failure paths of LoadScript
// may call it without asking first.
void SortedRemove(QList<TDCScripter *> &List, TDCScripter *S)
{
    auto at = std::lower_bound(List.begin(), List.end(), S);
    if (at != List.end() && *at == S)
        List.erase(at);
}

void AddLoaded(TDCScripter *S)
{
    std::unique_lock lock(RegistryLock());
    SortedAdd(Lists().Loaded, S);
}

void RemoveLoaded(TDCScripter *S)
{
    std::unique_lock lock(RegistryLock());
    SortedRemove(Lists().Loaded, S);
}

// The text of a script file on the file system of FilerID.
QString ReadScriptText(const QString &FilerID, const QString &FileName)
{
    if (FilerID.isEmpty())
        return ReadTextFile(FileName);  // byte order marks as the disk's text files have them
    std::unique_ptr<QIODevice> stream = GetFileSystem(FilerID)->OpenFileRead(FileName);
    QByteArray bytes = stream->readAll();
    // The mark is three bytes long and must not reach the compiler as part of the script.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Stops the load here instead of handing on text in which bad bytes were replaced by
    // substitute characters.
    if (utf8.hasError())
        throw EReadError(QStringLiteral("%1 is not UTF-8 text").arg(FileName));
    return text;
}

} // namespace

// Returns a copy, so a caller can walk it without holding the registry lock. The pointers carry no
// reference: a scripter may be freed while the copy still names it.
QList<TDCScripter *> LoadedScripters()
{
    std::shared_lock lock(RegistryLock());
    return Lists().Loaded;
}

void ReleaseLoadedScripters()
{
    for (;;) {
        TDCScripter *first = nullptr;
        {
            // The lock ends with this block, before Release: the destructor takes the same lock
            // itself to leave the lists.
            std::shared_lock lock(RegistryLock());
            if (Lists().Loaded.isEmpty())
                return;
            first = Lists().Loaded.first();
        }
        // A scripter that outlives its last release still leaves the list (only the
        // address is compared: the scripter may be gone).
        first->Release();
        RemoveLoaded(first);
    }
}

// ---------------------------------------------------------------- calls inside the runner

struct TDCScripter::TCallState {
    // Guards the fields below; Enter, Leave and Depth expect the caller to hold it.
    std::mutex Lock;
    std::condition_variable Done;
    // An entry goes away when its depth reaches 0, so an empty list means that no thread is inside
    // the runner.
    QList<QPair<std::thread::id, int>> Calls;  // depth per thread
    TDCScripter *Owner = nullptr;              // nullptr once the scripter is gone
    // Set when a thread asks for a stop from within its own call; the last call to leave carries
    // it out.
    bool StopPending = false;
    // Like StopPending, but for freeing the scripter. It is set when a call of any thread is still
    // inside.
    bool FreePending = false;

    int Depth(std::thread::id T) const
    {
        for (const auto &c : Calls)
            if (c.first == T)
                return c.second;
        return 0;
    }
    // A script that calls the host, which calls the script again, takes its thread from depth 1 to
    // 2 instead of adding a second entry.
    void Enter(std::thread::id T)
    {
        for (auto &c : Calls)
            if (c.first == T) {
                ++c.second;
                return;
            }
        Calls.append({T, 1});
    }
    // Counts one level down: depth 2 becomes 1 and the entry stays, depth 1 becomes 0 and the
    // entry is removed.
    void Leave(std::thread::id T)
    {
        for (qsizetype i = 0; i < Calls.size(); ++i)
            if (Calls[i].first == T && --Calls[i].second == 0) {
                Calls.removeAt(i);
                return;
            }
    }
};

// One call inside the runner: picks the runner and counts the call while it runs.
class TDCScripter::TCallScope {
public:
    explicit TCallScope(TDCScripter *S) : FState(S->FCalls)
    {
        // Reading the runner and counting the call happen under one lock. DetachRunInfo takes the
        // run info away under the same lock, so it cannot slip in between and free a runner that
        // is about to be entered.
        std::lock_guard lock(FState->Lock);
        if (TRunInfo *info = S->RunInfo())
            Runner = info->Runner;
        if (Runner)
            FState->Enter(std::this_thread::get_id());
    }
    ~TCallScope()
    {
        // Without a runner the constructor counted nothing, so there is nothing to undo.
        if (!Runner)
            return;
        TDCScripter *owner = nullptr;
        bool stop = false, free = false;
        {
            std::lock_guard lock(FState->Lock);
            FState->Leave(std::this_thread::get_id());
            // Calls of other threads, or outer calls of this one, are still inside; the last of
            // them does the work below.
            if (!FState->Calls.isEmpty())
                return;
            // Wakes the threads that wait in DetachRunInfo for the list to become empty.
            FState->Done.notify_all();
            owner = FState->Owner;
            // Fetched and cleared in one go under the lock, so a postponed request is carried out
            // by one call and not repeated by a later one.
            stop = std::exchange(FState->StopPending, false);
            free = std::exchange(FState->FreePending, false);
        }
        if (!owner)
            return;
        // What was put off while the runner was busy happens now that no call is inside.
        try {
            // A pending free makes the stop needless, because the destructor stops the script
            // through Finish.
            if (stop && !free)
                owner->Stop();
        } catch (...) {
            DropError("nothing may leave a destructor; the next call stops again");
            owner->FScriptChanged = true;
        }
        if (free)
            owner->Free();
    }
    // Stays nullptr when no script is loaded; the caller must test it before use.
    TScriptRunner *Runner = nullptr;

private:
    std::shared_ptr<TCallState> FState;
};

bool TDCScripter::CallsOnThisThread() const
{
    std::lock_guard lock(FCalls->Lock);
    return FCalls->Depth(std::this_thread::get_id()) > 0;
}

// ---------------------------------------------------------------- construction

TDCScripter::TDCScripter(TComponent *AOwner)
    : TDCSimpleScripter(AOwner), FEvents(new TEventItems(this)), FScript(new TStringList),
      FCalls(std::make_shared<TCallState>())
{
    FCalls->Owner = this;
    // Catches edits made directly to the lines of Script(), which do not pass through SetScript.
    FScript->OnChange = [this](TStrings *) { ScriptChange(); };
    // The count starts at 1, so a single Release without a further AddRef frees the scripter.
    AddRef();
}

TDCScripter::~TDCScripter()
{
    // Comes first because Release, ReleaseLater and Notification test it; otherwise the teardown
    // below could start a second free.
    FDestroying = true;
    {
        std::unique_lock lock(RegistryLock());
        SortedRemove(Lists().Loaded, this);
        SortedRemove(Lists().PendingCreate, this);
    }
    if (TScriptRunner *runner = GetScriptRun())
        runner->ScripterDestroyed = true;
    {
        std::lock_guard lock(FCalls->Lock);
        // Tells calls still on the stack that there is no scripter left to stop or free when they
        // return.
        FCalls->Owner = nullptr;
        if (FCalls->Depth(std::this_thread::get_id()) > 0) {
            // Freed from inside its own script: the runner is on this thread's stack
            // and must outlive the call, so it is left to it.
            FRunInfo.store(nullptr);
            qWarning("Script component %s freed while its script runs; its runner is left alive",
                     qUtf8Printable(Name()));
        }
    }
    // Inside a script call of this thread the Stop in here is put off and frees nothing; otherwise
    // it waits until calls on other threads have returned.
    Finish();
    DropModuleClass();
    // Gives back the references that AddItem took.
    for (auto &item : FNamedItems)
        if (item->Dispatch)
            item->Dispatch->Release();
    FNamedItems.clear();
    delete FEvents;
    FEvents = nullptr;
    delete FScript;
    FScript = nullptr;
    BroadCastToNotifiers(this, IDEStateNotifyCode, nullptr, 0);
}

int TDCScripter::AddRef()
{
    return ++FRefCount;
}

// Frees the scripter when the count reaches 0, or leaves that to the last running call. After a
// return of 0 the caller must not touch the scripter.
int TDCScripter::Release()
{
    const int left = --FRefCount;
    if (left == 0 && !FDestroying) {
        std::unique_lock lock(FCalls->Lock);
        if (!FCalls->Calls.isEmpty()) {
            FCalls->FreePending = true;
            return left;
        }
        // The destructor locks the same non-recursive mutex, so holding it across Free would
        // deadlock.
        lock.unlock();
        Free();
    }
    // Reads the local copy, since the object may already be gone.
    return left;
}

// Ignores the reference count: the scripter goes even if others still hold references.
void TDCScripter::FreeWhenIdle()
{
    {
        std::lock_guard lock(FCalls->Lock);
        if (!FCalls->Calls.isEmpty()) {
            FCalls->FreePending = true;
            return;
        }
    }
    Free();
}

// Release for use within Notification: at 0 the free is posted, not done on the spot.
void TDCScripter::ReleaseLater()
{
    if (--FRefCount == 0 && !FDestroying)
        FreeSelfLater();
}

void TDCScripter::FreeSelfLater()
{
    {
        // Calls still inside take over the free. Otherwise it is posted to the event loop of the
        // scripter's thread, and Qt drops the posted call if the scripter is destroyed before it
        // runs.
        std::lock_guard lock(FCalls->Lock);
        if (!FCalls->Calls.isEmpty()) {
            FCalls->FreePending = true;
            return;
        }
    }
    // Posted: the walk that told us is still going through its list.
    QMetaObject::invokeMethod(this, [this] { Free(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- running and calling

Variant TDCScripter::Run()
{
    Variant result = CallNoParamsMethod(QString());
    // A modal run replaces the script's result with the form's modal result. After a failed run,
    // or when the module is not a form, the script's own result is returned.
    if (RunFailed() || !FModalRun)
        return result;
    if (auto *form = dynamic_cast<TCustomForm *>(GetModule())) {
        form->Hide();
        return Variant(int(form->ShowModal()));
    }
    return result;
}

Variant TDCScripter::CallNoParamsMethod(const QString &Name)
{
    return _DispatchMethod(Name, 0, nullptr);
}

Variant TDCScripter::DispatchMethod(const QString &Name, QList<Variant> Params)
{
    // Params was taken by value and data() detaches it, so anything the runner writes into the
    // array stays out of the caller's list.
    return _DispatchMethod(Name, int(Params.size()), Params.data());
}

void TDCScripter::StopIfChanged()
{
    if (!FScriptChanged)
        return;
    if (CallsOnThisThread()) {
        Stop();  // put off until the outermost call returns
        return;
    }
    std::lock_guard load(FLoadLock);
    // Tested again under the lock: another thread may have reloaded meanwhile, and LoadScript
    // clears the flag. Without this test the fresh runner would be thrown away.
    if (FScriptChanged)
        Stop();
}

Variant TDCScripter::_DispatchMethod(const QString &Name, int ParamCount, Variant *Params)
{
    return _DispatchBound(nullptr, Name, ParamCount, Params);
}

// The order matters: first a stale runner is dropped, then the script is loaded if needed, and
// only then is the call counted, so that the runner picked is the current one. With Bound set to
// nullptr the procedure is found by name.
Variant TDCScripter::_DispatchBound(TBoundCall *Bound, const QString &Name, int ParamCount, Variant *Params)
{
    StopIfChanged();
    FRunFailed = false;
    // Fires before loading, so a handler can still add items that the new runner will get.
    TNotifyEvent::Call(OnBeforeRun, this);
    if (!InitScriptRun()) {
        FRunFailed = true;
        return {};
    }
    // An error during the load may have set the flag although InitScriptRun returned true.
    if (FRunFailed)
        return {};
    TNotifyEvent::Call(OnBeforeExecute, this);
    TCallScope call(this);
    // Another thread may have stopped the script since InitScriptRun; the call then yields an
    // empty Variant.
    if (!call.Runner)
        return {};
    return Bound ? call.Runner->DispatchBound(*Bound, Name, ParamCount, Params)
                  : call.Runner->DispatchMethod(Name, ParamCount, Params);
}

// LoadNesting counts loads across the process. The outermost one starts with an empty
// PendingCreate, and loads begun inside it add to the same list.
void TDCScripter::EnterLoadNesting()
{
    std::unique_lock lock(RegistryLock());
    if (Lists().LoadNesting == 0)
        Lists().PendingCreate.clear();
    ++Lists().LoadNesting;
}

// Announces created modules once the outermost load ends. With one load inside another the count
// goes 1, 2, 1, 0, and both modules are announced at 0, in address order and not in load order.
void TDCScripter::LeaveLoadNesting()
{
    QList<TDCScripter *> created;
    {
        std::unique_lock lock(RegistryLock());
        if (--Lists().LoadNesting == 0)
            created = std::exchange(Lists().PendingCreate, {});
    }
    // Runs without the registry lock, because a handler may start another load, which needs that
    // lock.
    for (TDCScripter *s : created)
        if (s->FModuleCreated && s->FModule)
            FireModuleCreation(s->FModule);
}

bool TDCScripter::InitScriptRun()
{
    // A loaded script needs no lock: calls made from inside a running script come here too.
    if (RunInfo())
        return true;
    std::lock_guard load(FLoadLock);
    // Another thread may have finished loading while this one waited for the lock.
    if (RunInfo())
        return true;
    EnterLoadNesting();
    bool loaded = false;
    try {
        FUsesProcessed = false;
        loaded = LoadScript();
        if (loaded) {
            ProcessUses();
            // Fires for a scripter without a project or one that is its own project, not for a
            // unit that belongs to another scripter's project.
            if ((!FProject || FProject == this) && OnUnitsLoaded)
                TNotifyEvent::Call(OnUnitsLoaded, this);
        }
    } catch (...) {
        // The count must come down on failure too; otherwise it would never return to 0 and no
        // later load would announce its modules.
        LeaveLoadNesting();
        throw;
    }
    LeaveLoadNesting();
    return loaded;
}

// Loads and compiles without calling a procedure, after dropping a stale runner.
bool TDCScripter::CreateScriptRunner()
{
    StopIfChanged();
    return InitScriptRun();
}

bool TDCScripter::LoadScript()
{
    if (!FScriptFile.isEmpty()) {
        // The file wins: whatever text FScript held is replaced at each load.
        FScript->SetText(ReadScriptText(FFilerID, FScriptFile));
        if (!FModule) {
            // The form file is looked for beside the script, so main.pas goes with main.dfm. A
            // module set beforehand is kept and no form file is read.
            TComponent *module = LoadModule(FFilerID, ChangeFileExt(FScriptFile, QStringLiteral(".dfm")));
            FCreatedModule = module;
            FModule = module;
            // Marks the module as this scripter's to free; KillCreatedModule leaves any other
            // module alone.
            FModuleCreated = true;
            FHookAllEvents = true;
        }
        if (FModule)
            FModule->FreeNotification(this);
    }
    TComponent *defaultObject = FUseModule ? GetModule() : nullptr;
    // Listed before the runner exists, so both failure paths below must take the scripter off the
    // list again.
    AddLoaded(this);
    TRunInfoParams p;
    p.DefaultObject = defaultObject;
    p.ModalRun = FModalRun;
    p.HookTarget = FModule;
    p.FilerID = FFilerID;
    p.CompiledStream = FCompiledStream;
    p.Scripter = this;
    p.HookAll = FHookAllEvents;
    p.ErrorHandler = TScriptErrorHandler::Bind<&TDCScripter::ScriptError>(this);
    p.Script = FScript;
    TRunInfo *info = nullptr;
    try {
        p.RunnerClass = GetScriptRunClass();
        info = CreateRunInfo(p);
    } catch (...) {
        RemoveLoaded(this);
        throw;
    }
    if (!info) {
        RemoveLoaded(this);
        return false;
    }
    // Cleared only after the text was read, because filling FScript can raise the flag through
    // ScriptChange. Left set, it would make the next call discard the runner just built.
    FScriptChanged = false;
    if (FModule) {
        std::unique_lock lock(RegistryLock());
        SortedAdd(Lists().PendingCreate, this);
    }
    return true;
}

// Falls back to the run info under construction, so AddItem and similar calls made during a load
// reach the new runner.
TScriptRunner *TDCScripter::GetScriptRun() const
{
    TRunInfo *info = RunInfo();
    if (!info)
        info = FBuildingRunInfo.load(std::memory_order_acquire);
    return info ? info->Runner : nullptr;
}

void TDCScripter::SetRunInfo(TRunInfo *Info)
{
    FBuildingRunInfo.store(nullptr, std::memory_order_release);
    // The release store pairs with the acquire load in RunInfo: a thread that sees the pointer
    // also sees the finished contents.
    FRunInfo.store(Info, std::memory_order_release);
}

// Takes the run info away once nobody is inside the runner. False means the stop was put off. True
// with a null Info means nothing was loaded.
bool TDCScripter::DetachRunInfo(TRunInfo *&Info)
{
    std::unique_lock lock(FCalls->Lock);
    if (FCalls->Depth(std::this_thread::get_id()) > 0) {
        // Freeing the runner would pull it from under this thread's own call.
        FCalls->StopPending = true;
        return false;
    }
    // The wait gives up the lock so that calls can leave, and holds it again on return, so no new
    // call enters before the exchange below.
    FCalls->Done.wait(lock, [this] { return FCalls->Calls.isEmpty(); });
    FCalls->StopPending = false;
    Info = FRunInfo.exchange(nullptr);
    return true;
}

void TDCScripter::FreeDetachedRunInfo(TRunInfo *Info)
{
    std::lock_guard load(FLoadLock);
    FCompiledStream = nullptr;
    // Indices handed out by GetUserVarID lose their meaning here; the next compile asks for them
    // anew.
    FUserVarNames.Clear();
    if (!Info)
        return;
    // Walks a copy, because a Release that frees the unit can come back through Notification and
    // erase it from FUsedScripters.
    const QList<TDCScripter *> used = FUsedScripters;
    for (TDCScripter *s : used)
        s->Release();
    // Goes backwards and tests the size again, as unloading may shorten the list. If three modules
    // shrink to one after i = 2, then i = 1 is skipped and i = 0 still handled.
    for (qsizetype i = FUnitModules.size() - 1; i >= 0; --i)
        if (i < FUnitModules.size())
            UnloadUnitModule(FUnitModules[i]);
    FreeRunInfo(Info);
    FUsedScripters.clear();
    ForgetUsedUnits();
}

void TDCScripter::Stop()
{
    TRunInfo *info = nullptr;
    if (DetachRunInfo(info))
        FreeDetachedRunInfo(info);
}

// FStopRequested ends the recursion when units use each other in a circle.
void TDCScripter::StopScripts()
{
    if (FStopRequested)
        return;
    FStopRequested = true;
    KillCreatedModule();
    if (TScriptRunner *runner = GetScriptRun())
        runner->StopScript();
    const QList<TDCScripter *> used = FUsedScripters;
    // A unit with more references has another holder and keeps running.
    for (TDCScripter *s : used)
        if (s->RefCount() <= 1)
            s->StopScripts();
}

// Frees the module only if this scripter created it. The fields are cleared and the notification
// withdrawn before Free, so that Notification does not take this for the loss of a module still in
// use.
void TDCScripter::KillCreatedModule()
{
    if (!FModuleCreated)
        return;
    FModuleCreated = false;
    TComponent *old = FModule;
    FModule = nullptr;
    if (TRunInfo *info = RunInfo())
        info->Module = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        old->Free();
    }
}

void TDCScripter::Finish()
{
    // Asks the running code to end before Stop below waits for calls on other threads.
    StopScripts();
    UnHookEvents();
    Stop();
}

void TDCScripter::InterruptScript()
{
    // With no script loaded or loading, the interrupt goes to a syntax check in progress, if there
    // is one.
    if (TScriptRunner *runner = GetScriptRun())
        runner->DoInterrupt();
    else if (FCheckRunner)
        FCheckRunner->DoInterrupt();
}

bool TDCScripter::IsRunning() const
{
    TScriptRunner *runner = GetScriptRun();
    return runner && runner->RunCount() > 0;
}

void TDCScripter::SetDebugObject(TObject *Value)
{
    FDebugObject = Value;
    if (TScriptRunner *runner = GetScriptRun())
        runner->DebugObjectChanged();
}

void TDCScripter::TraceInto()
{
    // Loads the script if needed, so a debugging session can begin with a step.
    CreateScriptRunner();
    if (TScriptRunner *runner = GetScriptRun())
        runner->TraceInto();
}

void TDCScripter::StepOver()
{
    CreateScriptRunner();
    if (TScriptRunner *runner = GetScriptRun())
        runner->StepOver();
}

int TDCScripter::CurrentExecutionLine()
{
    TScriptRunner *runner = GetScriptRun();
    return runner ? runner->CurrentExecutionLine() : -1;
}

QString TDCScripter::GetDisplayScriptName() const
{
    return FScriptName.isEmpty() ? FScriptFile : FScriptName;
}

// ---------------------------------------------------------------- name space

void TDCScripter::AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch)
{
    auto item = std::make_unique<TItemInfo>();
    item->Name = Name;
    item->Dispatch = Dispatch;
    item->GlobalMembers = IsGlobal;
    // Held while the item is listed: the next load hands it to a new runner.
    if (Dispatch)
        Dispatch->AddRef();
    FNamedItems.push_back(std::move(item));
    // A runner that is loaded or being built gets the item at once; without one it waits in
    // FNamedItems.
    if (GetScriptRun())
        AddItemToScript(*FNamedItems.back());
}

void TDCScripter::AddItemToScript(const TItemInfo &Item)
{
    if (TScriptRunner *runner = GetScriptRun())
        runner->AddItem(Item.Name, Item.GlobalMembers, Item.Dispatch);
}

void TDCScripter::AddObjectToScript(TObject *Object, const QString &Name, bool IsGlobal)
{
    // The temporary ComPtr lives until AddItem returns, and by then AddItem holds a reference of
    // its own.
    AddItem(Name, IsGlobal, GetDispatch(Object).Get());
}

ComPtr<IDispatch> TDCScripter::GetDispatch(TObject *Object)
{
    ComPtr<IDispatch> result;
    GetObjectDispatch(Object, &FObjectWrappers, result);
    return result;
}

void TDCScripter::AddObjectsToScript()
{
    if (!GetScriptRun())
        return;
    for (const auto &item : FNamedItems)
        AddItemToScript(*item);
}

// Finds the listed item without regard to case. The runner is told even if nothing was listed,
// since it may know names that never passed through AddItem.
void TDCScripter::RemoveItem(const QString &Name)
{
    auto at = std::find_if(FNamedItems.begin(), FNamedItems.end(),
                           [&](const auto &item) { return SameText(item->Name, Name); });
    if (at != FNamedItems.end()) {
        if ((*at)->Dispatch)
            (*at)->Dispatch->Release();
        FNamedItems.erase(at);
    }
    if (TScriptRunner *runner = GetScriptRun())
        runner->RemoveItem(Name);
}

Variant TDCScripter::GetScriptVar(const QString &Name)
{
    TScriptRunner *runner = GetScriptRun();
    return runner ? runner->GetVarValue(Name) : Variant();
}

void TDCScripter::SetScriptVar(const QString &Name, const Variant &Value)
{
    if (TScriptRunner *runner = GetScriptRun())
        runner->SetVarValue(Name, Value);
}

// ---------------------------------------------------------------- user variables

int TDCScripter::GetUserVarID(const QString &Name)
{
    if (!OnGetUserVarID)
        return -1;
    qint32 id = -1;
    TGetUserVarIDProc::Call(OnGetUserVarID, Name, id);
    if (id == -1)
        return -1;
    // Returns the position in FUserVarNames, not the host's id, which is stored in the object
    // slot. If the host answers 500 for the first name, the script gets 0, and GetUserVar(0) hands
    // 500 back to the host. An id of -1 means the name is unknown.
    return FUserVarNames.AddObject(Name, reinterpret_cast<void *>(intptr_t(id)));
}

Variant TDCScripter::GetUserVar(int Index)
{
    Variant value;
    if (Index < 0 || Index >= FUserVarNames.Count() || !OnGetUserVar)
        return value;
    const auto id = qint32(reinterpret_cast<intptr_t>(FUserVarNames.Objects(Index)));
    TGetUserVarProc::Call(OnGetUserVar, FUserVarNames[Index], id, value);
    return value;
}

HRESULT TDCScripter::SetUserVar(int Index, const Variant &Value)
{
    // An index out of range or a missing handler is reported as an unknown member, and the host is
    // not called.
    if (Index < 0 || Index >= FUserVarNames.Count() || !OnSetUserVar)
        return DISP_E_MEMBERNOTFOUND;
    const auto id = qint32(reinterpret_cast<intptr_t>(FUserVarNames.Objects(Index)));
    TSetUserVarProc::Call(OnSetUserVar, FUserVarNames[Index], id, Value);
    return S_OK;
}

// ---------------------------------------------------------------- syntax check

bool TDCScripter::CheckSyntaxEx2(int &Line, int &Column, QString &ErrorText, bool StrictSyntax)
{
    bool result = false;
    TScriptRunClass cls = GetScriptRunClass();
    // The check uses a runner of its own, so a loaded script and its variables stay untouched.
    TScriptRunner *runner = cls->Create(this, QString());
    runner->Silent = true;
    runner->StrictSyntaxCheck = StrictSyntax;
    // Lets InterruptScript reach the check while it parses.
    FCheckRunner = runner;
    QString failure;
    try {
        for (const auto &item : FNamedItems)
            runner->AddItem(item->Name, item->GlobalMembers, item->Dispatch);
        if (TComponent *module = GetModule()) {
            // The module is added as global and its components by name, so the script can use both
            // as in a real run.
            runner->AddItem(module->Name(), true, GetDispatch(module).Get());
            for (TComponent *c : module->ComponentList())
                runner->AddItem(c->Name(), false, GetDispatch(c).Get());
        }
        result = runner->ParseScript(FScript->Text());
    } catch (const EAbort &) {
        result = false; // a silent abort: stopped on purpose, nothing to report
    } catch (const Exception &e) {
        result = false;
        failure = e.Message();
    }
    // Cleared before the runner is freed below, so InterruptScript cannot pick up a dead one.
    FCheckRunner = nullptr;
    Line = runner->ErrorLine + 1;
    Column = runner->ErrorChar + 1;
    // A failure the runner did not report still gets named.
    ErrorText = runner->ErrorMessage.isEmpty() ? failure : runner->ErrorMessage;
    runner->FreeRunner();
    return result;
}

bool TDCScripter::CheckSyntaxEx(int &Line, int &Column, bool StrictSyntax)
{
    QString text;
    return CheckSyntaxEx2(Line, Column, text, StrictSyntax);
}

bool TDCScripter::CheckSyntax()
{
    int line = 0, column = 0;
    return CheckSyntaxEx(line, column, false);
}

// ---------------------------------------------------------------- runner class

void TDCScripter::CheckRegItem()
{
    FRunnerItem = FLanguage.isEmpty() ? nullptr : FindScriptRunnerByAttribute(SRunnerDescription, FLanguage);
}

QString TDCScripter::CodeDesignerExtension()
{
    CheckRegItem();
    if (FRunnerItem)
        return ScriptRunnerAttribute(FRunnerItem, SRunnerExtension);
    return ExtensionWithoutDots(FScriptFile);
}

TScriptRunClass TDCScripter::GetScriptRunClass()
{
    // A set language decides alone; the file extension counts only when it is empty.
    // RaiseScriptError does not return, so the class returned is not null.
    if (!FLanguage.isEmpty()) {
        CheckRegItem();
        if (!FRunnerItem)
            RaiseScriptError(Format(QStringLiteral("Ни одного обработчика скрипта не зарегистрировано для %s языка"),
                                    {FLanguage}));
        return FRunnerItem;
    }
    if (FScriptFile.isEmpty())
        throw Exception(QStringLiteral("Язык скрипта не определен"));
    const QString ext = ExtensionWithoutDots(FScriptFile);
    TScriptRunClass cls = GetScriptRunnerClass(ext);
    if (!cls)
        RaiseScriptError(
            Format(QStringLiteral("Ни одного обработчика скрипта не зарегистрировано для %s типа файла"), {ext}));
    return cls;
}

// ---------------------------------------------------------------- module and properties

TComponent *TDCScripter::ModuleOf(TComponent *C) const
{
    if (!C)
        return nullptr;
    if (dynamic_cast<TCustomForm *>(C) || dynamic_cast<TDataModule *>(C))
        return C;
    // The whole owner chain is searched for a data module before forms are considered. For a
    // component owned by a form that a data module owns, the data module is the answer although
    // the form is nearer.
    for (TComponent *o = C->Owner(); o; o = o->Owner())
        if (dynamic_cast<TDataModule *>(o))
            return o;
    for (TComponent *o = C->Owner(); o; o = o->Owner())
        if (dynamic_cast<TCustomForm *>(o))
            return o;
    return nullptr;
}

TComponent *TDCScripter::GetModule()
{
    if (!FUseModule)
        return nullptr;
    // With no module set the search starts from the scripter itself and finds the form or data
    // module it sits on.
    TComponent *c = FModule ? FModule.data() : static_cast<TComponent *>(this);
    return ModuleOf(c);
}

void TDCScripter::SetModule(TComponent *Value)
{
    if (Value == FModule)
        return;
    FModule = Value;
    // The notification is asked of the module GetModule resolves to, which may be an owner of
    // Value and not Value itself.
    if (TComponent *m = GetModule(); m && m != this)
        m->FreeNotification(this);
}

void TDCScripter::SetScript(TStrings *Value)
{
    if (Value)
        FScript->Assign(Value);
    else
        FScript->Clear();
    // Set even when the text is the same, so the next call compiles again.
    FScriptChanged = true;
}

void TDCScripter::SetFileName(const QString &Value)
{
    if (Value == FScriptFile)
        return;
    // The file is not read here but at the next load.
    FScriptFile = Value;
    FScriptChanged = true;
}

void TDCScripter::ScriptChange()
{
    FScriptChanged = true;
}

QString TDCScripter::Version() const
{
    return QStringLiteral("3.11");
}

QString TDCScripter::UnitName() const
{
    // Strips folder and extension: units/Main.pas gives Main, the name GetUsedModule compares
    // with.
    return ChangeFileExt(ExtractFileName(FScriptFile), QString());
}

TDCScripter *TDCScripter::GetUsedModule(const QString &Name) const
{
    for (TDCScripter *s : FUsedScripters)
        if (s->UnitName() == Name)
            return s;
    return nullptr;
}

void TDCScripter::HookClose()
{
    auto *form = dynamic_cast<TCustomForm *>(GetModule());
    if (!form)
        return;
    // The form's own handler is kept and called first by CloseEvent, so it still decides whether
    // the form closes.
    FSavedOnClose = form->OnClose;
    form->OnClose = TCloseEvent::Bind<&TDCScripter::CloseEvent>(this);
}

void TDCScripter::CloseEvent(TObject *Sender, TCloseAction &Action)
{
    TCloseEvent::Call(FSavedOnClose, Sender, Action);
    if (Action != caNone && FProject == this && FModuleCreated) {
        Action = caFree;
        // With caFree the form frees itself, so KillCreatedModule must no longer do it.
        FModuleCreated = false;
    }
}

void TDCScripter::Loaded()
{
    TDCSimpleScripter::Loaded();
    // Waits until the component has been read in, when the properties it depends on have their
    // stored values.
    if (FLinkEvents)
        HookEvents();
}

void TDCScripter::SetLinkEvents(bool Value)
{
    if (Value == FLinkEvents)
        return;
    FLinkEvents = Value;
    if (Value)
        HookEvents();
    else
        UnHookEvents();
}

void TDCScripter::BeginDesign()
{
    ++FDesignCount;
    UnHookEvents();
}

void TDCScripter::EndDesign()
{
    --FDesignCount;
    HookEvents();
}

void TDCScripter::Notification(TComponent *AComponent, TOperation Operation)
{
    TDCSimpleScripter::Notification(AComponent, Operation);
    if (Operation != opRemove || FDestroying)
        return;
    // The module is compared as stored too: a component being destroyed no longer
    // shows its own class, so GetModule may not recognise it any more.
    const bool isModule =
        AComponent != Owner() && ((FUseModule && AComponent == FModule.data()) || AComponent == GetModule());
    // Compared as components: a scripter being destroyed is no longer one.
    auto used = std::find_if(FUsedScripters.begin(), FUsedScripters.end(),
                             [&](TDCScripter *s) { return static_cast<TComponent *>(s) == AComponent; });
    if (used != FUsedScripters.end()) {
        // The unit is already being destroyed, so its entry is dropped without a Release.
        FUsedScripters.erase(used);
        UnregisterUsedObjects(AComponent);
        return;
    }
    if (ForgetCircularUnit(AComponent))
        return;
    if (isModule && (!Owner() || !Owner()->ComponentState().Contains(csDestroying))) {
        // The module is on its way out already; the Finish below must not free it again.
        FModuleCreated = false;
        if (TScriptRunner *runner = GetScriptRun())
            runner->SetDefaultObject(nullptr);
        BroadCastToNotifiers(this, ComponentDestroyedNotifyCode, AComponent, 0);
        // Without a project the scripter stays and can load again. The project's main scripter
        // frees itself, and a unit's scripter gives up one reference. Both are deferred, since the
        // notification is still being delivered.
        if (!FProject) {
            Finish();
            SetModule(nullptr);
        } else if (FProject == this) {
            FreeSelfLater();
        } else {
            ReleaseLater();
        }
        return;
    }
    // Reached when the owner is being destroyed as well: the module is just forgotten, without
    // stopping the script here.
    if (isModule)
        SetModule(nullptr);
    for (const QPointer<TComponent> &m : FUnitModules)
        if (m == AComponent) {
            UnloadUnitModule(AComponent);
            // Unloading may change FUnitModules, so the loop must not go on after it.
            break;
        }
    if (isModule)
        BroadCastToNotifiers(this, ComponentDestroyedNotifyCode, AComponent, 0);
}

} // namespace vel
