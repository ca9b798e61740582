// The untraced run loop: one handler per instruction kind and per fused form, reached by
// one indirect jump through a table filled once per process.
#include "engine/interp/Execute.h"
#include <atomic>
#include <mutex>

namespace vel {

// Argument K's slot word of the call by name at PC (word 0 is its name). The copy has
// two entries past the end, so the few arguments of the fast paths stay inside it.
[[gnu::always_inline]] inline qint32 TInterpreter::ArgWord(const TFastItem *fast, qint32 pc, qint32 k)
{
    const qint32 word = k + 1;
    const TFastItem &r = fast[pc + 1 + word / 3];
    return word % 3 == 0 ? r.Opcode : word % 3 == 1 ? r.Operand1 : r.Operand2;
}

// Opcodes as a dense range (0-86, 1001-1024, 2001-2024; fused forms from FusedDense on),
// so that the untraced loop's dispatch is one index into its table.
constexpr quint8 Dense(qint32 op)
{
    return op >= 0 && op <= ocCallValue                          ? quint8(op)
         : op >= ocAddInt && op <= ocIfGreaterEqualInt           ? quint8(100 + (op - ocAddInt))
         : op > ocConstBase && op <= ocIfGreaterEqualConst       ? quint8(130 + (op - ocConstBase - 1))
                                                                 : quint8(255);
}

quint8 TInterpreter::DenseOpcode(qint32 op) { return Dense(op); }

// The instructions the untraced loop takes itself: opcode, the label of its handler, and
// the label in a foreign frame (foreign_leave: the frame is left, see CallForeign). Every
// other opcode takes the general path (general_op; in a foreign frame foreign_leave).
// Opcodes that share a label are done by one handler, which looks at the opcode. A listed
// label without its handler does not compile; a handler left out of the list is an unused label.
#define VEL_FAST_OPCODES(X) \
    X(ocInternalGoto, jump_always, jump_always) \
    X(ocGoto, jump_outside_blocks, jump_always) /* no protected block is open in a foreign frame */ \
    X(ocmov, move_int, move_int) \
    X(ocloadintconst, load_int, load_int) \
    X(ocloadboolconst, load_bool, load_bool) \
    X(ocincvar, inc_dec, inc_dec) \
    X(ocdecvar, inc_dec, inc_dec) \
    X(ocAdd, arith_slot, arith_slot) \
    X(ocSub, arith_slot, arith_slot) \
    X(ocMul, arith_slot, arith_slot) \
    X(ocDiv, arith_slot, arith_slot) \
    X(ocMod, arith_slot, arith_slot) \
    X(ocShl, arith_slot, arith_slot) \
    X(ocShr, arith_slot, arith_slot) \
    X(ocOr, arith_slot, arith_slot) \
    X(ocXor, arith_slot, arith_slot) \
    X(ocAnd, arith_slot, arith_slot) \
    X(ocIncBy, arith_slot, arith_slot) \
    X(ocDecBy, arith_slot, arith_slot) \
    X(ocAddConst, arith_const, arith_const) \
    X(ocSubConst, arith_const, arith_const) \
    X(ocMulConst, arith_const, arith_const) \
    X(ocDivConst, arith_const, arith_const) \
    X(ocModConst, arith_const, arith_const) \
    X(ocShlConst, arith_const, arith_const) \
    X(ocShrConst, arith_const, arith_const) \
    X(ocOrConst, arith_const, arith_const) \
    X(ocXorConst, arith_const, arith_const) \
    X(ocAndConst, arith_const, arith_const) \
    X(ocGreaterEqual, compare_slot, compare_slot) \
    X(ocEqual, compare_slot, compare_slot) \
    X(ocLessEqual, compare_slot, compare_slot) \
    X(ocNotEqual, compare_slot, compare_slot) \
    X(ocGreater, compare_slot, compare_slot) \
    X(ocLess, compare_slot, compare_slot) \
    X(ocIfGreater, skip_unless_slot, skip_unless_slot) \
    X(ocIfLess, skip_unless_slot, skip_unless_slot) \
    X(ocIfNotEqual, skip_unless_slot, skip_unless_slot) \
    X(ocIfEqual, skip_unless_slot, skip_unless_slot) \
    X(ocIfLessEqual, skip_unless_slot, skip_unless_slot) \
    X(ocIfGreaterEqual, skip_unless_slot, skip_unless_slot) \
    X(ocGreaterEqualConst, compare_const, compare_const) \
    X(ocEqualConst, compare_const, compare_const) \
    X(ocLessEqualConst, compare_const, compare_const) \
    X(ocNotEqualConst, compare_const, compare_const) \
    X(ocGreaterConst, compare_const, compare_const) \
    X(ocLessConst, compare_const, compare_const) \
    X(ocIfGreaterConst, skip_unless_const, skip_unless_const) \
    X(ocIfLessConst, skip_unless_const, skip_unless_const) \
    X(ocIfNotEqualConst, skip_unless_const, skip_unless_const) \
    X(ocIfEqualConst, skip_unless_const, skip_unless_const) \
    X(ocIfLessEqualConst, skip_unless_const, skip_unless_const) \
    X(ocIfGreaterEqualConst, skip_unless_const, skip_unless_const) \
    X(ocIfGreaterInt, skip_unless_int, skip_unless_int) \
    X(ocIfLessInt, skip_unless_int, skip_unless_int) \
    X(ocIfLessEqualInt, skip_unless_int, skip_unless_int) \
    X(ocIfGreaterEqualInt, skip_unless_int, skip_unless_int) \
    X(ocIF, test_jump, test_jump) \
    X(ocTrueCheck, test_jump, test_jump) \
    X(ocFalseCheck, test_jump, test_jump) \
    X(ocSetItem, store_element, foreign_leave) \
    X(ocGetItem2, read_element, foreign_leave) \
    X(ocPopIDisp, drop_dispatch, foreign_leave) \
    X(ocMovRef, move_ref, foreign_leave) \
    X(occall, call_routine, foreign_leave) \
    X(ocEnterProc, enter_frame, foreign_leave) \
    X(ocPush0, push_empty, push_empty) \
    X(ocPush, push_slot, push_slot) \
    X(ocPop, pop_slot, pop_slot) \
    X(ocScriptInvoke, call_bound, foreign_leave) \
    X(ocreturn, return_to_caller, foreign_return) \
    X(ocScriptInvoke2, member_path, foreign_leave) \
    X(ocScriptDispatch2, member_path, foreign_leave) \
    X(ocScriptDispatch, member_path, foreign_leave)

// The fused forms (engine/pcode/FusedForms.h), as above: kind, label, label in a foreign frame.
#define VEL_FUSED_HANDLERS(X) \
    X(fkChain, fused_chain, fused_chain) \
    X(fkForStep, fused_for_step, fused_for_step) \
    X(fkStore, fused_store_const, fused_store_const) \
    X(fkGet, fused_read_element, fused_read_element) \
    X(fkSkipJump, fused_skip_jump, fused_skip_jump) \
    X(fkPushCall, fused_push_call, foreign_leave) \
    X(fkPopPush0, fused_pop_push_empty, foreign_leave) \
    X(fkMoveReturn, fused_move_return, fused_move_return)

// The untraced loop. The instructions on 32-bit integers, moves, jumps and skips
// run here with their operands read through the frame's page window and without
// the stop check, which comes on backward jumps and after every other instruction
// (those go through Execute, and can call out, run nested runs or move the frame).
// Anything off the fast path (another type, a slot outside the window, a jump out
// of a protected block) takes Execute too. True when the run is over.
//
// Foreign: a routine of this module, called from another module's loop, runs on that
// thread's stack (CallForeign in ForeignCall.cpp). It may touch nothing but its own frame: no globals, no
// calls, no references, no protected blocks. True when it returned (or its module was asked
// to stop: it ends as its nested run would); false, at anything else, leaves it unfinished, and
// as it changed nothing outside its frame the call can be made again the nested way.
template <bool Foreign>
bool TInterpreter::RunUntraced(TBinProgThreadVars &t, qint32 &current)
{
    TBinProg &p = *FProg;
    const qint32 count = p.InstructionCount();
    const TProgItem *code = p.Instructions().data();
    const Variant *consts = p.ConstCount() > 0 ? &p.Const(0) : nullptr;
    Variant *globals = p.Globals().data();
    const quint32 globalCount = Foreign ? 0 : quint32(p.GlobalCount());
    TSlotWindow w = t.ValueStack.Window(t.FrameBase);
    auto at = [&](qint32 a) __attribute__((always_inline)) -> Variant * {
        if (Variant *v = w.At(a))
            return v;
        return quint32(a - GlobalBase) < globalCount ? globals + (a - GlobalBase) : nullptr;
    };
    auto bothInt = [](const Variant *d, const Variant *s) __attribute__((always_inline)) {
        return d && s && d->VarType() == varInteger && s->VarType() == varInteger;
    };
    // A push leaves the window as it was unless it was empty: slots above its top are only
    // missing from it (they take the general path), never wrongly in it.
    auto windowAfterPush = [&]() __attribute__((always_inline)) {
        if (!w.Base)
            w = t.ValueStack.Window(t.FrameBase);
    };
    // After a pop only the top came down: the frame's page stays (an emptied top page is kept).
    auto shrinkWindow = [&]() __attribute__((always_inline))
    {
        if (const qint32 top = t.ValueStack.Count() - t.FrameBase; top >= 0 && w.Base)
            w.Hi = std::min(w.Hi, top);
        else
            w = t.ValueStack.Window(t.FrameBase);
    };
    // One handler body per operator family, its second operand a slot or a constant; false
    // takes the general path.
    auto compareInto = [&](Variant *d, const Variant *s, qint32 op) __attribute__((always_inline)) {
        if (!bothInt(d, s))
            return false;
        PutBool(*d, IntRelationFor(op, d->VInteger(), s->VInteger()));
        return true;
    };
    auto skipUnless = [&](const Variant *d, const Variant *s, qint32 op, qint32 &index) __attribute__((always_inline)) {
        if (!bothInt(d, s))
            return false;
        if (!IntRelationFor(op, d->VInteger(), s->VInteger()))
            ++index;
        return true;
    };
    // One indirect jump per instruction kind, from a table of the handlers (filled once).
    static void *table[256];
    static std::atomic<bool> tableReady{false};
    if (!tableReady.load(std::memory_order_acquire)) {
        static std::mutex tableLock;
        std::lock_guard guard(tableLock);
        if (!tableReady.load(std::memory_order_relaxed)) {
            for (void *&e : table)
                e = Foreign ? &&foreign_leave : &&general_op;
#define VEL_FILL_OPCODE(op, label, foreignLabel) table[Dense(op)] = Foreign ? &&foreignLabel : &&label;
#define VEL_FILL_FORM(kind, label, foreignLabel) table[FusedDense + kind] = Foreign ? &&foreignLabel : &&label;
            VEL_FAST_OPCODES(VEL_FILL_OPCODE)
            VEL_FUSED_HANDLERS(VEL_FILL_FORM)
#undef VEL_FILL_OPCODE
#undef VEL_FILL_FORM
            tableReady.store(true, std::memory_order_release);
        }
    }
    const TFastItem *fast = FFast.data();
    const TFusedForm *forms = FForms.data();
    qint64 lastStore = 0;  // the index of the last fused store
    qint32 pc = Foreign ? current : t.InstructionIndex;
    // Where an error arose, for the loop's handler (nothing to pay while none does).
    try {
    if (quint32(pc) >= quint32(count)) {
        if (Foreign)
            return false;
        t.InstructionIndex = pc;
        throw Exception(SInvalidOpcode);
    }
    for (;;) {
        // Past the last instruction the copy holds "general", whose path checks the index.
        const TFastItem &item = fast[pc];
        const qint32 op = item.Opcode, a = item.Operand1, b = item.Operand2;
        qint32 jump = -1;  // a taken jump's target
        goto *table[item.Dense];
        {
        jump_always:
            jump = a;
            goto done;
        jump_outside_blocks:
            if (!t.BlockStack.IsEmpty())
                goto general;
            jump = a;
            goto done;
        move_int: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s || s->VarType() != varInteger || !OwnsNothing(*d))
                goto general;
            PutInt(*d, s->VInteger());
            goto done;
        }
        load_int: {
            Variant *d = at(a);
            if (!d)
                goto general;
            PutInt(*d, b);
            goto done;
        }
        load_bool: {
            Variant *d = at(a);
            if (!d)
                goto general;
            PutBool(*d, (b & 0xFFFF) != 0);
            goto done;
        }
        inc_dec: {
            Variant *d = at(a);
            if (!d || d->VarType() != varInteger)
                goto general;
            d->IntegerRef() = op == ocincvar ? int32ops::Add(d->VInteger(), 1) : int32ops::Sub(d->VInteger(), 1);
            goto done;
        }
        // Slot and constant forms: the same body, the second operand from the slot or the table.
        arith_slot: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s || !ArithFast(op, *d, *s))
                goto general;
            goto done;
        }
        arith_const: {
            Variant *d = at(a);
            if (!d || !ArithFast(op, *d, consts[b]))
                goto general;
            goto done;
        }
        compare_slot:
            if (!compareInto(at(a), at(b), op))
                goto general;
            goto done;
        compare_const:
            if (!compareInto(at(a), &consts[b], op))
                goto general;
            goto done;
        skip_unless_slot:
            if (!skipUnless(at(a), at(b), op, pc))
                goto general;
            goto done;
        skip_unless_const:
            if (!skipUnless(at(a), &consts[b], op, pc))
                goto general;
            goto done;
        skip_unless_int: {
            Variant *d = at(a);
            if (!d)
                goto general;
            // A value that is not a 32-bit integer lets the next instruction run.
            if (d->VarType() == varInteger && !IntSkipRelation(op, d->VInteger(), b))
                ++pc;
            goto done;
        }
        test_jump: {
            Variant *d = at(a);
            if (!d)
                goto general;
            if (op == ocIF ? IfJumps(*d) : op == ocTrueCheck ? TrueCheckJumps(*d) : FalseCheckJumps(*d))
                jump = b;
            goto done;
        }
        store_element: {
            // a[i] := v on an array of this frame: the value straight into the element.
            Variant *i = at(a), *c = at(b), *v = at(fast[pc + 1].Opcode);
            if (!i || !c || !v || !StoreElementInPlace(*c, *i, *v))
                goto general;
            pc += 2;
            continue;
        }
        read_element: {
            // One index into an array: the element replaces the index.
            Variant *c = at(b), *first = at(fast[pc + 1].Opcode);
            if (a != 1 || !c || !first || !c->IsArray() || first->VarType() != varInteger)
                goto general;
            const qint32 index = first->VInteger();
            *first = c->ArrayGet({index});
            if (b >= 0 && b < VarParamBase && !c->IsByRef())
                c->Clear();  // the indexed copy (see DropIndexedCopy)
            pc += 2;
            continue;
        }
        drop_dispatch:
            if (t.DispatchStack.IsEmpty())
                goto general;
            t.DispatchStack.Pop();
            goto done;
        move_ref: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s)
                goto general;
            MoveRef(*d, *s);
            goto done;
        }
        call_routine:
            t.ReturnStack.Push(pc + 1);
            jump = a;
            goto enter_callee;
        enter_frame: {
            // EnterProc without the trace hook, for a routine whose parameter count is known.
            if (p.Tracing || t.FrameStack.Count() >= FMaxCallDepth)
                goto general;
            const qint32 params = KnownParamCount(b);
            if (params < 0)
                goto general;
            OpenFrame(t, a, b, params);
            w = t.ValueStack.Window(t.FrameBase);
            goto done;
        }
        fused_push_call: {
            // ocPush s; occall.
            const TFusedForm &f = forms[item.Form];
            Variant *s = at(a);
            if (!s)
                goto general;
            t.ValueStack.Push(*s);
            windowAfterPush();
            t.ReturnStack.Push(f.Last + 1);
            pc = f.Last;
            jump = f.Target;
            goto enter_callee;
        }
        fused_move_return: {
            // ocmov d, s; ocreturn (the return as this loop's instance takes it).
            Variant *d = at(a), *s = at(b);
            if (!d || !s || s->VarType() != varInteger || !OwnsNothing(*d))
                goto general;
            PutInt(*d, s->VInteger());
            ++pc;
            goto *table[Dense(ocreturn)];
        }
        fused_pop_push_empty: {
            // ocPop d; ocPush0.
            const TFusedForm &f = forms[item.Form];
            Variant *d = at(a);
            if (!d)
                goto general;
            // The top is where it was: so is the window, unless it was empty.
            t.ValueStack.TakeTop(*d);
            windowAfterPush();
            pc = f.Last;
            goto done;
        }
        push_empty:
            t.ValueStack.Expand(1);
            windowAfterPush();
            goto done;
        push_slot: {
            Variant *s = at(a);
            if (!s)
                goto general;
            t.ValueStack.Push(*s);
            windowAfterPush();
            goto done;
        }
        pop_slot: {
            Variant *d = at(a);
            if (!d)
                goto general;
            t.ValueStack.PopLast(d);
            shrinkWindow();
            goto done;
        }
        call_bound: {
            // A built-in routine bound at this site: its direct entry, the arguments read in
            // place, the result straight into the slot.
            if (t.Sites.empty())
                goto general;
            TCallSiteCache &site = t.Sites[std::size_t(FSiteOf[std::size_t(pc)])];
            if (site.Script.Module) {
                // A routine of another module bound at this site, its arguments read in place; it
                // runs nested, and may stop the run.
                const TScriptRoutineBinding &bound = site.Script;
                if (b < 0 || b > 4 || !t.WithStack.IsEmpty() || site.Epoch != FHost->BindingEpoch() || !bound.Stands())
                    goto general;
                Variant *args[4];
                for (qint32 k = 0; k < b; ++k) {
                    Variant *v = at(ArgWord(fast, pc, k));
                    if (!v || !PassesInPlace(*bound.Routine, k, *v))
                        goto general;
                    args[k] = v;
                }
                Variant *d = at(a);
                if (!d)
                    goto general;
                // Its result dropped at once, as mostly: it may run in its module's loop, unnested.
                const qint32 next = pc + 1 + (b + 3) / 3;
                if (bound.Unit && bound.Foreign >= 0 && next < count && fast[next].Opcode == ocPopIDisp && !p.Tracing
                    && CallForeign(t, site.Script, args, b, *d)) {
                    pc = next + 1;
                    if (t.StopRequested.load(std::memory_order_relaxed) || p.Tracing) {
                        t.InstructionIndex = pc;
                        return false;
                    }
                    continue;
                }
                t.InstructionIndex = pc + 1;
                RunBoundScript(t, pc, code[pc], bound, args, b, d);
                goto called;
            }
            if (!site.Direct || b != site.DirectArgs || b > 4 || !t.WithStack.IsEmpty()
                || site.Epoch != FHost->BindingEpoch() || FDestroying.load(std::memory_order_relaxed))
                goto general;
            Variant *d = at(a);
            if (!d)
                goto general;
            const Variant *args[4];
            for (qint32 k = 0; k < b; ++k) {
                const Variant *v = at(ArgWord(fast, pc, k));
                if (!v)
                    goto general;
                if (const Variant *target = v->RefTarget()) {
                    if (target->RefTarget())
                        goto general;
                    v = target;
                }
                args[k] = v;
            }
            if (!site.Direct(args, *d))
                goto general;
            // The call leaves the result's object on the dispatch stack; the usual next
            // instruction drops it again.
            const qint32 next = pc + 1 + (b + 3) / 3;
            if (fast[next].Opcode == ocPopIDisp) {
                pc = next + 1;
                continue;
            }
            t.DispatchStack.Push(ComPtr<IDispatch>());
            pc = next;
            continue;
        }
        fused_chain: {
            // [t := x;] t op= a; ...; then y := t, a jump, or a test of the comparison.
            const TFusedForm &f = forms[item.Form];
            Variant *tv = at(f.Chain.Work);
            if (!tv)
                goto general;
            const Variant *xv = tv;
            if (f.Chain.Source != f.Chain.Work) {
                xv = at(f.Chain.Source);
                if (!xv || !OwnsNothing(*tv))
                    goto general;
            }
            if (xv->VarType() != varInteger)
                goto general;
            Variant *yv = nullptr;
            if (f.Tail == ftMove) {
                yv = at(f.Chain.MoveTo);
                if (!yv || !OwnsNothing(*yv))
                    goto general;
            } else if (f.Tail == ftGoto && !Foreign && !t.BlockStack.IsEmpty()) {
                goto general;
            }
            qint32 r = xv->VInteger();
            bool rel = false;
            for (const TFusedOp *o = f.Chain.Ops, *end = f.Chain.Ops + f.Chain.Count; o != end; ++o) {
                qint32 v = o->Operand;
                if (!o->Const) {
                    if (o->Operand == f.Chain.Work) {
                        v = r;
                    } else {
                        const Variant *s = at(o->Operand);
                        if (!s || s->VarType() != varInteger)
                            goto general;
                        v = s->VInteger();
                    }
                }
                if (!ChainStep(o->Op, r, v, rel))
                    goto general;
            }
            if (f.Chain.Compare) {
                PutBool(*tv, rel);
                if (f.Tail == ftIf && !rel)
                    jump = f.Target;
            } else {
                PutInt(*tv, r);
                if (yv)
                    PutInt(*yv, r);
                if (f.Tail == ftGoto || f.Tail == ftInternalGoto)
                    jump = f.Target;
                if (f.Chain.PushCall && !Foreign) {
                    // As ocPush and occall do it, from the push on.
                    pc = f.Last + 1;
                    t.ValueStack.PushInt(r);
                    windowAfterPush();
                    ++pc;
                    t.ReturnStack.Push(pc + 1);
                    jump = f.Target;
                    goto enter_callee;
                }
            }
            pc = f.Last;
            goto done;
        }
        fused_for_step: {
            // if i rel N then exit; i := i +- 1; back to the top.
            const TFusedForm &f = forms[item.Form];
            Variant *iv = at(a);
            if (!iv || iv->VarType() != varInteger)
                goto general;
            const qint32 v = iv->VInteger();
            if (IntSkipRelation(op, v, b)) {
                jump = f.Target;
                ++pc;
                goto done;
            }
            iv->IntegerRef() = f.ForStep.Step > 0 ? int32ops::Add(v, 1) : int32ops::Sub(v, 1);
            jump = f.ForStep.Back;
            pc = f.Last;
            goto done;
        }
        fused_store_const: {
            // t := j; v := constant; element t of a := v.
            const TFusedForm &f = forms[item.Form];
            Variant *tv = at(f.Store.IndexTemp), *jv = at(f.Store.Index), *vv = at(f.Store.ValueTemp), *cv = at(f.Store.Array);
            if (!tv || !jv || !vv || !cv || jv->VarType() != varInteger
                || !OwnsNothing(*tv))
                goto general;
            VarArrayData *arr = OneIndexArray(*cv);
            if (!arr || arr->IsShared()
                || (arr->ElementType != varVariant && arr->ElementType != (f.Store.Boolean ? varBoolean : varInteger)))
                goto general;
            const qint32 j = jv->VInteger();
            Variant *element = ElementAt(arr, j);
            if (!element)
                goto general;
            // Stores in a loop mostly step evenly through the array: the element a few
            // steps on is fetched meanwhile (steps past a page defeat the processor's own).
            if (Variant *ahead = ElementAt(arr, qint32(qint64(j) + 4 * (qint64(j) - lastStore))))
                __builtin_prefetch(ahead, 1);
            lastStore = j;
            PutInt(*tv, j);
            // The element is set from the constant, not read back from the slot just written
            // (a wide read of narrower fresh writes stalls).
            if (f.Store.Boolean) {
                PutBool(*vv, f.Store.Value != 0);
                PutBool(*element, f.Store.Value != 0);
            } else {
                PutInt(*vv, f.Store.Value);
                PutInt(*element, f.Store.Value);
            }
            pc = f.Last;
            goto done;
        }
        fused_read_element: {
            // c := a; t := i; t := element t of c (the copy dropped); maybe "if not t then jump".
            const TFusedForm &f = forms[item.Form];
            Variant *copy = at(f.Get.Copy), *av = at(f.Get.Array), *tv = at(f.Get.Element), *iv = at(f.Get.Index);
            if (!copy || !av || !tv || !iv || iv->VarType() != varInteger)
                goto general;
            VarArrayData *arr = OneIndexArray(*av);
            if (!arr)
                goto general;
            const Variant *element = ElementAt(arr, iv->VInteger());
            if (!element)
                goto general;
            copy->Clear();
            *tv = *element;
            pc = f.Last;
            if (f.Tail == ftIf) {
                if (tv->VarType() != varBoolean)
                    continue;  // the test itself, with its conversions
                if (!tv->VBoolean())
                    jump = f.Target;
            }
            goto done;
        }
        fused_skip_jump: {
            // if a rel b then jump (else past the jump).
            const TFusedForm &f = forms[item.Form];
            const Variant *d = at(a);
            if (!d || d->VarType() != varInteger || (f.Tail == ftGoto && !Foreign && !t.BlockStack.IsEmpty()))
                goto general;
            qint32 v = b;
            if (IsConstOperandOpcode(op)) {
                v = f.Skip.Bound;
            } else if (op >= ocIfGreater && op <= ocIfGreaterEqual) {
                const Variant *s = at(b);
                if (!s || s->VarType() != varInteger)
                    goto general;
                v = s->VInteger();
            }
            const qint32 x = d->VInteger();
            const bool holds = IsIntSkip(op) ? IntSkipRelation(op, x, v) : IntRelationFor(op, x, v);
            pc = f.Last;
            if (holds)
                jump = f.Target;
            goto done;
        }
        return_to_caller: {
            // Back to the caller when no protected block is open and the run goes on;
            // the end of the run and anything unusual take the general path.
            if (!t.BlockStack.IsEmpty() || t.FrameStack.Count() - 1 < t.RunFrameBase)
                goto general;
            // No return address: the routine the run was called for ends, and with it the run.
            const bool last = t.ReturnStack.IsEmpty();
            const qint32 back = last ? 0 : t.ReturnStack.Last();
            const TOpenFrame frame = t.FrameStack.Last();  // there is one: the test above
            if (quint32(back) >= quint32(count) || frame.Cleanup < 0 || t.ValueStack.Count() - frame.Cleanup < t.RunValueBase)
                goto general;
            t.FrameStack.DropLast();
            t.ValueStack.Collapse(frame.Cleanup);
            t.FrameBase = frame.CallerBase;
            if (last) {
                t.InstructionIndex = pc + 1;
                return true;
            }
            t.ReturnStack.DropLast();
            // The caller's window as the call left it; its top may only have come down to the result.
            if (frame.CallerWindow.Base) {
                w = frame.CallerWindow;
                w.Hi = std::min(w.Hi, t.ValueStack.Count() - t.FrameBase);
            } else {
                w = t.ValueStack.Window(t.FrameBase);
            }
            jump = back;
            // The caller mostly pops the result next (and may push the next call's result slot).
            if (fast[back].Opcode == ocPop) {
                if (Variant *d = at(fast[back].Operand1)) {
                    if (fast[back].Dense == FusedDense + fkPopPush0) {
                        t.ValueStack.TakeTop(*d);
                        windowAfterPush();
                        jump = back + 2;
                    } else {
                        t.ValueStack.PopLast(d);
                        shrinkWindow();
                        jump = back + 1;
                    }
                }
            }
            goto done;
        }
        enter_callee : {
            // A call enters its routine at once when the routine's ocEnterProc would take its fast
            // way: the frame is opened here and the loop goes on at the routine's second instruction.
            if (quint32(jump) >= quint32(count) || fast[jump].Opcode != ocEnterProc || p.Tracing ||
                t.FrameStack.Count() >= FMaxCallDepth)
                goto done;
            const TFastItem &e = fast[jump];
            const qint32 params = KnownParamCount(e.Operand2);
            if (params < 0)
                goto done;
            const qint32 locals = e.Operand1, own = locals > 0 ? locals + 1 : 0; // locals come with one slot more
            t.FrameStack.Push({t.FrameBase, own + params, e.Operand2, w});
            t.FrameBase = t.ValueStack.Count();
            w = t.ValueStack.OpenFrameWindow(own);
            ++jump;
            goto done;
        }
        foreign_return:
            return true;
        foreign_leave:
            return false;
        member_path:
            // Member reads and calls whose sites hold (MemberPath.cpp); they may call out.
            if (fast[pc].Shape >= 0 ? !RunMemberShape(t, pc, FShapes[std::size_t(fast[pc].Shape)]) : !RunMemberPath(t, pc))
                goto general;
            if (t.StopRequested.load(std::memory_order_relaxed) || p.Tracing) {
                t.InstructionIndex = pc;
                return false;
            }
            w = t.ValueStack.Window(t.FrameBase);
            continue;
        general_op:
            goto general;
        }
    done:
        if (jump < 0) {
            ++pc;
            continue;
        }
        if (quint32(jump) >= quint32(count)) {
            pc = jump;
            goto general;
        }
        if (jump > pc) {
            pc = jump;
            continue;
        }
        // A backward jump (and a call): the stop request and the tracing flag are looked at
        // (a foreign frame's: its own module's).
        if (Foreign) {
            if (FMain.StopRequested.load(std::memory_order_relaxed))
                return true;
            if (p.Tracing)
                return false;
        } else if (t.StopRequested.load(std::memory_order_relaxed) || p.Tracing) {
            t.InstructionIndex = jump;
            return false;
        }
        pc = jump;
        continue;
    general:
        if (Foreign)
            return false;
        if (pc < 0 || pc >= count) {
            t.InstructionIndex = pc;
            throw Exception(SInvalidOpcode);
        }
        t.InstructionIndex = pc + 1;
        if (Execute(t, pc, code[pc]))
            return true;
    called:
        if (t.StopRequested.load(std::memory_order_relaxed) || p.Tracing)
            return false;
        // The instruction may have moved the frame or the stack's top.
        w = t.ValueStack.Window(t.FrameBase);
        pc = t.InstructionIndex;
        if (quint32(pc) >= quint32(count)) {
            t.InstructionIndex = pc;
            throw Exception(SInvalidOpcode);
        }
    }
    } catch (...) {
        // A foreign frame that raised (a division by zero) is made again nested, and raises there.
        if (Foreign)
            return false;
        current = pc;
        throw;
    }
}

template bool TInterpreter::RunUntraced<false>(TBinProgThreadVars &t, qint32 &current);
template bool TInterpreter::RunUntraced<true>(TBinProgThreadVars &t, qint32 &current);

} // namespace vel
