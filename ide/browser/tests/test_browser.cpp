// The project browser on a project made in a temporary folder: creating, renaming, copying,
// cutting and pasting, deleting and ordering items, each checked against the project file
// opened again from disk.
#include "ide/browser/AppDesigner.h"
#include "ide/browser/AppDesignerHost.h"
#include "ide/browser/TreeViewForm.h"
#include "engine/pascal/DelphiRunner.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "project/model/KRItems.h"
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vel;

// Drives the browser through its public calls and compares the list rows, the folder tree and the
// saved project with what each edit should leave. The fixture opens one project and wires its
// events back into the browser, so deletes, renames and moves in the model reach the rows and the
// tree. Questions are answered from a queue, which a test fills before the call that asks. The
// clipboard, the dialog service and the list of open projects are shared by the whole process, so
// the fixture clears them around each test.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &S, std::ostream *Out) { *Out << S.toStdString(); }
// Joined with bars, two captions print as Модуль | Склад when a comparison fails. GoogleTest finds
// the function by argument-dependent lookup, hence the Qt namespace around it.
inline void PrintTo(const QStringList &L, std::ostream *Out) { *Out << L.join(QStringLiteral(" | ")).toStdString(); }
QT_END_NAMESPACE

namespace {

// The main window as far as the browser sees it.
class TTestHost : public TAppDesignerHost {
public:
    TRootItem *CurrentProject() const override { return Current; }
    void SetCurrentItem(TProjectItem *Item) override { CurrentItem = Item; }
    // Searches the shared list of open projects by the exact file name, path and letter case
    // included; a name no open project has gives null.
    TRootItem *FindProject(const QString &FileName) const override
    {
        for (TRootItem *root : *Projects)
            if (root->FileName() == FileName)
                return root;
        return nullptr;
    }
    // Only stores the project, so CurrentProject returns it from then on.
    void ActivateProject(TRootItem *Project) override { Current = Project; }
    void CloseProject(TRootItem *) override {}
    void CloseItem(TProjectItem *) override {}
    void OpenItem(TProjectItem *Item) override { Opened << Item; }
    void InstallItemEvents(TProjectItem *) override {}

    TRootItem *Current = nullptr;
    TProjectItem *CurrentItem = nullptr;
    QList<TProjectItem *> Opened;
};

// Each test gets its own folder, browser and project, so numbering starts afresh: the first unit
// is Модуль/Unit in every test.
class BrowserTest : public ::testing::Test {
protected:
    // The order matters: the configuration folder and the headless dialogs are set before the
    // browser is made, the menus are built once the classes are registered, and the project's
    // handlers are in place before a test creates its first item.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        RegisterDelphiRunner();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        // An answer left over from an earlier test would otherwise be given to this test's first
        // question.
        TDialogService::Instance().ClearAnswers();
        Browser = std::make_unique<TAppDesigner>(&Host);
        ProjectItemManager->RegisterInShell();
        Browser->BuildCreateMenus();
        Browser->resize(800, 500);
        Browser->show();
        Root = NewProject(QStringLiteral("kassa.vapp"), QStringLiteral("Касса"));
        // The main window's handlers as far as they reach the browser; items take them over.
        Root->Events.OnItemDeleted = [this](TProjectItem *Item) {
            // TearDown drops the browser before the projects, so an event raised while a project
            // is being deleted finds a null pointer here and is passed over.
            if (Browser)
                Browser->ItemDeleted(Item);
        };
        Root->Events.OnItemRenamed = [this](TProjectItem *Item) {
            if (Browser)
                Browser->ItemRenamed(Item);
        };
        Root->Events.OnItemMoved = [this](TProjectItem *Old, TProjectItem *New, bool) {
            if (Browser)
                Browser->ItemMoved(Old, New);
        };
        Host.Current = Root;
        Browser->ProjectOpened(Root);
        // New items go into the open folder; with the root opened here, tests create at the top
        // level until they open another.
        Browser->OpenFolder(Root);
    }
    // The browser goes first because its rows and tree entries stand for items that the projects
    // own.
    void TearDown() override
    {
        Browser.reset();
        // The loop relies on each project leaving the shared list as it is deleted. It also takes
        // the projects a test opened beside Root.
        while (!Projects->isEmpty())
            delete Projects->last();
        QGuiApplication::clipboard()->clear();
        qunsetenv("XDG_CONFIG_HOME");
    }

    TRootItem *NewProject(const QString &File, const QString &Caption)
    {
        auto *root = static_cast<TRootItem *>(ProjectItemManager->GetItemFactory(ITEMID_MAINFORM)->CreateItem());
        root->SetFileName(Dir.filePath(File));
        root->SetCaption(Caption);
        root->Title = Caption;
        root->SetName(QStringLiteral("MainForm"));
        root->Language = QStringLiteral("DelphiScript");
        // An ASSERT cannot stand in a function that returns a value, hence EXPECT: the root is
        // returned even if Init fails.
        EXPECT_EQ(root->Init(), S_OK);
        return root;
    }
    // Gives the position that CreateItem takes. It is looked up at each call, since the set of
    // registered classes can change, as it does in one test below.
    static int ClassIndex(const TGUID &ClassID)
    {
        return ProjectItemManager->IndexOf(ProjectItemManager->GetItemFactory(ClassID));
    }
    // The project as a fresh load of its file shows it: one line per item, indented by depth.
    static QString Stored(TRootItem *Project)
    {
        // A second copy is loaded beside the open project, so the text shows what was saved and
        // not what the model holds in memory.
        std::unique_ptr<TRootItem> copy(LoadProject(Project->FileName(), true));
        QStringList out;
        // Parents come before their children, with two spaces for each level: a unit inside a top
        // folder prints as two spaces and Расчёты/Unit. The root itself is not printed, so a
        // project without items gives an empty string.
        std::function<void(TProjectItem *, int)> walk = [&](TProjectItem *item, int depth) {
            for (TProjectItem *child : item->Children()) {
                out << QString(depth * 2, QLatin1Char(' ')) + child->Caption() + QLatin1Char('/') + child->Name();
                walk(child, depth + 1);
            }
        };
        walk(copy.get(), 0);
        // The copy is freed on return, and TearDown deletes whatever the shared list holds, so no
        // pointer to the copy may stay there.
        Projects->removeAll(copy.get());
        return out.join(QLatin1Char('\n'));
    }
    // Looks at direct children only and returns the first match, or null when there is none.
    TProjectItem *Child(TProjectItem *Parent, const QString &Caption) const
    {
        for (TProjectItem *c : Parent->Children())
            if (c->Caption() == Caption)
                return c;
        return nullptr;
    }
    // Empty both for an item without a tree entry and for an entry without children; a test that
    // must tell these apart asks FindTreeNode itself.
    QStringList TreeCaptions(TProjectItem *Item) const
    {
        QStringList out;
        if (QTreeWidgetItem *entry = Browser->TreeViewForm()->FindTreeNode(Item))
            for (int i = 0; i < entry->childCount(); ++i)
                out << entry->child(i)->text(0);
        return out;
    }

    // Members are destroyed in reverse order: the browser before the host it was given, and the
    // temporary folder last.
    QTemporaryDir Dir;
    TTestHost Host;
    std::unique_ptr<TAppDesigner> Browser;
    // Not owned by this pointer; TearDown deletes it through the shared project list.
    TRootItem *Root = nullptr;
};

// One project is carried through all the edits, so each expected text builds on the step before
// it, and a failure early on usually brings down the later checks too.
TEST_F(BrowserTest, CreateRenameCopyMoveAndDeleteReachTheProjectFile)
{
    // Create: a folder and two units, each with the model's next free caption and name.
    TProjectItem *folder = Browser->CreateItem(ClassIndex(ITEMID_FOLDER));
    ASSERT_NE(folder, nullptr);
    TProjectItem *unit = Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    TProjectItem *unit2 = Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    ASSERT_TRUE(unit && unit2);
    EXPECT_EQ(Stored(Root), QStringLiteral("Папка/Folder\nМодуль/Unit\nМодуль1/Unit1"));
    // The units have rows in the list but no entries in the tree.
    EXPECT_EQ(TreeCaptions(Root), QStringList{folder->Caption()});
    EXPECT_EQ(Browser->RowCount(), 3);

    // Rename in place.
    Browser->AcceptRename(unit, QStringLiteral("Расчёты"));
    Browser->AcceptRename(folder, QStringLiteral("Отчёты"));
    // A rename changes the caption and leaves the name: Модуль/Unit becomes Расчёты/Unit.
    EXPECT_EQ(Stored(Root), QStringLiteral("Отчёты/Folder\nРасчёты/Unit\nМодуль1/Unit1"));
    EXPECT_EQ(TreeCaptions(Root), QStringList{"Отчёты"});
    EXPECT_NE(Browser->RowOf(unit), -1);
    EXPECT_EQ(Browser->ListModel()->item(Browser->RowOf(unit), 0)->text(), "Расчёты");

    // Copy into the same folder: the copy caption.
    Browser->SetSelectedRowItems({unit});
    Browser->Copy();
    // Each item becomes one line: the project's file name, two colons, the caption and a line end.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Root->FileName() + "::Расчёты\r\n");
    Browser->Paste();
    // Unit and Unit1 are taken, so the copy is named Unit2. The next paste finds the caption Копия
    // Расчёты taken as well and makes Копия Расчёты (2)/Unit3.
    EXPECT_EQ(Stored(Root), QStringLiteral("Отчёты/Folder\nРасчёты/Unit\nМодуль1/Unit1\nКопия Расчёты/Unit2"));
    Browser->Paste();
    EXPECT_NE(Stored(Root).indexOf("Копия Расчёты (2)/Unit3"), -1);

    // Cut two units and paste them into the folder: they move.
    Browser->SetSelectedRowItems({unit, unit2});
    // Cutting only marks the items and fills the clipboard. The move happens at Paste, into
    // whichever folder is open by then.
    Browser->Cut();
    EXPECT_TRUE(Browser->CutMode());
    EXPECT_TRUE(Browser->RowIsCut(Browser->RowOf(unit)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              Root->FileName() + "::Расчёты\r\n" + Root->FileName() + "::Модуль1\r\n");
    Browser->OpenFolder(folder);
    Browser->Paste();
    EXPECT_FALSE(Browser->CutMode());
    // Sorted by the items' names (the default order): Unit, Unit1.
    EXPECT_EQ(Browser->RowCaptions(), QStringList({"Расчёты", "Модуль1"}));
    // The moved units keep their names and stand one level deeper, while the two copies stay in
    // the root.
    EXPECT_EQ(Stored(Root), QStringLiteral("Отчёты/Folder\n  Расчёты/Unit\n  Модуль1/Unit1\nКопия Расчёты/Unit2\n"
                                           "Копия Расчёты (2)/Unit3"));

    // Delete two items at once, after the question.
    Browser->OpenFolder(Root);
    Browser->SetSelectedRowItems({Child(Root, "Копия Расчёты"), Child(Root, "Копия Расчёты (2)")});
    TDialogService::Instance().QueueAnswer(mrCancel);
    Browser->DeleteItems();
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, "Удалить выбранные элементы?");
    // The cancelled question leaves all three items of the root: the folder and the two copies.
    EXPECT_EQ(Root->GetItemCount(), 3);
    TDialogService::Instance().QueueAnswer(mrOk);
    Browser->DeleteItems();
    EXPECT_EQ(Stored(Root), QStringLiteral("Отчёты/Folder\n  Расчёты/Unit\n  Модуль1/Unit1"));
    EXPECT_EQ(Browser->RowCaptions(), QStringList{"Отчёты"});

    // A folder deleted with what it holds.
    Browser->SetSelectedRowItems({folder});
    TDialogService::Instance().QueueAnswer(mrOk);
    Browser->DeleteItems();
    // A single item is named in the question, while several are asked about together, as above.
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, "Удалить элемент 'Отчёты'?");
    // The file is empty although only the folder was selected, so the two units inside went with
    // it.
    EXPECT_EQ(Stored(Root), QString());
    EXPECT_TRUE(TreeCaptions(Root).isEmpty());
}

TEST_F(BrowserTest, AfterADeleteTheSelectionAndTheNextDeleteTakeTheRowShownInItsPlace)
{
    // Ordered by caption: a new row goes to its place at once, not on the next refill.
    Browser->SetSortType(1);
    TProjectItem *first = Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    Browser->AcceptRename(first, QStringLiteral("Склад"));
    Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    // Renaming the first unit freed Модуль, so the next two become Модуль and Модуль1. Склад was
    // made first but stands last by caption.
    EXPECT_EQ(Browser->RowCaptions(), QStringList({"Модуль", "Модуль1", "Склад"}));

    const auto selectedCaptions = [this] {
        QStringList out;
        for (TProjectItem *item : Browser->SelectedRowItems())
            out << item->Caption();
        return out;
    };
    Browser->SetSelectedRowItems({Child(Root, "Модуль1")});
    // Each delete asks about the row shown selected, and the row below it is selected next.
    const struct {
        const char *Question;
        QStringList Rows, Selected;
    } steps[] = {
        {"Удалить элемент 'Модуль1'?", {"Модуль", "Склад"}, {"Склад"}},
        {"Удалить элемент 'Склад'?", {"Модуль"}, {"Модуль"}},
        {"Удалить элемент 'Модуль'?", {}, {}},
    };
    // Nothing is selected between the steps, so each delete acts on the selection the last one
    // left. Склад is the bottom row when it goes, so the selection moves up to Модуль; after the
    // third step no row is left to select.
    for (const auto &step : steps) {
        TDialogService::Instance().QueueAnswer(mrOk);
        Browser->DeleteItems();
        EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, QString::fromUtf8(step.Question));
        EXPECT_EQ(Browser->RowCaptions(), step.Rows);
        EXPECT_EQ(selectedCaptions(), step.Selected);
    }
    EXPECT_EQ(Stored(Root), QString());
    EXPECT_EQ(Root->GetItemCount(), 0);
}

TEST_F(BrowserTest, ANewFormIsCaptionedByItsName)
{
    TProjectItem *form = Browser->CreateItem(ClassIndex(ITEMID_FORM));
    ASSERT_NE(form, nullptr);
    // The cast gives null both for an item without a window object and for an object of another
    // class.
    auto *window = dynamic_cast<TCustomForm *>(form->VCLObject());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Name(), form->Name());
    // The caption comes from the item's Name, not from the item's own Caption.
    EXPECT_EQ(window->Caption(), form->Name());
}

TEST_F(BrowserTest, PastingTheFolderIntoItselfOrUnknownLinesDoesNothing)
{
    TProjectItem *folder = Browser->CreateItem(ClassIndex(ITEMID_FOLDER));
    Browser->OpenFolder(folder);
    Browser->Copy();  // only the folder itself is current
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Root->FileName() + "::Папка\r\n");
    // The open folder is also what was copied, so this paste would put it inside itself; the count
    // of 0 shows that nothing was added.
    Browser->Paste();
    EXPECT_EQ(folder->GetItemCount(), 0);
    // Each line fails in its own way: the first has no separator, the second names a project that
    // is not open, and the third a caption the open project lacks.
    QGuiApplication::clipboard()->setText("plain text\r\n/nowhere.vapp::Папка\r\n" + Root->FileName() + "::Нет такого\r\n");
    Browser->Paste();
    EXPECT_EQ(folder->GetItemCount(), 0);
    EXPECT_EQ(Stored(Root), QStringLiteral("Папка/Folder"));
}

TEST_F(BrowserTest, ACutMarksRowsAndEntriesUntilUndoOrADeleteForgetsIt)
{
    TProjectItem *folder = Browser->CreateItem(ClassIndex(ITEMID_FOLDER));
    TProjectItem *unit = Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    Browser->SetSelectedRowItems({folder, unit});
    Browser->Cut();
    EXPECT_TRUE(Browser->CanUndo());
    EXPECT_TRUE(Browser->RowIsCut(Browser->RowOf(folder)));
    EXPECT_TRUE(Browser->RowIsCut(Browser->RowOf(unit)));
    QTreeWidgetItem *entry = Browser->TreeViewForm()->FindTreeNode(folder);
    ASSERT_NE(entry, nullptr);
    // An entry with no colour of its own returns a default brush, so any other brush is the cut
    // mark.
    EXPECT_NE(entry->foreground(0), QBrush());
    Browser->Undo();
    EXPECT_FALSE(Browser->CutMode());
    EXPECT_FALSE(Browser->RowIsCut(Browser->RowOf(unit)));
    // Undo takes the colour away altogether, instead of setting a normal text colour in its place.
    EXPECT_EQ(entry->foreground(0), QBrush());

    // A delete while a cut waits: the cut is gone, a later paste copies nothing back.
    Browser->SetSelectedRowItems({unit});
    // The unit is cut but the folder is deleted: the cut is dropped even when the deleted item is
    // not one of those cut.
    Browser->Cut();
    Browser->SetSelectedRowItems({folder});
    TDialogService::Instance().QueueAnswer(mrOk);
    Browser->DeleteItems();
    EXPECT_FALSE(Browser->CutMode());
    EXPECT_TRUE(Browser->ClipboardItems().isEmpty());
    EXPECT_EQ(Stored(Root), QStringLiteral("Модуль/Unit"));
}

TEST_F(BrowserTest, CreationOrderSortingAndTheActiveProject)
{
    for (int i = 0; i < 3; ++i)
        Browser->CreateItem(ClassIndex(ITEMID_UNIT));
    Browser->SetSortType(0);
    EXPECT_EQ(Browser->RowCaptions(), QStringList({"Модуль", "Модуль1", "Модуль2"}));
    // Stands in for the ordering dialog: it gets the lines to rearrange, and returning true
    // accepts the new order.
    Browser->EditCreationOrder = [](QStringList &Lines) {
        std::reverse(Lines.begin(), Lines.end());
        return true;
    };
    Browser->CreationOrder();
    EXPECT_EQ(Browser->RowCaptions(), QStringList({"Модуль2", "Модуль1", "Модуль"}));
    // The new order is saved with the project, and each item keeps its name as it moves: Модуль2
    // is still Unit2.
    EXPECT_EQ(Stored(Root), QStringLiteral("Модуль2/Unit2\nМодуль1/Unit1\nМодуль/Unit"));
    Browser->SetSortType(1);
    // Sorting by caption affects only the rows shown; it does not follow the creation order just
    // stored.
    EXPECT_EQ(Browser->RowCaptions(), QStringList({"Модуль", "Модуль1", "Модуль2"}));

    // A second project: activating it from the tree makes it current and bold.
    TRootItem *other = NewProject(QStringLiteral("sklad.vapp"), QStringLiteral("Склад"));
    Browser->ProjectOpened(other);
    EXPECT_EQ(Browser->Folder(), other);
    Browser->SelectItem(other);
    // The action's visibility depends on the selected item, so it is brought up to date here
    // before it is checked.
    Browser->UpdateActions();
    EXPECT_TRUE(Browser->Action("ActivateProject")->isVisible());
    Browser->ActivateSelectedProject();
    EXPECT_EQ(Host.Current, other);
    EXPECT_TRUE(Browser->TreeViewForm()->FindTreeNode(other)->font(0).bold());
    EXPECT_FALSE(Browser->TreeViewForm()->FindTreeNode(Root)->font(0).bold());
    // Closing a project forgets its folder.
    Browser->ProjectClosed(other);
    // The closed project's root was the open folder. The browser is left with none and does not
    // fall back to Root, though that project is still open.
    EXPECT_EQ(Browser->Folder(), nullptr);
    EXPECT_EQ(Browser->TreeViewForm()->FindTreeNode(other), nullptr);
}

TEST_F(BrowserTest, AnItemThatCannotBeRenamedShowsItsClassCaptions)
{
    constexpr TModuleHandle module = 0x7e57;
    const TGUID id = MakeGUID("{0B5E2A10-7E57-4B00-9A11-000000000001}");
    // The options allow a container that can be created and deleted but do not include renaming,
    // which is the case under test.
    ProjectItemManager->RegisterFactory(&MakeFactory<>, id, TProjectItem::StaticClass(), QStringLiteral("Архив"),
                                        QStringLiteral("Архивы"), {ioContainer, ioCanDelete, ioCanCreate}, {}, nullptr,
                                        QStringLiteral("ARC"), QStringLiteral("Archive"), QStringLiteral("ARCHIVE"), module);
    // The guard also runs when an ASSERT leaves the test early; the manager is shared, so the
    // class would otherwise still be registered for later tests.
    const auto unregister = qScopeGuard([&] { ProjectItemManager->UnregisterModuleFactories(module); });
    // The menus from SetUp were built before this class existed.
    Browser->BuildCreateMenus();
    TProjectItem *archive = Browser->CreateItem(ClassIndex(id));
    ASSERT_NE(archive, nullptr);
    // The two views differ: the list shows the plural class caption, the tree the singular one.
    EXPECT_EQ(Browser->RowCaptions(), QStringList{"Архивы"});
    EXPECT_EQ(TreeCaptions(Root), QStringList{"Архив"});
    // In-place editing never starts for it, and an edit that comes anyway renames nothing.
    EXPECT_FALSE(Browser->ListModel()->item(Browser->RowOf(archive), 0)->isEditable());
    Browser->AcceptRename(archive, QStringLiteral("Другое"));
    EXPECT_EQ(archive->Caption(), "Архив");
}

TEST_F(BrowserTest, UpperAndTheEditInterfaceRules)
{
    TProjectItem *folder = Browser->CreateItem(ClassIndex(ITEMID_FOLDER));
    Browser->OpenFolder(folder);
    TProjectItem *inner = Browser->CreateItem(ClassIndex(ITEMID_FOLDER));
    Browser->OpenFolder(inner);
    Browser->Upper();
    EXPECT_EQ(Browser->Folder(), folder);
    Browser->Upper();
    EXPECT_EQ(Browser->Folder(), Root);
    EXPECT_EQ(Host.CurrentItem, Root);

    // The root: neither copied nor deleted; a folder: both.
    IClipboard *clipboard = nullptr;
    ASSERT_EQ(Query<IClipboard>(static_cast<IClipboard *>(Browser.get()), &clipboard), S_OK);
    // Emptied so that CanPaste is false now and its later change can only come from the Copy
    // below.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(clipboard->CanCopy());
    EXPECT_FALSE(clipboard->CanClear());
    EXPECT_FALSE(clipboard->CanPaste());
    EXPECT_FALSE(clipboard->CanUndo());
    Browser->SetSelectedRowItems({folder});
    EXPECT_TRUE(clipboard->CanCopy());
    EXPECT_TRUE(clipboard->CanClear());
    clipboard->Copy();
    EXPECT_TRUE(clipboard->CanPaste());
    // The folder's index and name reach the status bar.
    EXPECT_EQ(Browser->StatusPanel(1)->text(), "1");
    EXPECT_EQ(Browser->StatusPanel(2)->text(), "Folder");
    EXPECT_EQ(Browser->StatusPanel(3)->text(), Root->FileName());
}

TEST_F(BrowserTest, ItemClassesTakeTheirImagesFromTheShellRegistration)
{
    TItemFactory *folder = ProjectItemManager->GetItemFactory(ITEMID_FOLDER);
    TItemFactory *form = ProjectItemManager->GetItemFactory(ITEMID_FORM);
    TItemFactory *unit = ProjectItemManager->GetItemFactory(ITEMID_UNIT);
    EXPECT_EQ(folder->ImageIndex, 1);
    EXPECT_GT(form->ImageIndex, 2);
    EXPECT_GT(unit->ImageIndex, 2);
    EXPECT_NE(form->ImageIndex, unit->ImageIndex);
    // The bitmap's top-left colour is transparent.
    const QImage image = Browser->Images().Small(form->ImageIndex).pixmap(16, 16).toImage();
    // The image is sampled at its corner and near its middle: clear at the first and opaque at the
    // second, so an image transparent throughout fails too.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255);
    // A class without bitmaps gets image 0.
    TItemFactory plain;
    plain.ResKey = QStringLiteral("NO_SUCH_BITMAP");
    // Starts at 7 so that the 0 below must come from RegisterFactory and cannot be a value left
    // from construction.
    plain.ImageIndex = 7;
    TProjectImages images;
    images.RegisterFactory(&plain);
    EXPECT_EQ(plain.ImageIndex, 0);
}

TEST_F(BrowserTest, SettingsAreKeptAcrossBrowsers)
{
    Browser->SetSortType(4);
    Browser->SetViewStyle(TAppDesigner::vsReport);
    Browser->ShowTree(false);
    // Without this reset the assignment would construct the second browser while the first was
    // still alive, and settings saved at destruction would come too late to be read.
    Browser.reset();
    Browser = std::make_unique<TAppDesigner>(&Host);
    EXPECT_EQ(Browser->SortType(), 4);
    EXPECT_EQ(Browser->ViewStyle(), TAppDesigner::vsReport);
    // The second browser is never shown, so isVisible would be false in any case; isHidden tells
    // that the tree itself was hidden.
    EXPECT_TRUE(Browser->TreeViewForm()->isHidden());
}

} // namespace
