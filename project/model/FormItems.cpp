// TFormItem, TEventDialogItem and TDataModuleItem: items with a visual part linked to their loaded
// component.
#include "project/model/FormItems.h"
#include "project/forms/KRFrm.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "project/forms/KRStddm.h"
#include "project/forms/MainFrm.h"
#include "project/model/EventDialogForm.h"
#include <algorithm>

namespace vel {

// Connects project items to the forms and data modules they load, and lets scripts drive those
// forms through the item. Loading goes through the base class first and then gives the loaded
// component a pointer back to its item. Calls that need the form go through one helper that runs
// the item's script if it is not yet running, so showing a form or passing it parameters can start
// it. The test-run methods instead work on whatever component is already there.
VEL_PUBLISHED(TFormItem) {}
VEL_PUBLISHED(TEventDialogItem) {}
VEL_PUBLISHED(TDataModuleItem) {}

// Compares with a fixed list of item kinds; a kind not listed is refused.
bool TFormItem::CanCreateChild(const TGUID &ClassID) const
{
    static const TGUID accepted[] = {ITEMID_FORM,    ITEMID_UNIT,  ITEMID_INVOICE,  ITEMID_PAPERLIST, ITEMID_TREEGUIDESIM,
                                     ITEMID_GUIDE,   ITEMID_GUIDEEXT, ITEMID_DLGEVENT, ITEMID_TREEGUIDE};
    return std::find(std::begin(accepted), std::end(accepted), ClassID) != std::end(accepted);
}

// Outside the IDE the application's main form is swapped for the project's MDI root while the base
// class loads, then put back. Both the normal and the exception path restore it, otherwise the
// root would remain the main form after a single load.
HRESULT TFormItem::Load()
{
    TCustomForm *kept = TApplicationRef::Exists() ? Application->MainForm() : nullptr;
    const bool outsideIDE = !IsIDERunning();
    // MDI children can only be made below an MDI main window.
    if (outsideIDE && TApplicationRef::Exists())
        if (auto *rootForm = dynamic_cast<TCustomForm *>(GetRoot()->VCLObject()); rootForm && rootForm->FormStyle() == fsMDIForm)
            SetMainForm(rootForm);
    HRESULT hr = S_OK;
    try {
        hr = TProjectItem::Load();
        // The link is set only after a successful load, and only for TKRForm; other forms load
        // without it.
        if (Succeeded(hr))
            if (auto *form = dynamic_cast<TKRForm *>(VCLObject()))
                form->FormItem = this;
    } catch (...) {
        if (outsideIDE && TApplicationRef::Exists() && Application->MainForm() != kept)
            SetMainForm(kept);
        throw;
    }
    if (outsideIDE && TApplicationRef::Exists() && Application->MainForm() != kept)
        SetMainForm(kept);
    return hr;
}

// A nonzero status from the base leaves the form hidden.
int TFormItem::Run()
{
    const int status = TProjectItem::Run();
    if (status == 0)
        Show();
    return status;
}

// Unlike Run, this shows the form whatever the status is, and it does not start the script itself.
int TFormItem::RunTest()
{
    const int status = TProjectItem::RunTest();
    if (auto *form = dynamic_cast<TCustomForm *>(VCLObject()))
        form->Show();
    return status;
}

// The form is closed before the base class ends the test, while the component can still be
// reached.
int TFormItem::StopTest()
{
    if (auto *form = dynamic_cast<TCustomForm *>(VCLObject()))
        form->Close();
    return TProjectItem::StopTest();
}

// Gives the form, running the item's script first if needed. A nonzero script status becomes an
// exception, while an item whose component is not a form gives null, so callers must test the
// result.
TCustomForm *TFormItem::StartedForm()
{
    // Its own script may ask for the form from its main block: the form is there already.
    if (State() != isRunning && !Starting())
        if (const int status = RunScript())
            throw Exception(Format(QStringLiteral("Не удалось запустить '%s' (%d)"), {Caption(), status}));
    return dynamic_cast<TCustomForm *>(VCLObject());
}

TKRForm *TFormItem::StartedKRForm()
{
    return dynamic_cast<TKRForm *>(StartedForm());
}

void TFormItem::Show()
{
    TCustomForm *form = StartedForm();
    if (!form)
        return;
    if (form->WindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    form->Show();
}

// Returns 0 when there is no form, otherwise the form's own modal result. A minimised form is
// restored first so that the dialog can be seen.
int TFormItem::ShowModal()
{
    TCustomForm *form = StartedForm();
    if (!form)
        return 0;
    // A modal loop cannot start on a form already shown modelessly.
    if (form->Visible())
        form->Hide();
    if (form->WindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    return form->ShowModal();
}

// Like the forwarding methods below, this may start the script, and it does nothing when the form
// is not a TKRForm.
void TFormItem::Loadresource()
{
    if (TKRForm *form = StartedKRForm())
        form->Loadresource();
}

void TFormItem::SetResources(int Lang)
{
    if (TKRForm *form = StartedKRForm())
        form->SetResources(Lang);
}

void TFormItem::ShowSearchPanel(int Flag)
{
    if (TKRForm *form = StartedKRForm())
        form->ShowSearchPanel(Flag);
}

QString TFormItem::GetSearchtext()
{
    TKRForm *form = StartedKRForm();
    return form ? form->GetSearchtext() : QString();
}

void TFormItem::SetFormParams(TObject *ObjValue1, TObject *ObjValue2, TObject *ObjValue3, const Variant &Value1,
                              const Variant &Value2, const Variant &Value3, const Variant &Value4,
                              const Variant &Value5, const Variant &Value6, const Variant &Value7)
{
    if (TKRForm *form = StartedKRForm())
        form->SetFormParams(ObjValue1, ObjValue2, ObjValue3, Value1, Value2, Value3, Value4, Value5, Value6, Value7);
}

bool TEventDialogItem::CanCreateChild(const TGUID &ClassID) const
{
    return ClassID == ITEMID_DLGEVENT;
}

// The cast goes from the component to an unrelated interface, so it works for a form class that
// implements it and is skipped for others.
HRESULT TEventDialogItem::Load()
{
    const HRESULT hr = TFormItem::Load();
    if (Succeeded(hr))
        if (auto *form = dynamic_cast<IEventDialogForm *>(VCLObject()))
            form->SetDialogItem(this);
    return hr;
}

// Calls the base project load directly, without the main form swap that forms need.
HRESULT TDataModuleItem::Load()
{
    const HRESULT hr = TProjectItem::Load();
    if (Succeeded(hr))
        if (auto *module = dynamic_cast<TKRDataModule *>(VCLObject()))
            module->DataModuleItem = this;
    return hr;
}

// Starts the dialog's form if necessary. When the form lacks the interface the result is false and
// AModified is left as the caller set it.
bool TEventDialogItem::cxShowEventEditorEx(TObject *Sender, TObject *AEventInfo, bool &AModified)
{
    auto *form = dynamic_cast<IEventDialogForm *>(StartedForm());
    if (!form)
        return false;
    return form->cxShowEventEditorEx(Sender, AEventInfo, AModified);
}

void TDataModuleItem::InitAttributes()
{
    // Set before the attributes are written, so that the written attributes include it.
    SetAutoLoad(true);
    WriteAttributes();
}

} // namespace vel
