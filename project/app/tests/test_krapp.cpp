// Application globals from the settings store, the trace log, the exception text.
#include "AppTestUtil.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/storage/tests/Unprivileged.h"
#include "project/app/KRConsts.h"
#include "project/app/OptionSettings.h"
#include <QRegularExpression>
#include <sys/stat.h>

using namespace vel;
using namespace vel::test;

namespace {

// Adds a way to fill the machine part of the private settings store that AppFixture creates for
// each test.
class KRAppTest : public AppFixture {
protected:
    // The application reads the store while it initialises, so a value written here shows in the
    // globals after the next Restart. A failed ASSERT_TRUE leaves this helper only; the calling
    // test runs on.
    void Machine(const QString &key, const QString &name, const QString &value)
    {
        TRegistry reg({Path("user"), Path("machine")});
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
};

TEST_F(KRAppTest, GlobalsWithoutSettings)
{
    // With no install folder in the store, BinPath is the folder of the executable passed by
    // Restart, "bin/velmora", with a closing slash.
    EXPECT_EQ(BinPath, Path("bin") + "/");
    EXPECT_TRUE(InstallPath.isEmpty());
    EXPECT_TRUE(SCompany.isEmpty());
    EXPECT_EQ(SEdition, KRConsts::SEditionType);
    EXPECT_EQ(DefaultScript, "DelphiScript");
    EXPECT_TRUE(ConfirmOnClose);
    EXPECT_EQ(KRIniFile->FileName(), Path("user") + "/VelmoraIDE.ini");
    EXPECT_EQ(OptionsFileName, Path("user") + "/VelmoraIDE.opt");
    EXPECT_TRUE(StoreOptionsInFile);
    EXPECT_EQ(WriteLogEvent, &dcWriteLog);
    EXPECT_EQ(PackageLoader->IniSection, "Packages");
    EXPECT_TRUE(PackageLoader->IniFile.isEmpty());
    EXPECT_FALSE(PackageLoader->UseRegistry);
}

TEST_F(KRAppTest, GlobalsFromTheSettingsStore)
{
    // Both spellings of the install folder must give the same BinPath, with one slash before Bin,
    // while InstallPath keeps the text as it was stored.
    for (const auto &[install, bin] : {std::pair{"/x/Sys", "/x/Sys/Bin/"}, std::pair{"/x/Sys/", "/x/Sys/Bin/"}}) {
        Machine("SOFTWARE\\Vilmora", "InstallDir", install);
        Machine("SOFTWARE\\Vilmora", "Edition", "Pro");
        Machine("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOrganization", "Альфа");
        Machine("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "Иван");
        // The values written above take effect only now, as the globals are set during
        // initialisation.
        Restart();
        EXPECT_EQ(BinPath, bin);
        EXPECT_EQ(InstallPath, install);
        EXPECT_EQ(SEdition, "Pro");
        EXPECT_EQ(SCompany, "Альфа");
        EXPECT_EQ(SUserName, "Иван");
    }
}

// The settings files live in the user's folder; the executable's folder gives their defaults
// once, and is never written.
TEST_F(KRAppTest, SettingsFilesAreTheUsersWithTheExecutablesAsDefaults)
{
    QDir().mkpath(Path("bin"));
    WriteText(Path("bin/VelmoraIDE.ini"), QStringLiteral("[Editor]\r\nTabs=4\r\n"));
    QFile::setPermissions(Path("bin/VelmoraIDE.ini"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    Restart();
    // The user's folder has no settings file at this point, so the 4 can only come from the file
    // beside the executable.
    EXPECT_EQ(KRIniFile->ReadString("Editor", "Tabs", {}), "4") << "the shipped file is the default";
    KRIniFile->WriteString("Editor", "Tabs", "2");
    KRIniFile->UpdateFile();
    // A new TMemIniFile reads the file from disk, so this checks what UpdateFile saved and not
    // what KRIniFile holds in memory.
    EXPECT_EQ(TMemIniFile(Path("user/VelmoraIDE.ini")).ReadString("Editor", "Tabs", {}), "2");
    EXPECT_TRUE(ReadText(Path("bin/VelmoraIDE.ini")).contains("Tabs=4")) << "the shipped file stays as it was";
    // The user's own file wins over a changed default.
    WriteText(Path("bin/VelmoraIDE.ini"), QStringLiteral("[Editor]\r\nTabs=8\r\n"));
    // The default now says 8 and the user's file says 2. Reading 2 shows that the default is not
    // copied over an existing user file.
    Restart();
    EXPECT_EQ(KRIniFile->ReadString("Editor", "Tabs", {}), "2");
    EXPECT_FALSE(QFile::exists(Path("bin/VelmoraIDE.opt")));
}

TEST_F(KRAppTest, TraceLogOnlyWhenTheFileExists)
{
    const QString log = Path("krlog.txt");
    // No trace file exists here, so neither the restart nor the message may create one.
    Restart();
    DebugLog("nothing");
    EXPECT_FALSE(QFile::exists(log)) << "the trace file is never created";

    // Finalised before the file is made, so that the initialisation below finds it and writes its
    // start line.
    KRAppFinalize();
    WriteText(log, {});
    KRAppInitialize({{Path("user"), Path("machine")}, Path("bin/velmora"), log});
    DebugLog("Привет");
    // Finalising adds the closing line, so the file must be read after it.
    KRAppFinalize();
    const QStringList lines = ReadText(log).split("\r\n", Qt::SkipEmptyParts);
    // One line from initialisation, one from DebugLog and one from finalisation.
    ASSERT_EQ(lines.size(), 3);
    // Fixes the whole line, date, time and process number included. Group 1 takes what follows
    // "Message: ", which is the only part compared below, since the rest changes from run to run.
    const QRegularExpression shape(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d, Process: \d+, Message: (.*)$)"));
    QStringList messages;
    for (const QString &line : lines) {
        const auto m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        messages << m.captured(1);
    }
    EXPECT_EQ(messages, (QStringList{Path("bin/velmora") + " - Started.", "Привет", Path("bin/velmora") + " - closed."}));
    // TearDown unregisters packages and finalises, so the application has to be initialised again
    // before the test ends.
    KRAppInitialize({{Path("user"), Path("machine")}, Path("bin/velmora"), log});
}

// The link stands where the trace file is expected. DebugLog must neither write through it nor
// raise, so the target keeps its text.
TEST_F(KRAppTest, TraceLogIsNotFollowedThroughALink)
{
    WriteText(Path("target.txt"), "keep");
    ASSERT_TRUE(QFile::link(Path("target.txt"), Path("krlog.txt")));
    DebugLog("must not arrive");
    EXPECT_EQ(ReadText(Path("target.txt")), "keep");
}

TEST_F(KRAppTest, AFailedAppendRaisesInTheCaller)
{
    WriteText(Path("krlog.txt"), {});
    // QTemporaryDir makes a folder that only its owner can enter. Without opening it to others,
    // the unprivileged call would be stopped at the folder and not at the file.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path("krlog.txt")).constData(), 0444), 0);
    // Root is not held back by the file mode, so the append has to be tried without those rights
    // to fail with EACCES.
    EXPECT_EQ(RunUnprivileged([] {
                  try {
                      DebugLog("x");
                  } catch (const EInOutError &e) {
                      return e.ErrorCode == EACCES;
                  }
                  return false;
              }),
              0);
    ::chmod(QFile::encodeName(Path("krlog.txt")).constData(), 0644);
}

TEST_F(KRAppTest, KestrelAndTheExceptionText)
{
    // The folder, the .exe suffix and the case do not count, but the rest of the name must match
    // in full: "kestrel" and "KESTREL.EXE" are accepted, "Kestrel2.exe" is not.
    EXPECT_TRUE(IsKestrelExecutable("C:/x/kestrel.exe"));
    EXPECT_TRUE(IsKestrelExecutable("/usr/bin/kestrel"));
    EXPECT_FALSE(IsKestrelExecutable("C:/x/Kestrel2.exe"));
    EXPECT_FALSE(KestrelRunning());
    // The answer follows the executable path given at initialisation and not the test program's
    // own name, so another path needs a restart.
    Restart(Path("bin/KESTREL.EXE"));
    EXPECT_TRUE(KestrelRunning());

    TComponent button(nullptr);
    button.SetName("Button1");
    const Exception e("Division by zero");
    // A sender's name is put before the message with " - " between them. Without a sender the
    // message stands alone.
    EXPECT_EQ(TExceptionHandler::TraceText(&button, e), "Button1 - Division by zero");
    EXPECT_EQ(TExceptionHandler::TraceText(nullptr, e), "Division by zero");
    // The file is made after the restart, so it has no start line and the handler's trace is what
    // it ends with.
    WriteText(Path("krlog.txt"), {});
    // Headless mode records each dialog in place of waiting for an answer. The service is shared
    // by the whole process, so records of earlier tests are cleared before counting.
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAsked();
    TExceptionHandler().HandleException(&button, e);
    EXPECT_TRUE(ReadText(Path("krlog.txt")).endsWith("Message: Button1 - Division by zero\r\n"));
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1) << "then shown in the error message box";
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, "Division by zero");
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.DlgType, mtError);
}

TEST_F(KRAppTest, UncaughtExceptionsOfTheApplicationAreTracedAndShown)
{
    InstallExceptionHook();
    TComponent button(nullptr);
    button.SetName("Button1");
    WriteText(Path("krlog.txt"), {});
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAsked();
    // The exception goes in through Application, so this covers the installed hook and not just
    // TExceptionHandler, which the test above calls directly.
    Application->HandleException(&button, std::make_exception_ptr(EConvertError("'x' is not a valid integer value")));
    EXPECT_TRUE(ReadText(Path("krlog.txt")).endsWith("Message: Button1 - 'x' is not a valid integer value\r\n"));
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    KRAppFinalize();
    EXPECT_FALSE(Application->OnException) << "finalisation removes the hook";
    // Started again without InstallExceptionHook being called by the test: initialisation must set
    // the hook by itself, and TearDown needs an initialised application.
    KRAppInitialize({{Path("user"), Path("machine")}, Path("bin/velmora"), Path("krlog.txt")});
    EXPECT_TRUE(Application->OnException) << "installed at start-up when the application exists";
}

// Needs no fixture, as these are constants. They are compared letter by letter, placeholders
// included, so a change to a text or to its %s and %d must be made here too.
TEST(KRConsts, TextsAsGiven)
{
    EXPECT_EQ(KRConsts::SDLGEVENTS, QStringLiteral("Диалог событиий"));
    EXPECT_EQ(KRConsts::SFormTreeGuide, QStringLiteral("Комбинированый справочник"));
    EXPECT_EQ(KRConsts::SCantCopyItemToFolder, QStringLiteral("Элемент '%s' нельзя скопировать в папку типа '%s'."));
    EXPECT_EQ(KRConsts::SItemCopyN, QStringLiteral("Копия %s (%d)"));
    EXPECT_EQ(KRConsts::SCloseConfirm, QStringLiteral("Сохранить изменения в '%s'?"));
}

} // namespace
