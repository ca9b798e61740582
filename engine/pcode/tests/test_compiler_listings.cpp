// Source in, instruction listing out: a few listings as examples of the format the
// debugger and the tools print (slot numbers and jump targets as the compiler lays them
// out). What the compiled forms do is tested by running them (engine/interp/tests).
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

// A source and its whole listing. Squeezed drops the indexes, so jump targets have to be counted
// from 0 at the first line. For "a > b" the inverted test stands at 2, and the ocInternalGoto [6]
// after it leads to the else branch, the seventh line.
struct ListingCase {
    const char *Name;
    const char16_t *Source;
    const char16_t *Expected;  // squeezed listing lines
};

class CompilerListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(CompilerListing, Golden)
{
    const Compiled c = CompileText(QString::fromUtf16(GetParam().Source));
    // A failure also prints the full listing, whose indexes make the jump targets easy to follow.
    EXPECT_EQ(Squeezed(c.Listing()), QString::fromUtf16(GetParam().Expected)) << c.Listing().toStdString();
}

// g = 2097152 (the first global), 2097153 the second.
INSTANTIATE_TEST_SUITE_P(Forms, CompilerListing, ::testing::Values(
    ListingCase{"IncrementInPlace", u"var x; begin x := x + 1 end.",
                u"1, 0\nocEnterProc 3, -1\nocincvar 2097152, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"IfGreaterInverted", u"var a, b; begin if a > b then a := 1 else b := 2 end.",
                u"1, 0\nocEnterProc 5, -1\nocIfLessEqual 2097152, 2097153\nocInternalGoto [6] 6, 0\n"
                u"ocloadintconst 2097152, 1\nocInternalGoto [7] 7, 0\nocloadintconst 2097153, 2\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"VarParameterByReference",
                u"procedure P(x; var y); begin y := x end;\nvar v; begin P(1, v) end.",
                u"ocGoto [4] 4, 0\nocEnterProc 1, 1\nocmov 1048577, -2\nocreturn 0, 0\nocEnterProc 3, -1\n"
                u"ocloadintconst 1, 1\nocPush 1, 0\nocPushRef 2097152, 0\noccall [1] 1, 0\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"TryExceptFinallyWith",
                u"var x; begin try x := 1 except x := 2 end; try x := 3 finally x := 4 end; with a do x := 5 end.",
                u"1, 0\nocEnterProc 8, -1\nocTry 6, 1\nocloadintconst 2097152, 1\nocEndTry 0, 0\n"
                u"ocGoto [7] 7, 0\nocloadintconst 2097152, 2\nocTry 10, 0\nocloadintconst 2097152, 3\n"
                u"ocNormalFinally 0, 0\nocEndTry 0, 0\nocloadintconst 2097152, 4\nocEndFinally 0, 0\n"
                u"ocScriptInvoke2 5, 0\nocPopIDisp 0, 0\nocAddWith 5, 0\nocTry 19, 0\n"
                u"ocloadintconst 2097152, 5\nocNormalFinally 0, 0\nocEndTry 0, 0\nocRemoveWith 0, 0\n"
                u"ocEndFinally 0, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"}),
    [](const auto &info) { return std::string(info.param.Name); });

// The frame that each program gets: an instruction that leads to the main body, the body's
// ocEnterProc and ocHalt, and a last such pair where the init entry, 3, points.
TEST(CompilerListing, EmptyModuleIsFiveInstructions)
{
    const Compiled c = CompileText(QString());
    EXPECT_EQ(c.Listing(), QStringLiteral("0:                       1,          0\r\n"
                                          "1: ocEnterProc           1,          -1\r\n"
                                          "2: ochalt                0,          0\r\n"
                                          "3: ocEnterProc           0,          0\r\n"
                                          "4: ochalt                0,          0\r\n"));
    EXPECT_EQ(c.Prog->InitEntry(), 3);
    EXPECT_EQ(c.Prog->ConstCount(), 0);
    EXPECT_EQ(c.Prog->Strings().size(), 0);
    EXPECT_EQ(c.Prog->GlobalCount(), 0);
    // The listing leaves the name of ocNop blank, so it is checked here by opcode. Its operand 1
    // is the index of the main body; when a procedure comes first, as in VarParameterByReference,
    // an ocGoto stands in this place.
    EXPECT_EQ(c.Prog->Instruction(0).Opcode, ocNop);
}

// Constants are numbered in the order the statements need them. Dividing by 4 stores the
// reciprocal, 0.25, as a double. The sum in the second statement is one below the smallest 32-bit
// integer, so it is read as 64 bits; wrapped to 32 it would be 2147483647.
TEST(CompilerListing, ConstantsOfTheExamples)
{
    const Compiled c = CompileText(QStringLiteral("var y, z; begin z := y / 4; z := 4294967295 + 2147483648 end."));
    EXPECT_EQ(c.Prog->Const(0).VarType(), varDouble);
    EXPECT_DOUBLE_EQ(c.Prog->Const(0).VDouble(), 0.25);
    // 4294967295 is -1 and 2147483648 is -2147483648: their sum is folded exactly.
    EXPECT_EQ(c.Prog->Const(1).AsInt64(), -2147483649LL);
}

// A plain call, a call with arguments and a member name share one entry, and the entries keep the
// order of first use.
TEST(CompilerListing, StringsAreStoredOnce)
{
    const Compiled c = CompileText(QStringLiteral("begin Foo; Foo(1); Bar.Foo end."));
    EXPECT_EQ(c.Prog->Strings(), (QStringList{QStringLiteral("Foo"), QStringLiteral("Bar")}));
}

// All that follows the word "out" is kept as it stands, with both leading blanks, the semicolon
// and the tab. The line break ends it, so "end." on the next line is compiled as usual.
TEST(CompilerListing, OutTakesTheRawRestOfTheLine)
{
    const Compiled c = CompileText(QStringLiteral("begin\n  out  a := b;\tc\nend."));
    EXPECT_EQ(c.Prog->Strings(), QStringList{QStringLiteral("  a := b;\tc")});
}

} // namespace
