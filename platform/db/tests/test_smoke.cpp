/*
 * Checks that a query over a freshly created table opens through a data set and comes back empty.
 */
#include "platform/db/testing/TestDatabase.h"
#include <gtest/gtest.h>
using namespace vel;
TEST(DbSmoke, Opens)
{
    dbtest::TTestDatabase t;
    t.Execute({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"});
    auto *ds = t.DataSet("SELECT ID, NAME FROM T", "INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
    ds->Open();
    EXPECT_TRUE(ds->IsEmpty());
}
