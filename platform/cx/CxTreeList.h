#pragma once
// Stand-in for the editor suite's tree list as the application list uses it: flat rows of
// texts by column, a focused row, hidden columns and a bold first column, shown as a Qt tree
// widget without headers.
#include "platform/forms/Controls.h"
#include <QStringList>
#include <vector>

namespace vel {

class TcxTreeList : public TWinControl {
    VEL_CLASS(TcxTreeList, TWinControl)
public:
    explicit TcxTreeList(TComponent *AOwner);

    // Columns: how many, and which are shown.
    void SetColumnCount(int Count);
    int ColumnCount() const { return int(FVisible.size()); }
    void SetColumnVisible(int Column, bool Visible);

    int Count() const { return int(FRows.size()); }
    // Appends a row of texts (missing columns empty) and returns its index.
    int AddRow(const QStringList &Texts);
    void SetRow(int Row, const QStringList &Texts);
    void DeleteRow(int Row);
    void Clear();
    QString Text(int Row, int Column) const;

    // The focused row, -1 when none.
    int FocusedRow() const { return FFocused; }
    void SetFocusedRow(int Row);

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void CheckRow(int Row) const;
    void Changed();

    std::vector<bool> FVisible;
    std::vector<QStringList> FRows;
    int FFocused = -1;
};

void RegisterCxTreeListClasses();

} // namespace vel
