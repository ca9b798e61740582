#pragma once
// Items with a visual part: forms (plain and the standard application forms), the scheduler
// event dialog and data modules. Each links its loaded component back to itself.
#include "project/model/ProjectItem.h"

namespace vel {

class TFormItem : public TProjectItem {
    VEL_CLASS(TFormItem, TProjectItem)

public:
    // Forms hold forms, event dialogs and script units.
    bool CanCreateChild(const TGUID &ClassID) const override;
    HRESULT Load() override;
};

// The scheduler event dialog's item (the event links of scripts have the other TEventItem).
class TEventDialogItem : public TFormItem {
    VEL_CLASS(TEventDialogItem, TFormItem)

public:
    bool CanCreateChild(const TGUID &ClassID) const override;
    HRESULT Load() override;
};

class TDataModuleItem : public TProjectItem {
    VEL_CLASS(TDataModuleItem, TProjectItem)

public:
    HRESULT Load() override;
    // New data modules start with their parent.
    void InitAttributes() override;
};

} // namespace vel
