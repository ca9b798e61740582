// The standard forms join the runtime as the package loads: their item classes take their
// places in the project model's standard order, their dialog bindings join the start, and
// the project model starts (as the package's unit; its end closes the model).
#include "project/app/KRConsts.h"
#include "project/model/KRItems.h"
#include "project/run/VelStdInit.h"
#include "stdforms/DialogBindings.h"
#include "stdforms/StdForms.h"
#include <QDebug>

namespace vel {

namespace {

using namespace KRConsts;

// Joins the standard forms to the program through the lifetime of one static object. Its
// constructor hands over two registration functions for item classes and the pair that binds and
// unbinds the dialogs, then starts the project model; its destructor finishes the model. The
// registrations have to be in place before the model starts.
void RegisterStdFormItemClasses(TItemClassManager *M)
{
    // The form classes are registered before the item classes that refer to them.
    RegisterStdFormClasses();
    const TClass form = TFormItem::StaticClass();
    RegisterFormItemClass(M, "FORMINVOICE", ITEMID_INVOICE, "FormInvoice", TfrmInvoice::StaticClass(), form,
                          SFormInvoice, SFormInvoices);
    RegisterFormItemClass(M, "FORMINVOICELIST", ITEMID_PAPERLIST, "FormInvoiceList", TfrmPeriodList::StaticClass(),
                          form, SFormInvoiceList, SFormInvoiceLists);
    RegisterFormItemClass(M, "FORMTREEGUIDE", ITEMID_TREEGUIDE, "FormTreeGuide", Tfrmtreeguide::StaticClass(), form,
                          SFormTreeGuide, SFormTreeGuides);
    RegisterFormItemClass(M, "FORMTREEGUIDESim", ITEMID_TREEGUIDESIM, "FormTreeGuideSim",
                          TfrmTreeGuidsim::StaticClass(), form, SFormTreeGuideSim, SFormTreeGuidesSim);
    RegisterFormItemClass(M, "FORMGUIDEEXT", ITEMID_GUIDE, "frmGuideExt", TfrmGuideExt::StaticClass(), form,
                          SGuideExt, SGuideExts);
    RegisterFormItemClass(M, "FORMGUIDE", ITEMID_GUIDEEXT, "FormGuide", TfrmGuide::StaticClass(), form, SFormGuide,
                          SFormGuides);
}

// Kept apart from the other forms because it takes a different slot and derives from
// TEventDialogItem, the type the scheduler's dialog lookup searches the project for.
void RegisterEventDialogItemClass(TItemClassManager *M)
{
    RegisterFormItemClass(M, "FORMEVENT", ITEMID_DLGEVENT, "FormEvent", TcxVelSchedulerEventEditorForm::StaticClass(),
                          TEventDialogItem::StaticClass(), SDLGEVENT, SDLGEVENTS);
}

struct StdFormsUnit {
    StdFormsUnit()
    {
        AddItemClassRegistration(TItemClassSlot::AfterRoots, RegisterStdFormItemClasses);
        AddItemClassRegistration(TItemClassSlot::AfterForm, RegisterEventDialogItemClass);
        AddVelStdRegistration(RegisterDialogBindings, UnregisterDialogBindings);
        Guarded(KRItemsInitialize);
    }
    ~StdFormsUnit() { Guarded(KRItemsFinalize); }
    template <class F> static void Guarded(F step)
    {
        // These steps run while statics are built and torn down, where an escaping exception would
        // terminate the program. An Exception or a descendant is logged and loading goes on.
        try {
            step();
        } catch (const Exception &e) {
            qCritical().noquote() << "Project model:" << e.Message();
        }
    }
};

// Defining this object is what triggers the registrations; nothing has to call it.
const StdFormsUnit Unit;

} // namespace

} // namespace vel
