// The data controls of "Управление данными": the grid with its columns, the control grid, the
// field text and edit, and the class library's data-set actions.
#include "kernel/DBControls.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

// Publishes the data controls' properties and registers their classes, then implements the grid
// over a table view and the actions that drive a data set. A change to a column or its title goes
// through the collection's Update to LayoutColumns, which discards the view's columns and makes
// them again from Columns or, when that is empty, from the data set's fields. An action takes its
// data set from the target instead. HandlesTarget has to accept that target first, because
// EnabledFor and Run use the data set without a null check.
VEL_PUBLISHED(TColumnTitle) { p.Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption); }
VEL_PUBLISHED(TColumn)
{
    p.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
    p.Property("Title", &TColumn::Title, &TColumn::SetTitle);
    // These defaults repeat the initializers of FVisible and FWidth. Change both together: a
    // property at its default is normally left out of a stream, and the loaded object then keeps
    // its initializer.
    p.Property("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
    p.Property("Width", &TColumn::Width, &TColumn::SetWidth).Default(64);
}
VEL_PUBLISHED(TDBGridColumns) {}
VEL_PUBLISHED(TDBGrid)
{
    p.Property("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns);
    p.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
    p.Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false);
}
namespace {

// TFieldControl is a plain mixin without VEL_CLASS, so each control class that derives from it
// publishes the two binding properties itself, through this template.
template <typename C> void PublishFieldControl(TClassBuilder<C> &p)
{
    p.Property("DataField", &C::DataField, &C::SetDataField);
    p.Property("DataSource", &C::DataSource, &C::SetDataSource);
}

} // namespace

VEL_PUBLISHED(TDBText)
{
    PublishFieldControl(p);
}
VEL_PUBLISHED(TDBEdit)
{
    PublishFieldControl(p);
}
VEL_PUBLISHED(TDBCtrlGrid)
{
    PublishControl(p, "Align Anchors");
    // The defaults from here on equal the member initializers: 1 column, 3 rows, panels of 200 by
    // 72.
    p.Property("ColCount", &TDBCtrlGrid::ColCount, &TDBCtrlGrid::SetColCount).Default(1);
    p.Property("DataSource", &TDBCtrlGrid::DataSource, &TDBCtrlGrid::SetDataSource);
    p.Property("PanelHeight", &TDBCtrlGrid::PanelHeight, &TDBCtrlGrid::SetPanelHeight).Default(72);
    p.Property("PanelWidth", &TDBCtrlGrid::PanelWidth, &TDBCtrlGrid::SetPanelWidth).Default(200);
    p.Property("RowCount", &TDBCtrlGrid::RowCount, &TDBCtrlGrid::SetRowCount).Default(3);
    PublishControl(p, "TabOrder Visible");
}
// Published once for the whole family; the ten actions below add no properties of their own.
VEL_PUBLISHED(TDataSetAction) { p.Property("DataSource", &TDataSetAction::DataSource, &TDataSetAction::SetDataSource); }
VEL_PUBLISHED(TDataSetCancel) {}
VEL_PUBLISHED(TDataSetDelete) {}
VEL_PUBLISHED(TDataSetEdit) {}
VEL_PUBLISHED(TDataSetFirst) {}
VEL_PUBLISHED(TDataSetInsert) {}
VEL_PUBLISHED(TDataSetLast) {}
VEL_PUBLISHED(TDataSetNext) {}
VEL_PUBLISHED(TDataSetPost) {}
VEL_PUBLISHED(TDataSetPrior) {}
VEL_PUBLISHED(TDataSetRefresh) {}

QList<TClass> DataSetActionClasses()
{
    // RegisterDBControlClasses registers from this list, so a new action has to be added here as
    // well as declared and published.
    return {TDataSetCancel::StaticClass(), TDataSetDelete::StaticClass(), TDataSetEdit::StaticClass(),
            TDataSetFirst::StaticClass(),  TDataSetInsert::StaticClass(), TDataSetLast::StaticClass(),
            TDataSetNext::StaticClass(),   TDataSetPost::StaticClass(),   TDataSetPrior::StaticClass(),
            TDataSetRefresh::StaticClass()};
}

void RegisterDBControlClasses()
{
    RegisterClasses<TDBGrid, TDBCtrlGrid, TColumn, TDBText, TDBEdit>();
    for (TClass cls : DataSetActionClasses())
        RegisterClass(cls);
}

// ------------------------------------------------------------------ grid columns

void TColumnTitle::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TColumnTitle *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    // Through the setter, so that the owning column hears of the change. The callback is not
    // copied: each title keeps reporting to its own column.
    SetCaption(s->FCaption);
}

// The title has no link to the collection; its callback passes a caption change on as a change of
// this column. The column owns the title and deletes it.
TColumn::TColumn(TCollection *Collection)
    : TCollectionItem(Collection), FTitle(new TColumnTitle([this] { Changed(true); }))
{
}

TColumn::~TColumn() { delete FTitle; }

void TColumn::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TColumn *>(Source);
    if (!s)
        return TCollectionItem::Assign(Source);
    // Written to the members directly, since each setter would report a change of its own. The
    // title's Assign at the end reports once for the whole column.
    FFieldName = s->FFieldName;
    FWidth = s->FWidth;
    FVisible = s->FVisible;
    FTitle->Assign(s->FTitle);
}

TDBGridColumns::TDBGridColumns(TDBGrid *Grid) : TOwnedCollection(Grid, TColumn::StaticClass()), FGrid(Grid) {}

void TDBGridColumns::Update(TCollectionItem *)
{
    // The changed item is ignored: a change to one column makes all the view's columns again.
    FGrid->LayoutColumns();
}

void TDBGridColumns::AddAllFields()
{
    TDataSet *ds = FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
    if (!ds)
        return;
    // Holds back the updates, as each Add, field name and caption would otherwise lay out the
    // whole grid. Existing columns stay, so a second call adds every field again.
    BeginUpdate();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField *field = ds->Fields()->Fields(i);
        TColumn *column = Add();
        column->SetFieldName(field->FieldName());
        column->Title()->SetCaption(field->DisplayLabel());
    }
    EndUpdate();
}

// ------------------------------------------------------------------ TDBGrid

TDBGrid::TDBGrid(TComponent *AOwner) : TcxGrid(AOwner), FView(new TcxGridDBTableView(this)), FColumns(new TDBGridColumns(this))
{
    FView->SetParentComponent(this);
    auto *level = new TcxGridLevel(this);
    level->SetParentComponent(this);
    level->SetGridView(FView);
}

TDBGrid::~TDBGrid()
{
    delete std::exchange(FColumns, nullptr);  // its items' changes then lay nothing out
}

// The view's data controller is the one place where the source is kept; the grid has no copy to
// keep in step.
TDataSource *TDBGrid::DataSource() const { return FView->DataController()->DataSource(); }

void TDBGrid::SetDataSource(TDataSource *Value)
{
    FView->DataController()->SetDataSource(Value);
    LayoutColumns();
}

void TDBGrid::SetReadOnly(bool v)
{
    FReadOnly = v;
    FView->OptionsData()->SetEditing(!v);
}

void TDBGrid::LayoutColumns()
{
    // While the form is being read the columns are still incomplete, so nothing is laid out;
    // Loaded does it once at the end.
    if (!FColumns || ComponentState().Contains(csLoading))
        return;
    // Backwards, so that an item leaving the view's list does not shift the indices still to be
    // visited.
    for (int i = FView->ItemCount() - 1; i >= 0; --i)
        delete FView->Items(i);
    auto add = [this](const QString &FieldName, const QString &Caption, int Width, bool Visible) {
        TcxCustomGridTableItem *item = FView->CreateColumn();
        item->DataBinding()->SetFieldName(FieldName);
        item->SetCaption(Caption);
        item->SetWidth(Width);
        item->SetVisible(Visible);
    };
    // Columns named by the user replace the field list altogether: with one column defined over a
    // set of five fields, the view shows just that one.
    if (FColumns->Count() > 0) {
        for (int i = 0; i < FColumns->Count(); ++i) {
            const TColumn *c = FColumns->Items(i);
            // A column without a caption is headed by its field name, not by the field's display
            // label.
            add(c->FieldName(), c->Title()->Caption().isEmpty() ? c->FieldName() : c->Title()->Caption(), c->Width(),
                c->Visible());
        }
        return;
    }
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    for (int i = 0; ds && i < ds->FieldCount(); ++i) {
        TField *field = ds->Fields()->Fields(i);
        // The fixed 64 is the width a new TColumn starts with. Hidden fields get a view column
        // too, but an invisible one.
        add(field->FieldName(), field->DisplayLabel(), 64, field->Visible());
    }
}

void TDBGrid::Loaded()
{
    // The inherited call comes first because it ends the loading state, in which LayoutColumns
    // returns at once.
    TcxGrid::Loaded();
    LayoutColumns();
}

QWidget *TDBGrid::CreatePeerWidget(QWidget *ParentWidget)
{
    // Defined columns do not depend on the fields, so they need no second layout here.
    if (FColumns->Count() == 0)
        LayoutColumns();  // the data set may have opened since
    return TcxGrid::CreatePeerWidget(ParentWidget);
}

// ------------------------------------------------------------------ data-set actions

TDataSetAction::~TDataSetAction() = default;

void TDataSetAction::SetDataSource(TDataSource *Value)
{
    if (FDataSource == Value)
        return;
    FDataSource = Value;
    // Asks to be told when the source is destroyed; Notification then clears the pointer. A late
    // notice from an earlier source does no harm, as it no longer equals FDataSource.
    if (Value)
        Value->FreeNotification(this);
}

void TDataSetAction::Notification(TComponent *AComponent, TOperation Operation)
{
    TAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSource)
        FDataSource = nullptr;
}

TDataSet *TDataSetAction::GetDataSet(TObject *Target) const
{
    auto *source = dynamic_cast<TDataSource *>(Target);
    return source ? source->DataSet() : nullptr;
}

bool TDataSetAction::HandlesTarget(TObject *Target)
{
    // With a source set, only that very source is accepted, and only while it has a data set. With
    // none set, any TDataSource that has a data set will do.
    return FDataSource ? Target == FDataSource && FDataSource->DataSet() : GetDataSet(Target) != nullptr;
}

namespace {
bool Editing(const TDataSet *DataSet)
{
    return DataSet->State() == dsEdit || DataSet->State() == dsInsert;
}
} // namespace

bool TDataSetCancel::EnabledFor(TDataSet *DataSet) const
{
    return Editing(DataSet);
}
void TDataSetCancel::Run(TDataSet *DataSet)
{
    DataSet->Cancel();
}
bool TDataSetDelete::EnabledFor(TDataSet *DataSet) const
{
    // Bof and Eof together mean that the set is empty, so there is no record to delete.
    return DataSet->Active() && !(DataSet->Bof() && DataSet->Eof()) && DataSet->CanModify();
}
void TDataSetDelete::Run(TDataSet *DataSet)
{
    DataSet->Delete();
}
bool TDataSetEdit::EnabledFor(TDataSet *DataSet) const
{
    // Off while a record is already being edited or inserted, and on an empty set, which has no
    // record to edit.
    return DataSet->CanModify() && !Editing(DataSet) && !(DataSet->Bof() && DataSet->Eof());
}
void TDataSetEdit::Run(TDataSet *DataSet)
{
    DataSet->Edit();
}
bool TDataSetFirst::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->Active() && !DataSet->Bof();
}
void TDataSetFirst::Run(TDataSet *DataSet)
{
    DataSet->First();
}
// Unlike delete and edit there is no test for an empty set, since a first record can be inserted
// into one.
bool TDataSetInsert::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->CanModify();
}
void TDataSetInsert::Run(TDataSet *DataSet)
{
    DataSet->Insert();
}
bool TDataSetLast::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->Active() && !DataSet->Eof();
}
void TDataSetLast::Run(TDataSet *DataSet)
{
    DataSet->Last();
}
bool TDataSetNext::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->Active() && !DataSet->Eof();
}
void TDataSetNext::Run(TDataSet *DataSet)
{
    DataSet->Next();
}
// Like cancel, enabled just while an edit or insert is pending; in browse state there is nothing
// to write.
bool TDataSetPost::EnabledFor(TDataSet *DataSet) const
{
    return Editing(DataSet);
}
void TDataSetPost::Run(TDataSet *DataSet)
{
    DataSet->Post();
}
bool TDataSetPrior::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->Active() && !DataSet->Bof();
}
void TDataSetPrior::Run(TDataSet *DataSet)
{
    DataSet->Prior();
}
bool TDataSetRefresh::EnabledFor(TDataSet *DataSet) const
{
    return DataSet->Active();
}
void TDataSetRefresh::Run(TDataSet *DataSet)
{
    DataSet->Refresh();
}

} // namespace vel
