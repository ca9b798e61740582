// What the data instructions do to their slots: arithmetic with the integer fast path,
// comparisons, jump tests, moves and indexing.
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/CompWrapper.h"
#include "platform/variant/VariantOps.h"
#include <cmath>

namespace vel::pcode {

namespace {

bool BothInt(const Variant &d, const Variant &s) { return d.VarType() == varInteger && s.VarType() == varInteger; }
bool BothBool(const Variant &d, const Variant &s) { return d.VarType() == varBoolean && s.VarType() == varBoolean; }

// BaseOpcode reduces an opcode to its basic form first, so variants share one case. Whatever is
// not listed counts as Equal.
TVarCompareOp RelationOf(qint32 op)
{
    switch (BaseOpcode(op)) {
    case ocGreaterEqual: case ocIfGreaterEqual: return TVarCompareOp::GreaterEqual;
    case ocLessEqual: case ocIfLessEqual: return TVarCompareOp::LessEqual;
    case ocGreater: case ocIfGreater: return TVarCompareOp::Greater;
    case ocLess: case ocIfLess: return TVarCompareOp::Less;
    case ocNotEqual: case ocIfNotEqual: return TVarCompareOp::NotEqual;
    default: return TVarCompareOp::Equal;
    }
}

// Equality and order take different paths: EqualityRule decides the first, VarCompare the second.
// For NotEqual the rule's answer is compared with false, so equal values give false.
bool Relation(qint32 op, const Variant &d, const Variant &s)
{
    // Two integers: the equality rule compares them as integers too.
    if (BothInt(d, s))
        return IntRelationFor(op, d.VInteger(), s.VInteger());
    const TVarCompareOp r = RelationOf(op);
    if (r == TVarCompareOp::Equal || r == TVarCompareOp::NotEqual)
        return EqualityRule(d, s) == (r == TVarCompareOp::Equal);
    return VarCompare(d, s, r);
}

// An object reference counts as its pointer value, so a nil reference equals 0, and so does null.
qint64 AsRuleInteger(const Variant &v)
{
    switch (v.VarType()) {
    case varSmallint: return v.VSmallint();
    case varInteger: return v.VInteger();
    case varDispatch: return qint64(reinterpret_cast<quintptr>(v.VDispatch()));
    default: return 0;  // null
    }
}

} // namespace

// d is both the left operand and the result. The fast path is tried first, then two booleans,
// which keep a boolean result: true xor true gives false. The rest goes through the table, where
// ocIncBy and ocDecBy share Add and Sub.
void Arith(qint32 op, Variant &d, const Variant &s)
{
    const qint32 base = BaseOpcode(op);
    if (ArithFast(op, d, s))
        return;
    if (BothBool(d, s) && (base == ocOr || base == ocXor || base == ocAnd)) {
        const bool a = d.VBoolean(), b = s.VBoolean();
        d.SetBoolean(base == ocOr ? (a || b) : base == ocXor ? (a != b) : (a && b));
        return;
    }
    static const struct {
        qint32 Op;
        TVarOp Var;
    } ops[] = {{ocAdd, TVarOp::Add}, {ocIncBy, TVarOp::Add}, {ocSub, TVarOp::Sub}, {ocDecBy, TVarOp::Sub},
               {ocMul, TVarOp::Mul}, {ocDiv, TVarOp::IntDiv}, {ocMod, TVarOp::Mod}, {ocShl, TVarOp::Shl},
               {ocShr, TVarOp::Shr}, {ocOr, TVarOp::Or}, {ocXor, TVarOp::Xor}, {ocAnd, TVarOp::And},
               {ocSlash, TVarOp::RealDiv}};
    for (const auto &o : ops)
        if (o.Op == base) {
            VarOpInPlace(o.Var, d, s);
            return;
        }
    throw Exception(SInvalidOpcode);
}

void Unary(qint32 op, Variant &d)
{
    const bool isInt = d.VarType() == varInteger;
    switch (op) {
    // An integer is inverted bit by bit, so 5 becomes -6, while a boolean is negated logically.
    case ocNot:
        if (isInt)
            d.IntegerRef() = ~d.VInteger();
        else if (d.VarType() == varBoolean)
            d.SetBoolean(!d.VBoolean());
        else
            d = VarNot(d);
        return;
    case ocNeg:
        if (isInt)
            d.IntegerRef() = int32ops::Neg(d.VInteger());
        else
            d = VarNeg(d);
        return;
    case ocincvar:
    case ocdecvar:
        Arith(op == ocincvar ? ocAdd : ocSub, d, Variant(1));
        return;
    default: break;
    }
    // The functions below work on a double and store a double, even for an integer operand: Sqr of
    // 3 gives 9.0.
    const double x = d.AsDouble();
    double r;
    switch (op) {
    case ocCos: r = std::cos(x); break;
    case ocSin: r = std::sin(x); break;
    case ocExp: r = std::exp(x); break;
    case ocLn: r = std::log(x); break;
    case ocArcTan: r = std::atan(x); break;
    case ocSqr: r = x * x; break;
    case ocSqrt: r = std::sqrt(x); break;
    default: throw Exception(SInvalidOpcode);
    }
    d.SetDouble(r);
}

void Compare(qint32 op, Variant &d, const Variant &s) { d.SetBoolean(Relation(op, d, s)); }

bool RelationHolds(qint32 op, const Variant &d, const Variant &s) { return Relation(op, d, s); }

// b is looked at only if d holds an integer; for another type the answer is true.
bool IntRelationHolds(qint32 op, const Variant &d, qint32 b)
{
    return d.VarType() != varInteger || IntSkipRelation(op, d.VInteger(), b);
}

bool EqualityRule(const Variant &a, const Variant &b)
{
    // Two references to the same object are equal even if the interface pointers differ. The check
    // of x keeps two references without an object behind them from matching as null.
    if (a.VarType() == varDispatch && b.VarType() == varDispatch && a.VDispatch() && b.VDispatch()) {
        TObject *x = Disp2Object(a.VDispatch());
        if (x && x == Disp2Object(b.VDispatch()))
            return true;
    }
    // Type codes above varInteger, such as doubles and strings, go to the general comparison;
    // object references have a higher code too but stay with the integer rule.
    auto beyondInt = [](const Variant &v) { return v.VarType() > varInteger && v.VarType() != varDispatch; };
    if (beyondInt(a) || beyondInt(b))
        return VarCompare(a, b, TVarCompareOp::Equal);
    // Must come before the integer comparison, which would read Empty as 0. So Empty equals only
    // Empty here, while null equals 0.
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    return AsRuleInteger(a) == AsRuleInteger(b);
}

// The jump is taken when the negated value is true, so a false condition leads to the jump; the
// compiler's if, while and repeat rely on this.
bool IfJumpsOnValue(const Variant &d) { return VarNot(d).AsBoolean(); }

// Only the low 16 bits count: 1 gives true, 0x10000 gives false.
void LoadBoolConst(Variant &d, qint32 b) { d.SetBoolean((b & 0xFFFF) != 0); }

Variant GetItem(const Variant &index, const Variant &container)
{
    // Text is indexed from 1. A position outside it gives an empty text here, whereas SetTextItem
    // raises an error.
    const qint32 i = index.AsInteger();
    if (container.IsArray())
        return container.ArrayGet({i});
    const QString text = VarToStr(container);
    return i >= 1 && i <= text.size() ? Variant(QString(text.at(i - 1))) : Variant(QString());
}

void SetTextItem(Variant &container, const Variant &index, const Variant &value)
{
    QString text = VarToStr(container);
    const qint32 i = index.AsInteger();
    // Checked before the container is changed, so it keeps its value on an error.
    if (i < 1 || i > text.size())
        throw ERangeError(QStringLiteral("Range check error"));
    const QString v = VarToStr(value);
    // Only the first character of the value is used: "xy" put at 2 in "abc" gives "axc". An empty
    // value replaces nothing, but the container is still stored back as text.
    if (!v.isEmpty())
        text[i - 1] = v.at(0);
    container = Variant(text);
}

} // namespace vel::pcode
