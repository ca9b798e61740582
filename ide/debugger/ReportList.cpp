// TReportListForm: the read-only report list the debugger's list windows are made of.
#include "ide/debugger/ReportList.h"
#include "ide/debugger/BreakDisplay.h"
#include "project/model/ProjectItem.h"
#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vel::ide {

namespace {
// One past Qt::UserRole, because the watch list puts its image number in Qt::UserRole itself.
constexpr int CutRole = Qt::UserRole + 1;
}

TReportListForm::TReportListForm(const QString &Caption, const QList<std::pair<QString, int>> &Columns)
{
    setWindowTitle(Caption);
    FList = new QTreeWidget(this);
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->header()->setSectionsClickable(false);
    QStringList captions;
    for (const auto &c : Columns)
        captions << c.first;
    FList->setHeaderLabels(captions);
    for (int i = 0; i < Columns.size(); ++i)
        FList->setColumnWidth(i, Columns[i].second);
    auto *box = new QVBoxLayout(this);
    box->addWidget(FList);
    box->setContentsMargins(0, 0, 0, 0);
    // The window's own actions become its context menu, so whatever AddAction registers appears
    // there in the order it was added.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

int TReportListForm::Count() const
{
    return FList->topLevelItemCount();
}

int TReportListForm::Focused() const
{
    return FList->currentItem() ? FList->indexOfTopLevelItem(FList->currentItem()) : -1;
}

void TReportListForm::SetFocused(int Row)
{
    // topLevelItem gives null for a row out of range, and a null current item clears the focus:
    // SetFocused(-1) is the way to focus nothing.
    FList->setCurrentItem(FList->topLevelItem(Row));
}

QStringList TReportListForm::Row(int Index) const
{
    QStringList out;
    // A row out of range gives an empty list, so callers read single columns with value(), which
    // then yields an empty string.
    if (QTreeWidgetItem *r = FList->topLevelItem(Index))
        for (int c = 0; c < FList->columnCount(); ++c)
            out << r->text(c);
    return out;
}

bool TReportListForm::Cut(int Index) const
{
    QTreeWidgetItem *r = FList->topLevelItem(Index);
    return r && r->data(0, CutRole).toBool();
}

void TReportListForm::SetCut(QTreeWidgetItem *Row, bool Cut)
{
    const QColor c = Cut ? QColor(Qt::gray) : QColor(Qt::black);
    // An item counts only the columns that already hold data, so a row's texts must be set before
    // it is coloured.
    for (int i = 0; i < Row->columnCount(); ++i)
        Row->setForeground(i, c);
    // The state is kept as data beside the colour, which is what Cut() reads back.
    Row->setData(0, CutRole, Cut);
}

void TReportListForm::WidenColumnsToContents()
{
    for (int c = 0; c < FList->columnCount(); ++c) {
        const int before = FList->columnWidth(c);
        FList->resizeColumnToContents(c);
        // Resizing to contents can also shrink a column. One 150 wide whose texts ask for 90 stays
        // at 150; if they ask for 210 it becomes 210.
        FList->setColumnWidth(c, std::max(before, FList->columnWidth(c)));
    }
}

void TReportListForm::AddAction(const QString &Caption, const QKeySequence &Key, std::function<void()> Run)
{
    auto *a = new QAction(Caption, this);
    a->setShortcut(Key);
    // The keys act only while the focus is in this window or a child of it, so Delete or Ctrl+A
    // typed elsewhere is left alone.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, std::move(Run));
    addAction(a);
}

TItemReportForm::TItemReportForm(const QString &Caption, const QList<std::pair<QString, int>> &Columns,
                                 TBreakDisplay *Display)
    : TReportListForm(Caption, Columns), FDisplay(Display)
{}

TProjectItem *TItemReportForm::Item() const
{
    // The handle is looked up on each call and 0 stands for no item, so callers must expect null
    // even after a successful BeginShow.
    return FItem ? TProjectItem::FromHandle(FItem) : nullptr;
}

bool TItemReportForm::BeginShow(TProjectItem *Item)
{
    FItem = Item ? Item->Handle() : 0;
    FList->clear();
    if (!Item)
        return false;
    // Only an item that is not loaded has its debugging data fetched here.
    if (!Item->Loaded())
        FDisplay->LoadDebugInfo(Item);
    return true;
}

} // namespace vel::ide
