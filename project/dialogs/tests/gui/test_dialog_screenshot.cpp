// The project properties dialog on a real display: a screenshot that is not blank, and
// the Qt view showing what the dialog was filled with; a person types into it and presses OK.
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/dialogs/FolderDlg.h"
#include "project/dialogs/ItemViews.h"
#include "project/dialogs/PrProps.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/dialogs/ProjectImages.h"
#include <QTreeWidget>
#include "project/model/KRItems.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vel;
using vel::screenshot::ColouredPixels;

namespace {

void EnsureApplication()
{
    screenshot::EnsureGuiApplication("project_dialogs_gui_tests");
}

// The application made, dialogs headless, and a new shop project in Dir.
TRootItem *NewShop(const QTemporaryDir &Dir)
{
    // The application has to exist before any widget is made, and the script runner is registered
    // before the project that uses DelphiScript is created.
    EnsureApplication();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    RegisterDelphiRunner();
    return CreateNewProject(ITEMID_MAINFORM, Dir.filePath("shop.vapp"), "DelphiScript", "MainForm", "Магазин");
}

TEST(DialogScreenshot, ProjectPropertiesShowTheirControls)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRootItem *root = NewShop(dir);
    auto *form = new TProjectPropsForm(nullptr);
    // Filled directly rather than through EditItemProps, so the test unlocks the project itself
    // and shows the form without a modal loop.
    form->Fill(root);
    root->UnlockProject();
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    // Grabs until at least 200 coloured pixels are there, since an exposed window may not be
    // painted yet. The expectation below repeats the limit for a grab that never reached it.
    const QImage shot =
        screenshot::GrabWindowUntil(window, [](const QImage &Shot) { return ColouredPixels(Shot) >= 200; });
    const QString file = screenshot::ShotPath("project_props_dialog.png");
    // Saved before the check, so the picture named in the failure message can be looked at.
    shot.save(file);
    EXPECT_GE(ColouredPixels(shot), 200) << "the shot is nearly one colour: " << file.toStdString();
    // The peer is the Qt widget behind the edit; its own text shows that the filled value reached
    // the screen control.
    auto *title = qobject_cast<QLineEdit *>(form->TitleEdit->Peer());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Магазин");
    form->Free();
    CloseProjects();
}

// The folder picker over a new project: each node carries its item class's picture.
TEST(DialogScreenshot, TheFolderPickerShowsTheItemClassPictures)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRootItem *root = NewShop(dir);
    root->UnlockProject();
    auto *picker = new TFolderDialog(nullptr);
    // The nodes are added by hand, one level deep, with the image indexes the items carry.
    auto *top = picker->SelView->Items()->AddChild(root->Caption(), root);
    top->SetImages(root->ImageIndex(), root->ImageIndex(), -1);
    for (TProjectItem *child : root->Children()) {
        top->AddChild(child->Caption(), child)->SetImages(child->ImageIndex(), child->ImageIndex(), -1);
    }
    static_cast<TItemTree::TNode *>(top)->SetExpanded(true);
    picker->Show();
    QWidget *window = picker->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    auto *tree = window->findChild<QTreeWidget *>();
    ASSERT_NE(tree, nullptr);
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *project = tree->topLevelItem(0);
    EXPECT_FALSE(project->icon(0).isNull());
    // Copies of a QIcon share their cache key, so equal keys mean the very icon of the shared set
    // and not one that merely looks alike.
    EXPECT_EQ(project->icon(0).cacheKey(), ProjectImages().Small(root->ImageIndex()).cacheKey());
    // Indexes 0 to 2 are the standard icons; a class's own picture starts at 3.
    EXPECT_GT(root->ImageIndex(), 2) << "the project class has a picture of its own";
    const QImage shot =
        screenshot::GrabWindowUntil(window, [](const QImage &Shot) { return ColouredPixels(Shot) >= 50; });
    const QString file = screenshot::ShotPath("folder_picker_dialog.png");
    shot.save(file);
    // The nodes point to the project's items, so the picker is freed before the project is closed.
    picker->Free();
    CloseProjects();
}

// The item browser shows its mnemonics as Qt does (an '&' only through a buddy) and no clipped caption.
TEST(DialogScreenshot, TheItemBrowserShowsWholeCaptionsWithoutAmpersands)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NewShop(dir)->UnlockProject();
    // Shown without BrowseProject: the captions made by the constructor are all this test needs,
    // and the lists stay empty.
    auto *form = new TProjectDialogForm(nullptr);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    QStringList labels;
    // QLabel keeps the '&' in its text even when it draws a mnemonic, and it draws one only when
    // the label has a buddy. So the text alone proves nothing and the buddy is checked.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(QLatin1Char('&'))) {
            labels << label->text();
            EXPECT_NE(label->buddy(), nullptr) << "shown with its '&': " << label->text().toStdString();
        }
    // The two labels are those of the name edit and the type box. The count also catches a label
    // that lost its '&', which the loop would pass over.
    EXPECT_EQ(labels.size(), 2);
    for (const onscreen::ShownText &text : onscreen::ShownTexts(window))
        EXPECT_FALSE(text.Clipped) << text.Text.toStdString() << " in " << text.Size.width() << " needs "
                                   << text.Needed.width();
    const QImage shot =
        screenshot::GrabWindowUntil(window, [](const QImage &Shot) { return ColouredPixels(Shot) >= 50; });
    shot.save(screenshot::ShotPath("item_browser_dialog.png"));
    form->Free();
    CloseProjects();
}

TEST(DialogOnDisplay, APersonTypesAndPressesOk)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    EnsureApplication();
    RegisterDelphiRunner();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, dir.filePath("till.vapp"), "DelphiScript", "MainForm",
                                       "Касса");
    // Interactive mode makes the dialog really open and wait for input. The guard sets headless
    // mode again however the test ends, so later tests do not wait for a person.
    TDialogService::Instance().SetMode(TDialogService::dmInteractive);
    auto restore = qScopeGuard([] { TDialogService::Instance().SetMode(TDialogService::dmHeadless); });
    // The person: waits for the dialog, types a title, presses OK.
    QTimer::singleShot(0, [] {
        QWidget *dialog = nullptr;
        QElapsedTimer waited;
        waited.start();
        // The timer may fire before the dialog is visible, so events are processed in slices of up
        // to 20 ms until its title turns up or 5 seconds have passed.
        while (!dialog && waited.elapsed() < 5000) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == QStringLiteral("Свойства проекта"))
                    dialog = w;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_NE(dialog, nullptr);
        // The pointer is set only while ShowProjectProps runs the dialog, which is why the
        // controls are reached from inside this function.
        ASSERT_TRUE(ProjectPropsForm);
        auto *title = qobject_cast<QLineEdit *>(ProjectPropsForm->TitleEdit->Peer());
        ASSERT_NE(title, nullptr);
        // Selecting everything makes the typed text replace the old title instead of being added
        // to it.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Till 3"));
        auto *ok = qobject_cast<QPushButton *>(ProjectPropsForm->OKButton->Peer());
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Returns once the click on OK has closed the dialog, so the checks below see the stored
    // result.
    EXPECT_EQ(root->EditProps(), 0);
    // The record must name the user as the source, which shows that no scripted answer closed the
    // dialog.
    EXPECT_EQ(TDialogService::Instance().LastAsked().Source, TDialogRecord::dsUser);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Result, mrOk);
    EXPECT_EQ(root->Title, "Till 3");
    CloseProjects();
}

} // namespace
