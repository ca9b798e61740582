/*
 * Makes a database file and fills one table in it through a single query object, which first
 * creates the table and then has the server run a loop that inserts the rows.
 */
#pragma once
// The benchmarks' table of goods: a new embedded database with Rows rows in GOODS.
#include "platform/db/testing/TestDatabase.h"

namespace vel::bench {

inline void PopulateGoods(const QString &name, int rows)
{
    dbtest::CreateDatabase(name);
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    db->SetDBName(name);
    db->Open();
    auto *tr = new TpFIBTransaction(&owner);
    tr->SetDefaultDatabase(db);
    auto *q = new TpFIBQuery(&owner);
    q->SetTransaction(tr);
    q->SetParamCheck(false);
    q->SetOptions({qoStartTransaction, qoAutoCommit});
    q->SQL()->SetText(QStringLiteral("CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(60),"
                                     " PRICE NUMERIC(15,2), CREATED TIMESTAMP)"));
    q->ExecQuery();
    // IDKEY runs from 0 to rows - 1, and the row with IDKEY 4 gets the price 5.00.
    q->SQL()->SetText(
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                       " WHILE (I < %1) DO BEGIN\n"
                       "  INSERT INTO GOODS VALUES (:I, 'Товар номер ' || :I, :I * 1.25, CURRENT_TIMESTAMP);\n"
                       "  I = I + 1;\n END\nEND")
            .arg(rows));
    q->ExecQuery();
}

} // namespace vel::bench
