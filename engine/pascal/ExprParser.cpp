// TExprParser and Evaluate: a Pascal-like expression evaluated from its text against a compiled,
// possibly stopped module.
#include "engine/pascal/ExprParser.h"
#include "engine/interp/DispatchMember.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/variant/VariantOps.h"
#include <QScopeGuard>
#include <algorithm>

namespace vel {

namespace {

// Works out an expression by recursive descent, computing Variants as it reads, without generating
// code. EvaluateOne calls Expression, which descends through Simple and Term to Factor, so the
// operators that bind tighter are handled deeper down. Factor turns names into values through
// Identifier, which asks the runner and the registries, and then follows each dot through
// MemberAccess. The levels share the FLook buffer: FillLookAhead peeks without consuming and Take
// then consumes, so the buffer must be refilled whenever tokens have been taken.
const QString SUnexpectedSymbol = QStringLiteral("Unexpected symbol : ");
const QString SUndeclaredIdentifier = QStringLiteral("Undeclared identifier: %s");
const QString SCantEvaluate = QStringLiteral("Can't evaluate : %s");
const QString SBadParamCount = QStringLiteral("Bad parameters count");
const QString SObjectTypeRequired = QStringLiteral("Object type required");
const QString SUnknownProperty = QStringLiteral("Property does not exist");
const QString STooManyArguments = QStringLiteral("Too many arguments in a call (at most %d)");

// Args stays in source order and is copied into a reversed array, so a caller can offer the same
// arguments to several objects in turn.
Variant CallMember(IDispatch *Object, const QString &Name, std::vector<Variant> &Args, bool &Found)
{
    // The dispatch interface wants the last argument first.
    std::vector<Variant> reversed(Args.rbegin(), Args.rend());
    Variant value;
    QString error;
    Found = GetObjectProperty(Object, Name, int(reversed.size()), reversed.data(), value, error);
    // A failure that comes with a text is raised at once. Found left false with no text tells the
    // caller to look elsewhere or report the name itself.
    if (!Found && !error.isEmpty())
        throw Exception(error);
    return value;
}

} // namespace

VEL_PUBLISHED(TExprParser) {}

// The runner is kept as a plain pointer and used without a null test, so it must be valid for as
// long as expressions are evaluated.
TExprParser::TExprParser(TDelphiRunner *Runner) : TCustomDCParser(nullptr), FRunner(Runner)
{
    InitDelphiSyntax();
}

Variant TExprParser::EvaluateOne()
{
    const Variant value = Expression();
    // Text after a whole expression is a mistake of its writer, not something to drop unseen.
    if (NextValidToken() != tokEOF)
        throw Exception(SUnexpectedSymbol + TokenString());
    return value;
}

// ---- look-ahead ----

void TExprParser::FillLookAhead()
{
    // The saved state puts the scanner back where it was, so the tokens copied into FLook are read
    // again by the next NextToken.
    PushState();
    for (TLook &l : FLook) {
        l.Kind = NextToken();
        l.Text = TokenString();
        l.ResWordID = ResWordID();
    }
    PopState();
}

bool TExprParser::LookChar(int n, char16_t c)
{
    const TLook &l = FLook[n];
    return l.Kind == tokWhiteChar && l.Text.size() == 1 && l.Text[0] == c;
}

bool TExprParser::LookWord(int n, const char *Word)
{
    const TLook &l = FLook[n];
    return l.Kind == tokResWord && l.Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

bool TExprParser::IsWord(const char *Word) const
{
    return Token() == tokResWord && TokenString().compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

void TExprParser::Take(int n)
{
    for (int i = 0; i < n; ++i)
        NextToken();
}

// ---- expressions ----

Variant TExprParser::Expression()
{
    // At most one comparison is taken per call. In "1 < 2 = True" the second operator is left over
    // and EvaluateOne rejects it, while "(1 < 2) = True" works because the parentheses start a new
    // Expression.
    const Variant left = Simple();
    FillLookAhead();
    TVarCompareOp op;
    int length = 1;
    if (LookChar(0, '='))
        op = TVarCompareOp::Equal;
    else if (LookChar(0, '>')) {
        op = LookChar(1, '=') ? TVarCompareOp::GreaterEqual : TVarCompareOp::Greater;
        length = op == TVarCompareOp::Greater ? 1 : 2;
    } else if (LookChar(0, '<')) {
        if (LookChar(1, '='))
            op = TVarCompareOp::LessEqual;
        else if (LookChar(1, '>'))
            op = TVarCompareOp::NotEqual;
        else
            op = TVarCompareOp::Less;
        // The two-character operators arrive as two tokens, so both must be taken before the right
        // side is read.
        length = op == TVarCompareOp::Less ? 1 : 2;
    } else
        return left;
    Take(length);
    const Variant right = Simple();
    return Variant(VarCompare(left, right, op));
}

// Folds operators of equal rank from the left: "10 - 3 - 2" holds 10, then 7, then 5. An entry
// with a zero Char is matched by its word instead.
Variant TExprParser::BinaryLevel(std::initializer_list<TOperator> Operators, Variant (TExprParser::*Operand)())
{
    Variant v = (this->*Operand)();
    for (;;) {
        FillLookAhead();
        const TOperator *found = nullptr;
        for (const TOperator &o : Operators)
            if (o.Char ? LookChar(0, o.Char) : LookWord(0, o.Word)) {
                found = &o;
                break;
            }
        if (!found)
            return v;
        Take(1);
        // The right operand is evaluated whatever the left one holds, so "and" and "or" do not
        // short-circuit and a function called on the right still runs.
        const Variant right = (this->*Operand)();
        v = VarBinaryOp(found->Op, v, right);
    }
}

Variant TExprParser::Simple()
{
    return BinaryLevel({{u'+', nullptr, TVarOp::Add}, {u'-', nullptr, TVarOp::Sub}, {0, "or", TVarOp::Or}, {0, "xor", TVarOp::Xor}},
                       &TExprParser::Term);
}

Variant TExprParser::Term()
{
    return BinaryLevel({{0, "shl", TVarOp::Shl},
                        {0, "shr", TVarOp::Shr},
                        {0, "and", TVarOp::And},
                        {0, "div", TVarOp::IntDiv},
                        {0, "mod", TVarOp::Mod},
                        {u'*', nullptr, TVarOp::Mul},
                        {u'/', nullptr, TVarOp::RealDiv}},
                       &TExprParser::Factor);
}

Variant TExprParser::Factor()
{
    // Parentheses, signs, "not" and call arguments all recurse through here, so this one counter
    // bounds the stack depth. The guard lowers it on exceptions too, which keeps the parser usable
    // after an error.
    if (FNesting >= MaxNestingDepth)
        Error(SExpressionTooComplex);
    ++FNesting;
    const auto leave = qScopeGuard([this] { --FNesting; });
    Variant v;
    switch (NextToken()) {
    case tokString:
        v = StringValue();
        break;
    case tokInteger:
        v = Variant(StrToInt(TokenString()));
        break;
    case tokFloat:
        v = Variant(StrToFloat(TokenString()));
        break;
    case tokResWord:
        // There is no separate null object value: nil is the integer 0.
        if (IsWord("nil"))
            v = Variant(0);
        else if (IsWord("not"))
            v = VarNot(Factor());
        else
            throw Exception(SUnexpectedSymbol + TokenString());
        break;
    case tokSymbol:
        v = Identifier(TokenString());
        break;
    default:
        if (IsTokenChar(u'(')) {
            v = Expression();
            ExpectClose();
        } else if (IsTokenChar(u'+'))
            v = Factor();
        else if (IsTokenChar(u'-'))
            v = VarNeg(Factor());
        else
            throw Exception(SUnexpectedSymbol + TokenString());
    }
    // Each pass replaces v with the member's value, so "a.b.c" reads b from a, then c from that
    // result.
    for (;;) {
        FillLookAhead();
        if (!LookChar(0, '.'))
            return v;
        Take(1);
        v = MemberAccess(v);
    }
}

Variant TExprParser::StringValue() const
{
    QString s = TokenString();
    // The outer quotes go first, then each doubled quote becomes one: 'it''s' yields it's.
    if (s.size() >= 2 && s.startsWith(u'\'') && s.endsWith(u'\''))
        s = s.mid(1, s.size() - 2);
    return Variant(s.replace(QStringLiteral("''"), QStringLiteral("'")));
}

void TExprParser::ExpectClose()
{
    NextToken();
    if (!IsTokenChar(u')'))
        ErrorFmt(SSymbolExpected, {QStringLiteral(")")});
}

// ---- names ----

Variant TExprParser::Identifier(const QString &Name)
{
    // The order of the lookups decides which meaning wins: True and False, module constants,
    // registered constants, casts, script identifiers, and last the named items and their members.
    if (Name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return Variant(true);
    if (Name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return Variant(false);
    Variant v;
    if (FRunner->FindConstant(Name, v))
        return v;
    if (IsConstRegistered(Name) && GetRegisteredConst(Name, v))
        return v;
    // A class name before a parenthesis is a cast that yields its operand unchanged. Without the
    // parenthesis the name falls through to the later lookups.
    if (IsClassRegistered(Name)) {
        FillLookAhead();
        if (LookChar(0, '(')) {
            Take(1);
            v = Expression();
            ExpectClose();
            return v;
        }
    }
    if (ScriptIdentifier(Name, v))
        return v;
    return NamedObject(Name);
}

bool TExprParser::ScriptIdentifier(const QString &Name, Variant &Value)
{
    const TIdentListItem *d = FRunner->FindScriptIdent(Name);
    if (!d)
        return false;
    switch (d->IdentType) {
    case tivariable:
        Value = FRunner->VariableValue(*d);
        return true;
    case tiprocedure:
        ErrorFmt(SCantEvaluate, {Name});
    case tifunction:
        break;
    }
    std::vector<Variant> args = Arguments();
    // The count must match the declaration exactly. A function named without parentheses passes
    // zero arguments.
    if (int(args.size()) != d->Params().size())
        throw Exception(SBadParamCount);
    // CallFunction takes the last argument first.
    std::reverse(args.begin(), args.end());
    Value = FRunner->CallFunction(*d, args);
    return true;
}

Variant TExprParser::NamedObject(const QString &Name)
{
    // Arguments are read once, before the search, since reading consumes text and may run
    // functions. Every item tried then gets the same values.
    std::vector<Variant> args = Arguments();
    auto tryItem = [&](const QString &ItemName, IDispatch *Item, Variant &Value) {
        if (!Item)
            return false;
        if (SameText(ItemName, Name)) {
            Value = Variant(Item);
            return true;
        }
        bool found = false;
        // Finding a member means calling it, so the search itself yields the value.
        Value = CallMember(Item, Name, args, found);
        return found;
    };
    Variant v;
    const TStringList &globals = FRunner->GlobalItems();
    // Global items come before the full item list, and in both a higher index wins over a lower
    // one.
    for (int i = globals.Count() - 1; i >= 0; --i)
        if (tryItem(globals[i], FRunner->FindItem(globals[i]), v))
            return v;
    for (int i = FRunner->ItemCount() - 1; i >= 0; --i)
        if (tryItem(FRunner->ItemName(i), FRunner->ItemDispatch(i), v))
            return v;
    throw Exception(Format(SUndeclaredIdentifier, {Name}));
}

Variant TExprParser::MemberAccess(const Variant &Value)
{
    // Deref lets a variable that holds a reference to an object pass the test. A null object is
    // refused here, before any member is looked up.
    const Variant &object = Value.Deref();
    if (object.VarType() != varDispatch || !object.VDispatch())
        Error(SObjectTypeRequired);
    NextToken();
    const QString name = TokenString();
    std::vector<Variant> args = Arguments();
    bool found = false;
    Variant result = CallMember(object.VDispatch(), name, args, found);
    if (!found)
        throw Exception(name + QStringLiteral(" : ") + SUnknownProperty);
    return result;
}

std::vector<Variant> TExprParser::Arguments()
{
    std::vector<Variant> args;
    FillLookAhead();
    if (!LookChar(0, '('))
        return args;
    Take(1);
    // The buffer still starts with the parenthesis just taken, so it is refilled before testing
    // for an empty list. "f()" and "f" both give no arguments.
    FillLookAhead();
    if (LookChar(0, ')')) {
        Take(1);
        return args;
    }
    for (;;) {
        // Tested before the next argument is parsed, so exactly MaxArguments are accepted and one
        // more raises.
        if (int(args.size()) == MaxArguments)
            throw Exception(Format(STooManyArguments, {MaxArguments}));
        args.push_back(Expression());
        FillLookAhead();
        if (!LookChar(0, ','))
            break;
        Take(1);
    }
    ExpectClose();
    return args;
}

// Evaluates nothing itself: it wraps the text as the result assignment of a script function named
// Calculate and returns that source. Text must therefore be a single expression without a closing
// semicolon.
QString Evaluate(const QString &Text)
{
    return QStringLiteral("function Calculate : integer;\r\nbegin\r\nresult := ") + Text
           + QStringLiteral(";\r\n") + QStringLiteral("end;");
}

} // namespace vel
