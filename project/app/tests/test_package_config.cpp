// The free routines over TPackageInfo lists: comma text, paths and flags.
#include "AppTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

// Tests of the list routines with a fixed BinPath, so that the expected paths do not depend on
// where the tests run.
class PackageConfigTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Must follow the base SetUp, whose restart sets BinPath anew.
        BinPath = "/opt/vel/Bin/";
    }
    // The list holds plain pointers to TPackageInfo, so they are freed here, before FList itself
    // is destroyed.
    ~PackageConfigTest() override { ClearPackageInfo(&FList); }
    const TPackageInfo &Info(int i) const { return *static_cast<const TPackageInfo *>(FList.Objects(i)); }
    TStringList FList;
};

// One line of the file and what it should give. The last three fields count only when Accepted is
// true.
struct LineCase {
    const char *Line;
    bool Accepted;
    const char *Description, *Path;
    bool Loaded;
};

TEST_F(PackageConfigTest, CommaTextLinesReadByTheTable)
{
    // A line needs exactly three fields, and the last must be a flag: 1 loads, 0 and 10 are
    // accepted as not loaded, 2 and an empty flag are refused. An unquoted blank separates fields
    // too, so "Fiscal printer,fp.so,1" has four.
    const LineCase cases[] = {
        {"Devices,vil_devices.so,1", true, "Devices", "vil_devices.so", true},
        {"\"Fiscal printer\",/usr/lib/fp.so,0", true, "Fiscal printer", "/usr/lib/fp.so", false},
        {"\"Say \"\"hi\"\"\",x.so,1", true, "Say \"hi\"", "x.so", true},
        {"\"a,b\",\"my dir/x.so\",1", true, "a,b", "my dir/x.so", true},
        {"Ten,x.so,10", true, "Ten", "x.so", false},
        {"Fiscal printer,fp.so,1", false, "", "", false},
        {"Two,fields", false, "", "", false},
        {"Bad,x.so,2", false, "", "", false},
        {"Empty,x.so,", false, "", "", false},
        {"A,b,1,extra", false, "", "", false},
    };
    QString text = "[Packages]\r\n";
    int expected = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += QStringLiteral("%1=%2\r\n").arg(i).arg(QString::fromUtf8(cases[i].Line));
        expected += cases[i].Accepted ? 1 : 0;
    }
    WriteText(Path("p.ini"), text);
    LoadProjectConfig(Path("p.ini"), &FList);
    ASSERT_EQ(FList.Count(), expected);
    // Refused lines leave no gap in the list, so row moves on for accepted cases only: the fifth
    // case, "Ten", is row 4.
    int row = 0;
    for (const auto &c : cases) {
        if (!c.Accepted)
            continue;
        EXPECT_EQ(FList[row], QString::fromUtf8(c.Description)) << c.Line;
        EXPECT_EQ(Info(row).Path, QString::fromUtf8(c.Path)) << c.Line << " (paths stay unresolved)";
        EXPECT_EQ(Info(row).Loaded, c.Loaded) << c.Line;
        ++row;
    }
}

TEST_F(PackageConfigTest, SavedListsReadBackAndBareNamesStandForBinPath)
{
    // The entries cover a path in BinPath, one elsewhere, a bare name, and a folder that differs
    // from BinPath by case alone.
    FList.AddObject("Devices", new TPackageInfo{"Devices", "/opt/vel/Bin/vil_devices.so", true});
    FList.AddObject("Fiscal printer", new TPackageInfo{"Fiscal printer", "/home/u/fp.so", false});
    FList.AddObject("Bare", new TPackageInfo{"Bare", "bare.so", true});
    FList.AddObject("Кириллица, \"да\"", new TPackageInfo{"Кириллица, \"да\"", "/opt/vel/bin/x.so", true});
    SaveProjectConfig(Path("p.ini"), &FList);
    // Paths in BinPath are shortened to the file name, and "/opt/vel/bin/x.so" becomes "x.so"
    // because case is ignored. Texts with blanks, commas or quotes are quoted, with inner quotes
    // doubled.
    EXPECT_EQ(ReadText(Path("p.ini")), QStringLiteral("[Packages]\r\n"
                                                       "0=Devices,vil_devices.so,1\r\n"
                                                       "1=\"Fiscal printer\",/home/u/fp.so,0\r\n"
                                                       "2=Bare,bare.so,1\r\n"
                                                       "3=\"Кириллица, \"\"да\"\"\",x.so,1\r\n"));
    TStringList back;
    LoadProjectConfig(Path("p.ini"), &back);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back[3], "Кириллица, \"да\"");
    EXPECT_EQ(static_cast<TPackageInfo *>(back.Objects(1))->Path, "/home/u/fp.so");
    // A bare name is completed with BinPath, while a path with a folder is returned unchanged.
    EXPECT_EQ(PackagePathFromFile("x.so"), "/opt/vel/Bin/x.so");
    EXPECT_EQ(PackagePathFromFile("/y/x.so"), "/y/x.so");
    ClearPackageInfo(&back);
    EXPECT_EQ(back.Count(), 0);
    // A file that does not exist gives an empty list and no exception.
    LoadProjectConfig(Path("missing.ini"), &back);
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(PackageConfigTest, InitProjectConfigCopiesTheLoadersEntries)
{
    PackageLoader->RegisterPackage("/opt/vel/Bin/one.so", false);
    PackageLoader->SetPackageDesc(0, "One");
    PackageLoader->RegisterPackage("/else/two.so", false);
    // An entry from before the call, which must be gone afterwards: the list is replaced, not
    // extended.
    FList.AddObject("stale", new TPackageInfo{"stale", "s.so", true});
    InitProjectConfig(&FList);
    ASSERT_EQ(FList.Count(), 2);
    // The first entry shows the description set above, not the one derived from the file name.
    EXPECT_EQ(FList[0], "One");
    EXPECT_EQ(Info(1).Path, "/else/two.so");
    EXPECT_FALSE(Info(1).Loaded);
}

} // namespace
