// Declarations, scopes and the compiler state stream.
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"
#include "platform/variant/VariantOps.h"
#include "platform/vcl/FilerValues.h"
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

// Compiles short scripts and checks what the compiler leaves behind: identifier addresses,
// declared constants, the saved state and the finished program. Each test keeps its result in c,
// reading the tables through c.Compiler and the program through c.Prog. Ident finds a name in any
// case and gives nullptr for an unknown one, so a test that follows the pointer at once relies on
// the name being there. Names inside a routine are filed behind the routine's name and a dot, such
// as P.x.
const TIdentListItem *Ident(const THalCompiler &c, const QString &name)
{
    int i;
    return c.Idents().Find(name, i) ? c.Idents().Items(i) : nullptr;
}

TEST(CompilerDeclarations, AddressesOfGlobalsParametersAndResults)
{
    const Compiled c = CompileText(QStringLiteral(
        "var a, b;\n"
        "procedure P(x, y; var z); begin end;\n"
        "function F(q): Integer; begin end;\n"
        "procedure Q; procedure N; begin end; var local; begin end;\n"
        "begin end."));
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("a"))->Address, GlobalBase);
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("B"))->Address, GlobalBase + 1);
    EXPECT_EQ(c.Compiler->GlobalCount(), 2);
    // A value parameter's address is its index minus the parameter count: x is 0 - 3 = -3 and y is
    // 1 - 3 = -2.
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("P.x"))->Address, -3);
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("P.y"))->Address, -2);
    // A var parameter counts the other way from its own base: three parameters less index 2 gives
    // VarParamBase + 1.
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("P.z"))->Address, VarParamBase + 1);
    // The result lies one below the first parameter: with one parameter at -1, it is at -2.
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("F.RESULT"))->Address, -2);
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("Q.local"))->Address, 0);  // a local after a nested routine
    const TIdentListItem *p = Ident(*c.Compiler, QStringLiteral("P"));
    EXPECT_EQ(p->IdentType, tiprocedure);
    EXPECT_EQ(p->GetParam(2), ptVar);
    // A routine's address is the index of its first instruction, which has to be the one that
    // enters the procedure.
    EXPECT_EQ(c.Prog->Instruction(p->Address).Opcode, ocEnterProc);
    EXPECT_EQ(c.Compiler->Idents().Names(0), QString());  // the main block
    EXPECT_EQ(c.Compiler->Idents().Items(0)->Address, 0);
}

TEST(CompilerDeclarations, MethodsReachFieldsOfTheirType)
{
    const Compiled c = CompileText(QStringLiteral(
        "type TForm1 = class(TForm)\n"
        "  Button1: TButton;\n"
        "  procedure Button1Click(Sender: TObject);\n"
        "public\n"
        "  Clicks: Integer;\n"
        "end;\n"
        "procedure TForm1.Button1Click(Sender: TObject);\nbegin Inc(Clicks) end;\n"
        "begin end."));
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("TForm1.Button1")), nullptr);  // a component stays late-bound
    // A field declared in the type takes an ordinary global slot, here the first one, because
    // Button1 took none.
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("TForm1.Clicks"))->Address, GlobalBase);
    EXPECT_NE(Ident(*c.Compiler, QStringLiteral("TForm1.Button1Click.Sender")), nullptr);
}

TEST(CompilerDeclarations, FirstConstantValueStays)
{
    // Declaring k again neither raises nor replaces the value, and the sum of two literals is
    // folded to one constant while compiling.
    const Compiled c = CompileText(QStringLiteral("const k = 1; k = 2; s = 'a' + 'b'; begin end."));
    Variant v;
    ASSERT_TRUE(c.Compiler->DeclConsts().GetValue(u"K", v));
    EXPECT_EQ(v.AsInteger(), 1);
    ASSERT_TRUE(c.Compiler->DeclConsts().GetValue(u"s", v));
    EXPECT_EQ(v.AsString(), QStringLiteral("ab"));
    // PI is known without a declaration in the script.
    EXPECT_TRUE(c.Compiler->DeclConsts().Exists(u"PI"));
}

TEST(CompilerDeclarations, NamedItemsAreNotDeclared)
{
    struct Host : TPlainCompilerHost {
        bool HasNamedItem(const QString &name) const override { return name.compare(u"Edit1", Qt::CaseInsensitive) == 0; }
    } host;
    const Compiled c = CompileText(QStringLiteral("var Edit1, x; begin Edit1.Text := x end."), &host);
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("Edit1")), nullptr);
    // x gets the first global slot although it is declared second, so a name the host already has
    // uses up no slot.
    EXPECT_EQ(Ident(*c.Compiler, QStringLiteral("x"))->Address, GlobalBase);
    // The host's item is reached by name at run time, so both the item and its property land in
    // the string table, in order of use.
    EXPECT_EQ(c.Prog->Strings(), (QStringList{QStringLiteral("Edit1"), QStringLiteral("Text")}));
}

TEST(CompilerState, RoundTripKeepsTablesAndInstructions)
{
    // The script is chosen to fill every table compared below: a label, an array, a var parameter,
    // a default value, constants and code.
    const Compiled c = CompileText(QStringLiteral(
        "label L; var a: array[1..2] of Integer;\n"
        "function F(x; var y; z: Integer = 5): Integer; begin Result := x + y + 2.5 end;\n"
        "begin L: a[1] := F(1, a, 3) end."));
    QByteArray state;
    QBuffer out(&state);
    out.open(QIODevice::WriteOnly);
    c.Compiler->SaveState(out);
    out.close();
    QBuffer in(&state);
    in.open(QIODevice::ReadOnly);
    const auto loaded = THalCompiler::LoadState(in, nullptr);

    EXPECT_EQ(loaded->SlotCounter(), c.Compiler->SlotCounter());
    // The counts are asserted, not just expected, because the loops index both sides and would run
    // past the shorter table.
    ASSERT_EQ(loaded->Idents().Count(), c.Compiler->Idents().Count());
    for (int i = 0; i < loaded->Idents().Count(); ++i) {
        const TIdentListItem *a = c.Compiler->Idents().Items(i), *b = loaded->Idents().Items(i);
        EXPECT_EQ(loaded->Idents().Names(i), c.Compiler->Idents().Names(i));
        EXPECT_EQ(b->Address, a->Address);
        EXPECT_EQ(b->IdentType, a->IdentType);
        EXPECT_EQ(b->Params(), a->Params());
        for (int p = 0; p < int(a->Params().size()); ++p)
            EXPECT_EQ(b->GetParam(p), a->GetParam(p));
        // Default values are not part of the stream: z has 5 in the compiler that was saved and
        // nothing in the loaded one.
        EXPECT_TRUE(b->DefaultValues.empty());
    }
    ASSERT_EQ(loaded->Consts().Count(), c.Compiler->Consts().Count());
    // Values are compared, not their types, since the stream may bring a number back in another
    // integer type.
    for (int i = 0; i < loaded->Consts().Count(); ++i)
        EXPECT_TRUE(VarSameValue(loaded->Consts()[i].Value, c.Compiler->Consts()[i].Value));
    ASSERT_EQ(loaded->Labels().Count(), c.Compiler->Labels().Count());
    for (int i = 0; i < loaded->Labels().Count(); ++i) {
        EXPECT_EQ(loaded->Labels()[i].Position, c.Compiler->Labels()[i].Position);
        EXPECT_EQ(loaded->Labels()[i].Defined, c.Compiler->Labels()[i].Defined);
        EXPECT_EQ(loaded->Labels()[i].Referenced, c.Compiler->Labels()[i].Referenced);
    }
    ASSERT_EQ(loaded->Code().size(), c.Compiler->Code().size());
    for (std::size_t i = 0; i < loaded->Code().size(); ++i) {
        const TProgItem &a = c.Compiler->Code()[i], &b = loaded->Code()[i];
        EXPECT_EQ(std::tie(a.Opcode, a.Operand1, a.Operand2, a.Line, a.Column),
                  std::tie(b.Opcode, b.Operand1, b.Operand2, b.Line, b.Column));
    }
    TIdentListItem *found = nullptr;
    // The lower-case lookup shows that a loaded table can be searched by name, not just walked by
    // index.
    EXPECT_TRUE(const_cast<THalCompiler &>(*loaded).FindIdent(QStringLiteral("f"), found));

    // Saved again, the stream is the same bytes.
    QByteArray again;
    // Comparing a second save catches stored data that the field checks above do not look at.
    QBuffer out2(&again);
    out2.open(QIODevice::WriteOnly);
    loaded->SaveState(out2);
    EXPECT_EQ(again, state);
}

TEST(CompilerState, VersionTwoStreamsAndDamage)
{
    // Version 2: the slot counter first, no version marker.
    QByteArray v2;
    {
        QBuffer b(&v2);
        b.open(QIODevice::WriteOnly);
        TValueWriter w(b);
        w.WriteInteger(7);
        // Both lists and what follows them are empty, which leaves the counter as the one value to
        // check.
        TIdentList().SaveToStream(w);
        TIdentList(false).SaveToStream(w);
        for (int i = 0; i < 3; ++i)
            w.WriteInteger(0);
    }
    QBuffer in(&v2);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(THalCompiler::LoadState(in, nullptr)->SlotCounter(), 7);

    const Compiled c = CompileText(QStringLiteral("var a; begin a := 'x' end."));
    QByteArray state;
    QBuffer out(&state);
    out.open(QIODevice::WriteOnly);
    c.Compiler->SaveState(out);
    // n stops short of the full size, so every incomplete stream is tried, the empty one included,
    // and each must raise instead of giving a half-filled compiler.
    for (int n = 0; n < state.size(); ++n) {
        // QBuffer works on the array it is pointed at, so the shortened copy needs a name and must
        // outlive b.
        QByteArray part = state.left(n);
        QBuffer b(&part);
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(THalCompiler::LoadState(b, nullptr), EReadError) << n;
    }
}

TEST(CompilerState, ImageHoldsWhatTheCompilerWrote)
{
    // Foo is declared nowhere, yet the script compiles; the literal is the first constant, hence
    // index 0 below.
    const Compiled c = CompileText(QStringLiteral("var a, b; begin a := 'text'; b := Foo(a) end."));
    EXPECT_EQ(c.Prog->InstructionCount(), qint32(c.Compiler->Code().size()));
    EXPECT_EQ(c.Prog->GlobalCount(), 2);
    EXPECT_EQ(c.Prog->InitEntry(), c.Compiler->InitIndex());
    EXPECT_EQ(c.Prog->Const(0).AsString(), QStringLiteral("text"));
    EXPECT_EQ(c.Prog->Image(), c.Image);
}

} // namespace
