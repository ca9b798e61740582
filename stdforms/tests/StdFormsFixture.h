#pragma once
// A shop database made for each test (goods, their groups, receipts with lines) and the
// standard forms attached to it as an application's script attaches them.
#include "platform/db/FIBDataSet.h"
#include "platform/db/FIBTransaction.h"
#include "platform/db/testing/TestDatabase.h"
#include "stdforms/StdForms.h"
#include <gtest/gtest.h>

namespace vel::stdformstest {

// The user's language for the forms made while it lives (the locale of messages), then back.
class UserLocale {
public:
    explicit UserLocale(const char *locale) : FKept(qgetenv("LC_ALL")) { qputenv("LC_ALL", locale); }
    ~UserLocale() { qputenv("LC_ALL", FKept); }

private:
    QByteArray FKept;
};

// The login dialogs' users table: a login and its password's hash a row.
inline const char *const CreateUsersTable =
    "CREATE TABLE USERS (LOGIN VARCHAR(31) NOT NULL PRIMARY KEY, PWD VARCHAR(128))";

// An open data set on that table, by login, that commits each change at once; the caller
// frees it.
inline TpFIBDataSet *OpenUsers(const dbtest::TTestDatabase &t)
{
    auto *users = new TpFIBDataSet(nullptr);
    users->SetDatabase(t.Database);
    users->SetTransaction(t.ReadTransaction);
    users->SetUpdateTransaction(t.UpdateTransaction);
    users->SetAutoCommit(true);
    users->SelectSQL()->SetText(QStringLiteral("SELECT LOGIN, PWD FROM USERS ORDER BY LOGIN"));
    users->UpdateSQL()->SetText(QStringLiteral("UPDATE USERS SET PWD = :PWD WHERE LOGIN = :OLD_LOGIN"));
    users->Open();
    return users;
}

inline void CreateShop(const dbtest::TTestDatabase &t)
{
    t.Execute({
        "CREATE GENERATOR GEN_KEYS",
        "SET GENERATOR GEN_KEYS TO 100",
        "CREATE TABLE GROUPS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDPARENT INTEGER, TEXT VARCHAR(40))",
        "CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDGROUP INTEGER, TEXT VARCHAR(40),"
        " PRICE NUMERIC(15,2))",
        "CREATE TABLE DOC (IDKEY INTEGER NOT NULL PRIMARY KEY, IDGROUP INTEGER, DOCDATE DATE, TEXT VARCHAR(40))",
        "CREATE TABLE DOCLINE (IDKEY INTEGER NOT NULL PRIMARY KEY, IDDOC INTEGER NOT NULL REFERENCES DOC,"
        " IDGOODS INTEGER, QTY DOUBLE PRECISION, PRICE NUMERIC(15,2))",
        "INSERT INTO GROUPS VALUES (1, 255, 'Food')",
        "INSERT INTO GROUPS VALUES (2, 1, 'Dairy')",
        "INSERT INTO GROUPS VALUES (3, 255, 'Tools')",
        "INSERT INTO GOODS VALUES (1, 2, 'Milk', 1.20)",
        "INSERT INTO GOODS VALUES (2, 2, 'Kefir', 1.50)",
        "INSERT INTO GOODS VALUES (3, 3, 'Hammer', 12.00)",
        "INSERT INTO GOODS VALUES (4, 3, 'Bolt M8', 0.10)",
    });
}

// Points every data set and transaction of the form at the test's database.
inline void Attach(TComponent *form, const dbtest::TTestDatabase &t)
{
    for (TComponent *c : form->ComponentList()) {
        if (auto *ds = dynamic_cast<TpFIBDataSet *>(c))
            ds->SetDatabase(t.Database);
        if (auto *tr = dynamic_cast<TpFIBTransaction *>(c))
            tr->SetDefaultDatabase(t.Database);
    }
}

inline void SetSQL(TpFIBDataSet *ds, const QString &select, const QString &insert = {}, const QString &update = {},
                   const QString &del = {})
{
    ds->SelectSQL()->SetText(select);
    ds->InsertSQL()->SetText(insert);
    ds->UpdateSQL()->SetText(update);
    ds->DeleteSQL()->SetText(del);
}

class StdFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStdFormClasses(); }
    void SetUp() override { CreateShop(T); }
    dbtest::TTestDatabase T;
};

template <class T> T *Get(TComponent *form, const char *name)
{
    auto *c = dynamic_cast<T *>(form->FindComponent(QString::fromLatin1(name)));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The form's "GroupsDataSet" over the shop's GROUPS as its tree edits them: read, insert, move
// and rename (and delete, with deletes), keys from GEN_KEYS; not yet open.
inline TpFIBDataSet *GroupsSet(TComponent *form, bool deletes = false)
{
    auto *groups = Get<TpFIBDataSet>(form, "GroupsDataSet");
    SetSQL(groups, QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY"),
           QStringLiteral("INSERT INTO GROUPS (IDKEY, IDPARENT, TEXT) VALUES (:IDKEY, :IDPARENT, :TEXT)"),
           QStringLiteral("UPDATE GROUPS SET IDPARENT = :IDPARENT, TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY"),
           deletes ? QStringLiteral("DELETE FROM GROUPS WHERE IDKEY = :OLD_IDKEY") : QString());
    groups->SetKeyFields(QStringLiteral("IDKEY"));
    groups->SetGeneratorName(QStringLiteral("GEN_KEYS"));
    return groups;
}

} // namespace vel::stdformstest
