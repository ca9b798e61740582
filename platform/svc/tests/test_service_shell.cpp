// Unit files, the stop signal and readiness of our daemons.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/StopSignals.h"
#include "platform/svc/ServiceShell.h"
#include "platform/svc/testing/NotifySocket.h"
#include "platform/svc/testing/UnitVerify.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using namespace vel;

// Checks the daemon helpers by their effects: the text of a written unit file, systemd's verdict
// on it, the calls a raised signal leads to, and the datagram a notify socket receives. The signal
// tests raise real signals in the test process itself and build a QCoreApplication of their own,
// since the stop has to end its event loop. Signal handlers and NOTIFY_SOCKET belong to the whole
// process, so a test that changes them can affect those run after it.
TEST(ServiceShell, UnitFileRoundTripAndRefusedPaths)
{
    QTemporaryDir dir;
    const TUnitFile unit{"VilmoraService", "Vilmora Service Application Loader", "Vilmora Script loader",
                         "/opt/vel mora/vilmoraserviceapp", true};
    const QString file = WriteSystemdUnit(dir.path(), unit);
    EXPECT_EQ(file, dir.filePath("VilmoraService.service"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Type=notify\n"));
    EXPECT_TRUE(text.contains("ExecStart=\"/opt/vel mora/vilmoraserviceapp\"\n"));
    // The folder is the program's own, and unlike ExecStart it stands without quotes even with a
    // blank in it.
    EXPECT_TRUE(text.contains("WorkingDirectory=/opt/vel mora\n"));
    EXPECT_TRUE(text.contains("Description=Vilmora Script loader\n"));
    RemoveSystemdUnit(dir.path(), "VilmoraService");
    RemoveSystemdUnit(dir.path(), "VilmoraService");  // missing: no error
    EXPECT_FALSE(QFile::exists(file));

    // Each of these would break the quoted ExecStart value: a quote ends it, a newline ends the
    // line, a backslash starts an escape.
    for (const char *bad : {"/opt/a\"b", "/opt/a\nb", "/opt/a\\b"})
        EXPECT_THROW(WriteSystemdUnit(dir.path(), {"X", "X", "X", bad, false}), Exception) << bad;
    EXPECT_THROW(WriteSystemdUnit(dir.filePath("no/such"), unit), Exception);
    EXPECT_EQ(SystemdUnitDir("/tmp/u"), "/tmp/u");
}

// systemd reads back what we wrote, blanks and specifier characters in the path included.
TEST(ServiceShell, SystemdAcceptsTheUnitFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("vel mora 100% $HOME");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/the daemon";
    // systemd-analyze verify also checks that the ExecStart program exists and is executable, so a
    // real one is put there.
    ASSERT_TRUE(QFile::copy("/bin/true", program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    const QString file = WriteSystemdUnit(dir.path(), {"vel-test", "Test", "A test daemon", program, true});
    const QString text = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    // systemd expands specifiers in this value, so 100% must become 100%%; the dollar sign stays
    // single.
    EXPECT_TRUE(text.contains("WorkingDirectory=" + dir.path() + "/vel mora 100%% $HOME\n")) << text.toStdString();
    test::ExpectSystemdAccepts(file);
}

TEST(ServiceShell, SigtermRunsTheStopOnTheEventLoop)
{
    int argc = 1;
    char name[] = "svc_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int stops = 0;
    TStopSignal stop([&] {
        ++stops;
        app.quit();
    });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, &app, [&] { app.exit(1); });  // a guard only: never reached when it works
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(stops, 1);
}

// A stop that came before the watcher existed, and one sent after a library put a
// handler of its own in place (as the embedded database engine does), both arrive.
TEST(ServiceShell, EarlyStopsAndForeignHandlersDoNotLoseTheStop)
{
    int argc = 1;
    char name[] = "svc_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Must come before the raise: SIGTERM's default action would end the test program.
    InstallStopSignals();
    ::raise(SIGTERM);
    int stops = 0;
    {
        TStopSignal stop([&] {
            ++stops;
            app.quit();
        });
        QTimer::singleShot(5000, &app, [&] { app.exit(1); });
        EXPECT_EQ(app.exec(), 0);
    }
    std::signal(SIGTERM, SIG_IGN);
    ReassertStopSignals();
    TStopSignal again([&] {
        ++stops;
        app.quit();
    });
    std::signal(SIGINT, SIG_IGN);  // replaced within a second by the watcher itself
    // Later than the second the watcher has to replace SIGINT's handler. Both signals together may
    // add one stop only: 1 from the first watcher plus 1 gives 2.
    QTimer::singleShot(1500, [] { ::raise(SIGINT); ::raise(SIGTERM); });
    QTimer::singleShot(8000, &app, [&] { app.exit(1); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(stops, 2);
}

TEST(ServiceShell, ReadinessReachesTheNotifySocket)
{
    qunsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(NotifyServiceManager("READY=1"));

    test::TNotifySocket manager;
    ASSERT_TRUE(manager.Bound);
    qputenv("NOTIFY_SOCKET", manager.Name);
    EXPECT_TRUE(NotifyServiceManager("READY=1"));
    // Received() does not wait: the datagram is already queued once the send has returned.
    EXPECT_EQ(manager.Received(), QByteArrayList{"READY=1"});
    qunsetenv("NOTIFY_SOCKET");
}
