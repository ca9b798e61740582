// vappbuild as a tool: a failed, refused or killed build leaves the old project as it
// was; a finished one replaces it whole.
#include "platform/com/ComPtr.h"
#include "platform/svc/testing/ProcessProbe.h"
#include "platform/storage/Storage.h"
#include "platform/testing/RunProgram.h"
#include "platform/testing/TestFiles.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using vel::test::ReadBytes;
using vel::test::WriteBytes;

using namespace vel;

namespace {

// Every element of a compound file with its size, one per line; empty when it does not open.
QStringList Elements(IStorage *storage, const QString &prefix = {})
{
    QStringList out;
    ComPtr<IEnumSTATSTG> e;
    if (Failed(storage->EnumElements(e.Put())))
        return {QStringLiteral("<unreadable>")};
    STATSTG s;
    uint32_t fetched = 0;
    while (e->Next(1, &s, &fetched) == S_OK && fetched == 1) {
        const QString name = prefix + u'/' + s.pwcsName;
        out << name + u' ' + QString::number(s.cbSize);
        if (s.type == STGTY_STORAGE) {
            ComPtr<IStorage> child;
            if (Succeeded(storage->OpenStorage(s.pwcsName, STGM_READ | STGM_SHARE_EXCLUSIVE, child.Put())))
                out << Elements(child.Get(), name);
            else
                out << name + QStringLiteral(" <unopened>");
        }
    }
    out.sort();
    return out;
}

QStringList ProjectElements(const QString &file)
{
    ComPtr<IStorage> root;
    if (Failed(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, root.Put())))
        return {};
    return Elements(root.Get());
}

class VappBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QDir().mkpath(Dir.filePath("src"));
        WriteSources("Old", "begin end.\n");
        ASSERT_EQ(Run(Target), 0) << Error.constData();
        Old = ReadBytes(Target);
        ASSERT_FALSE(Old.isEmpty());
    }
    // A project of one form and one unit; Caption tells the builds apart.
    void WriteSources(const QByteArray &caption, const QByteArray &unit)
    {
        WriteBytes(Src("p.vappsrc"), "[Project]\nClass=PROJECT\nName=MainForm\nCaption=" + caption +
                                         "\nForm=MainForm.dfm\nScript=MainForm.pas\n"
                                         "[Items]\nCount=1\nItem0=Tools\n[Tools]\nClass=UNIT\nScript=Tools.pas\n");
        WriteBytes(Src("MainForm.dfm"), "object MainForm: TKRForm\n  Caption = '" + caption + "'\nend\n");
        WriteBytes(Src("MainForm.pas"), "begin end.\n");
        WriteBytes(Src("Tools.pas"), unit);
    }
    QString Src(const char *name) const { return Dir.filePath(QStringLiteral("src/") + QLatin1String(name)); }
    void Start(QProcess &p, const QString &output)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VEL_VAPPBUILD), {Src("p.vappsrc"), output});
    }
    int Run(const QString &output)
    {
        const test::TProgramRun run = test::RunProgram(QStringLiteral(VEL_VAPPBUILD), {Src("p.vappsrc"), output},
                                                       {.Env = {{"QT_QPA_PLATFORM", "offscreen"}}});
        EXPECT_TRUE(run.Finished);
        Error = run.Err;
        return run.ExitCode;
    }
    // Nothing but the target in the folder: no temporary file left over.
    QStringList Leftovers() const
    {
        return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir Dir;
    QString Target = Dir.filePath("p.vapp");
    QByteArray Old;
    QByteArray Error;
};

TEST_F(VappBuild, AFailedBuildLeavesTheOldProjectByteForByte)
{
    QFile::remove(Src("Tools.pas"));
    EXPECT_EQ(Run(Target), 1);
    EXPECT_TRUE(Error.contains("Tools.pas")) << Error.constData();
    EXPECT_EQ(ReadBytes(Target), Old);
    EXPECT_EQ(Leftovers(), QStringList{"p.vapp"});
}

TEST_F(VappBuild, SourcesThatAreNotRegularFilesOrTooLargeAreRefused)
{
    struct Case {
        const char *What;
        std::function<void(const QString &path)> Make;
        const char *Message;
    };
    const Case cases[] = {
        {"a device", [](const QString &p) { QFile::link("/dev/zero", p); }, "not a regular file"},
        {"a fifo", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "not a regular file"},
        {"a folder", [](const QString &p) { QDir().mkpath(p); }, "not a regular file"},
        {"too large", [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(qint64(17) << 20));
         }, "larger than"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(Src("Tools.pas"));
        QDir(Src("Tools.pas")).removeRecursively();
        c.Make(Src("Tools.pas"));
        EXPECT_EQ(Run(Target), 1);
        EXPECT_TRUE(Error.contains(c.Message)) << Error.constData();
        EXPECT_EQ(ReadBytes(Target), Old);
    }
    // The description itself too.
    QFile::remove(Src("p.vappsrc"));
    ::mkfifo(QFile::encodeName(Src("p.vappsrc")).constData(), 0600);
    EXPECT_EQ(Run(Target), 1);
    EXPECT_TRUE(Error.contains("not a regular file")) << Error.constData();
    EXPECT_EQ(ReadBytes(Target), Old);
    EXPECT_EQ(Leftovers(), QStringList{"p.vapp"});
}

// Killed at random moments, a build leaves the old project or the whole new one, never
// a missing or partial file.
TEST_F(VappBuild, KilledAtRandomMomentsLeavesTheOldOrTheNewProject)
{
    WriteSources("New", "procedure Ready; begin end;\nbegin end.\n");
    const QString reference = Dir.filePath("reference/p.vapp");
    QDir().mkpath(Dir.filePath("reference"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Run(reference), 0) << Error.constData();
    const int buildMs = int(std::max<qint64>(clock.elapsed(), 20));
    const QStringList oldElements = ProjectElements(Target), newElements = ProjectElements(reference);
    ASSERT_FALSE(newElements.isEmpty());
    ASSERT_NE(oldElements, newElements);
    int olds = 0, news = 0;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        WriteBytes(Target, Old);
        QProcess p;
        Start(p, Target);
        ASSERT_TRUE(p.waitForStarted());
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(buildMs) * 1200));
        vel::test::SignalChild(p, SIGKILL);
        p.waitForFinished(10000);
        const QByteArray now = ReadBytes(Target);
        if (now == Old) {
            ++olds;
        } else {
            ASSERT_EQ(ProjectElements(Target), newElements) << "neither the old nor the new project";
            ++news;
        }
    }
    // Both outcomes were reached, so the kills did land inside the builds.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    // A later build clears what killed ones left beside the target.
    ASSERT_EQ(Run(Target), 0) << Error.constData();
    EXPECT_EQ(Leftovers(), QStringList{"p.vapp"});
}

} // namespace

// A form holding a project-item action in its action list builds: the tool runs the runtime
// package's design entries at its start, as the environment does.
TEST_F(VappBuild, AFormWithAProjectItemActionBuilds)
{
    WriteBytes(Src("MainForm.dfm"), "object MainForm: TKRForm\n  Caption = 'Actions'\n"
                                    "  object ActionList1: TActionList\n"
                                    "    object KRItemAction1: TKRItemAction\n"
                                    "      ItemName = 'Tools'\n    end\n  end\nend\n");
    EXPECT_EQ(Run(Target), 0) << Error.constData();
    EXPECT_FALSE(Error.contains("not found")) << Error.constData();
    EXPECT_NE(ReadBytes(Target), Old);
}
