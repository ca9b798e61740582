/*
 * Checks how scheme numbers from 1 to 127 stand for sets of seven attributes, written as names
 * joined by hyphens. AllSchemes supplies the number, text and member bits of a scheme, and
 * check_inscheme has to agree with them; rows spelled out here pin that list in turn. The last
 * test covers the comparing functions, which give 1 for a match or for an attribute outside the
 * scheme, and 0 for a difference. Numbers are passed by address, so they sit in variables first.
 */
#include "SchemeOracle.h"
#include "UdfTest.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace vel::udf::test;

namespace {

TEST(UdfSchemes, EveryOneOf127SchemesHoldsItsAttributes)
{
    std::set<int> numbers;
    for (const Scheme &s : AllSchemes()) {
        numbers.insert(s.number);
        EXPECT_EQ(Udf().check_inscheme(s.text.c_str(), &s.number), 1) << s.number << " " << s.text;
        // Bit i of members stands for SchemeNames[i], so the search must find the names a scheme
        // holds and miss those it lacks.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Udf().check_inscheme(SchemeNames[i], &s.number), (s.members >> i) & 1)
                << s.number << " " << SchemeNames[i];
        EXPECT_EQ(Udf().check_inscheme((s.text + "X").c_str(), &s.number), 0) << "nothing follows " << s.text;
    }
    // 127 different numbers, the smallest 1 and the largest 127, leave no gap; 2^7 - 1 = 127 is
    // the count of non-empty sets of seven.
    EXPECT_EQ(numbers.size(), 127u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 127);
}

TEST(UdfSchemes, TellingRows)
{
    // A set comes right before the sets that extend it. COSTPRICE leaves 2^6 = 64 choices of the
    // other six, so it opens 1-64; SALEPRICE then opens 65-96 and BARCODE 97-112.
    const std::pair<int, const char *> rows[] = {
        {1, "COSTPRICE"},
        {2, "COSTPRICE-SALEPRICE"},
        {3, "COSTPRICE-SALEPRICE-BARCODE"},
        {6, "COSTPRICE-SALEPRICE-BARCODE-IDCOLOR-USEBYDATE-PARAM1"},
        {7, "COSTPRICE-SALEPRICE-BARCODE-IDCOLOR-USEBYDATE-PARAM1-PARAM2"},
        {8, "COSTPRICE-SALEPRICE-BARCODE-IDCOLOR-USEBYDATE-PARAM2"},
        {9, "COSTPRICE-SALEPRICE-BARCODE-IDCOLOR-PARAM1"},
        {12, "COSTPRICE-SALEPRICE-BARCODE-USEBYDATE"},
        {34, "COSTPRICE-BARCODE"},
        {62, "COSTPRICE-PARAM1"},
        {64, "COSTPRICE-PARAM2"},
        {65, "SALEPRICE"},
        {66, "SALEPRICE-BARCODE"},
        {97, "BARCODE"},
        {113, "IDCOLOR"},
        {121, "USEBYDATE"},
        {125, "PARAM1"},
        {126, "PARAM1-PARAM2"},
        {127, "PARAM2"},
    };
    const auto all = AllSchemes();
    for (const auto &row : rows) {
        const int number = row.first;
        const char *text = row.second;
        const auto it = std::find_if(all.begin(), all.end(), [&](const Scheme &s) { return s.number == number; });
        // Must end the test on failure: the next check reads through the iterator.
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->text, text) << "closed form of " << number;
        EXPECT_EQ(Udf().check_inscheme(text, &number), 1) << number;
    }
}

TEST(UdfSchemes, FieldInSchemeIsAPlainSubstringSearch)
{
    // "E-S" matches across the hyphen of COSTPRICE-SALEPRICE, and "PARAM" matches part of a name.
    // Numbers outside 1-127 hold nothing.
    const struct {
        const char *field;
        int scheme, expected;
    } cases[] = {
        {"BARCODE", 3, 1}, {"BARCODE", 1, 0}, {"PARAM", 126, 1}, {"barcode", 3, 0}, {"", 3, 0},
        {"PRICE", 65, 1},  {"E-S", 2, 1},     {"BARCODE", 0, 0}, {"BARCODE", -1, 0}, {"BARCODE", 128, 0},
        {"COSTPRICE", INT32_MIN, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Udf().check_inscheme(c.field, &c.scheme), c.expected) << c.field << " in " << c.scheme;
    const std::string longField = std::string("BARCODE") + std::string(300, 'x');
    const int three = 3;
    EXPECT_EQ(Udf().check_inscheme(longField.c_str(), &three), 0);
}

TEST(UdfSchemes, ChecksCompareOnlyAttributesInTheScheme)
{
    const int idcolor = 113, costOnly = 1, barcode = 97, useByDate = 121, none = 0, above = 128;
    const int five = 5, six = 6;
    EXPECT_EQ(Udf().check_integer("IDCOLOR", &idcolor, &five, &six), 0);
    EXPECT_EQ(Udf().check_integer("IDCOLOR", &costOnly, &five, &six), 1);
    for (int scheme = -1; scheme <= 128; ++scheme)
        EXPECT_EQ(Udf().check_integer("IDCOLOR", &scheme, &five, &five), 1) << scheme;
    for (const int *scheme : {&none, &above})
        EXPECT_EQ(Udf().check_integer("IDCOLOR", scheme, &five, &six), 1);

    EXPECT_EQ(Udf().check_string("BARCODE", &barcode, "123 ", "123"), 1);
    EXPECT_EQ(Udf().check_string("BARCODE", &barcode, "\t123\r\n", " 123"), 1);
    EXPECT_EQ(Udf().check_string("BARCODE", &barcode, "123", "124"), 0);
    EXPECT_EQ(Udf().check_string("BARCODE", &barcode, "abc", "ABC"), 0) << "with case";
    // Both are 256 characters long and differ only in the last, which is beyond the 255 compared.
    const std::string a = std::string(255, 'z') + "1", b = std::string(255, 'z') + "2";
    EXPECT_EQ(Udf().check_string("BARCODE", &barcode, a.c_str(), b.c_str()), 1) << "short strings";
    EXPECT_EQ(Udf().check_string("BARCODE", &costOnly, "1", "2"), 1);

    // Dates match by day: 8 and 20 o'clock on 1 May are equal, 2 May is not.
    const ISC_TIMESTAMP morning = Timestamp(2024, 5, 1, 8), evening = Timestamp(2024, 5, 1, 20),
                        next = Timestamp(2024, 5, 2, 8);
    EXPECT_EQ(Udf().check_date("USEBYDATE", &useByDate, &morning, &evening), 1);
    EXPECT_EQ(Udf().check_date("USEBYDATE", &useByDate, &morning, &next), 0);
    EXPECT_EQ(Udf().check_date("USEBYDATE", &costOnly, &morning, &next), 1);

    const double price = 10.5, other = 10.25;
    EXPECT_EQ(Udf().check_numeric("SALEPRICE", &idcolor, &price, &other), 1);
    const int salePrice = 65;
    EXPECT_EQ(Udf().check_numeric("SALEPRICE", &salePrice, &price, &other), 0);
    EXPECT_EQ(Udf().check_numeric("SALEPRICE", &salePrice, &price, &price), 1);
}

} // namespace
