#pragma once
// TpFIBTransaction: a Firebird transaction on one database. TRParams take the usual
// words, one a line: "read", "write", "read_committed", "rec_version", "no_rec_version",
// "concurrency", "consistency", "wait", "nowait" (an "isc_tpb_" prefix is allowed).
#include "platform/db/FIBDatabase.h"
#include <QPointer>

namespace vel {

class TpFIBTransaction : public TComponent {
    VEL_CLASS(TpFIBTransaction, TComponent)

public:
    explicit TpFIBTransaction(TComponent *AOwner);
    ~TpFIBTransaction() override;

    TpFIBDatabase *DefaultDatabase() const { return FDefaultDatabase; }
    void SetDefaultDatabase(TpFIBDatabase *Value);
    TStrings *TRParams() const { return FTRParams; }
    void SetTRParams(TStrings *Value) { FTRParams->Assign(Value); }
    bool Active() const { return FHandle != 0; }
    // The published value: while designed, the one kept for the running application.
    bool ActiveValue() const { return Active() || (ComponentState().Contains(csDesigning) && FStreamedActive); }
    void SetActive(bool Value);
    bool InTransaction() const { return Active(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    void CommitRetaining();
    void RollbackRetaining();

    // For the layer itself.
    isc_tr_handle *Handle() { return &FHandle; }
    TpFIBDatabase *CheckDatabase() const;
    // Starts the transaction when it is not active.
    void EnsureActive();
    // The attachment is gone: forget the handle (the server ended the transaction).
    void DatabaseLost();
    void AddClient(TFIBClient *Client);
    void RemoveClient(TFIBClient *Client);

    void Loaded() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QByteArray BuildTPB() const;
    void CheckActive() const;
    // Ends the transaction (its clients told first), or with Retaining keeps it open.
    void EndTransaction(bool Committing, bool Retaining = false);

    TpFIBDatabase *FDefaultDatabase = nullptr;
    TStringList *FTRParams;
    bool FStreamedActive = false;
    isc_tr_handle FHandle = 0;
    QList<TFIBClient *> FClients;
};

// The transactions a query or data set has joined as a client, so it can leave them all.
class TTransactionClients {
public:
    void Join(TpFIBTransaction *Transaction, TFIBClient *Client);
    void LeaveAll(TFIBClient *Client);

private:
    QList<QPointer<TpFIBTransaction>> FList;
};

} // namespace vel
