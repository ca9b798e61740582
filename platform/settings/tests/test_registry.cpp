/*
 * Checks the settings store from the outside, through TRegistry on real files in a temporary
 * folder. The tests built on the fixture's folders write with one object and often read back
 * through another, so what they see has passed through the hive file. They cover value types and
 * errors, key paths, separate hives, a damaged file and parallel writers. Two tests change
 * environment variables of the whole process and put them back or unset them, so they must not run
 * beside other tests in the same process.
 */
#include "platform/settings/SettingsRegistry.h"
#include "platform/rtl/tests/QtPrint.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace vel;

namespace {

// Each test gets a new fixture and so an empty store. Neither folder exists until something
// creates it, in most tests the first write.
class Registry : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Built from Dir, which must stay declared above it because members are initialised in order
    // of declaration.
    TSettingsFolders Folders{Dir.filePath(QStringLiteral("user/velmora")), Dir.filePath(QStringLiteral("machine"))};

    // Returns the message so that tests can compare its text. Only ERegistryException is caught;
    // another exception type escapes and fails the test.
    QString Error(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ERegistryException &e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    }
};

// Runs a method that fills a TStrings and returns the result as a list that can be compared in one
// step.
QStringList Names(const std::function<void(TStrings &)> &fill)
{
    TStringList l;
    fill(l);
    return l.ToStringList();
}

} // namespace

TEST_F(Registry, TypedValuesRoundTripThroughTheFile)
{
    {
        // The inner scope ends this object before the reads below, which therefore depend on the
        // file alone.
        TRegistry reg(Folders);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Velmora\\Version 1.2.4.12"), true));
        reg.WriteString(QStringLiteral("LastProject"), QStringLiteral("/home/кассир/проект \"1\".vapp"));
        reg.WriteString(QStringLiteral("Multi"), QStringLiteral("a\nb\r\tc\\d\x01"));
        // A negative number checks the trip through unsigned hex: it is stored as fffffffb.
        reg.WriteInteger(QStringLiteral("Count"), -5);
        reg.WriteBool(QStringLiteral("Flag"), true);
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        reg.WriteBinaryData(QStringLiteral("Blob"), QByteArray("\x00\xFF\x10", 3));
        reg.WriteString(QString(), QStringLiteral("default"));
    }
    TRegistry reg(Folders);
    // Key and value names are read back in other case than they were written, as lookups must
    // ignore it.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\velmora\\VERSION 1.2.4.12")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("lastproject")), QStringLiteral("/home/кассир/проект \"1\".vapp"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Multi")), QStringLiteral("a\nb\r\tc\\d\x01"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("COUNT")), -5);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Flag")));
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob")), QByteArray("\x00\xFF\x10", 3));
    char buf[8] = {};
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob"), buf, sizeof buf), 3);
    EXPECT_EQ(buf[1], '\xFF');
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default"));
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Count")), rdInteger);
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("LastProject")), QStringLiteral("/home/кассир/проект \"1\".vapp").size() + 1);
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Missing")), -1);
    // Values are listed in the order they were first written, not sorted, and the default value
    // appears under its empty name.
    EXPECT_EQ(Names([&](TStrings &l) { reg.GetValueNames(l); }),
              (QStringList{"LastProject", "Multi", "Count", "Flag", "Blob", ""}));
}

TEST_F(Registry, ReadErrorsAsTheClassLibraryGivesThem)
{
    TRegistry reg(Folders);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Test"), true));
    reg.WriteString(QStringLiteral("Text"), QStringLiteral("x"));
    reg.WriteInteger(QStringLiteral("Number"), 1);
    // A missing string or binary value reads as empty, while a missing integer raises.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Missing")), QString());
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Missing")), QByteArray());
    EXPECT_EQ(Error([&] { reg.ReadInteger(QStringLiteral("Missing")); }), QStringLiteral("Failed to get data for 'Missing'"));
    EXPECT_EQ(Error([&] { reg.ReadInteger(QStringLiteral("Text")); }), QStringLiteral("Invalid data type for 'Text'"));
    EXPECT_EQ(Error([&] { reg.ReadString(QStringLiteral("Number")); }), QStringLiteral("Invalid data type for 'Number'"));
    EXPECT_EQ(Error([&] { reg.ReadBinaryData(QStringLiteral("Text")); }), QStringLiteral("Invalid data type for 'Text'"));
    reg.WriteBinaryData(QStringLiteral("Big"), QByteArray(10, 'x'));
    char small[4];
    // Ten bytes do not fit into four, which is reported as a wrong type.
    EXPECT_EQ(Error([&] { reg.ReadBinaryData(QStringLiteral("Big"), small, sizeof small); }), QStringLiteral("Invalid data type for 'Big'"));
    reg.WriteFloat(QStringLiteral("F"), 2.5);
    reg.WriteCurrency(QStringLiteral("C"), 123456);
    reg.WriteDateTime(QStringLiteral("D"), 45000.25);
    // Exact comparison is right here, since the eight bytes are stored and copied back unchanged.
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("f")), 2.5);
    EXPECT_EQ(reg.ReadCurrency(QStringLiteral("C")), 123456);
    EXPECT_EQ(reg.ReadDate(QStringLiteral("D")), 45000.25);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("F")), rdBinary);
    // "Big" has the right type, binary, but ten bytes instead of eight.
    EXPECT_EQ(Error([&] { reg.ReadFloat(QStringLiteral("Big")); }), QStringLiteral("Invalid data type for 'Big'"));
    EXPECT_EQ(Error([&] { reg.ReadFloat(QStringLiteral("Gone")); }), QStringLiteral("Failed to get data for 'Gone'"));
    // Retyping a value replaces it.
    reg.WriteInteger(QStringLiteral("text"), 7);
    // The value was written as "text" and is read as "Text": one value, now an integer.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Text")), 7);
}

TEST_F(Registry, KeysOpenRelativeOrAbsoluteAndListTheirChildren)
{
    TRegistry reg(Folders);
    // Without canCreate a missing key is not made, and no key is open afterwards, so the next path
    // starts at the root.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Velmora"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Velmora"), true));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Recent\\Files"), true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Velmora\\Recent\\Files"));
    // The leading backslash leaves the open key; without it the new key would be made below
    // Recent\Files.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Velmora\\Desktop"), true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Velmora\\Desktop"));
    // A sibling whose name begins like the parent's. It must not show up among the children of
    // Software\Velmora below.
    EXPECT_TRUE(reg.CreateKey(QStringLiteral("\\Software\\Velmora-Other")));
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\software\\VELMORA"), false));
    // "Recent" was not created itself; it is listed because Recent\Files exists. The order is that
    // of the folded names, not of creation.
    EXPECT_EQ(Names([&](TStrings &l) { reg.GetKeyNames(l); }), (QStringList{"Desktop", "Recent"}));
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("recent")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\Velmora\\Recent\\Files")));
    reg.CloseKey();
    // With no key open the list is empty rather than that of the root.
    EXPECT_EQ(Names([&](TStrings &l) { reg.GetKeyNames(l); }), QStringList());
    // "Software" exists only through the keys below it, whereas "Software\Vel" is just the
    // beginning of a longer name and is no key.
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("Software")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Vel")));

    // The key was closed above, so this path needs no leading backslash to start at the root.
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("Software\\Velmora\\Recent\\Files"), false));
    reg.WriteString(QStringLiteral("0"), QStringLiteral("a"));
    // Deletes the parent of the open key, so the open key has to close as well.
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Velmora\\Recent")));
    EXPECT_FALSE(reg.KeyIsOpen()); // the open key went with it
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Velmora\\Recent\\Files")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("Software\\Velmora\\Desktop")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("Software\\Nothing")));
}

TEST_F(Registry, ValuesDeleteAndReadOnlyKeysRefuseWrites)
{
    TRegistry reg(Folders);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("K"), true));
    reg.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("a")));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("A")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("A")));
    // Deleting a second time finds nothing and says so.
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("A")));
    // K is still open, so the backslash is needed; a plain "K" would mean K\K.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\K")));
    // The first 26 characters are exactly the expected text, so the check holds whether or not a
    // cause follows it.
    EXPECT_EQ(Error([&] { reg.WriteString(QStringLiteral("A"), QStringLiteral("x")); }).left(26),
              QStringLiteral("Failed to set data for 'A'"));
    reg.CloseKey();
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("A"), 1), ERegistryException); // no key open
}

TEST_F(Registry, HivesAreSeparateAndTheUserHiveIsPrivate)
{
    TRegistry user(Folders);
    ASSERT_TRUE(user.OpenKey(QStringLiteral("Software\\Vilmora"), true));
    user.WriteString(QStringLiteral("Edition"), QStringLiteral("user"));
    TRegistry machine(Folders);
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    // The machine hive has no file yet, which reads as an empty hive and not as an error.
    EXPECT_FALSE(machine.KeyExists(QStringLiteral("SOFTWARE\\Vilmora")));
    ASSERT_TRUE(machine.OpenKey(QStringLiteral("SOFTWARE\\Vilmora"), true));
    machine.WriteString(QStringLiteral("InstallDir"), QStringLiteral("/opt/velmora"));
    // Both objects have the same key path open, so only the separate files keep the value apart.
    EXPECT_FALSE(user.ValueExists(QStringLiteral("InstallDir")));
    machine.SetRootKey(HKEY_CLASSES_ROOT);
    // Even with canCreate set, a root without a hive opens nothing.
    EXPECT_FALSE(machine.OpenKey(QStringLiteral("x"), true));

    const QString userFile = Folders.User + QStringLiteral("/registry.ini");
    // The masked bits must all be clear: neither the group nor others may read the file.
    EXPECT_EQ(QFileInfo(userFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(Folders.User).permissions() & (QFileDevice::ExeOther | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(QFile::exists(Folders.Machine + QStringLiteral("/registry.ini")));
}

TEST_F(Registry, FoldersComeFromTheEnvironment)
{
    qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("xdg")).toUtf8());
    qputenv("VELMORA_MACHINE_CONFIG", Dir.filePath(QStringLiteral("etc")).toUtf8());
    const TSettingsFolders f = TSettingsFolders::FromEnvironment();
    // "velmora" is appended to the user's configuration folder, while the machine folder is taken
    // as given.
    EXPECT_EQ(f.User, Dir.filePath(QStringLiteral("xdg/velmora")));
    EXPECT_EQ(f.Machine, Dir.filePath(QStringLiteral("etc")));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("VELMORA_MACHINE_CONFIG");
    const TSettingsFolders d = TSettingsFolders::FromEnvironment();
    // Only the end is compared, because the home folder differs between machines.
    EXPECT_TRUE(d.User.endsWith(QStringLiteral("/.config/velmora")));
    EXPECT_EQ(d.Machine, QStringLiteral("/etc/velmora"));
}

// A system service started without User= has no $HOME: its folders are under its
// account's home, not under the root folder; a relative XDG folder is ignored.
TEST_F(Registry, UserFoldersWithoutHome)
{
    const QByteArray home = qgetenv("HOME");
    // A guard restores the environment even when the ASSERT below leaves the test early.
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); qunsetenv("XDG_CONFIG_HOME"); qunsetenv("XDG_DATA_HOME"); });
    const passwd *account = getpwuid(geteuid());
    ASSERT_TRUE(account && account->pw_dir);
    const QString accountHome = QDir::cleanPath(QFile::decodeName(account->pw_dir));
    qunsetenv("HOME");
    // Being relative, this must be ignored, and the fallback then goes under the account's home
    // because HOME is unset.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TSettingsFolders::Home(), accountHome);
    EXPECT_EQ(TSettingsFolders::FromEnvironment().User, accountHome + QStringLiteral("/.config/velmora"));
    qputenv("HOME", Dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", Dir.filePath(QStringLiteral("data")).toUtf8());
    EXPECT_EQ(TSettingsFolders::UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share")), Dir.filePath(QStringLiteral("data")));
    // This variable is expected to be unset, so the fallback is joined to the HOME set above.
    EXPECT_EQ(TSettingsFolders::UserFolder("XDG_STATE_HOME_UNSET", QStringLiteral(".local/state")),
              Dir.path() + QStringLiteral("/.local/state"));
}

TEST_F(Registry, DamagedFileIsAnErrorAndIsNotOverwritten)
{
    QDir().mkpath(Folders.User);
    const QString file = Folders.User + QStringLiteral("/registry.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[K]\n\"a\"=sz:\"ok\"\ngarbage line\n");
    f.close();
    TRegistry reg(Folders);
    // KeyExists lets the error through, which makes its text visible here; OpenKey turns the same
    // error into false.
    EXPECT_TRUE(Error([&] { reg.KeyExists(QStringLiteral("K")); }).contains(QStringLiteral("damaged at line 3")));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("K2"), true));
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Had the damaged file been taken for an empty hive, creating K2 would have replaced it and
    // lost the value "a".
    EXPECT_EQ(again.readAll(), QByteArray("[K]\n\"a\"=sz:\"ok\"\ngarbage line\n"));
}

TEST_F(Registry, ConcurrentWritersLoseNothing)
{
    constexpr int Writers = 3, Each = 5;
    std::vector<std::thread> threads;
    // Each thread has its own TRegistry and writes names of its own, w0_0 to w2_4, into one shared
    // key. Every write replaces the whole file, so a read made outside the lock could drop another
    // thread's value.
    for (int t = 0; t < Writers; ++t)
        threads.emplace_back([this, t] {
            TRegistry reg(Folders);
            reg.OpenKey(QStringLiteral("Software\\Shared"), true);
            for (int i = 0; i < Each; ++i)
                reg.WriteInteger(QStringLiteral("w%1_%2").arg(t).arg(i), i);
        });
    for (auto &th : threads)
        th.join();
    TRegistry reg(Folders);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Shared"), false));
    // Three writers with five values each must leave 15 names.
    EXPECT_EQ(Names([&](TStrings &l) { reg.GetValueNames(l); }).size(), Writers * Each);
}
