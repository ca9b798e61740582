#pragma once
// The login and new-password dialogs, and the routines that log a user in against a users
// table (one row per user: a name field and a password-hash field) or change a password.
#include "platform/cx/CxEditors.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace vel {

class TDataSet;

// The language of the texts: 0 Russian, 1 Ukrainian, any other English.
class TfrmLoginDlg : public TForm {
    VEL_CLASS(TfrmLoginDlg, TForm)
public:
    explicit TfrmLoginDlg(TComponent *AOwner);
    ~TfrmLoginDlg() override;

    void SetLang(int Lang);
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormDestroy(TObject *Sender);

    bool CloseQuery() override;

    TcxLabel *AppTitleLabel, *HintLabel, *UserNameL, *PasswordL;
    TcxComboBox *UserNameEDlg;
    TcxTextEdit *PasswordEDlg;
    TButton *BtnOK, *BtnCancel;
    TcxImage *cxImage1;

protected:
    TfrmLoginDlg(TComponent *AOwner, bool NewPassword);
    void DoShow() override;
    int FLang = 2;

private:
    bool FNewPassword;
    bool FDestroyed = false;
};

// The same controls with the user name shown (not edited) and the new password asked twice:
// PasswordEDlg holds the new password, PasswordENewDlg its repetition.
class TfrmNewPasswordDlg : public TfrmLoginDlg {
    VEL_CLASS(TfrmNewPasswordDlg, TfrmLoginDlg)
public:
    explicit TfrmNewPasswordDlg(TComponent *AOwner);

    void SetLang(int Lang);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    bool CloseQuery() override;

    TcxLabel *PasswordLnew;
    TcxTextEdit *PasswordENewDlg;

protected:
    void DoShow() override;
};

bool LoginDlg(int Lang, QString &UserName, QString &Password);
bool LoginDlgExt(int Lang, QString &UserName, QString &Password, TDataSet *DataSet, const QString &UserField);
bool LoginDBDlg(int Lang, TDataSet *DataSet, const QString &UserField, const QString &PasswordField);
bool NewPasswordDlg(int Lang, QString &UserName, QString &Password);
// Asks the user's current password first (checked against the table), then the new one.
bool NewPasswordDBDlg(int Lang, TDataSet *DataSet, const QString &UserName, const QString &PasswordField,
                      const QString &UserField);

// The machine setting that keeps the name typed last.
QString LastUserNameKey();

} // namespace vel
