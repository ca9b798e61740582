#pragma once
// An X display of a test's own: Xvfb on a display number it picks itself and, when asked,
// openbox on it (windows placed and activated as on a desktop), so that no other test's
// windows share it. Both end with the object. Made without Qt's process class, so that it
// can come up before the test's application. Header only, for the tests of every layer.
#include "platform/testing/Waits.h"
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vel::test {

class TPrivateDisplay {
public:
    TPrivateDisplay() = default;
    ~TPrivateDisplay() { Stop(); }
    TPrivateDisplay(const TPrivateDisplay &) = delete;
    TPrivateDisplay &operator=(const TPrivateDisplay &) = delete;

    // Empty when the servers are installed; otherwise which is not (a test skips then).
    static QString Missing(bool WindowManager = true)
    {
        QStringList tools{QStringLiteral("Xvfb")};
        if (WindowManager)
            tools << QStringLiteral("openbox");
        for (const QString &tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return tool + QStringLiteral(" is not installed");
        return {};
    }
    // Empty once the display (and the window manager) answer; otherwise why not. Returns as
    // soon as they do: a loaded machine may take many seconds to start a server.
    QString Start(bool WindowManager = true, const char *Screen = "1280x1024x24", int Milliseconds = StepWaitMs)
    {
        if (const QString missing = Missing(WindowManager); !missing.isEmpty())
            return missing;
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return QStringLiteral("no pipe for the display's number");
        FServer = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", Screen, "-nolisten", "tcp"}, environ, ready[1]);
        ::close(ready[1]);
        QElapsedTimer t;
        t.start();
        QByteArray number;
        pollfd p{ready[0], POLLIN, 0};
        while (!number.endsWith('\n') && t.elapsed() < Milliseconds) {
            const int n = ::poll(&p, 1, 100);
            if (n < 0 && errno != EINTR)
                break;
            char c;
            if (n > 0 && ::read(ready[0], &c, 1) != 1)
                break; // the server ended before it said its number
            if (n > 0)
                number += c;
        }
        ::close(ready[0]);
        if (number.trimmed().isEmpty())
            return FServer < 0 ? QStringLiteral("Xvfb could not be started") : QStringLiteral("Xvfb gave no display");
        FDisplay = ":" + number.trimmed();
        if (!WindowManager)
            return {};
        const std::vector<QByteArray> env = DisplayEnvironment();
        std::vector<char *> envp = Pointers(env);
        FManager = Spawn({"openbox", "--sm-disable"}, envp.data());
        // The window manager is there once it answers for the screen.
        const bool ask = !QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty();
        while (t.elapsed() < Milliseconds) {
            if (!Alive(FManager))
                return QStringLiteral("openbox ended at its start");
            if (ask ? Succeeds({"wmctrl", "-m"}, envp.data()) : t.elapsed() > 1000)
                return {};
            QThread::msleep(50);
        }
        return QStringLiteral("openbox did not take the display");
    }
    void Stop()
    {
        for (pid_t *p : {&FManager, &FServer})
            if (*p > 0) {
                ::kill(*p, SIGTERM);
                ::waitpid(*p, nullptr, 0);
                *p = -1;
            }
        if (FInProcess) {
            qputenv("DISPLAY", FKeptDisplay);
            FInProcess = false;
        }
    }

    // ":N".
    QString Display() const { return QString::fromLatin1(FDisplay); }
    // Base with this display, Qt's X platform and no Wayland: for a program started on it.
    QProcessEnvironment Environment(QProcessEnvironment Base = QProcessEnvironment::systemEnvironment()) const
    {
        Base.insert(QStringLiteral("DISPLAY"), Display());
        Base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return Base;
    }
    // This process's windows go to the display from now on (DISPLAY is given back at Stop).
    void UseInThisProcess()
    {
        if (!FInProcess)
            FKeptDisplay = qgetenv("DISPLAY");
        FInProcess = true;
        qputenv("DISPLAY", FDisplay);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // An X tool's standard output, run on the display (wmctrl, xdotool, import).
    QString Tool(const QString &Program, const QStringList &Args) const
    {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(Program, Args);
        p.waitForFinished(StepWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    static std::vector<char *> Pointers(const std::vector<QByteArray> &Strings)
    {
        std::vector<char *> out;
        for (const QByteArray &s : Strings)
            out.push_back(const_cast<char *>(s.constData()));
        out.push_back(nullptr);
        return out;
    }
    std::vector<QByteArray> DisplayEnvironment() const
    {
        std::vector<QByteArray> env;
        for (char **e = environ; *e; ++e)
            if (!QByteArray(*e).startsWith("DISPLAY="))
                env.emplace_back(*e);
        env.push_back("DISPLAY=" + FDisplay);
        return env;
    }
    // The program's output goes nowhere; Fd3, when given, becomes its descriptor 3.
    static pid_t Spawn(const std::vector<QByteArray> &Args, char **Env, int Fd3 = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (Fd3 >= 0)
            posix_spawn_file_actions_adddup2(&actions, Fd3, 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char *> argv = Pointers(Args);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), Env) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static bool Succeeds(const std::vector<QByteArray> &Args, char **Env)
    {
        const pid_t pid = Spawn(Args, Env);
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static bool Alive(pid_t Pid) { return Pid > 0 && ::waitpid(Pid, nullptr, WNOHANG) == 0; }

    pid_t FServer = -1, FManager = -1;
    QByteArray FDisplay, FKeptDisplay;
    bool FInProcess = false;
};

} // namespace vel::test
