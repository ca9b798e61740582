// Registers the standard form classes.
#include "stdforms/StdForms.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

void RegisterStdFormClasses()
{
    static const bool done = [] {
        stdforms::RegisterTemplateClasses();
        RegisterClasses<TfrmGuide, Tfrmtreeguide, TfrmTreeGuidsim, TfrmGuideExt, TfrmPeriodList, TfrmInvoice,
                        TcxVelSchedulerEventEditorForm>();
        cxSetEventEditorRegistered(true);
        return true;
    }();
    (void)done;
}

} // namespace vel
