#pragma once
// What the data instructions do to their slots: arithmetic with the 32-bit
// integer fast path, comparisons with the equality rule, the tests behind
// jumps and skips, moves and indexing of arrays and text. The interpreter's
// loop calls these with the slots its operands address.
#include "platform/variant/Variant.h"

namespace vel::pcode {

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

bool IfJumps(const Variant &d);          // ocIF: D is false
bool TrueCheckJumps(const Variant &d);   // Boolean true or the integer -1
bool FalseCheckJumps(const Variant &d);  // Boolean false or the integer 0

void Move(Variant &d, const Variant &s);        // ocmov
void LoadBoolConst(Variant &d, qint32 b);       // ocloadboolconst: the low 16 bits
// ocGetItem for an array or text container (a dispatch container is the interpreter's call):
// the element, or the character at position i from 1 (empty outside the text).
Variant GetItem(const Variant &index, const Variant &container);
// ocSetItem on text: the character at Index (from 1) becomes the first character of Value's text;
// an index outside 1 to the length raises ERangeError.
void SetTextItem(Variant &container, const Variant &index, const Variant &value);

} // namespace vel::pcode
