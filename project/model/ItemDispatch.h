#pragma once
// The interface scripts hold for a project item: counts references without owning the item
// and answers with an error once the item is gone.
#include "platform/com/ComObject.h"

namespace vel {

class TProjectItem;

class TItemDispatch final : public DispatchObject<IDispatch> {
public:
    explicit TItemDispatch(TProjectItem *item) : FItem(item) {}
    TProjectItem *Item() const { return FItem; }
    void ItemGone() { FItem = nullptr; }

    HRESULT GetTypeInfoCount(uint32_t *count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info) override;
    HRESULT GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds) override;
    HRESULT Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *excepInfo, uint32_t *argErr) override;

private:
    TProjectItem *FItem;
};

// The item behind a dispatch value; nullptr for other objects and for items that are gone.
TProjectItem *DispatchToItem(IDispatch *dispatch);

} // namespace vel
