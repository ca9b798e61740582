// A script file or a project run as a program by itself, in this process or a child loader, and
// the handle that ends it.
#include "engine/scripter/StandaloneRun.h"
#include "engine/scripter/ExternalRun.h"
#include "engine/scripter/RunnerRegistry.h"
#include "engine/scripter/RunningModules.h"
#include "platform/designer/VerbRegistry.h"
#include "platform/vcl/Filer.h"
#include <QHash>
#include <QPointer>
#include <mutex>

namespace vel {

// ---------------------------------------------------------------- standalone runs

void RunRunner(TDCScripter *&Scripter)
{
    // Set before the run, because units loaded during it copy the flag.
    Scripter->SetHookAllEvents(true);
    bool failed = false;
    // Only EAbort is taken here. Other exceptions leave with Scripter still set, and RunSelfOwned
    // frees it.
    try {
        Scripter->Run();
    } catch (const EAbort &) {
        failed = true;  // the error was reported already
    }
    if (failed || Scripter->RunFailed()) {
        Scripter->Free();
        // Cleared through the reference, so the caller can tell that the scripter is gone and does
        // not free it twice.
        Scripter = nullptr;
        return;
    }
    if (Scripter->ModalRun()) {
        // The form closed before Run returned: the run is over, and so is the scripter
        // once the caller's turn of the event loop is done.
        if (Scripter->Project() == Scripter)
            QMetaObject::invokeMethod(Scripter, [s = QPointer<TDCScripter>(Scripter)] {
                if (s)
                    s->FreeWhenIdle();
            }, Qt::QueuedConnection);
        return;
    }
    // A data module or a script without a module shows nothing.
    if (auto *form = dynamic_cast<TCustomForm *>(Scripter->GetModule()))
        form->Show();
    Scripter->HookClose();
}

namespace {

// A scripter that owns itself: it goes with its module, or at once when its run fails.
TDCScripter *RunSelfOwned(TDCScripter *S, bool Modal)
{
    try {
        S->SetModalRun(Modal);
        // As its own project the scripter is the root of its unit tree: its units share within it
        // alone, and the modal branch of RunRunner knows by this that it may free it.
        S->SetProject(S);
        RunRunner(S);
    } catch (...) {
        // Null when RunRunner has already freed it.
        if (S)
            S->Free();
        throw;
    }
    return S;
}

TDCScripter *RunFile(const QString &FileName, bool Modal)
{
    // Made without an owner, so no other component frees it.
    auto *s = new TDCScripter(nullptr);
    s->SetFileName(FileName);
    return RunSelfOwned(s, Modal);
}

TDCScripter *RunList(const TIDEObjectList &List, bool Modal)
{
    const TIDEObjectItem *entry = nullptr;
    // The loop ends at the first file a runner takes; entries after it are not tested.
    for (int i = 0; i < List.Count() && !entry; ++i)
        if (FileCanBeExecuted(List.Items(i).FileName))
            entry = &List.Items(i);
    // Thrown before the scripter is made, so there is nothing to free.
    if (!entry)
        throw Exception(SStartImpossible);
    auto *s = new TDCScripter(nullptr);
    s->SetFileName(entry->FileName);
    s->SetFilerID(entry->FilerID);
    // The list has to be in place before the run, since unit names are looked up in it.
    s->ObjectList() = List;
    QPointer<TDCScripter> guard(s);
    // Covers the whole run, not just the reading of a module. The guard is needed because a failed
    // run frees the scripter while this lookup is still registered.
    const int finder = RegisterFindGlobalComponentProc(
        [guard](const QString &Name) -> TComponent * { return guard ? guard->GlobalFindCompInTheSameModule(Name) : nullptr; });
    try {
        s = RunSelfOwned(s, Modal);
    } catch (...) {
        // The registration has to go on this path too, or each failed run would leave a lookup
        // behind.
        UnregisterFindGlobalComponentProc(finder);
        throw;
    }
    UnregisterFindGlobalComponentProc(finder);
    return s;
}

} // namespace

TDCScripter *RunUnit(const QString &FileName) { return RunFile(FileName, false); }
TDCScripter *RunUnitModal(const QString &FileName) { return RunFile(FileName, true); }

TDCScripter *UniRunUnit(const QString &FileName, const QString &Language, const QString &FilerID, bool Modal)
{
    auto *s = new TDCScripter(nullptr);
    s->SetFileName(FileName);
    s->SetLanguage(Language);
    s->SetFilerID(FilerID);
    return RunSelfOwned(s, Modal);
}

TDCScripter *RunObjectList(const TIDEObjectList &List) { return RunList(List, false); }
TDCScripter *RunObjectListModal(const TIDEObjectList &List) { return RunList(List, true); }

void ExecScript(const QString &Language, TStrings *Script, TComponent *Owner, const QString &MethodName,
                const QList<Variant> &Params)
{
    auto *s = new TDCScripter(Owner);
    // The called procedure or the owner may destroy the scripter during the call; the guard then
    // keeps it from being freed again.
    QPointer<TDCScripter> guard(s);
    try {
        s->SetLanguage(Language);
        s->SetScript(Script);
        s->DispatchMethod(MethodName, Params);
    } catch (...) {
        if (guard)
            guard->Free();
        throw;
    }
    if (guard)
        guard->Free();
}

void ExecuteJavaClass(const QString &FileName)
{
    throw EInvalidOperation(Format(SJavaNotSupported, {FileName}));
}

namespace {

std::mutex GBreakLock;
std::function<void()> GBreakHook;

} // namespace

void BreakRunningScript()
{
    // The hook is copied under the lock and called outside it. GBreakLock is not recursive, so a
    // hook that installs another one would otherwise block itself.
    std::function<void()> hook;
    {
        std::lock_guard lock(GBreakLock);
        hook = GBreakHook;
    }
    if (hook)
        hook();
}

void SetBreakRunningScriptHook(std::function<void()> Hook)
{
    std::lock_guard lock(GBreakLock);
    GBreakHook = std::move(Hook);
}

// ---------------------------------------------------------------- handles

namespace {

// One of the two is set when an entry is made. Child decides the kind, since Scripter also becomes
// null when its scripter is destroyed.
struct THandleEntry {
    QPointer<TDCScripter> Scripter;  // a run in this process
    std::shared_ptr<TChildRun> Child;  // a run in a child process
};

// Entries are not taken out and numbers are not used again, so the handle of an ended run can
// still be asked for its outcome and does not come to mean another run. Counting starts at 1
// because 0 stands for no run.
struct THandleTable {
    std::mutex Lock;
    QHash<TRunningModule, THandleEntry> Entries;
    TRunningModule Next = 1;

    TRunningModule Add(THandleEntry e)
    {
        std::lock_guard lock(Lock);
        const TRunningModule h = Next++;
        Entries.insert(h, std::move(e));
        return h;
    }
    bool Get(TRunningModule h, THandleEntry &Out)
    {
        std::lock_guard lock(Lock);
        auto it = Entries.find(h);
        if (it == Entries.end())
            return false;
        // A copy is handed out, so callers work with the run after the lock is released, and the
        // shared pointer keeps a child run alive meanwhile.
        Out = *it;
        return true;
    }
};

THandleTable &Handles()
{
    // Deliberately not destroyed, so handles can still be looked up while static objects are torn
    // down at exit.
    static THandleTable *t = new THandleTable;
    return *t;
}

bool ScripterLoaded(TDCScripter *S)
{
    // Existence alone is not enough: a scripter counts as running only while it is in the list of
    // loaded ones.
    return S && LoadedScripters().contains(S);
}

} // namespace

TRunningModule AddChildRun(std::shared_ptr<TChildRun> Run)
{
    return Handles().Add({nullptr, std::move(Run)});
}

TRunningModule RunningModuleOf(TDCScripter *Scripter)
{
    if (!Scripter)
        return 0;
    {
        // A scripter keeps the handle it was given first. The lock ends with this block because
        // Add takes the same mutex, which may not be locked twice by one thread.
        std::lock_guard lock(Handles().Lock);
        for (auto it = Handles().Entries.cbegin(); it != Handles().Entries.cend(); ++it)
            if (it->Scripter == Scripter)
                return it.key();
    }
    return Handles().Add({Scripter, nullptr});
}

bool IsModuleRunning(TRunningModule Handle)
{
    THandleEntry e;
    if (Handle == 0 || !Handles().Get(Handle, e))
        return false;
    if (e.Child)
        return e.Child->Running();
    return ScripterLoaded(e.Scripter);
}

void ResetRunningModule(TRunningModule Handle)
{
    THandleEntry e;
    // The first test also assures that a scripter entry still has its scripter, which the last
    // line relies on.
    if (!IsModuleRunning(Handle) || !Handles().Get(Handle, e))
        return;
    if (e.Child) {
        e.Child->Terminate();
        return;
    }
    // Freed when the last call inside it returns, never under a running call.
    e.Scripter->FreeWhenIdle();
}

TRunOutcome RunningModuleOutcome(TRunningModule Handle)
{
    THandleEntry e;
    if (Handle == 0 || !Handles().Get(Handle, e))
        return TRunOutcome::None;
    if (e.Child)
        return e.Child->Outcome();
    // A scripter still loaded is running, even if only its form is open. One that is gone counts
    // as succeeded; a run that failed in RunRunner yields nullptr and so gets handle 0, whose
    // outcome is None.
    if (ScripterLoaded(e.Scripter))
        return TRunOutcome::Running;
    return e.Scripter && e.Scripter->RunFailed() ? TRunOutcome::Failed : TRunOutcome::Succeeded;
}

QString RunningModuleEndText(TRunningModule Handle)
{
    THandleEntry e;
    // Only child processes have an end text; a scripter handle gives an empty one.
    if (Handle == 0 || !Handles().Get(Handle, e) || !e.Child)
        return {};
    return e.Child->EndText();
}

TDCScripter *RunningModuleScripter(TRunningModule Handle)
{
    THandleEntry e;
    // For a child process the entry's scripter is null, so the result is nullptr as well.
    return Handle != 0 && Handles().Get(Handle, e) ? e.Scripter.data() : nullptr;
}

// ---------------------------------------------------------------- run commands

namespace {

TRunProject *&Active()
{
    // Returned by reference, so SetActiveRunProject can assign through it. The project is not
    // owned: it has to be replaced or set to nullptr before it is destroyed.
    static TRunProject *p = nullptr;
    return p;
}

bool PrepareRun(TRunProject *&p)
{
    // Set before any test, so p is valid or null whatever the result.
    p = Active();
    // A missing SaveFiles means there is nothing to save; a refused save cancels the run silently.
    if (!p || (p->SaveFiles && !p->SaveFiles()))
        return false;
    // Checked after saving, so the files are stored even when the run is then turned down.
    if (IsModuleRunning(p->Running))
        throw Exception(SProgramRunning);
    return p->Files.Count() > 0;
}

void DisableUnlessRunnable(TVerbState &State)
{
    // The same conditions as in PrepareRun, without the saving.
    TRunProject *p = Active();
    if (!p || p->Files.Count() == 0 || IsModuleRunning(p->Running))
        State &= ~vsEnabled;
}

} // namespace

void SetActiveRunProject(TRunProject *Project) { Active() = Project; }
TRunProject *ActiveRunProject() { return Active(); }

void RegisterRunVerbs()
{
    // The active project is looked up at each call, so one registration serves every project that
    // becomes active later.
    RegisterVerb(QStringLiteral("Run.Run"), {[] {
                                                 TRunProject *p;
                                                 // The handle is kept in the project; the checks for
                                                 // a running program and the reset command go by it.
                                                 if (PrepareRun(p))
                                                     p->Running = ExternalRunProject(p->FileName);
                                             },
                                             &DisableUnlessRunnable});
    RegisterVerb(QStringLiteral("Run.InternalRun"), {[] {
                                                         TRunProject *p;
                                                         if (!PrepareRun(p))
                                                             return;
                                                         TDCScripter *s = RunObjectList(p->Files);
                                                         // A run without a form ends with its main block.
                                                         if (s && !s->GetModule()) {
                                                             s->Free();
                                                             // Cleared so that RunningModuleOf gives 0, as it
                                                             // does for a failed run; the project can then be
                                                             // started again at once.
                                                             s = nullptr;
                                                         }
                                                         p->Running = RunningModuleOf(s);
                                                     },
                                                     &DisableUnlessRunnable});
    RegisterVerb(QStringLiteral("Run.ProgramReset"), {[] {
                                                          if (TRunProject *p = Active())
                                                              ResetRunningModule(p->Running);
                                                      },
                                                      [](TVerbState &State) {
                                                          // Enabled in just the state that disables the two
                                                          // run commands: while the project's last run is
                                                          // alive.
                                                          TRunProject *p = Active();
                                                          if (!p || !IsModuleRunning(p->Running))
                                                              State &= ~vsEnabled;
                                                      }});
}

} // namespace vel
