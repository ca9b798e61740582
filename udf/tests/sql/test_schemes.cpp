// Attribute schemes and the check functions through SQL.
#include "../SchemeOracle.h"
#include "SqlTest.h"

using namespace vel::udf;
using namespace vel::udf::test;

namespace {

TEST_F(UdfSql, AllAttributeSchemes)
{
    // One query per scheme keeps this at 127 round trips: the first column asks for the whole
    // scheme text, the other seven ask for one attribute each.
    for (const Scheme &s : AllSchemes()) {
        std::string sql = "SELECT CHECK_INSCHEME('" + s.text + "', " + std::to_string(s.number) + ")";
        for (const char *name : SchemeNames)
            sql += ", CHECK_INSCHEME('" + std::string(name) + "', " + std::to_string(s.number) + ")";
        std::vector<FbValue> expected = {"1"};
        // Bit i of the mask belongs to SchemeNames[i], the same order in which the columns were
        // added.
        for (int i = 0; i < 7; ++i)
            expected.push_back((s.members >> i) & 1 ? "1" : "0");
        EXPECT_EQ(Row(sql + " FROM RDB$DATABASE"), expected) << s.number << " " << s.text;
    }
}

TEST_F(UdfSql, ChecksUnderSchemes)
{
    // A single attribute's number is 1 plus the weights of the indices before it: SALEPRICE 1 + 64
    // = 65, BARCODE 97, IDCOLOR 113, USEBYDATE 121. Numbers 0, -1 and 128 lie outside the schemes
    // and contain nothing.
    const auto r = Row(R"(SELECT CHECK_INSCHEME('BARCODE', 3), CHECK_INSCHEME('BARCODE', 1), CHECK_INSCHEME('PARAM', 126),
        CHECK_INSCHEME('barcode', 3), CHECK_INSCHEME('BARCODE', 0), CHECK_INSCHEME('BARCODE', -1), CHECK_INSCHEME('BARCODE', 128),
        CHECK_INTEGER('IDCOLOR', 113, 5, 6), CHECK_INTEGER('IDCOLOR', 1, 5, 6), CHECK_INTEGER('IDCOLOR', 113, 5, 5),
        CHECK_INTEGER('IDCOLOR', 128, 5, 6), CHECK_STRING('BARCODE', 97, '123 ', '123'), CHECK_STRING('BARCODE', 97, '123', '124'),
        CHECK_DATE('USEBYDATE', 121, TIMESTAMP '2024-05-01 08:00', TIMESTAMP '2024-05-01 20:00'),
        CHECK_DATE('USEBYDATE', 121, DATE '2024-05-01', DATE '2024-05-02'),
        CHECK_NUMERIC('SALEPRICE', 65, 10.5, 10.25), CHECK_NUMERIC('SALEPRICE', 65, 10.5, 10.5),
        CHECK_NUMERIC('SALEPRICE', 113, 10.5, 10.25)
        FROM RDB$DATABASE)");
    // A check gives 1 when the attribute is not in the scheme, whatever the values: colours 5 and
    // 6 agree under scheme 1 but not under 113. Trailing blanks and the time of day do not count
    // as differences. Part of a name is enough, so PARAM is found in 126, but the case of the
    // letters matters.
    const std::vector<FbValue> expected = {"1", "0", "1", "0", "0", "0", "0", "0", "1", "1", "1", "1", "0",
                                           "1", "0", "0", "1", "1"};
    EXPECT_EQ(r, expected);

    // As applications use them: which goods agree with a sample under a scheme.
    Db().Execute("CREATE TABLE GOODS (ID INTEGER, BARCODE VARCHAR(20), IDCOLOR INTEGER, SALEPRICE DOUBLE PRECISION)");
    // Item 2 differs from item 1 only in a trailing blank and in the colour, so it must still
    // agree; item 3 has another barcode and price.
    Db().Execute("INSERT INTO GOODS VALUES (1, '4600001', 5, 10.5)");
    Db().Execute("INSERT INTO GOODS VALUES (2, '4600001 ', 6, 10.5)");
    Db().Execute("INSERT INTO GOODS VALUES (3, '4600002', 5, 11)");
    // LIST returns a blob, and the cast turns it into plain text that can be compared.
    const auto agree = Row("SELECT CAST(LIST(ID, ',') AS VARCHAR(100)) FROM (SELECT ID FROM GOODS WHERE"
                           " CHECK_STRING('BARCODE', 66, BARCODE, '4600001') = 1 AND"
                           " CHECK_INTEGER('IDCOLOR', 66, IDCOLOR, 5) = 1 AND"
                           " CHECK_NUMERIC('SALEPRICE', 66, SALEPRICE, 10.5) = 1 ORDER BY ID)");
    EXPECT_EQ(agree[0], "1,2") << "scheme 66 (SALEPRICE-BARCODE) ignores the colour";
}

} // namespace
