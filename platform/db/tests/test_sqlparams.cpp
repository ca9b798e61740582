/*
 * Feeds ParseSQLParams a table of statements and compares both the rewritten SQL and the collected
 * parameter names with what is expected. The table covers the two named forms, quoted names, and
 * markers inside string literals, quoted identifiers and comments, which have to stay as they are.
 */
#include "platform/db/SQLParams.h"
#include <gtest/gtest.h>

using namespace vel;

TEST(SQLParams, NamedFormsBecomePositional)
{
    struct Case {
        const char *sql, *expected;
        // One name per marker in order, repeats kept: A, OLD_ID, A for the UPDATE. A bare ? gives
        // an empty name.
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE ID = :id", "SELECT * FROM T WHERE ID = ?", {"ID"}},
        {"execute PROCEDURE SP (?depotid,?rfid, ?commandid)", "execute PROCEDURE SP (?,?, ?)", {"DEPOTID", "RFID", "COMMANDID"}},
        {"UPDATE T SET A = :A WHERE ID = :OLD_ID AND B = :A", "UPDATE T SET A = ? WHERE ID = ? AND B = ?", {"A", "OLD_ID", "A"}},
        {"SELECT ? FROM T WHERE X = ?", "SELECT ? FROM T WHERE X = ?", {"", ""}},
        {"SELECT ':no' || '?no', \"a:b\" FROM T WHERE N = :n", "SELECT ':no' || '?no', \"a:b\" FROM T WHERE N = ?", {"N"}},
        {"SELECT 'it''s :x' FROM T -- :y\nWHERE Z = :z /* :w */", "SELECT 'it''s :x' FROM T -- :y\nWHERE Z = ? /* :w */", {"Z"}},
        {"SELECT * FROM T WHERE A = :\"MixedCase\"", "SELECT * FROM T WHERE A = ?", {"MixedCase"}},
        {"SELECT * FROM T WHERE D = :ДАТА", "SELECT * FROM T WHERE D = ?", {"ДАТА"}},
        {"SELECT 'unclosed :x", "SELECT 'unclosed :x", {}},
    };
    for (const Case &c : cases) {
        const TParsedSQL p = ParseSQLParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.SQL, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(p.Names, c.names) << c.sql;
    }
}
