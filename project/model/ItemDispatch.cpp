// TItemDispatch: the interface scripts hold for an item, answering with an error once the item is
// gone.
#include "project/model/ItemDispatch.h"
#include "project/model/ProjectItem.h"

namespace vel {

namespace {

const QString SItemGone = QStringLiteral("Элемент проекта уже закрыт");

HRESULT ItemGoneError(EXCEPINFO *excepInfo)
{
    // A caller may pass no exception record; it then learns of the failure from the return code
    // alone.
    if (excepInfo) {
        excepInfo->Clear();
        excepInfo->wCode = 9999;
        excepInfo->bstrSource = QStringLiteral("TProjectItem");
        excepInfo->bstrDescription = SItemGone;
    }
    return DISP_E_EXCEPTION;
}

} // namespace

HRESULT TItemDispatch::GetTypeInfoCount(uint32_t *count)
{
    // Scripts can keep this object after ItemGone has cleared FItem, so each interface method
    // tests it before forwarding. The count is zeroed so the caller is not left with an unset
    // value.
    if (!FItem) {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    return FItem->GetTypeInfoCount(count);
}

HRESULT TItemDispatch::GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo **info)
{
    if (!FItem) {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    return FItem->GetTypeInfo(index, lcid, info);
}

HRESULT TItemDispatch::GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *dispIds)
{
    if (!FItem) {
        // The null test sits in the loop condition, so a missing array is skipped; otherwise all
        // requested ids are marked unknown.
        for (uint32_t i = 0; dispIds && i < count; ++i)
            dispIds[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    return FItem->GetIDsOfNames(iid, names, count, lcid, dispIds);
}

HRESULT TItemDispatch::Invoke(DISPID dispId, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params,
                              Variant *result, EXCEPINFO *excepInfo, uint32_t *argErr)
{
    // A script may have looked up dispId while the item still existed, so a late call has to be
    // answered here too, with a script error.
    if (!FItem)
        return ItemGoneError(excepInfo);
    return FItem->Invoke(dispId, iid, lcid, flags, params, result, excepInfo, argErr);
}

TProjectItem *DispatchToItem(IDispatch *dispatch)
{
    if (!dispatch)
        return nullptr;
    // Our own objects only: the identity is compared against the item's interface.
    auto *d = dynamic_cast<TItemDispatch *>(dispatch);
    // A foreign IDispatch fails the cast, while one of ours yields nullptr after ItemGone.
    return d ? d->Item() : nullptr;
}

} // namespace vel
