#pragma once
// The data controller of a grid view: the rows of its data source's data set as the view
// shows them (sorted and filtered by column), the focused row following the data set's
// cursor both ways, the selection, and editing that goes through the data set. Its item
// model (a Qt table model) reads rows as the view scrolls: opening a table of many rows
// reads one page of them; sorting and filtering read them all.
#include "platform/db/DataSource.h"
#include "platform/db/FIBError.h"
#include "platform/variant/VariantOps.h"
#include <QAbstractTableModel>
#include <QPointer>
#include <set>
#include <vector>

namespace vel {

class TcxCustomGridView;
class TcxCustomGridTableView;
class TcxCustomGridTableItem;
class TcxGridDBDataController;

VEL_ENUM(TcxFilterOperatorKind, foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual, foLike,
         foNotLike, foContains)

// One condition of the filter: the column's value compared with a value.
struct TcxFilterCriteriaItem {
    QPointer<TcxCustomGridTableItem> Item;
    TcxFilterOperatorKind Operator = foEqual;
    Variant Value;
};

// The filter of a view: every condition must hold (conditions on one column: any of them).
class TcxDataFilterCriteria {
public:
    explicit TcxDataFilterCriteria(TcxGridDBDataController *Controller) : FController(Controller) {}
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    int Count() const { return int(FItems.size()); }
    const TcxFilterCriteriaItem &Items(int Index) const { return FItems[size_t(Index)]; }
    void AddItem(TcxCustomGridTableItem *Item, TcxFilterOperatorKind Operator, const Variant &Value);
    // Drops the conditions on one column (every condition when Item is nullptr).
    void RemoveItemsOf(TcxCustomGridTableItem *Item);
    void Clear() { RemoveItemsOf(nullptr); }
    // The filter as the filter box shows it: "CAPTION = 'value' AND ...".
    QString FilterText() const;
    bool Matches(const TDataSet *DataSet, int Row) const;
    bool IsEmpty() const { return FItems.empty(); }

private:
    TcxGridDBDataController *FController;
    std::vector<TcxFilterCriteriaItem> FItems;
    bool FActive = false;
};

class TcxDBDataModeController : public TPersistent {
    VEL_CLASS(TcxDBDataModeController, TPersistent)
public:
    // The grid's own editing mode: the actions then post, cancel and delete through the
    // data controller rather than the data set.
    bool GridMode = false;
    void Assign(TPersistent *Source) override;
};

// The Qt side: rows and columns as the view's peer reads them.
class TcxGridItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TcxGridItemModel(TcxGridDBDataController *Controller) : FController(Controller) {}
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;

    // Columns came or went.
    void BeginColumnsChange() { beginResetModel(); }
    void EndColumnsChange() { endResetModel(); }

private:
    friend class TcxGridDBDataController;
    TcxGridDBDataController *FController;
};

class TcxGridDBDataController : public TPersistent, private TDataLink {
    VEL_CLASS(TcxGridDBDataController, TPersistent)

public:
    explicit TcxGridDBDataController(TcxCustomGridView *View);
    ~TcxGridDBDataController() override;
    void Assign(TPersistent *Source) override;

    TcxCustomGridView *GridView() const { return FView; }
    TDataSource *DataSource() const { return TDataLink::DataSource(); }
    void SetDataSource(TDataSource *Value);
    TDataSet *DataSet() const { return TDataLink::DataSet(); }
    QString KeyFieldNames() const { return FKeyFieldNames; }
    void SetKeyFieldNames(const QString &v) { FKeyFieldNames = v; }
    TcxDBDataModeController *DataModeController() const { return FDataModeController; }
    void SetDataModeController(TcxDBDataModeController *v) { FDataModeController->Assign(v); }
    bool IsGridMode() const { return FDataModeController->GridMode; }

    // ---- rows as shown ----
    // Rows the view holds now (grows as the view scrolls; a row being inserted counts).
    int RecordCount() const;
    // Reads more rows of the data set for the view; false when there are none left.
    bool FetchMore(int Count);
    // The data set's row (0-based) behind a shown row; -1 for the row being inserted.
    int RecordIndexOf(int Row) const;
    // The shown row of a data-set row, -1 when it is filtered out.
    int RowOf(int RecordIndex) const;
    Variant Values(int Row, int ItemIndex) const;
    QString DisplayTexts(int Row, int ItemIndex) const;

    // ---- focus follows the data set's cursor, and moves it ----
    int FocusedRecordIndex() const;
    // Moving the focus by program selects the focused row alone (multi-select views);
    // the peer keeps the selection the user made.
    void SetFocusedRecordIndex(int Row, bool KeepSelection = false);
    int FocusedRowIndex() const { return FocusedRecordIndex(); }
    void SetFocusedRowIndex(int Row) { SetFocusedRecordIndex(Row); }
    void GotoFirst();
    void GotoLast();

    // ---- selection (shown rows) ----
    int SelectedRecordCount() const;
    // The shown row of the i-th selected row, in row order.
    int SelectedRecordIndex(int Index) const;
    bool IsRowSelected(int Row) const;
    // The peer's selection, as shown rows.
    void SetSelectedRows(const std::vector<int> &Rows);
    void ChangeRowSelection(int Row, bool Selected);
    void SelectAll();
    void ClearSelection();

    // ---- editing through the data set ----
    bool IsEditing() const;
    void Edit();
    void Append();
    void Insert();
    // Posts the row being edited (Force: also when nothing was changed).
    void Post(bool Force = false);
    void Cancel();
    void DeleteFocused();
    void DeleteSelection();
    // Puts a value (or the text typed into a cell) into a row's column: the row becomes the
    // focused one and the data set goes into edit state.
    void SetEditValue(int Row, int ItemIndex, const Variant &Value);
    void SetEditText(int Row, int ItemIndex, const QString &Text);
    bool CanEdit(int ItemIndex) const;

    // ---- sorting and filtering ----
    TcxDataFilterCriteria &Filter() { return FFilter; }
    const TcxDataFilterCriteria &Filter() const { return FFilter; }
    // Called when the view's sorted columns or the filter changed.
    void Refresh();

    TcxGridItemModel *Model() { return &FModel; }

    TPersistent *GetOwner() const override;

private:
    friend class TcxGridItemModel;
    // The data link's side.
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void RecordChanged(TField *Field) override;
    void StateChanged() override;

    TcxCustomGridTableView *TableView() const;
    TField *FieldOf(int ItemIndex) const;
    bool Identity() const { return !FSorted && !FFiltered; }
    int ShownDataRows() const;
    bool Inserting() const;
    void Rebuild();
    void FollowCursor();
    void Reset();

    TcxCustomGridView *FView;
    QString FKeyFieldNames;
    TcxDBDataModeController *FDataModeController;
    TcxDataFilterCriteria FFilter;
    TcxGridItemModel FModel;
    std::vector<int> FMap;      // shown row -> data-set row, when sorted or filtered
    std::vector<int> FInverse;  // data-set row -> shown row (-1: filtered out)
    bool FSorted = false;
    bool FFiltered = false;
    int FShown = 0;             // data-set rows the model holds, when neither
    std::set<int> FSelection;   // data-set rows
    int FFocused = -1;
    int FResetting = 0;
};

// Rows read at a time as the view scrolls.
constexpr int cxGridFetchPage = 256;

} // namespace vel
