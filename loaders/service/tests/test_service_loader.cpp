// The service loader: its start, stop and log entries, in process with stand-in projects and
// as the real program in child processes.
#include "loaders/service/UVilmoraService.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/testing/IsqlDatabase.h"
#include "platform/svc/testing/EarlyStops.h"
#include "platform/svc/testing/NotifySocket.h"
#include "platform/svc/testing/ProcessProbe.h"
#include "platform/svc/testing/UnitVerify.h"
#include "platform/testing/MergedRun.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/Waits.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using vel::test::ReadBytes;
using vel::test::WriteBytes;

using namespace vel;

namespace {

struct FakeProject : IServiceProject {
    int RunResult = 0;
    bool RunRaises = false, CloseRaises = false;
    int Closes = 0;
    int Run() override
    {
        if (RunRaises)
            throw Exception("Script failed");
        return RunResult;
    }
    int Close() override
    {
        ++Closes;
        if (CloseRaises)
            throw Exception("Close failed");
        return 0;
    }
};

// The entry texts of a log, without date and time; every entry must end with CR CR LF.
QStringList EntryTexts(const QByteArray &ALog)
{
    QStringList texts;
    QByteArray rest = ALog;
    while (!rest.isEmpty()) {
        const int end = rest.indexOf("\r\r\n");
        if (end < 0) {
            ADD_FAILURE() << "entry without its line end: " << rest.constData();
            break;
        }
        const QList<QByteArray> parts = rest.left(end).split('\t');
        EXPECT_EQ(parts.size(), 3);
        texts << QString::fromUtf8(parts.value(2));
        rest = rest.mid(end + 3);
    }
    return texts;
}

bool WaitFor(const std::function<bool()> &Condition)
{
    return vel::test::WaitUntil(Condition, 30000);
}

class ServiceLoaderTest : public ::testing::Test {
protected:
    QString Program() const { return Dir.filePath("vilmoraserviceapp"); }
    void Configure(const QString &ALine) { WriteBytes(Dir.filePath("vilmoraserviceapp.ini"), ALine.toUtf8()); }
    QString Package(const QString &AName)
    {
        const QString path = Dir.filePath(AName);
        WriteBytes(path, "package");
        return path;
    }
    QStringList Log() const { return EntryTexts(ReadBytes(Dir.filePath("vilmoraserviceapp.log"))); }
    QTemporaryDir Dir;
};

TEST_F(ServiceLoaderTest, StartTable)
{
    struct Case {
        const char *Name;
        QString Config;     // the ApplicationFile line, empty: no file at all
        bool LoaderGives;   // the runtime returns a project
        int RunResult;
        bool RunRaises;
        bool Started;
        QStringList Entries;  // with %1 for the path
    };
    const QString vappl = Package("shop.vappl"), mixed = Package("gate.VaPpL"), vapp = Package("till.vapp");
    const QString gone = Dir.filePath("gone.vappl");
    const Case cases[] = {
        {"no configuration", {}, true, 0, false, false, {"File not found "}},
        {"empty key", "[ApplicationList]\nApplicationFile=\n", true, 0, false, false, {"File not found "}},
        {"missing file", "[ApplicationList]\nApplicationFile=" + gone, true, 0, false, false, {"File not found %1"}},
        {"application, not a library", "[ApplicationList]\nApplicationFile=" + vapp, true, 0, false, false,
         {"File can not be Load %1 Create .vappl lib for the service ", "File can not be Load %1"}},
        {"no project obtained", "[ApplicationList]\nApplicationFile=" + vappl, false, 0, false, false,
         {"File can not be Load %1"}},
        {"runs", "[ApplicationList]\nApplicationFile=" + vappl, true, 0, false, true,
         {"File Loaded %1", "Project run %1", "Vilmora Service Started"}},
        {"upper and lower case extension", "[ApplicationList]\nApplicationFile=" + mixed, true, 0, false, true,
         {"File Loaded %1", "Project run %1", "Vilmora Service Started"}},
        {"Run fails", "[ApplicationList]\nApplicationFile=" + vappl, true, 5, false, true,
         {"File Loaded %1", "Vilmora Service Started"}},
        {"Run raises", "[ApplicationList]\nApplicationFile=" + vappl, true, 0, true, false,
         {"File Loaded %1", "Script failed for %1"}},
    };
    for (const Case &c : cases) {
        QFile::remove(Dir.filePath("vilmoraserviceapp.log"));
        QFile::remove(Dir.filePath("vilmoraserviceapp.ini"));
        if (!c.Config.isEmpty())
            Configure(c.Config);
        FakeProject project;
        project.RunResult = c.RunResult;
        project.RunRaises = c.RunRaises;
        QString loaded;
        TVilmoraService service(Program(), [&](const QString &path) -> IServiceProject * {
            loaded = path;
            return c.LoaderGives ? &project : nullptr;
        });
        bool started = !c.Started;
        service.ServiceStart(started);
        EXPECT_EQ(started, c.Started) << c.Name;
        const QString path = c.Config.section('=', 1).trimmed();
        QStringList expected;
        for (const QString &e : c.Entries)
            expected << QString(e).replace("%1", path);
        EXPECT_EQ(Log(), expected) << c.Name;
    }
}

TEST_F(ServiceLoaderTest, StopClosesTheProjectAndLogsAFailedClose)
{
    Configure("[ApplicationList]\nApplicationFile=" + Package("shop.vappl"));
    FakeProject project;
    project.CloseRaises = true;
    TVilmoraService service(Program(), [&](const QString &) { return &project; });
    bool started = false, stopped = false;
    service.ServiceStart(started);
    ASSERT_TRUE(started);
    service.ServiceStop(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(project.Closes, 1);
    const QStringList log = Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"Error Close failed", "Vilmora Service Stoped"}));
    EXPECT_EQ(service.Project(), &project);  // kept, never freed by the service
}

TEST_F(ServiceLoaderTest, AnUnwritableLogLosesEntriesSilently)
{
    QDir().mkpath(Dir.filePath("vilmoraserviceapp.log"));  // a folder where the log would be
    TVilmoraService service(Program(), [](const QString &) { return nullptr; });
    bool started = true, stopped = false;
    EXPECT_NO_THROW(service.ServiceStart(started));
    EXPECT_FALSE(started);
    service.ServiceStop(stopped);
    EXPECT_TRUE(stopped);
}

// The real program, copied beside its INI so that it finds it.
class ServiceProgramTest : public ServiceLoaderTest {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_SERVICE_APP), Program())); }
    int RunService(const QStringList &AArgs, QMap<QString, QString> AEnv = {})
    {
        AEnv.insert("QT_QPA_PLATFORM", "offscreen");
        const test::TProgramRun run = test::RunProgram(Program(), AArgs, {.Env = AEnv});
        EXPECT_TRUE(run.Finished);
        Output = run.Err + run.Out;
        return run.ExitCode;
    }
    // Builds Source into Package with vappbuild and configures the service to run it.
    void BuildAndConfigure(const QString &Source, const QString &Package)
    {
        const test::TMergedRun build = test::RunMerged(QStringLiteral(VEL_VAPPBUILD), {Source, Package}, {});
        ASSERT_EQ(build.Code, 0) << build.Output.constData();
        Configure("[ApplicationList]\nApplicationFile=" + Package);
    }
    // Starts the service headless in its folder.
    bool StartService(QProcess &P)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        P.setProcessEnvironment(env);
        P.setWorkingDirectory(Dir.path());
        P.start(Program(), {});
        return P.waitForStarted();
    }
    QByteArray Output;
};

TEST_F(ServiceProgramTest, ANotStartedServiceEndsWithAFailure)
{
    EXPECT_EQ(RunService({}), 1);
    EXPECT_EQ(Log(), QStringList({"File not found "}));
    const QString vapp = Package("till.vapp");
    Configure("[ApplicationList]\nApplicationFile=" + vapp);
    QFile::remove(Dir.filePath("vilmoraserviceapp.log"));
    EXPECT_EQ(RunService({}), 1);
    EXPECT_EQ(Log().size(), 2);
    EXPECT_TRUE(Output.contains("did not start"));
}

TEST_F(ServiceProgramTest, InstallAndUninstallRoundTripTheUnitFile)
{
    const QString units = Dir.filePath("units");
    QDir().mkpath(units);
    const QMap<QString, QString> env{{"VELMORA_UNIT_DIR", units}};
    EXPECT_EQ(RunService({"install"}, env), 0);
    const QByteArray unit = ReadBytes(units + "/VilmoraService.service");
    EXPECT_TRUE(unit.contains("ExecStart=\"" + Program().toUtf8() + "\""));
    EXPECT_TRUE(unit.contains("Type=notify"));
    EXPECT_EQ(RunService({"uninstall"}, env), 0);
    EXPECT_FALSE(QFile::exists(units + "/VilmoraService.service"));
    EXPECT_EQ(RunService({"uninstall", units}), 0); // missing: still fine
    // What install writes, systemd accepts.
    EXPECT_EQ(RunService({"install"}, env), 0);
    test::ExpectSystemdAccepts(units + "/VilmoraService.service");
}

TEST_F(ServiceProgramTest, ALibraryRunsUntilSigterm)
{
    const QString package = Dir.filePath("shop.VaPpL");
    BuildAndConfigure(QStringLiteral(VEL_SERVICE_TEST_LIB) + "/service.vappsrc", package);
    QProcess p;
    ASSERT_TRUE(StartService(p));
    // Started once its log says so (the project's folder is not made current by the service).
    for (int i = 0; i < 600 && !Log().contains("Vilmora Service Started"); ++i)
        QThread::msleep(50);
    ASSERT_EQ(Log(), QStringList({"File Loaded " + package, "Project run " + package, "Vilmora Service Started"}))
        << p.readAllStandardError().constData();
    EXPECT_TRUE(QFile::exists(Dir.filePath("started.txt")));
    vel::test::SignalChild(p, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(Log().last(), "Vilmora Service Stoped");
}

// A library whose script the tokenizer refuses: the error is in the service's log with its
// place, in the script error log and on stderr; the service runs on without the script.
TEST_F(ServiceProgramTest, ATokenizerErrorOfTheLibrarysScriptIsLogged)
{
    const QString src = Dir.filePath("src");
    QDir().mkpath(src);
    WriteBytes(src + "/svc.vappsrc", "[Project]\nClass=LIBRARY\nName=MainUnit\nCaption=Broken\nLanguage=DelphiScript\n"
                                     "Script=MainUnit.pas\n[Items]\nCount=0\n");
    WriteBytes(src + "/MainUnit.pas", "procedure Shift(var a: Integer = 1);\nbegin\nend;\n\nbegin\nend.\n");
    const QString package = Dir.filePath("broken.vappl");
    BuildAndConfigure(src + "/svc.vappsrc", package);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(StartService(p));
    ASSERT_TRUE(WaitFor([&] { return Log().contains("Vilmora Service Started"); })) << Log().join('|').toStdString();
    const QStringList errors = Log().filter("Script error");
    ASSERT_EQ(errors.size(), 1) << Log().join('|').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Script error: Default parameter 'a' must be by value or const (line 1, column"))
        << errors[0].toStdString();
    const QString entry = QString::fromUtf8(ReadBytes(Dir.filePath("velmora_log.txt")));
    EXPECT_TRUE(entry.contains("\tUnit [\t]\t\tDefault parameter 'a' must be by value or const\r\n Строка:1, Столбец:"))
        << entry.toStdString();
    vel::test::SignalChild(p, SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAll().contains("Default parameter 'a' must be by value or const"));
}

// A VBScript library whose data module's timer handler never returns: the stop interrupts it.
TEST_F(ServiceProgramTest, AStopSignalInterruptsAVBScriptHandlerThatNeverReturns)
{
    const QString src = Dir.filePath("src");
    QDir().mkpath(src);
    WriteBytes(src + "/svc.vappsrc", "[Project]\nClass=LIBRARY\nName=MainUnit\nCaption=Loop\nLanguage=VBScript\n"
                                     "Script=MainUnit.vbs\n[Items]\nCount=1\nItem0=Data\n"
                                     "[Data]\nClass=DM\nCaption=Data\nForm=Data.dfm\nScript=Data.vbs\nAutoLoad=1\n");
    WriteBytes(src + "/MainUnit.vbs", "Dim Started\n");
    WriteBytes(src + "/Data.dfm", "object Data: TKRDataModule\n  object Timer1: TTimer\n    Interval = 50\n"
                                  "    OnTimer = Spin\n  end\nend\n");
    WriteBytes(src + "/Data.vbs", "Sub Spin(Sender)\n  Timer1.Enabled = False\n  Do While True\n  Loop\nEnd Sub\n");
    BuildAndConfigure(src + "/svc.vappsrc", Dir.filePath("loop.vappl"));
    QProcess p;
    ASSERT_TRUE(StartService(p));
    ASSERT_TRUE(test::WaitUntilSpinning(p.processId(), 30000)) << Log().join('|').toStdString();
    vel::test::SignalChild(p, SIGTERM);
    const bool ended = p.waitForFinished(10000);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(Log().mid(Log().size() - 2),
              QStringList({"A running script was interrupted by the stop", "Vilmora Service Stoped"}))
        << Log().join('|').toStdString();
}

// A library with a data module whose database (embedded, made by isql) the module's
// own main block attaches, then runs DataTail; the project's main block is MainBlock.
class ServiceDatabaseTest : public ServiceProgramTest {
protected:
    void SetUp() override
    {
        ServiceProgramTest::SetUp();
        QDir().mkpath(Dir.filePath("lock"));
        Env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
        Env.insert("FIREBIRD_LOCK", Dir.filePath("lock"));
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        ASSERT_EQ(test::CreateDatabaseWithIsql(Dir.filePath("svc.fdb"), Env), QByteArray());
    }
    // Builds the library and configures the service for it.
    // Handlers are routines of the data module, for events of its Components (dfm text).
    void BuildLibrary(const QByteArray &DataTail, const QByteArray &MainBlock, const QByteArray &Handlers = "",
                      const QByteArray &Components = "")
    {
        const QString src = Dir.filePath("src");
        QDir().mkpath(src);
        WriteBytes(src + "/svc.vappsrc",
                   "[Project]\nClass=LIBRARY\nName=MainUnit\nCaption=Loop\nLanguage=DelphiScript\nScript=MainUnit.pas\n"
                   "[Items]\nCount=1\nItem0=Data\n"
                   "[Data]\nClass=DM\nCaption=Data\nForm=Data.dfm\nScript=Data.pas\nAutoLoad=1\n");
        WriteBytes(src + "/Data.dfm", "object Data: TKRDataModule\n  object Db: TpFIBDatabase\n    DBName = '" +
                                          Dir.filePath("svc.fdb").toUtf8() + "'\n  end\n" + Components + "end\n");
        WriteBytes(src + "/Data.pas", "var F: TextFile; done;\n" + Handlers + "begin\n  Db.Connected := True;\n"
                                      "  AssignFile(F, 'attached.txt'); Rewrite(F);\n"
                                      "  if Db.Connected then Writeln(F, 'attached');\n  CloseFile(F);\n" +
                                          DataTail + "end.\n");
        WriteBytes(src + "/MainUnit.pas", MainBlock);
        const QString package = Dir.filePath("loop.vappl");
        QProcess build;
        build.setProcessEnvironment(Env);
        build.start(QStringLiteral(VEL_VAPPBUILD), {src + "/svc.vappsrc", package});
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().constData();
        Configure("[ApplicationList]\nApplicationFile=" + package);
    }
    void Start()
    {
        Env.insert("NOTIFY_SOCKET", QString::fromLatin1(Notify.Name));
        P.setProcessEnvironment(Env);
        P.setWorkingDirectory(Dir.path());
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.start(Program(), {});
        ASSERT_TRUE(P.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return ReadBytes(Dir.filePath("attached.txt")).contains("attached"); }))
            << P.readAll().constData() << Log().join('|').toStdString();
    }
    // A stop signal, then the program's own end: exit 0 with the stop as the last log entry.
    void StopAndExpectACleanEnd(int Signal = SIGTERM)
    {
        vel::test::SignalChild(P, Signal);
        const bool ended = P.waitForFinished(15000);
        if (!ended)
            P.kill();
        ASSERT_TRUE(ended);
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit) << P.readAll().constData();
        EXPECT_EQ(P.exitCode(), 0) << P.readAll().constData();
        EXPECT_EQ(Log().last(), "Vilmora Service Stoped") << Log().join('|').toStdString();
        // Ready once started, and told the service manager it stops before it closed anything.
        EXPECT_EQ(Notify.Received(), QByteArrayList({"READY=1", "STOPPING=1"}));
    }
    test::TNotifySocket Notify{"velmora-service-test"};
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    QProcess P;
};

// Scripts that never return, with the database attached: each stop signal interrupts them,
// the interruption is logged and the program ends with 0 as it does when idle.
TEST_F(ServiceDatabaseTest, AStopSignalInterruptsAScriptThatNeverReturns)
{
    const struct {
        const char *Kind;
        QByteArray DataTail;
        QByteArray MainBlock;
        QByteArray Handlers = "";
        QByteArray Components = "";
    } cases[] = {
        {"the data module's main block", "  while True do ;\n", "begin\nend.\n"},
        {"a timer handler", "", "begin\nend.\n",
         "procedure Spin(Sender);\nbegin\n  Timer1.Enabled := False;\n  while True do ;\nend;\n",
         "  object Timer1: TTimer\n    Interval = 50\n    OnTimer = Spin\n  end\n"},
    };
    for (const auto &c : cases)
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.Kind) + " " + strsignal(sig));
            QFile::remove(Dir.filePath("vilmoraserviceapp.log"));
            QFile::remove(Dir.filePath("attached.txt"));
            BuildLibrary(c.DataTail, c.MainBlock, c.Handlers, c.Components);
            Start();
            ASSERT_TRUE(test::WaitUntilSpinning(P.processId(), 30000)) << Log().join('|').toStdString();
            StopAndExpectACleanEnd(sig);
            EXPECT_TRUE(Log().contains("A running script was interrupted by the stop")) << Log().join('|').toStdString();
        }
}

// Stops at random moments of the start-up, while the package loads and its data module
// attaches the database: each ends the program cleanly.
TEST_F(ServiceDatabaseTest, AStopAtAnyMomentOfStartUpEndsTheServiceCleanly)
{
    BuildLibrary("", "begin\nend.\n");
    test::TEarlyStops run;
    run.LogFile = Dir.filePath("vilmoraserviceapp.log");
    run.StopLine = "\tVilmora Service Stoped\r\r\n";
    run.Reset = [&](int) { QFile::remove(run.LogFile); };
    run.Start = [&](QProcess &p) {
        p.setProcessEnvironment(Env);
        p.setWorkingDirectory(Dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Program(), {});
    };
    const QStringList failures = test::StopAtRandomMomentsOfStartUp(run);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

// An error in the main block is written to the service's log; the service runs on.
TEST_F(ServiceDatabaseTest, AnErrorInTheMainBlockIsLogged)
{
    BuildLibrary("", "var z;\nbegin\n  z := 0;\n  z := 10 div z;\nend.\n");
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().contains("Vilmora Service Started"); })) << Log().join('|').toStdString();
    const QStringList errors = Log().filter("Script error");
    ASSERT_EQ(errors.size(), 1) << Log().join('|').toStdString();
    EXPECT_TRUE(errors[0].contains("line 4")) << errors[0].toStdString();
    StopAndExpectACleanEnd();
}

// A timer handler that fails on every tick: its error is logged once, then counted.
TEST_F(ServiceDatabaseTest, AScriptErrorThatRepeatsIsLoggedOnceWithItsCount)
{
    BuildLibrary("", "begin\nend.\n", "procedure Fail(Sender);\nbegin\n  done := 0;\n  done := 10 div done;\nend;\n",
                 "  object Timer1: TTimer\n    Interval = 50\n    OnTimer = Fail\n  end\n");
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().contains("Vilmora Service Started"); })) << Log().join('|').toStdString();
    QThread::msleep(2000);  // some forty ticks
    StopAndExpectACleanEnd();
    const QStringList log = Log();
    EXPECT_EQ(log.filter("Script error").size(), 1) << log.join('|').toStdString();
    ASSERT_GE(log.size(), 2);
    const QRegularExpressionMatch m =
        QRegularExpression("^The last script error came (\\d+) more times$").match(log[log.size() - 2]);
    ASSERT_TRUE(m.hasMatch()) << log.join('|').toStdString();
    EXPECT_GE(m.captured(1).toInt(), 10);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VEL_TEST_ASAN)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

// Scripts that would once exhaust the process: runaway recursion grew the heap until the
// kernel killed it, deep nesting overflowed the compiler's native stack. Each ends in a
// script error in the log, with the database attached the process stays up in bounded
// memory, and the stop after it is clean.
TEST_F(ServiceDatabaseTest, RunawayScriptsEndInScriptErrorsAndTheServiceGoesOn)
{
    struct Case {
        const char *Name;
        QByteArray MainBlock;
        QString Error;    // in the logged script error
        QByteArray Caught; // what the block's own try wrote to caught.txt, if it has one
    };
    const Case cases[] = {
        {"recursion",
         "procedure R(N); begin R(N + 1) end;\n"
         "var F: TextFile; s;\nbegin\n  try R(1) except s := ExceptionMessage end;\n"
         "  AssignFile(F, 'caught.txt'); Rewrite(F); Writeln(F, s); CloseFile(F);\n  R(1);\nend.\n",
         QStringLiteral("Переполнение стека"), QStringLiteral("Переполнение стека").toUtf8()},
        {"nesting", "var x;\nbegin\n  x := " + QByteArray(7000, '(') + "1" + QByteArray(7000, ')') + ";\nend.\n",
         QStringLiteral("Expression too complex"), {}},
    };
    // Far below what the runaway scripts took (gigabytes in seconds), well above what the
    // service with Qt and the embedded engine needs (larger under the address sanitizer).
    constexpr qint64 bound = (AddressSanitizer ? qint64(1024) : qint64(256)) << 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Dir.filePath("vilmoraserviceapp.log"));
        QFile::remove(Dir.filePath("attached.txt"));
        QFile::remove(Dir.filePath("caught.txt"));
        BuildLibrary("", c.MainBlock);
        Start();
        ASSERT_TRUE(WaitFor([&] { return Log().contains("Vilmora Service Started"); })) << Log().join('|').toStdString();
        const QStringList errors = Log().filter("Script error");
        ASSERT_EQ(errors.size(), 1) << Log().join('|').toStdString();
        EXPECT_TRUE(errors[0].contains(c.Error)) << errors[0].toStdString();
        if (!c.Caught.isEmpty()) {
            EXPECT_EQ(ReadBytes(Dir.filePath("caught.txt")).trimmed(), c.Caught);
        }
        EXPECT_EQ(P.state(), QProcess::Running);
        const qint64 peak = test::PeakResidentBytes(P.processId());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, bound) << peak / (1 << 20) << " MB";
        StopAndExpectACleanEnd();
    }
}

} // namespace
