// Registers every class of the suite a form stream may name.
#include "platform/cx/CxRegistration.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxPropertiesStore.h"
#include "platform/cx/CxScheduler.h"
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/cx/CxTreeList.h"
#include "platform/cx/DxBars.h"
#include "platform/cx/DxPrinting.h"
#include "platform/cx/DxRibbon.h"

namespace vel {

// Calls the registration function of each module of the suite in turn, so that a program needs one
// call for all of them. The list is kept by hand: a module with a registration function of its own
// must be added here.
void RegisterCxClasses()
{
    RegisterCxGridClasses();
    RegisterCxTreeListClasses();
    RegisterCxEditorClasses();
    RegisterCxLayoutClasses();
    RegisterCxPropertiesStoreClasses();
    RegisterDxBarsClasses();
    RegisterDxRibbonClasses();
    RegisterDxPrintingClasses();
    RegisterCxSchedulerClasses();
    RegisterCxSchedulerViewClasses();
}

} // namespace vel
