// The grid's data controller: a data set's rows as the view shows them (sorted, filtered), the
// focused row, the selection and editing.
#include "platform/forms/InterfaceText.h"
#include "platform/cx/CxGridDataController.h"
#include "platform/cx/CxGrid.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Published.h"
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

namespace vel {

VEL_PUBLISHED(TcxDBDataModeController)
{
    p.Property("GridMode", &TcxDBDataModeController::GridMode).Default(false);
}

VEL_PUBLISHED(TcxGridDBDataController)
{
    p.Property("DataModeController", &TcxGridDBDataController::DataModeController,
               &TcxGridDBDataController::SetDataModeController);
    p.Property("DataSource", &TcxGridDBDataController::DataSource, &TcxGridDBDataController::SetDataSource);
    p.Property("KeyFieldNames", &TcxGridDBDataController::KeyFieldNames, &TcxGridDBDataController::SetKeyFieldNames);
}

void TcxDBDataModeController::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TcxDBDataModeController *>(Source))
        GridMode = s->GridMode;
    else
        TPersistent::Assign(Source);
}

// ------------------------------------------------------------------ filter

namespace {

// A LIKE pattern: % any run, _ one character; case does not matter.
bool LikeMatches(const QString &Text, const QString &Pattern)
{
    QString rx;
    // Each character other than the two wildcards is escaped, so "a.b%" becomes "a\.b.*" and its
    // dot matches a literal dot only.
    for (QChar c : Pattern)
        rx += c == u'%' ? QStringLiteral(".*") : c == u'_' ? QStringLiteral(".") : QRegularExpression::escape(QString(c));
    // The pattern is anchored at both ends, so the whole text has to match and not just a part of
    // it. The dot also matches line breaks, which lets % run across the lines of a memo.
    return QRegularExpression(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption |
                                                                            QRegularExpression::DotMatchesEverythingOption)
        .match(Text)
        .hasMatch();
}

// Tells whether one filter condition holds for a value. The three text operators are answered
// first, on the VarToStr text of both sides, so they never reach the null rule or VarCompare.
bool Holds(const Variant &Value, TcxFilterOperatorKind Op, const Variant &Wanted)
{
    switch (Op) {
    case foLike:
        return LikeMatches(VarToStr(Value), VarToStr(Wanted));
    case foNotLike:
        return !LikeMatches(VarToStr(Value), VarToStr(Wanted));
    case foContains:
        return VarToStr(Value).contains(VarToStr(Wanted), Qt::CaseInsensitive);
    default:
        break;
    }
    // With a null on either side, = holds just when both sides are null and <> just when one of
    // them is.
    if (Value.IsNull() || Wanted.IsNull())
        return (Op == foEqual) == (Value.IsNull() && Wanted.IsNull());
    // The operator itself is the index, so this table has to keep the order of the first six
    // operators. OperatorText depends on the order in the same way.
    static const TVarCompareOp ops[] = {TVarCompareOp::Equal, TVarCompareOp::NotEqual, TVarCompareOp::Less,
                                        TVarCompareOp::LessEqual, TVarCompareOp::Greater, TVarCompareOp::GreaterEqual};
    return VarCompare(Value, Wanted, ops[Op]);
}

const char *OperatorText(TcxFilterOperatorKind Op)
{
    static const char *texts[] = {"=", "<>", "<", "<=", ">", ">=", "LIKE", "NOT LIKE", "CONTAINS"};
    return texts[Op];
}

} // namespace

void TcxDataFilterCriteria::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    FController->Refresh();
}

// Refreshes only while the filter is active, so a caller can add several conditions to an inactive
// filter and pay for one rebuild when it calls SetActive(true).
void TcxDataFilterCriteria::AddItem(TcxCustomGridTableItem *Item, TcxFilterOperatorKind Operator, const Variant &Value)
{
    if (!Item)
        throw EListError(QStringLiteral("A filter condition needs a column"));
    FItems.push_back({Item, Operator, Value});
    if (FActive)
        FController->Refresh();
}

// A null Item removes every condition. Otherwise the conditions on that column go, along with any
// whose column pointer has become null.
void TcxDataFilterCriteria::RemoveItemsOf(TcxCustomGridTableItem *Item)
{
    std::erase_if(FItems, [Item](const TcxFilterCriteriaItem &i) { return !Item || i.Item == Item || !i.Item; });
    if (FActive)
        FController->Refresh();
}

// A column without a caption appears under its field name, and a null value as NULL without
// quotes: caption Name, operator = and value Ann give Name = 'Ann'.
QString TcxDataFilterCriteria::FilterText() const
{
    QStringList parts;
    for (const TcxFilterCriteriaItem &i : FItems)
        if (i.Item)
            parts << QStringLiteral("%1 %2 %3")
                         .arg(i.Item->Caption().isEmpty() ? i.Item->DataBinding()->FieldName() : i.Item->Caption(),
                              QString::fromLatin1(OperatorText(i.Operator)),
                              i.Value.IsNull() ? QStringLiteral("NULL") : u'\'' + VarToStr(i.Value) + u'\'');
    return parts.join(QStringLiteral(" AND "));
}

bool TcxDataFilterCriteria::Matches(const TDataSet *DataSet, int Row) const
{
    // Conditions on one column are alternatives; columns must all agree.
    std::vector<std::pair<TcxCustomGridTableItem *, bool>> columns;
    // Keeps one running result per column. With City = 'Riga', City = 'Oslo' and Age > 30, a row
    // of Oslo and 35 first gets false for City, then true, and true for Age, so it matches.
    // Conditions whose column is gone are passed over, and with no conditions left every row
    // matches.
    for (const TcxFilterCriteriaItem &i : FItems) {
        if (!i.Item)
            continue;
        TField *field = i.Item->Field();
        // A column that shows no field fails its condition, so as long as such a condition stands
        // the filter lets no row through.
        const bool holds = field && Holds(DataSet->RowFieldValue(Row, field), i.Operator, i.Value);
        auto it = std::find_if(columns.begin(), columns.end(), [&](auto &c) { return c.first == i.Item; });
        if (it == columns.end())
            columns.push_back({i.Item, holds});
        else
            it->second = it->second || holds;
    }
    return std::all_of(columns.begin(), columns.end(), [](auto &c) { return c.second; });
}

// ------------------------------------------------------------------ controller

TcxGridDBDataController::TcxGridDBDataController(TcxCustomGridView *View)
    : FView(View), FDataModeController(new TcxDBDataModeController), FFilter(this), FModel(this)
{
}

TcxGridDBDataController::~TcxGridDBDataController()
{
    // Detaches through the base class setter, because the controller's own would go on to
    // ActiveChanged and from there call a view that is being torn down.
    TDataLink::SetDataSource(nullptr);
    delete FDataModeController;
}

// Goes through SetDataSource, so a different source also drops the selection and rebuilds the
// rows. The filter conditions are not copied.
void TcxGridDBDataController::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TcxGridDBDataController *>(Source)) {
        SetDataSource(s->DataSource());
        FKeyFieldNames = s->FKeyFieldNames;
        FDataModeController->Assign(s->FDataModeController);
    } else {
        TPersistent::Assign(Source);
    }
}

TPersistent *TcxGridDBDataController::GetOwner() const { return FView; }

TcxCustomGridTableView *TcxGridDBDataController::TableView() const
{
    return dynamic_cast<TcxCustomGridTableView *>(FView);
}

void TcxGridDBDataController::SetDataSource(TDataSource *Value)
{
    if (Value == DataSource())
        return;
    TDataLink::SetDataSource(Value);
    if (Value)
        FView->FreeNotification(Value);
    // Rebuilds the rows for the new source right away. With a null source this empties the view.
    ActiveChanged();
}

// Returns nullptr when the view is not a table view, the column is missing or it shows no field.
// Callers test for that and don't treat it as an error.
TField *TcxGridDBDataController::FieldOf(int ItemIndex) const
{
    TcxCustomGridTableView *view = TableView();
    TcxCustomGridTableItem *item = view ? view->Items(ItemIndex) : nullptr;
    return item ? item->Field() : nullptr;
}

bool TcxGridDBDataController::Inserting() const
{
    return TDataLink::Active() && DataSet()->State() == dsInsert;
}

// Counts the rows that stand for records, without the row being inserted. When rows and records
// coincide this is the part taken so far (FShown), which can be less than the data set holds;
// otherwise it is the length of the map.
int TcxGridDBDataController::ShownDataRows() const
{
    if (!TDataLink::Active())
        return 0;
    return Identity() ? FShown : int(FMap.size());
}

// The row being inserted comes after the data rows: with 50 of them RecordCount is 51 and the new
// row has index 50.
int TcxGridDBDataController::RecordCount() const { return ShownDataRows() + (Inserting() ? 1 : 0); }

// Turns a row of the view into a zero-based record index. With FMap = {4, 0, 2}, row 0 is record
// 4. The insert row lies past the data rows and gives -1, which callers use to leave it alone.
int TcxGridDBDataController::RecordIndexOf(int Row) const
{
    if (Row < 0 || Row >= ShownDataRows())
        return -1;
    return Identity() ? Row : FMap[size_t(Row)];
}

// The reverse of RecordIndexOf. It gives -1 for a record the filter hides and, in the unmapped
// case, for one past the rows taken so far.
int TcxGridDBDataController::RowOf(int RecordIndex) const
{
    if (RecordIndex < 0)
        return -1;
    if (Identity())
        return RecordIndex < FShown ? RecordIndex : -1;
    return RecordIndex < int(FInverse.size()) ? FInverse[size_t(RecordIndex)] : -1;
}

// Extends the view by up to Count rows and tells whether it got any, which is what ends the loops
// in GotoLast and SelectAll. A mapped view has nothing to add, because Rebuild has already read
// every record.
bool TcxGridDBDataController::FetchMore(int Count)
{
    if (!TDataLink::Active() || !Identity())
        return false;
    TDataSet *ds = DataSet();
    ds->FetchRow(FShown + Count - 1);
    const int target = std::min(ds->FetchedRowCount(), FShown + Count);
    if (target <= FShown)
        return false;
    // Qt needs the row range announced before the model grows, and rowCount depends on FShown, so
    // FShown may change only between the begin and end calls.
    FModel.beginInsertRows({}, FShown, target - 1);
    FShown = target;
    FModel.endInsertRows();
    return true;
}

Variant TcxGridDBDataController::Values(int Row, int ItemIndex) const
{
    TField *field = FieldOf(ItemIndex);
    if (!field)
        return Variant::Null();
    // The row being inserted has no record index in the view, so its values come from the fields'
    // current contents.
    if (Inserting() && Row == ShownDataRows())
        return field->Value();
    const int record = RecordIndexOf(Row);
    return record < 0 ? Variant::Null() : DataSet()->RowFieldValue(record, field);
}

QString TcxGridDBDataController::DisplayTexts(int Row, int ItemIndex) const
{
    const Variant v = Values(Row, ItemIndex);
    if (v.IsNull())
        return QString();
    const TField *field = FieldOf(ItemIndex);
    return field ? field->DisplayTextOf(v) : VarToStr(v);
}

// ---- focus ----

int TcxGridDBDataController::FocusedRecordIndex() const
{
    // The focus is derived from the data set's cursor and not stored on its own. RecNo counts from
    // 1, hence the subtraction: with FMap = {4, 0, 2}, RecNo 5 is record 4 and so row 0.
    if (!TDataLink::Active())
        return -1;
    if (Inserting())
        return ShownDataRows();
    return RowOf(DataSet()->RecNo() - 1);
}

void TcxGridDBDataController::SetFocusedRecordIndex(int Row, bool KeepSelection)
{
    if (!TDataLink::Active() || Row == FocusedRecordIndex())
        return;
    const int record = RecordIndexOf(Row);
    if (record < 0)
        return;
    // Only the cursor is moved here. FFocused and the view's notification follow in FollowCursor,
    // when the data set reports the scroll.
    DataSet()->SetRecNo(record + 1);
    // In a multi-select view a plain move replaces the selection with the new row; KeepSelection
    // is for callers that manage the selection themselves.
    if (!KeepSelection && TableView() && TableView()->OptionsSelection()->MultiSelect) {
        FSelection = {record};
        FView->SelectionChanged();
    }
}

void TcxGridDBDataController::GotoFirst() { SetFocusedRecordIndex(0); }

void TcxGridDBDataController::GotoLast()
{
    // The last row is known only once every record has been taken, so this reads the data set to
    // its end.
    while (FetchMore(cxGridFetchPage * 16)) {
    }
    SetFocusedRecordIndex(ShownDataRows() - 1);
}

void TcxGridDBDataController::FollowCursor()
{
    const int prev = FFocused;
    if (TDataLink::Active() && Identity() && !Inserting()) {
        // The cursor went past the rows held: the view takes the rows up to it.
        const int record = DataSet()->RecNo() - 1;
        // Rounds up to a page boundary past the cursor. If a page were 100 rows, with FShown at
        // 100 and record 249 this asks for 150 + 100 - 50 = 200 rows, and FShown becomes 300. It
        // has to come before the focus is computed, since RowOf gives -1 for a record beyond
        // FShown.
        if (record >= FShown)
            FetchMore(record + 1 - FShown + cxGridFetchPage - (record + 1) % cxGridFetchPage);
    }
    FFocused = FocusedRecordIndex();
    // During a reset the view is told even if the row number is unchanged, because a model reset
    // makes a Qt view forget its current index.
    if (prev != FFocused || FResetting)
        FView->FocusedRecordChanged(prev, FFocused);
}

// ---- selection ----

int TcxGridDBDataController::SelectedRecordCount() const
{
    if (TableView() && TableView()->OptionsSelection()->MultiSelect)
        return int(FSelection.size());
    return FocusedRecordIndex() >= 0 ? 1 : 0;
}

// Index counts the selected rows from top to bottom of the view. FSelection holds record indexes,
// so they are turned into rows and sorted: with FMap = {4, 0, 2}, records 0 and 4 become rows 1
// and 0 and are returned as 0, 1. Selected records that the filter hides are skipped.
int TcxGridDBDataController::SelectedRecordIndex(int Index) const
{
    if (!(TableView() && TableView()->OptionsSelection()->MultiSelect))
        return Index == 0 ? FocusedRecordIndex() : -1;
    std::vector<int> rows;
    for (int record : FSelection)
        if (int row = RowOf(record); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return Index >= 0 && Index < int(rows.size()) ? rows[size_t(Index)] : -1;
}

bool TcxGridDBDataController::IsRowSelected(int Row) const
{
    if (!(TableView() && TableView()->OptionsSelection()->MultiSelect))
        return Row >= 0 && Row == FocusedRecordIndex();
    // The insert row maps to -1, which is never put into the set, so it never counts as selected
    // in a multi-select view.
    return FSelection.count(RecordIndexOf(Row)) > 0;
}

void TcxGridDBDataController::ChangeRowSelection(int Row, bool Selected)
{
    const int record = RecordIndexOf(Row);
    if (record < 0 || !(TableView() && TableView()->OptionsSelection()->MultiSelect))
        return;
    // insert and erase both report whether the set changed, so the view is notified only of a real
    // change.
    if (Selected ? FSelection.insert(record).second : FSelection.erase(record) > 0)
        FView->SelectionChanged();
}

void TcxGridDBDataController::SetSelectedRows(const std::vector<int> &Rows)
{
    std::set<int> records;
    for (int row : Rows)
        if (int record = RecordIndexOf(row); record >= 0)
            records.insert(record);
    // Reporting the same selection again ends here without a notification.
    if (records == FSelection)
        return;
    FSelection = std::move(records);
    FView->SelectionChanged();
}

void TcxGridDBDataController::SelectAll()
{
    if (!(TableView() && TableView()->OptionsSelection()->MultiSelect))
        return;
    // Takes the remaining records first; otherwise only the rows scrolled to so far would be
    // selected.
    while (FetchMore(cxGridFetchPage * 16)) {
    }
    FSelection.clear();
    for (int row = 0; row < ShownDataRows(); ++row)
        FSelection.insert(RecordIndexOf(row));
    FView->SelectionChanged();
}

void TcxGridDBDataController::ClearSelection()
{
    if (FSelection.empty())
        return;
    FSelection.clear();
    FView->SelectionChanged();
}

// ---- editing ----

bool TcxGridDBDataController::IsEditing() const
{
    return TDataLink::Active() && (DataSet()->State() == dsEdit || DataSet()->State() == dsInsert);
}

namespace {
// Gate for the editing commands: a missing or closed data set becomes an error that names the
// view.
TDataSet *CheckedDataSet(const TcxGridDBDataController *c)
{
    TDataSet *ds = c->DataSet();
    if (!ds || !ds->Active())
        throw EDatabaseError(QStringLiteral("%1: the view has no open data set").arg(c->GridView()->Name()));
    return ds;
}
} // namespace

void TcxGridDBDataController::Edit() { CheckedDataSet(this)->Edit(); }
void TcxGridDBDataController::Append() { CheckedDataSet(this)->Append(); }
void TcxGridDBDataController::Insert() { CheckedDataSet(this)->Insert(); }

// An edit that changed nothing is cancelled rather than posted unless Force is set, while an
// insert is posted even when untouched. Outside an edit or insert nothing happens, though a closed
// data set still raises the error.
void TcxGridDBDataController::Post(bool Force)
{
    TDataSet *ds = CheckedDataSet(this);
    if (IsEditing() && (Force || ds->Modified() || ds->State() == dsInsert))
        ds->Post();
    else if (IsEditing())
        ds->Cancel();
}

void TcxGridDBDataController::Cancel() { CheckedDataSet(this)->Cancel(); }

void TcxGridDBDataController::DeleteFocused()
{
    TDataSet *ds = CheckedDataSet(this);
    if (FocusedRecordIndex() < 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(ds->Name()));
    ds->Delete();
}

void TcxGridDBDataController::DeleteSelection()
{
    TDataSet *ds = CheckedDataSet(this);
    if (!(TableView() && TableView()->OptionsSelection()->MultiSelect)) {
        DeleteFocused();
        return;
    }
    // From the last row up, so the rows still to delete keep their places.
    std::vector<int> records(FSelection.rbegin(), FSelection.rend());
    // Keeps the controls quiet between the single deletes. The records were copied beforehand
    // because DataSetChanged clears FSelection.
    ds->DisableControls();
    // Runs on an exception as well, so a failed delete can't leave the controls disabled. The
    // selection is cleared before they are enabled, because the deletes have made its record
    // indexes stale.
    auto enable = qScopeGuard([&] {
        FSelection.clear();
        ds->EnableControls();
    });
    // Settles a pending edit or insert before the cursor starts to move.
    ds->CheckBrowseMode();
    // For records 2, 5 and 7 the order is 7, 5, 2. Deleting 2 first would move the others to 4 and
    // 6, and the wrong rows would go.
    for (int record : records) {
        ds->SetRecNo(record + 1);
        ds->Delete();
    }
}

bool TcxGridDBDataController::CanEdit(int ItemIndex) const
{
    TcxCustomGridTableView *view = TableView();
    TcxCustomGridTableItem *item = view ? view->Items(ItemIndex) : nullptr;
    TField *field = FieldOf(ItemIndex);
    // The view, the column, the field and the data set must all agree. The field is tested before
    // DataSet() is used, and a column that has a field implies a data set.
    return item && field && view->OptionsData()->Editing && item->Options()->Editing && !field->ReadOnly() &&
           DataSet()->CanModify();
}

void TcxGridDBDataController::SetEditValue(int Row, int ItemIndex, const Variant &Value)
{
    TDataSet *ds = CheckedDataSet(this);
    TField *field = FieldOf(ItemIndex);
    if (!field)
        throw EDatabaseError(QStringLiteral("%1: column %2 shows no field").arg(FView->Name()).arg(ItemIndex));
    if (!CanEdit(ItemIndex))
        throw EDatabaseError(FieldReadOnlyText(field->DisplayLabel()));
    // The field writes to the record at the cursor, so the row has to be focused before the edit
    // starts.
    if (Row != FocusedRecordIndex())
        SetFocusedRecordIndex(Row);
    if (!IsEditing())
        ds->Edit();
    field->SetValue(Value);
}

// The path an in-place editor takes through the model's setData. It hands the text to the field to
// convert, where SetEditValue passes a ready value.
void TcxGridDBDataController::SetEditText(int Row, int ItemIndex, const QString &Text)
{
    TField *field = FieldOf(ItemIndex);
    if (!field)
        throw EDatabaseError(QStringLiteral("%1: column %2 shows no field").arg(FView->Name()).arg(ItemIndex));
    if (Row != FocusedRecordIndex())
        SetFocusedRecordIndex(Row);
    if (!CanEdit(ItemIndex))
        throw EDatabaseError(FieldReadOnlyText(field->DisplayLabel()));
    if (!IsEditing())
        CheckedDataSet(this)->Edit();
    field->SetAsString(Text);
}

// ---- sorting, filtering, refresh ----

void TcxGridDBDataController::Rebuild()
{
    FMap.clear();
    FInverse.clear();
    TcxCustomGridTableView *view = TableView();
    const QList<TcxCustomGridTableItem *> sorted = view ? view->SortedItems() : QList<TcxCustomGridTableItem *>{};
    FSorted = !sorted.isEmpty();
    FFiltered = FFilter.Active() && !FFilter.IsEmpty();
    if (!TDataLink::Active())
        return;
    TDataSet *ds = DataSet();
    if (Identity()) {
        // Takes at least one page, or as many rows as were shown before, so a refresh doesn't
        // shorten a view that has been scrolled down. FetchRow takes a row index, hence the - 1.
        ds->FetchRow(std::max(FShown, cxGridFetchPage) - 1);
        FShown = std::min(ds->FetchedRowCount(), std::max(FShown, cxGridFetchPage));
        return;
    }
    // Sorting and filtering look at every row.
    ds->FetchRow(std::numeric_limits<int>::max() - 1);
    const int n = ds->FetchedRowCount();
    FMap.reserve(size_t(n));
    // The map starts in record order with just the rows the filter accepts. The sort below
    // rearranges this list and leaves the data set as it is.
    for (int r = 0; r < n; ++r)
        if (!FFiltered || FFilter.Matches(ds, r))
            FMap.push_back(r);
    if (FSorted) {
        std::vector<std::pair<TField *, bool>> keys;
        // Sorted columns without a field contribute no key. If none is left, the rows stay in
        // record order.
        for (TcxCustomGridTableItem *item : sorted)
            if (TField *f = item->Field())
                keys.push_back({f, item->SortOrder() == soDescending});
        // Each row's keys read once: the data set unpacks a value for every read.
        std::vector<std::vector<Variant>> values(keys.size());
        // Values are stored by record number, including records the filter dropped, so that the
        // comparator can look them up directly with the numbers held in FMap.
        for (size_t k = 0; k < keys.size(); ++k) {
            values[k].reserve(size_t(n));
            for (int r = 0; r < n; ++r)
                values[k].push_back(ds->RowFieldValue(r, keys[k].first));
        }
        // The first key that tells two rows apart decides. With City ascending and Age descending,
        // Riga 30 and Riga 40 tie on City, and 40 comes first. Rows equal on every key keep their
        // record order, because the sort is stable.
        std::stable_sort(FMap.begin(), FMap.end(), [&](int a, int b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const bool descending = keys[k].second;
                const TVariantRelationship rel = VarCompareValue(values[k][size_t(a)], values[k][size_t(b)]);
                if (rel == TVariantRelationship::vrLessThan)
                    return !descending;
                if (rel == TVariantRelationship::vrGreaterThan)
                    return descending;
            }
            return false;
        });
    }
    // Filtered-out records keep -1. For five records and FMap = {4, 0, 2} the inverse is {1, -1,
    // 2, -1, 0}. It has to be rebuilt whenever FMap changes.
    FInverse.assign(size_t(n), -1);
    for (size_t i = 0; i < FMap.size(); ++i)
        FInverse[size_t(FMap[i])] = int(i);
}

void TcxGridDBDataController::Reset()
{
    // Remembers whether the insert row is part of this build, so StateChanged resets again only
    // when that changes.
    FShowsInsertRow = Inserting();
    ++FResetting;
    auto done = qScopeGuard([this] { --FResetting; });
    FModel.beginResetModel();
    Rebuild();
    FModel.endResetModel();
    // The selection survives a new sort or filter because it holds record indexes. Only indexes
    // past the fetched rows are dropped, or all of them when the data set is closed.
    std::erase_if(FSelection, [this](int r) { return !TDataLink::Active() || r >= DataSet()->FetchedRowCount(); });
    // Has to wait until the model reset is finished, since it may insert rows through FetchMore
    // and Qt doesn't allow that inside a reset.
    FollowCursor();
    FView->LayoutChanged();
}

void TcxGridDBDataController::Refresh() { Reset(); }

// The distinct values of a column in ascending order, without nulls and at most Max of them: 3, 1,
// null, 3 gives 1, 3. It goes over the records and not the shown rows, so values hidden by the
// filter are included, and it reads the whole data set.
QList<Variant> TcxGridDBDataController::ColumnValues(int ItemIndex, int Max) const
{
    TField *field = FieldOf(ItemIndex);
    if (!field || !TDataLink::Active())
        return {};
    TDataSet *ds = DataSet();
    ds->FetchRow(std::numeric_limits<int>::max() - 1);
    std::vector<Variant> values;
    for (int r = 0; r < ds->FetchedRowCount(); ++r)
        if (Variant v = ds->RowFieldValue(r, field); !v.IsNull())
            values.push_back(v);
    auto less = [](const Variant &a, const Variant &b) {
        return VarCompareValue(a, b) == TVariantRelationship::vrLessThan;
    };
    // unique removes only neighbouring duplicates, so the values have to be sorted first.
    std::sort(values.begin(), values.end(), less);
    values.erase(std::unique(values.begin(), values.end(), [](const Variant &a, const Variant &b) { return VarSameValue(a, b); }),
                 values.end());
    QList<Variant> result;
    for (size_t i = 0; i < values.size() && int(i) < Max; ++i)
        result << values[i];
    return result;
}

void TcxGridDBDataController::FilterByValue(TcxCustomGridTableItem *Item, const Variant &Value)
{
    const bool active = FFilter.Active();
    // Writes the field directly, because SetActive would refresh. While it is false, RemoveItemsOf
    // and AddItem don't refresh either.
    FFilter.FActive = false; // one refresh for the whole change
    FFilter.RemoveItemsOf(Item);
    if (!Value.IsNull())
        FFilter.AddItem(Item, foEqual, Value);
    // A null value only lifts the column's conditions and leaves the filter as active as it was;
    // any other value switches it on.
    FFilter.FActive = active || !Value.IsNull();
    Refresh();
}

void TcxGridDBDataController::ActiveChanged()
{
    // Row counts and record indexes from the earlier data set mean nothing now, so the view starts
    // again with one page.
    FShown = 0;
    FSelection.clear();
    FFocused = -1;
    Reset();
}

void TcxGridDBDataController::DataSetChanged()
{
    // Rows came or went (post, delete, refresh): the selection by row index no longer holds.
    FSelection.clear();
    // Stretches the shown part to include the cursor, then caps it at what is fetched. With 100
    // rows shown, an appended record 101 gives 101, and a delete that leaves 99 fetched gives 99.
    if (TDataLink::Active() && Identity())
        FShown = std::min(std::max(FShown, DataSet()->RecNo()), DataSet()->FetchedRowCount());
    Reset();
}

void TcxGridDBDataController::DataSetScrolled() { FollowCursor(); }

void TcxGridDBDataController::RecordChanged(TField *)
{
    // Repaints the whole focused row, whichever field changed.
    const int row = FocusedRecordIndex();
    if (row >= 0 && row < RecordCount())
        emit FModel.dataChanged(FModel.index(row, 0), FModel.index(row, std::max(0, FModel.columnCount() - 1)));
}

void TcxGridDBDataController::StateChanged()
{
    // Insert adds the new row at the end of the view; leaving it takes the row away again.
    // Editing only changes the indicator: an editor open in the view stays open.
    if (Inserting() != FShowsInsertRow) {
        FShowsInsertRow = Inserting();
        Reset();
        return;
    }
    // The indicator in the row header depends on the editing state, so only that header is
    // repainted.
    const int row = FocusedRecordIndex();
    if (row >= 0 && row < RecordCount())
        emit FModel.headerDataChanged(Qt::Vertical, row, row);
}

// ------------------------------------------------------------------ item model

int TcxGridItemModel::rowCount(const QModelIndex &Parent) const
{
    // The model is a flat table, so an item has no child rows. The count includes the row being
    // inserted.
    return Parent.isValid() ? 0 : FController->RecordCount();
}

int TcxGridItemModel::columnCount(const QModelIndex &Parent) const
{
    TcxCustomGridTableView *view = FController->TableView();
    return Parent.isValid() || !view ? 0 : view->ItemCount();
}

QVariant TcxGridItemModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    if (Role == Qt::DisplayRole)
        return FController->DisplayTexts(Index.row(), Index.column());
    // The editor takes the value's own text, not its display format's ("12.00 руб.").
    if (Role == Qt::EditRole) {
        const Variant v = FController->Values(Index.row(), Index.column());
        return v.IsNull() ? QString() : VarToStr(v);
    }
    // Numeric fields are aligned right and everything else left, including columns without a
    // field.
    if (Role == Qt::TextAlignmentRole) {
        TField *f = FController->FieldOf(Index.column());
        const bool number = f && (f->DataType() == ftInteger || f->DataType() == ftSmallint ||
                                  f->DataType() == ftLargeint || f->DataType() == ftFloat || f->DataType() == ftBCD ||
                                  f->DataType() == ftCurrency);
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    return {};
}

bool TcxGridItemModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Role != Qt::EditRole)
        return false;
    bool ok = false;
    SafeDispatch(FController->GridView(), [&] {
        FController->SetEditText(Index.row(), Index.column(), Value.toString());
        if (auto *view = FController->TableView(); view && view->OptionsBehavior()->ImmediatePost)
            FController->Post();
        // Set last, so an exception from the edit or from the immediate post leaves the result
        // false and Qt learns that the value was not accepted.
        ok = true;
    });
    return ok;
}

Qt::ItemFlags TcxGridItemModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    // A cell is offered for editing under the same rule that SetEditText enforces when the text
    // comes back.
    if (Index.isValid() && FController->CanEdit(Index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TcxGridItemModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Vertical) {
        // The row indicator: the focused row, and a pencil while it is edited.
        if (Section != FController->FocusedRecordIndex())
            return QString();
        return FController->IsEditing() ? QStringLiteral("\u270E") : QStringLiteral("\u25B6");
    }
    TcxCustomGridTableView *view = FController->TableView();
    TcxCustomGridTableItem *item = view ? view->Items(Section) : nullptr;
    return item ? item->Caption() : QString();
}

bool TcxGridItemModel::canFetchMore(const QModelIndex &Parent) const
{
    if (Parent.isValid() || !FController->TDataLink::Active() || !FController->Identity())
        return false;
    const TDataSet *ds = FController->DataSet();
    // There is more to show while fetched rows are not yet taken into the view or the data set has
    // not reached its end. Sorted or filtered views answered no above, as they already hold every
    // row.
    return FController->FShown < ds->FetchedRowCount() || !ds->AllRowsFetched();
}

void TcxGridItemModel::fetchMore(const QModelIndex &Parent)
{
    if (!Parent.isValid())
        SafeDispatch(FController->GridView(), [&] { FController->FetchMore(cxGridFetchPage); });
}

} // namespace vel
