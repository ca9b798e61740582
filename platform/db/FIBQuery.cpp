// TpFIBQuery: one statement with named parameters on a transaction, its rows read one at a time.
#include "platform/db/FIBQuery.h"

namespace vel {

// Runs one SQL statement and steps through its rows without buffering them. A change of the text
// closes the query and rebuilds the parameter list; ExecQuery then settles database and
// transaction, prepares, binds the values by name and executes. A select leaves a cursor open that
// Next reads forward, while other statements finish at once and may commit. FOpen, FEof and FBof
// describe the position, and the notifications from database and transaction reset them when the
// cursor can no longer be used.
VEL_PUBLISHED(TpFIBQuery)
{
    p.Property("Database", &TpFIBQuery::Database, &TpFIBQuery::SetDatabase);
    p.Property("Transaction", &TpFIBQuery::Transaction, &TpFIBQuery::SetTransaction);
    p.Property("SQL", &TpFIBQuery::SQL, &TpFIBQuery::SetSQL);
    p.Property("Options", &TpFIBQuery::Options, &TpFIBQuery::SetOptions);
    p.Property("ParamCheck", &TpFIBQuery::ParamCheck, &TpFIBQuery::SetParamCheck).Default(true);
    p.Property("GoToFirstRecordOnExecute", &TpFIBQuery::GoToFirstRecordOnExecute,
               &TpFIBQuery::SetGoToFirstRecordOnExecute).Default(true);
}

TpFIBQuery::TpFIBQuery(TComponent *AOwner)
    : TComponent(AOwner), FSQL(new TStringList), FStatement(QStringLiteral("query"))
{
    // Edits made directly through SQL() and those made by SetSQL both arrive here, so the
    // parameters follow the text.
    FSQL->OnChange = [this](TStrings *) { SQLChanged(); };
}

TpFIBQuery::~TpFIBQuery()
{
    // The transaction goes first: its setter calls Close, which needs FDatabase still set to close
    // the cursor on the server.
    SetTransaction(nullptr);
    SetDatabase(nullptr);
    FClientOf.LeaveAll(this);
    // Unhooked before the delete so that the list cannot call back into a query that is being
    // destroyed.
    FSQL->OnChange = nullptr;
    delete FSQL;
}

void TpFIBQuery::SetDatabase(TpFIBDatabase *Value)
{
    if (Value == FDatabase)
        return;
    Close();
    FStatement.Drop();
    RelinkClient(this, this, FDatabase, Value);
}

void TpFIBQuery::SetTransaction(TpFIBTransaction *Value)
{
    if (Value == FTransaction)
        return;
    Close();
    FTransaction = Value;
    if (Value) {
        Value->FreeNotification(this);
        // A query without a database takes the transaction's default one; a database already set
        // is kept.
        if (!FDatabase)
            SetDatabase(Value->DefaultDatabase());
    }
}

void TpFIBQuery::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The component being removed must not be used again, so the pointers to it are cleared here
    // without a call to the server.
    if (Operation != opRemove)
        return;
    if (AComponent == FTransaction) {
        FOpen = false;
        FTransaction = nullptr;
    }
    if (AComponent == FDatabase) {
        FStatement.Drop();
        FOpen = false;
        FDatabase = nullptr;
    }
}

void TpFIBQuery::SetParamCheck(bool Value)
{
    FParamCheck = Value;
    SQLChanged();
}

void TpFIBQuery::SQLChanged()
{
    Close();
    FParams.SetOwnerName(Name());
    // With ParamCheck off the list is empty. The statement itself is prepared again later, when
    // Prepare finds that the text differs.
    FParams.SetNames(FParamCheck ? ParseSQLParams(FSQL->Text()).Names : QStringList());
}

TpFIBTransaction *TpFIBQuery::CheckTransaction()
{
    // The query's own database and transaction win; a missing one is taken from the other's
    // default.
    TpFIBDatabase *db = FDatabase ? FDatabase : (FTransaction ? FTransaction->DefaultDatabase() : nullptr);
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: Database not assigned").arg(Name()));
    TpFIBTransaction *tr = FTransaction ? FTransaction : db->DefaultTransaction();
    if (!tr)
        throw EDatabaseError(QStringLiteral("%1: Transaction not assigned").arg(Name()));
    db->CheckConnected();
    if (!tr->Active()) {
        if (!FOptions.Contains(qoStartTransaction))
            throw EDatabaseError(QStringLiteral("%1: Transaction %2 is not active").arg(Name(), tr->Name()));
        tr->StartTransaction();
    }
    // The callers pass FDatabase to the statement right after this, so a database found through
    // the transaction has to be stored.
    if (!FDatabase)
        SetDatabase(db);
    FClientOf.Join(tr, this);
    return tr;
}

void TpFIBQuery::Prepare()
{
    TpFIBTransaction *tr = CheckTransaction();
    FStatement.Prepare(FDatabase, tr, FSQL->Text(), FParamCheck);
}

void TpFIBQuery::ExecQuery()
{
    Close();
    TpFIBTransaction *tr = CheckTransaction();
    FStatement.Prepare(FDatabase, tr, FSQL->Text(), FParamCheck);
    FColumnNames.clear();
    for (const TFIBColumn &c : FStatement.Columns())
        FColumnNames << c.Name;
    // The values are put in the order of the prepared statement's parameter names, since the
    // server binds by position.
    FStatement.Execute(tr, FParams.Values(FStatement.ParamNames()));
    if (FStatement.IsSelect()) {
        FOpen = true;
        FBof = true;
        FEof = false;
        // The fields exist by name from here on, even if no row follows.
        FFields.SetRow(FColumnNames, {});
        // With the option off, the first Next reads the first row. With it on, an empty result
        // leaves Bof and Eof both true.
        if (FGoToFirst)
            Fetch();
        return;
    }
    FFields.SetRow(FColumnNames, FStatement.OutputRow());
    FEof = FBof = true;
    // A select has returned above, so auto-commit cannot end the transaction under an open cursor.
    if (FOptions.Contains(qoAutoCommit) && tr->Active())
        tr->Commit();
}

void TpFIBQuery::ExecWP(const QStringList &ParamNames, const QList<Variant> &Values)
{
    // Checked before the first assignment, so a mismatch leaves the parameters untouched.
    // Parameters not named keep their current values.
    if (ParamNames.size() != Values.size())
        throw EDatabaseError(QStringLiteral("%1: %2 parameter names for %3 values").arg(Name()).arg(ParamNames.size()).arg(Values.size()));
    for (int i = 0; i < ParamNames.size(); ++i)
        ParamByName(ParamNames[i])->SetValue(Values[i]);
    ExecQuery();
}

void TpFIBQuery::Fetch()
{
    std::vector<Variant> row;
    if (FStatement.Fetch(row)) {
        FFields.SetRow(FColumnNames, row);
    } else {
        // FFields is not cleared, so the last row stays readable at Eof.
        FEof = true;
        FOpen = false;
    }
}

void TpFIBQuery::Next()
{
    // After Close, FEof is true and Next returns quietly. The exception is for a query that
    // Notification stopped in mid-read, where only FOpen was cleared.
    if (!FOpen && !FEof)
        throw EDatabaseError(QStringLiteral("%1: the query is not open").arg(Name()));
    if (FEof)
        return;
    FBof = false;
    Fetch();
}

void TpFIBQuery::Close()
{
    FOpen = false;
    FEof = FBof = true;
    // Closes only the cursor; the statement stays prepared for the next run. Without a connection
    // there is no server to ask.
    if (FStatement.CursorOpen() && FDatabase && FDatabase->Connected())
        FStatement.CloseCursor();
}

void TpFIBQuery::DatabaseClosing()
{
    FOpen = false;
    FEof = true;
    FStatement.Drop();
}

void TpFIBQuery::TransactionEnding(TpFIBTransaction *Transaction)
{
    // A cursor opened in another transaction is left alone.
    if (FStatement.CursorTransaction() == Transaction)
        Close();
}

} // namespace vel
