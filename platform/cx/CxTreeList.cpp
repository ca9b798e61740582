// Tree lists and their nodes and columns on a Qt tree widget, and TcxDBTreeList built from a data
// set's key and parent fields.
#include "platform/cx/CxTreeList.h"
#include "platform/forms/PublishControl.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ClassRegistry.h"
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTreeWidget>
#include <functional>

namespace vel {

// The setters are published rather than the fields, so a value set by name also refreshes the
// tree, and a new SortOrder also sorts it.
VEL_PUBLISHED(TcxTreeListColumn)
{
    p.Property("Caption", &TcxTreeListColumn::Caption, &TcxTreeListColumn::SetCaption);
    p.Property("DataBinding", &TcxTreeListColumn::DataBinding, &TcxTreeListColumn::SetDataBinding);
    p.Property("SortOrder", &TcxTreeListColumn::SortOrder, &TcxTreeListColumn::SetSortOrder).Default(soNone);
    p.Property("Visible", &TcxTreeListColumn::Visible, &TcxTreeListColumn::SetVisible).Default(true);
    p.Property("Width", &TcxTreeListColumn::Width, &TcxTreeListColumn::SetWidth).Default(100);
}

// Getters alone: a node can be read through these names but not changed. Opening or focusing one
// goes through its methods, which tell the tree.
VEL_PUBLISHED(TcxTreeListNode)
{
    p.Property("Count", &TcxTreeListNode::Count);
    p.Property("Expanded", &TcxTreeListNode::Expanded);
    p.Property("Focused", &TcxTreeListNode::Focused);
    p.Property("HasChildren", &TcxTreeListNode::HasChildren);
    p.Property("Index", &TcxTreeListNode::Index);
    p.Property("Level", &TcxTreeListNode::Level);
}

// UpdatePeer reads Editing, Headers and MultiSelect when it builds the widget's items;
// ImmediatePost is read by TcxDBTreeList::SetNodeText after a text is written to its field.
VEL_PUBLISHED(TcxTreeListOptions)
{
    p.Property("Editing", &TcxTreeListOptions::Editing).Default(true);
    p.Property("Headers", &TcxTreeListOptions::Headers).Default(true);
    p.Property("ImmediatePost", &TcxTreeListOptions::ImmediatePost).Default(false);
    p.Property("IncSearch", &TcxTreeListOptions::IncSearch).Default(false);
    p.Property("MultiSelect", &TcxTreeListOptions::MultiSelect).Default(false);
}

VEL_PUBLISHED(TcxTreeList)
{
    PublishControl(p, "Align Anchors Font ParentFont PopupMenu TabOrder TabStop Visible OnDblClick", {clWindow, true});
    p.Property("Options", &TcxTreeList::Options, &TcxTreeList::SetOptions);
    p.Event<TcxTreeListCompareEvent>("OnCompare", &TcxTreeList::OnCompare);
    p.Event<TNotifyEvent>("OnExpanding", &TcxTreeList::OnExpanding);
    p.Event<TNotifyEvent>("OnFocusedNodeChanged", &TcxTreeList::OnFocusedNodeChanged);
}

// KeyField, ParentField and DataSource may be set in whatever order: each setter asks for a
// rebuild, and RefreshNodes leaves the tree empty until all of them are there.
VEL_PUBLISHED(TcxDBTreeListDataController)
{
    p.Property("DataSource", &TcxDBTreeListDataController::DataSource, &TcxDBTreeListDataController::SetDataSource);
    p.Property("ImageIndexField", &TcxDBTreeListDataController::ImageIndexField,
               &TcxDBTreeListDataController::SetImageIndexField);
    p.Property("KeyField", &TcxDBTreeListDataController::KeyField, &TcxDBTreeListDataController::SetKeyField);
    p.Property("ParentField", &TcxDBTreeListDataController::ParentField, &TcxDBTreeListDataController::SetParentField);
}

VEL_PUBLISHED(TcxDBTreeList)
{
    p.Property("DataController", &TcxDBTreeList::DataController, &TcxDBTreeList::SetDataController);
    p.Property("RootValue", &TcxDBTreeList::RootValue, &TcxDBTreeList::SetRootValue).Default(-1);
}

VEL_PUBLISHED(TdxTreeList) {}
VEL_PUBLISHED(TdxDBTreeList) {}

// A source of another class, or null, fails the cast and is left to the base class.
void TcxTreeListOptions::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TcxTreeListOptions *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    Editing = s->Editing;
    Headers = s->Headers;
    IncSearch = s->IncSearch;
    MultiSelect = s->MultiSelect;
    ImmediatePost = s->ImmediatePost;
}

// ------------------------------------------------------------------ nodes

TcxTreeListNode *TcxTreeListNode::Items(int Index) const
{
    // The pointer returned stays owned by this node's child list.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FChildren[size_t(Index)].get();
}

// The new node is owned by this one. Its address holds while siblings are added or sorted, since
// the list moves the owning pointers and not the nodes.
TcxTreeListNode *TcxTreeListNode::AddChild()
{
    FChildren.push_back(std::make_unique<TcxTreeListNode>(FTree, this));
    // With a widget present this rebuilds all its items, so code that adds many nodes should do it
    // between BeginUpdate and EndUpdate.
    FTree->Changed();
    return FChildren.back().get();
}

// Found by a search among the siblings, so its cost grows with their number. The root has no
// parent and gives -1.
int TcxTreeListNode::Index() const
{
    if (!FParent)
        return -1;
    for (int i = 0; i < FParent->Count(); ++i)
        if (FParent->FChildren[size_t(i)].get() == this)
            return i;
    return -1;
}

// Works from the deepest nodes up and reports each one to the tree while it still exists, so that
// neither the focus nor the selection is left pointing at a freed node.
void TcxTreeListNode::DeleteChildren()
{
    for (auto &child : FChildren) {
        child->DeleteChildren();
        FTree->NodeRemoved(child.get());
    }
    FChildren.clear();
    FTree->Changed();
}

void TcxTreeListNode::Delete()
{
    // The root is part of the tree itself and can't be freed, so deleting it just empties it.
    if (!FParent)
        return DeleteChildren();
    DeleteChildren();
    FTree->NodeRemoved(this);
    // The erase below destroys this object together with FTree, so the tree is kept in a local for
    // the last call.
    TcxTreeList *tree = FTree;
    auto &siblings = FParent->FChildren;
    siblings.erase(siblings.begin() + Index()); // frees this node
    tree->Changed();
}

// A negative column is ignored, which lets a caller pass -1 for a column it doesn't want, as with
// the column numbers of cxFillTreeViewByFiles.
void TcxTreeListNode::SetTexts(int Column, const QString &Text)
{
    if (Column < 0)
        return;
    // Fills the gap with empty texts: setting column 2 of a node without texts makes three
    // entries, the first two empty.
    while (FTexts.size() <= Column)
        FTexts << QString();
    FTexts[Column] = Text;
    FTree->Changed();
}

// Lets a node be marked as having children before any are added, so that it shows an expander and
// OnExpanding can fill it.
void TcxTreeListNode::SetHasChildren(bool v)
{
    FHasChildren = v;
    FTree->Changed();
}

// The tree is asked on opening but not on closing. Setting the state a node already has does
// nothing, so OnExpanding isn't raised twice for an open node.
void TcxTreeListNode::SetExpanded(bool v)
{
    if (v == FExpanded)
        return;
    if (v) {
        bool allow = true;
        // Runs while the node still counts as closed, so a handler may add children here.
        // TcxTreeList::NodeExpanding leaves allow as it is, and the node then opens.
        FTree->NodeExpanding(this, allow);
        if (!allow)
            return;
    }
    FExpanded = v;
    FTree->Changed();
}

// Opens this node before looking at its children, so that those added by OnExpanding are expanded
// as well.
void TcxTreeListNode::Expand(bool Recurse)
{
    SetExpanded(true);
    if (Recurse)
        for (auto &c : FChildren)
            c->Expand(true);
}

// With Recurse the descendants are closed too; without it they keep their state and show as before
// when this node is opened again.
void TcxTreeListNode::Collapse(bool Recurse)
{
    SetExpanded(false);
    if (Recurse)
        for (auto &c : FChildren)
            c->Collapse(true);
}

bool TcxTreeListNode::Focused() const { return FTree->FocusedNode() == this; }

// Taking the focus from a node that doesn't have it leaves the focused node alone.
void TcxTreeListNode::SetFocused(bool v)
{
    if (v)
        FTree->SetFocusedNode(this);
    else if (Focused())
        FTree->SetFocusedNode(nullptr);
}

// Opens the ancestors from the nearest one upwards, and stops below the root, which has no item in
// the widget. The node itself isn't opened. Each ancestor that was closed raises OnExpanding.
void TcxTreeListNode::MakeVisible()
{
    for (TcxTreeListNode *p = FParent; p && p->FParent; p = p->FParent)
        p->SetExpanded(true);
}

// ------------------------------------------------------------------ columns

TcxTreeListColumn::TcxTreeListColumn(TComponent *AOwner)
    : TComponent(AOwner), FDataBinding(new TcxGridItemDataBinding([this] { Changed(); }))
{
}

TcxTreeListColumn::~TcxTreeListColumn()
{
    // Leaves the tree before the binding is freed, so the refresh this causes no longer finds the
    // column.
    SetTreeList(nullptr);
    delete FDataBinding;
}

// The one place that ties a column to a tree: it leaves the old list and goes to the end of the
// new one. Both trees are refreshed, and null just detaches it.
void TcxTreeListColumn::SetTreeList(TcxTreeList *Value)
{
    if (Value == FTree)
        return;
    if (FTree) {
        FTree->FColumns.removeAll(this);
        FTree->Changed();
    }
    FTree = Value;
    if (Value) {
        Value->FColumns.append(this);
        Value->Changed();
    }
}

// The place in the tree's list is also the number under which nodes keep their text for this
// column; -1 without a tree.
int TcxTreeListColumn::ItemIndex() const
{
    return FTree ? int(FTree->FColumns.indexOf(const_cast<TcxTreeListColumn *>(this))) : -1;
}

void TcxTreeListColumn::SetCaption(const QString &v) { FCaption = v; Changed(); }
void TcxTreeListColumn::SetVisible(bool v) { FVisible = v; Changed(); }
void TcxTreeListColumn::SetWidth(qint32 v) { FWidth = std::max(v, 0); Changed(); }

// One column sorts at a time. The others are cleared through their field, because their setter
// would sort the tree again for each of them.
void TcxTreeListColumn::SetSortOrder(TcxDataSortOrder v)
{
    FSortOrder = v;
    if (FTree && v != soNone)
        for (const auto &c : FTree->FColumns)
            if (c && c != this)
                c->FSortOrder = soNone;
    // While a form is loading, the columns and rows may not all be there yet. With soNone set and
    // no other column sorting, Sort returns at once and the rows keep the order they have.
    if (FTree && !FTree->ComponentState().Contains(csLoading))
        FTree->Sort();
}

void TcxTreeListColumn::Changed()
{
    if (FTree)
        FTree->Changed();
}

TComponent *TcxTreeListColumn::GetParentComponent() const { return FTree; }
// A parent that isn't a tree list gives null here and so detaches the column.
void TcxTreeListColumn::SetParentComponent(TComponent *Value) { SetTreeList(dynamic_cast<TcxTreeList *>(Value)); }

// ------------------------------------------------------------------ tree

TcxTreeList::TcxTreeList(TComponent *AOwner) : TWinControl(AOwner), FOptions(new TcxTreeListOptions)
{
    InitColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
}

TcxTreeList::~TcxTreeList()
{
    // Never lowered again, so nothing below can rebuild the widget from a tree that is half gone.
    ++FLockUpdate;
    FFocusedNode = nullptr;
    FSelection.clear();
    // Clears the list directly instead of through DeleteChildren, so no focus event reaches a
    // handler from a tree being destroyed.
    FRoot.FChildren.clear();
    // The columns aren't freed here, as their owner does that. They lose their link to the tree,
    // so their own destructor finds nothing to leave.
    for (const auto &c : QList(FColumns))
        if (c)
            c->FTree = nullptr;
    delete FOptions;
}

TcxTreeListColumn *TcxTreeList::CreateColumn()
{
    // Owned by the tree's owner where there is one, which is what GetChildren compares with Root;
    // otherwise the tree owns it.
    auto *column = new TcxTreeListColumn(Owner() ? Owner() : this);
    column->SetTreeList(this);
    return column;
}

void TcxTreeList::SetColumnCount(int Count)
{
    // A tree keeps at least one column: asking for 0 leaves 1.
    Count = std::max(Count, 1);
    while (ColumnCount() < Count)
        CreateColumn();
    // Taken from the list before it is freed, so the loop's count falls whatever the column's
    // destructor does.
    while (ColumnCount() > Count)
        delete FColumns.takeLast().data();
    Changed();
}

void TcxTreeList::SetColumnVisible(int Column, bool Visible)
{
    if (Column < 0 || Column >= ColumnCount())
        throw EListError(QStringLiteral("Column index out of bounds (%1)").arg(Column));
    Columns(Column)->SetVisible(Visible);
}

TcxTreeListNode *TcxTreeList::AddNode(TcxTreeListNode *Parent) { return (Parent ? Parent : &FRoot)->AddChild(); }

// Lists parents before their children, in the order shown when all is open. The pointers are a
// snapshot and go stale when nodes are deleted.
std::vector<TcxTreeListNode *> TcxTreeList::AllNodes() const
{
    std::vector<TcxTreeListNode *> nodes;
    std::function<void(const TcxTreeListNode &)> walk = [&](const TcxTreeListNode &n) {
        for (const auto &c : n.FChildren) {
            nodes.push_back(c.get());
            walk(*c);
        }
    };
    walk(FRoot);
    return nodes;
}

void TcxTreeList::Clear() { FRoot.DeleteChildren(); }

void TcxTreeList::NodeRemoved(TcxTreeListNode *Node)
{
    FSelection.removeAll(Node);
    if (FFocusedNode == Node) {
        // Cleared before the event, so a handler that asks for the focused node doesn't get the
        // one about to be freed.
        FFocusedNode = nullptr;
        FocusedNodeChanged();
    }
}

// The early return for the same node matters: it ends the round between widget, tree and data set,
// where each passes a focus change on to the others. A new focus replaces the whole selection, and
// null empties it.
void TcxTreeList::SetFocusedNode(TcxTreeListNode *Node)
{
    if (Node == FFocusedNode)
        return;
    FFocusedNode = Node;
    FSelection.clear();
    if (Node)
        FSelection << Node;
    FocusedNodeChanged();
    Changed();
}

void TcxTreeList::FocusedNodeChanged() { TNotifyEvent::Call(OnFocusedNodeChanged, this); }

void TcxTreeList::NodeExpanding(TcxTreeListNode *, bool &)
{
    TNotifyEvent::Call(OnExpanding, this);
}

// Sorts the children of each node among themselves, so no node changes its parent. Without a
// sorting column nothing is moved or redrawn.
void TcxTreeList::Sort()
{
    int column = -1;
    bool descending = false;
    for (const auto &c : FColumns)
        if (c && c->SortOrder() != soNone) {
            column = c->ItemIndex();
            descending = c->SortOrder() == soDescending;
        }
    if (column < 0)
        return;
    std::function<void(TcxTreeListNode &)> sort = [&](TcxTreeListNode &n) {
        // Stable, so rows that compare equal keep their order. An OnCompare handler must not add
        // or delete nodes, as the list it would change is being sorted.
        std::stable_sort(n.FChildren.begin(), n.FChildren.end(), [&](const auto &a, const auto &b) {
            int c = 0;
            if (OnCompare.Code)
                TcxTreeListCompareEvent::Call(OnCompare, this, a.get(), b.get(), c);
            else
                c = QString::localeAwareCompare(a->Texts(column), b->Texts(column));
            // A negative c puts a before b. Descending turns the test round instead of negating
            // the result, so for "a" and "b" with c = -1 ascending gives true and descending
            // false, and equal texts give false both ways.
            return descending ? c > 0 : c < 0;
        });
        for (auto &c : n.FChildren)
            sort(*c);
    };
    sort(FRoot);
    Changed();
}

// Redraws when the outermost bracket closes, whether or not something changed. A call without its
// BeginUpdate is ignored, so the count can't fall below zero.
void TcxTreeList::EndUpdate()
{
    if (FLockUpdate > 0 && --FLockUpdate == 0)
        Changed();
}

// Sets the field directly, so OnExpanding isn't raised and nodes that are filled on opening stay
// unfilled.
void TcxTreeList::FullExpand()
{
    BeginUpdate();
    for (TcxTreeListNode *n : AllNodes())
        n->FExpanded = true;
    EndUpdate();
}

void TcxTreeList::SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text) { Node->SetTexts(Column, Text); }

void TcxTreeList::ShowEditor()
{
    // Null before the widget exists, and then the call does nothing.
    auto *tree = qobject_cast<QTreeWidget *>(FPeer.data());
    if (tree && tree->currentItem() && FOptions->Editing)
        tree->editItem(tree->currentItem(), 0);
}

// The row methods treat the tree as a flat list: a row is a top node, and deeper nodes have no row
// number.
void TcxTreeList::CheckRow(int Row) const
{
    if (Row < 0 || Row >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Row));
}

int TcxTreeList::AddRow(const QStringList &Texts)
{
    BeginUpdate();
    TcxTreeListNode *node = AddNode();
    for (int c = 0; c < Texts.size(); ++c)
        node->SetTexts(c, Texts[c]);
    EndUpdate();
    // AddNode appends and nothing sorts here, so the last row is the new one.
    return Count() - 1;
}

// Replaces all texts of the row in one go, with a single redraw instead of one per column.
void TcxTreeList::SetRow(int Row, const QStringList &Texts)
{
    CheckRow(Row);
    TopNodes(Row)->FTexts = Texts;
    Changed();
}

// The focus moves to the row that takes the deleted one's place, or to the new last row: deleting
// focused row 4 of five leaves four rows, and min(4, 3) focuses row 3.
void TcxTreeList::DeleteRow(int Row)
{
    CheckRow(Row);
    // Has to be read first, since deleting the node clears the focus.
    const bool wasFocused = TopNodes(Row)->Focused();
    TopNodes(Row)->Delete();
    if (wasFocused && Count() > 0)
        SetFocusedNode(TopNodes(std::min(Row, Count() - 1)));
}

QString TcxTreeList::Text(int Row, int Column) const
{
    CheckRow(Row);
    return TopNodes(Row)->Texts(Column);
}

// -1 takes the focus away; another number outside the rows raises EListError.
void TcxTreeList::SetFocusedRow(int Row)
{
    if (Row != -1)
        CheckRow(Row);
    SetFocusedNode(Row < 0 ? nullptr : TopNodes(Row));
}

// Passes on the columns that Root owns; those owned elsewhere are left to their own owner.
void TcxTreeList::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    TWinControl::GetChildren(Proc, Root);
    for (const auto &c : FColumns)
        if (c && c->Owner() == Root)
            Proc(c);
}

// Nodes and columns report their changes here. Nothing is drawn before the widget exists, in an
// update bracket (EndUpdate makes up for it), or while the widget is being updated or is reporting
// an event, when clearing its items would pull them from under Qt.
void TcxTreeList::Changed()
{
    if (!FPeer || FLockUpdate > 0 || UpdatingPeer())
        return;
    PeerUpdateGuard guard(this);
    UpdatePeer();
}

namespace {
// Whether Node is still Under or one of its descendants (a queued call's node may have gone).
bool HoldsNode(const TcxTreeListNode &Under, const TcxTreeListNode *Node)
{
    // Compares addresses and never reads through Node, so it may be called with a pointer whose
    // node has been freed.
    for (int i = 0; i < Under.Count(); ++i)
        if (Under.Items(i) == Node || HoldsNode(*Under.Items(i), Node))
            return true;
    return false;
}

// Reads back the node address that UpdatePeer stored in the item's first column; null for no item.
TcxTreeListNode *NodeOf(QTreeWidgetItem *Item)
{
    return Item ? static_cast<TcxTreeListNode *>(Item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}
} // namespace

// The signal handlers for focus, opening, closing and editing ignore what happens while UpdatePeer
// fills the widget. Without that, building the items would look like a person's actions and write
// back into the nodes.
QWidget *TcxTreeList::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *tree = new QTreeWidget(ParentWidget);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (UpdatingPeer())
            return;
        // Keeps the Changed call in SetFocusedNode from rebuilding the items while Qt is still
        // reporting the current one.
        PeerUpdateGuard guard(this);
        SafeDispatch(this, [&] { SetFocusedNode(NodeOf(item)); });
    });
    // Opening a node may fill it and so rebuild the widget's items: done once Qt has finished
    // with the key or click that opened it (the items it still holds would be gone).
    QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (UpdatingPeer())
            return;
        if (TcxTreeListNode *n = NodeOf(item))
            QMetaObject::invokeMethod(
                this,
                [this, n] {
                    // The node may have been deleted while the call was queued, so it is looked up
                    // by address before it is used.
                    if (HoldsNode(FRoot, n))
                        SafeDispatch(this, [&] { n->SetExpanded(true); });
                },
                Qt::QueuedConnection);
    });
    // The widget has already closed the item, so the field alone is set and nothing is rebuilt.
    QObject::connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!UpdatingPeer())
            if (TcxTreeListNode *n = NodeOf(item))
                n->FExpanded = false;
    });
    QObject::connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (UpdatingPeer())
            return;
        // Qt sends itemChanged for fonts, flags and other data as well; comparing the texts leaves
        // the real edits.
        if (TcxTreeListNode *n = NodeOf(item); n && n->Texts(column) != item->text(column)) {
            // Copied now, because the item may be gone when the queued call runs. Queued, since
            // storing the text can rebuild the items while Qt is still closing the editor.
            const QString text = item->text(column);
            QMetaObject::invokeMethod(this, [this, n, column, text] {
                SafeDispatch(this, [&] { SetNodeText(n, column, text); });
            }, Qt::QueuedConnection);
        }
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { SafeDispatch(this, [this] { DblClick(); }); });
    return tree;
}

// Throws the widget's items away and builds them again from the nodes. The nodes hold the state,
// so texts, open groups and focus must be in them beforehand to survive.
void TcxTreeList::UpdatePeer()
{
    TWinControl::UpdatePeer();
    PeerUpdateGuard guard(this); // rebuilding the items moves Qt's current item
    auto *tree = static_cast<QTreeWidget *>(FPeer.data());
    tree->clear();
    // Without columns one is still shown, holding each node's text 0.
    const int columns = std::max(ColumnCount(), 1);
    tree->setColumnCount(columns);
    // ListLook hides the headers, turns in-place editing off, and below shows the first column
    // bold and the third in dark blue.
    tree->setHeaderHidden(!FOptions->Headers || ListLook);
    tree->setSelectionMode(FOptions->MultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    tree->setEditTriggers(FOptions->Editing && !ListLook ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                                          : QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (int c = 0; c < ColumnCount(); ++c) {
        captions << Columns(c)->Caption();
        tree->setColumnHidden(c, !Columns(c)->Visible());
        tree->header()->resizeSection(c, Columns(c)->Width());
    }
    tree->setHeaderLabels(captions);
    // Stays false for a flat list, which then loses the indent and the expander space at the left
    // edge.
    bool anyChildren = false;
    QTreeWidgetItem *focused = nullptr;
    std::function<void(const TcxTreeListNode &, QTreeWidgetItem *)> add = [&](const TcxTreeListNode &n,
                                                                                QTreeWidgetItem *parent) {
        for (const auto &c : n.FChildren) {
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            // The link back to the node for NodeOf. It is valid until the node is freed, which is
            // why deleting nodes has to be followed by a rebuild.
            item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(c.get()));
            for (int col = 0; col < columns; ++col)
                item->setText(col, c->Texts(col));
            if (FOptions->Editing)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            if (ListLook) {
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
                if (columns > 2)
                    item->setForeground(2, QColor(0, 0, 128));
            }
            if (c->HasChildren()) {
                anyChildren = true;
                // Shows the expander even when the node has no child items yet, so that it can be
                // opened and filled.
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
            if (c.get() == FFocusedNode)
                focused = item;
            add(*c, item);
            // Done once the children are in place; the update guard keeps the itemExpanded handler
            // from answering it.
            item->setExpanded(c->Expanded());
        }
    };
    add(FRoot, nullptr);
    tree->setRootIsDecorated(anyChildren);
    if (focused) {
        tree->setCurrentItem(focused);
        tree->scrollToItem(focused);
    }
}

// ------------------------------------------------------------------ DB tree

TcxDBTreeListDataController::~TcxDBTreeListDataController() { TDataLink::SetDataSource(nullptr); }

void TcxDBTreeListDataController::SetDataSource(TDataSource *Value)
{
    if (Value == DataSource())
        return;
    TDataLink::SetDataSource(Value);
    // Asks to be told when the source is freed; TcxDBTreeList::Notification then drops the link.
    if (Value)
        FTree->FreeNotification(Value);
    FTree->RefreshNodes();
}

void TcxDBTreeListDataController::SetKeyField(const QString &v)
{
    FKeyField = v;
    FTree->RefreshNodes();
}

void TcxDBTreeListDataController::SetParentField(const QString &v)
{
    FParentField = v;
    FTree->RefreshNodes();
}

// The field names are copied before the source, so the rebuild that a new source sets off already
// uses them. The last refresh is for an unchanged source, where SetDataSource returns early.
void TcxDBTreeListDataController::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TcxDBTreeListDataController *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    FKeyField = s->FKeyField;
    FParentField = s->FParentField;
    FImageIndexField = s->FImageIndexField;
    SetDataSource(s->DataSource());
    FTree->RefreshNodes();
}

TPersistent *TcxDBTreeListDataController::GetOwner() const { return FTree; }
void TcxDBTreeListDataController::ActiveChanged() { FTree->RefreshNodes(); }
void TcxDBTreeListDataController::DataSetChanged() { FTree->RefreshNodes(); }
// A move of the cursor changes no rows, so the focus follows it without reading the data again.
void TcxDBTreeListDataController::DataSetScrolled() { FTree->FollowCursor(); }

// Called while a record is being edited. A changed key or parent during an insert rebuilds the
// tree, as the row's place depends on them; other changes just update the texts of the current
// row's node.
void TcxDBTreeListDataController::RecordChanged(TField *Field)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // A row being inserted moves under the parent it is given.
    if (ds->State() == dsInsert && Field &&
        (Field->FieldName().compare(FKeyField, Qt::CaseInsensitive) == 0 ||
         Field->FieldName().compare(FParentField, Qt::CaseInsensitive) == 0)) {
        FTree->RefreshNodes();
        return;
    }
    // A renamed group shows its new text at once.
    TcxTreeListNode *node = FTree->NodeOfCurrentRow();
    if (!node)
        return;
    // Writes just the texts that differ, since each SetTexts redraws the tree.
    for (int c = 0; c < FTree->ColumnCount(); ++c)
        if (TField *f = ds->FindField(FTree->Columns(c)->DataBinding()->FieldName()))
            if (node->Texts(c) != f->AsString())
                node->SetTexts(c, f->AsString());
}

TcxDBTreeList::TcxDBTreeList(TComponent *AOwner)
    : TcxTreeList(AOwner), FDataController(new TcxDBTreeListDataController(this))
{
}

TcxDBTreeList::~TcxDBTreeList()
{
    // Stays raised, so a refresh set off while the controller unlinks its data source returns at
    // once.
    ++FSyncing;
    delete FDataController;
}

void TcxDBTreeList::SetRootValue(qint32 v)
{
    FRootValue = v;
    RefreshNodes();
}

// The property setters did nothing while the form was loading, so the tree is built here, once,
// with all of them set.
void TcxDBTreeList::Loaded()
{
    TcxTreeList::Loaded();
    RefreshNodes();
}

void TcxDBTreeList::Notification(TComponent *AComponent, TOperation Operation)
{
    TcxTreeList::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataController && AComponent == FDataController->DataSource())
        FDataController->SetDataSource(nullptr);
}

// Reads the whole data set and builds the nodes anew: remember the open groups, clear, number the
// rows by key, create each node under its parent, add the row being inserted, sort, and focus the
// current record. Node pointers held from before are stale afterwards.
void TcxDBTreeList::RefreshNodes()
{
    // FSyncing also stops the data set's own events, raised by the reading below, from starting a
    // second rebuild inside this one.
    if (FSyncing || ComponentState().Contains(csLoading))
        return;
    ++FSyncing;
    auto done = qScopeGuard([this] { --FSyncing; });
    BeginUpdate();
    // Guards run in reverse order, so the redraw of EndUpdate comes while FSyncing is still
    // raised. Both also run on the early return and when an exception passes through.
    auto end = qScopeGuard([this] { EndUpdate(); });
    // The groups a person opened stay open when the rows are read again (after every post).
    QSet<QString> expanded;
    for (TcxTreeListNode *n : AllNodes())
        if (n->FExpanded && !n->FKey.isEmpty())
            expanded.insert(n->FKey);
    FRoot.DeleteChildren();
    TDataSet *ds = FDataController->DataSet();
    // The old nodes are gone by now, so a closed data set or an unnamed field leaves an empty
    // tree.
    if (!ds || !ds->Active() || FDataController->KeyField().isEmpty() || FDataController->ParentField().isEmpty())
        return;
    // Key and parent are needed to build the tree; the image field is optional and looked up with
    // FindField.
    TField *key = ds->FieldByName(FDataController->KeyField());
    TField *parent = ds->FieldByName(FDataController->ParentField());
    TField *image = FDataController->ImageIndexField().isEmpty() ? nullptr : ds->FindField(FDataController->ImageIndexField());
    // Trees are small: every row is read.
    ds->FetchRow(std::numeric_limits<int>::max() - 1);
    const int rows = ds->FetchedRowCount();
    // Keys are compared as text, so key and parent fields of different types still match. Where a
    // key occurs twice the later row takes the children, though both rows get a node.
    QHash<QString, int> rowOfKey;
    for (int r = 0; r < rows; ++r)
        rowOfKey.insert(VarToStr(ds->RowFieldValue(r, key)), r);
    std::vector<TcxTreeListNode *> nodeOfRow(size_t(rows), nullptr);
    // A parent value that puts its row at the top: none, the tree's root value, or no row's key.
    const auto topParent = [&](const Variant &Parent) {
        // With a root value of -1, a null parent, "-1", and "99" when no row has the key 99 all
        // lead to the top, so orphans stay visible.
        const QString pk = VarToStr(Parent);
        return Parent.IsNull() || pk == QString::number(FRootValue) || !rowOfKey.contains(pk);
    };
    // A node's column texts, each from its field as Value reads it.
    const auto fillTexts = [&](TcxTreeListNode *Node, const std::function<QString(TField *)> &Value) {
        for (int c = 0; c < ColumnCount(); ++c) {
            TField *f = ds->FindField(Columns(c)->DataBinding()->FieldName());
            // A column without a field adds an empty text, so the texts after it keep their
            // column's number.
            Node->FTexts.append(f ? Value(f) : QString());
        }
    };
    // Creates the parent first when it comes later in the data. With row 0 (key 2, parent 1) and
    // row 1 (key 1, no parent), asking for row 0 makes row 1 at the top and then row 0 below it;
    // the loop later finds row 1 already made.
    std::function<TcxTreeListNode *(int, int)> nodeFor = [&](int r, int depth) -> TcxTreeListNode * {
        if (nodeOfRow[size_t(r)])
            return nodeOfRow[size_t(r)];
        const Variant p = ds->RowFieldValue(r, parent);
        const QString pk = VarToStr(p);
        const bool root = topParent(p) || rowOfKey.value(pk) == r || depth > rows; // a cycle ends at the top
        TcxTreeListNode *parentNode = root ? &FRoot : nodeFor(rowOfKey.value(pk), depth + 1);
        TcxTreeListNode *node = parentNode->AddChild();
        // The row number counts from 0, one less than the data set's RecNo. It ties node and
        // record together until the next rebuild.
        node->Data = Variant(r);
        node->FKey = VarToStr(ds->RowFieldValue(r, key));
        // Set directly rather than by SetExpanded, so restoring the open groups raises no
        // OnExpanding.
        node->FExpanded = expanded.contains(node->FKey);
        fillTexts(node, [&](TField *f) { return VarToStr(ds->RowFieldValue(r, f)); });
        if (image)
            node->ImageIndex = ds->RowFieldValue(r, image).IsNull() ? -1 : VarToStr(ds->RowFieldValue(r, image)).toInt();
        nodeOfRow[size_t(r)] = node;
        return node;
    };
    for (int r = 0; r < rows; ++r)
        nodeFor(r, 0);
    // The row being inserted is a node too, under its parent, so that the name typed next is
    // its own (the in-place editor would otherwise open on the row it was added from).
    if (ds->State() == dsInsert) {
        const QString pk = VarToStr(parent->Value());
        const bool root = topParent(parent->Value()) || pk == VarToStr(key->Value());
        // When root is false, topParent has found the parent's key among the rows, so the lookup
        // gives a real row. A new row that names itself as its parent goes to the top.
        TcxTreeListNode *node = (root ? &FRoot : nodeOfRow[size_t(rowOfKey.value(pk))])->AddChild();
        // Marks the node as having no record number yet. Its FKey stays empty, so it is left out
        // when the open groups are remembered.
        node->Data = Variant(InsertedRow);
        fillTexts(node, [](TField *f) { return f->AsString(); });
    }
    Sort();
    FFocusedNode = nullptr;
    FollowCursor();
}

// Row numbers are compared as text: with RecNo 3 the node whose Data is 2 is found. Null when the
// data set is closed or has no current record.
TcxTreeListNode *TcxDBTreeList::NodeOfCurrentRow() const
{
    TDataSet *ds = FDataController->DataSet();
    if (!ds || !ds->Active())
        return nullptr;
    if (ds->State() != dsInsert && ds->RecNo() < 1)
        return nullptr;
    const QString row = QString::number(ds->State() == dsInsert ? InsertedRow : ds->RecNo() - 1);
    for (TcxTreeListNode *n : AllNodes())
        if (VarToStr(n->Data) == row)
            return n;
    return nullptr;
}

// Data set to tree. FSyncing keeps FocusedNodeChanged from setting the record number in return.
// Closed groups above the current row are opened, and without a current row the focus is cleared.
void TcxDBTreeList::FollowCursor()
{
    ++FSyncing;
    auto done = qScopeGuard([this] { --FSyncing; });
    TcxTreeListNode *node = NodeOfCurrentRow();
    if (node)
        node->MakeVisible();
    SetFocusedNode(node);
}

// Tree to data set, the other way from FollowCursor. OnFocusedNodeChanged is raised first, so its
// handler runs before the cursor has moved to the new row.
void TcxDBTreeList::FocusedNodeChanged()
{
    TcxTreeList::FocusedNodeChanged();
    if (FSyncing || !FFocusedNode)
        return;
    TDataSet *ds = FDataController->DataSet();
    const int row = VarToStr(FFocusedNode->Data).toInt();
    // The row being inserted has no record number to go to.
    if (ds && ds->Active() && row != InsertedRow) {
        // Keeps the events of the move from rebuilding the nodes while the focus change is still
        // under way.
        ++FSyncing;
        auto done = qScopeGuard([this] { --FSyncing; });
        ds->SetRecNo(row + 1);
    }
}

// Writes an edited text to the column's field instead of the node; the node gets it back through
// RecordChanged or a rebuild. A column without a field keeps the text in the node alone.
void TcxDBTreeList::SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text)
{
    TDataSet *ds = FDataController->DataSet();
    TField *field = ds && Columns(Column) ? ds->FindField(Columns(Column)->DataBinding()->FieldName()) : nullptr;
    if (!field) {
        TcxTreeList::SetNodeText(Node, Column, Text);
        return;
    }
    // The row being inserted takes the text where it stands; another node's row is moved to
    // first (which posts or drops the insert as the data set does on any move).
    if (VarToStr(Node->Data).toInt() != InsertedRow || ds->State() != dsInsert)
        SetFocusedNode(Node);
    // A record already being edited or inserted is carried on with, so several columns can be
    // changed before one post.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    field->SetAsString(Text);
    // Without this option the record stays in edit state until something else posts it.
    if (FOptions->ImmediatePost)
        ds->Post();
}

// ------------------------------------------------------------------ folder trees

namespace {

// "*.ext": the name's part after its last dot is the extension, without regard to case.
bool MatchesMask(const QString &Name, const QString &Ext)
{
    // The dot belongs to the mask, so Ext is passed without one: "txt" matches "a.TXT" and
    // "a.b.txt" but not "txt".
    return QDir::match(QStringLiteral("*.") + Ext, Name);
}

// Adds the entries of one folder under Parent and calls itself for each subfolder, so the whole
// tree is read at once and a large folder takes its time.
void FillFolder(TcxTreeList *Tree, TcxTreeListNode *Parent, const QString &Folder, const QString &Ext, int NameCol,
                int TypeCol, int SizeCol, int PathCol)
{
    // Hidden and system entries are listed too. "." and ".." must stay out, or the recursion would
    // enter the same folder again. The order doesn't matter here, as the caller sorts afterwards.
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &e : entries) {
        const bool folder = e.isDir();
        // The mask applies to files; folders are listed even when nothing in them matches.
        if (!folder && !MatchesMask(e.fileName(), Ext))
            continue;
        TcxTreeListNode *node = Tree->AddNode(Parent);
        node->SetTexts(NameCol, e.fileName());
        node->SetTexts(TypeCol, folder ? QStringLiteral("Folder") : QStringLiteral("File"));
        node->SetTexts(PathCol, QDir(Folder).filePath(e.fileName()));
        if (folder) {
            // A folder always lists at least its own "." entry: it is marked as having children.
            node->SetHasChildren(true);
            node->ImageIndex = 0;
            FillFolder(Tree, node, e.filePath(), Ext, NameCol, TypeCol, SizeCol, PathCol);
        } else {
            node->ImageIndex = 2;
            // Whole kilobytes, rounded down: 1500 bytes show as 1KB and 1000 bytes as 0KB. Folders
            // get no size.
            node->SetTexts(SizeCol, FormatFloat(QStringLiteral("###,###,##0"), double(std::max<qint64>(e.size() / 1024, 0))) +
                                        QStringLiteral("KB"));
        }
    }
}

} // namespace

// Replaces the tree's content by the folder's. The column numbers say where each text goes, and a
// negative one leaves that text out.
void cxFillTreeViewByFiles(TcxTreeList *TreeList, const QString &Folder, const QString &Ext, int NameCol, int TypeCol,
                           int SizeCol, int PathCol)
{
    if (!TreeList)
        throw EListError(QStringLiteral("cxFillTreeViewByFiles: no tree list"));
    TreeList->BeginUpdate();
    // Ends the bracket on an exception too, so the tree doesn't stay locked. The many nodes cost
    // one redraw.
    auto end = qScopeGuard([TreeList] { TreeList->EndUpdate(); });
    TreeList->Clear();
    FillFolder(TreeList, nullptr, QDir::cleanPath(Folder), Ext, NameCol, TypeCol, SizeCol, PathCol);
    // Takes effect when one of the columns has a sort order; otherwise the entries stay as the
    // file system gave them.
    TreeList->Sort();
    if (TreeList->TopCount() > 0) {
        // Follows the sort, so that the node focused is the one shown first.
        TreeList->SetFocusedNode(TreeList->TopNodes(0));
        TreeList->TopNodes(0)->MakeVisible();
    }
}

void dxFillTreeViewByFiles(TdxTreeList *TreeList, const QString &Folder, const QString &Ext, int NameCol, int TypeCol,
                           int SizeCol, int PathCol)
{
    cxFillTreeViewByFiles(TreeList, Folder, Ext, NameCol, TypeCol, SizeCol, PathCol);
}

void RegisterCxTreeListClasses()
{
    RegisterClasses<TcxTreeList, TcxTreeListColumn, TcxDBTreeList, TdxTreeList, TdxDBTreeList>();
}

} // namespace vel
