// The options dialog and the new application dialog on a real display (xvfb-run): a
// screenshot of each that is not blank, and the Qt view showing what the dialog holds.
#include "engine/pascal/DelphiRunner.h"
#include "ide/options/IdeOpt.h"
#include "ide/options/KRHlpOpt.h"
#include "ide/options/NewItemDlg.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/app/KRApp.h"
#include "project/app/OptionSettings.h"
#include "project/model/KRItems.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vel;
using vel::screenshot::ColouredPixels;

namespace {

// Shows the form, waits until it is drawn and saves its shot in the binary folder.
QImage Shoot(TCustomForm *Form, const QString &FileName)
{
    Form->Show();
    QWidget *window = Form->Peer();
    // A window that is not exposed within 30 seconds gives a null image, and no file is saved.
    if (!window || !QTest::qWaitForWindowExposed(window, 30000))
        return {};
    // An exposed window may not be painted yet, so the grab is judged by its content: 300 coloured
    // pixels or more count as drawn. The tests check the same bound again on the image they get
    // back.
    const QImage shot =
        screenshot::GrabWindowUntil(window, [](const QImage &Shot) { return ColouredPixels(Shot) >= 300; });
    shot.save(screenshot::ShotPath(FileName));
    return shot;
}

// Starts the option units over a temporary folder for tests that need a real window. It does not
// build on OptionsFixture and saves no earlier values: TearDown simply sets StoreOptionsInFile to
// false.
class OptionsOnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEL_SKIP_WITHOUT_DISPLAY();
        screenshot::EnsureGuiApplication("ide_options_gui_tests");
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        RegisterDelphiRunner();
        ASSERT_TRUE(Dir.isValid());
        QDir().mkpath(Dir.filePath("bin"));
        QDir().mkpath(Dir.filePath("Help"));
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement. Language files beside the executable are what the options page looks
        // for when it lists languages.
        QFile(Dir.filePath("bin/velmoraide.RUS")).open(QIODevice::WriteOnly);
        QFile(Dir.filePath("bin/velmoraide.ENU")).open(QIODevice::WriteOnly);
        StoreOptionsInFile = true;
        OptionsFileName = Dir.filePath("bin/VelmoraIDE.opt");
        TIdeOptEnvironment env;
        env.ExecutablePath = Dir.filePath("bin/velmoraide");
        env.Settings = {Dir.filePath("user"), Dir.filePath("machine")};
        IdeOptInitialize(env);
        KRHlpOptInitialize(env.ExecutablePath);
        Initialized = true;
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so the units are ended only
        // if they were started.
        if (!Initialized)
            return;
        KRHlpOptFinalize();
        IdeOptFinalize();
        StoreOptionsInFile = false;
    }
    QTemporaryDir Dir;
    bool Initialized = false;
};

TEST_F(OptionsOnDisplay, TheOptionsDialogShowsTheDesktopPage)
{
    // The default is false, so a ticked box further down proves that the page took the value from
    // the options. It has to be set before the dialog is built.
    IDEOptions->ShowAdmin = true;
    auto *dialog = new TEnvironmentOptionsDlg(nullptr);
    const QImage shot = Shoot(dialog, "ide_options_dialog.png");
    EXPECT_GE(ColouredPixels(shot), 300) << "the shot is nearly one colour";
    // 1 is the index the page is registered under, not its position among the tabs.
    auto *page = dynamic_cast<TIDEOptForm *>(dialog->PageByIndex(1));
    ASSERT_NE(page, nullptr);
    // The checks go to the Qt widget behind the control, since the control's own state would not
    // show what reaches the screen.
    auto *admin = qobject_cast<QCheckBox *>(page->SACheck->Peer());
    ASSERT_NE(admin, nullptr);
    EXPECT_TRUE(admin->isChecked());
    EXPECT_EQ(admin->text(), "Открывать администратор после загрузки");
    auto *folder = qobject_cast<QLineEdit *>(page->DirEdit->Peer());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), IDEOptions->ProjectsDir);
    dialog->Free();
}

TEST_F(OptionsOnDisplay, TheNewApplicationDialog)
{
    auto *dialog = new TNewProjDlg(nullptr);
    dialog->Prepare(ProjectItemManager->GetItemFactory(ITEMID_MAINFORM), Dir.filePath("Projects"), "DelphiScript");
    // The text is entered before the shot, and OK is expected to be enabled with it in place.
    dialog->FEdit->SetText("shop");
    const QImage shot = Shoot(dialog, "ide_new_application_dialog.png");
    EXPECT_GE(ColouredPixels(shot), 300) << "the shot is nearly one colour";
    auto *name = qobject_cast<QLineEdit *>(dialog->NEdit->Peer());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "MainForm");
    ASSERT_NE(dialog->OKBtn->Peer(), nullptr);
    EXPECT_TRUE(dialog->OKBtn->Peer()->isEnabled());
    dialog->Free();
}

// The view's own options for an item, as it paints it.
struct ListOptions : QListWidget {
    using QListWidget::initViewItemOption;
};

// Every class name in the new-item dialog is drawn whole: what the view's delegate asks for
// each one fits the view's cell.
TEST_F(OptionsOnDisplay, TheNewItemDialogShowsWholeNames)
{
    auto *dialog = new TNewItemDlg(nullptr);
    dialog->ProjectOpen = true;
    dialog->FillList();
    Shoot(dialog, "ide_new_item_dialog.png");
    auto *list = qobject_cast<QListWidget *>(dialog->ListView->Peer());
    ASSERT_NE(list, nullptr);
    // The loop below proves nothing for an empty list, so at least four rows are required.
    ASSERT_GT(list->count(), 3);
    // initViewItemOption is protected in the view. The using declaration in ListOptions makes its
    // address reachable, and because the pointer keeps the type of a base class it can be called
    // on this list, which is no ListOptions. The option then carries the view's own font and icon
    // settings, on which the size hint depends.
    QStyleOptionViewItem option;
    (list->*(&ListOptions::initViewItemOption))(&option);
    for (int i = 0; i < list->count(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        // Grid cells have one fixed size, so a name whose hint is wider or higher than the cell
        // would be cut.
        const QSize needed = list->itemDelegate()->sizeHint(option, index);
        EXPECT_LE(needed.width(), list->gridSize().width()) << list->item(i)->text().toStdString();
        EXPECT_LE(needed.height(), list->gridSize().height()) << list->item(i)->text().toStdString();
    }
    dialog->Free();
}

} // namespace
