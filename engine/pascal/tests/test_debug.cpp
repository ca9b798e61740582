// Following a connected debugger: the hooks come and go with the debugger,
// breakpoints, step into and step over stop where a debugger user expects,
// exceptions are reported, and the execute-line handler switches tracing.
#include "PascalFixture.h"
#include <deque>

namespace vel::test {

namespace {

// The program's debug state as the debugger side keeps it, reduced to what the
// runner's decisions read; a stop records the line and resumes at once with the
// next queued resume type.
class TFakeProject : public IDebugProject {
public:
    TBreakResumeType ResumeType() const override { return FResume; }
    bool BreakAtNextLine() const override { return FBreakAtNext; }
    void SetBreakAtNextLine(bool Value) override { FBreakAtNext = Value; }
    bool Connected() const override { return IsConnected; }
    qint32 GetCallsCount() const override { return qint32(FStack.size()); }
    qint32 StackDepthTarget() const override { return FTarget; }
    const IDebugUnit *BreakUnit() const override { return FBreakUnit; }
    qint32 BreakLine() const override { return FBreakLine; }
    const IDebugUnit *LeftUnit() const override { return FLeftUnit; }
    qint32 LeftLine() const override { return FLeftLine; }
    TRunToLineInfo GetPRunToLineInfo() const override { return RunTo; }
    void SetPrevParams(const IDebugUnit *Unit, qint32 Line) override
    {
        FPrevUnit = Unit;
        FPrevLine = Line;
    }
    bool CheckBreakPoint(const IDebugUnit *, qint32 Line) override { return Breakpoints.contains(Line); }
    bool SuspendThread(const IDebugUnit *Unit, qint32 Line, bool IsException) override
    {
        FBreakUnit = Unit;
        FBreakLine = Line;
        FBreakAtNext = false;
        RunTo.Active = false;
        FLeftLine = -1;
        FResume = brtNone;
        Stops.append(IsException ? -Line - 1 : Line);
        if (OnStop)
            OnStop(Line);
        Resume(Resumes.empty() ? brtContinue : Resumes.front());
        if (!Resumes.empty())
            Resumes.pop_front();
        return true;
    }
    void OnEnterProcedure(const IDebugUnit *Unit, qint32 Line, const QString &CallName, qint32 ArgCount,
                          const Variant *) override
    {
        FStack.push_back({Line == 0 ? FPrevUnit : Unit, Line == 0 ? FPrevLine : Line});
        Calls.append(CallName + QLatin1Char('/') + QString::number(ArgCount));
    }
    void OnLeaveProcedure() override
    {
        if (FStack.empty())
            return;
        FLeftUnit = FStack.back().first;
        FLeftLine = FStack.back().second;
        FStack.pop_back();
        if (FResume == brtStepOver) {
            if (FStack.empty() && FTarget != 0)
                FTarget = 1;
            else
                FBreakAtNext = qint32(FStack.size()) + 1 == FTarget;
        }
    }
    void OnException(const Exception &E, const IDebugUnit *Unit, qint32 Line) override
    {
        Exceptions.append(E.Message());
        SuspendThread(Unit, Line, true);
    }
    void OnFirstUnitUnLoaded() override { ++Unloads; }
    void ConnectToDebugger() override {}
    void CauseBreak() override
    {
        FResume = brtNone;
        FBreakAtNext = true;
    }
    qint32 GetStackState() const override { return qint32(FStack.size()); }
    void SetStackState(qint32 State) override
    {
        while (qint32(FStack.size()) > State)
            FStack.pop_back();
        FTarget = State;
    }
    void Resume(TBreakResumeType Type)
    {
        FResume = Type;
        if (Type == brtContinue)
            FBreakAtNext = false;
        else if (Type == brtStepInto)
            FBreakAtNext = true;
        else if (Type == brtStepOver)
            FTarget = qint32(FStack.size());
    }

    QList<qint32> Breakpoints;
    std::function<void(qint32 Line)> OnStop;
    std::deque<TBreakResumeType> Resumes;
    QList<qint32> Stops;  // 0-based lines; an exception stop as -(line + 1)
    QStringList Calls;
    QStringList Exceptions;
    TRunToLineInfo RunTo;
    bool IsConnected = true;
    int Unloads = 0;

private:
    TBreakResumeType FResume = brtNone;
    bool FBreakAtNext = false;
    qint32 FTarget = 0;
    std::vector<std::pair<const IDebugUnit *, qint32>> FStack;
    const IDebugUnit *FPrevUnit = nullptr, *FBreakUnit = nullptr, *FLeftUnit = nullptr;
    qint32 FPrevLine = 0, FBreakLine = -1, FLeftLine = -1;
};

class TFakeUnit : public IDebugUnit {
public:
    explicit TFakeUnit(TFakeProject *Project) : FProjectToJoin(Project) {}
    void Init(const QString &) override { FProject = FProjectToJoin; }
    IDebugProject *Project() const override { return FProject; }
    void ClearRootDebugRun() override {}

private:
    TFakeProject *FProjectToJoin;
    TFakeProject *FProject = nullptr;
};

// Lines counted from 0, as the engine counts them.
const QString Program = QStringLiteral(
    "var a;\n"               // 0
    "procedure Inner(n);\n"  // 1
    "begin\n"                // 2
    "  a := a + n;\n"        // 3
    "  a := a + 10;\n"       // 4
    "end;\n"                 // 5
    "begin\n"                // 6
    "  a := 0;\n"            // 7
    "  Inner(1);\n"          // 8
    "  a := a + 100;\n"      // 9
    "end.");                 // 10

} // namespace

class PascalDebug : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        SetDebugUnitFactory([this](TScriptRunner *) {
            auto unit = std::make_unique<TFakeUnit>(&Project);
            Units.append(unit.get());
            return unit;
        });
    }
    void TearDown() override
    {
        PascalTest::TearDown();
        SetDebugUnitFactory(nullptr);
    }
    // Loads Text and connects the debugger to its unit.
    void Connect(const QString &Text)
    {
        SetText(Text);
        ASSERT_TRUE(S->CreateScriptRunner());
        IDebugUnit *unit = Runner()->DebugUnit();
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(Runner()->DebugProject(), &Project);
        unit->OnDebuggerConnect(unit);
    }
    TFakeProject Project;
    QList<IDebugUnit *> Units;
};

TEST_F(PascalDebug, WithoutADebuggerNothingStops)
{
    Project.Breakpoints = {8};
    SetText(Program);
    S->Run();
    EXPECT_TRUE(Project.Stops.isEmpty());
    EXPECT_FALSE(Runner()->Prog()->Prog().Tracing);
}

TEST_F(PascalDebug, StopsByResumeType)
{
    struct TCase {
        const char *Name;
        std::deque<TBreakResumeType> Resumes;
        QList<qint32> Stops;
    } cases[] = {
        {"continue", {brtContinue}, {8}},
        {"step over the call", {brtStepOver, brtContinue}, {8, 9}},
        {"step into the call", {brtStepInto, brtStepInto, brtContinue}, {8, 3, 4}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Project.Stops.clear();
        Project.Breakpoints = {8};
        Project.Resumes = c.Resumes;
        Connect(Program);
        S->Run();
        EXPECT_EQ(Project.Stops, c.Stops);
        EXPECT_EQ(Var(QStringLiteral("a")), Variant(111));
        S->Stop();
    }
}

TEST_F(PascalDebug, WatchesAreEvaluatedAgainstTheStoppedModule)
{
    Connect(Program);
    Project.Breakpoints = {4};
    QStringList seen;
    Project.OnStop = [&](qint32) {
        TDelphiRunner *r = Runner();
        // Inner's parameter, and an expression over the module's variable.
        seen << VarToStr(r->EvaluateExpression(QStringLiteral("n"))) << VarToStr(r->EvaluateExpression(QStringLiteral("a * 2")));
    };
    S->Run();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Var(QStringLiteral("a")), Variant(111));
}

TEST_F(PascalDebug, RunToLineStopsThere)
{
    Connect(Program);
    Project.RunTo = {4, Units.last(), true};
    S->Run();
    EXPECT_EQ(Project.Stops, QList<qint32>{4});
}

TEST_F(PascalDebug, CallsAndExceptionsReachTheProject)
{
    Connect(QStringLiteral("procedure P(x, y); begin end;\n"
                           "begin\n"
                           "  P(1, 2);\n"
                           "  try raise('bad'); except end;\n"
                           "end."));
    S->Run();
    // The initialisation code enters as the main block's pseudo-routine.
    EXPECT_EQ(Project.Calls, (QStringList{QStringLiteral("/0"), QStringLiteral("P/2")}));
    EXPECT_EQ(Project.Exceptions, QStringList{QStringLiteral("bad")});
    EXPECT_TRUE(Project.Stops.contains(-3 - 1));  // the exception stop at line 3
    // Not reported while the debugger is not connected.
    Project.Exceptions.clear();
    Project.IsConnected = false;
    S->Run();
    EXPECT_TRUE(Project.Exceptions.isEmpty());
}

TEST_F(PascalDebug, DisconnectingRemovesTheHooks)
{
    Connect(Program);
    Project.Breakpoints = {8};
    IDebugUnit *unit = Runner()->DebugUnit();
    unit->OnDebuggerDisconnect(unit);
    S->Run();
    EXPECT_TRUE(Project.Stops.isEmpty());
    EXPECT_FALSE(Runner()->Prog()->Prog().Tracing);
}

TEST_F(PascalDebug, TheExecuteLineHandlerSwitchesTracing)
{
    Connect(Program);
    TDelphiRunner *r = Runner();
    QList<qint32> lines;
    r->SetOnExecuteLine(TExecuteLineEvent::FromFunction([&](TObject *Sender, qint32 Line) {
        EXPECT_EQ(Sender, static_cast<TObject *>(r));
        if (lines.isEmpty() || lines.last() != Line)
            lines.append(Line);
    }));
    EXPECT_TRUE(r->Prog()->Prog().Tracing);
    S->Run();
    EXPECT_TRUE(lines.contains(3) && lines.contains(9)) << lines.size();
    // No handler: tracing is off, even with the debugger connected.
    r->SetOnExecuteLine(TMethod{});
    EXPECT_FALSE(r->Prog()->Prog().Tracing);
}

TEST_F(PascalDebug, AGoingRunnerLeavesItsProject)
{
    SetText(Program);
    S->Run();
    S->Stop();
    EXPECT_EQ(Project.Unloads, 1);
}

} // namespace vel::test
