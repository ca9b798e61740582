#pragma once
// velmoraide on a private desktop as its main starts it, for tests that drive it by keys and
// the mouse: the real parts, the IDE's own help beside its executable, a child `velmora` that
// waits for the debugger before its first statement.
#include "ide/core/IdeMain.h"
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/IdeFixture.h"
#include "ide/core/tests/desktop/DesktopPerson.h"
#include "ide/options/IdeOpt.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/testing/OnScreen.h"
#include <Qsci/qsciscintilla.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace vel::test {

// A Russian system while it lives: its locale of messages says so (LC_ALL unset), as it was after.
class TRussianMessages {
public:
    TRussianMessages() : FAll(qgetenv("LC_ALL")), FMessages(qgetenv("LC_MESSAGES"))
    {
        qunsetenv("LC_ALL");
        qputenv("LC_MESSAGES", "ru_RU.UTF-8");
    }
    ~TRussianMessages()
    {
        FAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", FAll);
        FMessages.isNull() ? qunsetenv("LC_MESSAGES") : qputenv("LC_MESSAGES", FMessages);
    }
    TRussianMessages(const TRussianMessages &) = delete;
    TRussianMessages &operator=(const TRussianMessages &) = delete;

private:
    QByteArray FAll, FMessages;
};

// velmoraide started and ended as its main does, on a private desktop with its window manager.
class IdeDesktopSession : public IdeFixture {
protected:
    void SetUp() override
    {
        QString why;
        if (!desktop::StartPrivateDesktop(why))
            GTEST_SKIP() << why.toStdString();
        desktop::GuiApplication();
        IdeFixture::SetUp();
        qunsetenv("VELMORA_DIALOGS");
        // The environment and the applications it runs meet through debug sockets of this test
        // alone: its debugger attaches to what it finds there.
        KeptRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(Path("run"));
        QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Path("run")));
    }
    void TearDown() override
    {
        Quit();
        if (KeptRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", KeptRuntime);
        IdeFixture::TearDown();
    }
    // velmoraide started on the project (none: empty), as its main starts it.
    void Start(const QString &Project)
    {
        Workbench = std::make_unique<TIdeWorkbench>(Path("bin/velmoraide"));
        IDEOptions->ProjectsDir = Dir.path() + QLatin1Char('/');
        IDEOptions->StoreDesktop = StoreDesktop;
        IDEOptions->ConfirmOnClose = false;
        Main = std::make_unique<TIDEForm>(Workbench->Parts());
        Workbench->Attach(Main.get());
        Main->SetLoaderProgram(QStringLiteral(VEL_VELMORA));
        Main->show();
        Main->InitIDE(Project.isEmpty() ? QStringList() : QStringList{Project});
        desktop::Pause(300);
    }
    // As the program ends: the main window closes, the environment goes.
    void Quit()
    {
        if (!Main)
            return;
        if (Main->isVisible())
            Main->close();
        Main.reset();
        Workbench.reset();
        desktop::Pause(100);
    }

    // The palette's page brought up by a click on its tab, the bar's arrows clicked first
    // while the tab is out of sight.
    static void ShowPage(QTabWidget *Pages, int Index)
    {
        QTabBar *bar = Pages->tabBar();
        for (int guard = 0; guard < 50 && !bar->rect().contains(bar->tabRect(Index)); ++guard) {
            const Qt::ArrowType way = bar->tabRect(Index).left() < 0 ? Qt::LeftArrow : Qt::RightArrow;
            QToolButton *arrow = nullptr;
            for (QToolButton *b : bar->findChildren<QToolButton *>())
                if (b->isVisible() && b->arrowType() == way)
                    arrow = b;
            if (!arrow)
                break;
            desktop::Click(arrow);
        }
        desktop::Click(bar, bar->tabRect(Index).center());
    }

    // The palette's button of the class, its page brought up by a click on the page's tab.
    QToolButton *PaletteButton(const QString &ClassName)
    {
        for (QTabWidget *pages : Main->findChildren<QTabWidget *>()) {
            for (int i = 0; i < pages->count(); ++i)
                for (QToolButton *b : pages->widget(i)->findChildren<QToolButton *>())
                    if (b->toolTip() == ClassName || b->toolTip().startsWith(ClassName + QLatin1Char(' '))) {
                        if (pages->currentIndex() != i)
                            ShowPage(pages, i);
                        return b->isVisible() ? b : nullptr;
                    }
        }
        return nullptr;
    }

    QByteArray KeptRuntime;
    bool StoreDesktop = false; // the desktop saved at close and restored at start
    std::unique_ptr<TIdeWorkbench> Workbench;
    std::unique_ptr<TIDEForm> Main;
};

// The same with the IDE's help beside it, the child waiting for the debugger.
class IdeOnDesktop : public IdeDesktopSession {
protected:
    void SetUp() override
    {
        IdeDesktopSession::SetUp();
        if (IsSkipped())
            return;
        qputenv("VELMORA_DEBUG_WAIT", "15000");
        // The help the build puts beside the binaries, beside this test's executable.
        QDir().mkpath(Path("Help"));
        const QDir help(QStringLiteral(VEL_IDE_HELP_DIR));
        for (const QString &f : help.entryList(QDir::Files))
            QFile::copy(help.filePath(f), Path("Help/") + f);
    }
    void TearDown() override
    {
        Quit();
        qunsetenv("VELMORA_DEBUG_WAIT");
        IdeDesktopSession::TearDown();
    }

    static QWidget *DesignerWindow()
    {
        return desktop::Visible<QWidget>(
                   [](QWidget *w) { return w->isWindow() && w->findChild<TDesignSurfaceWidget *>(); })
            .value(0);
    }
    static TDesignSurfaceWidget *Surface()
    {
        QWidget *w = DesignerWindow();
        return w ? w->findChild<TDesignSurfaceWidget *>() : nullptr;
    }
    static QWidget *EditorWindow()
    {
        return desktop::Visible<QWidget>([](QWidget *w) { return w->isWindow() && w->objectName() == "ScriptEditor"; })
            .value(0);
    }
    static QsciScintilla *Memo()
    {
        QWidget *e = EditorWindow();
        return e ? desktop::Visible<QsciScintilla>([e](QsciScintilla *m) { return m->window() == e; }).value(0)
                 : nullptr;
    }
    // What the help window shows: its text, empty while it is not on screen.
    static QString HelpShown()
    {
        QWidget *help = desktop::WindowTitled(QStringLiteral("Справка"), true);
        QTextBrowser *text = help ? help->findChild<QTextBrowser *>() : nullptr;
        return text ? text->toPlainText() : QString();
    }
    // The project file with its compound-file header damaged: it names more FAT sectors than
    // the file has. Empty when the file cannot be changed.
    static QString DamageProjectFile(const QString &Project)
    {
        QFile f(Project);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(44)) // the header's count of FAT sectors
            return QString();
        f.write(QByteArray("\xff\xff\xff\x00", 4));
        return Project;
    }
    // The shown texts of the message box that comes up while Action runs (a modal window with
    // an OK that IsBox, when given, takes for it); the person takes a screenshot named Shot and
    // clicks its OK. Empty when no box came.
    static QList<onscreen::ShownText> BoxDuring(const std::function<void()> &Action, const QString &ShotName,
                                                const std::function<bool(QWidget *)> &IsBox = {})
    {
        QList<onscreen::ShownText> seen;
        bool answered = false;
        // A window that was up before (the dialog whose button Action clicks) is not the box.
        const QPointer<QWidget> before = QApplication::activeModalWidget();
        QTimer person;
        person.setInterval(200);
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (box && (box == before || (IsBox && !IsBox(box))))
                return;
            QAbstractButton *ok = box && !answered ? onscreen::ShownButton(box, QStringLiteral("OK")) : nullptr;
            if (!ok)
                return;
            answered = true;
            seen = onscreen::ShownTexts(box);
            desktop::Shot(ShotName);
            desktop::Click(ok);
        });
        person.start();
        Action();
        desktop::WaitUntil([&] { return answered && QApplication::activeModalWidget() == before; }, 20000);
        return seen;
    }
    // Steps a person takes in a modal window that Open brings up (they run inside its loop).
    static void InModal(const std::function<void()> &Open, const std::function<void()> &Steps)
    {
        bool done = false;
        QTimer::singleShot(0, [&] {
            Steps();
            // A step that failed leaves the window open: it goes, so that the test goes on. A
            // window the steps closed goes once its own loop runs again, after this returns.
            QTimer::singleShot(500, [&] {
                if (QWidget *left = QApplication::activeModalWidget())
                    left->close();
                done = true;
            });
        });
        Open();
        desktop::WaitUntil([&] { return done; }, 30000);
    }

};

} // namespace vel::test
