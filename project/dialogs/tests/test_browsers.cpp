// The item browser and the folder picker over a small project.
#include "DialogFixture.h"
#include "platform/forms/Screen.h"
#include "project/dialogs/FolderDlg.h"
#include "project/dialogs/ProjectImages.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/model/ItemFactory.h"

using namespace vel;
using namespace vel::test;

namespace {

// Keeps the order of the rows, so a comparison checks the sorting as well as the content.
QStringList Captions(const TItemList *List)
{
    QStringList out;
    for (int i = 0; i < List->Count(); ++i)
        out << List->Row(i)->Caption();
    return out;
}

// Walks the tree depth first and indents each level by two spaces, so a child of the top node
// reads "  Формы". The starting node isn't listed, and a node without children gives an empty
// list.
QStringList TreeTexts(const TItemTree::TNode *Node, int Depth = 0)
{
    QStringList out;
    for (int i = 0; i < Node->ChildCount(); ++i) {
        const TItemTree::TNode *child = Node->ChildNode(i);
        out << QString(Depth * 2, ' ') + child->Text();
        out += TreeTexts(child, Depth + 1);
    }
    return out;
}

// Both dialogs live as long as one test. Browser keeps its FilterIndex from one BrowseProject call
// to the next, so a test that runs it twice has to mind what the first run left.
class Browsers : public DialogFixture {
protected:
    TProjectDialogForm Browser{nullptr};
    TFolderDialog Picker{nullptr};

    // Finds a class's filter position by handing the browser a sample item: Unit for ITEMID_UNIT,
    // Report for any other id. The call changes Browser.FilterIndex, so callers set the filter
    // again afterwards.
    int PositionOf(const TGUID &ClassID)
    {
        Browser.SetFilterForItemClass(ClassID == ITEMID_UNIT ? Unit : Report);
        return Browser.FilterIndex;
    }
};

TEST_F(Browsers, BrowserOpensOnTheItemsFolderAndFiltersByClass)
{
    // These checks run inside the BrowseProject call further down. Starting from Refund, the
    // browser must open the folder that holds it and select the item itself.
    Answer<TProjectDialogForm>(mrCancel, [&](TProjectDialogForm *f) {
        EXPECT_EQ(f->GetSelectedFolder(), Folder);
        EXPECT_EQ(f->GetSelectedItem(), Refund);
        EXPECT_EQ(f->GetItemName(), "Возврат");
        EXPECT_EQ(f->TypeCombo->Items()->Strings(0), "Все");
        // The list is sorted by caption: in the project Sale comes before Refund, here "Возврат"
        // precedes "Продажа".
        EXPECT_EQ(Captions(f->List), (QStringList{"Возврат", "Продажа"}));
        // The drop-down tree holds the whole project, sorted.
        EXPECT_FALSE(f->DropDownTree->Visible());
        EXPECT_EQ(TreeTexts(f->DropDownTree->Items()).first(), "Касса");
        f->RootClick();
        EXPECT_EQ(f->GetSelectedFolder(), Root);
    });
    EXPECT_EQ(Browser.BrowseProject(Refund), mrCancel);

    // The type list: every openable non-root class, in registration order.
    int forms = -1, units = -1;
    // The positions depend on which classes are registered, so they are looked up by ClassID. A
    // value still at -1 means the class wasn't found, and the assertions after the loop stop the
    // test then.
    for (int i = 0; i < Browser.TypeClasses().size(); ++i) {
        EXPECT_FALSE(Browser.TypeClasses().at(i)->GetIsRoot());
        EXPECT_TRUE(Browser.TypeClasses().at(i)->Options.Contains(ioCanOpen));
        if (Browser.TypeClasses().at(i)->ClassID == ITEMID_FORM)
            forms = i;
        if (Browser.TypeClasses().at(i)->ClassID == ITEMID_UNIT)
            units = i;
    }
    ASSERT_GE(forms, 0);
    ASSERT_GE(units, 0);
    EXPECT_EQ(PositionOf(ITEMID_FORM), forms);
    EXPECT_EQ(PositionOf(ITEMID_UNIT), units);

    Browser.FilterIndex = units;
    Answer<TProjectDialogForm>(mrCancel, [&](TProjectDialogForm *f) {
        // Row 0 of the combo box is "Все", so the class at position n stands in row n + 1. In the
        // other direction TypeChange(0) gives filter -1 and TypeChange(forms + 1) gives forms.
        EXPECT_EQ(f->TypeCombo->ItemIndex(), units + 1);
        // A type filter hides folders as well: the root shows one row for units, and three rows
        // once the filter is off.
        EXPECT_EQ(Captions(f->List), QStringList{"Модуль1"});
        f->TypeChange(0);  // "Все"
        EXPECT_EQ(f->FilterIndex, -1);
        EXPECT_EQ(Captions(f->List).size(), 3);
        f->TypeChange(forms + 1);
        EXPECT_EQ(Captions(f->List), QStringList{"Отчёт"});
    });
    Browser.BrowseProject(Root);
    // The filter stays for the next use.
    EXPECT_EQ(Browser.FilterIndex, forms);
}

TEST_F(Browsers, ChoosingAFolderOpensItAndChoosingAFormCloses)
{
    // Without a filter the folder is in the list; with one, IndexOf(Folder) would find no row to
    // choose.
    Browser.FilterIndex = -1;
    // The answer mrNone leaves the result to the callback, so the mrOk expected below can only
    // come from choosing Report.
    Answer<TProjectDialogForm>(mrNone, [&](TProjectDialogForm *f) {
        f->ChooseEntry();  // nothing selected: nothing happens
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->List->SetItemIndex(f->List->IndexOf(Folder));
        EXPECT_EQ(f->GetItemName(), "Формы");
        f->ChooseEntry();
        EXPECT_EQ(f->GetSelectedFolder(), Folder);
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->UpperClick();
        EXPECT_EQ(f->GetSelectedFolder(), Root);
        f->UpperClick();  // at the root: stays
        EXPECT_EQ(f->GetSelectedFolder(), Root);
        // Going back up has filled the list with the root's items again, which is why Report can
        // be found here.
        f->List->SetItemIndex(f->List->IndexOf(Report));
        f->ChooseEntry();
    });
    EXPECT_EQ(Browser.BrowseProject(Root), mrOk);
    EXPECT_EQ(Browser.GetSelectedItem(), Report);
}

TEST_F(Browsers, DropDownTreePicksTheFolder)
{
    Answer<TProjectDialogForm>(mrCancel, [&](TProjectDialogForm *f) {
        f->DropDown();
        // A failed assertion leaves only the callback, not the whole test; BrowseProject still
        // returns.
        ASSERT_TRUE(f->DropDownTree->Visible());
        EXPECT_EQ(f->DropDownTree->Selected()->Data(), Root);
        // The three calls follow a mouse choice: hovering marks the node, releasing hides the
        // tree, and leaving ends the drop-down. The folder is compared once all three are done.
        f->DropTreeHover(f->DropDownTree->FindItem(Folder));
        f->DropTreeRelease();
        EXPECT_FALSE(f->DropDownTree->Visible());
        f->DropTreeExit();
        EXPECT_EQ(f->GetSelectedFolder(), Folder);
        EXPECT_EQ(Captions(f->List).size(), 2);
        // Leaving without a choice changes nothing.
        f->DropDown();
        f->DropTreeExit();
        EXPECT_EQ(f->GetSelectedFolder(), Folder);
    });
    Browser.BrowseProject(Root);
}

TEST_F(Browsers, TheListFollowsTheWindowsSizeAboveItsMinimum)
{
    // Both sizes are above the minimum, so the window takes them. The list leaves 16 pixels of the
    // client width free, and 46 pixels plus the bottom panel of its height.
    Browser.SetBounds(0, 0, 700, 500);
    EXPECT_EQ(Browser.List->Width(), Browser.ClientWidth() - 16);
    EXPECT_EQ(Browser.List->Height(), Browser.ClientHeight() - 46 - Browser.BottomPanel->Height());
    // 200 by 100 is below the minimum and becomes 450 by 280. The list must follow the size the
    // window really got, not the one asked for.
    Browser.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(Browser.Width(), 450);
    EXPECT_EQ(Browser.Height(), 280);
    EXPECT_EQ(Browser.List->Width(), Browser.ClientWidth() - 16);
}

TEST_F(Browsers, FolderPickerShowsContainersAndClosesOnAChoice)
{
    Picker.IncludeOptions = TItemOptions{ioContainer};
    Answer<TFolderDialog>(mrNone, [&](TFolderDialog *f) {
        // Only containers: the root and the folder, no forms or units.
        EXPECT_EQ(TreeTexts(f->SelView->Items()), (QStringList{"Касса", "  Формы"}));
        // The project shows its own class's picture, the folder the folder's.
        TItemTree::TNode *top = f->SelView->TopNode();
        ASSERT_NE(top, nullptr);
        // Pictures 1 and 2 are the closed and the open folder, as the end of this test shows, so
        // the project's own picture has to lie above them.
        EXPECT_GT(top->ImageIndex(), 2);
        EXPECT_TRUE(top->ChildNode(0)->ImageIndex() == 1 || top->ChildNode(0)->ImageIndex() == 2);
        // Makes sure the index is inside the list before the next line uses it.
        ASSERT_GT(f->SelView->Images().size(), top->ImageIndex());
        // Equal cache keys mean the same picture data, so the tree uses the shared project
        // pictures and not copies drawn anew.
        EXPECT_EQ(f->SelView->Images()[top->ImageIndex()].cacheKey(), ProjectImages().Small(top->ImageIndex()).cacheKey());
        EXPECT_EQ(f->GetSelectedFolder(), Folder);
        EXPECT_TRUE(f->OKBtn->Enabled());
        // The picker becoming the active window leaves the choice to the user.
        bool activated = false;
        f->OnActivate = TNotifyEvent::FromFunction([&](TObject *) { activated = true; });
        Screen->SetActiveForm(f);
        EXPECT_TRUE(activated);
        EXPECT_EQ(f->ModalResult(), mrNone);
        // Selecting a folder doesn't close the picker; ChooseSelected does, and gives mrOk.
        f->SetSelectedFolder(Root);
        f->ChooseSelected();
    });
    EXPECT_EQ(Picker.BrowseProject(Folder), mrOk);
    EXPECT_EQ(Picker.GetSelectedFolder(), Root);

    // A folder picture opens and closes with its node.
    TItemTree tree(nullptr);
    auto *node = static_cast<TItemTree::TNode *>(tree.Items()->AddChild("f", Folder));
    // Both the normal and the selected picture start at 1. Expanding moves both to 2, and
    // collapsing brings the picture back to 1.
    node->SetImages(1, 1, -1);
    node->SetExpanded(true);
    EXPECT_EQ(node->ImageIndex(), 2);
    EXPECT_EQ(node->SelectedIndex(), 2);
    node->SetExpanded(false);
    EXPECT_EQ(node->ImageIndex(), 1);
}

} // namespace
