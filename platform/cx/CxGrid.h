#pragma once
// The grid: TcxGrid shows the view of its first level; a view (TcxGridDBTableView,
// TcxGridDBBandedTableView) shows the rows of a data source through its data controller,
// column by column. Views, their columns and the levels are components of the form (its
// stream stores them as children of the grid and of the view); the grid's peer is a Qt
// table view over the data controller's item model.
#include "platform/cx/CxGridDataController.h"
#include "platform/forms/Controls.h"
#include "platform/vcl/Collection.h"
#include <QPointer>

class QTableView;

namespace vel {

class TcxGrid;
class TcxCustomGridView;
class TcxCustomGridTableView;

VEL_ENUM(TcxDataSortOrder, soNone, soAscending, soDescending)

// ------------------------------------------------------------------ columns

class TcxGridItemDataBinding : public TPersistent {
    VEL_CLASS(TcxGridItemDataBinding, TPersistent)
public:
    explicit TcxGridItemDataBinding(std::function<void()> Changed) : FChanged(std::move(Changed)) {}
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    void Assign(TPersistent *Source) override;

private:
    std::function<void()> FChanged;
    QString FFieldName;
};

class TcxGridColumnOptions : public TPersistent {
    VEL_CLASS(TcxGridColumnOptions, TPersistent)
public:
    bool Editing = true;
    bool Filtering = true;
    bool Focusing = true;
    bool Sorting = true;
    void Assign(TPersistent *Source) override;
};

// A column of a table view: the field it shows, its caption, width, visibility and sorting.
class TcxCustomGridTableItem : public TComponent {
    VEL_CLASS(TcxCustomGridTableItem, TComponent)

public:
    explicit TcxCustomGridTableItem(TComponent *AOwner);
    ~TcxCustomGridTableItem() override;

    TcxCustomGridTableView *GridView() const { return FGridView; }
    void SetGridView(TcxCustomGridTableView *Value);
    // Position among the view's columns.
    int Index() const;
    void SetIndex(int Value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TcxGridItemDataBinding *DataBinding() const { return FDataBinding; }
    void SetDataBinding(TcxGridItemDataBinding *Value) { FDataBinding->Assign(Value); }
    TcxGridColumnOptions *Options() const { return FOptions; }
    void SetOptions(TcxGridColumnOptions *Value) { FOptions->Assign(Value); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 Value);
    TcxDataSortOrder SortOrder() const { return FSortOrder; }
    void SetSortOrder(TcxDataSortOrder Value);
    // Rank among the sorted columns, -1 when not sorted.
    qint32 SortIndex() const { return FSortIndex; }
    void SetSortIndex(qint32 Value);

    // The field of the view's data set this column shows, or nullptr.
    TField *Field() const;

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

    // A change the view shows (Layout: the columns shown or the values in them).
    void Changed(bool Layout);

private:
    friend class TcxCustomGridTableView;
    QPointer<TcxCustomGridTableView> FGridView;
    QString FCaption;
    TcxGridItemDataBinding *FDataBinding;
    TcxGridColumnOptions *FOptions;
    bool FVisible = true;
    qint32 FWidth = 64;
    TcxDataSortOrder FSortOrder = soNone;
    qint32 FSortIndex = -1;
};

class TcxGridDBColumn : public TcxCustomGridTableItem {
    VEL_CLASS(TcxGridDBColumn, TcxCustomGridTableItem)
public:
    explicit TcxGridDBColumn(TComponent *AOwner) : TcxCustomGridTableItem(AOwner) {}
};

// Where a banded column sits: its band, its place in the band and its row there.
class TcxGridBandedColumnPosition : public TPersistent {
    VEL_CLASS(TcxGridBandedColumnPosition, TPersistent)
public:
    explicit TcxGridBandedColumnPosition(TcxCustomGridTableItem *Item) : FItem(Item) {}
    qint32 BandIndex() const { return FBandIndex; }
    void SetBandIndex(qint32 Value);
    qint32 ColIndex() const { return FColIndex; }
    void SetColIndex(qint32 Value);
    qint32 RowIndex() const { return FRowIndex; }
    void SetRowIndex(qint32 Value);
    void Assign(TPersistent *Source) override;

private:
    void Changed();
    TcxCustomGridTableItem *FItem;
    qint32 FBandIndex = 0;
    qint32 FColIndex = 0;
    qint32 FRowIndex = 0;
};

class TcxGridDBBandedColumn : public TcxGridDBColumn {
    VEL_CLASS(TcxGridDBBandedColumn, TcxGridDBColumn)
public:
    explicit TcxGridDBBandedColumn(TComponent *AOwner);
    ~TcxGridDBBandedColumn() override;
    TcxGridBandedColumnPosition *Position() const { return FPosition; }
    void SetPosition(TcxGridBandedColumnPosition *Value) { FPosition->Assign(Value); }

private:
    TcxGridBandedColumnPosition *FPosition;
};

// ------------------------------------------------------------------ view options

class TcxGridTableOptionsBehavior : public TPersistent {
    VEL_CLASS(TcxGridTableOptionsBehavior, TPersistent)
public:
    // Typing in a column jumps to the first row whose text there starts with what was typed.
    bool IncSearch = false;
    // An edited cell posts its row when the editor closes.
    bool ImmediatePost = false;
    void Assign(TPersistent *Source) override;
};

class TcxGridTableOptionsData : public TPersistent {
    VEL_CLASS(TcxGridTableOptionsData, TPersistent)
public:
    bool Appending = false;
    bool Deleting = true;
    bool Editing = true;
    bool Inserting = true;
    void Assign(TPersistent *Source) override;
};

class TcxGridTableOptionsSelection : public TPersistent {
    VEL_CLASS(TcxGridTableOptionsSelection, TPersistent)
public:
    bool CellSelect = true;
    bool MultiSelect = false;
    void Assign(TPersistent *Source) override;
};

class TcxGridTableOptionsView : public TPersistent {
    VEL_CLASS(TcxGridTableOptionsView, TPersistent)
public:
    bool BandHeaders = true; // banded views only
    bool ColumnAutoWidth = false;
    bool GroupByBox = true;
    bool Header = true;
    bool Indicator = false;
    void Assign(TPersistent *Source) override;
};

// ------------------------------------------------------------------ views

VEL_EVENT(TcxGridFocusedRecordChangedEvent,
          void(TObject *Sender, qint32 PrevFocusedRecordIndex, qint32 FocusedRecordIndex))

// What every view offers the grid, the actions and the standard forms.
class TcxCustomGridView : public TComponent {
    VEL_CLASS(TcxCustomGridView, TComponent)

public:
    explicit TcxCustomGridView(TComponent *AOwner);
    ~TcxCustomGridView() override;

    // The grid the view belongs to (nullptr while it has none).
    TcxGrid *Control() const { return FGrid; }
    TcxGridDBDataController *DataController() const { return FDataController; }
    void SetDataController(TcxGridDBDataController *Value) { FDataController->Assign(Value); }
    // The data set behind the view's data source, or nullptr: what the edit dialogs edit.
    TDataSet *DataSet() const { return FDataController->DataSet(); }

    // Focuses the grid's peer on this view (the form's active control).
    virtual void SetFocus();
    bool Focused() const;

    TMethod OnDblClick, OnKeyDown, OnFocusedRecordChanged, OnSelectionChanged;

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

    // For the grid: the Qt view of this view inside the grid's peer.
    virtual QWidget *CreateSite(QWidget *Parent) = 0;
    virtual void UpdateSite() = 0;
    QWidget *Site() const { return FSite.data(); }

protected:
    friend class TcxGrid;
    friend class TcxGridDBDataController;
    // The data controller's callbacks.
    virtual void FocusedRecordChanged(int Prev, int Focused);
    virtual void SelectionChanged();
    virtual void LayoutChanged();

    QPointer<TcxGrid> FGrid;
    QPointer<QWidget> FSite;
    TcxGridDBDataController *FDataController;
};

// A view of rows and columns: the columns, the options, the focused row and the selection.
class TcxCustomGridTableView : public TcxCustomGridView {
    VEL_CLASS(TcxCustomGridTableView, TcxCustomGridView)

public:
    explicit TcxCustomGridTableView(TComponent *AOwner);
    ~TcxCustomGridTableView() override;

    int ItemCount() const { return int(FItems.size()); }
    TcxCustomGridTableItem *Items(int Index) const;
    int ColumnCount() const { return ItemCount(); }
    TcxCustomGridTableItem *Columns(int Index) const { return Items(Index); }
    // A new column of the view's column class, owned by the view's owner.
    virtual TcxCustomGridTableItem *CreateColumn() = 0;
    TcxCustomGridTableItem *GetColumnByFieldName(const QString &FieldName) const;

    TcxGridTableOptionsBehavior *OptionsBehavior() const { return FOptionsBehavior; }
    void SetOptionsBehavior(TcxGridTableOptionsBehavior *v) { FOptionsBehavior->Assign(v); }
    TcxGridTableOptionsData *OptionsData() const { return FOptionsData; }
    void SetOptionsData(TcxGridTableOptionsData *v) { FOptionsData->Assign(v); }
    TcxGridTableOptionsSelection *OptionsSelection() const { return FOptionsSelection; }
    void SetOptionsSelection(TcxGridTableOptionsSelection *v) { FOptionsSelection->Assign(v); }
    TcxGridTableOptionsView *OptionsView() const { return FOptionsView; }
    void SetOptionsView(TcxGridTableOptionsView *v) { FOptionsView->Assign(v); }

    // The focused row (an index into the rows shown), -1 when none.
    int FocusedRecordIndex() const { return FDataController->FocusedRecordIndex(); }
    void SetFocusedRecordIndex(int Value) { FDataController->SetFocusedRecordIndex(Value); }
    int SelectedRecordCount() const { return FDataController->SelectedRecordCount(); }
    // Deletes the selected rows (every one through the data set); errors stop it.
    void DeleteSelection() { FDataController->DeleteSelection(); }
    // Sorting by one column: a click on its header (Add keeps the other sorted columns).
    void SortByColumn(TcxCustomGridTableItem *Column, TcxDataSortOrder Order, bool Add = false);
    // The sorted columns in rank order.
    QList<TcxCustomGridTableItem *> SortedItems() const;
    // The visible columns in the order they are shown.
    virtual QList<TcxCustomGridTableItem *> VisibleItemsInOrder() const;

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Loaded() override;

    QWidget *CreateSite(QWidget *Parent) override;
    void UpdateSite() override;
    QTableView *TableSite() const;

    // A double click on a row (OnDblClick).
    void DblClick();

protected:
    friend class TcxCustomGridTableItem;
    void AddItem(TcxCustomGridTableItem *Item);
    void RemoveItem(TcxCustomGridTableItem *Item);
    void ItemChanged(TcxCustomGridTableItem *Item, bool Layout);
    void SortChanged();
    void FocusedRecordChanged(int Prev, int Focused) override;
    void SelectionChanged() override;
    void LayoutChanged() override;
    bool IsLoading() const { return ComponentState().Contains(csLoading); }

private:
    void ApplyColumnsToSite();
    void SelectionToSite();
    void FocusToSite();
    QList<QPointer<TcxCustomGridTableItem>> FItems;
    TcxGridTableOptionsBehavior *FOptionsBehavior;
    TcxGridTableOptionsData *FOptionsData;
    TcxGridTableOptionsSelection *FOptionsSelection;
    TcxGridTableOptionsView *FOptionsView;
    int FUpdatingSite = 0;
    bool FSortChangedWhileLoading = false;
};

class TcxGridDBTableView : public TcxCustomGridTableView {
    VEL_CLASS(TcxGridDBTableView, TcxCustomGridTableView)
public:
    explicit TcxGridDBTableView(TComponent *AOwner) : TcxCustomGridTableView(AOwner) {}
    TcxCustomGridTableItem *CreateColumn() override;
};

class TcxGridBand : public TCollectionItem {
    VEL_CLASS(TcxGridBand, TCollectionItem)
public:
    explicit TcxGridBand(TCollection *Collection) : TCollectionItem(Collection) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; Changed(false); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; Changed(true); }
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 v) { FWidth = v; Changed(true); }
    void Assign(TPersistent *Source) override;

private:
    QString FCaption;
    bool FVisible = true;
    qint32 FWidth = 0;
};

class TcxGridDBBandedTableView;

class TcxGridBands : public TOwnedCollection {
    VEL_CLASS(TcxGridBands, TOwnedCollection)
public:
    explicit TcxGridBands(TcxGridDBBandedTableView *View);
    TcxGridBand *Add() { return static_cast<TcxGridBand *>(TCollection::Add()); }
    TcxGridBand *Items(int Index) const { return static_cast<TcxGridBand *>(TCollection::Items(Index)); }
    void Update(TCollectionItem *Item) override;

private:
    TcxGridDBBandedTableView *FView;
};

// Columns in bands: a column shows in the band of its Position, ordered by ColIndex and
// RowIndex there; the columns of a hidden band are hidden.
class TcxGridDBBandedTableView : public TcxGridDBTableView {
    VEL_CLASS(TcxGridDBBandedTableView, TcxGridDBTableView)
public:
    explicit TcxGridDBBandedTableView(TComponent *AOwner);
    ~TcxGridDBBandedTableView() override;
    TcxGridBands *Bands() const { return FBands; }
    void SetBands(TcxGridBands *v) { FBands->Assign(v); }
    TcxCustomGridTableItem *CreateColumn() override;
    QList<TcxCustomGridTableItem *> VisibleItemsInOrder() const override;

private:
    friend class TcxGridBands;
    TcxGridBands *FBands;
};

// ------------------------------------------------------------------ grid and levels

class TcxGridLevel : public TComponent {
    VEL_CLASS(TcxGridLevel, TComponent)
public:
    explicit TcxGridLevel(TComponent *AOwner) : TComponent(AOwner) {}
    ~TcxGridLevel() override;
    TcxCustomGridView *GridView() const { return FGridView; }
    void SetGridView(TcxCustomGridView *Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    TcxGrid *Control() const { return FGrid; }

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

private:
    friend class TcxGrid;
    QPointer<TcxGrid> FGrid;
    QPointer<TcxCustomGridView> FGridView;
    QString FCaption;
};

class TcxGrid : public TWinControl {
    VEL_CLASS(TcxGrid, TWinControl)

public:
    explicit TcxGrid(TComponent *AOwner);
    ~TcxGrid() override;

    int ViewCount() const { return int(FViews.size()); }
    TcxCustomGridView *Views(int Index) const { return FViews.value(Index); }
    int LevelCount() const { return int(FLevels.size()); }
    TcxGridLevel *Levels(int Index) const { return FLevels.value(Index); }
    // A new view of the class, owned by the grid's owner; a new level showing it.
    TcxCustomGridView *CreateView(TClass ViewClass);
    TcxGridLevel *AddLevel();
    // The view shown: the first level's.
    TcxCustomGridView *ActiveView() const;
    TcxCustomGridView *FocusedView() const { return ActiveView(); }

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetFocus() override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    friend class TcxCustomGridView;
    friend class TcxGridLevel;
    void AddView(TcxCustomGridView *View);
    void RemoveView(TcxCustomGridView *View);
    void AddLevelObject(TcxGridLevel *Level);
    void RemoveLevel(TcxGridLevel *Level);
    void ActiveViewChanged();
    QList<QPointer<TcxCustomGridView>> FViews;
    QList<QPointer<TcxGridLevel>> FLevels;
    QPointer<TcxCustomGridView> FShownView;
};

void RegisterCxGridClasses();

} // namespace vel
