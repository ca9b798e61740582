// The screen reader against a program of its own process: windows, widgets found by role and
// text, states, a table's cells, and the buses it starts gone afterwards.
#include "platform/forms/testing/ScreenReader.h"
#include "platform/testing/Waits.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vel::screenreader;

namespace {

// Ties the subject program's life to a scope. Declared in a test body, it is destroyed before the
// fixture's Bus, so the program ends while its bus still exists.
struct TSubject {
    QProcess Process;
    explicit TSubject(const TAccessibilityBus &Bus)
    {
        // The environment has to be complete before start(), since the child gets its copy at
        // launch. The platform is set to xcb over whatever the bus environment holds, so the
        // program opens its windows on the X display.
        auto env = Bus.Environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        Process.setProcessEnvironment(env);
        Process.setProcessChannelMode(QProcess::ForwardedChannels);
        Process.start(QStringLiteral(VEL_READER_SUBJECT), {});
    }
    ~TSubject()
    {
        // Asks first and waits up to 5 seconds, then kills and waits up to 2 more. The waits also
        // reap the child, so no zombie is left behind.
        Process.terminate();
        if (!Process.waitForFinished(5000)) {
            Process.kill();
            Process.waitForFinished(2000);
        }
    }
};

// Alive and not a zombie waiting for its parent to reap it.
bool Running(qint64 Pid)
{
    // For a zero or negative pid the path is built but not opened, because the test of Pid comes
    // first. A file that can't be opened counts as not running.
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = f.readAll();
    // The second field is the command name in parentheses, which may itself hold spaces or a
    // closing parenthesis, so the search runs from the end. Two characters past the last one is
    // the state letter: "812 (my prog) Z 800" gives Z.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        // Start() hands back the reason it failed, or an empty string on success. A machine that
        // can't run the bus skips the test instead of failing it, and a skip in SetUp keeps the
        // test body from running.
        const QString reason = Bus.Start();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
    TAccessibilityBus Bus;
};

TEST_F(ScreenReaderTest, ReadsWindowsWidgetsStatesAndTableCellsOfAnotherProcess)
{
    TSubject subject(Bus);
    ASSERT_TRUE(subject.Process.waitForStarted(10000));
    const qint64 pid = subject.Process.processId();
    TScreenReader reader(Bus.AccessibilityAddress());
    ASSERT_TRUE(reader.IsConnected());
    // Later lookups all go through this pid, so the test stops here if the program can't be found
    // on the bus.
    ASSERT_FALSE(reader.Application(pid).IsNull()) << "the program never joined the accessibility bus";

    const TWidget window = reader.Window(pid, QStringLiteral("Склад — остатки"));
    ASSERT_FALSE(window.IsNull()) << reader.WindowTitles(pid).join(u'|').toStdString();
    EXPECT_TRUE(window.Showing);
    // Comparing the whole list also proves that no other window of the program is reported.
    EXPECT_EQ(reader.WindowTitles(pid), QStringList{QStringLiteral("Склад — остатки")});

    const TWidget label = reader.Find(window.Node, QStringLiteral("label"), QStringLiteral("Остатки на складе"));
    ASSERT_FALSE(label.IsNull()) << reader.Dump(window.Node).toStdString();
    EXPECT_TRUE(label.Showing);
    EXPECT_TRUE(label.Enabled);
    const TWidget hidden = reader.Find(window.Node, QString(), QStringLiteral("Скрытая подпись"));
    // Either answer is right for a hidden widget: left out of the tree, or present but not marked
    // as showing.
    EXPECT_TRUE(hidden.IsNull() || !hidden.Showing) << "a hidden label reads as shown";

    // The edit: found by its accessible name, read by its text, and holding the focus.
    const TWidget edit = reader.Find(window.Node, QString(), QStringLiteral("Поиск"));
    ASSERT_FALSE(edit.IsNull()) << reader.Dump(window.Node).toStdString();
    EXPECT_EQ(edit.Text, QStringLiteral("молоко"));
    // The window gets its focus a moment after it shows (later still on a loaded machine).
    TWidget focused;
    // The result is kept outside the lambda so that a failure can print the last widget seen with
    // the focus.
    EXPECT_TRUE(vel::test::WaitUntil([&] {
        focused = reader.Focused(window.Node);
        return focused.Node == edit.Node;
    })) << "focused: ["
        << focused.Role.toStdString() << "] " << focused.Name.toStdString();

    const TWidget button = reader.Find(window.Node, QStringLiteral("push button"), QStringLiteral("Списать"));
    ASSERT_FALSE(button.IsNull()) << reader.Dump(window.Node).toStdString();
    EXPECT_FALSE(button.Enabled);

    const TWidget table = reader.Find(window.Node, QStringLiteral("table"));
    ASSERT_FALSE(table.IsNull()) << reader.Dump(window.Node).toStdString();
    EXPECT_EQ(reader.ColumnTitles(table.Node), (QStringList{QStringLiteral("Товар"), QStringLiteral("Кол-во")}));
    EXPECT_EQ(reader.Rows(table.Node), (QList<QStringList>{{QStringLiteral("Хлеб"), QStringLiteral("12")},
                                                           {QStringLiteral("Молоко"), QStringLiteral("7")},
                                                           {QStringLiteral("Чай"), QStringLiteral("0")}}));
}

TEST_F(ScreenReaderTest, AProgramThatHasNoWindowYieldsNothingAndStoppingEndsEveryBusProcess)
{
    // No subject is started here, so the processes found below come from the fixture's bus and not
    // from a program under test.
    TScreenReader reader(Bus.AccessibilityAddress());
    ASSERT_TRUE(reader.IsConnected());
    // A pid that never joins: the wait ends at its bound, empty.
    EXPECT_TRUE(reader.Application(qint64(QCoreApplication::applicationPid()) + 1000000, 500).IsNull());
    EXPECT_TRUE(reader.Window(qint64(QCoreApplication::applicationPid()) + 1000000, QStringLiteral("x"), 300).IsNull());
    EXPECT_TRUE(reader.WindowTitles(-1).isEmpty());

    // Every process under our own pid now (the buses, the launcher's daemon and registry).
    QList<qint64> started;
    // The lambda calls itself by name, which needs a std::function variable captured by reference;
    // an auto variable couldn't be used in its own initializer.
    const std::function<void(qint64)> collect = [&](qint64 Parent) {
        for (const QString &e : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f("/proc/" + e + "/stat");
            // A process may exit between the listing and the open, and not every directory in
            // /proc belongs to a process. Both are passed over.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = f.readAll();
            // Cut after the command name, the fields start with the state and then the parent's
            // pid: "812 (name) S 800 ..." gives S and 800.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == Parent) {
                started << e.toLongLong();
                // Goes down into grandchildren too, since a launcher starts processes of its own.
                collect(e.toLongLong());
            }
        }
    };
    // Must run before Stop(): once a parent has died its children get another parent, and they
    // could no longer be found from our pid.
    collect(QCoreApplication::applicationPid());
    EXPECT_GE(started.size(), 3) << "expected the session bus, the launcher and the accessibility bus";
    Bus.Stop();
    // Running() takes a zombie for ended, so a process that has exited but is not yet reaped
    // doesn't fail the check.
    for (qint64 pid : started)
        EXPECT_FALSE(Running(pid)) << "pid " << pid << " outlived the fixture";
}
