// The application loader as users start it: the sample project run headless, the file
// association written and removed, the first argument alone counting.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRunResult {
    int Code = -1;
    QByteArray Output;
};

TRunResult Velmora(const QStringList &Args, const QString &Folder, const QString &DataHome)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMORA_DIALOGS", "headless");
    env.insert("XDG_DATA_HOME", DataHome);
    env.insert("VELMORA_LOG_DIR", Folder);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(Folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VEL_VELMORA), Args);
    TRunResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "velmora did not end: " << p.readAll().constData();
        return r;
    }
    r.Code = p.exitCode();
    r.Output = p.readAll();
    return r;
}

QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Velmora, RunsTheSampleAndItsScriptsDoTheirWork)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("hello app/hello.vapp");  // a blank in the path arrives whole
    QDir().mkpath(dir.filePath("hello app"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project));
    QFile demo(dir.filePath("hello app/demo.txt"));
    ASSERT_TRUE(demo.open(QIODevice::WriteOnly));
    demo.write("World\n");
    demo.close();

    const TRunResult r = Velmora({project, "ignored second argument"}, dir.path(), dir.filePath("share"));
    EXPECT_EQ(r.Code, 0) << r.Output.constData();
    // The click handler greeted through the unit and the AutoLoad data module wrote the list
    // beside the project (its folder is the current one while it runs).
    EXPECT_EQ(ReadText(dir.filePath("hello app/greetings.txt")).trimmed(), "1: World") << r.Output.constData();
}

TEST(Velmora, RunsTheSampleScriptedInVBScript)
{
    // The form's VBScript greets on its own and closes the form: the run ends only when
    // its create, timer and click handlers all ran.
    QTemporaryDir dir;
    const QString project = dir.filePath("hellovbs.vapp");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VBS_VAPP), project));
    const TRunResult r = Velmora({project}, dir.path(), dir.filePath("share"));
    EXPECT_EQ(r.Code, 0) << r.Output.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath("velmora_log.txt"))) << ReadText(dir.filePath("velmora_log.txt")).toStdString();
}

TEST(Velmora, InstallAndUninstallTheFileAssociation)
{
    QTemporaryDir dir;
    const QString share = dir.filePath("share");
    EXPECT_EQ(Velmora({"install"}, dir.path(), share).Code, 0);
    const QString desktop = ReadText(share + "/applications/velmora.desktop");
    EXPECT_TRUE(desktop.contains("velmora\" %f")) << desktop.toStdString();
    EXPECT_TRUE(QFile::exists(share + "/mime/packages/velmora.xml"));
    EXPECT_EQ(Velmora({"uninstall"}, dir.path(), share).Code, 0);
    EXPECT_FALSE(QFile::exists(share + "/applications/velmora.desktop"));
    EXPECT_EQ(Velmora({"uninstall"}, dir.path(), share).Code, 0);
}

} // namespace
