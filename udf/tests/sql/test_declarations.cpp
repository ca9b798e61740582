// The shipped script declares every export as the export table gives it.
#include "SqlTest.h"
#define CRLUDF_NO_PROTOTYPES
#include "udf/crlclassicudf.h"
#include <map>

using namespace vel::udf;
using namespace vel::udf::test;

namespace {

// Field types of the system tables: 8 INTEGER, 27 DOUBLE PRECISION, 35 TIMESTAMP, 40 CSTRING, 261 BLOB.
struct Declared {
    // The letters stand in argument order, so "CIDD" is text, integer, double, double; a function
    // without arguments has an empty string.
    std::string arguments; // one letter per argument: I D T C B
    char result;
    // Set when the declaration carries FREE_IT, which makes the server free the returned memory.
    bool freeIt;
};

// The key is the entry point in the library, not the SQL name, which the test reads back from the
// system tables.
const std::map<std::string, Declared> ExportTable = {
    {"check_numeric", {"CIDD", 'I', false}}, {"check_integer", {"CIII", 'I', false}},
    {"check_string", {"CICC", 'I', false}},  {"check_date", {"CITT", 'I', false}},
    {"check_inscheme", {"CI", 'I', false}},  {"roundfloat", {"DD", 'D', false}},
    {"doubleabs", {"D", 'D', false}},        {"integerabs", {"I", 'I', false}},
    {"truncate", {"D", 'I', false}},         {"doubleplus", {"D", 'D', false}},
    {"doublesqr", {"D", 'D', false}},        {"doublesqrt", {"D", 'D', false}},
    {"day", {"T", 'I', false}},              {"month", {"T", 'I', false}},
    {"year", {"T", 'I', false}},             {"isleapyear", {"I", 'I', false}},
    {"addmonth", {"TI", 'T', true}},         {"addyear", {"TI", 'T', true}},
    {"ageindays", {"TT", 'I', false}},       {"ageinmonths", {"TT", 'I', false}},
    {"ageinweeks", {"TT", 'I', false}},      {"dayofmonth", {"T", 'I', false}},
    {"dayofweek", {"T", 'I', false}},        {"dayofyear", {"T", 'I', false}},
    {"quarter", {"T", 'I', false}},          {"weekofyear", {"T", 'I', false}},
    {"rupper", {"C", 'C', false}},           {"rlower", {"C", 'C', false}},
    {"character", {"I", 'C', true}},         {"crlf", {"", 'C', true}},
    {"findnthword", {"CI", 'C', true}},      {"findword", {"CI", 'C', true}},
    {"alltrim", {"C", 'C', true}},           {"stringlength", {"C", 'I', false}},
    {"substr", {"CC", 'I', false}},          {"copysubstr", {"CII", 'C', true}},
    {"replacestr_it", {"CCC", 'C', true}},   {"blobaspchar", {"B", 'C', true}},
};

// An unlisted type becomes '?', which matches no letter of the table, so it shows up as a failed
// comparison and not as an exception.
char TypeLetter(const std::string &fieldType)
{
    static const std::map<std::string, char> letters = {
        {"8", 'I'}, {"27", 'D'}, {"35", 'T'}, {"40", 'C'}, {"261", 'B'}};
    const auto it = letters.find(fieldType);
    return it == letters.end() ? '?' : it->second;
}

TEST_F(UdfSql, ScriptDeclaresEveryExportAsTheTableGivesIt)
{
// Turns each row of the export macro into its name as a string, so an export added there is picked
// up here without editing a second list.
#define CRLUDF_NAME(ordinal, result, name, params) #name,
    const char *exports[] = {CRLUDF_EXPORTS(CRLUDF_NAME)};
#undef CRLUDF_NAME
    // Equal sizes together with the at() lookup below work in both directions: an export without a
    // row throws, and a row without an export makes the counts differ.
    ASSERT_EQ(std::size(exports), ExportTable.size());
    // Counts by module name, so a declaration left behind by another test in the same database
    // would break this number.
    EXPECT_EQ(Row("SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME = 'crlclassicudf'")[0], "38");
    for (const char *name : exports) {
        SCOPED_TRACE(name);
        const Declared &expected = ExportTable.at(name);
        // Looks the function up by entry point, since the name it has in SQL may differ. TRIM
        // removes the padding of the system column, so the name can be put between quotes in the
        // next queries.
        const auto f = Row(std::string("SELECT TRIM(RDB$FUNCTION_NAME), COUNT(*) FROM RDB$FUNCTIONS "
                                       "WHERE RDB$ENTRYPOINT = '") + name + "' GROUP BY 1");
        ASSERT_EQ(f[1], "1");
        const std::string sqlName = "'" + *f[0] + "'";
        std::string arguments;
        // Position 0 holds the result, so the arguments start at 1.
        for (std::size_t i = 1; i <= expected.arguments.size(); ++i) {
            const auto a = Row("SELECT RDB$FIELD_TYPE, RDB$MECHANISM FROM RDB$FUNCTION_ARGUMENTS WHERE "
                               "RDB$FUNCTION_NAME = " + sqlName + " AND RDB$ARGUMENT_POSITION = " + std::to_string(i));
            arguments += TypeLetter(*a[0]);
            // A blob is handed over by a mechanism of its own, so only the other types are
            // required to have 1, by reference.
            if (a[0] != "261") {
                EXPECT_EQ(a[1], "1") << "argument " << i << " by reference";
            }
        }
        EXPECT_EQ(arguments, expected.arguments);
        const auto r = Row("SELECT RDB$FIELD_TYPE, RDB$MECHANISM FROM RDB$FUNCTION_ARGUMENTS WHERE "
                           "RDB$FUNCTION_NAME = " + sqlName + " AND RDB$ARGUMENT_POSITION = 0");
        EXPECT_EQ(TypeLetter(*r[0]), expected.result);
        // A negative mechanism marks FREE_IT. So alltrim expects -1, rupper returns text by
        // reference without freeing and expects 1, and truncate returns its integer by value and
        // expects 0.
        const char *mechanism = expected.freeIt ? "-1" : expected.result == 'C' ? "1" : "0";
        EXPECT_EQ(r[1], mechanism) << "result passing";
        // The loop reads only the expected positions, so this total catches a surplus argument:
        // check_numeric has four arguments and one result, which makes 5 rows.
        EXPECT_EQ(Row("SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = " + sqlName)[0],
                  std::to_string(expected.arguments.size() + 1));
    }
}

} // namespace
