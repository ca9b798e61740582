// The project properties dialog: the three tabs filled from the root, saved on OK, the
// password kept only as a hash, and the package list of the companion INI file.
#include "DialogFixture.h"
#include "project/app/KRApp.h"
#include "project/app/PackageConfig.h"
#include "project/dialogs/PrProps.h"
#include "project/model/PasswordHash.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace vel;
using namespace vel::test;

namespace {

// The tests run the dialog through EditProps on the root and then read the project file or its INI
// file again, so they check what was saved and not what the form held.
class ProjectProps : public DialogFixture {
protected:
    // PackageLoader is shared beyond a single test, so packages that a test loaded are
    // unregistered here, before the fixture takes the project down.
    void TearDown() override
    {
        PackageLoader->UnRegisterPackages();
        DialogFixture::TearDown();
    }
    TRootItem *Reopened()
    {
        // Opens a second tree from the saved file. The attributes are loaded explicitly before the
        // tests read fields such as Title, and the project is unlocked afterwards.
        TRootItem *again = OpenProjectTree(Root->FileName());
        again->LoadAttributes();
        again->UnlockProject();
        return again;
    }
    static QString Meta(TProjectItem *Item, const char *Name)
    {
        TMetaInfo *info = Item->GetMetaInfos(Variant(QString::fromLatin1(Name)));
        return info ? VarToStr(info->Value()) : QStringLiteral("<none>");
    }
    void WritePackages(const std::vector<TPackageLine> &Lines)
    {
        WritePackageLines(Root->IniFileName(), "Packages", Lines);
    }
};

TEST_F(ProjectProps, EditsAreStoredInTheProject)
{
    Answer<TProjectPropsForm>(mrOk, [](TProjectPropsForm *f) {
        // The first four checks cover what the dialog shows before anything is typed; without a
        // stored password its box is empty.
        EXPECT_EQ(f->TitleEdit->Text(), "Касса");
        EXPECT_EQ(f->NameEdit->Text(), "MainForm");
        EXPECT_EQ(f->VersionEdit->Text(), "1.0 beta");
        EXPECT_EQ(f->PassEdit->Text(), "");
        f->TitleEdit->SetText("Касса 2");
        f->HelpFileEdit->SetText("kassa.chm");
        f->NameEdit->SetText("Main");
        f->SplashCheckBox->SetChecked(true);
        f->ProtectCheckBox->SetChecked(true);
        f->TrayCheckBox->SetChecked(false);
        f->HideMainCheckBox->SetChecked(true);
        f->CompanyEdit->SetText("Alpha");
        f->ProductEdit->SetText("Till");
        f->AuthorEdit->SetText("Ivan");
        f->VersionEdit->SetText("2.1");
        f->DateEdit->SetText("2026");
        // The text has two lines, and the test later looks for the second one, so losing
        // everything after the line break would be noticed.
        f->Info->SetText("first line\r\nsecond line");
    });
    EXPECT_EQ(Root->EditProps(), 0);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "Свойства проекта");
    EXPECT_FALSE(Root->GetActive());
    TRootItem *again = Reopened();
    EXPECT_EQ(again->Title, "Касса 2");
    EXPECT_EQ(again->HelpFile, "kassa.chm");
    EXPECT_EQ(again->Name(), "Main");
    EXPECT_TRUE(again->ShowSplash);
    EXPECT_TRUE(again->ProjectProtect);
    EXPECT_FALSE(again->HideTraceProtect);
    EXPECT_TRUE(again->HideMainCheckBox);
    EXPECT_EQ(Meta(again, "Company"), "Alpha");
    EXPECT_EQ(Meta(again, "ProductName"), "Till");
    EXPECT_EQ(Meta(again, "Author"), "Ivan");
    EXPECT_EQ(Meta(again, "Version"), "2.1");
    EXPECT_EQ(Meta(again, "ReleaseYear"), "2026");
    EXPECT_TRUE(Meta(again, "ProductInfo").contains("second line"));
}

TEST_F(ProjectProps, PasswordIsOnlyEverAHash)
{
    // The starting hash goes through the file once, so the cases compare with the value as it is
    // really stored.
    Root->PasswordProtect = HashPassword("old");
    Root->WriteAttributes();
    Root->UnlockProject();
    const QString oldHash = Reopened()->PasswordProtect;
    ASSERT_TRUE(IsPasswordHash(oldHash));

    // Edit acts on the password box while the dialog is open; Check gets the string found in the
    // file afterwards.
    struct Case {
        const char *What;
        std::function<void(TEdit *)> Edit;
        std::function<void(const QString &)> Check;
    };
    const Case cases[] = {
        {"untouched", [](TEdit *) {}, [&](const QString &s) { EXPECT_EQ(s, oldHash); }},
        {"new text", [](TEdit *e) { e->SetText("secret"); },
         [](const QString &s) {
             // The stored string must be a hash that matches the new password, and the plain text
             // must not appear anywhere in it.
             EXPECT_TRUE(IsPasswordHash(s));
             EXPECT_TRUE(PasswordMatches(s, "secret"));
             EXPECT_FALSE(s.contains("secret"));
         }},
        {"typed text that looks like a hash", [&](TEdit *e) { e->SetText(oldHash); },
         [&](const QString &s) {
             // Typed text is hashed even when it already looks like a hash. Otherwise someone who
             // had read the hash from the file could enter it and have it stored unchanged as the
             // password.
             EXPECT_NE(s, oldHash);
             EXPECT_TRUE(PasswordMatches(s, oldHash));
         }},
        {"emptied", [](TEdit *e) { e->SetText(""); }, [](const QString &s) { EXPECT_EQ(s, ""); }},
    };
    for (const Case &c : cases) {
        // The previous case saved its own password, so the starting hash is written again before
        // each one.
        Root->PasswordProtect = oldHash;
        Root->WriteAttributes();
        Root->UnlockProject();
        Answer<TProjectPropsForm>(mrOk, [&](TProjectPropsForm *f) {
            // The box shows a placeholder, never the hash. Text that still equals it on OK counts
            // as untouched and keeps the stored hash.
            EXPECT_EQ(f->PassEdit->Text(), PasswordPlaceholder) << c.What;
            c.Edit(f->PassEdit);
        });
        Root->EditProps();
        // The checks run in lambdas that don't know their case, so the trace adds its name to any
        // failure.
        SCOPED_TRACE(c.What);
        c.Check(Reopened()->PasswordProtect);
    }
}

TEST_F(ProjectProps, PackageTab)
{
    // The last value of each line says whether the package is loaded: Devices starts ticked and
    // Fiscal unticked.
    WritePackages({{"Devices", "/opt/velmora/devices.so", true}, {"Fiscal", "/opt/velmora/fiscal.so", false}});
    const QString package = QCoreApplication::applicationDirPath() + QStringLiteral("/libvel_dialogs_test_package.so");
    ASSERT_TRUE(QFileInfo::exists(package)) << "the build puts a test package beside the test program";
    Answer<TProjectPropsForm>(mrOk, [&](TProjectPropsForm *f) {
        ASSERT_EQ(f->PListBox->Items()->Count(), 2);
        EXPECT_TRUE(f->PListBox->Checked(0));
        EXPECT_FALSE(f->PListBox->Checked(1));
        // No row is selected yet, so there is nothing to remove; PackageClick(0) is what enables
        // the button.
        EXPECT_FALSE(f->DelPackageBtn->Enabled());
        // Ticking the second, then removing the first.
        f->PListBox->SetChecked(1, true);
        // The tick set from code is followed by the handler that a click in the list would run.
        f->PackageCheck(1);
        f->PackageClick(0);
        EXPECT_TRUE(f->DelPackageBtn->Enabled());
        EXPECT_EQ(f->PText->Caption(), "/opt/velmora/devices.so");
        f->DelPackageClick();
        // Fiscal moves up from row 1 to row 0 and becomes the selected row, so its path replaces
        // the removed one.
        EXPECT_EQ(f->PListBox->ItemIndex(), 0);
        EXPECT_EQ(f->PText->Caption(), "/opt/velmora/fiscal.so");
        // A package beside the program is listed by its bare name, loaded and ticked.
        f->AddPackageFile(package);
        // Two rows, less the removed one, plus the added one: the count is 2 again and the new
        // package is in row 1.
        ASSERT_EQ(f->PListBox->Items()->Count(), 2);
        EXPECT_TRUE(f->PListBox->Checked(1));
    });
    Root->EditProps();
    const std::vector<TPackageLine> lines = ReadPackageLines(Root->IniFileName(), "Packages");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Path, "/opt/velmora/fiscal.so");
    // The tick was set while Fiscal was in row 1, so it has to stay with the package when the row
    // moves.
    EXPECT_TRUE(lines[0].Load);
    // The full path was passed in, but a package in the program's own folder is stored without it.
    EXPECT_EQ(lines[1].Path, QFileInfo(package).fileName());
    EXPECT_TRUE(lines[1].Load);
}

TEST_F(ProjectProps, RemovingTheLastPackageAndTheDefaultList)
{
    WritePackages({{"Only", "/opt/only.so", true}});
    Answer<TProjectPropsForm>(mrCancel, [](TProjectPropsForm *f) {
        // A row has to be selected before the removal, which acts on the selected one.
        f->PackageClick(0);
        f->DelPackageClick();
        EXPECT_EQ(f->PListBox->Items()->Count(), 0);
        EXPECT_FALSE(f->DelPackageBtn->Enabled());
        EXPECT_EQ(f->PText->Caption(), "");
        f->DefaultClick();
        // The default list is compared with the loader's own count, since the number of packages
        // depends on the program.
        EXPECT_EQ(f->PListBox->Items()->Count(), PackageLoader->GetPackageCount());
    });
    Root->EditProps();
    // Cancelled: the file keeps its list.
    EXPECT_EQ(ReadPackageLines(Root->IniFileName(), "Packages").size(), 1u);
}

TEST_F(ProjectProps, AFailingPackageLeavesTheListAsItWas)
{
    Answer<TProjectPropsForm>(mrCancel, [](TProjectPropsForm *f) {
        const int before = f->PListBox->Items()->Count();
        // The load fails with an exception that reaches the caller, and it must do so before a row
        // has been added.
        EXPECT_THROW(f->AddPackageFile(QDir::temp().filePath("no-such-package.so")), Exception);
        EXPECT_EQ(f->PListBox->Items()->Count(), before);
    });
    Root->EditProps();
}

} // namespace
