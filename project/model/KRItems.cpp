#include "project/model/KRItems.h"
#include "project/model/Projects.h"
#include "project/app/KRConsts.h"
#include "project/forms/KRStddm.h"
#include "project/forms/MainFrm.h"
#include "project/model/KRDebugObj.h"
#include "project/model/KRItemsScript.h"
#include "project/model/StdFormStubs.h"
#include <QDebug>

namespace vel {

using namespace KRConsts;

void RegisterStandardItemClasses(TItemClassManager *M)
{
    const TItemContents VSI{icVisual, icCode, icMeta};
    const TItemContents SI{icCode, icMeta};
    const TItemOptions formOptions{ioCanDelete, ioCanRename, ioCanMove, ioCanCreate, ioCanOpen};
    const auto reg = [M](const QString &resKey, const TGUID &id, const QString &defaultName, const QString &ext,
                         TClass component, TItemContents contents, TItemOptions options, TClass itemClass,
                         const QString &caption, const QString &plural) {
        M->RegisterFactory(&MakeFactory<>, id, itemClass, caption, plural, options, contents, component, ext,
                           defaultName, resKey, RuntimeModule);
    };
    const TClass form = TFormItem::StaticClass();
    reg("PROJECT", ITEMID_MAINFORM, "MainForm", "VAPP", TMainForm::StaticClass(), VSI,
        {ioContainer, ioCanRename, ioCanOpen, ioCanRun}, TStdApplicationItem::StaticClass(), SApp, SApps);
    reg("LIBRARY", ITEMID_MAINUNIT, "MainUnit", "VAPPL", nullptr, SI, {ioContainer, ioCanRename, ioCanOpen},
        TRootItem::StaticClass(), SLib, SLibs);
    reg("FORMINVOICE", ITEMID_INVOICE, "FormInvoice", "FRM", TfrmInvoice::StaticClass(), VSI, formOptions, form,
        SFormInvoice, SFormInvoices);
    reg("FORMINVOICELIST", ITEMID_PAPERLIST, "FormInvoiceList", "FRM", TfrmPeriodList::StaticClass(), VSI,
        formOptions, form, SFormInvoiceList, SFormInvoiceLists);
    reg("FORMTREEGUIDE", ITEMID_TREEGUIDE, "FormTreeGuide", "FRM", Tfrmtreeguide::StaticClass(), VSI, formOptions,
        form, SFormTreeGuide, SFormTreeGuides);
    reg("FORMTREEGUIDESim", ITEMID_TREEGUIDESIM, "FormTreeGuideSim", "FRM", TfrmTreeGuidsim::StaticClass(), VSI,
        formOptions, form, SFormTreeGuideSim, SFormTreeGuidesSim);
    reg("FORMGUIDEEXT", ITEMID_GUIDE, "frmGuideExt", "FRM", TfrmGuideExt::StaticClass(), VSI, formOptions, form,
        SGuideExt, SGuideExts);
    reg("FORMGUIDE", ITEMID_GUIDEEXT, "FormGuide", "FRM", TfrmGuide::StaticClass(), VSI, formOptions, form,
        SFormGuide, SFormGuides);
    reg("FORM", ITEMID_FORM, "Form", "FRM", TKRForm::StaticClass(), VSI, formOptions, form, SForm, SForms);
    reg("FORMEVENT", ITEMID_DLGEVENT, "FormEvent", "FRM", TcxVelSchedulerEventEditorForm::StaticClass(), VSI,
        formOptions, TEventDialogItem::StaticClass(), SDLGEVENT, SDLGEVENTS);
    reg("DM", ITEMID_DATAMODULE, "DataModule", "DM", TKRDataModule::StaticClass(), VSI,
        {ioCanDelete, ioCanRename, ioCanMove, ioCanOpen}, TDataModuleItem::StaticClass(), SDataModule,
        SDataModules);
    reg("UNIT", ITEMID_UNIT, "Unit", "MAC", nullptr, SI, formOptions, TProjectItem::StaticClass(), SUnit, SUnits);
    reg("FOLDER", ITEMID_FOLDER, "Folder", "SPF", nullptr, {},
        {ioContainer, ioCanDelete, ioCanRename, ioCanMove, ioCanCreate}, TProjectItem::StaticClass(), SFolder,
        SFolders);
}

void KRItemsInitialize()
{
    if (ProjectItemManager)
        return;
    Projects = new QList<TRootItem *>;
    KRDebugObjInitialize();
    RegisterStdFormStubClasses();
    ProjectItemManager = new TItemClassManager;
    RegisterStandardItemClasses(ProjectItemManager);
    InstallOpenProjectsProc();
    KRItemsRegisterScript();
}

void KRItemsFinalize()
{
    if (!ProjectItemManager)
        return;
    CloseProjects();
    KRItemsUnregisterScript();
    ProjectItemManager->UnregisterModuleFactories(RuntimeModule);
    delete ProjectItemManager;
    ProjectItemManager = nullptr;
    delete Projects;
    Projects = nullptr;
    KRDebugObjFinalize();
}

namespace {

struct KRItemsUnit {
    KRItemsUnit() { Guarded(KRItemsInitialize); }
    ~KRItemsUnit() { Guarded(KRItemsFinalize); }
    template <class F> static void Guarded(F step)
    {
        try {
            step();
        } catch (const Exception &e) {
            qCritical().noquote() << "Project model:" << e.Message();
        }
    }
};

const KRItemsUnit Unit;

} // namespace

} // namespace vel
