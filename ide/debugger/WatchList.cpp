// TWatchListForm ("Контрольные значения"): an item's watch expressions with their values while it
// is stopped.
#include "ide/debugger/WatchList.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/debugger/DebugDialogs.h"
#include "project/model/ProjectItem.h"
#include <QKeyEvent>
#include <QTreeWidget>

namespace vel::ide {

namespace {
constexpr int WatchImage = 71;
}

TWatchListForm::TWatchListForm(TBreakDisplay *Display)
    : TItemReportForm(QStringLiteral("Контрольные значения"),
                      {{QStringLiteral("Выражение"), 150}, {QStringLiteral("Значение"), 250}}, Display)
{
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { EditWatch(); });
    // The tree holds the keyboard focus, so its key presses are caught here before it handles them
    // itself.
    FList->installEventFilter(this);
    AddAction(QStringLiteral("&Добавить"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { AddWatch(); });
    AddAction(QStringLiteral("Вставить"), QKeySequence(Qt::Key_Insert), [this] { InsertWatch(); });
    AddAction(QStringLiteral("&Удалить"), QKeySequence(Qt::Key_Delete), [this] { DeleteWatch(); });
    AddAction(QStringLiteral("Удалить все"), {}, [this] { DeleteAll(); });
    AddAction(QStringLiteral("&Свойства"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { EditWatch(); });
    AddAction(QStringLiteral("Разрешено"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { ToggleEnabled(); });
    AddAction(QStringLiteral("Запретить все"), {}, [this] { SetAllEnabled(false); });
    AddAction(QStringLiteral("Разрешить все"), {}, [this] { SetAllEnabled(true); });
}

bool TWatchListForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Enter edits the focused watch (or adds one); Down on the last row, or with none, adds.
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditWatch();
            return true;
        }
        // With no rows Focused() is -1 and the first test already holds. With three rows, Down
        // adds only from row 2; from rows 0 and 1 it moves the focus as usual.
        if (key == Qt::Key_Down && (Focused() < 0 || Focused() == Count() - 1)) {
            AddWatch();
            return true;
        }
    }
    return TReportListForm::eventFilter(Watched, Event);
}

TDebugExpression *TWatchListForm::Watch(int Row) const
{
    TProjectItem *item = Item();
    // Rows and expressions share their indexes. Null comes back for a missing item and for any row
    // outside the list, -1 included, so callers can pass Focused() unchecked.
    return item && Row >= 0 && Row < item->DebugExpressions()->Count() ? item->DebugExpressions()->GetItems(Row)
                                                                         : nullptr;
}

bool TWatchListForm::CanEdit() const
{
    return Item() && Item()->Loaded();
}

void TWatchListForm::Clear()
{
    // Dropping the handle also makes answers still under way be ignored, since EvaluateRow
    // compares it when they arrive.
    FItem = 0;
    FList->clear();
}

void TWatchListForm::ShowItem(TProjectItem *Item)
{
    TDebugAppNode *node = FDisplay->BreakNode();
    // Values belong to the stopped item alone: while another item's script is stopped, this list
    // shows its expressions with empty values.
    FShowValues = Item && node && node->Item() == Item && FDisplay->InBreak();
    if (!BeginShow(Item))
        return;
    for (int i = 0; i < Item->DebugExpressions()->Count(); ++i) {
        // The row must exist before ShowRow, which looks it up by index and does nothing without
        // it.
        new QTreeWidgetItem(FList);
        ShowRow(i, false);
    }
}

// Caption, value (the kept one, or evaluated now), cut state.
void TWatchListForm::ShowRow(int Row, bool Evaluate)
{
    TDebugExpression *w = Watch(Row);
    QTreeWidgetItem *r = FList->topLevelItem(Row);
    if (!w || !r)
        return;
    r->setText(0, w->Expression);
    r->setData(0, Qt::UserRole, WatchImage);
    r->setText(1, FShowValues && w->Enabled ? w->LastValue() : QString());
    SetCut(r, !w->Enabled);
    // The kept value stands in the row until the new one arrives.
    if (Evaluate && FShowValues && w->Enabled)
        EvaluateRow(Row);
}

void TWatchListForm::EvaluateRow(int Row)
{
    TDebugExpression *w = Watch(Row);
    if (!w)
        return;
    // The answer comes later, when the list may show another item or this one may be gone, so the
    // item is remembered by handle and checked again.
    const quint32 item = FItem;
    FDisplay->Manager()->EvaluateAsync(w->Expression, false, this, [this, item, w](const QString &value) {
        TProjectItem *i = TProjectItem::FromHandle(item);
        if (!i || item != FItem)
            return;
        int row = -1;  // the watch may have gone meanwhile: found by address only
        for (int k = 0; k < i->DebugExpressions()->Count() && row < 0; ++k)
            if (i->DebugExpressions()->Items(k) == w)
                row = k;
        if (row < 0)
            return;
        // The value is handed to the manager first, and the watch's own Evaluate then takes it up,
        // so that LastValue holds it when the row is next drawn. The text returned in kept is not
        // needed.
        FDisplay->Manager()->PrepareValue(w->Expression, value);
        QString kept;
        w->Evaluate(kept);
        // Break mode may have ended or the watch been disabled since the question was sent; the
        // value is then not shown.
        if (QTreeWidgetItem *r = FList->topLevelItem(row))
            r->setText(1, FShowValues && w->Enabled ? value : QString());
    });
}

void TWatchListForm::EvaluateAll()
{
    // Showing the item again brings FShowValues up to date with the break that has just begun;
    // with the old flag the answers would be left blank.
    ShowItem(Item());
    for (int i = 0; i < Count(); ++i)
        if (Watch(i) && Watch(i)->Enabled)
            EvaluateRow(i);
}

void TWatchListForm::Save()
{
    FDisplay->SaveDebugInfo(Item());
}

void TWatchListForm::AddWatch()
{
    AddOrInsert(false);
}

void TWatchListForm::InsertWatch()
{
    AddOrInsert(true);
}

void TWatchListForm::AddOrInsert(bool Insert)
{
    TProjectItem *item = Item();
    if (!CanEdit())
        return;
    TWatchPropForm dialog(this);
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    // Inserting with nothing focused goes to the top. With three rows and row 1 focused, inserting
    // gives 1 and adding gives 3.
    const int at = Insert ? qMax(0, Focused()) : Count();
    // The expression and its row go in at the same index, which keeps the two lists parallel.
    TDebugExpression *w = item->DebugExpressions()->Insert(at);
    FList->insertTopLevelItem(at, new QTreeWidgetItem);
    try {
        dialog.Read(*w);
    } catch (...) {
        // Read can throw on text that is not a number. The new watch stays with what was read so
        // far, is saved like that, and the error goes on to the caller.
        ShowRow(at, false);
        Save();
        throw;
    }
    Save();
    ShowRow(at, true);
    SetFocused(at);
    if (!Insert)
        FDisplay->Host()->ShowDockedForm(this);
    FList->setFocus();
    if (!Insert)
        Save();
}

void TWatchListForm::EditWatch()
{
    const int row = Focused();
    TDebugExpression *w = Watch(row);
    if (!CanEdit())
        return;
    // Reached with no row focused, so Enter on an empty list opens the dialog for a new watch.
    if (!w) {
        AddWatch();
        return;
    }
    TWatchPropForm dialog(this);
    dialog.Fill(*w);
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    try {
        dialog.Read(*w);
    } catch (...) {
        Save();
        ShowRow(row, false);
        throw;
    }
    Save();
    ShowRow(row, true);
    SetFocused(row);
}

void TWatchListForm::DeleteWatch()
{
    const int row = Focused();
    TDebugExpression *w = Watch(row);
    if (!CanEdit() || !w)
        return;
    // The focus moves before the row goes, so the indexes are still the old ones. Of three rows,
    // deleting row 1 focuses row 2 and deleting row 2 focuses row 1; deleting the only row gives
    // -1, which clears the focus.
    const int next = row + 1 < Count() ? row + 1 : row - 1;
    SetFocused(next);
    // takeTopLevelItem hands the row over to the caller, hence the delete.
    delete FList->takeTopLevelItem(row);
    Item()->DebugExpressions()->Delete(row);
    Save();
}

void TWatchListForm::DeleteAll()
{
    TProjectItem *item = Item();
    if (!CanEdit() || item->DebugExpressions()->Count() == 0)
        return;
    item->DebugExpressions()->Clear();
    FList->clear();
    Save();
}

void TWatchListForm::ToggleEnabled()
{
    const int row = Focused();
    TDebugExpression *w = Watch(row);
    if (!CanEdit() || !w)
        return;
    w->Enabled = !w->Enabled;
    // Outside break mode there is nothing to ask, and a watch just disabled is only redrawn:
    // ShowRow checks that itself.
    ShowRow(row, FDisplay->InBreak());
    Save();
}

void TWatchListForm::SetAllEnabled(bool Enabled)
{
    TProjectItem *item = Item();
    if (!CanEdit() || item->DebugExpressions()->Count() == 0)
        return;
    for (int i = 0; i < item->DebugExpressions()->Count(); ++i) {
        item->DebugExpressions()->GetItems(i)->Enabled = Enabled;
        ShowRow(i, Enabled && FDisplay->InBreak());
    }
    Save();
}

} // namespace vel::ide
