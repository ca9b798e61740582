// The engine's script interfaces: parsing, named items, states, errors reported to the site,
// interrupt and close.
#include "platform/vbscript/VbsEngine.h"
#include "platform/vbscript/VbsObjects.h"
#include "platform/vbscript/VbsCompiler.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsParser.h"
#include "platform/axscript/ProcessRegistration.h"
#include "platform/com/ComObject.h"
#include <QScopeGuard>
#include <QStringList>
#include <mutex>
#include <thread>

namespace vel::vbs {

namespace {

// Runs VBScript for a host that drives it through the Active Scripting interfaces. The host sets a
// site and calls InitNew, which makes the runtime that named items, parsing and state changes
// need. Script text is compiled at once into a procedure queued in FPending, and the queue runs in
// the started or connected state. Each compile or run goes through Entry, which sets the current
// context, tells the site and keeps the engine alive meanwhile; the runtime calls back through
// IVbsHost for item objects and error reports. Hosts reach procedures and globals through a module
// dispatch, whose calls come back to the engine's RunProcedure.
class TVbsEngine;

// One error as the site sees it.
class TScriptError final : public ComObject<IActiveScriptErrorDebug> {
public:
    // Keeps its own copy of the error and the line, so the site may hold this object after the
    // failed run has ended.
    TScriptError(const EVbsError &E, uint32_t context, QString lineText)
        : FError(E), FContext(context), FLineText(std::move(lineText)) {}
    HRESULT GetExceptionInfo(EXCEPINFO *info) override
    {
        if (!info)
            return E_POINTER;
        ErrorToExcepInfo(FError, info);
        return S_OK;
    }
    HRESULT GetSourcePosition(uint32_t *ctx, uint32_t *line, int32_t *ch) override
    {
        if (ctx) *ctx = FContext;
        // Positions below zero become 0: the line goes out unsigned, and -1 would turn into a huge
        // number.
        if (line) *line = uint32_t(std::max(0, FError.Line));
        if (ch) *ch = std::max(0, FError.Column);
        return S_OK;
    }
    HRESULT GetSourceLineText(QString *line) override
    {
        if (!line)
            return E_POINTER;
        *line = FLineText;
        // Succeeds with an empty string when no source block covered the error's line.
        return S_OK;
    }
    HRESULT GetDocumentContext(IDebugDocumentContext **c) override { if (c) *c = nullptr; return E_NOTIMPL; }
    HRESULT GetStackFrame(IDebugStackFrame **f) override { if (f) *f = nullptr; return E_NOTIMPL; }

private:
    EVbsError FError;
    uint32_t FContext;
    QString FLineText;
};

// One parsed text, kept so that a later error can quote its line. StartLine is the host's number
// for Lines[0].
struct TSourceBlock {
    uint32_t Context = 0;
    int StartLine = 0;
    QStringList Lines;
};

class TModuleTypeInfo;

class TVbsEngine final : public ComObject<IActiveScript, IActiveScriptParse>, public IVbsHost, public IVbsProcedureCalls {
public:
    TVbsEngine() : FThread(std::this_thread::get_id()) {}

    // ---- IActiveScript ----
    HRESULT SetScriptSite(IActiveScriptSite *site) override
    {
        if (!site)
            return E_POINTER;
        if (FSite)
            return E_UNEXPECTED;
        FSite = site;
        return S_OK;
    }
    HRESULT GetScriptSite(const TGUID &iid, void **obj) override
    {
        if (!obj)
            return E_POINTER;
        *obj = nullptr;
        // Without a site the answer is S_FALSE, a success code, with a null object, so callers
        // must test the pointer too.
        return FSite ? FSite->QueryInterface(iid, obj) : S_FALSE;
    }
    HRESULT SetScriptState(SCRIPTSTATE state) override
    {
        // InitNew must come first, and closed is final: even a second request for the closed state
        // fails here, while Close itself answers S_OK when repeated.
        if (!FRuntime || FState == SCRIPTSTATE_CLOSED)
            return E_UNEXPECTED;
        switch (state) {
        case SCRIPTSTATE_STARTED:
        case SCRIPTSTATE_CONNECTED: {
            // The state changes before the queue runs, so text parsed by the running code already
            // finds a started engine and runs at once.
            SetState(state);
            return RunPending();
        }
        case SCRIPTSTATE_DISCONNECTED:
        case SCRIPTSTATE_INITIALIZED:
            // Only the state is recorded and announced. Texts still queued stay in FPending until
            // the engine is started or connected.
            SetState(state);
            return S_OK;
        case SCRIPTSTATE_CLOSED:
            return Close();
        default:
            return E_INVALIDARG;
        }
    }
    HRESULT GetScriptState(SCRIPTSTATE *state) override
    {
        if (!state)
            return E_POINTER;
        *state = FState;
        return S_OK;
    }
    HRESULT Close() override
    {
        if (FState == SCRIPTSTATE_CLOSED)
            return S_OK;
        FPending.clear();
        if (FRuntime) {
            // A script can close its own engine through a host call. The runtime is closed right
            // away, but if a run is still on the stack the final step waits until the outermost
            // Entry ends, because that Entry still has to tell the site it has left.
            FRuntime->Close();
            if (FRuntime->Running())
                FCloseWhenDone = true;
        }
        // Must come before Finish, which drops the site; otherwise the site would not hear of the
        // closed state.
        SetState(SCRIPTSTATE_CLOSED);
        if (!FCloseWhenDone)
            Finish();
        return S_OK;
    }
    HRESULT AddNamedItem(const QString &name, uint32_t flags) override
    {
        if (!FRuntime || FState == SCRIPTSTATE_CLOSED)
            return E_UNEXPECTED;
        // a nameless item is reachable through its members only
        if (name.isEmpty() && !(flags & SCRIPTITEM_GLOBALMEMBERS))
            return E_INVALIDARG;
        FRuntime->AddNamedItem(name, flags);
        return S_OK;
    }
    HRESULT AddTypeLib(const TGUID &, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetScriptDispatch(const QString &itemName, IDispatch **disp) override;
    HRESULT GetCurrentScriptThreadID(SCRIPTTHREADID *id) override
    {
        if (!id) return E_POINTER;
        *id = 1;
        return S_OK;
    }
    HRESULT GetScriptThreadID(uint32_t, SCRIPTTHREADID *id) override
    {
        if (!id) return E_POINTER;
        *id = 1;
        return S_OK;
    }
    HRESULT GetScriptThreadState(SCRIPTTHREADID, SCRIPTTHREADSTATE *state) override
    {
        if (!state) return E_POINTER;
        *state = FRuntime && FRuntime->Running() ? SCRIPTTHREADSTATE_RUNNING : SCRIPTTHREADSTATE_NOTINSCRIPT;
        return S_OK;
    }
    // The thread id and the exception details are ignored: the request goes to the whole runtime.
    // Before InitNew there is nothing to stop, and that still counts as success.
    HRESULT InterruptScriptThread(SCRIPTTHREADID, const EXCEPINFO *, uint32_t) override
    {
        if (FRuntime)
            FRuntime->Interrupt();
        return S_OK;
    }
    HRESULT Clone(IActiveScript **script) override
    {
        if (script) *script = nullptr;
        return E_NOTIMPL;
    }

    // ---- IActiveScriptParse ----
    HRESULT InitNew() override
    {
        // The runtime is made once and stays set after Close, so a closed engine cannot be
        // initialised again.
        if (FRuntime)
            return E_UNEXPECTED;
        FRuntime = std::make_shared<TVbsRuntime>(this);
        SetState(SCRIPTSTATE_INITIALIZED);
        return S_OK;
    }
    HRESULT AddScriptlet(const QString &, const QString &, const QString &, const QString &, const QString &,
                         const QString &, uint32_t, uint32_t, uint32_t, QString *, EXCEPINFO *) override
    {
        return E_NOTIMPL;
    }
    // An expression is evaluated at once, whatever the state short of closed. A script is compiled
    // now, and its global code runs now or on a later SetScriptState, so S_OK in the initialized
    // state only means that it compiled.
    HRESULT ParseScriptText(const QString &code, const QString &, IUnknown *, const QString &, uint32_t context,
                            uint32_t startingLine, uint32_t flags, Variant *result, EXCEPINFO *info) override
    {
        if (!FRuntime || FState == SCRIPTSTATE_CLOSED)
            return E_UNEXPECTED;
        // Entry protects the engine only while it is inside, yet FPending and FState are used
        // after it returns. This reference covers the rest of the method if a site callback drops
        // the host's last one.
        ComPtr<IActiveScript> self(this);
        TSourceBlock block;
        block.Context = context;
        block.StartLine = int(startingLine);
        block.Lines = code.split(u'\n');
        // Stored before compiling, so that a compilation error can quote its line as well.
        FBlocks.push_back(block);
        if (flags & SCRIPTTEXT_ISEXPRESSION) {
            Variant value;
            const HRESULT hr = Entry(info, context, [&] { value = FRuntime->ExecuteText(code, true); });
            // On failure the caller's result is overwritten with an empty value, not left as it
            // was.
            if (result)
                *result = Succeeded(hr) ? value : Variant();
            return hr;
        }
        TFunction *main = nullptr;
        const HRESULT hr = Entry(info, context, [&] {
            TScript s = ParseScript(code, int(startingLine));
            // Compiling appends to Functions, so everything from the old size on belongs to this
            // text. With 10 procedures before and 13 after, numbers 10 to 12 get the context that
            // later runs and debugger stops go by.
            const size_t before = FRuntime->Functions.size();
            main = CompileScript(*FRuntime, s);
            for (size_t i = before; i < FRuntime->Functions.size(); ++i)
                FRuntime->Functions[i]->SourceContext = context;
        });
        if (Failed(hr))
            return hr;
        FPending.push_back(main);
        if (FState == SCRIPTSTATE_STARTED || FState == SCRIPTSTATE_CONNECTED)
            return RunPending(info);
        return S_OK;
    }

    // ---- IVbsHost ----
    ComPtr<IDispatch> ItemObject(const QString &name) override
    {
        if (!FSite)
            return {};
        ComPtr<IUnknown> unk;
        ITypeInfo *ti = nullptr;
        if (Failed(FSite->GetItemInfo(&name, SCRIPTINFO_IUNKNOWN, unk.Put(), &ti)) || !unk)
            return {};
        // Only the object was asked for, but a site may hand over type information anyway; its
        // reference is ours to release.
        if (ti)
            ti->Release();
        return unk.As<IDispatch>();
    }
    ComPtr<IDispatch> ModuleObject() override
    {
        IDispatch *d = nullptr;
        GetScriptDispatch(QString(), &d);
        // Attach takes over the reference GetScriptDispatch added, without counting it again. On a
        // closed engine the pointer is still null.
        return ComPtr<IDispatch>::Attach(d);
    }
    void ReportError(const EVbsError &E) override
    {
        if (!FSite)
            return;
        EVbsError e = E;
        e.Description = e.Message(); // a person is told what the error is about
        e.Name.clear();
        // The context of the run in progress serves unless the error carries its own; a negative
        // one means it has none.
        uint32_t context = FCurrentContext;
        if (e.Context >= 0)
            context = uint32_t(e.Context);
        QString lineText;
        for (const TSourceBlock &b : FBlocks)
            if (b.Context == context && e.Line >= b.StartLine && e.Line - b.StartLine < b.Lines.size())
                lineText = b.Lines[e.Line - b.StartLine].trimmed();
        ComPtr<IActiveScriptErrorDebug> err(new TScriptError(e, context, lineText));
        // a debugging site may take the error, or tell us not to report it at all
        if (ComPtr<IActiveScriptSiteDebug> debug = ComPtr<IActiveScriptSite>(FSite).As<IActiveScriptSiteDebug>()) {
            // Report starts as true, so a site that leaves it alone still gets OnScriptError. Only
            // S_OK together with false silences the error; the enter answer is not used.
            bool enter = false, report = true;
            if (debug->OnScriptErrorDebug(err.Get(), &enter, &report) == S_OK && !report)
                return;
        }
        FSite->OnScriptError(err.Get());
    }

    TVbsRuntime *Runtime() const { return FRuntime.get(); }

    // ---- IVbsProcedureCalls ----
    uint64_t ProcedureStamp() override
    {
        const TVbsRuntime *r = FRuntime.get();
        // The runtime's serial fills the high half and its generation the low half: serial 2 with
        // generation 5 gives 0x200000005. A new generation thus changes the stamp and tells a host
        // to look its procedures up again.
        return !r || r->Closed() ? 0 : r->Serial << 32 | r->Generation;
    }
    TFunction *FindProcedure(const QString &name) override
    {
        return FRuntime && !FRuntime->Closed() ? FRuntime->GlobalFunctions.value(NameKey(name), nullptr) : nullptr;
    }
    HRESULT CallProcedure(TFunction *fn, int argc, Variant *args, Variant *result, EXCEPINFO *info) override
    {
        return RunProcedure(fn, argc, args, true, result, info);
    }
    // Args last first; Take: they are the caller's to drop (moved out), else copied (an
    // IDispatch caller's, which stay as they were).
    HRESULT RunProcedure(TFunction *fn, int argc, Variant *args, bool take, Variant *result, EXCEPINFO *info)
    {
        TVbsRuntime *r = FRuntime.get();
        if (!r || r->Closed())
            return E_UNEXPECTED;
        Variant value;
        // Entry takes an unsigned context, so a negative SourceContext becomes 0.
        const HRESULT hr = Entry(info, uint32_t(std::max<int64_t>(0, fn->SourceContext)), [&] {
            if (take) {
                value = r->CallTaking(fn, nullptr, args, argc);
                return;
            }
            // in call order; references stay references: ByRef parameters see them
            TCallArgs inOrder;
            inOrder.reserve(argc);
            // For a call f(1, 2) the array holds 2, 1; walking it from the end gives the runtime
            // 1, 2.
            for (int i = argc; i-- > 0;)
                inOrder.append(args[i]);
            value = r->Call(fn, nullptr, std::span<const Variant>(inOrder.data(), size_t(inOrder.size())));
        });
        // A failed run leaves the caller's result untouched.
        if (Succeeded(hr) && result)
            *result = std::move(value);
        return hr;
    }
    int RunsInProgress() override
    {
        const TVbsRuntime *r = FRuntime.get();
        return r ? r->RunsInProgress() : 0;
    }

    // A run from the host: the site hears of it and errors are reported once.
    template <class F>
    HRESULT Entry(EXCEPINFO *info, uint32_t context, F &&body)
    {
        // the engine stays while the run is inside it, even if the script lets its runner go
        // (LastReleased): counted without a locked instruction per call
        TEntryCount entered(this);
        // Runs nest when the script calls a host method that calls back into the engine. The outer
        // context is put back afterwards, so later errors of the outer run are placed in its own
        // text.
        const uint32_t savedContext = FCurrentContext;
        FCurrentContext = context;
        // Taken before HostEntry changes the depth. Nested runs send no enter or leave, so the
        // site sees one pair around the whole run.
        const bool outermost = FRuntime->HostDepth() == 0 && !FRuntime->Running();
        if (outermost && FSite)
            FSite->OnEnterScript();
        // no error record for a caller that brings none: the site hears of errors anyway
        const HRESULT hr = FRuntime->HostEntry(info, std::forward<F>(body));
        if (outermost && FSite)
            FSite->OnLeaveScript();
        FCurrentContext = savedContext;
        // The step Close put off, done after OnLeaveScript because Finish lets the site go.
        if (outermost && FCloseWhenDone)
            Finish();
        return hr;
    }

protected:
    void LastReleased() override
    {
        // The last reference may go while Entry is still on the stack. Deleting now would pull the
        // object from under it, so the release is only noted and ~TEntryCount deletes later.
        if (FEntries.load(std::memory_order_relaxed) > 0) {
            FReleasedInRun.store(true, std::memory_order_relaxed);
            return;
        }
        delete this;
    }
    ~TVbsEngine() override
    {
        if (FRuntime) {
            FRuntime->Close();
            // SharedRuntime hands out owners that can outlive the engine, and the runtime was
            // given a plain pointer to it as its host, so that tie is cut here.
            FRuntime->ClearHost();
        }
    }

private:
    void SetState(SCRIPTSTATE s)
    {
        // Setting the same state again sends the site no second notice.
        if (FState == s)
            return;
        FState = s;
        if (FSite)
            FSite->OnStateChange(s);
    }

    // Runs the queued global code, oldest first. A failed one does not stop those after it, and
    // the code returned is that of the last failure, even if later ones succeed.
    HRESULT RunPending(EXCEPINFO *info = nullptr)
    {
        HRESULT result = S_OK;
        while (!FPending.empty()) {
            TFunction *main = FPending.front();
            // Removed before it runs: its code may parse more text, which enters this method again
            // and must not start the same procedure twice.
            FPending.erase(FPending.begin());
            const HRESULT hr = Entry(info, uint32_t(std::max<int64_t>(0, main->SourceContext)),
                                     [&] { FRuntime->Call(main, nullptr, {}); });
            if (Failed(hr))
                result = hr;
            // The code that just ran, or the site, may have closed the engine.
            if (FState == SCRIPTSTATE_CLOSED)
                break;
        }
        return result;
    }

    // The end of closing, reached from Close directly or from the outermost Entry. Once the site
    // is released, the notices and error reports stop, since each checks for it.
    void Finish()
    {
        FCloseWhenDone = false;
        if (FRuntime && !FRuntime->Running())
            FRuntime->Close();
        FSite.Reset();
    }

    ComPtr<IActiveScriptSite> FSite;
    SCRIPTSTATE FState = SCRIPTSTATE_UNINITIALIZED;
    std::shared_ptr<TVbsRuntime> FRuntime;

public:
    std::shared_ptr<TVbsRuntime> SharedRuntime() const { return FRuntime; }
    // Compiled global code waiting for its turn; the pointers are not owned here.
    std::vector<TFunction *> FPending;
    std::vector<TSourceBlock> FBlocks;
    uint32_t FCurrentContext = 0;
    bool FCloseWhenDone = false;
    std::thread::id FThread;

private:
    // Host runs inside the engine (one thread runs a script at a time: plain stores suffice).
    std::atomic<int> FEntries{0};
    std::atomic<bool> FReleasedInRun{false};
    struct TEntryCount {
        explicit TEntryCount(TVbsEngine *E) : Engine(E)
        {
            Engine->FEntries.store(Engine->FEntries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        ~TEntryCount()
        {
            // Entry declares its counter first, so this runs last there, and nothing may touch the
            // engine afterwards. The reference count is checked again because someone may have
            // taken a new reference since the last one went; then the engine stays.
            const int left = Engine->FEntries.load(std::memory_order_relaxed) - 1;
            Engine->FEntries.store(left, std::memory_order_relaxed);
            if (left == 0 && Engine->FReleasedInRun.load(std::memory_order_relaxed) && Engine->RefCount() == 0)
                delete Engine;
        }
        TVbsEngine *Engine;
    };
};

// The global module: procedures and variables by name, and the variables' type information.
class TModuleTypeInfo final : public ComObject<IScriptTypeInfo> {
public:
    TModuleTypeInfo(std::vector<QString> names, std::vector<QString> funcs) : FNames(std::move(names)), FFuncs(std::move(funcs)) {}
    HRESULT GetTypeAttr(TYPEATTR **attr) override
    {
        // The caller gives the record back through ReleaseTypeAttr, which pairs this new with its
        // delete; VARDESC works the same way.
        if (!attr) return E_POINTER;
        *attr = new TYPEATTR{uint32_t(FFuncs.size()), uint32_t(FNames.size())};
        return S_OK;
    }
    HRESULT GetFuncName(uint32_t index, QString *name) override
    {
        if (!name || index >= FFuncs.size()) return E_INVALIDARG;
        *name = FFuncs[index];
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR *attr) override { delete attr; }
    HRESULT GetVarDesc(uint32_t index, VARDESC **desc) override
    {
        if (!desc) return E_POINTER;
        if (index >= FNames.size()) return E_INVALIDARG;
        *desc = new VARDESC{DISPID(index + 1)};
        return S_OK;
    }
    void ReleaseVarDesc(VARDESC *desc) override { delete desc; }
    HRESULT GetNames(DISPID memid, QString *names, uint32_t maxNames, uint32_t *count) override
    {
        if (count) *count = 0;
        // Member ids are the index plus one, as GetVarDesc hands them out: index 0 has id 1, and
        // id 1 leads back to FNames[0]. An id of 0 is refused.
        if (memid < 1 || size_t(memid) > FNames.size() || maxNames < 1 || !names)
            return E_INVALIDARG;
        names[0] = FNames[size_t(memid - 1)];
        if (count) *count = 1;
        return S_OK;
    }

private:
    std::vector<QString> FNames;
    std::vector<QString> FFuncs;
};

// Splits the ids the module gives out: globals count from 1, procedures from this base. Global
// slot 0 is id 1, the procedure with index 3 is 0x10003.
constexpr DISPID FunctionIdBase = 0x10000;

class TModuleDispatch final : public DispatchObject<IDispatch> {
public:
    explicit TModuleDispatch(TVbsEngine *E) : FEngine(E) {}

    HRESULT GetTypeInfoCount(uint32_t *count) override
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo **info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        TVbsRuntime *r = FEngine->Runtime();
        if (index != 0 || !r) return DISP_E_BADINDEX;
        std::vector<QString> funcs;
        // Keeps the recorded order but lists only names that still lead to a procedure.
        for (const QString &n : r->GlobalFunctionOrder)
            if (r->GlobalFunctions.contains(NameKey(n)))
                funcs.push_back(n);
        // The lists are copied, so type information already handed out does not follow text parsed
        // later.
        auto *ti = new TModuleTypeInfo(r->GlobalNames, funcs);
        ti->AddRef();
        *info = ti;
        return S_OK;
    }
    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *ids) override
    {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        // Only the first name is looked up. With more than one, the others stay unknown and the
        // call reports DISP_E_UNKNOWNNAME, though ids[0] may hold a good id.
        for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        TVbsRuntime *r = FEngine->Runtime();
        if (!r || r->Closed()) return DISP_E_UNKNOWNNAME;
        std::lock_guard lock(r->HostIdsLock);
        // Remembered ids hold for one generation of the program; after a change a name may mean
        // something else, so both caches are emptied.
        if (r->HostIdsGeneration != r->Generation) {
            r->HostIds.clear();
            r->LastHostName.clear();
            r->HostIdsGeneration = r->Generation;
        }
        // an event asks for the same procedure again and again: the last answer first
        if (!r->LastHostName.isNull() && names[0] == r->LastHostName) {
            ids[0] = r->LastHostId;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
        // The cache goes by the spelling the host used, before NameKey, so a repeated name skips
        // that step as well.
        if (auto known = r->HostIds.constFind(names[0]); known != r->HostIds.constEnd()) {
            ids[0] = *known;
            r->LastHostName = names[0];
            r->LastHostId = ids[0];
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
        const QString k = NameKey(names[0]);
        // A procedure is tried first and so wins over a global variable with the same key.
        if (TFunction *fn = r->GlobalFunctions.value(k, nullptr))
            ids[0] = FunctionIdBase + DISPID(fn->Index);
        else if (auto it = r->GlobalIndex.find(k); it != r->GlobalIndex.end())
            ids[0] = *it + 1;
        else
            return DISP_E_UNKNOWNNAME;
        if (r->HostIds.size() < 256)  // names a host asks for: a handful
            r->HostIds.insert(names[0], ids[0]);
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *p, Variant *result, EXCEPINFO *info,
                   uint32_t *) override
    {
        TVbsRuntime *r = FEngine->Runtime();
        if (!r || r->Closed()) return E_UNEXPECTED;
        const uint32_t n = p ? p->cArgs : 0;
        const uint32_t named = p ? p->cNamedArgs : 0;
        if (id >= FunctionIdBase && size_t(id - FunctionIdBase) < r->Functions.size()) {
            // Named arguments stand at the front of rgvarg and are skipped: with 3 arguments, 1 of
            // them named, the procedure gets 2, starting at rgvarg[1]. False for take leaves the
            // caller's values in place.
            const HRESULT hr = FEngine->RunProcedure(r->Functions[size_t(id - FunctionIdBase)].get(), int(n - named),
                                                     p ? p->rgvarg + named : nullptr, false, result, info);
            // ScriptReported is the engine's own code, so a dispatch caller gets the standard
            // exception result instead.
            return hr == ScriptReported ? DISP_E_EXCEPTION : hr;
        }
        if (id >= 1 && size_t(id) <= r->Globals.size()) {
            Variant &g = r->Globals[size_t(id - 1)];
            // Both kinds of put do the same: the new value is rgvarg[0]. Any other flags read the
            // variable, and arguments are then ignored.
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (n < 1) return DISP_E_BADPARAMCOUNT;
                g = Normalize(p->rgvarg[0]);
                return S_OK;
            }
            if (result) *result = g;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~TModuleDispatch() override = default;
    ComPtr<IActiveScript> Hold() { return ComPtr<IActiveScript>(FEngine); }
    TVbsEngine *FEngine;
    // Keeps the engine alive as long as a host holds the module. It is initialised from FEngine
    // and so must stay declared after it.
    ComPtr<IActiveScript> FHold{static_cast<IActiveScript *>(FEngine)};
};

// The item name is ignored: each call makes a new module object over the same runtime, with one
// reference for the caller.
HRESULT TVbsEngine::GetScriptDispatch(const QString &, IDispatch **disp)
{
    if (!disp)
        return E_POINTER;
    *disp = nullptr;
    if (!FRuntime || FState == SCRIPTSTATE_CLOSED)
        return E_UNEXPECTED;
    auto *m = new TModuleDispatch(this);
    m->AddRef();
    *disp = m;
    return S_OK;
}

// Never destroyed: the registry it revokes from may be gone at exit.
TProcessRegistration &Registration()
{
    static auto *r = new TProcessRegistration;
    return *r;
}

} // namespace

// The caller shares ownership, so the runtime can outlast the engine. The answer is also null
// before InitNew.
std::shared_ptr<TVbsRuntime> VbsRuntimeOf(IActiveScript *engine)
{
    auto *e = dynamic_cast<TVbsEngine *>(engine);
    return e ? e->SharedRuntime() : nullptr;
}

// No reference is added: the pointer is good only while the caller keeps the engine.
IVbsProcedureCalls *VbsProcedureCallsOf(IActiveScript *engine)
{
    return dynamic_cast<TVbsEngine *>(engine);
}

ComPtr<IActiveScript> CreateVBScriptEngine()
{
    RegisterRuntimeObjects();
    return ComPtr<IActiveScript>(static_cast<IActiveScript *>(new TVbsEngine));
}

// The registered factory makes a new engine for each request, so hosts share no runtime through
// it.
void RegisterVBScriptEngine()
{
    Registration().Register(
        CATID_VBScript, [] { return CreateVBScriptEngine().As<IUnknown>(); }, QStringLiteral("VBScript"));
}

void UnregisterVBScriptEngine()
{
    Registration().Revoke();
}

} // namespace vel::vbs
