#pragma once
// Items with a visual part: forms (plain and the standard application forms), the scheduler
// event dialog and data modules. Each links its loaded component back to itself.
#include "project/model/ProjectItem.h"

namespace vel {
class TCustomForm;
class TKRForm;
}

namespace vel {

class TFormItem : public TProjectItem {
    VEL_CLASS(TFormItem, TProjectItem)

public:
    // Forms hold forms, event dialogs and script units.
    bool CanCreateChild(const TGUID &ClassID) const override;
    HRESULT Load() override;
    int Run() override;
    int RunTest() override;
    int StopTest() override;

    // Each runs the item's script first when it is not running (raising when it cannot).
    void Show();
    int ShowModal();
    void Loadresource();
    void SetResources(int Lang);
    void ShowSearchPanel(int Flag);
    QString GetSearchtext();
    void SetFormParams(TObject *ObjValue1, TObject *ObjValue2, TObject *ObjValue3, const Variant &Value1,
                       const Variant &Value2, const Variant &Value3, const Variant &Value4, const Variant &Value5,
                       const Variant &Value6, const Variant &Value7);

protected:
    // The running item's form, nil without one.
    TCustomForm *StartedForm();
    TKRForm *StartedKRForm();
};

// The scheduler event dialog's item (the event links of scripts have the other TEventItem).
class TEventDialogItem : public TFormItem {
    VEL_CLASS(TEventDialogItem, TFormItem)

public:
    bool CanCreateChild(const TGUID &ClassID) const override;
    HRESULT Load() override;
    // Edits a scheduler event in the dialog; true when it was closed with OK.
    bool cxShowEventEditorEx(TObject *Sender, TObject *AEventInfo, bool &AModified);
};

class TDataModuleItem : public TProjectItem {
    VEL_CLASS(TDataModuleItem, TProjectItem)

public:
    HRESULT Load() override;
    // New data modules start with their parent.
    void InitAttributes() override;
};

} // namespace vel
