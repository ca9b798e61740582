// The real turnstile programs on an embedded pass database (made on their first run),
// with a client on the controller port and a monitor connected: SIGTERM ends them cleanly, exit 0, stop logged.
#include "platform/svc/testing/NotifySocket.h"
#include "platform/svc/testing/ProcessProbe.h"
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include "ProgramTest.h"
#include "turnstile/app/tests/UserFolders.h"
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vel;
using vel::test::ReadFile;
using vel::test::WaitFor;

namespace {

constexpr quint16 kControllerPort = 1001;  // fixed by the programs

struct ProgramCase {
    const char *Name;
    const char *Path;
    int ServerType;        // 0: no controller link, 1: TCP server on the controller port
    const char *StopLine;  // what the day log says at the stop
};

class ProgramStops : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramStops, SigtermEndsTheProgramCleanly)
{
    const ProgramCase &c = GetParam();
    if (const QString taken = c.ServerType == 1 ? test::ControllerPortTaken(kControllerPort) : QString();
        !taken.isEmpty())
        GTEST_SKIP() << "port " << kControllerPort << " is taken: " << taken.toStdString();
    // The monitor server on a port free now.
    const quint16 monitorPort = test::FreeLoopbackPort();
    ASSERT_NE(monitorPort, 0);
    // The programs read the defaults beside them and this test's own user folders.
    const test::TUserFolders user;
    QTemporaryDir dir;
    const QString program =
        test::PlaceProgram(dir, QString::fromLatin1(c.Name), QString::fromLatin1(c.Path),
                           "UserName=\n[Device Setting]\nServerType=" + QByteArray::number(c.ServerType) +
                               "\nAutoStart=1\nRemote=1\nRemotePort=" + QByteArray::number(monitorPort) + "\n");
    ASSERT_FALSE(program.isEmpty());
    test::TNotifySocket notify("velmora-stop-test");
    ASSERT_TRUE(notify.Bound);
    QProcess p;
    auto env = test::WithPassDatabase(QProcessEnvironment::systemEnvironment(), dir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("NOTIFY_SOCKET", QString::fromLatin1(notify.Name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted());
    const QString log = program + ".log";
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).contains("\tDatabase Open\r"); }, 30000))
        << ReadFile(log).constData() << p.readAll().constData();
    QTcpSocket client;
    if (c.ServerType == 1) {
        ASSERT_TRUE(WaitFor([&] {
            client.connectToHost(QHostAddress::LocalHost, kControllerPort);
            return client.waitForConnected(200);
        }, 10000));
    }
    QTcpSocket monitor;
    ASSERT_TRUE(WaitFor([&] {
        monitor.connectToHost(QHostAddress::LocalHost, monitorPort);
        return monitor.waitForConnected(200);
    }, 10000));
    vel::test::SignalChild(p, SIGTERM);
    const bool ended = p.waitForFinished(10000);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAll().constData();
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
    EXPECT_TRUE(ReadFile(log).contains(QByteArray("\t") + c.StopLine + "\r")) << ReadFile(log).constData();
    EXPECT_FALSE(QFile::exists(program + ".err")) << ReadFile(program + ".err").constData();
    // Told the service manager it stops before it closed anything.
    EXPECT_TRUE(notify.Received().contains("STOPPING=1"));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramStops,
    ::testing::Values(ProgramCase{"vilmoraturnstyler", VEL_TURNSTYLER, 1, "Service Stoped"},
                      ProgramCase{"vilmoraturnstyler", VEL_TURNSTYLER, 0, "Service Stoped"},
                      ProgramCase{"vilsrv", VEL_VILSRV, 1, "Server stopped by a signal"},
                      ProgramCase{"vilsrv", VEL_VILSRV, 0, "Server stopped by a signal"}),
    [](const auto &info) { return std::string(info.param.Name) + (info.param.ServerType ? "Network" : "Alone"); });

} // namespace
