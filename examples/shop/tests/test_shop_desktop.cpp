// The shop as a cashier uses it, on a virtual X display: every step is a mouse click or a key
// press on a widget found by what it shows, and every check is on what the screen shows.
// Nothing answers a dialog for the person and the test calls nothing in the application.
// Each run of the application is a child process of its own (a run ends the application), on
// a virtual display of the test's own with a window manager.
#include "platform/forms/Application.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/run/KRStdRun.h"
#include "project/run/VelStdInit.h"
#include "platform/testing/PrivateDisplay.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using onscreen::Plain;
using onscreen::ToolButton;

namespace {

// ------------------------------------------------------------------ what is on screen

QList<QWidget *> VisibleWindows()
{
    QList<QWidget *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            list << w;
    return list;
}

// The whole title has to match, which keeps the receipt "Чек" apart from the journal "Чеки". Null
// means not on screen now, and steps use that to wait.
QWidget *WindowTitled(const QString &Title)
{
    for (QWidget *w : VisibleWindows())
        if (w->windowTitle() == Title)
            return w;
    return nullptr;
}

// Takes the first visible descendant that fits. A null parent gives null, so a lookup can be
// passed straight into another one and the result tested once at the end.
template <class W> W *Shown(QWidget *In, const std::function<bool(W *)> &Fits)
{
    if (!In)
        return nullptr;
    for (W *w : In->findChildren<W *>())
        if (w->isVisible() && Fits(w))
            return w;
    return nullptr;
}

// A QToolButton is a QAbstractButton as well and is left out here: captions such as "Добавить"
// belong to tool bars and are looked up through ToolButton with the name of the bar.
QAbstractButton *ButtonCaptioned(QWidget *In, const QString &Text)
{
    return Shown<QAbstractButton>(In, [&](QAbstractButton *b) {
        return Plain(b->text()) == Text && !qobject_cast<QToolButton *>(b);
    });
}

// The grid whose first column is headed First.
QAbstractItemView *Grid(QWidget *In, const QString &First)
{
    // The heading tells apart several grids in one window: the journal has its list headed "Дата"
    // and the details headed "Товар". Views without a model or without columns are passed over
    // before the heading is read.
    return Shown<QAbstractItemView>(In, [&](QAbstractItemView *v) {
        return v->model() && v->model()->columnCount() > 0 && v->model()->headerData(0, Qt::Horizontal).toString() == First;
    });
}

// A missing grid is recorded as a failure, not treated as an empty column, and that failure stays
// even if the grid turns up on a later try. Steps should therefore make sure that the window is
// there before asking for a column.
QStringList Column(QAbstractItemView *View, int Column)
{
    QStringList cells;
    if (!View) {
        ADD_FAILURE() << "no grid with that column on screen";
        return cells;
    }
    for (int r = 0; r < View->model()->rowCount(); ++r)
        cells << View->model()->index(r, Column).data().toString();
    return cells;
}

// Every name a designed layout of the forms gives a component: none may be shown as a text.
QSet<QString> ComponentNames()
{
    QSet<QString> names;
    const QString source = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    // For a line such as "  object Button1: TButton" the captured part is Button1, which is stored
    // as button1. Inherited components are declared with the other keyword and count too.
    const QRegularExpression object(QStringLiteral(R"(^\s*(?:object|inherited)\s+(\w+)\s*:)"));
    for (const QString &folder : {QStringLiteral("/stdforms/templates"), QStringLiteral("/examples/shop")}) {
        // Looks at the files directly in each folder; subfolders are not searched.
        QDirIterator it(source + folder, {QStringLiteral("*.dfm")});
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
                if (const auto m = object.match(line); m.hasMatch())
                    names << m.captured(1).toLower();
        }
    }
    return names;
}

// No component name, no clipped text and (in a Russian session) no English word.
void CheckCaptions(QWidget *Window, const char *Where)
{
    // The assertion leaves only this function, but Walk::Run looks for a fatal failure after each
    // step and ends the application then.
    ASSERT_NE(Window, nullptr) << Where;
    // Built once in each process. The walks run in forked children, so each child reads the
    // layouts for itself the first time it checks a window.
    static const QSet<QString> names = ComponentNames();
    // Two or more Latin letters in a row count as a word, so a single letter in a caption passes.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    // "OK" and "Ok" are the Russian captions of the buttons too.
    static const QSet<QString> latinAllowed = {QStringLiteral("Ok"), QStringLiteral("OK"), QStringLiteral("Velmora")};
    for (const onscreen::ShownText &t : onscreen::ShownTexts(Window)) {
        // Compared without surrounding blanks and in lower case, the way the names were stored.
        EXPECT_FALSE(names.contains(t.Text.trimmed().toLower())) << Where << ": a component name shown: " << t.Text.toStdString();
        EXPECT_FALSE(t.Clipped) << Where << ": clipped: " << t.Text.toStdString() << " (" << t.Size.width() << " wide, "
                                << t.Needed.width() << " needed)";
        for (auto it = latin.globalMatch(t.Text); it.hasNext();) {
            const QString word = it.next().captured();
            EXPECT_TRUE(latinAllowed.contains(word)) << Where << ": an English word among Russian ones: " << t.Text.toStdString();
        }
    }
}

// Saved beside the build for a person to look at.
void Shot(QWidget *Window, const char *Name)
{
    // Lets waiting paint and layout events be handled first, so that the picture shows the window
    // as it now stands.
    QApplication::processEvents();
    Window->grab().save(screenshot::ShotPath(QStringLiteral("shop_%1.png").arg(QLatin1String(Name))));
}

// ------------------------------------------------------------------ input

// A click may open a modal window whose loop runs until a later step closes it: clicks and
// keys go out once the step has returned.
void Later(QWidget *W, const std::function<void(QWidget *)> &Do)
{
    // A null widget is a fatal failure, which stops the walk. Callers may therefore pass the
    // result of a lookup unchecked, and a button that is not there is reported at that step.
    ASSERT_NE(W, nullptr) << "nothing on screen to act on";
    // The widget may be destroyed between this call and the event loop's next turn; the pointer is
    // then null and the action is dropped.
    QPointer<QWidget> target(W);
    QTimer::singleShot(0, [target, Do] {
        if (target)
            Do(target);
    });
}

void Click(QWidget *W)
{
    Later(W, [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); });
}

void DoubleClickCell(QAbstractItemView *View, int Row, int Col)
{
    // The rectangle is in the viewport's coordinates, so the events are sent to the viewport and
    // not to the view around it. A row that is not in the model would give an empty rectangle, so
    // callers check the row first.
    const QRect cell = View->visualRect(View->model()->index(Row, Col));
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, cell.center());
}

// Letters beyond ASCII come as a keyboard layout sends them: a key event with the text.
void Type(const QString &Text)
{
    // Works at once, unlike Click and Key, so a step can check the field on its next line. The
    // focus is read again for each character: if the first one opens an editor inside a grid, the
    // rest go into that editor.
    for (QChar c : Text) {
        QWidget *w = QApplication::focusWidget();
        if (c.unicode() < 0x80)
            QTest::keyClicks(w, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Key(Qt::Key K)
{
    // The receiver is the widget with the focus at the moment of the call, not when the key goes
    // out. Called after Type, it picks up an editor that the typing has opened.
    Later(QApplication::focusWidget(), [K](QWidget *w) { QTest::keyClick(w, K); });
}

bool FocusIsPassword()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit && edit->echoMode() == QLineEdit::Password;
}

// ------------------------------------------------------------------ the walk

// Steps in order; a step answers false while what it needs is not on screen yet. A step that
// waits too long fails the walk and ends the application.
class Walk {
public:
    using Step = std::function<bool()>;
    // The name is kept as a bare pointer, so it has to be a string literal or something else that
    // outlives the walk. It is what a failure message says the walk was waiting for.
    void Then(const char *Name, Step Do) { FSteps.push_back({Name, std::move(Do)}); }

    // Runs the project in this process with the steps driven from its own event loop.
    void Run(const QString &Project)
    {
        QTimer timer;
        QElapsedTimer waited;
        waited.start();
        size_t next = 0;
        // Each tick tries the current step once. A step is thus called again and again until it
        // answers true, and must not act before all it needs is there, or the action would be
        // repeated.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next >= FSteps.size() || FRunning || ::testing::Test::HasFatalFailure())
                return;
            bool done = false;
            // A step that ends in a modal window's loop must not run again from inside it.
            FRunning = true;
            // The guard clears the flag on each way out, including the early return after a fatal
            // failure.
            const auto running = qScopeGuard([this] { FRunning = false; });
            // An exception must not travel through Qt's event loop. It is recorded and the step
            // counted as done, so the later steps still get their chance to close the application.
            try {
                done = FSteps[next].second();
            } catch (...) {
                ADD_FAILURE() << FSteps[next].first << ": an exception";
                done = true;
            }
            // The step is not counted, and further ticks return at the top because the fatal
            // failure stays recorded. Terminate is what lets RunProject return.
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "stopped at: " << FSteps[next].first;
                Application->Terminate();
                return;
            }
            if (done) {
                ++next;
                // The limit of 20 seconds is for each step, not for the walk. With a tick each 100
                // ms that is about 200 tries.
                waited.restart();
            } else if (waited.elapsed() > 20000) {
                ADD_FAILURE() << "waited in vain for: " << FSteps[next].first;
                // The texts of each visible window go into the report, so that a reader can see
                // what was on screen in place of the thing expected.
                for (QWidget *w : VisibleWindows()) {
                    QStringList seen;
                    for (const onscreen::ShownText &t : onscreen::ShownTexts(w))
                        seen << t.Text;
                    ADD_FAILURE() << "  a window shows: " << seen.join(QStringLiteral(" | ")).toStdString();
                }
                // Keeps further ticks from trying the step again and the check after RunProject
                // from reporting the same trouble twice.
                next = FSteps.size();
                Application->Terminate();
            }
        });
        timer.start(100);
        // Returns when the application has ended. The timer, the clock and the index are locals
        // used by reference in the callback, and all of them live until then.
        RunProject(Project);
        // Catches an application that closed by itself before the last step: no step would have
        // failed, yet some were never tried.
        EXPECT_EQ(next, FSteps.size()) << "the application ended before the walk did";
    }

private:
    std::vector<std::pair<const char *, Step>> FSteps;
    bool FRunning = false;
};

// Runs one walk in a child process (a fresh application) and answers whether it passed.
bool InChild(const std::function<void()> &Body)
{
    // Output still in the buffers would be copied into the child and printed by both processes.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static.
        static int argc = 1;
        static char name[] = "shop_desktop_tests";
        static char *argv[] = {name, nullptr};
        {
            // The inner block destroys the application object before _exit, which runs no
            // destructors.
            QApplication app(argc, argv);
            InitVelStd();
            Body();
            DoneVelStd();
        }
        fflush(nullptr);
        // Leaves at once, without the exit handlers and the rest of the test run that were copied
        // from the parent. Only the exit code goes back, so the details of a failure are in what
        // the child has printed.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const QString LoginTitle = QStringLiteral("Вход в систему");
const QString MainTitle = QStringLiteral("Магазин");

// A later login (the name is remembered, so the focus waits in the password box), then a
// book opened by its button in the main window.
void LogInAgainAndOpen(Walk &Steps, const char *Where, const char *Book)
{
    Steps.Then("the login dialog with the name remembered", [Where] {
        QWidget *login = WindowTitled(LoginTitle);
        // Being visible is not enough: typed keys go to the widget with the focus, so the dialog
        // has to be the active window first.
        if (!login || QApplication::activeWindow() != login)
            return false;
        CheckCaptions(login, Where);
        // Checked before the password is typed: should the focus be in the name box, the message
        // says why the login that follows goes wrong.
        EXPECT_TRUE(FocusIsPassword()) << "the password would be typed in clear into the name box";
        Type("shop");
        // Return is put off until the step is over, because accepting the dialog can start a new
        // window's loop. The password itself was typed at once and is complete by then.
        Key(Qt::Key_Return);
        return true;
    });
    Steps.Then("the book", [Book] {
        QWidget *main = WindowTitled(MainTitle);
        if (!main)
            return false;
        // A button that is not found stops the walk here through the assertion in Later.
        Click(ButtonCaptioned(main, QString::fromUtf8(Book)));
        return true;
    });
}

// The journal opened from the main window once the goods book has gone.
void JournalOnceTheGoodsBookIsClosed(Walk &Steps)
{
    Steps.Then("the journal", [] {
        QWidget *main = WindowTitled(MainTitle);
        // The goods book has just been told to close. Waiting for its title to vanish keeps the
        // click from reaching the main window too early.
        if (!main || WindowTitled(QStringLiteral("Товары")))
            return false;
        Click(ButtonCaptioned(main, QStringLiteral("Чеки")));
        return true;
    });
}

// The goods book once it is on screen, its captions and its list tool bar checked.
QWidget *GoodsBookChecked(const char *Where)
{
    // Null means that the book is not up yet, and the caller's step then waits. The tool bar is
    // compared as a whole list, so an extra command or another order fails as well as a missing
    // one.
    QWidget *goods = WindowTitled(QStringLiteral("Товары"));
    if (goods) {
        CheckCaptions(goods, Where);
        EXPECT_EQ(onscreen::ToolBarTexts(goods, QStringLiteral("Список")),
                  QStringList({QStringLiteral("Добавить"), QStringLiteral("Изменить"), QStringLiteral("Удалить"),
                               QStringLiteral("Поиск"), QStringLiteral("Справка")}));
    }
    return goods;
}

} // namespace

TEST(ShopOnADesktop, ACashierLogsInKeepsTheBooksAndSellsWithMouseAndKeys)
{
    // A machine without the needed desktop tools skips the test; a display that is there but does
    // not start is a failure.
    if (const QString missing = test::TPrivateDisplay::Missing(); !missing.isEmpty())
        GTEST_SKIP() << "no desktop to run on: " << missing.toStdString();
    test::TPrivateDisplay desktop;
    const QString noDesktop = desktop.Start();
    ASSERT_TRUE(noDesktop.isEmpty()) << noDesktop.toStdString();
    desktop.UseInThisProcess();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("shop.vapp"));
    // All walks use this one copy, so changes carry over from one to the next and the built
    // project stays as it was. Bread added in the second walk is still in the goods book in the
    // later ones.
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/examples/shop/shop.vapp"), project));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("VELMORA_DIALOGS");
    qunsetenv("VELMORA_DIALOG_ANSWERS");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    // The settings live in the temporary directory. The first walk therefore finds no remembered
    // name whatever the user's own settings hold, and the next ones find the name it left. The
    // environment is set before the first fork, so the children inherit it.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("VELMORA_MACHINE_CONFIG", dir.filePath(QStringLiteral("machine")).toUtf8());
    qputenv("FIREBIRD_LOCK", dir.filePath(QStringLiteral("fblock")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("fblock")));

    // The first login: no name remembered yet, so the name comes first, then the password.
    bool passed = InChild([&] {
        Walk walk;
        walk.Then("the login dialog", [] {
            QWidget *login = WindowTitled(LoginTitle);
            if (!login || QApplication::activeWindow() != login)
                return false;
            CheckCaptions(login, "login");
            Shot(login, "login");
            // its picture in the top left corner, not an empty square
            const QImage corner = login->grab(QRect(8, 8, 64, 64)).toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < corner.height(); ++y)
                for (int x = 0; x < corner.width(); ++x)
                    colours << corner.pixel(x, y);
            EXPECT_GT(colours.size(), 8) << "the login dialog shows no picture";
            EXPECT_FALSE(FocusIsPassword()) << "with no name remembered the name box has the focus";
            Type("admin");
            // Sent directly and not through Key, since moving the focus opens no window and the
            // next line already depends on it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(FocusIsPassword());
            Type("shop");
            Click(ButtonCaptioned(login, QStringLiteral("Вход")));
            return true;
        });
        walk.Then("the main window", [] {
            QWidget *main = WindowTitled(MainTitle);
            if (!main)
                return false;
            CheckCaptions(main, "main window");
            // Closing the main window ends the application. The step still returns true first, so
            // it is counted before RunProject comes back.
            main->close();
            return true;
        });
        walk.Run(project);
    });
    EXPECT_TRUE(passed) << "the first login";

    // The second: the name is remembered and the focus waits in the password box.
    passed = InChild([&] {
        Walk walk;
        LogInAgainAndOpen(walk, "login with the name remembered", "Товары");
        walk.Then("the goods book's tool bar", [] {
            QWidget *goods = GoodsBookChecked("goods book");
            if (!goods)
                return false;
            Shot(goods, "goods");
            // The sample has four goods. The steps below count on it: five after the bread is
            // added, two while the search is on.
            EXPECT_EQ(Column(Grid(goods, QStringLiteral("Наименование")), 0).size(), 4);
            Click(ToolButton(goods, QStringLiteral("Список"), QStringLiteral("Добавить")));
            return true;
        });
        walk.Then("the new good's dialog", [] {
            // The dialog is told from the book by its title and has to be active, because the name
            // and the price are typed into whatever has the focus.
            QWidget *dialog = WindowTitled(QStringLiteral("Новый"));
            if (!dialog || QApplication::activeWindow() != dialog)
                return false;
            CheckCaptions(dialog, "new good");
            EXPECT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "typing starts in the first field";
            Type(QStringLiteral("Хлеб"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Type(QStringLiteral("3"));
            Click(ButtonCaptioned(dialog, QStringLiteral("Сохранить")));
            return true;
        });
        walk.Then("the new good in the book", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            // Waits for two things, the dialog gone and a fifth row present. The window is tested
            // first, so that no column is asked of a missing book.
            if (!goods || WindowTitled(QStringLiteral("Новый")) || Column(Grid(goods, QStringLiteral("Наименование")), 0).size() != 5)
                return false;
            EXPECT_TRUE(Column(Grid(goods, QStringLiteral("Наименование")), 0).contains(QStringLiteral("Хлеб")));
            Click(ToolButton(goods, QStringLiteral("Список"), QStringLiteral("Поиск")));
            return true;
        });
        walk.Then("the search panel with the keys in its fragment box", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            // Opening the panel moves the focus into its box. A line edit with the focus inside
            // this window is therefore the sign that the panel is ready to be typed in.
            auto *fragment = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (!goods || !fragment || fragment->window() != goods)
                return false;
            EXPECT_NE(Shown<QLabel>(goods, [](QLabel *l) { return Plain(l->text()) == QStringLiteral("Фрагмент"); }),
                      nullptr);
            // The fragment is in lower case and the names begin with a capital, so the search has
            // to ignore case to find two of the five goods.
            Type(QStringLiteral("мол"));
            Key(Qt::Key_Return);
            return true;
        });
        walk.Then("what the search found", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            const QStringList found = Column(Grid(goods, QStringLiteral("Наименование")), 0);
            if (found.size() != 2)
                return false;
            Shot(goods, "goods_search");
            EXPECT_EQ(found, (QStringList{QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            // The same command closes the panel again and with it ends the search; the next step
            // expects all five rows back.
            Click(ToolButton(goods, QStringLiteral("Список"), QStringLiteral("Поиск")));
            return true;
        });
        walk.Then("the whole list again", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            if (!goods || Column(Grid(goods, QStringLiteral("Наименование")), 0).size() != 5)
                return false;
            goods->close();
            return true;
        });
        JournalOnceTheGoodsBookIsClosed(walk);
        walk.Then("the journal's bars and today's empty list", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal)
                return false;
            CheckCaptions(journal, "journal");
            Shot(journal, "journal");
            EXPECT_TRUE(onscreen::ToolBarTexts(journal, QStringLiteral("Список")).contains(QStringLiteral("Добавить")));
            // The journal opens on today's receipts and none has been made, so the list is empty
            // while its grid is there. Column would record a failure if the grid itself were
            // missing.
            EXPECT_TRUE(Column(Grid(journal, QStringLiteral("Дата")), 0).isEmpty());
            // The shop keeps its receipts without groups: no group tree, no group commands.
            EXPECT_TRUE(onscreen::ToolBarTexts(journal, QStringLiteral("Группы")).isEmpty());
            EXPECT_EQ(Shown<QTreeWidget>(journal, [](QTreeWidget *) { return true; }), nullptr);
            // With no receipt listed there is none to change or delete, and that shows.
            for (const char *command : {"Изменить", "Удалить"}) {
                QToolButton *b = ToolButton(journal, QStringLiteral("Список"), QString::fromUtf8(command));
                EXPECT_TRUE(b && !b->isEnabled()) << command;
            }
            QToolButton *add = ToolButton(journal, QStringLiteral("Список"), QStringLiteral("Добавить"));
            EXPECT_TRUE(add && add->isEnabled()) << "a new receipt is made from the journal";
            Click(add);
            return true;
        });
        walk.Then("the new receipt", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            if (!receipt)
                return false;
            CheckCaptions(receipt, "new receipt");
            EXPECT_FALSE(onscreen::ToolBarTexts(receipt, QStringLiteral("Документ")).isEmpty());
            EXPECT_TRUE(onscreen::ToolBarTexts(receipt, QStringLiteral("Документ")).contains(QStringLiteral("Сохранить")));
            EXPECT_TRUE(onscreen::ToolBarTexts(receipt, QStringLiteral("Содержание документа")).contains(QStringLiteral("Добавить")));
            for (const char *label : {"Номер", "Дата", "Комментарий"})
                EXPECT_NE(Shown<QLabel>(receipt, [label](QLabel *l) { return Plain(l->text()) == QString::fromUtf8(label); }), nullptr)
                    << "the header field " << label;
            // Found by the beginning of its text, as the box has no caption of its own to go by.
            QLineEdit *comment = Shown<QLineEdit>(receipt, [](QLineEdit *e) { return e->text().startsWith(QStringLiteral("Чек от ")); });
            EXPECT_NE(comment, nullptr) << "the header's comment names the receipt";
            if (!comment)
                return true;
            // the date field shows the date the comment was made with, the number one from the generator
            const QString day = comment->text().mid(7);
            EXPECT_NE(Shown<QLineEdit>(receipt, [&](QLineEdit *e) { return e->text() == day; }), nullptr) << day.toStdString();
            // The number box is recognised by being read-only and holding a positive whole number;
            // the actual value is left open.
            EXPECT_NE(Shown<QLineEdit>(receipt, [](QLineEdit *e) { return e->isReadOnly() && e->text().toInt() > 0; }), nullptr)
                << "the receipt's number";
            Click(comment);
            return true;
        });
        walk.Then("the receipt's comment typed", [] {
            auto *comment = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            // The click of the step before goes out after that step has returned, so this one
            // waits until the focus has arrived in the comment box.
            if (!comment || !comment->text().startsWith(QStringLiteral("Чек от ")))
                return false;
            // Selects the text that was filled in, so that the first letter typed replaces it all.
            QTest::keyClick(comment, Qt::Key_A, Qt::ControlModifier);
            Type(QStringLiteral("Покупка Ивановой"));
            EXPECT_EQ(comment->text(), QStringLiteral("Покупка Ивановой"));
            Key(Qt::Key_Tab);
            return true;
        });
        // Adds two steps for each good, four in all. The second captures the pointer to the name
        // by value; the name is a literal and outlives the loop.
        for (const char *good : {"Молоко", "Молоток"}) {
            walk.Then("the lines' Add", [] {
                QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
                // On the second time round the picker of the first good may still be closing, so
                // Add waits until it has gone.
                if (!receipt || WindowTitled(QStringLiteral("Товары")))
                    return false;
                Click(ToolButton(receipt, QStringLiteral("Содержание документа"), QStringLiteral("Добавить")));
                return true;
            });
            walk.Then("a good picked from the book", [good] {
                QWidget *picker = WindowTitled(QStringLiteral("Товары"));
                // The picker has the same title as the goods book opened earlier. That book was
                // closed before the journal was opened, so the title means the picker here.
                if (!picker || QApplication::activeWindow() != picker)
                    return false;
                CheckCaptions(picker, "goods picker");
                EXPECT_NE(ButtonCaptioned(picker, QStringLiteral("Ok")), nullptr) << "the picker shows its OK bar";
                QAbstractItemView *grid = Grid(picker, QStringLiteral("Наименование"));
                const int row = int(Column(grid, 0).indexOf(QString::fromUtf8(good)));
                EXPECT_GE(row, 0) << good;
                // Picking a row closes the picker, so the double click is put off like the single
                // clicks. The row is found by name, which makes the step independent of the order
                // of the goods.
                if (row >= 0)
                    Later(grid, [row](QWidget *w) { DoubleClickCell(static_cast<QAbstractItemView *>(w), row, 0); });
                return true;
            });
        }
        walk.Then("two lines on the receipt", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            // Both the picker's going and the second line are awaited, since the line may appear a
            // little after the picker closes.
            if (!receipt || WindowTitled(QStringLiteral("Товары")) || Column(Grid(receipt, QStringLiteral("Товар")), 0).size() != 2)
                return false;
            CheckCaptions(receipt, "receipt with lines");
            Shot(receipt, "receipt");
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 0), QStringList({QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            // prices as money
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 2),
                      QStringList({QStringLiteral("1.20"), QStringLiteral("12.00")}));
            Click(ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить")));
            return true;
        });
        walk.Then("the receipt in the journal with its total", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal || Column(Grid(journal, QStringLiteral("Дата")), 0).size() != 1)
                return false;
            // milk 1.20 and a hammer 12.00
            EXPECT_EQ(Column(Grid(journal, QStringLiteral("Дата")), 2), QStringList({QStringLiteral("13.20")}));
            EXPECT_EQ(Column(Grid(journal, QStringLiteral("Дата")), 1),
                      QStringList({QStringLiteral("Покупка Ивановой")}))
                << "the comment typed in the header";
            // The details below the list: the lines of the receipt it stands on.
            EXPECT_EQ(Column(Grid(journal, QStringLiteral("Товар")), 0),
                      QStringList({QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            EXPECT_EQ(Column(Grid(journal, QStringLiteral("Товар")), 2),
                      QStringList({QStringLiteral("1.20"), QStringLiteral("12.00")}));
            Shot(journal, "journal_with_a_receipt");
            // Saving leaves the receipt open, so it is closed by its own command. Should it be
            // gone already, there is nothing to do.
            if (QWidget *receipt = WindowTitled(QStringLiteral("Чек")))
                Click(ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Закрыть")));
            return true;
        });
        // A saved receipt opened again from the journal, a quantity changed and saved.
        walk.Then("the journal's Edit", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal || WindowTitled(QStringLiteral("Чек")))
                return false;
            QToolButton *edit = ToolButton(journal, QStringLiteral("Список"), QStringLiteral("Изменить"));
            EXPECT_TRUE(edit && edit->isEnabled()) << "a listed receipt can be changed";
            Click(edit);
            return true;
        });
        walk.Then("the saved receipt with its lines", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QAbstractItemView *lines = Grid(receipt, QStringLiteral("Товар"));
            // Grid gives null for a missing receipt, and the test of the window comes first, so no
            // column is asked for until there is something to ask.
            if (!receipt || Column(lines, 0).size() != 2)
                return false;
            CheckCaptions(receipt, "saved receipt");
            EXPECT_EQ(Column(lines, 0), QStringList({QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            EXPECT_NE(
                Shown<QLineEdit>(receipt, [](QLineEdit *e) { return e->text() == QStringLiteral("Покупка Ивановой"); }),
                nullptr);
            QToolButton *save = ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить"));
            // A disabled Save means that the receipt has no pending change. Later steps use its
            // state in the same way, to learn that an edit has arrived or that saving is over.
            EXPECT_TRUE(save && !save->isEnabled()) << "nothing to save before a change";
            Later(lines, [](QWidget *w) {
                auto *view = static_cast<QAbstractItemView *>(w);
                // Row 0 is the milk and column 1 its quantity. The place is worked out when the
                // click is sent, so it fits the layout of that moment.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(0, 1)).center());
            });
            return true;
        });
        walk.Then("the milk's quantity typed", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QAbstractItemView *lines = Grid(receipt, QStringLiteral("Товар"));
            // Waits until the click has really reached the grid: it has the focus and its current
            // cell is in the quantity column. Typed sooner, the digit would go elsewhere.
            if (!lines || !lines->hasFocus() || lines->currentIndex().column() != 1)
                return false;
            Type(QStringLiteral("3"));
            Key(Qt::Key_Return);
            return true;
        });
        // A new receipt asked for meanwhile drops nothing: the change waits to be saved.
        walk.Then("the journal's Add with the change not saved", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QToolButton *save = ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить"));
            // Save becoming enabled shows that the new quantity has been taken in. Only then is
            // there an unsaved change for the journal's Add to run into.
            if (!save || !save->isEnabled())
                return false;
            Click(
                ToolButton(WindowTitled(QStringLiteral("Чеки")), QStringLiteral("Список"), QStringLiteral("Добавить")));
            return true;
        });
        walk.Then("the receipt not saved yet is named", [] {
            // The message is looked for as the active modal widget, so it is found whatever its
            // title is.
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return false;
            CheckCaptions(box, "receipt not saved");
            EXPECT_NE(Shown<QLabel>(box,
                                    [](QLabel *l) {
                                        return l->text() ==
                                               QStringLiteral("Чек не сохранён: сохраните или отмените его.");
                                    }),
                      nullptr);
            Click(ButtonCaptioned(box, QStringLiteral("OK")));
            return true;
        });
        walk.Then("the changed receipt saved", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QToolButton *save = ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить"));
            // Waits for the message to be gone. Save still being enabled shows that the change
            // outlived the request for another receipt.
            if (QApplication::activeModalWidget() || !save || !save->isEnabled())
                return false;
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 0),
                      QStringList({QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            // value(0) gives an empty text for an empty column, so a lost line fails the
            // comparison instead of reading out of range.
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 1).value(0), QStringLiteral("3"));
            Click(save);
            return true;
        });
        walk.Then("the journal's new total", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QToolButton *save = ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить"));
            // milk 3 x 1.20 and a hammer 12.00
            if (!journal || !save || save->isEnabled() ||
                Column(Grid(journal, QStringLiteral("Дата")), 2) != QStringList{QStringLiteral("15.60")})
                return false;
            Click(ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Закрыть")));
            return true;
        });
        // The search panel: a fragment of the comment finds the receipt, another finds none.
        for (const auto &[fragment, found] : {std::pair{"Иванов", 1}, std::pair{"Петров", 0}, std::pair{"", 1}}) {
            walk.Then("a fragment typed in the search panel", [fragment] {
                QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
                if (!journal || WindowTitled(QStringLiteral("Чек")) || QApplication::activeWindow() != journal)
                    return false;
                EXPECT_NE(
                    Shown<QComboBox>(journal, [](QComboBox *c) { return c->currentText() == QStringLiteral("Чек"); }),
                    nullptr)
                    << "the search looks in the receipt's column";
                // The one box of the journal that takes typing: the fragment's.
                QLineEdit *box = Shown<QLineEdit>(journal, [](QLineEdit *e) {
                    return !e->isReadOnly() && !qobject_cast<QComboBox *>(e->parentWidget());
                });
                EXPECT_NE(box, nullptr) << "the fragment box";
                if (!box)
                    return true;
                // The first try clicks the box and answers false; the click goes out afterwards,
                // and a later try finds the focus there and types. This is the one step that acts
                // before it is done, and repeating its click does no harm.
                if (!box->hasFocus()) {
                    Click(box);
                    return false;
                }
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                // The old fragment is deleted explicitly, because for the empty fragment nothing
                // is typed that could replace the selection.
                QTest::keyClick(box, Qt::Key_Delete);
                Type(QString::fromUtf8(fragment));
                Key(Qt::Key_Return);
                return true;
            });
            walk.Then("what the search finds", [found] {
                QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
                // Only the number of rows is awaited: one receipt for a part of its comment, none
                // for another name, and one again without a fragment.
                if (!journal || Column(Grid(journal, QStringLiteral("Дата")), 0).size() != found)
                    return false;
                return true;
            });
        }
        // Delete asks in the shop's language and takes the receipt away.
        walk.Then("the journal's Delete", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal)
                return false;
            Click(ToolButton(journal, QStringLiteral("Список"), QStringLiteral("Удалить")));
            return true;
        });
        walk.Then("the question before the delete", [] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return false;
            CheckCaptions(box, "delete question");
            // The row is named in the question by the comment typed into the receipt earlier, so
            // the wording also shows which receipt is about to go.
            EXPECT_NE(Shown<QLabel>(box,
                                    [](QLabel *l) {
                                        return l->text() ==
                                               QStringLiteral("Удалить строку Покупка Ивановой? Вы уверены?");
                                    }),
                      nullptr);
            Click(ButtonCaptioned(box, QStringLiteral("Да")));
            return true;
        });
        walk.Then("the journal without it", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            // Nothing is done here; the step only waits for the question to close and the list to
            // be empty before the period is changed.
            return journal && !QApplication::activeModalWidget() &&
                   Column(Grid(journal, QStringLiteral("Дата")), 0).isEmpty();
        });
        walk.Then("the journal's period list", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal || WindowTitled(QStringLiteral("Чек")))
                return false;
            QComboBox *fast = Shown<QComboBox>(journal, [](QComboBox *c) { return c->currentText() == QStringLiteral("Сегодня"); });
            EXPECT_NE(fast, nullptr) << "today is the period chosen";
            Click(fast);
            return true;
        });
        walk.Then("last month picked", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            // Known by its 13 entries here and no longer by the chosen text, because that text
            // changes with the pick.
            QComboBox *fast = Shown<QComboBox>(journal, [](QComboBox *c) { return c->count() == 13; });
            // A list takes no click in the first moments after it opens (a press that opened it
            // is not a pick); a person is slower than that anyway.
            static QElapsedTimer open;
            if (!fast || !fast->view()->isVisible())
                return false;
            if (!open.isValid())
                open.start();
            if (open.elapsed() < QApplication::doubleClickInterval() + 100)
                return false;
            const int row = fast->findText(QStringLiteral("Прошлый месяц"));
            EXPECT_EQ(row, 7);
            QAbstractItemView *list = fast->view();
            // The click goes to the viewport of the list, whose coordinates visualRect uses. It is
            // put off because picking an entry closes the list.
            Later(list->viewport(), [list, row](QWidget *w) {
                QTest::mouseClick(w, Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
            });
            return true;
        });
        walk.Then("the list of last month", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            QComboBox *fast = Shown<QComboBox>(journal, [](QComboBox *c) { return c->count() == 13; });
            // An empty list alone would prove little, as today's was empty already. The chosen
            // text has to have changed as well.
            if (!fast || fast->currentText() != QStringLiteral("Прошлый месяц") || !Column(Grid(journal, QStringLiteral("Дата")), 0).isEmpty())
                return false;
            CheckCaptions(journal, "journal of last month");
            journal->close();
            return true;
        });
        walk.Then("closing", [] {
            if (QWidget *main = WindowTitled(MainTitle))
                main->close();
            return true;
        });
        walk.Run(project);
    });
    EXPECT_TRUE(passed) << "the second login, the books and a sale";

    // Under a locale the shop has no texts for (C, as on a fresh machine) its login and its
    // books still speak its own language, not English beside its Russian.
    qputenv("LC_ALL", "C.UTF-8");
    passed = InChild([&] {
        Walk walk;
        LogInAgainAndOpen(walk, "login under the C locale", "Товары");
        // GoodsBookChecked makes the same demands as before, so an English word in the book or on
        // its tool bar fails under this locale too.
        walk.Then("its tool bar in Russian", [] {
            QWidget *goods = GoodsBookChecked("goods book under the C locale");
            if (!goods)
                return false;
            goods->close();
            if (QWidget *main = WindowTitled(MainTitle))
                main->close();
            return true;
        });
        walk.Run(project);
    });
    EXPECT_TRUE(passed) << "the shop under the C locale";

    // A subgroup made in the groups book is named where it is made: under the group it was
    // made from, which keeps its own name (the name typed went to that group, and the new one
    // was kept nameless).
    qputenv("LC_ALL", "ru_RU.UTF-8");
    passed = InChild([&] {
        Walk walk;
        LogInAgainAndOpen(walk, "login for the groups", "Группы");
        walk.Then("the groups book", [] {
            QWidget *groups = WindowTitled(QStringLiteral("Группы товаров"));
            // A tree with at least one group at the top counts as loaded; an empty one is still
            // waited for.
            auto *tree = Shown<QTreeWidget>(groups, [](QTreeWidget *t) { return t->topLevelItemCount() > 0; });
            if (!tree || QApplication::activeWindow() != groups)
                return false;
            CheckCaptions(groups, "groups book");
            EXPECT_EQ(onscreen::HiddenToolButtons(groups), QStringList{}) << "commands out of sight";
            EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Продукты")) << "the sample's first group";
            // The subgroup is made under the current group, so the first one is made current
            // before the button is clicked.
            tree->setCurrentItem(tree->topLevelItem(0));
            Click(Shown<QToolButton>(
                groups, [](QToolButton *b) { return Plain(b->text()) == QStringLiteral("Создать подгруппу"); }));
            return true;
        });
        walk.Then("the new subgroup's name typed", [] {
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            // An editor opened in a tree cell is a child of the tree's viewport, and the viewport
            // a child of the tree. Looking two parents up tells it from any other line edit that
            // may have the focus.
            if (!editor || !editor->parentWidget() ||
                !qobject_cast<QTreeWidget *>(editor->parentWidget()->parentWidget()))
                return false;
            // The box starts empty for a new group. A name already in it would belong to an
            // existing group, which the typing would then rename.
            EXPECT_EQ(editor->text(), QString()) << "the name is typed over another group's";
            Type(QStringLiteral("Хлеб"));
            Key(Qt::Key_Return);
            return true;
        });
        walk.Then("the subgroup under its group", [] {
            QWidget *groups = WindowTitled(QStringLiteral("Группы товаров"));
            auto *tree = Shown<QTreeWidget>(groups, [](QTreeWidget *t) { return t->topLevelItemCount() > 0; });
            // While a line edit has the focus the name is still being typed in; the tree is read
            // only after the editor has closed.
            if (!tree || qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                return false;
            Shot(groups, "groups_subgroup");
            QTreeWidgetItem *food = tree->topLevelItem(0);
            EXPECT_EQ(food->text(0), QStringLiteral("Продукты"));
            QStringList children;
            // The whole list of children is gathered, so that it can be checked both for the new
            // name and for an entry without one.
            for (int i = 0; i < food->childCount(); ++i)
                children << food->child(i)->text(0);
            EXPECT_TRUE(children.contains(QStringLiteral("Хлеб"))) << children.join(u',').toStdString();
            EXPECT_FALSE(children.contains(QString())) << "a nameless group was kept";
            groups->close();
            if (QWidget *main = WindowTitled(MainTitle))
                main->close();
            return true;
        });
        walk.Run(project);
    });
    EXPECT_TRUE(passed) << "a subgroup made in the groups book";

    // The goods book closed while it searched, then opened as the receipt's picker: it lists
    // what its search found, the row picked there is the good on the line, and the picker
    // stays above the receipt when the cashier clicks the receipt meanwhile.
    passed = InChild([&] {
        Walk walk;
        LogInAgainAndOpen(walk, "login for the picker", "Товары");
        walk.Then("the book's search", [] {
            QWidget *goods = GoodsBookChecked("goods book before the picker");
            if (!goods)
                return false;
            Click(ToolButton(goods, QStringLiteral("Список"), QStringLiteral("Поиск")));
            return true;
        });
        walk.Then("a fragment typed", [] {
            auto *fragment = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (!fragment || fragment->window() != WindowTitled(QStringLiteral("Товары")))
                return false;
            Type(QStringLiteral("мол"));
            Key(Qt::Key_Return);
            return true;
        });
        walk.Then("the book closed while it shows what was found", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            if (!goods || Column(Grid(goods, QStringLiteral("Наименование")), 0).size() != 2)
                return false;
            // The search is left on when the book closes, which is the state the picker opened
            // later is expected to start from.
            goods->close();
            return true;
        });
        // From here on the title "Товары" can only mean the picker, since the next step waits
        // until the book has gone.
        JournalOnceTheGoodsBookIsClosed(walk);
        walk.Then("a new receipt", [] {
            QWidget *journal = WindowTitled(QStringLiteral("Чеки"));
            if (!journal)
                return false;
            Click(ToolButton(journal, QStringLiteral("Список"), QStringLiteral("Добавить")));
            return true;
        });
        walk.Then("the lines' Add", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            if (!receipt)
                return false;
            Click(ToolButton(receipt, QStringLiteral("Содержание документа"), QStringLiteral("Добавить")));
            return true;
        });
        walk.Then("the picker lists what the search found; the receipt clicked", [&desktop] {
            QWidget *picker = WindowTitled(QStringLiteral("Товары"));
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            if (!picker || !receipt || QApplication::activeWindow() != picker ||
                Column(Grid(picker, QStringLiteral("Наименование")), 0).isEmpty())
                return false;
            EXPECT_EQ(Column(Grid(picker, QStringLiteral("Наименование")), 0),
                      (QStringList{QStringLiteral("Молоко"), QStringLiteral("Молоток")}));
            // A place of the receipt the picker leaves uncovered, clicked as a person does.
            const QRect r = receipt->frameGeometry(), p = picker->frameGeometry();
            // Tries a point 20 pixels to the right of the picker at the middle height of the
            // receipt. If the picker's right edge is at 700 and the receipt reaches from 100 to
            // 900, that is x = 720. If the point is not on the receipt or still on the picker, one
            // 20 pixels below the picker is taken.
            QPoint at(std::max(r.left(), p.right()) + 20, r.center().y());
            if (!r.contains(at) || p.contains(at))
                at = QPoint(r.center().x(), std::max(r.top(), p.bottom()) + 20);
            EXPECT_TRUE(r.contains(at) && !p.contains(at)) << "the receipt is all under the picker";
            // QTest hands its events straight to a widget and the window manager never sees them.
            // Only a click of the real pointer can bring about the restacking that the next step
            // looks for.
            desktop.Tool(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                          QStringLiteral("click"), QStringLiteral("1")});
            return true;
        });
        walk.Then("the picker still above the receipt", [] {
            // Static for the same reason as in the period list: it is started on the first try of
            // this step and read on the later ones, until a full second has passed.
            static QElapsedTimer clicked;
            if (!clicked.isValid())
                clicked.start();
            // the window manager's restacking, if any, comes within this
            if (clicked.elapsed() < 1000)
                return false;
            QWidget *picker = WindowTitled(QStringLiteral("Товары"));
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            if (!picker || !receipt)
                return false;
            // Only where the two windows overlap can their order be seen. The middle of the common
            // area is asked for its top window, and a lack of overlap is reported separately so
            // that it is not mistaken for a wrong order.
            const QRect both = picker->frameGeometry() & receipt->frameGeometry();
            EXPECT_FALSE(both.isEmpty()) << "the picker and the receipt do not overlap";
            EXPECT_EQ(QGuiApplication::topLevelAt(both.center()), picker->windowHandle())
                << "the receipt came up over the modal picker";
            QAbstractItemView *grid = Grid(picker, QStringLiteral("Наименование"));
            const int row = int(Column(grid, 0).indexOf(QStringLiteral("Молоток")));
            // The list still holds only what was found, so the hammer is its second row; in the
            // full list it could stand elsewhere. The good on the receipt's line must be the one
            // shown in that row.
            EXPECT_EQ(row, 1);
            if (row >= 0)
                Later(grid, [row](QWidget *w) { DoubleClickCell(static_cast<QAbstractItemView *>(w), row, 0); });
            return true;
        });
        walk.Then("the good picked on the receipt's line", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            if (!receipt || WindowTitled(QStringLiteral("Товары")) ||
                Column(Grid(receipt, QStringLiteral("Товар")), 0).isEmpty())
                return false;
            // The line has to be the hammer at 12.00. Taking row 1 from another list than the one
            // shown would bring a different good here.
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 0), QStringList{QStringLiteral("Молоток")});
            EXPECT_EQ(Column(Grid(receipt, QStringLiteral("Товар")), 2), QStringList{QStringLiteral("12.00")});
            Click(ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить")));
            return true;
        });
        walk.Then("closing", [] {
            QWidget *receipt = WindowTitled(QStringLiteral("Чек"));
            QToolButton *save = ToolButton(receipt, QStringLiteral("Документ"), QStringLiteral("Сохранить"));
            // The main window is closed only after Save has gone disabled, so that the application
            // does not end with the receipt still waiting to be saved.
            if (!save || save->isEnabled())
                return false;
            if (QWidget *main = WindowTitled(MainTitle))
                main->close();
            return true;
        });
        walk.Run(project);
    });
    EXPECT_TRUE(passed) << "the goods book as a picker after a search";
}
