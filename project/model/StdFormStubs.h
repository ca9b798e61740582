#pragma once
// The component classes of the standard form item classes: the standard forms (stdforms/)
// and, until it has its own, the scheduler's event editor.
#include "project/forms/KRFrm.h"
#include "stdforms/StdForms.h"

namespace vel {

class TProjectItem;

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
