// The programs started on a machine where the system's Firebird server runs (the fixture
// starts it), as on most of our users' machines: none of them asks that server anything at
// start, and a stop signal at any moment of the start-up ends them within a second.
#include "platform/svc/testing/EarlyStops.h"
#include "platform/testing/HeadlessEnv.h"
#include "platform/testing/TestFiles.h"
#include "turnstile/app/tests/programs/ProgramTest.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <csignal>
#include <gtest/gtest.h>

namespace {

struct TProgram {
    const char *Name;
    // Prepares Dir; the program and its arguments.
    std::function<QStringList(const QTemporaryDir &Dir, QProcessEnvironment &Env)> Place;
    const char *LogName;  // the log the program writes a clean stop into, beside the project
    const char *StopLine; // that line
};

void PrintTo(const TProgram &Program, std::ostream *Out)
{
    *Out << Program.Name;
}

QStringList PlaceHello(const QTemporaryDir &Dir, QProcessEnvironment &)
{
    QFile::copy(QStringLiteral(VEL_HELLO_VAPP), Dir.filePath("hello.vapp"));
    vel::test::WriteBytes(Dir.filePath("demo.txt"), "World\n");
    return {QStringLiteral(VEL_VELMORA), Dir.filePath("hello.vapp")};
}

// Without a package to run: the service loader sets up and ends with a failure.
QStringList PlaceServiceLoader(const QTemporaryDir &, QProcessEnvironment &)
{
    return {QStringLiteral(VEL_SERVICE_APP)};
}

QStringList PlaceTurnstyler(const QTemporaryDir &Dir, QProcessEnvironment &Env)
{
    // No controller link and no monitor: nothing on a fixed port.
    const QString program =
        vel::test::PlaceProgram(Dir, "vilmoraturnstyler", QStringLiteral(VEL_TURNSTYLER),
                                "UserName=\n[Device Setting]\nServerType=0\nAutoStart=1\nRemote=0\n");
    Env = vel::test::WithPassDatabase(Env, Dir);
    return {program};
}

const TProgram kVelmora{"velmora", PlaceHello, nullptr, nullptr};
const TProgram kServiceLoader{"vilmoraserviceapp", PlaceServiceLoader, nullptr, nullptr};
const TProgram kTurnstyler{"vilmoraturnstyler", PlaceTurnstyler, "vilmoraturnstyler.log", "\tService Stoped\r"};

QProcessEnvironment Environment(const QTemporaryDir &Dir)
{
    QProcessEnvironment env = vel::test::HeadlessEnv(Dir);
    // The client's own configuration (no provider list): the defaults, as a user has them.
    env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    env.insert("FIREBIRD_LOCK", Dir.filePath("lock"));
    QDir().mkpath(Dir.filePath("lock"));
    return env;
}

bool ServerRuns()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    return s.waitForConnected(2000);
}

class BesideServer : public ::testing::TestWithParam<TProgram> {
protected:
    void SetUp() override
    {
        if (!QFile::exists(qEnvironmentVariable("VELMORA_DB_SERVER_DIR") + "/ready"))
            GTEST_SKIP() << "the system's Firebird server is not up (see the fixture's output)";
        ASSERT_TRUE(ServerRuns());
    }
};

// strace sees every connect of the program and of its threads: none goes to the server's port.
TEST_P(BesideServer, StartsWithoutAskingTheServer)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const TProgram &c = GetParam();
    QTemporaryDir dir;
    QProcessEnvironment env = Environment(dir);
    const QStringList args = c.Place(dir, env);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString trace = dir.filePath("connects.txt");
    p.start(strace, QStringList{"-f", "-qq", "-e", "trace=connect", "-o", trace} + args);
    ASSERT_TRUE(p.waitForStarted());
    // The sample and the loader without a package end by themselves; the service runs until
    // it is stopped (the signal goes to it, not to strace, which would leave it running).
    if (!p.waitForFinished(5000)) {
        const QByteArray child = vel::test::ReadFile(QStringLiteral("/proc/%1/task/%1/children").arg(p.processId()));
        ASSERT_GT(child.trimmed().toLongLong(), 0);
        ::kill(pid_t(child.trimmed().toLongLong()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(20000));
    }
    ASSERT_TRUE(QFile::exists(trace)) << p.readAll().constData();
    const QByteArray connects = vel::test::ReadFile(trace);
    EXPECT_FALSE(connects.contains("sin_port=htons(3050)")) << connects.constData();
}

INSTANTIATE_TEST_SUITE_P(Programs, BesideServer, ::testing::Values(kVelmora, kServiceLoader, kTurnstyler),
                         [](const auto &info) { return std::string(info.param.Name); });

// The programs that stay up until they are stopped (the sample ends after its greeting,
// unless its start waits).
class StoppedBesideServer : public BesideServer {};

// Many starts, each stopped at a random moment of its first second.
TEST_P(StoppedBesideServer, AStopAtAnyMomentOfStartUpEndsItWithinASecond)
{
    const TProgram &c = GetParam();
    QTemporaryDir dir;
    QProcessEnvironment env = Environment(dir);
    const QStringList args = c.Place(dir, env);
    vel::test::TEarlyStops run;
    run.Tries = 30;
    run.Within = 1000;
    if (c.LogName) {
        run.LogFile = dir.filePath(c.LogName);
        run.StopLine = c.StopLine;
    }
    run.Reset = [&](int) {
        if (c.LogName)
            QFile::remove(run.LogFile);
    };
    run.Start = [&](QProcess &p) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(args.first(), args.mid(1));
    };
    const QStringList failures = vel::test::StopAtRandomMomentsOfStartUp(run);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, StoppedBesideServer, ::testing::Values(kVelmora, kTurnstyler),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
