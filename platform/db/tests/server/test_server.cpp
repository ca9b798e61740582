// The same layer against the Firebird server the test setup started (platform/db/testing/server_fixture.sh).
#include "../DbFixture.h"
#include <QFile>

using namespace vel;
using namespace vel::dbtest;

namespace {

// Gives the folder for server databases, or an empty string when the variable is unset or the
// "ready" marker file does not exist. The test takes an empty string as its cue to skip, so a
// plain run without a server does not fail.
QString ServerFolder()
{
    const QString dir = qEnvironmentVariable("VELMORA_DB_SERVER_DIR");
    // The emptiness check comes first, as an unset variable would otherwise turn the marker path
    // into "/ready" at the root of the disk.
    return !dir.isEmpty() && QFile::exists(dir + QStringLiteral("/ready")) ? dir + QStringLiteral("/db") : QString();
}

} // namespace

TEST(DbServer, FlatTableProcedureAndTheServerSetting)
{
    const QString folder = ServerFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no server started for this test (run through ctest: db_server_run)";
    const TLogin login{QStringLiteral("SYSDBA"), SysdbaPassword()};
    if (login.Password.isEmpty())
        GTEST_SKIP() << "the SYSDBA password of the server package cannot be read";

    TTestDatabase t(QStringLiteral("WIN1251"), QStringLiteral("localhost"), folder, login);
    CreateSchema(t);
    t.Execute({"CREATE PROCEDURE SP_PRICE (ID INTEGER) RETURNS (TEXT VARCHAR(40), PRICE NUMERIC(15,2))\n"
               "AS BEGIN SELECT TEXT, PRICE FROM GOODS WHERE IDKEY = :ID INTO :TEXT, :PRICE; SUSPEND; END"});
    TpFIBDataSet *ds = t.DataSet("SELECT IDKEY, TEXT, PRICE FROM GOODS ORDER BY IDKEY",
                                 "INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (:IDKEY, :TEXT, :PRICE)");
    // Post has to commit the row, because the procedure call below runs in the read transaction
    // and a second connection reads the same row later.
    ds->SetAutoCommit(true);
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Хлеб ржаной"));
    ds->FieldByName(QStringLiteral("PRICE"))->SetAsString(QStringLiteral("23.40"));
    ds->Post();

    auto *q = new TpFIBQuery(&t.Owner);
    q->SetTransaction(t.ReadTransaction);
    q->SetOptions({qoStartTransaction});
    q->SQL()->SetText(QStringLiteral("EXECUTE PROCEDURE SP_PRICE :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
    q->ExecQuery();
    EXPECT_EQ(q->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Хлеб ржаной"));
    // The price went in as "23.40" and comes back as "23.4": the text is that of the number,
    // without the trailing zero.
    EXPECT_EQ(q->FieldByName(QStringLiteral("PRICE"))->AsString(), QStringLiteral("23.4"));

    // The same plain path an embedded application uses reaches the server through the setting.
    const QString path = t.Name().mid(QStringLiteral("localhost:").size());
    // Has to be set before ConnectString and Open use it. It is removed again after Open, as the
    // environment is shared by the whole process.
    qputenv("VELMORA_DB_SERVER", "localhost/3050");
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    db->SetDBName(path);
    // This connection uses UTF8 while the row was written through WIN1251, so equal text at the
    // end shows that it was converted between the two.
    db->DBParams()->SetText(QStringLiteral("user_name=SYSDBA\npassword=") + login.Password + QStringLiteral("\nlc_ctype=UTF8"));
    EXPECT_EQ(db->ConnectString(), QStringLiteral("localhost/3050:") + path);
    db->Open();
    qunsetenv("VELMORA_DB_SERVER");
    auto *tr = new TpFIBTransaction(&owner);
    tr->SetDefaultDatabase(db);
    auto *seen = new TpFIBQuery(&owner);
    seen->SetTransaction(tr);
    seen->SetOptions({qoStartTransaction});
    seen->SQL()->SetText(QStringLiteral("SELECT TEXT FROM GOODS WHERE IDKEY = 1"));
    seen->ExecQuery();
    EXPECT_EQ(seen->Fields()->Vars(0)->AsString(), QStringLiteral("Хлеб ржаной"));

    // A wrong password is the server's refusal, with its code.
    TpFIBDatabase wrong(nullptr);
    wrong.SetDBName(t.Name());
    wrong.DBParams()->SetText(QStringLiteral("user_name=SYSDBA\npassword=not-the-password"));
    try {
        wrong.Open();
        FAIL() << "connected with a wrong password";
    } catch (const EFIBError &e) {
        EXPECT_EQ(e.IBErrorCode(), isc_login);
        EXPECT_FALSE(e.Message().contains(QStringLiteral("not-the-password")));
    }
}
