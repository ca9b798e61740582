// Instructions that reach the runner or outside code: evaluation, units, the
// debugger break, external routines held in values; and malformed code.
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/interp/tests/InterpTestUtil.h"
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"

using namespace vel;
using namespace vel::test;

namespace {

TEST(HostInstructions, EvaluateUnitsAndBreak)
{
    // Each of the four host statements leaves one record, checked below in script order. Print(n)
    // comes after Evaluate to show that n still holds its text.
    TScript s(QStringLiteral("var n; begin UseUnit 'Lib'; n := 'abcd'; Evaluate n; Print(n); UnloadUnit 'Lib'; CauseBreak end."));
    // The statement evaluates a copy and drops the value.
    EXPECT_EQ(s.Run(), QStringLiteral("abcd"));
    EXPECT_EQ(s.Host.HostCalls, (QStringList{QStringLiteral("use Lib"), QStringLiteral("evaluate abcd"),
                                             QStringLiteral("unload Lib"), QStringLiteral("break")}));
}

// A routine of our own behind the launcher interface: records its arguments' digits.
class TSumLauncher : public ComObject<IDCLauncher> {
public:
    explicit TSumLauncher(QList<qint32> *calls)
    {
        // The thunk captures nothing, so the list reaches it through ThunkData. The launcher keeps
        // just the pointer; the list must outlive it.
        FInfo.ThunkData = calls;
        // The script's call with one argument fails against this count and ends in its except
        // block.
        FInfo.ParamCount = 3;
        FInfo.Thunk = [](const TMethodInfo &info, TInstance, int n, Variant *args, Variant &result) {
            qint32 sum = 0;
            // Arguments arrive last first. For f(1, 2, 3) the array is 3, 2, 1, so reading from
            // the end gives 1, then 12, then 123. A wrong order would show as different digits.
            for (int i = 0; i < n; ++i)
                sum = sum * 10 + args[n - 1 - i].Deref().AsInteger();  // call order: first argument first
            static_cast<QList<qint32> *>(const_cast<void *>(info.ThunkData))->append(sum);
            result = Variant(sum);
        };
    }
    const TMethodInfo &ProcInfo() const override { return FInfo; }

private:
    TMethodInfo FInfo;
};

TEST(HostInstructions, CallValueRunsTheRoutineAValueHolds)
{
    // Three calls cover the cases: a matching call, one with too few arguments, and one on a plain
    // number. Print('still') proves that the last raised nothing.
    TScript s(QStringLiteral("var f, g; begin f := MakeProc; f(1, 2, 3); try f(4) except Print('count') end; g := 5; g(1); Print('still') end."));
    QList<qint32> calls;
    // The key is in lower case although the script writes MakeProc.
    s.Host.Natives[QStringLiteral("makeproc")] = [&calls](std::vector<Variant> &) {
        ComPtr<IDCLauncher> p(new TSumLauncher(&calls));
        return Variant(static_cast<IUnknown *>(p.Get()));
    };
    // A value that holds no routine does nothing.
    EXPECT_EQ(s.Run(), QStringLiteral("count\nstill"));
    // One entry means that neither f(4) nor g(1) reached the thunk.
    EXPECT_EQ(calls, QList<qint32>{123});
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

TEST(HostInstructions, ArrayThatCannotBeMadeIsARunTimeError)
{
    // The last argument, 4, is the index where the initialisation code starts. Indexes 0 to 3 hold
    // the main code with the array instruction, so the error arises there and not during
    // initialisation.
    QByteArray image = Assemble({{ocEnterProc, 1, -1}, {ocCreateArray, 0, 1}, {5, 1, 0}, {ochalt}, {ocEnterProc, 0, 0}, {ochalt}},
                                {}, {}, 0, 4);
    // QBuffer works on the byte array it is given, so the image must stay alive as long as the
    // buffer.
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    TInterpreter interp(in, nullptr);
    const QString m = RaisedMessage([&] { interp.RunMain(); });
    // Only the start of the message, Russian for "Syntax error", is compared; the rest may vary.
    EXPECT_TRUE(m.startsWith(QStringLiteral("Синтаксическая ошибка"))) << m.toStdString();
    EXPECT_EQ(interp.StackCount(), 0);
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BadCode {
    const char *Name;
    TProgList Code;
};

// The instantiated suite is called Cases/MalformedCode, so the plain tests named MalformedCode
// below form a suite of their own.
class MalformedCode : public ::testing::TestWithParam<BadCode> {};

// Code the compiler never makes raises a clear error and leaves the stacks as they were.
TEST_P(MalformedCode, RaisesAndLeavesNothingBehind)
{
    TProgList code = GetParam().Code;
    // Valid initialisation code goes after the bad code, which keeps its addresses from 0.
    // ReferenceToItself has four instructions, so its initialisation starts at index 4.
    const qint32 init = qint32(code.size());
    code.push_back({ocEnterProc, 0, 0});
    code.push_back({ochalt});
    QByteArray image = Assemble(code, {Variant(1)}, {QStringLiteral("s")}, 1, init);
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    TInterpreter interp(in, nullptr);
    // Any message passes here; only the absence of an error fails.
    EXPECT_NE(RaisedMessage([&] { interp.RunMain(); }), QStringLiteral("<none>"));
    TBinProgThreadVars &t = interp.GetThreadVars();
    // Values, frames and handlers are checked apart, since an error could unwind one stack and
    // leave another.
    EXPECT_EQ(t.ValueStack.Count(), 0);
    EXPECT_EQ(t.FrameStack.Count(), 0);
    EXPECT_EQ(t.HandlerStack.Count(), 0);
}

// The cases cover slots outside the frame, instructions that need a frame, value or handler that
// is not there, opcodes that cannot run, and a slot made to refer to itself, where following
// references would find no end.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedCode, ::testing::Values(
    BadCode{"SlotOutsideTheFrame", {{ocEnterProc, 1, -1}, {ocmov, 5000, 0}, {ochalt}}},
    BadCode{"NegativeSlotBelowTheStack", {{ocEnterProc, 1, -1}, {ocmov, 0, -7}, {ochalt}}},
    BadCode{"ReturnWithoutFrame", {{ocreturn}}},
    BadCode{"HaltWithoutFrame", {{ochalt}}},
    BadCode{"PopOnEmptyStack", {{ocEnterProc, 0, -1}, {ocPop, GlobalAddress(0)}, {ochalt}}},
    BadCode{"PopIDispOnEmptyStack", {{ocPopIDisp}}},
    BadCode{"EndTryWithoutTry", {{ocEndTry}}},
    BadCode{"InvalidOpcodes", {{ocOut, 0}}},
    BadCode{"ReadOpcode", {{ocRead}}},
    BadCode{"IntOpcode", {{ocAddInt}}},
    BadCode{"UnknownOpcode", {{999}}},
    BadCode{"ReferenceToItself", {{ocEnterProc, 1, -1}, {ocMovRef, 0, 0}, {ocmov, GlobalAddress(0), 0}, {ocRaise, 0}}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(MalformedCode, AFrameCannotTakeTheOuterRunsSlots)
{
    // The routine at 2 claims identifier 1 with two parameters but is called with none.
    TScript s(QStringLiteral("procedure P(a, b); begin end; begin end."));
    Variant outer;
    s.Host.Natives[QStringLiteral("nested")] = [&](std::vector<Variant> &) {
        s.Interp->RunRoutine(s.Routine(QStringLiteral("P")).Address, nullptr, nullptr, nullptr);
        return Variant();
    };
    TBinProgThreadVars &t = s.Interp->GetThreadVars();
    // This value stands for a slot of an outer run. It lies on the stack when P looks for its two
    // parameters.
    t.ValueStack.Push(Variant(QStringLiteral("outer slot")));
    // The expected text is Russian for "Stack is empty". It must be raised although one value is
    // there, because that value does not belong to this call.
    EXPECT_EQ(RaisedMessage([&] { s.Interp->RunRoutine(s.Routine(QStringLiteral("P")).Address, nullptr, nullptr, nullptr); }),
              QStringLiteral("Стек пуст"));
    EXPECT_EQ(t.ValueStack.Count(), 1);
    // The count alone would not show that the slot was overwritten, so its text is checked too.
    EXPECT_EQ(t.ValueStack.Items(0)->AsString(), QStringLiteral("outer slot"));
}

} // namespace

namespace {

// The interpreter refuses exactly what the opcode table does not mark executable.
TEST(MalformedCode, OpcodesTheTableDoesNotExecuteAreRefused)
{
    std::vector<qint32> refused;
    for (const TOpcodeInfo &info : OpcodeTable())
        if (!info.Executable)
            refused.push_back(info.Code);
    // Numbers added by hand extend the check beyond the table's own entries, down to a negative
    // one.
    for (const qint32 unknown : {87, 999, 1000, 1025, qint32(ocConstBase), 2025, -1})
        refused.push_back(unknown);
    for (const qint32 op : refused) {
        // The opcode under test sits between a valid entry and a valid halt, so nothing else can
        // cause the error. Initialisation starts at 0 and meets the same code.
        TProgList code{{ocEnterProc, 0, 0}, {op, 0, 0}, {ochalt}};
        QByteArray image = Assemble(code, {Variant(1)}, {QStringLiteral("s")}, 1, 0);
        QBuffer in(&image);
        in.open(QIODevice::ReadOnly);
        // Refused when the program is loaded or when it runs.
        EXPECT_EQ(RaisedMessage([&] {
                      TInterpreter interp(in, nullptr);
                      interp.RunMain();
                  }),
                  SInvalidOpcode)
            << op;
        // The predicate must agree with what the interpreter just did.
        EXPECT_FALSE(IsExecutableOpcode(op)) << op;
    }
}

} // namespace
