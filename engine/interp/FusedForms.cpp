// The fused forms of the untraced loop (engine/pcode/FusedForms.h): short runs of the
// compiler's two-address instructions done as one, found once when the program is loaded
// (the image and the listing stay as they are). One recogniser per form.
#include "engine/interp/Interpreter.h"
#include "engine/pcode/FusedForms.h"
#include "engine/pcode/IdentList.h"
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"

namespace vel {

namespace {

using pcode::IsIntSkip;

bool IsIntOp(qint32 base)
{
    return (base >= ocAdd && base <= ocShr) || (base >= ocOr && base <= ocAnd);
}

bool IsRelation(qint32 base) { return base >= ocGreaterEqual && base <= ocLess; }

bool IsFrameSlot(qint32 a) { return a >= 0 && a < VarParamBase; }

bool IsJump(qint32 op) { return op == ocGoto || op == ocInternalGoto; }

TFusedTail JumpTail(qint32 op) { return op == ocGoto ? ftGoto : ftInternalGoto; }

// The program as the recognisers look at it.
class TScan {
public:
    explicit TScan(const TBinProg &prog) : FProg(prog), FCode(prog.Instructions()), FCount(qint32(FCode.size()))
    {
        // Where instructions start (the records after some of them are operands, not code).
        FStarts.assign(std::size_t(FCount), false);
        for (qint32 i = 0; i < FCount;) {
            FStarts[std::size_t(i)] = true;
            i += 1 + std::max<qint32>(OperandRecordCount(FCode[std::size_t(i)]), 0);
        }
    }
    const std::vector<bool> &Starts() const { return FStarts; }
    qint32 Count() const { return FCount; }
    // The instruction that starts at I; null past the end and for an operand record.
    const TProgItem *At(qint32 i) const
    {
        return i >= 0 && i < FCount && FStarts[std::size_t(i)] ? &FCode[std::size_t(i)] : nullptr;
    }
    // The record at I whatever it is (an instruction's operand record).
    const TProgItem *Record(qint32 i) const { return i >= 0 && i < FCount ? &FCode[std::size_t(i)] : nullptr; }
    bool IntConst(qint32 k, qint32 &value) const
    {
        if (k < 0 || k >= FProg.ConstCount() || FProg.Const(k).VarType() != varInteger)
            return false;
        value = FProg.Const(k).VInteger();
        return true;
    }
    // One operation on the slot TARGET: with a slot, an integer constant, Inc or Dec.
    bool Operation(const TProgItem &i, qint32 target, TFusedOp &o) const
    {
        if (i.Operand1 != target)
            return false;
        const qint32 op = i.Opcode;
        if (op == ocincvar || op == ocdecvar) {
            o = {op == ocincvar ? ocAdd : ocSub, 1, true};
            return true;
        }
        const qint32 base = op == ocIncBy ? ocAdd : op == ocDecBy ? ocSub : BaseOpcode(op);
        if (!IsIntOp(base) && !IsRelation(base))
            return false;
        o.Op = base;
        if (IsConstOperandOpcode(op)) {
            o.Const = true;
            return IntConst(i.Operand2, o.Operand);
        }
        if (op > ocLess && op != ocIncBy && op != ocDecBy)
            return false;
        o.Const = false;
        o.Operand = i.Operand2;
        return true;
    }

private:
    const TBinProg &FProg;
    const TProgList &FCode;
    qint32 FCount;
    std::vector<bool> FStarts;
};

// "if i rel N then exit; i := i +- 1; back to the top": the step of a for loop.
bool FindForStep(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *first = s.At(h), *exit = s.At(h + 1), *step = s.At(h + 2), *back = s.At(h + 3);
    if (!IsIntSkip(first->Opcode) || !exit || !step || !back || exit->Opcode != ocInternalGoto
        || back->Opcode != ocInternalGoto || (step->Opcode != ocincvar && step->Opcode != ocdecvar)
        || step->Operand1 != first->Operand1)
        return false;
    f.Kind = fkForStep;
    f.ForStep = {step->Opcode == ocincvar ? 1 : -1, back->Operand1};
    f.Target = exit->Operand1;
    f.Last = h + 3;
    return true;
}

// "if a rel b then jump": a skip over a jump.
bool FindSkipJump(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *first = s.At(h), *jump = s.At(h + 1);
    const qint32 op = first->Opcode, base = BaseOpcode(op);
    const bool skip = (base >= ocIfGreater && base <= ocIfGreaterEqual) || IsIntSkip(op);
    f.Skip = {0};
    if (!skip || !jump || !IsJump(jump->Opcode) || (IsConstOperandOpcode(op) && !s.IntConst(first->Operand2, f.Skip.Bound)))
        return false;
    f.Kind = fkSkipJump;
    f.Tail = JumpTail(jump->Opcode);
    f.Target = jump->Operand1;
    f.Last = h + 1;
    return true;
}

// A form of two instructions, FIRST then SECOND: the second when it is there.
const TProgItem *PairAt(const TScan &s, qint32 h, qint32 first, qint32 second, TFusedKind kind, TFusedForm &f)
{
    const TProgItem *next = s.At(h + 1);
    if (s.At(h)->Opcode != first || !next || next->Opcode != second)
        return nullptr;
    f.Kind = kind;
    f.Last = h + 1;
    return next;
}

// The argument pushed and the call.
bool FindPushCall(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *call = PairAt(s, h, ocPush, occall, fkPushCall, f);
    if (call)
        f.Target = call->Operand1;
    return call;
}

// The result popped and the next result slot pushed.
bool FindPopPush0(const TScan &s, qint32 h, TFusedForm &f) { return PairAt(s, h, ocPop, ocPush0, fkPopPush0, f); }

// The result set and the return: "result := x; return".
bool FindMoveReturn(const TScan &s, qint32 h, TFusedForm &f) { return PairAt(s, h, ocmov, ocreturn, fkMoveReturn, f); }

// a[j] := constant: "t := j; v := constant; t-th element of a := v".
bool FindStore(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *first = s.At(h), *load = s.At(h + 1), *store = s.At(h + 2);
    if (first->Opcode != ocmov || !load || !store
        || (load->Opcode != ocloadboolconst && load->Opcode != ocloadintconst) || store->Opcode != ocSetItem
        || store->Operand1 != first->Operand1)
        return false;
    // The store's operand record names the value's slot.
    const TProgItem *record = s.Record(h + 3);
    if (!record || record->Opcode != load->Operand1)
        return false;
    TFusedStore &st = f.Store;
    st.IndexTemp = first->Operand1;
    st.Index = first->Operand2;
    st.ValueTemp = load->Operand1;
    st.Array = store->Operand2;
    st.Boolean = load->Opcode == ocloadboolconst;
    st.Value = st.Boolean ? ((load->Operand2 & 0xFFFF) != 0) : load->Operand2;
    f.Kind = fkStore;
    f.Last = h + 3;
    return st.IndexTemp != st.ValueTemp && st.IndexTemp != st.Array && st.ValueTemp != st.Array
        && st.Index != st.Array;
}

// v := a[i]: "c := a; t := i; t := element t of c" and maybe "if not t then jump".
bool FindGet(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *first = s.At(h), *index = s.At(h + 1), *get = s.At(h + 2);
    if (first->Opcode != ocmov || !index || !get || index->Opcode != ocmov || get->Opcode != ocGetItem2
        || get->Operand1 != 1 || get->Operand2 != first->Operand1)
        return false;
    // The read's operand record names the index's slot, which gets the element.
    const TProgItem *record = s.Record(h + 3);
    if (!record || record->Opcode != index->Operand1)
        return false;
    TFusedGet &g = f.Get;
    g.Copy = first->Operand1;
    g.Array = first->Operand2;
    g.Element = index->Operand1;
    g.Index = index->Operand2;
    f.Kind = fkGet;
    f.Last = h + 3;
    const TProgItem *test = s.At(h + 4);
    if (test && test->Opcode == ocIF && test->Operand1 == g.Element) {
        f.Tail = ftIf;
        f.Target = test->Operand2;
        f.Last = h + 4;
    }
    return IsFrameSlot(g.Copy) && g.Copy != g.Array && g.Copy != g.Element && g.Copy != g.Index
        && g.Element != g.Array;
}

// A chain on one slot: "[w := x;] w op= a; w op= b; ...", then maybe "y := w",
// "if not w then jump" after a comparison, a jump, or "push w; call".
bool FindChain(const TScan &s, qint32 h, TFusedForm &f)
{
    const TProgItem *first = s.At(h);
    TFusedChain &c = f.Chain;
    qint32 next = h;
    f.Kind = fkChain;
    if (first->Opcode == ocmov) {
        c.Work = first->Operand1;
        c.Source = first->Operand2;
        ++next;
    } else {
        c.Work = c.Source = first->Operand1;
    }
    while (c.Count < 4 && !c.Compare) {
        const TProgItem *i = s.At(next);
        TFusedOp o{};
        if (!i || !s.Operation(*i, c.Work, o))
            break;
        c.Ops[c.Count++] = o;
        c.Compare = IsRelation(o.Op);
        ++next;
    }
    f.Last = next - 1;
    if (c.Count == 0)
        return false;
    const TProgItem *tail = s.At(next);
    if (tail && c.Compare && tail->Opcode == ocIF && tail->Operand1 == c.Work) {
        f.Tail = ftIf;
        f.Target = tail->Operand2;
        f.Last = next;
    } else if (tail && !c.Compare && tail->Opcode == ocmov && tail->Operand2 == c.Work && tail->Operand1 != c.Work) {
        f.Tail = ftMove;
        c.MoveTo = tail->Operand1;
        f.Last = next;
    } else if (tail && !c.Compare && IsJump(tail->Opcode)) {
        f.Tail = JumpTail(tail->Opcode);
        f.Target = tail->Operand1;
        f.Last = next;
    }
    // Then the result pushed as the argument of a call.
    if (!c.Compare && f.Tail == ftNone) {
        const TProgItem *push = s.At(f.Last + 1), *call = s.At(f.Last + 2);
        if (push && push->Opcode == ocPush && push->Operand1 == c.Work && call && call->Opcode == occall) {
            c.PushCall = true;
            f.Target = call->Operand1;
        }
    }
    // Worth it from two instructions on.
    return f.Last > h || c.PushCall;
}

// Tried in this order at each instruction; the first that fits makes the form.
using TRecogniser = bool (*)(const TScan &, qint32, TFusedForm &);
constexpr TRecogniser Recognisers[] = {FindForStep, FindSkipJump, FindPushCall, FindPopPush0,
                                       FindMoveReturn, FindStore, FindGet, FindChain};

} // namespace

void TInterpreter::FuseInstructions()
{
    const TScan scan(*FProg);
    for (qint32 h = 0; h < scan.Count(); ++h) {
        if (!scan.At(h))
            continue;
        for (TRecogniser recognise : Recognisers) {
            TFusedForm f;
            if (!recognise(scan, h, f))
                continue;
            FFast[std::size_t(h)].Form = qint32(FForms.size());
            FFast[std::size_t(h)].Dense = quint8(FusedDense + f.Kind);
            FForms.push_back(f);
            break;
        }
    }
    FindMemberShapes(scan.Starts());
}

} // namespace vel
