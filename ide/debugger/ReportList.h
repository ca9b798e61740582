#pragma once
// The base of the debugger's list windows: a read-only report list with row select and
// fixed columns, rows drawn cut (ghosted) when disabled, and actions with shortcuts.
#include <QKeySequence>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace vel::ide {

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
    void AddAction(const QString &Caption, const QKeySequence &Key, std::function<void()> Run);
    QTreeWidget *FList;
};

} // namespace vel::ide
