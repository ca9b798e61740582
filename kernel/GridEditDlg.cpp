// The dialogs of the data-set actions: the message box routine, the grid edit dialog and the
// dialog manager a form may name.
#include "kernel/GridEditDlg.h"
#include "kernel/FIBActions.h"
#include "platform/cx/CxGrid.h"
#include "platform/vcl/Boundary.h"
#include <QScopeGuard>

namespace vel {

VEL_PUBLISHED(TfrmGridEditDlg) {}
VEL_PUBLISHED(TActionsDlgMng) {}

TModalResult PMessageDlg(const QString &Text, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons, int HelpCtx,
                         const QString &Caption)
{
    if (Caption.isEmpty())
        return MessageDlg(Text, DlgType, Buttons, HelpCtx);
    return MessageDlgCaption(Caption, Text, DlgType, Buttons, HelpCtx);
}

// ------------------------------------------------------------------ TfrmGridEditDlg

namespace {
constexpr int kRowHeight = 28, kLabelWidth = 140, kEditWidth = 240, kMargin = 8;

// The form is both owner and parent: as owner it frees the control with itself, as parent it
// displays it.
template <typename C> C *Place(TfrmGridEditDlg *Form, int Left, int Top, int Width, int Height)
{
    auto *c = new C(Form);
    c->SetParent(Form);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}
} // namespace

TfrmGridEditDlg::TfrmGridEditDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    FOK = Place<TButton>(this, 0, 0, 90, 25);
    FOK->SetName(QStringLiteral("btnOK"));
    FOK->SetModalResult(mrOk);
    FOK->SetDefault(true);
    FCancel = Place<TButton>(this, 0, 0, 90, 25);
    FCancel->SetName(QStringLiteral("btnCancel"));
    FCancel->SetModalResult(mrCancel);
    FCancel->SetCancel(true);
    // With no view there are no rows, so this only positions the buttons and sizes the form, which
    // makes it usable before a view is set.
    SetAGrid(nullptr);
}

void TfrmGridEditDlg::SetAGrid(TcxCustomGridView *View)
{
    for (TFieldEdit &e : FEdits)
        e.Edit->Free();
    FEdits.clear();
    FView = View;
    int top = kMargin;
    // A null view, or one that is not a table view, gives null here and leaves a dialog with just
    // the two buttons.
    auto *table = dynamic_cast<TcxCustomGridTableView *>(View);
    if (table) {
        for (TcxCustomGridTableItem *item : table->VisibleItemsInOrder()) {
            TField *field = item->Field();
            // A column without a field has nothing to edit; it is passed over before top advances,
            // so it leaves no gap.
            if (!field)
                continue;
            // The offset of 4 centres the 13-high label on the 21-high edit: (21 - 13) / 2.
            auto *label = Place<TLabel>(this, kMargin, top + 4, kLabelWidth, 13);
            label->SetCaption(item->Caption().isEmpty() ? field->DisplayLabel() : item->Caption());
            auto *edit = Place<TEdit>(this, kMargin + kLabelWidth, top, kEditWidth, 21);
            edit->SetText(field->AsString());
            edit->SetReadOnly(field->ReadOnly());
            label->SetFocusControl(edit);
            // The field's name is kept, not its pointer; ApplyEdits looks the field up again when
            // the texts are written.
            FEdits.push_back({field->FieldName(), edit});
            top += kRowHeight;
        }
    }
    // Typing starts in the first field that takes it, not on the buttons made first.
    SetActiveControl(nullptr);
    for (const TFieldEdit &e : FEdits)
        if (!e.Edit->ReadOnly()) {
            SetActiveControl(e.Edit);
            break;
        }
    // The width is 16 + 140 + 240 = 396, which puts OK at 202 and Cancel at 298, 6 apart and 8
    // from the right edge.
    const int width = kMargin * 2 + kLabelWidth + kEditWidth;
    FOK->SetBounds(width - kMargin - 2 * 90 - 6, top + kMargin, 90, 25);
    FCancel->SetBounds(width - kMargin - 90, top + kMargin, 90, 25);
    SetClientWidth(width);
    // With two fields top ends at 8 + 2 * 28 = 64, the buttons sit at 72 and the height is 105,
    // leaving 8 below them.
    SetClientHeight(top + kMargin * 2 + 25);
}

TEdit *TfrmGridEditDlg::EditOf(const QString &FieldName) const
{
    for (const TFieldEdit &e : FEdits)
        if (e.FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return e.Edit;
    return nullptr;
}

void TfrmGridEditDlg::ApplyEdits()
{
    TDataSet *ds = FView ? FView->DataSet() : nullptr;
    if (!ds)
        return;
    for (const TFieldEdit &e : FEdits) {
        TField *field = ds->FindField(e.FieldName);
        // A text equal to the field's current one is not written, so a field the user left alone
        // is not assigned.
        if (!field || field->ReadOnly() || field->AsString() == e.Edit->Text())
            continue;
        // An emptied edit stores null, which also suits number and date fields, where an empty
        // string is no value.
        if (e.Edit->Text().isEmpty())
            field->Clear();
        else
            field->SetAsString(e.Edit->Text());
    }
}

int ShowGridEditDialog(TcxCustomGridView *View, const QString &Caption, const QString &OkCaption,
                       const QString &CancelCaption)
{
    auto *dlg = new TfrmGridEditDlg(nullptr);
    // The dialog has no owner, so this guard is what frees it, on each return and when an
    // exception passes through.
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    dlg->SetAGrid(View);
    dlg->btnOK()->SetCaption(OkCaption);
    dlg->btnCancel()->SetCaption(CancelCaption);
    dlg->SetCaption(Caption);
    // Any result but mrOk counts as cancelled, and the fields have not been touched at that point.
    if (ExecuteDialogForm(dlg) != mrOk)
        return 2;
    // The edits are written one by one, so those before the failing text are already in the row
    // when 2 is returned; the caller has to cancel the row to drop them.
    try {
        dlg->ApplyEdits();
    } catch (const std::exception &e) {
        PMessageDlg(GetLangRes(QStringLiteral("SError")).replace(QLatin1String("%s"), ExceptionText(e)), mtError,
                    {mbOK}, 0, {});
        return 2;
    }
    return 1;
}

// Being virtual, this is where a descendant puts its own dialog, keeping to the results 1 and 2.
// Any kind other than datAppend takes the edit caption.
int TActionsDlgMng::ShowGridDialog(TcxCustomGridView *View, TDialogActionType Kind)
{
    return ShowGridEditDialog(View, GetLangRes(Kind == datAppend ? QStringLiteral("SAppend") : QStringLiteral("SEdit")),
                              GetLangRes(QStringLiteral("SOK")), GetLangRes(QStringLiteral("SCancel")));
}

} // namespace vel
