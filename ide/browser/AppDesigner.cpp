// TAppDesigner, the project browser: a folder's items beside the folder tree, with their commands
// (open, rename, delete, create, copy, view styles).
#include "ide/browser/AppDesigner.h"
#include "ide/desktop/LocalKeys.h"
#include "ide/browser/AppDesignerHost.h"
#include "ide/browser/TreeViewForm.h"
#include "platform/designer/DesignerDialogs.h"
#include "ide/desktop/Desktop.h"
#include "ide/desktop/IdeRegistry.h"
#include "platform/com/HResult.h"
#include "platform/forms/Dialogs.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/RootItem.h"
#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <numeric>

namespace vel {

namespace {

constexpr int ItemRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int CutRole = Qt::UserRole + 2;

const char *const SortCaptions[] = {"По порядку создания", "По имени элемента", "По имени объекта", "По размеру",
                                    "По дате"};
const char *const ViewCaptions[] = {"Крупные значки", "Мелкие значки", "Список", "Таблица"};

TProjectItem *ItemFromVariant(const QVariant &V)
{
    return reinterpret_cast<TProjectItem *>(V.value<quintptr>());
}

QString Setting(const QString &Form, const char *Name)
{
    return QStringLiteral("Forms\\") + Form + QLatin1Char('\\') + QLatin1String(Name);
}

// A row of the list as the model's column and sort routines see it.
class TRowView : public TBrowserListItem {
public:
    TRowView(QStandardItemModel *Model, int Row) : FModel(Model), FRow(Row) {}
    QString Caption() const override { return FModel->item(FRow, 0)->text(); }
    TProjectItem *Data() const override { return ItemFromVariant(FModel->item(FRow, 0)->data(ItemRole)); }
    int ImageIndex() const override { return FModel->item(FRow, 0)->data(ImageRole).toInt(); }
    void SetSubItems(const QStringList &Columns) override
    {
        for (int i = 0; i < Columns.size() && i + 1 < FModel->columnCount(); ++i) {
            auto *cell = new QStandardItem(Columns[i]);
            cell->setEditable(false);
            if (i == 1)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            FModel->setItem(FRow, i + 1, cell);
        }
    }

private:
    QStandardItemModel *FModel;
    int FRow;
};

} // namespace

TAppDesigner::TAppDesigner(TAppDesignerHost *Host, QWidget *Parent)
    : TDockSiteForm(QStringLiteral("AppDesigner"), Parent), FHost(Host), FModel(new QStandardItemModel(0, 4, this)),
      FViews(new QStackedWidget(this)), FIconView(new QListView(FViews)), FReportView(new QTreeView(FViews))
{
    setWindowTitle(QStringLiteral("Администратор проекта"));
    FModel->setHorizontalHeaderLabels({QStringLiteral("Элемент"), QStringLiteral("Имя"), QStringLiteral("Размер"),
                                       QStringLiteral("Изменён")});
    FModel->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FIconView->setObjectName(QStringLiteral("ListView"));
    FIconView->setModel(FModel);
    FReportView->setModel(FModel);
    FReportView->setSelectionModel(FIconView->selectionModel());
    FReportView->setRootIsDecorated(false);
    FReportView->setSortingEnabled(false);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FIconView), static_cast<QAbstractItemView *>(FReportView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::EditKeyPressed);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, &TAppDesigner::ShowListMenu);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenSelected(); });
    }
    const int widths[] = {160, 90, 60, 80};
    for (int i = 0; i < 4; ++i)
        FReportView->setColumnWidth(i, widths[i]);
    connect(FReportView->header(), &QHeaderView::sectionClicked, this, [this](int Column) { SetSortType(Column + 1 < 5 ? Column + 1 : 0); });
    FViews->addWidget(FIconView);
    FViews->addWidget(FReportView);
    SetClient(FViews);
    connect(FIconView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TAppDesigner::ListSelectionChanged);
    connect(FModel, &QStandardItemModel::itemChanged, this, &TAppDesigner::RowEdited);

    const QString name = objectName();
    FSortType = std::clamp(IDEReadInteger(Setting(name, "SortType"), 2), 0, 4);
    SetViewStyle(std::clamp(IDEReadInteger(Setting(name, "ViewStyle"), 0), 0, 3));

    ShellRegisterFactory = [](TItemFactory *Factory) { ProjectImages().RegisterFactory(Factory); };
    ShellUnregisterFactory = [](TItemFactory *) {};

    FTreeForm = new TTreeViewForm(this);
    FTreeForm->TreeView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTreeForm->TreeView(), &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        UpdateActions();
        FTreeMenu->popup(FTreeForm->TreeView()->viewport()->mapToGlobal(Pos));
    });
    connect(FTreeForm->TreeView(), &QTreeWidget::itemDoubleClicked, this, [this] {
        SelectItem(FTreeForm->SelectedItem());
        UpdateActions();
        if (Action(QStringLiteral("ActivateProject"))->isVisible())
            ActivateSelectedProject();
        else
            OpenSelected();
    });
    connect(FTreeForm, &QDockWidget::visibilityChanged, this, [this](bool) {
        if (QAction *folders = Action(QStringLiteral("Folders")))
            folders->setChecked(!FTreeForm->isHidden());
    });
    // Entering the list or the tree acts as selecting again what they show.
    FIconView->installEventFilter(this);
    FReportView->installEventFilter(this);
    FTreeForm->TreeView()->installEventFilter(this);
    EditCreationOrder = [](QStringList &Lines) {
        return AskOrder(QStringLiteral("Порядок создания"), QStringLiteral("Элементы в порядке создания:"), Lines);
    };
    MakeActions();
    MakeMenus();
    ShowTree(IDEReadBool(Setting(name, "ShowTreeView"), true));
}

TAppDesigner::~TAppDesigner()
{
    FIconView->removeEventFilter(this);
    FReportView->removeEventFilter(this);
    FTreeForm->TreeView()->removeEventFilter(this);
    const QString name = objectName();
    IDEWriteBool(Setting(name, "ShowTreeView"), FTreeForm && !FTreeForm->isHidden());
    IDEWriteInteger(Setting(name, "SortType"), FSortType);
    IDEWriteInteger(Setting(name, "ViewStyle"), FViewStyle);
    ShellRegisterFactory = nullptr;
    ShellUnregisterFactory = nullptr;
    delete FTreeForm;
}

HRESULT TAppDesigner::QueryInterface(const TGUID &Iid, void **Obj)
{
    if (!Obj)
        return E_POINTER;
    if (Iid == IID_IClipboard || Iid == IID_IUnknown) {
        *Obj = static_cast<IClipboard *>(this);
        return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------- rows

QString TAppDesigner::RowCaption(TProjectItem *Item) const
{
    if (Item->Options().Contains(ioCanRename) || !Item->Factory())
        return Item->Caption();
    return Item->Factory()->PluralCaption;
}

void TAppDesigner::FillRow(int Row, TProjectItem *Item)
{
    QScopedValueRollback<bool> quiet(FFilling, true);
    auto *cell = FModel->item(Row, 0);
    if (!cell) {
        cell = new QStandardItem;
        FModel->setItem(Row, 0, cell);
    }
    cell->setText(RowCaption(Item));
    cell->setIcon(ProjectImages().Small(Item->ImageIndex()));
    cell->setData(QVariant::fromValue(quintptr(Item)), ItemRole);
    cell->setData(Item->ImageIndex(), ImageRole);
    cell->setEditable(Item->Options().Contains(ioCanRename));
    TRowView row(FModel, Row);
    FillSubItems(&row, Item);
}

int TAppDesigner::RowOf(const TProjectItem *Item) const
{
    for (int r = 0; r < FModel->rowCount(); ++r)
        if (RowItem(r) == Item)
            return r;
    return -1;
}

TProjectItem *TAppDesigner::RowItem(int Row) const
{
    QStandardItem *cell = FModel->item(Row, 0);
    return cell ? ItemFromVariant(cell->data(ItemRole)) : nullptr;
}

QStringList TAppDesigner::RowCaptions() const
{
    QStringList out;
    for (int r = 0; r < FModel->rowCount(); ++r)
        out << FModel->item(r, 0)->text();
    return out;
}

int TAppDesigner::RowCount() const
{
    return FModel->rowCount();
}

bool TAppDesigner::RowIsCut(int Row) const
{
    QStandardItem *cell = FModel->item(Row, 0);
    return cell && cell->data(CutRole).toBool();
}

void TAppDesigner::SetRowCut(int Row, bool Cut)
{
    QScopedValueRollback<bool> quiet(FFilling, true);
    if (QStandardItem *cell = FModel->item(Row, 0)) {
        cell->setData(Cut, CutRole);
        cell->setForeground(Cut ? palette().brush(QPalette::Disabled, QPalette::Text) : QBrush());
    }
}

QList<TProjectItem *> TAppDesigner::SelectedRowItems() const
{
    QList<int> rows;
    for (const QModelIndex &index : FIconView->selectionModel()->selectedRows(0))
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<TProjectItem *> out;
    for (int r : rows)
        out << RowItem(r);
    return out;
}

void TAppDesigner::SetSelectedRowItems(const QList<TProjectItem *> &Items)
{
    QItemSelectionModel *selection = FIconView->selectionModel();
    selection->clearSelection();
    for (TProjectItem *item : Items) {
        const int row = RowOf(item);
        if (row >= 0)
            selection->select(FModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!Items.isEmpty() && RowOf(Items.first()) >= 0)
        selection->setCurrentIndex(FModel->index(RowOf(Items.first()), 0), QItemSelectionModel::NoUpdate);
    if (!Items.isEmpty())
        SelectItem(Items.first());
}

void TAppDesigner::RemoveRow(TProjectItem *Item)
{
    const int row = RowOf(Item);
    if (row >= 0)
        FModel->removeRow(row);
}

void TAppDesigner::SortRows()
{
    QScopedValueRollback<bool> quiet(FFilling, true);
    const int count = FModel->rowCount();
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        TRowView ra(FModel, a), rb(FModel, b);
        int compare = 0;
        SortItems(&ra, &rb, TItemSortType(FSortType), compare);
        return compare < 0;
    });
    QList<QList<QStandardItem *>> rows;
    for (int r : order) {
        QList<QStandardItem *> cells;
        for (int c = 0; c < FModel->columnCount(); ++c)
            cells << FModel->takeItem(r, c);
        rows << cells;
    }
    FModel->setRowCount(0);
    for (const auto &cells : rows)
        FModel->appendRow(cells);
}

void TAppDesigner::FillList()
{
    QScopedValueRollback<bool> quiet(FFilling, true);
    FModel->setRowCount(0);
    if (!FFolder)
        return;
    for (TProjectItem *child : FFolder->Children()) {
        const int row = FModel->rowCount();
        FModel->setRowCount(row + 1);
        FillRow(row, child);
        if (FClipboardItems.contains(child))
            SetRowCut(row, FCutMode);
    }
    SortRows();
    UnlockRootOf(FFolder);
}

void TAppDesigner::UnlockRootOf(TProjectItem *Item)
{
    if (Item)
        Item->GetRoot()->Unlock();
}

// ---------------------------------------------------------------- main window's calls

void TAppDesigner::OpenFolder(TProjectItem *NewFolder)
{
    FFolder = NewFolder;
    FillList();
    FSelectedItem = NewFolder;
    auto *root = NewFolder ? dynamic_cast<TRootItem *>(NewFolder->GetRoot()) : nullptr;
    SetStatusText(3, root ? root->FileName() : QString());
    if (FHost)
        FHost->SetCurrentItem(NewFolder);
    UpdateActions();
}

void TAppDesigner::SelectItem(TProjectItem *Item)
{
    FSelectedItem = Item;
    if (FHost)
        FHost->SetCurrentItem(Item);
    const QModelIndexList rows = FIconView->selectionModel()->selectedRows(0);
    if (rows.size() == 1 && Item) {
        SetStatusText(1, QString::number(Item->GetIndex() + 1));
        SetStatusText(2, Item->Name());
    } else {
        SetStatusText(1, QString());
        SetStatusText(2, QString());
    }
    UpdateActions();
}

int TAppDesigner::UpdateRow(TProjectItem *Item)
{
    if (!Item || !FFolder || Item->Parent() != FFolder)
        return -1;
    int row = RowOf(Item);
    const bool added = row < 0;
    if (added) {
        QScopedValueRollback<bool> quiet(FFilling, true);
        row = FModel->rowCount();
        FModel->setRowCount(row + 1);
    }
    // The list's caption rule, as when the folder is filled.
    FillRow(row, Item);
    UnlockRootOf(Item);
    // A new row takes its place in the order, so that no later refill moves the rows under the selection.
    if (added) {
        SortRows();
        row = RowOf(Item);
    }
    if (isVisible()) {
        QItemSelectionModel *selection = FIconView->selectionModel();
        selection->select(FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    return row;
}

void TAppDesigner::ShowItemRow(TProjectItem *Item)
{
    if (Item && Item->Parent() == FFolder)
        OpenFolder(FFolder);
    const int row = RowOf(Item);
    if (row >= 0)
        FIconView->selectionModel()->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TAppDesigner::RowDeleted(TProjectItem *Item)
{
    if (!FDeleting)
        RemoveRow(Item);
}

void TAppDesigner::ShowTree(bool Show)
{
    if (Show) {
        if (!FTreeForm->DockPanel())
            DockInto(LeftDockPanel(), FTreeForm, alClient);
        ShowDockedForm(FTreeForm);
        FTreeForm->raise();
    } else {
        FTreeForm->close();
    }
    if (QAction *folders = Action(QStringLiteral("Folders")))
        folders->setChecked(Show);
}

bool TAppDesigner::CanPasteItems() const
{
    return FFolder && !QGuiApplication::clipboard()->text().isEmpty();
}

void TAppDesigner::ProjectOpened(TRootItem *Project)
{
    FTreeForm->AddProject(Project);
}

void TAppDesigner::ProjectClosed(TRootItem *Project)
{
    FClipboardItems.removeIf([&](TProjectItem *i) { return i->GetRoot() == Project; });
    FTreeForm->RemoveProject(Project);
}

void TAppDesigner::ItemDeleted(TProjectItem *Item)
{
    FClipboardItems.removeAll(Item);
    if (Item == FSelectedItem)
        FSelectedItem = FFolder == Item ? nullptr : FFolder;
    if (Item->Options().Contains(ioContainer))
        FTreeForm->RemoveItem(Item);
    RowDeleted(Item);
}

void TAppDesigner::ItemRenamed(TProjectItem *Item)
{
    const int row = UpdateRow(Item);
    if (row >= 0 && isVisible())
        SelectItem(Item);
}

void TAppDesigner::ItemMoved(TProjectItem *, TProjectItem *NewItem)
{
    UpdateRow(NewItem);
    FTreeForm->AddFolderNode(NewItem);
}

// ---------------------------------------------------------------- clipboard

QString TAppDesigner::ClipboardLine(TProjectItem *Item)
{
    auto *root = dynamic_cast<TRootItem *>(Item->GetRoot());
    return (root ? root->FileName() : QString()) + QStringLiteral("::") + Item->GetPath();
}

void TAppDesigner::PutOnClipboard()
{
    QString text;
    for (TProjectItem *item : FClipboardItems)
        text += ClipboardLine(item) + QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
}

bool TAppDesigner::CanCopy()
{
    return FSelectedItem && FSelectedItem->Options().Contains(ioCanMove);
}

bool TAppDesigner::CanClear()
{
    return FSelectedItem && FSelectedItem->Options().Contains(ioCanDelete);
}

void TAppDesigner::ClearCut()
{
    for (TProjectItem *item : FClipboardItems)
        FTreeForm->SetCutMark(item, false);
    for (int r = 0; r < FModel->rowCount(); ++r)
        SetRowCut(r, false);
    FClipboardItems.clear();
    FCutMode = false;
}

void TAppDesigner::Copy()
{
    if (!FSelectedItem)
        return;
    ClearCut();
    FClipboardItems = {FSelectedItem};
    for (TProjectItem *item : SelectedRowItems())
        if (item != FSelectedItem && item->Options().Contains(ioCanMove))
            FClipboardItems << item;
    PutOnClipboard();
}

void TAppDesigner::Cut()
{
    if (!FSelectedItem)
        return;
    ClearCut();
    FCutMode = true;
    FClipboardItems = {FSelectedItem};
    QItemSelectionModel *selection = FIconView->selectionModel();
    for (int r = 0; r < FModel->rowCount(); ++r) {
        TProjectItem *item = RowItem(r);
        const QModelIndex index = FModel->index(r, 0);
        if (selection->isRowSelected(r, QModelIndex()) && item->Options().Contains(ioCanDelete)) {
            if (item != FSelectedItem)
                FClipboardItems << item;
            SetRowCut(r, true);
        } else {
            selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }
    for (TProjectItem *item : FClipboardItems)
        FTreeForm->SetCutMark(item, true);
    PutOnClipboard();
}

void TAppDesigner::Paste()
{
    TProjectItem *folder = FFolder;
    const auto done = qScopeGuard([&] {
        FCutMode = false;
        if (folder)
            folder->Unlock();
    });
    if (!folder)
        return;
    const bool cut = FCutMode;
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype sep = line.indexOf(QStringLiteral("::"));
        if (sep < 0)
            continue;
        TRootItem *project = FHost ? FHost->FindProject(line.left(sep)) : nullptr;
        TProjectItem *item = project ? project->GetItem(line.mid(sep + 2), false) : nullptr;
        if (!item || item == folder)
            continue;
        const QString caption = GetCopyCaption(folder, item->Caption());
        OleCheck(item->MoveTo(folder, caption, false));
        TProjectItem *copy = nullptr;
        for (TProjectItem *child : folder->Children())
            if (child->Caption().compare(caption, Qt::CaseInsensitive) == 0)
                copy = child;
        if (copy) {
            UpdateRow(copy);
            FTreeForm->AddFolderNode(copy);
        }
        if (cut) {
            // The source goes: its row, entry and clipboard line go with it.
            FClipboardItems.removeAll(item);
            OleCheck(item->Delete());
            ItemDeleted(item);
            delete item;
        } else {
            item->Unlock();
        }
    }
    if (cut)
        ClearCut();
}

void TAppDesigner::Undo()
{
    ClearCut();
}

void TAppDesigner::SelectAll()
{
    FIconView->selectAll();
    raise();
    FViews->currentWidget()->setFocus();
}

// ---------------------------------------------------------------- commands

void TAppDesigner::DeleteItems()
{
    if (!FSelectedItem)
        return;
    ClearCut();
    FClipboardItems = {FSelectedItem};
    if (FSelectedItem != FFolder)
        for (TProjectItem *item : SelectedRowItems())
            if (item != FSelectedItem)
                FClipboardItems << item;
    const QString question = FClipboardItems.size() == 1
                                 ? QStringLiteral("Удалить элемент '%1'?").arg(FSelectedItem->Caption())
                                 : QStringLiteral("Удалить выбранные элементы?");
    if (MessageDlg(question, mtConfirmation, mbOKCancel) != mrOk)
        return;
    // A folder that deletes itself leaves its parent open.
    TProjectItem *folder = FFolder;
    if (folder && FClipboardItems.contains(folder))
        folder = folder->Parent();
    // The selection goes to the row that takes the place of the first deleted one.
    int nextRow = -1;
    for (TProjectItem *item : FClipboardItems) {
        const int row = RowOf(item);
        if (row >= 0 && (nextRow < 0 || row < nextRow))
            nextRow = row;
    }
    {
        QScopedValueRollback<bool> deleting(FDeleting, true);
        const auto unlock = qScopeGuard([&] {
            FClipboardItems.clear();
            UnlockRootOf(folder);
        });
        const QList<TProjectItem *> items = FClipboardItems;
        for (TProjectItem *item : items) {
            if (!FClipboardItems.contains(item))
                continue;  // went with a folder deleted before it
            OleCheck(item->Delete());
            ItemDeleted(item);
            delete item;
        }
    }
    // The tree rebuilds the folder when it shows; the list is filled again in any case.
    FTreeForm->RefreshFolder(folder);
    if (FFolder != folder || FTreeForm->isHidden())
        OpenFolder(folder);
    if (nextRow >= 0 && FFolder == folder && FModel->rowCount() > 0)
        SetSelectedRowItems({RowItem(std::min(nextRow, FModel->rowCount() - 1))});
}

TProjectItem *TAppDesigner::CreateItem(int ClassIndex)
{
    TItemFactory *factory = ClassIndex >= 0 && ProjectItemManager ? ProjectItemManager->GetFactory(ClassIndex) : nullptr;
    if (!factory || !FFolder)
        return nullptr;
    TProjectItem *folder = FFolder;
    TProjectItem *item = factory->CreateItem();
    try {
        item->SetCaption(GetItemCaption(folder, factory->Caption));
        item->SetName(GetItemName(folder, factory->DefaultName));
        item->SetParent(folder);
        item->Events = folder->Events;
        OleCheck(item->Init());
    } catch (...) {
        UnlockRootOf(folder);
        delete item;
        throw;
    }
    if (FHost)
        FHost->InstallItemEvents(item);
    item->CreateChildren();
    UnlockRootOf(folder);
    if (item->Options().Contains(ioContainer))
        FTreeForm->AddFolderNode(item);
    const int row = UpdateRow(item);
    if (row >= 0) {
        QAbstractItemView *view = static_cast<QAbstractItemView *>(FViews->currentWidget());
        view->setFocus();
        if (item->Options().Contains(ioCanRename) && isVisible())
            view->edit(FModel->index(row, 0));
    }
    return item;
}

void TAppDesigner::RowEdited(QStandardItem *Cell)
{
    if (FFilling || Cell->column() != 0)
        return;
    TProjectItem *item = ItemFromVariant(Cell->data(ItemRole));
    if (item && Cell->text() != item->Caption())
        AcceptRename(item, Cell->text());
}

void TAppDesigner::AcceptRename(TProjectItem *Item, const QString &NewCaption)
{
    if (!Item->Options().Contains(ioCanRename) || NewCaption.isEmpty() || NewCaption == Item->Caption())
        return;
    const auto unlock = qScopeGuard([&] { UnlockRootOf(Item); });
    OleCheck(Item->Rename(NewCaption));
    if (QTreeWidgetItem *entry = FTreeForm->FindTreeNode(Item)) {
        QSignalBlocker quiet(FTreeForm->TreeView());
        entry->setText(0, NewCaption);
    }
    const int row = RowOf(Item);
    if (row >= 0) {
        QScopedValueRollback<bool> quiet(FFilling, true);
        FModel->item(row, 0)->setText(NewCaption);
    }
    if (Item->Contents().Contains(icCode) && Item->Loaded() && FHost)
        FHost->RefreshEditorTab(Item);
}

void TAppDesigner::StartRename()
{
    if (!FSelectedItem || !FSelectedItem->Options().Contains(ioCanRename))
        return;
    if (TreeHasFocus()) {
        if (QTreeWidgetItem *entry = FTreeForm->FindTreeNode(FSelectedItem))
            FTreeForm->TreeView()->editItem(entry);
        return;
    }
    const int row = RowOf(FSelectedItem);
    if (row >= 0)
        static_cast<QAbstractItemView *>(FViews->currentWidget())->edit(FModel->index(row, 0));
}

void TAppDesigner::OpenSelected()
{
    TProjectItem *item = FSelectedItem;
    if (!item)
        return;
    if (item->Options().Contains(ioCanOpen)) {
        if (FHost)
            FHost->OpenItem(item);
    } else {
        OpenFolder(item);
    }
}

void TAppDesigner::Upper()
{
    if (!FFolder || !FFolder->Parent())
        return;
    TProjectItem *parent = FSelectedItem && FSelectedItem->Parent() ? FSelectedItem->Parent() : FFolder->Parent();
    QTreeWidgetItem *entry = FTreeForm->FindTreeNode(parent);
    if (entry && !entry->isSelected())
        FTreeForm->TreeView()->setCurrentItem(entry);
    else
        OpenFolder(FFolder->Parent());
    if (!FTreeForm->isHidden())
        FTreeForm->TreeView()->setFocus();
}

void TAppDesigner::RefreshFolder()
{
    FTreeForm->RefreshFolder(FFolder);
}

void TAppDesigner::ActivateSelectedProject()
{
    auto *root = dynamic_cast<TRootItem *>(FSelectedItem);
    if (!root || !FHost)
        return;
    FHost->ActivateProject(root);
    FHost->SetCurrentItem(root);
    if (!FTreeForm->isHidden())
        FTreeForm->Repaint();
}

void TAppDesigner::CloseSelectedProject()
{
    if (FSelectedItem && FHost)
        FHost->CloseProject(static_cast<TRootItem *>(FSelectedItem->GetRoot()));
}

void TAppDesigner::CloseSelectedItem()
{
    if (FSelectedItem && FHost)
        FHost->CloseItem(FSelectedItem);
}

void TAppDesigner::CreationOrder()
{
    if (!FFolder)
        return;
    QStringList lines;
    for (TProjectItem *child : FFolder->Children())
        lines << child->Caption();
    if (EditCreationOrder(lines))
        ApplyCreationOrder(lines);
}

void TAppDesigner::ApplyCreationOrder(const QStringList &Captions)
{
    TProjectItem *folder = FFolder;
    if (!folder)
        return;
    const auto unlock = qScopeGuard([&] { UnlockRootOf(folder); });
    QList<TProjectItem *> items;
    for (const QString &caption : Captions) {
        TProjectItem *match = nullptr;
        for (TProjectItem *child : folder->Children())
            if (!caption.isEmpty() && child->Caption() == caption && !items.contains(child))
                match = child;
        items << match;
    }
    for (int i = 0; i < items.size(); ++i)
        if (items[i])
            items[i]->SetIndex(i);
    // Each child keeps its own index: the new order reaches the file with theirs.
    for (TProjectItem *child : folder->Children())
        child->WriteAttributes();
    folder->WriteAttributes();
    OpenFolder(folder);
}

void TAppDesigner::SetSortType(int Value)
{
    FSortType = std::clamp(Value, 0, 4);
    SortRows();
    for (QAction *a : FActions)
        if (a->property("sortType").isValid())
            a->setChecked(a->property("sortType").toInt() == FSortType);
}

void TAppDesigner::SetViewStyle(int Value)
{
    FViewStyle = std::clamp(Value, 0, 3);
    if (FViewStyle == vsReport) {
        FViews->setCurrentWidget(FReportView);
    } else {
        FIconView->setViewMode(FViewStyle == vsIcon ? QListView::IconMode : QListView::ListMode);
        FIconView->setFlow(FViewStyle == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        FIconView->setWrapping(true);
        FIconView->setIconSize(FViewStyle == vsIcon ? QSize(32, 32) : QSize(16, 16));
        FIconView->setGridSize(FViewStyle == vsIcon ? QSize(96, 64) : QSize());
        FIconView->setResizeMode(QListView::Adjust);
        FViews->setCurrentWidget(FIconView);
    }
    for (QAction *a : FActions)
        if (a->property("viewStyle").isValid())
            a->setChecked(a->property("viewStyle").toInt() == FViewStyle);
}

void TAppDesigner::ListSelectionChanged()
{
    if (FFilling)
        return;
    const QModelIndex current = FIconView->selectionModel()->currentIndex();
    TProjectItem *item = current.isValid() && FIconView->selectionModel()->isRowSelected(current.row(), QModelIndex())
                             ? RowItem(current.row())
                             : nullptr;
    if (!item) {
        const QList<TProjectItem *> selected = SelectedRowItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    if (item)
        SelectItem(item);
}

bool TAppDesigner::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn) {
        if (Watched == FTreeForm->TreeView()) {
            TProjectItem *item = FTreeForm->SelectedItem();
            if (item && item != FFolder)
                OpenFolder(item);
        } else {
            SelectItem(FSelectedItem);
        }
    }
    return TDockSiteForm::eventFilter(Watched, Event);
}

void TAppDesigner::changeEvent(QEvent *Event)
{
    TDockSiteForm::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        SelectItem(FSelectedItem);
}

bool TAppDesigner::ListHasFocus() const
{
    return FViews->currentWidget()->hasFocus();
}

bool TAppDesigner::TreeHasFocus() const
{
    return FTreeForm->TreeView()->hasFocus();
}

// ---------------------------------------------------------------- actions and menus

QAction *TAppDesigner::Action(const QString &Name) const
{
    for (QAction *a : FActions)
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

bool TAppDesigner::event(QEvent *Event)
{
    if (Event->type() == QEvent::Show)
        FitToolBar();
    return TakeOwnShortcut(this, Event) || TDockSiteForm::event(Event);
}

void TAppDesigner::FitToolBar()
{
    // Every command of the tool bar shown, none behind its chevron: the window widens (inside
    // the screen's work area) when it is narrower than the bar.
    QScreen *screen = this->screen();
    if (!FToolBar || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const int wanted =
        std::min(FToolBar->sizeHint().width() + 2 * FToolBar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent),
                 area.width() - 16);
    if (width() >= wanted)
        return;
    const int left = std::max(area.left(), std::min(x(), area.right() + 1 - wanted - 16));
    setGeometry(left, y(), wanted, height());
}

void TAppDesigner::MakeActions()
{
    const auto make = [this](const char *Name, const QString &Caption, QKeySequence Key, auto Slot) {
        auto *a = new QAction(Caption, this);
        a->setObjectName(QString::fromLatin1(Name));
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, Slot);
        addAction(a);
        FActions << a;
        return a;
    };
    make("ActivateProject", QStringLiteral("Активизировать"), {}, [this] { ActivateSelectedProject(); });
    make("CloseProject", QStringLiteral("Закрыть проект"), {}, [this] { CloseSelectedProject(); });
    make("DeleteItem", QStringLiteral("Удалить"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { DeleteItems(); });
    make("CloseItem", QStringLiteral("Закрыть"), {}, [this] { CloseSelectedItem(); });
    make("RenameItem", QStringLiteral("Переименовать"), QKeySequence(Qt::Key_F2), [this] { StartRename(); });
    make("OpenItem", QStringLiteral("Открыть"), QKeySequence(Qt::Key_Return), [this] { OpenSelected(); });
    make("OpenFolder", QStringLiteral("Открыть папку"), {}, [this] { OpenFolder(FSelectedItem); });
    make("Upper", QStringLiteral("Вверх"), {}, [this] { Upper(); })->setToolTip(QStringLiteral("Верхний уровень"));
    make("RefreshItem", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F5), [this] { RefreshFolder(); });
    make("CreationOrder", QStringLiteral("Порядок создания..."), {}, [this] { CreationOrder(); })
        ->setToolTip(QStringLiteral("Изменить порядок создания"));
    make("Cut", QStringLiteral("&Вырезать"), {}, [this] { Cut(); });
    make("Copy", QStringLiteral("&Копировать"), {}, [this] { Copy(); });
    make("Paste", QStringLiteral("&Вставить"), {}, [this] { Paste(); });
    make("View", QStringLiteral("Вид"), {}, [this] { SetViewStyle((FViewStyle + 1) % 4); });
    QAction *folders = make("Folders", QStringLiteral("Папки"), {}, [this](bool On) { ShowTree(On); });
    folders->setCheckable(true);
    for (int i = 0; i < 4; ++i) {
        QAction *a = make("", QString::fromUtf8(ViewCaptions[i]), {}, [this, i] { SetViewStyle(i); });
        a->setCheckable(true);
        a->setProperty("viewStyle", i);
        a->setChecked(i == FViewStyle);
    }
    for (int i = 0; i < 5; ++i) {
        QAction *a = make("", QString::fromUtf8(SortCaptions[i]), {}, [this, i] { SetSortType(i); });
        a->setCheckable(true);
        a->setProperty("sortType", i);
        a->setChecked(i == FSortType);
    }
}

void TAppDesigner::AddCreateEntry(QMenu *Menu, const QString &Caption, const QIcon &Icon, int Tag)
{
    QAction *entry = Menu->addAction(Icon, Caption);
    entry->setData(Tag);
    connect(entry, &QAction::triggered, this, [this, entry] { CreateItem(entry->data().toInt()); });
}

void TAppDesigner::MakeMenus()
{
    // The main window's actions where it has them, the browser's own otherwise.
    const auto main = [this](const char *Name, const char *Own) {
        QAction *a = FHost ? FHost->MainAction(QString::fromLatin1(Name)) : nullptr;
        return a ? a : Action(QString::fromLatin1(Own));
    };
    // Made again once the main window's actions exist.
    delete FToolBar;
    delete FItemMenu;
    delete FListMenu;
    delete FTreeMenu;
    auto *bar = FToolBar = addToolBar(QStringLiteral("ToolBar"));
    for (const char *name : {"ProjectExport", "ProjectImport"})
        if (QAction *a = FHost ? FHost->MainAction(QString::fromLatin1(name)) : nullptr)
            bar->addAction(a);
    bar->addAction(Action(QStringLiteral("Upper")));
    bar->addAction(main("CommonEditCut", "Cut"));
    bar->addAction(main("CommonEditCopy", "Copy"));
    bar->addAction(main("CommonEditPaste", "Paste"));
    bar->addAction(Action(QStringLiteral("DeleteItem")));
    QAction *props = FHost ? FHost->MainAction(QStringLiteral("FileItemProps")) : nullptr;
    if (props)
        bar->addAction(props);
    bar->addSeparator();
    bar->addAction(Action(QStringLiteral("View")));
    bar->addAction(Action(QStringLiteral("Folders")));

    FItemMenu = new QMenu(this);
    FItemMenu->addAction(Action(QStringLiteral("OpenItem")));
    FItemMenu->setDefaultAction(Action(QStringLiteral("OpenItem")));
    QAction *asFolder = FItemMenu->addAction(QStringLiteral("Открыть как папку"));
    connect(asFolder, &QAction::triggered, Action(QStringLiteral("OpenFolder")), &QAction::trigger);
    connect(Action(QStringLiteral("OpenFolder")), &QAction::changed, asFolder, [asFolder, this] {
        asFolder->setVisible(Action(QStringLiteral("OpenFolder"))->isVisible());
    });
    FItemMenu->addAction(Action(QStringLiteral("CloseItem")));
    FItemMenu->addAction(main("CommonEditCut", "Cut"));
    FItemMenu->addAction(main("CommonEditCopy", "Copy"));
    FItemMenu->addAction(main("CommonEditPaste", "Paste"));
    FItemMenu->addAction(Action(QStringLiteral("DeleteItem")));
    FItemMenu->addAction(Action(QStringLiteral("RenameItem")));
    if (props)
        FItemMenu->addAction(props);

    FListMenu = new QMenu(this);
    QMenu *view = FListMenu->addMenu(QStringLiteral("Вид"));
    QMenu *arrange = FListMenu->addMenu(QStringLiteral("Упорядочить значки"));
    for (QAction *a : FActions) {
        if (a->property("viewStyle").isValid())
            view->addAction(a);
        if (a->property("sortType").isValid())
            arrange->addAction(a);
    }
    FListMenu->addAction(Action(QStringLiteral("CreationOrder")));
    FListMenu->addAction(main("CommonEditPaste", "Paste"));
    FListMenu->addAction(Action(QStringLiteral("RefreshItem")));
    FListCreate = FListMenu->addMenu(QStringLiteral("Создать"));
    if (props)
        FListMenu->addAction(props);

    FTreeMenu = new QMenu(this);
    for (const char *name : {"OpenItem", "ActivateProject", "CloseItem", "CloseProject", "RenameItem", "DeleteItem", "RefreshItem"})
        FTreeMenu->addAction(Action(QString::fromLatin1(name)));
    FTreeMenu->setDefaultAction(Action(QStringLiteral("ActivateProject")));
    FTreeCreate = FTreeMenu->addMenu(QStringLiteral("Создать"));
    if (props)
        FTreeMenu->addAction(props);
    BuildCreateMenus();
}

void TAppDesigner::BuildCreateMenus()
{
    int folderIndex = -1;
    if (ProjectItemManager)
        if (TItemFactory *folder = ProjectItemManager->GetItemFactory(ITEMID_FOLDER))
            folderIndex = ProjectItemManager->IndexOf(folder);
    for (QMenu *menu : {FListCreate, FTreeCreate}) {
        menu->clear();
        AddCreateEntry(menu, QStringLiteral("Папку"), ProjectImages().Small(1), folderIndex);
        menu->addSeparator();
    }
    if (!ProjectItemManager)
        return;
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
        TItemFactory *f = ProjectItemManager->GetFactory(i);
        if (f->GetIsRoot() || !f->Options.Contains(ioCanCreate) ||
            f->ResKey.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0)
            continue;
        for (QMenu *menu : {FListCreate, FTreeCreate})
            AddCreateEntry(menu, f->Caption, ProjectImages().Small(f->ImageIndex), i);
    }
}

void TAppDesigner::UpdateCreateMenu()
{
    FListCreate->setEnabled(FFolder);
    for (QAction *entry : FListCreate->actions()) {
        if (entry->isSeparator())
            continue;
        TItemFactory *f = ProjectItemManager ? ProjectItemManager->GetFactory(entry->data().toInt()) : nullptr;
        entry->setEnabled(FFolder && f && f->CanCreate(FFolder->ClassID()));
    }
    FTreeCreate->setEnabled(FTreeForm->SelectedItem());
}

void TAppDesigner::UpdateActions()
{
    if (FActions.isEmpty() || !FTreeForm)
        return;
    const bool list = ListHasFocus() && !SelectedRowItems().isEmpty();
    const bool tree = TreeHasFocus() && FTreeForm->SelectedItem();
    const bool item = FSelectedItem && (list || tree);
    const TItemOptions options = FSelectedItem ? FSelectedItem->Options() : TItemOptions{};
    auto *root = dynamic_cast<TRootItem *>(FSelectedItem);
    Action(QStringLiteral("ActivateProject"))->setVisible(root && (!FHost || FHost->CurrentProject() != root));
    Action(QStringLiteral("CloseProject"))->setEnabled(FSelectedItem);
    Action(QStringLiteral("DeleteItem"))->setEnabled(FSelectedItem && !root && (list || tree) && options.Contains(ioCanDelete));
    Action(QStringLiteral("CloseItem"))->setEnabled(item);
    Action(QStringLiteral("RenameItem"))->setEnabled(item && options.Contains(ioCanRename));
    Action(QStringLiteral("OpenItem"))->setEnabled(item);
    Action(QStringLiteral("OpenFolder"))->setVisible(options.Contains(ioCanOpen) && options.Contains(ioContainer) && (list || tree));
    Action(QStringLiteral("Upper"))->setEnabled(FFolder && FFolder->Parent());
    Action(QStringLiteral("RefreshItem"))->setEnabled(FFolder);
    Action(QStringLiteral("CreationOrder"))->setEnabled(FFolder);
    Action(QStringLiteral("Cut"))->setEnabled(CanClear());
    Action(QStringLiteral("Copy"))->setEnabled(CanCopy());
    Action(QStringLiteral("Paste"))->setEnabled(CanPasteItems());
}

void TAppDesigner::ShowListMenu(const QPoint &Pos)
{
    auto *view = static_cast<QAbstractItemView *>(FViews->currentWidget());
    UpdateActions();
    const QModelIndex at = view->indexAt(Pos);
    if (at.isValid() && view->selectionModel()->isRowSelected(at.row(), QModelIndex())) {
        FItemMenu->popup(view->viewport()->mapToGlobal(Pos));
    } else {
        UpdateCreateMenu();
        FListMenu->popup(view->viewport()->mapToGlobal(Pos));
    }
}

} // namespace vel
