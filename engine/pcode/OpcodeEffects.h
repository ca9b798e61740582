#pragma once
// What the data instructions do to their slots: arithmetic with the 32-bit
// integer fast path, comparisons with the equality rule, the tests behind
// jumps and skips, moves and indexing of arrays and text. The interpreter's
// loop calls these with the slots its operands address.
#include "engine/pcode/Opcodes.h"
#include "platform/variant/Int32Ops.h"
#include "platform/variant/Variant.h"

namespace vel::pcode {

// The 32-bit integer fast path of Arith, inline for the run loop: false when D and S
// are not both 32-bit integers or the operation has no fast path (real division).
[[gnu::always_inline]] inline bool ArithFast(qint32 op, Variant &d, const Variant &s)
{
    if (d.VarType() != varInteger || s.VarType() != varInteger)
        return false;
    const qint32 a = d.VInteger(), b = s.VInteger();
    qint32 r;
    switch (BaseOpcode(op)) {
    case ocAdd: case ocIncBy: r = int32ops::Add(a, b); break;
    case ocSub: case ocDecBy: r = int32ops::Sub(a, b); break;
    case ocMul: r = int32ops::Mul(a, b); break;
    case ocDiv: r = int32ops::Div(a, b); break;
    case ocMod: r = int32ops::Mod(a, b); break;
    case ocShl: r = int32ops::Shl(a, b); break;
    case ocShr: r = int32ops::Shr(a, b); break;
    case ocOr: r = a | b; break;
    case ocXor: r = a ^ b; break;
    case ocAnd: r = a & b; break;
    default: return false;
    }
    d.IntegerRef() = r;
    return true;
}

// The relation of opcodes 13-24 (and their constant forms) on two 32-bit integers.
[[gnu::always_inline]] inline bool IntRelationFor(qint32 op, qint32 a, qint32 b)
{
    switch (BaseOpcode(op)) {
    case ocGreaterEqual: case ocIfGreaterEqual: return a >= b;
    case ocLessEqual: case ocIfLessEqual: return a <= b;
    case ocGreater: case ocIfGreater: return a > b;
    case ocLess: case ocIfLess: return a < b;
    case ocNotEqual: case ocIfNotEqual: return a != b;
    default: return a == b;
    }
}

// The skips on a literal bound (ocIfGreaterInt, ocIfLessInt, ocIfLessEqualInt, ocIfGreaterEqualInt).
inline constexpr bool IsIntSkip(qint32 op)
{
    return op == ocIfGreaterInt || op == ocIfLessInt || op == ocIfLessEqualInt || op == ocIfGreaterEqualInt;
}
// Their relation of V to the bound (one of the four opcodes).
[[gnu::always_inline]] inline bool IntSkipRelation(qint32 op, qint32 v, qint32 bound)
{
    return op == ocIfGreaterInt ? v > bound : op == ocIfLessInt ? v < bound : op == ocIfLessEqualInt ? v <= bound : v >= bound;
}

// Opcodes 1-12 (and their 2000 + n forms, by the base opcode), 84 and 85: D := D op S.
void Arith(qint32 op, Variant &d, const Variant &s);
// Opcodes 8 (not), 46 (neg), 52, 53 (inc, dec) and 76-82 (the floating functions), on D alone.
void Unary(qint32 op, Variant &d);
// Opcodes 13-18: D := the Boolean result of D rel S.
void Compare(qint32 op, Variant &d, const Variant &s);
// Opcodes 19-24: whether the instruction after the skip runs.
bool RelationHolds(qint32 op, const Variant &d, const Variant &s);
// Opcodes 1019, 1020, 1023, 1024: against a literal; a D that is not a 32-bit integer lets the next run.
bool IntRelationHolds(qint32 op, const Variant &d, qint32 b);
// Equality of ocEqual, ocNotEqual, ocIfEqual, ocIfNotEqual.
bool EqualityRule(const Variant &a, const Variant &b);

bool IfJumpsOnValue(const Variant &d);   // ocIF on anything but a Boolean
// ocIF: D is false
inline bool IfJumps(const Variant &d)
{
    return d.VarType() == varBoolean ? !d.VBoolean() : IfJumpsOnValue(d);
}
// Boolean true or the integer -1
inline bool TrueCheckJumps(const Variant &d)
{
    return (d.VarType() == varBoolean && d.VBoolean()) || (d.VarType() == varInteger && d.VInteger() == -1);
}
// Boolean false or the integer 0
inline bool FalseCheckJumps(const Variant &d)
{
    return (d.VarType() == varBoolean && !d.VBoolean()) || (d.VarType() == varInteger && d.VInteger() == 0);
}

// ocmov: a 32-bit integer into an integer or empty D keeps the fast path.
inline void Move(Variant &d, const Variant &s)
{
    if (s.VarType() == varInteger && (d.VarType() == varInteger || d.IsEmpty()))
        d.SetInteger(s.VInteger());
    else
        d = s;
}
// ocMovRef: references always lead to a plain value, so that no chain or cycle of them forms.
[[gnu::always_inline]] inline void MoveRef(Variant &d, Variant &s)
{
    Variant *target = &s.Deref();
    if (target != &d) {
        d.Clear();
        d = Variant::MakeRef(target);
    }
}
void LoadBoolConst(Variant &d, qint32 b);       // ocloadboolconst: the low 16 bits
// ocGetItem for an array or text container (a dispatch container is the interpreter's call):
// the element, or the character at position i from 1 (empty outside the text).
Variant GetItem(const Variant &index, const Variant &container);
// ocSetItem on text: the character at Index (from 1) becomes the first character of Value's text;
// an index outside 1 to the length raises ERangeError.
void SetTextItem(Variant &container, const Variant &index, const Variant &value);

} // namespace vel::pcode
