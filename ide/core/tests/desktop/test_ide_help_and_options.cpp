// The options dialog and the help as a person meets them in velmoraide on a desktop: F1 in a
// window shows that window's topic; the debugger's page keeps a changed option across a
// restart of the environment, and the debugger then does what the option says.
#include "ide/core/tests/desktop/IdeOnDesktop.h"
#include "platform/forms/testing/Answers.h"
#include "platform/forms/testing/OnScreen.h"
#include "ide/debugger/tests/SampleBuild.h"
#include "platform/forms/WindowPlacement.h"
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;
using namespace vel::desktop;

namespace {

class HelpAndOptions : public IdeOnDesktop {
protected:
    // The options dialog on screen, its page brought up by a click on its tab.
    static QWidget *OptionsPage(const QString &Tab)
    {
        QWidget *dialog = WindowTitled(QStringLiteral("Параметры среды разработки"));
        if (!dialog)
            return nullptr;
        for (QTabBar *bar : dialog->findChildren<QTabBar *>())
            for (int i = 0; i < bar->count(); ++i)
                if (Shown(bar->tabText(i)) == Tab) {
                    Click(bar, bar->tabRect(i).center());
                    return dialog;
                }
        return nullptr;
    }
    static QCheckBox *Box(QWidget *Window, const QString &Caption)
    {
        return Visible<QCheckBox>([&](QCheckBox *c) { return c->window() == Window && Shown(c->text()) == Caption; })
            .value(0);
    }
    void OpenOptions(const std::function<void()> &Steps)
    {
        InModal(
            [&] {
                ChooseMenu(Main->menuBar(), {QStringLiteral("Настройки"), QStringLiteral("Среда разработки")});
            },
            Steps);
    }
};

const QStringList DebuggerBoxes{QStringLiteral("Показывать ошибки времени выполнения"),
                                QStringLiteral("Всплывающее вычисление выражений"),
                                QStringLiteral("Автоматически загружать выполняемые модули")};

} // namespace

// F1 in the designer, the inspector, the editor and the main window shows the topic of the
// window it was pressed in; "Справка" the active window's.
TEST_F(HelpAndOptions, F1ShowsTheTopicOfTheWindowItIsPressedIn)
{
    Start(MakeProjectFile(QStringLiteral("kassa.vapp")));
    ASSERT_TRUE(WaitUntil([] { return Surface() != nullptr; })) << "the main form is not designed";

    Click(Surface(), QPoint(150, 120));
    ASSERT_TRUE(WaitUntil([] { return HasFocus(DesignerWindow()); }));
    Press(Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([] { return HelpShown().startsWith(QStringLiteral("Конструктор формы")); }))
        << "F1 in the designer: " << HelpShown().left(80).toStdString();
    Shot(QStringLiteral("help_designer"));

    QWidget *inspector = WindowTitled(QStringLiteral("Инспектор объектов"));
    ASSERT_TRUE(inspector);
    QTreeWidget *rows = Visible<QTreeWidget>([inspector](QTreeWidget *t) { return t->window() == inspector; }).value(0);
    ASSERT_TRUE(rows);
    const auto caption = rows->findItems(QStringLiteral("Caption"), Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_FALSE(caption.isEmpty());
    Click(rows->viewport(), QPoint(10, rows->visualItemRect(caption.first()).center().y()));
    ASSERT_TRUE(WaitUntil([inspector] { return HasFocus(inspector); }));
    Press(Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([] { return HelpShown().startsWith(QStringLiteral("Инспектор объектов")); }))
        << "F1 in the inspector: " << HelpShown().left(80).toStdString();

    Click(Surface(), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_TRUE(WaitUntil([] { return Memo() != nullptr && QApplication::focusWidget() == Memo(); }))
        << "F12 brought no editor";
    Press(Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([] { return HelpShown().startsWith(QStringLiteral("Редактор")); }))
        << "F1 in the editor: " << HelpShown().left(80).toStdString();
    Shot(QStringLiteral("help_editor"));

    Click(Main.get(), QPoint(Main->width() - 20, Main->height() - 10));
    ChooseMenu(Main->menuBar(), {QStringLiteral("?"), QStringLiteral("Справка")});
    EXPECT_TRUE(WaitUntil([] { return HelpShown().startsWith(QStringLiteral("Главное окно")); }))
        << "Справка from the main window: " << HelpShown().left(80).toStdString();
}

// The page "Отладчик" with its three options; one switched off there is still off after the
// environment was closed and started again, and a run-time error then no longer stops the
// application: it goes on to the breakpoint after the failing statement.
TEST_F(HelpAndOptions, TheDebuggerPageKeepsItsOptionAcrossARestartAndTheDebuggerFollowsIt)
{
    const QString project = Path("hello.vapp");
    ASSERT_NO_FATAL_FAILURE(BuildChangedSample(
        QStringLiteral(VEL_HELLO_SOURCES), Path("src"), QStringLiteral("hellovbs.vappsrc"), project,
        [](const QString &Name, QString &Text) {
            if (Name == QLatin1String("MainForm.vbs")) {
                Text.replace(QStringLiteral("  MsgBox Label2.Caption, vbInformation, \"Hello\"\n"), QString());
                Text.replace(QStringLiteral("  MainForm.Release\n"),
                             QStringLiteral("  Count = Count / 0\n  Count = 42\n  MainForm.Release\n"));
            }
            if (Name == QLatin1String("MainForm.dfm"))
                Text.replace(QStringLiteral("Interval = 100\n"), QStringLiteral("Interval = 1500\n"));
        },
        QStringLiteral(VEL_VAPPBUILD)));
    // The name the sample greets by itself, once its timer has run.
    QFile demo(Path("demo.txt"));
    ASSERT_TRUE(demo.open(QIODevice::WriteOnly));
    demo.write("World\n");
    demo.close();

    // On a Russian system the script engine's texts are Russian as the dialogs' are.
    const TRussianMessages russian;
    QStringList dialogText;

    // One run of the application from the editor with a breakpoint after the failing line:
    // whether the error dialog came, then the stop at the breakpoint, F9 to the end.
    const auto run = [&](bool ErrorDialogExpected) {
        ASSERT_TRUE(WaitUntil([] { return Surface() != nullptr; })) << "the main form is not designed";
        Click(Surface(), QPoint(150, 120));
        Press(Qt::Key_F12);
        ASSERT_TRUE(WaitUntil([] { return Memo() != nullptr; })) << "no editor";
        QsciScintilla *memo = Memo();
        int line = -1;
        for (int i = 0; i < memo->lines() && line < 0; ++i)
            if (memo->text(i).trimmed() == QLatin1String("Count = 42"))
                line = i;
        ASSERT_GE(line, 0) << memo->text().toStdString();
        if (memo->markersAtLine(line) == 0) {
            memo->ensureLineVisible(line);
            const long at = memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
            const int y = int(memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, at)) +
                          int(memo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, line)) / 2;
            Click(memo->viewport(), QPoint(6, y));
            ASSERT_TRUE(WaitUntil([&] { return memo->markersAtLine(line) != 0; })) << "no breakpoint mark";
        }
        Click(memo->viewport(), QPoint(60, 10));
        // The error dialog is modal: it is answered from inside its own loop, as it comes.
        bool dialog = false;
        QTimer answer;
        answer.setInterval(200);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QAbstractButton *skip = ButtonShowing(QStringLiteral("Пропустить")); skip && !dialog) {
                dialog = true;
                for (const onscreen::ShownText &t : onscreen::ShownTexts(skip->window()))
                    dialogText << t.Text;
                Shot(QStringLiteral("debugger_error_dialog"));
                Click(skip);
            }
        });
        answer.start();
        Press(Qt::Key_F9);
        int caret = -1, column = -1;
        const bool stopped = WaitUntil(
            [&] {
                memo->getCursorPosition(&caret, &column);
                return EditorWindow() && EditorWindow()->windowTitle().endsWith(QStringLiteral(" - [отладка]")) &&
                       caret == line && !ButtonShowing(QStringLiteral("Пропустить"));
            },
            60000);
        answer.stop();
        EXPECT_EQ(dialog, ErrorDialogExpected);
        ASSERT_TRUE(stopped) << "no stop at the breakpoint on line " << line + 1 << "; the caret is on " << caret + 1;
        Press(Qt::Key_F9);
        EXPECT_TRUE(
            WaitUntil([] { return !EditorWindow()->windowTitle().endsWith(QStringLiteral(" - [отладка]")); }, 30000))
            << "the application did not end";
    };

    Start(project);
    ASSERT_NO_FATAL_FAILURE(run(true));
    EXPECT_TRUE(dialogText.join(u'\n').contains(QStringLiteral("Деление на ноль")))
        << dialogText.join(u'|').toStdString();
    EXPECT_FALSE(dialogText.join(u'\n').contains(QStringLiteral("Division"))) << dialogText.join(u'|').toStdString();
    OpenOptions([&] {
        QWidget *dialog = OptionsPage(QStringLiteral("Отладчик"));
        ASSERT_TRUE(dialog) << "no page Отладчик";
        for (const QString &caption : DebuggerBoxes) {
            QCheckBox *box = Box(dialog, caption);
            ASSERT_TRUE(box) << caption.toStdString();
            EXPECT_TRUE(box->isChecked()) << caption.toStdString();
            EXPECT_GE(box->width(), box->sizeHint().width()) << caption.toStdString() << " is cut";
        }
        Shot(QStringLiteral("options_debugger"));
        Click(Box(dialog, DebuggerBoxes[0]), QPoint(8, Box(dialog, DebuggerBoxes[0])->height() / 2));
        EXPECT_FALSE(Box(dialog, DebuggerBoxes[0])->isChecked());
        Click(ButtonShowing(QStringLiteral("OK"), dialog));
    });
    Quit();

    Start(project);
    OpenOptions([&] {
        QWidget *dialog = OptionsPage(QStringLiteral("Отладчик"));
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(Box(dialog, DebuggerBoxes[0])->isChecked()) << "the option did not survive the restart";
        EXPECT_TRUE(Box(dialog, DebuggerBoxes[1])->isChecked());
        Click(ButtonShowing(QStringLiteral("Отмена"), dialog));
    });
    ASSERT_NO_FATAL_FAILURE(run(false));
}

// The interface-language list of the page "Десктоп" offers the system's languages, the one
// the texts are shown in chosen; a person's choice is there when the options open again, and
// at the next start the texts speak it: a damaged project is reported in English.
TEST_F(HelpAndOptions, TheInterfaceLanguageChosenInTheOptionsIsKeptAndUsedAtTheNextStart)
{
    const TRussianMessages russian;
    const auto languages = [](QWidget *Dialog) {
        return Visible<QComboBox>(
                   [Dialog](QComboBox *c) { return c->window() == Dialog && c->findText("Русский") >= 0; })
            .value(0);
    };
    const QString project = MakeProjectFile(QStringLiteral("kassa.vapp"));
    Start(project);
    QStringList offered;
    QString warning;
    // The warning comes once the dialog has gone.
    const QList<onscreen::ShownText> box = BoxDuring(
        [&] {
            OpenOptions([&] {
                QWidget *dialog = OptionsPage(QStringLiteral("Десктоп"));
                ASSERT_TRUE(dialog) << "no page Десктоп";
                QComboBox *combo = languages(dialog);
                ASSERT_TRUE(combo) << "the interface-language list is empty";
                for (int i = 0; i < combo->count(); ++i)
                    offered << combo->itemText(i);
                EXPECT_EQ(combo->currentText(), QStringLiteral("Русский"));
                EXPECT_GE(combo->width(), combo->sizeHint().width()) << "the list's texts are cut";
                Click(combo);
                QAbstractItemView *list = combo->view();
                ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }, 3000)) << "the list did not open";
                Shot(QStringLiteral("options_language_list"));
                const QModelIndex english =
                    list->model()->index(combo->findText(QStringLiteral("Английский (США)")), 0);
                ASSERT_TRUE(english.isValid());
                Pause(QApplication::doubleClickInterval() + 100);
                Click(list->viewport(), list->visualRect(english).center());
                ASSERT_TRUE(
                    WaitUntil([&] { return combo->currentText() == QStringLiteral("Английский (США)"); }, 3000));
                Click(ButtonShowing(QStringLiteral("OK"), dialog));
            });
        },
        QStringLiteral("language_warning"),
        [](QWidget *w) { return w->windowTitle() != QStringLiteral("Параметры среды разработки"); });
    for (const onscreen::ShownText &t : box)
        warning += t.Text + QLatin1Char('|');
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Английский (США)"), QStringLiteral("Русский"),
                                    QStringLiteral("Украинский")}));
    EXPECT_TRUE(warning.contains(QStringLiteral("Изменения вступят в силу после перезапуска программы.")))
        << warning.toStdString();
    OpenOptions([&] {
        QWidget *dialog = OptionsPage(QStringLiteral("Десктоп"));
        ASSERT_TRUE(dialog);
        QComboBox *combo = languages(dialog);
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Английский (США)")) << "the choice is not kept";
        Click(ButtonShowing(QStringLiteral("Отмена"), dialog));
    });
    Quit();

    // The next start: the system's texts speak the chosen language, the locale's no more.
    ASSERT_FALSE(DamageProjectFile(project).isEmpty());
    QString reported;
    for (const onscreen::ShownText &t : BoxDuring([&] { Start(project); }, QStringLiteral("damaged_project_english")))
        reported += t.Text + QLatin1Char('|');
    EXPECT_TRUE(reported.contains(QStringLiteral("The compound file is damaged."))) << reported.toStdString();
}

// The editor's "Настройки..." brings up its own two pages; a change there shows at once in
// the open text.
TEST_F(HelpAndOptions, TheEditorsSettingsShowItsTwoPagesAndChangeTheText)
{
    Start(MakeProjectFile(QStringLiteral("kassa.vapp")));
    ASSERT_TRUE(WaitUntil([] { return Surface() != nullptr; })) << "the main form is not designed";
    Click(Surface(), QPoint(150, 120));
    Press(Qt::Key_F12);
    ASSERT_TRUE(WaitUntil([] { return Memo() != nullptr; })) << "no editor";
    QsciScintilla *memo = Memo();
    EXPECT_GT(memo->marginWidth(1), 0) << "no line numbers to begin with";

    // A person's steps as the menu and then the dialog come up (each runs its own loop).
    QStringList tabs;
    bool menuChosen = false, dialogDone = false;
    QTimer person;
    person.setInterval(100);
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && !menuChosen) {
            for (QAction *a : menu->actions())
                if (Shown(a->text()) == QStringLiteral("Настройки...")) {
                    menuChosen = true;
                    // Clicked after this step returns: the dialog it opens runs its own loop, in
                    // which this timer must fire again.
                    const QPoint at = menu->actionGeometry(a).center();
                    QTimer::singleShot(0, menu, [menu, at] { QTest::mouseClick(menu, Qt::LeftButton, {}, at); });
                }
            return;
        }
        QWidget *dialog = WindowTitled(QStringLiteral("Параметры среды разработки"));
        if (!dialog || dialogDone)
            return;
        dialogDone = true;
        if (QTabBar *bar = dialog->findChild<QTabBar *>())
            for (int i = 0; i < bar->count(); ++i)
                tabs << Shown(bar->tabText(i));
        if (QWidget *page = OptionsPage(QStringLiteral("Вид")))
            if (QCheckBox *numbers = Box(page, QStringLiteral("Номера строк")))
                Click(numbers, QPoint(8, numbers->height() / 2));
        Shot(QStringLiteral("options_editor_view"));
        if (QAbstractButton *ok = ButtonShowing(QStringLiteral("OK"), dialog))
            Click(ok);
        else
            dialog->close();
    });
    person.start();
    const QPoint at(80, 40);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
    QApplication::sendEvent(memo->viewport(), &menuEvent);
    WaitUntil([&] { return dialogDone && !WindowTitled(QStringLiteral("Параметры среды разработки")); }, 20000);
    person.stop();
    EXPECT_TRUE(menuChosen) << "no \"Настройки...\" in the editor's menu";
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Редактор"), QStringLiteral("Вид")}));
    EXPECT_EQ(memo->marginWidth(1), 0) << "the line numbers are still shown";
}

namespace {

// The numbers after the '=' of an X property ("_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 1024").
QList<int> PropertyNumbers(const QString &Line)
{
    QList<int> out;
    for (const QString &n : Line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << n.trimmed().toInt();
    return out;
}

} // namespace

// The running application's form, designed at the corner of the screen, opens with its whole
// frame (title bar included) inside the work area; the evaluation window opens inside it too,
// clear of the main window.
TEST_F(HelpAndOptions, NewWindowsOpenInsideTheWorkAreaWithTheirFrames)
{
    for (const char *tool : {"xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is needed to read another program's window";
    const QString project = Path("hello.vapp");
    ASSERT_NO_FATAL_FAILURE(BuildChangedSample(
        QStringLiteral(VEL_HELLO_SOURCES), Path("src"), QStringLiteral("hellovbs.vappsrc"), project,
        [](const QString &Name, QString &Text) {
            if (Name == QLatin1String("MainForm.vbs"))
                Text.replace(QStringLiteral("  Timer1.Enabled = True\n"), QString()); // it stays open
            if (Name == QLatin1String("MainForm.dfm")) {
                Text.replace(QStringLiteral("  Left = 200\n"), QStringLiteral("  Left = 0\n"));
                Text.replace(QStringLiteral("  Top = 120\n"), QStringLiteral("  Top = 0\n"));
            }
        },
        QStringLiteral(VEL_VAPPBUILD)));
    Start(project);
    ASSERT_TRUE(WaitUntil([] { return Surface() != nullptr; })) << "the main form is not designed";
    Click(Surface(), QPoint(150, 120));
    Press(Qt::Key_F9);

    const QString xdotool = QStringLiteral("xdotool");
    // The running application's window: the form's design window in the environment has the
    // same title.
    QString window, pid;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QStringList found = Said(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"), QStringLiteral("^Hello, Velmora$")})
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &w : found) {
                const QString owner = Said(xdotool, {QStringLiteral("getwindowpid"), w});
                if (owner.toLongLong() > 0 && owner.toLongLong() != QCoreApplication::applicationPid()) {
                    window = w;
                    pid = owner;
                    return true;
                }
            }
            return false;
        },
        30000))
        << "the application's window did not come up";
    auto stop = qScopeGuard([&] {
        if (pid.toInt() > 0)
            QProcess::execute(QStringLiteral("kill"), {pid});
    });
    // Once the window manager has framed it and the program has placed it.
    QList<int> frame;
    ASSERT_TRUE(WaitUntil(
        [&] {
            frame = PropertyNumbers(
                Said(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
            return frame.size() == 4 && frame[2] > 0;
        },
        10000))
        << "the window has no frame";
    Pause(500);
    const QList<int> area =
        PropertyNumbers(Said(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    ASSERT_GE(area.size(), 4);
    // The client's place on the screen as the X server has it (xwininfo's absolute corner).
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString &line : Said(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).split('\n')) {
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X:")))
            x = value.toInt();
        else if (line.contains(QLatin1String("Absolute upper-left Y:")))
            y = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Width:")))
            width = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Height:")))
            height = value.toInt();
    }
    Shot(QStringLiteral("running_application"));
    const QRect work(area[0], area[1], area[2], area[3]);
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    const QRect outer(x - frame[0], y - frame[2], width + frame[0] + frame[1], height + frame[2] + frame[3]);
    EXPECT_GE(outer.top(), work.top()) << "the title bar is off the screen: frame at " << outer.y();
    EXPECT_GE(outer.left(), work.left()) << outer.x();
    EXPECT_LE(outer.right(), work.right());
    EXPECT_LE(outer.bottom(), work.bottom());

    // The evaluation window, by its key.
    Click(Surface(), QPoint(150, 120));
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_F7));
    QWidget *eval = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (eval = WindowTitled(QStringLiteral("Вычисление выражений"))) != nullptr; }))
        << "Ctrl+F7 brought no evaluation window";
    ASSERT_TRUE(WaitUntil([&] { return !FrameMargins(eval).isNull(); })) << "the evaluation window has no frame";
    Pause(300);
    const QRect available = eval->screen()->availableGeometry();
    Shot(QStringLiteral("evaluation_window"));
    EXPECT_TRUE(available.contains(eval->frameGeometry())) << "the evaluation window is not inside the work area";
    EXPECT_FALSE(eval->frameGeometry().intersects(Main->frameGeometry()))
        << "the evaluation window covers the main window";
    // What is typed next goes into its expression box.
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(eval); })) << "the evaluation window is not the active one";
    Type(QStringLiteral("Count"));
    const QList<QLineEdit *> boxes = Visible<QLineEdit>([&](QLineEdit *e) { return eval->isAncestorOf(e); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Count")) << "the keys went elsewhere";
}

// "Поддержка..." hands the support page to the desktop's browser; with no browser that
// takes it, a message names the page (nothing at all happened before).
TEST_F(HelpAndOptions, TheSupportPageOpensInTheBrowserOrAMessageNamesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is needed to hand a page to a browser";
    const QString page = QStringLiteral("https://support.example/velmora");
    const QByteArray keptBrowser = qgetenv("BROWSER"), keptPage = qgetenv("VELMORA_SUPPORT_URL");
    const auto restore = qScopeGuard([&] {
        qputenv("BROWSER", keptBrowser);
        qputenv("VELMORA_SUPPORT_URL", keptPage);
    });
    qputenv("VELMORA_SUPPORT_URL", page.toUtf8());
    // A browser of the test's own: it notes the page it was given.
    const QString noted = Dir.filePath(QStringLiteral("browser_got.txt"));
    const QString browser = Dir.filePath(QStringLiteral("browser.sh"));
    ASSERT_TRUE(onscreen::WriteNotingProgram(browser, noted));
    qputenv("BROWSER", browser.toUtf8());

    Start(MakeProjectFile(QStringLiteral("kassa.vapp")));
    ChooseMenu(Main->menuBar(), {QStringLiteral("?"), QStringLiteral("Поддержка...")});
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(noted); })) << "no browser was given the page";
    QFile got(noted);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), page);
    Pause(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a message came although the page opened";

    // No browser takes it: the message is read and answered as it comes up.
    qputenv("BROWSER", "false");
    onscreen::TModalAnswer answer(QStringLiteral("OK"), [](QWidget *) { Shot(QStringLiteral("support_unopened")); });
    ChooseMenu(Main->menuBar(), {QStringLiteral("?"), QStringLiteral("Поддержка...")});
    EXPECT_TRUE(WaitUntil([&] { return !answer.Said.isEmpty(); })) << "nothing told that the page did not open";
    EXPECT_TRUE(answer.Said.contains(page)) << answer.Said.toStdString();
}
