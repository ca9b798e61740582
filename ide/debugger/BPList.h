#pragma once
// The breakpoint list ("Контрольные точки"): the breakpoints of one item, in line order;
// every change goes to the item's running documents and is kept with the item at once.
#include "ide/debugger/ReportList.h"

namespace vel {
class TProjectItem;
class TBreakPoint;
} // namespace vel

namespace vel::ide {

class TBreakDisplay;

class TBPListForm : public TItemReportForm {
public:
    explicit TBPListForm(TBreakDisplay *Display);

    void ShowItem(TProjectItem *Item);
    void Clear(); // the rows go; the item stays

    // ---- the editor's gutter and menu ----
    void AddAtLine(int Line);
    void RemoveAtLine(int Line);
    void RefreshLine(int Line);
    void EditAtLine(int Line);
    // The main window's command: a breakpoint at the editor's caret, through the dialog.
    void AddAtCaret();

    // ---- the actions ----
    bool CanAdd() const;
    void Delete();
    bool CanDeleteAll() const { return Count() >= 2; }
    void DeleteAll();
    void ViewSource();
    void Properties();
    void ToggleEnabled();
    void SetAllEnabled(bool Enabled);

private:
    void Edit(TBreakPoint *B);
    void SetInDocuments(TBreakPoint *B);
    void ClearInDocuments(TBreakPoint *B);
    void Save();
    TBreakPoint *At(int Row) const;
};

} // namespace vel::ide
