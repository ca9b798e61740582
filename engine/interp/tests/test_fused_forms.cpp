// The untraced loop does short runs of instructions as one; traced, the debugger
// sees the instructions themselves. Both must answer alike: results, what is
// printed, error texts and the instruction (so the line) an error is reported at.
#include "engine/interp/tests/InterpTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

// Everything the two ways of running are compared on. The two -1 defaults stay when F returns
// normally, so successful runs compare equal on them as well.
struct Outcome {
    QString Result;  // type and value, or the error text
    QString Printed;
    qint32 ErrorLine = -1;
    qint32 ErrorIndex = -1;
};

// Runs F once in an interpreter of its own, so globals, output and error state from one way of
// running cannot colour the other.
Outcome RunF(const QString &source, bool traced)
{
    TScript s(source);
    if (traced) {
        // The line callback does nothing; it is there for the traced loop to report to. It and the
        // Tracing flag must both be set before Call starts the run.
        s.Host.OnLine = [](qint32) {};
        s.Interp->Prog().Tracing = true;
    }
    Outcome o;
    try {
        const Variant r = s.Call(QStringLiteral("F"));
        // The type code in front keeps apart values that print alike: (3 + 1) * 2.5 must give
        // "5:10", a real, where an integer 10 would give "3:10".
        o.Result = QStringLiteral("%1:%2").arg(int(r.VarType())).arg(VarToStr(r));
    } catch (const Exception &e) {
        o.Result = e.Message();
        // The error index outlives the exception in the thread variables, so it can still be read
        // here. The range check comes before Instruction is asked for the line, since an index
        // outside the program has none.
        const qint32 index = o.ErrorIndex = s.Interp->GetThreadVars().ErrorIndex;
        if (index >= 0 && index < s.Interp->Prog().InstructionCount())
            o.ErrorLine = s.Interp->Prog().Instruction(index).Line;
    }
    // This is read after failures too, so whatever F printed before an error is part of the
    // comparison.
    o.Printed = s.Host.Output.join(u'\n');
    return o;
}

struct FusedCase {
    const char *Name;
    const char16_t *Source;
    const char16_t *Expected;  // the untraced result (an error text, or "type:value")
    qint32 ErrorLine;          // zero-based; -1 when the run ends well
};

class FusedForms : public ::testing::TestWithParam<FusedCase> {};

// The untraced run is held against the constants of the case and the traced run against the
// untraced one. A mistake common to both is therefore caught by Expected, and a difference between
// them by the later checks.
TEST_P(FusedForms, AnswerAsTheInstructionsThemselves)
{
    const QString source = QString::fromUtf16(GetParam().Source);
    const Outcome fast = RunF(source, false), traced = RunF(source, true);
    EXPECT_EQ(fast.Result, QString::fromUtf16(GetParam().Expected));
    EXPECT_EQ(fast.ErrorLine, GetParam().ErrorLine);
    EXPECT_EQ(fast.Result, traced.Result);
    // Printed text has no constant of its own in the case; the two runs only have to agree on it.
    EXPECT_EQ(fast.Printed, traced.Printed);
    // This is stricter than the line, since one line holds many instructions. When a step in the
    // middle of a fused run fails, the index must be that of the step itself, as tracing reports
    // it.
    EXPECT_EQ(fast.ErrorIndex, traced.ErrorIndex);
}

INSTANTIATE_TEST_SUITE_P(Cases, FusedForms, ::testing::Values(
    FusedCase{"ChainsWrapAround", u"function F; var x, y; begin x := 2147483647;\n y := (x + 1) * 2 + x; Print(y); y := x * 7 div 3 mod 5; result := y end;",
              u"3:0", -1},
    FusedCase{"DivisionByZeroInAChain", u"function F; var x, y, z; begin x := 5; z := 0;\n y := 1;\n y := (x * 3 + 1) div z; result := y end;",
              u"Division by zero", 2},
    FusedCase{"ModByZeroInAChain", u"function F; var x, y, z; begin x := 5; z := 0;\n y := (x + 1) mod z; result := y end;",
              u"Division by zero", 1},
    FusedCase{"ARealOperandLeavesTheChain", u"function F; var x, y; begin x := 1.5;\n y := (x + 1) * 2; Print(y); x := 3; y := (x + 1) * 2.5; result := y end;",
              u"5:10", -1},
    FusedCase{"TextInTheChain", u"function F; var x, y; begin x := 'a'; y := x + 'b' + 'c'; result := y end;",
              u"8:abc", -1},
    FusedCase{"CompareAndBranchOnReals", u"function F; var x, n; begin x := 0.5; n := 0;\n while x <= 3 do begin x := x + 1; n := n + 1 end; result := n end;",
              u"3:3", -1},
    FusedCase{"ForLoopsBothWays", u"function F; var i, s; begin s := 0; for i := 1 to 4 do s := s * 10 + i;\n for i := 3 downto 1 do s := s * 10 + i; result := s end;",
              u"3:1234321", -1},
    FusedCase{"ForLoopAtTheTopOfTheRange", u"function F; var i, n; begin n := 0; for i := 2147483645 to 2147483647 do n := n + 1; result := n end;",
              u"3:3", -1},
    FusedCase{"ALoopVariableThatBecomesReal", u"function F; var i, n; begin n := 0;\n for i := 1 to 5 do begin n := n + 1; if i = 2 then i := 2.5 end; result := n end;",
              u"3:2", -1},
    FusedCase{"ArrayStoreAndReadBack", u"function F; var a: array[0..9] of Boolean; i, n; begin n := 0;\n for i := 0 to 9 do a[i] := True; a[3] := False;\n for i := 0 to 9 do if a[i] then n := n + 1; result := n end;",
              u"3:9", -1},
    FusedCase{"ArrayStoreOutOfBounds", u"function F; var a: array[0..9] of Boolean; i; begin i := 10;\n a[i] := True; result := 1 end;",
              u"Variant or safe array index out of bounds", 1},
    FusedCase{"ArrayReadOutOfBounds", u"function F; var a: array[0..9] of Boolean; i; begin i := -1;\n if a[i] then result := 1 end;",
              u"Variant or safe array index out of bounds", 1},
    FusedCase{"AStoreIntoASharedArrayCopiesIt", u"function F; var a: array[0..2] of Boolean; b, i; begin i := 1; a[i] := True; b := a;\n a[i] := False; Print(a[i]); if b[i] then result := 'kept' end;",
              u"8:kept", -1},
    FusedCase{"ATestOfAnElementThatIsNoBoolean", u"function F; var a: array[0..2] of Boolean; i; begin i := 1; a[i] := 0;\n if a[i] then result := 'yes' else result := 'no'; a[i] := 'x';\n if a[i] then result := 'never' end;",
              u"Could not convert variant of type (OleStr) into type (Double)", 2},
    FusedCase{"AnElementHoldingTextIsReplaced", u"function F; var a: array[0..2] of Boolean; i; begin i := 2; a[i] := 'text'; a[i] := 7; result := a[i] end;",
              u"3:7", -1},
    FusedCase{"RecursionOnIntegersAndReals", u"function G(n); begin if n < 2 then result := n else result := G(n - 1) + G(n - 2) end;\n"
              u"function F; begin Print(G(15)); result := G(10.5) end;",
              u"5:99.5", -1},
    FusedCase{"AReturnThroughAFinallyBlock", u"var log;\nfunction G(n); begin try if n > 0 then begin result := G(n - 1) + 1; exit end; result := 0 finally log := log + 'f' end end;\n"
              u"function F; begin log := ''; result := G(3); Print(log) end;",
              u"3:3", -1},
    FusedCase{"EndlessRecursionOverflows", u"function G(n); begin result := G(n + 1) end;\nfunction F; begin result := G(0) end;",
              u"Переполнение стека", 0},
    FusedCase{"ATextIndex", u"function F; var a: array[0..2] of Boolean; i; begin i := '2'; a[i] := True; i := 2; if a[i] then result := 'converted' end;",
              u"8:converted", -1}),
    [](const ::testing::TestParamInfo<FusedCase> &i) { return std::string(i.param.Name); });

// Calls of one argument "s +- k": the chain, its push and the call done as one.
INSTANTIATE_TEST_SUITE_P(
    Calls, FusedForms,
    ::testing::Values(
        FusedCase{"ArgumentCallsWrapAroundAndTakeTextTheGeneralWay",
                  u"function G(n); begin result := n end;\n"
                  u"function F; var x; begin x := -2147483647; Print(G(x - 2)); x := '5'; Print(G(x - 1)); x := "
                  u"2147483647; result := G(x + 1) end;",
                  u"3:-2147483648", -1},
        FusedCase{"ArgumentCallsAfterOtherArgumentsAndIntoAProcedure",
                  u"var total;\nfunction G(a, n); begin if n = 0 then result := a else result := G(a + 1, n - 1) end;\n"
                  u"procedure P(n); begin total := total + n; if n > 0 then P(n - 1) end;\n"
                  u"function F; begin total := 0; P(2000); Print(total); result := G(0, 3000) end;",
                  u"3:3000", -1}),
    [](const ::testing::TestParamInfo<FusedCase> &i) { return std::string(i.param.Name); });

} // namespace
