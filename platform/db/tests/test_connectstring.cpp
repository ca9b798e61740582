/*
 * Checks which database names count as local paths, and that ConnectString puts the server from
 * VELMORA_DB_SERVER before such a path at the time of the call, while a name with its own server
 * is left alone.
 */
#include "platform/db/FIBDatabase.h"
#include <gtest/gtest.h>

using namespace vel;

TEST(ConnectString, PlainPathsAreEmbeddedUnlessTheServerSettingIsSet)
{
    struct Case {
        const char *name;
        bool local;
    } cases[] = {
        {"/var/lib/shop/shop.fdb", true}, {"shop.fdb", true},          {"/data/a:b.fdb", true},
        {"localhost:/data/shop.fdb", false}, {"db.example/3051:/data/shop.fdb", false},
        {"server:shop", false},              {"\\\\server\\c:\\shop.fdb", false}, {"shop@server", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsLocalDatabaseName(QString::fromUtf8(c.name)), c.local) << c.name;

    TpFIBDatabase db(nullptr);
    db.SetDBName(QStringLiteral("/data/shop.fdb"));
    // A value inherited from the caller's environment would put a server before the plain path
    // expected here.
    qunsetenv("VELMORA_DB_SERVER");
    EXPECT_EQ(db.ConnectString(), QStringLiteral("/data/shop.fdb"));
    qputenv("VELMORA_DB_SERVER", "gate/3051");
    EXPECT_EQ(db.ConnectString(), QStringLiteral("gate/3051:/data/shop.fdb"));
    db.SetDBName(QStringLiteral("other:/data/shop.fdb"));
    EXPECT_EQ(db.ConnectString(), QStringLiteral("other:/data/shop.fdb")); // a named server stays
    // The environment belongs to the whole process, so the setting must not outlive this test.
    qunsetenv("VELMORA_DB_SERVER");

    db.DBParams()->SetText(QStringLiteral("user_name=A\nbogus=1"));
    EXPECT_THROW(db.Open(), EDatabaseError); // an unknown parameter is refused, not ignored
    EXPECT_FALSE(db.Connected());
}
