#include "project/run/VelStdInit.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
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

namespace {

// The event types of the forms and controls, so that stored handlers bind to script procedures.
void RegisterStdEventTypes()
{
    RegisterNativeEvent<TNotifyEvent>();
    RegisterNativeEvent<TCloseEvent>();
    RegisterNativeEvent<TCloseQueryEvent>();
    RegisterNativeEvent<TKeyEvent>();
    RegisterNativeEvent<TKeyPressEvent>();
    RegisterNativeEvent<TMouseEvent>();
    RegisterNativeEvent<TMouseMoveEvent>();
    RegisterNativeEvent<TActionEvent>();
    RegisterNativeEvent<TTabChangingEvent>();
    RegisterNativeEvent<TIdleEvent>();
    RegisterNativeEvent<TSetFormParamsEvent>();
}

} // namespace

void InitVelStd()
{
    RegisterFormsClasses();
    RegisterKRFormClasses();
    RegisterMainFormClasses();
    RegisterDxBarsClasses();
    RegisterCxEditorClasses();
    RegisterCxTreeListClasses();
    RegisterFormVarsClasses();
    RegisterStdEventTypes();
    RegisterDelphiRunner();
    RegisterVbScriptRunner();
    KRItemsInitialize();
    InitKRStdRun();
}

void DoneVelStd()
{
    KRItemsFinalize();
    UnregisterVbScriptRunner();
    UnregisterDelphiRunner();
}

} // namespace vel
