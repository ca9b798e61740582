#pragma once
// The instruction set of the p-code program: opcode numbers and the table of what each
// opcode is (listing name, operands, meaning, whether the interpreter executes it). The
// runs of these the interpreter's untraced loop does as one are in FusedForms.h.
#include <QString>
#include <QtGlobal>
#include <span>

namespace vel {

enum TOpcode : qint32 {
    ocNop = 0,
    ocAdd = 1, ocSub = 2, ocMul = 3, ocDiv = 4, ocMod = 5, ocShl = 6, ocShr = 7, ocNot = 8,
    ocOr = 9, ocXor = 10, ocAnd = 11, ocSlash = 12,
    ocGreaterEqual = 13, ocEqual = 14, ocLessEqual = 15, ocNotEqual = 16, ocGreater = 17, ocLess = 18,
    ocIfGreater = 19, ocIfLess = 20, ocIfNotEqual = 21, ocIfEqual = 22, ocIfLessEqual = 23, ocIfGreaterEqual = 24,
    ocIF = 25, ocloadconst = 26, ocmov = 27, ocreturn = 28, ocEnterProc = 29, ocvarraycreate = 30,
    ocsetvarray = 31, ocScriptInvoke = 32, ocScriptInvoke2 = 33, ocScriptDispatch = 34, ocScriptDispatch2 = 35,
    ocDispAssign = 36, ocPushIDisp = 37, ocTry = 38, ocGetItem = 39, ocGetItem2 = 40, ocSetItem = 41,
    ocSetItem2 = 42, ocTrueCheck = 43, ocFalseCheck = 44, ocMovRef = 45, ocNeg = 46, ocGoto = 47,
    ocInternalGoto = 48, ocloadintconst = 49, ocloadboolconst = 50, ochalt = 51, ocincvar = 52, ocdecvar = 53,
    occall = 54, ocPopIDisp = 55, ocEndFinally = 56, ocNormalFinally = 57, ocEndTry = 58, ocRaise = 59,
    ocAddWith = 60, ocRemoveWith = 61, ocPush0 = 62, ocPush = 63, ocPop = 64, ocPushRef = 65, ocPushConst = 66,
    ocOut = 67, ocEvaluate = 68, ocUseUnit = 69, ocUnloadUnit = 70, ocCauseBreak = 71, ocWrite = 72,
    ocWriteln = 73, ocRead = 74, ocReadln = 75, ocCos = 76, ocSin = 77, ocExp = 78, ocLn = 79, ocArcTan = 80,
    ocSqr = 81, ocSqrt = 82, ocCreateArray = 83, ocIncBy = 84, ocDecBy = 85, ocCallValue = 86,
    ocAddInt = 1001, ocLessInt = 1018,
    ocIfGreaterInt = 1019, ocIfLessInt = 1020, ocIfLessEqualInt = 1023, ocIfGreaterEqualInt = 1024,
    ocConstBase = 2000,
    ocAddConst = 2001, ocSubConst = 2002, ocMulConst = 2003, ocDivConst = 2004, ocModConst = 2005,
    ocShlConst = 2006, ocShrConst = 2007, ocNotConst = 2008, ocOrConst = 2009, ocXorConst = 2010,
    ocAndConst = 2011, ocSlashConst = 2012, ocGreaterEqualConst = 2013, ocEqualConst = 2014,
    ocLessEqualConst = 2015, ocNotEqualConst = 2016, ocGreaterConst = 2017, ocLessConst = 2018,
    ocIfGreaterConst = 2019, ocIfLessConst = 2020, ocIfNotEqualConst = 2021, ocIfEqualConst = 2022,
    ocIfLessEqualConst = 2023, ocIfGreaterEqualConst = 2024,
};

// Opcodes whose Operand2 is a constant-table index.
inline constexpr bool IsConstOperandOpcode(qint32 op) { return op > ocConstBase && op <= ocIfGreaterEqualConst; }
// The base operation of a constant-operand form (2001..2024 give 1..24).
inline constexpr qint32 BaseOpcode(qint32 op) { return IsConstOperandOpcode(op) ? op - ocConstBase : op; }

// Which operand a listing shows as a jump target, in brackets after the name.
enum class TOpcodeJump : quint8 { None, Operand1, Operand2 };

// One opcode: its number, listing name, operands and meaning, and whether the
// interpreter executes it (others raise the invalid-opcode error).
struct TOpcodeInfo {
    qint32 Code;
    const char *Listing;
    TOpcodeJump Jump;
    const char *Operands;
    const char *Meaning;
    bool Executable;
};

// The table of every opcode, in number order.
std::span<const TOpcodeInfo> OpcodeTable();
// The opcode's row, nullptr for a number that is no opcode.
const TOpcodeInfo *FindOpcode(qint32 opcode);

// The listing name of an opcode, empty when it has none. Jumps carry their target in brackets.
QString OpcodeListingName(qint32 opcode, qint32 operand1, qint32 operand2);
// From the table: whether the interpreter executes the opcode.
bool IsExecutableOpcode(qint32 opcode);

// Run-time error texts of the machine.
// "Ошибочный код операции"
extern const QString SInvalidOpcode;
// "Переполнение стека": a run past its call-depth or value-stack limit
extern const QString SStackOverflow;

} // namespace vel
