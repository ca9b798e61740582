// TfrmLoginDlg and TfrmNewPasswordDlg, and logging a user in or changing a password against a
// users table.
#include "stdforms/frmDBLoginDlg.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/PlaceControl.h"
#include "platform/db/DataSet.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/DroppedError.h"
#include "platform/settings/SettingsRegistry.h"
#include "platform/vcl/Boundary.h"
#include "stdforms/UserPasswordHash.h"
#include <QScopeGuard>

namespace vel {

// Asks for a user name and password, or for a new password typed twice, and checks or changes them
// in a users table. The dialogs only collect text; the routines at the end create them, run them
// through Run, copy the answers out and free them. LoginDBDlg and NewPasswordDBDlg then locate the
// user's row and compare or store a hash. The last login name travels between dialogs through the
// machine settings, read at creation and written at destruction.
VEL_PUBLISHED(TfrmLoginDlg) {}
VEL_PUBLISHED(TfrmNewPasswordDlg) {}

namespace {

// FormCreate and FormDestroy must use the same key and value, or the remembered name is lost.
constexpr auto kKey = "SOFTWARE\\Vilmora";
constexpr auto kValue = "LASTUSERNAME";

QString AppTitle()
{
    return TApplicationRef::Exists() ? Application->Title() : QString();
}

QString BadLoginText(int Lang)
{
    return FormLanguageText(Lang, "Неверное имя пользователя или пароль!", "Невірне і`мя користувача або пароль!",
                            "Username or password is not correct!");
}

// Data set open and holding both fields.
bool UsableTable(TDataSet *DataSet, const QString &Field1, const QString &Field2)
{
    // The order matters: fields are looked up only once the data set is known to exist and be
    // open.
    return DataSet && DataSet->Active() && DataSet->FindField(Field1) && DataSet->FindField(Field2);
}

// The dialog's answer: shown to a person, or answered by a script. A scripted OK that the
// dialog's own close check refuses counts as cancelled (no person can correct it).
bool Run(TfrmLoginDlg *Dlg)
{
    if (ExecuteDialogForm(Dlg) != mrOk)
        return false;
    // The close checks return at once unless the modal result is mrOk, so it is set again before
    // asking them. A scripted OK with an empty password thus ends as false.
    Dlg->SetModalResult(mrOk);
    bool can = true;
    if (auto *np = dynamic_cast<TfrmNewPasswordDlg *>(Dlg))
        np->FormCloseQuery(Dlg, can);
    else
        Dlg->FormCloseQuery(Dlg, can);
    return can;
}

// The user's row, located by the exact name (whole value, case-sensitive).
bool LocateUser(TDataSet *DataSet, const QString &UserField, const QString &UserName)
{
    // Locate may follow the database's own collation, so the value found is compared again: a row
    // "Anna" does not answer to "anna". On success the data set stands on the user's row, which
    // RowPasswordMatches and the later edit rely on.
    return !UserName.isEmpty() && DataSet->Locate(UserField, Variant(UserName), {}) &&
           DataSet->FieldByName(UserField)->AsString() == UserName;
}

bool RowPasswordMatches(TDataSet *DataSet, const QString &PasswordField, const QString &Password)
{
    return CheckUserPassword(Password, DataSet->FieldByName(PasswordField)->AsString());
}

} // namespace

QString LastUserNameKey()
{
    return QString::fromLatin1(kKey);
}

// ------------------------------------------------------------------ TfrmLoginDlg

TfrmLoginDlg::TfrmLoginDlg(TComponent *AOwner) : TfrmLoginDlg(AOwner, false)
{
    FormCreate(this);
}

// Builds the controls both dialogs share. The remembered name is not read here but in the public
// constructor, so the new password dialog never loads it.
TfrmLoginDlg::TfrmLoginDlg(TComponent *AOwner, bool NewPassword) : TForm(AOwner), FNewPassword(NewPassword)
{
    SetName(NewPassword ? QStringLiteral("frmNewPasswordDlg") : QStringLiteral("frmLoginDlg"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    cxImage1 = PlaceControl<TcxImage>(this, "cxImage1", 8, 8, 64, 64);
    cxImage1->Picture()->SetImage(SvgImage(QStringLiteral(":/stdforms/pictures/login.svg"), 64));
    AppTitleLabel = PlaceControl<TcxLabel>(this, "AppTitleLabel", 84, 8, 260, 17);
    HintLabel = PlaceControl<TcxLabel>(this, "HintLabel", 84, 30, 260, 17);
    UserNameL = PlaceControl<TcxLabel>(this, "UserNameL", 84, 58, 110, 17);
    UserNameEDlg = PlaceControl<TcxComboBox>(this, "UserNameEDlg", 200, 56, 150, 21);
    PasswordL = PlaceControl<TcxLabel>(this, "PasswordL", 84, 86, 110, 17);
    PasswordEDlg = PlaceControl<TcxTextEdit>(this, "PasswordEDlg", 200, 84, 150, 21);
    PasswordEDlg->SetPasswordChar(QLatin1Char('*'));
    // The new password dialog has one more row, and rows are 28 apart (56, 84, 112), so its
    // buttons move from 120 to 148 and the client height from 155 to 183.
    const int buttonsTop = NewPassword ? 148 : 120;
    BtnOK = PlaceControl<TButton>(this, "BtnOK", 184, buttonsTop, 80, 25);
    BtnOK->SetModalResult(mrOk);
    BtnOK->SetDefault(true);
    BtnCancel = PlaceControl<TButton>(this, "BtnCancel", 270, buttonsTop, 80, 25);
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    SetClientWidth(360);
    SetClientHeight(buttonsTop + 35);
    AppTitleLabel->SetCaption(AppTitle());
}

// The name is saved while its edit box still exists, whether the dialog was accepted or cancelled.
// The new password dialog does not touch the remembered name. The password box is emptied in both
// cases.
TfrmLoginDlg::~TfrmLoginDlg()
{
    if (!FNewPassword)
        FormDestroy(this);
    PasswordEDlg->SetText(QString());
}

void TfrmLoginDlg::SetLang(int Lang)
{
    FLang = Lang;
    SetCaption(FormLanguageText(Lang, "Вход в систему", "Вхід в систему", "Login"));
    HintLabel->SetCaption(FormLanguageText(Lang, "Введите Ваше имя пользователя и пароль",
                                           "Введить Ваше ім`я користувача та пароль", "Input username and password"));
    UserNameL->SetCaption(FormLanguageText(Lang, "Имя пользователя", "Ім`я користувача", "Username"));
    PasswordL->SetCaption(FormLanguageText(Lang, "Пароль", "Пароль", "Password"));
    BtnOK->SetCaption(FormLanguageText(Lang, "Вход", "Вхід", "Enter"));
    BtnCancel->SetCaption(FormLanguageText(Lang, "Отмена", "Скасувати", "Cancel"));
    AppTitleLabel->SetCaption(AppTitle());
}

void TfrmLoginDlg::FormCreate(TObject *)
{
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // The second argument lets the key be created when it is missing.
        if (reg.OpenKey(LastUserNameKey(), true))
            UserNameEDlg->SetText(reg.ReadString(QString::fromLatin1(kValue)));
    } catch (...) {
        DropError("the machine settings may be unreadable for this user: no name is offered then");
    }
}

void TfrmLoginDlg::FormDestroy(TObject *)
{
    if (FDestroyed)
        return;
    // Set before writing, so a second call does nothing even if the first attempt failed.
    FDestroyed = true;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(LastUserNameKey(), true))
            reg.WriteString(QString::fromLatin1(kValue), UserNameEDlg->Text());
    } catch (...) {
        DropError("no right to write the machine settings: the name is simply not remembered");
    }
}

void TfrmLoginDlg::FormShow(TObject *)
{
    // With a remembered name the user can type the password straight away.
    SetActiveControl(UserNameEDlg->Text().isEmpty() ? static_cast<TWinControl *>(UserNameEDlg) : PasswordEDlg);
}

void TfrmLoginDlg::FormCloseQuery(TObject *, bool &CanClose)
{
    // Cancelling must work with empty boxes, so only an OK is checked.
    if (ModalResult() != mrOk)
        return;
    if (UserNameEDlg->Text().isEmpty()) {
        CanClose = false;
        SetActiveControl(UserNameEDlg);
    }
    // Both checks run, and the last one that fails takes the focus: with both boxes empty the
    // cursor lands in the password.
    if (PasswordEDlg->Text().isEmpty()) {
        CanClose = false;
        SetActiveControl(PasswordEDlg);
    }
}

bool TfrmLoginDlg::CloseQuery()
{
    bool can = TForm::CloseQuery();
    // The fields are checked only if the form itself agrees to close.
    if (can)
        FormCloseQuery(this, can);
    return can;
}

void TfrmLoginDlg::DoShow()
{
    TForm::DoShow();
    FormShow(this);
}

// ------------------------------------------------------------------ TfrmNewPasswordDlg

TfrmNewPasswordDlg::TfrmNewPasswordDlg(TComponent *AOwner) : TfrmLoginDlg(AOwner, true)
{
    // The name is fixed: the password is changed for the user the caller passed in.
    UserNameEDlg->SetEnabled(false);
    PasswordLnew = PlaceControl<TcxLabel>(this, "PasswordLnew", 84, 114, 110, 17);
    PasswordENewDlg = PlaceControl<TcxTextEdit>(this, "PasswordENewDlg", 200, 112, 150, 21);
    PasswordENewDlg->SetPasswordChar(QLatin1Char('*'));
}

void TfrmNewPasswordDlg::SetLang(int Lang)
{
    // The base texts come first, because the lines below replace some of them; the button captions
    // stay as the login dialog set them.
    TfrmLoginDlg::SetLang(Lang);
    SetCaption(FormLanguageText(Lang, "Смена пароля", "Зміна пороля", "New password"));
    HintLabel->SetCaption(FormLanguageText(Lang, "Введите новый пароль", "Введить новий пароль", "Input new password"));
    PasswordL->SetCaption(FormLanguageText(Lang, "Новый пароль", "Новий пароль", "New password"));
    PasswordLnew->SetCaption(FormLanguageText(Lang, "Повторить", "Повторити", "Validate"));
}

void TfrmNewPasswordDlg::FormShow(TObject *)
{
    SetActiveControl(PasswordEDlg);
}

void TfrmNewPasswordDlg::FormCloseQuery(TObject *, bool &CanClose)
{
    if (ModalResult() != mrOk)
        return;
    // Refusing does not stop the checks, so the last failing field keeps the focus.
    auto refuse = [&](TWinControl *Focus) {
        CanClose = false;
        SetActiveControl(Focus);
    };
    if (UserNameEDlg->Text().isEmpty())
        refuse(UserNameEDlg);
    if (PasswordEDlg->Text().isEmpty())
        refuse(PasswordEDlg);
    if (PasswordENewDlg->Text().isEmpty())
        refuse(PasswordENewDlg);
    // Compared exactly, including case. "Abc1" repeated as "abc1" sends the cursor back to the
    // second box.
    if (PasswordENewDlg->Text() != PasswordEDlg->Text())
        refuse(PasswordENewDlg);
}

bool TfrmNewPasswordDlg::CloseQuery()
{
    // Goes straight to TForm, leaving out the login dialog's version, so that this class's
    // stricter check decides.
    bool can = TForm::CloseQuery();
    if (can)
        FormCloseQuery(this, can);
    return can;
}

void TfrmNewPasswordDlg::DoShow()
{
    TForm::DoShow();
    FormShow(this);
}

// ------------------------------------------------------------------ routines

bool LoginDlgExt(int Lang, QString &UserName, QString &Password, TDataSet *DataSet, const QString &UserField)
{
    auto *dlg = new TfrmLoginDlg(Application);
    // Application owns the dialog, but it is freed on every way out, so the texts have to be
    // copied before returning.
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    dlg->SetLang(Lang);
    // The name list is a convenience: with no data set, a closed one or an unknown field, the box
    // is simply typed into. Filling it leaves the data set at its end, so callers must locate
    // their row afterwards.
    if (DataSet && DataSet->Active()) {
        if (TField *field = DataSet->FindField(UserField)) {
            for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
                try {
                    dlg->UserNameEDlg->Items()->Add(field->AsString());
                } catch (const std::exception &) {
                    DropError("a user name that cannot be read as text is left out of the list");
                }
            }
        }
    }
    if (!Run(dlg))
        return false;
    // The caller's strings change only on OK. The password is handed over as clear text, and
    // LoginDBDlg wipes its copy.
    UserName = dlg->UserNameEDlg->Text();
    Password = dlg->PasswordEDlg->Text();
    return true;
}

bool LoginDlg(int Lang, QString &UserName, QString &Password)
{
    return LoginDlgExt(Lang, UserName, Password, nullptr, {});
}

bool LoginDBDlg(int Lang, TDataSet *DataSet, const QString &UserField, const QString &PasswordField)
{
    if (!UsableTable(DataSet, UserField, PasswordField))
        return false;
    // Three tries, each with a new dialog. Cancelling ends the login at once instead of using up a
    // try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString user, password;
        // Declared inside the loop, so the typed password is wiped at the end of each try, on
        // success as well.
        auto wipe = qScopeGuard([&] { WipeText(password); });
        if (!LoginDlgExt(Lang, user, password, DataSet, UserField))
            return false;
        // An unknown name and a wrong password lead to the same message, so it does not reveal
        // which names exist. After a success the data set is left on the user's row.
        if (LocateUser(DataSet, UserField, user) && RowPasswordMatches(DataSet, PasswordField, password))
            return true;
        MessageDlg(BadLoginText(Lang), mtError, {mbOK});
    }
    return false;
}

bool NewPasswordDlg(int Lang, QString &UserName, QString &Password)
{
    auto *dlg = new TfrmNewPasswordDlg(Application);
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    dlg->SetLang(Lang);
    dlg->UserNameEDlg->SetText(UserName);
    if (!Run(dlg))
        return false;
    UserName = dlg->UserNameEDlg->Text();
    Password = dlg->PasswordEDlg->Text();
    return true;
}

namespace {

// The user's current password, asked with the name fixed and checked against the row.
bool ConfirmCurrentPassword(int Lang, TDataSet *DataSet, const QString &UserName, const QString &PasswordField)
{
    // No data set goes to this dialog, so the cursor stays on the row the caller located and the
    // hash compared below is that user's.
    auto *dlg = new TfrmLoginDlg(Application);
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    dlg->SetLang(Lang);
    dlg->UserNameEDlg->SetText(UserName);
    dlg->UserNameEDlg->SetEnabled(false);
    if (!Run(dlg))
        return false;
    QString password = dlg->PasswordEDlg->Text();
    auto wipe = qScopeGuard([&] { WipeText(password); });
    if (RowPasswordMatches(DataSet, PasswordField, password))
        return true;
    MessageDlg(BadLoginText(Lang), mtError, {mbOK});
    return false;
}

} // namespace

bool NewPasswordDBDlg(int Lang, TDataSet *DataSet, const QString &UserName, const QString &PasswordField,
                      const QString &UserField)
{
    // The row is located once, here. Neither dialog below moves the data set, so the password
    // confirmed and the password replaced belong to the same user.
    if (!UsableTable(DataSet, UserField, PasswordField) || !LocateUser(DataSet, UserField, UserName))
        return false;
    if (!ConfirmCurrentPassword(Lang, DataSet, UserName, PasswordField))
        return false;
    QString user = UserName, password;
    auto wipe = qScopeGuard([&] { WipeText(password); });
    if (!NewPasswordDlg(Lang, user, password))
        return false;
    try {
        // Hashing comes before Edit, so a failure there leaves the row out of edit state. Only the
        // hash reaches the table.
        const QString hash = HashUserPassword(password);
        DataSet->Edit();
        DataSet->FieldByName(PasswordField)->SetAsString(hash);
        DataSet->Post();
    } catch (const std::exception &e) {
        MessageDlg(ExceptionText(e), mtError, {mbOK});
        return false;
    }
    return true;
}

} // namespace vel
