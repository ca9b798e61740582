// The compiler's frame: tokens, errors, emitting, the module and its labels. Declarations,
// statements and expressions are in HalDeclarations.cpp, HalStatements.cpp, HalExpressions.cpp.
#include "engine/pcode/HalCompilerWords.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <cmath>
#include <span>

namespace vel {

using namespace halc;

const QString SExpressionTooComplex = QStringLiteral("Expression too complex");

// A null host is replaced by a plain one owned here, so FHost can be used without a test. The
// tokenizer exists only when there is an output.
THalCompiler::THalCompiler(const QString &source, ICompilerHost *host, QIODevice *output)
    : FHost(host), FSource(source), FOutput(output)
{
    if (!FHost) {
        FOwnHost = std::make_unique<TPlainCompilerHost>();
        FHost = FOwnHost.get();
    }
    if (output) {
        FParser = std::make_unique<TDCIncludeParser>(nullptr);
        FParser->Defines().Add(QStringLiteral("DCPASCAL"));
        FParser->SetLinePtr(FSource);
    }
}

THalCompiler::~THalCompiler() = default;

// ---- tokens ----

THalCompiler::Tok THalCompiler::ReadToken()
{
    Tok t;
    const qint32 kind = FParser->NextValidToken();
    t.Line = FParser->LinePos;
    t.Column = FParser->GetCharPos();
    // Text is cut to 255 characters for every token; a string literal keeps its full decoded value
    // in Str.
    t.Text = FParser->TokenString().left(255);
    switch (kind) {
    case tokEOF:
        t.Code = tcEOF;
        t.Text.clear();
        break;
    case tokString:
        if (FParser->UnterminatedString())
            Fail(QStringLiteral("Unterminated string"));
        t.Code = tcString;
        t.Str = FParser->TokenString();
        break;
    case tokSymbol:
        t.Code = tcIdent;
        break;
    case tokInteger: {
        t.Code = tcInteger;
        bool ok = false;
        // Both notations must fit in 32 unsigned bits and are then reinterpreted as signed:
        // $FFFFFFFF and 4294967295 both become -1, and 2147483648 becomes -2147483648.
        const quint64 v = t.Text.startsWith(u'$') ? t.Text.mid(1).toULongLong(&ok, 16) : t.Text.toULongLong(&ok, 10);
        if (!ok || v > 0xFFFFFFFFull)
            Fail(QStringLiteral("Invalid constant"));
        t.IntValue = qint32(quint32(v));
        break;
    }
    case tokFloat:
        t.Code = tcFloat;
        t.FloatValue = GetFloatFromString(t.Text);
        break;
    case tokResWord: {
        const qint32 id = FParser->ResWordID();
        // These two reserved words are passed on as identifiers, so a script may use them as
        // names.
        t.Code = (id == rw_read || id == rw_write) ? tcIdent : id;
        break;
    }
    default:
        t.Code = tcChar + (t.Text.isEmpty() ? 0 : qint32(t.Text.at(0).unicode()));
        break;
    }
    return t;
}

const THalCompiler::Tok &THalCompiler::Look()
{
    // The look-ahead token is read once and held until Take clears the flag, so repeated looks do
    // not move the tokenizer.
    if (!FHaveNext) {
        FNext = ReadToken();
        FHaveNext = true;
    }
    return FNext;
}

const THalCompiler::Tok &THalCompiler::Look2()
{
    // The result refers to this one object, so the next call of Look2 overwrites it.
    static thread_local Tok second;
    Look();
    // The state saved here lies just behind FNext; restoring it lets the token after FNext be read
    // again later, while FNext itself stays the look-ahead.
    FParser->PushState();
    second = ReadToken();
    FParser->PopState();
    return second;
}

THalCompiler::Tok THalCompiler::Take()
{
    Look();
    FCur = FNext;
    FHaveNext = false;
    return FCur;
}

void THalCompiler::ExpectChar(char c, const QString &symbol)
{
    if (!LookChar(c))
        SymbolExpected(symbol);
    Take();
}

void THalCompiler::ExpectWord(qint32 id, const QString &symbol)
{
    if (!LookWord(id))
        SymbolExpected(symbol);
    Take();
}

QString THalCompiler::ExpectIdent(const QString &symbol)
{
    if (!LookIdent())
        SymbolExpected(symbol);
    return Take().Text;
}

// ---- errors ----

void THalCompiler::Fail(const QString &message)
{
    // A compiler made without an output has no tokenizer and reports position 0, 0.
    const qint32 line = FParser ? FParser->LinePos : 0;
    const qint32 column = FParser ? FParser->GetCharPos() : 0;
    FHost->ReportCompileError(message, line, column);
    // The host's report throws; gcc does not see that through the virtual call.
    throw Exception(message);
}

THalCompiler::NestingGuard::NestingGuard(THalCompiler &c) : C(c)
{
    // A constructor that throws gets no destructor call, so the level is taken back before
    // failing. Level 256 is still accepted, level 257 is not.
    if (++C.FNesting > MaxNestingDepth) {
        --C.FNesting;
        C.Fail(SExpressionTooComplex);
    }
}

void THalCompiler::FailFmt(const QString &format, std::initializer_list<TVarRec> args)
{
    Fail(Format(format, args));
}

void THalCompiler::SymbolExpected(const QString &symbol) { FailFmt(SSymbolExpected, {symbol}); }

void THalCompiler::Expected(const QString &what) { FailFmt(SExpectedFound, {what, Look().Text}); }

void THalCompiler::TokenizerError(const QString &message) { FParser->Error(message); }

QPoint THalCompiler::TokenizerPoint() const
{
    return FParser ? FParser->GetErrorPoint() : QPoint(1, 1);
}

// ---- emitting ----

qint32 THalCompiler::Emit(qint32 op, qint32 a, qint32 b)
{
    FCode.push_back({op, a, b, FParser ? FParser->LinePos : 0, FParser ? FParser->GetCharPos() : 0});
    return Size() - 1;
}

qint32 THalCompiler::EmitJump(qint32 op, qint32 label)
{
    // The operand holds a label number until ResolveLabels turns it into an instruction index.
    // Calls get the fixup too, but are kept out of the list that OptimiseJumps shortens.
    const qint32 i = Emit(op, label, 0);
    FFixups.emplace_back(i, 1);
    if (op != occall)
        FJumps.push_back(i);
    return i;
}

qint32 THalCompiler::EmitCond(qint32 op, qint32 slot, qint32 label)
{
    const qint32 i = Emit(op, slot, label);
    // The slot occupies the first operand, so here the label to resolve is in the second.
    FFixups.emplace_back(i, 2);
    return i;
}

void THalCompiler::PackWord(qint32 word)
{
    // Words are packed three to a record, the first in the opcode field. The words 1, 10, 0, 4
    // give the records (1, 10, 0) and (4, 0, 0). PackBegin must come first, and nothing else may
    // be emitted in between, because the later words go into the last record.
    switch (FPack) {
    case 0: Emit(word, 0, 0); break;
    case 1: FCode.back().Operand1 = word; break;
    default: FCode.back().Operand2 = word; break;
    }
    FPack = (FPack + 1) % 3;
}

qint32 THalCompiler::AddString(const QString &s)
{
    // Equal strings, compared with regard to case, share one index.
    const qint32 i = qint32(FStrings.indexOf(s));
    if (i >= 0)
        return i;
    FStrings << s;
    return qint32(FStrings.size() - 1);
}

// ---- compile ----

void THalCompiler::Compile()
{
    if (!FParser)
        throw Exception(QStringLiteral("No source to compile"));
    try {
        Module();
        // A routine declared (forward or in a type) but never given a body has no entry.
        for (int i = 0; i < FIdents.Count(); ++i) {
            const TIdentListItem *d = FIdents.Items(i);
            // Address is still a label number here, so this test must run before ResolveLabels.
            // The nameless entry made by Module is passed over because its label is never placed.
            if (d->IdentType != tivariable && !d->Name.isEmpty() && !FLabels[d->Address].Defined)
                FailFmt(QStringLiteral("Unsatisfied forward or external declaration: '%s'"), {d->Name});
        }
        // OptimiseJumps reads operands as instruction indexes, so the labels have to be resolved
        // first.
        ResolveLabels();
        OptimiseJumps();
    } catch (...) {
        FFixups.clear();
        FJumps.clear();
        FPendingArrays.clear();
        FTypeScopes.clear();
        throw;
    }
    FFixups.clear();
    FJumps.clear();
    FPendingArrays.clear();
    FTypeScopes.clear();
    // The image is written only after this last check, so a label that was not set leaves the
    // output without one.
    CheckLabels();
    WriteImage(*FOutput);
}

// module = [ ( "program" | "unit" ) ident ";" ] declarations [ compound ] ;
void THalCompiler::Module()
{
    const qint32 mainLabel = FLabels.NewLabel();
    // The first instruction jumps over the routine bodies that Declarations emits, to the main
    // block.
    EmitJump(ocGoto, mainLabel);
    if (LookWord(rw_program) || LookWord(rw_unit)) {
        Take();
        ExpectIdent(QStringLiteral("Program name"));
        ExpectChar(';', QStringLiteral(";"));
    }
    FIdents.AddIdent(QString(), FLabels.NewPlainLabel())->IdentType = tiprocedure;
    Declarations();

    PlaceLabel(mainLabel);
    // The second operand is -1 here, where a routine puts its index in the identifier list.
    const qint32 enter = Emit(ocEnterProc, 0, -1);
    if (LookWord(rw_begin))
        Compound();
    // The number of slots is known only after the block has been parsed, so it is filled in
    // afterwards.
    FCode[std::size_t(enter)].Operand1 = FSlot + 1;
    Emit(ochalt);

    // A separate entry point, recorded in the image, creates the arrays declared outside routines;
    // RoutineBody has already removed those of the routines from the list.
    FInitIndex = Size();
    Emit(ocEnterProc, 0, 0);
    for (const PendingArray &a : FPendingArrays)
        EmitCreateArray(a);
    Emit(ochalt);
}

void THalCompiler::ResolveLabels()
{
    // This may run only once: a second pass would take the resolved positions for label numbers.
    // Variables are left out below because their Address is a slot address, not a label.
    for (const auto &[index, which] : FFixups) {
        TProgItem &item = FCode[std::size_t(index)];
        qint32 &op = which == 1 ? item.Operand1 : item.Operand2;
        op = FLabels[op].Position;
    }
    for (int i = 0; i < FIdents.Count(); ++i) {
        TIdentListItem *d = FIdents.Items(i);
        if (d->IdentType != tivariable)
            d->Address = FLabels[d->Address].Position;
    }
}

void THalCompiler::OptimiseJumps()
{
    for (const qint32 j : FJumps) {
        TProgItem &jump = FCode[std::size_t(j)];
        if (jump.Opcode != ocGoto && jump.Opcode != ocInternalGoto)
            continue;
        const qint32 t = jump.Operand1;
        if (t < 0 || t >= Size())
            continue;
        const TProgItem &target = FCode[std::size_t(t)];
        // One hop is followed: if 5 jumps to 9 and 9 jumps to 20, then 5 jumps to 20. A jump to a
        // return becomes the return, and a jump to the next instruction becomes ocNop. Nothing is
        // removed, so all other indexes stay valid.
        if (target.Opcode == ocGoto || target.Opcode == ocInternalGoto)
            jump.Operand1 = target.Operand1;
        else if (target.Opcode == ocreturn)
            jump.Opcode = ocreturn;
        else if (t == j + 1)
            jump.Opcode = ocNop;
    }
}

// A label that was declared but never referenced may stay unset.
void THalCompiler::CheckLabels()
{
    for (int i = 0; i < FLabels.Count(); ++i)
        if (FLabels[i].Referenced && !FLabels[i].Defined)
            Fail(QStringLiteral("Label declared and referenced, but not set"));
}

} // namespace vel
