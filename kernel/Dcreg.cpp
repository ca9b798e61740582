// The package's registration list: what the form designer, the object inspector, the
// action-list editor and the scripts learn when the kernel package loads.
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "platform/designer/DesignRegistry.h"

namespace vel {
namespace {
int gStarts = 0;
bool gListDone = false;
bool gFibDone = false;
} // namespace

void Dcreg::Start()
{
    if (gStarts++ > 0 || gListDone)
        return;
    gListDone = true;
    Commonactions::Register();
    Vcldbreg::InstantRegister();
    Btbeeper::Register();
}

void Dcreg::Stop()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    Btbeeper::Unregister();
    Commonactions::Unregister();
    gListDone = false;
}

void Fibactions::Register()
{
    RegisterDesignPackageOnce(QStringLiteral("FIBActions"), gFibDone,
                              [] { RegisterActions(QStringLiteral("FIBDataset"), FIBActionClasses()); });
}

} // namespace vel
