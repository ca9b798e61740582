#include "ide/core/tests/desktop/DesktopPerson.h"
#include "platform/testing/PrivateDisplay.h"
#include "platform/testing/Waits.h"
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <unistd.h>
#include <vector>

namespace vel::desktop {

namespace {

// The application goes before the servers it is connected to.
class TDesktopEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete qApp;
        Servers.reset();
    }
    std::unique_ptr<test::TPrivateDisplay> Servers = std::make_unique<test::TPrivateDisplay>();
};

TDesktopEnvironment *gEnvironment = nullptr;
QString gNoDesktop; // why the display did not come up, once asked

} // namespace

bool StartPrivateDesktop(QString &Why)
{
    if (!gEnvironment) {
        gEnvironment = new TDesktopEnvironment;
        ::testing::AddGlobalTestEnvironment(gEnvironment);
        gNoDesktop = gEnvironment->Servers->Start();
        if (gNoDesktop.isEmpty())
            gEnvironment->Servers->UseInThisProcess();
    }
    Why = gNoDesktop;
    return gNoDesktop.isEmpty();
}

QApplication *GuiApplication()
{
    static int argc = 1;
    static char name[] = "ide_on_desktop_tests";
    static char *argv[] = {name, nullptr};
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    return new QApplication(argc, argv);
}

QString Shown(const QString &Text)
{
    QString t = Text;
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

bool WaitUntil(const std::function<bool()> &Done, int Ms)
{
    return vel::test::WaitUntil(Done, Ms);
}

void Pause(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QWidget *WindowTitled(const QString &Title, bool Prefix)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (Prefix ? w->windowTitle().startsWith(Title) : w->windowTitle() == Title))
            return w;
    return nullptr;
}

QAbstractButton *ButtonShowing(const QString &Text, QWidget *Within)
{
    const QList<QAbstractButton *> found = Visible<QAbstractButton>([&](QAbstractButton *b) {
        if (Within && b->window() != Within)
            return false;
        return Shown(b->text()) == Text || Shown(b->toolTip()) == Text;
    });
    return found.value(0);
}

namespace {

// A click on a window raises it and gives it the focus, as the window manager does for a
// person's click (Qt's test events do not pass through the window manager).
void BringForward(QWidget *Widget)
{
    QWidget *window = Widget->window();
    if (QApplication::activePopupWidget() || QApplication::activeWindow() == window)
        return;
    // Asked again now and then: on a loaded machine the window manager may take the first
    // request before the window is mapped, or another window's activation may come after it.
    QElapsedTimer asked;
    WaitUntil([&] {
        if (QApplication::activeWindow() == window)
            return true;
        if (!asked.isValid() || asked.elapsed() > 1000) {
            window->raise();
            window->activateWindow();
            asked.start();
        }
        return false;
    });
}

} // namespace

namespace {

// What a press at Global inside Widget reaches, as the window system delivers it: the widget
// on top there (an editor a click opened, a child), Widget where nothing of its own is.
QWidget *UnderPointer(QWidget *Widget, QPoint Global)
{
    QWidget *w = QApplication::widgetAt(Global);
    return w && (w == Widget || Widget->isAncestorOf(w)) ? w : Widget;
}

} // namespace

void Click(QWidget *Widget, QPoint At, Qt::KeyboardModifiers Mods)
{
    BringForward(Widget);
    const QPoint global = Widget->mapToGlobal(At.isNull() ? Widget->rect().center() : At);
    QWidget *to = UnderPointer(Widget, global);
    QTest::mouseClick(to, Qt::LeftButton, Mods, to->mapFromGlobal(global));
    Pause(50);
}

void DoubleClick(QWidget *Widget, QPoint At)
{
    BringForward(Widget);
    // A press and release, then the second press as the double click, each to what is under
    // the pointer then (the first may open an editor there, as a view's click on a value does).
    const QPoint global = Widget->mapToGlobal(At);
    QWidget *first = UnderPointer(Widget, global);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
    QWidget *second = UnderPointer(Widget, global);
    QTest::mouseDClick(second, Qt::LeftButton, {}, second->mapFromGlobal(global));
    Pause(50);
}

void Press(QKeyCombination Key)
{
    QWidget *to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeWindow();
    ASSERT_TRUE(to) << "no window has the focus";
    QTest::keyClick(to, Key.key(), Key.keyboardModifiers());
    Pause(50);
}

void Type(const QString &Text)
{
    // Each key to whatever has the focus when it is pressed (the first may open an editor).
    for (const QChar c : Text) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_TRUE(to) << "no widget has the focus";
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(to, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClicks(to, QString(c));
        } else {
            // Qt's test keys know ASCII only: a letter of another alphabet comes as its text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &release);
        }
        Pause(10);
    }
    Pause(30);
}

void ChooseMenu(QMenuBar *Bar, const QStringList &Path)
{
    ASSERT_TRUE(Bar);
    QWidget *within = Bar;
    QList<QAction *> actions = Bar->actions();
    for (int i = 0; i < Path.size(); ++i) {
        QAction *hit = nullptr;
        for (QAction *a : actions)
            if (Shown(a->text()) == Path.at(i))
                hit = a;
        ASSERT_TRUE(hit) << "no menu entry " << Path.at(i).toStdString();
        ASSERT_TRUE(hit->isEnabled()) << Path.at(i).toStdString() << " is disabled";
        const QRect r = i == 0 ? Bar->actionGeometry(hit) : static_cast<QMenu *>(within)->actionGeometry(hit);
        QTest::mouseClick(within, Qt::LeftButton, {}, r.center());
        if (i + 1 == Path.size())
            break;
        ASSERT_TRUE(WaitUntil([&] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 5000))
            << "the menu " << Path.at(i).toStdString() << " did not open";
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        within = menu;
        actions = menu->actions();
    }
    Pause(100);
}

bool MenuEntryEnabled(QMenuBar *Bar, const QStringList &Path)
{
    for (QAction *top : Bar->actions())
        if (Shown(top->text()) == Path.value(0)) {
            QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(top).center());
            WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
            bool enabled = false;
            for (QAction *a : top->menu()->actions())
                if (Shown(a->text()) == Path.value(1))
                    enabled = a->isEnabled();
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 3000);
            return enabled;
        }
    ADD_FAILURE() << "no menu " << Path.value(0).toStdString();
    return false;
}

void Drag(QWidget *Widget, QPoint From, QPoint To)
{
    BringForward(Widget);
    QTest::mousePress(Widget, Qt::LeftButton, {}, From);
    for (int k = 1; k <= 4; ++k) {
        const QPoint at = From + (To - From) * k / 4;
        QMouseEvent move(QEvent::MouseMove, at, Widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Widget, &move);
        Pause(20);
    }
    QTest::mouseRelease(Widget, Qt::LeftButton, {}, To);
    Pause(50);
}

void Shot(const QString &Name)
{
    Pause(200);
    if (qEnvironmentVariableIsSet("VELMORA_DESKTOP_TRACE"))
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                qInfo().noquote() << Name << w->metaObject()->className() << w->objectName() << w->windowTitle()
                                  << w->frameGeometry();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()))
                                       .filePath(QStringLiteral("desktop_%1.png").arg(Name)));
}

bool HasFocus(QWidget *Window) { return Window && QApplication::activeWindow() == Window->window(); }

QString Said(const QString &Program, const QStringList &Arguments)
{
    QProcess p;
    p.start(Program, Arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void AnswerNextFileDialog(const QString &Path, bool &Seen)
{
    Seen = false;
    QTimer::singleShot(0, [Path, &Seen] {
        ASSERT_TRUE(WaitUntil([&] { return !Visible<QFileDialog>().isEmpty(); }, 5000)) << "no file dialog";
        QFileDialog *files = Visible<QFileDialog>().value(0);
        Seen = true;
        ASSERT_TRUE(WaitUntil([&] { return HasFocus(files); }, 3000));
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->selectAll();
        Type(Path);
        Shot(QStringLiteral("file_dialog"));
        Press(Qt::Key_Return);
        if (files->isVisible())
            files->reject();
    });
}

} // namespace vel::desktop
