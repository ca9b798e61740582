// Breakpoints and watch expressions: line order, pass counts, conditions through the
// evaluation hook, and the Debug object without a debugger.
#include "project/model/KRDebugInfo.h"
#include "project/model/KRDebugObj.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Installs an evaluator for the test's life.
struct EvalScope {
    // EvalFunc is shared by the whole process. The destructor sets it to none, not back to an
    // earlier evaluator, so scopes must follow one another and not nest.
    explicit EvalScope(TEvalFunc f) { EvalFunc = std::move(f); }
    ~EvalScope() { EvalFunc = nullptr; }
};

TEST(BreakPoints, AddKeepsLineOrderAndReusesALine)
{
    TBreakPoints points;
    points.Add(5);
    points.Add(20);
    TBreakPoint *ten = points.Add(10);
    ASSERT_EQ(points.Count(), 3);
    EXPECT_EQ(points.GetItems(1), ten);
    EXPECT_EQ(ten->Line, 10);
    EXPECT_EQ(points.Add(5), points.GetItems(0));
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.BreakPointByLine(20), points.GetItems(2));
    EXPECT_EQ(points.BreakPointByLine(7), nullptr);
}

// A count of 3 stops on passes 3 and 6, a count of 2 on passes 2 and 4. Both 0 and 1 stop on each
// pass.
TEST(BreakPoints, PassCountStopsOnEveryNthPass)
{
    const struct {
        int PassCount;
        std::vector<bool> Stops;
    } cases[] = {
        {3, {false, false, true, false, false, true}},
        {1, {true, true, true}},
        {0, {true, true, true}},
        {2, {false, true, false, true}},
    };
    for (const auto &c : cases) {
        // A fresh list for each case, so no passes carry over from the case before.
        TBreakPoints points;
        TBreakPoint *b = points.Add(1);
        b->SetPassCount(c.PassCount);
        std::vector<bool> stops;
        for (size_t i = 0; i < c.Stops.size(); ++i)
            stops.push_back(b->CheckPassCount());
        EXPECT_EQ(stops, c.Stops) << "PassCount " << c.PassCount;
    }
    TBreakPoints points;
    EXPECT_TRUE(points.Add(3)->CheckPassCount()) << "a new breakpoint stops on its first pass";
}

TEST(BreakPoints, ConditionIsExactlyTrueFromTheEvaluator)
{
    TBreakPoints points;
    TBreakPoint *b = points.Add(1);
    b->Condition = "i > 3";
    // With no evaluator the condition cannot be asked, and the breakpoint stops.
    EXPECT_TRUE(b->CheckCondition()) << "no evaluator installed";
    const struct {
        QString Answer;
        bool Stops;
    } cases[] = {{"True", true}, {"true", false}, {"TRUE", false}, {"False", false}, {"", false}};
    // Only the exact text "True" stops; other spellings and an empty answer do not. The evaluator
    // must be asked once, with the condition unchanged.
    for (const auto &c : cases) {
        QStringList asked;
        EvalScope scope([&](const QString &e, int option, QString &v) {
            asked << e;
            EXPECT_EQ(option, 0);
            v = c.Answer;
        });
        EXPECT_EQ(b->CheckCondition(), c.Stops) << c.Answer.toStdString();
        EXPECT_EQ(asked, QStringList{"i > 3"});
    }
    // This evaluator would refuse, so the stop below can come only from the condition being empty.
    EvalScope scope([](const QString &, int, QString &v) { v = "False"; });
    b->Condition.clear();
    EXPECT_TRUE(b->CheckCondition()) << "an empty condition always stops";
}

TEST(DebugExpressions, EvaluateKeepsTheLastValue)
{
    TDebugExpressions watches;
    TDebugExpression *w = watches.Add();
    w->Expression = "Count";
    // The old text shows that Evaluate overwrites its argument even without an evaluator.
    QString value = "stale";
    w->Evaluate(value);
    EXPECT_EQ(value, "");
    {
        // The answer is built from the expression, so "Count=7" proves that the watch passed its
        // own text. LastValue still holds it after the evaluator is gone.
        EvalScope scope([](const QString &e, int, QString &v) { v = e + "=7"; });
        w->Evaluate(value);
    }
    EXPECT_EQ(value, "Count=7");
    EXPECT_EQ(w->LastValue(), "Count=7");

    TBreakPoints points;
    TBreakPoint *b = points.Add(2);
    b->Expression = "x";
    EvalScope scope([](const QString &, int, QString &v) { v = "42"; });
    // A breakpoint evaluates its Expression in the same way, apart from its Condition.
    b->Evaluate(value);
    EXPECT_EQ(value, "42");
}

TEST(DebugObject, CallsReachTheDebuggerOnlyWhenOneIsAttached)
{
    KRDebugObjInitialize();
    ASSERT_NE(Debug, nullptr);
    // With no link attached these three calls do nothing; they are missing from the list expected
    // at the end.
    Debug->Print("nobody listens");
    Debug->Break();
    Debug->StartSession();

    struct Recorder : IDebugApplicationLink {
        QStringList Calls;
        void DebugOutput(const QString &t) override { Calls << "out:" + t; }
        void CauseBreak() override { Calls << "break"; }
        void StartDebugSession() override { Calls << "session"; }
    } recorder;
    DebugApplicationLink = &recorder;
    Debug->Print("Привет");
    Debug->Break();
    Debug->StartSession();
    // The recorder is local, so the shared pointer must be cleared before it goes out of scope.
    DebugApplicationLink = nullptr;
    EXPECT_EQ(recorder.Calls, (QStringList{"out:Привет", "break", "session"}));
}

} // namespace

#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"

namespace {

// The same script object is run twice, first without and then with a debugger link. Calls holds
// entries of the second run only, which shows that the first reached nobody.
TEST(DebugObject, ScriptsReachItAsDebug)
{
    KRDebugObjInitialize();
    RegisterDelphiRunner();
    struct Recorder : IDebugApplicationLink {
        QStringList Calls;
        void DebugOutput(const QString &t) override { Calls << t; }
        void CauseBreak() override { Calls << "break"; }
        void StartDebugSession() override {}
    } recorder;
    auto *scripter = new TDCScripter(nullptr);
    scripter->SetLanguage("DelphiScript");
    // Script errors must come out as C++ exceptions, or the EXPECT_NO_THROW checks would have
    // nothing to catch.
    scripter->SetUseExceptions(true);
    scripter->Script()->SetText("begin\r\n  Debug.Print('без отладчика');\r\nend.");
    EXPECT_NO_THROW(scripter->Run()) << "no debugger: no effect and no error";
    DebugApplicationLink = &recorder;
    // The script joins the text before the call, so the link receives "строка 2" as one string.
    // Debug.Break without brackets is a call in Pascal.
    scripter->Script()->SetText("begin\r\n  Debug.Print('строка ' + '2');\r\n  Debug.Break;\r\nend.");
    EXPECT_NO_THROW(scripter->Run());
    DebugApplicationLink = nullptr;
    scripter->Free();
    EXPECT_EQ(recorder.Calls, (QStringList{"строка 2", "break"}));
}

} // namespace
