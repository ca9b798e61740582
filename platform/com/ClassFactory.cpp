// Class factories registered by CLSID and ProgID in the process, and CoCreateInstance over them.
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include <QHash>
#include <mutex>
#include <vector>

namespace vel {

namespace {

// Keeps a process-wide table of class factories and names, and creates objects by looking a class
// up in it. ClassRegistration wraps a creator function in a FunctionClassFactory, enters it in the
// table and takes it out again when revoked or destroyed. One mutex guards the factories, the
// names and the cookie counter. Lookups copy a counted reference under that lock, and the
// factory's CreateInstance or QueryInterface runs after it is released, so a creator may itself
// use the table.
struct Registration {
    uint32_t cookie;
    TGUID clsid;
    ComPtr<IClassFactory> factory;
};

// The process-wide class table, as the system's class registration is process-wide.
struct ClassTable {
    std::mutex lock;
    std::vector<Registration> entries; // newest last
    QHash<QString, TGUID> progIds;     // upper-cased ProgID -> CLSID
    // Starts at 1 because ClassRegistration uses a cookie of 0 to mean that it holds nothing.
    uint32_t nextCookie = 1;
};

// Lives to the process end: registrations held in statics revoke themselves at exit, in
// whatever order their destructors run.
ClassTable &Table()
{
    static ClassTable *table = new ClassTable;
    return *table;
}

ComPtr<IClassFactory> FindFactory(const TGUID &clsid)
{
    ClassTable &t = Table();
    std::lock_guard guard(t.lock);
    // Searching from the back makes the latest registration win: with A and then B under one
    // clsid, B is found, and A is found again once B is revoked.
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it)
        if (it->clsid == clsid)
            return it->factory;
    return {};
}

// Adapts a creator function to IClassFactory. It starts with a reference count of 0, so
// MakeClassFactory hands it straight to a ComPtr.
class FunctionClassFactory : public ComObject<IClassFactory> {
public:
    explicit FunctionClassFactory(ObjectCreator create) : FCreate(std::move(create)) {}

    HRESULT CreateInstance(IUnknown *outer, const TGUID &iid, void **obj) override
    {
        if (!obj)
            return E_POINTER;
        *obj = nullptr;
        // The creator takes no argument, so there is no way to pass an outer object on to it.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // With no EXCEPINFO to fill, a creator's exception reaches the caller only as a code, such
        // as E_OUTOFMEMORY for std::bad_alloc; its message is dropped.
        return DispatchGuard(nullptr, [&] {
            ComPtr<IUnknown> made = FCreate();
            if (!made)
                return E_FAIL;
            // The caller gets its own reference from QueryInterface before made drops its one. If
            // the interface is refused, made may hold the only reference, and the new object goes
            // with it.
            return made->QueryInterface(iid, obj);
        });
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    ObjectCreator FCreate;
};

} // namespace

HRESULT CoRegisterClassObject(const TGUID &clsid, IClassFactory *factory, uint32_t *cookie)
{
    if (!factory || !cookie)
        return E_POINTER;
    ClassTable &t = Table();
    std::lock_guard guard(t.lock);
    *cookie = t.nextCookie++;
    // The table takes its own reference, so the caller may release the factory after this.
    t.entries.push_back({*cookie, clsid, ComPtr<IClassFactory>(factory)});
    return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie)
{
    // Declared outside the inner block so that its destructor runs after the guard's. Releasing a
    // factory can destroy its creator and whatever that captured; if this came back to the table
    // under the lock, it would block on the non-recursive mutex.
    ComPtr<IClassFactory> released; // released outside the lock
    {
        ClassTable &t = Table();
        std::lock_guard guard(t.lock);
        for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
            if (it->cookie == cookie) {
                // Moving the pointer out first leaves an empty entry, so erase releases no
                // reference to this factory under the lock.
                released = std::move(it->factory);
                t.entries.erase(it);
                return S_OK;
            }
        }
    }
    return E_INVALIDARG;
}

HRESULT CoGetClassObject(const TGUID &clsid, const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    ComPtr<IClassFactory> factory = FindFactory(clsid);
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    return factory->QueryInterface(iid, obj);
}

HRESULT CoCreateInstance(const TGUID &clsid, IUnknown *outer, uint32_t clsContext, const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    (void)clsContext; // every class of this process is in-process
    ComPtr<IClassFactory> factory = FindFactory(clsid);
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    const HRESULT hr = factory->CreateInstance(outer, iid, obj);
    if (Failed(hr) && *obj) {
        // a factory that fails must not hand out an object
        static_cast<IUnknown *>(*obj)->Release();
        *obj = nullptr;
    }
    return hr;
}

HRESULT RegisterProgID(const QString &progId, const TGUID &clsid)
{
    if (progId.trimmed().isEmpty())
        return E_INVALIDARG;
    ClassTable &t = Table();
    std::lock_guard guard(t.lock);
    // A name maps to one CLSID: registering it again replaces the earlier mapping, unlike
    // factories, which stack up.
    t.progIds.insert(progId.toUpper(), clsid);
    return S_OK;
}

HRESULT UnregisterProgID(const QString &progId)
{
    ClassTable &t = Table();
    std::lock_guard guard(t.lock);
    return t.progIds.remove(progId.toUpper()) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromProgID(const QString &progId, TGUID *clsid)
{
    if (!clsid)
        return E_POINTER;
    // A leading brace decides the route: such text is only parsed, never looked up as a name. On
    // failure *clsid keeps its old value.
    if (progId.startsWith(QLatin1Char('{')))
        return TryStringToGUID(progId, *clsid) ? S_OK : CO_E_CLASSSTRING;
    ClassTable &t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.progIds.constFind(progId.toUpper());
    if (it == t.progIds.constEnd())
        return CO_E_CLASSSTRING;
    *clsid = it.value();
    return S_OK;
}

ComPtr<IClassFactory> MakeClassFactory(ObjectCreator create)
{
    return ComPtr<IClassFactory>(new FunctionClassFactory(std::move(create)));
}

ClassRegistration::ClassRegistration(const TGUID &clsid, ObjectCreator create, const QString &progId)
{
    ComPtr<IClassFactory> factory = MakeClassFactory(std::move(create));
    OleCheck(CoRegisterClassObject(clsid, factory.Get(), &FCookie));
    if (!progId.isEmpty()) {
        FProgId = progId;
        RegisterProgID(progId, clsid);
    }
}

// Zeroing the source's cookie makes its destructor do nothing; otherwise it would revoke the
// registration that has just moved here.
ClassRegistration::ClassRegistration(ClassRegistration &&other) noexcept
    : FCookie(std::exchange(other.FCookie, 0)), FProgId(std::move(other.FProgId))
{
}

ClassRegistration &ClassRegistration::operator=(ClassRegistration &&other) noexcept
{
    if (this != &other) {
        // The held registration must go before its cookie is overwritten, or it would stay in the
        // table with nothing left to revoke it.
        Revoke();
        FCookie = std::exchange(other.FCookie, 0);
        FProgId = std::move(other.FProgId);
    }
    return *this;
}

ClassRegistration::~ClassRegistration()
{
    Revoke();
}

void ClassRegistration::Revoke()
{
    // Makes repeated calls harmless, such as the destructor's after an explicit Revoke.
    if (FCookie == 0)
        return;
    CoRevokeClassObject(FCookie);
    if (!FProgId.isEmpty())
        UnregisterProgID(FProgId);
    FCookie = 0;
    FProgId.clear();
}

} // namespace vel
