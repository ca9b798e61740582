// TTreeViewForm ("Папки"): the folders of every open project under one entry, docked beside the
// browser's list.
#include "ide/browser/TreeViewForm.h"
#include "ide/browser/AppDesigner.h"
#include "ide/browser/AppDesignerHost.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/RootItem.h"
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <deque>
#include <memory>

namespace vel {

namespace {

constexpr int ItemRole = Qt::UserRole;
// The model's image index, which stays put while the shown icon follows the expanded state.
constexpr int ImageRole = Qt::UserRole + 1;

// A tree entry as the model's fill and sort routines see it.
class TEntryNode : public TBrowserNode {
public:
    using TArena = std::deque<std::unique_ptr<TEntryNode>>;
    // A short-lived wrapper that does not own its entry. Wrappers made from it belong to the
    // arena, so they stay valid only as long as the caller's local arena.
    TEntryNode(QTreeWidgetItem *Entry, const TProjectImages *Images, TArena *Arena)
        : FEntry(Entry), FImages(Images), FArena(Arena)
    {
    }
    TBrowserNode *AddChild(const QString &Text, TProjectItem *Data) override
    {
        auto *child = new QTreeWidgetItem(FEntry, {Text});
        child->setData(0, ItemRole, QVariant::fromValue(quintptr(Data)));
        return Wrap(child);
    }
    int ChildCount() const override { return FEntry->childCount(); }
    TBrowserNode *Child(int Index) const override { return Wrap(FEntry->child(Index)); }
    QString Text() const override { return FEntry->text(0); }
    TProjectItem *Data() const override { return TTreeViewForm::ItemOf(FEntry); }
    int ImageIndex() const override { return FEntry->data(0, ImageRole).toInt(); }
    void SetImages(int ImageIndex, int, int) override
    {
        FEntry->setData(0, ImageRole, ImageIndex);
        FEntry->setIcon(0, FImages->Small(ImageIndex));
    }
    void BeginUpdate() override {}
    void EndUpdate() override {}

private:
    // Each call makes a new wrapper, even for an entry already wrapped, so compare entries or
    // items and not wrapper pointers. The unique_ptr keeps its address fixed as the deque grows.
    TBrowserNode *Wrap(QTreeWidgetItem *Entry) const
    {
        FArena->push_back(std::make_unique<TEntryNode>(Entry, FImages, FArena));
        return FArena->back().get();
    }
    QTreeWidgetItem *FEntry;
    const TProjectImages *FImages;
    TArena *FArena;
};

QTreeWidgetItem *FindEntry(QTreeWidgetItem *Entry, const TProjectItem *Item)
{
    if (TTreeViewForm::ItemOf(Entry) == Item)
        return Entry;
    for (int i = 0; i < Entry->childCount(); ++i)
        if (QTreeWidgetItem *found = FindEntry(Entry->child(i), Item))
            return found;
    return nullptr;
}

} // namespace

TTreeViewForm::TTreeViewForm(TAppDesigner *Browser)
    : TDockableForm(QStringLiteral("TreeViewForm"), QStringLiteral("Папки")), FBrowser(Browser), FTree(new QTreeWidget(this))
{
    FTree->setObjectName(QStringLiteral("TreeView"));
    FTree->setHeaderHidden(true);
    FTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FProjects = new QTreeWidgetItem(FTree, {QStringLiteral("Проекты")});
    FProjects->setData(0, ImageRole, 2);
    FProjects->setIcon(0, FBrowser->Images().Small(2));
    SetContent(FTree);
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TTreeViewForm::SelectionChanged);
    connect(FTree, &QTreeWidget::itemExpanded, this, &TTreeViewForm::UpdateFolderImages);
    connect(FTree, &QTreeWidget::itemCollapsed, this, &TTreeViewForm::UpdateFolderImages);
    // The tree reports icon, font and colour changes here too. Comparing the text with the caption
    // lets only a real edit through, and FSelecting silences the form's own updates.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Entry, int) {
        if (FSelecting)
            return;
        TProjectItem *item = ItemOf(Entry);
        if (item && Entry->text(0) != item->Caption())
            FBrowser->AcceptRename(item, Entry->text(0));
    });
}

TProjectItem *TTreeViewForm::ItemOf(const QTreeWidgetItem *Entry)
{
    // An entry without the role reads as 0, so the "Проекты" heading gives nil.
    return Entry ? reinterpret_cast<TProjectItem *>(Entry->data(0, ItemRole).value<quintptr>()) : nullptr;
}

TProjectItem *TTreeViewForm::SelectedItem() const
{
    const QList<QTreeWidgetItem *> selected = FTree->selectedItems();
    return selected.isEmpty() ? nullptr : ItemOf(selected.first());
}

// Nil is refused first, because the heading carries no item and would otherwise match it.
QTreeWidgetItem *TTreeViewForm::FindTreeNode(TProjectItem *Item) const
{
    return Item ? FindEntry(FProjects, Item) : nullptr;
}

// FSelecting is raised for the whole fill, so new entries do not look like user edits. The
// rollback restores the value it found, so guarded methods may call each other.
void TTreeViewForm::Fill(QTreeWidgetItem *Entry, TProjectItem *Item, bool OnlyContainers)
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    TEntryNode::TArena arena;
    TEntryNode node(Entry, &FBrowser->Images(), &arena);
    FillNode(Item, &node, OnlyContainers ? TItemOptions{ioContainer} : TItemOptions{}, {});
    // The arena holds the wrappers made during the fill but not the local node, so Entry keeps its
    // own icon. SetImages makes no wrappers, so the arena does not grow under this loop.
    for (const auto &n : arena)
        n->SetImages(n->ImageIndex(), 0, -1);
}

QTreeWidgetItem *TTreeViewForm::AddEntry(QTreeWidgetItem *Parent, TProjectItem *Item, const QString &Text)
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    auto *entry = new QTreeWidgetItem(Parent, {Text});
    entry->setData(0, ItemRole, QVariant::fromValue(quintptr(Item)));
    entry->setData(0, ImageRole, Item->ImageIndex());
    entry->setIcon(0, FBrowser->Images().Small(Item->ImageIndex()));
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    return entry;
}

// Detaches the children, sorts them and puts them back, then does the same for each subtree. Equal
// entries keep their order. Detached entries lose their expanded state, so callers expand after
// sorting.
void TTreeViewForm::SortEntry(QTreeWidgetItem *Entry)
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    QList<QTreeWidgetItem *> children = Entry->takeChildren();
    TEntryNode::TArena arena;
    std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        TEntryNode na(a, &FBrowser->Images(), &arena), nb(b, &FBrowser->Images(), &arena);
        int compare = 0;
        SortNodes(&na, &nb, 0, compare);
        return compare < 0;
    });
    Entry->addChildren(children);
    for (QTreeWidgetItem *child : children)
        SortEntry(child);
}

// Only the icon changes, not the stored index: a folder stored as 1 shows image 2 while expanded
// and 1 again when collapsed. Entries with other indexes keep their class icon.
void TTreeViewForm::UpdateFolderImages(QTreeWidgetItem *Entry)
{
    const int image = Entry->data(0, ImageRole).toInt();
    if (image == 1 || image == 2)
        Entry->setIcon(0, FBrowser->Images().Small(Entry->isExpanded() ? 2 : 1));
}

void TTreeViewForm::AddProject(TRootItem *Project)
{
    if (FindTreeNode(Project))
        return;
    QTreeWidgetItem *entry = AddEntry(FProjects, Project, Project->Caption());
    Fill(entry, Project, true);
    SortEntry(FProjects);
    FProjects->setExpanded(true);
    entry->setExpanded(true);
    // Made current without the FSelecting guard, so SelectionChanged runs and opens the project in
    // the list.
    FTree->setCurrentItem(entry);
    Repaint();
    raise();
}

// Deleting the entry takes its subtree along and may move the selection, hence the guard. The list
// is emptied only when its folder belongs to this project; that folder is asked for its root, so
// the items must still exist at this call.
void TTreeViewForm::RemoveProject(TRootItem *Project)
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    delete FindTreeNode(Project);
    TProjectItem *folder = FBrowser->Folder();
    if (folder && folder->GetRoot() == Project) {
        FBrowser->OpenFolder(nullptr);
        FBrowser->SelectItem(nullptr);
    }
}

// Rebuilds the entries below Item from freshly created children; nothing happens, in the list
// either, when the form is hidden or Item has no entry.
void TTreeViewForm::RefreshFolder(TProjectItem *Item)
{
    if (!Item || isHidden())
        return;
    QTreeWidgetItem *entry = FindTreeNode(Item);
    if (!entry)
        return;
    {
        QScopedValueRollback<bool> quiet(FSelecting, true);
        qDeleteAll(entry->takeChildren());
    }
    Item->CreateChildren();
    Fill(entry, Item, true);
    SortEntry(entry);
    entry->setExpanded(true);
    // The root is unlocked only after the fill and sort have gone through its items.
    Item->GetRoot()->Unlock();
    FBrowser->OpenFolder(Item);
    // The list has already been opened above, so the selection change is kept from opening it
    // again.
    QScopedValueRollback<bool> quiet(FSelecting, true);
    FTree->setCurrentItem(entry);
}

// The list opens Item even if the tree has no entry for it; then the tree's current entry stays as
// it was.
void TTreeViewForm::SelectFolder(TProjectItem *Item)
{
    if (isHidden())
        return;
    FBrowser->OpenFolder(Item);
    QScopedValueRollback<bool> quiet(FSelecting, true);
    if (QTreeWidgetItem *entry = FindTreeNode(Item))
        FTree->setCurrentItem(entry);
}

void TTreeViewForm::AddFolderNode(TProjectItem *Item)
{
    // A repeated call adds nothing, and an item without a parent is left out, since projects enter
    // through AddProject.
    if (!Item || !Item->Options().Contains(ioContainer) || !Item->Parent() || FindTreeNode(Item))
        return;
    QTreeWidgetItem *parent = FindTreeNode(Item->Parent());
    if (!parent)
        return;
    QTreeWidgetItem *entry = AddEntry(parent, Item, Item->Caption());
    Fill(entry, Item, false);
    SortEntry(parent);
}

// The list row goes first, then the tree entry with everything below it; an item without an entry
// loses only its row.
void TTreeViewForm::RemoveItem(TProjectItem *Item)
{
    FBrowser->RemoveRow(Item);
    QScopedValueRollback<bool> quiet(FSelecting, true);
    delete FindTreeNode(Item);
}

// Looks at the project entries alone, not at the folders beneath them.
void TTreeViewForm::ResetImageIndex(int Index)
{
    for (int i = 0; i < FProjects->childCount(); ++i) {
        QTreeWidgetItem *entry = FProjects->child(i);
        if (entry->data(0, ImageRole).toInt() == Index) {
            entry->setData(0, ImageRole, 0);
            entry->setIcon(0, FBrowser->Images().Small(0));
        }
    }
}

void TTreeViewForm::SetCutMark(TProjectItem *Item, bool Cut)
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    // An empty brush clears the colour, so the entry returns to the normal text colour.
    if (QTreeWidgetItem *entry = FindTreeNode(Item))
        entry->setForeground(0, Cut ? FTree->palette().brush(QPalette::Disabled, QPalette::Text) : QBrush());
}

// Shows the host's current project in bold and the others in normal weight, so it has to run again
// when that project changes. Without a host no project is bold.
void TTreeViewForm::Repaint()
{
    QScopedValueRollback<bool> quiet(FSelecting, true);
    TRootItem *active = FBrowser->Host() ? FBrowser->Host()->CurrentProject() : nullptr;
    for (int i = 0; i < FProjects->childCount(); ++i) {
        QTreeWidgetItem *entry = FProjects->child(i);
        QFont font = entry->font(0);
        font.setBold(ItemOf(entry) == active);
        entry->setFont(0, font);
    }
}

void TTreeViewForm::SelectionChanged()
{
    if (FSelecting)
        return;
    TProjectItem *item = SelectedItem();
    if (!item)
        return;
    // Skips the folder already shown, which avoids filling the list again.
    if (item != FBrowser->Folder())
        FBrowser->OpenFolder(item);
    // A project's tool tip is its file name, a folder's its caption.
    auto *root = dynamic_cast<TRootItem *>(item);
    FTree->setToolTip(root ? root->FileName() : item->Caption());
}

} // namespace vel
