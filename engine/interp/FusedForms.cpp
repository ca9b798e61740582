// The fused forms of the untraced loop: short runs of the compiler's two-address
// instructions done as one, found once when the program is loaded (the image and
// the listing stay as they are).
#include "engine/interp/Interpreter.h"
#include "engine/pcode/IdentList.h"
#include "engine/pcode/Opcodes.h"

namespace vel {

namespace {

bool IsIntOp(qint32 base)
{
    return (base >= ocAdd && base <= ocShr) || (base >= ocOr && base <= ocAnd);
}

bool IsRelation(qint32 base) { return base >= ocGreaterEqual && base <= ocLess; }

bool IsFrameSlot(qint32 a) { return a >= 0 && a < VarParamBase; }

} // namespace

void TInterpreter::FuseInstructions()
{
    const TProgList &code = FProg->Instructions();
    const qint32 n = qint32(code.size());
    // Where instructions start (the records after some of them are operands, not code).
    std::vector<bool> starts(std::size_t(n), false);
    for (qint32 i = 0; i < n;) {
        starts[std::size_t(i)] = true;
        i += 1 + std::max<qint32>(OperandRecordCount(code[std::size_t(i)]), 0);
    }
    auto at = [&](qint32 i) -> const TProgItem * {
        return i >= 0 && i < n && starts[std::size_t(i)] ? &code[std::size_t(i)] : nullptr;
    };
    auto intConst = [&](qint32 k, qint32 &value) {
        if (k < 0 || k >= FProg->ConstCount() || FProg->Const(k).VarType() != varInteger)
            return false;
        value = FProg->Const(k).VInteger();
        return true;
    };
    // One operation on T: T op slot, or T op an integer constant.
    auto operation = [&](const TProgItem &i, qint32 target, TFusedOp &o) {
        if (i.Operand1 != target)
            return false;
        const qint32 op = i.Opcode;
        if (op == ocincvar || op == ocdecvar) {
            o.Op = op == ocincvar ? ocAdd : ocSub;
            o.Const = true;
            o.Operand = 1;
            return true;
        }
        const qint32 base = op == ocIncBy ? ocAdd : op == ocDecBy ? ocSub : BaseOpcode(op);
        if (!IsIntOp(base) && !IsRelation(base))
            return false;
        o.Op = base;
        if (IsConstOperandOpcode(op)) {
            o.Const = true;
            return intConst(i.Operand2, o.Operand);
        }
        if (op > ocLess && op != ocIncBy && op != ocDecBy)
            return false;
        o.Const = false;
        o.Operand = i.Operand2;
        return true;
    };

    for (qint32 h = 0; h < n; ++h) {
        const TProgItem *first = at(h);
        if (!first)
            continue;
        TFusedForm f;
        bool fused = false;
        // for-loop step: "if i rel N then exit; i := i +- 1; back to the top".
        if (first->Opcode == ocIfGreaterInt || first->Opcode == ocIfLessInt || first->Opcode == ocIfLessEqualInt
            || first->Opcode == ocIfGreaterEqualInt) {
            const TProgItem *exit = at(h + 1), *step = at(h + 2), *back = at(h + 3);
            if (exit && step && back && exit->Opcode == ocInternalGoto && back->Opcode == ocInternalGoto
                && (step->Opcode == ocincvar || step->Opcode == ocdecvar) && step->Operand1 == first->Operand1) {
                f.Kind = fkForStep;
                f.Value = step->Opcode == ocincvar ? 1 : -1;
                f.Target = exit->Operand1;
                f.Target2 = back->Operand1;
                f.Last = h + 3;
                fused = true;
            }
        }
        // "if a rel b then jump": a skip over a jump.
        if (!fused) {
            const qint32 op = first->Opcode, base = BaseOpcode(op);
            const TProgItem *jump = at(h + 1);
            const bool skip = (base >= ocIfGreater && base <= ocIfGreaterEqual) || op == ocIfGreaterInt
                || op == ocIfLessInt || op == ocIfLessEqualInt || op == ocIfGreaterEqualInt;
            if (skip && jump && (jump->Opcode == ocInternalGoto || jump->Opcode == ocGoto)
                && (!IsConstOperandOpcode(op) || intConst(first->Operand2, f.Value))) {
                f.Kind = fkSkipJump;
                f.Tail = jump->Opcode == ocGoto ? ftGoto : ftInternalGoto;
                f.Target = jump->Operand1;
                f.Last = h + 1;
                fused = true;
            }
        }
        // The argument pushed and the call; the result popped and the next result slot pushed.
        if (!fused && (first->Opcode == ocPush || first->Opcode == ocPop)) {
            const TProgItem *second = at(h + 1);
            if (second && first->Opcode == ocPush && second->Opcode == occall) {
                f.Kind = fkPushCall;
                f.Target = second->Operand1;
                f.Last = h + 1;
                fused = true;
            } else if (second && first->Opcode == ocPop && second->Opcode == ocPush0) {
                f.Kind = fkPopPush0;
                f.Last = h + 1;
                fused = true;
            }
        }
        // The result set and the return: "result := x; return".
        if (!fused && first->Opcode == ocmov) {
            const TProgItem *ret = at(h + 1);
            if (ret && ret->Opcode == ocreturn) {
                f.Kind = fkMoveReturn;
                f.Last = h + 1;
                fused = true;
            }
        }
        // a[j] := constant: "t := j; v := constant; t-th element of a := v".
        if (!fused && first->Opcode == ocmov) {
            const TProgItem *load = at(h + 1), *store = at(h + 2);
            if (load && store && (load->Opcode == ocloadboolconst || load->Opcode == ocloadintconst)
                && store->Opcode == ocSetItem && store->Operand1 == first->Operand1 && h + 3 < n
                && code[std::size_t(h + 3)].Opcode == load->Operand1) {
                f.Kind = fkStore;
                f.T = first->Operand1;
                f.X = first->Operand2;
                f.Y = load->Operand1;
                f.C = store->Operand2;
                f.BoolValue = load->Opcode == ocloadboolconst;
                f.Value = f.BoolValue ? ((load->Operand2 & 0xFFFF) != 0) : load->Operand2;
                f.Last = h + 3;
                fused = f.T != f.Y && f.T != f.C && f.Y != f.C && f.X != f.C;
            }
        }
        // v := a[i]: "c := a; t := i; t := element t of c" and maybe "if not t then jump".
        if (!fused && first->Opcode == ocmov) {
            const TProgItem *index = at(h + 1), *get = at(h + 2);
            if (index && get && index->Opcode == ocmov && get->Opcode == ocGetItem2 && get->Operand1 == 1
                && get->Operand2 == first->Operand1 && h + 3 < n && code[std::size_t(h + 3)].Opcode == index->Operand1) {
                f.Kind = fkGet;
                f.C = first->Operand1;   // the copy, dropped again
                f.X = first->Operand2;   // the array
                f.T = index->Operand1;   // the element's slot
                f.Y = index->Operand2;   // the index
                f.Last = h + 3;
                const TProgItem *test = at(h + 4);
                if (test && test->Opcode == ocIF && test->Operand1 == f.T) {
                    f.Tail = ftIf;
                    f.Target = test->Operand2;
                    f.Last = h + 4;
                }
                fused = IsFrameSlot(f.C) && f.C != f.X && f.C != f.T && f.C != f.Y && f.T != f.X;
            }
        }
        // A chain on one slot: "[t := x;] t op= a; t op= b; ...", then maybe "y := t",
        // "if not t then jump" after a comparison, or a jump.
        if (!fused) {
            qint32 next = h;
            f.Kind = fkChain;
            if (first->Opcode == ocmov) {
                f.T = first->Operand1;
                f.X = first->Operand2;
                ++next;
            } else {
                f.T = f.X = first->Operand1;
            }
            while (f.Count < 4 && !f.Compare) {
                const TProgItem *i = at(next);
                TFusedOp o;
                if (!i || !operation(*i, f.T, o))
                    break;
                f.Ops[f.Count++] = o;
                f.Compare = IsRelation(o.Op);
                ++next;
            }
            f.Last = next - 1;
            if (f.Count > 0) {
                const TProgItem *tail = at(next);
                if (tail && f.Compare && tail->Opcode == ocIF && tail->Operand1 == f.T) {
                    f.Tail = ftIf;
                    f.Target = tail->Operand2;
                    f.Last = next;
                } else if (tail && !f.Compare && tail->Opcode == ocmov && tail->Operand2 == f.T && tail->Operand1 != f.T) {
                    f.Tail = ftMove;
                    f.Y = tail->Operand1;
                    f.Last = next;
                } else if (tail && !f.Compare && (tail->Opcode == ocGoto || tail->Opcode == ocInternalGoto)) {
                    f.Tail = tail->Opcode == ocGoto ? ftGoto : ftInternalGoto;
                    f.Target = tail->Operand1;
                    f.Last = next;
                }
                // Then the result pushed as the argument of a call.
                if (!f.Compare && f.Tail == ftNone) {
                    const TProgItem *push = at(f.Last + 1), *call = at(f.Last + 2);
                    if (push && push->Opcode == ocPush && push->Operand1 == f.T && call && call->Opcode == occall) {
                        f.PushCall = true;
                        f.Target = call->Operand1;
                    }
                }
                // Worth it from two instructions on.
                fused = f.Last > h || f.PushCall;
            }
        }
        if (!fused)
            continue;
        FFast[std::size_t(h)].Form = qint32(FForms.size());
        FFast[std::size_t(h)].Dense = quint8(FusedDense + f.Kind);
        FForms.push_back(f);
    }
    FindMemberShapes(starts);
}

} // namespace vel
