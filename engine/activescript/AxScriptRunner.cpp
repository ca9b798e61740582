// TAxScriptRunner and its site: an Active Scripting engine hosted as a language runner, given the
// script and named objects, its errors reported through the runner.
#include "engine/activescript/AxScriptRunner.h"
#include "platform/vbscript/VbsEngine.h"
#include "engine/activescript/AxDebugState.h"
#include "engine/designers/CodeDesigner.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/registry/CompWrapper.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventLinks.h"
#include "platform/rtl/TextFile.h"
#include <QFile>

namespace vel {

// ---- the site ----
TActiveScriptSite::TActiveScriptSite(const QString &AName) : Name(AName)
{
    // Sorted, so that Find can search by name; an added duplicate is ignored and the first entry
    // stays.
    Items.SetSorted(true);
    Items.SetDuplicates(dupIgnore);
}

TActiveScriptSite::~TActiveScriptSite()
{
    if (DocHelper) {
        DocHelper->Detach();
        DocHelper.Reset();
    }
}

// Lists the object first and tells the engine second, so that a GetItemInfo call made from within
// AddNamedItem finds it already. A name that is listed keeps its first object. No reference is
// taken here on Item, so whoever adds it has to keep it alive as long as the site can be asked for
// it.
void TActiveScriptSite::AddItem(const QString &ItemName, IUnknown *Item, uint32_t Flags)
{
    int index = 0;
    if (!Items.Find(ItemName, index))
        Items.AddObject(ItemName, Item);
    if (!Engine || Failed(Engine->AddNamedItem(ItemName, Flags | SCRIPTITEM_ISVISIBLE))) {
        // an item the engine refuses is dropped without a word
        if (Items.Find(ItemName, index))
            Items.Delete(index);
    }
}

HRESULT TActiveScriptSite::GetLCID(LCID *)
{
    // no locale of our own: the engine uses the system's
    return S_OK;
}

HRESULT TActiveScriptSite::GetItemInfo(const QString *AName, uint32_t ReturnMask, IUnknown **Item, ITypeInfo **TypeInfo)
{
    // Both results are cleared before anything else, so the caller gets null and not a stray
    // pointer on the paths that find nothing. A name that is not known still returns S_OK.
    if (Item)
        *Item = nullptr;
    if (TypeInfo)
        *TypeInfo = nullptr;
    if (!AName)
        return E_NOTIMPL;
    int index = 0;
    const bool known = Items.Find(*AName, index);
    if (ReturnMask == SCRIPTINFO_IUNKNOWN) {
        if (!Item)
            return E_POINTER;
        if (known) {
            *Item = static_cast<IUnknown *>(Items.Objects(index));
            // The caller receives a reference of its own, as COM requires of an out parameter; the
            // list's pointer stays as it was.
            if (*Item)
                (*Item)->AddRef();
        } else if (SameText(*AName, Name)) {
            // the site's own name: an empty wrapper of the current wrapper class
            ComPtr<TDCompWrapper> w(CompWrapperClass());
            *Item = static_cast<IDispatch *>(w.Detach());
        }
    } else if (ReturnMask == SCRIPTINFO_ITYPEINFO && known && TypeInfo) {
        ComPtr<IDispatch> d = ComPtr<IUnknown>(static_cast<IUnknown *>(Items.Objects(index))).As<IDispatch>();
        if (d)
            d->GetTypeInfo(0, 0, TypeInfo);
    }
    return S_OK;
}

HRESULT TActiveScriptSite::GetDocVersionString(QString *Version)
{
    if (Version)
        *Version = QStringLiteral("12345");
    return S_OK;
}

HRESULT TActiveScriptSite::OnScriptTerminate(const Variant *, const EXCEPINFO *) { return S_OK; }
HRESULT TActiveScriptSite::OnStateChange(SCRIPTSTATE) { return S_OK; }
HRESULT TActiveScriptSite::OnLeaveScript() { return S_OK; }
HRESULT TActiveScriptSite::EnableModeless(bool) { return S_OK; }

// Called by the engine whenever it begins to run script code. The destroyed flag is tested before
// the scripter is touched, as a runner can outlast its scripter.
HRESULT TActiveScriptSite::OnEnterScript()
{
    if (Runner && !Runner->ScripterDestroyed && Runner->Scripter())
        Runner->Scripter()->ProcessUses();
    return S_OK;
}

HRESULT TActiveScriptSite::OnScriptError(IActiveScriptError *Error)
{
    if (!Error)
        return E_POINTER;
    EXCEPINFO info;
    Error->GetExceptionInfo(&info);
    uint32_t context = 0, line = 0;
    int32_t ch = 0;
    Error->GetSourcePosition(&context, &line, &ch);
    // Starts as false and may be set by ScriptError. S_OK tells the engine that the host has dealt
    // with the error, E_FAIL that it has not.
    bool handled = false;
    if (Runner)
        Runner->ScriptError(Runner, info, ch, int(line), handled);
    return handled ? S_OK : E_FAIL;
}

HRESULT TActiveScriptSite::GetWindow(HWND *Window)
{
    // no hidden application window on this platform
    if (Window)
        *Window = 0;
    return S_OK;
}

HRESULT TActiveScriptSite::GetDocumentContextFromPosition(uint32_t SourceContext, uint32_t CharOffset,
                                                          uint32_t NumChars, IDebugDocumentContext **Context)
{
    if (Context)
        *Context = nullptr;
    if (!DocHelper)
        return E_FAIL;
    uint32_t start = 0, chars = 0;
    if (Failed(DocHelper->GetScriptBlockInfo(SourceContext, nullptr, &start, &chars)))
        return E_FAIL;
    // The engine counts from the start of its script block, the document from its own beginning.
    // With a block starting at 100, offset 5 becomes position 105.
    return DocHelper->CreateDebugDocumentContext(start + CharOffset, NumChars, Context);
}

HRESULT TActiveScriptSite::GetApplication(IDebugApplication **App)
{
    if (!App)
        return E_POINTER;
    // Held across both reading the pointer and adding the reference; otherwise a shutdown on
    // another thread could release the application in between.
    std::lock_guard lock(fPDMLock);
    *App = _DebugApplication.Get();
    if (!*App)
        return E_FAIL;
    (*App)->AddRef();
    return S_OK;
}

HRESULT TActiveScriptSite::GetRootApplicationNode(IDebugApplicationNode **Node)
{
    if (Node)
        *Node = nullptr;
    if (!DocHelper)
        return E_FAIL;
    return DocHelper->GetDebugApplicationNode(Node);
}

HRESULT TActiveScriptSite::OnScriptErrorDebug(IActiveScriptErrorDebug *, bool *EnterDebugger,
                                              bool *CallOnScriptErrorWhenContinuing)
{
    // As long as no error has been cancelled, E_FAIL leaves the engine to its usual handling.
    // After TAxScriptRunner::ErrorCancelled has set the flag, the answer is neither to enter the
    // debugger nor to call OnScriptError on continuing.
    if (!ErrorCancelledFlag)
        return E_FAIL;
    if (EnterDebugger)
        *EnterDebugger = false;
    if (CallOnScriptErrorWhenContinuing)
        *CallOnScriptErrorWhenContinuing = false;
    return S_OK;
}

// ---- one engine run ----
TScriptRun::TScriptRun(const QString &Name, TAxScriptRunner *ARunner) : ScriptName(Name), Runner(ARunner) {}

TScriptRun::~TScriptRun()
{
    StopEngine();
}

// Creates the engine named by CatID and wires up its site. A class that cannot be created, or one
// that is no script engine, throws. A missing parser gives false with EngineParser left null,
// which TAxScriptRunner::ParseScript later turns into an exception.
bool TScriptRun::InitEngine()
{
    ComPtr<IUnknown> object;
    OleCheck(CoCreateInstance(CatID, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, object.PutVoid()));
    Engine = object.As<IActiveScript>();
    if (!Engine)
        throw Exception(SScriptEngineRunException);
    EngineParser = Engine.As<IActiveScriptParse>();
    if (!EngineParser)
        return false;
    // Null for an engine that does not offer this interface; DispatchBound and RunCount both check
    // for that and fall back on the general way.
    Procedures = vbs::VbsProcedureCallsOf(Engine.Get());
    Site = ComPtr<TActiveScriptSite>(new TActiveScriptSite(ScriptName));
    Site->Runner = Runner;
    Site->Engine = Engine;
    if (Failed(Engine->SetScriptSite(Site.Get())))
        return false;
    if (Failed(EngineParser->InitNew()))
        return false;
    // The callback holds a plain pointer to the engine, so StopEngine has to destroy it before
    // releasing the engine. It returns false without interrupting when no script is running.
    Interrupt = std::make_unique<TRunInterrupt>([engine = Engine.Get()] {
        SCRIPTTHREADSTATE state = SCRIPTTHREADSTATE_NOTINSCRIPT;
        if (Failed(engine->GetScriptThreadState(SCRIPTTHREADID_ALL, &state)) || state != SCRIPTTHREADSTATE_RUNNING)
            return false;
        engine->InterruptScriptThread(SCRIPTTHREADID_ALL, nullptr, 0);
        return true;
    });
    return true;
}

// Gives the text to the debugger's document, when there is a manager, and to the engine.
// Exceptions do not leave this method: an OLE error becomes its own code, everything else
// E_UNEXPECTED.
HRESULT TScriptRun::ParseScript(const QString &Code)
{
    try {
        ComPtr<IProcessDebugManager> pdm = GetProcessDebugManager();
        TDCScripter *scripter = Runner->ScripterDestroyed ? nullptr : Runner->Scripter();
        if (pdm && Site) {
            // A helper from an earlier parse is detached before it is dropped, so the debugger
            // does not go on showing the old text.
            if (Site->DocHelper)
                Site->DocHelper->Detach();
            Site->DocHelper.Reset();
            pdm->CreateDebugDocumentHelper(nullptr, Site->DocHelper.Put());
        }
        uint32_t cookie = 0;
        if (pdm && Site && Site->DocHelper) {
            QString shortName = scripter ? scripter->ScriptName() : ScriptName;
            QString longName = scripter ? scripter->ScriptFile() : QString();
            if (scripter && scripter->OnGetScriptPath)
                TGetScriptNamePathProc::Call(scripter->OnGetScriptPath, scripter, shortName, longName);
            IDebugDocumentHelper *h = Site->DocHelper.Get();
            h->SetDocumentAttr(TEXT_DOC_ATTR_READONLY);
            h->AddUnicodeText(Code);
            // The cookie marks this text as one block of the document. It is passed to
            // ParseScriptText below, and the engine returns it as SourceContext when it asks for a
            // position. Without a helper it stays 0.
            h->DefineScriptBlock(0, uint32_t(Code.size()), Engine.Get(), false, &cookie);
            // Keeps _DebugApplication from being released by a shutdown while Init is using it.
            std::lock_guard lock(fPDMLock);
            h->Init(_DebugApplication.Get(), shortName, longName, TEXT_DOC_ATTR_READONLY);
        }
        const HRESULT hr = EngineParser ? EngineParser->ParseScriptText(Code, QString(), nullptr, QString(), cookie, 0,
                                                                        SCRIPTTEXT_HOSTMANAGESSOURCE, nullptr, nullptr)
                                        : E_UNEXPECTED;
        // Hangs the document below that of the parent scripter, if the parent also runs on an
        // Active Scripting engine and has a helper. In all other cases parent stays null and the
        // document goes in at the top level.
        if (pdm && Site && Site->DocHelper) {
            IDebugDocumentHelper *parent = nullptr;
            if (scripter && scripter->OnGetParentScripter) {
                TDCSimpleScripter *p = nullptr;
                TGetParentScripterProc::Call(scripter->OnGetParentScripter, scripter, p);
                if (auto *ps = dynamic_cast<TDCScripter *>(p))
                    if (auto *ax = dynamic_cast<TAxScriptRunner *>(ps->GetScriptRun()))
                        if (ax->Run()->Site)
                            parent = ax->Run()->Site->DocHelper.Get();
            }
            Site->DocHelper->Attach(parent);
        }
        return hr;
    } catch (const EOleSysError &e) {
        return e.ErrorCode;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// May be called repeatedly: without an engine it returns at once, as when the destructor follows a
// Stop. The interrupt goes first because it points at the engine, and the engine is closed before
// its interfaces are released.
void TScriptRun::StopEngine()
{
    Interrupt.reset();
    if (!Engine)
        return;
    Engine->Close();
    ScriptDispatch.Reset();
    Procedures = nullptr;
    // The site and the engine refer to each other, so the site's reference is dropped to break the
    // circle. Clearing Runner matters if someone else still holds the site: its callbacks then
    // find no runner instead of a deleted one.
    if (Site) {
        Site->Runner = nullptr;
        Site->Engine.Reset();
    }
    Engine.Reset();
    EngineParser.Reset();
    Site.Reset();
}

// ---- the runner ----
VEL_PUBLISHED(TAxScriptRunner) {}

TAxScriptRunner::TAxScriptRunner(TDCScripter *AScripter, const QString &Name)
    : TScriptRunner(AScripter, Name), FRun(new TScriptRun(Name, this))
{
    GetProcessDebugManager();
}

TAxScriptRunner::~TAxScriptRunner()
{
    Stop();
    delete FRun;
}

void TAxScriptRunner::SetCatID(const TGUID &Id)
{
    if (Id == FRun->CatID)
        return;
    // Comes before the new id is stored, because Stop does nothing while CatID is null and has to
    // judge by the id of the engine that is running. InitEngine's false is not passed on; a
    // missing parser shows up at the next parse.
    Stop();
    FRun->CatID = Id;
    FRun->InitEngine();
    if (FRun->Site) {
        FRun->Site->Engine = FRun->Engine;
        FRun->Site->Runner = this;
    }
}

void TAxScriptRunner::Stop()
{
    if (!FRun->CatID.IsNull())
        FRun->StopEngine();
}

// Asks the engine once and keeps the answer until StopEngine. The pointer is lent: callers must
// not release it, nor use it after the engine has stopped.
IDispatch *TAxScriptRunner::GetScriptDispatch()
{
    if (!FRun->Engine)
        return nullptr;
    if (!FRun->ScriptDispatch)
        FRun->Engine->GetScriptDispatch(QString(), FRun->ScriptDispatch.Put());
    return FRun->ScriptDispatch.Get();
}

// Calls a procedure through the pointer remembered in Bound, sparing the lookup by name on
// repeated events. Engines without procedure calls, or with a stamp of 0, are called by name.
Variant TAxScriptRunner::DispatchBound(TBoundCall &Bound, const QString &Name, int ParamCount, Variant *Params)
{
    vbs::IVbsProcedureCalls *calls = FRun->Procedures;
    const quint64 stamp = calls ? calls->ProcedureStamp() : 0;
    if (!stamp)
        return DispatchMethod(Name, ParamCount, Params);
    // The stamp tells whether the remembered pointer still belongs to the present procedures. If
    // Bound was made at stamp 7 and the engine now gives 8, the name is looked up again. Bound is
    // emptied first, so a procedure that has disappeared leaves no stale pointer behind.
    if (Bound.Runner != this || Bound.Generation != stamp) {
        Bound = {};
        vbs::TFunction *fn = calls->FindProcedure(Name);
        if (!fn)
            return DispatchMethod(Name, ParamCount, Params);
        // the binding's routine pointer carries our engine's procedure; only we read it back
        Bound = {this, stamp, reinterpret_cast<const TIdentListItem *>(fn)};
    }
    // the engine counts the run (RunsInProgress): no counter of our own per event
    Variant result;
    // errors are reported by the engine through the site, as for a call by name: no error
    // record of our own (made and cleared on every event, it cost a tenth of the call)
    calls->CallProcedure(reinterpret_cast<vbs::TFunction *>(const_cast<TIdentListItem *>(Bound.Routine)), ParamCount,
                         Params, &result, nullptr);
    return result;
}

int TAxScriptRunner::RunCount() const
{
    vbs::IVbsProcedureCalls *calls = FRun->Procedures;
    // Calls made through DispatchBound are counted by the engine and not by the base class, so
    // both figures are needed to tell whether the script is in use.
    return TScriptRunner::RunCount() + (calls ? calls->RunsInProgress() : 0);
}

// Closes the engine but keeps the pointers, unlike Stop, which also releases the engine and its
// site.
void TAxScriptRunner::StopScript()
{
    if (FRun->Engine)
        FRun->Engine->Close();
}

void TAxScriptRunner::DoInterrupt()
{
    // the stop itself is safe from any thread; closing is for the engine's own
    if (FRun->Engine)
        FRun->Engine->InterruptScriptThread(SCRIPTTHREADID_ALL, nullptr, 0);
}

void TAxScriptRunner::DoRemoveItem(const QString &)
{
    // an engine cannot drop a named item
}

void TAxScriptRunner::AddItem(const QString &Name, bool IsGlobal, IDispatch *Dispatch)
{
    // The base class records the item even when there is no site or the dispatch is null;
    // BindItemEvents finds it there by name later on.
    TScriptRunner::AddItem(Name, IsGlobal, Dispatch);
    if (FRun->Site && Dispatch)
        FRun->Site->AddItem(Name, Dispatch, IsGlobal ? SCRIPTITEM_GLOBALMEMBERS : 0);
}

// An empty text counts as success and does not reach the engine. Under StrictSyntaxCheck the
// result is that of parsing alone: the engine is not connected and no events are bound.
bool TAxScriptRunner::ParseScript(const QString &Text)
{
    if (Text.isEmpty())
        return true;
    const HRESULT hr = FRun->ParseScript(Text);
    if (hr == E_UNEXPECTED && !FRun->EngineParser)
        throw Exception(SScriptEngineRunException);
    bool ok = hr == S_OK;
    if (StrictSyntaxCheck)
        return ok;
    if (ok) {
        // Connecting lets the engine run the script's global code, and the handlers are bound only
        // after that has succeeded. Just S_OK counts, so S_FALSE is a failure here as well.
        ok = FRun->Engine->SetScriptState(SCRIPTSTATE_CONNECTED) == S_OK;
        if (ok)
            BindItemEvents();
    }
    return ok;
}

void TAxScriptRunner::ErrorCancelled()
{
    if (FRun->Site)
        FRun->Site->ErrorCancelledFlag = true;
}

void TAxScriptRunner::GetVarList(TStrings &Strings)
{
    Strings.Clear();
    IDispatch *d = GetScriptDispatch();
    if (!d)
        return;
    ComPtr<ITypeInfo> ti;
    if (Failed(d->GetTypeInfo(0, 0, ti.Put())) || !ti)
        return;
    ComPtr<IScriptTypeInfo> info = ti.As<IScriptTypeInfo>();
    if (!info)
        return;
    TYPEATTR *attr = nullptr;
    if (Failed(info->GetTypeAttr(&attr)) || !attr)
        return;
    for (uint32_t i = 0; i < attr->cVars; ++i) {
        VARDESC *desc = nullptr;
        if (Failed(info->GetVarDesc(i, &desc)) || !desc)
            continue;
        QString name;
        uint32_t got = 0;
        // The member id itself is stored in the object slot, cast to a pointer; it must not be
        // followed or freed.
        if (Succeeded(info->GetNames(desc->memid, &name, 1, &got)) && got == 1)
            Strings.AddObject(name, reinterpret_cast<void *>(intptr_t(desc->memid)));
        info->ReleaseVarDesc(desc);
    }
    info->ReleaseTypeAttr(attr);
}

QStringList TAxScriptRunner::RoutineNames()
{
    QStringList names;
    IDispatch *d = GetScriptDispatch();
    if (!d)
        return names;
    ComPtr<ITypeInfo> ti;
    if (Failed(d->GetTypeInfo(0, 0, ti.Put())) || !ti)
        return names;
    ComPtr<IScriptTypeInfo> info = ti.As<IScriptTypeInfo>();
    TYPEATTR *attr = nullptr;
    if (!info || Failed(info->GetTypeAttr(&attr)) || !attr)
        return names;
    for (uint32_t i = 0; i < attr->cFuncs; ++i) {
        QString n;
        if (Succeeded(info->GetFuncName(i, &n)))
            names << n;
    }
    info->ReleaseTypeAttr(attr);
    return names;
}

// Sub Item_Event: the item (a named item, the module or one of its components) and its
// event (OnEvent or Event) get a handler that calls the procedure.
void TAxScriptRunner::BindItemEvents()
{
    TComponent *module = DefaultObject();
    // Tries each underscore in turn as the border between item and event. For Door_1_Click it
    // first takes Door with 1_Click; if that gives no target or no handler, it goes on to Door_1
    // with Click. A routine that begins with an underscore is skipped, as p is then 0.
    for (const QString &routine : RoutineNames()) {
        for (int p = routine.indexOf(u'_'); p > 0; p = routine.indexOf(u'_', p + 1)) {
            const QString itemName = routine.left(p), eventName = routine.mid(p + 1);
            if (eventName.isEmpty())
                break;
            TObject *target = nullptr;
            // Named items come before the module, so an item hides a component of the same name.
            if (IDispatch *item = FindItem(itemName))
                target = Disp2Object(item);
            if (!target && module)
                target = SameText(module->Name(), itemName) ? module : module->FindComponent(itemName);
            if (!target)
                continue;
            // Click is tried as OnClick first and under its bare name only if that yields no
            // handler. Success ends the search, so a routine serves at most one event.
            TEventHandlerPtr h = CreateEventHandler(target, QStringLiteral("On") + eventName, RunnerDispatcher(this), true, routine);
            if (!h)
                h = CreateEventHandler(target, eventName, RunnerDispatcher(this), true, routine);
            if (h)
                break;
        }
    }
}

// Defines the published section and watch prefixes of one language's runner. The base class fills
// in both strings, and the hexadecimal prefix is then replaced by &H where Hex is true, which
// below is VBScript alone.
#define VEL_AX_RUNNER_IMPL(ClassName, Hex)                                          \
    VEL_PUBLISHED(ClassName) {}                                                       \
    void ClassName::GetWatchesPreffixes(QString &HexPrefix, QString &StringQuote)     \
    {                                                                                 \
        TScriptRunner::GetWatchesPreffixes(HexPrefix, StringQuote);                   \
        if (Hex)                                                                      \
            HexPrefix = QStringLiteral("&H");                                         \
    }

VEL_AX_RUNNER_IMPL(TVbScriptRunner, true)
VEL_AX_RUNNER_IMPL(TVbScriptEncodeRunner, false)
VEL_AX_RUNNER_IMPL(TJavaScriptRunner, false)
VEL_AX_RUNNER_IMPL(TJavaScriptEncodeRunner, false)
VEL_AX_RUNNER_IMPL(TPythonScriptRunner, false)
VEL_AX_RUNNER_IMPL(TPerlScriptRunner, false)
VEL_AX_RUNNER_IMPL(TEnableScriptRunner, false)
#undef VEL_AX_RUNNER_IMPL

void GetRoutineNames(TDCScripter *Scripter, TStrings *Strings)
{
    if (!Strings)
        return;
    Strings->Clear();
    if (!Scripter)
        return;
    const TClass cls = ScripterCodeDesignerClass(Scripter);
    if (!cls)
        return;
    struct TFree {
        void operator()(TComponent *C) const { C->Free(); }
    };
    // A designer made just to parse the script. The deleter ends it through Free on every way out,
    // including the return for a class that is no TCodeDesigner.
    std::unique_ptr<TComponent, TFree> made(cls->CreateComponent(nullptr));
    auto *designer = dynamic_cast<TCodeDesigner *>(made.get());
    if (!designer)
        return;
    TStringList fileLines;
    // With no runner yet and a script file named, the text is read from the file; otherwise the
    // scripter's own lines are used. A file that cannot be opened leaves the designer with no
    // lines and so no routines from it.
    if (!Scripter->GetScriptRun() && !Scripter->ScriptFile().isEmpty()) {
        QFile f(Scripter->ScriptFile());
        if (f.open(QIODevice::ReadOnly))
            fileLines.SetText(QString::fromUtf8(f.readAll()));
        designer->SetStrings(&fileLines);
    } else {
        designer->SetStrings(Scripter->Script());
    }
    designer->SetModuleOwner(Scripter->Module());
    designer->GetMethods(nullptr, *Strings);
}

} // namespace vel
