// What an item knows of its storage and of its children between operations.
#include "project/storage/ItemValueStream.h"
#include "project/model/tests/ProjectFixture.h"
#include <QFile>

using namespace vel;
using namespace vel::test;

namespace {

// Checks, on a project file on disk, how an item tracks unsaved changes, keeps its child objects
// and behaves when its storage is out of reach. Each test builds a fresh tree through the fixture
// and then compares memory with what was saved, so the steps inside a test depend on their order.
// The closing checks that the root is inactive catch an operation that leaves the storage open.
class ItemState : public ProjectFixture {};

TEST_F(ItemState, ChildrenChangedLooksDownLoadedChildren)
{
    TRootItem *root = NewProject();
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    TProjectItem *unit = NewItem(folder, ITEMID_UNIT, "Модуль", "Unit1");
    EXPECT_TRUE(root->ChildrenChanged()) << "a new unit is modified";
    ASSERT_EQ(root->SaveChildren(), S_OK);
    EXPECT_FALSE(root->ChildrenChanged());
    unit->SetModified(true);
    EXPECT_TRUE(root->ChildrenChanged());
    EXPECT_TRUE(folder->ChildrenChanged());
    // The unit itself is modified but has nothing below it: ChildrenChanged asks about descendants
    // and leaves the item's own flag out.
    EXPECT_FALSE(unit->ChildrenChanged());
}

TEST_F(ItemState, EnumeratingAgainKeepsTheChildrenItHas)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль", "Unit1");
    ASSERT_EQ(root->CreateChildren(), S_OK);
    root->Unlock();
    ASSERT_EQ(root->GetItemCount(), 1);
    EXPECT_EQ(root->Children().first(), unit) << "the same object, loaded state and all";
    EXPECT_TRUE(unit->Loaded());
}

TEST_F(ItemState, ReadingFromAFileThatIsGoneRaisesAndWritingSkips)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль", "Unit1");
    ASSERT_TRUE(QFile::remove(root->FileName()));
    EXPECT_THROW(unit->ReadValue("Name", Variant()), EOleSysError);
    EXPECT_NO_THROW(unit->WriteValue("Name", Variant(QStringLiteral("x"))));
    EXPECT_EQ(unit->GetSize(), 0);
    EXPECT_EQ(unit->GetStorageTime(), 0u);
    EXPECT_TRUE(Failed(unit->Save()));
    EXPECT_FALSE(root->GetActive());
}

TEST_F(ItemState, SizeCountsOnlyTheItemsOwnStreams)
{
    TRootItem *root = NewProject();
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    // Measured before the unit exists, so equality later shows that the unit's 5000 characters
    // were not added to the folder.
    const qint64 empty = folder->GetSize();
    TProjectItem *unit = NewItem(folder, ITEMID_UNIT, "Модуль", "Unit1");
    unit->Designer()->SetScriptText(QString(5000, 'x'));
    ASSERT_EQ(unit->Save(), S_OK);
    EXPECT_EQ(folder->GetSize(), empty) << "sub-storages are not counted";
    EXPECT_GT(unit->GetSize(), 5000);
    EXPECT_FALSE(root->GetActive());
}

} // namespace
