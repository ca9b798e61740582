// What RunProject does with its argument before any project opens, and the tray icon's menu.
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Screen.h"
#include "project/model/ItemFactory.h"
#include "project/run/KRStdRun.h"
#include "project/run/UfrmProjectsList.h"
#include "project/run/Uvelmora.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Runs RunProject against a temporary data folder and list file, so installing writes the
// association there and not into the user's desktop settings.
class RunProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("XDG_DATA_HOME", Dir.filePath("share").toUtf8());
        SetAppListFileName(Dir.filePath("VelmoraAppList.txt"));
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAsked();
        RegisterFormsClasses();
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        SetAppListFileName(QString());
    }
    // The desktop entry stands for the whole association here; the other pieces are checked in the
    // application list tests.
    bool Installed() const { return QFile::exists(Dir.filePath("share/applications/velmora.desktop")); }
    // Answers the application list once it is up.
    void WhenListShows(const std::function<void(TfrmProjectsList *)> &Action)
    {
        // Must be called before RunProject, which blocks while the list is up. The action is
        // captured by copy because this method returns, and a temporary passed to it is gone,
        // before the timer fires.
        QTimer::singleShot(0, [Action] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto *f = dynamic_cast<TfrmProjectsList *>(Screen->Forms(i)))
                    return Action(f);
        });
    }
    QTemporaryDir Dir;
};

TEST_F(RunProjectTest, InstallAndUninstallAreExactWords)
{
    RunProject("install");
    EXPECT_TRUE(Installed());
    RunProject("uninstall");
    EXPECT_FALSE(Installed());

    // "Install" is a file name; there is none, so the list comes up (and is cancelled).
    bool listShown = false;
    // The flag proves that the list really came up; without it, a RunProject that ignored the word
    // would pass as well.
    WhenListShows([&](TfrmProjectsList *f) {
        listShown = true;
        f->cxButton2->Click();
    });
    RunProject("Install");
    EXPECT_TRUE(listShown);
    EXPECT_FALSE(Installed());
}

TEST_F(RunProjectTest, TheListsChoiceInstallWritesTheAssociation)
{
    // A word chosen in the list is treated like the same word given as the argument.
    WriteAppList(AppListFileName(), {{"Install", "install", ""}});
    WhenListShows([](TfrmProjectsList *f) { f->cxButton1->Click(); });
    // An empty argument brings up the list.
    RunProject(QString());
    EXPECT_TRUE(Installed());
    // Start on the word showed that there is no such file first.
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().Asked()[0].Request.Text, "File not found install");
}

TEST_F(RunProjectTest, AChoiceOfAMissingFileDoesNothing)
{
    WriteAppList(AppListFileName(), {{"Gone", Dir.filePath("gone.vapp"), ""}});
    WhenListShows([](TfrmProjectsList *f) { f->cxButton1->Click(); });
    // Both files are missing: the argument leads to the list, and the choice made there ends the
    // run without opening anything.
    RunProject(Dir.filePath("also-gone.vapp"));
    EXPECT_FALSE(Installed());
    // Either no project list exists or it holds nothing; both mean that no project was opened.
    EXPECT_TRUE(Projects == nullptr || Projects->isEmpty());
}

TEST_F(RunProjectTest, TrayMenuEndsTheLibraryOrShowsTheMainForm)
{
    TVelTrayIcon icon(nullptr);
    // Fatal on purpose, since the lines below index both items. The trailing space in the first
    // caption is part of the expected text.
    ASSERT_EQ(icon.Menu()->Items()->Count(), 2);
    EXPECT_EQ(icon.Menu()->Items()->Items(0)->Caption(), "Закрыть приложение ");
    EXPECT_EQ(icon.Menu()->Items()->Items(1)->Caption(), "Показать главное окно");
    icon.Menu()->Items()->Items(1)->Click();  // no main form: nothing
    EXPECT_FALSE(Application->Terminated());
}

} // namespace
