// The watch evaluator: expressions read straight from their text against a
// compiled module, at module level and inside a routine stopped in its run.
#include "PascalFixture.h"
#include "engine/pascal/ExprParser.h"
#include "engine/registry/ScriptNameRegistry.h"

namespace vel::test {

namespace {

const QString Module = QStringLiteral(
    "const K = 5;\n"
    "var x, s;\n"
    "function Add(a, b); begin result := a + b; end;\n"
    "procedure P; var x; begin x := 'local'; s := Host.Watch('x'); end;\n"
    "begin x := 10; end.");

} // namespace

class PascalEvaluator : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        // This calls back into the runner while it is still executing the script that called
        // Watch, which is how a watch sees a routine stopped in its run.
        Host->Add(QStringLiteral("Watch"), [this](std::vector<Variant> &Args) {
            return Runner()->EvaluateExpression(Args.at(0).AsString());
        });
        // Caption is the only member given to Form, so Form1.Width can serve as the missing
        // property in the message test.
        Form->Add(QStringLiteral("Caption"), [](std::vector<Variant> &) { return Variant(QStringLiteral("Main")); });
        AddHost();
        S->AddItem(QStringLiteral("Form1"), false, Form.Get());
        // Host and Form1 are added before the text is set and run. The run gives x its value of
        // 10, on which the expressions below depend.
        SetText(Module);
        S->Run();
        // Eval uses the runner without checking it, so a null one has to end the test here.
        ASSERT_NE(Runner(), nullptr);
    }
    Variant Eval(const QString &Expr) { return Runner()->EvaluateExpression(Expr); }
    // Returns the message of the exception. The fixed text for success matches no expected
    // message, so an expression that wrongly succeeds fails the comparison visibly.
    QString EvalError(const QString &Expr)
    {
        try {
            Eval(Expr);
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }
    ComPtr<THostObject> Form{new THostObject};
};

TEST_F(PascalEvaluator, ValuesOfExpressions)
{
    // The shl case pins precedence: 7 mod 4 is 3 and 1 shl 3 is 8, together 11. Working strictly
    // from left to right would give (3 + 1) shl 3 = 32.
    const std::pair<const char *, Variant> cases[] = {
        {"1 + 2 * 3", Variant(7)},
        {"(1 + 2) * 3", Variant(9)},
        {"7 div 2", Variant(3)},
        {"7 mod 4 + 1 shl 3", Variant(11)},
        {"7 / 2", Variant(3.5)},
        {"3 > 2", Variant(true)},
        {"2 >= 2", Variant(true)},
        {"1 <> 1", Variant(false)},
        {"1 < 2", Variant(true)},
        {"2 <= 1", Variant(false)},
        {"not (1 = 1) or true", Variant(true)},
        {"-2 + +3", Variant(1)},
        {"$1F", Variant(31)},
        {"2.5", Variant(2.5)},
        {"nil", Variant(0)},
        {"'it''s'", Variant(QStringLiteral("it's"))},
        {"#65", Variant(QStringLiteral("#65"))}, // character codes are not decoded
        {"K * 2", Variant(10)},
        {"x", Variant(10)},
        {"Add(x, 2)", Variant(12)},
        {"Form1.Caption", Variant(QStringLiteral("Main"))},
        {"1 2", Variant(1)}, // what follows a complete expression is not read
    };
    for (const auto &[expr, expected] : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(expr)), expected) << expr;
    // Empty text is no error and gives an empty value.
    EXPECT_EQ(Eval(QString()), Variant());
    EXPECT_EQ(Eval(QStringLiteral("Form1")).VDispatch(), static_cast<IDispatch *>(Form.Get()));
}

TEST_F(PascalEvaluator, MessagesOfWrongExpressions)
{
    // Columns count from 1 and point at where reading stopped: the dot in K.Caption is column 2,
    // and the bracket missing after the six characters of "(1 + 2" is expected at column 7. P is
    // refused because a procedure has no value.
    const std::pair<const char *, const char *> cases[] = {
        {"P", "Can't evaluate : P Строка:1, Столбец:1. "},
        {"Add(1)", "Bad parameters count"},
        {"Nowhere", "Undeclared identifier: Nowhere"},
        {"K.Caption", "Object type required Строка:1, Столбец:2. "},
        {"Form1.Width", "Width : Property does not exist"},
        {"(1 + 2", ") expected Строка:1, Столбец:7. "},
        {"begin", "Unexpected symbol : begin"},
        {"*", "Unexpected symbol : *"},
    };
    for (const auto &[expr, message] : cases)
        EXPECT_EQ(EvalError(QString::fromUtf8(expr)), QString::fromUtf8(message)) << expr;
}

TEST_F(PascalEvaluator, DeepNestingIsAnErrorNotACrash)
{
    // Each opening reaches nesting by a different route: brackets, the unary operators and call
    // arguments. A depth check missing from one of them would exhaust the native stack.
    for (const char *open : {"(", "not ", "-", "+", "Add(1, "}) {
        // Nothing is closed, so the depth error must come before any complaint about a missing
        // bracket.
        const QString text = QString::fromLatin1(open).repeated(60000) + QStringLiteral("1");
        EXPECT_TRUE(EvalError(text).startsWith(SExpressionTooComplex + QStringLiteral(" Строка:1"))) << open;
    }
    // A hundred balanced levels must still work, so the limit may not be set too low.
    EXPECT_EQ(Eval(QStringLiteral("(").repeated(100) + QStringLiteral("7") + QStringLiteral(")").repeated(100)), Variant(7));
}

TEST_F(PascalEvaluator, InsideARunningRoutineItsLocalsComeFirst)
{
    // P has no s of its own, so the watched value lands in the module's variable, where it can be
    // read after P has returned.
    Call(QStringLiteral("P"));
    EXPECT_EQ(Var(QStringLiteral("s")), Variant(QStringLiteral("local")));
    // Stopped again outside it: the module's own x.
    EXPECT_EQ(Eval(QStringLiteral("x")), Variant(10));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

TEST_F(PascalEvaluator, RegisteredConstantsAndTypeCasts)
{
    // The registry is shared by the whole process, so the constant must be removed at the end. The
    // returned pointer tells UnregisterConst which registration is meant.
    TRegisteredConstInfo *c = RegisterConst(QStringLiteral("evTestConstant"), Variant(77));
    // The engine's own record of the class (its children) stays for the tests after this one.
    const bool known = FindClassInfo(TComponent::StaticClass()) != nullptr;
    RegisterClassesInScript({TComponent::StaticClass()});
    EXPECT_EQ(Eval(QStringLiteral("evTestConstant + 1")), Variant(78));
    // A cast to a registered class hands the operand through unchanged: 3 + 4 stays 7.
    EXPECT_EQ(Eval(QStringLiteral("TComponent(3 + 4)")), Variant(7));
    // The class is taken out only if this test brought it in; removing an entry that was there
    // before would affect later tests.
    if (!known)
        UnRegisterClassesInScript({TComponent::StaticClass()});
    UnregisterConst(QStringLiteral("evTestConstant"), c);
}

TEST(PascalEvaluate, WrapsTheExpressionIntoAFunction)
{
    // Evaluate only builds source text and runs nothing. The result type is integer whatever the
    // expression is, and lines end in CR LF.
    EXPECT_EQ(Evaluate(QStringLiteral("a + 1")),
              QStringLiteral("function Calculate : integer;\r\nbegin\r\nresult := a + 1;\r\nend;"));
}

} // namespace vel::test
