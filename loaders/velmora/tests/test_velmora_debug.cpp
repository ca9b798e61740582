// A debugger attached to a running velmora: it sees the sample's documents, breaks
// in a DelphiScript and in a VBScript click handler with the caller on the stack,
// evaluates a global with ",H" and a local, steps over and out, and lets the run end.
#include "platform/axdebug/DebugClient.h"
#include "platform/testing/HeadlessEnv.h"
#include "platform/testing/MergedRun.h"
#include "platform/testing/Waits.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vel::axdebug;
using vel::test::HeadlessEnv;
using vel::test::StartMerged;

struct TSample {
    const char *Name;
    QString Project;      // built sample
    QString Handler;      // the line the breakpoint goes on (trimmed)
    QString CallerAfter;  // the caller's line after the call
    QString GlobalHex;    // "Count,H" at the stop
    QString Local;        // a local of the handler, evaluated after two steps
    QString LocalValue;
};

// The line number (zero-based) of the first line whose trimmed text is Text.
int LineOf(const QString &DocumentText, const QString &Text)
{
    const QStringList lines = DocumentText.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == Text)
            return i;
    return -1;
}

TEST(VelmoraDebug, ADebuggerBreaksStepsAndEvaluatesInTheRunningApplication)
{
    const TSample samples[] = {
        {"DelphiScript", QStringLiteral(VEL_HELLO_VAPP), "Count := Count + 1;", "Self.Release;", "$0", "Sender",
         "TButton("},
        {"VBScript", QStringLiteral(VEL_HELLO_VBS_VAPP), "Count = Count + 1", "MainForm.Release", "&H0", "Greeting",
         "\"Hello, World!\""},
    };
    for (const TSample &s : samples) {
        SCOPED_TRACE(s.Name);
        QTemporaryDir dir;
        const QString project = dir.filePath("app.vapp");
        ASSERT_TRUE(QFile::copy(s.Project, project));
        QFile demo(dir.filePath("demo.txt"));
        ASSERT_TRUE(demo.open(QIODevice::WriteOnly));
        demo.write("World\n");
        demo.close();

        QProcess p;
        auto env = HeadlessEnv(dir);
        env.insert("VELMORA_DEBUG_WAIT", "60000");
        ASSERT_TRUE(StartMerged(p, QStringLiteral(VEL_VELMORA), {project}, env, dir.path()));
        const QString socket = dir.filePath("run/velmora/debug/") + QString::number(p.processId()) + ".sock";
        TDebugClient c;
        // The socket is there once the application has started its debug manager.
        bool open = false;
        for (int i = 0; i < 6000 && !(open = c.Open(socket)); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(open) << p.readAll().constData();
        {
            const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
            qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
            EXPECT_EQ(TDebugClient::RunningApplications(), QStringList{QFileInfo(socket).absoluteFilePath()});
            if (before.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", before);
        }
        ASSERT_EQ(c.NextOf(TMsg::Hello, vel::test::StepWaitMs).S1, "app.vapp");
        c.CauseBreak();

        // Documents come as the scripts load; the first statement run stops.
        QMap<int32_t, TMessage> docs;
        TMessage first;
        for (;;) {
            std::optional<TMessage> m = c.Next(60000);
            ASSERT_TRUE(m.has_value()) << p.readAll().constData();
            if (m->Kind == TMsg::DocumentAdded)
                docs.insert(m->A, *m);
            if (m->Kind == TMsg::Stop) {
                first = *m;
                break;
            }
        }
        ASSERT_FALSE(docs.isEmpty());
        int32_t form = 0;
        for (const TMessage &d : docs)
            if (d.S3 == s.Name && LineOf(d.S4, s.Handler) >= 0)
                form = d.A;
        ASSERT_NE(form, 0);
        const QString text = docs[form].S4;
        const int line = LineOf(text, s.Handler);
        c.SetLineBreakpoint(form, text, line);
        c.Resume(raContinue);

        const TMessage stop = c.NextOf(TMsg::Stop, 60000);
        ASSERT_GE(stop.Frames.size(), 2) << p.readAll().constData();
        EXPECT_EQ(stop.Frames[0].Line, line);
        EXPECT_EQ(stop.Frames[0].Document, form);
        EXPECT_TRUE(stop.Frames[0].Description.contains("Button1Click", Qt::CaseInsensitive))
            << stop.Frames[0].Description.toStdString();
        EXPECT_TRUE(stop.Frames[1].Description.contains("Timer1Timer", Qt::CaseInsensitive))
            << stop.Frames[1].Description.toStdString();
        EXPECT_EQ(c.Evaluate(0, "Count,H", nullptr, vel::test::StepWaitMs), s.GlobalHex);

        c.Resume(raStepOver);
        EXPECT_EQ(c.NextOf(TMsg::Stop, 60000).Frames.value(0).Line, line + 1);
        c.Resume(raStepOver);
        EXPECT_EQ(c.NextOf(TMsg::Stop, 60000).Frames.value(0).Line, line + 2);
        bool isError = true;
        const QString local = c.Evaluate(0, s.Local, &isError, vel::test::StepWaitMs);
        EXPECT_TRUE(local.startsWith(s.LocalValue)) << local.toStdString();
        EXPECT_FALSE(isError);

        c.Resume(raStepOut);
        const TMessage out = c.NextOf(TMsg::Stop, 60000);
        EXPECT_EQ(out.Frames.value(0).Line, LineOf(text, s.CallerAfter));
        c.Resume(raContinue);

        ASSERT_TRUE(p.waitForFinished(60000)) << p.readAll().constData();
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
    }
}

// Applications that were killed leave their debug sockets behind: the next application
// to start removes them, and so does the debugger's scan of the running applications.
TEST(VelmoraDebug, SocketsOfKilledApplicationsAreRemoved)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("app.vapp");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project));  // no demo.txt: it waits for a click
    const auto env = HeadlessEnv(dir);
    const QString folder = dir.filePath("run/velmora/debug/");
    // Starts an application, waits for its socket and kills it: the socket stays.
    auto runAndKill = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(VEL_VELMORA), {project});
        EXPECT_TRUE(p.waitForStarted());
        const QString socket = folder + QString::number(p.processId()) + ".sock";
        for (int i = 0; i < 3000 && !QFileInfo::exists(socket); ++i)
            QThread::msleep(10);
        EXPECT_TRUE(QFileInfo::exists(socket));
        p.kill();
        p.waitForFinished();
        EXPECT_TRUE(QFileInfo::exists(socket));
        return socket;
    };
    const QString first = runAndKill();
    const QString second = runAndKill();
    EXPECT_FALSE(QFileInfo::exists(first)) << "removed by the second application's start";
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    const QStringList running = TDebugClient::RunningApplications();
    qputenv("XDG_RUNTIME_DIR", before);
    EXPECT_TRUE(running.isEmpty()) << running.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(second)) << "removed by the scan";
    EXPECT_TRUE(QDir(folder).entryList(QDir::System | QDir::Files).isEmpty());
}

// Without XDG_RUNTIME_DIR the application and the debugger both take <temp>/runtime-<user>,
// made for this user alone; a folder there that others may use is refused by both, and the
// application says so.
TEST(VelmoraDebug, WithoutARuntimeFolderBothSidesUseTheUsersOwnFolderUnderTemp)
{
    const QString user = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
    struct TEnvKeep {
        QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR"), Temp = qgetenv("TMPDIR");
        ~TEnvKeep()
        {
            Runtime.isEmpty() ? void(qunsetenv("XDG_RUNTIME_DIR")) : void(qputenv("XDG_RUNTIME_DIR", Runtime));
            Temp.isEmpty() ? void(qunsetenv("TMPDIR")) : void(qputenv("TMPDIR", Temp));
        }
    } keep;
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "a new folder" : "a folder others may read");
        QTemporaryDir dir;
        const QString project = dir.filePath("app.vapp");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project)); // no demo.txt: it waits for a click
        const QString temp = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        const QString runtime = temp + "/runtime-" + user;
        if (!open) {
            ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0755), 0);
        }
        auto env = HeadlessEnv(dir);
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temp);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temp));

        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(VEL_VELMORA), {project});
        ASSERT_TRUE(p.waitForStarted());
        const QString socket = runtime + "/velmora/debug/" + QString::number(p.processId()) + ".sock";
        if (open) {
            EXPECT_EQ(DebugSocketFolder(), runtime + "/velmora/debug");
            QStringList running;
            for (int i = 0; i < 3000 && running.isEmpty(); ++i, QThread::msleep(10))
                running = TDebugClient::RunningApplications();
            EXPECT_EQ(running, QStringList{socket});
            TDebugClient c;
            ASSERT_TRUE(c.Open(socket));
            EXPECT_EQ(c.NextOf(TMsg::Hello, vel::test::StepWaitMs).S1, "app.vapp");
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(runtime).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            // Until its own line has come: Qt's warnings about the runtime folder may come first.
            QByteArray said;
            vel::test::WaitUntil([&] {
                p.waitForReadyRead(100);
                said += p.readAllStandardError();
                return said.contains("not this user's alone") || p.state() == QProcess::NotRunning;
            });
            EXPECT_TRUE(said.contains(QFile::encodeName(runtime)) && said.contains("not this user's alone"))
                << said.constData();
            QString refused;
            EXPECT_EQ(DebugSocketFolder(&refused), QString());
            EXPECT_EQ(refused, runtime);
            EXPECT_TRUE(TDebugClient::RunningApplications().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(socket));
        }
        p.kill();
        p.waitForFinished();
    }
}

} // namespace
