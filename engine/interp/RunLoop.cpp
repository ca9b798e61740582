// The run loop, frames, returns and protected blocks.
#include "engine/interp/Interpreter.h"
#include "engine/interp/DispatchMember.h"
#include "engine/interp/ScriptLimits.h"
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"
#include "platform/variant/VarArrayData.h"
#include "platform/variant/VariantOps.h"
#include <atomic>
#include <mutex>

namespace vel {

using namespace pcode;

namespace {

// The integer fast paths stay in the loop; everything else goes to the variant operations.
inline void Arithmetic(qint32 op, Variant &d, const Variant &s)
{
    if (!ArithFast(op, d, s))
        Arith(op, d, s);
}

inline bool BothInt(const Variant &d, const Variant &s)
{
    return d.VarType() == varInteger && s.VarType() == varInteger;
}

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
    const TVarType t = v.VarType();
    return t <= varDate || t == varError || t == varBoolean;
}

// A one-index array held by value (not through a reference); null for any other value.
inline VarArrayData *OneIndexArray(const Variant &c)
{
    if (!c.IsArray() || c.IsByRef())
        return nullptr;
    auto *a = static_cast<VarArrayData *>(c.VPointer());
    return a->Bounds.size() == 1 ? a : nullptr;
}

// Its element I; null outside the bounds (the general path raises).
inline Variant *ElementAt(VarArrayData *a, qint32 i)
{
    const qint64 k = qint64(i) - a->Bounds[0].LowBound;
    return quint64(k) < quint64(a->Bounds[0].ElementCount) ? &a->Items[std::size_t(k)] : nullptr;
}

// One integer operation of a fused chain (its base opcode); false for a division by zero
// (the general path raises).
[[gnu::always_inline]] inline bool ChainStep(qint32 op, qint32 &r, qint32 v, bool &rel)
{
    switch (op) {
    case ocAdd: r = int32ops::Add(r, v); return true;
    case ocSub: r = int32ops::Sub(r, v); return true;
    case ocMul: r = int32ops::Mul(r, v); return true;
    case ocDiv:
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

inline bool Holds(qint32 op, const Variant &d, const Variant &s)
{
    return BothInt(d, s) ? IntRelationFor(op, d.VInteger(), s.VInteger()) : RelationHolds(op, d, s);
}

} // namespace

// Argument K's slot word of the call by name at PC (word 0 is its name). The copy has
// two entries past the end, so the few arguments of the fast paths stay inside it.
[[gnu::always_inline]] inline qint32 TInterpreter::ArgWord(const TFastItem *fast, qint32 pc, qint32 k)
{
    const qint32 word = k + 1;
    const TFastItem &r = fast[pc + 1 + word / 3];
    return word % 3 == 0 ? r.Opcode : word % 3 == 1 ? r.Operand1 : r.Operand2;
}

void TInterpreter::RaiseBadSlot(qint32 address)
{
    throw Exception(QStringLiteral("Invalid slot address %1").arg(address));
}

void TInterpreter::RunLoop(TBinProgThreadVars &t)
{
    TBinProg &p = *FProg;
    t.StopRequested.store(false, std::memory_order_relaxed);
    if (p.Tracing) {
        p.ReportedLine = 0;
        p.TracePosition = 0;
    }
    const qint32 count = p.InstructionCount();
    const TProgItem *code = p.Instructions().data();
    qint32 current = t.InstructionIndex;
    for (;;) {
        try {
            while (!t.StopRequested.load(std::memory_order_relaxed)) {
                if (!p.Tracing) {
                    if (RunUntraced(t, current))
                        return;
                    continue;
                }
                TraceStep(t);
                current = t.InstructionIndex;
                if (current < 0 || current >= count)
                    throw Exception(SInvalidOpcode);
                const TProgItem &item = code[current];
                if (item.Opcode == ocInternalGoto) {
                    t.InstructionIndex = item.Operand1;
                    continue;
                }
                t.InstructionIndex = current + 1;
                if (Execute(t, current, item))
                    return;
            }
            return;
        } catch (const Exception &e) {
            if (!TakeException(t, current, e))
                throw;
        } catch (const std::bad_alloc &) {
            if (!TakeException(t, current, Exception(QStringLiteral("Out of memory"))))
                throw;
        } catch (const std::exception &e) {
            if (!TakeException(t, current, Exception(QString::fromUtf8(e.what()))))
                throw;
        }
    }
}

// Opcodes as a dense range (0-86, 1001-1024, 2001-2024), so that the untraced loop's
// switch is one table jump.
constexpr quint8 Dense(qint32 op)
{
    return op >= 0 && op <= ocCallValue                          ? quint8(op)
         : op >= ocAddInt && op <= ocIfGreaterEqualInt           ? quint8(100 + (op - ocAddInt))
         : op > ocConstBase && op <= ocIfGreaterEqualConst       ? quint8(130 + (op - ocConstBase - 1))
                                                                 : quint8(255);
}

quint8 TInterpreter::DenseOpcode(qint32 op) { return Dense(op); }

// The untraced loop. The instructions on 32-bit integers, moves, jumps and skips
// run here with their operands read through the frame's page window and without
// the stop check, which comes on backward jumps and after every other instruction
// (those go through Execute, and can call out, run nested runs or move the frame).
// Anything off the fast path (another type, a slot outside the window, a jump out
// of a protected block) takes Execute too. True when the run is over.
//
// Foreign: a routine of this module, called from another module's loop, runs on that
// thread's stack (see CallForeign). It may touch nothing but its own frame: no globals, no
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
    // One indirect jump per instruction kind, from a table of the handlers (filled once).
    static void *table[256];
    static std::atomic<bool> tableReady{false};
    if (!tableReady.load(std::memory_order_acquire)) {
        static std::mutex tableLock;
        std::lock_guard guard(tableLock);
        if (!tableReady.load(std::memory_order_relaxed)) {
            for (void *&e : table)
                e = &&general_op;
            table[Dense(ocInternalGoto)] = &&do_ocInternalGoto;
            table[Dense(ocGoto)] = &&do_ocGoto;
            table[Dense(ocmov)] = &&do_ocmov;
            table[Dense(ocloadintconst)] = &&do_ocloadintconst;
            table[Dense(ocloadboolconst)] = &&do_ocloadboolconst;
            table[Dense(ocincvar)] = &&do_ocincvar;
            table[Dense(ocdecvar)] = &&do_ocdecvar;
            table[Dense(ocAdd)] = &&do_ocAdd;
            table[Dense(ocSub)] = &&do_ocAdd;
            table[Dense(ocMul)] = &&do_ocAdd;
            table[Dense(ocDiv)] = &&do_ocAdd;
            table[Dense(ocMod)] = &&do_ocAdd;
            table[Dense(ocShl)] = &&do_ocAdd;
            table[Dense(ocShr)] = &&do_ocAdd;
            table[Dense(ocOr)] = &&do_ocOr;
            table[Dense(ocXor)] = &&do_ocOr;
            table[Dense(ocAnd)] = &&do_ocOr;
            table[Dense(ocIncBy)] = &&do_ocOr;
            table[Dense(ocDecBy)] = &&do_ocOr;
            table[Dense(ocAddConst)] = &&do_ocAddConst;
            table[Dense(ocSubConst)] = &&do_ocAddConst;
            table[Dense(ocMulConst)] = &&do_ocAddConst;
            table[Dense(ocDivConst)] = &&do_ocAddConst;
            table[Dense(ocModConst)] = &&do_ocAddConst;
            table[Dense(ocShlConst)] = &&do_ocAddConst;
            table[Dense(ocShrConst)] = &&do_ocShrConst;
            table[Dense(ocOrConst)] = &&do_ocShrConst;
            table[Dense(ocXorConst)] = &&do_ocShrConst;
            table[Dense(ocAndConst)] = &&do_ocShrConst;
            table[Dense(ocGreaterEqual)] = &&do_ocGreaterEqual;
            table[Dense(ocEqual)] = &&do_ocGreaterEqual;
            table[Dense(ocLessEqual)] = &&do_ocGreaterEqual;
            table[Dense(ocNotEqual)] = &&do_ocGreaterEqual;
            table[Dense(ocGreater)] = &&do_ocGreaterEqual;
            table[Dense(ocLess)] = &&do_ocGreaterEqual;
            table[Dense(ocIfGreater)] = &&do_ocIfGreater;
            table[Dense(ocIfLess)] = &&do_ocIfGreater;
            table[Dense(ocIfNotEqual)] = &&do_ocIfGreater;
            table[Dense(ocIfEqual)] = &&do_ocIfGreater;
            table[Dense(ocIfLessEqual)] = &&do_ocIfGreater;
            table[Dense(ocIfGreaterEqual)] = &&do_ocIfGreater;
            table[Dense(ocGreaterEqualConst)] = &&do_ocGreaterEqualConst;
            table[Dense(ocEqualConst)] = &&do_ocGreaterEqualConst;
            table[Dense(ocLessEqualConst)] = &&do_ocGreaterEqualConst;
            table[Dense(ocNotEqualConst)] = &&do_ocGreaterEqualConst;
            table[Dense(ocGreaterConst)] = &&do_ocGreaterConst;
            table[Dense(ocLessConst)] = &&do_ocGreaterConst;
            table[Dense(ocIfGreaterConst)] = &&do_ocIfGreaterConst;
            table[Dense(ocIfLessConst)] = &&do_ocIfGreaterConst;
            table[Dense(ocIfNotEqualConst)] = &&do_ocIfGreaterConst;
            table[Dense(ocIfEqualConst)] = &&do_ocIfGreaterConst;
            table[Dense(ocIfLessEqualConst)] = &&do_ocIfLessEqualConst;
            table[Dense(ocIfGreaterEqualConst)] = &&do_ocIfLessEqualConst;
            table[Dense(ocIfGreaterInt)] = &&do_ocIfGreaterInt;
            table[Dense(ocIfLessInt)] = &&do_ocIfGreaterInt;
            table[Dense(ocIfLessEqualInt)] = &&do_ocIfGreaterInt;
            table[Dense(ocIfGreaterEqualInt)] = &&do_ocIfGreaterInt;
            table[Dense(ocIF)] = &&do_ocIF;
            table[Dense(ocTrueCheck)] = &&do_ocTrueCheck;
            table[Dense(ocFalseCheck)] = &&do_ocFalseCheck;
            table[Dense(ocSetItem)] = &&do_ocSetItem;
            table[Dense(ocGetItem2)] = &&do_ocGetItem2;
            table[Dense(ocPopIDisp)] = &&do_ocPopIDisp;
            table[Dense(ocMovRef)] = &&do_ocMovRef;
            table[Dense(occall)] = &&do_occall;
            table[Dense(ocEnterProc)] = &&do_ocEnterProc;
            table[Dense(ocPush0)] = &&do_ocPush0;
            table[Dense(ocPush)] = &&do_ocPush;
            table[Dense(ocPop)] = &&do_ocPop;
            table[Dense(ocScriptInvoke)] = &&do_ocScriptInvoke;
            table[FusedDense + fkChain] = &&do_chain;
            table[FusedDense + fkForStep] = &&do_forStep;
            table[FusedDense + fkStore] = &&do_store;
            table[FusedDense + fkGet] = &&do_get;
            table[FusedDense + fkSkipJump] = &&do_skipJump;
            table[FusedDense + fkPushCall] = &&do_pushCall;
            table[FusedDense + fkPopPush0] = &&do_popPush0;
            table[FusedDense + fkMoveReturn] = &&do_moveReturn;
            table[Dense(ocreturn)] = &&do_ocreturn;
            table[Dense(ocScriptInvoke2)] = &&do_member;
            table[Dense(ocScriptDispatch2)] = &&do_member;
            table[Dense(ocScriptDispatch)] = &&do_member;
            if (Foreign) {
                for (void *&e : table) {
                    if (e == &&general_op)
                        e = &&foreign_leave;
                }
                // No protected block is open in a foreign frame (it leaves at ocTry).
                table[Dense(ocGoto)] = &&do_ocInternalGoto;
                table[Dense(ocreturn)] = &&foreign_return;
                for (qint32 op : {ocEnterProc, occall, ocScriptInvoke, ocScriptInvoke2, ocScriptDispatch2,
                                  ocScriptDispatch, ocPopIDisp, ocMovRef, ocSetItem, ocGetItem2})
                    table[Dense(op)] = &&foreign_leave;
                table[FusedDense + fkPushCall] = &&foreign_leave;
                table[FusedDense + fkPopPush0] = &&foreign_leave;
            }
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
        do_ocInternalGoto:
            jump = a;
            goto done;
        do_ocGoto:
            if (!t.BlockStack.IsEmpty())
                goto general;
            jump = a;
            goto done;
        do_ocmov: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s || s->VarType() != varInteger || !OwnsNothing(*d))
                goto general;
            PutInt(*d, s->VInteger());
            goto done;
        }
        do_ocloadintconst: {
            Variant *d = at(a);
            if (!d)
                goto general;
            PutInt(*d, b);
            goto done;
        }
        do_ocloadboolconst: {
            Variant *d = at(a);
            if (!d)
                goto general;
            PutBool(*d, (b & 0xFFFF) != 0);
            goto done;
        }
        do_ocincvar:
        do_ocdecvar: {
            Variant *d = at(a);
            if (!d || d->VarType() != varInteger)
                goto general;
            d->IntegerRef() = op == ocincvar ? int32ops::Add(d->VInteger(), 1) : int32ops::Sub(d->VInteger(), 1);
            goto done;
        }
        do_ocAdd:
        do_ocOr: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s || !ArithFast(op, *d, *s))
                goto general;
            goto done;
        }
        do_ocAddConst:
        do_ocShrConst: {
            Variant *d = at(a);
            if (!d || !ArithFast(op, *d, consts[b]))
                goto general;
            goto done;
        }
        do_ocGreaterEqual: {
            Variant *d = at(a), *s = at(b);
            if (!bothInt(d, s))
                goto general;
            PutBool(*d, IntRelationFor(op, d->VInteger(), s->VInteger()));
            goto done;
        }
        do_ocIfGreater: {
            Variant *d = at(a), *s = at(b);
            if (!bothInt(d, s))
                goto general;
            if (!IntRelationFor(op, d->VInteger(), s->VInteger()))
                ++pc;
            goto done;
        }
        do_ocGreaterEqualConst:
        do_ocGreaterConst: {
            Variant *d = at(a);
            if (!bothInt(d, &consts[b]))
                goto general;
            PutBool(*d, IntRelationFor(op, d->VInteger(), consts[b].VInteger()));
            goto done;
        }
        do_ocIfGreaterConst:
        do_ocIfLessEqualConst: {
            Variant *d = at(a);
            if (!bothInt(d, &consts[b]))
                goto general;
            if (!IntRelationFor(op, d->VInteger(), consts[b].VInteger()))
                ++pc;
            goto done;
        }
        do_ocIfGreaterInt: {
            Variant *d = at(a);
            if (!d)
                goto general;
            // A value that is not a 32-bit integer lets the next instruction run.
            if (d->VarType() == varInteger) {
                const qint32 v = d->VInteger();
                const bool holds = op == ocIfGreaterInt ? v > b
                                 : op == ocIfLessInt    ? v < b
                                 : op == ocIfLessEqualInt ? v <= b
                                                          : v >= b;
                if (!holds)
                    ++pc;
            }
            goto done;
        }
        do_ocIF:
        do_ocTrueCheck:
        do_ocFalseCheck: {
            Variant *d = at(a);
            if (!d)
                goto general;
            if (op == ocIF ? IfJumps(*d) : op == ocTrueCheck ? TrueCheckJumps(*d) : FalseCheckJumps(*d))
                jump = b;
            goto done;
        }
        do_ocSetItem: {
            // a[i] := v on an array of this frame: the value straight into the element.
            Variant *i = at(a), *c = at(b), *v = at(fast[pc + 1].Opcode);
            if (!i || !c || !v || !StoreElementInPlace(*c, *i, *v))
                goto general;
            pc += 2;
            continue;
        }
        do_ocGetItem2: {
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
        do_ocPopIDisp:
            if (t.DispatchStack.IsEmpty())
                goto general;
            t.DispatchStack.Pop();
            goto done;
        do_ocMovRef: {
            Variant *d = at(a), *s = at(b);
            if (!d || !s)
                goto general;
            MoveRef(*d, *s);
            goto done;
        }
        do_occall:
            t.ReturnStack.Push(pc + 1);
            jump = a;
            goto done;
        do_ocEnterProc: {
            // EnterProc without the trace hook, for a routine whose parameter count is known.
            if (p.Tracing || t.FrameStack.Count() / 2 >= FMaxCallDepth)
                goto general;
            const qint32 params = KnownParamCount(b);
            if (params < 0)
                goto general;
            OpenFrame(t, a, b, params);
            w = t.ValueStack.Window(t.FrameBase);
            goto done;
        }
        do_pushCall: {
            // ocPush s; occall.
            const TFusedForm &f = forms[item.Form];
            Variant *s = at(a);
            if (!s)
                goto general;
            t.ValueStack.Push(*s);
            if (!w.Base)
                w = t.ValueStack.Window(t.FrameBase);
            t.ReturnStack.Push(f.Last + 1);
            pc = f.Last;
            jump = f.Target;
            goto done;
        }
        do_moveReturn: {
            // ocmov d, s; ocreturn (the return as this loop's instance takes it).
            Variant *d = at(a), *s = at(b);
            if (!d || !s || s->VarType() != varInteger || !OwnsNothing(*d))
                goto general;
            PutInt(*d, s->VInteger());
            ++pc;
            goto *table[Dense(ocreturn)];
        }
        do_popPush0: {
            // ocPop d; ocPush0.
            const TFusedForm &f = forms[item.Form];
            Variant *d = at(a);
            if (!d)
                goto general;
            // The top is where it was: so is the window, unless it was empty.
            t.ValueStack.PopLast(d);
            t.ValueStack.Expand(1);
            if (!w.Base)
                w = t.ValueStack.Window(t.FrameBase);
            pc = f.Last;
            goto done;
        }
        // A push leaves the window as it was unless it was empty: slots above its top are
        // only missing from it (they take the general path), never wrongly in it.
        do_ocPush0:
            t.ValueStack.Expand(1);
            if (!w.Base)
                w = t.ValueStack.Window(t.FrameBase);
            goto done;
        do_ocPush: {
            Variant *s = at(a);
            if (!s)
                goto general;
            t.ValueStack.Push(*s);
            if (!w.Base)
                w = t.ValueStack.Window(t.FrameBase);
            goto done;
        }
        do_ocPop: {
            Variant *d = at(a);
            if (!d)
                goto general;
            t.ValueStack.PopLast(d);
            // Only the top came down: the frame's page stays (an emptied top page is kept).
            if (const qint32 top = t.ValueStack.Count() - t.FrameBase; top >= 0 && w.Base)
                w.Hi = std::min(w.Hi, top);
            else
                w = t.ValueStack.Window(t.FrameBase);
            goto done;
        }
        do_ocScriptInvoke: {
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
        do_chain: {
            // [t := x;] t op= a; ...; then y := t, a jump, or a test of the comparison.
            const TFusedForm &f = forms[item.Form];
            Variant *tv = at(f.T);
            if (!tv)
                goto general;
            const Variant *xv = tv;
            if (f.X != f.T) {
                xv = at(f.X);
                if (!xv || !OwnsNothing(*tv))
                    goto general;
            }
            if (xv->VarType() != varInteger)
                goto general;
            Variant *yv = nullptr;
            if (f.Tail == ftMove) {
                yv = at(f.Y);
                if (!yv || !OwnsNothing(*yv))
                    goto general;
            } else if (f.Tail == ftGoto && !Foreign && !t.BlockStack.IsEmpty()) {
                goto general;
            }
            qint32 r = xv->VInteger();
            bool rel = false;
            for (const TFusedOp *o = f.Ops, *end = f.Ops + f.Count; o != end; ++o) {
                qint32 v = o->Operand;
                if (!o->Const) {
                    if (o->Operand == f.T) {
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
            if (f.Compare) {
                PutBool(*tv, rel);
                if (f.Tail == ftIf && !rel)
                    jump = f.Target;
            } else {
                PutInt(*tv, r);
                if (yv)
                    PutInt(*yv, r);
                if (f.Tail == ftGoto || f.Tail == ftInternalGoto)
                    jump = f.Target;
                if (f.PushCall && !Foreign) {
                    // As ocPush and occall do it, from the push on.
                    pc = f.Last + 1;
                    t.ValueStack.PushInt(r);
                    if (!w.Base)
                        w = t.ValueStack.Window(t.FrameBase);
                    ++pc;
                    t.ReturnStack.Push(pc + 1);
                    jump = f.Target;
                    goto done;
                }
            }
            pc = f.Last;
            goto done;
        }
        do_forStep: {
            // if i rel N then exit; i := i +- 1; back to the top.
            const TFusedForm &f = forms[item.Form];
            Variant *iv = at(a);
            if (!iv || iv->VarType() != varInteger)
                goto general;
            const qint32 v = iv->VInteger();
            const bool holds = op == ocIfGreaterInt ? v > b
                             : op == ocIfLessInt    ? v < b
                             : op == ocIfLessEqualInt ? v <= b
                                                      : v >= b;
            if (holds) {
                jump = f.Target;
                ++pc;
                goto done;
            }
            iv->IntegerRef() = f.Value > 0 ? int32ops::Add(v, 1) : int32ops::Sub(v, 1);
            jump = f.Target2;
            pc = f.Last;
            goto done;
        }
        do_store: {
            // t := j; v := constant; element t of a := v.
            const TFusedForm &f = forms[item.Form];
            Variant *tv = at(f.T), *jv = at(f.X), *vv = at(f.Y), *cv = at(f.C);
            if (!tv || !jv || !vv || !cv || jv->VarType() != varInteger
                || !OwnsNothing(*tv))
                goto general;
            VarArrayData *arr = OneIndexArray(*cv);
            if (!arr || arr->IsShared()
                || (arr->ElementType != varVariant && arr->ElementType != (f.BoolValue ? varBoolean : varInteger)))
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
            if (f.BoolValue) {
                PutBool(*vv, f.Value != 0);
                PutBool(*element, f.Value != 0);
            } else {
                PutInt(*vv, f.Value);
                PutInt(*element, f.Value);
            }
            pc = f.Last;
            goto done;
        }
        do_get: {
            // c := a; t := i; t := element t of c (the copy dropped); maybe "if not t then jump".
            const TFusedForm &f = forms[item.Form];
            Variant *copy = at(f.C), *av = at(f.X), *tv = at(f.T), *iv = at(f.Y);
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
        do_skipJump: {
            // if a rel b then jump (else past the jump).
            const TFusedForm &f = forms[item.Form];
            const Variant *d = at(a);
            if (!d || d->VarType() != varInteger || (f.Tail == ftGoto && !Foreign && !t.BlockStack.IsEmpty()))
                goto general;
            qint32 v = b;
            if (IsConstOperandOpcode(op)) {
                v = f.Value;
            } else if (op >= ocIfGreater && op <= ocIfGreaterEqual) {
                const Variant *s = at(b);
                if (!s || s->VarType() != varInteger)
                    goto general;
                v = s->VInteger();
            }
            const qint32 x = d->VInteger();
            const bool holds = op == ocIfGreaterInt     ? x > v
                             : op == ocIfLessInt        ? x < v
                             : op == ocIfLessEqualInt   ? x <= v
                             : op == ocIfGreaterEqualInt ? x >= v
                                                        : IntRelationFor(op, x, v);
            pc = f.Last;
            if (holds)
                jump = f.Target;
            goto done;
        }
        do_ocreturn: {
            // Back to the caller when no protected block is open and the run goes on;
            // the end of the run and anything unusual take the general path.
            if (!t.BlockStack.IsEmpty() || t.FrameStack.Count() - 2 < t.RunFrameBase)
                goto general;
            // No return address: the routine the run was called for ends, and with it the run.
            const bool last = t.ReturnStack.IsEmpty();
            const qint32 back = last ? 0 : t.ReturnStack.Top();
            const qint32 cleanup = t.FrameStack.Top();
            if (quint32(back) >= quint32(count) || cleanup < 0 || t.ValueStack.Count() - cleanup < t.RunValueBase)
                goto general;
            t.FrameStack.Pop();
            t.ValueStack.Collapse(cleanup);
            t.FrameBase = t.FrameStack.Pop();
            if (!t.Routines.IsEmpty())
                t.Routines.Pop();
            if (last) {
                t.InstructionIndex = pc + 1;
                return true;
            }
            t.ReturnStack.Pop();
            w = t.ValueStack.Window(t.FrameBase);
            jump = back;
            goto done;
        }
        foreign_return:
            return true;
        foreign_leave:
            return false;
        do_member:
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

// Whether the routine can run in a foreign frame at all, once per binding: its parameters all
// by value and all given, its frame laid out by ocEnterProc.
bool TInterpreter::PrepareForeign(TScriptRoutineBinding &bound, qint32 argCount)
{
    const TInterpreter &u = *bound.Unit;
    const TIdentListItem &routine = *bound.Routine;
    const qint32 entry = routine.Address;
    bound.Foreign = -1;
    if (u.FMaxCallDepth <= 0 || u.FMaxNestedRuns < 1 || quint32(entry) >= quint32(u.FProg->InstructionCount())
        || qint32(routine.Params().size()) != argCount)
        return false;
    const TFastItem &e = u.FFast[std::size_t(entry)];
    if (e.Opcode != ocEnterProc || e.Operand1 < 0)
        return false;
    for (qint32 k = 0; k < argCount; ++k) {
        if (routine.GetParam(k) == ptVar)
            return false;
    }
    // Known once the routine ran nested (the first call does).
    const qint32 params = u.KnownParamCount(e.Operand2);
    if (params != argCount) {
        if (params < 0)
            bound.Foreign = 0;
        return false;
    }
    // Result, arguments, then the locals and one more, as ocEnterProc lays it out.
    bound.Function = routine.IdentType == tifunction;
    bound.FrameSize = qint32(bound.Function) + argCount + (e.Operand1 > 0 ? e.Operand1 + 1 : 0);
    bound.Foreign = 1;
    return true;
}

bool TInterpreter::CallForeign(TBinProgThreadVars &t, TScriptRoutineBinding &bound, Variant *const *args,
                               qint32 argCount, Variant &dest)
{
    if (bound.Foreign == 0 && !PrepareForeign(bound, argCount))
        return false;
    TInterpreter &u = *bound.Unit;
    // Only on the main thread of both, with the other module idle there, as its idle run would be.
    TBinProgThreadVars &ut = u.FMain;
    if (&t != &FMain || ut.ThreadId != FMain.ThreadId || ut.RunDepth.load(std::memory_order_relaxed) != 0
        || ut.OpenOutsideRun || !u.FInitDone.load(std::memory_order_acquire)
        || u.FDestroying.load(std::memory_order_relaxed) || u.FProg->Tracing || u.FProg->StepMode)
        return false;
    const qint32 base = t.ValueStack.Count();
    Variant *frame = t.ValueStack.ReserveInPage(bound.FrameSize);
    if (!frame)
        return false;
    const qint32 function = bound.Function ? 1 : 0;
    for (qint32 k = 0; k < argCount; ++k) {
        const Variant *arg = FollowArgument(args[k]);
        Variant &slot = frame[function + k];
        if (arg->VarType() == varInteger)
            slot.SetInteger(arg->VInteger());
        else
            slot = arg->Value();
    }
    const qint32 callerFrame = t.FrameBase;
    t.FrameBase = base + function + argCount;
    // It counts as a run of that module, which starts without a stop request.
    ut.RunDepth.store(1, std::memory_order_relaxed);
    ut.StopRequested.store(false, std::memory_order_relaxed);
    qint32 start = bound.Routine->Address + 1;
    const bool done = u.RunUntraced<true>(t, start);
    if (done) {
        Variant &r = frame[0];
        if (!function)
            dest.Clear();
        else if (r.VarType() == varInteger)
            PutInt(dest, r.VInteger());
        else
            dest = std::move(r);
    }
    // Mostly the frame alone is left above the caller's.
    if (t.ValueStack.Count() == base + bound.FrameSize)
        t.ValueStack.DropReserved(frame, bound.FrameSize);
    else
        t.ValueStack.CutTo(base);
    t.FrameBase = callerFrame;
    ut.RunDepth.store(0, std::memory_order_relaxed);
    if (!done)
        bound.Foreign = -1;
    return done;
}

// A traced run unwinds as an untraced one does; the debugger only hears of it first.
bool TInterpreter::TakeException(TBinProgThreadVars &t, qint32 index, const Exception &e)
{
    if (t.ErrorIndex == -1)
        t.ErrorIndex = index;
    t.ExceptionMessage = e.Message();
    if (FProg->Tracing)
        TraceException(t, index, e);
    return Unwind(t);
}

// Inlined into the run loop: the loop's state then stays in registers.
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
        if (!Holds(op, Slot(t, a), Slot(t, b)))
            ++t.InstructionIndex;
        break;
    case ocIfGreaterInt: case ocIfLessInt: case ocIfLessEqualInt: case ocIfGreaterEqualInt:
        if (!IntRelationHolds(op, Slot(t, a), b))
            ++t.InstructionIndex;
        break;
    case ocIF:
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
    case ocvarraycreate: Slot(t, a) = VarArrayCreate({0, b - 1}); break;
    case ocsetvarray: SetVarray(t, index, item); break;
    case ocCreateArray: CreateArray(t, index, item); break;
    case ocGetItem: GetItem(t, item); break;
    case ocGetItem2: GetItem2(t, index, item); break;
    case ocSetItem: SetItem(t, index, item); break;
    case ocSetItem2: SetItem2(t, index, item); break;

    case ocPush0: t.ValueStack.Expand(1); break;
    case ocPush: t.ValueStack.Push(Slot(t, a)); break;
    case ocPop: t.ValueStack.PopLast(&Slot(t, a)); break;
    case ocPushRef: t.ValueStack.Push(Variant::MakeRef(&Slot(t, a).Deref())); break;
    case ocPushConst: t.ValueStack.Push(FProg->Const(a)); break;

    case ocGoto: Goto(t, index, a); break;
    case occall:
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
    case ocNormalFinally: t.PendingAction = paNone; break;
    case ocEndFinally: return EndFinally(t, index);
    case ocRaise:
        if (a != -1)
            t.ExceptionMessage = VarToStr(Slot(t, a));
        throw Exception(t.ExceptionMessage);

    case ocScriptInvoke: case ocScriptInvoke2: case ocScriptDispatch: case ocScriptDispatch2: case ocDispAssign:
        CallByName(t, index, item);
        break;
    case ocPushIDisp: t.DispatchStack.Push(DispatchOf(Slot(t, a))); break;
    case ocPopIDisp: t.DispatchStack.Pop(); break;
    case ocAddWith: t.WithStack.Push(DispatchOf(Slot(t, a))); break;
    case ocRemoveWith: t.WithStack.Pop(); break;
    case ocCallValue: CallValue(t, index, item); break;
    case ocEvaluate: {
        Variant &d = Slot(t, a);
        d = FHost->EvaluateExpression(VarToStr(d));
        break;
    }
    case ocUseUnit: FHost->UseUnit(VarToStr(Slot(t, a))); break;
    case ocUnloadUnit: FHost->UnloadUnit(VarToStr(Slot(t, a))); break;
    case ocCauseBreak: FHost->CauseBreak(); break;
    default:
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

// ---- frames ----

void TInterpreter::EnterProc(TBinProgThreadVars &t, qint32 locals, qint32 routine)
{
    // Two frame-stack entries per open frame.
    if (t.FrameStack.Count() / 2 >= FMaxCallDepth)
        RaiseStackOverflow();
    t.FrameStack.Push(t.FrameBase);
    t.FrameBase = t.ValueStack.Count();
    qint32 cleanup = locals + ParamCount(routine);
    t.Routines.Push(routine);
    if (FProg->Tracing && routine >= 0)
        if (const TIdentListItem *r = FHost->Identifier(routine))
            EnterHook(t, *r);
    if (locals > 0) {
        t.ValueStack.Expand(locals + 1);
        ++cleanup;
    }
    t.FrameStack.Push(cleanup);
}

// Asked of the host once per routine: the identifiers do not change while the program runs.
qint32 TInterpreter::ParamCount(qint32 routine)
{
    if (routine < 0)
        return 0;
    if (const qint32 n = KnownParamCount(routine); n >= 0)
        return n;
    const TIdentListItem *r = FHost->Identifier(routine);
    const qint32 n = r ? qint32(r->Params().size()) : 0;
    if (std::size_t(routine) < FParamCounts.size())
        FParamCounts[std::size_t(routine)].store(n, std::memory_order_relaxed);
    return n;
}

void TInterpreter::LeaveFrame(TBinProgThreadVars &t)
{
    // Malformed p-code must not take frames or slots of an outer run with it.
    if (t.FrameStack.Count() - 2 < t.RunFrameBase)
        RaiseStackEmpty();
    const qint32 cleanup = t.FrameStack.Pop();
    if (cleanup < 0 || t.ValueStack.Count() - cleanup < t.RunValueBase)
        RaiseStackEmpty();
    t.ValueStack.Collapse(cleanup);
    t.FrameBase = t.FrameStack.Pop();
    const qint32 routine = t.Routines.IsEmpty() ? -1 : t.Routines.Pop();
    if (FProg->Tracing && routine >= 0)
        ExitHook(t);
}

bool TInterpreter::Return(TBinProgThreadVars &t, qint32 index)
{
    const qint32 count = FProg->InstructionCount();
    for (;;) {
        const qint32 r = t.ReturnStack.IsEmpty() ? count + 1 : t.ReturnStack.Top();
        if (!LeavesBlock(t, index, r))
            break;
        const TFinalInfo &block = t.BlockStack.Top();
        if (block.IsFinally) {
            t.PendingAction = paReturn;
            t.InstructionIndex = block.EndIndex;
            return false;
        }
        CloseBlock(t);
    }
    LeaveFrame(t);
    const qint32 r = t.ReturnStack.IsEmpty() ? count + 1 : t.ReturnStack.Top();
    if (r >= count)
        return true;
    t.ReturnStack.Pop();
    t.InstructionIndex = r;
    return false;
}

// ---- protected blocks ----

bool TInterpreter::LeavesBlock(TBinProgThreadVars &t, qint32 index, qint32 target)
{
    if (t.BlockStack.IsEmpty())
        return false;
    const TFinalInfo &b = t.BlockStack.Top();
    return index >= b.StartIndex && index <= b.EndIndex && (target < b.StartIndex || target > b.EndIndex);
}

void TInterpreter::Try(TBinProgThreadVars &t, qint32 index, qint32 end, bool isFinally)
{
    TFinalInfo f;
    f.StartIndex = index + 1;
    f.EndIndex = end;
    f.ReturnCount = t.ReturnStack.Count();
    f.ValueCount = t.ValueStack.Count();
    f.FrameBase = t.FrameBase;
    f.FrameCount = t.FrameStack.Count();
    f.StackState = FHost->GetStackState();
    f.IsFinally = isFinally;
    f.DispatchCount = t.DispatchStack.Count();
    f.WithCount = t.WithStack.Count();
    t.HandlerStack.Push(end);
    t.BlockStack.Push(f);
}

void TInterpreter::CloseBlock(TBinProgThreadVars &t)
{
    t.HandlerStack.Pop();
    t.BlockStack.Pop();
}

void TInterpreter::Goto(TBinProgThreadVars &t, qint32 index, qint32 target)
{
    while (LeavesBlock(t, index, target) && !t.BlockStack.Top().IsFinally)
        CloseBlock(t);
    if (LeavesBlock(t, index, target)) {
        t.PendingAction = paGoto;
        t.PendingTarget = target;
        t.InstructionIndex = t.BlockStack.Top().EndIndex;
    } else {
        t.InstructionIndex = target;
    }
}

bool TInterpreter::EndFinally(TBinProgThreadVars &t, qint32 index)
{
    switch (t.PendingAction) {
    case paGoto: Goto(t, index, t.PendingTarget); break;
    case paReturn: return Return(t, index);
    case paException:
        if (!Unwind(t))
            throw Exception(t.ExceptionMessage);
        break;
    default: break;
    }
    return false;
}

bool TInterpreter::Unwind(TBinProgThreadVars &t)
{
    if (t.HandlerStack.IsEmpty())
        return false;
    t.InstructionIndex = t.HandlerStack.Pop();
    const TFinalInfo f = t.BlockStack.Pop();
    t.ReturnStack.Truncate(f.ReturnCount);
    t.ValueStack.CutTo(f.ValueCount);
    t.FrameBase = f.FrameBase;
    t.FrameStack.Truncate(f.FrameCount);
    t.Routines.Truncate(f.FrameCount / 2);
    t.DispatchStack.Truncate(f.DispatchCount);
    t.WithStack.Truncate(f.WithCount);
    FHost->SetStackState(f.StackState);
    if (f.IsFinally) {
        t.InstructionIndex = f.EndIndex + 1;
        t.PendingAction = paException;
    } else {
        t.ErrorIndex = -1;
        t.InstructionIndex = f.EndIndex;
    }
    return true;
}

// ---- tracing ----

TLineDebugInfo TInterpreter::DebugInfo(const TBinProgThreadVars &t) const
{
    const qint32 count = FProg->InstructionCount();
    auto at = [&](qint32 i) { return i >= 0 && i < count ? &FProg->Instruction(i) : nullptr; };
    return {at(FProg->TracePosition), at(t.InstructionIndex)};
}

void TInterpreter::TraceStep(TBinProgThreadVars &t)
{
    TBinProg &p = *FProg;
    const qint32 i = t.InstructionIndex;
    if (i < 0 || i >= p.InstructionCount())
        return;
    FHost->MakeDebugObjectCurrent();
    const TProgItem &item = p.Instruction(i);
    const qint32 line = item.Line;
    if (FHost->HasExecuteLineHandler())
        FHost->ExecuteLine(line);
    p.CurrentLine = line;
    if (item.Opcode != ochalt && item.Opcode != ocEnterProc) {
        if (p.CurrentLine != p.ReportedLine && OnChangeLine) {
            const TLineDebugInfo info = DebugInfo(t);
            p.ReportedLine = p.CurrentLine;
            OnChangeLine(info);
        }
        p.TracePosition = i;
    }
    if (p.StepMode && (line != p.LastLine || i < p.LastIndex))
        t.StopRequested = true;
    if (FHost->DebugObjectBreakpoint(line))
        t.StopRequested = true;
    p.LastLine = line;
    p.LastIndex = i;
}

void TInterpreter::TraceException(TBinProgThreadVars &t, qint32 Index, const Exception &e)
{
    if (t.PendingAction == paException || !OnException)
        return;
    // At the instruction that failed (the thread's index is already past it).
    TLineDebugInfo info = DebugInfo(t);
    if (Index >= 0 && Index < FProg->InstructionCount())
        info.Current = &FProg->Instruction(Index);
    OnException(e, info);
}

void TInterpreter::EnterHook(TBinProgThreadVars &t, const TIdentListItem &routine)
{
    if (OnEnterProc) {
        const qint32 n = qint32(routine.Params().size());
        std::vector<Variant> copies;
        copies.reserve(std::size_t(n));
        for (qint32 i = 0; i < n; ++i) {
            const Variant *s = t.ValueStack.Items(qint64(t.FrameBase) - n + i);
            copies.push_back(s ? s->Value() : Variant());
        }
        OnEnterProc(FProg->CurrentLine, FProg->ReportedLine, routine.Name, n, copies.data());
    }
    t.CallNames.append(routine.Name);
}

void TInterpreter::ExitHook(TBinProgThreadVars &t)
{
    if (t.CallNames.isEmpty())
        return;
    t.CallNames.removeLast();
    if (OnExitProc) {
        const qint32 i = t.InstructionIndex;
        const qint32 line = i >= 0 && i < FProg->InstructionCount() ? FProg->Instruction(i).Line : FProg->CurrentLine;
        OnExitProc(line, FProg->ReportedLine, QString(), 0, nullptr);
    }
}

} // namespace vel
