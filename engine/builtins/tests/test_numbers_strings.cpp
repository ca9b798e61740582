// Number, set and string routines through the runner's globals object.
#include "BuiltinsFixture.h"
#include <set>

namespace vel::builtinstest {
namespace {

// Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Trunc and Int cut
// towards zero, so -3.9 gives -3, and Frac keeps the sign of its argument.
TEST_F(BuiltinsTest, RoundingAndIntegralParts)
{
    struct Case {
        const char *Routine;
        double X;
        double Expected;
    };
    const Case cases[] = {
        {"Round", 2.5, 2},      {"Round", 3.5, 4},      {"Round", -2.5, -2},  {"Round", 2.6, 3},
        {"Round", 4294967298.5, 4294967298.0},  // all 64 bits stay
        {"Trunc", -3.9, -3},    {"Trunc", 3.9, 3},      {"Trunc", -4294967297.5, -4294967297.0},
        {"Int", -3.75, -3},     {"Frac", -3.75, -0.75}, {"Frac", 2.25, 0.25}, {"Abs", -1.5, 1.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Call(c.Routine, {Variant(c.X)}).AsDouble(), c.Expected) << c.Routine << "(" << c.X << ")";
    Variant r;
    // 1e300 is far beyond 64 bits, so there is no integer to return and the routine must raise.
    EXPECT_THROW(TryCall("Round", {Variant(1e300)}, r), EInvalidOp);
}

TEST_F(BuiltinsTest, OrdinalsAndSets)
{
    EXPECT_EQ(Call("Pred", {Variant(10)}).AsInteger(), 9);
    // Succ wraps at the end of the 32-bit range instead of raising or widening to 64 bits.
    EXPECT_EQ(Call("Succ", {Variant(INT32_MAX)}).AsInteger(), INT32_MIN);
    struct OrdCase {
        Variant V;
        int Expected;
    };
    // A string gives the code of its first character only. Ё gives 0xA8, its place in
    // Windows-1251, while 中, which that code page lacks, gives its Unicode value 0x4E2D. A double
    // and Null give 0.
    const OrdCase ords[] = {
        {Variant::FromSmallint(-5), -5}, {Variant(70000), 70000}, {Variant::FromByte(200), 200},
        {Variant(true), 1},              {Variant(false), 0},     {Variant("Ёж"), 0xA8},  {Variant("中"), 0x4E2D},
        {Variant(""), 0},                {Variant(2.5), 0},       {Variant::Null(), 0},
    };
    for (const OrdCase &c : ords)
        EXPECT_EQ(Call("Ord", {c.V}).AsInteger(), c.Expected) << c.V.AsString().toStdString();
    // Through a variable reference too.
    Variant held("A");
    EXPECT_EQ(Call("Ord", {Ref(held)}).AsInteger(), 65);

    // The set is a 32-bit mask, and an element counts modulo 32: 33 sets bit 1, which makes 2.
    // Adding 31 sets the top bit, and excluding 1 then clears the very bit that 33 had set.
    Variant set(0);
    Call("Include", {Ref(set), Variant(33)});
    EXPECT_EQ(set.AsInteger(), 2);
    Call("Include", {Ref(set), Variant(31)});
    // Compared as unsigned because bit 31 makes the integer negative.
    EXPECT_EQ(quint32(set.AsInteger()), 0x80000002u);
    Call("Exclude", {Ref(set), Variant(1)});
    EXPECT_EQ(quint32(set.AsInteger()), 0x80000000u);
}

TEST_F(BuiltinsTest, RandomStaysInItsRange)
{
    Call("Randomize");
    std::set<int> seen;
    // With 200 draws the chance of missing one of the five values is about 2 in 10^19, so the
    // check that all five were seen doesn't fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        const double x = Call("Random").AsDouble();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        const int n = Call("Random", {Variant(5)}).AsInteger();
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 5);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 5u);
    // A range of 0 has no value below it; the routine answers 0.
    EXPECT_EQ(Call("Random", {Variant(0)}).AsInteger(), 0);
}

TEST_F(BuiltinsTest, CopyPosLength)
{
    struct CopyCase {
        const char *S;
        int Index, Count;
        const char *Expected;
    };
    // An index below 1 counts as 1, so index 0 with count 2 gives "He". A count past the end is
    // cut, and a negative one gives nothing. Positions are characters, not UTF-8 bytes, as the
    // Cyrillic case shows.
    const CopyCase copies[] = {
        {"Hello", 4, 10, "lo"}, {"Hello", 0, 2, "He"}, {"Hello", 6, 1, ""}, {"Hello", 2, 0, ""},
        {"Hello", 2, -1, ""},   {"Привет", 2, 3, "рив"}, {"Hello", -5, 100, "Hello"},
    };
    for (const CopyCase &c : copies)
        EXPECT_EQ(Call("Copy", {Variant(c.S), Variant(c.Index), Variant(c.Count)}).AsString(), QString::fromUtf8(c.Expected))
            << c.S << " " << c.Index << " " << c.Count;
    // The text sought comes first; the answer counts from 1, and 0 means not found.
    EXPECT_EQ(Call("Pos", {Variant("lo"), Variant("Hello")}).AsInteger(), 4);
    EXPECT_EQ(Call("Pos", {Variant("x"), Variant("Hello")}).AsInteger(), 0);
    EXPECT_EQ(Call("Pos", {Variant(""), Variant("Hello")}).AsInteger(), 0);
    EXPECT_EQ(Call("Length", {Variant("Ёлка")}).AsInteger(), 4);
}

TEST_F(BuiltinsTest, StringVarParametersChangeTheVariable)
{
    struct DeleteCase {
        int Index, Count;
        const char *Expected;
    };
    // Unlike Copy, Delete doesn't move an index below 1 up to 1: index 0 leaves the string whole.
    // A count past the end is cut, so 4 with 100 leaves "Hel".
    const DeleteCase deletes[] = {{2, 2, "Hlo"}, {4, 100, "Hel"}, {0, 2, "Hello"}, {6, 1, "Hello"}, {1, 0, "Hello"}};
    for (const DeleteCase &c : deletes) {
        // A fresh variable for each case, since the routine changes it in place.
        Variant s("Hello");
        Call("Delete", {Ref(s), Variant(c.Index), Variant(c.Count)});
        EXPECT_EQ(s.AsString(), QString::fromUtf8(c.Expected)) << c.Index << " " << c.Count;
    }
    struct InsertCase {
        int Index;
        const char *Expected;
    };
    // Insert brings the index into range instead of refusing it: -3 puts the text in front, 99 at
    // the end.
    const InsertCase inserts[] = {{1, "--abc"}, {2, "a--bc"}, {-3, "--abc"}, {99, "abc--"}};
    for (const InsertCase &c : inserts) {
        Variant s("abc");
        Call("Insert", {Variant("--"), Ref(s), Variant(c.Index)});
        EXPECT_EQ(s.AsString(), QString::fromUtf8(c.Expected)) << c.Index;
    }
    Variant s("abcdef");
    Call("SetLength", {Ref(s), Variant(3)});
    EXPECT_EQ(s.AsString(), "abc");
    Call("SetLength", {Ref(s), Variant(5)});
    EXPECT_EQ(s.AsString(), QString("abc") + QChar(0) + QChar(0));  // new characters are #0
    // A value that is no variable is left alone, and nothing breaks.
    Call("Delete", {Variant("Hello"), Variant(1), Variant(1)});
}

TEST_F(BuiltinsTest, OnlyTheRunnersGlobalsSeeTheBuiltins)
{
    DISPID id;
    const QString name = QStringLiteral("Copy");
    // The same name asked of the nil object must stay unknown, so the built-ins can't leak into
    // other objects. The lower-case lookup on the globals shows that letter case doesn't matter.
    EXPECT_EQ(NilObjectDispatch()->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_NE(Disp2Wrapper(Globals.Get())->FindID("copy"), DISPID_UNKNOWN);
}

} // namespace
} // namespace vel::builtinstest

namespace vel::builtinstest {
namespace {

// The engine's end may come first: the built-ins then have nothing left to remove.
TEST_F(BuiltinsTest, UnregisteringAfterTheEnginesEndIsHarmless)
{
    // Shows that the built-ins are in place before the registry is taken down.
    EXPECT_EQ(Call("Length", {Variant("abc")}).AsInteger(), 3);
    // The globals object is let go before the registry ends. Nothing is expected after that: the
    // test passes by getting through.
    Globals.Reset();
    DoneRegistry();
}

} // namespace
} // namespace vel::builtinstest
