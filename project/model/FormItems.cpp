#include "project/model/FormItems.h"
#include "project/forms/KRFrm.h"
#include "project/forms/KRStddm.h"
#include "project/model/StdFormStubs.h"
#include <algorithm>

namespace vel {

VEL_PUBLISHED(TFormItem) {}
VEL_PUBLISHED(TEventDialogItem) {}
VEL_PUBLISHED(TDataModuleItem) {}

bool TFormItem::CanCreateChild(const TGUID &ClassID) const
{
    static const TGUID accepted[] = {ITEMID_FORM,    ITEMID_UNIT,  ITEMID_INVOICE,  ITEMID_PAPERLIST, ITEMID_TREEGUIDESIM,
                                     ITEMID_GUIDE,   ITEMID_GUIDEEXT, ITEMID_DLGEVENT, ITEMID_TREEGUIDE};
    return std::find(std::begin(accepted), std::end(accepted), ClassID) != std::end(accepted);
}

HRESULT TFormItem::Load()
{
    const HRESULT hr = TProjectItem::Load();
    if (Succeeded(hr))
        if (auto *form = dynamic_cast<TKRForm *>(VCLObject()))
            form->FormItem = this;
    return hr;
}

bool TEventDialogItem::CanCreateChild(const TGUID &ClassID) const
{
    return ClassID == ITEMID_DLGEVENT;
}

HRESULT TEventDialogItem::Load()
{
    const HRESULT hr = TFormItem::Load();
    if (Succeeded(hr))
        if (auto *form = dynamic_cast<TcxVelSchedulerEventEditorForm *>(VCLObject()))
            form->ProjectItem = this;
    return hr;
}

HRESULT TDataModuleItem::Load()
{
    const HRESULT hr = TProjectItem::Load();
    if (Succeeded(hr))
        if (auto *module = dynamic_cast<TKRDataModule *>(VCLObject()))
            module->DataModuleItem = this;
    return hr;
}

void TDataModuleItem::InitAttributes()
{
    SetAutoLoad(true);
    WriteAttributes();
}

} // namespace vel
