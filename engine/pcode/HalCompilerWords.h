/*
 * Turns tokens and opcodes into simple tests for the parsing code. Reserved words and single
 * characters become integer codes in separate ranges, so a parser method can compare one
 * look-ahead code with either kind or switch on it. The opcode helpers first reduce a form with a
 * constant operand to its base opcode, then classify or invert it. The tests on constants look at
 * the variant's type before its value, so text and Booleans do not count as numbers.
 */
#pragma once
// For the compiler's files only: the reserved words by their token codes, and the small
// tests on tokens, opcodes and constants the declarations, statements and expressions share.
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/DelphiWords.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/Opcodes.h"
#include "platform/variant/VariantOps.h"
#include <algorithm>

namespace vel::halc {

// The reserved words, by their token codes in the tokenizer's Pascal word list.
enum : qint32 {
    // The values are computed at compile time, which lets them serve as case labels.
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
inline bool IsDirective(qint32 code)
{
    // The word "forward" is not in the list: it replaces the body, and RoutineBody handles it.
    static constexpr qint32 words[] = {
        DelphiWord("abstract"), DelphiWord("cdecl"),    DelphiWord("dynamic"),  DelphiWord("message"),
        DelphiWord("overload"), DelphiWord("override"), DelphiWord("pascal"),   DelphiWord("register"),
        DelphiWord("reintroduce"), DelphiWord("safecall"), DelphiWord("stdcall"), DelphiWord("virtual")};
    return std::find(std::begin(words), std::end(words), code) != std::end(words);
}

// The cast keeps characters above 127 from becoming negative and falling below tcChar. A ';' (59)
// gives 1083.
constexpr qint32 Ch(char c) { return tcChar + qint32(static_cast<unsigned char>(c)); }

inline const QString SExpectedFound = QStringLiteral("ожидается %s, но обнаружено %s ");
inline const QString SExpectedOr = QStringLiteral("ожидается %s или %s");

inline const QString STooManyArguments = QStringLiteral("Too many arguments in a call (at most %d)");

inline bool IsComparison(qint32 op)
{
    // The relations form one unbroken range of base opcodes, and their constant forms are mapped
    // onto it first.
    const qint32 b = BaseOpcode(op);
    return b >= ocGreaterEqual && b <= ocLess;
}

// The "If" test that holds when the comparison does not.
inline qint32 InverseTest(qint32 op)
{
    // The table follows the order of the relation opcodes from ocGreaterEqual on, so the two must
    // change together. ocGreaterEqual has index 0 and gives ocIfLess. Only a relation may be
    // passed, since the index is not checked.
    static const qint32 inverse[] = {ocIfLess, ocIfNotEqual, ocIfGreater, ocIfEqual, ocIfLessEqual, ocIfGreaterEqual};
    const qint32 r = inverse[BaseOpcode(op) - ocGreaterEqual];
    // A relation with a constant operand needs the test that takes a constant as well.
    return IsConstOperandOpcode(op) ? r + ocConstBase : r;
}

inline bool IsIntegerType(TVarType t) { return t == varSmallint || t == varInteger; }
inline bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble; }

inline bool IsNumericOne(const Variant &v)
{
    // The integer 1 and the float 1.0 pass; True and the text "1" do not.
    const TVarType t = v.VarType();
    return (IsIntegerType(t) || IsFloatType(t)) && v.AsDouble() == 1.0;
}

// This accepts every numeric type except Boolean, which is wider than the test for one.
inline bool IsNumericZero(const Variant &v) { return VarIsNumeric(v) && v.VarType() != varBoolean && v.AsDouble() == 0.0; }

} // namespace vel::halc
