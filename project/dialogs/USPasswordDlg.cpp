// TSPasswordDlg: a password prompt form no operation opens.
#include "project/dialogs/USPasswordDlg.h"

namespace vel {

VEL_PUBLISHED(TSPasswordDlg) {}

TSPasswordDlg::TSPasswordDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("PasswordDlg"));
    SetCaption(QStringLiteral("Password Dialog"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(233);
    SetClientHeight(93);
    AddLabel(this, QStringLiteral("Enter password:"), 8, 9);
    // The edit is 217 wide with 8 on each side, which fills the client width of 233.
    Password = AddEdit(this, QStringLiteral("Password"), 8, 27, 217);
    Password->SetPasswordChar(QLatin1Char('*'));
    // As default and cancel buttons these two also answer Enter and Escape, with the results mrOk
    // and mrCancel.
    OKBtn = AddButton(this, QStringLiteral("OKBtn"), QStringLiteral("OK"), 62, 59, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = AddButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 150, 59, mrCancel);
    CancelBtn->SetCancel(true);
}

} // namespace vel
