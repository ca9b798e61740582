// Scripts reach the login, new-password and report dialogs through their bindings.
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/BindingUnit.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBTransaction.h"
#include "platform/db/testing/TestDatabase.h"
#include "stdforms/DialogBindings.h"
#include "stdforms/UfrmReportDlg.h"
#include "stdforms/UserPasswordHash.h"
#include "stdforms/frmDBLoginDlg.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

class DialogScripts : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        qputenv("VELMORA_MACHINE_CONFIG", Settings.filePath(QStringLiteral("etc")).toUtf8());
        RegisterDialogBindings();
    }
    void TearDown() override
    {
        PascalTest::TearDown();
        UnregisterDialogBindings();
        TDialogService::Instance().ClearAnswers();
        qunsetenv("VELMORA_MACHINE_CONFIG");
    }
    QTemporaryDir Settings;
};

TEST_F(DialogScripts, LoginDlgFillsItsVarParameters)
{
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *d = dynamic_cast<TfrmLoginDlg *>(Form);
        d->UserNameEDlg->SetText(QStringLiteral("anna"));
        d->PasswordEDlg->SetText(QStringLiteral("pw"));
    });
    RunText(QStringLiteral("var U, P: string; Ok: Boolean;\n"
                           "begin U := ''; P := ''; Ok := LoginDlg(2, U, P); end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var(QStringLiteral("Ok")).AsBoolean(), true);
    EXPECT_EQ(Var(QStringLiteral("U")).AsString(), QStringLiteral("anna"));
    EXPECT_EQ(Var(QStringLiteral("P")).AsString(), QStringLiteral("pw"));
}

TEST_F(DialogScripts, LoginDBDlgAndNewPasswordDBDlgTakeTheirOwnArgumentOrders)
{
    dbtest::TTestDatabase t;
    t.Execute({"CREATE TABLE USERS (LOGIN VARCHAR(31) NOT NULL PRIMARY KEY, PWD VARCHAR(128))",
               "INSERT INTO USERS VALUES ('anna', '" + HashUserPassword(QStringLiteral("s3cret")) + "')"});
    auto *users = new TpFIBDataSet(nullptr);
    auto free = qScopeGuard([users] { users->Free(); });
    users->SetDatabase(t.Database);
    users->SetTransaction(t.ReadTransaction);
    users->SetUpdateTransaction(t.UpdateTransaction);
    users->SetAutoCommit(true);
    users->SelectSQL()->SetText(QStringLiteral("SELECT LOGIN, PWD FROM USERS"));
    users->UpdateSQL()->SetText(QStringLiteral("UPDATE USERS SET PWD = :PWD WHERE LOGIN = :OLD_LOGIN"));
    users->Open();
    SetText(QStringLiteral(
        "function TryLogin(DS: TDataSet): Boolean;\n"
        "begin Result := LoginDBDlg(2, DS, 'LOGIN', 'PWD'); end;\n"
        "function Change(DS: TDataSet): Boolean;\n"
        "begin Result := NewPasswordDBDlg(2, DS, 'anna', 'PWD', 'LOGIN'); end;\n"
        "begin end."));
    Variant ds;
    thunk::ToVariant(static_cast<TDataSet *>(users), ds);
    auto &dialogs = TDialogService::Instance();
    dialogs.QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *d = dynamic_cast<TfrmLoginDlg *>(Form);
        d->UserNameEDlg->SetText(QStringLiteral("anna"));
        d->PasswordEDlg->SetText(QStringLiteral("s3cret"));
    });
    EXPECT_EQ(Call(QStringLiteral("TryLogin"), {ds}).AsBoolean(), true);
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    dialogs.QueueFormAnswer(mrOk, [](QObject *Form) {
        dynamic_cast<TfrmLoginDlg *>(Form)->PasswordEDlg->SetText(QStringLiteral("s3cret"));
    });
    dialogs.QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *d = dynamic_cast<TfrmNewPasswordDlg *>(Form);
        d->PasswordEDlg->SetText(QStringLiteral("fresh"));
        d->PasswordENewDlg->SetText(QStringLiteral("fresh"));
    });
    EXPECT_EQ(Call(QStringLiteral("Change"), {ds}).AsBoolean(), true);
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("fresh"),
                                  dbtest::ReadOne(t.Database, QStringLiteral("SELECT PWD FROM USERS WHERE LOGIN = 'anna'"))));
}

TEST_F(DialogScripts, TheDialogVariablesHoldWhatScriptsStoreAndTheConstantIsFolder)
{
    RunText(QStringLiteral("var WasNull, Kept, Cleared, F, D: Variant;\n"
                           "begin\n"
                           "  WasNull := frmReportDlg;\n"
                           "  frmReportDlg := TfrmReportDlg.Create(nil);\n"
                           "  Kept := frmReportDlg.GetSelectedFile = '';\n"
                           "  D := frmReportDlg;\n"
                           "  frmReportDlg := nil;\n"
                           "  Cleared := frmReportDlg;\n"
                           "  F := stFolder;\n"
                           "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_TRUE(Var(QStringLiteral("WasNull")).IsNull());
    EXPECT_EQ(Var(QStringLiteral("Kept")).AsBoolean(), true);
    EXPECT_TRUE(Var(QStringLiteral("Cleared")).IsNull());
    EXPECT_EQ(Var(QStringLiteral("F")).AsString(), QStringLiteral("Folder"));
    auto *dlg = thunk::FromVariant<TfrmReportDlg *>(Var(QStringLiteral("D")));
    ASSERT_NE(dlg, nullptr);
    dlg->Free();
}

TEST_F(DialogScripts, NoNameResolvesAfterTheUnitsAreWithdrawn)
{
    RunText(QStringLiteral("var X: Variant; begin X := stFolder; end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    UnregisterDialogBindings();
    for (const char *name : {"LoginDlg", "NewPasswordDBDlg", "ShowDlgReportDir", "stFolder", "frmLoginDlg", "TfrmReportDlg"}) {
        Errors.clear();
        ContinueOnError = false;
        RunText(QStringLiteral("var X: Variant; begin X := %1; end.").arg(QLatin1String(name)));
        EXPECT_FALSE(FirstError().isEmpty()) << name;
    }
    RegisterDialogBindings(); // TearDown withdraws again
}

} // namespace
} // namespace vel::test
