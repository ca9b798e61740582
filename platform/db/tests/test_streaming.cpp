// The components as a form stores them: properties, SQL texts and references survive a
// stream, and a database streamed as connected connects when the form is loaded.
#include "DbFixture.h"
#include "platform/db/DBRegistration.h"
#include "platform/vcl/Filer.h"

using namespace vel;
using namespace vel::dbtest;

namespace vel {
VEL_PUBLISHED(TTestModule) {}
} // namespace vel

TEST_F(DbTest, ComponentsSurviveAStreamAndConnectWhenLoaded)
{
    RegisterDataAccessClasses();
    TTestModule form(nullptr);
    form.SetName(QStringLiteral("frmGuide"));
    auto *db = new TpFIBDatabase(&form);
    db->SetName(QStringLiteral("BellDatabase"));
    db->SetDBName(T.Name());
    db->DBParams()->SetText(QStringLiteral("lc_ctype=WIN1251"));
    auto *tr = new TpFIBTransaction(&form);
    tr->SetName(QStringLiteral("pFIBTransaction1"));
    tr->SetDefaultDatabase(db);
    db->SetDefaultTransaction(tr);
    auto *ds = new TpFIBDataSet(&form);
    ds->SetName(QStringLiteral("ListDataSet"));
    ds->SetTransaction(tr);
    ds->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT FROM GOODS WHERE TEXT <> :SKIP"));
    ds->SetCachedUpdates(true);
    ds->SetKeyFields(QStringLiteral("IDKEY"));
    auto *src = new TDataSource(&form);
    src->SetName(QStringLiteral("DSListDataSet"));
    src->SetDataSet(ds);
    // Opened so that the stream records the database as connected; the check on db2 after loading
    // depends on it.
    db->Open();
    const QByteArray stream = ComponentToBytes(&form);
    db->Close();
    // Added after the stream was written, so the copy can get this row only by reading the
    // database itself.
    T.Execute({"INSERT INTO GOODS (IDKEY, TEXT) VALUES (1, 'Соль')"});

    TTestModule copy(nullptr);
    BytesToComponent(stream, &copy);
    // The component was named BellDatabase, so this lookup succeeds only if FindComponent ignores
    // case.
    auto *db2 = dynamic_cast<TpFIBDatabase *>(copy.FindComponent(QStringLiteral("belldatabase")));
    auto *ds2 = dynamic_cast<TpFIBDataSet *>(copy.FindComponent(QStringLiteral("ListDataSet")));
    auto *src2 = dynamic_cast<TDataSource *>(copy.FindComponent(QStringLiteral("DSListDataSet")));
    // Stops the test here on a failed lookup, since the lines below dereference all three
    // pointers.
    ASSERT_TRUE(db2 && ds2 && src2);
    EXPECT_TRUE(db2->Connected()); // streamed as connected
    EXPECT_EQ(db2->DBParams()->Values(QStringLiteral("lc_ctype")), QStringLiteral("WIN1251"));
    // The reference has to lead to the copy's own data set, not back to the one on the first form.
    EXPECT_EQ(src2->DataSet(), ds2);
    EXPECT_EQ(ds2->Transaction()->Name(), QStringLiteral("pFIBTransaction1"));
    EXPECT_TRUE(ds2->CachedUpdates());
    EXPECT_EQ(ds2->KeyFields(), QStringLiteral("IDKEY"));
    // Nothing in the test creates this parameter: it has to come from :SKIP in the loaded SQL
    // text.
    ASSERT_NE(ds2->FindParam(QStringLiteral("skip")), nullptr);
    // Set before Open because a comparison with NULL is true for no row; with "-" the inserted row
    // passes the filter.
    ds2->ParamByName(QStringLiteral("SKIP"))->SetAsString(QStringLiteral("-"));
    ds2->Open();
    EXPECT_EQ(ds2->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Соль"));
}
