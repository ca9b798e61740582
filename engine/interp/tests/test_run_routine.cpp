// Calling script routines from outside: arguments, by-reference parameters,
// defaults, results, the initialisation code and what a failed run leaves.
#include "engine/interp/tests/InterpTestUtil.h"
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

TEST(RunRoutine, FunctionResultAndTheStackCountAfterwards)
{
    TScript s(QStringLiteral("function Add(a, b); begin Result := a + b end; begin end."));
    EXPECT_EQ(s.Call(QStringLiteral("Add"), {Variant(2), Variant(40)}).AsInteger(), 42);
    // Without a result pointer the result slot goes too.
    const TIdentListItem &d = s.Routine(QStringLiteral("Add"));
    Variant args[2] = {Variant(1), Variant(2)};
    DISPPARAMS p{args, nullptr, 2, 0};
    const qint32 before = s.Interp->StackCount();
    s.Interp->RunRoutine(d.Address, &p, &d, nullptr);
    EXPECT_EQ(s.Interp->StackCount(), before);
}

TEST(RunRoutine, MissingTrailingArgumentsTakeTheirDefaults)
{
    TScript s(QStringLiteral("function F(a; b: String = 'two'; c: Double = 3.5); begin Result := VarToStr(a) end;\n"
                             "function G(a; b: String = 'two'; c: Double = 3.5); begin Result := b end;\n"
                             "function H(a; b: String = 'two'; c: Double = 3.5); begin Result := c end; begin end."));
    s.Host.Natives[QStringLiteral("vartostr")] = [](std::vector<Variant> &a) { return Variant(VarToStr(a[0])); };
    EXPECT_EQ(s.Call(QStringLiteral("G"), {Variant(1)}).AsString(), QStringLiteral("two"));
    EXPECT_DOUBLE_EQ(s.Call(QStringLiteral("H"), {Variant(1)}).AsDouble(), 3.5);
    EXPECT_DOUBLE_EQ(s.Call(QStringLiteral("H"), {Variant(1), Variant(2), Variant(9)}).AsDouble(), 9.0);
    // Arguments beyond the parameters are not pushed.
    EXPECT_EQ(s.Call(QStringLiteral("G"), {Variant(1), Variant(2), Variant(3), Variant(4)}).AsInteger(), 2);
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

TEST(RunRoutine, VarParameterWritesTheCallersVariant)
{
    TScript s(QStringLiteral("procedure Swap(var a, b); var t; begin t := a; a := b; b := t end;\n"
                             "procedure Bump(n); begin n := n + 1 end; begin end."));
    Variant x(1), y(QStringLiteral("y"));
    // A variant by reference to the caller's variant, as a host passes it.
    Variant args[2] = {Variant::MakeRef(&y), Variant::MakeRef(&x)};
    DISPPARAMS p{args, nullptr, 2, 0};
    const TIdentListItem &swap = s.Routine(QStringLiteral("Swap"));
    s.Interp->RunRoutine(swap.Address, &p, &swap, nullptr);
    EXPECT_EQ(x.AsString(), QStringLiteral("y"));
    EXPECT_EQ(y.AsInteger(), 1);
    // A value parameter gets a copy even when the argument is a reference.
    Variant n(5);
    Variant one[1] = {Variant::MakeRef(&n)};
    DISPPARAMS q{one, nullptr, 1, 0};
    const TIdentListItem &bump = s.Routine(QStringLiteral("Bump"));
    s.Interp->RunRoutine(bump.Address, &q, &bump, nullptr);
    EXPECT_EQ(n.AsInteger(), 5);
}

TEST(RunRoutine, ExitInsideFinallyOfARoutineCalledFromOutside)
{
    TScript s(QStringLiteral("function F; begin Result := 1; try Result := 2; exit; Result := 3 finally Print('finally') end;"
                             " Result := 4 end; begin end."));
    EXPECT_EQ(s.Call(QStringLiteral("F")).AsInteger(), 2);
    EXPECT_EQ(s.Host.Output, QStringList{QStringLiteral("finally")});
    EXPECT_EQ(s.Interp->StackCount(), 0);
    EXPECT_EQ(s.Interp->GetThreadVars().HandlerStack.Count(), 0);
}

TEST(RunRoutine, InitialisationRunsOnceBeforeTheFirstCall)
{
    TScript s(QStringLiteral("var a: array[1..3] of Variant; n; function Put(i, v); begin a[i] := v; n := n + 1; Result := a[i] end;\n"
                             "begin Print('main', n) end."));
    // The first call is not the main block: the global array exists all the same.
    EXPECT_EQ(s.Call(QStringLiteral("Put"), {Variant(2), Variant(7)}).AsInteger(), 7);
    EXPECT_EQ(s.Call(QStringLiteral("Put"), {Variant(3), Variant(8)}).AsInteger(), 8);
    // A second run of the initialisation code would have made the array anew.
    EXPECT_EQ(s.Call(QStringLiteral("Put"), {Variant(2), Variant(7)}).AsInteger(), 7);
    EXPECT_EQ(s.Run(), QStringLiteral("main 3"));
    EXPECT_TRUE(s.Interp->Prog().Initialised);
}

TEST(RunRoutine, InitialisationThatRaisesIsNotRunAgain)
{
    // Instruction 0: the main block; 2: the initialisation code, which raises.
    QByteArray image = Assemble({{ocEnterProc, 0, -1}, {ochalt}, {ocEnterProc, 0, 0}, {ocRaise, GlobalAddress(0)}, {ochalt}},
                                {}, {}, 1, 2);
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    TTestHost host;
    TInterpreter interp(in, &host);
    host.Interp = &interp;
    interp.Prog().Globals()[0] = Variant(QStringLiteral("init failed"));
    EXPECT_EQ(RaisedMessage([&] { interp.RunMain(); }), QStringLiteral("init failed"));
    EXPECT_EQ(RaisedMessage([&] { interp.RunMain(); }), QStringLiteral("<none>"));
    EXPECT_EQ(interp.StackCount(), 0);
}

TEST(RunRoutine, AFailedRunLeavesNoSlotsFramesOrStackEntriesBehind)
{
    TScript s(QStringLiteral("procedure Deep(n); var a, b, c; begin a := Obj; if n = 0 then a.Fail(1, 2) else Deep(n - 1) end;\n"
                             "begin with Obj do Deep(3) end."));
    auto obj = NewObject();
    obj->Add(QStringLiteral("Fail"), [](uint16_t, std::vector<Variant> &) -> Variant { throw Exception(QStringLiteral("native failure")); });
    s.Host.Items[QStringLiteral("Obj")] = obj;
    s.Host.UseExceptions = true;
    EXPECT_EQ(RaisedMessage([&] { s.Interp->RunMain(); }), QStringLiteral("Exception\r\nnative failure"));
    TBinProgThreadVars &t = s.Interp->GetThreadVars();
    EXPECT_EQ(t.ValueStack.Count(), 0);
    EXPECT_EQ(t.FrameStack.Count(), 0);
    EXPECT_EQ(t.FrameBase, 0);
    EXPECT_EQ(t.DispatchStack.Count(), 0);
    EXPECT_EQ(t.WithStack.Count(), 0);
    EXPECT_EQ(t.ReturnStack.Count(), 0);
    EXPECT_EQ(t.HandlerStack.Count(), 0);
    EXPECT_EQ(obj->RefCount(), 2u);  // ours and the host's: the run let go of its references
    // The next run starts clean; a handled error lets it go on to its end.
    s.Host.UseExceptions = false;
    s.Host.HandleErrors = true;
    s.Call(QStringLiteral("Deep"), {Variant(2)});
    EXPECT_EQ(s.Host.Errors, QStringList{QStringLiteral("Fail|native failure")});
    EXPECT_EQ(t.ValueStack.Count(), 0);
    EXPECT_EQ(t.DispatchStack.Count(), 0);
}

TEST(RunRoutine, ErrorPositionIsThatOfTheRunsOwnError)
{
    TScript s(QStringLiteral("var z; procedure A;\nbegin\n  z := 1 div z\nend;\nprocedure B;\nbegin\n  z := 0;\n  raise ('b')\nend; begin end."));
    auto failingOpcode = [&](const char *routine) {
        EXPECT_NE(RaisedMessage([&] { s.Call(QString::fromLatin1(routine)); }), QStringLiteral("<none>"));
        return s.Interp->Prog().Instruction(s.Interp->GetThreadVars().ErrorIndex).Opcode;
    };
    EXPECT_EQ(failingOpcode("B"), ocRaise);
    EXPECT_EQ(failingOpcode("A"), ocDiv);
    EXPECT_EQ(failingOpcode("B"), ocRaise);
}

} // namespace
