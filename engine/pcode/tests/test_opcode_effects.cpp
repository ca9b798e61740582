// The effects of the data instructions on their slots.
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::pcode;

namespace {

// Checks what single instructions do to Variants, by calling the effect functions directly without
// compiling or running a script. Arith, Unary and Compare write their result over the destination
// operand; Op takes that operand by value and returns it, so a test can state a case on one line.
// The other tests cover the conditions for jumps and skips, indexing, and which opcode numbers
// count as executable.
Variant Op(qint32 op, Variant d, const Variant &s)
{
    Arith(op, d, s);
    return d;
}

TEST(OpcodeEffects, IntegerFastPathWrapsAndStaysInteger)
{
    const Variant sum = Op(ocAdd, Variant(2147483647), Variant(1));
    EXPECT_EQ(sum.VarType(), varInteger);
    // The smallest integer is written as a difference because the literal 2147483648 does not fit
    // an int.
    EXPECT_EQ(sum.VInteger(), -2147483647 - 1);
    // One double operand is enough to leave the integer path, so the same sum no longer wraps.
    const Variant mixed = Op(ocAdd, Variant(2147483647), Variant(1.0));
    EXPECT_EQ(mixed.VarType(), varDouble);
    EXPECT_DOUBLE_EQ(mixed.VDouble(), 2147483648.0);
    // Division cuts toward zero, -3.5 to -3, and the remainder takes the sign of the dividend: 7 -
    // (-3 * -2) = 1.
    EXPECT_EQ(Op(ocDiv, Variant(7), Variant(-2)).VInteger(), -3);
    EXPECT_EQ(Op(ocMod, Variant(7), Variant(-2)).VInteger(), 1);
    EXPECT_EQ(Op(ocMod, Variant(-7), Variant(2)).VInteger(), -1);
    // The shift fills with zeros, not the sign: the top four of 32 set bits remain, which is 15.
    EXPECT_EQ(Op(ocShr, Variant(-1), Variant(28)).VInteger(), 15);
    // The shift count is taken modulo 32, so 33 shifts by 1.
    EXPECT_EQ(Op(ocShl, Variant(1), Variant(33)).VInteger(), 2);
    EXPECT_EQ(Op(ocDiv, Variant(-2147483647 - 1), Variant(-1)).VInteger(), -2147483647 - 1);  // no trap
    EXPECT_EQ(Op(ocMod, Variant(-2147483647 - 1), Variant(-1)).VInteger(), 0);
    // The product is 2 to the power of 32, whose low 32 bits are zero.
    EXPECT_EQ(Op(ocMul, Variant(65536), Variant(65536)).VInteger(), 0);
    EXPECT_THROW(Op(ocDiv, Variant(1), Variant(0)), EDivByZero);
    EXPECT_THROW(Op(ocMod, Variant(1), Variant(0)), EDivByZero);
    EXPECT_EQ(Op(ocAddConst, Variant(1), Variant(2)).VInteger(), 3);  // the constant form by its base
    EXPECT_DOUBLE_EQ(Op(ocSlash, Variant(7), Variant(2)).VDouble(), 3.5);
    EXPECT_EQ(Op(ocAdd, Variant(QStringLiteral("a")), Variant(QStringLiteral("b"))).AsString(), QStringLiteral("ab"));
    // Two booleans stay boolean; integers are combined bit by bit, so 6 xor 3 is 110 xor 011 =
    // 101, or 5.
    EXPECT_EQ(Op(ocOr, Variant(true), Variant(false)).VarType(), varBoolean);
    EXPECT_EQ(Op(ocXor, Variant(6), Variant(3)).VInteger(), 5);
}

TEST(OpcodeEffects, UnaryForms)
{
    Variant b(true);
    Unary(ocNot, b);
    EXPECT_EQ(b.VarType(), varBoolean);
    EXPECT_FALSE(b.VBoolean());
    // Not is logical on a boolean but flips bits on an integer, so 0 becomes -1.
    Variant z(0);
    Unary(ocNot, z);
    EXPECT_EQ(z.VInteger(), -1);
    Variant m(-2147483647 - 1);
    Unary(ocNeg, m);
    // The smallest integer has no positive counterpart and wraps back to itself.
    EXPECT_EQ(m.VInteger(), -2147483647 - 1);
    Variant i(41);
    Unary(ocincvar, i);
    EXPECT_EQ(i.VInteger(), 42);
    Variant q(3);
    Unary(ocSqr, q);
    // Squaring gives a double even for an integer operand.
    EXPECT_EQ(q.VarType(), varDouble);
    EXPECT_DOUBLE_EQ(q.VDouble(), 9.0);
}

TEST(OpcodeEffects, EqualityRule)
{
    // Null equals 0 while an empty Variant does not, so the two must not be swapped for each
    // other.
    EXPECT_TRUE(EqualityRule(Variant::Null(), Variant(0)));
    EXPECT_TRUE(EqualityRule(Variant(), Variant()));
    EXPECT_FALSE(EqualityRule(Variant(), Variant(0)));
    EXPECT_TRUE(EqualityRule(Variant::FromSmallint(5), Variant(5)));
    EXPECT_TRUE(EqualityRule(Variant(QStringLiteral("5")), Variant(5)));
    Variant d(2);
    // The comparison replaces its left operand: d holds 2 before and a boolean after.
    Compare(ocNotEqual, d, Variant(3));
    EXPECT_EQ(d.VarType(), varBoolean);
    EXPECT_TRUE(d.VBoolean());
    Variant g(2);
    Compare(ocGreaterEqual, g, Variant(2));
    EXPECT_TRUE(g.VBoolean());
}

TEST(OpcodeEffects, SkipsAndJumps)
{
    EXPECT_TRUE(RelationHolds(ocIfLess, Variant(1), Variant(2)));
    EXPECT_FALSE(RelationHolds(ocIfGreaterConst, Variant(1), Variant(2)));
    EXPECT_TRUE(IntRelationHolds(ocIfGreaterEqualInt, Variant(QStringLiteral("x")), 5));  // no comparison
    EXPECT_FALSE(IntRelationHolds(ocIfLessEqualInt, Variant(6), 5));
    EXPECT_TRUE(IfJumps(Variant(1)));  // not 1 is -2, which is true
    EXPECT_FALSE(IfJumps(Variant(-1)));
    EXPECT_TRUE(IfJumps(Variant(false)));
    EXPECT_FALSE(TrueCheckJumps(Variant(1)));
    // Here 1 and -1 differ: -1 has all bits set and jumps, 1 does not.
    EXPECT_TRUE(TrueCheckJumps(Variant(-1)));
    EXPECT_TRUE(FalseCheckJumps(Variant(0)));
    EXPECT_FALSE(FalseCheckJumps(Variant(QString())));
}

TEST(OpcodeEffects, MovesAndConstants)
{
    Variant d;
    // 65536 has just bit 16 set and gives False, so the operand is not simply tested for being
    // nonzero.
    LoadBoolConst(d, 65536);
    EXPECT_FALSE(d.VBoolean());
    LoadBoolConst(d, 1);
    EXPECT_EQ(d.VarType(), varBoolean);
    EXPECT_EQ(d.VBoolean(), true);
    Variant e;
    Move(e, Variant(7));
    EXPECT_EQ(e.VarType(), varInteger);
    Variant s(QStringLiteral("text"));
    Move(s, Variant(2.5));
    EXPECT_EQ(s.VarType(), varDouble);
}

TEST(OpcodeEffects, IndexingText)
{
    const Variant abc(QStringLiteral("abc"));
    // The index comes first and text counts from 1; positions 0 and 4 lie outside "abc" and read
    // as empty text without an error.
    EXPECT_EQ(GetItem(Variant(2), abc).AsString(), QStringLiteral("b"));
    EXPECT_EQ(GetItem(Variant(4), abc).AsString(), QString());
    EXPECT_EQ(GetItem(Variant(0), abc).AsString(), QString());
    Variant s(QStringLiteral("abc"));
    SetTextItem(s, Variant(2), Variant(QStringLiteral("xyz")));
    // One character is replaced by the first of the new text, so the length stays 3.
    EXPECT_EQ(s.AsString(), QStringLiteral("axc"));
    // Unlike reading, writing outside the text raises, and that includes the position just past
    // the end.
    EXPECT_THROW(SetTextItem(s, Variant(4), Variant(QStringLiteral("x"))), ERangeError);
    EXPECT_THROW(SetTextItem(s, Variant(0), Variant(QStringLiteral("x"))), ERangeError);
    const Variant arr = VarArrayOf({Variant(10), Variant(20)});
    // An array made by VarArrayOf counts from 0, so index 1 is the second item.
    EXPECT_EQ(GetItem(Variant(1), arr).AsInteger(), 20);
}

TEST(OpcodeEffects, InvalidOpcodes)
{
    for (const qint32 op : {qint32(ocOut), qint32(ocRead), qint32(ocReadln), qint32(ocAddInt), 87, 1025, 3000})
        EXPECT_FALSE(IsExecutableOpcode(op)) << op;
    for (const qint32 op : {qint32(ocWrite), qint32(ocWriteln), qint32(ocNop), qint32(ocIfGreaterInt), 2024})
        EXPECT_TRUE(IsExecutableOpcode(op)) << op;
}

} // namespace
