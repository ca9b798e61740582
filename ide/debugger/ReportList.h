#pragma once
// The base of the debugger's list windows: a read-only report list with row select and
// fixed columns, rows drawn cut (ghosted) when disabled, and actions with shortcuts.
#include <QKeySequence>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace vel {
class TProjectItem;
}

namespace vel::ide {

class TBreakDisplay;

class TReportListForm : public QWidget {
public:
    TReportListForm(const QString &Caption, const QList<std::pair<QString, int>> &Columns);

    int Count() const;
    int Focused() const;  // -1: none
    void SetFocused(int Row);
    QStringList Row(int Index) const;
    bool Cut(int Index) const;
    QTreeWidget *List() const { return FList; }

protected:
    static void SetCut(QTreeWidgetItem *Row, bool Cut);
    // Every column at least as wide as its header and its texts ask (never narrower than it was).
    void WidenColumnsToContents();
    void AddAction(const QString &Caption, const QKeySequence &Key, std::function<void()> Run);
    QTreeWidget *FList;
};

// A report list of one item's debugging data (its breakpoints, its watches). The item is kept
// by its handle: one freed meanwhile is no longer shown.
class TItemReportForm : public TReportListForm {
public:
    TItemReportForm(const QString &Caption, const QList<std::pair<QString, int>> &Columns, TBreakDisplay *Display);
    TProjectItem *Item() const;

protected:
    // Item shown from now on: the rows go and its debugging data is loaded; false for none.
    bool BeginShow(TProjectItem *Item);

    TBreakDisplay *FDisplay;
    quint32 FItem = 0;
};

} // namespace vel::ide
