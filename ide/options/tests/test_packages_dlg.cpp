// The package dialog over a real package loader and real run-time packages: add, load and
// unload by the check (a refused unload keeps the package and its check), remove, a failing
// package said and left out, the [Packages] list written when the dialog closes.
#include "ide/options/PackagesDlg.h"
#include "project/app/KRApp.h"
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vel;

namespace {

class PackagesDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
        if (!PackageLoader) {
            Own = std::make_unique<TKRPackageLoader>();
            PackageLoader = Own.get();
        }
        KeptIni = PackageLoader->IniFile;
        PackageLoader->IniFile = Dir.filePath(QStringLiteral("VelmoraIDE.ini"));
    }
    void TearDown() override
    {
        PackageLoader->OnBeforeUnload = nullptr;
        PackageLoader->UnRegisterPackages();
        PackageLoader->IniFile = KeptIni;
        if (Own) {
            PackageLoader = nullptr;
            Own.reset();
        }
    }
    static Qt::CheckState Check(TPackagesDlg &D, int Row) { return D.List()->topLevelItem(Row)->checkState(0); }

    QTemporaryDir Dir;
    std::unique_ptr<TKRPackageLoader> Own;
    QString KeptIni;
};

} // namespace

TEST_F(PackagesDlg, AddLoadUnloadAndRemoveThroughTheLoader)
{
    TPackagesDlg dialog(PackageLoader);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    TDialogService::Instance().QueueFileName(QStringLiteral(VEL_TEST_PACKAGE_A));
    ASSERT_TRUE(dialog.AddPackage());
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0), QStringLiteral("Test package a"));
    EXPECT_EQ(Check(dialog, 0), Qt::Checked);
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));

    // The main window refuses (designed forms kept open): the package and its check stay.
    bool refuse = true;
    PackageLoader->OnBeforeUnload = [&refuse](quintptr, bool &May) { May = !refuse; };
    dialog.List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // as a click does
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));
    EXPECT_EQ(Check(dialog, 0), Qt::Checked);
    EXPECT_FALSE(dialog.RemovePackage(0));
    EXPECT_EQ(PackageLoader->GetPackageCount(), 1);
    refuse = false;
    EXPECT_TRUE(dialog.SetLoaded(0, false));
    EXPECT_FALSE(PackageLoader->GetPackageLoaded(0));
    EXPECT_EQ(Check(dialog, 0), Qt::Unchecked);
    EXPECT_TRUE(dialog.SetLoaded(0, true));
    EXPECT_TRUE(dialog.RemovePackage(0));
    EXPECT_EQ(PackageLoader->GetPackageCount(), 0);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);

    // A package whose initialisation fails: said so, not listed; a cancelled choice adds nothing.
    TDialogService::Instance().QueueFileName(QStringLiteral(VEL_TEST_PACKAGE_BAD));
    EXPECT_FALSE(dialog.AddPackage());
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.DlgType, mtError);
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    TDialogService::Instance().QueueAnswer(mrCancel);
    EXPECT_FALSE(dialog.AddPackage());
}

TEST_F(PackagesDlg, TheListIsWrittenWhenTheDialogCloses)
{
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *dialog = dynamic_cast<TPackagesDlg *>(Form);
        ASSERT_NE(dialog, nullptr);
        TDialogService::Instance().QueueFileName(QStringLiteral(VEL_TEST_PACKAGE_A));
        ASSERT_TRUE(dialog->AddPackage());
    });
    ShowPackagesDialog();
    QFile ini(PackageLoader->IniFile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Packages]")));
    EXPECT_TRUE(text.contains(QStringLiteral("vel_test_a"))) << text.toStdString();
}
