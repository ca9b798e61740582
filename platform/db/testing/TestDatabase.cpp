#include "platform/db/testing/TestDatabase.h"
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdlib>

namespace vel::dbtest {

void PrepareEmbeddedFirebird()
{
    qputenv("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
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
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).trimmed().remove(QLatin1Char('"'));
    return {};
}

void CreateDatabase(const QString &name, const TLogin &login)
{
    QByteArray dpb(1, char(isc_dpb_version1));
    auto add = [&](char tag, const QByteArray &value) {
        dpb += tag;
        dpb += char(value.size());
        dpb += value;
    };
    add(char(isc_dpb_utf8_filename), {});
    add(char(isc_dpb_set_db_charset), "UTF8");
    add(char(isc_dpb_sql_dialect), QByteArray(1, char(3)));
    if (!login.User.isEmpty()) {
        add(char(isc_dpb_user_name), login.User.toUtf8());
        add(char(isc_dpb_password), login.Password.toUtf8());
    }
    const QByteArray path = name.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (isc_create_database(status, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.constData(), 0))
        RaiseFIBError(status, QStringLiteral("Cannot create ") + name);
    isc_detach_database(status, &db);
}

TTestDatabase::TTestDatabase(const QString &charset, const QString &server, const QString &serverFolder,
                             const TLogin &login)
    : FDir(QDir::tempPath() + QStringLiteral("/velmora-db-XXXXXX")), FLogin(login)
{
    PrepareEmbeddedFirebird();
    const QString file = QStringLiteral("t-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    FName = server.isEmpty() ? FDir.filePath(file) : server + QLatin1Char(':') + serverFolder + QLatin1Char('/') + file;
    CreateDatabase(FName, login);
    Database = Connect(&Owner, charset);
    ReadTransaction = new TpFIBTransaction(&Owner);
    ReadTransaction->SetName(QStringLiteral("pFIBTransaction1"));
    ReadTransaction->SetDefaultDatabase(Database);
    ReadTransaction->TRParams()->SetText(QStringLiteral("read\nread_committed\nrec_version\nnowait"));
    UpdateTransaction = new TpFIBTransaction(&Owner);
    UpdateTransaction->SetName(QStringLiteral("pFIBTransaction2"));
    UpdateTransaction->SetDefaultDatabase(Database);
    UpdateTransaction->TRParams()->SetText(QStringLiteral("write\nread_committed\nrec_version\nnowait"));
}

TTestDatabase::~TTestDatabase()
{
    // Components first, so the file is no longer open when it is dropped.
    Owner.DestroyComponents();
    try {
        TpFIBDatabase db(nullptr);
        db.SetDBName(FName);
        if (!FLogin.User.isEmpty()) {
            db.DBParams()->Add(QStringLiteral("user_name=") + FLogin.User);
            db.DBParams()->Add(QStringLiteral("password=") + FLogin.Password);
        }
        db.Open();
        ISC_STATUS_ARRAY status;
        isc_drop_database(status, db.Handle());
    } catch (const Exception &) {
        // the temporary folder goes anyway
    }
}

TpFIBDatabase *TTestDatabase::Connect(TComponent *owner, const QString &charset) const
{
    auto *db = new TpFIBDatabase(owner);
    db->SetDBName(FName);
    db->DBParams()->Add(QStringLiteral("lc_ctype=") + charset);
    if (!FLogin.User.isEmpty()) {
        db->DBParams()->Add(QStringLiteral("user_name=") + FLogin.User);
        db->DBParams()->Add(QStringLiteral("password=") + FLogin.Password);
    }
    db->Open();
    return db;
}

void TTestDatabase::Execute(const QStringList &statements) const
{
    TComponent owner(nullptr);
    auto *tr = new TpFIBTransaction(&owner);
    tr->SetDefaultDatabase(Database);
    auto *q = new TpFIBQuery(&owner);
    q->SetTransaction(tr);
    q->SetParamCheck(false);
    q->SetOptions({qoStartTransaction});
    for (const QString &sql : statements) {
        q->SQL()->SetText(sql);
        q->ExecQuery();
        tr->Commit(); // DDL is visible to the next statement only after a commit
    }
}

TpFIBDataSet *TTestDatabase::DataSet(const QString &select, const QString &insert, const QString &update,
                                     const QString &del, const QString &refresh)
{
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

} // namespace vel::dbtest
