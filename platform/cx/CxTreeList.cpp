#include "platform/cx/CxTreeList.h"
#include "platform/forms/Messages.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Published.h"
#include <QFont>
#include <QHeaderView>
#include <QTreeWidget>

namespace vel {

VEL_PUBLISHED(TcxTreeList) {}

TcxTreeList::TcxTreeList(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 250, 150);
    SetColumnCount(1);
}

void TcxTreeList::SetColumnCount(int Count)
{
    FVisible.assign(std::size_t(qMax(Count, 1)), true);
    Changed();
}

void TcxTreeList::SetColumnVisible(int Column, bool Visible)
{
    if (Column < 0 || Column >= ColumnCount())
        throw EListError(QStringLiteral("Column index out of bounds (%1)").arg(Column));
    FVisible[std::size_t(Column)] = Visible;
    Changed();
}

void TcxTreeList::CheckRow(int Row) const
{
    if (Row < 0 || Row >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Row));
}

int TcxTreeList::AddRow(const QStringList &Texts)
{
    FRows.push_back(Texts);
    Changed();
    return Count() - 1;
}

void TcxTreeList::SetRow(int Row, const QStringList &Texts)
{
    CheckRow(Row);
    FRows[std::size_t(Row)] = Texts;
    Changed();
}

void TcxTreeList::DeleteRow(int Row)
{
    CheckRow(Row);
    FRows.erase(FRows.begin() + Row);
    if (FFocused >= Count())
        FFocused = Count() - 1;
    Changed();
}

void TcxTreeList::Clear()
{
    FRows.clear();
    FFocused = -1;
    Changed();
}

QString TcxTreeList::Text(int Row, int Column) const
{
    CheckRow(Row);
    return FRows[std::size_t(Row)].value(Column);
}

void TcxTreeList::SetFocusedRow(int Row)
{
    if (Row != -1)
        CheckRow(Row);
    FFocused = Row;
    Changed();
}

void TcxTreeList::Changed()
{
    if (!FPeer)
        return;
    PeerUpdateGuard guard(this);
    UpdatePeer();
}

QWidget *TcxTreeList::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *tree = new QTreeWidget(ParentWidget);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, this, [this, tree](QTreeWidgetItem *item) {
        if (UpdatingPeer())
            return;
        PeerUpdateGuard guard(this);
        FFocused = item ? tree->indexOfTopLevelItem(item) : -1;
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { SafeDispatch(this, [this] { DblClick(); }); });
    return tree;
}

void TcxTreeList::UpdatePeer()
{
    TWinControl::UpdatePeer();
    auto *tree = static_cast<QTreeWidget *>(FPeer.data());
    tree->clear();
    tree->setColumnCount(ColumnCount());
    for (int c = 0; c < ColumnCount(); ++c)
        tree->setColumnHidden(c, !FVisible[std::size_t(c)]);
    for (const QStringList &row : FRows) {
        auto *item = new QTreeWidgetItem(tree);
        for (int c = 0; c < ColumnCount(); ++c)
            item->setText(c, row.value(c));
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        if (ColumnCount() > 2)
            item->setForeground(2, QColor(0, 0, 128));  // the preview line in navy
    }
    if (FFocused >= 0)
        tree->setCurrentItem(tree->topLevelItem(FFocused));
}

void RegisterCxTreeListClasses()
{
    RegisterClasses<TcxTreeList>();
}

} // namespace vel
