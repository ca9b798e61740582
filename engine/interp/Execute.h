/*
 * Carries out one instruction in a single switch on its opcode, taking the two operands as slots,
 * constants, literal numbers or jump targets as the opcode demands. The caller sets the thread's
 * InstructionIndex to the following instruction beforehand; jumps then overwrite it and skips add
 * one to it. A true result means the run is over. The small value operations ahead of the switch
 * try 32-bit integers first and leave other types to the general variant routines. The untraced
 * loop uses several of them directly and comes to Execute for whatever its own handlers decline.
 */
#pragma once
// For the run loop's files only: the general execution of one instruction, inlined into
// the traced loop (RunLoop.cpp) and the untraced one (FastLoop.cpp), and the value
// operations both loops take inline.
#include "engine/interp/Interpreter.h"
#include "engine/interp/DispatchMember.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"
#include "platform/variant/VarArrayData.h"
#include "platform/variant/VariantOps.h"

namespace vel {

using namespace pcode;

namespace loopops {

// The integer fast paths stay in the loop; everything else goes to the variant operations.
inline void Arithmetic(qint32 op, Variant &d, const Variant &s)
{
    // A false answer must leave d unchanged, because the operation is then done from the start on
    // the same operands.
    if (!ArithFast(op, d, s))
        Arith(op, d, s);
}

inline bool BothInt(const Variant &d, const Variant &s)
{
    return d.VarType() == varInteger && s.VarType() == varInteger;
}

// d is both the left operand and the result: with d = 3 and s = 5, ocLess turns d into True. Use
// Holds where the operand has to survive.
inline void Comparison(qint32 op, Variant &d, const Variant &s)
{
    if (BothInt(d, s))
        d.SetBoolean(IntRelationFor(op, d.VInteger(), s.VInteger()));
    else
        Compare(op, d, s);
}


// Stores of the fast paths, inline whatever the size of the loop around them.
[[gnu::always_inline]] inline void PutInt(Variant &v, qint32 n)
{
    // With the type already right only the number is written; otherwise SetInteger changes the
    // type as well.
    if (v.VarType() == varInteger)
        v.IntegerRef() = n;
    else
        v.SetInteger(n);
}
[[gnu::always_inline]] inline void PutBool(Variant &v, bool b)
{
    v.SetBoolean(b);
}

// A value that holds nothing to release: an integer copied over it is a plain store
// (a slot that held a comparison's Boolean stays on the fast path).
inline bool OwnsNothing(const Variant &v)
{
    // Relies on the order of the type codes. Empty, null, the small numbers and dates run from 0
    // to varDate (7); strings (8) and dispatch objects (9) do own something, so varError (10) and
    // varBoolean (11) are named apart. A type not listed only costs the caller its fast path.
    const TVarType t = v.VarType();
    return t <= varDate || t == varError || t == varBoolean;
}

// A one-index array held by value (not through a reference); null for any other value.
inline VarArrayData *OneIndexArray(const Variant &c)
{
    if (!c.IsArray() || c.IsByRef())
        return nullptr;
    auto *a = static_cast<VarArrayData *>(c.VPointer());
    // Only the first bound is looked at by ElementAt, so arrays with more indexes are turned away
    // here. The pointer is borrowed and lasts no longer than the value's hold on the array.
    return a->Bounds.size() == 1 ? a : nullptr;
}

// Its element I; null outside the bounds (the general path raises).
inline Variant *ElementAt(VarArrayData *a, qint32 i)
{
    // Widening to 64 bits keeps the subtraction from overflowing, and the unsigned comparison
    // catches both ends at once. With low bound 1 and 3 elements, i = 3 gives k = 2, the last
    // element; i = 0 gives -1, which becomes huge and yields null.
    const qint64 k = qint64(i) - a->Bounds[0].LowBound;
    return quint64(k) < quint64(a->Bounds[0].ElementCount) ? &a->Items[std::size_t(k)] : nullptr;
}

// One integer operation of a fused chain (its base opcode); false for a division by zero
// (the general path raises).
[[gnu::always_inline]] inline bool ChainStep(qint32 op, qint32 &r, qint32 v, bool &rel)
{
    // Arithmetic changes r and leaves rel alone; comparisons do the reverse. The default branch
    // treats every other opcode as ocLess, so whoever builds a chain must put nothing else in it.
    switch (op) {
    case ocAdd: r = int32ops::Add(r, v); return true;
    case ocSub: r = int32ops::Sub(r, v); return true;
    case ocMul: r = int32ops::Mul(r, v); return true;
    case ocDiv:
        // Returns before r changes. The chain handler writes its slots only after the last step,
        // so the general path can start the whole chain again.
        if (v == 0)
            return false;
        r = int32ops::Div(r, v);
        return true;
    case ocMod:
        if (v == 0)
            return false;
        r = int32ops::Mod(r, v);
        return true;
    case ocShl: r = int32ops::Shl(r, v); return true;
    case ocShr: r = int32ops::Shr(r, v); return true;
    case ocOr: r |= v; return true;
    case ocXor: r ^= v; return true;
    case ocAnd: r &= v; return true;
    case ocGreaterEqual: rel = r >= v; return true;
    case ocEqual: rel = r == v; return true;
    case ocLessEqual: rel = r <= v; return true;
    case ocNotEqual: rel = r != v; return true;
    case ocGreater: rel = r > v; return true;
    default: rel = r < v; return true;
    }
}

// The test behind the skip instructions: the same relations as Comparison, but neither operand is
// written.
inline bool Holds(qint32 op, const Variant &d, const Variant &s)
{
    return BothInt(d, s) ? IntRelationFor(op, d.VInteger(), s.VInteger()) : RelationHolds(op, d, s);
}

} // namespace loopops

using namespace loopops;

// Inlined into both loops: their state then stays in registers.
[[gnu::always_inline]] inline bool TInterpreter::Execute(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    const qint32 op = item.Opcode, a = item.Operand1, b = item.Operand2;
    switch (op) {
    case ocNop:
    case ocWrite:
    case ocWriteln: break;
    case ocincvar:
    case ocdecvar: {
        Variant &d = Slot(t, a);
        // Goes through int32ops because a plain increment of the largest 32-bit integer is
        // undefined in C++.
        if (d.VarType() == varInteger)
            d.IntegerRef() = op == ocincvar ? int32ops::Add(d.VInteger(), 1) : int32ops::Sub(d.VInteger(), 1);
        else
            Unary(op, d);
        break;
    }
    case ocNot:
    case ocNotConst:
    case ocNeg:
    case ocCos: case ocSin: case ocExp: case ocLn: case ocArcTan: case ocSqr: case ocSqrt:
        Unary(BaseOpcode(op), Slot(t, a));
        break;
    case ocAdd: case ocSub: case ocMul: case ocDiv: case ocMod: case ocShl: case ocShr:
    case ocOr: case ocXor: case ocAnd: case ocSlash: case ocIncBy: case ocDecBy:
        Arithmetic(op, Slot(t, a), Slot(t, b));
        break;
    case ocGreaterEqual: case ocEqual: case ocLessEqual: case ocNotEqual: case ocGreater: case ocLess:
        Comparison(op, Slot(t, a), Slot(t, b));
        break;
    case ocIfGreater: case ocIfLess: case ocIfNotEqual: case ocIfEqual: case ocIfLessEqual: case ocIfGreaterEqual:
        // The next instruction runs only if the relation holds. For a skip at 10 the index is
        // already 11; a failed test makes it 12 and so passes over the instruction at 11.
        if (!Holds(op, Slot(t, a), Slot(t, b)))
            ++t.InstructionIndex;
        break;
    case ocIfGreaterInt: case ocIfLessInt: case ocIfLessEqualInt: case ocIfGreaterEqualInt:
        // Here b is the number to compare with, not a slot.
        if (!IntRelationHolds(op, Slot(t, a), b))
            ++t.InstructionIndex;
        break;
    case ocIF:
        // Unlike the skips, b is the absolute index of the instruction to go to.
        if (IfJumps(Slot(t, a)))
            t.InstructionIndex = b;
        break;
    case ocTrueCheck:
        if (TrueCheckJumps(Slot(t, a)))
            t.InstructionIndex = b;
        break;
    case ocFalseCheck:
        if (FalseCheckJumps(Slot(t, a)))
            t.InstructionIndex = b;
        break;
    case ocloadconst: Slot(t, a) = FProg->Const(b); break;
    case ocmov: Move(Slot(t, a), Slot(t, b)); break;
    case ocMovRef: MoveRef(Slot(t, a), Slot(t, b)); break;
    case ocloadintconst: Slot(t, a).SetInteger(b); break;
    case ocloadboolconst: LoadBoolConst(Slot(t, a), b); break;
    // b is the element count: 5 gives the bounds 0 to 4.
    case ocvarraycreate: Slot(t, a) = VarArrayCreate({0, b - 1}); break;
    case ocsetvarray: SetVarray(t, index, item); break;
    case ocCreateArray: CreateArray(t, index, item); break;
    case ocGetItem: GetItem(t, item); break;
    // This one and ocSetItem have a further operand in the record after the instruction, hence the
    // index argument; the untraced loop reads it at pc + 1 and goes on at pc + 2.
    case ocGetItem2: GetItem2(t, index, item); break;
    case ocSetItem: SetItem(t, index, item); break;
    case ocSetItem2: SetItem2(t, index, item); break;

    case ocPush0: t.ValueStack.Expand(1); break;
    case ocPush: t.ValueStack.Push(Slot(t, a)); break;
    case ocPop: t.ValueStack.PopLast(&Slot(t, a)); break;
    // Dereferenced first, so passing on a parameter that is itself a reference points at the
    // original variable and builds no chain of references.
    case ocPushRef: t.ValueStack.Push(Variant::MakeRef(&Slot(t, a).Deref())); break;
    case ocPushConst: t.ValueStack.Push(FProg->Const(a)); break;

    // Not a plain assignment like the call below, since a jump may lead out of a protected block.
    case ocGoto: Goto(t, index, a); break;
    case occall:
        // Only the return address is saved here; the frame is opened by the ocEnterProc at the
        // target. A call at 20 to 100 pushes 21.
        t.ReturnStack.Push(index + 1);
        t.InstructionIndex = a;
        break;
    case ocEnterProc: EnterProc(t, a, b); break;
    case ocreturn: return Return(t, index);
    case ochalt:
        LeaveFrame(t);
        return true;
    case ocTry: Try(t, index, a, b == 0); break;
    case ocEndTry: CloseBlock(t); break;
    // Leaves no pending action for EndFinally to carry out.
    case ocNormalFinally: t.PendingAction = paNone; break;
    case ocEndFinally: return EndFinally(t, index);
    case ocRaise:
        // The message is kept in the thread, so a raise with -1 throws the last one again.
        if (a != -1)
            t.ExceptionMessage = VarToStr(Slot(t, a));
        throw Exception(t.ExceptionMessage);

    case ocScriptInvoke: case ocScriptInvoke2: case ocScriptDispatch: case ocScriptDispatch2: case ocDispAssign:
        // Argument words follow these instructions, three to a record, and CallByName steps over
        // them. An ocScriptInvoke with 2 arguments has 3 words with its name, so one record; with
        // 3 arguments it takes two.
        CallByName(t, index, item);
        break;
    // A value without an object still pushes an empty entry, which keeps pushes and ocPopIDisp in
    // balance.
    case ocPushIDisp: t.DispatchStack.Push(DispatchOf(Slot(t, a))); break;
    case ocPopIDisp: t.DispatchStack.Pop(); break;
    // While an entry stands, CallByName passes over the object bound at a call site and searches
    // by name, though named items still come first.
    case ocAddWith: t.WithStack.Push(DispatchOf(Slot(t, a))); break;
    case ocRemoveWith: t.WithStack.Pop(); break;
    case ocCallValue: CallValue(t, index, item); break;
    case ocEvaluate: {
        // The slot supplies the expression's text and receives its value.
        Variant &d = Slot(t, a);
        d = FHost->EvaluateExpression(VarToStr(d));
        break;
    }
    case ocUseUnit: FHost->UseUnit(VarToStr(Slot(t, a))); break;
    case ocUnloadUnit: FHost->UnloadUnit(VarToStr(Slot(t, a))); break;
    case ocCauseBreak: FHost->CauseBreak(); break;
    default:
        // Constant forms, with b an index into the constant table. The family is chosen by the
        // numeric order of the base opcodes: arithmetic up to ocSlash, comparisons up to ocLess,
        // then skips. Renumbering them would send instructions to the wrong branch. The helpers
        // receive the opcode in its constant form, not the base.
        if (op > ocConstBase && op <= ocIfGreaterEqualConst) {
            const Variant &s = FProg->Const(b);
            const qint32 base = BaseOpcode(op);
            if (base <= ocSlash)
                Arithmetic(op, Slot(t, a), s);
            else if (base <= ocLess)
                Comparison(op, Slot(t, a), s);
            else if (!Holds(op, Slot(t, a), s))
                ++t.InstructionIndex;
            break;
        }
        throw Exception(SInvalidOpcode);
    }
    return false;
}

} // namespace vel
