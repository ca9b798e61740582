// TpFIBTransaction: a transaction's parameters, start, commit and rollback, and the data sets and
// queries that use it.
#include "platform/db/FIBTransaction.h"
#include "platform/rtl/DroppedError.h"

namespace vel {

// Keeps one Firebird transaction handle, where a nonzero FHandle is the sole meaning of "active".
// StartTransaction turns the TRParams words into a parameter buffer and opens the handle on the
// default database; the four public commit and rollback methods funnel into EndTransaction, which
// tells the registered clients before a final end. The link with the database runs both ways, so
// it is changed through SetDefaultDatabase and cut by Notification. TTransactionClients keeps the
// client's side of the registration, so that a client can leave the transactions it joined.
VEL_PUBLISHED(TpFIBTransaction)
{
    p.Property("DefaultDatabase", &TpFIBTransaction::DefaultDatabase, &TpFIBTransaction::SetDefaultDatabase);
    p.Property("TRParams", &TpFIBTransaction::TRParams, &TpFIBTransaction::SetTRParams);
    p.Property("Active", &TpFIBTransaction::ActiveValue, &TpFIBTransaction::SetActive).Default(false);
}

TpFIBTransaction::TpFIBTransaction(TComponent *AOwner) : TComponent(AOwner), FTRParams(new TStringList) {}

TpFIBTransaction::~TpFIBTransaction()
{
    if (Active()) {
        try {
            Rollback(); // never commit on the way out
        } catch (const Exception &) {
            DropError("the rollback failed on the way out; the server rolls a lost transaction back",
                      TDropKind::Noteworthy);
            // With the handle still set, SetDefaultDatabase below would see an active transaction
            // and throw out of the destructor.
            FHandle = 0;
        }
    }
    SetDefaultDatabase(nullptr);
    delete FTRParams;
}

void TpFIBTransaction::SetDefaultDatabase(TpFIBDatabase *Value)
{
    // This test comes before the active check, so assigning the same database again is accepted
    // while the transaction runs.
    if (Value == FDefaultDatabase)
        return;
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot change the database of %1 while it is active").arg(Name()));
    if (FDefaultDatabase)
        FDefaultDatabase->RemoveTransaction(this);
    FDefaultDatabase = Value;
    if (Value) {
        // FreeNotification makes the database's destruction arrive in Notification, which clears
        // the pointer before it can dangle.
        Value->FreeNotification(this);
        Value->AddTransaction(this);
    }
}

void TpFIBTransaction::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDefaultDatabase) {
        // The handle is forgotten without a call to the server; from here on the transaction reads
        // as inactive and CheckDatabase throws.
        FHandle = 0;
        FDefaultDatabase = nullptr;
    }
}

void TpFIBTransaction::SetActive(bool Value)
{
    if (KeepStreamedValue(*this, Value, FStreamedActive, Active()) || Value == Active())
        return;
    // Switching Active off discards the work; keeping it takes an explicit Commit.
    if (Value)
        StartTransaction();
    else
        Rollback();
}

void TpFIBTransaction::Loaded()
{
    TComponent::Loaded();
    // A start needs DefaultDatabase and TRParams, so a streamed Active waits until loading is
    // over. In the designer it is kept but not acted on.
    if (FStreamedActive && !ComponentState().Contains(csDesigning))
        StartTransaction();
}

TpFIBDatabase *TpFIBTransaction::CheckDatabase() const
{
    if (!FDefaultDatabase)
        throw EDatabaseError(QStringLiteral("Transaction %1 has no database").arg(Name()));
    FDefaultDatabase->CheckConnected();
    return FDefaultDatabase;
}

QByteArray TpFIBTransaction::BuildTPB() const
{
    static const QList<QPair<QLatin1String, char>> words = {
        {QLatin1String("read"), char(isc_tpb_read)},
        {QLatin1String("write"), char(isc_tpb_write)},
        {QLatin1String("read_committed"), char(isc_tpb_read_committed)},
        {QLatin1String("rec_version"), char(isc_tpb_rec_version)},
        {QLatin1String("no_rec_version"), char(isc_tpb_no_rec_version)},
        {QLatin1String("concurrency"), char(isc_tpb_concurrency)},
        {QLatin1String("consistency"), char(isc_tpb_consistency)},
        {QLatin1String("wait"), char(isc_tpb_wait)},
        {QLatin1String("nowait"), char(isc_tpb_nowait)},
    };
    // The buffer is a version byte followed by one byte per word, in list order. The lines
    // "read_committed", " ISC_TPB_REC_VERSION" and "nowait" thus give four bytes, as trimming,
    // lower case and the cut of the 8-character prefix leave "rec_version".
    QByteArray tpb(1, char(isc_tpb_version3));
    for (int i = 0; i < FTRParams->Count(); ++i) {
        QString word = FTRParams->Get(i).trimmed().toLower();
        if (word.isEmpty())
            continue;
        if (word.startsWith(QLatin1String("isc_tpb_")))
            word = word.mid(8);
        auto it = std::find_if(words.begin(), words.end(), [&](const auto &w) { return w.first == word; });
        if (it == words.end())
            throw EDatabaseError(QStringLiteral("Unknown transaction parameter '%1' of %2").arg(word, Name()));
        tpb += it->second;
    }
    // A lone version byte means no words were given; StartTransaction then passes length 0 and a
    // null pointer, which selects Firebird's default transaction.
    return tpb.size() == 1 ? QByteArray() : tpb;
}

void TpFIBTransaction::StartTransaction()
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Transaction %1 is already active").arg(Name()));
    TpFIBDatabase *db = CheckDatabase();
    const QByteArray tpb = BuildTPB();
    ISC_STATUS_ARRAY status;
    // The function is variadic: the count 1 announces one group of database handle, buffer length
    // and buffer, whose types must be exact because the compiler cannot convert them.
    isc_start_transaction(status, &FHandle, 1, db->Handle(), unsigned(tpb.size()), tpb.isEmpty() ? nullptr : tpb.constData());
    db->Check(status, QStringLiteral("Cannot start transaction %1").arg(Name()));
}

void TpFIBTransaction::EnsureActive()
{
    if (!Active())
        StartTransaction();
}

void TpFIBTransaction::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Transaction %1 is not active").arg(Name()));
}

void TpFIBTransaction::EndTransaction(bool Committing, bool Retaining)
{
    TpFIBDatabase *db = nullptr;
    if (Retaining) {
        db = CheckDatabase();
        CheckActive();
    } else {
        CheckActive();
        db = CheckDatabase();
        // The loop runs over a copy because a client may call RemoveClient from its handler. A
        // retaining end skips this step, since the transaction stays open for its clients.
        for (TFIBClient *c : QList<TFIBClient *>(FClients))
            c->TransactionEnding(this);
    }
    const auto end = Committing ? (Retaining ? isc_commit_retaining : isc_commit_transaction)
                                : (Retaining ? isc_rollback_retaining : isc_rollback_transaction);
    ISC_STATUS_ARRAY status;
    // A successful final end makes the client library zero FHandle, which turns Active off; the
    // retaining calls leave it set.
    end(status, &FHandle);
    db->Check(status, QStringLiteral("Cannot %1 transaction %2")
                          .arg(Committing ? QStringLiteral("commit") : QStringLiteral("roll back"), Name()));
}

void TpFIBTransaction::Commit()
{
    EndTransaction(true);
}
void TpFIBTransaction::Rollback()
{
    EndTransaction(false);
}
void TpFIBTransaction::CommitRetaining()
{
    EndTransaction(true, true);
}
void TpFIBTransaction::RollbackRetaining()
{
    EndTransaction(false, true);
}

void TpFIBTransaction::DatabaseLost()
{
    if (FHandle) {
        ISC_STATUS_ARRAY status;
        // The status is left unread because an error is expected on a lost attachment; the handle
        // is zeroed below whatever the outcome.
        isc_rollback_transaction(status, &FHandle); // frees the client's side; the server already ended it
    }
    FHandle = 0;
}

void TpFIBTransaction::AddClient(TFIBClient *Client)
{
    if (!FClients.contains(Client))
        FClients.append(Client);
}

void TpFIBTransaction::RemoveClient(TFIBClient *Client) { FClients.removeAll(Client); }

void TTransactionClients::Join(TpFIBTransaction *Transaction, TFIBClient *Client)
{
    Transaction->AddClient(Client);
    if (!FList.contains(Transaction))
        FList.append(Transaction);
}

void TTransactionClients::LeaveAll(TFIBClient *Client)
{
    // The QPointer turns null when its transaction is destroyed, so transactions that died before
    // the client are skipped.
    for (const QPointer<TpFIBTransaction> &t : FList)
        if (t)
            t->RemoveClient(Client);
    FList.clear();
}

} // namespace vel
