// The application loader as users start it: the sample project run headless, the file
// association written and removed, the first argument alone counting.
#include "platform/db/testing/IsqlDatabase.h"
#include "platform/svc/testing/ProcessProbe.h"
#include "platform/testing/HeadlessEnv.h"
#include "platform/testing/MergedRun.h"
#include "platform/testing/RunProgram.h"
#include "platform/testing/TestFiles.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vel::test::ReadText;
using vel::test::WriteBytes;

namespace {

using TRunResult = vel::test::TMergedRun;

TRunResult Velmora(const QStringList &Args, const QString &Folder, const QString &DataHome)
{
    vel::test::TProgramOptions options;
    options.Env = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"VELMORA_DIALOGS", "headless"},
                   {"XDG_DATA_HOME", DataHome},
                   {"VELMORA_LOG_DIR", Folder}};
    options.WorkingDirectory = Folder;
    return vel::test::RunMerged(QStringLiteral(VEL_VELMORA), Args, options);
}

// vappbuild's exit code for Source built into Target, its messages in Output.
int BuildProject(const QString &Source, const QString &Target, QByteArray &Output,
                 const QMap<QString, QString> &Env = {{"QT_QPA_PLATFORM", "offscreen"}})
{
    vel::test::TProgramOptions options;
    options.Env = Env;
    options.MergeChannels = true;
    const vel::test::TProgramRun run = vel::test::RunProgram(QStringLiteral(VEL_VAPPBUILD), {Source, Target}, options);
    Output = run.Out;
    return run.Finished ? run.ExitCode : -1;
}

// The sample's sources copied into Dir, to be changed and built there.
void CopyHelloSources(const QTemporaryDir &Dir)
{
    const QDir sources(QStringLiteral(VEL_HELLO_SOURCES));
    for (const QString &name : sources.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(sources.filePath(name), Dir.filePath(name)));
}

// The sample's sources in Dir with From replaced by To in Script, built from Project into
// "<Dir>/broken.vapp" beside the demo input.
void BuildChangedSample(const QTemporaryDir &Dir, const QString &Project, const QString &Script, const QString &From,
                        const QString &To)
{
    ASSERT_NO_FATAL_FAILURE(CopyHelloSources(Dir));
    QString script = ReadText(Dir.filePath(Script));
    ASSERT_TRUE(script.contains(From)) << Script.toStdString();
    script.replace(From, To);
    ASSERT_NO_FATAL_FAILURE(WriteBytes(Dir.filePath(Script), script.toUtf8()));
    QByteArray built;
    ASSERT_EQ(BuildProject(Dir.filePath(Project), Dir.filePath("broken.vapp"), built), 0) << built.constData();
    ASSERT_NO_FATAL_FAILURE(WriteBytes(Dir.filePath("demo.txt"), "World\n"));
}

// The sample in "<dir>/hello app" with its demo input; the name is what the script greets.
QString PlaceSample(const QTemporaryDir &Dir, const QByteArray &Name)
{
    const QString folder = Dir.filePath("hello app");
    QDir().mkpath(folder);
    const QString project = folder + "/hello.vapp";
    EXPECT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project));
    QFile demo(folder + "/demo.txt");
    EXPECT_TRUE(demo.open(QIODevice::WriteOnly));
    demo.write(Name + "\n");
    return project;
}

// However the project is named, it runs in its own folder: the click handler greeted through
// the unit and the AutoLoad data module wrote the list beside the project.
TEST(Velmora, RunsTheSampleByEveryKindOfName)
{
    struct {
        const char *Kind;
        QString Folder;  // where velmora starts, relative to the temporary folder
        QString Arg;
    } cases[] = {
        {"relative with a blank", "", "hello app/hello.vapp"},
        {"relative from inside", "hello app", "hello.vapp"},
        {"relative with dots", "links", "../hello app/./hello.vapp"},
        {"absolute", "links", "<abs>"},
        {"symlink", "", "links/my app.vapp"},
        {"symlink to the folder", "links", "to app/hello.vapp"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString project = PlaceSample(dir, "World");
        QDir().mkpath(dir.filePath("links"));
        ASSERT_TRUE(QFile::link(project, dir.filePath("links/my app.vapp")));
        ASSERT_TRUE(QFile::link(dir.filePath("hello app"), dir.filePath("links/to app")));
        const QString arg = c.Arg == "<abs>" ? project : c.Arg;
        const TRunResult r = Velmora({arg, "ignored second argument"}, dir.filePath(c.Folder), dir.filePath("share"));
        EXPECT_EQ(r.Code, 0) << c.Kind << ": " << r.Output.constData();
        EXPECT_EQ(ReadText(dir.filePath("hello app/greetings.txt")).trimmed(), "1: World") << c.Kind << ": "
                                                                                           << r.Output.constData();
    }
}

// Without a desktop nobody can pick from the application list: the loader says why it cannot
// run and ends with a failure instead of waiting.
TEST(Velmora, WithoutADesktopAnUnusableArgumentEndsWithAMessage)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("a folder.vapp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.vapp")).constData(), 0600), 0);
    struct {
        QStringList Args;
        int Code;
        const char *Says;
    } cases[] = {
        {{"missing.vapp"}, 1, "File not found missing.vapp"},
        {{"a folder.vapp"}, 1, "a folder.vapp"},
        {{"pipe.vapp"}, 1, "pipe.vapp"},
        {{"/dev/null"}, 1, "/dev/null"},
        {{}, 2, "Usage: velmora"},
        {{""}, 2, "Usage: velmora"},
        {{"Install"}, 1, "File not found Install"},  // the words are exact
    };
    for (const auto &c : cases) {
        const TRunResult r = Velmora(c.Args, dir.path(), dir.filePath("share"));
        EXPECT_EQ(r.Code, c.Code) << c.Args.join(' ').toStdString() << ": " << r.Output.constData();
        EXPECT_TRUE(r.Output.contains(c.Says)) << c.Args.join(' ').toStdString() << ": " << r.Output.constData();
    }
    const TRunResult help = Velmora({"--help"}, dir.path(), dir.filePath("share"));
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Output.startsWith("Usage: velmora")) << help.Output.constData();
}

// The interface language chosen in the IDE's options, stored for the runtime package beside
// the program, wins over the locale: a damaged project file is reported in it, and so is a
// form's VBScript failing (the engine has English and Russian texts).
TEST(Velmora, TheInterfaceLanguageChosenForTheRuntimeWinsOverTheLocale)
{
    QTemporaryDir dir;
    // A compound-file header that names more FAT sectors than the file has.
    QByteArray damaged(1024, '\0');
    damaged.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    damaged.replace(24, 10, QByteArray::fromHex("3e000300feff09000600"));
    damaged.replace(44, 4, QByteArray::fromHex("ffffff00"));
    damaged.replace(56, 4, QByteArray::fromHex("00100000"));
    WriteBytes(dir.filePath("kassa.vapp"), damaged);
    const QString runtime = QFileInfo(QStringLiteral(VEL_VELMORA)).absolutePath() + "/libvel_core.so";
    ASSERT_NO_FATAL_FAILURE(BuildChangedSample(dir, "hellovbs.vappsrc", "MainForm.vbs", "  MainForm.Release\n",
                                               "  MainForm.Release\n  Count = 1 / (Count - Count)\n"));
    const struct {
        const char *Locale;
        const char *Stored; // for the runtime package; empty: none
        const char *Says, *ScriptSays;
    } cases[] = {
        {"ru_RU.UTF-8", "", "Составной файл повреждён.", "Деление на ноль"},
        {"ru_RU.UTF-8", "ENU", "The compound file is damaged.", "Division by zero"},
        {"en_US.UTF-8", "RUS", "Составной файл повреждён.", "Деление на ноль"},
        {"en_US.UTF-8", "UKR", "Складений файл пошкоджено.", "Division by zero"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " " + c.Stored);
        QDir(dir.filePath("config")).removeRecursively();
        QDir().mkpath(dir.filePath("config/velmora"));
        if (*c.Stored)
            WriteBytes(dir.filePath("config/velmora/registry.ini"),
                       "[Software\\Velmora\\Locales]\n\"" + runtime.toUtf8() + "\"=sz:\"" + c.Stored + "\"\n");
        vel::test::TProgramOptions options;
        options.Env = {{"QT_QPA_PLATFORM", "offscreen"},         {"VELMORA_DIALOGS", "headless"},
                       {"XDG_DATA_HOME", dir.filePath("share")}, {"XDG_CONFIG_HOME", dir.filePath("config")},
                       {"VELMORA_LOG_DIR", dir.path()},          {"LC_ALL", c.Locale}};
        options.WorkingDirectory = dir.path();
        const TRunResult r = vel::test::RunMerged(QStringLiteral(VEL_VELMORA), {dir.filePath("kassa.vapp")}, options);
        EXPECT_NE(r.Code, 0) << r.Output.constData();
        EXPECT_TRUE(QString::fromUtf8(r.Output).contains(QString::fromUtf8(c.Says))) << r.Output.constData();
        const TRunResult script =
            vel::test::RunMerged(QStringLiteral(VEL_VELMORA), {dir.filePath("broken.vapp")}, options);
        EXPECT_TRUE(QString::fromUtf8(script.Output).contains(QString::fromUtf8(c.ScriptSays)))
            << script.Output.constData();
    }
}

// A dialog-answers file that cannot be used ends the run at start with the reason on stderr,
// before the project runs (it aborted at the first message box).
TEST(Velmora, AnUnusableDialogAnswersFileEndsTheRunWithAMessage)
{
    QTemporaryDir dir;
    const QString project = PlaceSample(dir, "World");
    WriteBytes(dir.filePath("bad.txt"), "ok\nperhaps\n");
    const struct {
        QString File;
        const char *Says;
    } cases[] = {
        {"/nonexistent", "Cannot open file \"/nonexistent\""},
        {dir.path(), "Cannot open file"},
        {dir.filePath("bad.txt"), "line 2: unknown answer \"perhaps\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        vel::test::TProgramOptions options;
        options.Env = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"VELMORA_DIALOGS", "headless"},
                       {"VELMORA_DIALOG_ANSWERS", c.File},
                       {"XDG_DATA_HOME", dir.filePath("share")},
                       {"VELMORA_LOG_DIR", dir.path()}};
        options.WorkingDirectory = dir.path();
        const TRunResult r = vel::test::RunMerged(QStringLiteral(VEL_VELMORA), {project}, options);
        EXPECT_EQ(r.Code, 1) << r.Output.constData();
        EXPECT_TRUE(r.Output.startsWith("velmora: VELMORA_DIALOG_ANSWERS: ")) << r.Output.constData();
        EXPECT_TRUE(r.Output.contains(c.Says)) << r.Output.constData();
        EXPECT_FALSE(r.Output.contains("terminate")) << r.Output.constData();
        EXPECT_FALSE(QFile::exists(dir.filePath("hello app/greetings.txt"))) << "the project did not run";
    }
}

// A script error with no one to see a box goes to stderr as well as to the error log.
TEST(Velmora, WithoutADesktopAScriptErrorIsPrinted)
{
    QTemporaryDir dir;
    // The timer's handler fails after it has closed the main form.
    ASSERT_NO_FATAL_FAILURE(BuildChangedSample(dir, "hello.vappsrc", "MainForm.pas", "  Self.Release;\nend;",
                                               "  Self.Release;\n  Count := Count div (Count - Count);\nend;"));

    const TRunResult r = Velmora({dir.filePath("broken.vapp")}, dir.path(), dir.filePath("share"));
    EXPECT_TRUE(r.Output.contains("MainForm")) << r.Output.constData();
    EXPECT_TRUE(r.Output.contains("Строка:")) << r.Output.constData();
    EXPECT_TRUE(ReadText(dir.filePath("velmora_log.txt")).contains("Строка:"));
}

// A main form whose script does not compile, in either language: the error is printed and
// the run ends with a failure instead of waiting with a form nobody's script drives.
TEST(Velmora, WithoutADesktopACompileErrorOfTheMainScriptEndsTheRun)
{
    struct TBroken {
        const char *Project, *Script, *From, *To;
    } cases[] = {
        {"hellovbs.vappsrc", "MainForm.vbs", "  Count = Count + 1", "  Count = Count +"},
        {"hello.vappsrc", "MainForm.pas", "  Count := Count + 1;", "  Count := Count + ;"},
    };
    for (const TBroken &c : cases) {
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(BuildChangedSample(dir, c.Project, c.Script, c.From, c.To));

        const TRunResult r = Velmora({dir.filePath("broken.vapp")}, dir.path(), dir.filePath("share"));
        EXPECT_EQ(r.Code, 1) << c.Script << ": " << r.Output.constData();
        EXPECT_TRUE(r.Output.contains("Строка:")) << r.Output.constData();
        EXPECT_TRUE(r.Output.contains("the script of MainForm could not start")) << r.Output.constData();
    }
}

// Errors the tokenizer raises while the main form's script compiles (a default on a var
// parameter, a reserved word declared as a variable) reach the person as the compiler's own
// do: on stderr, with the unit and the position, and in the error log in its own format.
TEST(Velmora, WithoutADesktopATokenizerErrorOfTheMainScriptIsPrintedAndLogged)
{
    struct TBroken {
        const char *From, *To, *Message, *Position;
    } cases[] = {
        {"procedure MainFormCreate(Sender);", "procedure MainFormCreate(var Sender: TObject = nil);",
         "Default parameter 'Sender' must be by value or const", " Строка:7, Столбец:"},
        {"  Demo: TextFile;", "  Out: TextFile;", "Ошибка в блоке описаний", " Строка:9, Столбец:3. "},
    };
    for (const TBroken &c : cases) {
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(BuildChangedSample(dir, "hello.vappsrc", "MainForm.pas", c.From, c.To));

        const TRunResult r = Velmora({dir.filePath("broken.vapp")}, dir.path(), dir.filePath("share"));
        EXPECT_EQ(r.Code, 1) << c.Message << ": " << r.Output.constData();
        const QString out = QString::fromUtf8(r.Output);
        const QString shown = QStringLiteral("%1\nUnit MainForm\n%2").arg(c.Message, c.Position);
        EXPECT_TRUE(out.contains(shown)) << r.Output.constData();
        EXPECT_TRUE(out.contains("the script of MainForm could not start")) << r.Output.constData();
        // date TAB "Unit [" TAB script file (none for an item) TAB "]" TAB module TAB text
        const QString log = ReadText(dir.filePath("velmora_log.txt"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.]+\tUnit \\[\t\t\\]\tMainForm\t")).match(log).hasMatch())
            << log.toStdString();
        EXPECT_TRUE(log.contains(QString(shown).replace("\n", "\r\n"))) << log.toStdString();
    }
}

TEST(Velmora, RunsTheSampleScriptedInVBScript)
{
    // With a name in "demo.txt" the form's VBScript greets on its own and closes the form:
    // the run ends only when its create, timer and click handlers all ran.
    QTemporaryDir dir;
    const QString project = dir.filePath("hellovbs.vapp");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VBS_VAPP), project));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath("demo.txt"), "World\n"));
    const TRunResult r = Velmora({project}, dir.path(), dir.filePath("share"));
    EXPECT_EQ(r.Code, 0) << r.Output.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath("velmora_log.txt"))) << ReadText(dir.filePath("velmora_log.txt")).toStdString();
}

// The form's VBScript makes the scripting runtime's objects as scripts brought from elsewhere
// do: a dictionary, a regular expression and a file written beside the project.
TEST(Velmora, AFormsVBScriptUsesTheRuntimeObjects)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(CopyHelloSources(dir));
    QString script = ReadText(dir.filePath("MainForm.vbs"));
    const QString create = "Sub MainFormCreate(Sender)\n";
    ASSERT_TRUE(script.contains(create));
    script.replace(create, create +
        "  Dim fso, d, re, t\n"
        "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
        "  Set d = CreateObject(\"Scripting.Dictionary\")\n"
        "  d.Add \"name\", \"World\"\n"
        "  Set re = New RegExp\n"
        "  re.Pattern = \"o\" : re.Global = True\n"
        "  Set t = fso.CreateTextFile(fso.BuildPath(fso.GetAbsolutePathName(\".\"), \"objects.txt\"))\n"
        "  t.WriteLine re.Replace(d(\"name\"), \"0\") & \":\" & d.Count & \":\" & TypeName(fso.GetFolder(\".\"))\n"
        "  t.Close\n");
    WriteBytes(dir.filePath("MainForm.vbs"), script.toUtf8());
    QByteArray built;
    ASSERT_EQ(BuildProject(dir.filePath("hellovbs.vappsrc"), dir.filePath("objects.vapp"), built), 0)
        << built.constData();

    ASSERT_NO_FATAL_FAILURE(WriteBytes(dir.filePath("demo.txt"), "World\n"));
    const TRunResult r = Velmora({dir.filePath("objects.vapp")}, dir.path(), dir.filePath("share"));
    EXPECT_EQ(r.Code, 0) << r.Output.constData();
    EXPECT_EQ(ReadText(dir.filePath("objects.txt")), "W0rld:1:Folder\r\n") << r.Output.constData();
}

// The embedded database engine takes over SIGTERM at its first attach and then ignores
// it: the loader keeps its own stop, which ends the application as closing it does.
TEST(Velmora, SigtermEndsTheApplicationWithItsDatabaseAttached)
{
    struct {
        const char *Kind;
        const char *File;
        QByteArray Root;
    } cases[] = {
        {"a library in its message loop", "shop.vappl", "Class=LIBRARY\nName=MainUnit\nScript=MainUnit.pas\n"},
        {"an application with its main form up", "shop.vapp",
         "Class=PROJECT\nName=MainForm\nForm=MainForm.dfm\nScript=MainUnit.pas\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        QTemporaryDir dir;
        auto env = vel::test::HeadlessEnv(dir);
        env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
        env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
        QDir().mkpath(dir.filePath("lock"));
        ASSERT_EQ(vel::test::CreateDatabaseWithIsql(dir.filePath("shop.fdb"), env), QByteArray());

        WriteBytes(dir.filePath("shop.vappsrc"),
                   "[Project]\n" + c.Root +
                       "Caption=Shop\nLanguage=DelphiScript\n"
                       "[Items]\nCount=1\nItem0=Data\n"
                       "[Data]\nClass=DM\nCaption=Data\nForm=Data.dfm\nScript=Data.pas\nAutoLoad=1\n");
        WriteBytes(dir.filePath("MainForm.dfm"), "object MainForm: TMainForm\n  Caption = 'Shop'\nend\n");
        WriteBytes(dir.filePath("MainUnit.pas"), "begin\nend.\n");
        WriteBytes(dir.filePath("Data.dfm"), "object Data: TKRDataModule\n  object Db: TpFIBDatabase\n    DBName = '" +
                                                 dir.filePath("shop.fdb").toUtf8() + "'\n  end\nend\n");
        WriteBytes(dir.filePath("Data.pas"), "var F: TextFile;\nbegin\n  Db.Connected := True;\n"
                                             "  AssignFile(F, 'attached.txt'); Rewrite(F);\n"
                                             "  if Db.Connected then Writeln(F, 'attached');\n  CloseFile(F);\nend.\n");
        QByteArray built;
        ASSERT_EQ(BuildProject(dir.filePath("shop.vappsrc"), dir.filePath(c.File), built), 0) << built.constData();

        QProcess p;
        ASSERT_TRUE(vel::test::StartMerged(p, QStringLiteral(VEL_VELMORA), {dir.filePath(c.File)}, env, dir.path()));
        QDeadlineTimer attached(30000);
        while (!ReadText(dir.filePath("attached.txt")).contains("attached") && !attached.hasExpired())
            p.waitForFinished(100);
        ASSERT_TRUE(ReadText(dir.filePath("attached.txt")).contains("attached")) << p.readAll().constData();
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
        vel::test::SignalChild(p, SIGTERM);
        const bool ended = p.waitForFinished(15000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still running 15 s after SIGTERM";
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(p.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("velmora: stopped by a signal")) << output.constData();
        EXPECT_FALSE(QFile::exists(dir.filePath("velmora_log.txt"))) << ReadText(dir.filePath("velmora_log.txt")).toStdString();
    }
}

TEST(Velmora, InstallAndUninstallTheFileAssociation)
{
    QTemporaryDir dir;
    const QString share = dir.filePath("share");
    EXPECT_EQ(Velmora({"install"}, dir.path(), share).Code, 0);
    const QString desktop = ReadText(share + "/applications/velmora.desktop");
    EXPECT_TRUE(desktop.contains("velmora\" %f")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("\nIcon=velmora\n")) << desktop.toStdString();
    EXPECT_TRUE(QFile::exists(share + "/mime/packages/velmora.xml"));
    EXPECT_TRUE(ReadText(share + "/icons/hicolor/scalable/apps/velmora.svg").contains("<svg"));
    EXPECT_EQ(Velmora({"uninstall"}, dir.path(), share).Code, 0);
    EXPECT_FALSE(QFile::exists(share + "/applications/velmora.desktop"));
    EXPECT_FALSE(QFile::exists(share + "/icons/hicolor/scalable/apps/velmora.svg"));
    EXPECT_EQ(Velmora({"uninstall"}, dir.path(), share).Code, 0);

    // A data folder that cannot be written (a file stands in its place): the failure is told.
    QFile blocker(dir.filePath("not a folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TRunResult failed = Velmora({"install"}, dir.path(), blocker.fileName());
    EXPECT_NE(failed.Code, 0);
    EXPECT_TRUE(failed.Output.contains("not a folder")) << failed.Output.constData();
}

} // namespace
