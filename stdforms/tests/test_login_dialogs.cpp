// The login and new-password dialogs against a users table in an embedded database,
// answered by scripted steps in place of a person.
#include "platform/forms/Dialogs.h"
#include "platform/settings/SettingsRegistry.h"
#include "stdforms/UserPasswordHash.h"
#include "stdforms/frmDBLoginDlg.h"
#include "StdFormsFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Fills the next login (or current-password) dialog and presses OK, or Cancel.
void AnswerLogin(const QString &User, const QString &Password, TModalResult Result = mrOk)
{
    // The step is stored now and runs later, when the dialog comes up and this function has
    // returned. It therefore captures User and Password by value; references to the callers'
    // temporaries would be dead by then.
    TDialogService::Instance().QueueFormAnswer(Result, [=](QObject *Form) {
        auto *dlg = dynamic_cast<TfrmLoginDlg *>(Form);
        ASSERT_NE(dlg, nullptr);
        // Where the name edit is disabled, the name already in it stands and User is ignored, so
        // the password-change tests pass {}.
        if (dlg->UserNameEDlg->Enabled())
            dlg->UserNameEDlg->SetText(User);
        dlg->PasswordEDlg->SetText(Password);
    });
}

void AnswerNewPassword(const QString &Password, const QString &Repeated)
{
    TDialogService::Instance().QueueFormAnswer(mrOk, [=](QObject *Form) {
        auto *dlg = dynamic_cast<TfrmNewPasswordDlg *>(Form);
        ASSERT_NE(dlg, nullptr);
        dlg->PasswordEDlg->SetText(Password);
        dlg->PasswordENewDlg->SetText(Repeated);
    });
}

// The error box after a refused try takes an answer of its own.
void AnswerBox()
{
    TDialogService::Instance().QueueAnswer(mrOk);
}

int ErrorBoxes()
{
    int n = 0;
    for (const TDialogRecord &r : TDialogService::Instance().Asked())
        if (r.Request.Kind == TDialogRequest::dkMessage && r.Request.DlgType == mtError)
            ++n;
    return n;
}

// Google Test builds a new fixture for each test, so the settings folder, database and dataset are
// not shared. The dialog service is one instance for the program and has to be cleared by hand.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the machine settings in this test's own folder, so a user name remembered by one
        // test is not offered in the next.
        qputenv("VELMORA_MACHINE_CONFIG", Settings.filePath(QStringLiteral("etc")).toUtf8());
        // Three rows, which the test of the offered names counts. The hashes can stand in quoted
        // SQL as they are, because their alphabet has no quote character. The row with an empty
        // PWD is for the test that such an account cannot be entered.
        T.Execute({
            stdformstest::CreateUsersTable,
            "INSERT INTO USERS VALUES ('anna', '" + HashUserPassword(QStringLiteral("s3cret")) + "')",
            "INSERT INTO USERS VALUES ('boris', '" + HashUserPassword(QStringLiteral("пароль")) + "')",
            "INSERT INTO USERS VALUES ('empty', '')",
        });
        Users = stdformstest::OpenUsers(T);
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the dataset goes while its database T
        // still exists.
        Users->Free();
        TDialogService::Instance().ClearAnswers();
        qunsetenv("VELMORA_MACHINE_CONFIG");
    }
    bool Login() { return LoginDBDlg(2, Users, QStringLiteral("LOGIN"), QStringLiteral("PWD")); }
    QString StoredHash(const char *User)
    {
        return dbtest::ReadOne(T.Database, QStringLiteral("SELECT PWD FROM USERS WHERE LOGIN = '%1'").arg(QLatin1String(User)));
    }

    QTemporaryDir Settings;
    dbtest::TTestDatabase T;
    TpFIBDataSet *Users = nullptr;
};

TEST(UserPasswordHash, HashesAreSaltedYescryptAndCheckOnlyTheirPassword)
{
    // The same password hashed twice gives two texts, because each hash gets its own salt. Both
    // still check, since the salt is read back from the stored text.
    const QString a = HashUserPassword(QStringLiteral("pw")), b = HashUserPassword(QStringLiteral("pw"));
    EXPECT_TRUE(a.startsWith(QLatin1String("$y$")));
    EXPECT_NE(a, b);
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("pw"), a));
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("pw"), b));
    for (const char *wrong : {"", "Pw", "pw ", "p"})
        EXPECT_FALSE(CheckUserPassword(QString::fromLatin1(wrong), a)) << wrong;
    // None of these is a complete hash. A stored "pw" equals the password itself and is still
    // refused, so the column is not compared as plain text.
    for (const char *stored : {"", "pw", "*0", "$y$"})
        EXPECT_FALSE(CheckUserPassword(QStringLiteral("pw"), QString::fromLatin1(stored))) << stored;
}

TEST_F(LoginTest, RightNameAndPasswordLogIn)
{
    AnswerLogin(QStringLiteral("boris"), QStringLiteral("пароль"));
    EXPECT_TRUE(Login());
    EXPECT_EQ(ErrorBoxes(), 0);
    EXPECT_EQ(TDialogService::Instance().Asked().size(), 1);
}

TEST_F(LoginTest, WrongTriesShowOneMessageAndEndAfterTheThird)
{
    // Each refused try uses two answers, the login and its box. Three tries take six of the seven
    // queued here, which leaves the one PendingAnswers counts below.
    AnswerLogin(QStringLiteral("anna"), QStringLiteral("wrong"));
    AnswerBox();
    AnswerLogin(QStringLiteral("Anna"), QStringLiteral("s3cret")); // case differs
    AnswerBox();
    AnswerLogin(QStringLiteral("nobody"), QStringLiteral("s3cret"));
    AnswerBox();
    AnswerLogin(QStringLiteral("anna"), QStringLiteral("s3cret")); // never asked
    EXPECT_FALSE(Login());
    EXPECT_EQ(ErrorBoxes(), 3);
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 1);
    QStringList texts;
    for (const TDialogRecord &r : TDialogService::Instance().Asked())
        if (r.Request.Kind == TDialogRequest::dkMessage)
            texts << r.Request.Text;
    EXPECT_EQ(texts.size(), 3);
    // removeDuplicates returns how many entries it took out: three equal texts lose 2 and one
    // stays.
    EXPECT_EQ(texts.removeDuplicates(), 2) << texts.join(QLatin1Char('|')).toStdString(); // one text for an unknown user and a wrong password
    for (const TDialogRecord &r : TDialogService::Instance().Asked())
        EXPECT_FALSE(r.Request.Text.contains(QLatin1String("wrong")) || r.Request.Text.contains(QLatin1String("s3cret")));
}

TEST_F(LoginTest, CancelEndsAtOnceAndAnEmptyStoredHashNeverMatches)
{
    AnswerLogin(QStringLiteral("empty"), QStringLiteral("x"));
    AnswerBox();
    AnswerLogin({}, {}, mrCancel);
    AnswerLogin(QStringLiteral("anna"), QStringLiteral("s3cret")); // never asked
    EXPECT_FALSE(Login());
    EXPECT_EQ(ErrorBoxes(), 1);
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 1);
    // Drops the unused anna answer; otherwise the next Login would take it and succeed.
    TDialogService::Instance().ClearAnswers();
    // a scripted OK with an empty password is refused by the dialog's own check
    AnswerLogin(QStringLiteral("empty"), QString());
    EXPECT_FALSE(Login());
}

TEST_F(LoginTest, UnusableTablesAnswerFalseWithoutADialog)
{
    EXPECT_FALSE(LoginDBDlg(2, nullptr, QStringLiteral("LOGIN"), QStringLiteral("PWD")));
    EXPECT_FALSE(LoginDBDlg(2, Users, QStringLiteral("LOGIN"), QStringLiteral("NOPE")));
    EXPECT_FALSE(NewPasswordDBDlg(2, Users, QStringLiteral("anna"), QStringLiteral("PWD"), QStringLiteral("NOPE")));
    // Closed last, because the calls above have to fail for their own reason on an open dataset.
    Users->Close();
    EXPECT_FALSE(LoginDBDlg(2, Users, QStringLiteral("LOGIN"), QStringLiteral("PWD")));
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
}

TEST_F(LoginTest, TheLastUserNameIsOfferedNextTime)
{
    AnswerLogin(QStringLiteral("anna"), QStringLiteral("s3cret"));
    ASSERT_TRUE(Login());
    QString offered;
    int listed = -1;
    // Capturing by reference works here, since the step runs inside the LoginDlgExt call below
    // while both locals are alive. If it did not run, listed would stay -1.
    TDialogService::Instance().QueueFormAnswer(mrCancel, [&](QObject *Form) {
        offered = dynamic_cast<TfrmLoginDlg *>(Form)->UserNameEDlg->Text();
        listed = dynamic_cast<TfrmLoginDlg *>(Form)->UserNameEDlg->Items()->Count();
    });
    QString user, password;
    EXPECT_FALSE(LoginDlgExt(2, user, password, Users, QStringLiteral("LOGIN")));
    EXPECT_EQ(offered, QStringLiteral("anna"));
    EXPECT_EQ(listed, 3);
    // Filling the name list walks the dataset, and it is left at the end, not on the row where it
    // stood.
    EXPECT_TRUE(Users->Eof());
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Vilmora")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LASTUSERNAME")), QStringLiteral("anna"));
}

TEST_F(LoginTest, LoginDlgReturnsWhatWasTyped)
{
    // LoginDlg gets no dataset and checks nothing against one: someone is not in USERS, yet the
    // result is true.
    AnswerLogin(QStringLiteral("someone"), QStringLiteral("pw"));
    QString user, password;
    ASSERT_TRUE(LoginDlg(1, user, password));
    EXPECT_EQ(user, QStringLiteral("someone"));
    EXPECT_EQ(password, QStringLiteral("pw"));
}

TEST_F(LoginTest, APasswordChangesOnlyAfterTheCurrentOneAndAMatchingRepetition)
{
    const auto change = [&](const char *User) {
        return NewPasswordDBDlg(2, Users, QString::fromUtf8(User), QStringLiteral("PWD"), QStringLiteral("LOGIN"));
    };
    // A new hash would differ even for the same password, so an equal text later proves that
    // nothing was written.
    const QString before = StoredHash("anna");
    // wrong current password: refused, nothing stored
    AnswerLogin({}, QStringLiteral("guess"));
    AnswerBox();
    EXPECT_FALSE(change("anna"));
    // Unlike the login, a wrong current password ends it after one try: one dialog, one box, no
    // second question.
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 0);
    // repetition differs: the dialog refuses to close, as if cancelled
    AnswerLogin({}, QStringLiteral("s3cret"));
    AnswerNewPassword(QStringLiteral("new1"), QStringLiteral("new2"));
    EXPECT_FALSE(change("anna"));
    // Both answers are used up, so the current password was accepted and it was the new-password
    // dialog that stopped the change.
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 0);
    // unknown user: false at once
    EXPECT_FALSE(change("nobody"));
    EXPECT_EQ(StoredHash("anna"), before);
    AnswerLogin({}, QStringLiteral("s3cret"));
    AnswerNewPassword(QStringLiteral("new1"), QStringLiteral("new1"));
    ASSERT_TRUE(change("anna"));
    const QString after = StoredHash("anna");
    EXPECT_TRUE(after.startsWith(QLatin1String("$y$")));
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("new1"), after));
    AnswerLogin(QStringLiteral("anna"), QStringLiteral("new1"));
    EXPECT_TRUE(Login());
}

TEST_F(LoginTest, CloseChecksFocusTheLastEmptyOrDifferingEdit)
{
    auto *login = new TfrmLoginDlg(nullptr);
    login->UserNameEDlg->SetText(QString());
    login->SetModalResult(mrOk);
    bool can = true;
    login->FormCloseQuery(login, can);
    EXPECT_FALSE(can);
    // Both edits are empty and the later one gets the focus. With the password filled, the empty
    // name edit is the one left, and it gets the focus below.
    EXPECT_EQ(login->ActiveControl(), login->PasswordEDlg);
    login->PasswordEDlg->SetText(QStringLiteral("x"));
    can = true;
    login->FormCloseQuery(login, can);
    EXPECT_FALSE(can);
    EXPECT_EQ(login->ActiveControl(), login->UserNameEDlg);
    login->SetLang(7);
    EXPECT_EQ(login->Caption(), QStringLiteral("Login"));
    login->SetLang(0);
    EXPECT_EQ(login->BtnOK->Caption(), QStringLiteral("Вход"));
    login->Free();

    auto *np = new TfrmNewPasswordDlg(nullptr);
    EXPECT_FALSE(np->UserNameEDlg->Enabled());
    np->SetLang(1);
    EXPECT_EQ(np->Caption(), QStringLiteral("Зміна пороля"));
    np->UserNameEDlg->SetText(QStringLiteral("u"));
    np->PasswordEDlg->SetText(QStringLiteral("a"));
    // The comparison is case-sensitive: a and A differ, and the focus goes to the repetition.
    np->PasswordENewDlg->SetText(QStringLiteral("A"));
    np->SetModalResult(mrOk);
    can = true;
    np->FormCloseQuery(np, can);
    EXPECT_FALSE(can);
    EXPECT_EQ(np->ActiveControl(), np->PasswordENewDlg);
    np->PasswordENewDlg->SetText(QStringLiteral("a"));
    can = true;
    np->FormCloseQuery(np, can);
    EXPECT_TRUE(can);
    np->Free();
}

} // namespace
} // namespace vel
