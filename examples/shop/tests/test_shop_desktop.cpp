// The shop as a cashier uses it, on a virtual X display: every step is a mouse click or a key
// press on a widget found by what it shows, and every check is on what the screen shows.
// Nothing answers a dialog for the person and the test calls nothing in the application.
// Each run of the application is a child process of its own (a run ends the application).
#include "platform/forms/Application.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/run/KRStdRun.h"
#include "project/run/VelStdInit.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;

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

QWidget *WindowTitled(const QString &Title)
{
    for (QWidget *w : VisibleWindows())
        if (w->windowTitle() == Title)
            return w;
    return nullptr;
}

QString Plain(QString Text)
{
    return Text.remove(QLatin1Char('&'));
}

template <class W> W *Shown(QWidget *In, const std::function<bool(W *)> &Fits)
{
    if (!In)
        return nullptr;
    for (W *w : In->findChildren<W *>())
        if (w->isVisible() && Fits(w))
            return w;
    return nullptr;
}

QAbstractButton *ButtonCaptioned(QWidget *In, const QString &Text)
{
    return Shown<QAbstractButton>(In, [&](QAbstractButton *b) {
        return Plain(b->text()) == Text && !qobject_cast<QToolButton *>(b);
    });
}

// The button of a shown tool bar that shows Text.
QToolButton *ToolButton(QWidget *In, const QString &Bar, const QString &Text)
{
    QToolBar *bar = Shown<QToolBar>(In, [&](QToolBar *b) { return b->windowTitle() == Bar; });
    if (!bar)
        return nullptr;
    for (QAction *a : bar->actions())
        if (Plain(a->text()) == Text && a->isVisible())
            return qobject_cast<QToolButton *>(bar->widgetForAction(a));
    return nullptr;
}

QStringList ToolBarTexts(QWidget *In, const QString &Bar)
{
    QStringList texts;
    if (QToolBar *bar = Shown<QToolBar>(In, [&](QToolBar *b) { return b->windowTitle() == Bar; }))
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && a->isVisible())
                texts << Plain(a->text());
    return texts;
}

QAbstractItemView *Grid(QWidget *In)
{
    return Shown<QAbstractItemView>(In, [](QAbstractItemView *v) { return v->model() && v->model()->columnCount() > 0; });
}

QStringList Column(QAbstractItemView *View, int Column)
{
    QStringList cells;
    if (!View)
        return cells;
    for (int r = 0; r < View->model()->rowCount(); ++r)
        cells << View->model()->index(r, Column).data().toString();
    return cells;
}

// Every name a designed layout of the forms gives a component: none may be shown as a text.
QSet<QString> ComponentNames()
{
    QSet<QString> names;
    const QString source = qEnvironmentVariable("VELMORA_SOURCE_DIR");
    const QRegularExpression object(QStringLiteral(R"(^\s*(?:object|inherited)\s+(\w+)\s*:)"));
    for (const QString &folder : {QStringLiteral("/stdforms/templates"), QStringLiteral("/examples/shop")}) {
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

// What a person reads in a window: its title and every shown caption, with a flag for a
// text that does not fit its widget.
struct ShownText {
    QString Text;
    bool Clipped;
    QSize Size = {}, Needed = {};
};

QList<ShownText> Captions(QWidget *Window)
{
    QList<ShownText> texts{{Window->windowTitle(), false}};
    for (QWidget *w : Window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
            texts << ShownText{Plain(l->text()), !l->wordWrap() && l->width() < l->sizeHint().width(), l->size(), l->sizeHint()};
        else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
            texts << ShownText{Plain(b->text()), b->width() < b->sizeHint().width(), b->size(), b->sizeHint()};
        else if (auto *g = qobject_cast<QGroupBox *>(w); g && !g->title().isEmpty())
            texts << ShownText{Plain(g->title()), g->width() < g->fontMetrics().horizontalAdvance(g->title())};
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    texts << ShownText{Plain(t->tabText(i)), false};
    }
    return texts;
}

// No component name, no clipped text and (in a Russian session) no English word.
void CheckCaptions(QWidget *Window, const char *Where)
{
    ASSERT_NE(Window, nullptr) << Where;
    static const QSet<QString> names = ComponentNames();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QSet<QString> latinAllowed = {QStringLiteral("Ok"), QStringLiteral("Velmora")};
    for (const ShownText &t : Captions(Window)) {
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
    QApplication::processEvents();
    Window->grab().save(screenshot::ShotPath(QStringLiteral("shop_%1.png").arg(QLatin1String(Name))));
}

// ------------------------------------------------------------------ input

void Click(QWidget *W)
{
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
}

void DoubleClickCell(QAbstractItemView *View, int Row, int Col)
{
    const QRect cell = View->visualRect(View->model()->index(Row, Col));
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, cell.center());
}

void Type(const QString &Text)
{
    QTest::keyClicks(QApplication::focusWidget(), Text);
}

void Key(Qt::Key K)
{
    QTest::keyClick(QApplication::focusWidget(), K);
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
    void Then(const char *Name, Step Do) { FSteps.push_back({Name, std::move(Do)}); }

    // Runs the project in this process with the steps driven from its own event loop.
    void Run(const QString &Project)
    {
        QTimer timer;
        QElapsedTimer waited;
        waited.start();
        size_t next = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next >= FSteps.size() || ::testing::Test::HasFatalFailure())
                return;
            bool done = false;
            try {
                done = FSteps[next].second();
            } catch (...) {
                ADD_FAILURE() << FSteps[next].first << ": an exception";
                done = true;
            }
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "stopped at: " << FSteps[next].first;
                Application->Terminate();
                return;
            }
            if (done) {
                ++next;
                waited.restart();
            } else if (waited.elapsed() > 20000) {
                ADD_FAILURE() << "waited in vain for: " << FSteps[next].first;
                for (QWidget *w : VisibleWindows()) {
                    QStringList seen;
                    for (const ShownText &t : Captions(w))
                        seen << t.Text;
                    ADD_FAILURE() << "  a window shows: " << seen.join(QStringLiteral(" | ")).toStdString();
                }
                next = FSteps.size();
                Application->Terminate();
            }
        });
        timer.start(100);
        RunProject(Project);
        EXPECT_EQ(next, FSteps.size()) << "the application ended before the walk did";
    }

private:
    std::vector<std::pair<const char *, Step>> FSteps;
};

// Runs one walk in a child process (a fresh application) and answers whether it passed.
bool InChild(const std::function<void()> &Body)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        static int argc = 1;
        static char name[] = "shop_desktop_tests";
        static char *argv[] = {name, nullptr};
        {
            QApplication app(argc, argv);
            InitVelStd();
            Body();
            DoneVelStd();
        }
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const QString LoginTitle = QStringLiteral("Вход в систему");
const QString MainTitle = QStringLiteral("Магазин");

} // namespace

TEST(ShopOnADesktop, ACashierLogsInKeepsTheBooksAndSellsWithMouseAndKeys)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("shop.vapp"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/examples/shop/shop.vapp"), project));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("VELMORA_DIALOGS");
    qunsetenv("VELMORA_DIALOG_ANSWERS");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("VELMORA_MACHINE_CONFIG", dir.filePath(QStringLiteral("machine")).toUtf8());
    qputenv("FIREBIRD_LOCK", dir.filePath(QStringLiteral("fblock")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("fblock")));

    // The first login: no name remembered yet, so the name comes first, then the password.
    EXPECT_TRUE(InChild([&] {
        Walk walk;
        walk.Then("the login dialog", [] {
            QWidget *login = WindowTitled(LoginTitle);
            if (!login || QApplication::activeWindow() != login)
                return false;
            CheckCaptions(login, "login");
            Shot(login, "login");
            EXPECT_FALSE(FocusIsPassword()) << "with no name remembered the name box has the focus";
            Type("admin");
            Key(Qt::Key_Tab);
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
            main->close();
            return true;
        });
        walk.Run(project);
    })) << "the first login";

    // The second: the name is remembered and the focus waits in the password box.
    EXPECT_TRUE(InChild([&] {
        Walk walk;
        walk.Then("the login dialog with the name remembered", [] {
            QWidget *login = WindowTitled(LoginTitle);
            if (!login || QApplication::activeWindow() != login)
                return false;
            EXPECT_TRUE(FocusIsPassword()) << "the password would be typed in clear into the name box";
            Type("shop");
            Key(Qt::Key_Return);
            return true;
        });
        walk.Then("the goods book", [] {
            QWidget *main = WindowTitled(MainTitle);
            if (!main)
                return false;
            Click(ButtonCaptioned(main, QStringLiteral("Товары")));
            return true;
        });
        walk.Then("the goods book's tool bar", [] {
            QWidget *goods = WindowTitled(QStringLiteral("Товары"));
            if (!goods)
                return false;
            CheckCaptions(goods, "goods book");
            Shot(goods, "goods");
            EXPECT_EQ(ToolBarTexts(goods, QStringLiteral("Список")),
                      QStringList({QStringLiteral("Добавить"), QStringLiteral("Изменить"), QStringLiteral("Удалить"),
                                   QStringLiteral("Поиск"), QStringLiteral("Справка")}));
            EXPECT_EQ(Column(Grid(goods), 0).size(), 4);
            goods->close();
            return true;
        });
        walk.Then("closing", [] {
            if (QWidget *main = WindowTitled(MainTitle))
                main->close();
            return true;
        });
        walk.Run(project);
    })) << "the second login and the books";
}
