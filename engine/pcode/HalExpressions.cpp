// The compiler's expressions: operators, factors, calls by name and of routines.
#include "engine/pcode/HalCompilerWords.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <cmath>
#include <span>

namespace vel {

using namespace halc;

// ---- expressions ----

// const-expression = expression ;  (whose value is known while compiling)
Variant THalCompiler::ConstExpression()
{
    // Mode::Const matters here: Mode::Slot would load a folded value into a slot and return an
    // operand that is no longer constant, so the check below would reject even a plain literal.
    const Operand r = Expression(Mode::Const);
    if (!r.IsConst)
        Fail(QStringLiteral("Constant expression expected"));
    return r.Value;
}

// expression = simple [ ( "<" | "<=" | "<>" | ">" | ">=" | "=" ) simple ] ;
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
    // At most one comparison is read per expression. In "a < b < c" the second "<" is left for the
    // caller to deal with.
    if (op) {
        // The code size before the right operand lets Binary see how many instructions that
        // operand produced.
        const qint32 rs = Size();
        const Operand r = Simple();
        l = Binary(op, l, r, rs);
    }
    // In Slot mode the caller needs a slot number, so a folded constant is loaded now. In Const
    // mode it stays a value that can still be folded or checked.
    if (mode == Mode::Slot && l.IsConst)
        l = Operand{false, {}, Load(l)};
    return l;
}


namespace {

// Pairs an operator's token code with its opcode. OperatorLevel uses 0 for "no operator here", so
// no entry may have an opcode of 0.
struct OperatorToken {
    qint32 Code;
    qint32 Op;
};
const OperatorToken kAdditive[] = {{Ch('+'), ocAdd}, {Ch('-'), ocSub}, {rw_or, ocOr}, {rw_xor, ocXor}};
const OperatorToken kMultiplicative[] = {{Ch('*'), ocMul}, {Ch('/'), ocSlash}, {rw_div, ocDiv}, {rw_mod, ocMod},
                                         {rw_and, ocAnd}, {rw_shl, ocShl}, {rw_shr, ocShr}};

} // namespace


// simple = term { ( "+" | "-" | "or" | "xor" ) term } ;
THalCompiler::Operand THalCompiler::Simple() { return OperatorLevel(true); }

// term = factor { ( "*" | "/" | "div" | "mod" | "and" | "shl" | "shr" ) factor } ;
THalCompiler::Operand THalCompiler::Term() { return OperatorLevel(false); }

// One level of left-associative operators: terms joined by additive ones, or
// factors joined by multiplicative ones.
THalCompiler::Operand THalCompiler::OperatorLevel(bool additive)
{
    // Each level reads its operands from the next tighter one, which gives the precedence: in "a +
    // b * c" the additive level asks Term for "b * c" as a whole.
    auto operand = [&] { return additive ? Term() : Factor(); };
    Operand l = operand();
    for (;;) {
        qint32 op = 0;
        for (const OperatorToken &t : additive ? std::span<const OperatorToken>(kAdditive)
                                               : std::span<const OperatorToken>(kMultiplicative))
            if (Look().Code == t.Code)
                op = t.Op;
        // A token outside this level's table ends the level untaken, so the looser level or the
        // caller sees it next.
        if (!op)
            return l;
        Take();
        // "or" and "and" may skip their right operand, so Shortcut has to place a jump before that
        // operand is read. "xor" needs both sides and takes the ordinary path.
        if (op == ocOr || op == ocAnd) {
            l = Shortcut(op, l, op == ocOr);
        } else {
            const qint32 rs = Size();
            const Operand r = operand();
            // The result becomes the left operand of the next round, so "10 - 4 - 3" folds to 6
            // and then to 3.
            l = Binary(op, l, r, rs);
        }
    }
}

// Compiles "or" and "and" so that the right operand can be jumped over. Both paths must leave the
// result in the left operand's slot: Binary writes there when the right side runs, and a taken
// jump leaves the left value there as the result.
THalCompiler::Operand THalCompiler::Shortcut(qint32 op, Operand l, bool isOr)
{
    auto right = [&] { return isOr ? Term() : Factor(); };
    if (l.IsConst) {
        // Only a Boolean constant can decide alone: "True or x" is True and "False and x" is
        // False. The right operand must still be parsed so that its tokens are consumed.
        if (l.Value.VarType() == varBoolean && l.Value.VBoolean() == isOr) {
            right();  // read, but the left operand decides
            return l;
        }
        // Other constants need both sides. With two integers the operator works on the values, so
        // "6 and 3" folds to 2.
        const qint32 rs = Size();
        const Operand r = right();
        return Binary(op, l, r, rs);
    }
    const qint32 skip = FLabels.NewLabel();
    EmitCond(isOr ? ocTrueCheck : ocFalseCheck, l.Slot, skip);
    // Measured after the conditional jump, so that the jump is not counted among the right
    // operand's instructions.
    const qint32 rs = Size();
    const Operand r = right();
    l = Binary(op, l, r, rs);
    // The label comes after the combining instruction, since a skipped right operand leaves its
    // slot unset.
    PlaceLabel(skip);
    return l;
}

// Combines two operands by folding two constants, by using an opcode with a constant operand, or
// by a slot-to-slot instruction. A result computed at run time overwrites the left slot, so that
// slot must be a temporary and never a variable's own. rStart is the code size from before the
// right operand was parsed.
THalCompiler::Operand THalCompiler::Binary(qint32 op, Operand l, Operand r, qint32 rStart)
{
    if (l.IsConst && r.IsConst) {
        // A failure while folding, such as an integer division by zero, becomes a compile error
        // instead of leaving the compiler as a variant exception.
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
        // Division by a constant becomes multiplication by its reciprocal: "x / 4" emits a
        // multiply by 0.25. Zero has no reciprocal, so it is refused first.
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
            // Adding one works on the slot in place and needs no entry in the constant table.
            Emit(ocincvar, l.Slot);
        } else {
            // Relies on the opcode numbering: the constant form of each operator that gets here
            // lies exactly ocConstBase above its slot form. A new binary operator must keep that
            // distance.
            Emit(op + ocConstBase, l.Slot, FConsts.AddConst(r.Value));
        }
        return l;
    }
    // The left constant is loaded after the right operand's code. For "10 - x" the copy of x is
    // made first, then 10 goes into a newer slot, and that newer slot receives the result.
    if (l.IsConst) {
        // Drops a needless copy. "a + b" would copy a to t0 and b to t1, then add t1 to t0; here
        // the second copy is removed and b is read directly. The right operand must be that single
        // ocmov, so nothing else uses the temporary, and its slot must be the newest one, because
        // lowering FSlot gives back only the last slot.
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

// Puts a constant into a fresh slot with the most compact load that fits and returns the slot
// number.
qint32 THalCompiler::Load(const Operand &o)
{
    const qint32 t = FreshSlot();
    const Variant &v = o.Value;
    const TVarType type = v.VarType();
    if (IsIntegerType(type)) {
        // Integers travel inside the instruction, without a constant table entry.
        Emit(ocloadintconst, t, v.AsInteger());
    } else if (IsFloatType(type) && std::isfinite(v.AsDouble()) && v.AsDouble() == std::floor(v.AsDouble())
               && v.AsDouble() >= -2147483647.0 && v.AsDouble() <= 2147483647.0) {
        // A whole floating value within the bounds is loaded as an integer, so 2.0 loads as 2
        // while 2.5 goes to the constant table. The bounds also keep the conversion to qint32
        // defined.
        Emit(ocloadintconst, t, qint32(v.AsDouble()));
    } else if (type == varBoolean) {
        // True is encoded as -1 and False as 0.
        Emit(ocloadboolconst, t, v.VBoolean() ? -1 : 0);
    } else {
        Emit(ocloadconst, t, FConsts.AddConst(v));
    }
    return t;
}

// factor = integer | real | string | "nil" | ( "not" | "-" | "+" ) factor
//        | "(" expression ( ")" | "]" ) | array-literal | ident-factor ;
THalCompiler::Operand THalCompiler::Factor()
{
    // Nested expressions recurse through Factor: both "((x))" and "- - x" enter it again, so the
    // guard is held here until the factor is complete.
    const NestingGuard nesting(*this);
    const Tok t = Take();
    switch (t.Code) {
    case tcInteger: return {true, Variant(int(t.IntValue))};
    case tcFloat: return {true, Variant(double(t.FloatValue))};
    case tcString: return {true, Variant(t.Str)};
    // "nil" is the integer constant 0 and takes part in folding like any other integer.
    case rw_nil: return {true, Variant(0)};
    case rw_not:
    case Ch('-'): {
        // The operand is a factor, so these signs bind tighter than every binary operator: "not a
        // = b" means "(not a) = b". Postfixes belong to that factor and apply first, so "-x[1]"
        // negates the element.
        Operand f = Factor();
        if (f.IsConst) {
            try {
                f.Value = t.Code == rw_not ? VarNot(f.Value) : VarNeg(f.Value);
            } catch (const Exception &e) {
                Fail(e.Message());
            }
        } else {
            // Changes the operand's slot in place, which is possible because a variable's value
            // has already been copied to a temporary.
            Emit(t.Code == rw_not ? ocNot : ocNeg, f.Slot);
        }
        return f;
    }
    case Ch('+'): return Factor();
    case Ch('('): {
        // A parenthesised value always leaves in a slot. "(1 + 2)" is folded to 3 and loaded, and
        // the surrounding expression no longer sees a constant.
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
            // The token is recast as an identifier before IdentFactor, which reads the name from
            // FCur.
            FCur.Code = tcIdent;
            return IdentFactor();
        }
        FailFmt(SExpectedFound, {QStringLiteral("Expression"), t.Text});
    }
}

// ident-factor = "True" | "False" | variable postfix | function-ident [ actual-params ] postfix
//              | const-ident [ postfix ] | "Unassigned" | registered-const
//              | math-function | "Evaluate" ... | class-ident "(" ")" | call-by-name ;
THalCompiler::Operand THalCompiler::IdentFactor()
{
    // The identifier has already been taken, so its text comes from FCur. The order of the tests
    // below decides which meaning wins: a declared variable named "Cos" hides the math function,
    // but nothing declared can hide "True" or "False".
    const QString name = FCur.Text;
    if (SameNoCase(name, u"True"))
        return {true, Variant(true)};
    if (SameNoCase(name, u"False"))
        return {true, Variant(false)};
    int index;
    if (FindIdentAt(FPrefix, name, index)) {
        const TIdentListItem *d = FIdents.Items(index);
        if (d->IdentType == tivariable) {
            // Operators write their result over the left slot, so the variable is copied first;
            // otherwise "x * 2" would change x. Binary removes the copy when it turns out to be
            // unneeded.
            const qint32 t = FreshSlot();
            Emit(ocmov, t, d->Address);
            // Tells CallByName that a declared variable was read, which lets it pass a lone
            // variable by reference.
            FPlainVar = true;
            return Postfix(Operand{false, {}, t});
        }
        if (d->IdentType == tifunction)
            return Postfix(CallRoutine(index));
        Fail(QStringLiteral("Неправильное использование процедуры"));
    }
    if (FHost->IsScriptModuleName(name))
        return CallByName(false);
    Variant value;
    if (FDeclConsts.Exists(name)) {
        FDeclConsts.GetValue(name, value);
        // Without an index the constant stays foldable. Indexing works on a slot, so only then is
        // the value loaded.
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
        // The instruction has one operand, which is both the input and the place of the result.
        Emit(ocEvaluate, e.Slot);
        return e;
    }
    // A registered class name before "(" emits nothing of its own: the inner factor passes through
    // unchanged, so "TName(x).Member" compiles like "x.Member". Without the parenthesis the name
    // falls through to a call by name.
    if (LookChar('(') && IsClassRegistered(name)) {
        Take();
        const Operand f = ToSlot(Factor());
        ExpectChar(')', QStringLiteral(")"));
        return Postfix(f);
    }
    return CallByName(false);
}

// math-function = ( "Cos" | "Sin" | "Exp" | "Sqr" | "Sqrt" | "Ln" | "ArcTan" )
//                 [ "(" expression ( ")" | "]" ) ] ;
THalCompiler::Operand THalCompiler::MathFunction(qint32 op)
{
    Operand a;
    // The parentheses are handled here because Factor would force their content into a slot and so
    // prevent folding. Without them only one factor is the argument: "Sin x + 1" adds 1 to the
    // sine.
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
    // A constant that does not convert to a number, such as a word in quotes, is reported as a
    // compile error.
    try {
        x = a.Value.AsDouble();
    } catch (const Exception &e) {
        Fail(e.Message());
    }
    double r;
    // Results outside a function's domain are not errors here: the square root of -1 folds to NaN,
    // which Load then sends to the constant table.
    switch (op) {
    case ocCos: r = std::cos(x); break;
    case ocSin: r = std::sin(x); break;
    case ocExp: r = std::exp(x); break;
    case ocSqr: r = x * x; break;
    case ocSqrt: r = std::sqrt(x); break;
    case ocLn: r = std::log(x); break;
    default: r = std::atan(x); break;
    }
    // The folded result is a double, so Sqr(3) gives 9.0; if it needs a slot, Load emits it as the
    // integer 9.
    return {true, Variant(r)};
}

// expression-list = expression { "," expression } ;  (at most MOST of them)
std::vector<qint32> THalCompiler::ExpressionList(int most, const QString &tooMany)
{
    std::vector<qint32> list;
    for (;;) {
        // Checked before each element is parsed: with a limit of 2, "a, b" passes and "a, b, c"
        // fails before c is read. At least one expression is required, so callers handle an empty
        // list themselves.
        if (int(list.size()) == most)
            FailFmt(tooMany, {most});
        list.push_back(ToSlot(Expression(Mode::Slot)).Slot);
        if (!LookChar(','))
            return list;
        Take();
    }
}

// array-literal = "[" expression-list "]" ;  (after the "[")
THalCompiler::Operand THalCompiler::ArrayLiteral()
{
    if (LookChar(']'))
        FailFmt(SExpectedFound, {QStringLiteral("Expression"), QStringLiteral("]")});
    // The array's slot is reserved before the elements take theirs, but the array is created only
    // after all elements have been computed.
    const qint32 a = FreshSlot();
    const std::vector<qint32> elements =
        ExpressionList(MaxArrayLiteralElements, QStringLiteral("Too many elements in array literal (at most %d)"));
    ExpectChar(']', QStringLiteral("]"));
    Emit(ocvarraycreate, a, qint32(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Storing an element needs three numbers, so it takes two instructions: index and value
        // slot here, then an ocNop that carries the array's slot. The pair must stay adjacent.
        Emit(ocsetvarray, qint32(i), elements[i]);
        Emit(ocNop, a, 0);
    }
    return {false, {}, a};
}

// postfix = { "." call-by-name | index-list } ;
THalCompiler::Operand THalCompiler::Postfix(Operand v)
{
    for (;;) {
        // Two dots in a row are not member access, so they are left for the caller.
        if (LookChar('.') && Look2().Code != Ch('.')) {
            Take();
            // The object is pushed for the member calls, which name no object slot of their own;
            // CallByName emits the matching ocPopIDisp when the chain ends.
            Emit(ocPushIDisp, v.Slot);
            v = CallByName(true);
        } else if (LookChar('[')) {
            const std::vector<qint32> idx = IndexList();
            // The instruction holds the index count and the indexed slot, and the index slots
            // follow as packed words. The first index slot is reused for the result; IndexList
            // returns at least one, so idx[0] exists.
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

// index-list = "[" expression { "," expression } "]" ;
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

// call-by-name = member { "." member } [ ":=" expression ] ;
// member = ident [ "(" [ expression-list ] ")" | "[" expression-list "]" ] ;
// (the first ident is the caller's when FIRSTISMEMBER is false; ":=" ends the chain)
THalCompiler::Operand THalCompiler::CallByName(bool firstIsMember)
{
    Operand result;
    bool first = true;
    for (;;) {
        QString name;
        if (first && !firstIsMember) {
            name = FCur.Text;  // taken by the caller
            // Strict checking covers only the leading name. Members after a dot belong to an
            // object that is known only at run time.
            if (FHost->StrictSyntaxCheck() && FHost->GetUserVarID(name) == -1 && !IsIdentRegistered(name)
                && !FHost->HasNamedItem(name))
                FailFmt(QStringLiteral("Неизвестный идентификатор: %s"), {name});
        } else {
            const Tok t = Take();
            // Reserved words are accepted as member names, since after a dot they cannot start a
            // statement.
            if (t.Code != tcIdent && !IsWordCode(t.Code))
                SymbolExpected(QStringLiteral("Identifier"));
            name = t.Text;
        }
        // In "A.B" the leading A is invoked by name and B is dispatched as a member. When the
        // caller has already pushed an object, the first name is a member too.
        const bool member = firstIsMember || !first;
        first = false;
        const qint32 nameIndex = AddString(name);
        std::vector<qint32> args;
        // Empty parentheses compile exactly like none at all.
        if (LookChar('(') && Look2().Code == Ch(')')) {
            Take();
            Take();
        } else if (LookChar('(') || LookChar('[')) {
            const char closer = Take().Code == Ch('(') ? ')' : ']';
            for (;;) {
                if (int(args.size()) == MaxCallArguments)
                    FailFmt(STooManyArguments, {MaxCallArguments});
                const qint32 before = Size();
                // Cleared for each argument, so that a variable read in an earlier one does not
                // count. The size test then rules out anything beyond the bare copy: "F(x)" passes
                // x by reference, "F(x + 1)" passes a value.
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
        // While FCaseLabel is set, a colon is left for the caller instead of starting an
        // assignment.
        if (LookChar(':') && !FCaseLabel) {
            Take();
            ExpectChar('=', QStringLiteral("="));
            const Operand value = ToSlot(Expression(Mode::Slot));
            // The count includes the assigned value, which is packed last: "a.Items[2] := x" has a
            // count of 2, with the index slot followed by the value slot.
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
            // Without arguments the name index fits in the instruction. The longer form below
            // keeps the argument count there and packs the name index first, so "F(a, b)" has a
            // count of 2 but three packed words.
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
    // Emitted once for the whole chain, whether it ended in a value or an assignment.
    Emit(ocPopIDisp);
    return result;
}

// Pushes the defaults of the parameters from index "from" on; when that equals the parameter count
// it pushes nothing. Defaults belong to the last parameters: with three parameters and one
// default, firstDefault is 2, so starting at 2 pushes entry 0, while starting at 1 gives k = -1
// and fails.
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

// actual-params = "(" [ argument { "," argument } ] ")" ;  (trailing arguments with
// defaults may be left out; a var parameter's argument is a variable's name)
THalCompiler::Operand THalCompiler::CallRoutine(int index)
{
    const TIdentListItem *r = FIdents.Items(index);
    const bool isFunction = r->IdentType == tifunction;
    // A function's result cell is pushed before its arguments and popped into a slot after the
    // call. Procedures have no such cell.
    if (isFunction)
        Emit(ocPush0);
    const int n = int(r->Params().size());
    const int firstDefault = n - int(r->DefaultValues.size());
    if (LookChar('(')) {
        Take();
        int i = 0;
        while (i < n) {
            // The list may close early only once every parameter without a default has an
            // argument.
            if (LookChar(')') && i >= firstDefault)
                break;
            if (r->GetParam(i) == ptVar) {
                if (!LookIdent())
                    SymbolExpected(QStringLiteral("Variable name"));
                // A var parameter pushes the variable's own address rather than a temporary copy,
                // so only a bare name is accepted; in "x + 1" the "+" fails the separator check.
                Emit(ocPushRef, DeclaredVariable(Take().Text)->Address);
            } else {
                Emit(ocPush, ToSlot(Expression(Mode::Slot)).Slot);
            }
            ++i;
            // After the last parameter no comma is accepted, so a surplus argument fails at the
            // closing parenthesis.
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
        // A call without parentheses is valid only if every parameter has a default, or if there
        // are none.
        if (firstDefault > 0)
            Fail(QStringLiteral("Bad parameters count"));
        PushDefaults(*r, 0);
    }
    EmitJump(occall, r->Address);
    // Slot -1 marks the absence of a value and must not be used as an operand. IdentFactor refuses
    // procedures before they get here.
    if (!isFunction)
        return Operand{false, {}, -1};
    const qint32 result = FreshSlot();
    Emit(ocPop, result);
    return Operand{false, {}, result};
}

// value-call = "(" [ expression-list ] ")" ;  (a call of the value a variable holds)
THalCompiler::Operand THalCompiler::CallValue(qint32 v)
{
    // The result cell is pushed before the arguments are computed. Calls nested in the arguments
    // push and pop their own cells above it.
    Emit(ocPush0);
    Take();  // '('
    std::vector<qint32> args;
    // ExpressionList demands at least one expression, so an empty list is handled here.
    if (!LookChar(')'))
        args = ExpressionList(MaxCallArguments, STooManyArguments);
    ExpectChar(')', QStringLiteral(")"));
    // Unlike CallRoutine, the arguments are not pushed: their slots follow the instruction as
    // packed words, and the count tells how many.
    Emit(ocCallValue, v, qint32(args.size()));
    PackBegin();
    for (const qint32 a : args)
        PackWord(a);
    const qint32 r = FreshSlot();
    Emit(ocPop, r);
    return Operand{false, {}, r};
}

} // namespace vel
