#include "project/model/StdFormStubs.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

VEL_PUBLISHED(TcxVelSchedulerEventEditorForm) {}

void RegisterStdFormStubClasses()
{
    RegisterStdFormClasses();
    RegisterClasses<TcxVelSchedulerEventEditorForm>();
}

bool TcxVelSchedulerEventEditorForm::cxShowEventEditorEx(TObject *, TObject *, bool &AModified)
{
    AModified = false;
    const bool ok = ShowModal() == mrOk;
    Release();
    return ok;
}

} // namespace vel
