#include "engine/pcode/Opcodes.h"
#include <array>

namespace vel {

const QString SInvalidOpcode = QStringLiteral("Ошибочный код операции");
const QString SStackOverflow = QStringLiteral("Переполнение стека");

namespace {

const char *const kBaseNames[] = {
    "", "ocAdd", "ocSub", "ocMul", "ocDiv", "ocMod", "ocShl", "ocShr", "ocNot", "ocOr ", "ocXor", "ocAnd",
    "ocSlash", "ocGreaterEqual", "ocEqual", "ocLessEqual", "ocNotEqual", "ocGreater", "ocLess",
    "ocIfGreater", "ocIfLess", "ocIfNotEqual", "ocIfEqual", "ocIfLessEqual", "ocIfGreaterEqual",
    nullptr /* 25 ocIF */, "ocloadconst", "ocmov", "ocreturn", "ocEnterProc", "ocvarraycreate", "ocsetvarray",
    "ocScriptInvoke", "ocScriptInvoke2", "ocScriptDispatch", "ocScriptDispatch2", "ocDispAssign",
    "ocPushIDisp", "ocTry", "ocGetItem", "ocGetItem2", "ocSetItem", "ocSetItem2", nullptr /* 43 */,
    nullptr /* 44 */, "ocMovRef", "ocNeg", nullptr /* 47 */, nullptr /* 48 */, "ocloadintconst",
    "ocloadboolconst", "ochalt", "ocincvar", "ocdecvar", nullptr /* 54 */, "ocPopIDisp", "ocEndFinally",
    "ocNormalFinally", "ocEndTry", "ocRaise", "ocAddWith", "ocRemoveWith", "ocPush0", "ocPush", "ocPop",
    "ocPushRef", "", "", "", "", "", "", "ocWrite", "ocWriteln", "ocRead", "ocReadln", "", "", "", "", "",
    "", "", "ocCreateArray", "", "", ""};
static_assert(std::size(kBaseNames) == 87);

const char *const kConstNames[] = {
    "ocAddConst", "ocSubConst", "ocMulConst", "ocDivConst", "ocModConst", "ocShlConst", "ocShrConst",
    "ocNotConst", "ocOrConst", "ocXorConst", "ocAndConst", "ocSlashConst", "ocGreaterEqualConst",
    "ocEqualConst", "ocLessEqualConst", "ocNotEqualConst", "ocGreaterConst", "ocLessConst"};

const char *const kIntNames[] = {
    "ocAddInt", "ocSubInt", "ocMulInt", "ocDivInt", "ocModInt", "ocShlInt", "ocShrInt", "ocNotInt",
    "ocOrInt", "ocXorInt", "ocAndInt", "ocSlashInt", "ocGreaterEqualInt", "ocEqualInt", "ocLessEqualInt",
    "ocNotEqualInt", "ocGreaterInt", "ocLessInt"};

QString Bracketed(const char *name, qint32 target)
{
    return QString::fromLatin1(name) + QString::number(target) + u']';
}

} // namespace

QString OpcodeListingName(qint32 opcode, qint32 operand1, qint32 operand2)
{
    switch (opcode) {
    case ocIF: return Bracketed("ocIF [", operand2);
    case ocTrueCheck: return Bracketed("ocTrueCheck [", operand2);
    case ocFalseCheck: return Bracketed("ocFalseCheck [", operand2);
    case ocGoto: return Bracketed("ocGoto [", operand1);
    case ocInternalGoto: return Bracketed("ocInternalGoto [", operand1);
    case occall: return Bracketed("occall [", operand1);
    case ocIfGreaterInt: return QStringLiteral("ocIfGreater");
    case ocIfLessInt: return QStringLiteral("ocIfLess");
    default: break;
    }
    if (opcode >= 0 && opcode < qint32(std::size(kBaseNames)))
        return QString::fromLatin1(kBaseNames[opcode]);
    if (opcode >= ocAddConst && opcode <= ocLessConst)
        return QString::fromLatin1(kConstNames[opcode - ocAddConst]);
    if (opcode >= ocAddInt && opcode <= ocLessInt)
        return QString::fromLatin1(kIntNames[opcode - ocAddInt]);
    return {};
}

bool IsExecutableOpcode(qint32 opcode)
{
    if (opcode >= 0 && opcode <= ocCallValue)
        return opcode != ocOut && opcode != ocRead && opcode != ocReadln;
    return opcode == ocIfGreaterInt || opcode == ocIfLessInt || opcode == ocIfLessEqualInt
        || opcode == ocIfGreaterEqualInt || (opcode > ocConstBase && opcode <= ocIfGreaterEqualConst);
}

} // namespace vel
