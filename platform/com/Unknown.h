#pragma once
// IUnknown: the root interface, reference counted, asked for other interfaces by GUID.
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include <cstdint>

namespace vel {

struct IUnknown {
    static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");

    // On success *obj holds the interface with one reference taken; on failure *obj is null.
    virtual HRESULT QueryInterface(const TGUID &iid, void **obj) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    // Objects go away through Release only.
    virtual ~IUnknown() = default;
};

inline constexpr TGUID IID_IUnknown = IUnknown::IID;

// The typed form of QueryInterface: Query<IDispatch>(unk, &disp).
template <class I>
HRESULT Query(IUnknown *from, I **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!from)
        return E_POINTER;
    return from->QueryInterface(I::IID, reinterpret_cast<void **>(out));
}

} // namespace vel
