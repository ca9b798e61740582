// Runtime packages: real shared libraries registering and unregistering their classes,
// in order; the companion INI table.
#include "AppTestUtil.h"
#include "platform/forms/Dialogs.h"
#include <QScopeGuard>
#include "project/app/tests/package/TestRegistry.h"

using namespace vel;
using namespace vel::test;
using veltest::Calls;

namespace {

// The build passes the paths of the real package libraries in as macros.
const QString PackageA = QStringLiteral(VEL_TEST_PACKAGE_A);
const QString PackageB = QStringLiteral(VEL_TEST_PACKAGE_B);
const QString PackageBad = QStringLiteral(VEL_TEST_PACKAGE_BAD);

using Strings = std::vector<std::string>;

// Starts each test with an empty call log. The log belongs to the process, so it would otherwise
// still hold the calls of earlier tests.
class PackageLoaderTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Calls().clear();
    }
};

TEST_F(PackageLoaderTest, PackagesRegisterInOrderAndUnregisterInReverse)
{
    // The indexes are asserted because the checks below address the packages by them.
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, true), 0);
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageB, true), 1);
    EXPECT_TRUE(veltest::ItemClassRegistered("TItem_a"));
    EXPECT_TRUE(veltest::ProcRegistered("Routine_b"));
    // The package's own text has replaced the description taken from the file name.
    EXPECT_EQ(PackageLoader->GetPackageDesc(0), "Test package a");
    EXPECT_EQ(PackageLoader->RegisteredPackageCount(), 2);
    PackageLoader->UnRegisterPackages();
    // Each package registers its item class and then its routine. Unloading reverses both the
    // packages and the steps within each, so the second half mirrors the first.
    EXPECT_EQ(Calls(), (Strings{"+item:TItem_a", "+proc:Routine_a", "+item:TItem_b", "+proc:Routine_b",
                                "-proc:Routine_b", "-item:TItem_b", "-proc:Routine_a", "-item:TItem_a"}));
    EXPECT_FALSE(veltest::ItemClassRegistered("TItem_a"));
    EXPECT_EQ(PackageLoader->GetPackageCount(), 0);
}

// A package's picture folder is what it names; a handle of no package loaded here (another
// number, one unloaded) is never looked into.
TEST_F(PackageLoaderTest, APackagesPictureFolderIsAskedOfALoadedPackageOnly)
{
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, true), 0);
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageB, true), 1);
    // Taken while both packages are loaded. The value of a is used again below, after its package
    // has gone.
    const quintptr a = PackageLoader->GetPackageHandle(0), b = PackageLoader->GetPackageHandle(1);
    // Package b is loaded but names no folder, so it gives the same empty answer as numbers that
    // are no handle. The value a + 8 shows that a near miss is not accepted.
    const struct {
        quintptr Module;
        const char *Folder;
    } cases[] = {{a, ":/vel_test_a/items/"}, {b, ""}, {a + 8, ""}, {1, ""}, {0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PackageLoader->PackageResources(c.Module), QString::fromUtf8(c.Folder)) << c.Module;
    // Unloading clears the handle in the entry, so the old number no longer matches anything,
    // although the entry stays in the list.
    ASSERT_TRUE(PackageLoader->SetPackageLoaded(0, false));
    EXPECT_EQ(PackageLoader->PackageResources(a), QString()) << "an unloaded package";
    PackageLoader->UnRegisterPackages();
}

TEST_F(PackageLoaderTest, EntriesLoadUnloadAndRefuseDuplicates)
{
    // Registered without loading: the entry exists, but no package code has run, hence the empty
    // log.
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, false), 0);
    EXPECT_FALSE(PackageLoader->GetPackageLoaded(0));
    EXPECT_TRUE(Calls().empty());
    PackageLoader->SetPackageLoaded(0, true);
    PackageLoader->SetPackageLoaded(0, true);   // already loaded: nothing more
    // Two calls, the item class and the routine, come from one initialisation. A second one would
    // have made four.
    EXPECT_EQ(Calls().size(), 2u);
    PackageLoader->SetPackageLoaded(0, false);
    EXPECT_FALSE(veltest::ProcRegistered("Routine_a"));
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAsked();
    // Folder and case both differ from the registered path, and it still counts as the same
    // package. The duplicate is refused before any load, so it does not matter that the file does
    // not exist.
    EXPECT_EQ(PackageLoader->RegisterPackage("/elsewhere/" + QFileInfo(PackageA).fileName().toUpper(), true), -1);
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1) << "the user is told";
    // The message names the path already registered, not the one that was refused.
    EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.contains(PackageA));
    QString registered;
    EXPECT_TRUE(PackageLoader->IsPackageRegistered("/x/" + QFileInfo(PackageA).fileName(), registered));
    EXPECT_EQ(registered, PackageA);
    EXPECT_EQ(PackageLoader->GetPackageIndex("other/" + QFileInfo(PackageA).fileName()), 0);
    // The fixture's loader is alive, so the constructor throws and PackageLoader stays in use.
    EXPECT_THROW(TKRPackageLoader(), EPackageError) << "one loader per process";
}

TEST_F(PackageLoaderTest, EventsReportLoadAndUnloadAndARefusedUnloadKeepsThePackage)
{
    QStringList events;
    bool refuse = true;
    // The handlers refer to local variables of this test, while the loader lives on and unloads
    // packages in TearDown. Clearing them here keeps them from running after those variables are
    // gone, even when an ASSERT ends the test early.
    const auto unhook = qScopeGuard([] {
        PackageLoader->OnPackageLoaded = nullptr;
        PackageLoader->OnBeforeUnload = nullptr;
        PackageLoader->OnPackageUnloaded = nullptr;
    });
    PackageLoader->OnPackageLoaded = [&](quintptr P) { events << QStringLiteral("loaded %1").arg(P != 0); };
    // Compares the handle with that of entry 0, which also shows that the package is still loaded
    // while the handler is asked.
    PackageLoader->OnBeforeUnload = [&](quintptr P, bool &May) {
        events << QStringLiteral("before %1").arg(P == PackageLoader->GetPackageHandle(0));
        May = !refuse;
    };
    PackageLoader->OnPackageUnloaded = [&](quintptr) { events << QStringLiteral("unloaded"); };
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, true), 0);
    // Since refuse is true, the handler sets May to false and Unload is not reached, so no
    // "unloaded" is recorded.
    EXPECT_FALSE(PackageLoader->SetPackageLoaded(0, false));
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));
    EXPECT_TRUE(veltest::ProcRegistered("Routine_a")) << "a refused unload leaves the classes registered";
    // A failing handler refuses too and its error goes on.
    PackageLoader->OnBeforeUnload = [](quintptr, bool &) { throw Exception(QStringLiteral("item not closed")); };
    EXPECT_THROW(PackageLoader->SetPackageLoaded(0, false), Exception);
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));
    // Leaves May alone. It starts as true, so a handler that says nothing agrees to the unload.
    PackageLoader->OnBeforeUnload = [&](quintptr, bool &May) { events << QStringLiteral("before"); (void)May; };
    EXPECT_TRUE(PackageLoader->SetPackageLoaded(0, false));
    EXPECT_FALSE(PackageLoader->GetPackageLoaded(0));
    EXPECT_FALSE(veltest::ProcRegistered("Routine_a"));
    // "before 1" comes from the refused attempt and "before" from the accepted one. The throwing
    // handler in between records nothing.
    EXPECT_EQ(events, (QStringList{"loaded 1", "before 1", "before", "unloaded"}));
}

TEST_F(PackageLoaderTest, FailuresRaiseAndAddNoEntry)
{
    // Caught by hand because the text is checked too: the message of the package's own exception
    // must be part of what the loader raises.
    try {
        PackageLoader->RegisterPackage(PackageBad, true);
        FAIL();
    } catch (const EPackageError &e) {
        EXPECT_TRUE(e.Message().contains("the package's initialisation failed")) << e.Message().toStdString();
    }
    // The package registers its item class and then throws. The loader answers by running its
    // finalisation, which takes the class out again.
    EXPECT_FALSE(veltest::ItemClassRegistered("TItem_bad")) << "a failed initialisation is undone";
    // Fails when the library is opened, whereas the next case opens a real library that lacks the
    // package entries.
    EXPECT_THROW(PackageLoader->RegisterPackage(Path("missing.so"), true), EPackageError);
    EXPECT_THROW(PackageLoader->RegisterPackage(QStringLiteral(VEL_TEST_REGISTRY), true), EPackageError)
        << "a library without the entries is not a package";
    // None of the three failures reached the point where the entry is appended.
    EXPECT_EQ(PackageLoader->GetPackageCount(), 0);
}

TEST_F(PackageLoaderTest, CloseKRAppTracesAFailedFinalisationAndUnloadsTheRest)
{
    // The failing package sits in the middle. Unloading runs backwards, so B goes before the
    // failure, and A shows that the loop went on after it.
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, true), 0);
    ASSERT_EQ(PackageLoader->RegisterPackage(QStringLiteral(VEL_TEST_PACKAGE_BADFINI), true), 1);
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageB, true), 2);
    // The trace is written only to a file that exists, so it is made just before the call under
    // test.
    WriteText(Path("krlog.txt"), {});
    CloseKRApp();
    EXPECT_FALSE(veltest::ItemClassRegistered("TItem_a")) << "unloading went on past the failure";
    EXPECT_FALSE(veltest::ItemClassRegistered("TItem_b"));
    // The entry of the failing package is gone as well, because the list is cleared whatever the
    // finalisations did.
    EXPECT_EQ(PackageLoader->GetPackageCount(), 0);
    const QStringList lines = ReadText(Path("krlog.txt")).split("\r\n", Qt::SkipEmptyParts);
    // Start, error and completion: CloseKRApp catches the error the loader raises, traces it and
    // still finishes.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("Message: UnregisterPackages - started"));
    EXPECT_TRUE(lines[1].contains("Message: Error!!!! ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("the package's finalisation failed"));
    EXPECT_TRUE(lines[2].endsWith("Message: UnregisterPackages - completed"));
}

// Tests of the package list kept in an INI file.
class PackageIniTest : public PackageLoaderTest {
protected:
    void SetUp() override
    {
        PackageLoaderTest::SetUp();
        // Points BinPath at the folder of the built packages, so that a bare file name in the INI
        // file leads to a real library.
        BinPath = QFileInfo(PackageA).absolutePath() + "/";
        Ini = Path("project.ini");
    }
    QString Ini;
};

TEST_F(PackageIniTest, LinesAreMergedByTheTable)
{
    const QString a = QFileInfo(PackageA).fileName();
    const QString b = QFileInfo(PackageB).fileName();
    // The arguments fill %1 with the bare name of A, %2 with the full path of B and %3 with a file
    // that does not exist. The [Other] section checks that lines outside [Packages] are ignored.
    WriteText(Ini, QStringLiteral("[Other]\r\n0=x,y,1\r\n[Packages]\r\n"
                                  "0=Devices,%1,1\r\n"                  // bare name: from BinPath
                                  "1=\"Fiscal printer\",%2,10\r\n"       // listed, not loaded
                                  "2=Two,fields\r\n"                     // skipped
                                  "3=Bad,flag.so,2\r\n"                  // skipped
                                  "4=Empty,flag.so,\r\n"                 // skipped
                                  "5=Fiscal printer,fp.so,1\r\n"         // blank splits: skipped
                                  "6=Missing,%3,1\r\n"                   // fails quietly
                                  "0=Again,%1,0\r\n")                    // repeated key: first value
                       .arg(a, PackageB, Path("none.so")));
    PackageLoader->LoadIniConfig(Ini);
    // Eight lines leave two entries, keys 0 and 1. The missing library of key 6 raises nothing
    // here and adds no entry.
    ASSERT_EQ(PackageLoader->GetPackageCount(), 2);
    EXPECT_EQ(PackageLoader->GetPackagePath(0), BinPath + a);
    // The repeated key 0 carries the flag 0 and the name "Again". A loaded package named "Devices"
    // shows that its first value was used.
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));
    EXPECT_EQ(PackageLoader->GetPackageDesc(0), "Devices");
    EXPECT_EQ(PackageLoader->GetPackagePath(1), PackageB);
    EXPECT_FALSE(PackageLoader->GetPackageLoaded(1));
    EXPECT_EQ(PackageLoader->GetPackageDesc(1), "Fiscal printer");
    // B is listed with the flag 10, which does not load it, so A's two calls are the whole log.
    EXPECT_EQ(Calls(), (Strings{"+item:TItem_a", "+proc:Routine_a"}));
    (void)b;
}

TEST_F(PackageIniTest, AKnownFileNameKeepsItsPath)
{
    // Registered but not loaded, so the load seen below must come from the flag in the INI line.
    ASSERT_EQ(PackageLoader->RegisterPackage(PackageA, false), 0);
    WriteText(Ini, QStringLiteral("[Packages]\r\n0=Renamed,/other/folder/%1,1\r\n").arg(QFileInfo(PackageA).fileName()));
    PackageLoader->LoadIniConfig(Ini);
    ASSERT_EQ(PackageLoader->GetPackageCount(), 1);
    // The line names another folder, but the file name is already known: the existing entry keeps
    // its path and takes over the flag and the description.
    EXPECT_EQ(PackageLoader->GetPackagePath(0), PackageA);
    EXPECT_TRUE(PackageLoader->GetPackageLoaded(0));
    // The text from the INI file stands, although loading the package supplies "Test package a".
    EXPECT_EQ(PackageLoader->GetPackageDesc(0), "Renamed");
}

TEST_F(PackageIniTest, SavingWritesTheWholeSection)
{
    // Key 7 lies beyond the two entries saved below, so it would survive if saving only overwrote
    // matching keys.
    WriteText(Ini, QStringLiteral("[Packages]\r\n0=Old,old.so,1\r\n7=Older,older.so,0\r\n[Keep]\r\nk=v\r\n"));
    PackageLoader->RegisterPackage(PackageA, true);
    PackageLoader->SetPackageDesc(0, "Devices");
    PackageLoader->RegisterPackage(PackageB, false);
    PackageLoader->SetPackageDesc(1, "Fiscal printer");
    // With BinPath elsewhere the names cannot be shortened, so this first save covers full paths.
    BinPath = "/elsewhere/";   // B is then written with its full path
    PackageLoader->SaveIniConfig(Ini);
    TMemIniFile ini(Ini);
    TStringList lines;
    ini.ReadSectionValues("Packages", lines);
    // Two entries give two lines; the old keys 0 and 7 are gone.
    EXPECT_EQ(lines.Count(), 2);
    // Back in the packages' folder, the second save must write bare file names in place of the
    // full paths.
    BinPath = QFileInfo(PackageA).absolutePath() + "/";
    PackageLoader->SaveIniConfig(Ini);
    const QString text = ReadText(Ini);
    EXPECT_TRUE(text.contains(QStringLiteral("0=Devices,%1,1").arg(QFileInfo(PackageA).fileName()))) << text.toStdString();
    // A package that is listed but not loaded is written with the flag 0, and its description is
    // quoted because of the blank.
    EXPECT_TRUE(text.contains(QStringLiteral("1=\"Fiscal printer\",%1,0").arg(QFileInfo(PackageB).fileName())));
    EXPECT_FALSE(text.contains("old.so"));
    // Saving rewrites its own section and leaves the others in the file alone.
    EXPECT_TRUE(text.contains("k=v"));

    // Read back into a fresh loader: same list.
    PackageLoader->UnRegisterPackages();
    // The list was emptied first, so each entry found below comes from the file, with bare names
    // completed from BinPath.
    PackageLoader->LoadIniConfig(Ini);
    ASSERT_EQ(PackageLoader->GetPackageCount(), 2);
    EXPECT_EQ(PackageLoader->GetPackagePath(1), PackageB);
    EXPECT_EQ(PackageLoader->GetPackageDesc(1), "Fiscal printer");

    PackageLoader->UnRegisterPackages();
    // Saving an empty list must remove the old lines, or the packages would come back at the next
    // load.
    PackageLoader->SaveIniConfig(Ini);
    TMemIniFile(Ini).ReadSectionValues("Packages", lines);
    EXPECT_EQ(lines.Count(), 0) << "an empty list leaves the section empty";
    EXPECT_TRUE(ReadText(Ini).contains("[Packages]"));
}

TEST_F(PackageIniTest, InitKRAppLoadsTheListNamedAfterTheFile)
{
    // The name without a folder relies on BinPath, which SetUp set to the folder of the packages.
    WriteText(Path("VelmoraIDE.ini"), QStringLiteral("[Packages]\r\n0=A,%1,1\r\n").arg(QFileInfo(PackageA).fileName()));
    // Takes the name without a suffix. The list is then looked for under that name with .ini
    // added.
    InitKRApp(Path("VelmoraIDE"));
    // The file was written beside the given name, yet IniFile points into the user's folder, so
    // later saves go there.
    EXPECT_EQ(PackageLoader->IniFile, UserConfigPath + "VelmoraIDE.ini") << "the list beside the program is the default";
    EXPECT_TRUE(veltest::ItemClassRegistered("TItem_a"));
    // InitKRApp also makes the folder of the given name the current one.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(Path("VelmoraIDE")).absolutePath());
    // Made after InitKRApp, so the trace covers the closing only.
    WriteText(Path("krlog.txt"), {});
    CloseKRApp();
    // CloseKRApp has to unload the package that InitKRApp loaded, with no call to the loader from
    // the test.
    EXPECT_FALSE(veltest::ItemClassRegistered("TItem_a"));
    EXPECT_EQ(PackageLoader->GetPackageCount(), 0);
    const QString log = ReadText(Path("krlog.txt"));
    EXPECT_TRUE(log.contains("Message: UnregisterPackages - started\r\n"));
    EXPECT_TRUE(log.contains("Message: UnregisterPackages - completed\r\n"));
}

} // namespace
