// A debugger built on the in-process debug object: a breakpoint by script name and
// line ends the run there, a watch shows the value then, and stepping goes line by line.
#include "engine/debug/Dcscriptdebug.h"
#include "engine/pascal/tests/PascalFixture.h"

namespace vel::test {
namespace {

const QString Till = QStringLiteral(
    "var Total, Passes;\n"      // 0
    "procedure Add(N);\n"       // 1
    "begin\n"                   // 2
    "  Total := Total + N;\n"   // 3
    "  Passes := Passes + 1;\n" // 4
    "end;\n"                    // 5
    "begin\n"                   // 6
    "  Total := 10;\n"          // 7
    "  Passes := 0;\n"          // 8
    "  Add(5);\n"               // 9
    "  Add(7);\n"               // 10
    "end.\n");                  // 11

// What a host's debugger adds: it loads the program and counts its view refreshes.
class TTillDebugger : public TDebugObject {
public:
    int Updates = 0;
    int Loads = 0;
    void Update() override { ++Updates; }
    void LoadMainScript(TDCScripter *S) override
    {
        ++Loads;
        S->SetLanguage(QStringLiteral("DelphiScript"));
        S->SetScriptName(QStringLiteral("Till"));
        SetScriptText(S, Till);
        S->SetDebugObject(this);
    }
};

class DebugObject : public PascalTest {
protected:
    QString Watch(const QString &Expr)
    {
        TWatchItem *w = D.Watches()->Add();
        w->SetExpression(Expr);
        return w->Value();
    }
    TTillDebugger D;
};

TEST_F(DebugObject, ABreakpointEndsTheRunAtItsLineAndAWatchShowsTheValueThen)
{
    D.AddBreakPoint(QStringLiteral("TILL"), 10);
    D.Go();
    EXPECT_EQ(D.Loads, 1);
    EXPECT_EQ(D.Updates, 1);
    EXPECT_EQ(D.GetCurrentScripter(), D.MainScripter());
    EXPECT_EQ(D.GetCurrentScriptName(), "Till");
    // The first Add ran; the second, on the breakpoint's line, never got called.
    EXPECT_EQ(D.MainScripter()->GetScriptVar(QStringLiteral("Total")), Variant(15));
    EXPECT_EQ(D.MainScripter()->GetScriptVar(QStringLiteral("Passes")), Variant(1));
    EXPECT_EQ(Watch(QStringLiteral("Total,H")), "$F");
    EXPECT_EQ(Watch(QStringLiteral("Total * 2")), "30");

    // Without the breakpoint the program runs to its end.
    D.RemoveBreakPoint(QStringLiteral("till"), 10);
    D.MainScripter()->Run();
    EXPECT_EQ(D.MainScripter()->GetScriptVar(QStringLiteral("Passes")), Variant(2));
    // A disabled breakpoint does not stop either.
    D.AddBreakPoint(QStringLiteral("Till"), 9)->Enabled = false;
    D.MainScripter()->Run();
    EXPECT_EQ(D.MainScripter()->GetScriptVar(QStringLiteral("Total")), Variant(22));

    // Any scripter that carries the object becomes the current one while it runs.
    S->SetScriptName(QStringLiteral("Other"));
    S->SetDebugObject(&D);
    D.AddBreakPoint(QStringLiteral("Other"), 1);
    EXPECT_EQ(RunText(QStringLiteral("var V;\nbegin\n  V := 1;\n  V := 2;\nend.")), Variant());
    EXPECT_EQ(D.GetCurrentScriptName(), "Other");
    EXPECT_EQ(Var(QStringLiteral("V")), Variant());
    EXPECT_EQ(Watch(QStringLiteral("V")), "Unassigned");
    S->SetDebugObject(nullptr);
}

TEST_F(DebugObject, TracingIntoGoesOneLineAtATime)
{
    QList<qint32> lines;
    D.TraceInto();
    EXPECT_EQ(D.Loads, 1);
    for (int i = 0; i < 12 && D.GetCurrentLine() >= 0; ++i) {
        if (lines.isEmpty() || lines.last() != D.GetCurrentLine())
            lines << D.GetCurrentLine();
        D.TraceInto();
    }
    EXPECT_EQ(D.Loads, 1) << "a program in the middle of its run is not loaded again";
    // Every line in the order it runs, into the procedure and out again; none skipped.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 9), (QList<qint32>{6, 7, 8, 9, 3, 4, 5, 10, 3})) << ::testing::PrintToString(lines);
}

} // namespace
} // namespace vel::test
