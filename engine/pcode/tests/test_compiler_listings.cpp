// Source in, instruction listing out: what each statement and expression form compiles to.
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

struct ListingCase {
    const char *Name;
    const char16_t *Source;
    const char16_t *Expected;  // squeezed listing lines
};

class CompilerListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(CompilerListing, Golden)
{
    const Compiled c = CompileText(QString::fromUtf16(GetParam().Source));
    EXPECT_EQ(Squeezed(c.Listing()), QString::fromUtf16(GetParam().Expected)) << c.Listing().toStdString();
}

// g = 2097152 (the first global), 2097153 the second.
INSTANTIATE_TEST_SUITE_P(Forms, CompilerListing, ::testing::Values(
    ListingCase{"IncrementInPlace", u"var x; begin x := x + 1 end.",
                u"1, 0\nocEnterProc 3, -1\nocincvar 2097152, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"LoadIntoVariable", u"var x; begin x := 5; x := 2.5; x := 2.0 end.",
                u"1, 0\nocEnterProc 5, -1\nocloadintconst 2097152, 5\nocloadconst 2097152, 0\n"
                u"ocloadintconst 2097152, 2\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"IfGreaterInverted", u"var a, b; begin if a > b then a := 1 else b := 2 end.",
                u"1, 0\nocEnterProc 5, -1\nocIfLessEqual 2097152, 2097153\nocInternalGoto [6] 6, 0\n"
                u"ocloadintconst 2097152, 1\nocInternalGoto [7] 7, 0\nocloadintconst 2097153, 2\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"IfConstInverted", u"var a; begin if a = 3 then a := 0 end.",
                u"1, 0\nocEnterProc 3, -1\n2097152, 0\nocInternalGoto [5] 5, 0\nocloadintconst 2097152, 0\n"
                u"ochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"SlashByConstant", u"var y, z; begin z := y / 4; z := y div 0 end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 2, 2097152\nocMulConst 2, 0\nocmov 2097153, 2\nocmov 3, 2097152\n"
                u"ocDivConst 3, 1\nocmov 2097153, 3\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"FoldedConstant", u"const c = 1 + 2 * 3; var x; begin x := c end.",
                u"1, 0\nocEnterProc 3, -1\nocloadintconst 2097152, 7\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"ShortCircuitConstants", u"var x; begin x := True or x; x := False and x end.",
                u"1, 0\nocEnterProc 6, -1\nocmov 1, 2097152\nocloadboolconst 2, -1\nocmov 2097152, 2\n"
                u"ocmov 3, 2097152\nocloadboolconst 4, 0\nocmov 2097152, 4\nochalt 0, 0\nocEnterProc 0, 0\n"
                u"ochalt 0, 0"},
    ListingCase{"ShortCircuitOr", u"var a, b, c; begin c := a or b end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 3, 2097152\nocTrueCheck [5] 3, 5\nocOr 3, 2097153\n"
                u"ocmov 2097154, 3\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"ShortCircuitAnd", u"var a, b, c; begin c := a and not b end.",
                u"1, 0\nocEnterProc 6, -1\nocmov 3, 2097152\nocFalseCheck [7] 3, 7\nocmov 4, 2097153\nocNot 4, 0\n"
                u"ocAnd 3, 4\nocmov 2097154, 3\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"DefaultParameters",
                u"function F(a; b: Integer = 2; c: Integer = 3): Integer; begin Result := a end;\n"
                u"var r; begin r := F(1) end.",
                u"ocGoto [4] 4, 0\nocEnterProc 1, 1\nocmov -4, -3\nocreturn 0, 0\nocEnterProc 4, -1\n"
                u"ocPush0 0, 0\nocloadintconst 1, 1\nocPush 1, 0\n0, 0\n1, 0\noccall [1] 1, 0\nocPop 2, 0\n"
                u"ocmov 2097152, 2\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"VarParameterByReference",
                u"procedure P(x; var y); begin y := x end;\nvar v; begin P(1, v) end.",
                u"ocGoto [4] 4, 0\nocEnterProc 1, 1\nocmov 1048577, -2\nocreturn 0, 0\nocEnterProc 3, -1\n"
                u"ocloadintconst 1, 1\nocPush 1, 0\nocPushRef 2097152, 0\noccall [1] 1, 0\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"OutStatement", u"begin\nout hello world\nend.",
                u"1, 0\nocEnterProc 1, -1\n0, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"IncBy", u"var i; begin Inc(i, 2); Dec(i) end.",
                u"1, 0\nocEnterProc 3, -1\nocloadintconst 1, 2\n2097152, 1\nocdecvar 2097152, 0\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"ForLiteralLimit", u"var i, s; begin for i := 1 to 10 do s := s + i end.",
                u"1, 0\nocEnterProc 6, -1\nocloadintconst 2097152, 1\nocIfGreater 2097152, 10\nocGoto [10] 10, 0\n"
                u"ocAdd 2097153, 2097152\n2097152, 10\nocInternalGoto [10] 10, 0\nocincvar 2097152, 0\n"
                u"ocInternalGoto [5] 5, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"ForDowntoSlotLimit", u"var i, n; begin for i := n downto 0 do ; end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 2097152, 2097153\nocIfLess 2097152, 0\nocGoto [9] 9, 0\n"
                u"2097152, 0\nocInternalGoto [9] 9, 0\nocdecvar 2097152, 0\nocInternalGoto [5] 5, 0\n"
                u"ochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"CaseRangesAndElse", u"var x; begin case x of 6..9, 5: x := 1 else x := 4 end end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 1, 2097152\n1, 0\nocInternalGoto [9] 9, 0\n1, 1\n"
                u"ocInternalGoto [12] 12, 0\n1, 2\nocInternalGoto [12] 12, 0\n1, 3\n"
                u"ocInternalGoto [12] 12, 0\nocInternalGoto [14] 14, 0\nocloadintconst 2097152, 1\n"
                u"ocInternalGoto [15] 15, 0\nocloadintconst 2097152, 4\nochalt 0, 0\nocEnterProc 0, 0\n"
                u"ochalt 0, 0"},
    ListingCase{"WhileBreakRepeat",
                u"var x; begin while x < 3 do begin Inc(x); if x = 2 then break end; repeat x := x - 1 until x = 0 end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 1, 2097152\nocLessConst 1, 0\nocIF [10] 1, 10\n"
                u"ocincvar 2097152, 0\n2097152, 1\nocInternalGoto [2] 2, 0\nocGoto [10] 10, 0\n"
                u"ocGoto [2] 2, 0\nocSubConst 2097152, 2\nocmov 3, 2097152\nocEqualConst 3, 3\n"
                u"ocIF [10] 3, 10\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"TryExceptFinallyWith",
                u"var x; begin try x := 1 except x := 2 end; try x := 3 finally x := 4 end; with a do x := 5 end.",
                u"1, 0\nocEnterProc 8, -1\nocTry 6, 1\nocloadintconst 2097152, 1\nocEndTry 0, 0\n"
                u"ocGoto [7] 7, 0\nocloadintconst 2097152, 2\nocTry 10, 0\nocloadintconst 2097152, 3\n"
                u"ocNormalFinally 0, 0\nocEndTry 0, 0\nocloadintconst 2097152, 4\nocEndFinally 0, 0\n"
                u"ocScriptInvoke2 5, 0\nocPopIDisp 0, 0\nocAddWith 5, 0\nocTry 19, 0\n"
                u"ocloadintconst 2097152, 5\nocNormalFinally 0, 0\nocEndTry 0, 0\nocRemoveWith 0, 0\n"
                u"ocEndFinally 0, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"CallsByName",
                u"var x; begin Obj.Method(x); Obj.Method(x + 1); Form1.Caption := 'a' end.",
                u"1, 0\nocEnterProc 10, -1\nocScriptInvoke2 1, 0\nocMovRef 2, 2097152\nocScriptDispatch 3, 1\n"
                u"ocAdd 2, 0\nocPopIDisp 0, 0\nocScriptInvoke2 4, 0\nocmov 5, 2097152\nocincvar 5, 0\n"
                u"ocScriptDispatch 6, 1\nocAdd 5, 0\nocPopIDisp 0, 0\nocScriptInvoke2 7, 2\nocloadconst 8, 0\n"
                u"ocDispAssign 3, 1\nocNot 0, 0\nocPopIDisp 0, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"MemberOfVariable", u"var o; begin o.Items[1] := o.Count end.",
                u"1, 0\nocEnterProc 6, -1\nocmov 1, 2097152\nocPushIDisp 1, 0\nocloadintconst 2, 1\n"
                u"ocmov 3, 2097152\nocPushIDisp 3, 0\nocScriptDispatch2 4, 1\nocPopIDisp 0, 0\n"
                u"ocDispAssign 0, 2\nocSub 4, 0\nocPopIDisp 0, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"ArraysAndIndexing",
                u"var a: array[1..3] of Integer; x; begin a[1] := 5; x := a[2]; a[1, 2] := x end.",
                u"1, 0\nocEnterProc 10, -1\nocloadintconst 2, 1\nocloadintconst 3, 5\nocSetItem 2, 2097152\n"
                u"ocMul 0, 0\nocmov 4, 2097152\nocloadintconst 5, 2\nocGetItem2 1, 4\nocMod 0, 0\n"
                u"ocmov 2097153, 5\nocloadintconst 6, 1\nocloadintconst 7, 2\nocmov 8, 2097153\n"
                u"ocSetItem2 2, 8\nocShl 7, 2097152\nochalt 0, 0\nocEnterProc 0, 0\n"
                u"ocCreateArray 2097152, 1\nocAdd 3, 0\nochalt 0, 0"},
    ListingCase{"ArrayLiteral", u"var x; begin x := [1, x] end.",
                u"1, 0\nocEnterProc 5, -1\nocloadintconst 2, 1\nocmov 3, 2097152\nocvarraycreate 1, 2\n"
                u"ocsetvarray 0, 2\n1, 0\nocsetvarray 1, 3\n1, 0\nocmov 2097152, 1\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"GotoAndLabel", u"label L; begin goto L; L: exit end.",
                u"1, 0\nocEnterProc 1, -1\nocreturn 3, 0\nocreturn 0, 0\nochalt 0, 0\nocEnterProc 0, 0\n"
                u"ochalt 0, 0"},
    ListingCase{"IfAroundExit", u"procedure P; begin if x then exit end; begin end.",
                u"ocGoto [7] 7, 0\nocEnterProc 1, 1\nocScriptInvoke2 0, 0\nocPopIDisp 0, 0\nocIF [6] 0, 6\n"
                u"ocreturn 0, 0\nocreturn 0, 0\nocEnterProc 1, -1\nochalt 0, 0\nocEnterProc 0, 0\n"
                u"ochalt 0, 0"},
    ListingCase{"NestedAndLocalArray",
                u"procedure P; var a: array[0..1, 2..3] of Integer; begin a[0, 2] := 1 end; begin end.",
                u"ocGoto [11] 11, 0\nocEnterProc 4, 1\nocCreateArray 0, 2\n1, 2\nocMul 0, 0\n"
                u"ocloadintconst 1, 0\nocloadintconst 2, 2\nocloadintconst 3, 1\nocSetItem2 2, 3\n"
                u"ocAdd 2, 0\nocreturn 0, 0\nocEnterProc 1, -1\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"MathAndEvaluate", u"var x; begin x := Sqr(3) + Cos(x); Evaluate 'x' end.",
                u"1, 0\nocEnterProc 5, -1\nocmov 1, 2097152\n1, 0\nocloadintconst 2, 9\nocAdd 2, 1\n"
                u"ocmov 2097152, 2\nocloadconst 3, 0\n3, 0\nochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"UnitsAndBreakpoint", u"begin UseUnit 'u'; UnloadUnit 'u'; CauseBreak end.",
                u"1, 0\nocEnterProc 3, -1\nocloadconst 0, 0\n0, 0\nocloadconst 1, 1\n1, 0\n0, 0\n"
                u"ochalt 0, 0\nocEnterProc 0, 0\nochalt 0, 0"},
    ListingCase{"RaiseForms", u"begin raise ('boom'); raise end.",
                u"1, 0\nocEnterProc 2, -1\nocloadconst 0, 0\nocRaise 0, 0\nocRaise -1, 0\nochalt 0, 0\n"
                u"ocEnterProc 0, 0\nochalt 0, 0"}),
    [](const auto &info) { return std::string(info.param.Name); });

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
    EXPECT_EQ(c.Prog->Instruction(0).Opcode, ocNop);
}

TEST(CompilerListing, ConstantsOfTheExamples)
{
    const Compiled c = CompileText(QStringLiteral("var y, z; begin z := y / 4; z := 4294967295 + 2147483648 end."));
    EXPECT_EQ(c.Prog->Const(0).VarType(), varDouble);
    EXPECT_DOUBLE_EQ(c.Prog->Const(0).VDouble(), 0.25);
    // 4294967295 is -1 and 2147483648 is -2147483648: their sum is folded exactly.
    EXPECT_EQ(c.Prog->Const(1).AsInt64(), -2147483649LL);
}

TEST(CompilerListing, StringsAreStoredOnce)
{
    const Compiled c = CompileText(QStringLiteral("begin Foo; Foo(1); Bar.Foo end."));
    EXPECT_EQ(c.Prog->Strings(), (QStringList{QStringLiteral("Foo"), QStringLiteral("Bar")}));
}

TEST(CompilerListing, OutTakesTheRawRestOfTheLine)
{
    const Compiled c = CompileText(QStringLiteral("begin\n  out  a := b;\tc\nend."));
    EXPECT_EQ(c.Prog->Strings(), QStringList{QStringLiteral("  a := b;\tc")});
}

} // namespace
