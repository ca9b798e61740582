// Every function called from SQL with the cases of its table.
#include "SqlTest.h"
#include <string>

using namespace vel::udf;
using namespace vel::udf::test;

namespace {

// value() throws on a NULL, so an unexpected NULL fails the test and is not read as zero.
double D(const FbValue &v)
{
    return std::stod(v.value());
}

TEST_F(UdfSql, NumericFunctions)
{
    // A literal picks the const char* overload of Row, which converts it to Windows-1251; a
    // std::string is sent as it stands and must be converted already.
    const auto r = Row("SELECT ROUNDFLOAT(2.675, 2), ROUNDFLOAT(-2.675, 2), ROUNDFLOAT(1.5, 0), ROUNDFLOAT(-0.5, 0),"
                       " ROUNDFLOAT(0.49999995, 0), ROUNDFLOAT(0.1, 1.5), DOUBLEPLUS(-3.5), DOUBLEPLUS(0),"
                       " DOUBLEPLUS(7.25), TRUNCATE(-2.9), TRUNCATE(3.99), INTEGERABS(-5), INTEGERABS(-2147483648),"
                       " DOUBLEABS(-1.5), DOUBLESQR(-1.5), DOUBLESQRT(6.25), TRUNCATE(4294967301e0), ROUNDFLOAT(12.34, -1)"
                       " FROM RDB$DATABASE");
    // Halves round away from zero, so -0.5 gives -1, and even 0.49999995 gives 1. With 1.5 places
    // the scale is 31, the whole part of 10^1.5: 0.1 * 31 rounds to 3, and the result is 3/31. A
    // negative number of places leaves 12.34 alone. TRUNCATE keeps the low 32 bits, so 4294967301,
    // which is 2^32 + 5, gives 5. The smallest integer has no positive counterpart and comes back
    // unchanged.
    const double expected[] = {2.68, -2.68, 2, -1, 1, 3.0 / 31, 0, 0, 7.25, -2, 3, 5, -2147483648.0,
                               1.5, 2.25, 2.5, 5, 12.34};
    // Has to stop the test on a mismatch, because the loop indexes both arrays by the size of the
    // row.
    ASSERT_EQ(r.size(), std::size(expected));
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_DOUBLE_EQ(D(r[i]), expected[i]) << "column " << i + 1;
    // A truncation with no 64-bit integer part is 0.
    EXPECT_EQ(Row("SELECT TRUNCATE(1e300), TRUNCATE(-1e20) FROM RDB$DATABASE"), (std::vector<FbValue>{"0", "0"}));
}

// A root of a negative number and a square past the largest double have no value the
// server could store: it refuses them with its own error, never a silent wrong number.
TEST_F(UdfSql, ResultsWithNoDoubleAreRefusedByTheServer)
{
    // The root of -1e-300 is here because even a tiny negative number must not be taken for zero.
    const struct {
        const char *sql, *error;
    } cases[] = {
        {"SELECT DOUBLESQRT(-1) FROM RDB$DATABASE", "Invalid floating point value returned by UDF"},
        {"SELECT DOUBLESQRT(-1e-300) FROM RDB$DATABASE", "Invalid floating point value returned by UDF"},
        {"SELECT DOUBLESQR(1e200) FROM RDB$DATABASE", "Floating point overflow in result from UDF DOUBLESQR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Only FbError is caught, so an exception of another kind still fails the test. The text
        // is searched for as a part, since the server's message may hold more around it.
        try {
            Row(c.sql);
            ADD_FAILURE() << "the server took the result";
        } catch (const FbError &e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// Declared exactly as the export table gives them, as every database that has ever used the
// library declared them: results by value, no FREE_IT.
TEST_F(UdfSql, ExportTableDeclarationsOfTheNumericResults)
{
    // The ET_ names let the same entry points be declared a second time beside the shipped ones.
    Db().Execute("DECLARE EXTERNAL FUNCTION ET_TRUNCATE DOUBLE PRECISION RETURNS INTEGER BY VALUE"
                 " ENTRY_POINT 'truncate' MODULE_NAME 'crlclassicudf'");
    Db().Execute("DECLARE EXTERNAL FUNCTION ET_DOUBLESQR DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE"
                 " ENTRY_POINT 'doublesqr' MODULE_NAME 'crlclassicudf'");
    Db().Execute("DECLARE EXTERNAL FUNCTION ET_DOUBLESQRT DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE"
                 " ENTRY_POINT 'doublesqrt' MODULE_NAME 'crlclassicudf'");
    // The other tests count the shipped declarations: these go again afterwards.
    struct Drop {
        // Dropping in a destructor also covers the early return of the ASSERT below; a plain
        // statement at the end would be skipped then.
        FbSession &db;
        ~Drop()
        {
            for (const char *name : {"ET_TRUNCATE", "ET_DOUBLESQR", "ET_DOUBLESQRT"})
                db.Execute(std::string("DROP EXTERNAL FUNCTION ") + name);
        }
    } drop{Db()};
    const auto r = Row("SELECT ET_TRUNCATE(-7.9), ET_TRUNCATE(3.99), ET_DOUBLESQR(1.5), ET_DOUBLESQRT(6.25)"
                       " FROM RDB$DATABASE");
    ASSERT_EQ(r.size(), 4u);
    // Truncation goes towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(r[0], "-7");
    EXPECT_EQ(r[1], "3");
    EXPECT_DOUBLE_EQ(D(r[2]), 2.25);
    EXPECT_DOUBLE_EQ(D(r[3]), 2.5);
}

TEST_F(UdfSql, DateFunctions)
{
    // DAY, MONTH, YEAR and CHARACTER are keywords of the SQL dialect, so these functions can only
    // be called by quoted names.
    const auto parts = Row(R"(SELECT "DAY"(TIMESTAMP '2024-01-07 10:11:12'), DAYOFMONTH(DATE '2024-01-31'),
        "MONTH"(DATE '2024-04-01'), "YEAR"(DATE '1999-12-31'), DAYOFWEEK(DATE '2024-01-07'),
        DAYOFYEAR(DATE '2024-12-31'), QUARTER(DATE '2024-04-01'), WEEKOFYEAR(DATE '2026-01-01'),
        WEEKOFYEAR(DATE '2026-01-04'), WEEKOFYEAR(DATE '2023-12-31'), WEEKOFYEAR(DATE '2020-12-31'),
        ISLEAPYEAR(1900), ISLEAPYEAR(2000), ISLEAPYEAR(2024),
        AGEINDAYS(DATE '2023-12-31', TIMESTAMP '2024-01-01 23:00'), AGEINDAYS(DATE '2024-01-01', DATE '2023-12-31'),
        AGEINMONTHS(DATE '2024-01-31', DATE '2024-02-01'), AGEINMONTHS(DATE '2024-02-01', DATE '2024-01-31'),
        AGEINWEEKS(DATE '2024-01-06', DATE '2024-01-07'), AGEINWEEKS(DATE '2024-01-07', DATE '2024-01-13')
        FROM RDB$DATABASE)");
    // Sunday is day 1 of the week, as 2024-01-07 shows. 1 January 2026 is a Thursday and still
    // belongs to week 53, while 31 December 2023, a Sunday, already opens week 1. The ages count
    // calendar borders and not elapsed time: 31 January to 1 February is one month, and Saturday
    // to Sunday is one week.
    const std::vector<FbValue> expectedParts = {"7", "31", "4", "1999", "1", "366", "2", "53", "1", "1", "53",
                                                "0", "1", "1", "1", "-1", "1", "-1", "1", "0"};
    EXPECT_EQ(parts, expectedParts);

    const auto shifted = Row(R"(SELECT ADDMONTH(DATE '2023-01-31', 1), ADDMONTH(DATE '2024-01-31', 1),
        ADDMONTH(DATE '2023-03-31', 1), ADDMONTH(DATE '2023-03-15', -3), ADDMONTH(DATE '2023-03-15', -15),
        ADDMONTH(DATE '2023-11-15', 2), ADDMONTH(DATE '2023-11-15', 14), ADDMONTH(TIMESTAMP '2023-05-31 13:45:59.1234', 1),
        ADDYEAR(DATE '2024-02-29', 1), ADDYEAR(DATE '2024-02-29', 4), ADDYEAR(TIMESTAMP '2024-07-01 08:00:01.5', -1),
        ADDYEAR(DATE '9999-06-01', 1), ADDMONTH(DATE '0001-01-15', -1)
        FROM RDB$DATABASE)");
    // A day that the target month lacks becomes its last day, so 31 January plus one month is 28
    // or 29 February. Fractions of a second are dropped: 13:45:59.1234 comes back as
    // 13:45:59.0000. A result outside the years 1 to 9999 is NULL.
    const std::vector<FbValue> expectedShifted = {
        "2023-02-28 00:00:00.0000", "2024-02-29 00:00:00.0000", "2023-04-30 00:00:00.0000",
        "2022-12-15 00:00:00.0000", "2021-12-15 00:00:00.0000", "2024-01-15 00:00:00.0000",
        "2025-01-15 00:00:00.0000", "2023-06-30 13:45:59.0000", "2025-02-28 00:00:00.0000",
        "2028-02-29 00:00:00.0000", "2023-07-01 08:00:01.0000", std::nullopt, std::nullopt};
    EXPECT_EQ(shifted, expectedShifted);
}

TEST_F(UdfSql, CaseMappingOfCyrillicText)
{
    const auto r = Row("SELECT RUPPER('Привет, World 42 ёлка іїєґ'), RLOWER('ПРИВЕТ, WORLD 42 ЁЛКА ІЇЄҐ'),"
                       " RUPPER('йцукенгшщзхъфывапролджэячсмитьбюё'), RLOWER('ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ')"
                       " FROM RDB$DATABASE");
    // Only the Russian letters and the Latin ones change case. The Ukrainian іїєґ stay as they
    // were in both directions, and ё, which lies outside the contiguous alphabet of the code page,
    // is mapped like the rest.
    EXPECT_EQ(r[0], W("ПРИВЕТ, WORLD 42 ЁЛКА іїєґ"));
    EXPECT_EQ(r[1], W("привет, world 42 ёлка ІЇЄҐ"));
    EXPECT_EQ(r[2], W("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"));
    EXPECT_EQ(r[3], W("йцукенгшщзхъфывапролджэячсмитьбюё"));

    // The table stays in the database that the tests of this program share, so no other test may
    // create one of the same name.
    Db().Execute("CREATE TABLE GOODS_NAMES (ID INTEGER, NAME VARCHAR(40))");
    Db().Execute(W("INSERT INTO GOODS_NAMES VALUES (1, 'Ёжик в тумане')"));
    // The function stands in the WHERE clause as well, so the row is found only if the stored Ё is
    // mapped there too.
    const auto fromTable = Row("SELECT RUPPER(NAME), RLOWER(NAME), STRINGLENGTH(NAME) FROM GOODS_NAMES WHERE "
                               "RUPPER(NAME) = 'ЁЖИК В ТУМАНЕ'");
    EXPECT_EQ(fromTable[0], W("ЁЖИК В ТУМАНЕ"));
    EXPECT_EQ(fromTable[1], W("ёжик в тумане"));
    EXPECT_EQ(fromTable[2], "13");
}

TEST_F(UdfSql, WordsTrimmingSearchingCopying)
{
    // Positions are counted in two ways. FINDWORD and SUBSTR count from 0: FINDWORD from 2 in 'abc
    // def' gives "c", and 'bc' is found in 'abcd' at 1. COPYSUBSTR counts from 1 and takes 0 as 1,
    // so 5 in 'abcdef' starts at "e". SUBSTR takes the text to look for first, and gives -1 for an
    // empty one.
    const auto r = Row(R"(SELECT FINDWORD('abc def', 0), FINDWORD('abc def', 2), FINDNTHWORD('alpha beta gamma', 2),
        FINDNTHWORD('alpha beta', 5), FINDNTHWORD('alpha beta ', 5), FINDNTHWORD('альфа бета', 1),
        SUBSTR('bc', 'abcd'), SUBSTR('x', 'abcd'), SUBSTR('', 'abcd'),
        COPYSUBSTR('abcdef', 0, 2), COPYSUBSTR('abcdef', 5, 10), COPYSUBSTR('abcdef', 7, 2),
        REPLACESTR_IT('aaa', 'aa', 'b'), REPLACESTR_IT('aaa', 'a', 'aa'), REPLACESTR_IT('Ёж', 'ж', 'жик'),
        ALLTRIM(ASCII_CHAR(9) || ' a b ' || ASCII_CHAR(13) || ASCII_CHAR(10)), STRINGLENGTH('ёжик'),
        "CHARACTER"(65), "CHARACTER"(321), "CHARACTER"(0), "CHARACTER"(192), CRLF() = ASCII_CHAR(13) || ASCII_CHAR(10)
        FROM RDB$DATABASE)");
    // Asking for word 5 of two gives the last word, but the empty text if a blank follows it.
    // Replacing works from left to right and does not look at inserted text again: 'aaa' with 'aa'
    // to 'b' is "ba", and 'a' to 'aa' ends at six letters. CHARACTER uses the low byte, so 321 -
    // 256 = 65 is "A"; code 0 gives the empty text.
    const std::vector<FbValue> expected = {"abc", "c", "beta", "beta", "", "", "1", "-1", "-1", "ab", "ef", "",
                                           "ba", "aaaaaa", W("Ёжик"), "a b", "4", "A", "A", "", W("А"), "true"};
    EXPECT_EQ(r, expected);
}

TEST_F(UdfSql, LongTextsStayWithinTheirDeclarations)
{
    const std::string a3000(3000, 'a');
    const auto r = Row("SELECT CHAR_LENGTH(REPLACESTR_IT('" + a3000 + "', 'a', 'aa')), CHAR_LENGTH(ALLTRIM('" + a3000 +
                       "')), STRINGLENGTH('" + a3000 + "'), CHAR_LENGTH(RUPPER('" + a3000 + "')) FROM RDB$DATABASE");
    // Doubling 3000 letters would give 6000, and the result is cut at 4096. ALLTRIM cuts at 255,
    // while RUPPER returns the full length.
    EXPECT_EQ(r, (std::vector<FbValue>{"4096", "255", "3000", "3000"}));
    // Longer than the declared argument: the server refuses instead of cutting silently.
    EXPECT_THROW(Row("SELECT STRINGLENGTH('" + std::string(5000, 'a') + "') FROM RDB$DATABASE"), vel::udf::FbError);
}

TEST_F(UdfSql, BlobText)
{
    Db().Execute("CREATE TABLE NOTES (ID INTEGER, TXT BLOB SUB_TYPE TEXT CHARACTER SET WIN1251)");
    // 300 bytes in segments of 70: the first 255 end in blanks, which are trimmed.
    const std::string text = "  " + W("Заметка ") + std::string(237, 'x') + "        " + std::string(45, 'y');
    ASSERT_EQ(text.size(), 300u);
    std::vector<std::string> segments;
    // Gives four segments of 70 bytes and one of 20. Byte 255 falls inside the fourth, so the
    // reading has to join segments and stop in the middle of one.
    for (std::size_t at = 0; at < text.size(); at += 70)
        segments.push_back(text.substr(at, 70));
    Db().InsertBlob("NOTES", "ID", "TXT", 1, segments);
    // A blob without any segment is not the same as the NULL of row 4, yet both are expected to
    // give NULL. Row 3 has segments, all blank, and gives the empty text.
    Db().InsertBlob("NOTES", "ID", "TXT", 2, {});
    Db().InsertBlob("NOTES", "ID", "TXT", 3, {"   ", "  "});
    Db().Execute("INSERT INTO NOTES (ID, TXT) VALUES (4, NULL)");
    Db().Execute(W("INSERT INTO NOTES (ID, TXT) VALUES (5, '  Короткая заметка\r\n')"));
    auto blob = [&](int id) { return Row("SELECT BLOBASPCHAR(TXT) FROM NOTES WHERE ID = " + std::to_string(id))[0]; };
    EXPECT_EQ(blob(1), W("Заметка ") + std::string(237, 'x'));
    EXPECT_EQ(blob(2), std::nullopt) << "an empty blob gives NULL";
    EXPECT_EQ(blob(3), "") << "blanks give the empty text";
    EXPECT_EQ(blob(4), std::nullopt);
    EXPECT_EQ(blob(5), W("Короткая заметка"));
}

// No function tests for NULL: the server hands over its empty value (0, the empty text,
// day 0 = 17 November 1858) and the function works on that.
TEST_F(UdfSql, NullArgumentsArriveAsEmptyValues)
{
    const auto r = Row(R"(SELECT RUPPER(NULL), ALLTRIM(NULL), STRINGLENGTH(NULL), SUBSTR(NULL, 'a'),
        FINDWORD(NULL, NULL), COPYSUBSTR(NULL, 1, 2), REPLACESTR_IT('abc', NULL, 'x'), ROUNDFLOAT(NULL, 2),
        ROUNDFLOAT(2.5, NULL), INTEGERABS(NULL), TRUNCATE(NULL), "DAY"(NULL), "YEAR"(NULL), ADDYEAR(NULL, 1),
        ADDMONTH(DATE '2024-01-31', NULL), ISLEAPYEAR(NULL), "CHARACTER"(NULL), BLOBASPCHAR(NULL),
        CHECK_INSCHEME(NULL, 3), CHECK_INTEGER('IDCOLOR', 113, NULL, 0), CHECK_STRING('BARCODE', NULL, '1', '2')
        FROM RDB$DATABASE)");
    // ROUNDFLOAT(2.5, NULL) rounds to 0 places and gives 3. ADDYEAR starts from day 0 and gives
    // 1859-11-17. Year 0 counts as a leap year. CHECK_INTEGER gives 1 because the NULL arrives as
    // 0 and equals the other value, and CHECK_STRING gives 1 because scheme 0 has no members, so
    // nothing is compared.
    const std::vector<FbValue> expected = {"", "", "0", "-1", "", "", "abc", "0", "3", "0", "0", "17", "1858",
                                           "1859-11-17 00:00:00.0000", "2024-01-31 00:00:00.0000", "1", "",
                                           std::nullopt, "0", "1", "1"};
    EXPECT_EQ(r, expected);
}

} // namespace

namespace {

// Texts of another character set reach the functions converted to Windows-1251; a character
// the code page has no byte for is refused, never mangled.
TEST(UdfSqlCharsets, Utf8DatabaseConvertsToTheLibrarysCodePage)
{
    std::string reason;
    FbSession *db = Database("UTF8", &reason);
    if (!db)
        GTEST_SKIP() << reason;
    // This table lives in the UTF8 database, apart from those of the WIN1251 tests.
    db->Execute("CREATE TABLE WORDS (ID INTEGER, WORD VARCHAR(20))");
    db->Execute(W("INSERT INTO WORDS VALUES (1, 'ёжик')"));
    // Windows-1251 has no byte for this letter, so it cannot be typed into the statement and is
    // built from its two UTF-8 bytes.
    db->Execute("INSERT INTO WORDS VALUES (2, CAST(X'C39F' AS VARCHAR(2) CHARACTER SET UTF8))"); // ß
    const auto r = db->Row("SELECT OCTET_LENGTH(WORD), RUPPER(WORD), STRINGLENGTH(WORD) FROM WORDS WHERE ID = 1");
    // The four letters take 8 bytes as stored in UTF-8, but the function counts 4, which shows
    // that it received one byte per letter.
    EXPECT_EQ(r, (std::vector<FbValue>{"8", W("ЁЖИК"), "4"}));
    // Row 2 could be stored without trouble; the refusal comes only when its text has to be
    // converted for the call.
    EXPECT_THROW(db->Row("SELECT RUPPER(WORD) FROM WORDS WHERE ID = 2"), FbError);
}

} // namespace
