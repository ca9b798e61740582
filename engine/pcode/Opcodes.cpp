// The opcode table (listing name, operands, meaning, executable or not) and lookups in it.
#include "engine/pcode/Opcodes.h"
#include <algorithm>
#include <array>

namespace vel {

// Answers questions about an opcode number from one constant array, kOpcodes: how it prints in a
// listing, what its operands mean and whether it can be executed. FindOpcode does the binary
// search, and both the listing-name and the executable lookups go through it, so a changed row
// reaches them together. OpcodeTable hands out the same rows for walking. The search depends on
// the rows being in number order, which Sorted proves while compiling. Nothing here is written
// after start and no set-up call is needed, so the lookups can be called in any order. The two
// error texts stand apart from the table.
const QString SInvalidOpcode = QStringLiteral("Ошибочный код операции");
// Both texts get external linkage from their extern declarations in Opcodes.h; without that
// include a const at namespace scope would be private to this file and users elsewhere would fail
// to link. The literals hold Cyrillic letters, so the file must be saved in the encoding the
// compiler reads, or the messages come out garbled.
const QString SStackOverflow = QStringLiteral("Переполнение стека");

namespace {

// Every opcode the machine knows, by number. Listing names are the compiler listing's own
// (some opcodes have none; "ocOr " keeps its blank); the integer forms 1001..1018 exist as
// listing names only.
constexpr TOpcodeInfo kOpcodes[] = {
    {ocNop, "", TOpcodeJump::None, "none", "does nothing", true},
    {ocAdd, "ocAdd", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d + s", true},
    {ocSub, "ocSub", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d - s", true},
    {ocMul, "ocMul", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d * s", true},
    {ocDiv, "ocDiv", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d div s (integers)", true},
    {ocMod, "ocMod", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d mod s", true},
    {ocShl, "ocShl", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d shl s", true},
    {ocShr, "ocShr", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d shr s", true},
    {ocNot, "ocNot", TOpcodeJump::None, "Operand1: slot", "d := not d (in place)", true},
    {ocOr, "ocOr ", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d or s", true},
    {ocXor, "ocXor", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d xor s", true},
    {ocAnd, "ocAnd", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d and s", true},
    {ocSlash, "ocSlash", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d / s (real division)", true},
    {ocGreaterEqual, "ocGreaterEqual", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d >= s", true},
    {ocEqual, "ocEqual", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d = s", true},
    {ocLessEqual, "ocLessEqual", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d <= s", true},
    {ocNotEqual, "ocNotEqual", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d <> s", true},
    {ocGreater, "ocGreater", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d > s", true},
    {ocLess, "ocLess", TOpcodeJump::None, "Operand1: destination slot d, Operand2: source slot s", "d := d < s", true},
    {ocIfGreater, "ocIfGreater", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a > b", true},
    {ocIfLess, "ocIfLess", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a < b", true},
    {ocIfNotEqual, "ocIfNotEqual", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a <> b", true},
    {ocIfEqual, "ocIfEqual", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a = b", true},
    {ocIfLessEqual, "ocIfLessEqual", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a <= b", true},
    {ocIfGreaterEqual, "ocIfGreaterEqual", TOpcodeJump::None, "Operand1: slot a, Operand2: slot b", "skips the next instruction unless a >= b", true},
    {ocIF, "ocIF [", TOpcodeJump::Operand2, "Operand1: condition slot, Operand2: target", "jumps to the target when the condition is false", true},
    {ocloadconst, "ocloadconst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "slot := constant", true},
    {ocmov, "ocmov", TOpcodeJump::None, "Operand1: destination slot, Operand2: source slot", "destination := source", true},
    {ocreturn, "ocreturn", TOpcodeJump::None, "none", "returns from a routine (to the caller on the return stack)", true},
    {ocEnterProc, "ocEnterProc", TOpcodeJump::None, "Operand1: local count, Operand2: routine", "opens the frame of a routine", true},
    {ocvarraycreate, "ocvarraycreate", TOpcodeJump::None, "Operand1: slot, Operand2: element count", "slot := a variant array of that many elements", true},
    {ocsetvarray, "ocsetvarray", TOpcodeJump::None, "Operand1: element index, Operand2: value slot; the array slot in the operand record after", "array[index] := value", true},
    {ocScriptInvoke, "ocScriptInvoke", TOpcodeJump::None, "Operand1, Operand2: object or result slot, name string and argument count (by form); the arguments in the operand records after", "calls a method by name on the object on the dispatch stack", true},
    {ocScriptInvoke2, "ocScriptInvoke2", TOpcodeJump::None, "Operand1, Operand2: object or result slot, name string and argument count (by form); the arguments in the operand records after", "calls a method by name, the result to a slot", true},
    {ocScriptDispatch, "ocScriptDispatch", TOpcodeJump::None, "Operand1, Operand2: object or result slot, name string and argument count (by form); the arguments in the operand records after", "reads a property by name", true},
    {ocScriptDispatch2, "ocScriptDispatch2", TOpcodeJump::None, "Operand1, Operand2: object or result slot, name string and argument count (by form); the arguments in the operand records after", "reads a property by name, the result to a slot", true},
    {ocDispAssign, "ocDispAssign", TOpcodeJump::None, "Operand1, Operand2: object or result slot, name string and argument count (by form); the arguments in the operand records after", "writes a property by name", true},
    {ocPushIDisp, "ocPushIDisp", TOpcodeJump::None, "Operand1: slot", "pushes the object in the slot on the dispatch stack", true},
    {ocTry, "ocTry", TOpcodeJump::None, "Operand1: handler target, Operand2: 0 for try-finally", "opens a protected block", true},
    {ocGetItem, "ocGetItem", TOpcodeJump::None, "Operand1: destination slot, Operand2: source slot", "destination := source[index on the stack]", true},
    {ocGetItem2, "ocGetItem2", TOpcodeJump::None, "Operand1: destination slot, Operand2: source slot", "destination := source[indexes on the stack]", true},
    {ocSetItem, "ocSetItem", TOpcodeJump::None, "Operand1: destination slot, Operand2: value slot", "destination[index on the stack] := value", true},
    {ocSetItem2, "ocSetItem2", TOpcodeJump::None, "Operand1: destination slot, Operand2: value slot", "destination[indexes on the stack] := value", true},
    {ocTrueCheck, "ocTrueCheck [", TOpcodeJump::Operand2, "Operand1: condition slot, Operand2: target", "jumps when the condition is true (short-circuit or)", true},
    {ocFalseCheck, "ocFalseCheck [", TOpcodeJump::Operand2, "Operand1: condition slot, Operand2: target", "jumps when the condition is false (short-circuit and)", true},
    {ocMovRef, "ocMovRef", TOpcodeJump::None, "Operand1: destination slot, Operand2: source slot", "destination := a reference to the source's value", true},
    {ocNeg, "ocNeg", TOpcodeJump::None, "Operand1: slot", "slot := -slot", true},
    {ocGoto, "ocGoto [", TOpcodeJump::Operand1, "Operand1: target", "jumps, leaving the protected blocks it crosses", true},
    {ocInternalGoto, "ocInternalGoto [", TOpcodeJump::Operand1, "Operand1: target", "jumps within a block", true},
    {ocloadintconst, "ocloadintconst", TOpcodeJump::None, "Operand1: slot, Operand2: integer", "slot := the integer", true},
    {ocloadboolconst, "ocloadboolconst", TOpcodeJump::None, "Operand1: slot, Operand2: 0 or 1", "slot := False or True", true},
    {ochalt, "ochalt", TOpcodeJump::None, "none", "ends the run", true},
    {ocincvar, "ocincvar", TOpcodeJump::None, "Operand1: slot", "slot := slot + 1", true},
    {ocdecvar, "ocdecvar", TOpcodeJump::None, "Operand1: slot", "slot := slot - 1", true},
    {occall, "occall [", TOpcodeJump::Operand1, "Operand1: target", "calls a routine of the program", true},
    {ocPopIDisp, "ocPopIDisp", TOpcodeJump::None, "none", "drops the top of the dispatch stack", true},
    {ocEndFinally, "ocEndFinally", TOpcodeJump::None, "none", "ends a finally part: carries on with what left the protected block", true},
    {ocNormalFinally, "ocNormalFinally", TOpcodeJump::None, "none", "the protected block ended normally", true},
    {ocEndTry, "ocEndTry", TOpcodeJump::None, "none", "closes a protected block", true},
    {ocRaise, "ocRaise", TOpcodeJump::None, "Operand1: message slot or -1 (raise again)", "raises an exception", true},
    {ocAddWith, "ocAddWith", TOpcodeJump::None, "Operand1: slot", "opens a with block on the object in the slot", true},
    {ocRemoveWith, "ocRemoveWith", TOpcodeJump::None, "none", "closes a with block", true},
    {ocPush0, "ocPush0", TOpcodeJump::None, "none", "pushes an empty value", true},
    {ocPush, "ocPush", TOpcodeJump::None, "Operand1: slot", "pushes the slot's value", true},
    {ocPop, "ocPop", TOpcodeJump::None, "Operand1: slot", "pops the top value into the slot", true},
    {ocPushRef, "ocPushRef", TOpcodeJump::None, "Operand1: slot", "pushes a reference to the slot's value", true},
    {ocPushConst, "", TOpcodeJump::None, "Operand1: constant index", "pushes the constant", true},
    {ocOut, "", TOpcodeJump::None, "none", "not executed: the compiler emits it for no statement", false},
    {ocEvaluate, "", TOpcodeJump::None, "Operand1: slot", "slot := the host's value of the expression text in the slot", true},
    {ocUseUnit, "", TOpcodeJump::None, "Operand1: name slot", "the host loads the unit", true},
    {ocUnloadUnit, "", TOpcodeJump::None, "Operand1: name slot", "the host unloads the unit", true},
    {ocCauseBreak, "", TOpcodeJump::None, "none", "the host breaks into the debugger", true},
    {ocWrite, "ocWrite", TOpcodeJump::None, "none", "does nothing (console output is the host's)", true},
    {ocWriteln, "ocWriteln", TOpcodeJump::None, "none", "does nothing (console output is the host's)", true},
    {ocRead, "ocRead", TOpcodeJump::None, "none", "not executed: scripts have no console input", false},
    {ocReadln, "ocReadln", TOpcodeJump::None, "none", "not executed: scripts have no console input", false},
    {ocCos, "", TOpcodeJump::None, "Operand1: slot", "slot := cos(slot)", true},
    {ocSin, "", TOpcodeJump::None, "Operand1: slot", "slot := sin(slot)", true},
    {ocExp, "", TOpcodeJump::None, "Operand1: slot", "slot := exp(slot)", true},
    {ocLn, "", TOpcodeJump::None, "Operand1: slot", "slot := ln(slot)", true},
    {ocArcTan, "", TOpcodeJump::None, "Operand1: slot", "slot := arctan(slot)", true},
    {ocSqr, "", TOpcodeJump::None, "Operand1: slot", "slot := sqr(slot)", true},
    {ocSqrt, "", TOpcodeJump::None, "Operand1: slot", "slot := sqrt(slot)", true},
    {ocCreateArray, "ocCreateArray", TOpcodeJump::None, "Operand1: slot, Operand2: dimension count; the bounds in the operand records after", "slot := a variant array of those bounds", true},
    {ocIncBy, "", TOpcodeJump::None, "Operand1: slot d, Operand2: slot s", "d := d + s (Inc with a step)", true},
    {ocDecBy, "", TOpcodeJump::None, "Operand1: slot d, Operand2: slot s", "d := d - s (Dec with a step)", true},
    {ocCallValue, "", TOpcodeJump::None, "Operand1: slot, Operand2: argument count; the arguments in the operand records after", "calls the routine or method the slot holds", true},
    {ocAddInt, "ocAddInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1002, "ocSubInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1003, "ocMulInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1004, "ocDivInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1005, "ocModInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1006, "ocShlInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1007, "ocShrInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1008, "ocNotInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1009, "ocOrInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1010, "ocXorInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1011, "ocAndInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1012, "ocSlashInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1013, "ocGreaterEqualInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1014, "ocEqualInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1015, "ocLessEqualInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1016, "ocNotEqualInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {1017, "ocGreaterInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {ocLessInt, "ocLessInt", TOpcodeJump::None, "", "a listing name only: not executed", false},
    {ocIfGreaterInt, "ocIfGreater", TOpcodeJump::None, "Operand1: slot a, Operand2: integer b", "skips the next instruction unless a > b", true},
    {ocIfLessInt, "ocIfLess", TOpcodeJump::None, "Operand1: slot a, Operand2: integer b", "skips the next instruction unless a < b", true},
    {ocIfLessEqualInt, "", TOpcodeJump::None, "Operand1: slot a, Operand2: integer b", "skips the next instruction unless a <= b", true},
    {ocIfGreaterEqualInt, "", TOpcodeJump::None, "Operand1: slot a, Operand2: integer b", "skips the next instruction unless a >= b", true},
    {ocAddConst, "ocAddConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocAdd with the constant as its second operand", true},
    {ocSubConst, "ocSubConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocSub with the constant as its second operand", true},
    {ocMulConst, "ocMulConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocMul with the constant as its second operand", true},
    {ocDivConst, "ocDivConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocDiv with the constant as its second operand", true},
    {ocModConst, "ocModConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocMod with the constant as its second operand", true},
    {ocShlConst, "ocShlConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocShl with the constant as its second operand", true},
    {ocShrConst, "ocShrConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocShr with the constant as its second operand", true},
    {ocNotConst, "ocNotConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocNot with the constant as its second operand", true},
    {ocOrConst, "ocOrConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocOr with the constant as its second operand", true},
    {ocXorConst, "ocXorConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocXor with the constant as its second operand", true},
    {ocAndConst, "ocAndConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocAnd with the constant as its second operand", true},
    {ocSlashConst, "ocSlashConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocSlash with the constant as its second operand", true},
    {ocGreaterEqualConst, "ocGreaterEqualConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocGreaterEqual with the constant as its second operand", true},
    {ocEqualConst, "ocEqualConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocEqual with the constant as its second operand", true},
    {ocLessEqualConst, "ocLessEqualConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocLessEqual with the constant as its second operand", true},
    {ocNotEqualConst, "ocNotEqualConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocNotEqual with the constant as its second operand", true},
    {ocGreaterConst, "ocGreaterConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocGreater with the constant as its second operand", true},
    {ocLessConst, "ocLessConst", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocLess with the constant as its second operand", true},
    {ocIfGreaterConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfGreater with the constant as its second operand", true},
    {ocIfLessConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfLess with the constant as its second operand", true},
    {ocIfNotEqualConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfNotEqual with the constant as its second operand", true},
    {ocIfEqualConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfEqual with the constant as its second operand", true},
    {ocIfLessEqualConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfLessEqual with the constant as its second operand", true},
    {ocIfGreaterEqualConst, "", TOpcodeJump::None, "Operand1: slot, Operand2: constant index", "as ocIfGreaterEqual with the constant as its second operand", true},
};

// Compares each row with the one before it, which is enough to show that the whole table rises,
// since the order carries over from pair to pair. It is constexpr so that the assertion below can
// run it in the compiler, at no cost to the running program. It checks order only: an opcode of
// the enumeration that has no row still passes, and the lookups then treat it as unknown.
constexpr bool Sorted()
{
    // Starts at 1 because row 0 has no predecessor. The test is >= and not >, so a number entered
    // twice fails as well as one out of place: rows 1018, 1018 fail just as 1019, 1018 do. Gaps
    // are allowed, as between 86 and 1001.
    for (std::size_t i = 1; i < std::size(kOpcodes); ++i)
        if (kOpcodes[i - 1].Code >= kOpcodes[i].Code)
            return false;
    // Reached when no neighbouring pair failed, so the numbers are strictly rising and thus
    // unique; a search can find at most one row for a number.
    return true;
}
// Stops the build when a row is put in the wrong place. Without it the binary search in FindOpcode
// could miss rows that are present, and those opcodes would look unknown at run time. A new opcode
// therefore goes in by its number, not at the end of its group or of the table.
static_assert(Sorted(), "the opcode table is kept in number order");

} // namespace

// Gives a read-only view for walking all rows. A position in it is not an opcode number: 0 to 86
// do sit at their own index, but index 87 holds 1001, index 105 holds 1019 and index 109 holds
// 2001. To get from a number to its row, use FindOpcode rather than a subscript.
std::span<const TOpcodeInfo> OpcodeTable()
{
    // The span takes its length from the array type, so added rows are included with no count to
    // update. It copies nothing and points into kOpcodes, which lives as long as the program, so
    // callers may keep the span or pointers to its rows.
    return kOpcodes;
}

// Binary search, about eight comparisons for the 133 rows, instead of indexing by number, because
// the numbers leave wide gaps. Any number may be passed, negative ones included. The row returned
// belongs to the table: it stays valid for the whole run and must not be freed. Callers have to
// test for nullptr before reading it.
const TOpcodeInfo *FindOpcode(qint32 opcode)
{
    // Kept in a variable because it serves twice: as the bound of the search and, below, as the
    // sign that every row has a smaller number.
    const auto *end = std::end(kOpcodes);
    // Finds the first row whose number is not less than the one sought. The comparison takes a row
    // on the left and a plain number on the right, the order in which lower_bound passes them, so
    // no dummy row has to be built for the search.
    const auto *it = std::lower_bound(std::begin(kOpcodes), end, opcode,
                                      [](const TOpcodeInfo &info, qint32 code) { return info.Code < code; });
    // The search gives a position even when the number is absent, so the number must be compared
    // again. For 1021 it stops at the row of 1023, for 2000 (ocConstBase, which has no row) at
    // 2001 and for -1 at row 0; all three give nullptr. For 3000 it gives the end, which must be
    // tested first because there is no row there to read.
    return it != end && it->Code == opcode ? it : nullptr;
}

// Builds the text from the row's listing name and, for a jump, one operand. The result does not
// identify the opcode: 19 and 1019 both print as "ocIfGreater", and an empty text comes from an
// unknown number as well as from a known one without a name, such as ocCos. Use FindOpcode to tell
// those two apart.
QString OpcodeListingName(qint32 opcode, qint32 operand1, qint32 operand2)
{
    const TOpcodeInfo *info = FindOpcode(opcode);
    // A number without a row gives an empty text, not an error, so a listing of a damaged or
    // unfamiliar program can go on.
    if (!info)
        return {};
    // Taken as it stands in the table, with no trimming: the blank at the end of "ocOr " and the
    // opening " [" of the jumps are part of the stored name.
    const QString name = QString::fromLatin1(info->Listing);
    // Jump decides the printed form only and is no full list of instructions that hold a target:
    // ocTry has its handler target in Operand1, yet its row says None and it prints as the bare
    // name.
    switch (info->Jump) {
    // Only the closing bracket is added here, so a row marked as a jump must have a listing name
    // ending in "[". For example, ocGoto with operand1 = 120 gives "ocGoto [" + "120" + "]", that
    // is "ocGoto [120]".
    case TOpcodeJump::Operand1: return name + QString::number(operand1) + u']';
    // For the conditional jumps Operand1 is the condition slot and is left out of the text: ocIF
    // with operands 3 and 57 gives "ocIF [57]".
    case TOpcodeJump::Operand2: return name + QString::number(operand2) + u']';
    // Listed by name, with no default, so that a compiler with switch warnings on can point here
    // when TOpcodeJump gains a value.
    case TOpcodeJump::None: break;
    }
    // Both operands are ignored on this path; a caller that wants to show them has to add them
    // itself.
    return name;
}

// False covers two cases, a number with no row (87, 2000) and a row marked as not executed (ocOut,
// ocRead, 1001 to 1018). The constant forms 2001 to 2024 are judged by their own rows, not by
// their base opcode, so changing the flag of ocAdd leaves ocAddConst as it was.
bool IsExecutableOpcode(qint32 opcode)
{
    const TOpcodeInfo *info = FindOpcode(opcode);
    // The pointer is tested first, so an unknown number gives false without a row being read.
    return info && info->Executable;
}

} // namespace vel
