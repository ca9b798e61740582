#pragma once
// The watch list ("Контрольные значения"): the watch expressions of one item with their
// values while its script is stopped; every change is kept with the item at once.
#include "ide/debugger/ReportList.h"

namespace vel {
class TProjectItem;
class TDebugExpression;
} // namespace vel

namespace vel::ide {

class TBreakDisplay;

class TWatchListForm : public TItemReportForm {
public:
    explicit TWatchListForm(TBreakDisplay *Display);

    void ShowItem(TProjectItem *Item);
    void Clear();
    bool ShowValues() const { return FShowValues; }
    // Break mode began: every enabled watch is evaluated, one after another; each row shows
    // its value when it comes.
    void EvaluateAll();

    // ---- the actions ----
    void AddWatch();     // "&Добавить"
    void InsertWatch();  // "Вставить", before the focused row
    void DeleteWatch();  // "&Удалить"
    void DeleteAll();
    void EditWatch();  // "&Свойства" (adds when no row is focused)
    void ToggleEnabled();
    void SetAllEnabled(bool Enabled);
    bool CanEdit() const;  // the item is loaded
    bool HasFocused() const { return Focused() >= 0; }

    QString Caption(int Index) const { return Row(Index).value(0); }
    QString Value(int Index) const { return Row(Index).value(1); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AddOrInsert(bool Insert);
    void ShowRow(int Row, bool Evaluate);
    void EvaluateRow(int Row);
    void Save();
    TDebugExpression *Watch(int Row) const;
    bool FShowValues = false;
};

} // namespace vel::ide
