#pragma once
// Arithmetic, logic and comparison of Variants with the class library's coercions. Shared by
// the compiler's constant folding, the interpreter's general path and the expression evaluator.
//
// Coercions, in short:
// - Null in an operand makes the result Null (and/or follow three-valued logic for Booleans:
//   False and Null is False, True or Null is True).
// - and/or/xor of two Booleans give a Boolean; next to a number a Boolean counts as -1 or 0 and
//   the operation is bitwise. not keeps the kind of an integer.
// - Empty counts as 0, or as the empty text next to a string.
// - String + string concatenates; a string next to a number is read as a number
//   (EVariantTypeCastError when it is not one).
// - Integers compute exactly: a 32-bit result that overflows becomes a 64-bit integer, a 64-bit
//   one a double. Booleans count as -1 and 0 in arithmetic.
// - Integer division and remainder by zero raise EDivByZero; real division by zero raises
//   EZeroDivide (0/0 EInvalidOp); a floating result that overflows raises EOverflow.
// - Shifts of two 32-bit integer kinds work in 32 bits, count modulo 32; with a 64-bit integer
//   or a rounded number on either side in 64 bits, count modulo 64.
// - Date arithmetic beyond the years 1 to 9999 raises EVariantOverflowError.
// - Arrays, interfaces without a default value and other types that do not convert raise
//   EVariantInvalidOpError or EVariantTypeCastError.
#include "platform/variant/Variant.h"

namespace vel {

// The binary operators of the language by one enumeration, for code that folds or
// interprets them from a table.
enum class TVarOp { Add, Sub, Mul, RealDiv, IntDiv, Mod, Shl, Shr, And, Or, Xor };

Variant VarAdd(const Variant &a, const Variant &b);
Variant VarSub(const Variant &a, const Variant &b);
Variant VarMul(const Variant &a, const Variant &b);
Variant VarRealDiv(const Variant &a, const Variant &b); // '/'
Variant VarIntDiv(const Variant &a, const Variant &b);  // div
Variant VarMod(const Variant &a, const Variant &b);     // mod: the sign of a
Variant VarShl(const Variant &a, const Variant &b);
Variant VarShr(const Variant &a, const Variant &b);     // logical (zero-filling)
Variant VarAnd(const Variant &a, const Variant &b);
Variant VarOr(const Variant &a, const Variant &b);
Variant VarXor(const Variant &a, const Variant &b);
Variant VarNot(const Variant &a);                        // Boolean negation, bitwise not of integers
Variant VarNeg(const Variant &a);

// dest := dest op src, as the interpreter's in-place instructions do it. Appending a string to
// a string grows dest in place, so that a loop of s := s + t stays linear.
void VarAddInPlace(Variant &dest, const Variant &src);
void VarOpInPlace(TVarOp op, Variant &dest, const Variant &src);

// String concatenation with the texts of both values (Null counts as empty).
Variant VarConcat(const Variant &a, const Variant &b);

enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// Compares two values: numbers numerically, strings by their UTF-16 code units (case matters),
// a string and a number as numbers, a string and a date as dates, Booleans with False before
// True (and True as -1 next to a number). Empty equals only Empty and sorts first, Null
// equals only Null and sorts next; two interfaces are equal when they are one object, else
// vrNotEqual. Arrays raise EVariantInvalidOpError.
TVariantRelationship VarCompareValue(const Variant &a, const Variant &b);
bool VarSameValue(const Variant &a, const Variant &b); // VarCompareValue is vrEqual

enum class TVarCompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
// The Boolean result of a relational operator (vrNotEqual satisfies only NotEqual).
bool VarCompare(const Variant &a, const Variant &b, TVarCompareOp op);

Variant VarBinaryOp(TVarOp op, const Variant &a, const Variant &b);

} // namespace vel
