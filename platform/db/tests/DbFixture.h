#pragma once
#include "platform/db/testing/TestDatabase.h"
#include <gtest/gtest.h>

namespace vel {
// A form in small: it streams the components it owns that no other one streams as its child.
class TTestModule : public TComponent {
    VEL_CLASS(TTestModule, TComponent)
public:
    explicit TTestModule(TComponent *AOwner) : TComponent(AOwner) {}
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override
    {
        for (TComponent *c : ComponentList())
            if (!c->HasParent() || !c->GetParentComponent())
                Proc(c);
    }
};
} // namespace vel

namespace vel::dbtest {

// A goods table with Cyrillic names, a tree of groups, and a document with its lines.
inline void CreateSchema(const TTestDatabase &t)
{
    t.Execute({
        "CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(40) CHARACTER SET WIN1251 NOT NULL,"
        " PRICE NUMERIC(15,2), NOTE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, CHECK (PRICE >= 0))",
        "CREATE GENERATOR GEN_GROUPS",
        "CREATE TABLE GROUPS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDPARENT INTEGER, TEXT VARCHAR(40))",
        "CREATE TABLE DOC (IDKEY INTEGER NOT NULL PRIMARY KEY, DOCDATE DATE, TEXT VARCHAR(40))",
        "CREATE TABLE DOCLINE (IDKEY INTEGER NOT NULL PRIMARY KEY, IDDOC INTEGER NOT NULL REFERENCES DOC,"
        " QTY DOUBLE PRECISION)",
    });
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { CreateSchema(T); }
    TTestDatabase T;

    TpFIBDataSet *Goods()
    {
        auto *ds = T.DataSet("SELECT IDKEY, TEXT, PRICE, NOTE FROM GOODS ORDER BY IDKEY",
                             "INSERT INTO GOODS (IDKEY, TEXT, PRICE, NOTE) VALUES (:IDKEY, :TEXT, :PRICE, :NOTE)",
                             "UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE, NOTE = :NOTE WHERE IDKEY = :OLD_IDKEY",
                             "DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY",
                             "SELECT IDKEY, TEXT, PRICE, NOTE FROM GOODS WHERE IDKEY = :IDKEY");
        ds->SetName(QStringLiteral("ListDataSet"));
        ds->SetKeyFields(QStringLiteral("IDKEY"));
        return ds;
    }
    // One value seen through a connection of its own (what another user would read).
    QString Seen(const QString &sql, const QString &charset = QStringLiteral("UTF8"))
    {
        TComponent owner(nullptr);
        return ReadOne(T.Connect(&owner, charset), sql);
    }
};

} // namespace vel::dbtest
