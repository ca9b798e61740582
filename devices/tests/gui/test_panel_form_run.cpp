// A form holding the turnstile panel, run by the loader as gate staff meet it on a (virtual)
// display: one row per turnstile with its gate buttons, its caption bar and its state
// picture; a press on a gate, made with the mouse, reaches the form's script, whose report
// changes that row's caption and picture. On an X display of its own; skips without Xvfb.
#include "platform/forms/testing/ScreenReader.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/testing/PrivateDisplay.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/MergedRun.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vel;

namespace {

using test::ReadText;
using test::WriteBytes;

// An X display of this test's own (Xvfb), so that no other test's window covers the form
// or takes the mouse.
struct TOwnDisplay : test::TPrivateDisplay {
    // The whole screen as a person sees it, also kept at Shot.
    QImage Screen(const QString &Shot) const
    {
        Tool(QStringLiteral("import"), {"-window", "root", Shot});
        return QImage(Shot);
    }
};

// The pixels of Area (screen coordinates) near Colour: what of a picture a person sees there.
int PixelsLike(const QImage &Screen, const QRect &Area, QColor Colour)
{
    int n = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const QColor c = Screen.pixelColor(x, y);
            if (qAbs(c.red() - Colour.red()) + qAbs(c.green() - Colour.green()) + qAbs(c.blue() - Colour.blue()) < 40)
                ++n;
        }
    return n;
}

// The form: a scroll box filling it and the panel with two turnstiles, as stored by the
// designer; the script builds the rows, reports the store's gate refused, and reports a
// gate opened when its button is pressed.
const char *const Form = R"(object MainForm: TForm
  Left = 40
  Top = 40
  Caption = 'Проходная'
  ClientWidth = 520
  ClientHeight = 200
  Position = poDesigned
  object Gates: TScrollBox
    Left = 0
    Top = 0
    Width = 520
    Height = 200
    Align = alClient
  end
  object TurnStyler1: TTurnStyler
    ScrollBox = Gates
    OnTurnStylerBtnClick = TurnStyler1TurnStylerBtnClick
    TurnStylerList = <
      item
        Caption = 'Главный вход'
        IP = '10.0.0.5'
        GateA = '001A'
        GateB = '001B'
      end
      item
        Caption = 'Склад'
        IP = '10.0.0.6'
        GateA = '002A'
      end>
  end
end
)";

const char *const Script = R"(procedure Note(Text);
var F: TextFile;
begin
  AssignFile(F, 'pressed.txt');
  if FileExists('pressed.txt') then Append(F) else Rewrite(F);
  Writeln(F, Text);
  CloseFile(F);
end;

procedure TurnStyler1TurnStylerBtnClick(Sender, AIndex, IP, AGate);
begin
  Note(Sender.Caption + '|' + IntToStr(AIndex) + '|' + IP + '|' + AGate);
  TurnStyler1.Setitemstate(AGate, 0, 'Открыто...');
end;

begin
  TurnStyler1.SetUpItems;
  TurnStyler1.Setitemstate('002A', 7, 'Запрешено...');
  Note('ready');
end.
)";

} // namespace

TEST(PanelFormRun, RowsShowGatesCaptionsAndPicturesAndAPressChangesThem)
{
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    TOwnDisplay x;
    const QString noDisplay = x.Start(false, "1024x768x24");
    ASSERT_TRUE(noDisplay.isEmpty()) << noDisplay.toStdString();
    QTemporaryDir dir;
    WriteBytes(dir.filePath("MainForm.dfm"), Form);
    WriteBytes(dir.filePath("MainUnit.pas"), Script);
    WriteBytes(dir.filePath("gates.vappsrc"), "[Project]\nClass=PROJECT\nName=MainForm\nCaption=Gates\n"
                                              "Language=DelphiScript\nForm=MainForm.dfm\nScript=MainUnit.pas\n");
    // The project's package list names the devices package, which holds the panel.
    WriteBytes(dir.filePath("gates.ini"), "[Packages]\r\n0=Devices," VEL_DEVICES_PACKAGE ",1\r\n");
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(folder), dir.filePath(QString::fromLatin1(folder).toLower()));
    env.insert("VELMORA_LOG_DIR", dir.filePath("logs"));
    const test::TMergedRun built = test::RunMerged(
        QStringLiteral(VEL_VAPPBUILD), {dir.filePath("gates.vappsrc"), dir.filePath("gates.vapp")}, {.Base = env});
    ASSERT_EQ(built.Code, 0) << built.Output.constData();

    screenreader::TAccessibilityBus bus;
    const QString noReader = bus.Start();
    QProcess run;
    auto runEnv = noReader.isEmpty() ? bus.Environment(env) : env;
    runEnv.insert("QT_QPA_PLATFORM", "xcb");
    runEnv.insert("DISPLAY", x.Display());
    ASSERT_TRUE(test::StartMerged(run, QStringLiteral(VEL_VELMORA), {dir.filePath("gates.vapp")}, runEnv, dir.path()));
    const auto finish = qScopeGuard([&] {
        run.terminate();
        if (!run.waitForFinished(15000)) {
            run.kill();
            run.waitForFinished();
        }
    });
    QDeadlineTimer deadline(60000);
    while (!ReadText(dir.filePath("pressed.txt")).contains("ready") && !deadline.hasExpired() &&
           run.state() == QProcess::Running)
        run.waitForFinished(100);
    ASSERT_TRUE(ReadText(dir.filePath("pressed.txt")).contains("ready")) << run.readAll().constData();

    // Where the window is: its client area on the screen.
    QString window;
    QDeadlineTimer shown(15000);
    while ((window = x.Tool("xdotool", {"search", "--onlyvisible", "--name", "Проходная"}).section(u'\n', 0, 0))
               .isEmpty() &&
           !shown.hasExpired())
        QThread::msleep(100);
    ASSERT_FALSE(window.isEmpty()) << "no window \"Проходная\" on screen\n" << run.readAll().constData();
    QPoint origin;
    for (const QString &line : x.Tool("xdotool", {"getwindowgeometry", "--shell", window}).split(u'\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    QThread::msleep(500);

    // The rows as the form lays them out: a scroll box with a 2-pixel frame filling the
    // 520-pixel form, rows of 85 pixels, 80-pixel gate sides, a caption bar of 20, the
    // picture (48 pixels) centred in the rest of the middle.
    const auto at = [&](int x, int y) { return origin + QPoint(2 + x, 2 + y); };
    const auto picture = [&](int row) { return QRect(at(80, row * 85 + 20), QSize(516 - 160, 65)); };
    const QColor red(0xd0, 0x31, 0x2d), green(0x2e, 0x9d, 0x43);

    QImage screen = x.Screen(screenshot::ShotPath(QStringLiteral("panel_form_run.png")));
    ASSERT_FALSE(screen.isNull());
    EXPECT_GT(PixelsLike(screen, picture(1), red), 300) << "the store's row shows the refused picture";
    EXPECT_EQ(PixelsLike(screen, picture(0), red), 0) << "the entrance has no report yet";

    QStringList captions, buttons;
    if (noReader.isEmpty()) {
        const screenreader::TScreenReader reader(bus.AccessibilityAddress());
        const screenreader::TWidget form = reader.Window(run.processId(), QStringLiteral("Проходная"), 30000);
        ASSERT_FALSE(form.IsNull());
        // Read in the order a screen reader walks the window: row by row, left to right.
        std::function<void(const screenreader::TNode &, int)> walk = [&](const screenreader::TNode &node, int depth) {
            const screenreader::TWidget w = reader.Read(node);
            if (w.Name.startsWith(QStringLiteral("Главный")) || w.Name.startsWith(QStringLiteral("Склад")))
                captions << w.Name;
            if (w.Role == u"push button")
                buttons << (w.Enabled ? QStringLiteral("on") : QStringLiteral("off"));
            if (depth < 32)
                for (const screenreader::TNode &child : reader.Children(node))
                    walk(child, depth + 1);
        };
        walk(form.Node, 0);
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Главный вход"), QStringLiteral("Склад [Запрешено...]")}))
            << reader.Dump(form.Node).toStdString();
        // Gate B of the store has no device: its button cannot be pressed.
        EXPECT_EQ(buttons, (QStringList{"on", "on", "on", "off"})) << reader.Dump(form.Node).toStdString();
    }

    // Gate A of the entrance pressed with the mouse.
    const QPoint gateA = at(40, 40);
    x.Tool("xdotool", {"mousemove", "--sync", QString::number(gateA.x()), QString::number(gateA.y()), "click", "1"});
    QDeadlineTimer pressed(10000);
    while (!ReadText(dir.filePath("pressed.txt")).contains("001A") && !pressed.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(ReadText(dir.filePath("pressed.txt")), QStringLiteral("ready\nГлавный вход|0|10.0.0.5|001A\n"));
    QThread::msleep(500);
    screen = x.Screen(screenshot::ShotPath(QStringLiteral("panel_form_run_pressed.png")));
    EXPECT_GT(PixelsLike(screen, picture(0), green), 300) << "the entrance shows gate A open";
    EXPECT_GT(PixelsLike(screen, picture(1), red), 300) << "the store keeps its own picture";
    if (noReader.isEmpty()) {
        const screenreader::TScreenReader reader(bus.AccessibilityAddress());
        const screenreader::TWidget form = reader.Window(run.processId(), QStringLiteral("Проходная"), 30000);
        EXPECT_FALSE(reader.Find(form.Node, QString(), QStringLiteral("Главный вход [Открыто...]")).IsNull())
            << reader.Dump(form.Node).toStdString();
    }
    if (!noReader.isEmpty())
        GTEST_SKIP() << "the pictures were checked; the texts were not read: " << noReader.toStdString();
}
