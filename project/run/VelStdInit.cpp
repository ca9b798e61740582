// InitVelStd and DoneVelStd: the runtime's registrations made before any project opens and taken
// back in reverse order.
#include "project/run/VelStdInit.h"
#include "engine/activescript/AxScriptRunner.h"
#include "engine/designers/DesignRegistrations.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScriptAction.h"
#include "engine/scripter/ExternalRun.h"
#include "engine/registry/NativeThunks.h"
#include "kernel/KernelBindings.h"
#include "platform/db/DBRegistration.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Application.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxRegistration.h"
#include "project/forms/KRFrm.h"
#include "project/forms/MainFrm.h"
#include "project/forms/UformVars.h"
#include "project/bindings/ClassLibraryImp.h"
#include "project/bindings/EngineBindings.h"
#include "project/dialogs/KRStdActns.h"
#include "project/dialogs/PrAbout.h"
#include "project/jpeg/JpgImg.h"
#include "project/jpeg/Jpgimg_d5.h"
#include "project/model/KRItems.h"
#include "project/run/KRStdRun.h"
#include <QList>
#include <algorithm>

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
    RegisterNativeEvent<TcxGridFocusedRecordChangedEvent>();
    RegisterNativeEvent<TcxEditButtonClickEvent>();
}

struct TAddedRegistration {
    void (*Init)();
    void (*Done)();
};

QList<TAddedRegistration> &AddedRegistrations()
{
    static QList<TAddedRegistration> added;
    return added;
}

// Calls of InitVelStd not yet matched by DoneVelStd: only the first registers, only the
// last Done withdraws (a second registration would file the runners and event types twice).
int gStartCount = 0;

} // namespace

void AddVelStdRegistration(void (*Init)(), void (*Done)())
{
    AddedRegistrations().append({Init, Done});
}

void InitVelStd()
{
    if (gStartCount++ > 0)
        return;
    // The scripts' limits from the settings, before either language runs (the memory limit
    // holds for VBScript as for DelphiScript).
    ScriptLimits();
    RegisterFormsClasses();
    RegisterDataAccessClasses();
    RegisterKRFormClasses();
    RegisterMainFormClasses();
    RegisterCxClasses();
    RegisterFormVarsClasses();
    RegisterJpegClasses();
    RegisterDialogClasses();
    RegisterStdEventTypes();
    RegisterScriptActionClasses();
    RegisterClassLibraryBindings();
    RegisterEngineBindings();
    for (const TAddedRegistration &r : AddedRegistrations())
        r.Init();
    RegisterJpgimgD5();
    Dcscriptreg::Register();
    RegisterRunVerbs();
    InstallExternalRunErrorReporter();
    RegisterDelphiRunner();
    RegisterVbScriptRunner();
    KRItemsInitialize();
    InitKRStdRun();
    InitKernelPackage();
}

void DoneVelStd()
{
    if (gStartCount == 0 || --gStartCount > 0)
        return;
    DoneKernelPackage();
    KRItemsFinalize();
    UnregisterVbScriptRunner();
    UnregisterDelphiRunner();
    UnregisterJpgimgD5();
    const QList<TAddedRegistration> &added = AddedRegistrations();
    std::for_each(added.rbegin(), added.rend(), [](const TAddedRegistration &r) { r.Done(); });
    UnregisterEngineBindings();
    UnregisterClassLibraryBindings();
}

} // namespace vel
