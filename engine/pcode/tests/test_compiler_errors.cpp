// Every error of the compiler from a source that makes it, and what stays in the tables.
#include "engine/pcode/tests/PcodeTestUtil.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

// A source and a piece of the error it must give. A message that begins with CR LF also pins that
// the text follows directly after the position line.
struct ErrorCase {
    const char16_t *Source;
    const char16_t *Message;  // the end of the error text (compiler errors carry the position first)
};

// Two suites share this fixture: errors that carry the compiler's position in front, and errors of
// the tokenizer, whose position comes after the text.
class CompilerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompilerErrors, Message)
{
    // When the source compiles, CompileError returns "<compiled>", which contains none of the
    // messages, so a missing error fails the test too.
    const QString error = CompileError(QString::fromUtf16(GetParam().Source));
    // The text is searched for and not compared at the end, since the tokenizer's messages go on
    // with the position after the expected part.
    EXPECT_TRUE(error.contains(QString::fromUtf16(GetParam().Message))) << error.toStdString();
}

// Without a strict host an undeclared name is no error in itself, so a source like "begin x := (1
// end." gets as far as the missing bracket. A loop variable, the argument of Inc and an argument
// for a var parameter do have to be declared. 4294967296 is one above the largest literal the
// compiler takes, $FFFFFFFF. Keep each source free of a second, earlier mistake, because only the
// first error is reported.
INSTANTIATE_TEST_SUITE_P(CompilerPath, CompilerErrors, ::testing::Values(
    ErrorCase{u"begin x := (1 end.", u"\r\n) expected"},
    ErrorCase{u"var a; begin if a then a := 1 b := 2 end.", u"\r\nElse expected"},
    ErrorCase{u"var a; begin while a a := 1 end.", u"\r\nDo expected"},
    ErrorCase{u"begin repeat x := 1; ", u"\r\nUntil expected"},
    ErrorCase{u"var a; begin if a a := 1 end.", u"\r\nThen expected"},
    ErrorCase{u"begin try x := 1; ", u"\r\nEXCEPT or FINALLY expected"},
    ErrorCase{u"var x; begin case x 1: ; end end.", u"\r\nOF expected"},
    ErrorCase{u"var x; begin case x of 1: x := 2;", u"\r\nEND expected"},
    ErrorCase{u"program; begin end.", u"\r\nProgram name expected"},
    ErrorCase{u"type T = class(1) end;", u"\r\nParent name expected"},
    ErrorCase{u"begin goto 1 end.", u"\r\nLabel name expected"},
    ErrorCase{u"begin for 1 := 1 to 2 do ; end.", u"\r\nVariable name expected"},
    ErrorCase{u"procedure P(var v); begin end; begin P(1) end.", u"\r\nVariable name expected"},
    ErrorCase{u"procedure P(a, b); begin end; begin P(1 2) end.", u"\r\nComma expected"},
    ErrorCase{u"begin Obj.Prop : 1 end.", u"\r\n= expected"},
    ErrorCase{u"const c 1;", u"\r\n= expected"},
    ErrorCase{u"begin x := 'abc end.", u"\r\nUnterminated string"},
    ErrorCase{u"begin x := 4294967296 end.", u"\r\nInvalid constant"},
    ErrorCase{u"var y; begin y := y / 0 end.", u"\r\nDivision by zero"},
    ErrorCase{u"var a, a;", u"\r\nIdentifier redeclared: 'a'"},
    ErrorCase{u"procedure P(x); procedure Q; begin y := x end; begin end; begin end.",
              u"\r\nCan't access top level variable"},
    ErrorCase{u"begin then end.", u"\r\nНеизвестный идентификатор: then"},
    ErrorCase{u"procedure P; begin end; var x; begin x := P end.", u"\r\nНеправильное использование процедуры"},
    ErrorCase{u"begin goto L end.", u"\r\nМетка <L> не определена"},
    ErrorCase{u"begin L: end.", u"\r\nМетка <L> не определена"},
    ErrorCase{u"label L, L;", u"\r\nМетка <L> уже определена"},
    ErrorCase{u"begin for v := 1 to 2 do ; end.", u"\r\nПеременная <v> не определена"},
    ErrorCase{u"begin Inc(v) end.", u"\r\nПеременная <v> не определена"},
    ErrorCase{u"procedure P(var v); begin end; begin P(w) end.", u"\r\nПеременная <w> не определена"},
    ErrorCase{u"procedure P(a: Integer = 1; b, c: Integer); begin end;", u"\r\nDefault value required for 'c'"},
    ErrorCase{u"procedure P: Integer; begin end;", u"\r\nProcedure can't have a result type"},
    ErrorCase{u"type T class end;", u"\r\nОшибка описания T"},
    ErrorCase{u"type T = Integer;", u"\r\nРазрешено только описание классов"},
    ErrorCase{u"procedure P; x begin end;", u"\r\nUnknown directive : x"},
    ErrorCase{u"const c = (1);", u"\r\nConstant expression expected"},
    ErrorCase{u"procedure P(a: Integer = (1)); begin end;", u"\r\nConstant expression expected"},
    ErrorCase{u"var x; begin case x of y: ; end end.", u"\r\nConstant expression expected"},
    ErrorCase{u"const c: Integer = 1;", u"\r\nTyped constants aren't supported"},
    ErrorCase{u"var a: array['x'..'y'] of Integer;", u"\r\nOrdinal type expected"},
    ErrorCase{u"var x; begin case x of 9..6: ; end end.", u"\r\nLow bound exceeds high bound"},
    ErrorCase{u"begin break end.", u"\r\nBreak outside of loop"},
    ErrorCase{u"begin continue end.", u"\r\nContinue outside of loop"},
    ErrorCase{u"label L; begin goto L end.", u"\r\nLabel declared and referenced, but not set"},
    ErrorCase{u"procedure P;", u"\r\nUnexpected end of file"},
    ErrorCase{u"begin x := ] end.", u"\r\nожидается Expression, но обнаружено ] "},
    ErrorCase{u"begin x := [] end.", u"\r\nожидается Expression, но обнаружено ] "},
    ErrorCase{u"var a: array[1 2] of Integer;", u"\r\nожидается .., но обнаружено 2 "},
    ErrorCase{u"var a: array 1..2 of Integer;", u"\r\nожидается [, но обнаружено 1 "},
    ErrorCase{u"procedure P(a b); begin end;", u"\r\nожидается ':', ')' or ',', но обнаружено b "},
    ErrorCase{u"label a b;", u"\r\nожидается ',' или ';'"},
    ErrorCase{u"begin Obj.M(1; end.", u"\r\nожидается ) или ]"},
    ErrorCase{u"begin Obj.M(1] end.", u"\r\n) expected"},
    ErrorCase{u"var i; begin for i := 1 at 2 do ; end.", u"\r\nожидается TO или DOWNTO"},
    ErrorCase{u"var x; begin case x of 1 2: ; end end.", u"\r\nожидается , или :"},
    // A routine declared but never given a body has no entry to call.
    ErrorCase{u"procedure P; forward; begin P end.", u"\r\nUnsatisfied forward or external declaration: 'P'"},
    ErrorCase{u"type T = class procedure Click; end; begin end.",
              u"\r\nUnsatisfied forward or external declaration: 'T.Click'"}));

// These come from the tokenizer, with its position appended instead of the compiler's in front.
INSTANTIATE_TEST_SUITE_P(TokenizerPath, CompilerErrors, ::testing::Values(
    ErrorCase{u"procedure P(var a: Integer = 1); begin end;", u"Default parameter 'a' must be by value or const Строка:"},
    ErrorCase{u"var a: array[3..1] of Integer;", u"Low bound exceeds high bound Строка:"},
    ErrorCase{u"x := 1; begin end.", u"Ошибка в блоке описаний Строка:"},
    ErrorCase{u"var x; 5 begin end.", u"Ошибка в блоке описаний Строка:"},
    ErrorCase{u"type 1", u"ожидается Identifier, но обнаружено 1  Строка:"},
    ErrorCase{u"type T = class property X; end;", u"Свойства не реализованы Строка:"}));

TEST(CompilerErrors, CompilerPathCarriesLineAndColumn)
{
    EXPECT_EQ(CompileError(QStringLiteral("begin\n  break\nend.")),
              QStringLiteral("Синтаксическая ошибка в строке: 1 столбце: 7\r\nBreak outside of loop"));
}

// Tests both sides of each limit: 200 elements in an array literal and 100 arguments in a call
// still compile, one more is refused. If a limit changes, both numbers of its pair have to move.
TEST(CompilerErrors, LimitsOfArrayLiteralsAndCalls)
{
    // Gives the numbers 0 to n - 1 with commas between them, so list(3) is "0,1,2" and n is the
    // number of elements.
    auto list = [](int n) {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << QString::number(i);
        return items.join(u',');
    };
    EXPECT_EQ(CompileError(QStringLiteral("var x; begin x := [") + list(200) + QStringLiteral("] end.")), QStringLiteral("<compiled>"));
    EXPECT_TRUE(CompileError(QStringLiteral("var x; begin x := [") + list(201) + QStringLiteral("] end.")).contains(u"Too many elements"));
    EXPECT_EQ(CompileError(QStringLiteral("begin Foo(") + list(100) + QStringLiteral(") end.")), QStringLiteral("<compiled>"));
    EXPECT_TRUE(CompileError(QStringLiteral("begin Foo(") + list(101) + QStringLiteral(") end.")).contains(u"Too many arguments"));
}

// The same source is refused or accepted depending only on the host's Strict flag. With no host at
// all the name is left unchecked, as the last line shows.
TEST(CompilerErrors, StrictCheckReportsUnknownNames)
{
    TPlainCompilerHost strict;
    strict.Strict = true;
    EXPECT_TRUE(CompileError(QStringLiteral("begin NoSuchThing end."), &strict)
                    .contains(u"Неизвестный идентификатор: NoSuchThing"));
    EXPECT_EQ(CompileError(QStringLiteral("begin NoSuchThing end.")), QStringLiteral("<compiled>"));
}

// Literals above 2147483647 are taken as the 32-bit pattern they spell, so 2147483648 becomes the
// smallest integer and $FFFFFFFF becomes -1.
TEST(CompilerErrors, LiteralsAtTheTopOfTheRange)
{
    const Compiled c = CompileText(QStringLiteral("var x; begin x := 2147483648; x := $FFFFFFFF end."));
    // Instructions 0 and 1 come before the first statement, so the two assignments are 2 and 3.
    // The expected value is written as a subtraction because 2147483648 does not fit an int, and a
    // minus sign in front of it would negate a wider type.
    EXPECT_EQ(c.Prog->Instruction(2).Operand2, qint32(-2147483647 - 1));
    EXPECT_EQ(c.Prog->Instruction(3).Operand2, -1);
}

} // namespace

namespace {

// Open repeated N times, then Middle, then Close repeated N times.
QString Nested(const char *open, int n, const char *middle, const char *close)
{
    // With an empty close, as for "not " or "if x then ", only the front is repeated.
    return QString::fromLatin1(open).repeated(n) + QString::fromLatin1(middle) + QString::fromLatin1(close).repeated(n);
}

} // namespace

// Nesting too deep has to end as an ordinary compile error with a position, whichever construct is
// nested: brackets, blocks, prefix operators, conditions, indexes or procedures. The second case
// shows that MaxNestingDepth brackets inside a block are already too many, and the check at the
// end that 100 levels are not.
TEST(CompilerErrors, DeepNestingIsACompileErrorAtItsPosition)
{
    struct Case {
        QString Source;
        // The line that holds the nested text, which is why the sources put line breaks in front
        // of it: a position lost on the way out would show as a wrong number.
        int Line;  // zero-based, as the compiler's message counts
    };
    const Case cases[] = {
        {QStringLiteral("var x;\nbegin x := ") + Nested("(", 7000, "1", ")") + QStringLiteral(" end."), 1},
        {QStringLiteral("var x;\nbegin x := ") + Nested("(", MaxNestingDepth, "1", ")") + QStringLiteral(" end."), 1},
        {QStringLiteral("begin\n") + Nested("begin ", 50000, "", " end") + QStringLiteral(" end."), 1},
        {QStringLiteral("var x;\nbegin\n x := ") + Nested("not ", 50000, "x", "") + QStringLiteral(" end."), 2},
        {QStringLiteral("var x;\nbegin\n x := ") + Nested("-", 50000, "x", "") + QStringLiteral(" end."), 2},
        {QStringLiteral("var x;\nbegin\n") + Nested("if x then ", 50000, "x := 1", "") + QStringLiteral(" end."), 2},
        {QStringLiteral("var x;\nbegin\n x := ") + Nested("x[", 50000, "1", "]") + QStringLiteral(" end."), 2},
        {QStringLiteral("\n") + Nested("procedure P; ", 50000, "begin end;", " begin end;") + QStringLiteral(" begin end."), 1},
    };
    for (const Case &c : cases) {
        const QString error = CompileError(c.Source);
        // The text must end the message, so nothing may be added to it while the error passes up
        // through the levels. The output is cut to 200 characters to keep a failure readable.
        EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n") + SExpressionTooComplex)) << error.left(200).toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Синтаксическая ошибка в строке: %1 ").arg(c.Line)))
            << error.left(200).toStdString();
    }
    // Nesting real scripts use still compiles.
    EXPECT_EQ(CompileError(QStringLiteral("var x; begin x := ") + Nested("(", 100, "1", ")") +
                           QStringLiteral("; ") + Nested("begin ", 100, "", " end") + QStringLiteral(" end.")),
              QStringLiteral("<compiled>"));
}
