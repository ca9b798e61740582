// The in-process process debug manager: debug applications, their document trees, and the debugger
// connection point.
#include "platform/axscript/ProcessDebugManager.h"
#include "platform/axscript/ProcessRegistration.h"
#include "platform/com/ComObject.h"
#include <QMap>
#include <mutex>

namespace vel {

namespace {

class TDebugApplication;
class TDocumentHelper;

// The process-wide callbacks, shared by all applications and helpers. Lock guards both functions,
// which may be replaced on one thread while another is about to call them.
struct TObserverSlot {
    std::mutex Lock;
    TDebugDocumentObserver Observer;
    std::function<void()> Break;
};
TObserverSlot &ObserverSlot()
{
    static TObserverSlot s;
    return s;
}
void Notify(bool attached, IDebugDocumentHelper *helper)
{
    // Copied under the lock and called after it is dropped. std::mutex is not recursive, so an
    // observer that called SetDebugDocumentObserver from inside would otherwise deadlock.
    TDebugDocumentObserver o;
    {
        std::lock_guard lock(ObserverSlot().Lock);
        o = ObserverSlot().Observer;
    }
    if (o)
        o(attached, helper);
}

// A snapshot of a name and a strong link upwards. Parents do not point back at their children, so
// a chain of nodes makes no reference cycle.
class TApplicationNode final : public ComObject<IDebugApplicationNode> {
public:
    TApplicationNode(QString name, ComPtr<IDebugApplicationNode> parent) : FName(std::move(name)), FParent(std::move(parent)) {}
    HRESULT GetName(int32_t, QString *name) override { if (name) *name = FName; return S_OK; }
    HRESULT GetParent(IDebugApplicationNode **parent) override
    {
        if (!parent) return E_POINTER;
        *parent = FParent.Get();
        // The caller gets a reference of its own; the root has no parent and yields null with
        // S_OK.
        if (*parent) (*parent)->AddRef();
        return S_OK;
    }
    HRESULT ChildCount(uint32_t *count) override { if (count) *count = 0; return S_OK; }
private:
    QString FName;
    ComPtr<IDebugApplicationNode> FParent;
};

class TDebugApplication final : public ComObject<IDebugApplication> {
public:
    HRESULT SetName(const QString &name) override { FName = name; return S_OK; }
    HRESULT GetName(QString *name) override { if (name) *name = FName; return S_OK; }
    HRESULT CauseBreak() override
    {
        // Counted whether or not an observer is set, so DebugApplicationBreakCount works without a
        // debugger.
        ++Breaks;
        std::function<void()> o;
        {
            std::lock_guard lock(ObserverSlot().Lock);
            o = ObserverSlot().Break;
        }
        if (o)
            o();
        return S_OK;
    }
    HRESULT Close() override { FDebugger.Reset(); Documents.clear(); return S_OK; }
    HRESULT GetRootNode(IDebugApplicationNode **node) override
    {
        if (!node) return E_POINTER;
        // Made on first request and then kept, so callers share one root. It copies FName at that
        // moment: a SetName after it does not rename the root.
        if (!FRoot) FRoot = ComPtr<IDebugApplicationNode>(new TApplicationNode(FName, nullptr));
        *node = FRoot.Get();
        FRoot->AddRef();
        return S_OK;
    }
    HRESULT ConnectDebugger(IApplicationDebugger *d) override { FDebugger = d; return S_OK; }
    HRESULT DisconnectDebugger() override { FDebugger.Reset(); return S_OK; }

    QString FName;
    // Raw pointers on purpose: each helper holds the application through FApp, and strong
    // references both ways would keep both alive.
    QList<TDocumentHelper *> Documents;  // attached helpers (they detach themselves)
    int Breaks = 0;
    ComPtr<IDebugApplicationNode> FRoot;
    ComPtr<IApplicationDebugger> FDebugger;
};

class TDocumentContext final : public ComObject<IDebugDocumentContext> {
public:
    TDocumentContext(uint32_t pos, uint32_t chars) : Pos(pos), Chars(chars) {}
    HRESULT GetDocument(IDebugDocument **d) override { if (d) *d = nullptr; return E_NOTIMPL; }
    HRESULT EnumCodeContexts(IEnumDebugCodeContexts **e) override { if (e) *e = nullptr; return E_NOTIMPL; }
    uint32_t Pos, Chars;
};

// One document: its text, its place in the tree and the script blocks defined over it. Attach and
// Detach keep the application's Documents list and the observer in step, and the free functions at
// the end of the file read the public fields directly.
class TDocumentHelper final : public ComObject<IDebugDocumentHelper> {
public:
    HRESULT Init(IDebugApplication *app, const QString &shortName, const QString &longName, uint32_t attr) override
    {
        FApp = app;
        ShortName = shortName;
        LongName = longName;
        // Added to what is there, so bits from an earlier SetDocumentAttr survive Init;
        // SetDocumentAttr itself replaces the whole value.
        Attr |= attr;
        return S_OK;
    }
    HRESULT Attach(IDebugDocumentHelper *parent) override
    {
        // Documents exists only in our own class, so before Init, or with another implementation
        // of IDebugApplication, Attach fails and changes nothing.
        auto *app = dynamic_cast<TDebugApplication *>(FApp.Get());
        if (!app) return E_UNEXPECTED;
        Parent = parent;
        // A second Attach only moves the document to another parent: no duplicate in Documents and
        // no second notice to the observer.
        const bool added = !Attached;
        if (!Attached) app->Documents.append(this);
        Attached = true;
        if (added)
            Notify(true, this);
        return S_OK;
    }
    HRESULT Detach() override
    {
        if (auto *app = dynamic_cast<TDebugApplication *>(FApp.Get()))
            app->Documents.removeAll(this);
        // Remembered so that a repeated Detach, such as the destructor's after an explicit one,
        // sends no second notice.
        const bool was = Attached;
        Attached = false;
        Parent.Reset();
        // Sent before Engine is reset, so the observer can still get the engine from
        // DebugDocumentEngine. Attached and Parent are already cleared, and a record read now says
        // detached, with no parent name.
        if (was)
            Notify(false, this);
        Engine.Reset();
        return S_OK;
    }
    HRESULT AddUnicodeText(const QString &text) override { Text += text; return S_OK; }
    HRESULT SetDocumentAttr(uint32_t attr) override { Attr = attr; return S_OK; }
    HRESULT DefineScriptBlock(uint32_t offset, uint32_t chars, IActiveScript *engine, bool, uint32_t *ctx) override
    {
        // Cookies start at 1, which leaves 0 to mean no block in FirstContext.
        const uint32_t cookie = ++FNextCookie;
        // The first block's engine stands for the whole document; later blocks get cookies and
        // ranges but leave Engine and FirstContext alone.
        if (!Engine) {
            Engine = engine;
            FirstContext = cookie;
        }
        FBlocks.insert(cookie, {offset, chars});
        if (ctx) *ctx = cookie;
        return S_OK;
    }
    HRESULT GetScriptBlockInfo(uint32_t ctx, IActiveScript **engine, uint32_t *pos, uint32_t *chars) override
    {
        if (engine) *engine = nullptr;
        auto it = FBlocks.find(ctx);
        // Cookies are numbered per helper, so one is meaningful only to the helper that issued it.
        if (it == FBlocks.end()) return E_INVALIDARG;
        if (pos) *pos = it->first;
        if (chars) *chars = it->second;
        return S_OK;
    }
    HRESULT CreateDebugDocumentContext(uint32_t pos, uint32_t chars, IDebugDocumentContext **c) override
    {
        if (!c) return E_POINTER;
        *c = new TDocumentContext(pos, chars);
        (*c)->AddRef();
        return S_OK;
    }
    HRESULT GetDebugApplicationNode(IDebugApplicationNode **node) override
    {
        if (!node) return E_POINTER;
        ComPtr<IDebugApplicationNode> parent;
        // Climbs the tree by recursion: for B attached under A, B's call asks A, A asks the
        // application for its root, and the result is B, A, root. Document nodes are built anew on
        // each call, so compare them by name, not by pointer.
        if (Parent) Parent->GetDebugApplicationNode(parent.Put());
        else if (FApp) FApp->GetRootNode(parent.Put());
        *node = new TApplicationNode(ShortName, parent);
        (*node)->AddRef();
        return S_OK;
    }
    HRESULT BringDocumentToTop() override { return S_OK; }

    QString ShortName, LongName, Text;
    uint32_t Attr = 0;
    bool Attached = false;
    ComPtr<IDebugDocumentHelper> Parent;
    ComPtr<IActiveScript> Engine;
    uint32_t FirstContext = 0;

protected:
    // Takes the raw pointer out of Documents before the object goes. FApp is still valid here, as
    // members are destroyed after this body.
    ~TDocumentHelper() override { Detach(); }

private:
    ComPtr<IDebugApplication> FApp;
    // Cookie to offset and length, in characters.
    QMap<uint32_t, std::pair<uint32_t, uint32_t>> FBlocks;
    uint32_t FNextCookie = 0;
};

class TProcessDebugManager final : public ComObject<IProcessDebugManager> {
public:
    HRESULT CreateApplication(IDebugApplication **app) override
    {
        if (!app) return E_POINTER;
        *app = new TDebugApplication;
        (*app)->AddRef();
        return S_OK;
    }
    // QMap is ordered by key, so the first entry is the oldest application still added: with
    // cookies 1 and 2 given out and 1 removed, it is the second. With none left the result is null
    // and E_FAIL.
    HRESULT GetDefaultApplication(IDebugApplication **app) override
    {
        if (!app) return E_POINTER;
        *app = FApps.isEmpty() ? nullptr : FApps.first().Get();
        if (*app) (*app)->AddRef();
        return *app ? S_OK : E_FAIL;
    }
    HRESULT AddApplication(IDebugApplication *app, uint32_t *cookie) override
    {
        if (!app || !cookie) return E_POINTER;
        *cookie = ++FNext;
        FApps.insert(*cookie, ComPtr<IDebugApplication>(app));
        return S_OK;
    }
    // remove returns how many entries went, so an unknown cookie, or the same one a second time,
    // gives E_INVALIDARG.
    HRESULT RemoveApplication(uint32_t cookie) override { return FApps.remove(cookie) ? S_OK : E_INVALIDARG; }
    HRESULT CreateDebugDocumentHelper(IUnknown *outer, IDebugDocumentHelper **helper) override
    {
        if (!helper) return E_POINTER;
        *helper = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        *helper = new TDocumentHelper;
        (*helper)->AddRef();
        return S_OK;
    }
    int Added() const { return int(FApps.size()); }

private:
    QMap<uint32_t, ComPtr<IDebugApplication>> FApps;
    uint32_t FNext = 0;
};

// Never destroyed: the registry it revokes from may be gone at exit.
TProcessRegistration &Registration()
{
    static auto *r = new TProcessRegistration;
    return *r;
}

} // namespace

void RegisterProcessDebugManager()
{
    // The factory makes a new manager for each request, each with its own applications and
    // cookies; a cookie has to go back to the manager that gave it.
    Registration().Register(CLSID_ProcessDebugManager, [] {
        return ComPtr<IUnknown>(static_cast<IProcessDebugManager *>(new TProcessDebugManager));
    });
}

void UnregisterProcessDebugManager()
{
    Registration().Revoke();
}

QString DebugApplicationName(IDebugApplication *app)
{
    QString n;
    if (app) app->GetName(&n);
    return n;
}

TDebugDocumentRecord DebugDocumentOf(IDebugDocumentHelper *helper);

QList<TDebugDocumentRecord> DebugDocumentsOf(IDebugApplication *app)
{
    QList<TDebugDocumentRecord> out;
    // The cast gives null for a null pointer and for an application of another class, and both
    // yield an empty list.
    auto *debugApp = dynamic_cast<TDebugApplication *>(app);
    if (!debugApp) return out;
    for (TDocumentHelper *h : debugApp->Documents)
        out.append(DebugDocumentOf(h));
    return out;
}

void SetDebugDocumentObserver(TDebugDocumentObserver observer)
{
    std::lock_guard lock(ObserverSlot().Lock);
    ObserverSlot().Observer = std::move(observer);
}

void SetDebugBreakObserver(std::function<void()> observer)
{
    std::lock_guard lock(ObserverSlot().Lock);
    ObserverSlot().Break = std::move(observer);
}

// Copies the fields, so the record stays valid after the helper is gone but does not follow later
// changes. A null or foreign helper gives a default record.
TDebugDocumentRecord DebugDocumentOf(IDebugDocumentHelper *helper)
{
    TDebugDocumentRecord r;
    auto *h = dynamic_cast<TDocumentHelper *>(helper);
    if (!h) return r;
    r.ShortName = h->ShortName;
    r.LongName = h->LongName;
    r.Text = h->Text;
    r.Attached = h->Attached;
    r.ReadOnly = h->Attr & TEXT_DOC_ATTR_READONLY;
    // Only the direct parent's name is taken; a top-level document leaves it empty.
    if (auto *p = dynamic_cast<TDocumentHelper *>(h->Parent.Get()))
        r.ParentShortName = p->ShortName;
    return r;
}

// The returned ComPtr holds its own reference, so the engine outlives a later Detach. Before a
// block is defined the pointer is null and the context 0.
ComPtr<IActiveScript> DebugDocumentEngine(IDebugDocumentHelper *helper, uint32_t *sourceContext)
{
    auto *h = dynamic_cast<TDocumentHelper *>(helper);
    if (sourceContext) *sourceContext = h ? h->FirstContext : 0;
    return h ? h->Engine : ComPtr<IActiveScript>();
}

int DebugApplicationBreakCount(IDebugApplication *app)
{
    auto *debugApp = dynamic_cast<TDebugApplication *>(app);
    return debugApp ? debugApp->Breaks : 0;
}

int DebugApplicationsAdded(IProcessDebugManager *pdm)
{
    auto *p = dynamic_cast<TProcessDebugManager *>(pdm);
    return p ? p->Added() : 0;
}

} // namespace vel
