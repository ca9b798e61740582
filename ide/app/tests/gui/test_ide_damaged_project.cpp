// A damaged project file named on the command line, on a (virtual) display with a window
// manager: the environment shows the error in a message box and stays up with no project.
#include "platform/testing/PrivateDisplay.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The test's own X display (other tests' windows and window managers stay on theirs).
vel::test::TPrivateDisplay gDesktop;
QProcessEnvironment gDisplay;

// The names of the visible windows (xdotool's search).
QStringList VisibleWindows()
{
    QProcess x;
    x.setProcessEnvironment(gDisplay);
    x.start("xdotool", {"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
    x.waitForFinished(10000);
    return QString::fromUtf8(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

template <class F>
bool WaitFor(F Condition, int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

TEST(IdeDamagedProject, TheErrorIsShownAndTheEnvironmentStaysUpWithNoProject)
{
    if (vel::test::TPrivateDisplay::Missing() != QString() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb, openbox or xdotool is missing";
    // A display of its own, with its own window manager.
    const QString noDesktop = gDesktop.Start();
    ASSERT_TRUE(noDesktop.isEmpty()) << noDesktop.toStdString();
    gDisplay = gDesktop.Environment();
    QTemporaryDir dir;
    const QString project = dir.filePath("damaged.vapp");
    {
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));  // no compound file
    }
    QProcess ide;
    auto env = gDisplay;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    ide.setProcessEnvironment(env);
    ide.setProcessChannelMode(QProcess::MergedChannels);
    ide.start(QStringLiteral(VEL_VELMORAIDE), {project});
    ASSERT_TRUE(ide.waitForStarted());
    // The message box carries the application's title.
    const QString title = QStringLiteral("VelmoraIDE");
    auto box = [&] { return VisibleWindows().contains(title); };
    const bool boxShown = WaitFor(box, 60000);
    EXPECT_TRUE(boxShown) << ide.readAll().constData();
    EXPECT_EQ(ide.state(), QProcess::Running) << ide.readAll().constData();
    if (boxShown) {
        QProcess key;
        key.setProcessEnvironment(gDisplay);
        key.start("xdotool", {"key", "Return"});
        key.waitForFinished(10000);
        EXPECT_TRUE(WaitFor([&] { return !box(); }, 10000));
        // Up with no project: its main window is there with the caption it has before any
        // project was current, and it does not end by itself.
        EXPECT_FALSE(ide.waitForFinished(2000)) << ide.readAll().constData();
        const QStringList windows = VisibleWindows();
        EXPECT_TRUE(windows.contains(QStringLiteral("Tinkerwell"))) << windows.join('|').toStdString();
    }
    ide.kill();
    ide.waitForFinished();
    gDesktop.Stop();
}

} // namespace
