#pragma once
// TpFIBDatabase: one attachment to a Firebird database.
//
// DBName is what Firebird takes: a plain file path opens the embedded engine in this
// process (no server, no password check); "host:path" or "host/port:path" reaches a server.
// When the setting VELMORA_DB_SERVER (environment; "host" or "host/port") is not empty, a
// plain path goes to that server instead, so one application runs embedded or against a
// server without a change. DBParams hold "user_name=", "password=", "sql_role_name=" and
// "lc_ctype=" lines (the connection character set, UTF8 when none is given).
#include "platform/db/DB.h"
#include "platform/db/FIBCharset.h"
#include "platform/db/FIBError.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Component.h"
#include <ibase.h>

namespace vel {

class TpFIBTransaction;

// What lives on an attachment or a transaction and must let go of it first.
class TFIBClient {
public:
    virtual ~TFIBClient() = default;
    // The attachment closes (or is lost): free every handle on it.
    virtual void DatabaseClosing() = 0;
    // The transaction ends (commit or rollback, not retaining): finish open cursors on it.
    virtual void TransactionEnding(TpFIBTransaction *Transaction) {}
};

class TpFIBDatabase : public TComponent {
    VEL_CLASS(TpFIBDatabase, TComponent)

public:
    explicit TpFIBDatabase(TComponent *AOwner);
    ~TpFIBDatabase() override;

    QString DBName() const { return FDBName; }
    void SetDBName(const QString &Value);
    TStrings *DBParams() const { return FDBParams; }
    void SetDBParams(TStrings *Value) { FDBParams->Assign(Value); }
    qint32 SQLDialect() const { return FSQLDialect; }
    void SetSQLDialect(qint32 Value);
    // Kept for forms made elsewhere ("fbclient.dll"): the system's client library is used.
    QString LibraryName() const { return FLibraryName; }
    void SetLibraryName(const QString &Value) { FLibraryName = Value; }
    TpFIBTransaction *DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TpFIBTransaction *Value);
    TpFIBTransaction *DefaultUpdateTransaction() const { return FDefaultUpdateTransaction; }
    void SetDefaultUpdateTransaction(TpFIBTransaction *Value);

    // The published forms of the two: typed as components, because the transaction's class
    // names this one and the class records are built from each other.
    TComponent *DefaultTransactionRef() const;
    void SetDefaultTransactionRef(TComponent *Value);
    TComponent *DefaultUpdateTransactionRef() const;
    void SetDefaultUpdateTransactionRef(TComponent *Value);

    bool Connected() const { return FHandle != 0; }
    // The published value: while designed, the one kept for the running application.
    bool ConnectedValue() const
    {
        return Connected() || (ComponentState().Contains(csDesigning) && FStreamedConnected);
    }
    void SetConnected(bool Value);
    void Open();
    // Makes the database named DBName (with the user of DBParams, pages in the character
    // set given) and stays connected to it; an existing file is an error, never replaced.
    void CreateDatabase(const QString &DefaultCharset = QStringLiteral("UTF8"));
    // Rolls back what is still open, closes the data sets and queries on it, detaches.
    void Close();
    // The name Firebird is given: DBName, sent to the configured server when that is set.
    QString ConnectString() const;

    // For the layer itself.
    isc_db_handle *Handle() { return &FHandle; }
    const TFIBCharset &Charset() const { return FCharset; }
    void CheckConnected() const;
    // Raises EFIBError for a failed status vector; a lost attachment is closed first (its
    // transactions are gone with it).
    void Check(const ISC_STATUS *Status, const QString &What);
    void AddClient(TFIBClient *Client);
    void RemoveClient(TFIBClient *Client);
    void AddTransaction(TpFIBTransaction *Transaction);
    void RemoveTransaction(TpFIBTransaction *Transaction);

    void Loaded() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QByteArray BuildDPB(const QString &CreateCharset = {}) const;
    void ReleaseAttachment();
    // Value in Field: it tells this database when it goes, and takes it as its database if it has none.
    void LinkTransaction(TpFIBTransaction *&Field, TpFIBTransaction *Value);

    QString FDBName;
    TStringList *FDBParams;
    qint32 FSQLDialect = 3;
    QString FLibraryName;
    TpFIBTransaction *FDefaultTransaction = nullptr;
    TpFIBTransaction *FDefaultUpdateTransaction = nullptr;
    bool FStreamedConnected = false;
    isc_db_handle FHandle = 0;
    TFIBCharset FCharset;
    QList<TFIBClient *> FClients;
    QList<TpFIBTransaction *> FTransactions;
};

// Moves a client (Self, a component) from the database in Field to Value.
void RelinkClient(TFIBClient *Client, TComponent *Self, TpFIBDatabase *&Field, TpFIBDatabase *Value);

// The server from the setting VELMORA_DB_SERVER, or empty for the embedded engine.
QString DatabaseServerSetting();
// True for a name Firebird reads as a local file ("/data/a.fdb", "a.fdb"), not a server's.
bool IsLocalDatabaseName(const QString &Name);

// The database client takes SIGTERM and SIGINT over the first time it is used, and a
// stop that reaches its handler shuts the engine down under an attach in progress. Called
// right after InstallStopSignals, while the program has no other thread: the client starts
// its signal handling with the stop signals held back, and the program's handler is put back
// before they are let through.
void PrimeDatabaseClient();

} // namespace vel
