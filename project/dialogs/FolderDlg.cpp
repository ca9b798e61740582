// TFolderDialog ("Обзор папок"): the project's containers as a tree to choose from.
#include "project/dialogs/FolderDlg.h"
#include "project/dialogs/ProjectImages.h"
#include "project/model/ProjectItem.h"

namespace vel {

// Lets a person pick a container of the project from a tree. BrowseProject rebuilds the tree from
// the root of the given item, preselects that item and runs the dialog; the choice is then read
// with GetSelectedFolder. IncludeOptions and ExcludeOptions have to be set before that call, since
// they are used while the tree is filled.
TFolderDialog *FolderDialog = nullptr;

VEL_PUBLISHED(TFolderDialog) {}

TFolderDialog::TFolderDialog(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("FolderDialog"));
    SetCaption(QStringLiteral("Обзор папок"));
    SetPosition(poScreenCenter);
    SetClientWidth(350);
    SetClientHeight(300);
    SelView = new TItemTree(this);
    SelView->SetName(QStringLiteral("SelView"));
    SelView->SetParent(this);
    SelView->SetBounds(8, 8, 334, 250);
    SelView->SetShowRoot(false);
    SelView->OnChange = [this] { NodeSelected(); };
    SelView->OnActivate = [this] { ChooseSelected(); };
    OKBtn = AddButton(this, QStringLiteral("OKBtn"), QStringLiteral("&OK"), 186, 268, mrOk);
    OKBtn->SetDefault(true);
    OKBtn->SetEnabled(false);
    CancelBtn = AddButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), 267, 268, mrCancel);
    CancelBtn->SetCancel(true);
    SetImages(ProjectImages().SmallImages());
}

void TFolderDialog::Resize()
{
    TForm::Resize();
    // The test ends the recursion when SetBounds leads back here: 300 by 400 becomes 350 by 400,
    // which passes.
    if (Width() < 350 || Height() < 300)
        SetBounds(Left(), Top(), std::max(350, Width()), std::max(300, Height()));
}

int TFolderDialog::BrowseProject(TProjectItem *Item)
{
    TProjectItem *root = Item->GetRoot();
    SelView->Clear();
    // Clearing the tree drops the selection without calling OnChange, so NodeSelected does not do
    // this.
    OKBtn->SetEnabled(false);
    auto *top = SelView->Items()->AddChild(ItemNodeText(root), root);
    top->SetImages(root->ImageIndex(), root->ImageIndex(), -1);
    FillNode(root, top, IncludeOptions, ExcludeOptions);
    SelView->Items()->SortChildren();
    static_cast<TItemTree::TNode *>(top)->SetExpanded(true);
    SetSelectedFolder(Item);
    if (TItemTree::TNode *selected = SelView->Selected())
        selected->SetExpanded(true);
    return ExecuteDialog(this);
}

TProjectItem *TFolderDialog::GetSelectedFolder() const
{
    return SelView->Selected() ? SelView->Selected()->Data() : nullptr;
}

void TFolderDialog::SetSelectedFolder(TProjectItem *Item)
{
    // An item that is not in the tree leaves the selection alone; in BrowseProject that means
    // none, and OK stays disabled.
    if (TItemTree::TNode *node = SelView->FindItem(Item))
        SelView->SetSelected(node);
}

void TFolderDialog::NodeSelected()
{
    OKBtn->SetEnabled(SelView->Selected() != nullptr);
}

void TFolderDialog::ChooseSelected()
{
    if (SelView->Selected())
        SetModalResult(mrOk);
}

} // namespace vel
