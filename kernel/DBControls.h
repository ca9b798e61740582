#pragma once
// The data controls of the palette page "Управление данными": a grid over a data source
// (the grid suite's table view in a plain grid's clothes) and a control grid, and the
// class library's data-set actions (first, prior, next, last, insert, delete, edit,
// post, cancel, refresh) with their categories' resource class.
#include "kernel/TargetAction.h"
#include "platform/cx/CxGrid.h"
#include "platform/db/DataSource.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/StdCtrls.h"
#include <QPointer>
#include <memory>
#include "platform/vcl/Collection.h"

namespace vel {

class TDBGrid;

class TColumnTitle : public TPersistent {
    VEL_CLASS(TColumnTitle, TPersistent)
public:
    explicit TColumnTitle(std::function<void()> Changed = {}) : FChanged(std::move(Changed)) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; if (FChanged) FChanged(); }
    void Assign(TPersistent *Source) override;

private:
    std::function<void()> FChanged;
    QString FCaption;
};

class TColumn : public TCollectionItem {
    VEL_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection *Collection);
    ~TColumn() override;
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v) { FFieldName = v; Changed(true); }
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 v) { FWidth = v; Changed(true); }
    TColumnTitle *Title() const { return FTitle; }
    void SetTitle(TColumnTitle *v) { FTitle->Assign(v); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; Changed(true); }
    void Assign(TPersistent *Source) override;

private:
    QString FFieldName;
    qint32 FWidth = 64;
    bool FVisible = true;
    TColumnTitle *FTitle;
};

class TDBGridColumns : public TOwnedCollection {
    VEL_CLASS(TDBGridColumns, TOwnedCollection)
public:
    explicit TDBGridColumns(TDBGrid *Grid);
    TColumn *Add() { return static_cast<TColumn *>(TCollection::Add()); }
    TColumn *Items(int Index) const { return static_cast<TColumn *>(TCollection::Items(Index)); }
    void Update(TCollectionItem *Item) override;
    // One column per field of the grid's data set (what the columns editor adds).
    void AddAllFields();

private:
    TDBGrid *FGrid;
};

// Rows of a data source in a table: the columns named in Columns, every field when
// there are none. The view inside is the grid's own and is not stored.
class TDBGrid : public TcxGrid {
    VEL_CLASS(TDBGrid, TcxGrid)
public:
    explicit TDBGrid(TComponent *AOwner);
    ~TDBGrid() override;
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *Value);
    TDBGridColumns *Columns() const { return FColumns; }
    void SetColumns(TDBGridColumns *v) { FColumns->Assign(v); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    TcxGridDBTableView *View() const { return FView; }
    // The view's columns made again from Columns (or the fields).
    void LayoutColumns();
    void Loaded() override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    TcxGridDBTableView *FView;
    TDBGridColumns *FColumns;
    bool FReadOnly = false;
};

// Panels repeated per record of a data source: the controls placed on the grid make one
// panel, shown live for the current record and drawn with their records' values in the
// others (RowCount by ColCount panels, PanelWidth by PanelHeight each). A click on a panel
// makes its record current; the scroll bar, the wheel and the arrow keys move through the
// records. Data controls on it without a data source of their own take the grid's.
class TDBCtrlGrid : public TWinControl {
    VEL_CLASS(TDBCtrlGrid, TWinControl)
public:
    explicit TDBCtrlGrid(TComponent *AOwner);
    ~TDBCtrlGrid() override;
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    int ColCount() const { return FColCount; }
    void SetColCount(int v) { FColCount = qMax(1, v); Relayout(); }
    int RowCount() const { return FRowCount; }
    void SetRowCount(int v) { FRowCount = qMax(1, v); Relayout(); }
    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int v) { FPanelHeight = qMax(1, v); Relayout(); }
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int v) { FPanelWidth = qMax(1, v); Relayout(); }
    // The 0-based record shown in the first panel.
    int TopRecord() const { return FTop; }
    // The panel (0-based, row by row) of the current record; -1 when it has none.
    int CurrentPanel() const;
    // What a data control of the panel shows for a record (0-based); the record is read
    // when not read yet.
    QString PanelText(TControl *Control, int Record) const;
    // Followed by the data link: the current record kept in view.
    void DataChanged();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    QWidget *ClientWidget() const override;
    void UpdatePeer() override;

private:
    friend class TCtrlGridWidget;
    void Relayout();
    TDataSet *DataSet() const;
    TDataSource *FDataSource = nullptr;
    int FColCount = 1, FRowCount = 3, FPanelHeight = 72, FPanelWidth = 200;
    int FTop = 0;
    std::unique_ptr<TDataLink> FLink;
    QPointer<QWidget> FHost;  // the live panel, where the controls' widgets are
};

// What a field control is bound to: its data source (on a control grid, the grid's when
// it names none) and the field by name; Changed runs when the data set moves or changes.
class TFieldDataLink {
public:
    TFieldDataLink(TControl *Control, std::function<void()> Changed);
    ~TFieldDataLink();
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *Value);
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v);
    // The field while the data set is open (nullptr otherwise).
    TField *Field() const;
    TDataSet *DataSet() const;
    // Takes the control grid's source when there is none.
    void Attach();

private:
    TControl *FControl;
    std::function<void()> FChanged;
    std::unique_ptr<TDataLink> FLink;
    QString FFieldName;
};

// What the field controls share: the field they show, published as DataSource and DataField;
// DataChanged shows it anew.
class TFieldControl {
public:
    TDataSource *DataSource() const { return FData.DataSource(); }
    void SetDataSource(TDataSource *Value) { FData.SetDataSource(Value); }
    QString DataField() const { return FData.FieldName(); }
    void SetDataField(const QString &Value) { FData.SetFieldName(Value); }
    TField *Field() const { return FData.Field(); }
    virtual void DataChanged() = 0;

protected:
    explicit TFieldControl(TControl *Control) : FData(Control, [this] { DataChanged(); }) {}
    virtual ~TFieldControl() = default;

    TFieldDataLink FData;
};

// A field's text as a label, and as an edit box that writes it back when left.
class TDBText : public TLabel, public TFieldControl {
    VEL_CLASS(TDBText, TLabel)
public:
    explicit TDBText(TComponent *AOwner);
    void DataChanged() override;
};

class TDBEdit : public TEdit, public TFieldControl {
    VEL_CLASS(TDBEdit, TEdit)
public:
    explicit TDBEdit(TComponent *AOwner);
    void DataChanged() override;
    void DoEnter() override;
    void DoExit() override;
    // Puts the text into the field (the data set goes into edit) when it differs.
    void UpdateRecord();

private:
    bool FShowing = false;
};

// The class library's data-set actions: each works on its data source's data set.
class TDataSetAction : public TTargetAction<TAction> {
    VEL_CLASS(TDataSetAction, TAction)
public:
    explicit TDataSetAction(TComponent *AOwner) : TTargetAction(AOwner) {}
    ~TDataSetAction() override;
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    TDataSet *GetDataSet(TObject *Target) const;
    bool HandlesTarget(TObject *Target) override;
    void UpdateTarget(TObject *Target) override { SetEnabled(EnabledFor(GetDataSet(Target))); }
    void ExecuteTarget(TObject *Target) override { Run(GetDataSet(Target)); }

protected:
    TObject *DefaultTarget() const override { return FDataSource; }
    virtual bool EnabledFor(TDataSet *DataSet) const = 0;
    virtual void Run(TDataSet *DataSet) = 0;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TDataSource *FDataSource = nullptr;
};

#define VEL_DATASET_ACTION(Name)                                                 \
    class Name : public TDataSetAction {                                         \
        VEL_CLASS(Name, TDataSetAction)                                          \
    public:                                                                      \
        explicit Name(TComponent *AOwner) : TDataSetAction(AOwner) {}            \
                                                                                 \
    protected:                                                                   \
        bool EnabledFor(TDataSet *DataSet) const override;                       \
        void Run(TDataSet *DataSet) override;                                    \
    };
VEL_DATASET_ACTION(TDataSetCancel)
VEL_DATASET_ACTION(TDataSetDelete)
VEL_DATASET_ACTION(TDataSetEdit)
VEL_DATASET_ACTION(TDataSetFirst)
VEL_DATASET_ACTION(TDataSetInsert)
VEL_DATASET_ACTION(TDataSetLast)
VEL_DATASET_ACTION(TDataSetNext)
VEL_DATASET_ACTION(TDataSetPost)
VEL_DATASET_ACTION(TDataSetPrior)
VEL_DATASET_ACTION(TDataSetRefresh)
#undef VEL_DATASET_ACTION

// The ten actions in their category's order.
QList<TClass> DataSetActionClasses();
void RegisterDBControlClasses();

} // namespace vel
