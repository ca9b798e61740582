#include "project/run/VelStdInit.h"
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/Application.h"
#include "project/forms/CxEditors.h"
#include "project/forms/CxTreeList.h"
#include "project/forms/DxBars.h"
#include "project/forms/KRFrm.h"
#include "project/forms/MainFrm.h"
#include "project/forms/UformVars.h"
#include "project/model/KRItems.h"
#include "project/run/KRStdRun.h"

namespace vel {

void InitVelStd()
{
    RegisterFormsClasses();
    RegisterKRFormClasses();
    RegisterMainFormClasses();
    RegisterDxBarsClasses();
    RegisterCxEditorClasses();
    RegisterCxTreeListClasses();
    RegisterFormVarsClasses();
    RegisterDelphiRunner();
    KRItemsInitialize();
    InitKRStdRun();
}

void DoneVelStd()
{
    KRItemsFinalize();
    UnregisterDelphiRunner();
}

} // namespace vel
