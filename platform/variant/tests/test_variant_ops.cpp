/*
 * Checks the variant operators by table: a row holds a name, the operands and the expected
 * outcome, and one parameterised body per table runs it. Where several operators share a table,
 * the row also carries a function pointer, so a new rule needs a new row and no new code. The
 * result type is checked beside the text, because 3 as an integer and 3 as a double print alike.
 * Plain tests follow for what a row cannot express: which exception is thrown, operands held by
 * reference, and forms that change their left operand in place.
 */
#include "platform/variant/VariantOps.h"
#include "VariantPrinters.h"
#include <gtest/gtest.h>
#include <climits>
#include <functional>

using namespace vel;

namespace {

using BinOp = Variant (*)(const Variant &, const Variant &);

// One row for a binary operator. The operands rely on Variant's implicit conversions, so a bare 2
// becomes varInteger and 1.0 a double; byte, smallint, longword, int64 and date operands must be
// made with the From functions.
struct OpCase {
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in its reports;
    // without it the parameter would be dumped as raw bytes.
    friend void PrintTo(const OpCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    BinOp op;
    Variant a, b;
    TVarType type;      // expected result type
    const char *text;   // expected VarToStr of the result; nullptr: EVariantOverflowError
};

class VariantOpTable : public testing::TestWithParam<OpCase> {};

TEST_P(VariantOpTable, GivesTypeAndValue)
{
    const OpCase &c = GetParam();
    // An overflow row ends here, so its type field is never compared and serves only to fill the
    // slot.
    if (!c.text) {
        EXPECT_THROW(c.op(c.a, c.b), EVariantOverflowError) << c.name;
        return;
    }
    const Variant r = c.op(c.a, c.b);
    // Types are compared as text so that a failure shows their names and not bare numbers.
    EXPECT_EQ(VarTypeAsText(r.VarType()), VarTypeAsText(c.type)) << c.name;
    // Null prints as an empty string, so for the null rows it is the type check above that tells
    // Null from "".
    EXPECT_EQ(VarToStr(r), QString::fromUtf8(c.text)) << c.name;
}

const Variant Null = Variant::Null();
const Variant Cur15 = Variant(Currency::FromDouble(1.5));

// An integer result that does not fit moves to the next wider type: INT_MAX + 1 is 2147483648 as
// int64, and INT64_MAX + 1 becomes a double. True counts as -1, hence true + 1 is 0. Date 1.5 + 1
// is 2.5, which is noon on 1 January 1900. IntDiv rounds its operands before dividing, so 3.7 div
// 2 is 4 div 2 = 2. A 32-bit shift takes its count modulo 32: 33 acts as 1, 40 as 8 and -1 as 31.
INSTANTIATE_TEST_SUITE_P(Arithmetic, VariantOpTable, testing::Values(
    OpCase{"int+int", VarAdd, 2, 3, varInteger, "5"},
    OpCase{"maxint+1 promotes", VarAdd, INT_MAX, 1, varInt64, "2147483648"},
    OpCase{"maxint+1.0 is double", VarAdd, INT_MAX, 1.0, varDouble, "2147483648"},
    OpCase{"minint-1 promotes", VarSub, INT_MIN, 1, varInt64, "-2147483649"},
    OpCase{"maxint*2 promotes", VarMul, INT_MAX, 2, varInt64, "4294967294"},
    OpCase{"int64 overflow becomes double", VarAdd, Variant::FromInt64(INT64_MAX), 1, varDouble, "9.22337203685478E18"},
    OpCase{"byte+byte widens", VarAdd, Variant::FromByte(200), Variant::FromByte(100), varInteger, "300"},
    OpCase{"smallint+smallint", VarAdd, Variant::FromSmallint(30000), Variant::FromSmallint(30000), varInteger, "60000"},
    OpCase{"longword+1 is 64-bit", VarAdd, Variant::FromLongWord(4000000000u), 1, varInt64, "4000000001"},
    OpCase{"string+string concatenates", VarAdd, "ab", "cd", varOleStr, "abcd"},
    OpCase{"empty+string", VarAdd, Variant(), "x", varOleStr, "x"},
    OpCase{"string+int reads the number", VarAdd, "1", 2, varDouble, "3"},
    OpCase{"fraction text+int", VarAdd, "1.5", 2, varDouble, "3.5"},
    OpCase{"text*text", VarMul, "4", "2", varDouble, "8"},
    OpCase{"null+int", VarAdd, Null, 1, varNull, ""},
    OpCase{"null+string", VarAdd, Null, "x", varNull, ""},
    OpCase{"empty+int", VarAdd, Variant(), 1, varInteger, "1"},
    OpCase{"true+1", VarAdd, true, 1, varInteger, "0"},
    OpCase{"double+double", VarAdd, 0.5, 0.25, varDouble, "0.75"},
    OpCase{"single+single", VarAdd, 1.5f, 2.5f, varDouble, "4"},
    OpCase{"currency+int", VarAdd, Cur15, 1, varCurrency, "2.5"},
    OpCase{"currency*currency", VarMul, Cur15, Cur15, varCurrency, "2.25"},
    OpCase{"currency+double", VarAdd, Cur15, 1.5, varCurrency, "3"},
    OpCase{"date+1 stays a date", VarAdd, Variant::FromDate(1.5), 1, varDate, "01.01.1900 12:00:00"},
    OpCase{"date-date is double", VarSub, Variant::FromDate(3.5), Variant::FromDate(1.0), varDouble, "2.5"},
    OpCase{"7/2", VarRealDiv, 7, 2, varDouble, "3.5"},
    OpCase{"6/2", VarRealDiv, 6, 2, varDouble, "3"},
    OpCase{"currency/2", VarRealDiv, Cur15, 2, varCurrency, "0.75"},
    OpCase{"null/0", VarRealDiv, Null, 0, varNull, ""},
    OpCase{"7 div -2", VarIntDiv, 7, -2, varInteger, "-3"},
    OpCase{"3.7 div 2 rounds first", VarIntDiv, 3.7, 2, varInteger, "2"},
    OpCase{"2.5 div 1 rounds to even", VarIntDiv, 2.5, 1, varInteger, "2"},
    OpCase{"3.5 div 1 rounds to even", VarIntDiv, 3.5, 1, varInteger, "4"},
    OpCase{"minint div -1 promotes", VarIntDiv, INT_MIN, -1, varInt64, "2147483648"},
    OpCase{"int64 min div -1", VarIntDiv, Variant::FromInt64(INT64_MIN), -1, varDouble, "9.22337203685478E18"},
    OpCase{"7 mod -2", VarMod, 7, -2, varInteger, "1"},
    OpCase{"-7 mod 2", VarMod, -7, 2, varInteger, "-1"},
    OpCase{"minint mod -1", VarMod, INT_MIN, -1, varInteger, "0"},
    OpCase{"int64 min mod -1", VarMod, Variant::FromInt64(INT64_MIN), -1, varInt64, "0"},
    OpCase{"1 shl 33 counts modulo 32", VarShl, 1, 33, varInteger, "2"},
    OpCase{"1 shl 40", VarShl, 1, 40, varInteger, "256"},
    OpCase{"1 shl 31", VarShl, 1, 31, varInteger, "-2147483648"},
    OpCase{"-1 shr 28 fills zeros", VarShr, -1, 28, varInteger, "15"},
    OpCase{"shift by a negative count", VarShl, 1, -1, varInteger, "-2147483648"},
    OpCase{"int64 shl 40", VarShl, Variant::FromInt64(1), 40, varInt64, "1099511627776"},
    OpCase{"int64 shl 64", VarShl, Variant::FromInt64(1), 64, varInt64, "1"},
    OpCase{"a 64-bit count makes a 64-bit shift", VarShl, 1, Variant::FromInt64(40), varInt64, "1099511627776"},
    OpCase{"a rounded count makes a 64-bit shift", VarShl, INT_MAX, 1.5, varInt64, "8589934588"},
    OpCase{"boolean counts stay 32-bit", VarShr, -1, true, varInteger, "1"},
    OpCase{"date beyond 9999 overflows", VarAdd, Variant::FromDate(2958465), 1, varDate, nullptr},
    OpCase{"date before year 1 overflows", VarSub, Variant::FromDate(-693593), 1, varDate, nullptr}));

// Two booleans give a boolean, while a boolean beside a number works on bits with True as -1, so
// True xor 5 is -6. Null gives way only where the other operand settles the answer: False decides
// an And and True decides an Or, but nothing decides an Xor.
INSTANTIATE_TEST_SUITE_P(Logic, VariantOpTable, testing::Values(
    OpCase{"true and false", VarAnd, true, false, varBoolean, "False"},
    OpCase{"true or false", VarOr, true, false, varBoolean, "True"},
    OpCase{"true xor true", VarXor, true, true, varBoolean, "False"},
    OpCase{"bits and", VarAnd, 12, 10, varInteger, "8"},
    OpCase{"bits or", VarOr, 12, 10, varInteger, "14"},
    OpCase{"bits xor", VarXor, 12, 10, varInteger, "6"},
    OpCase{"number and True is bitwise", VarAnd, 5, true, varInteger, "5"},
    OpCase{"False or number is bitwise", VarOr, false, 7, varInteger, "7"},
    OpCase{"True xor number", VarXor, true, 5, varInteger, "-6"},
    OpCase{"'True' or False", VarOr, "True", false, varBoolean, "True"},
    OpCase{"'True' and false", VarAnd, "True", false, varBoolean, "False"},
    OpCase{"null and false", VarAnd, Null, false, varBoolean, "False"},
    OpCase{"null and true", VarAnd, Null, true, varNull, ""},
    OpCase{"null or true", VarOr, Null, true, varBoolean, "True"},
    OpCase{"null or false", VarOr, Null, false, varNull, ""},
    OpCase{"null xor true", VarXor, Null, true, varNull, ""},
    OpCase{"int64 bits", VarOr, Variant::FromInt64(int64_t(1) << 40), 1, varInt64, "1099511627777"}));

// One row for a unary operator. Unlike in OpCase, a null text has no special meaning, so a row
// that expects an exception does not belong here.
struct UnaryCase {
    friend void PrintTo(const UnaryCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    Variant (*op)(const Variant &);
    Variant a;
    TVarType type;
    const char *text;
};

class VariantUnaryTable : public testing::TestWithParam<UnaryCase> {};

TEST_P(VariantUnaryTable, GivesTypeAndValue)
{
    const UnaryCase &c = GetParam();
    const Variant r = c.op(c.a);
    EXPECT_EQ(VarTypeAsText(r.VarType()), VarTypeAsText(c.type)) << c.name;
    EXPECT_EQ(VarToStr(r), QString::fromUtf8(c.text)) << c.name;
}

// Not flips the bits within the operand's own width: byte 200 gives 255 - 200 = 55, and longword
// 4000000000 gives 294967295. A fraction is rounded first, so 1.5 becomes 2 and then -3. Negating
// True gives 1 because True is -1.
INSTANTIATE_TEST_SUITE_P(Unary, VariantUnaryTable, testing::Values(
    UnaryCase{"not true", VarNot, true, varBoolean, "False"},
    UnaryCase{"not 0", VarNot, 0, varInteger, "-1"},
    UnaryCase{"not 1 is -2", VarNot, 1, varInteger, "-2"},
    UnaryCase{"not empty", VarNot, Variant(), varInteger, "-1"},
    UnaryCase{"not 1.5 rounds", VarNot, 1.5, varInteger, "-3"},
    UnaryCase{"not 'True'", VarNot, "True", varBoolean, "False"},
    UnaryCase{"not byte keeps the byte", VarNot, Variant::FromByte(200), varByte, "55"},
    UnaryCase{"not longword keeps 32 bits", VarNot, Variant::FromLongWord(4000000000u), varLongWord, "294967295"},
    UnaryCase{"not smallint", VarNot, Variant::FromSmallint(3), varSmallint, "-4"},
    UnaryCase{"not int64", VarNot, Variant::FromInt64(0), varInt64, "-1"},
    UnaryCase{"not null", VarNot, Variant::Null(), varNull, ""},
    UnaryCase{"-minint promotes", VarNeg, INT_MIN, varInt64, "2147483648"},
    UnaryCase{"-empty", VarNeg, Variant(), varInteger, "0"},
    UnaryCase{"-true", VarNeg, true, varInteger, "1"},
    UnaryCase{"-2.5", VarNeg, 2.5, varDouble, "-2.5"},
    UnaryCase{"-currency", VarNeg, Variant(Currency::FromDouble(1.5)), varCurrency, "-1.5"},
    UnaryCase{"-'3'", VarNeg, "3", varDouble, "-3"},
    UnaryCase{"-null", VarNeg, Variant::Null(), varNull, ""}));

TEST(VariantOps, ErrorsAreTheClassLibraryExceptions)
{
    EXPECT_THROW(VarIntDiv(7, 0), EDivByZero);
    EXPECT_THROW(VarMod(7, 0), EDivByZero);
    EXPECT_THROW(VarIntDiv(7.0, 0.2), EDivByZero); // 0.2 rounds to 0
    // Real division tells two cases apart: a nonzero number over zero is EZeroDivide, zero over
    // zero is EInvalidOp.
    EXPECT_THROW(VarRealDiv(7.0, 0), EZeroDivide);
    EXPECT_THROW(VarRealDiv(0, 0), EInvalidOp);
    EXPECT_THROW(VarMul(1e308, 10.0), EOverflow);
    EXPECT_THROW(VarAdd("abc", 2), EVariantTypeCastError);
    // Two texts can be added by joining them, but subtraction needs numbers, so the same kind of
    // operands fails here.
    EXPECT_THROW(VarSub("b", "a"), EVariantTypeCastError);
    // 1e20 is above the int64 limit of about 9.22e18, so the rounding before the division already
    // overflows.
    EXPECT_THROW(VarIntDiv(1e20, 1), EVariantOverflowError);
    EXPECT_THROW(VarAdd(VarArrayOf({1, 2}), 1), EVariantInvalidOpError);
    EXPECT_THROW(VarMul(Variant(Currency::FromScaled(INT64_MAX)), 2), EVariantOverflowError);
    EXPECT_THROW(VarAdd(Variant::FromError(5), 1), EVariantInvalidOpError);
}

struct CmpCase {
    friend void PrintTo(const CmpCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    Variant a, b;
    TVariantRelationship expected;
};

class VariantCompareTable : public testing::TestWithParam<CmpCase> {};

TEST_P(VariantCompareTable, Relationship)
{
    const CmpCase &c = GetParam();
    // The enumeration is compared as int so that a failure prints plain numbers.
    EXPECT_EQ(int(VarCompareValue(c.a, c.b)), int(c.expected)) << c.name;
}

using R = TVariantRelationship;
// Empty sorts before Null, and Null before any other value listed here. Text beside a number is
// read as a number, but two texts compare by code units, so "1" is less than "1.0" as its prefix.
// INT64_MAX and INT64_MAX - 1 round to the same double, so that row fails if int64 values are
// compared as doubles.
INSTANTIATE_TEST_SUITE_P(Compare, VariantCompareTable, testing::Values(
    CmpCase{"ints", 1, 2, R::vrLessThan},
    CmpCase{"int and double", 1, 1.0, R::vrEqual},
    CmpCase{"int64 exact beyond doubles", Variant::FromInt64(INT64_MAX), Variant::FromInt64(INT64_MAX - 1), R::vrGreaterThan},
    CmpCase{"text and number", "10", 9, R::vrGreaterThan},
    CmpCase{"'1.0' and 1", "1.0", 1, R::vrEqual},
    CmpCase{"texts by code units", "ab", "AB", R::vrGreaterThan},
    CmpCase{"texts are not numbers", "1", "1.0", R::vrLessThan},
    CmpCase{"cyrillic texts", "абв", "абг", R::vrLessThan},
    CmpCase{"null and null", Variant::Null(), Variant::Null(), R::vrEqual},
    CmpCase{"null and 0", Variant::Null(), 0, R::vrLessThan},
    CmpCase{"null before -1", Variant::Null(), -1, R::vrLessThan},
    CmpCase{"empty before null", Variant(), Variant::Null(), R::vrLessThan},
    CmpCase{"empty and empty", Variant(), Variant(), R::vrEqual},
    CmpCase{"empty before 0", Variant(), 0, R::vrLessThan},
    CmpCase{"empty before ''", Variant(), "", R::vrLessThan},
    CmpCase{"'x' after null", "x", Variant::Null(), R::vrGreaterThan},
    CmpCase{"false before true", false, true, R::vrLessThan},
    CmpCase{"true is -1", true, -1, R::vrEqual},
    CmpCase{"'True' and true", "True", true, R::vrEqual},
    CmpCase{"currency and int", Variant(Currency::FromDouble(2)), 2, R::vrEqual},
    CmpCase{"date and number", Variant::FromDate(2.5), 2.5, R::vrEqual},
    CmpCase{"date and date text", Variant::FromDate(46374), "18.12.2026", R::vrEqual},
    CmpCase{"date text and date", "19.12.2026", Variant::FromDate(46374), R::vrGreaterThan},
    CmpCase{"nan", std::nan(""), 1.0, R::vrNotEqual}));

TEST(VariantOps, CompareOperators)
{
    EXPECT_TRUE(VarCompare(2, 2, TVarCompareOp::GreaterEqual));
    EXPECT_TRUE(VarCompare(2, 3, TVarCompareOp::LessEqual));
    EXPECT_FALSE(VarCompare(1, 1, TVarCompareOp::NotEqual));
    // A comparison with Null answers with a plain bool here; it does not yield Null as the
    // arithmetic does.
    EXPECT_TRUE(VarCompare(Variant::Null(), 0, TVarCompareOp::NotEqual));
    EXPECT_FALSE(VarCompare(std::nan(""), std::nan(""), TVarCompareOp::Equal));
    EXPECT_TRUE(VarCompare(std::nan(""), 1.0, TVarCompareOp::NotEqual));
    EXPECT_THROW(VarCompareValue("abc", 9), EVariantTypeCastError);
    // Beside a date the text is read as a date, and "46374" is not one, though it is the day
    // number of that same date.
    EXPECT_THROW(VarCompareValue(Variant::FromDate(46374), "46374"), EVariantTypeCastError);
    EXPECT_THROW(VarCompareValue(VarArrayOf({1}), 1), EVariantInvalidOpError);
}

TEST(VariantOps, ByReferenceOperandsAreReadThrough)
{
    Variant target(40);
    // The two kinds of reference: this one points at another Variant, rawRef below at a bare
    // int32_t. Both targets are locals that outlive their references.
    const Variant ref = Variant::MakeRef(&target);
    EXPECT_EQ(VarAdd(ref, 2).AsInteger(), 42);
    int32_t raw = 5;
    const Variant rawRef = Variant::MakeRef(varInteger, &raw);
    EXPECT_EQ(VarMul(rawRef, ref).AsInteger(), 200);
    EXPECT_TRUE(VarSameValue(ref, 40));
}

TEST(VariantOps, InPlaceFormsMatchTheBinaryOnes)
{
    Variant s(QStringLiteral("ab"));
    const Variant shared = s; // the copy must not see the append
    VarAddInPlace(s, "cd");
    VarAddInPlace(s, Variant());
    EXPECT_EQ(s.VString(), QStringLiteral("abcd"));
    EXPECT_EQ(shared.VString(), QStringLiteral("ab"));
    // Target and operand are the same object here, so the append must cope with its source growing
    // under it.
    VarAddInPlace(s, s);
    EXPECT_EQ(s.VString(), QStringLiteral("abcdabcd"));
    // Null replaces the text already gathered, as in the null+string row, whereas Empty above
    // added nothing.
    VarAddInPlace(s, Variant::Null());
    EXPECT_TRUE(s.IsNull());
    Variant n(INT_MAX);
    VarAddInPlace(n, 1);
    EXPECT_EQ(n.VarType(), varInt64);
    Variant t("5");
    VarAddInPlace(t, 1);
    EXPECT_EQ(t.VarType(), varDouble);
    Variant d(7);
    VarOpInPlace(TVarOp::Mod, d, 4);
    EXPECT_EQ(d.AsInteger(), 3);
    EXPECT_THROW(VarOpInPlace(TVarOp::IntDiv, d, 0), EDivByZero);
    // Still 3: the failed division must leave its target as it was.
    EXPECT_EQ(d.AsInteger(), 3);
}

TEST(VariantOps, BinaryOpByEnumerationMatchesTheFunctions)
{
    EXPECT_EQ(VarBinaryOp(TVarOp::Add, 1, 2).AsInteger(), 3);
    EXPECT_EQ(VarBinaryOp(TVarOp::IntDiv, 7, 2).AsInteger(), 3);
    EXPECT_EQ(VarBinaryOp(TVarOp::RealDiv, 7, 2).AsDouble(), 3.5);
    EXPECT_EQ(VarBinaryOp(TVarOp::Shr, -1, 28).AsInteger(), 15);
    // Concatenation treats Null as empty text, while VarAdd with Null gives Null.
    EXPECT_EQ(VarToStr(VarConcat(Variant::Null(), 5)), QStringLiteral("5"));
}

} // namespace
