// Registers the standard form classes, and the event dialog the scheduler controls open.
#include "stdforms/StdForms.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/forms/KRFrm.h"
#include "project/model/FormItems.h"
#include "platform/cx/DxBars.h"
#include <QHash>

namespace vel {

namespace {

// The first event-dialog item of a project, depth first in item order.
TEventDialogItem *FirstEventDialogItem(TProjectItem *Item)
{
    // Item must not be null, as its children are read next. The item itself is tested before them,
    // so the root can be the answer.
    if (auto *dialog = dynamic_cast<TEventDialogItem *>(Item))
        return dialog;
    for (TProjectItem *child : Item->Children())
        if (TEventDialogItem *dialog = FirstEventDialogItem(child))
            return dialog;
    return nullptr;
}

// The dialog designed in the scheduler's project (its event-dialog item), else the template's.
bool ShowProjectEventDialog(TObject *Scheduler, TcxSchedulerEventEditInfo &Info, bool &Modified)
{
    // The way to the dialog runs from the scheduler to its owner form, that form's item, the
    // project root and then the first dialog item. A break anywhere on it leaves a null pointer
    // and leads to the template's dialog.
    TComponent *owner = nullptr;
    if (auto *c = dynamic_cast<TComponent *>(Scheduler))
        owner = c->Owner();
    auto *form = dynamic_cast<TKRForm *>(owner);
    auto *item = form ? dynamic_cast<TProjectItem *>(form->FormItem) : nullptr;
    if (TEventDialogItem *dialog = item ? FirstEventDialogItem(item->GetRoot()) : nullptr)
        return dialog->cxShowEventEditorEx(Scheduler, &Info, Modified);
    // Created without an owner and not deleted here: cxShowEventEditorEx releases the form itself
    // on every way out.
    return (new TcxVelSchedulerEventEditorForm(nullptr))->cxShowEventEditorEx(Scheduler, &Info, Modified);
}

// The standard forms' commands by name, and the pictures of our icon set they show.
QIcon StdActionIcon(const TBasicAction *Action)
{
    // Keys are in lower case because the lookup lowers the action's name; a key with a capital
    // would never match.
    static const QHash<QString, QString> pictures = {
        {QStringLiteral("addlist"), QStringLiteral("add")},
        {QStringLiteral("docappend"), QStringLiteral("add")},
        {QStringLiteral("addroot"), QStringLiteral("add_root")},
        {QStringLiteral("addsub"), QStringLiteral("add_sub")},
        {QStringLiteral("editlist"), QStringLiteral("edit")},
        {QStringLiteral("editnode"), QStringLiteral("edit")},
        {QStringLiteral("docedit"), QStringLiteral("edit")},
        {QStringLiteral("deletelist"), QStringLiteral("delete")},
        {QStringLiteral("deletenode"), QStringLiteral("delete")},
        {QStringLiteral("docdelete"), QStringLiteral("delete")},
        {QStringLiteral("search"), QStringLiteral("search")},
        {QStringLiteral("print"), QStringLiteral("print")},
        {QStringLiteral("docprint"), QStringLiteral("print")},
        {QStringLiteral("docprintbyedited"), QStringLiteral("print")},
        {QStringLiteral("importxls"), QStringLiteral("import")},
        {QStringLiteral("exportxls"), QStringLiteral("export")},
        {QStringLiteral("helponhelp"), QStringLiteral("help")},
        {QStringLiteral("docsave"), QStringLiteral("save")},
        {QStringLiteral("docsavebyedited"), QStringLiteral("save")},
        {QStringLiteral("doccancel"), QStringLiteral("cancel")},
        {QStringLiteral("doccancelbyedited"), QStringLiteral("cancel")},
        {QStringLiteral("dcoclose"), QStringLiteral("close")},
        {QStringLiteral("docwizard"), QStringLiteral("wizard")},
    };
    const TComponent *form = Action->Owner();
    // The name alone is not enough: an action called Search on some other form gets no picture.
    // The casts also accept forms derived from the standard ones, so designed copies keep their
    // icons.
    const bool standard = dynamic_cast<const TfrmGuide *>(form) || dynamic_cast<const Tfrmtreeguide *>(form) ||
                          dynamic_cast<const TfrmTreeGuidsim *>(form) || dynamic_cast<const TfrmGuideExt *>(form) ||
                          dynamic_cast<const TfrmPeriodList *>(form) || dynamic_cast<const TfrmInvoice *>(form);
    const QString picture = standard ? pictures.value(Action->Name().toLower()) : QString();
    // An action that is not in the table yields an empty icon, not a path to a missing picture.
    return picture.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/stdforms/pictures/actions/%1.svg").arg(picture));
}

} // namespace

void RegisterStdFormClasses()
{
    // Initialising a static local runs the lambda once, on the first call, and later calls do
    // nothing.
    static const bool done = [] {
        stdforms::RegisterTemplateClasses();
        RegisterClasses<TfrmGuide, Tfrmtreeguide, TfrmTreeGuidsim, TfrmGuideExt, TfrmPeriodList, TfrmInvoice,
                        TcxVelSchedulerEventEditorForm>();
        // Without this mark the event dialog declines to open: cxShowEventEditorEx tests it before
        // it shows anything.
        cxSetEventEditorRegistered(true);
        cxSetEventEditor(ShowProjectEventDialog);
        SetBarActionIconProc(StdActionIcon);
        return true;
    }();
    (void)done;
}

} // namespace vel
