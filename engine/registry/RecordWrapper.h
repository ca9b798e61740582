#pragma once
// TDCRecordWrapper: base of the classes that hand records to scripts. A
// descendant publishes one property per record field and returns the record's
// address; scripts reach the fields through an inner object wrapper, which owns
// the record wrapper (it goes with the last script reference).
#include "engine/registry/CompWrapper.h"
#include "platform/vcl/Published.h"

namespace vel {

struct IDCRecordWrapper : IUnknown {
    static constexpr TGUID IID = MakeGUID("{7BF6F0A1-FCA0-11D3-AE7F-0000E8DC5099}");
    using Base = IUnknown;
    virtual void *GetRecordPtr() = 0;
};
inline constexpr TGUID IID_IDCRecordWrapper = IDCRecordWrapper::IID;

class TDCRecordWrapper : public TPersistent, public IDCRecordWrapper, public IDispatch {
    VEL_CLASS(TDCRecordWrapper, TPersistent)

public:
    TDCRecordWrapper();
    ~TDCRecordWrapper() override;

    // The address of the record's bytes.
    void *GetRecordPtr() override = 0;

    // Everything is forwarded to the inner wrapper.
    HRESULT QueryInterface(const TGUID &iid, void **obj) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetTypeInfoCount(uint32_t *count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info) override;
    HRESULT GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds) override;
    HRESULT Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *excepInfo, uint32_t *argErr) override;

    // The record wrapper as a script value (the inner wrapper's dispatch).
    ComPtr<IDispatch> Dispatch();

private:
    TDCompWrapper *FInner = nullptr;
};

// A generated record class publishes its fields (VEL_CLASS / VEL_PUBLISHED) over one
// of these; name the template with a type alias first, as VEL_CLASS takes no commas.
// Value records hold their own copy; reference records point at one owned elsewhere.
template <typename R> class TDCValueRecordWrapper : public TDCRecordWrapper {
public:
    TDCValueRecordWrapper() = default;
    explicit TDCValueRecordWrapper(const R &r) : FRecord(r) {}
    void *GetRecordPtr() override { return &FRecord; }
    R &Record() { return FRecord; }

private:
    R FRecord{};
};
template <typename R> class TDCRefRecordWrapper : public TDCRecordWrapper {
public:
    explicit TDCRefRecordWrapper(R *r) : FRecord(r) {}
    void *GetRecordPtr() override { return FRecord; }
    R &Record() { return *FRecord; }

private:
    R *FRecord;
};

} // namespace vel
