// Calls of a unit's routines from the script that uses the unit: bound once at
// the call site, they answer as a call through the unit's dispatch does, also
// when the unit is compiled again, fails, recurses or takes its arguments by reference.
#include "ScripterFixture.h"
#include "engine/pascal/DelphiRunner.h"

namespace vel::test {

class UnitCallsTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        RegisterDelphiRunner();
        S->SetLanguage(QString());
        S->OnError = TScriptErrorHandler::FromFunction(
            [this](TObject *, const EXCEPINFO &Info, qint32, qint32 LineNo, bool &Handled) {
                Errors << QStringLiteral("%1: %2").arg(LineNo).arg(Info.bstrDescription);
                Handled = false;
            });
    }
    // Main (which uses "calc") and the unit "calc", loaded and run.
    void Load(const QString &Unit, const QString &Main)
    {
        WriteScript(QStringLiteral("calc.pas"), Unit);
        S->SetFileName(WriteScript(QStringLiteral("main.pas"), QStringLiteral("uses calc;\n") + Main));
        S->Run();
    }
    TDelphiRunner *UnitRunner() const
    {
        TDCScripter *unit = S->UsedScripters().value(0);
        return unit ? dynamic_cast<TDelphiRunner *>(unit->GetScriptRun()) : nullptr;
    }
    Variant Call(const QString &Name, QList<Variant> Args = {}) { return S->DispatchMethod(Name, std::move(Args)); }
    QString AllErrors() const { return Errors.join(QLatin1Char('\n')); }
    QStringList Errors;
};

TEST_F(UnitCallsTest, ACallSiteFollowsTheUnitCompiledAgain)
{
    // Both modules have a global of the same name: each routine sees its own module's.
    Load(QStringLiteral("var calls;\nfunction Twice(a); begin calls := calls + 1; result := a * 2 end;\n"
                        "begin calls := 0 end."),
         QStringLiteral("var calls;\nfunction Run(x); var i, s; begin s := 0; calls := -1;\n"
                        "  for i := 1 to 3 do s := s + Twice(x); result := s end;"));
    EXPECT_EQ(Call(QStringLiteral("Run"), {Variant(5)}), Variant(30));
    EXPECT_EQ(S->GetScriptVar(QStringLiteral("calls")), Variant(-1));
    EXPECT_EQ(S->UsedScripters().value(0)->GetScriptVar(QStringLiteral("calls")), Variant(3));
    ASSERT_NE(UnitRunner(), nullptr);
    // New identifiers in front: the routine's id and address both move.
    UnitRunner()->ParseScript(QStringLiteral("var pad; function Other; begin result := 0 end;\n"
                                             "function Twice(a); begin result := a * 3 end;"));
    EXPECT_EQ(Call(QStringLiteral("Run"), {Variant(5)}), Variant(45));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(AllErrors());
    // Gone from the unit: the name is unknown to the caller.
    UnitRunner()->ParseScript(QStringLiteral("function Other; begin result := 0 end;"));
    Call(QStringLiteral("Run"), {Variant(5)});
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("Undeclared identifier: Twice"))) << qPrintable(AllErrors());
}

TEST_F(UnitCallsTest, ArgumentsByReferenceAndByValue)
{
    Load(QStringLiteral("procedure Bump(var a); begin a := a + 1 end;\n"
                        "function Grow(a); begin a := a + 10; result := a end;\n"
                        "function Sum(a, b; c: Integer = 100); begin result := a + b + c end;\n"
                        "function Hundred; begin result := 100 end;"),
         QStringLiteral("var x, y, z;\n"
                        "function Run; var i; begin x := 1; y := 0; z := 0;\n"
                        "  for i := 1 to 2 do begin Bump(x); y := y + Grow(x + 0); z := z + Sum(i, x) + Hundred - 100 end;\n"
                        "  result := x end;"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Call(QStringLiteral("Run")), Variant(3));
        // Grow's argument is an expression: its change stays in the copy.
        EXPECT_EQ(S->GetScriptVar(QStringLiteral("y")), Variant(2 + 10 + 3 + 10));
        EXPECT_EQ(S->GetScriptVar(QStringLiteral("z")), Variant((1 + 2 + 100) + (2 + 3 + 100)));
    }
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(AllErrors());
}

// An error of the unit's routine reaches the caller as it did through the unit's dispatch.
TEST_F(UnitCallsTest, ErrorsOfTheUnitsRoutineReachTheCaller)
{
    Load(QStringLiteral("function Fails(a);\nbegin\n  if a > 1 then raise('too big');\n"
                        "  result := a\nend;"),
         QStringLiteral("function Guarded(n); var i, s; begin s := 0;\n"
                        "  try for i := 1 to n do s := s + Fails(i) except s := ExceptionMessage end;\n"
                        "  result := s end;\n"
                        "function Counted; begin result := Fails(1, 2) end;\n"
                        "function Bare; begin result := Fails(5) end;"));
    EXPECT_EQ(Call(QStringLiteral("Guarded"), {Variant(1)}), Variant(1));
    EXPECT_EQ(Call(QStringLiteral("Guarded"), {Variant(3)}), Variant(QStringLiteral("Fails\r\ntoo big")));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(AllErrors());
    Call(QStringLiteral("Counted"));
    // The count is the call's code: its text and the routine's name.
    ASSERT_EQ(Errors.size(), 1) << qPrintable(AllErrors());
    EXPECT_EQ(Errors[0], QStringLiteral("5: Fails"));
    Errors.clear();
    Call(QStringLiteral("Bare"));
    ASSERT_EQ(Errors.size(), 1) << qPrintable(AllErrors());
    EXPECT_EQ(Errors[0], QStringLiteral("6: too big"));
}

TEST_F(UnitCallsTest, RecursionThroughTwoUnitsHitsTheLimit)
{
    WriteScript(QStringLiteral("ping.pas"), QStringLiteral("uses pong;\nfunction PingA(n); begin result := PongB(n + 1) end;"));
    WriteScript(QStringLiteral("pong.pas"), QStringLiteral("uses ping;\nfunction PongB(n); begin result := PingA(n + 1) end;"));
    S->SetFileName(WriteScript(QStringLiteral("main.pas"),
                               QStringLiteral("uses ping;\nfunction Run; begin\n"
                                              "  try result := PingA(0) except result := ExceptionMessage end end;")));
    S->Run();
    // The unit where the limit is reached reports it (no handler of its own: the log); the run ends.
    EXPECT_TRUE(Call(QStringLiteral("Run")).IsEmpty());
    EXPECT_TRUE(QString::fromUtf8(LogBytes()).contains(QStringLiteral("Переполнение стека"))) << LogBytes().constData();
}

} // namespace vel::test
