#pragma once
// Class factories registered by CLSID (and optionally a ProgID) in the process, and
// CoCreateInstance over them: the stand-in for the system's class registration.
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include <QString>
#include <functional>

namespace vel {

struct IClassFactory : IUnknown {
    static constexpr TGUID IID = MakeGUID("{00000001-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown *outer, const TGUID &iid, void **obj) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};
inline constexpr TGUID IID_IClassFactory = IClassFactory::IID;

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 4;
inline constexpr uint32_t CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Registers factory under clsid; *cookie receives the number that revokes it. A second
// registration of the same clsid hides the first until it is revoked.
HRESULT CoRegisterClassObject(const TGUID &clsid, IClassFactory *factory, uint32_t *cookie);
HRESULT CoRevokeClassObject(uint32_t cookie);
HRESULT CoGetClassObject(const TGUID &clsid, const TGUID &iid, void **obj);
// REGDB_E_CLASSNOTREG when no factory is registered; CLASS_E_NOAGGREGATION for an outer object
// unless the factory accepts it; whatever the factory answers otherwise. *obj is null on failure.
HRESULT CoCreateInstance(const TGUID &clsid, IUnknown *outer, uint32_t clsContext, const TGUID &iid, void **obj);

// ProgIDs ("Velmora.Something") map to CLSIDs; names compare without regard to case.
HRESULT RegisterProgID(const QString &progId, const TGUID &clsid);
HRESULT UnregisterProgID(const QString &progId);
// CO_E_CLASSSTRING for an unknown name; a braced GUID text is accepted as itself.
HRESULT CLSIDFromProgID(const QString &progId, TGUID *clsid);

// The common case: a factory made from a function that creates one new object.
using ObjectCreator = std::function<ComPtr<IUnknown>()>;
ComPtr<IClassFactory> MakeClassFactory(ObjectCreator create);

// Registers a creator under clsid for the life of the returned object.
class ClassRegistration {
public:
    ClassRegistration() = default;
    ClassRegistration(const TGUID &clsid, ObjectCreator create, const QString &progId = {});
    ClassRegistration(const ClassRegistration &) = delete;
    ClassRegistration &operator=(const ClassRegistration &) = delete;
    ClassRegistration(ClassRegistration &&other) noexcept;
    ClassRegistration &operator=(ClassRegistration &&other) noexcept;
    ~ClassRegistration();

    void Revoke();
    bool IsRegistered() const { return FCookie != 0; }

private:
    uint32_t FCookie = 0;
    QString FProgId;
};

// Creates an object and asks it for interface T; raises EOleSysError on failure.
template <class T>
ComPtr<T> CreateComObject(const TGUID &clsid)
{
    ComPtr<T> r;
    OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, T::IID, r.PutVoid()));
    return r;
}

} // namespace vel
