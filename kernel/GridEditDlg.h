#pragma once
// The dialogs the data-set actions show: the message box routine, the grid edit
// dialog (the focused row of a grid view as one editor per visible column) and the
// dialog manager a form may name in place of the built-in dialog.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace vel {

class TcxCustomGridView;
class TcxCustomGridTableItem;

VEL_ENUM(TDialogActionType, datEdit, datAppend)

// A modal message box: the button pressed (mrYes, mrOk ...). An empty caption takes the
// box type's own.
TModalResult PMessageDlg(const QString &Text, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons, int HelpCtx,
                         const QString &Caption);

// The row the grid view focuses, one labelled edit per visible column with a field. OK
// writes the edits into the data set's fields (the row is in edit or insert state).
class TfrmGridEditDlg : public TForm {
    VEL_CLASS(TfrmGridEditDlg, TForm)
public:
    explicit TfrmGridEditDlg(TComponent *AOwner);

    void SetAGrid(TcxCustomGridView *View);
    TcxCustomGridView *AGrid() const { return FView; }
    TButton *btnOK() const { return FOK; }
    TButton *btnCancel() const { return FCancel; }
    // The edit of a column's field, nullptr when the dialog has none for it.
    TEdit *EditOf(const QString &FieldName) const;
    int EditCount() const { return int(FEdits.size()); }

    // The edits' texts go into the fields (a text that is no value of its field raises).
    void ApplyEdits();

private:
    struct TFieldEdit {
        QString FieldName;
        TEdit *Edit;
    };
    TcxCustomGridView *FView = nullptr;
    TButton *FOK, *FCancel;
    std::vector<TFieldEdit> FEdits;
};

// The built-in grid edit dialog over View's focused row: 1 when OK wrote the edits into
// the row, 2 when cancelled (or when a text was no value of its field: the error is shown).
int ShowGridEditDialog(TcxCustomGridView *View, const QString &Caption, const QString &OkCaption,
                       const QString &CancelCaption);

// A form's dialog manager: how its actions' grid dialogs are shown. This one shows the
// built-in dialog with the actions' texts for the kind.
class TActionsDlgMng : public TComponent {
    VEL_CLASS(TActionsDlgMng, TComponent)
public:
    explicit TActionsDlgMng(TComponent *AOwner) : TComponent(AOwner) {}
    // 1 confirmed, 2 cancelled.
    virtual int ShowGridDialog(TcxCustomGridView *View, TDialogActionType Kind);
};

} // namespace vel
