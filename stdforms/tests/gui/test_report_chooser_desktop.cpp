// The report chooser as a person uses it on a real X display (xvfb-run): its commands on the
// tool bar and in the tree's pop-up menu, a new folder named in the box its command asks, a
// folder opened with the keyboard and a report in it picked with the mouse and OK. Every step
// is a click or a key on what the window shows; nothing answers a dialog for the person.
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "stdforms/UfrmReportDlg.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// A shown top-level item, or a child of a shown one, with the text.
QTreeWidgetItem *ItemTexted(QTreeWidget *Tree, const QString &Text)
{
    const QList<QTreeWidgetItem *> found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : found)
        if (!Tree->visualItemRect(item).isEmpty())
            return item;
    return nullptr;
}

// Presses the mouse through the window system, as a person's click arrives: a right click
// asks for the widget's context menu there. The click goes out once the step has returned: it
// may open a modal box whose loop runs until a later step closes it.
void ClickAt(QWidget *W, const QPoint &At, Qt::MouseButton Button = Qt::LeftButton)
{
    QPointer<QWidget> target(W);
    QTimer::singleShot(0, [target, At, Button] {
        if (!target)
            return;
        QWidget *top = target->window();
        QTest::mouseClick(top->windowHandle(), Button, {}, target->mapTo(top, At));
    });
}

void ClickItem(QTreeWidget *Tree, QTreeWidgetItem *Item, Qt::MouseButton Button = Qt::LeftButton)
{
    ClickAt(Tree->viewport(), Tree->visualItemRect(Item).center(), Button);
}

bool ShownTitled(const QString &Title)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [&](QWidget *w) { return w->isVisible() && w->windowTitle() == Title; });
}

// Steps run in turn from the event loop, each until it says it is done (a modal loop runs
// meanwhile); past the time limit the walk fails and presses Escape on whatever is active.
class Walk {
public:
    void Then(const char *Name, std::function<bool()> Step) { FSteps.push_back({Name, std::move(Step)}); }
    void Start()
    {
        FClock.start();
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start();
    }
    bool Done() const { return FNext == FSteps.size(); }

private:
    void Tick()
    {
        if (Done()) {
            FTimer.stop();
            return;
        }
        if (FClock.elapsed() > 30000) {
            // Over: the boxes still open close, the chooser's modal loop last, so the test ends.
            ADD_FAILURE() << "the walk stopped at: " << FSteps[FNext].first;
            FTimer.stop();
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows)
                if (w->isVisible())
                    w->close();
            return;
        }
        if (FSteps[FNext].second())
            ++FNext;
    }
    std::vector<std::pair<const char *, std::function<bool()>>> FSteps;
    size_t FNext = 0;
    QTimer FTimer;
    QElapsedTimer FClock;
};

const QStringList Commands = {QStringLiteral("Создать папку"), QStringLiteral("Создать отчет"),
                              QStringLiteral("Изменить отчет"), QStringLiteral("Удалить")};

} // namespace

TEST(ReportChooserOnScreen, CommandsOnTheBarAndInThePopUpAFolderMadeAndAReportPicked)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    // The boxes the commands ask come up for the person, as on a desktop.
    const QByteArray dialogs = qgetenv("VELMORA_DIALOGS");
    qputenv("VELMORA_DIALOGS", "desktop");
    const auto restore = qScopeGuard([&] { qputenv("VELMORA_DIALOGS", dialogs); });
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Продажи")));
    QFile report(root + QStringLiteral("/Продажи/month.fr3"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("report");
    report.close();

    auto *chooser = new TfrmReportDlg(nullptr);
    chooser->Ext = QStringLiteral("fr3");
    chooser->SetLang(0);
    chooser->SetReportFolder(root);
    const QString bar = QStringLiteral("Отчеты");
    QPointer<QWidget> window;
    QTreeWidget *tree = nullptr;

    Walk walk;
    walk.Then("the chooser with its tool bar", [&] {
        window = QApplication::activeWindow();
        if (!window || !onscreen::ToolBar(window, bar))
            return false;
        EXPECT_EQ(onscreen::ToolBarTexts(window, bar), Commands);
        EXPECT_TRUE(onscreen::HiddenToolButtons(window).isEmpty());
        for (const onscreen::ShownText &t : onscreen::ShownTexts(window))
            EXPECT_FALSE(t.Clipped) << "clipped: " << t.Text.toStdString();
        tree = window->findChild<QTreeWidget *>();
        QTreeWidgetItem *folder = tree ? ItemTexted(tree, QStringLiteral("Продажи")) : nullptr;
        EXPECT_NE(folder, nullptr);
        if (folder)
            ClickItem(tree, folder, Qt::RightButton);
        return true;
    });
    walk.Then("the tree's pop-up menu", [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                texts << onscreen::Plain(a->text());
        EXPECT_EQ(texts, Commands);
        QTest::keyClick(menu, Qt::Key_Escape);
        return true;
    });
    walk.Then("New folder from the tool bar", [&] {
        if (QApplication::activePopupWidget())
            return false;
        QToolButton *button = onscreen::ToolButton(window, bar, Commands[0]);
        EXPECT_NE(button, nullptr);
        if (button)
            ClickAt(button, button->rect().center());
        return true;
    });
    walk.Then("the folder's name typed in the box it asks", [&] {
        QWidget *box = QApplication::activeWindow();
        if (!box || box == window || box->windowTitle() != QStringLiteral("Создание папки"))
            return false;
        for (const onscreen::ShownText &t : onscreen::ShownTexts(box))
            EXPECT_FALSE(t.Clipped) << "clipped: " << t.Text.toStdString();
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle())) << "the title is cut short";
        box->grab().save(screenshot::ShotPath(QStringLiteral("report_chooser_new_folder.png")));
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        EXPECT_NE(edit, nullptr) << "typing starts in the name box";
        if (!edit)
            return true;
        // letters beyond ASCII come as a keyboard layout sends them: a key event with the text
        for (QChar c : QStringLiteral("Итоги"))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    });
    walk.Then("the new folder in the tree; the reports' folder opened", [&] {
        if (ShownTitled(QStringLiteral("Создание папки")) || !ItemTexted(tree, QStringLiteral("Итоги")))
            return false;
        ClickItem(tree, ItemTexted(tree, QStringLiteral("Продажи")));
        QTest::keyClick(tree, Qt::Key_Right);
        return true;
    });
    walk.Then("a report picked and OK pressed", [&] {
        QTreeWidgetItem *month = ItemTexted(tree, QStringLiteral("month.fr3"));
        if (!month)
            return false;
        ClickItem(tree, month);
        QAbstractButton *ok = nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isVisible() && onscreen::Plain(b->text()) == QStringLiteral("ОК"))
                ok = b;
        EXPECT_NE(ok, nullptr);
        if (ok)
            ClickAt(ok, ok->rect().center());
        return true;
    });
    walk.Start();
    const int result = chooser->ShowModal();
    EXPECT_TRUE(walk.Done());
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(window && window->isVisible()) << "OK closes the chooser";
    EXPECT_EQ(QDir::cleanPath(chooser->GetSelectedFile()), QDir::cleanPath(report.fileName()));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Итоги")).isDir()) << "the folder typed in the box";
    chooser->Free();
}
