// The main window with a designed form, the object inspector and the palette, as a person
// sees them on a (virtual) display; without one the test skips.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(IdeScreenshot, TheMainWindowWithTheDesignerTheInspectorAndThePalette)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    QTemporaryDir dir;
    const QString project = dir.filePath("hello.vapp");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEL_HELLO_VAPP), project));
    const QString shot = QDir(qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath())).filePath("ide_screenshot.png");
    QFile::remove(shot);
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("VELMORA_IDE_SCREENSHOT", shot);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VEL_VELMORAIDE), {project});
    ASSERT_TRUE(p.waitForFinished(120000)) << p.readAll().constData();
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
    QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    // The bar across the top and, below it, the inspector and the designed form.
    EXPECT_GE(image.width(), 600);
    EXPECT_GE(image.height(), 300);
}
