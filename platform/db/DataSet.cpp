// TDataSet: rows fetched as the cursor moves, the data set states, navigation, Locate, fields,
// cached updates and the data links.
#include "platform/forms/InterfaceText.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/FIBError.h"
#include "platform/rtl/DroppedError.h"
#include "platform/variant/VariantOps.h"

namespace vel {

// Keeps fetched rows in FRows with FCurrent as an index into them, and moves between inactive,
// browse, edit and insert states. Opening asks the descendant for columns, binds or creates
// fields, then rows are pulled one at a time through EnsureRow as navigation or searching needs
// them. An edit or insert works on FEditBuffer; Post hands it to DoPost, which writes through the
// descendant's Internal methods or, with cached updates, marks the row until ApplyUpdates. Most
// operations call CheckBrowseMode first, so a pending edit is posted or cancelled before the
// cursor moves. Changes reach the data sources through DataEvent and the handlers through Event.
VEL_PUBLISHED(TDataSet)
{
    p.Property("Active", &TDataSet::ActiveValue, &TDataSet::SetActive).Default(false);
    p.Property("CachedUpdates", &TDataSet::CachedUpdates, &TDataSet::SetCachedUpdates).Default(false);
    p.Event<TDataSetNotifyEvent>("BeforeOpen", &TDataSet::FBeforeOpen);
    p.Event<TDataSetNotifyEvent>("AfterOpen", &TDataSet::FAfterOpen);
    p.Event<TDataSetNotifyEvent>("BeforeClose", &TDataSet::FBeforeClose);
    p.Event<TDataSetNotifyEvent>("AfterClose", &TDataSet::FAfterClose);
    p.Event<TDataSetNotifyEvent>("BeforeInsert", &TDataSet::FBeforeInsert);
    p.Event<TDataSetNotifyEvent>("AfterInsert", &TDataSet::FAfterInsert);
    p.Event<TDataSetNotifyEvent>("BeforeEdit", &TDataSet::FBeforeEdit);
    p.Event<TDataSetNotifyEvent>("AfterEdit", &TDataSet::FAfterEdit);
    p.Event<TDataSetNotifyEvent>("BeforePost", &TDataSet::FBeforePost);
    p.Event<TDataSetNotifyEvent>("AfterPost", &TDataSet::FAfterPost);
    p.Event<TDataSetNotifyEvent>("BeforeCancel", &TDataSet::FBeforeCancel);
    p.Event<TDataSetNotifyEvent>("AfterCancel", &TDataSet::FAfterCancel);
    p.Event<TDataSetNotifyEvent>("BeforeDelete", &TDataSet::FBeforeDelete);
    p.Event<TDataSetNotifyEvent>("AfterDelete", &TDataSet::FAfterDelete);
    p.Event<TDataSetNotifyEvent>("BeforeScroll", &TDataSet::FBeforeScroll);
    p.Event<TDataSetNotifyEvent>("AfterScroll", &TDataSet::FAfterScroll);
    p.Event<TDataSetNotifyEvent>("OnNewRecord", &TDataSet::FOnNewRecord);
}

TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet()
{
    // The loop runs over a copy, so a source may take itself off FDataSources while it is being
    // detached. InternalClose is not called here: it is pure virtual in this class, and the
    // descendant's part is already gone when this destructor runs.
    for (TDataSource *s : QList<TDataSource *>(FDataSources))
        s->SetDataSet(nullptr);
    DestroyFields();
}

// Runs the handler before the DataSetEvent hook. The Before events are raised ahead of the change
// they announce, so an exception that leaves such a handler stops the operation before its state
// is touched.
void TDataSet::Event(const TMethod &Handler, TKindDataSetEvent Kind)
{
    TDataSetNotifyEvent::Call(Handler, this);
    DataSetEvent(Kind);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name()));
}

// ---- opening and closing ----

void TDataSet::SetActive(bool Value)
{
    // While loading, the value is only stored and Loaded opens the data set later. Setting the
    // value it already has does nothing, so no events are raised twice.
    if (KeepStreamedValue(*this, Value, FStreamedActive, Active()) || Value == Active())
        return;
    if (Value) {
        Event(FBeforeOpen, deBeforeOpen);
        std::vector<TColumnDef> columns;
        try {
            columns = InternalOpen();
            CreateFields(columns);
        } catch (...) {
            // FState is still dsInactive here, so a failed open needs only the fields and the
            // source undone; the data set stays closed and AfterOpen is not raised.
            ReleaseFields();
            InternalClose();
            throw;
        }
        FRows.Clear();
        FDeletedCache.clear();
        // A closed data set keeps this flag true, so it must be cleared before EnsureRow(0) can
        // fetch. The first row is read before ActiveChange goes out, so sources already find a
        // position, or -1 with Bof and Eof both true for an empty result.
        FAllFetched = false;
        FState = dsBrowse;
        FCurrent = EnsureRow(0) ? 0 : -1;
        FBof = true;
        FEof = FCurrent < 0;
        DataEvent(TDataEvent::ActiveChange);
        Event(FAfterOpen, deAfterOpen);
    } else {
        Event(FBeforeClose, deBeforeClose);
        // BeforeClose has run while the data set was still active, so its handler can still post.
        // From here an edit in progress is discarded with FEditBuffer, not posted.
        FState = dsInactive;
        InternalClose();
        FRows.Clear();
        FDeletedCache.clear();
        FEditBuffer.clear();
        FCurrent = -1;
        FBof = FEof = true;
        // Stops EnsureRow from calling InternalFetch on a source that is closed.
        FAllFetched = true;
        DataEvent(TDataEvent::ActiveChange);
        // Comes after ActiveChange, so that the sources hear of the closing while the field
        // objects still exist.
        ReleaseFields();
        Event(FAfterClose, deAfterClose);
    }
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    if (FStreamedActive && !ComponentState().Contains(csDesigning))
        Open();
}

void TDataSet::Reopen()
{
    // The position is kept as a row index, not by key: after a change in the database the same
    // index may hold another row. If the new result is shorter, the cursor stays on the first row,
    // where Open put it.
    const int recNo = std::max(FCurrent, 0);
    Close();
    Open();
    if (recNo > 0 && EnsureRow(recNo))
        MoveTo(recNo);
}

void TDataSet::CreateFields(const std::vector<TColumnDef> &Columns)
{
    FFields.FOwnerName = Name();
    FColumnCount = int(Columns.size());
    // Fields that were not made by an earlier open are designed ones; they are kept and matched by
    // name. Otherwise the whole set is rebuilt from the columns.
    if (!FFields.FList.isEmpty() && !FDefaultFields) {
        BindFields(Columns);
        return;
    }
    DestroyFields();
    // Set after DestroyFields, which clears it, and before the loop, so that if creating a field
    // fails, ReleaseFields destroys those already made.
    FDefaultFields = true;
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TColumnDef &c = Columns[i];
        auto *field = static_cast<TField *>(c.FieldClass->CreateComponent(this));
        field->SetFieldName(c.Name);
        field->SetOrigin(c.Origin);
        field->SetSize(c.Size);
        field->SetRequired(c.Required);
        field->Attach(this);
        field->FFieldNo = int(i);
    }
}

namespace {
// Field classes that hold the same kind of value: a designed field may be of another
// class than the column's own, as long as it reads the value the column gives.
bool SameValueKind(TClass Designed, TClass Column)
{
    if (Designed->InheritsFrom(Column) || Column->InheritsFrom(Designed))
        return true;
    // The first family the designed class belongs to decides. Two different descendants of
    // TNumericField agree, while a TStringField over a numeric column is refused.
    for (TClass family : {TStringField::StaticClass(), TNumericField::StaticClass(), TDateTimeField::StaticClass(),
                          TBinaryField::StaticClass(), TBlobField::StaticClass(), TBooleanField::StaticClass()})
        if (Designed->InheritsFrom(family))
            return Column->InheritsFrom(family);
    // A variant field can show a column of any kind.
    return Designed->InheritsFrom(TVariantField::StaticClass());
}
} // namespace

void TDataSet::BindFields(const std::vector<TColumnDef> &Columns)
{
    // Matching ignores case and the order of the columns. A field without a column, or with one of
    // another kind, fails the open, and SetActive's handler then unbinds the fields done so far.
    // Columns without a designed field are allowed and stay in the rows unseen.
    for (TField *f : FFields.FList) {
        auto column = std::find_if(Columns.begin(), Columns.end(), [&](const TColumnDef &c) {
            return c.Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (column == Columns.end())
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f->FieldName()));
        if (!SameValueKind(f->ClassType(), column->FieldClass))
            throw EDatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                                     .arg(f->FieldName(), f->ClassType()->ClassName(), column->FieldClass->ClassName()));
        if (f->Origin().isEmpty())
            f->SetOrigin(column->Origin);
        // The 0-based index into each row's values: a field bound to the third column gets 2.
        f->FFieldNo = int(column - Columns.begin());
    }
}

void TDataSet::ReleaseFields()
{
    if (FDefaultFields) {
        DestroyFields();
        return;
    }
    // With -1 a designed field outlives the close but reads as Null and refuses to be set, until
    // BindFields gives it an index again.
    for (TField *f : FFields.FList)
        f->FFieldNo = -1;
}

void TDataSet::DestroyFields()
{
    const QList<TField *> fields = FFields.FList;
    // The list is emptied and each field's link cut before Free, so nothing that runs during the
    // destruction finds a half-destroyed field through this data set.
    FFields.FList.clear();
    FDefaultFields = false;
    for (TField *f : fields) {
        f->FDataSet = nullptr;
        f->Free();
    }
}

void TDataSet::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // The designed fields (the form owns them); fields made at Open are not stored.
    if (FDefaultFields)
        return;
    for (TField *f : QList<TField *>(FFields.FList))
        if (f->Owner() == Root)
            Proc(f);
}

void TDataSet::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        FDataSources.removeIf([&](TDataSource *s) { return static_cast<TComponent *>(s) == AComponent; });
}

// ---- rows ----

bool TDataSet::EnsureRow(int i)
{
    // Fetches just as many rows as needed: with 10 rows held, asking for index 12 reads three
    // more, 10 to 12. A negative index fetches nothing and gives false. Once the source has run
    // out, FAllFetched keeps it from being asked again.
    while (i >= int(FRows.Size()) && !FAllFetched) {
        std::vector<Variant> values;
        if (!InternalFetch(values)) {
            FAllFetched = true;
            break;
        }
        FRows.Append(std::move(values));
    }
    return i >= 0 && i < int(FRows.Size());
}

// Asks for an index no result is expected to reach, so the loop ends when InternalFetch reports no
// more rows.
void TDataSet::FetchAll() { EnsureRow(std::numeric_limits<int>::max() - 1); }

TRecordData *TDataSet::CurrentRecord() const
{
    return FCurrent >= 0 && FCurrent < int(FRows.Size()) ? FRows.Record(FCurrent) : nullptr;
}

const std::vector<Variant> *TDataSet::ActiveValues() const
{
    if (FState == dsEdit || FState == dsInsert)
        return &FEditBuffer;
    const TRecordData *r = CurrentRecord();
    return r ? &r->Values : nullptr;
}

Variant TDataSet::GetFieldValue(const TField *Field) const
{
    const std::vector<Variant> *values = ActiveValues();
    // No current row, or a field not bound to a column, reads as Null and is not an error.
    if (!values || Field->FFieldNo < 0 || Field->FFieldNo >= int(values->size()))
        return Variant::Null();
    return (*values)[size_t(Field->FFieldNo)];
}

Variant TDataSet::RowFieldValue(int Row, const TField *Field) const
{
    // Only dsEdit is special. During an insert FCurrent still names the row that was current
    // before, and the new row has no index yet, so the stored values are right for every row.
    if (Row == FCurrent && FState == dsEdit)
        return GetFieldValue(Field);
    return FRows.Value(Row, Field->FFieldNo);
}

Variant TDataSet::GetOldFieldValue(const TField *Field) const
{
    const TRecordData *r = FState == dsInsert ? nullptr : CurrentRecord();
    if (!r || Field->FFieldNo < 0)
        return Variant::Null();
    // During an edit the old value is the stored row; otherwise it is what the database is taken
    // to hold. With cached updates, a field fetched as 5 and posted as 7 gives 7 while it is
    // edited again, and 5 when browsing.
    const std::vector<Variant> &old = FState == dsEdit ? r->Values : r->Old;
    return Field->FFieldNo < int(old.size()) ? old[size_t(Field->FFieldNo)] : Variant::Null();
}

void TDataSet::SetFieldValue(TField *Field, const Variant &Value)
{
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    if (Field->ReadOnly() || Field->FFieldNo < 0)
        throw EDatabaseError(FieldReadOnlyText(Field->DisplayLabel()));
    // OnValidate runs before the value is stored, so an exception from it leaves the buffer and
    // FModified as they were. OnChange and the data sources come after and read the new value.
    TFieldNotifyEvent::Call(Field->FOnValidate, Field);
    FEditBuffer[size_t(Field->FFieldNo)] = Value;
    FModified = true;
    TFieldNotifyEvent::Call(Field->FOnChange, Field);
    DataEvent(TDataEvent::FieldChange, Field);
}

void TDataSet::ReplaceCurrentValues(const std::vector<Variant> &Values)
{
    if (TRecordData *r = CurrentRecord()) {
        r->Values = Values;
        // A row with a cached change keeps its Old values, because ApplyUpdToBase and
        // CancelUpdates work from them.
        if (r->Status == usUnmodified)
            r->Old = Values;
        DataEvent(TDataEvent::RecordChange);
    }
}

Variant TDataSet::FieldValues(const QString &FieldNames) const
{
    const QStringList names = FieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() == 1)
        return FieldByName(names[0].trimmed())->Value();
    QList<Variant> values;
    for (const QString &n : names)
        values << FieldByName(n.trimmed())->Value();
    return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const QString &FieldNames, const Variant &Value)
{
    const QStringList names = FieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() == 1) {
        FieldByName(names[0].trimmed())->SetValue(Value);
        return;
    }
    // Elements are counted from the array's own lower bound: with bounds 1 to 2 and "A;B", A takes
    // element 1 and B element 2.
    for (int i = 0; i < names.size(); ++i)
        FieldByName(names[i].trimmed())->SetValue(Value.Value().ArrayGet({Value.Value().ArrayLowBound(1) + i}));
}

// ---- navigation ----

void TDataSet::MoveTo(int Index)
{
    // Staying on the same row raises no scroll events. Otherwise BeforeScroll still sees the old
    // row and AfterScroll the new one.
    if (Index == FCurrent)
        return;
    Event(FBeforeScroll, deBeforeScroll);
    FCurrent = Index;
    DataEvent(TDataEvent::DataSetScroll);
    Event(FAfterScroll, deAfterScroll);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    MoveTo(EnsureRow(0) ? 0 : -1);
    FBof = true;
    FEof = FCurrent < 0;
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    FetchAll();
    MoveTo(int(FRows.Size()) - 1);
    FEof = true;
    FBof = FCurrent < 0;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int Distance)
{
    CheckActive();
    CheckBrowseMode();
    if (FCurrent < 0 || Distance == 0)
        return 0;
    int target = FCurrent + Distance;
    if (Distance > 0) {
        FBof = false;
        // Stepping past the end stops on the last row and sets Eof. With 10 rows and FCurrent 7, a
        // distance of 5 aims at 12, lands on 9 and returns 2. Next on the last row returns 0 and
        // sets Eof, which is what ends a loop that runs until Eof.
        if (!EnsureRow(target)) {
            target = int(FRows.Size()) - 1;
            FEof = true;
        }
    } else {
        FEof = false;
        if (target < 0) {
            target = 0;
            FBof = true;
        }
    }
    const int moved = target - FCurrent;
    MoveTo(target);
    return moved;
}

bool TDataSet::IsEmpty()
{
    CheckActive();
    // A row being inserted counts as content, even when no rows are stored.
    return FState != dsInsert && !EnsureRow(0);
}

int TDataSet::RecordCount()
{
    CheckActive();
    FetchAll();
    return int(FRows.Size());
}

int TDataSet::RecNo() const { return FState == dsInsert || FCurrent < 0 ? 0 : FCurrent + 1; }

void TDataSet::SetRecNo(int Value)
{
    CheckActive();
    CheckBrowseMode();
    if (Value < 1 || !EnsureRow(Value - 1))
        throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name()));
    MoveTo(Value - 1);
    FBof = FEof = false;
}

bool TDataSet::RowMatches(int Row, const QList<TField *> &Fields, const QList<Variant> &Values,
                          TLocateOptions Options) const
{
    for (int i = 0; i < Fields.size(); ++i) {
        const Variant have = FRows.Value(Row, Fields[i]->FFieldNo);
        const Variant want = Values[i].Value();
        // Null matches only a null or empty key value; a null on one side alone is a mismatch.
        // This is settled first, so the comparisons below get real values.
        if (have.IsNull() || want.IsNull() || want.IsEmpty()) {
            if (!(have.IsNull() && (want.IsNull() || want.IsEmpty())))
                return false;
            continue;
        }
        if (have.IsString()) {
            const QString a = have.VString();
            const QString b = want.AsString();
            const Qt::CaseSensitivity cs = Options.Contains(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With loPartialKey the key need only begin the text: "Sm" finds "Smith", and "sm"
            // does so only with loCaseInsensitive as well.
            if (Options.Contains(loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        try {
            if (!VarSameValue(have, want))
                return false;
        } catch (const EVariantError &) {
            DropError("a value of another kind never matches");
            return false;
        }
    }
    return true;
}

int TDataSet::FindRow(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options, int From)
{
    CheckActive();
    QList<TField *> fields;
    for (const QString &n : KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << FieldByName(n.trimmed());
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no key fields to locate by").arg(Name()));
    QList<Variant> values;
    const Variant keys = KeyValues.Value();
    if (fields.size() == 1)
        values << keys;
    else {
        // Several key fields need an array with exactly one value per field, so "A;B" takes two
        // elements. A single field takes the value as it is.
        if (!keys.IsArray() || keys.ArrayElementCount() != fields.size())
            throw EDatabaseError(QStringLiteral("%1: %2 key values are needed to locate by %3")
                                     .arg(Name()).arg(fields.size()).arg(KeyFields));
        for (int i = 0; i < fields.size(); ++i)
            values << keys.ArrayGet({keys.ArrayLowBound(1) + i});
    }
    // Rows are fetched while searching, so a match near the start leaves the rest unread; a miss
    // reads the whole result.
    for (int i = From; EnsureRow(i); ++i)
        if (RowMatches(i, fields, values, Options))
            return i;
    return -1;
}

bool TDataSet::Locate(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options)
{
    CheckBrowseMode();
    const int row = FindRow(KeyFields, KeyValues, Options, 0);
    if (row < 0)
        return false;
    MoveTo(row);
    FBof = FEof = false;
    return true;
}

Variant TDataSet::Lookup(const QString &KeyFields, const Variant &KeyValues, const QString &ResultFields)
{
    // There is no CheckBrowseMode here, so an edit in progress survives. FCurrent and FState are
    // switched directly and put back on both paths: MoveTo would raise scroll events, and SetState
    // would clear FModified.
    const int row = FindRow(KeyFields, KeyValues, {}, 0);
    if (row < 0)
        return Variant::Null();
    const int saved = FCurrent;
    const TDataSetState state = FState;
    FCurrent = row;
    FState = dsBrowse; // read the row itself, not an edit in progress
    Variant result;
    try {
        result = FieldValues(ResultFields);
    } catch (...) {
        FCurrent = saved;
        FState = state;
        throw;
    }
    FCurrent = saved;
    FState = state;
    return result;
}

// ---- editing ----

void TDataSet::SetState(TDataSetState Value)
{
    if (Value == FState)
        return;
    FState = Value;
    // Each change of state starts with no changes recorded, which CheckBrowseMode relies on to
    // choose between Post and Cancel.
    FModified = false;
    DataEvent(TDataEvent::UpdateState);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) {
        DataEvent(TDataEvent::UpdateRecord); // let controls put their text into the fields
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::Edit()
{
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckActive();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    if (!CurrentRecord()) {
        Insert(); // an empty data set gets a new row, as the class library does
        return;
    }
    Event(FBeforeEdit, deBeforeEdit);
    FEditBuffer = CurrentRecord()->Values;
    SetState(dsEdit);
    Event(FAfterEdit, deAfterEdit);
}

void TDataSet::BeginNewRecord(bool AtEnd)
{
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    Event(FBeforeInsert, deBeforeInsert);
    if (AtEnd)
        FetchAll();
    // Insert goes in front of the current row: with FCurrent 1 the new row takes index 1 and the
    // old one moves to 2. Append fetches everything first, so the end is the real end of the
    // result.
    FInsertAt = AtEnd || FCurrent < 0 ? int(FRows.Size()) : FCurrent;
    FEditBuffer.assign(size_t(FColumnCount), Variant::Null());
    SetState(dsInsert);
    try {
        InitNewRecord();
        Event(FOnNewRecord, deOnNewRecord);
    } catch (...) {
        FEditBuffer.clear();
        SetState(dsBrowse);
        throw;
    }
    // Defaults set by InitNewRecord or OnNewRecord do not count as changes, so moving away from an
    // untouched new row cancels it.
    FModified = false;
    DataEvent(TDataEvent::DataSetChange);
    Event(FAfterInsert, deAfterInsert);
}

void TDataSet::Insert() { BeginNewRecord(false); }
void TDataSet::Append() { BeginNewRecord(true); }

void TDataSet::Post()
{
    CheckActive();
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    // Controls must deliver their text before BeforePost and the required check, or both would
    // look at outdated values.
    DataEvent(TDataEvent::UpdateRecord);
    Event(FBeforePost, deBeforePost);
    for (TField *f : FFields.List())
        if (f->Required() && FEditBuffer[size_t(f->FFieldNo)].IsNull() && !f->ReadOnly())
            throw EDatabaseError(FieldRequiredText(f->DisplayLabel()));
    // Remembered now, because SetState below overwrites the state that Posted has to be told
    // about.
    const bool inserted = FState == dsInsert;
    DoPost(); // on failure the edit stays, so the user can put it right or cancel
    SetState(dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
    Event(FAfterPost, deAfterPost);
    Posted(inserted);
}

void TDataSet::DoPost()
{
    if (FState == dsInsert) {
        auto record = std::make_shared<TRecordData>();
        record->Values = FEditBuffer;
        record->Old.assign(FEditBuffer.size(), Variant::Null());
        if (FCachedUpdates) {
            record->Status = usInserted;
        } else {
            // The write comes before the row joins FRows, so a failure leaves the rows unchanged.
            // Old is copied afterwards, because InternalInsert may change the record's values.
            InternalInsert(*record);
            record->Old = record->Values;
            AfterWrite(*record);
        }
        const int at = std::clamp(FInsertAt, 0, int(FRows.Size()));
        FRows.Insert(at, record);
        FCurrent = at;
        FBof = FEof = false;
        return;
    }
    TRecordData &record = *CurrentRecord();
    if (FCachedUpdates) {
        record.Values = FEditBuffer;
        // A row that is still usInserted keeps that status, so it is later written once, as an
        // insert with its latest values. Old is left alone, since the update needs the values from
        // the database.
        if (record.Status == usUnmodified)
            record.Status = usModified;
        return;
    }
    // The update works on a copy, so if it throws, the stored row still holds its values from
    // before the edit.
    TRecordData changed = record;
    changed.Values = FEditBuffer;
    InternalUpdate(changed, record.Values);
    record.Values = changed.Values;
    record.Old = changed.Values;
    AfterWrite(record);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    Event(FBeforeCancel, deBeforeCancel);
    // The stored row was not touched by the edit, so dropping the buffer is all the undoing
    // needed.
    FEditBuffer.clear();
    SetState(dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
    Event(FAfterCancel, deAfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (!CurrentRecord())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
    if (FState == dsEdit)
        Cancel();
    Event(FBeforeDelete, deBeforeDelete);
    TRecordPtr record = FRows.RecordPtr(FCurrent);
    if (FCachedUpdates) {
        // A cached insert has not reached the database, so it simply disappears. Other rows are
        // kept in FDeletedCache, whose shared pointer keeps the record alive after the erase
        // below.
        if (record->Status != usInserted) {
            record->Status = usDeleted;
            FDeletedCache.push_back(record);
        }
    } else {
        InternalDelete(*record);
    }
    FRows.Erase(FCurrent);
    // After the erase the same index names the following row, fetched if necessary. Deleting the
    // last of three rows, index 2, leaves the cursor on 1; deleting the only row gives -1.
    if (!EnsureRow(FCurrent))
        FCurrent = int(FRows.Size()) - 1;
    FBof = FEof = FCurrent < 0;
    DataEvent(TDataEvent::DataSetChange);
    Event(FAfterDelete, deAfterDelete);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Reopen();
}

// ---- cached updates ----

void TDataSet::SetCachedUpdates(bool Value)
{
    if (Value == FCachedUpdates)
        return;
    if (!Value && UpdatesPending())
        throw EDatabaseError(QStringLiteral("%1: apply or cancel the cached updates first").arg(Name()));
    FCachedUpdates = Value;
}

bool TDataSet::UpdatesPending() const
{
    if (!FDeletedCache.empty())
        return true;
    const std::vector<TRecordPtr> records = FRows.Records();
    return std::any_of(records.begin(), records.end(), [](const TRecordPtr &r) { return r->Status != usUnmodified; });
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    const TRecordData *r = CurrentRecord();
    return r ? r->Status : usUnmodified;
}

void TDataSet::ApplyUpdToBase(bool DontChangeCacheFlags)
{
    CheckActive();
    CheckBrowseMode();
    // Deletes go out first, so an inserted or changed row can take over a key that a deleted one
    // held. Status flags are not touched while writing, so after an exception the same changes are
    // still marked.
    for (const TRecordPtr &r : FDeletedCache)
        InternalDelete(*r);
    for (const TRecordPtr &r : FRows.Records()) {
        if (r->Status == usInserted)
            InternalInsert(*r);
        else if (r->Status == usModified)
            InternalUpdate(*r, r->Old);
    }
    if (!DontChangeCacheFlags)
        CommitUpdToCach();
}

void TDataSet::CommitUpdToCach()
{
    FDeletedCache.clear();
    for (const TRecordPtr &r : FRows.Records()) {
        r->Old = r->Values;
        r->Status = usUnmodified;
    }
}

void TDataSet::ApplyUpdates()
{
    // The flags are cleared only once every write has returned; an exception skips CommitUpdToCach
    // and leaves the cache pending.
    ApplyUpdToBase(true);
    CommitUpdToCach();
}

void TDataSet::CancelUpdates()
{
    if (!Active())
        return;
    Cancel();
    // Packed rows are unchanged: only the unpacked ones have anything to undo.
    FRows.RemoveIf([](const TRecordData &r) { return r.Status == usInserted; });
    for (const TRecordPtr &r : FRows.Records()) {
        r->Values = r->Old;
        r->Status = usUnmodified;
    }
    for (const TRecordPtr &r : FDeletedCache) {
        r->Values = r->Old;
        r->Status = usUnmodified;
        FRows.Insert(FRows.Size(), r);
    }
    FDeletedCache.clear();
    // Dropping inserted rows may leave the index past the end, so it is pulled back to the last
    // row; if there was no current row but rows exist again, the first one is taken.
    FCurrent = std::min(FCurrent, int(FRows.Size()) - 1);
    if (FCurrent < 0 && !FRows.Empty())
        FCurrent = 0;
    FBof = FCurrent <= 0;
    FEof = FCurrent < 0;
    DataEvent(TDataEvent::DataSetChange);
}

// ---- data sources ----

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls()
{
    // Calls nest, and a surplus call is ignored. After two DisableControls the first
    // EnableControls sends nothing; the second sends a single DataSetChange if anything was held
    // back.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        DataEvent(TDataEvent::DataSetChange);
    }
}

void TDataSet::AddDataSource(TDataSource *Source)
{
    if (!FDataSources.contains(Source)) {
        FDataSources.append(Source);
        // Asks to be told when the source is destroyed; Notification then takes it off the list,
        // so no dangling pointer is left there.
        Source->FreeNotification(this);
    }
}

void TDataSet::RemoveDataSource(TDataSource *Source) { FDataSources.removeAll(Source); }

void TDataSet::DataEvent(TDataEvent Event, TField *Field)
{
    // While controls are disabled only state changes go out; the rest is one change later.
    if (FDisableCount > 0 && Event != TDataEvent::UpdateState && Event != TDataEvent::UpdateRecord &&
        Event != TDataEvent::ActiveChange) {
        FChangedWhileDisabled = true;
        return;
    }
    // Iterates over a copy, because a source's reaction may add or remove sources in FDataSources.
    for (TDataSource *s : QList<TDataSource *>(FDataSources))
        s->DataEvent(Event, Field);
}

} // namespace vel
