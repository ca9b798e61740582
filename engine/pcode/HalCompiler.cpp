#include "engine/pcode/HalCompiler.h"
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/DelphiWords.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/variant/VariantOps.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <cmath>
#include <span>

namespace vel {

namespace {

// The reserved words, by their token codes in the tokenizer's Pascal word list.
enum : qint32 {
    rw_and = DelphiWord("and"), rw_array = DelphiWord("array"), rw_begin = DelphiWord("begin"),
    rw_break = DelphiWord("break"), rw_case = DelphiWord("case"), rw_class = DelphiWord("class"),
    rw_const = DelphiWord("const"), rw_constructor = DelphiWord("constructor"),
    rw_continue = DelphiWord("continue"), rw_destructor = DelphiWord("destructor"), rw_div = DelphiWord("div"),
    rw_do = DelphiWord("do"), rw_downto = DelphiWord("downto"), rw_else = DelphiWord("else"),
    rw_end = DelphiWord("end"), rw_except = DelphiWord("except"), rw_exit = DelphiWord("exit"),
    rw_finally = DelphiWord("finally"), rw_for = DelphiWord("for"), rw_forward = DelphiWord("forward"),
    rw_function = DelphiWord("function"), rw_goto = DelphiWord("goto"), rw_if = DelphiWord("if"),
    rw_implementation = DelphiWord("implementation"), rw_interface = DelphiWord("interface"),
    rw_label = DelphiWord("label"), rw_mod = DelphiWord("mod"), rw_nil = DelphiWord("nil"),
    rw_not = DelphiWord("not"), rw_of = DelphiWord("of"), rw_or = DelphiWord("or"), rw_out = DelphiWord("out"),
    rw_private = DelphiWord("private"), rw_procedure = DelphiWord("procedure"),
    rw_program = DelphiWord("program"), rw_property = DelphiWord("property"),
    rw_protected = DelphiWord("protected"), rw_public = DelphiWord("public"),
    rw_published = DelphiWord("published"), rw_raise = DelphiWord("raise"), rw_read = DelphiWord("read"),
    rw_record = DelphiWord("record"), rw_repeat = DelphiWord("repeat"),
    rw_resourcestring = DelphiWord("resourcestring"), rw_shl = DelphiWord("shl"), rw_shr = DelphiWord("shr"),
    rw_then = DelphiWord("then"), rw_threadvar = DelphiWord("threadvar"), rw_to = DelphiWord("to"),
    rw_try = DelphiWord("try"), rw_type = DelphiWord("type"), rw_unit = DelphiWord("unit"),
    rw_until = DelphiWord("until"), rw_uses = DelphiWord("uses"), rw_var = DelphiWord("var"),
    rw_while = DelphiWord("while"), rw_with = DelphiWord("with"), rw_write = DelphiWord("write"),
    rw_xor = DelphiWord("xor"),
};

// Directives that may follow a routine header, each ended by ';'.
bool IsDirective(qint32 code)
{
    static constexpr qint32 words[] = {
        DelphiWord("abstract"), DelphiWord("cdecl"),    DelphiWord("dynamic"),  DelphiWord("message"),
        DelphiWord("overload"), DelphiWord("override"), DelphiWord("pascal"),   DelphiWord("register"),
        DelphiWord("reintroduce"), DelphiWord("safecall"), DelphiWord("stdcall"), DelphiWord("virtual")};
    return std::find(std::begin(words), std::end(words), code) != std::end(words);
}

constexpr qint32 Ch(char c) { return tcChar + qint32(static_cast<unsigned char>(c)); }

const QString SExpectedFound = QStringLiteral("ожидается %s, но обнаружено %s ");
const QString SExpectedOr = QStringLiteral("ожидается %s или %s");

} // namespace

const QString SExpressionTooComplex = QStringLiteral("Expression too complex");

namespace {

const QString STooManyArguments = QStringLiteral("Too many arguments in a call (at most %d)");

bool IsComparison(qint32 op)
{
    const qint32 b = BaseOpcode(op);
    return b >= ocGreaterEqual && b <= ocLess;
}

// The "If" test that holds when the comparison does not.
qint32 InverseTest(qint32 op)
{
    static const qint32 inverse[] = {ocIfLess, ocIfNotEqual, ocIfGreater, ocIfEqual, ocIfLessEqual, ocIfGreaterEqual};
    const qint32 r = inverse[BaseOpcode(op) - ocGreaterEqual];
    return IsConstOperandOpcode(op) ? r + ocConstBase : r;
}

bool IsIntegerType(TVarType t) { return t == varSmallint || t == varInteger; }
bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble; }

bool IsNumericOne(const Variant &v)
{
    const TVarType t = v.VarType();
    return (IsIntegerType(t) || IsFloatType(t)) && v.AsDouble() == 1.0;
}

bool IsNumericZero(const Variant &v) { return VarIsNumeric(v) && v.VarType() != varBoolean && v.AsDouble() == 0.0; }

} // namespace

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
    if (!FHaveNext) {
        FNext = ReadToken();
        FHaveNext = true;
    }
    return FNext;
}

const THalCompiler::Tok &THalCompiler::Look2()
{
    static thread_local Tok second;
    Look();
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
    const qint32 line = FParser ? FParser->LinePos : 0;
    const qint32 column = FParser ? FParser->GetCharPos() : 0;
    FHost->ReportCompileError(message, line, column);
}

THalCompiler::NestingGuard::NestingGuard(THalCompiler &c) : C(c)
{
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

// ---- emitting ----

qint32 THalCompiler::Emit(qint32 op, qint32 a, qint32 b)
{
    FCode.push_back({op, a, b, FParser ? FParser->LinePos : 0, FParser ? FParser->GetCharPos() : 0});
    return Size() - 1;
}

qint32 THalCompiler::EmitJump(qint32 op, qint32 label)
{
    const qint32 i = Emit(op, label, 0);
    FFixups.emplace_back(i, 1);
    if (op != occall)
        FJumps.push_back(i);
    return i;
}

qint32 THalCompiler::EmitCond(qint32 op, qint32 slot, qint32 label)
{
    const qint32 i = Emit(op, slot, label);
    FFixups.emplace_back(i, 2);
    return i;
}

void THalCompiler::PackWord(qint32 word)
{
    switch (FPack) {
    case 0: Emit(word, 0, 0); break;
    case 1: FCode.back().Operand1 = word; break;
    default: FCode.back().Operand2 = word; break;
    }
    FPack = (FPack + 1) % 3;
}

qint32 THalCompiler::AddString(const QString &s)
{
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
            if (d->IdentType != tivariable && !d->Name.isEmpty() && !FLabels[d->Address].Defined)
                FailFmt(QStringLiteral("Unsatisfied forward or external declaration: '%s'"), {d->Name});
        }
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
    CheckLabels();
    WriteImage(*FOutput);
}

void THalCompiler::Module()
{
    const qint32 mainLabel = FLabels.NewLabel();
    EmitJump(ocGoto, mainLabel);
    if (LookWord(rw_program) || LookWord(rw_unit)) {
        Take();
        ExpectIdent(QStringLiteral("Program name"));
        ExpectChar(';', QStringLiteral(";"));
    }
    FIdents.AddIdent(QString(), FLabels.NewPlainLabel())->IdentType = tiprocedure;
    Declarations();

    PlaceLabel(mainLabel);
    const qint32 enter = Emit(ocEnterProc, 0, -1);
    if (LookWord(rw_begin))
        Compound();
    FCode[std::size_t(enter)].Operand1 = FSlot + 1;
    Emit(ochalt);

    FInitIndex = Size();
    Emit(ocEnterProc, 0, 0);
    for (const PendingArray &a : FPendingArrays)
        EmitCreateArray(a);
    Emit(ochalt);
}

void THalCompiler::ResolveLabels()
{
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
        if (target.Opcode == ocGoto || target.Opcode == ocInternalGoto)
            jump.Operand1 = target.Operand1;
        else if (target.Opcode == ocreturn)
            jump.Opcode = ocreturn;
        else if (t == j + 1)
            jump.Opcode = ocNop;
    }
}

void THalCompiler::CheckLabels()
{
    for (int i = 0; i < FLabels.Count(); ++i)
        if (FLabels[i].Referenced && !FLabels[i].Defined)
            Fail(QStringLiteral("Label declared and referenced, but not set"));
}

// ---- declarations ----

void THalCompiler::Declarations()
{
    for (;;) {
        const qint32 code = Look().Code;
        if (code == rw_begin || code == rw_end || code == tcEOF)
            return;
        if (code == Ch(';')) {
            Take();
            continue;
        }
        if (!IsWordCode(code))
            TokenizerError(QStringLiteral("Ошибка в блоке описаний"));
        Take();
        switch (code) {
        case rw_const:
        case rw_resourcestring: ConstSection(); break;
        case rw_var:
        case rw_threadvar: VarSection(); break;
        case rw_type: TypeSection(); break;
        case rw_procedure: Routine(false); break;
        case rw_function: Routine(true); break;
        case rw_label: LabelSection(); break;
        case rw_uses: UsesSection(); break;
        case rw_interface:
        case rw_implementation: break;
        default: TokenizerError(QStringLiteral("Ошибка в блоке описаний"));
        }
    }
}

// Skips ';' between the entries of a const or var section; true while an entry follows.
bool THalCompiler::NextSectionEntry()
{
    while (LookChar(';'))
        Take();
    return LookIdent();
}

void THalCompiler::ConstSection()
{
    while (NextSectionEntry()) {
        const QString name = Take().Text;
        if (LookChar(':'))
            Fail(QStringLiteral("Typed constants aren't supported"));
        ExpectChar('=', QStringLiteral("="));
        const Variant value = ConstExpression();
        FDeclConsts.AddConst(name, value);
        ExpectChar(';', QStringLiteral(";"));
    }
}

void THalCompiler::VarSection()
{
    while (NextSectionEntry())
        VarGroup(true);
}

void THalCompiler::VarGroup(bool declare)
{
    QStringList names{Take().Text};
    while (LookChar(',')) {
        Take();
        names << ExpectIdent(QStringLiteral("Variable name"));
    }
    std::vector<qint32> bounds;
    bool isArray = false;
    if (LookChar(':')) {
        Take();
        if (LookWord(rw_array)) {
            Take();
            bounds = ArrayBounds();
            isArray = true;
        } else {
            Take();  // the type is not used
        }
    }
    ExpectChar(';', QStringLiteral(";"));
    if (declare)
        for (const QString &name : names)
            DeclareVar(name, isArray ? &bounds : nullptr);
}

std::vector<qint32> THalCompiler::ArrayBounds()
{
    auto bound = [this] {
        const Variant v = ConstExpression();
        try {
            if (!VarIsNumeric(v) && !VarIsStr(v))
                throw EConvertError(QString());
            return v.AsInteger();
        } catch (const Exception &) {
            Fail(QStringLiteral("Ordinal type expected"));
        }
    };
    if (!LookChar('['))
        Expected(QStringLiteral("["));
    Take();
    std::vector<qint32> bounds;
    for (;;) {
        const qint32 lo = bound();
        if (!LookChar('.') || Look2().Code != Ch('.'))
            Expected(QStringLiteral(".."));
        Take();
        Take();
        const qint32 hi = bound();
        if (lo > hi)
            TokenizerError(QStringLiteral("Low bound exceeds high bound"));
        bounds.push_back(lo);
        bounds.push_back(hi);
        if (!LookChar(','))
            break;
        Take();
    }
    if (!LookChar(']'))
        Expected(QStringLiteral("]"));
    Take();
    ExpectWord(rw_of, QStringLiteral("OF"));
    Take();  // the element type
    return bounds;
}

void THalCompiler::DeclareVar(const QString &name, const std::vector<qint32> *bounds)
{
    if (FHost->HasNamedItem(name))
        return;  // a component or other named object keeps its late-bound meaning
    const QString full = FPrefix + name;
    int existing;
    if (FIdents.Find(full, existing))
        FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {name});
    const qint32 address = FGlobal ? GlobalAddress(FSlot) : FSlot;
    if (FGlobal)
        ++FGlobalCount;
    ++FSlot;
    TIdentListItem *d = FIdents.AddIdent(full, address);
    if (bounds) {
        d->Bounds = *bounds;
        FPendingArrays.push_back({address, *bounds});
    }
}

void THalCompiler::TypeSection()
{
    if (!LookIdent())
        FParser->ErrorFmt(SExpectedFound, {QStringLiteral("Identifier"), Look().Text});
    while (LookIdent()) {
        const QString name = Take().Text;
        if (!LookChar('='))
            FailFmt(QStringLiteral("Ошибка описания %s"), {name});
        Take();
        if (!LookWord(rw_class) && !LookWord(rw_record))
            Fail(QStringLiteral("Разрешено только описание классов"));
        Take();
        if (LookChar('(')) {
            Take();
            ExpectIdent(QStringLiteral("Parent name"));
            while (LookChar(',')) {
                Take();
                ExpectIdent(QStringLiteral("Parent name"));
            }
            ExpectChar(')', QStringLiteral(")"));
        }
        const QString saved = FPrefix;
        FPrefix = name + u'.';
        if (!FTypeScopes.contains(FPrefix, Qt::CaseInsensitive))
            FTypeScopes << FPrefix;
        bool declareFields = false;
        for (;;) {
            const qint32 code = Look().Code;
            if (code == tcEOF)
                SymbolExpected(QStringLiteral("End"));
            if (code == rw_end) {
                Take();
                break;
            }
            if (code == rw_procedure || code == rw_function || code == rw_constructor || code == rw_destructor) {
                Take();
                bool isNew;
                RoutineHeader(code == rw_function, isNew);
            } else if (code == rw_private || code == rw_protected || code == rw_public || code == rw_published) {
                Take();
                declareFields = true;
            } else if (code == rw_property) {
                TokenizerError(QStringLiteral("Свойства не реализованы"));
            } else if (code == tcIdent) {
                VarGroup(declareFields);
            } else {
                Take();
            }
        }
        FPrefix = saved;
        if (LookChar(';'))
            Take();
    }
}

void THalCompiler::LabelSection()
{
    for (;;) {
        const QString name = ExpectIdent(QStringLiteral("Label name"));
        int existing;
        if (FLabelNames.Find(name, existing))
            FailFmt(QStringLiteral("Метка <%s> уже определена"), {name});
        FLabelNames.AddIdent(name, FLabels.NewPlainLabel());
        if (LookChar(',')) {
            Take();
            continue;
        }
        if (LookChar(';')) {
            Take();
            return;
        }
        FailFmt(SExpectedOr, {QStringLiteral("','"), QStringLiteral("';'")});
    }
}

void THalCompiler::UsesSection()
{
    for (;;) {
        ExpectIdent(QStringLiteral("Identifier"));
        while (LookChar('.')) {
            Take();
            ExpectIdent(QStringLiteral("Identifier"));
        }
        if (!LookChar(','))
            return;
        Take();
    }
}

int THalCompiler::RoutineHeader(bool isFunction, bool &isNew)
{
    QString name = ExpectIdent(QStringLiteral("Program name"));
    while (LookChar('.')) {
        Take();
        name += u'.' + ExpectIdent(QStringLiteral("Program name"));
    }
    int index = -1;
    isNew = !(FindIdentAt(FPrefix, name, index) && FIdents.Items(index)->IdentType != tivariable);
    if (isNew) {
        const QString full = FPrefix + name;
        int existing;
        if (FIdents.Find(full, existing))
            FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {name});
        index = FIdents.AddIdentIndex(full, FLabels.NewPlainLabel());
        FIdents.Items(index)->IdentType = isFunction ? tifunction : tiprocedure;
    }
    TIdentListItem *d = FIdents.Items(index);
    if (LookChar('(')) {
        Take();
        ParamList(d, d->Name + u'.', isNew);
    }
    if (isNew && isFunction) {
        if (LookChar(':')) {
            Take();
            Take();
        }
        FIdents.AddIdent(d->Name + QStringLiteral(".RESULT"), ResultAddress(int(d->Params().size())));
    } else if (isNew) {
        if (LookChar(':'))
            Fail(QStringLiteral("Procedure can't have a result type"));
    } else if (LookChar(':')) {
        Take();
        Take();
    }
    ExpectChar(';', QStringLiteral(";"));
    while (IsDirective(Look().Code)) {
        Take();
        while (!LookChar(';') && Look().Code != tcEOF)
            Take();
        ExpectChar(';', QStringLiteral(";"));
    }
    return index;
}

void THalCompiler::ParamList(TIdentListItem *routine, const QString &scope, bool isNew)
{
    TDCParamType kind = ptNormal;
    bool hadDefault = false, groupDefault = false, groupNames = false;
    QString lastName;
    std::vector<int> paramIdents;
    auto endGroup = [&] {
        if (groupNames && hadDefault && !groupDefault)
            FailFmt(QStringLiteral("Default value required for '%s'"), {lastName});
        hadDefault = hadDefault || groupDefault;
        groupDefault = groupNames = false;
    };
    for (;;) {
        const Tok t = Look();
        if (t.Code == Ch(')')) {
            Take();
            endGroup();
            break;
        }
        if (t.Code == rw_var || t.Code == rw_out || t.Code == rw_const) {
            Take();
            kind = t.Code == rw_const ? ptConst : ptVar;
            continue;
        }
        if (t.Code == Ch(';')) {
            Take();
            endGroup();
            kind = ptNormal;
            continue;
        }
        if (t.Code != tcIdent)
            Expected(QStringLiteral("')'"));
        Take();
        lastName = t.Text;
        groupNames = true;
        if (isNew) {
            routine->AddParam(t.Text, kind);
            int existing;
            if (FIdents.Find(scope + t.Text, existing))
                FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {t.Text});
            paramIdents.push_back(FIdents.AddIdentIndex(scope + t.Text, 0));
        }
        const qint32 next = Look().Code;
        if (next != Ch(':') && next != Ch(')') && next != Ch(',') && next != Ch(';'))
            Expected(QStringLiteral("':', ')' or ','"));
        if (next == Ch(','))
            Take();
        if (next != Ch(':'))
            continue;
        Take();
        if (LookWord(rw_array)) {  // array of T
            Take();
            ExpectWord(rw_of, QStringLiteral("OF"));
        }
        Take();  // the type
        if (LookChar('=')) {
            Take();
            if (kind == ptVar)
                FParser->ErrorFmt(QStringLiteral("Default parameter '%s' must be by value or const"), {lastName});
            const qint32 c = FConsts.AddConst(ConstExpression());
            if (isNew)
                routine->DefaultValues.push_back(c);
            groupDefault = true;
        }
    }
    const int n = int(paramIdents.size());
    for (int i = 0; i < n; ++i)
        FIdents.Items(paramIdents[std::size_t(i)])->Address =
            routine->GetParam(i) == ptVar ? VarParamAddress(i, n) : ValueParamAddress(i, n);
}

void THalCompiler::Routine(bool isFunction)
{
    const NestingGuard nesting(*this);
    bool isNew;
    const int index = RoutineHeader(isFunction, isNew);
    RoutineBody(index);
}

void THalCompiler::RoutineBody(int index)
{
    if (LookWord(rw_forward)) {
        Take();
        ExpectChar(';', QStringLiteral(";"));
        return;
    }
    const qint32 savedSlot = FSlot;
    const QString savedPrefix = FPrefix;
    const bool savedGlobal = FGlobal;
    FSlot = 0;
    FPrefix = FIdents.Items(index)->Name + u'.';
    FGlobal = false;
    while (LookChar(';'))
        Take();
    if (Look().Code == tcEOF)
        Fail(QStringLiteral("Unexpected end of file"));
    if (!IsWordCode(Look().Code))
        Fail(QStringLiteral("Unknown directive : ") + Look().Text);
    const std::size_t pendingFrom = FPendingArrays.size();
    Declarations();
    FGlobal = savedGlobal;
    const qint32 label = FIdents.Items(index)->Address;
    PlaceLabel(label);
    FLabels.MarkReferenced(label);
    const qint32 enter = Emit(ocEnterProc);
    for (std::size_t i = pendingFrom; i < FPendingArrays.size(); ++i)
        EmitCreateArray(FPendingArrays[i]);
    FPendingArrays.resize(pendingFrom);
    if (LookWord(rw_end))
        Take();
    else
        Compound();
    ExpectChar(';', QStringLiteral(";"));
    FPrefix = savedPrefix;
    FCode[std::size_t(enter)].Operand1 = FSlot;
    FCode[std::size_t(enter)].Operand2 = index;
    Emit(ocreturn);
    FSlot = savedSlot;
}

void THalCompiler::EmitCreateArray(const PendingArray &a)
{
    Emit(ocCreateArray, a.Address, qint32(a.Bounds.size() / 2));
    PackBegin();
    for (const qint32 b : a.Bounds)
        PackWord(b);
}

// ---- scopes ----

bool THalCompiler::FindIdentAt(const QString &prefix, const QString &name, int &index)
{
    QString p = prefix;
    for (;;) {
        if (FIdents.Find(p + name, index)) {
            if (p.isEmpty() || p == prefix || FTypeScopes.contains(p, Qt::CaseInsensitive))
                return true;
            Fail(QStringLiteral("Can't access top level variable"));
        }
        if (p.isEmpty())
            return false;
        const qsizetype dot = p.lastIndexOf(u'.', p.size() - 2);
        p = dot < 0 ? QString() : p.left(dot + 1);
    }
}

bool THalCompiler::FindIdent(const QString &name, TIdentListItem *&descriptor)
{
    int index;
    if (!FindIdentAt(FPrefix, name, index))
        return false;
    descriptor = FIdents.Items(index);
    return true;
}

TIdentListItem *THalCompiler::DeclaredVariable(const QString &name)
{
    TIdentListItem *d = nullptr;
    if (!FindIdent(name, d) || d->IdentType != tivariable)
        FailFmt(QStringLiteral("Переменная <%s> не определена"), {name});
    return d;
}

// ---- statements ----

void THalCompiler::StatementList(std::initializer_list<qint32> ends)
{
    auto isEnd = [&](qint32 code) {
        return code == tcEOF || std::find(ends.begin(), ends.end(), code) != ends.end();
    };
    for (;;) {
        if (isEnd(Look().Code))
            return;
        const bool needsNoSemicolon = Look().Code == rw_out || (LookIdent() && Look2().Code == Ch(':')
                                                                  && [this] {
                                                                         int i;
                                                                         return FLabelNames.Find(Look().Text, i);
                                                                     }());
        Statement();
        if (needsNoSemicolon)
            continue;
        if (LookChar(';')) {
            Take();
            continue;
        }
        const qint32 code = Look().Code;
        if (isEnd(code) || code == rw_end || code == rw_until || code == Ch(':'))
            continue;
        SymbolExpected(QStringLiteral(";"));
    }
}

void THalCompiler::Compound()
{
    ExpectWord(rw_begin, QStringLiteral("begin"));
    StatementList({rw_end});
    ExpectWord(rw_end, QStringLiteral("End"));
}

void THalCompiler::Statement()
{
    const NestingGuard nesting(*this);
    switch (Look().Code) {
    case Ch(';'): return;
    case rw_begin: Compound(); return;
    case rw_if: IfStatement(); return;
    case rw_while: WhileStatement(); return;
    case rw_repeat: RepeatStatement(); return;
    case rw_for: ForStatement(); return;
    case rw_case: CaseStatement(); return;
    case rw_with: WithStatement(); return;
    case rw_try: TryStatement(); return;
    case rw_raise: RaiseStatement(); return;
    case rw_goto: GotoStatement(); return;
    case rw_break: LoopJump(true); return;
    case rw_continue: LoopJump(false); return;
    case rw_exit:
        Take();
        Emit(ocreturn);
        return;
    case rw_out: OutStatement(); return;
    case tcIdent: IdentStatement(); return;
    default:
        // A routine directive starts no statement: there it names a routine (a unit's Register).
        if (IsDirective(Look().Code)) {
            FNext.Code = tcIdent;
            IdentStatement();
            return;
        }
        FailFmt(QStringLiteral("Неизвестный идентификатор: %s"), {Look().Text});
    }
}

bool THalCompiler::BuiltinStatement(const QString &name)
{
    const bool inc = SameNoCase(name, u"Inc"), dec = SameNoCase(name, u"Dec");
    if (inc || dec) {
        Take();
        ExpectChar('(', QStringLiteral("("));
        const TIdentListItem *v = DeclaredVariable(ExpectIdent(QStringLiteral("Variable name")));
        if (LookChar(',')) {
            Take();
            const Operand by = ToSlot(Expression(Mode::Slot));
            Emit(inc ? ocIncBy : ocDecBy, v->Address, by.Slot);
        } else {
            Emit(inc ? ocincvar : ocdecvar, v->Address);
        }
        ExpectChar(')', QStringLiteral(")"));
        return true;
    }
    qint32 op = -1;
    if (SameNoCase(name, u"Evaluate"))
        op = ocEvaluate;
    else if (SameNoCase(name, u"UseUnit"))
        op = ocUseUnit;
    else if (SameNoCase(name, u"UnloadUnit"))
        op = ocUnloadUnit;
    if (op >= 0) {
        Take();
        Emit(op, ToSlot(Expression(Mode::Slot)).Slot);
        return true;
    }
    if (SameNoCase(name, u"CauseBreak")) {
        Take();
        if (LookChar('(') && Look2().Code == Ch(')')) {
            Take();
            Take();
        }
        Emit(ocCauseBreak);
        return true;
    }
    return false;
}

void THalCompiler::IdentStatement()
{
    if (BuiltinStatement(Look().Text))
        return;
    const QString name = Take().Text;
    if (LookChar(':') && Look2().Code != Ch('=')) {
        int li;
        if (!FLabelNames.Find(name, li))
            FailFmt(QStringLiteral("Метка <%s> не определена"), {name});
        Take();
        PlaceLabel(FLabelNames.Items(li)->Address);
        return;
    }
    int index;
    if (!FindIdentAt(FPrefix, name, index)) {
        CallByName(false);
        return;
    }
    TIdentListItem *d = FIdents.Items(index);
    if (d->IdentType == tivariable) {
        VariableStatement(d);
    } else if (LookChar(':')) {
        CallByName(false);
    } else {
        const Operand r = CallRoutine(index);
        if (d->IdentType == tifunction)
            Postfix(r);
    }
}

void THalCompiler::VariableStatement(TIdentListItem *v)
{
    if (LookChar(':')) {
        Take();
        ExpectChar('=', QStringLiteral("="));
        Assignment(v);
        return;
    }
    if (LookChar('[')) {
        const std::vector<qint32> idx = IndexList();
        const qint32 k = qint32(idx.size());
        if (LookChar(':')) {
            Take();
            ExpectChar('=', QStringLiteral("="));
            const Operand value = ToSlot(Expression(Mode::Slot));
            PackBegin();
            if (k == 1) {
                Emit(ocSetItem, idx[0], v->Address);
                PackWord(value.Slot);
            } else {
                Emit(ocSetItem2, k, value.Slot);
                for (const qint32 i : idx)
                    PackWord(i);
                PackWord(v->Address);
            }
            return;
        }
        const qint32 t = FreshSlot();
        Emit(ocmov, t, v->Address);
        if (k == 1) {
            Emit(ocGetItem, idx[0], t);
        } else {
            Emit(ocGetItem2, k, t);
            PackBegin();
            for (const qint32 i : idx)
                PackWord(i);
        }
        Postfix(Operand{false, {}, idx[0]});
        return;
    }
    if (LookChar('(')) {
        CallValue(v->Address);
        return;
    }
    const qint32 t = FreshSlot();
    Emit(ocmov, t, v->Address);
    Postfix(Operand{false, {}, t});
}

void THalCompiler::Assignment(TIdentListItem *v)
{
    const qint32 start = Size();
    const Operand e = ToSlot(Expression(Mode::Slot));
    const qint32 n = Size() - start;
    TProgItem &first = FCode[std::size_t(start)];
    if (n == 1 && (first.Opcode == ocloadconst || first.Opcode == ocmov || first.Opcode == ocloadintconst)
        && first.Operand1 == e.Slot) {
        first.Operand1 = v->Address;
        return;
    }
    if (n == 2 && first.Opcode == ocmov && first.Operand2 == v->Address && first.Operand1 == e.Slot
        && e.Slot == FSlot - 1 && FCode.back().Operand1 == e.Slot) {
        FCode.back().Operand1 = v->Address;
        FCode.erase(FCode.begin() + start);
        return;
    }
    Emit(ocmov, v->Address, e.Slot);
}

void THalCompiler::IfStatement()
{
    Take();
    const qint32 start = Size();
    const Operand c = ToSlot(Expression(Mode::Slot));
    const qint32 elseLabel = FLabels.NewLabel();
    if (Size() - start == 2 && FCode[std::size_t(start)].Opcode == ocmov && FCode[std::size_t(start)].Operand1 == c.Slot
        && FCode.back().Operand1 == c.Slot && IsComparison(FCode.back().Opcode)) {
        TProgItem &test = FCode[std::size_t(start)];
        test.Opcode = InverseTest(FCode.back().Opcode);
        test.Operand1 = test.Operand2;
        test.Operand2 = FCode.back().Operand2;
        FCode.pop_back();
        EmitJump(ocInternalGoto, elseLabel);
        --FSlot;
    } else {
        EmitCond(ocIF, c.Slot, elseLabel);
    }
    ExpectWord(rw_then, QStringLiteral("Then"));
    Statement();
    if (LookWord(rw_else)) {
        Take();
        const qint32 endLabel = FLabels.NewLabel();
        EmitJump(ocInternalGoto, endLabel);
        PlaceLabel(elseLabel);
        Statement();
        PlaceLabel(endLabel);
        return;
    }
    const qint32 code = Look().Code;
    // Besides ';' and end, the closers of the enclosing statement lists end a
    // statement without else.
    if (code != Ch(';') && code != rw_end && code != rw_until && code != rw_except && code != rw_finally
        && code != tcEOF)
        SymbolExpected(QStringLiteral("Else"));
    PlaceLabel(elseLabel);
}

void THalCompiler::WhileStatement()
{
    Take();
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 top = FLabels.NewLabel(), exit = FLabels.NewLabel();
    PlaceLabel(top);
    FLabels.ContinueLabel = top;
    FLabels.BreakLabel = exit;
    EmitCond(ocIF, ToSlot(Expression(Mode::Slot)).Slot, exit);
    ExpectWord(rw_do, QStringLiteral("Do"));
    Statement();
    EmitJump(ocGoto, top);
    PlaceLabel(exit);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

void THalCompiler::RepeatStatement()
{
    Take();
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 start = FLabels.NewLabel();
    FLabels.BreakLabel = FLabels.NewLabel();
    FLabels.ContinueLabel = FLabels.NewLabel();
    PlaceLabel(start);
    StatementList({rw_until});
    ExpectWord(rw_until, QStringLiteral("Until"));
    PlaceLabel(FLabels.ContinueLabel);
    EmitCond(ocIF, ToSlot(Expression(Mode::Slot)).Slot, start);
    PlaceLabel(FLabels.BreakLabel);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

void THalCompiler::ForStatement()
{
    Take();
    TIdentListItem *v = DeclaredVariable(ExpectIdent(QStringLiteral("Variable name")));
    ExpectChar(':', QStringLiteral(":"));
    ExpectChar('=', QStringLiteral("="));
    Assignment(v);
    if (!LookWord(rw_to) && !LookWord(rw_downto))
        FailFmt(SExpectedOr, {QStringLiteral("TO"), QStringLiteral("DOWNTO")});
    const bool down = Take().Code == rw_downto;
    const qint32 start = Size();
    const Operand limit = ToSlot(Expression(Mode::Slot));
    const bool literal = Size() - start == 1 && FCode.back().Opcode == ocloadintconst && FCode.back().Operand1 == limit.Slot;
    const qint32 literalValue = literal ? FCode.back().Operand2 : 0;
    if (literal)
        FCode.pop_back();
    ExpectWord(rw_do, QStringLiteral("Do"));
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 body = FLabels.NewLabel();
    FLabels.BreakLabel = FLabels.NewLabel();
    FLabels.ContinueLabel = FLabels.NewLabel();
    // The counter is compared before it steps, never after: stepping past the last
    // value could wrap at the integer limits and pass the test again. An If skips
    // the jump that follows it unless its relation holds.
    auto jumpIf = [&](qint32 relation, qint32 literalRelation, qint32 target, qint32 jump) {
        if (literal)
            Emit(literalRelation, v->Address, literalValue);
        else
            Emit(relation, v->Address, limit.Slot);
        EmitJump(jump, target);
    };
    jumpIf(down ? ocIfLess : ocIfGreater, down ? ocIfLessInt : ocIfGreaterInt, FLabels.BreakLabel, ocGoto);
    PlaceLabel(body);
    Statement();
    PlaceLabel(FLabels.ContinueLabel);
    jumpIf(down ? ocIfLessEqual : ocIfGreaterEqual, down ? ocIfLessEqualInt : ocIfGreaterEqualInt,
           FLabels.BreakLabel, ocInternalGoto);
    Emit(down ? ocdecvar : ocincvar, v->Address);
    EmitJump(ocInternalGoto, body);
    PlaceLabel(FLabels.BreakLabel);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

void THalCompiler::CaseStatement()
{
    Take();
    const qint32 selector = ToSlot(Expression(Mode::Slot)).Slot;
    ExpectWord(rw_of, QStringLiteral("OF"));
    const qint32 endLabel = FLabels.NewLabel();
    auto caseLabel = [this] {
        FCaseLabel = true;
        const Variant v = ConstExpression();
        FCaseLabel = false;
        return v;
    };
    for (;;) {
        if (LookWord(rw_else)) {
            Take();
            Statement();
            if (LookChar(';'))
                Take();
            break;
        }
        if (LookWord(rw_end) || Look().Code == tcEOF)
            break;
        const qint32 arm = FLabels.NewLabel();
        for (;;) {
            const Variant lo = caseLabel();
            if (LookChar('.') && Look2().Code == Ch('.')) {
                Take();
                Take();
                const Variant hi = caseLabel();
                bool below;
                try {
                    below = VarCompare(hi, lo, TVarCompareOp::Less);
                } catch (const Exception &e) {
                    Fail(e.Message());
                }
                if (below)
                    Fail(QStringLiteral("Low bound exceeds high bound"));
                const qint32 skip = FLabels.NewLabel();
                Emit(ocIfLessConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, skip);
                Emit(ocIfLessEqualConst, selector, FConsts.AddConst(hi));
                EmitJump(ocInternalGoto, arm);
                Emit(ocIfEqualConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, arm);
                PlaceLabel(skip);  // the next label's tests; after the last one the jump to the next arm
            } else {
                Emit(ocIfEqualConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, arm);
            }
            if (LookChar(',')) {
                Take();
                continue;
            }
            if (LookChar(':')) {
                Take();
                break;
            }
            FailFmt(SExpectedOr, {QStringLiteral(","), QStringLiteral(":")});
        }
        const qint32 next = FLabels.NewLabel();
        EmitJump(ocInternalGoto, next);
        PlaceLabel(arm);
        Statement();
        EmitJump(ocInternalGoto, endLabel);
        if (LookChar(';'))
            Take();
        PlaceLabel(next);
    }
    ExpectWord(rw_end, QStringLiteral("END"));
    PlaceLabel(endLabel);
}

void THalCompiler::WithStatement()
{
    Take();
    int count = 0;
    for (;;) {
        Emit(ocAddWith, ToSlot(Expression(Mode::Slot)).Slot);
        ++count;
        if (!LookChar(','))
            break;
        Take();
    }
    ExpectWord(rw_do, QStringLiteral("Do"));
    const qint32 done = FLabels.NewLabel();
    const qint32 t = Emit(ocTry, done, 0);
    FFixups.emplace_back(t, 1);
    Statement();
    Emit(ocNormalFinally);
    PlaceLabel(done);
    Emit(ocEndTry);
    for (int i = 0; i < count; ++i)
        Emit(ocRemoveWith);
    Emit(ocEndFinally);
}

void THalCompiler::TryStatement()
{
    Take();
    const qint32 handler = FLabels.NewLabel();
    const qint32 t = Emit(ocTry, handler, 1);
    FFixups.emplace_back(t, 1);
    StatementList({rw_except, rw_finally, rw_end});
    if (LookWord(rw_except)) {
        Take();
        Emit(ocEndTry);
        const qint32 done = FLabels.NewLabel();
        EmitJump(ocGoto, done);
        PlaceLabel(handler);
        StatementList({rw_end});
        ExpectWord(rw_end, QStringLiteral("End"));
        PlaceLabel(done);
    } else if (LookWord(rw_finally)) {
        Take();
        FCode[std::size_t(t)].Operand2 = 0;
        Emit(ocNormalFinally);
        PlaceLabel(handler);
        Emit(ocEndTry);
        StatementList({rw_end});
        ExpectWord(rw_end, QStringLiteral("End"));
        Emit(ocEndFinally);
    } else {
        SymbolExpected(QStringLiteral("EXCEPT or FINALLY"));
    }
}

void THalCompiler::RaiseStatement()
{
    Take();
    if (LookChar('('))
        Emit(ocRaise, ToSlot(Expression(Mode::Slot)).Slot, 0);
    else
        Emit(ocRaise, -1, 0);
}

void THalCompiler::GotoStatement()
{
    Take();
    const QString name = ExpectIdent(QStringLiteral("Label name"));
    int i;
    if (!FLabelNames.Find(name, i))
        FailFmt(QStringLiteral("Метка <%s> не определена"), {name});
    const qint32 label = FLabelNames.Items(i)->Address;
    FLabels.MarkReferenced(label);
    EmitJump(ocGoto, label);
}

void THalCompiler::LoopJump(bool isBreak)
{
    Take();
    const qint32 label = isBreak ? FLabels.BreakLabel : FLabels.ContinueLabel;
    if (label < 0)
        Fail(isBreak ? QStringLiteral("Break outside of loop") : QStringLiteral("Continue outside of loop"));
    EmitJump(ocGoto, label);
}

void THalCompiler::OutStatement()
{
    Take();
    const QChar *p = FParser->SourcePtr();
    qint32 n = 0;
    while (p[n] == u'\t' || p[n].unicode() >= 32)
        ++n;
    const QString text(p, n);
    FParser->SetCharPos(FParser->GetCharPos() + n);
    Emit(ocOut, AddString(text));
}

// ---- expressions ----

Variant THalCompiler::ConstExpression()
{
    const Operand r = Expression(Mode::Const);
    if (!r.IsConst)
        Fail(QStringLiteral("Constant expression expected"));
    return r.Value;
}

THalCompiler::Operand THalCompiler::Expression(Mode mode)
{
    Operand l = Simple();
    qint32 op = 0;
    if (LookChar('<')) {
        Take();
        op = ocLess;
        if (LookChar('=')) {
            Take();
            op = ocLessEqual;
        } else if (LookChar('>')) {
            Take();
            op = ocNotEqual;
        }
    } else if (LookChar('>')) {
        Take();
        op = ocGreater;
        if (LookChar('=')) {
            Take();
            op = ocGreaterEqual;
        }
    } else if (LookChar('=')) {
        Take();
        op = ocEqual;
    }
    if (op) {
        const qint32 rs = Size();
        const Operand r = Simple();
        l = Binary(op, l, r, rs);
    }
    if (mode == Mode::Slot && l.IsConst)
        l = Operand{false, {}, Load(l)};
    return l;
}

namespace {

struct OperatorToken {
    qint32 Code;
    qint32 Op;
};
const OperatorToken kAdditive[] = {{Ch('+'), ocAdd}, {Ch('-'), ocSub}, {rw_or, ocOr}, {rw_xor, ocXor}};
const OperatorToken kMultiplicative[] = {{Ch('*'), ocMul}, {Ch('/'), ocSlash}, {rw_div, ocDiv}, {rw_mod, ocMod},
                                         {rw_and, ocAnd}, {rw_shl, ocShl}, {rw_shr, ocShr}};

} // namespace

THalCompiler::Operand THalCompiler::Simple() { return OperatorLevel(true); }

THalCompiler::Operand THalCompiler::Term() { return OperatorLevel(false); }

// One level of left-associative operators: terms joined by additive ones, or
// factors joined by multiplicative ones.
THalCompiler::Operand THalCompiler::OperatorLevel(bool additive)
{
    auto operand = [&] { return additive ? Term() : Factor(); };
    Operand l = operand();
    for (;;) {
        qint32 op = 0;
        for (const OperatorToken &t : additive ? std::span<const OperatorToken>(kAdditive)
                                               : std::span<const OperatorToken>(kMultiplicative))
            if (Look().Code == t.Code)
                op = t.Op;
        if (!op)
            return l;
        Take();
        if (op == ocOr || op == ocAnd) {
            l = Shortcut(op, l, op == ocOr);
        } else {
            const qint32 rs = Size();
            const Operand r = operand();
            l = Binary(op, l, r, rs);
        }
    }
}

THalCompiler::Operand THalCompiler::Shortcut(qint32 op, Operand l, bool isOr)
{
    auto right = [&] { return isOr ? Term() : Factor(); };
    if (l.IsConst) {
        if (l.Value.VarType() == varBoolean && l.Value.VBoolean() == isOr) {
            right();  // read, but the left operand decides
            return l;
        }
        const qint32 rs = Size();
        const Operand r = right();
        return Binary(op, l, r, rs);
    }
    const qint32 skip = FLabels.NewLabel();
    EmitCond(isOr ? ocTrueCheck : ocFalseCheck, l.Slot, skip);
    const qint32 rs = Size();
    const Operand r = right();
    l = Binary(op, l, r, rs);
    PlaceLabel(skip);
    return l;
}

THalCompiler::Operand THalCompiler::Binary(qint32 op, Operand l, Operand r, qint32 rStart)
{
    if (l.IsConst && r.IsConst) {
        try {
            switch (op) {
            case ocAdd: return {true, VarAdd(l.Value, r.Value)};
            case ocSub: return {true, VarSub(l.Value, r.Value)};
            case ocMul: return {true, VarMul(l.Value, r.Value)};
            case ocSlash: return {true, VarRealDiv(l.Value, r.Value)};
            case ocDiv: return {true, VarIntDiv(l.Value, r.Value)};
            case ocMod: return {true, VarMod(l.Value, r.Value)};
            case ocShl: return {true, VarShl(l.Value, r.Value)};
            case ocShr: return {true, VarShr(l.Value, r.Value)};
            case ocAnd: return {true, VarAnd(l.Value, r.Value)};
            case ocOr: return {true, VarOr(l.Value, r.Value)};
            case ocXor: return {true, VarXor(l.Value, r.Value)};
            case ocEqual: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::Equal))};
            case ocNotEqual: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::NotEqual))};
            case ocLess: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::Less))};
            case ocLessEqual: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::LessEqual))};
            case ocGreater: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::Greater))};
            default: return {true, Variant(VarCompare(l.Value, r.Value, TVarCompareOp::GreaterEqual))};
            }
        } catch (const Exception &e) {
            Fail(e.Message());
        }
    }
    if (r.IsConst) {
        if (op == ocSlash) {
            if (IsNumericZero(r.Value))
                Fail(QStringLiteral("Division by zero"));
            Variant reciprocal;
            try {
                reciprocal = VarRealDiv(Variant(1), r.Value);
            } catch (const Exception &e) {
                Fail(e.Message());
            }
            Emit(ocMulConst, l.Slot, FConsts.AddConst(reciprocal));
        } else if (op == ocAdd && IsNumericOne(r.Value)) {
            Emit(ocincvar, l.Slot);
        } else {
            Emit(op + ocConstBase, l.Slot, FConsts.AddConst(r.Value));
        }
        return l;
    }
    if (l.IsConst) {
        l = Operand{false, {}, Load(l)};
    } else if (Size() - rStart == 1 && FCode.back().Opcode == ocmov && FCode.back().Operand1 == r.Slot
               && r.Slot == FSlot - 1) {
        r.Slot = FCode.back().Operand2;
        FCode.pop_back();
        --FSlot;
    }
    Emit(op, l.Slot, r.Slot);
    return l;
}

qint32 THalCompiler::Load(const Operand &o)
{
    const qint32 t = FreshSlot();
    const Variant &v = o.Value;
    const TVarType type = v.VarType();
    if (IsIntegerType(type)) {
        Emit(ocloadintconst, t, v.AsInteger());
    } else if (IsFloatType(type) && std::isfinite(v.AsDouble()) && v.AsDouble() == std::floor(v.AsDouble())
               && v.AsDouble() >= -2147483647.0 && v.AsDouble() <= 2147483647.0) {
        Emit(ocloadintconst, t, qint32(v.AsDouble()));
    } else if (type == varBoolean) {
        Emit(ocloadboolconst, t, v.VBoolean() ? -1 : 0);
    } else {
        Emit(ocloadconst, t, FConsts.AddConst(v));
    }
    return t;
}

THalCompiler::Operand THalCompiler::Factor()
{
    const NestingGuard nesting(*this);
    const Tok t = Take();
    switch (t.Code) {
    case tcInteger: return {true, Variant(int(t.IntValue))};
    case tcFloat: return {true, Variant(double(t.FloatValue))};
    case tcString: return {true, Variant(t.Str)};
    case rw_nil: return {true, Variant(0)};
    case rw_not:
    case Ch('-'): {
        Operand f = Factor();
        if (f.IsConst) {
            try {
                f.Value = t.Code == rw_not ? VarNot(f.Value) : VarNeg(f.Value);
            } catch (const Exception &e) {
                Fail(e.Message());
            }
        } else {
            Emit(t.Code == rw_not ? ocNot : ocNeg, f.Slot);
        }
        return f;
    }
    case Ch('+'): return Factor();
    case Ch('('): {
        const Operand e = ToSlot(Expression(Mode::Slot));
        if (!LookChar(')') && !LookChar(']'))
            SymbolExpected(QStringLiteral(")"));
        Take();
        return e;
    }
    case Ch('['): return ArrayLiteral();
    case tcIdent: return IdentFactor();
    default:
        if (IsDirective(t.Code)) {  // a routine named like a directive
            FCur.Code = tcIdent;
            return IdentFactor();
        }
        FailFmt(SExpectedFound, {QStringLiteral("Expression"), t.Text});
    }
}

THalCompiler::Operand THalCompiler::IdentFactor()
{
    const QString name = FCur.Text;
    if (SameNoCase(name, u"True"))
        return {true, Variant(true)};
    if (SameNoCase(name, u"False"))
        return {true, Variant(false)};
    int index;
    if (FindIdentAt(FPrefix, name, index)) {
        const TIdentListItem *d = FIdents.Items(index);
        if (d->IdentType == tivariable) {
            const qint32 t = FreshSlot();
            Emit(ocmov, t, d->Address);
            FPlainVar = true;
            return Postfix(Operand{false, {}, t});
        }
        if (d->IdentType == tifunction)
            return Postfix(CallRoutine(index));
        Fail(QStringLiteral("Неправильное использование процедуры"));
    }
    Variant value;
    if (FDeclConsts.Exists(name)) {
        FDeclConsts.GetValue(name, value);
        if (!LookChar('['))
            return {true, value};
        const qint32 t = FreshSlot();
        Emit(ocloadconst, t, FConsts.AddConst(value));
        return Postfix(Operand{false, {}, t});
    }
    if (SameNoCase(name, u"Unassigned"))
        return {true, Variant()};
    if (IsConstRegistered(name) && GetRegisteredConst(name, value))
        return {true, value};
    static const struct {
        const char16_t *Name;
        qint32 Op;
    } math[] = {{u"COS", ocCos}, {u"SIN", ocSin}, {u"EXP", ocExp}, {u"SQR", ocSqr},
                {u"SQRT", ocSqrt}, {u"LN", ocLn}, {u"ARCTAN", ocArcTan}};
    for (const auto &m : math)
        if (SameNoCase(name, m.Name))
            return MathFunction(m.Op);
    if (SameNoCase(name, u"Evaluate")) {
        const Operand e = ToSlot(Expression(Mode::Slot));
        Emit(ocEvaluate, e.Slot);
        return e;
    }
    if (LookChar('(') && IsClassRegistered(name)) {
        Take();
        const Operand f = ToSlot(Factor());
        ExpectChar(')', QStringLiteral(")"));
        return Postfix(f);
    }
    return CallByName(false);
}

THalCompiler::Operand THalCompiler::MathFunction(qint32 op)
{
    Operand a;
    if (LookChar('(')) {
        Take();
        a = Expression(Mode::Const);
        if (!LookChar(')') && !LookChar(']'))
            SymbolExpected(QStringLiteral(")"));
        Take();
    } else {
        a = Factor();
    }
    if (!a.IsConst) {
        Emit(op, a.Slot);
        return a;
    }
    double x;
    try {
        x = a.Value.AsDouble();
    } catch (const Exception &e) {
        Fail(e.Message());
    }
    double r;
    switch (op) {
    case ocCos: r = std::cos(x); break;
    case ocSin: r = std::sin(x); break;
    case ocExp: r = std::exp(x); break;
    case ocSqr: r = x * x; break;
    case ocSqrt: r = std::sqrt(x); break;
    case ocLn: r = std::log(x); break;
    default: r = std::atan(x); break;
    }
    return {true, Variant(r)};
}

std::vector<qint32> THalCompiler::ExpressionList(int most, const QString &tooMany)
{
    std::vector<qint32> list;
    for (;;) {
        if (int(list.size()) == most)
            FailFmt(tooMany, {most});
        list.push_back(ToSlot(Expression(Mode::Slot)).Slot);
        if (!LookChar(','))
            return list;
        Take();
    }
}

THalCompiler::Operand THalCompiler::ArrayLiteral()
{
    if (LookChar(']'))
        FailFmt(SExpectedFound, {QStringLiteral("Expression"), QStringLiteral("]")});
    const qint32 a = FreshSlot();
    const std::vector<qint32> elements =
        ExpressionList(MaxArrayLiteralElements, QStringLiteral("Too many elements in array literal (at most %d)"));
    ExpectChar(']', QStringLiteral("]"));
    Emit(ocvarraycreate, a, qint32(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        Emit(ocsetvarray, qint32(i), elements[i]);
        Emit(ocNop, a, 0);
    }
    return {false, {}, a};
}

THalCompiler::Operand THalCompiler::Postfix(Operand v)
{
    for (;;) {
        if (LookChar('.') && Look2().Code != Ch('.')) {
            Take();
            Emit(ocPushIDisp, v.Slot);
            v = CallByName(true);
        } else if (LookChar('[')) {
            const std::vector<qint32> idx = IndexList();
            Emit(ocGetItem2, qint32(idx.size()), v.Slot);
            PackBegin();
            for (const qint32 i : idx)
                PackWord(i);
            v = Operand{false, {}, idx[0]};
        } else {
            return v;
        }
    }
}

std::vector<qint32> THalCompiler::IndexList()
{
    Take();  // '['
    std::vector<qint32> idx;
    for (;;) {
        idx.push_back(ToSlot(Expression(Mode::Slot)).Slot);
        if (LookChar(',')) {
            Take();
            continue;
        }
        ExpectChar(']', QStringLiteral("]"));
        return idx;
    }
}

THalCompiler::Operand THalCompiler::CallByName(bool firstIsMember)
{
    Operand result;
    bool first = true;
    for (;;) {
        QString name;
        if (first && !firstIsMember) {
            name = FCur.Text;  // taken by the caller
            if (FHost->StrictSyntaxCheck() && FHost->GetUserVarID(name) == -1 && !IsIdentRegistered(name)
                && !FHost->HasNamedItem(name))
                FailFmt(QStringLiteral("Неизвестный идентификатор: %s"), {name});
        } else {
            const Tok t = Take();
            if (t.Code != tcIdent && !IsWordCode(t.Code))
                SymbolExpected(QStringLiteral("Identifier"));
            name = t.Text;
        }
        const bool member = firstIsMember || !first;
        first = false;
        const qint32 nameIndex = AddString(name);
        std::vector<qint32> args;
        if (LookChar('(') && Look2().Code == Ch(')')) {
            Take();
            Take();
        } else if (LookChar('(') || LookChar('[')) {
            const char closer = Take().Code == Ch('(') ? ')' : ']';
            for (;;) {
                if (int(args.size()) == MaxCallArguments)
                    FailFmt(STooManyArguments, {MaxCallArguments});
                const qint32 before = Size();
                FPlainVar = false;
                const Operand a = ToSlot(Expression(Mode::Slot));
                if (Size() - before == 1 && FPlainVar && FCode.back().Opcode == ocmov && FCode.back().Operand1 == a.Slot)
                    FCode.back().Opcode = ocMovRef;  // a declared variable goes by reference
                args.push_back(a.Slot);
                if (LookChar(',')) {
                    Take();
                    continue;
                }
                if (LookChar(closer)) {
                    Take();
                    break;
                }
                if (LookChar(')') || LookChar(']'))
                    SymbolExpected(QString(QChar::fromLatin1(closer)));
                FailFmt(SExpectedOr, {QStringLiteral(")"), QStringLiteral("]")});
            }
        }
        if (LookChar(':') && !FCaseLabel) {
            Take();
            ExpectChar('=', QStringLiteral("="));
            const Operand value = ToSlot(Expression(Mode::Slot));
            Emit(ocDispAssign, nameIndex, qint32(args.size()) + 1);
            PackBegin();
            for (const qint32 a : args)
                PackWord(a);
            PackWord(value.Slot);
            result = value;
            break;
        }
        const qint32 r = FreshSlot();
        if (args.empty()) {
            Emit(member ? ocScriptDispatch2 : ocScriptInvoke2, r, nameIndex);
        } else {
            Emit(member ? ocScriptDispatch : ocScriptInvoke, r, qint32(args.size()));
            PackBegin();
            PackWord(nameIndex);
            for (const qint32 a : args)
                PackWord(a);
        }
        result = Operand{false, {}, r};
        if (LookChar('.') && Look2().Code != Ch('.')) {
            Take();
            continue;
        }
        break;
    }
    Emit(ocPopIDisp);
    return result;
}

void THalCompiler::PushDefaults(const TIdentListItem &r, int from)
{
    const int n = int(r.Params().size());
    const int firstDefault = n - int(r.DefaultValues.size());
    for (int i = from; i < n; ++i) {
        const int k = i - firstDefault;
        if (k < 0)
            Fail(QStringLiteral("Bad parameters count"));
        Emit(ocPushConst, r.DefaultValues[std::size_t(k)]);
    }
}

THalCompiler::Operand THalCompiler::CallRoutine(int index)
{
    const TIdentListItem *r = FIdents.Items(index);
    const bool isFunction = r->IdentType == tifunction;
    if (isFunction)
        Emit(ocPush0);
    const int n = int(r->Params().size());
    const int firstDefault = n - int(r->DefaultValues.size());
    if (LookChar('(')) {
        Take();
        int i = 0;
        while (i < n) {
            if (LookChar(')') && i >= firstDefault)
                break;
            if (r->GetParam(i) == ptVar) {
                if (!LookIdent())
                    SymbolExpected(QStringLiteral("Variable name"));
                Emit(ocPushRef, DeclaredVariable(Take().Text)->Address);
            } else {
                Emit(ocPush, ToSlot(Expression(Mode::Slot)).Slot);
            }
            ++i;
            if (i == n)
                break;
            if (LookChar(',')) {
                Take();
                continue;
            }
            if (LookChar(')') && i >= firstDefault)
                break;
            SymbolExpected(QStringLiteral("Comma"));
        }
        PushDefaults(*r, i);
        ExpectChar(')', QStringLiteral(")"));
    } else {
        if (firstDefault > 0)
            Fail(QStringLiteral("Bad parameters count"));
        PushDefaults(*r, 0);
    }
    EmitJump(occall, r->Address);
    if (!isFunction)
        return Operand{false, {}, -1};
    const qint32 result = FreshSlot();
    Emit(ocPop, result);
    return Operand{false, {}, result};
}

THalCompiler::Operand THalCompiler::CallValue(qint32 v)
{
    Emit(ocPush0);
    Take();  // '('
    std::vector<qint32> args;
    if (!LookChar(')'))
        args = ExpressionList(MaxCallArguments, STooManyArguments);
    ExpectChar(')', QStringLiteral(")"));
    Emit(ocCallValue, v, qint32(args.size()));
    PackBegin();
    for (const qint32 a : args)
        PackWord(a);
    const qint32 r = FreshSlot();
    Emit(ocPop, r);
    return Operand{false, {}, r};
}

} // namespace vel
