// TpFIBDataSet: rows from SelectSQL, posted changes through InsertSQL, UpdateSQL and DeleteSQL,
// RefreshSQL, and its field classes.
#include "platform/db/FIBDataSet.h"
#include "platform/forms/ActnList.h"
#include "platform/rtl/DroppedError.h"
#include <QRegularExpression>

namespace vel {

// Reads rows through one select statement and writes posted rows through separate insert, update
// and delete statements. Opening settles the transaction, prepares, binds parameters and describes
// the columns; rows are then fetched on demand. Parameters are filled by name from the row, the
// master data set or the data set's own parameters. Reads and writes may use different
// transactions, and a write is refreshed before it is committed. A change in the master reopens
// the rows only when a bound value differs. Column positions of the select statement index every
// stored row.
VEL_PUBLISHED(TpFIBDataSet)
{
    p.Property("Database", &TpFIBDataSet::Database, &TpFIBDataSet::SetDatabase);
    p.Property("Transaction", &TpFIBDataSet::Transaction, &TpFIBDataSet::SetTransaction);
    p.Property("UpdateTransaction", &TpFIBDataSet::UpdateTransaction, &TpFIBDataSet::SetUpdateTransaction);
    p.Property("SelectSQL", &TpFIBDataSet::SelectSQL, &TpFIBDataSet::SetSelectSQL);
    p.Property("InsertSQL", &TpFIBDataSet::InsertSQL, &TpFIBDataSet::SetInsertSQL);
    p.Property("UpdateSQL", &TpFIBDataSet::UpdateSQL, &TpFIBDataSet::SetUpdateSQL);
    p.Property("DeleteSQL", &TpFIBDataSet::DeleteSQL, &TpFIBDataSet::SetDeleteSQL);
    p.Property("RefreshSQL", &TpFIBDataSet::RefreshSQL, &TpFIBDataSet::SetRefreshSQL);
    p.Property("DataSource", &TpFIBDataSet::DataSource, &TpFIBDataSet::SetDataSource);
    p.Property("AutoCommit", &TpFIBDataSet::AutoCommit, &TpFIBDataSet::SetAutoCommit).Default(false);
    p.Property("Options", &TpFIBDataSet::Options, &TpFIBDataSet::SetOptions)
        .Default(TpFIBDsOptions{poRefreshAfterPost, poStartTransaction});
    p.Property("KeyFields", &TpFIBDataSet::KeyFields, &TpFIBDataSet::SetKeyFields);
    p.Property("GeneratorName", &TpFIBDataSet::GeneratorName, &TpFIBDataSet::SetGeneratorName);
    p.Property("CycleAppend", &TpFIBDataSet::CycleAppend, &TpFIBDataSet::SetCycleAppend).Default(false);
    p.Property("CycleAppendAction", &TpFIBDataSet::CycleAppendAction, &TpFIBDataSet::SetCycleAppendAction);
    p.Property("Container", &TpFIBDataSet::Container, &TpFIBDataSet::SetContainer);
}

namespace {

// The field class that shows a column.
TClass FieldClassOf(const TFIBColumn &c)
{
    switch (c.SQLType) {
    case SQL_TEXT:
        // Charset id 1 is shown as bytes; other character columns are shown as text.
        return c.CharsetId() == 1 ? TBytesField::StaticClass() : TFIBStringField::StaticClass();
    case SQL_VARYING:
        return c.CharsetId() == 1 ? TVarBytesField::StaticClass() : TFIBStringField::StaticClass();
    case SQL_SHORT:
        // Firebird stores NUMERIC as a scaled integer, so a column with a scale needs a decimal
        // field: 12.50 with scale -2 arrives as 1250. The same holds for the two larger integer
        // types below.
        return c.Scale ? TBCDField::StaticClass() : TSmallintField::StaticClass();
    case SQL_LONG:
        return c.Scale ? TBCDField::StaticClass() : TIntegerField::StaticClass();
    case SQL_INT64:
        return c.Scale ? TBCDField::StaticClass() : TLargeintField::StaticClass();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TFloatField::StaticClass();
    case SQL_TYPE_DATE:
        return TDateField::StaticClass();
    case SQL_TYPE_TIME:
        return TTimeField::StaticClass();
    case SQL_TIMESTAMP:
        return TDateTimeField::StaticClass();
    case SQL_BOOLEAN:
        return TBooleanField::StaticClass();
    case SQL_BLOB:
        return c.SubType == 1 ? TFIBMemoField::StaticClass() : TBlobField::StaticClass();
    default:
        return TVariantField::StaticClass();
    }
}

// A generator's name as an SQL identifier (it comes from the form, and is quoted anyway).
QString QuotedIdentifier(const QString &Name)
{
    // Only upper-case names go unquoted, because Firebird folds unquoted names to upper case.
    // GEN_A stays as it is, while Gen_a becomes "Gen_a", with any inner quote doubled.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(Name).hasMatch())
        return Name;
    return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool HasText(const TStrings *s) { return !s->Text().trimmed().isEmpty(); }

} // namespace

TpFIBDataSet::TpFIBDataSet(TComponent *AOwner)
    : TDataSet(AOwner), FSelectSQL(new TStringList), FInsertSQL(new TStringList), FUpdateSQL(new TStringList),
      FDeleteSQL(new TStringList), FRefreshSQL(new TStringList)
{
    // Any edit of the select text closes the data set and rebuilds its parameters. The other four
    // texts are read when they are next used, so they need no handler.
    FSelectSQL->OnChange = [this](TStrings *) { SQLChanged(); };
}

TpFIBDataSet::~TpFIBDataSet()
{
    // An exception leaving a destructor would end the program, so a failed close is only recorded.
    try {
        Close();
    } catch (const Exception &) {
        DropError("the data set could not be closed; it goes away either way", TDropKind::Noteworthy);
    }
    FMasterLink.SetDataSource(nullptr);
    SetContainer(nullptr);
    SetDatabase(nullptr);
    FClientOf.LeaveAll(this);
    // The handler captures this object and must not run while the lists are being deleted.
    FSelectSQL->OnChange = nullptr;
    for (TStringList *s : {FSelectSQL, FInsertSQL, FUpdateSQL, FDeleteSQL, FRefreshSQL})
        delete s;
}

void TpFIBDataSet::SetDatabase(TpFIBDatabase *Value)
{
    if (Value == FDatabase)
        return;
    // Closed while the old database is still assigned, since InternalClose looks at FDatabase to
    // decide whether the cursor can be closed. The statements belong to the old connection and are
    // dropped before the switch.
    if (Active())
        Close();
    for (TFIBStatement *s : {&FSelect, &FInsert, &FUpdate, &FDelete, &FRefresh, &FGenerator})
        s->Drop();
    RelinkClient(this, this, FDatabase, Value);
}

void TpFIBDataSet::SetTransaction(TpFIBTransaction *Value)
{
    if (Value == FTransaction)
        return;
    if (Active())
        Close();
    FTransaction = Value;
    if (Value) {
        Value->FreeNotification(this);
        // A transaction can bring its default database along, but never replaces one already
        // assigned.
        if (!FDatabase)
            SetDatabase(Value->DefaultDatabase());
    }
}

void TpFIBDataSet::SetUpdateTransaction(TpFIBTransaction *Value)
{
    if (Value == FUpdateTransaction)
        return;
    FUpdateTransaction = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TpFIBDataSet::SetDataSource(TDataSource *Value)
{
    if (Value == FMasterLink.DataSource())
        return;
    if (Value && Value->DataSet() == this)
        throw EDatabaseError(QStringLiteral("%1: a data set cannot be its own master").arg(Name()));
    if (Value)
        Value->FreeNotification(this);
    FMasterLink.SetDataSource(Value);
}

void TpFIBDataSet::SetCycleAppendAction(TBasicAction *Value)
{
    FCycleAppendAction = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TpFIBDataSet::SetContainer(TDataSetsContainer *Value)
{
    if (Value == FContainer)
        return;
    if (FContainer)
        FContainer->RemoveDataSet(this);
    FContainer = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->AddDataSet(this);
    }
}

void TpFIBDataSet::DataSetEvent(TKindDataSetEvent Kind)
{
    if (FContainer)
        FContainer->DataSetEvent(this, Kind);
}

void TpFIBDataSet::Notification(TComponent *AComponent, TOperation Operation)
{
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // DatabaseClosing runs before the pointer is cleared, so statements are dropped and the rows
    // closed while FDatabase is still set.
    if (AComponent == FDatabase) {
        DatabaseClosing();
        FDatabase = nullptr;
    }
    if (AComponent == FTransaction) {
        if (Active())
            DatabaseClosing();
        FTransaction = nullptr;
    }
    if (AComponent == FUpdateTransaction)
        FUpdateTransaction = nullptr;
    if (AComponent == FMasterLink.DataSource())
        FMasterLink.SetDataSource(nullptr);
    if (AComponent == FCycleAppendAction)
        FCycleAppendAction = nullptr;
    if (AComponent == FContainer)
        FContainer = nullptr;
}

void TpFIBDataSet::SQLChanged()
{
    if (Active())
        Close();
    FSelect.Drop(); // freed with the attachment, or at the next prepare
    FParams.SetOwnerName(Name());
    // The names come from parsing the text, so parameters exist before the statement is prepared
    // and without a connection.
    FParams.SetNames(ParseSQLParams(FSelectSQL->Text()).Names);
}

// ---- database and transactions ----

TpFIBDatabase *TpFIBDataSet::CheckDatabase() const
{
    // The data set's own database wins; otherwise the default database of its transaction serves.
    TpFIBDatabase *db = FDatabase ? FDatabase : (FTransaction ? FTransaction->DefaultDatabase() : nullptr);
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: Database not assigned").arg(Name()));
    db->CheckConnected();
    return db;
}

TpFIBTransaction *TpFIBDataSet::ReadTransaction() const
{
    TpFIBTransaction *tr = FTransaction ? FTransaction : CheckDatabase()->DefaultTransaction();
    if (!tr)
        throw EDatabaseError(QStringLiteral("%1: Transaction not assigned").arg(Name()));
    return tr;
}

TpFIBTransaction *TpFIBDataSet::WriteTransaction() const
{
    // Looks for the most specific choice first: the data set's update transaction, then the
    // database's default one, and last the transaction used for reading. In that last case reads
    // and writes share one transaction, which CommitIfAuto has to allow for.
    if (FUpdateTransaction)
        return FUpdateTransaction;
    if (TpFIBTransaction *tr = CheckDatabase()->DefaultUpdateTransaction())
        return tr;
    return ReadTransaction();
}

TpFIBTransaction *TpFIBDataSet::StartedTransaction(TpFIBTransaction *ATransaction) const
{
    // An idle transaction is started only if poStartTransaction is set; without the option the
    // caller must have started it.
    if (!ATransaction->Active()) {
        if (!FOptions.Contains(poStartTransaction))
            throw EDatabaseError(QStringLiteral("%1: Transaction %2 is not active").arg(Name(), ATransaction->Name()));
        ATransaction->StartTransaction();
    }
    return ATransaction;
}

// ---- parameters ----

Variant TpFIBDataSet::MasterValue(const QString &Name, bool &Found) const
{
    // Found tells a master field that holds null from a name the master does not have; both return
    // Null.
    Found = false;
    TDataSet *master = FMasterLink.DataSet();
    if (!master || !master->Active())
        return Variant::Null();
    // The full name is tried first, then the name without its prefix: MAS_ID takes a master column
    // MAS_ID if there is one, otherwise ID.
    TField *f = master->FindField(Name);
    if (!f && Name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive))
        f = master->FindField(Name.mid(4));
    if (!f)
        return Variant::Null();
    Found = true;
    return f->Value();
}

std::vector<Variant> TpFIBDataSet::SelectValues() const
{
    // Values stand in the order of the prepared statement's parameters, so FSelect must be
    // prepared before this is called. A field found in the master overrides the value set in
    // Params.
    std::vector<Variant> values = FParams.Values(FSelect.ParamNames());
    if (!FMasterLink.DataSource())
        return values;
    for (size_t i = 0; i < values.size(); ++i) {
        const QString &name = FSelect.ParamNames()[qsizetype(i)];
        bool found = false;
        Variant v = MasterValue(name, found);
        if (found)
            values[i] = v;
    }
    return values;
}

std::vector<Variant> TpFIBDataSet::RowValues(const TFIBStatement &Statement, const QString &What,
                                             const std::vector<Variant> &New, const std::vector<Variant> &Old) const
{
    // Rows hold every result column, also those no designed field shows.
    auto valueOf = [&](const std::vector<Variant> &row, const QString &columnName, const Variant &none) {
        // Without such a column, an empty none gives no value and lets the search go on, while a
        // Null none settles the parameter as null.
        const int i = ColumnIndex(columnName);
        return i >= 0 && size_t(i) < row.size() ? std::optional<Variant>(row[size_t(i)])
                                                : (none.IsEmpty() ? std::nullopt : std::optional<Variant>(none));
    };
    std::vector<Variant> values;
    for (const QString &name : Statement.ParamNames()) {
        std::optional<Variant> v;
        // OLD_ID reads ID from the old row. An insert has no old row, so there the parameter is
        // null. NEW_ID reads ID from the new row, but only if a column ID exists; otherwise the
        // whole name is looked up below.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            v = valueOf(Old, name.mid(4), Old.empty() ? Variant::Null() : Variant());
        else if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive) && ColumnIndex(name.mid(4)) >= 0)
            v = valueOf(New, name.mid(4), Variant());
        // Next comes a column with the parameter's full name, then the master, then the data set's
        // own parameters.
        if (!v)
            v = valueOf(New, name, Variant());
        if (!v) {
            bool found = false;
            Variant m = MasterValue(name, found);
            if (found)
                v = m;
        }
        if (!v && FindParam(name))
            v = FindParam(name)->Value();
        // A name found nowhere stops the write; binding null instead could change or miss the
        // wrong rows.
        if (!v)
            throw EDatabaseError(QStringLiteral("%1: parameter %2 of %3 names no field").arg(Name(), name, What));
        values.push_back(*v);
    }
    return values;
}

// ---- reading ----

std::vector<TDataSet::TColumnDef> TpFIBDataSet::InternalOpen()
{
    TpFIBDatabase *db = CheckDatabase();
    // The transaction has to be running before Prepare and Execute use it.
    TpFIBTransaction *tr = StartedTransaction(ReadTransaction());
    FSelect.SetOwnerName(QStringLiteral("SelectSQL of ") + Name());
    FSelect.Prepare(db, tr, FSelectSQL->Text());
    if (!FSelect.IsSelect())
        throw EDatabaseError(QStringLiteral("%1: SelectSQL is not a select statement").arg(Name()));
    // Kept so that MasterChanged can tell whether the master's values have really changed since
    // the rows were read.
    FOpenParams = SelectValues();
    FSelect.Execute(tr, FOpenParams);
    // Joins the transaction as a client; TransactionEnding then reads the remaining rows before
    // the cursor is lost.
    FClientOf.Join(tr, this);
    std::vector<TColumnDef> columns;
    for (const TFIBColumn &c : FSelect.Columns()) {
        TColumnDef d;
        d.Name = c.Name;
        // Columns without a table, such as expressions, have an empty origin.
        d.Origin = c.RelName.isEmpty() ? QString() : c.RelName + QLatin1Char('.') + c.SQLName;
        d.FieldClass = FieldClassOf(c);
        // Length counts bytes, and Firebird reserves four per UTF8 character: VARCHAR(20) arrives
        // with length 80, and 80 / 4 gives a size of 20. Other character sets and types keep the
        // byte length.
        d.Size = (c.SQLType == SQL_TEXT || c.SQLType == SQL_VARYING) && db->Charset().IsUtf8() ? c.Length / 4 : c.Length;
        columns.push_back(d);
    }
    return columns;
}

bool TpFIBDataSet::InternalFetch(std::vector<Variant> &Values) { return FSelect.Fetch(Values); }

void TpFIBDataSet::InternalClose()
{
    // Without a connection there is no server cursor left to close, and trying would only raise an
    // error.
    if (FSelect.CursorOpen() && FDatabase && FDatabase->Connected())
        FSelect.CloseCursor();
}

void TpFIBDataSet::TransactionEnding(TpFIBTransaction *Transaction)
{
    // The rows stay: what is left of the cursor is read before the transaction ends.
    if (Active() && FSelect.CursorTransaction() == Transaction)
        FetchAll();
}

void TpFIBDataSet::DatabaseClosing()
{
    // The statements go before Close, so none of them outlives the connection they were prepared
    // on.
    for (TFIBStatement *s : {&FSelect, &FInsert, &FUpdate, &FDelete, &FRefresh, &FGenerator})
        s->Drop();
    if (Active())
        Close();
}

QString TpFIBDataSet::SQLFieldName(const QString &FieldName) const
{
    // Looks up by the name the rows go by and returns the column's name in its table, the same one
    // Origin uses. The columns are those of the last prepared select.
    for (const TFIBColumn &c : FSelect.Columns())
        if (c.Name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return c.SQLName;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), FieldName));
}

TField *TpFIBDataSet::KeyField() const
{
    // Only the first name counts: "ID; LINE" gives ID. An empty list gives an empty string here,
    // which is refused.
    const QString first = FKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0).trimmed();
    if (first.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: KeyFields is empty").arg(Name()));
    return FieldByName(first);
}

bool TpFIBDataSet::CanModify() const
{
    // One of the three texts is enough; an operation whose own text is missing is refused later,
    // in Write.
    return Active() && (HasText(FInsertSQL) || HasText(FUpdateSQL) || HasText(FDeleteSQL));
}

// ---- writing ----

void TpFIBDataSet::Write(TFIBStatement &Statement, TStrings *SQL, const QString &What, const std::vector<Variant> &New,
                         const std::vector<Variant> &Old)
{
    if (!HasText(SQL))
        throw EDatabaseError(QStringLiteral("%1: %2 is empty").arg(Name(), What));
    TpFIBTransaction *tr = StartedTransaction(WriteTransaction());
    Statement.SetOwnerName(What + QStringLiteral(" of ") + Name());
    Statement.Prepare(CheckDatabase(), tr, SQL->Text());
    // RowValues needs the parameter names, so it can be called only after Prepare.
    Statement.Execute(tr, RowValues(Statement, What, New, Old));
}

void TpFIBDataSet::InternalInsert(TRecordData &Record)
{
    // No old row is passed, so OLD_ parameters are bound as null.
    Write(FInsert, FInsertSQL, QStringLiteral("InsertSQL"), Record.Values, {});
}

void TpFIBDataSet::InternalUpdate(TRecordData &Record, const std::vector<Variant> &Old)
{
    Write(FUpdate, FUpdateSQL, QStringLiteral("UpdateSQL"), Record.Values, Old);
}

void TpFIBDataSet::InternalDelete(const TRecordData &Record)
{
    // The deleted row serves as both new and old, so ID and OLD_ID in DeleteSQL mean the same
    // value. There is no row to refresh afterwards, which is why the commit happens here and not
    // in AfterWrite.
    Write(FDelete, FDeleteSQL, QStringLiteral("DeleteSQL"), Record.Values, Record.Values);
    if (!CachedUpdates())
        CommitIfAuto();
}

void TpFIBDataSet::AfterWrite(TRecordData &Record)
{
    // The row is read back before the commit, inside the transaction that wrote it, and so
    // includes what triggers and defaults filled in. Old takes the same values, so the next update
    // compares with what the database holds. If no row comes back, the posted values stay.
    if (FOptions.Contains(poRefreshAfterPost) && HasText(FRefreshSQL)) {
        std::vector<Variant> row;
        if (ReadRow(Record.Values, row)) {
            Record.Values = row;
            Record.Old = row;
        }
    }
    CommitIfAuto();
}

void TpFIBDataSet::CommitIfAuto()
{
    if (!FAutoCommit)
        return;
    TpFIBTransaction *tr = WriteTransaction();
    if (!tr->Active())
        return;
    // A plain commit would close a cursor open in the same transaction. With a separate update
    // transaction, or after all rows are read, nothing hangs on it and it can end fully.
    if (tr == ReadTransaction() && FSelect.CursorOpen())
        tr->CommitRetaining(); // keep the cursor of the rows not read yet
    else
        tr->Commit();
}

bool TpFIBDataSet::ReadRow(const std::vector<Variant> &Values, std::vector<Variant> &Row)
{
    // Reads through the write transaction, because changes not yet committed are invisible to any
    // other.
    TpFIBTransaction *tr = StartedTransaction(WriteTransaction());
    FRefresh.SetOwnerName(QStringLiteral("RefreshSQL of ") + Name());
    FRefresh.Prepare(CheckDatabase(), tr, FRefreshSQL->Text());
    FRefresh.Execute(tr, RowValues(FRefresh, QStringLiteral("RefreshSQL"), Values, Values));
    std::vector<Variant> got;
    // A statement that is no select returns its single row with Execute; an empty output row
    // counts as not found.
    const bool found = FRefresh.IsSelect() ? FRefresh.Fetch(got) : !(got = FRefresh.OutputRow()).empty();
    // Closed before the result is judged, so no cursor stays open on either way out.
    if (FRefresh.CursorOpen())
        FRefresh.CloseCursor();
    if (!found)
        return false;
    // RefreshSQL may read some of the columns, in any order: they go by name.
    Row = Values;
    // Columns that RefreshSQL does not return keep their given values. With rows of ID, NAME, QTY
    // and a refresh returning only QTY, got[0] goes to position 2 and the rest stays. Names
    // unknown to the select are skipped.
    for (size_t i = 0; i < FRefresh.Columns().size() && i < got.size(); ++i)
        if (const int at = ColumnIndex(FRefresh.Columns()[i].Name); at >= 0 && size_t(at) < Row.size())
            Row[size_t(at)] = got[i];
    return true;
}

void TpFIBDataSet::Refresh()
{
    CheckBrowseMode();
    // Without RefreshSQL or a current row there is nothing to read singly, so the base class
    // refreshes.
    if (!HasText(FRefreshSQL) || !CurrentRecord()) {
        TDataSet::Refresh();
        return;
    }
    std::vector<Variant> row;
    // If the row is no longer found, the values on show are left as they were.
    if (ReadRow(CurrentRecord()->Values, row))
        ReplaceCurrentValues(row);
}

void TpFIBDataSet::FullRefresh()
{
    CheckBrowseMode();
    Reopen();
}

void TpFIBDataSet::InitNewRecord()
{
    // Needs both a generator and a key field. The key is fetched when the record is begun, so it
    // is known before posting; Firebird does not take generator numbers back, so a cancelled
    // record leaves a gap.
    if (!FGeneratorName.trimmed().isEmpty() && !FKeyFields.trimmed().isEmpty()) {
        TpFIBTransaction *tr = StartedTransaction(WriteTransaction());
        FGenerator.SetOwnerName(QStringLiteral("the generator of ") + Name());
        FGenerator.Prepare(CheckDatabase(), tr,
                           QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(QuotedIdentifier(FGeneratorName.trimmed())));
        FGenerator.Execute(tr, {});
        std::vector<Variant> row;
        FGenerator.Fetch(row);
        FGenerator.CloseCursor();
        // at() throws if no row was fetched, so a key is never set from a missing value.
        KeyField()->SetValue(row.at(0));
    }
    // A new detail row belongs to the master's current row.
    if (FMasterLink.DataSet()) {
        // The select's parameters tell which fields tie detail to master. For ORDER_ID =
        // :MAS_ORDER_ID the master's ORDER_ID goes into the new row's ORDER_ID. Fields that
        // already hold a value, such as a generated key, are left alone.
        for (const QString &name : FSelect.ParamNames()) {
            bool found = false;
            const Variant v = MasterValue(name, found);
            TField *own = FindField(name.startsWith(QLatin1String("MAS_"), Qt::CaseInsensitive) ? name.mid(4) : name);
            if (found && own && own->IsNull())
                own->SetValue(v);
        }
    }
}

int TpFIBDataSet::ColumnIndex(const QString &Name) const
{
    // The position found here is also the position in a row's values. Case is ignored, the first
    // of equal names wins, and -1 means no such column.
    const std::vector<TFIBColumn> &columns = FSelect.Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TpFIBDataSet::Posted(bool Inserted)
{
    // Only a posted insert leads to another new record; a posted edit does not.
    if (!Inserted || !FCycleAppend)
        return;
    // The action runs the application's own append (required master fields, events);
    // one that does nothing leaves the plain append.
    if (FCycleAppendAction && FCycleAppendAction->Execute())
        return;
    // Appends only from browse state, so a record already being edited or inserted is not
    // disturbed.
    if (State() == dsBrowse)
        Append();
}

// ---- master and detail ----

void TpFIBDataSet::MasterChanged()
{
    // Rows being edited or inserted are not reloaded under the user.
    if (!Active() || State() != dsBrowse)
        return;
    TDataSet *master = FMasterLink.DataSet();
    if (!master || !master->Active()) {
        // Checked before Close, which would discard the cached changes.
        if (UpdatesPending())
            throw EDatabaseError(QStringLiteral("%1 has cached changes: apply or cancel them first").arg(Name()));
        Close();
        return;
    }
    const std::vector<Variant> values = SelectValues();
    bool same = values.size() == FOpenParams.size();
    // Two values match if both are null, or if base type and text are equal. Moving the master
    // from ID 7 to 8 reopens the details; editing another master column leaves 7 against 7, and
    // the rows and current position stay.
    for (size_t i = 0; same && i < values.size(); ++i)
        same = (values[i].IsNull() && FOpenParams[i].IsNull()) ||
               (!values[i].IsNull() && !FOpenParams[i].IsNull() && VarToStr(values[i]) == VarToStr(FOpenParams[i]) &&
                values[i].BaseType() == FOpenParams[i].BaseType());
    if (same)
        return;
    // Reached only when the values differ, so a master event that changes nothing is no error even
    // with cached changes.
    if (UpdatesPending())
        throw EDatabaseError(QStringLiteral("%1 has cached changes: apply or cancel them first").arg(Name()));
    Close();
    Open();
}

} // namespace vel
