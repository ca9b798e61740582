// The real programs as installers and gate staff start them: the service's command words,
// and the desk program on a display of its own with a window manager, driven by keys sent
// through the X server (closing the window, answering its question, a second copy).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include "ProgramTest.h"
#include "platform/testing/PrivateDisplay.h"
#include "turnstile/app/tests/UserFolders.h"
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

using vel::test::ReadFile;
using vel::test::WaitFor;

namespace {

struct WordCase {
    QStringList Args;
    int Status;
    bool UnitAfter;     // the unit file is there afterwards
    const char *Output; // part of stdout or stderr
};

TEST(TurnstileServiceWords, TheLoadersWordsAndAUsageLine)
{
    QTemporaryDir dir;
    const QString unit = dir.filePath("VilmoraTurnStyle.service");
    const WordCase cases[] = {
        {{"install", dir.path()}, 0, true, "VilmoraTurnStyle.service"},
        {{"uninstall", dir.path()}, 0, false, ""},
        {{"--install", dir.path()}, 0, true, "VilmoraTurnStyle.service"},
        {{"--uninstall", dir.path()}, 0, false, ""},
        {{"instal"}, 2, false, "usage: "},
        {{"--start"}, 2, false, "usage: "},
        {{"--help"}, 0, false, "usage: "},
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_UNIT_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(VEL_TURNSTYLER, c.Args);
        ASSERT_TRUE(p.waitForFinished(10000)) << "still running: the word started the server";
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), c.Status) << out.constData();
        EXPECT_EQ(QFile::exists(unit), c.UnitAfter);
        EXPECT_TRUE(out.contains(c.Output)) << out.constData();
        EXPECT_FALSE(QFile::exists(dir.filePath("vilmoraturnstyler.log"))) << "the server ran";
    }
}

// Installing into a folder that is not there makes it; where it cannot be made, the
// installer is told why in Russian.
TEST(TurnstileServiceWords, InstallMakesTheUnitFolder)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("etc/systemd/system");
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString underFile = dir.filePath("file/units");
    struct Case {
        QString Folder;
        int Status;
        QString Output;
    };
    const Case cases[] = {
        {missing, 0, missing + "/VilmoraTurnStyle.service"},
        {underFile, 1,
         "Не удалось создать папку " + underFile + " для файла службы: на этом пути лежит файл, а не папка"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Folder.toStdString());
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(VEL_TURNSTYLER, {"install", c.Folder});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        EXPECT_EQ(p.exitCode(), c.Status) << out.toStdString();
        EXPECT_EQ(out, c.Output);
        EXPECT_EQ(QFile::exists(c.Folder + "/VilmoraTurnStyle.service"), c.Status == 0);
    }
}

// A display of this test's own (Xvfb) with openbox on it, and the keys sent through it.
struct Desktop : vel::test::TPrivateDisplay {
    // The visible windows of a process.
    QStringList Windows(qint64 pid) const
    {
        return Tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split(u'\n', Qt::SkipEmptyParts);
    }
    void Key(const QString &window, const QString &key) const
    {
        Tool("xdotool", {"windowactivate", "--sync", window});
        Tool("xdotool", {"key", "--clearmodifiers", key});
    }
};

struct Desk {
    QProcess P;
    void Start(const Desktop &d, const QString &program, const QTemporaryDir &dir)
    {
        auto env = vel::test::WithPassDatabase(d.Environment(), dir);
        // In the sanitizer trees: the X libraries keep their caches to the end; the leak
        // check of these programs is the signal test's.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
        P.setProcessEnvironment(env);
        P.start(program, {});
    }
    ~Desk()
    {
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished(3000);
        }
    }
};

// Started where there is no desktop (a terminal over the network, a service manager), the desk
// program says what it needs and which program serves without a desktop, and ends.
TEST(TurnstileDeskProgram, WithoutADesktopItSaysWhatItNeedsAndEnds)
{
    QTemporaryDir dir;
    const QString program = vel::test::PlaceProgram(dir, "vilsrv", VEL_VILSRV, "[Device Setting]\nServerType=0\n");
    ASSERT_FALSE(program.isEmpty());
    // No display named, and one named that nobody serves (left from another session).
    for (const QString &display : {QString(), QStringLiteral(":4711")}) {
        SCOPED_TRACE(display.toStdString());
        ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(program, {});
        ASSERT_TRUE(p.waitForFinished(20000)) << "still running without a desktop";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "it crashed";
        EXPECT_EQ(p.exitCode(), 1);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.contains("нужен рабочий стол") && said.contains("vilmoraturnstyler")) << said.toStdString();
    }
}

TEST(TurnstileDeskProgram, SecondCopyRefusesAndQuitWithYesEnds)
{
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "wmctrl"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    Desktop desktop;
    const QString noDesktop = desktop.Start();
    ASSERT_TRUE(noDesktop.isEmpty()) << "no display of our own: " << noDesktop.toStdString();
    // The programs read the defaults beside them and this test's own user folders.
    const vel::test::TUserFolders user;

    QTemporaryDir dir;
    const QString program =
        vel::test::PlaceProgram(dir, "vilsrv", VEL_VILSRV, "[Device Setting]\nServerType=0\nAutoStart=1\n");
    ASSERT_FALSE(program.isEmpty());
    Desk first;
    first.Start(desktop, program, dir);
    ASSERT_TRUE(first.P.waitForStarted());
    // No tray on this desktop: the window is shown, and the server starts by itself.
    ASSERT_TRUE(WaitFor([&] { return desktop.Windows(first.P.processId()).size() == 1; }, 20000));
    const QString window = desktop.Windows(first.P.processId()).first();
    EXPECT_EQ(desktop.Tool("xdotool", {"getwindowname", window}), "Vilmora Сервер турникетов");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(program + ".log").contains("\tDatabase Open\r"); }, 30000))
        << ReadFile(program + ".log").constData() << first.P.readAll().constData();

    // A second copy says so on the desktop and on stderr, and stops.
    Desk second;
    second.Start(desktop, program, dir);
    ASSERT_TRUE(second.P.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return !desktop.Windows(second.P.processId()).isEmpty() ||
                                     second.P.state() == QProcess::NotRunning; }, 20000));
    const QStringList boxes = desktop.Windows(second.P.processId());
    ASSERT_EQ(boxes.size(), 1) << "the second copy showed no notice";
    desktop.Key(boxes.first(), "Return");
    ASSERT_TRUE(second.P.waitForFinished(10000)) << "the second copy keeps running";
    EXPECT_EQ(second.P.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.P.readAllStandardError()).contains("уже запущен"));
    EXPECT_EQ(first.P.state(), QProcess::Running);

    // The window closed through the window manager; the question answered with its
    // default button, Yes: the program ends, its server stopped and the database detached.
    desktop.Key(window, "alt+F4");
    QString question;
    ASSERT_TRUE(WaitFor([&] {
        for (const QString &w : desktop.Windows(first.P.processId()))
            if (w != window)
                question = w;
        return !question.isEmpty();
    }, 10000)) << "no question";
    desktop.Key(question, "Return");
    const bool ended = first.P.waitForFinished(10000);
    ASSERT_TRUE(ended) << "still running 10 s after Yes";
    EXPECT_EQ(first.P.exitCode(), 0) << first.P.readAll().constData();
    EXPECT_TRUE(ReadFile(program + ".log").contains("\tServer stopped\r")) << ReadFile(program + ".log").constData();
    EXPECT_FALSE(QFile::exists(program + ".err")) << ReadFile(program + ".err").constData();
}

} // namespace
