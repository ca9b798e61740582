// The project model's start and end: the manager, the project list and the standard item classes
// in their order.
#include "project/model/KRItems.h"
#include "project/model/Projects.h"
#include "project/app/KRConsts.h"
#include "project/forms/KRStddm.h"
#include "project/forms/MainFrm.h"
#include "project/model/KRDebugObj.h"
#include "project/model/KRItemsScript.h"
#include "project/forms/KRFrm.h"
#include <utility>

namespace vel {

using namespace KRConsts;

namespace {

// Builds and takes down the project model: the project list, the Debug object, the class manager
// and the script bindings. Layers above queue callbacks for a slot, and
// RegisterStandardItemClasses runs them between its own registrations, so a callback must be
// queued before the start to take part in it. A non-null ProjectItemManager marks the model as
// started and makes a repeated start or end return at once.
QList<std::pair<TItemClassSlot, TItemClassRegistration>> &AddedRegistrations()
{
    // Built on first use, so a layer may queue from a static initializer in another translation
    // unit whatever the initialization order.
    static QList<std::pair<TItemClassSlot, TItemClassRegistration>> added;
    return added;
}

void RegisterAdded(TItemClassManager *M, TItemClassSlot Slot)
{
    // Entries are not consumed, so a start after KRItemsFinalize runs the same callbacks again in
    // the same order.
    for (const auto &[slot, reg] : AddedRegistrations())
        if (slot == Slot)
            reg(M);
}

void RegisterRuntimeItemClass(TItemClassManager *M, const QString &ResKey, const TGUID &ID, const QString &DefaultName,
                              const QString &Ext, TClass Component, TItemContents Contents, TItemOptions Options,
                              TClass ItemClass, const QString &Caption, const QString &Plural)
{
    // Filing under RuntimeModule is what lets KRItemsFinalize remove these classes with a single
    // call.
    M->RegisterFactory(&MakeFactory<>, ID, ItemClass, Caption, Plural, Options, Contents, Component, Ext, DefaultName,
                       ResKey, RuntimeModule);
}

} // namespace

void AddItemClassRegistration(TItemClassSlot Slot, TItemClassRegistration Register)
{
    AddedRegistrations().append({Slot, Register});
}

void RegisterFormItemClass(TItemClassManager *M, const QString &ResKey, const TGUID &ID, const QString &DefaultName,
                           TClass Component, TClass ItemClass, const QString &Caption, const QString &PluralCaption)
{
    RegisterRuntimeItemClass(M, ResKey, ID, DefaultName, "FRM", Component, {icVisual, icCode, icMeta},
                             {ioCanDelete, ioCanRename, ioCanMove, ioCanCreate, ioCanOpen}, ItemClass, Caption,
                             PluralCaption);
}

void RegisterStandardItemClasses(TItemClassManager *M)
{
    const TItemContents VSI{icVisual, icCode, icMeta};
    const TItemContents SI{icCode, icMeta};
    const TItemOptions unitOptions{ioCanDelete, ioCanRename, ioCanMove, ioCanCreate, ioCanOpen};
    // The two root classes lack ioCanDelete, ioCanMove and ioCanCreate; only the application has
    // ioCanRun.
    RegisterRuntimeItemClass(M, "PROJECT", ITEMID_MAINFORM, "MainForm", "VAPP", TMainForm::StaticClass(), VSI,
                             {ioContainer, ioCanRename, ioCanOpen, ioCanRun}, TStdApplicationItem::StaticClass(), SApp,
                             SApps);
    RegisterRuntimeItemClass(M, "LIBRARY", ITEMID_MAINUNIT, "MainUnit", "VAPPL", nullptr, SI,
                             {ioContainer, ioCanRename, ioCanOpen}, TRootItem::StaticClass(), SLib, SLibs);
    RegisterAdded(M, TItemClassSlot::AfterRoots);
    RegisterFormItemClass(M, "FORM", ITEMID_FORM, "Form", TKRForm::StaticClass(), TFormItem::StaticClass(), SForm,
                          SForms);
    RegisterAdded(M, TItemClassSlot::AfterForm);
    // Unlike forms and units, a data module is registered without ioCanCreate.
    RegisterRuntimeItemClass(M, "DM", ITEMID_DATAMODULE, "DataModule", "DM", TKRDataModule::StaticClass(), VSI,
                             {ioCanDelete, ioCanRename, ioCanMove, ioCanOpen}, TDataModuleItem::StaticClass(),
                             SDataModule, SDataModules);
    RegisterRuntimeItemClass(M, "UNIT", ITEMID_UNIT, "Unit", "MAC", nullptr, SI, unitOptions,
                             TProjectItem::StaticClass(), SUnit, SUnits);
    // A folder has no component and an empty content set, and it also lacks ioCanOpen.
    RegisterRuntimeItemClass(M, "FOLDER", ITEMID_FOLDER, "Folder", "SPF", nullptr, {},
                             {ioContainer, ioCanDelete, ioCanRename, ioCanMove, ioCanCreate},
                             TProjectItem::StaticClass(), SFolder, SFolders);
}

void KRItemsInitialize()
{
    if (ProjectItemManager)
        return;
    // The list exists before the script bindings are registered, because their Projects and
    // ProjectCount readers use it.
    Projects = new QList<TRootItem *>;
    KRDebugObjInitialize();
    ProjectItemManager = new TItemClassManager;
    RegisterStandardItemClasses(ProjectItemManager);
    InstallOpenProjectsProc();
    KRItemsRegisterScript();
}

void KRItemsFinalize()
{
    if (!ProjectItemManager)
        return;
    // Projects close first, while the manager, the project list and the script registrations still
    // exist.
    CloseProjects();
    KRItemsUnregisterScript();
    ProjectItemManager->UnregisterModuleFactories(RuntimeModule);
    delete ProjectItemManager;
    ProjectItemManager = nullptr;
    delete Projects;
    Projects = nullptr;
    KRDebugObjFinalize();
}

} // namespace vel
