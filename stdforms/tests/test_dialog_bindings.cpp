// Scripts reach the login, new-password and report dialogs through their bindings.
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/BindingUnit.h"
#include "stdforms/DialogBindings.h"
#include "stdforms/UfrmReportDlg.h"
#include "stdforms/UserPasswordHash.h"
#include "stdforms/frmDBLoginDlg.h"
#include "StdFormsFixture.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Runs Pascal scripts against the registered dialog bindings, while answers queued in
// TDialogService play the person at each dialog. A test either runs a whole script with RunText
// and reads its variables with Var, or loads functions with SetText and enters them through Call,
// handing native objects over as Variants made by thunk::ToVariant. Answers have to be queued
// before the script call that opens the dialog, in the order in which the dialogs appear.
// FirstError is checked along the way, because values read after a failed script prove nothing.
class DialogScripts : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        // Points the machine configuration into this test's temporary directory, so settings on
        // the computer running the test cannot change the result.
        qputenv("VELMORA_MACHINE_CONFIG", Settings.filePath(QStringLiteral("etc")).toUtf8());
        RegisterDialogBindings();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the Pascal fixture ends while the dialog names are still
        // registered.
        PascalTest::TearDown();
        UnregisterDialogBindings();
        // The service is one instance shared by the tests, so an answer left over from a failed
        // test would otherwise be given to the next test's dialog.
        TDialogService::Instance().ClearAnswers();
        qunsetenv("VELMORA_MACHINE_CONFIG");
    }
    QTemporaryDir Settings;
};

TEST_F(DialogScripts, LoginDlgFillsItsVarParameters)
{
    // The lambda runs when the login form is shown, and mrOk is then taken as the button pressed.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *d = dynamic_cast<TfrmLoginDlg *>(Form);
        d->UserNameEDlg->SetText(QStringLiteral("anna"));
        d->PasswordEDlg->SetText(QStringLiteral("pw"));
    });
    // U and P start out empty, so the values checked below can only have come back through the var
    // parameters.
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
    // The row holds the hash of the password, while the dialogs below are given the plain text.
    t.Execute({stdformstest::CreateUsersTable,
               "INSERT INTO USERS VALUES ('anna', '" + HashUserPassword(QStringLiteral("s3cret")) + "')"});
    TpFIBDataSet *users = stdformstest::OpenUsers(t);
    // Frees the dataset even when an ASSERT leaves the test early. Declared after t, the guard
    // runs before the database is destroyed.
    auto free = qScopeGuard([users] { users->Free(); });
    // LoginDBDlg takes the login column before the password column; NewPasswordDBDlg takes the
    // user name, then the password column, then the login column. Both orders consist of plain
    // strings, so a swap would show only at run time.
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
    // One call of Change shows two dialogs: first the login form, where only the current password
    // is typed, then the new-password form. The two answers are queued in that order.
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
    // Reads the column by SQL instead of through the dataset, so the new hash must have reached
    // the table.
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("fresh"),
                                  dbtest::ReadOne(t.Database, QStringLiteral("SELECT PWD FROM USERS WHERE LOGIN = 'anna'"))));
}

TEST_F(DialogScripts, TheDialogVariablesHoldWhatScriptsStoreAndTheConstantIsFolder)
{
    // D keeps a reference to the dialog before the form variable is set to nil, which leaves the
    // test a way to reach the object afterwards.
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
    // The script created the dialog without an owner, so the test frees it through the reference
    // kept in D.
    auto *dlg = thunk::FromVariant<TfrmReportDlg *>(Var(QStringLiteral("D")));
    ASSERT_NE(dlg, nullptr);
    dlg->Free();
}

TEST_F(DialogScripts, TreeHandlersWorkOnTheNodeTheScriptGivesThem)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/reports");
    for (const char *f : {"Zeta/x.fr3", "b.fr3", "C.fr3"}) {
        // Creates the parent folder of each file: for "Zeta/x.fr3" that is reports/Zeta, for the
        // other two the root itself.
        QDir().mkpath(QFileInfo(root + "/" + f).path());
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(root + "/empty");
    auto *dlg = new TfrmReportDlg(nullptr);
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    // The extension is set before the folder, because setting the folder already reads the files
    // into the tree.
    dlg->Ext = QStringLiteral("fr3");
    dlg->SetReportFolder(root);
    TcxTreeList *tree = dlg->TLDirTree;
    // Looks the node up afresh on each call and gives the first one whose column 0 matches, or
    // null. The cast on the last return keeps both return types equal, as a lambda with a deduced
    // type requires.
    auto find = [tree](const char *Name) {
        for (TcxTreeListNode *n : tree->AllNodes())
            if (n->Texts(0) == QLatin1String(Name))
                return n;
        return static_cast<TcxTreeListNode *>(nullptr);
    };
    auto node = [](TcxTreeListNode *N) {
        Variant v;
        thunk::ToVariant(N, v);
        return v;
    };
    Variant d;
    thunk::ToVariant(dlg, d);
    // Cmp starts C at 99 and Expand starts Allow at False, so a handler that never wrote its var
    // parameter would fail the "less than" and "true" checks below.
    SetText(QStringLiteral(
        "function Describe(N: TcxTreeListNode): string;\n"
        "begin Result := N.Texts[0] + ' ' + N.Parent.Texts[0]; end;\n"
        "function LevelOf(N: TcxTreeListNode): Integer;\n"
        "begin Result := N.Level; end;\n"
        "function Cmp(D: TfrmReportDlg; A, B: TcxTreeListNode): Integer;\n"
        "var C: Integer;\n"
        "begin C := 99; D.TLDirTreeCompare(nil, A, B, C); Result := C; end;\n"
        "function Expand(D: TfrmReportDlg; N: TcxTreeListNode): Boolean;\n"
        "var Allow: Boolean;\n"
        "begin Allow := False; D.TLDirTreeExpanding(nil, N, Allow); Result := Allow; end;\n"
        "begin end."));
    // the focused node is the top one (Zeta); each handler must read the node it is handed
    ASSERT_EQ(tree->FocusedNode(), find("Zeta"));
    EXPECT_EQ(Call(QStringLiteral("Describe"), {node(find("x.fr3"))}).AsString(), QStringLiteral("x.fr3 Zeta"));
    EXPECT_EQ(Call(QStringLiteral("LevelOf"), {node(find("x.fr3"))}).AsInteger(), 1);
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The folder comes before the file although 'e' (101) follows 'C' (67) by character code, so
    // the names alone do not decide.
    EXPECT_LT(Call(QStringLiteral("Cmp"), {d, node(find("empty")), node(find("C.fr3"))}).AsInteger(), 0);
    // Between two files upper case goes first: 'C' is 67 and 'b' is 98. A comparison ignoring case
    // would turn this result round.
    EXPECT_LT(Call(QStringLiteral("Cmp"), {d, node(find("C.fr3")), node(find("b.fr3"))}).AsInteger(), 0);
    EXPECT_GT(Call(QStringLiteral("Cmp"), {d, node(find("b.fr3")), node(find("C.fr3"))}).AsInteger(), 0);
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // a report put into the empty folder after the tree was read shows once that folder expands
    QFile late(root + "/empty/late.fr3");
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.close();
    EXPECT_TRUE(Call(QStringLiteral("Expand"), {d, node(find("empty"))}).AsBoolean());
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    ASSERT_EQ(find("empty")->Count(), 1);
    EXPECT_EQ(find("empty")->Items(0)->Texts(0), QStringLiteral("late.fr3"));
    // the tree fillers: a script fills a tree of its own with the same folder
    auto *other = new TcxTreeList(nullptr);
    auto freeOther = qScopeGuard([other] { other->Free(); });
    // The script below passes 0, 1 and 3 as column numbers, and the checks find name, kind and
    // full path there, so the tree needs four columns.
    other->SetColumnCount(4);
    Variant t;
    thunk::ToVariant(other, t);
    SetText(QStringLiteral("procedure Fill(T, Folder);\n"
                           "begin cxFillTreeViewByFiles(T, Folder, 'fr3', 0, 1, -1, 3); end;\n"
                           "begin end."));
    Call(QStringLiteral("Fill"), {t, Variant(root + QStringLiteral("/Zeta"))});
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    ASSERT_EQ(other->TopCount(), 1);
    EXPECT_EQ(other->TopNodes(0)->Texts(0), QStringLiteral("x.fr3"));
    EXPECT_EQ(other->TopNodes(0)->Texts(1), QStringLiteral("File"));
    EXPECT_EQ(other->TopNodes(0)->Texts(3), root + QStringLiteral("/Zeta/x.fr3"));
}

TEST_F(DialogScripts, NoNameResolvesAfterTheUnitsAreWithdrawn)
{
    // Shows that the name resolves while the units are registered, so the failures below come from
    // the withdrawal.
    RunText(QStringLiteral("var X: Variant; begin X := stFolder; end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    UnregisterDialogBindings();
    // The names cover functions, a constant, a form variable and a class, since each kind is
    // registered in its own way.
    for (const char *name : {"LoginDlg", "NewPasswordDBDlg", "ShowDlgReportDir", "cxFillTreeViewByFiles", "stFolder", "frmLoginDlg", "TfrmReportDlg"}) {
        // Without this the error of the previous name would still be there and the check would
        // pass for any name.
        Errors.clear();
        ContinueOnError = false;
        RunText(QStringLiteral("var X: Variant; begin X := %1; end.").arg(QLatin1String(name)));
        EXPECT_FALSE(FirstError().isEmpty()) << name;
    }
    RegisterDialogBindings(); // TearDown withdraws again
}

} // namespace
} // namespace vel::test
