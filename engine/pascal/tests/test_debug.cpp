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
    bool OnException(const Exception &E, const IDebugUnit *Unit, qint32 Line) override
    {
        Exceptions.append(E.Message());
        SuspendThread(Unit, Line, true);
        return SkipErrors;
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
    bool SkipErrors = false; // the answer to an error stop: skip the statement in error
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

// An event's handler runs traced while a debugger follows the module: a breakpoint set in it
// stops each event from then on there, with the handler's values to watch.
TEST_F(PascalDebug, ABreakpointInAnEventsHandlerStopsEveryEventThere)
{
    auto *form = new TDataModule(nullptr);
    TButton *button = ClickableButton(form);
    S->SetModule(form);
    S->SetHookAllEvents(true);
    Connect(QStringLiteral("var hits;\n"                       // 0
                           "procedure Button1Click(Sender);\n" // 1
                           "begin\n"                           // 2
                           "  hits := hits + 1;\n"             // 3
                           "end;\n"                            // 4
                           "begin hits := 0 end."));           // 5
    S->Run();
    button->Click();
    Project.Breakpoints = {3};
    QStringList seen;
    Project.OnStop = [&](qint32) { seen << VarToStr(Runner()->EvaluateExpression(QStringLiteral("hits"))); };
    button->Click();
    button->Click();
    EXPECT_EQ(Project.Stops, (QList<qint32>{3, 3}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Var(QStringLiteral("hits")), Variant(3));
    S->Free();
    S = nullptr;
    form->Free();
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

// At an error stop the debugger may skip the statement in error: the run goes on at the
// statement after it, in the routine that failed, as though the statement were not there.
// An error the script itself takes (an except block) still goes to the script.
TEST_F(PascalDebug, SkippingTheStatementInErrorGoesOnAfterIt)
{
    const QString routines =
        QStringLiteral("var s, z, a, b;\n"
                       "procedure Add(x, y); begin s := s + x + y; end;\n"
                       "function Twice(x); begin result := x + x; end;\n"
                       "function Sign(x); begin if x < 0 then result := '-' else result := '+'; end;\n"
                       "procedure Outer;\n"
                       "  procedure Inner;\n"
                       "  begin\n"
                       "    s := s + 'i';\n"
                       "    s := s + Sign(1 div z);\n"
                       "    s := s + 'j';\n"
                       "  end;\n"
                       "begin\n"
                       "  s := s + '<';\n"
                       "  Inner;\n"
                       "  s := s + '>';\n"
                       "end;\n");
    struct TCase {
        const char *Name;
        const char *Body; // the main block's statements; s starts empty, z is 0
        const char *S;    // s after the run
        int Stops;        // error stops
    } cases[] = {
        {"an assignment", "s := 'a'; s := Sign(1 div z); s := s + 'b';", "ab", 1},
        {"a call's argument (another call's result pushed before it)",
         "Add('a', 'b'); Add(Twice('x'), Sign(1 div z)); Add('c', 'd');", "abcd", 1},
        {"a function's argument inside an expression", "s := 'a' + Twice(Sign(1 div z)); s := s + 'b';", "b", 1},
        {"a loop's body, every time it fails",
         "for a := -1 to 1 do begin s := s + '['; s := s + Sign(6 div a); s := s + ']'; end;", "[-][][+]", 1},
        {"a loop's condition: the whole loop", "a := 0; while 6 div a > 0 do s := s + 'x'; s := s + 'after';", "after",
         1},
        {"a nested routine, which goes on after it", "Outer; s := s + '.';", "<ij>.", 1},
        {"a protected block's finally part still runs",
         "try s := 'a'; s := Sign(1 div z); s := s + 'b'; finally s := s + 'f'; end;", "abf", 1},
        {"an except block takes its own error",
         "try s := 'a'; s := Sign(1 div z); s := s + 'b'; except s := s + 'e'; end;", "ae", 1},
        {"a raise", "s := 'a'; raise('bad'); s := s + 'b';", "ab", 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Project.Stops.clear();
        Project.Exceptions.clear();
        Project.SkipErrors = true;
        Errors.clear();
        Connect(routines + QStringLiteral("begin\n  s := ''; z := 0;\n  ") + QString::fromUtf8(c.Body) +
                QStringLiteral("\nend."));
        S->Run();
        EXPECT_EQ(Var(QStringLiteral("s")), Variant(QString::fromUtf8(c.S)));
        EXPECT_EQ(Project.Exceptions.size(), c.Stops) << Project.Exceptions.join(u'|').toStdString();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.value(0).Description.toStdString();
        S->Stop();
    }
}

// A skipped statement leaves nothing of its own on the machine's stacks: a loop that fails
// in a call's arguments many times runs as long as one that does not.
TEST_F(PascalDebug, ASkippedStatementLeavesTheStacksAsItsStartFoundThem)
{
    Project.SkipErrors = true;
    Connect(QStringLiteral("var z, n, i;\n"
                           "procedure P(a, b, c); begin n := n + 1; end;\n"
                           "function F(x); begin result := x; end;\n"
                           "begin\n"
                           "  z := 0; n := 0;\n"
                           "  for i := 1 to 3 do\n"
                           "    P(F(1), F(2), 1 div z);\n"
                           "  n := n + 100;\n" // line 7
                           "end."));
    qint32 before = -1, after = -1;
    Project.Breakpoints = {4, 7};
    Project.OnStop = [&](qint32 Line) {
        if (Line == 4)
            before = Runner()->Prog()->StackCount();
        else if (Line == 7)
            after = Runner()->Prog()->StackCount();
    };
    S->Run();
    EXPECT_EQ(Var(QStringLiteral("n")), Variant(100));
    EXPECT_EQ(Project.Exceptions.size(), 3);
    EXPECT_GE(before, 0);
    EXPECT_EQ(after, before);
}

// Abort instead: the error goes its usual way and the statements after it do not run.
TEST_F(PascalDebug, AbortingAtAnErrorStopEndsTheRun)
{
    Project.SkipErrors = false;
    Connect(QStringLiteral("var s, z;\nbegin\n  s := 'a'; z := 0;\n  s := 1 div z;\n  s := s + 'b';\nend."));
    S->Run();
    EXPECT_EQ(Var(QStringLiteral("s")), Variant(QStringLiteral("a")));
    EXPECT_EQ(Project.Exceptions.size(), 1);
    EXPECT_EQ(Errors.size(), 1);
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

// A debugger that connects while calls made the untraced way are open: the frames those calls
// opened return under tracing, a breakpoint after them stops, and stepping into the next call
// stops in the routine called.
TEST_F(PascalDebug, ConnectingWhileUntracedCallsAreOpenStopsAndStepsIntoTheNextCall)
{
    Host->Add(QStringLiteral("Attach"), [this](std::vector<Variant> &) {
        IDebugUnit *unit = Runner()->DebugUnit();
        unit->OnDebuggerConnect(unit);
        return Variant();
    });
    AddHost();
    SetText(QStringLiteral("var a;\n"                       // 0
                           "procedure Inner(n);\n"          // 1
                           "begin\n"                        // 2
                           "  a := a + n;\n"                // 3
                           "end;\n"                         // 4
                           "procedure Outer(n);\n"          // 5
                           "begin\n"                        // 6
                           "  if n > 0 then Outer(n - 1)\n" // 7
                           "  else Host.Attach;\n"          // 8
                           "  Inner(n);\n"                  // 9
                           "end;\n"                         // 10
                           "begin\n"                        // 11
                           "  a := 0;\n"                    // 12
                           "  Outer(3);\n"                  // 13
                           "  a := a + 100;\n"              // 14
                           "end."));                        // 15
    ASSERT_TRUE(S->CreateScriptRunner());
    ASSERT_NE(Runner()->DebugUnit(), nullptr);
    Project.Breakpoints = {9};
    Project.Resumes = {brtStepInto, brtContinue};
    S->Run();
    EXPECT_EQ(Project.Stops, (QList<qint32>{9, 3, 9, 9, 9}));
    EXPECT_EQ(Var(QStringLiteral("a")), Variant(106));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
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
