// The opcodes' names for listings and traces.
#include "platform/vbscript/VbsCode.h"

namespace vel::vbs {

// Index equals opcode number because both this table and TOp are expanded from VBS_OPCODES in the
// same order; op is not range-checked.
const char *OpName(TOp op)
{
    static const char *const names[] = {
#define VBS_NAME(name, doc) #name,
        VBS_OPCODES(VBS_NAME)
#undef VBS_NAME
    };
    return names[size_t(op)];
}

namespace {

bool IsArithmetic(int32_t op)
{
    return op == int32_t(TOp::Add) || op == int32_t(TOp::Sub) || op == int32_t(TOp::Mul) ||
           op == int32_t(TOp::IntDiv) || op == int32_t(TOp::Mod);
}

bool IsComparison(int32_t op)
{
    // Relies on Eq, Ne, Lt, Gt, Le and Ge standing next to each other in VBS_OPCODES.
    return op >= int32_t(TOp::Eq) && op <= int32_t(TOp::Ge);
}

} // namespace

void FuseInstructions(std::vector<TInstr> &code)
{
    const size_t n = code.size();
    // Past the end this answers Ret, which no pattern below contains, so a run cut short by the
    // end does not match.
    auto op = [&](size_t i) { return i < n ? code[i].Op : TOp::Ret; };
    for (size_t i = 0; i < n; ++i) {
        // The longer runs are tested first: with LdLK ahead of LdLKJmpF, x < 5 before a JmpF would
        // get the shorter mark. Just the opcode changes; A keeps the local's slot.
        if (code[i].Op != TOp::LdL)
            continue;
        const TOp next = op(i + 1);
        if (next == TOp::LdL && (op(i + 2) == TOp::Add || op(i + 2) == TOp::Sub || op(i + 2) == TOp::Mul) &&
            op(i + 3) == TOp::StL)
            code[i].Op = TOp::LdLLStL;
        else if (next == TOp::OpK && IsComparison(code[i + 1].B) && op(i + 2) == TOp::JmpF)
            code[i].Op = TOp::LdLKJmpF;
        else if (next == TOp::OpK && IsArithmetic(code[i + 1].B) && op(i + 2) == TOp::StL)
            code[i].Op = TOp::LdLKStL;
        else if (next == TOp::OpK && (IsArithmetic(code[i + 1].B) || IsComparison(code[i + 1].B)))
            code[i].Op = TOp::LdLK;
        else if (next == TOp::Const && op(i + 2) == TOp::StIdxL && code[i + 2].B == 1 && code[i + 2].C == 0)
            code[i].Op = TOp::LdLKStIdx;
        else if (next == TOp::IdxL && code[i + 1].B == 1 && op(i + 2) == TOp::JmpF)
            code[i].Op = TOp::LdLIdxJmpF;
    }
}

} // namespace vel::vbs
