#pragma once
// One database per test program, created by isql-fb with the shipped declaration script
// exactly as a database administrator would run it: embedded (a file in a temporary
// folder) or, with VELMORA_UDF_SERVER=1, on the running server.
#include "../Win1251.h"
#include "udf/testing/FbSession.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vel::udf::test {

struct SqlTarget {
    std::string folder;     // where the databases go, as the client names it
    FbLogin login;
    std::string skipReason; // set when the target is not available here
    std::string lockFolder; // made for the embedded engine
};

// This program's database of a default character set, made on first use; nullptr (with
// the reason) when the target is not available.
FbSession *Database(const std::string &charset, std::string *skipReason);

class UdfSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        db_ = Database("WIN1251", &reason);
        if (!db_)
            GTEST_SKIP() << reason;
    }
    // The first row of a query whose text is written in UTF-8 here and sent as Windows-1251.
    std::vector<FbValue> Row(const char *utf8Sql) { return db_->Row(W(utf8Sql)); }
    std::vector<FbValue> Row(const std::string &sql) { return db_->Row(sql); }
    FbSession &Db() { return *db_; }

private:
    FbSession *db_ = nullptr;
};

} // namespace vel::udf::test
