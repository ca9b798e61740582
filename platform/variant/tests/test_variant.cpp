/*
 * Checks Variant from the outside: its type codes, ownership on copy and move, conversions,
 * references and arrays, and at the end the wrapping 32-bit operations of int32ops. Conversions
 * are mostly one table, run by a single parameterized test that converts with VarAsType and
 * compares type code and text. The other tests build their own values, so they share no state and
 * can run in any order. References point at local variables, which must outlive them.
 * VariantPrinters.h makes failed comparisons of strings and Variants readable.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/variant/Int32Ops.h"
#include "platform/variant/Variant.h"
#include "VariantPrinters.h"
#include <QVariant>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

using namespace vel;

namespace {

// The codes are written as numbers, not as the var constants, so that a changed constant fails
// here. Flags add to the element code: 0x200C is the array flag 0x2000 with Variant (0x0C), and
// 0x400C is the reference flag 0x4000 with the same.
TEST(Variant, KindsCarryTheirOleTypeCodes)
{
    EXPECT_EQ(Variant().VarType(), 0);
    EXPECT_EQ(Variant::Null().VarType(), 1);
    EXPECT_EQ(Variant::FromSmallint(1).VarType(), 2);
    EXPECT_EQ(Variant(1).VarType(), 3);
    EXPECT_EQ(Variant(1.5f).VarType(), 4);
    EXPECT_EQ(Variant(1.5).VarType(), 5);
    EXPECT_EQ(Variant(Currency::FromDouble(1)).VarType(), 6);
    EXPECT_EQ(Variant::FromDate(1).VarType(), 7);
    EXPECT_EQ(Variant("x").VarType(), 8);
    // The cast selects the overload, and a null interface still keeps its interface kind instead
    // of turning Empty.
    EXPECT_EQ(Variant(static_cast<IDispatch *>(nullptr)).VarType(), 9);
    EXPECT_EQ(Variant::EmptyParam().VarType(), 10);
    EXPECT_TRUE(VarIsEmptyParam(Variant::EmptyParam()));
    // The parameter marker is one particular error value, so having the error kind is not enough.
    EXPECT_FALSE(VarIsEmptyParam(Variant::FromError(0)));
    EXPECT_EQ(Variant(true).VarType(), 11);
    EXPECT_EQ(Variant(static_cast<IUnknown *>(nullptr)).VarType(), 13);
    EXPECT_EQ(Variant::FromShortInt(1).VarType(), 16);
    EXPECT_EQ(Variant::FromByte(1).VarType(), 17);
    EXPECT_EQ(Variant::FromWord(1).VarType(), 18);
    EXPECT_EQ(Variant::FromLongWord(1).VarType(), 19);
    EXPECT_EQ(Variant::FromInt64(1).VarType(), 20);
    EXPECT_EQ(Variant::FromUInt64(1).VarType(), 21);
    EXPECT_EQ(Variant::FromAnsiString("x").VarType(), 0x100);
    EXPECT_EQ(VarArrayOf({1}).VarType(), 0x200C);
    Variant target;
    EXPECT_EQ(Variant::MakeRef(&target).VarType(), 0x400C);
    // true is all bits set in the 16-bit value
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant(false).AsInteger(), 0);
}

TEST(Variant, TravelsInsideQVariant)
{
    const QVariant q = QVariant::fromValue(Variant(QStringLiteral("x")));
    // value<Variant>() gives a default Variant when the stored type does not match, so the text
    // proves that the type itself went through.
    EXPECT_EQ(q.value<Variant>().VString(), QStringLiteral("x"));
}

TEST(Variant, TypeNames)
{
    EXPECT_EQ(VarTypeAsText(varInteger), QStringLiteral("Integer"));
    EXPECT_EQ(VarTypeAsText(varOleStr), QStringLiteral("OleStr"));
    EXPECT_EQ(VarTypeAsText(varArray | varVariant), QStringLiteral("Array Variant"));
    EXPECT_EQ(VarTypeAsText(varByRef | varInteger), QStringLiteral("ByRef Integer"));
    // A code without a name is shown as a dollar sign and four hex digits instead of raising.
    EXPECT_EQ(VarTypeAsText(0x0FF0), QStringLiteral("$0FF0"));
}

TEST(Variant, CopyMoveAndClear)
{
    Variant a(QStringLiteral("текст"));
    Variant b = a;
    EXPECT_EQ(b.VString(), QStringLiteral("текст"));
    Variant c = std::move(a);
    // Stronger than the usual promise for moved-from objects: the source is Empty, not merely in
    // some valid state.
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(c.VString(), QStringLiteral("текст"));
    const Variant &same = c;
    c = same; // self-assignment keeps the value
    EXPECT_EQ(c.VString(), QStringLiteral("текст"));
    c = 5;
    EXPECT_EQ(c.VarType(), varInteger);
    // Swap exchanges kind and content together: b held the text and c the integer 5.
    b.Swap(c);
    EXPECT_EQ(b.AsInteger(), 5);
    EXPECT_EQ(c.VString(), QStringLiteral("текст"));
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
    // IntegerRef gives access to the stored number itself, so the kind is set to integer first;
    // adding 1 to 7 then shows in AsInteger.
    c.SetInteger(7);
    c.IntegerRef() += 1;
    EXPECT_EQ(c.AsInteger(), 8);
    c = QStringLiteral("s");
    c.SetBoolean(true);
    EXPECT_EQ(c.VarType(), varBoolean);
    c.SetNull();
    EXPECT_TRUE(VarIsNull(c));
}

// One row of the conversion table. An empty text is an expected result, and only nullptr stands
// for a raised exception. The friend PrintTo lets gtest show the row's name instead of its raw
// bytes.
struct ConvCase {
    const char *name;
    Variant value;
    TVarType target;
    const char *text; // VarToStr of the converted value, or nullptr when the conversion raises
    friend void PrintTo(const ConvCase &c, std::ostream *os) { *os << c.name; }
};

class VariantConversionTable : public testing::TestWithParam<ConvCase> {};

// Failures are checked against the base EVariantError, so a row does not tell which subclass is
// raised. On success the type code is compared as well as the text, since an Integer 2 and a
// Double 2 both read "2".
TEST_P(VariantConversionTable, Converts)
{
    const ConvCase &c = GetParam();
    if (!c.text) {
        EXPECT_THROW(VarAsType(c.value, c.target), EVariantError) << c.name;
        return;
    }
    const Variant r = VarAsType(c.value, c.target);
    EXPECT_EQ(r.VarType(), c.target) << c.name;
    EXPECT_EQ(VarToStr(r), QString::fromUtf8(c.text)) << c.name;
}

// Rows come in pairs around a limit where there is one: 3e9 exceeds 2147483647 but fits 64 bits,
// and 0.00001 stays in fixed notation while 0.000001 becomes 1E-6. Halves round to the even
// neighbour (2.5 to 2, 3.5 to 4), Currency keeps four decimals (1.23456 to 1.2346), and a date's
// fraction is the part of the day, so .75 is 18:00. Rows with text rely on the default format
// settings, with a point as decimal separator and day.month.year dates.
INSTANTIATE_TEST_SUITE_P(Conversions, VariantConversionTable, testing::Values(
    ConvCase{"empty to integer", Variant(), varInteger, "0"},
    ConvCase{"empty to string", Variant(), varOleStr, ""},
    ConvCase{"null to integer", Variant::Null(), varInteger, nullptr},
    ConvCase{"null to string", Variant::Null(), varOleStr, nullptr},
    ConvCase{"2.5 rounds to even", 2.5, varInteger, "2"},
    ConvCase{"3.5 rounds to even", 3.5, varInteger, "4"},
    ConvCase{"-2.5 rounds to even", -2.5, varInteger, "-2"},
    ConvCase{"1e20 overflows integer", 1e20, varInteger, nullptr},
    ConvCase{"nan is no integer", std::nan(""), varInteger, nullptr},
    ConvCase{"inf is no integer", HUGE_VAL, varInt64, nullptr},
    ConvCase{"3e9 overflows integer", 3e9, varInteger, nullptr},
    ConvCase{"3e9 fits int64", 3e9, varInt64, "3000000000"},
    ConvCase{"70000 overflows smallint", 70000, varSmallint, nullptr},
    ConvCase{"-1 overflows byte", -1, varByte, nullptr},
    ConvCase{"255 to byte", 255, varByte, "255"},
    ConvCase{"-1 overflows longword", -1, varLongWord, nullptr},
    ConvCase{"uint64 max stays", Variant::FromUInt64(UINT64_MAX), varUInt64, "18446744073709551615"},
    ConvCase{"uint64 max overflows int64", Variant::FromUInt64(UINT64_MAX), varInt64, nullptr},
    ConvCase{"text uint64", "18446744073709551615", varUInt64, "18446744073709551615"},
    ConvCase{"1e39 overflows single", 1e39, varSingle, nullptr},
    ConvCase{"text to integer", "42", varInteger, "42"},
    ConvCase{"text with blanks", " 42", varInteger, "42"},
    ConvCase{"hex text", "$FF", varInteger, "255"},
    ConvCase{"fraction text rounds", "2.5", varInteger, "2"},
    ConvCase{"bad text", "12abc", varInteger, nullptr},
    ConvCase{"text to double", "1.5e3", varDouble, "1500"},
    ConvCase{"comma is no decimal point here", "1,5", varDouble, nullptr},
    ConvCase{"true to integer", true, varInteger, "-1"},
    ConvCase{"true to string", true, varOleStr, "True"},
    ConvCase{"'true' to boolean", "true", varBoolean, "True"},
    ConvCase{"'FALSE' to boolean", "FALSE", varBoolean, "False"},
    ConvCase{"'0' to boolean", "0", varBoolean, "False"},
    ConvCase{"'yes' is no boolean", "yes", varBoolean, nullptr},
    ConvCase{"2 to boolean", 2, varBoolean, "True"},
    ConvCase{"0.0 to boolean", 0.0, varBoolean, "False"},
    ConvCase{"double text", 3.5, varOleStr, "3.5"},
    ConvCase{"1e20 text", 1e20, varOleStr, "1E20"},
    ConvCase{"1e-5 text", 0.00001, varOleStr, "0.00001"},
    ConvCase{"1e-6 text", 0.000001, varOleStr, "1E-6"},
    ConvCase{"15 digits", 123456789012345678.0, varOleStr, "1.23456789012346E17"},
    ConvCase{"single text", 0.1f, varOleStr, "0.1"},
    ConvCase{"currency text", Variant(Currency::FromDouble(-12.5)), varOleStr, "-12.5"},
    ConvCase{"currency to integer rounds to even", Variant(Currency::FromDouble(2.5)), varInteger, "2"},
    ConvCase{"currency from 1.23456", 1.23456, varCurrency, "1.2346"},
    ConvCase{"currency overflow", 1e300, varCurrency, nullptr},
    ConvCase{"date text", Variant::FromDate(45351.75), varOleStr, "29.02.2024 18:00:00"},
    ConvCase{"date text at midnight", Variant::FromDate(45351), varOleStr, "29.02.2024"},
    ConvCase{"a date beyond 9999 has no text", Variant::FromDate(1e12), varOleStr, nullptr},
    ConvCase{"text to date", "29.02.2024 18:00", varDate, "29.02.2024 18:00:00"},
    ConvCase{"bad date text", "31.02.2024", varDate, nullptr},
    ConvCase{"int64 min text", Variant::FromInt64(INT64_MIN), varOleStr, "-9223372036854775808"},
    ConvCase{"array to integer", VarArrayOf({1}), varInteger, nullptr},
    ConvCase{"error to integer", Variant::EmptyParam(), varInteger, nullptr},
    ConvCase{"integer to error", 1, varError, nullptr},
    ConvCase{"unknown type code", 1, 0x0FF0, nullptr},
    ConvCase{"to ansi string", 12, varString, "12"}));

// AsString refuses Null, while VarToStr turns it into an empty text and VarToStrDef into the given
// default. The default applies to Null only here; 5 keeps its own text.
TEST(Variant, StrictAndLenientText)
{
    EXPECT_THROW(Variant::Null().AsString(), EVariantTypeCastError);
    EXPECT_EQ(VarToStr(Variant::Null()), QString());
    EXPECT_EQ(VarToStrDef(Variant::Null(), QStringLiteral("n/a")), QStringLiteral("n/a"));
    EXPECT_EQ(VarToStrDef(5, QStringLiteral("n/a")), QStringLiteral("5"));
    try {
        Variant::Null().AsInteger();
    } catch (const EVariantTypeCastError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    }
    // Passed settings replace the defaults for one call, in both directions: 3.5 is written as
    // "3,5", and "3,5" is read back as 3.5.
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(Variant(3.5).AsString(fs), QStringLiteral("3,5"));
    EXPECT_EQ(VarAsType("3,5", varDouble, fs).AsDouble(), 3.5);
}

TEST(Variant, ByReferenceReadsAndWritesTheTarget)
{
    Variant slot(1);
    const Variant ref = Variant::MakeRef(&slot);
    // MakeRef takes a non-const pointer, hence the cast. ref itself is not modified: Deref and the
    // assignment follow the chain to slot.
    const Variant refToRef = Variant::MakeRef(const_cast<Variant *>(&ref));
    EXPECT_EQ(&refToRef.Deref(), &slot);
    EXPECT_EQ(refToRef.AsInteger(), 1);
    // An untyped target takes over the kind of the new value, so slot changes from integer to
    // string.
    refToRef.AssignThroughRef(QStringLiteral("new"));
    EXPECT_EQ(slot.VString(), QStringLiteral("new"));
    // copying a reference copies the reference; Value() reads through it
    Variant copy = ref;
    EXPECT_TRUE(copy.IsByRef());
    EXPECT_EQ(copy.Value().VarType(), varOleStr);

    QString text = QStringLiteral("a");
    // A typed reference points at a plain variable of that type, so what is assigned is converted
    // first: 12 arrives as the text "12", and below "41" as the number 41.
    const Variant textRef = Variant::MakeRef(varOleStr, &text);
    EXPECT_EQ(textRef.AsString(), QStringLiteral("a"));
    textRef.AssignThroughRef(12);
    EXPECT_EQ(text, QStringLiteral("12"));
    int32_t i = 0;
    const Variant intRef = Variant::MakeRef(varInteger, &i);
    intRef.AssignThroughRef("41");
    EXPECT_EQ(i, 41);
    // The conversion comes before the write, so a refused value leaves the target at 41.
    EXPECT_THROW(intRef.AssignThroughRef("x"), EVariantTypeCastError);
    EXPECT_EQ(i, 41);
    // VARIANT_TRUE is -1 in 16 bits, so storing a C++ true as 1 would fail here.
    VARIANT_BOOL flag = VARIANT_FALSE;
    Variant::MakeRef(varBoolean, &flag).AssignThroughRef(true);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // A plain value has no target to write to, and varEmpty names no type that a pointer could
    // refer to.
    EXPECT_THROW(Variant(1).AssignThroughRef(2), EVariantInvalidOpError);
    EXPECT_THROW(Variant::MakeRef(varEmpty, &i), EVariantBadVarTypeError);
}

// a refers to b and b back to a, so following the chain without a limit would never end. Reading a
// value dereferences too and must raise the same error. Clearing b breaks the cycle before both go
// out of scope.
TEST(Variant, ReferenceCyclesRaiseInsteadOfHanging)
{
    Variant a, b;
    a = Variant::MakeRef(&b);
    b = Variant::MakeRef(&a);
    EXPECT_THROW(a.Deref(), EVariantInvalidOpError);
    EXPECT_THROW(a.AsInteger(), EVariantInvalidOpError);
    b.Clear();
}

TEST(VariantArray, BoundsElementsAndErrors)
{
    // Bounds are given as low and high pairs: 1 to 3 and 0 to 1 make 3 * 2 = 6 elements. The
    // dimension argument of the bound functions counts from 1.
    Variant a = VarArrayCreate({1, 3, 0, 1});
    EXPECT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_EQ(VarArrayHighBound(a, 2), 1);
    EXPECT_EQ(a.ArrayElementCount(), 6);
    EXPECT_TRUE(a.ArrayGet({2, 1}).IsEmpty());
    a.ArrayPut({2, 1}, QStringLiteral("x"));
    a.ArrayPut({3, 0}, 7);
    EXPECT_EQ(a.ArrayGet({2, 1}).AsString(), QStringLiteral("x"));
    EXPECT_EQ(a.ArrayGet({3, 0}).AsInteger(), 7);
    // Three ways to miss: below the low bound of 1, above the high bound of 3, and with one index
    // for two dimensions.
    EXPECT_THROW(a.ArrayGet({0, 0}), EVariantBadIndexError);
    EXPECT_THROW(a.ArrayGet({4, 0}), EVariantBadIndexError);
    EXPECT_THROW(a.ArrayGet({1}), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 3), EVariantBadIndexError);
    EXPECT_THROW(Variant(1).ArrayGet({0}), EVariantNotAnArrayError);
    // Asking a plain value for its dimensions gives 0, whereas indexing it raises.
    EXPECT_EQ(VarArrayDimCount(5), 0);
    try {
        a.ArrayGet({9, 9});
    } catch (const EVariantBadIndexError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Variant or safe array index out of bounds"));
    }
}

TEST(VariantArray, CopiesAreIndependent)
{
    Variant a = VarArrayOf({1, 2, 3});
    Variant b = a;
    // Both ways of writing, by ArrayPut and through the pointer from ArrayElement, must leave a
    // untouched even if the copy shares storage until then.
    b.ArrayPut({0}, 100);
    *b.ArrayElement({1}) = 200;
    EXPECT_EQ(a.ArrayGet({0}).AsInteger(), 1);
    EXPECT_EQ(a.ArrayGet({1}).AsInteger(), 2);
    EXPECT_EQ(b.ArrayGet({0}).AsInteger(), 100);
    EXPECT_EQ(b.ArrayGet({1}).AsInteger(), 200);
    // an array element that is itself an array
    a.ArrayPut({2}, b);
    // a's element 2 holds b as it was when stored, {100, 200, 3}, so the later 300 must not show
    // up in it.
    b.ArrayPut({2}, 300);
    EXPECT_EQ(a.ArrayGet({2}).ArrayGet({2}).AsInteger(), 3);
}

// The one-dimensional element access of the interpreters' fast paths: the same elements as
// by indexes, nothing outside the bounds or of another shape, and a write to a copy only.
TEST(VariantArray, OneDimensionalItemsWithinTheBoundsAndWritesToTheCopy)
{
    Variant a = VarArrayCreate({1, 3});
    a.ArrayPut({1}, 10);
    a.ArrayPut({3}, 30);
    const Variant &ca = a;
    for (const auto &[index, expected] : std::vector<std::pair<int32_t, int>>{{1, 10}, {3, 30}}) {
        // ASSERT, not EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(ca.ArrayItem1(index), nullptr) << index;
        EXPECT_EQ(ca.ArrayItem1(index)->AsInteger(), expected);
    }
    for (int32_t outside : {0, 4, -1})
        EXPECT_EQ(ca.ArrayItem1(outside), nullptr) << outside;
    // Index 0 lies within both dimensions, so the null comes from the shape and not from the
    // bounds.
    EXPECT_EQ(Variant(VarArrayCreate({0, 2, 0, 2})).ArrayItem1(0), nullptr); // two dimensions
    EXPECT_EQ(Variant(5).ArrayItem1(0), nullptr);
    EXPECT_EQ(Variant::MakeRef(&a).ArrayItem1(1), nullptr); // behind a reference: the general way
    Variant b = a;
    *b.MutableArrayItem1(1) = 11;
    EXPECT_EQ(a.ArrayGet({1}).AsInteger(), 10);
    EXPECT_EQ(b.ArrayGet({1}).AsInteger(), 11);
    EXPECT_EQ(b.MutableArrayItem1(4), nullptr);
}

TEST(VariantArray, TypedArraysConvertWhatIsStored)
{
    Variant a = VarArrayCreate({0, 1}, varInteger);
    EXPECT_EQ(a.VarType(), varArray | varInteger);
    EXPECT_EQ(a.ArrayGet({0}).VarType(), varInteger);
    // The element type decides, not the value's: the text "12" is stored as the integer 12. Text
    // that does not convert raises and leaves the element at its initial 0.
    a.ArrayPut({0}, "12");
    EXPECT_EQ(a.ArrayGet({0}).VarType(), varInteger);
    EXPECT_EQ(a.ArrayGet({0}).AsInteger(), 12);
    EXPECT_THROW(a.ArrayPut({1}, "x"), EVariantTypeCastError);
    EXPECT_EQ(a.ArrayGet({1}).AsInteger(), 0);
    Variant s = VarArrayCreate({0, 0}, varOleStr);
    EXPECT_EQ(s.ArrayGet({0}).VarType(), varOleStr);
}

// A typed array's elements start as its type's zero (False, 0, an empty text), made anew or
// grown; a grown array keeps what it held.
TEST(VariantArray, TypedElementsStartAtTheirTypesZeroMadeOrGrown)
{
    // Stored differs from Zero in each row, so a kept element cannot be mistaken for a fresh one.
    const struct {
        TVarType Type;
        Variant Stored;
        Variant Zero;
    } cases[] = {
        {varBoolean, Variant(true), Variant(false)},
        {varInteger, Variant(7), Variant(0)},
        {varDouble, Variant(2.5), Variant(0.0)},
        {varOleStr, Variant(QStringLiteral("x")), Variant(QString())},
    };
    // Text alone would not do: an Integer 0 and a Double 0 both read "0".
    const auto same = [](const Variant &a, const Variant &b) {
        return a.VarType() == b.VarType() && a.AsString() == b.AsString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        Variant a = VarArrayCreate({1, 2}, c.Type);
        for (int32_t i : {1, 2}) {
            EXPECT_EQ(a.ArrayGet({i}).VarType(), c.Type);
            EXPECT_TRUE(same(a.ArrayGet({i}), c.Zero));
        }
        a.ArrayPut({1}, c.Stored);
        a.ArrayPut({2}, c.Stored);
        // The number is the new high bound, not a count. The low bound stays 1, so elements 3 and
        // 4 are new, and the later call with 1 leaves a single element.
        VarArrayRedim(a, 4);
        for (int32_t i : {1, 2})
            EXPECT_TRUE(same(a.ArrayGet({i}), c.Stored)) << i;
        for (int32_t i : {3, 4}) {
            EXPECT_EQ(a.ArrayGet({i}).VarType(), c.Type) << i;
            EXPECT_TRUE(same(a.ArrayGet({i}), c.Zero)) << i;
        }
        VarArrayRedim(a, 1);
        EXPECT_EQ(a.ArrayElementCount(), 1);
        EXPECT_TRUE(same(a.ArrayGet({1}), c.Stored));
    }
}

TEST(VariantArray, RedimKeepsElementsAndCreationIsBounded)
{
    Variant a = VarArrayOf({1, 2, 3});
    // From 0 to 2 the array grows to 0 to 4, and untyped new elements are Empty. A high bound one
    // below the low one is the valid empty array, so -1 gives no elements, while anything lower
    // raises.
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(a.ArrayGet({2}).AsInteger(), 3);
    EXPECT_TRUE(a.ArrayGet({4}).IsEmpty());
    VarArrayRedim(a, 0);
    EXPECT_EQ(a.ArrayElementCount(), 1);
    VarArrayRedim(a, -1);
    EXPECT_EQ(a.ArrayElementCount(), 0);
    EXPECT_THROW(VarArrayRedim(a, -5), EVariantArrayCreateError);
    Variant empty = VarArrayCreate({0, -1});
    EXPECT_EQ(empty.ArrayElementCount(), 0);
    EXPECT_THROW(VarArrayCreate({0, -2}), EVariantArrayCreateError);
    // Element counts must be computed wider than 32 bits: this asks for 2^31 * 2^31 = 2^62
    // elements, and the next for 2^32, which would wrap to 0 in 32 bits.
    EXPECT_THROW(VarArrayCreate({0, INT_MAX, 0, INT_MAX}), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({INT_MIN, INT_MAX}), EVariantArrayCreateError);
    // Refused for other reasons than size: two types that cannot be elements, then a low bound
    // without its high one.
    EXPECT_THROW(VarArrayCreate({0, 1}, varString), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, varEmpty), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0}), EVariantArrayCreateError);
    // INT_MAX is a legal high bound, so code that computes high + 1 in 32 bits would overflow on
    // this two-element array.
    EXPECT_EQ(VarArrayHighBound(VarArrayCreate({INT_MAX - 1, INT_MAX}), 1), INT_MAX);
}

// Unlike VarAdd and its relatives, which widen on overflow, these stay in 32 bits and wrap:
// INT_MAX * 2 is 2^32 - 2, which reads as -2. Only a zero divisor raises.
TEST(Int32FastPath, WrapsAndNeverHitsUndefinedBehaviour)
{
    using namespace int32ops;
    EXPECT_EQ(Add(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(Sub(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(Mul(INT_MAX, 2), -2);
    EXPECT_EQ(Neg(INT_MIN), INT_MIN);
    // Division truncates toward zero, so -3.5 becomes -3, and the remainder takes the sign of the
    // left operand.
    EXPECT_EQ(Div(7, -2), -3);
    // The true quotient 2^31 does not fit, and the plain C++ operators are undefined for this
    // pair, for the remainder too, so both need a path of their own.
    EXPECT_EQ(Div(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(Mod(7, -2), 1);
    EXPECT_EQ(Mod(-7, 2), -1);
    EXPECT_EQ(Mod(INT_MIN, -1), 0);
    EXPECT_THROW(Div(1, 0), EDivByZero);
    EXPECT_THROW(Mod(1, 0), EDivByZero);
    // The count is taken modulo 32: 33 shifts by 1, 32 by 0, and -1 by 31, which brings the top
    // bit of INT_MIN down to 1. Shr fills with zeros, so -1 shifted by 28 leaves four set bits,
    // 15.
    EXPECT_EQ(Shl(1, 33), 2);
    EXPECT_EQ(Shl(1, 32), 1);
    EXPECT_EQ(Shl(-1, 31), INT_MIN);
    EXPECT_EQ(Shr(-1, 28), 15);
    EXPECT_EQ(Shr(-1, 32), -1);
    EXPECT_EQ(Shr(INT_MIN, -1), 1);
}

} // namespace
