#pragma once
// Databases for the tests and the benchmark of the data-access layer: a new database file
// made for the run, embedded or on the server, and the components to reach it.
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBQuery.h"
#include <QTemporaryDir>
#include <memory>

namespace vel::dbtest {

// Points this process's embedded engine at the build tree's private configuration, with a
// lock folder of its own. Call before the first database call.
void PrepareEmbeddedFirebird();

struct TLogin {
    QString User, Password; // empty: embedded, no login
};

// The SYSDBA password the server package keeps for maintenance (never printed); empty when
// it cannot be read.
QString SysdbaPassword();

// Creates an empty database (default character set UTF8) at a name Firebird takes.
void CreateDatabase(const QString &name, const TLogin &login = {});

// The first value of a select as text ("<none>" without rows), read on a transaction of its own.
QString ReadOne(TpFIBDatabase *db, const QString &sql);

// A database made for one test, with a connection, a read and an update transaction.
class TTestDatabase {
public:
    // Embedded: a file in a new temporary folder. With `server` ("localhost") and a folder
    // the server may write, the same on the server.
    explicit TTestDatabase(const QString &charset = QStringLiteral("WIN1251"), const QString &server = {},
                           const QString &serverFolder = {}, const TLogin &login = {});
    ~TTestDatabase();

    QString Name() const { return FName; }
    // Another connection to the same database (owned by `owner`).
    TpFIBDatabase *Connect(TComponent *owner, const QString &charset = QStringLiteral("WIN1251")) const;
    // Runs statements on their own transaction, committed (PSQL bodies pass unparsed).
    void Execute(const QStringList &statements) const;

    TComponent Owner{nullptr};
    TpFIBDatabase *Database = nullptr;
    TpFIBTransaction *ReadTransaction = nullptr;
    TpFIBTransaction *UpdateTransaction = nullptr;
    // A data set on those transactions with these statements.
    TpFIBDataSet *DataSet(const QString &select, const QString &insert = {}, const QString &update = {},
                          const QString &del = {}, const QString &refresh = {});

private:
    QTemporaryDir FDir;
    QString FName;
    TLogin FLogin;
};

} // namespace vel::dbtest
