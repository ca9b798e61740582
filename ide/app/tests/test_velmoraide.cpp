// The program as users start it: its usage, a headless start with a project, and the
// association's "Edit" action that the loader's install writes, which starts this program.
#include "platform/testing/MergedRun.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TRun = vel::test::TMergedRun;

// Display names the X display the program is given; empty: the offscreen platform.
TRun Start(const QString &Program, const QStringList &Args, const QTemporaryDir &Dir, const QString &Display = {})
{
    vel::test::TProgramOptions options;
    options.Env = {{"VELMORA_DIALOGS", "headless"},
                   {"XDG_CONFIG_HOME", Dir.filePath("config")},
                   {"XDG_DATA_HOME", Dir.filePath("share")},
                   {"VELMORA_LOG_DIR", Dir.path()}};
    if (Display.isEmpty()) {
        options.Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        options.Base = QProcessEnvironment::systemEnvironment();
        options.Base.remove(QStringLiteral("QT_QPA_PLATFORM"));
        options.Base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        options.Env.insert(QStringLiteral("DISPLAY"), Display);
    }
    options.WorkingDirectory = Dir.path();
    options.TimeoutMs = 120000;
    return vel::test::RunMerged(Program, Args, options);
}

QString PlaceSample(const QTemporaryDir &Dir)
{
    const QString project = Dir.filePath("hello.vapp");
    EXPECT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project));
    return project;
}

} // namespace

TEST(VelmoraIde, HelpAndAHeadlessStart)
{
    QTemporaryDir dir;
    const TRun help = Start(QStringLiteral(VEL_VELMORAIDE), {"--help"}, dir);
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Output.startsWith("Usage: velmoraide")) << help.Output.constData();
    // Without a desktop it opens the project it was given, says so and what it lacks, and ends.
    const QString project = PlaceSample(dir);
    const TRun run = Start(QStringLiteral(VEL_VELMORAIDE), {"hello.vapp"}, dir);
    EXPECT_EQ(run.Code, 1) << run.Output.constData();
    EXPECT_TRUE(run.Output.contains("velmoraide: opened " + QFile::encodeName(project))) << run.Output.constData();
    EXPECT_TRUE(run.Output.contains("needs a desktop")) << run.Output.constData();
    const TRun missing = Start(QStringLiteral(VEL_VELMORAIDE), {"gone.vapp"}, dir);
    EXPECT_EQ(missing.Code, 1);
    EXPECT_TRUE(missing.Output.contains("no project opened")) << missing.Output.constData();
    // A display named that nobody serves (left from another session) is no desktop either,
    // not a core dump.
    ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711")));
    const TRun away = Start(QStringLiteral(VEL_VELMORAIDE), {"hello.vapp"}, dir, QStringLiteral(":4711"));
    EXPECT_EQ(away.Code, 1) << away.Output.constData();
    EXPECT_TRUE(away.Output.contains("needs a desktop")) << away.Output.constData();
}

// "velmora install" writes the desktop entry whose "Edit" action is this program beside the
// loader; started as the entry says, it opens the project.
TEST(VelmoraIde, TheAssociationsEditActionStartsTheEnvironment)
{
    QTemporaryDir dir;
    const TRun install = Start(QStringLiteral(VEL_VELMORA), {"install"}, dir);
    ASSERT_EQ(install.Code, 0) << install.Output.constData();
    QFile entry(dir.filePath("share/applications/velmora.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    const int at = text.indexOf("[Desktop Action Edit]");
    ASSERT_GE(at, 0) << text.toStdString();
    const auto m = QRegularExpression(R"re(\nExec=("([^"]+)"|(\S+)) %f)re").match(text, at);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QString program = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    EXPECT_EQ(QFileInfo(program).canonicalFilePath(), QFileInfo(QStringLiteral(VEL_VELMORAIDE)).canonicalFilePath());
    const QString project = PlaceSample(dir);
    const TRun run = Start(program, {project}, dir);
    EXPECT_TRUE(run.Output.contains("velmoraide: opened " + QFile::encodeName(project))) << run.Output.constData();
}
