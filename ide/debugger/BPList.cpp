// TBPListForm ("Контрольные точки"): an item's breakpoints in line order, every change passed to
// its running documents and kept with the item.
#include "ide/debugger/BPList.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/debugger/DebugDialogs.h"
#include "project/model/ProjectItem.h"
#include <QLineEdit>
#include <QTreeWidget>

namespace vel::ide {

// ShowItem fills the columns in the order given here: line, condition, pass count.
TBPListForm::TBPListForm(TBreakDisplay *Display)
    : TItemReportForm(
          QStringLiteral("Контрольные точки"),
          {{QStringLiteral("Строка"), 150}, {QStringLiteral("Условие"), 150}, {QStringLiteral("Пропусков"), 80}},
          Display)
{
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { ViewSource(); });
    AddAction(QStringLiteral("&Добавить"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { AddAtCaret(); });
    AddAction(QStringLiteral("&Удалить"), QKeySequence(Qt::Key_Delete), [this] { Delete(); });
    AddAction(QStringLiteral("&Удалить все"), {}, [this] { DeleteAll(); });
    AddAction(QStringLiteral("&Показать"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { ViewSource(); });
    AddAction(QStringLiteral("&Свойства"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { Properties(); });
    AddAction(QStringLiteral("Разрешена"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { ToggleEnabled(); });
    AddAction(QStringLiteral("&Запретить все"), {}, [this] { SetAllEnabled(false); });
    AddAction(QStringLiteral("&Разрешить все"), {}, [this] { SetAllEnabled(true); });
}

TBreakPoint *TBPListForm::At(int Row) const
{
    // Rows and breakpoints share their index, so a row leads straight to its breakpoint. No item
    // or a row out of range gives null, which the actions take as nothing to do.
    TProjectItem *item = Item();
    return item && Row >= 0 && Row < item->BreakPoints()->Count() ? item->BreakPoints()->GetItems(Row) : nullptr;
}

void TBPListForm::Clear()
{
    FList->clear();
}

void TBPListForm::ShowItem(TProjectItem *Item)
{
    if (!BeginShow(Item))
        return;
    for (int i = 0; i < Item->BreakPoints()->Count(); ++i) {
        const TBreakPoint *b = Item->BreakPoints()->GetItems(i);
        auto *r = new QTreeWidgetItem(FList, {QString::number(b->Line + 1), b->Condition, QString::number(b->PassCount())});
        SetCut(r, !b->Enabled);
    }
}

void TBPListForm::SetInDocuments(TBreakPoint *B)
{
    // ItemNodes is empty for an item that is not running; the change then stays with the item
    // alone.
    for (TDebugAppNode *n : FDisplay->ItemNodes(Item()))
        FDisplay->Manager()->SetDocumentBreakPoint(n, B);
}

void TBPListForm::ClearInDocuments(TBreakPoint *B)
{
    for (TDebugAppNode *n : FDisplay->ItemNodes(Item()))
        FDisplay->Manager()->ClearDocumentBreakPoint(n, B);
}

void TBPListForm::Save()
{
    FDisplay->SaveDebugInfo(Item());
}

void TBPListForm::AddAtLine(int Line)
{
    TProjectItem *item = Item();
    if (!item)
        return;
    TBreakPoint *b = item->BreakPoints()->Add(Line);
    b->Enabled = true;
    b->Break = true;
    b->SetPassCount(0);
    b->Condition.clear();
    b->Line = Line;
    // The rows are rebuilt before the focus is set, since the new breakpoint has no row until
    // then.
    ShowItem(item);
    SetFocused(b->Index());
    SetInDocuments(b);
    Save();
}

void TBPListForm::RemoveAtLine(int Line)
{
    TProjectItem *item = Item();
    if (!item)
        return;
    if (TBreakPoint *b = item->BreakPoints()->BreakPointByLine(Line)) {
        // The running documents are told first, while b is still in the item's list.
        ClearInDocuments(b);
        item->BreakPoints()->Delete(b->Index());
        Save();
    }
    ShowItem(item);
}

// Carries a changed breakpoint to the editor's mark, the running documents, the stored item and
// the rows. The rows are rebuilt even when the line has no breakpoint.
void TBPListForm::RefreshLine(int Line)
{
    TProjectItem *item = Item();
    if (!item)
        return;
    if (TBreakPoint *b = item->BreakPoints()->BreakPointByLine(Line)) {
        FDisplay->Host()->UpdateBreakPointMark(item, b);
        SetInDocuments(b);
        Save();
    }
    ShowItem(item);
}

void TBPListForm::EditAtLine(int Line)
{
    if (TProjectItem *item = Item())
        if (TBreakPoint *b = item->BreakPoints()->BreakPointByLine(Line))
            Edit(b);
}

void TBPListForm::Edit(TBreakPoint *B)
{
    TBPPropForm dialog(this);
    dialog.Fill(*B);
    // The fields are read back only after OK, so a cancelled dialog changes nothing.
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    const int line = B->Line;
    dialog.Read(*B);
    RefreshLine(line);
}

// Makes the tests AddAtCaret makes before its dialog: an item, a caret line, no breakpoint there
// yet and some text on it. The two must stay in step, or the command is offered where it does
// nothing.
bool TBPListForm::CanAdd() const
{
    int line = 0;
    QString text;
    TProjectItem *item = Item();
    return item && FDisplay->Host()->CaretLine(item, line, text) && !item->BreakPoints()->BreakPointByLine(line) &&
           !text.trimmed().isEmpty();
}

void TBPListForm::AddAtCaret()
{
    TProjectItem *item = Item();
    int line = 0;
    QString text;
    if (!item || !FDisplay->Host()->CaretLine(item, line, text) || item->BreakPoints()->BreakPointByLine(line) ||
        text.trimmed().isEmpty())
        return;
    TBPPropForm dialog(this);
    dialog.LineEdit->setEnabled(true);
    dialog.LineEdit->setText(QString::number(line + 1));
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    TBreakPoint *b = item->BreakPoints()->Add(line);
    dialog.Read(*b);
    if (b->Line != line) {
        // Another line was typed: the breakpoint moves to its place in line order.
        int at = 0;
        for (int i = 0; i < item->BreakPoints()->Count(); ++i)
            if (item->BreakPoints()->GetItems(i) != b && item->BreakPoints()->GetItems(i)->Line < b->Line)
                ++at;
        b->SetIndex(at);
    }
    SetInDocuments(b);
    Save();
    RefreshLine(line);
    // The focus comes after RefreshLine, which rebuilds the rows.
    SetFocused(b->Index());
    FDisplay->Host()->ShowDockedForm(this);
    FList->setFocus();
}

void TBPListForm::Delete()
{
    const int row = Focused();
    TBreakPoint *b = At(row);
    if (!b)
        return;
    // Documents and mark are cleared while b can still be read; the item's breakpoint goes last.
    ClearInDocuments(b);
    FDisplay->Host()->ClearBreakPointMark(Item(), b->Line);
    // The neighbour is chosen in the old numbering, before the row goes: of three rows, deleting
    // row 0 focuses row 1, deleting row 2 focuses row 1, and a single row gives -1.
    SetFocused(row + 1 < Count() ? row + 1 : row - 1);
    // A taken row no longer belongs to the tree, so it is deleted here.
    delete FList->takeTopLevelItem(row);
    Item()->BreakPoints()->Delete(row);
    Save();
}

void TBPListForm::DeleteAll()
{
    TProjectItem *item = Item();
    if (!item || !CanDeleteAll())
        return;
    // The walk needs the list intact, so Clear comes only after the loop.
    for (int i = 0; i < item->BreakPoints()->Count(); ++i) {
        ClearInDocuments(item->BreakPoints()->GetItems(i));
        FDisplay->Host()->ClearBreakPointMark(item, item->BreakPoints()->GetItems(i)->Line);
    }
    item->BreakPoints()->Clear();
    FList->clear();
    Save();
}

void TBPListForm::ViewSource()
{
    TBreakPoint *b = At(Focused());
    if (!b)
        return;
    const QString text = FDisplay->Host()->LineText(Item(), b->Line);
    int blanks = 0;
    while (blanks < text.size() && text[blanks].isSpace())
        ++blanks;
    FDisplay->Host()->OpenItem(Item());
    FDisplay->Host()->GotoLine(Item(), b->Line, text.isEmpty() ? 0 : qMin(blanks, int(text.size()) - 1));
}

void TBPListForm::Properties()
{
    if (TBreakPoint *b = At(Focused()))
        Edit(b);
}

void TBPListForm::ToggleEnabled()
{
    if (TBreakPoint *b = At(Focused())) {
        b->Enabled = !b->Enabled;
        // RefreshLine rebuilds the rows, so the row number is kept to focus the same breakpoint
        // again.
        const int row = Focused();
        RefreshLine(b->Line);
        SetFocused(row);
    }
}

void TBPListForm::SetAllEnabled(bool Enabled)
{
    TProjectItem *item = Item();
    if (!item || !CanDeleteAll())
        return;
    for (int i = 0; i < item->BreakPoints()->Count(); ++i) {
        TBreakPoint *b = item->BreakPoints()->GetItems(i);
        b->Enabled = Enabled;
        FDisplay->Host()->UpdateBreakPointMark(item, b);
        SetInDocuments(b);
    }
    // Rows and storage are brought up to date once, after the loop, instead of once for each
    // breakpoint as RefreshLine would do.
    ShowItem(item);
    Save();
}

} // namespace vel::ide
