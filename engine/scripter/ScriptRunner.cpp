// TScriptRunner's base behaviour and the run info that ties a runner to its module.
#include "engine/scripter/ScriptRunner.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventBinding.h"
#include "platform/forms/Forms.h"
#include <mutex>

namespace vel {

// Implements the named-item table of a runner, name-based calls into the script through its
// IDispatch, and the building and tearing down of a run info. CreateRunInfo makes the runner,
// fills its name space, loads or parses the script and only then binds the module's handlers;
// FreeRunInfo unbinds first and frees the runner last. Lookups yield -1 or an empty Variant when a
// name or the script's dispatch is missing. The list of globals objects is shared by all runners
// and is touched only under the registry lock.
const TTypeInfo *VelTypeInfo(EXCEPINFO *)
{
    // Built once on first use and never deleted, so the returned pointer stays valid for the life
    // of the process.
    static const TTypeInfo *info = [] {
        auto *t = new TTypeInfo;
        t->Kind = tkRecord;
        t->Name = QStringLiteral("EXCEPINFO");
        return t;
    }();
    return info;
}

namespace {

// The engine's list of runner globals objects (guarded by the registry lock).
QList<TDCompWrapper *> &RunnerGlobals()
{
    // Holds plain pointers without references: AddGlobals enters a wrapper and DoneGlobals takes
    // it out.
    static QList<TDCompWrapper *> list;
    return list;
}

} // namespace

int RunnerGlobalsCount()
{
    std::shared_lock lock(RegistryLock());
    return int(RunnerGlobals().size());
}

// ScriptName and Scripter are given no setter, so a script can read but not assign them.
VEL_PUBLISHED(TScriptRunner)
{
    p.Property("DefaultObject", &TScriptRunner::DefaultObject, &TScriptRunner::SetDefaultObject);
    p.Property("Silent", &TScriptRunner::GetSilent, &TScriptRunner::SetSilent);
    p.Property("ScriptName", &TScriptRunner::ScriptName);
    p.Property("StrictSyntaxCheck", &TScriptRunner::GetStrictSyntaxCheck, &TScriptRunner::SetStrictSyntaxCheck);
    p.Property("Scripter", &TScriptRunner::Scripter);
}

TScriptRunner::TScriptRunner(TDCScripter *AScripter, const QString &AScriptName)
    : FScripter(AScripter), FScriptName(AScriptName)
{
    // Find needs a sorted list. An insertion can shift the index of other items, so an index must
    // not be kept across AddItem.
    FItems.SetSorted(true);
    FItems.SetDuplicates(dupIgnore);
}

TScriptRunner::~TScriptRunner()
{
    ClearNamedItems();
}

IDispatch *TScriptRunner::GetScriptDispatch()
{
    return nullptr;
}

// Position and text are stored before the handler runs, so it can already read them from the
// runner. With no handler assigned, Handled keeps the value the caller gave it.
void TScriptRunner::ScriptError(TObject *Sender, const EXCEPINFO &ExcepInfo, int CharNo, int LineNo, bool &Handled)
{
    ErrorLine = LineNo;
    ErrorChar = CharNo;
    ErrorMessage = ExcepInfo.bstrDescription;
    CallScriptErrorHandler(OnScriptError, Sender, ExcepInfo, CharNo, LineNo, Handled);
}

void TScriptRunner::DoRemoveItem(const QString &Name)
{
    const int i = IndexOfItem(Name);
    if (i < 0)
        return;
    ItemsChanged();
    if (IDispatch *d = ItemDispatch(i)) {
        // The slot is emptied before Release, so code run by the release cannot find the old
        // pointer. The name stays in the list; RemoveItem deletes it.
        FItems.SetObjects(i, nullptr);
        d->Release();
    }
}

// The runner must have been made with new, and the caller must not touch it after this call.
void TScriptRunner::FreeRunner()
{
    delete this;
}

Variant TScriptRunner::DispatchMethod(const QString &Name, int ParamCount, Variant *Params)
{
    Variant result;
    const int id = GetIDByName(Name);
    if (id == -1)
        return result;
    // Counted only around the call itself: a name that does not resolve never changes RunCount,
    // and the destructor lowers the count even when Invoke throws.
    TRunCounter running(this);
    IDispatch *script = GetScriptDispatch();
    if (!script)
        return result;
    DISPPARAMS args{Params, nullptr, uint32_t(ParamCount), 0};
    EXCEPINFO info;
    // The runner reports its own errors through ScriptError; the code says nothing more.
    script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &args, &result, &info, nullptr);
    return result;
}

void TScriptRunner::AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch)
{
    if (!Dispatch)
        return;
    // A name already present keeps its first item: no second reference, no global entry
    // pointing at nothing.
    if (IndexOfItem(Name) >= 0)
        return;
    // The epoch moves only when something is really added. A name whose dispatch was set to null
    // by ClearNamedItems still counts as present above, so it can be added again only once its
    // entry is deleted.
    ItemsChanged();
    if (IsGlobal)
        FGlobalItems.Add(Name);
    FItems.AddObject(Name, Dispatch);
    Dispatch->AddRef();
}

void TScriptRunner::SaveToStream(QIODevice &)
{
    throw Exception(QStringLiteral("Не реализовано"));
}

void TScriptRunner::LoadFromStream(QIODevice &)
{
    throw Exception(QStringLiteral("Не реализовано"));
}

// The base evaluates nothing: the result is 1 whatever the expression.
Variant TScriptRunner::EvaluateExpression(const QString &)
{
    return Variant(1);
}

void TScriptRunner::GetWatchesPreffixes(QString &HexPrefix, QString &StringQuote)
{
    HexPrefix = QStringLiteral("0x");
    StringQuote = QStringLiteral("\"");
}

IDispatch *TScriptRunner::FindItem(const QString &Name) const
{
    const int i = IndexOfItem(Name);
    return i < 0 ? nullptr : ItemDispatch(i);
}

int TScriptRunner::IndexOfItem(const QString &Name) const
{
    int i = 0;
    return FItems.Find(Name, i) ? i : -1;
}

// DoRemoveItem is virtual and runs first, while the entry still exists. The base version leaves a
// null dispatch, so the release further down happens only if an override kept the pointer; the
// reference is thus dropped once.
void TScriptRunner::RemoveItem(const QString &Name)
{
    ItemsChanged();
    DoRemoveItem(Name);
    for (int i = 0; i < FGlobalItems.Count(); ++i)
        if (SameText(FGlobalItems[i], Name)) {
            FGlobalItems.Delete(i);
            break;
        }
    const int i = IndexOfItem(Name);
    if (i >= 0) {
        // A language part that kept the dispatch leaves it to us.
        if (IDispatch *d = ItemDispatch(i))
            d->Release();
        FItems.Delete(i);
    }
}

// Drops the references but keeps the names, so indexes and ItemCount stay as they were.
void TScriptRunner::ClearNamedItems()
{
    ItemsChanged();
    for (int i = 0; i < FItems.Count(); ++i)
        if (IDispatch *d = ItemDispatch(i)) {
            FItems.SetObjects(i, nullptr);
            d->Release();
        }
}

// FGlobalsWrapper itself is kept, because FreeRunInfo still needs it to detach the wrapper from
// the runner.
void TScriptRunner::DoneGlobals()
{
    ClearNamedItems();
    FItems.Clear();
    FGlobalItems.Clear();
    ItemsChanged();
    if (FGlobalsWrapper) {
        std::unique_lock lock(RegistryLock());
        RunnerGlobals().removeOne(FGlobalsWrapper.Get());
    }
}

void TScriptRunner::AddGlobals()
{
    FGlobalsWrapper = CompWrapperClass();
    {
        // The lock covers just the append and is released before SetRunner and AddItem run.
        std::unique_lock lock(RegistryLock());
        RunnerGlobals().append(FGlobalsWrapper.Get());
    }
    FGlobalsWrapper->SetRunner(this);
    AddItem(QStringLiteral("@@@"), true, FGlobalsWrapper.Get());
}

int TScriptRunner::GetIDByName(const QString &Name)
{
    IDispatch *script = GetScriptDispatch();
    if (!script)
        return -1;
    // DISPID_UNKNOWN is -1, so an id left unset and a failed lookup look the same to callers.
    DISPID id = DISPID_UNKNOWN;
    if (Failed(script->GetIDsOfNames(IID_NULL, &Name, 1, LOCALE_SYSTEM_DEFAULT, &id)))
        return -1;
    return id;
}

void TScriptRunner::SetVarValue(const QString &Name, const Variant &Value)
{
    const int id = GetIDByName(Name);
    IDispatch *script = GetScriptDispatch();
    if (id == -1 || !script)
        return;
    Variant arg = Value;
    // IDispatch expects the new value of a property put as a named argument with this id, hence
    // one argument and one named argument.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS args{&arg, &put, 1, 1};
    script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &args, nullptr, nullptr, nullptr);
}

// An empty Variant may mean an unknown name as well as an empty variable, since the result of
// Invoke is not examined.
Variant TScriptRunner::GetVarValue(const QString &Name)
{
    Variant result;
    const int id = GetIDByName(Name);
    IDispatch *script = GetScriptDispatch();
    if (id == -1 || !script)
        return result;
    DISPPARAMS none{};
    script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    return result;
}

// LiveScripter gives null once ScripterDestroyed is set, so a runner that outlives its scripter
// answers -1 here instead of reaching a dead object.
int TScriptRunner::GetUserVarID(const QString &Name)
{
    TDCScripter *s = LiveScripter();
    return s ? s->GetUserVarID(Name) : -1;
}

Variant TScriptRunner::GetUserVar(int ID)
{
    TDCScripter *s = LiveScripter();
    return s ? s->GetUserVar(ID) : Variant();
}

void TScriptRunner::SetUserVar(int ID, const Variant &Value)
{
    if (TDCScripter *s = LiveScripter())
        s->SetUserVar(ID, Value);
}

TClass TScriptRunner::ModuleClass() const
{
    TDCScripter *s = LiveScripter();
    return s ? s->ModuleClass() : nullptr;
}

// ---------------------------------------------------------------- run info

namespace {

// Step 7 of making the run info: the module as the script's default object.
void AddModuleItems(TScriptRunner *Runner, TComponent *DefaultObject, TDCScripter *Scripter)
{
    // This local reference lasts until the function returns; each AddItem that stores the dispatch
    // takes its own.
    ComPtr<IDispatch> module = GetModuleDispatch(DefaultObject, Scripter ? Scripter->ObjectWrappers() : nullptr);
    Runner->AddItem(DefaultObject->Name(), true, module.Get());
    const QString alias = Runner->GetModuleAlias();
    if (!alias.isEmpty())
        Runner->AddItem(alias, false, module.Get());
}

void BuildRunner(TRunInfo *Info, const TRunInfoParams &P)
{
    const QString name = P.Scripter ? P.Scripter->GetDisplayScriptName() : QString();
    Info->Runner = P.RunnerClass->Create(P.Scripter, name);
    // Info already owns the runner here, so if a later step throws, the caller can free it through
    // FreeRunInfo.
    TScriptRunner *runner = Info->Runner;
    runner->SetDefaultObject(P.DefaultObject);
    runner->OnScriptError = P.ErrorHandler;
    // The first item of a name wins, so the order of these additions matters: a module named "vcl"
    // would not replace this item, and an object added by the scripter comes before the module.
    runner->AddItem(QStringLiteral("vcl"), true, NilObjectDispatch().Get());
    runner->AddGlobals();
    if (P.Scripter) {
        // Seen by the scripter's own thread while it is made; other callers wait for it whole.
        P.Scripter->SetBuildingRunInfo(Info);
        P.Scripter->AddObjectsToScript();
    }
    if (P.DefaultObject)
        AddModuleItems(runner, P.DefaultObject, P.Scripter);
}

} // namespace

TRunInfo *CreateRunInfo(const TRunInfoParams &P)
{
    auto *info = new TRunInfo;
    info->Module = P.DefaultObject;
    info->ModalRun = P.ModalRun;
    // The scripter's pointer to the unfinished run info is cleared before the info is freed, so it
    // never points at freed memory.
    auto abandon = [&] {
        if (P.Scripter)
            P.Scripter->SetBuildingRunInfo(nullptr);
        FreeRunInfo(info);
    };
    try {
        BuildRunner(info, P);
        // A compiled stream takes precedence over source text. It has no false result:
        // LoadFromStream reports failure by throwing, which ends in the catch below.
        bool compiled = true;
        if (P.CompiledStream)
            info->Runner->LoadFromStream(*P.CompiledStream);
        else
            compiled = info->Runner->ParseScript(P.Script ? P.Script->Text() : QString());
        if (!compiled) {
            abandon();
            return nullptr;
        }
        // Binding comes after loading because handlers are tied to what the script defines.
        BindModuleToRunner(P.HookTarget, P.FilerID, info->Runner, P.HookAll);
    } catch (...) {
        abandon();
        throw;
    }
    if (P.Scripter)
        P.Scripter->SetRunInfo(info);
    return info;
}

void FreeRunInfo(TRunInfo *Info)
{
    if (!Info)
        return;
    if (TScriptRunner *runner = Info->Runner) {
        // Handlers are unbound while the runner is still whole, before its items are released.
        UnbindModuleFromRunner(Info->Module, runner);
        runner->DoneGlobals();
        // The extra reference keeps the wrapper alive past the runner. Others may hold it longer
        // still, so its link to the runner is cut before the runner goes.
        ComPtr<TDCompWrapper> globals = runner->GlobalsWrapper();
        if (globals)
            globals->SetRunner(nullptr);
        Info->Runner = nullptr;
        runner->FreeRunner();
        // globals released here, after the runner
    }
    delete Info;
}

void RunModule(TScriptRunClass RunnerClass, TComponent *Module, bool ModalRun, const TStrings &Script,
               const TMethod &ErrorHandler)
{
    // HookTarget, Scripter and CompiledStream stay null, so the script is always parsed from text
    // and no scripter is told of the run.
    TRunInfoParams p;
    p.RunnerClass = RunnerClass;
    p.DefaultObject = Module;
    p.ModalRun = ModalRun;
    p.ErrorHandler = ErrorHandler;
    p.Script = &Script;
    TRunInfo *info = CreateRunInfo(p);
    if (!info)
        return;
    try {
        auto *form = dynamic_cast<TCustomForm *>(Module);
        if (ModalRun && form) {
            // ShowModal in the VCL refuses a form that is already visible, so it is hidden first.
            // The run info lives until the modal loop ends; without a modal form it is freed right
            // after parsing.
            form->Hide();
            form->ShowModal();
        }
    } catch (...) {
        FreeRunInfo(info);
        throw;
    }
    FreeRunInfo(info);
}

} // namespace vel
