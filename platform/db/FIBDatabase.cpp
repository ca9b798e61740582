// TpFIBDatabase: one attachment, embedded or on a server, its parameters, connect and disconnect,
// and the client library set-up.
#include "platform/db/FIBDatabase.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/StopSignals.h"
#include "platform/db/FIBTransaction.h"
#include <csignal>

namespace vel {

// The defaults given here, 3 and false, repeat the initial values of FSQLDialect and
// FStreamedConnected in the class, so a change to one has to be made to the other.
VEL_PUBLISHED(TpFIBDatabase)
{
    p.Property("DBName", &TpFIBDatabase::DBName, &TpFIBDatabase::SetDBName);
    p.Property("DBParams", &TpFIBDatabase::DBParams, &TpFIBDatabase::SetDBParams);
    p.Property("SQLDialect", &TpFIBDatabase::SQLDialect, &TpFIBDatabase::SetSQLDialect).Default(3);
    p.Property("LibraryName", &TpFIBDatabase::LibraryName, &TpFIBDatabase::SetLibraryName);
    p.Property("DefaultTransaction", &TpFIBDatabase::DefaultTransactionRef, &TpFIBDatabase::SetDefaultTransactionRef);
    p.Property("DefaultUpdateTransaction", &TpFIBDatabase::DefaultUpdateTransactionRef,
               &TpFIBDatabase::SetDefaultUpdateTransactionRef);
    p.Property("Connected", &TpFIBDatabase::ConnectedValue, &TpFIBDatabase::SetConnected).Default(false);
}

// Read from the environment at each call, with nothing cached. A value made only of spaces is
// trimmed to empty and so counts as not set.
QString DatabaseServerSetting() { return qEnvironmentVariable("VELMORA_DB_SERVER").trimmed(); }

bool IsLocalDatabaseName(const QString &Name)
{
    // "host:path" and "host/port:path" name a server; a Linux path has no colon before its
    // first slash. "\\host\path" and "path@host" are the old Windows forms of a server.
    const qsizetype colon = Name.indexOf(QLatin1Char(':'));
    const qsizetype slash = Name.indexOf(QLatin1Char('/'));
    if (Name.startsWith(QLatin1String("\\\\")) || Name.contains(QLatin1Char('@')))
        return false;
    // No colon, as in "a.fdb" or "/data/a.fdb", means a local file.
    if (colon < 0)
        return true;
    // With a colon, only an absolute path whose first slash comes before it is local.
    // "/data/a:b.fdb" has its slash at 0 and its colon at 7: local. "host:/data/a.fdb" has the
    // slash after the colon, and "host/3050:/data/a.fdb" has it before the colon but does not
    // start with it: both name a server.
    return slash >= 0 && slash < colon && Name.startsWith(QLatin1Char('/'));
}

TpFIBDatabase::TpFIBDatabase(TComponent *AOwner) : TComponent(AOwner), FDBParams(new TStringList) {}

// Close can throw from a rollback or from the detach, and an exception must not leave a
// destructor, so a failure is recorded and the attachment dropped by ReleaseAttachment. The
// transactions are unlinked only after that, since closing still works through FTransactions.
TpFIBDatabase::~TpFIBDatabase()
{
    try {
        Close();
    } catch (const Exception &) {
        DropError("the detach failed; the handle is let go all the same", TDropKind::Noteworthy);
        ReleaseAttachment();
    }
    // Runs over a copy, so the list may change while the transactions let go of this database.
    for (TpFIBTransaction *t : QList<TpFIBTransaction *>(FTransactions))
        t->SetDefaultDatabase(nullptr);
    delete FDBParams;
}

void TpFIBDatabase::SetDBName(const QString &Value)
{
    // Comes before the connected check, so setting the same name again is allowed on an open
    // database.
    if (Value == FDBName)
        return;
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot change DBName of %1 while it is connected").arg(Name()));
    FDBName = Value;
}

void TpFIBDatabase::SetSQLDialect(qint32 Value)
{
    // The value goes into the parameter block as a single byte when the database attaches. Setting
    // it while connected has no effect on the attachment already open.
    if (Value != 1 && Value != 3)
        throw EDatabaseError(QStringLiteral("SQL dialect %1 is not supported").arg(Value));
    FSQLDialect = Value;
}

namespace {
TpFIBTransaction *AsTransaction(TComponent *Value, const QString &Property)
{
    // A null Value passes through as null and clears the property; only a component of another
    // class raises the error.
    auto *tr = dynamic_cast<TpFIBTransaction *>(Value);
    if (Value && !tr)
        throw EPropertyError(
            QStringLiteral("Invalid property value: %1 is no transaction for %2").arg(Value->Name(), Property));
    return tr;
}
} // namespace

TComponent *TpFIBDatabase::DefaultTransactionRef() const { return FDefaultTransaction; }
void TpFIBDatabase::SetDefaultTransactionRef(TComponent *Value)
{
    SetDefaultTransaction(AsTransaction(Value, QStringLiteral("DefaultTransaction")));
}
TComponent *TpFIBDatabase::DefaultUpdateTransactionRef() const { return FDefaultUpdateTransaction; }
void TpFIBDatabase::SetDefaultUpdateTransactionRef(TComponent *Value)
{
    SetDefaultUpdateTransaction(AsTransaction(Value, QStringLiteral("DefaultUpdateTransaction")));
}

// FreeNotification makes Notification run when the transaction is destroyed, which clears the
// field before it can dangle. A transaction that already has a default database keeps it, so one
// can be linked here and still belong to another attachment.
void TpFIBDatabase::LinkTransaction(TpFIBTransaction *&Field, TpFIBTransaction *Value)
{
    if (Value == Field)
        return;
    Field = Value;
    if (Value) {
        Value->FreeNotification(this);
        if (!Value->DefaultDatabase())
            Value->SetDefaultDatabase(this);
    }
}

void TpFIBDatabase::SetDefaultTransaction(TpFIBTransaction *Value)
{
    LinkTransaction(FDefaultTransaction, Value);
}

void TpFIBDatabase::SetDefaultUpdateTransaction(TpFIBTransaction *Value)
{
    LinkTransaction(FDefaultUpdateTransaction, Value);
}

void TpFIBDatabase::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Both fields are tested, without an else, because the same transaction may be set in both.
    if (AComponent == FDefaultTransaction)
        FDefaultTransaction = nullptr;
    if (AComponent == FDefaultUpdateTransaction)
        FDefaultUpdateTransaction = nullptr;
}

void TpFIBDatabase::SetConnected(bool Value)
{
    if (KeepStreamedValue(*this, Value, FStreamedConnected, Connected()))
        return;
    if (Value)
        Open();
    else
        Close();
}

void TpFIBDatabase::Loaded()
{
    TComponent::Loaded();
    // A streamed Connected is acted on only here, once loading is over, so that DBName and
    // DBParams have their values whatever order they were read in. In the designer nothing is
    // opened.
    if (FStreamedConnected && !ComponentState().Contains(csDesigning))
        Open();
}

QString TpFIBDatabase::ConnectString() const
{
    const QString server = DatabaseServerSetting();
    // With the setting "db1", "/data/a.fdb" becomes "db1:/data/a.fdb", while "host:/data/a.fdb"
    // already names its server and stays as it is.
    if (!server.isEmpty() && IsLocalDatabaseName(FDBName))
        return server + QLatin1Char(':') + FDBName;
    return FDBName;
}

// The block is a version byte followed by items of tag, length byte and value; dialect 3, for
// instance, is the tag, 1, 3. FCharset has to be set before the call, because its name is written
// here.
QByteArray TpFIBDatabase::BuildDPB(const QString &CreateCharset) const
{
    QByteArray dpb(1, char(isc_dpb_version1));
    auto add = [&](char tag, const QByteArray &value) {
        // The length has one byte, so a longer value could not be described and would shift every
        // item after it.
        if (value.size() > 255)
            throw EDatabaseError(QStringLiteral("A database parameter of %1 is too long").arg(Name()));
        dpb += tag;
        dpb += char(value.size());
        dpb += value;
    };
    // Names, user and password travel as UTF-8.
    add(char(isc_dpb_utf8_filename), QByteArray());
    add(char(isc_dpb_sql_dialect), QByteArray(1, char(FSQLDialect)));
    add(char(isc_dpb_lc_ctype), FCharset.Name().toLatin1());
    if (!CreateCharset.isEmpty())
        add(char(isc_dpb_set_db_charset), TFIBCharset::FromName(CreateCharset).Name().toLatin1());
    for (int i = 0; i < FDBParams->Count(); ++i) {
        const QString line = FDBParams->Get(i);
        if (line.trimmed().isEmpty())
            continue;
        // Splits at the first "=", so a password may contain more of them. The key is trimmed and
        // lowercased, but the value is kept exactly, spaces included. A line without "=" is a key
        // with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // Accepts the long spelling too: "isc_dpb_user_name" loses its 8-character prefix and
        // becomes "user_name".
        if (key.startsWith(QLatin1String("isc_dpb_")))
            key = key.mid(8);
        if (key == QLatin1String("user_name"))
            add(char(isc_dpb_user_name), value.toUtf8());
        else if (key == QLatin1String("password"))
            add(char(isc_dpb_password), value.toUtf8());
        else if (key == QLatin1String("sql_role_name"))
            add(char(isc_dpb_sql_role_name), value.toUtf8());
        else if (key == QLatin1String("lc_ctype"))
            continue; // taken into FCharset by Open
        else
            throw EDatabaseError(QStringLiteral("Unknown database parameter '%1' of %2").arg(key, Name()));
    }
    return dpb;
}

void TpFIBDatabase::Open()
{
    if (Connected())
        return;
    if (FDBName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Database name of %1 is missing").arg(Name()));
    // Must come before BuildDPB, which sends the name of this character set to the server.
    FCharset = TFIBCharset::FromName(FDBParams->Values(QStringLiteral("lc_ctype")));
    const QByteArray dpb = BuildDPB();
    const QByteArray name = ConnectString().toUtf8();
    ISC_STATUS_ARRAY status;
    // The attach fills a local handle, and FHandle is set only on success, so after a failure
    // Connected() still answers false.
    isc_db_handle handle = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.constData()))
        RaiseFIBError(status, QStringLiteral("Cannot connect %1 to %2").arg(Name(), ConnectString()));
    FHandle = handle;
    // The embedded engine installs stop handlers of its own when it starts; the program's stay.
    ReassertStopSignals();
}

void TpFIBDatabase::CreateDatabase(const QString &DefaultCharset)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot create %1 while it is connected").arg(Name()));
    if (FDBName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Database name of %1 is missing").arg(Name()));
    FCharset = TFIBCharset::FromName(FDBParams->Values(QStringLiteral("lc_ctype")));
    // A blank character set is replaced by UTF8, so BuildDPB always receives one and writes the
    // database character set item, which a plain Open leaves out.
    const QByteArray dpb = BuildDPB(DefaultCharset.trimmed().isEmpty() ? QStringLiteral("UTF8") : DefaultCharset);
    const QByteArray name = ConnectString().toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_create_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.constData(), 0))
        RaiseFIBError(status, QStringLiteral("Cannot create %1 at %2").arg(Name(), ConnectString()));
    FHandle = handle;
    ReassertStopSignals();
}

void TpFIBDatabase::Close()
{
    if (!Connected())
        return;
    // Data sets and queries close first, so no cursor is left to finish.
    for (TFIBClient *c : QList<TFIBClient *>(FClients))
        c->DatabaseClosing();
    for (TpFIBTransaction *t : QList<TpFIBTransaction *>(FTransactions))
        if (t->Active())
            t->Rollback();
    ISC_STATUS_ARRAY status;
    if (isc_detach_database(status, &FHandle)) {
        // Detached once: an engine that has shut down is not asked again.
        FHandle = 0;
        // With FHandle at 0 this skips its own detach and only makes the transactions forget their
        // state. Clients hear DatabaseClosing a second time on this path, so their handlers must
        // bear being called twice.
        ReleaseAttachment();
        RaiseFIBError(status, QStringLiteral("Cannot disconnect %1").arg(Name()));
    }
    FHandle = 0;
}

// Forgets a dead attachment and everything on it; the server has rolled back its work.
void TpFIBDatabase::ReleaseAttachment()
{
    // Clients go before transactions, as in Close. When Check calls this, FHandle is still set and
    // Connected() answers true during both loops; after a failed detach it is already 0.
    for (TFIBClient *c : QList<TFIBClient *>(FClients))
        c->DatabaseClosing();
    for (TpFIBTransaction *t : QList<TpFIBTransaction *>(FTransactions))
        t->DatabaseLost();
    if (FHandle) {
        ISC_STATUS_ARRAY status;
        // The result is ignored: the attachment is given up whatever the call returns, and Check
        // raises the error it saved.
        isc_detach_database(status, &FHandle); // frees the client's side of the handle
    }
    FHandle = 0;
}

void TpFIBDatabase::CheckConnected() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Database %1 is not connected").arg(Name()));
}

void TpFIBDatabase::Check(const ISC_STATUS *Status, const QString &What)
{
    if (!StatusFailed(Status))
        return;
    if (IsConnectionLostCode(Status[1])) {
        // Status belongs to the caller, and the clients and transactions told by ReleaseAttachment
        // may make calls that overwrite it. The copy keeps the first error for the exception.
        ISC_STATUS_ARRAY saved;
        std::copy(Status, Status + ISC_STATUS_LENGTH, saved);
        ReleaseAttachment();
        RaiseFIBError(saved, What);
    }
    RaiseFIBError(Status, What);
}

// Client and Self are the same object seen through two types: the database's list needs the
// TFIBClient, the free notification needs the component. A null Value only unlinks.
void RelinkClient(TFIBClient *Client, TComponent *Self, TpFIBDatabase *&Field, TpFIBDatabase *Value)
{
    if (Field)
        Field->RemoveClient(Client);
    Field = Value;
    if (Value) {
        Value->FreeNotification(Self);
        Value->AddClient(Client);
    }
}

void TpFIBDatabase::AddClient(TFIBClient *Client)
{
    // Keeps each client in the list once, so one pass over it tells each client once.
    if (!FClients.contains(Client))
        FClients.append(Client);
}

void TpFIBDatabase::RemoveClient(TFIBClient *Client) { FClients.removeAll(Client); }

void TpFIBDatabase::AddTransaction(TpFIBTransaction *Transaction)
{
    if (!FTransactions.contains(Transaction))
        FTransactions.append(Transaction);
}

void TpFIBDatabase::RemoveTransaction(TpFIBTransaction *Transaction) { FTransactions.removeAll(Transaction); }

void PrimeDatabaseClient()
{
    // Threads inherit the signal mask of the thread that creates them, so the stops have to be
    // blocked before the attach call starts any.
    sigset_t stops, old;
    sigemptyset(&stops);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_BLOCK, &stops, &old);
    // Nothing to attach, and only the network provider asked, which finds no server named:
    // the call fails at once, after the client has set itself up (the threads it starts keep
    // the signals blocked). The default providers would take the empty name on to a server
    // running on this machine and wait for its answer.
    static constexpr char providers[] = "Providers=Remote";
    // The length leaves out the closing NUL: "Providers=Remote" counts as 16, which makes a block
    // of 3 + 16 = 19 bytes.
    char dpb[] = {char(isc_dpb_version1), char(isc_dpb_config), char(sizeof(providers) - 1)};
    QByteArray params(dpb, sizeof(dpb));
    params.append(providers, sizeof(providers) - 1);
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    // The status is not looked at, because the failure is expected and only the client's set-up is
    // wanted.
    isc_attach_database(status, 0, "", &handle, short(params.size()), params.constData());
    // A stop sent in the meantime stays pending and is delivered when the old mask returns, by
    // then to the program's own handler.
    ReassertStopSignals();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // namespace vel
