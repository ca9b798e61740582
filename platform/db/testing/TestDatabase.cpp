// TTestDatabase: a database file made for a test run, embedded or on the server, and the
// components to reach it.
#include "platform/db/testing/TestDatabase.h"
#include "platform/rtl/DroppedError.h"
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdlib>

namespace vel::dbtest {

void PrepareEmbeddedFirebird()
{
    qputenv("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
    // A lock folder already in the environment is kept, so processes that inherit it share one.
    // Otherwise the static directory is made once and lasts until the process ends.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    static QTemporaryDir lock(QDir::tempPath() + QStringLiteral("/velmora-dblock-XXXXXX"));
    qputenv("FIREBIRD_LOCK", lock.path().toUtf8());
}

QString SysdbaPassword()
{
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The prefix is 13 characters long, so mid(13) starts at the value; surrounding blanks and any
    // double quotes are then removed. The first matching line wins.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).trimmed().remove(QLatin1Char('"'));
    return {};
}

namespace {

// The user and password of the login, where it names a user, as connection parameters.
void AddLogin(TpFIBDatabase &db, const TLogin &login)
{
    // Without a user neither parameter is added, which is the embedded case.
    if (!login.User.isEmpty()) {
        db.DBParams()->Add(QStringLiteral("user_name=") + login.User);
        db.DBParams()->Add(QStringLiteral("password=") + login.Password);
    }
}

TpFIBTransaction *NewTransaction(TComponent *owner, TpFIBDatabase *db, const QString &name, const QString &params)
{
    auto *tr = new TpFIBTransaction(owner);
    tr->SetName(name);
    tr->SetDefaultDatabase(db);
    tr->TRParams()->SetText(params);
    return tr;
}

// A query of its own transaction, which each statement starts.
TpFIBQuery *NewQuery(TComponent *owner, TpFIBDatabase *db)
{
    // Transaction and query share the owner, so a caller with a local owner gets rid of both when
    // it returns.
    auto *tr = new TpFIBTransaction(owner);
    tr->SetDefaultDatabase(db);
    auto *q = new TpFIBQuery(owner);
    q->SetTransaction(tr);
    q->SetOptions({qoStartTransaction});
    return q;
}

} // namespace

void CreateDatabase(const QString &name, const TLogin &login)
{
    TpFIBDatabase db(nullptr);
    db.SetDBName(name);
    AddLogin(db, login);
    db.CreateDatabase();
    // Closed again because this connection names no character set; Connect opens its own with
    // lc_ctype.
    db.Close();
}

TTestDatabase::TTestDatabase(const QString &charset, const QString &server, const QString &serverFolder,
                             const TLogin &login)
    : FDir(QDir::tempPath() + QStringLiteral("/velmora-db-XXXXXX")), FLogin(login)
{
    // The environment has to be in place before CreateDatabase makes the first database call, and
    // the file must exist before Connect opens it.
    PrepareEmbeddedFirebird();
    const QString file = QStringLiteral("t-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // On the server the file lies outside FDir, in a folder other runs may use, hence the random
    // part of its name. Server "localhost" and folder "/data" give "localhost:/data/t-", 12 hex
    // digits and ".fdb".
    FName = server.isEmpty() ? FDir.filePath(file) : server + QLatin1Char(':') + serverFolder + QLatin1Char('/') + file;
    CreateDatabase(FName, login);
    Database = Connect(&Owner, charset);
    // This transaction is read-only, so changes have to go through UpdateTransaction. With nowait
    // a lock conflict is reported at once instead of hanging the test.
    ReadTransaction = NewTransaction(&Owner, Database, QStringLiteral("pFIBTransaction1"),
                                     QStringLiteral("read\nread_committed\nrec_version\nnowait"));
    UpdateTransaction = NewTransaction(&Owner, Database, QStringLiteral("pFIBTransaction2"),
                                       QStringLiteral("write\nread_committed\nrec_version\nnowait"));
}

TTestDatabase::~TTestDatabase()
{
    // Components first, so the file is no longer open when it is dropped.
    Owner.DestroyComponents();
    // An exception must not leave a destructor. The drop needs a connection of its own, with the
    // same login, because Database is already gone.
    try {
        TpFIBDatabase db(nullptr);
        db.SetDBName(FName);
        AddLogin(db, FLogin);
        db.Open();
        ISC_STATUS_ARRAY status;
        isc_drop_database(status, db.Handle());
    } catch (const Exception &) {
        DropError("the test database could not be dropped; its temporary folder goes anyway");
    }
}

TpFIBDatabase *TTestDatabase::Connect(TComponent *owner, const QString &charset) const
{
    auto *db = new TpFIBDatabase(owner);
    db->SetDBName(FName);
    // Connection parameters take effect when attaching, so character set and login are added
    // before Open.
    db->DBParams()->Add(QStringLiteral("lc_ctype=") + charset);
    AddLogin(*db, FLogin);
    db->Open();
    return db;
}

void TTestDatabase::Execute(const QStringList &statements) const
{
    TComponent owner(nullptr);
    TpFIBQuery *q = NewQuery(&owner, Database);
    // PSQL bodies use a colon before their own variables, as in :ID, which must not be turned into
    // parameters.
    q->SetParamCheck(false);
    // Each statement is committed by itself, so when one throws, those before it remain in the
    // database.
    for (const QString &sql : statements) {
        q->SQL()->SetText(sql);
        q->ExecQuery();
        q->Transaction()->Commit(); // DDL is visible to the next statement only after a commit
    }
}

TpFIBDataSet *TTestDatabase::DataSet(const QString &select, const QString &insert, const QString &update,
                                     const QString &del, const QString &refresh)
{
    // Owner keeps the data set, so it goes before the database is dropped. It is returned
    // unopened; statements not given are set to empty text.
    auto *ds = new TpFIBDataSet(&Owner);
    ds->SetDatabase(Database);
    ds->SetTransaction(ReadTransaction);
    ds->SetUpdateTransaction(UpdateTransaction);
    ds->SelectSQL()->SetText(select);
    ds->InsertSQL()->SetText(insert);
    ds->UpdateSQL()->SetText(update);
    ds->DeleteSQL()->SetText(del);
    ds->RefreshSQL()->SetText(refresh);
    return ds;
}

QString ReadOne(TpFIBDatabase *db, const QString &sql)
{
    TComponent owner(nullptr);
    // Being a separate transaction, it sees only committed data, not changes still pending in
    // UpdateTransaction.
    TpFIBQuery *q = NewQuery(&owner, db);
    q->SQL()->SetText(sql);
    q->ExecQuery();
    // Only the first column of the first row is read; the marker tells a select without rows from
    // one that returns empty text.
    return q->Eof() ? QStringLiteral("<none>") : q->Fields()->Vars(0)->AsString();
}

} // namespace vel::dbtest
