// Calls of a unit's routines from the script that uses the unit: bound once at
// the call site, they answer as a call through the unit's dispatch does, also
// when the unit is compiled again, fails, recurses or takes its arguments by reference.
#include "ScripterFixture.h"
#include "engine/interp/Interpreter.h"
#include "engine/pascal/DelphiRunner.h"
#include <chrono>
#include <thread>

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

// A routine that touches only its own frame runs in the caller's loop from its second call
// on; whatever it meets there that it cannot do (another type, a call, a global, a division by
// zero) makes the call again the nested way, with the same answer or the same error.
TEST_F(UnitCallsTest, RoutinesOfTheirOwnFrameAnswerAsNestedOnes)
{
    Load(QStringLiteral("var g;\n"
                        "function Tri(n); var i, s; begin s := 0; for i := 1 to n do if i mod 3 <> 0 then s := s + i;\n"
                        "  result := s end;\n"
                        "function Ratio(a, b); begin result := a div b end;\n"
                        "function Twice(a); begin result := a + a end;\n"
                        "function Same(a); begin result := a end;\n"
                        "function Shift(a); begin result := a + g end;\n"
                        "procedure Idle(n); var i; begin i := 0; while i < n do i := i + 1 end;\n"
                        "begin g := 7 end."),
         QStringLiteral("function Tris(n); var i, s; begin s := 0;\n"
                        "  try for i := 0 to n do s := s + Tri(i) finally s := s + 0 end; result := s end;\n"
                        "function Ratios(d); var i, s; begin s := 0;\n"
                        "  for i := 1 to 4 do s := s + Ratio(i * 10, d); result := s end;\n"
                        "function Twices; var i, s, t; begin s := 0; t := '';\n"
                        "  for i := 1 to 3 do begin Idle(i); s := s + Twice(i); t := t + Twice('ab') end;\n"
                        "  result := s * 1000 + Length(t) end;\n"
                        "function Shifts; var i, s; begin s := 0; for i := 1 to 3 do s := s + Shift(i); result := s end;\n"
                        "function Sames; var i, s, t; begin s := 0; t := '';\n"
                        "  for i := 1 to 3 do begin s := s + Same(i); t := t + Same('ab') end;\n"
                        "  result := s * 1000 + Length(t) end;"));
    auto tri = [](int n) {
        int s = 0;
        for (int k = 0; k <= n; ++k)
            for (int i = 1; i <= k; ++i)
                s += i % 3 != 0 ? i : 0;
        return s;
    };
    // A division by zero in the unit's routine: the first call runs nested.
    Call(QStringLiteral("Ratios"), {Variant(0)});
    ASSERT_EQ(Errors.size(), 1);
    const QString nested = Errors.takeFirst();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Call(QStringLiteral("Tris"), {Variant(30)}), Variant(tri(30)));
        EXPECT_EQ(Call(QStringLiteral("Ratios"), {Variant(5)}), Variant(2 + 4 + 6 + 8));
        EXPECT_EQ(Call(QStringLiteral("Twices")), Variant((2 + 4 + 6) * 1000 + 12));
        EXPECT_EQ(Call(QStringLiteral("Shifts")), Variant(6 + 21));
        EXPECT_EQ(Call(QStringLiteral("Sames")), Variant((1 + 2 + 3) * 1000 + 6));
    }
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(AllErrors());
    // Now in the caller's loop: the same error.
    Call(QStringLiteral("Ratios"), {Variant(0)});
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0], nested);
    EXPECT_EQ(Call(QStringLiteral("Ratios"), {Variant(10)}), Variant(1 + 2 + 3 + 4));
}

// The unit's module runs while its routine runs in the caller's loop: a stop asked of
// it ends the routine there, as it would end its nested run.
TEST_F(UnitCallsTest, AStopOfTheUnitEndsItsRoutineInTheCallersLoop)
{
    Load(QStringLiteral("function Spin(n); var i; begin i := 0; result := n; while n > 0 do i := i + 1 end;"),
         QStringLiteral("function Run(n); var i, s; begin s := 0; for i := 1 to 2 do s := s + Spin(n); result := s end;"));
    EXPECT_EQ(Call(QStringLiteral("Run"), {Variant(0)}), Variant(0));
    ASSERT_NE(UnitRunner(), nullptr);
    TInterpreter *unit = UnitRunner()->Prog();
    std::atomic<bool> over{false};
    std::thread stopper([&] {
        while (!over.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            unit->RequestStopAll();
        }
    });
    const Variant result = Call(QStringLiteral("Run"), {Variant(1)});
    over = true;
    stopper.join();
    EXPECT_EQ(result, Variant(2));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(AllErrors());
}

} // namespace vel::test
