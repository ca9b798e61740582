#pragma once
// Placeholder classes of the standard application forms, so that their item classes can be
// registered and their items stored and read; the forms themselves replace these.
#include "project/forms/KRFrm.h"

namespace vel {

class TProjectItem;

#define VEL_STD_FORM_STUB(Name)                                                 \
    class Name : public TKRForm {                                               \
        VEL_CLASS(Name, TKRForm)                                                \
    public:                                                                     \
        explicit Name(TComponent *AOwner) : TKRForm(AOwner) {}                  \
    };

VEL_STD_FORM_STUB(TfrmInvoice)
VEL_STD_FORM_STUB(TfrmPeriodList)
VEL_STD_FORM_STUB(Tfrmtreeguide)
VEL_STD_FORM_STUB(TfrmTreeGuidsim)
VEL_STD_FORM_STUB(TfrmGuideExt)
VEL_STD_FORM_STUB(TfrmGuide)

#undef VEL_STD_FORM_STUB

// The scheduler's event editor: a plain form that knows the item that loaded it.
class TcxVelSchedulerEventEditorForm : public TForm {
    VEL_CLASS(TcxVelSchedulerEventEditorForm, TForm)

public:
    explicit TcxVelSchedulerEventEditorForm(TComponent *AOwner) : TForm(AOwner) {}
    TProjectItem *ProjectItem = nullptr;
    // Edits the event modally and releases the form; true when closed with OK.
    virtual bool cxShowEventEditorEx(TObject *Sender, TObject *AEventInfo, bool &AModified);
};

void RegisterStdFormStubClasses();

} // namespace vel
