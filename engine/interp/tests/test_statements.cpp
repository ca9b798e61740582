// Scripts of every statement form, compiled and run: what they print.
#include "engine/interp/tests/InterpTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

// One script and the output it must give. Name ends up in the test's name, so it has to be unique
// and made of letters, digits and underscores only.
struct ScriptCase {
    const char *Name;
    const char16_t *Source;
    const char16_t *Printed;  // lines joined by '\n'
};

class Statements : public ::testing::TestWithParam<ScriptCase> {};

// Each case compiles and runs in a TScript of its own, so a case may leave globals, labels or a
// caught exception behind without touching the next one. The checks after the output hold for
// every form: no statement may leave something on the value stack or report an error to the host.
TEST_P(Statements, Print)
{
    TScript s(QString::fromUtf16(GetParam().Source));
    // Print joins its arguments with a blank and each call makes one line, so Print(y, x mod 2)
    // with 3 and 1 is expected as "3 1".
    EXPECT_EQ(s.Run(), QString::fromUtf16(GetParam().Printed));
    // Leaving a block early is where slots are easily lost, so the count matters most for the
    // cases with exit, break, goto and raise. The printed text could be right all the same.
    EXPECT_EQ(s.Interp->StackCount(), 0);
    // Exceptions the script catches itself are not the host's business: even the cases that raise
    // must leave this list empty. The joined texts are shown when the check fails.
    EXPECT_TRUE(s.Host.Errors.isEmpty()) << s.Host.Errors.join(u'\n').toStdString();
}

// Some expected values need tracing. Defaults: F(1, 5) is 100 + 50 + 3 = 153.
// BreakOutOfFinallyRunsIt: pass 1 prints 1 and f 1, pass 2 breaks but still prints f 2.
// StringIndexing: only the X of 'XY' is stored, and s[4], one past the end, reads as ''.
// LocalsAreFreshPerCall: t starts Empty and adds as 0, so F(2) is 2 and not 3.
// StringAppendsWithAliases: s[8 + i] reads the character just appended, z at the end, and s[1] :=
// 'Z' must leave t alone. MathOfConstantsAndVariables: x is Empty, so 9 + Cos(0) is 10.
INSTANTIATE_TEST_SUITE_P(Forms, Statements, ::testing::Values(
    ScriptCase{"Arithmetic", u"var x, y; begin x := 7; y := x div 2; Print(y, x mod 2, x * 3 - 1, x / 2, -x) end.",
               u"3 1 20 3.5 -7"},
    ScriptCase{"IntegerWrapsAndWidens", u"var x; begin x := 2147483647; x := x + 1; Print(x); x := 2147483647; x := x + 1.5; Print(x) end.",
               u"-2147483648\n2147483648.5"},
    ScriptCase{"IfElse", u"var a; begin a := 3; if a > 2 then Print('big') else Print('small'); if a < 2 then Print('x') else Print('y') end.",
               u"big\ny"},
    ScriptCase{"ShortCircuit", u"var a; begin a := 0; if (a <> 0) and (10 div a > 1) then Print('no') else Print('safe'); if (a = 0) or (10 div a > 1) then Print('or') end.",
               u"safe\nor"},
    ScriptCase{"While", u"var i, s; begin i := 0; s := 0; while i < 5 do begin s := s + i; i := i + 1 end; Print(s) end.",
               u"10"},
    ScriptCase{"Repeat", u"var i; begin i := 3; repeat Print(i); i := i - 1 until i = 0 end.",
               u"3\n2\n1"},
    ScriptCase{"ForToAndDownto", u"var i, s; begin s := ''; for i := 1 to 3 do s := s + 'a'; for i := 3 downto 1 do Print(i); Print(s) end.",
               u"3\n2\n1\naaa"},
    ScriptCase{"BreakContinue", u"var i; begin for i := 1 to 10 do begin if i = 2 then continue; if i = 4 then break; Print(i) end end.",
               u"1\n3"},
    ScriptCase{"Case", u"var i; begin for i := 1 to 5 do case i of 1: Print('one'); 2, 3: Print('few'); else Print('many') end end.",
               u"one\nfew\nfew\nmany\nmany"},
    ScriptCase{"ProcedureWithVarParam", u"procedure Twice(var v; n); begin v := v * n end; var x; begin x := 5; Twice(x, 3); Print(x) end.",
               u"15"},
    ScriptCase{"FunctionResultAndRecursion", u"function Fib(n); begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end; begin Print(Fib(15)) end.",
               u"610"},
    ScriptCase{"Defaults", u"function F(a; b: Integer = 2; c: Integer = 3); begin Result := a * 100 + b * 10 + c end; begin Print(F(1), F(1, 5), F(1, 5, 7)) end.",
               u"123 153 157"},
    ScriptCase{"LocalsAreFreshPerCall", u"function F(n); var t; begin t := t + n; Result := t end; begin Print(F(1), F(2)) end.",
               u"1 2"},
    ScriptCase{"Arrays", u"var a: array[1..3] of Integer; m: array[0..1, 0..1] of Variant; i; begin for i := 1 to 3 do a[i] := i * i; m[1, 0] := 'x'; Print(a[1], a[3], m[1, 0]) end.",
               u"1 9 x"},
    // A store into a copy leaves the original alone; a value of another type is converted.
    ScriptCase{"ArrayStoresCopyOnWriteAndConvert",
               u"var a: array[1..2] of Integer; b; begin a[1] := 1; b := a; b[1] := 5; a[2] := '7'; Print(a[1], b[1], a[2] + 1) end.",
               u"1 5 8"},
    ScriptCase{"ArrayLiteral", u"var v; begin v := [10, 'b', 3.5]; Print(v[0], v[1], v[2]) end.",
               u"10 b 3.5"},
    ScriptCase{"StringIndexing", u"var s; begin s := 'abc'; Print(s[2]); s[2] := 'XY'; Print(s, s[4] = '') end.",
               u"b\naXc True"},
    // Holders of one text stay apart however it is read and appended between them; a
    // character read keeps no hold on the text.
    ScriptCase{"StringAppendsWithAliases",
               u"var s, t, c, i, u; begin u := 'xyz'; s := 'ab'; t := s; c := s[1]; s := s + 'cd'; Print(s, t, c);"
               u" t := t + s[4]; Print(s, t); s := s + s; Print(s, t);"
               u" for i := 1 to 3 do begin s := s + u[i]; c := s[8 + i]; t := s end; s[1] := 'Z'; Print(s, t, c) end.",
               u"abcd ab a\nabcd abd\nabcdabcd abd\nZbcdabcdxyz abcdabcdxyz z"},
    ScriptCase{"TryExcept", u"begin try Print('in'); raise ('boom'); Print('no') except Print('caught', ExceptionMessage) end; Print('after') end.",
               u"in\ncaught boom\nafter"},
    ScriptCase{"PlatformErrorIsCaught", u"var z; begin z := 0; try z := 1 div z except Print('div') end end.",
               u"div"},
    ScriptCase{"TryFinally", u"begin try Print('body') finally Print('finally') end; Print('after') end.",
               u"body\nfinally\nafter"},
    ScriptCase{"ExceptionThroughFinallyIntoOuterExcept",
               u"begin try try raise ('deep') finally Print('cleanup') end; Print('no') except Print('outer', ExceptionMessage) end end.",
               u"cleanup\nouter deep"},
    ScriptCase{"ReRaise", u"begin try try raise ('first') except Print('inner'); raise end except Print('outer', ExceptionMessage) end end.",
               u"inner\nouter first"},
    ScriptCase{"ExceptionFromCalledRoutine",
               u"procedure P; begin try raise ('in P') finally Print('P cleanup') end end; begin try P; Print('no') except Print('main', ExceptionMessage) end end.",
               u"P cleanup\nmain in P"},
    ScriptCase{"ExitInsideFinally",
               u"procedure P; begin try Print('body'); exit; Print('no') finally Print('finally') end; Print('no') end; begin P; Print('back') end.",
               u"body\nfinally\nback"},
    ScriptCase{"ExitThroughNestedFinally",
               u"procedure P; begin try try exit finally Print('inner') end finally Print('outer') end end; begin P; Print('back') end.",
               u"inner\nouter\nback"},
    ScriptCase{"BreakOutOfFinallyRunsIt",
               u"var i; begin for i := 1 to 3 do try if i = 2 then break; Print(i) finally Print('f', i) end; Print('end') end.",
               u"1\nf 1\nf 2\nend"},
    ScriptCase{"BreakOutOfExceptDoesNotRunHandler",
               u"var i; begin for i := 1 to 3 do try if i = 2 then break; Print(i) except Print('handler') end; try raise ('later') except Print(ExceptionMessage) end end.",
               u"1\nlater"},
    ScriptCase{"GotoOutOfFinally",
               u"label L; begin try Print('body'); goto L; Print('no') finally Print('finally') end; Print('no'); L: Print('at L') end.",
               u"body\nfinally\nat L"},
    ScriptCase{"FunctionExitInExcept",
               u"function F; begin try raise ('x') except Result := 'handled'; exit end; Result := 'no' end; begin Print(F) end.",
               u"handled"},
    // Forms the compiler lays out in its own ways (constants loaded in place, folded,
    // scaled by a reciprocal, increments in place): each must still do what it says.
    ScriptCase{"IncrementInPlace", u"var x, i; begin x := x + 1; Inc(i, 2); Dec(i); Inc(x); Print(x, i) end.",
               u"2 1"},
    ScriptCase{"RealLiteralsKeepTheirValue", u"var x; begin x := 2.5; Print(x); x := 2.0; Print(x, x / 4) end.",
               u"2.5\n2 0.5"},
    ScriptCase{"FoldedConstant", u"const c = 1 + 2 * 3; var x; begin x := c; Print(x, c * 2) end.",
               u"7 14"},
    ScriptCase{"DivisionByConstant",
               u"var y; begin y := 10; Print(y / 4, y / 8); try y := y div 0 except Print('div by zero') end; Print(y) end.",
               u"2.5 1.25\ndiv by zero\n10"},
    ScriptCase{"ShortCircuitConstants", u"var x; begin x := True or x; Print(x); x := False and x; Print(x) end.",
               u"True\nFalse"},
    ScriptCase{"ForDowntoVariableLimit", u"var i, n, c; begin n := 2; c := 0; for i := n downto 0 do c := c + 1; Print(c) end.",
               u"3"},
    ScriptCase{"CaseRanges",
               u"var x, v; begin for v := 4 to 10 do begin case v of 6..9, 5: x := 1 else x := 4 end; Print(x) end end.",
               u"4\n1\n1\n1\n1\n1\n4"},
    ScriptCase{"GotoForward", u"label L; begin Print('a'); goto L; Print('skipped'); L: Print('b') end.",
               u"a\nb"},
    // An array's elements are variants, Empty until written.
    ScriptCase{"LocalArrayWithOffsetBounds",
               u"procedure P; var a: array[0..1, 2..3] of Integer; begin Print(a[1, 3] + 1); a[1, 3] := 4; Print(a[1, 3], a[0, 2] + 1) end; begin P; P end.",
               u"1\n4 1\n1\n4 1"},
    ScriptCase{"MathOfConstantsAndVariables", u"var x; begin x := Sqr(3) + Cos(x); Print(x) end.",
               u"10"}),
    [](const auto &info) { return std::string(info.param.Name); });

// A finally block runs during the unwinding but does not end it: the exception goes on with its
// message unchanged. This needs a test of its own because the table above expects runs that end
// normally.
TEST(Statements, UnhandledExceptionAfterFinallyLeavesTheRunWithItsMessage)
{
    TScript s(QStringLiteral("begin try raise ('lost') finally Print('finally') end; Print('no') end."));
    // RunMain is called directly, as the exception is meant to leave the interpreter and
    // RaisedMessage turns it into its text. Had the finally block swallowed it, no message would
    // come back and 'no' would be printed.
    EXPECT_EQ(RaisedMessage([&] { s.Interp->RunMain(); }), QStringLiteral("lost"));
    // Exactly one line proves both halves: the finally block ran once, and the statement after it
    // was not reached.
    EXPECT_EQ(s.Host.Output, QStringList{QStringLiteral("finally")});
    // The run ended by an exception and not at its last instruction, yet the stack has to be as
    // empty as after a normal end.
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

// The statement compiles, and it is running it that fails. The error is raised inside the try like
// any other, so the script's own except block gets it and the run ends normally.
TEST(Statements, OutStatementIsAnInvalidOpcodeTheScriptCanCatch)
{
    TScript s(QStringLiteral("begin try\nout text\nexcept Print(ExceptionMessage) end end."));
    // The message arrives bare, without the class name and line break that failures of native
    // members carry in front of their text.
    EXPECT_EQ(s.Run(), QStringLiteral("Ошибочный код операции"));
}

} // namespace
