// TItemTree and TItemList: the tree of nodes and the list of rows (with the icon grid) the dialogs
// show, on Qt item views.
#include "project/dialogs/ItemViews.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace vel {

// Two controls keep their own data, a tree of nodes and a list of rows, and show it in Qt widgets.
// A change of the data calls Changed, which has UpdatePeer rebuild the widget's items if a widget
// exists and no update is running. Input travels the other way: a widget signal enters through
// FromPeer, changes the same data and calls the control's handler. Tree items carry the bare
// address of their node, so the nodes must outlive the items that point to them.
VEL_PUBLISHED(TItemTree) {}
VEL_PUBLISHED(TItemList) {}

QString ItemNodeText(const TProjectItem *Item)
{
    // An item that can be renamed shows its own caption; others show the caption of their class,
    // if they have a factory.
    return Item->Options().Contains(ioCanRename) || !Item->Factory() ? Item->Caption() : Item->Factory()->Caption;
}

// ---------------------------------------------------------------- TItemTree

TBrowserNode *TItemTree::TNode::AddChild(const QString &Text, TProjectItem *Data)
{
    // Nodes are held by unique_ptr, so the returned pointer stays good when FChildren grows or is
    // sorted.
    FChildren.push_back(std::make_unique<TNode>(FTree, this, Text, Data));
    FTree->Changed();
    return FChildren.back().get();
}

void TItemTree::TNode::SetImages(int ImageIndex, int SelectedIndex, int)
{
    FImage = ImageIndex;
    FSelectedImage = SelectedIndex;
    FTree->Changed();
}

void TItemTree::TNode::SetExpanded(bool Value)
{
    FExpanded = Value;
    // A folder shows its open picture (2) while expanded, its closed one (1) otherwise.
    if (FImage == 1 || FImage == 2) {
        FImage = Value ? 2 : 1;
        FSelectedImage = FImage;
    }
    FTree->Changed();
}

void TItemTree::TNode::SortChildren()
{
    // SortNodes answers through its last argument, and below 0 puts a first. Nodes it finds equal
    // keep the order in which they were added.
    std::stable_sort(FChildren.begin(), FChildren.end(), [](const auto &a, const auto &b) {
        int compare = 0;
        SortNodes(a.get(), b.get(), 0, compare);
        return compare < 0;
    });
    for (auto &child : FChildren)
        child->SortChildren();
    FTree->Changed();
}

TItemTree::TItemTree(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
}

TItemTree::~TItemTree()
{
    // The widget goes first, while the nodes and handlers that its signals use still exist.
    DestroyPeer();
}

void TItemTree::Clear()
{
    // The selection is dropped before its node is freed. OnChange is not called, so callers reset
    // what depends on the selection themselves.
    FSelected = nullptr;
    FItems.FChildren.clear();
    Changed();
}

void TItemTree::SetSelected(TNode *Node)
{
    // Selecting the same node again is not a change, and OnChange stays silent.
    if (FSelected == Node)
        return;
    FSelected = Node;
    Changed();
    if (OnChange)
        OnChange();
}

TItemTree::TNode *TItemTree::FindItem(TProjectItem *Item)
{
    // FItems is the unseen root and holds no item of its own, so the search starts at its
    // children.
    for (int i = 0; i < FItems.ChildCount(); ++i)
        if (TBrowserNode *found = FindNode(FItems.Child(i), Item))
            return static_cast<TNode *>(found);
    return nullptr;
}

void TItemTree::FullCollapse()
{
    // A std::function can call itself by name, which the recursion needs. Going through
    // SetExpanded also turns open folder pictures back to closed ones.
    std::function<void(TNode *)> collapse = [&](TNode *node) {
        for (auto &child : node->FChildren) {
            child->SetExpanded(false);
            collapse(child.get());
        }
    };
    collapse(&FItems);
}

void TItemTree::SetShowRoot(bool Value)
{
    FShowRoot = Value;
    Changed();
}

void TItemTree::SetImages(const QList<QIcon> &Images)
{
    FImages = Images;
    Changed();
}

void TItemTree::EndUpdate()
{
    // Updates nest: with FUpdating at 2 the first call leaves 1 and redraws nothing, the second
    // reaches 0 and rebuilds once. A call at 0 does nothing.
    if (FUpdating > 0 && --FUpdating == 0)
        Changed();
}

void TItemTree::Changed()
{
    if (FPeer && FUpdating == 0 && !UpdatingPeer())
        UpdatePeer();
}

namespace {

// The data role under which a tree item keeps its node's address, stored as an integer.
constexpr int NodeRole = Qt::UserRole + 1;

// Forwards the keys the dialogs answer (Enter, Escape) to the control.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject *Parent, std::function<bool(int)> Key) : QObject(Parent), FKey(std::move(Key)) {}
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Return and the keypad's Enter reach FKey, and its true result keeps the key from the
        // view. Other keys pass on untouched.
        return (key == Qt::Key_Return || key == Qt::Key_Enter) && FKey(key);
    }

private:
    std::function<bool(int)> FKey;
};

// A double click on an item and Enter run the control's OnActivate, Handler, as coming from
// the peer (Run is the control's FromPeer); Enter is left to the dialog while there is none.
void ConnectActivation(QAbstractItemView *View, QObject *Context,
                       const std::function<void(const std::function<void()> &)> &Run,
                       const std::function<void()> *Handler)
{
    // Handler points to the control's OnActivate member, so a function assigned after the widget
    // was made is still found when the event comes.
    const auto fire = [Run, Handler] {
        Run([Handler] {
            if (*Handler)
                (*Handler)();
        });
    };
    QObject::connect(View, &QAbstractItemView::doubleClicked, Context, fire);
    View->installEventFilter(new TKeyFilter(View, [fire, Handler](int) {
        fire();
        return bool(*Handler);
    }));
}

} // namespace

QWidget *TItemTree::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *tree = new QTreeWidget(ParentWidget);
    tree->setHeaderHidden(true);
    // Without mouse tracking, itemEntered would not come while no button is pressed, and OnHover
    // depends on it.
    tree->setMouseTracking(true);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // A null current item is ignored, so FSelected keeps its node when the widget has none.
        if (UpdatingPeer() || !current)
            return;
        // The guard makes Changed skip the rebuild while SetSelected runs; otherwise the items
        // would be deleted in the middle of the widget's own signal.
        PeerUpdateGuard guard(this);
        FromPeer([&] { SetSelected(reinterpret_cast<TNode *>(current->data(0, NodeRole).value<quintptr>())); });
    });
    ConnectActivation(
        tree, this, [this](const std::function<void()> &Call) { FromPeer(Call); }, &OnActivate);
    QObject::connect(tree, &QTreeWidget::itemClicked, this, [this] {
        FromPeer([&] { if (OnClickNode) OnClickNode(); });
    });
    QObject::connect(tree, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem *item) {
        FromPeer([&] { if (OnHover) OnHover(reinterpret_cast<TNode *>(item->data(0, NodeRole).value<quintptr>())); });
    });
    QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!UpdatingPeer())
            reinterpret_cast<TNode *>(item->data(0, NodeRole).value<quintptr>())->SetExpanded(true);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!UpdatingPeer())
            reinterpret_cast<TNode *>(item->data(0, NodeRole).value<quintptr>())->SetExpanded(false);
    });
    return tree;
}

void TItemTree::UpdatePeer()
{
    TWinControl::UpdatePeer();
    auto *tree = static_cast<QTreeWidget *>(FPeer.data());
    // The guard has to stand before clear(): emptying, expanding and selecting send signals that
    // the handlers would take for input.
    PeerUpdateGuard guard(this);
    tree->clear();
    tree->setRootIsDecorated(FShowRoot);
    QTreeWidgetItem *current = nullptr;
    std::function<void(TNode *, QTreeWidgetItem *)> add = [&](TNode *node, QTreeWidgetItem *parent) {
        for (auto &child : node->FChildren) {
            // Passing the parent or the tree to the constructor inserts the item at once, which
            // setExpanded below needs.
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, child->Text());
            item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
            // The selected node shows its second picture. An index outside FImages, such as -1,
            // leaves the item without an icon.
            const int image = child.get() == FSelected ? child->SelectedIndex() : child->ImageIndex();
            if (image >= 0 && image < FImages.size())
                item->setIcon(0, FImages.at(image));
            if (child.get() == FSelected)
                current = item;
            add(child.get(), item);
            item->setExpanded(child->Expanded());
        }
    };
    // The root itself gets no item; its children become the top level.
    add(&FItems, nullptr);
    if (current)
        tree->setCurrentItem(current);
}

// ---------------------------------------------------------------- TItemList

TItemList::TItemList(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
}

TItemList::~TItemList()
{
    DestroyPeer();
}

void TItemList::SetColumns(const QList<TColumn> &Columns)
{
    FColumns = Columns;
    Changed();
}

TItemList::TRow *TItemList::AddRow(const QString &Caption, TProjectItem *Data, int Image)
{
    FRows.push_back(std::make_unique<TRow>(Caption, Data, Image));
    Changed();
    return FRows.back().get();
}

void TItemList::Clear()
{
    FRows.clear();
    // Remembered before the reset, so that OnChange is called just when a selection was lost.
    const bool had = FItemIndex >= 0;
    FItemIndex = -1;
    Changed();
    if (had && OnChange)
        OnChange();
}

void TItemList::Sort(TItemSortType SortType)
{
    // The selection is an index, so the row is kept by address and looked up again after sorting.
    // With C selected in A, B, C and a new order of C, A, B, the index goes from 2 to 0. The
    // selected row is the same, so OnChange is not called.
    TRow *selected = Selected();
    std::stable_sort(FRows.begin(), FRows.end(), [SortType](const auto &a, const auto &b) {
        int compare = 0;
        SortItems(a.get(), b.get(), SortType, compare);
        return compare < 0;
    });
    FItemIndex = -1;
    for (int i = 0; i < Count(); ++i)
        if (Row(i) == selected)
            FItemIndex = i;
    Changed();
}

void TItemList::SetItemIndex(int Index)
{
    // An index out of range means no selection: with three rows, both 3 and -5 become -1.
    if (Index < -1 || Index >= Count())
        Index = -1;
    if (Index == FItemIndex)
        return;
    FItemIndex = Index;
    Changed();
    if (OnChange)
        OnChange();
}

int TItemList::IndexOf(TProjectItem *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (Row(i)->Data() == Item)
            return i;
    return -1;
}

void TItemList::SetViewStyle(TViewStyle Value)
{
    const bool gridChanges = (Value == vsIcon) != (FViewStyle == vsIcon);
    FViewStyle = Value;
    if (FPeer && gridChanges) {
        // The icon grid and the list are widgets of different kinds.
        QWidget *parent = FPeer->parentWidget();
        // The parent was read first because it belongs to the widget being destroyed. FViewStyle
        // already holds the new value, which is what CreatePeerWidget goes by.
        DestroyPeer();
        CreatePeer(parent);
        return;
    }
    Changed();
}

void TItemList::SetImages(const QList<QIcon> &Images)
{
    FImages = Images;
    Changed();
}

void TItemList::Changed()
{
    if (FPeer && !UpdatingPeer())
        UpdatePeer();
}

QWidget *TItemList::CreatePeerWidget(QWidget *ParentWidget)
{
    if (FViewStyle == vsIcon)
        return CreateIconGrid(ParentWidget);
    auto *list = new QTreeWidget(ParentWidget);
    list->setRootIsDecorated(false);
    QObject::connect(list, &QTreeWidget::currentItemChanged, this, [this, list](QTreeWidgetItem *current) {
        if (UpdatingPeer())
            return;
        PeerUpdateGuard guard(this);
        // Unlike in the tree, a null current item does clear the selection, as index -1.
        FromPeer([&] { SetItemIndex(current ? list->indexOfTopLevelItem(current) : -1); });
    });
    ConnectActivation(
        list, this, [this](const std::function<void()> &Call) { FromPeer(Call); }, &OnActivate);
    return list;
}

QWidget *TItemList::CreateIconGrid(QWidget *ParentWidget)
{
    auto *list = new QListWidget(ParentWidget);
    list->setViewMode(QListView::IconMode);
    // The icons are laid out again when the widget is resized; Static below keeps them from being
    // dragged.
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setIconSize(QSize(32, 32));
    list->setWordWrap(true);
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (UpdatingPeer())
            return;
        PeerUpdateGuard guard(this);
        FromPeer([&] { SetItemIndex(row); });
    });
    ConnectActivation(
        list, this, [this](const std::function<void()> &Call) { FromPeer(Call); }, &OnActivate);
    return list;
}

void TItemList::UpdateIconGrid()
{
    // The cast holds because SetViewStyle replaces the widget on a switch into or out of vsIcon.
    auto *list = static_cast<QListWidget *>(FPeer.data());
    list->clear();
    for (const auto &row : FRows)
        new QListWidgetItem(FImages.value(row->ImageIndex()), row->Caption(), list);
    // A cell as wide as the longest word and as high as the longest caption wrapped in it.
    const QFontMetrics metrics = list->fontMetrics();
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // The least width of a cell. With a margin of 6, a word 100 wide needs 100 + 12 + 8 = 120,
    // while one 40 wide needs 60 and leaves 96.
    int width = 96;
    for (const auto &row : FRows)
        for (const QString &word : row->Caption().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(width, metrics.horizontalAdvance(word) + 2 * margin + 8);
    // Starting from one line gives the grid a height even with no rows. The 10000 below is just
    // room enough for the wrapped caption.
    int textHeight = metrics.lineSpacing();
    for (const auto &row : FRows)
        textHeight = std::max(textHeight, metrics
                                              .boundingRect(QRect(0, 0, width - 2 * margin, 10000),
                                                            Qt::AlignHCenter | Qt::TextWordWrap, row->Caption())
                                              .height());
    // Icon, text and margins, but at least 72: a text 26 high with a margin of 6 gives 32 + 26 +
    // 12 + 8 = 78.
    list->setGridSize(QSize(width, std::max(72, list->iconSize().height() + textHeight + 2 * margin + 8)));
    list->setCurrentRow(FItemIndex);
}

void TItemList::UpdatePeer()
{
    TWinControl::UpdatePeer();
    // Covers the icon grid too, as UpdateIconGrid sets no guard of its own.
    PeerUpdateGuard guard(this);
    if (FViewStyle == vsIcon) {
        UpdateIconGrid();
        return;
    }
    auto *list = static_cast<QTreeWidget *>(FPeer.data());
    list->clear();
    const bool report = FViewStyle == vsReport;
    list->setHeaderHidden(!report);
    // One column at least, so that captions show even when no columns were set.
    list->setColumnCount(report ? std::max<int>(1, FColumns.size()) : 1);
    QStringList headers;
    for (const TColumn &c : FColumns)
        headers << c.Caption;
    list->setHeaderLabels(headers);
    for (int c = 0; c < FColumns.size(); ++c)
        list->setColumnWidth(c, FColumns.at(c).Width);
    for (const auto &row : FRows) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, row->Caption());
        // Column 0 is the caption, so sub item c goes to column c + 1. With three columns and four
        // sub items the last two are not shown.
        if (report)
            for (int c = 0; c < row->SubItems().size() && c + 1 < FColumns.size(); ++c) {
                item->setText(c + 1, row->SubItems().at(c));
                if (FColumns.at(c + 1).RightAligned)
                    item->setTextAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
            }
        if (row->ImageIndex() >= 0 && row->ImageIndex() < FImages.size())
            item->setIcon(0, FImages.at(row->ImageIndex()));
    }
    // Items were added in the order of FRows, so a row's index is also its top-level index.
    if (FItemIndex >= 0)
        list->setCurrentItem(list->topLevelItem(FItemIndex));
}

} // namespace vel
