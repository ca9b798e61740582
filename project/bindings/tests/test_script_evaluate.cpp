// Expressions and statements a script evaluates beside another script it runs: the running
// script's own names come before the names registered for every script, an assignment sets
// the script's variable, and text left after an expression is an error.
#include "project/bindings/tests/ScriptBodyFixture.h"

using namespace vel;

namespace {

// The script under evaluation: globals named like registered routines and constants.
const char *const EvaluatedScript = "const C = 9; var Date, Count, Name, Value, Text, A, B, G; "
                                    "function Twice(X); begin Result := X * 2; end; "
                                    "begin Date := 41; Count := 1; Name := ''n''; Value := 2; Text := ''t''; "
                                    "A := 5; B := 6; G := 1; end.";

// Body runs in a function of a script that has made and run the scripter Sc over
// EvaluatedScript; Sc's errors are raised, and caught into "error: <text>".
class ScriptEvaluate : public vel::test::ScriptBodyFixture {
protected:
    QString WithScripter(const QString &Body)
    {
        return RunBody("Sc, R",
                       QStringLiteral("  Sc := TDCScripter.Create(nil);\r\n"
                                      "  Sc.Language := 'DelphiScript';\r\n"
                                      "  Sc.UseExceptions := True;\r\n"
                                      "  Sc.Script.Text := '") +
                           EvaluatedScript + QStringLiteral("';\r\n  Sc.Run;\r\n  try\r\n") + Body +
                           QStringLiteral("\r\n  except\r\n    R := 'error: ' + ExceptionMessage;\r\n  end;\r\n"
                                          "  Sc.Free;\r\n  Result := R;"));
    }
};

TEST_F(ScriptEvaluate, TheScriptsOwnNamesComeBeforeRegisteredOnes)
{
    const struct {
        const char *Expr, *Expected;
    } cases
        [] =
            {
                {"Date", "41"}, {"Count", "1"},        {"Name", "n"},
                {"Value", "2"}, {"Text", "t"},         {"A", "5"},
                {"B", "6"},     {"A + B", "11"},       {"Twice(Date)", "82"},
                {"C", "9"},     {"Length(Name)", "1"}, // a registered routine the script does not declare
            };
    for (const auto &c : cases)
        EXPECT_EQ(WithScripter(QStringLiteral("    R := Sc.Evaluate('%1');").arg(c.Expr)), c.Expected) << c.Expr;
}

// An evaluation of an assignment runs it as a statement of the script: the script's variable
// changes, the result is 0.
TEST_F(ScriptEvaluate, AnAssignmentSetsTheScriptsVariable)
{
    EXPECT_EQ(WithScripter("    R := IntToStr(Sc.Evaluate('G := 7')) + ' ' + IntToStr(Sc.ScriptVars['G']);\r\n"
                           "    R := R + ' ' + IntToStr(Sc.Evaluate('Date := Date + G'));\r\n"
                           "    R := R + ' ' + IntToStr(Sc.ScriptVars['Date']);"),
              "0 7 0 48");
}

// Text after a whole expression is an error, in the script component's evaluation and in the
// runner's (the debugger's watches and its evaluation window).
TEST_F(ScriptEvaluate, TextLeftAfterAnExpressionIsAnError)
{
    const struct {
        const char *Call, *Expr, *Expected; // the result, or "error: " and what the error says
    } cases[] = {
        {"Sc.Evaluate", "Count 99", "error: "},
        {"Sc.Evaluate", "Count + 41Name", "error: "},
        {"Sc.ScriptRun.EvaluateExpression", "Count 99", "error: Unexpected symbol : 99"},
        {"Sc.ScriptRun.EvaluateExpression", "Count + 41Name", "error: Unexpected symbol : Name"},
        {"Sc.ScriptRun.EvaluateExpression", "(Count + 1))", "error: Unexpected symbol : )"},
        {"Sc.ScriptRun.EvaluateExpression", "Count + 41 { a comment }", "42"},
        {"Sc.ScriptRun.EvaluateExpression", "Count = 1 ", "True"},
    };
    for (const auto &c : cases) {
        const QString r = WithScripter(QStringLiteral("    R := %1('%2');").arg(c.Call, c.Expr));
        const QString expected = c.Expected;
        const bool matches =
            expected.startsWith("error: ") ? r.startsWith("error: ") && r.contains(expected.mid(7)) : r == expected;
        EXPECT_TRUE(matches) << c.Call << "('" << c.Expr << "') gave " << r.toStdString();
        if (expected == "error: ") {
            EXPECT_TRUE(r.contains("Строка:")) << r.toStdString();
        }
    }
}

} // namespace
