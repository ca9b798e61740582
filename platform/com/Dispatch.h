#pragma once
// IDispatch: late-bound access to members by name, with DISPPARAMS, EXCEPINFO and the invoke flags.
#include "platform/com/Unknown.h"
#include <QString>
#include <cstdint>

namespace vel {

class Variant;

using DISPID = int32_t;
using LCID = uint32_t;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Arguments of a call: rgvarg holds the last argument first; named arguments (only
// DISPID_PROPERTYPUT for the assigned value of a property put) are the first cNamedArgs of rgvarg.
struct DISPPARAMS {
    Variant *rgvarg = nullptr;
    DISPID *rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

// Filled by Invoke when it returns DISP_E_EXCEPTION.
struct EXCEPINFO {
    uint16_t wCode = 0;
    uint16_t wReserved = 0;
    QString bstrSource;
    QString bstrDescription;
    QString bstrHelpFile;
    uint32_t dwHelpContext = 0;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO *) = nullptr;
    SCODE scode = 0;

    void Clear() { *this = EXCEPINFO(); }
};

// Type information is not offered by the objects of this system (GetTypeInfo answers E_NOTIMPL);
// the interface exists so that the signatures have their usual shape.
struct ITypeInfo : IUnknown {
    static constexpr TGUID IID = MakeGUID("{00020401-0000-0000-C000-000000000046}");
    using Base = IUnknown;
};

struct IDispatch : IUnknown {
    static constexpr TGUID IID = MakeGUID("{00020400-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual HRESULT GetTypeInfoCount(uint32_t *count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info) = 0;
    // Resolves names[0] (and, by convention, argument names after it) to dispatch ids.
    virtual HRESULT GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds) = 0;
    // result may be null (the caller does not want it); excepInfo and argErr may be null.
    virtual HRESULT Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params,
                           Variant *result, EXCEPINFO *excepInfo, uint32_t *argErr) = 0;
};

inline constexpr TGUID IID_IDispatch = IDispatch::IID;
inline constexpr TGUID IID_ITypeInfo = ITypeInfo::IID;

} // namespace vel
