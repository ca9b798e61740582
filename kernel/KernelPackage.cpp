// The kernel package's start and stop.
#include "kernel/CommonEditActions.h"
#include "kernel/KernelBindings.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "kernel/btBeeper.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {
namespace {
int gStarts = 0;
} // namespace

void InitKernelPackage()
{
    if (gStarts++ > 0)
        return;
    RegisterCommonEditActions();
    RegisterOrnPeriodClasses();
    RegisterClasses<TbtBeeper>();
    ScreenManager();  // remembers the active forms from now on (needs the application object)
    RegisterNumberWordsBindings();
    RegisterBeeperBindings();
    RegisterStrutilsBindings();
}

void DoneKernelPackage()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    UnregisterStrutilsBindings();
    UnregisterBeeperBindings();
    UnregisterNumberWordsBindings();
}

} // namespace vel
