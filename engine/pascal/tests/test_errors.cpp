// Errors of scripts: compile errors with the position the user sees, syntax
// checks, run-time errors and unknown names at the failing line, what a
// handler's answer does to the run, and errors taken by the script's own
// protected blocks.
#include "PascalFixture.h"
#include "engine/pcode/CompilerHost.h"

namespace vel::test {

TEST_F(PascalTest, ACompileErrorReachesTheHostWith1BasedPositions)
{
    // Handled is the answer the error handler gives. An unhandled compile error reaches the caller
    // of Run as ECompilerError; a handled one still ends the run, but as EAbort.
    struct TCase {
        bool Handled;
        bool RaisesAbort;
    } cases[] = {{false, false}, {true, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Handled);
        // The fixture collects errors across runs, so the list is emptied for the count of one
        // below to hold in the second round too.
        Errors.clear();
        ContinueOnError = c.Handled;
        SetText(QStringLiteral("var a;\nbegin\n  a := ;\nend."));
        try {
            S->Run();
            // Run has to throw in both cases: a handler that answers "continue" cannot make a
            // module that failed to compile run.
            ADD_FAILURE() << "no exception";
        } catch (const EAbort &) {
            EXPECT_TRUE(c.RaisesAbort);
        } catch (const ECompilerError &e) {
            EXPECT_FALSE(c.RaisesAbort);
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Синтаксическая ошибка в строке: 3 столбце: ")))
                << e.Message().toStdString();
        }
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_EQ(Errors[0].Line, 3);
        EXPECT_GT(Errors[0].Column, 1);
        // A failed compilation leaves no runner behind, whichever exception was thrown.
        EXPECT_EQ(S->ScriptRun(), nullptr);
    }
}

TEST(PascalErrors, WithoutARunnerTheCompileErrorTextCountsFrom1)
{
    try {
        ReportCompileError(nullptr, nullptr, QStringLiteral("boom"), 0, 4);
    } catch (const ECompilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Синтаксическая ошибка в строке: 1 столбце: 5\r\nboom"));
    }
}

TEST_F(PascalTest, SyntaxChecksAnswerWithThePositionAndLeaveNoRunner)
{
    int line = 0, column = 0;
    QString text;
    SetText(QStringLiteral("begin\nend."));
    EXPECT_TRUE(S->CheckSyntaxEx2(line, column, text, false));
    // Success also writes the position: both values started at 0 and come back as 1.
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(text.isEmpty());
    SetText(QStringLiteral("var x;\nbegin\n  x := 1\n  x := 2;\nend."));
    EXPECT_FALSE(S->CheckSyntaxEx2(line, column, text, false));
    EXPECT_EQ(line, 4);
    EXPECT_FALSE(text.isEmpty());
    // A strict check also names what is unknown everywhere.
    SetText(QStringLiteral("begin Nowhere; end."));
    // An unknown name is no syntax error, since names may be resolved as late as the run. Only the
    // strict flag turns it into a failure.
    EXPECT_TRUE(S->CheckSyntaxEx2(line, column, text, false));
    EXPECT_FALSE(S->CheckSyntaxEx2(line, column, text, true));
    EXPECT_TRUE(text.contains(QStringLiteral("Nowhere")));
    // Syntax checks answer through their return value and output parameters; the error handler is
    // not called.
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(S->ScriptRun(), nullptr);
}

TEST_F(PascalTest, AnUnknownNameStopsTheRunUnlessTheHandlerContinues)
{
    const QString text = QStringLiteral("var trail;\nbegin\n  trail := 'a';\n  Nowhere(1);\n  trail := trail + 'b';\nend.");
    for (bool handled : {false, true}) {
        SCOPED_TRACE(handled);
        Errors.clear();
        ContinueOnError = handled;
        SetText(text);
        S->Run();
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_EQ(Errors[0].Description, QStringLiteral("Undeclared identifier: Nowhere"));
        EXPECT_EQ(Errors[0].Line, 4);
        // With a handled error only the failing statement is skipped and the next one appends 'b',
        // giving 'ab'. Otherwise the run stops and 'a' remains.
        EXPECT_EQ(Var(QStringLiteral("trail")), Variant(handled ? QStringLiteral("ab") : QStringLiteral("a")));
        S->Stop();
    }
}

TEST_F(PascalTest, RunTimeErrorsAreReportedAtTheirLine)
{
    SetText(QStringLiteral("var z;\nfunction F;\nbegin\n  z := 0;\n  result := 10 div z;\nend;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant());
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Line, 5);
    EXPECT_EQ(Errors[0].Source, QStringLiteral("F"));
    EXPECT_TRUE(S->RunFailed());
    // A second failure is reported at its own line.
    SetText(QStringLiteral("var z;\nfunction F;\nbegin\n  z := 0;\n  result := 1;\n  result := 10 div z;\nend;"));
    Call(QStringLiteral("F"));
    Call(QStringLiteral("F"));
    // One error from the first text and two from this one, as neither SetText nor Call empties the
    // list. Calling F twice checks that a repeated failure keeps its line.
    ASSERT_EQ(Errors.size(), 3);
    EXPECT_EQ(Errors[1].Line, 6);
    EXPECT_EQ(Errors[2].Line, 6);
    // A script error leaves the module usable.
    Errors.clear();
    SetText(QStringLiteral("function F; begin result := 1; end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(1));
}

TEST_F(PascalTest, ErrorsInsideProtectedBlocksAreTheScriptsToCatch)
{
    // The callback throws a C++ exception, which the script must be able to catch just like an
    // error of its own.
    Host->Add(QStringLiteral("Fail"), [](std::vector<Variant> &) -> Variant { throw Exception(QStringLiteral("native")); });
    AddHost();
    // The two blocks raise different kinds of error, an unknown name and a native exception. Each
    // handler appends its message to m, so execution must also continue normally after the first
    // block.
    SetText(QStringLiteral("function F; var m;\nbegin\n"
                           "  m := '';\n"
                           "  try Nowhere; except m := m + '[' + ExceptionMessage + ']'; end;\n"
                           "  try Host.Fail; except m := m + '[' + ExceptionMessage + ']'; end;\n"
                           "  result := m;\nend;"));
    const QString r = Call(QStringLiteral("F")).AsString();
    // An error caught by the script must not reach the host's handler as well.
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    // The result holds both messages, each in brackets, so the checks search within it instead of
    // comparing the whole text.
    EXPECT_TRUE(r.contains(QStringLiteral("Undeclared identifier: Nowhere"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("native"))) << r.toStdString();
}

TEST_F(PascalTest, ANativeFailureOutsideABlockIsReportedWithItsText)
{
    // This is the same native failure as in the test before, but with no try around the call, so
    // it goes to the error handler.
    Host->Add(QStringLiteral("Fail"), [](std::vector<Variant> &) -> Variant { throw Exception(QStringLiteral("native")); });
    AddHost();
    SetText(QStringLiteral("begin\n  Host.Fail;\nend."));
    S->Run();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0].Description, QStringLiteral("native"));
    // The line is that of the script statement that made the call, since the exception itself
    // carries no script position.
    EXPECT_EQ(Errors[0].Line, 2);
}

TEST(PascalErrors, TextsOfResultCodes)
{
    // The codes are held unsigned because values from 0x80000000 up do not fit a signed HRESULT
    // without conversion. 0x8002000A and 0x8002000E share one text, and its leading space is part
    // of what is expected.
    const std::pair<uint32_t, const char *> cases[] = {
        {1001, "Неизвестный идентификатор: "},
        {0x80020001, "Неизвестный интерфейс"},
        {0x80020003, "Свойство не существует или только для чтения"},
        {0x80020004, "Параметр не найден"},
        {0x80020005, "Несоответствие типа параметра"},
        {0x80020007, "Именованные аргументы не поддерживаются"},
        {0x80020008, "Один из параметров имеет ошибочный вариантный тип"},
        {0x8002000A, " Неправильное количество параметров"},
        {0x8002000E, " Неправильное количество параметров"},
        {0x8002000F, "Требуемый параметр был пропущен"},
        {0x8007000E, "Not enough storage is available to complete this operation."},
        {0x80004005, "Неизвестная ошибка"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(InvokeErrorText(HRESULT(code)), QString::fromUtf8(text)) << std::hex << code;
}

} // namespace vel::test
