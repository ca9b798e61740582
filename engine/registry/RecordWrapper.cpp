// TDCRecordWrapper: the base that hands a record's fields to scripts as properties.
#include "engine/registry/RecordWrapper.h"

namespace vel {

// Presents a record object to scripts by delegating to an inner wrapper. The constructor creates
// FInner and ties it back to this object; reference counting, type information, name lookup and
// invocation then all go through it. QueryInterface answers the record interface, IDispatch and
// IUnknown with this object and passes other ids inward, so references to either object are
// counted in one place.
VEL_PUBLISHED(TDCRecordWrapper) {}

TDCRecordWrapper::TDCRecordWrapper() : FInner(CompWrapperClass())
{
    // The inner wrapper serves this object's published properties and owns it.
    FInner->SetWrappObject(this);
    FInner->SetAutoRelease();
}

TDCRecordWrapper::~TDCRecordWrapper() = default;

HRESULT TDCRecordWrapper::QueryInterface(const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    if (iid == IDCRecordWrapper::IID)
        *obj = static_cast<IDCRecordWrapper *>(this);
    else if (iid == IDispatch::IID || iid == IUnknown::IID)
        *obj = static_cast<IDispatch *>(this);
    else
        return FInner->QueryInterface(iid, obj);
    // The delegated branch has already returned, so this adds a reference only when the pointer
    // handed out is this object's own; it is counted in FInner.
    AddRef();
    return S_OK;
}

uint32_t TDCRecordWrapper::AddRef() { return FInner->AddRef(); }
uint32_t TDCRecordWrapper::Release() { return FInner->Release(); }
HRESULT TDCRecordWrapper::GetTypeInfoCount(uint32_t *count) { return FInner->GetTypeInfoCount(count); }
HRESULT TDCRecordWrapper::GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info) { return FInner->GetTypeInfo(index, lcid, info); }

HRESULT TDCRecordWrapper::GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds)
{
    return FInner->GetIDsOfNames(iid, names, count, lcid, dispIds);
}

HRESULT TDCRecordWrapper::Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params,
                                 Variant *result, EXCEPINFO *excepInfo, uint32_t *argErr)
{
    return FInner->Invoke(dispId, iid, lcid, flags, params, result, excepInfo, argErr);
}

ComPtr<IDispatch> TDCRecordWrapper::Dispatch() { return ComPtr<IDispatch>(static_cast<IDispatch *>(this)); }

} // namespace vel
