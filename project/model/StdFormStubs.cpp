#include "project/model/StdFormStubs.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

VEL_PUBLISHED(TfrmInvoice) {}
VEL_PUBLISHED(TfrmPeriodList) {}
VEL_PUBLISHED(Tfrmtreeguide) {}
VEL_PUBLISHED(TfrmTreeGuidsim) {}
VEL_PUBLISHED(TfrmGuideExt) {}
VEL_PUBLISHED(TfrmGuide) {}
VEL_PUBLISHED(TcxVelSchedulerEventEditorForm) {}

void RegisterStdFormStubClasses()
{
    RegisterClasses<TfrmInvoice, TfrmPeriodList, Tfrmtreeguide, TfrmTreeGuidsim, TfrmGuideExt, TfrmGuide,
                    TcxVelSchedulerEventEditorForm>();
}

bool TcxVelSchedulerEventEditorForm::cxShowEventEditorEx(TObject *, TObject *, bool &AModified)
{
    AModified = false;
    const bool ok = ShowModal() == mrOk;
    Release();
    return ok;
}

} // namespace vel
