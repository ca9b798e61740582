// The project browser on a real X display (xvfb-run): a project with a folder and items in
// the list, the folder tree docked at its left. Saves project_browser_screenshot.png in the
// build folder. Skips when there is no display.
#include "ide/browser/AppDesigner.h"
#include "ide/browser/AppDesignerHost.h"
#include "ide/browser/TreeViewForm.h"
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/model/KRItems.h"
#include "project/model/tests/ProjectFixture.h"
#include <QApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Shows a browser over a small temporary project, grabs the window as an image and then checks the
// rows, the docking and the tree entry. The host answers with one settable project and ignores
// every other request, so what the picture shows comes from the browser and the project model.
// Item classes are registered before the create menus are built, and the host learns its current
// project before the browser opens it.
class TNoHost : public TAppDesignerHost {
public:
    TRootItem *CurrentProject() const override { return Current; }
    void SetCurrentItem(TProjectItem *) override {}
    TRootItem *FindProject(const QString &) const override { return nullptr; }
    void ActivateProject(TRootItem *) override {}
    void CloseProject(TRootItem *) override {}
    void CloseItem(TProjectItem *) override {}
    void OpenItem(TProjectItem *) override {}
    void InstallItemEvents(TProjectItem *) override {}
    TRootItem *Current = nullptr;
};

int ClassIndex(const TGUID &ClassID)
{
    return ProjectItemManager->IndexOf(ProjectItemManager->GetItemFactory(ClassID));
}

} // namespace

TEST(BrowserScreenshot, AProjectWithItsFolderTree)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("ide_browser_gui_tests");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // XDG_CONFIG_HOME is the base of per-user configuration; pointing it into the temporary folder
    // before the browser is made keeps settings away from the person's own files.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    RegisterDelphiRunner();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    // Declared outside the block so that it outlives the browser, which is given its address.
    TNoHost host;
    {
        TAppDesigner browser(&host);
        ProjectItemManager->RegisterInShell();
        browser.BuildCreateMenus();
        TRootItem *root = test::NewKassaRoot(dir.filePath(QStringLiteral("kassa.vapp")));
        ASSERT_EQ(root->Init(), S_OK);
        host.Current = root;
        browser.setGeometry(40, 40, 760, 420);
        browser.show();
        browser.ProjectOpened(root);
        browser.OpenFolder(root);
        TProjectItem *folder = browser.CreateItem(ClassIndex(ITEMID_FOLDER));
        browser.AcceptRename(folder, QStringLiteral("Справочники"));
        for (const TGUID &id : {ITEMID_FORM, ITEMID_UNIT, ITEMID_DATAMODULE, ITEMID_FOLDER})
            browser.CreateItem(ClassIndex(id));
        browser.OpenFolder(root);
        browser.SetViewStyle(TAppDesigner::vsReport);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, 30000));
        QCoreApplication::processEvents();

        const QImage shot = browser.grab().toImage();
        const QString file = screenshot::ShotPath(QStringLiteral("project_browser_screenshot.png"));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
        EXPECT_EQ(browser.windowTitle(), "Администратор проекта");
        // Five rows: the renamed folder and the four items of the loop. Creating the folder does
        // not open it, so all five lie in the root.
        EXPECT_EQ(browser.RowCount(), 5);
        // The tree sits docked in the left panel and shows the project with its two folders.
        EXPECT_TRUE(browser.LeftDockPanel()->Holds(browser.TreeViewForm()));
        EXPECT_TRUE(browser.TreeViewForm()->isVisible());
        QTreeWidgetItem *entry = browser.TreeViewForm()->FindTreeNode(root);
        ASSERT_NE(entry, nullptr);
        // Of the five items only the two folders have tree entries; the form, the unit and the
        // data module are in the list alone.
        EXPECT_EQ(entry->childCount(), 2);
        EXPECT_TRUE(entry->font(0).bold());
        browser.close();
        delete root;
    }
    qunsetenv("XDG_CONFIG_HOME");
}
