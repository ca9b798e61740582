// The execution loop: one switch over the opcodes, with the statements it runs in place
// (For, For Each, Dim and ReDim, Erase) and the operators' integer fast paths.
#include "platform/vbscript/VbsRuntime.h"
#include "platform/axscript/Dcaxscript.h"
#include "platform/vbscript/VbsRunValues.h"
#include "platform/rtl/ScriptMemory.h"
#include <cmath>

namespace vel::vbs {

using namespace run;

namespace {

// Turns one For operand into a value the loop can count with. The object case runs first so that
// an object's default value passes through the checks below it: Null raises, text becomes a
// Double, an array is a type mismatch and Empty counts as a Smallint 0. Any other value is
// returned as it is.
Variant ForValue(Variant v)
{
    v = Val(v);
    if (IsObjectValue(v))
        v = DefaultValue(v);
    if (v.IsNull())
        VbsRaise(vbeInvalidNull);
    if (v.IsString())
        return Variant(ToDouble(v));
    if (v.IsArray())
        VbsRaise(vbeTypeMismatch);
    if (v.IsEmpty())
        return Variant::FromSmallint(0);
    return v;
}

// Turns a three-way comparison result into the operator's answer. Compare also returns 2 for a
// Null outcome, and callers must deal with that first: here 2 would simply count as greater. Ge is
// the default case, so only comparison opcodes may come in.
inline bool CompareOp(TOp op, int c)
{
    switch (op) {
    case TOp::Eq: return c == 0;
    case TOp::Ne: return c != 0;
    case TOp::Lt: return c < 0;
    case TOp::Gt: return c > 0;
    case TOp::Le: return c <= 0;
    default: return c >= 0;
    }
}

// Relies on the six comparison opcodes standing together in TOp, from Eq first to Ge last. An
// opcode inserted between them would be taken for a comparison.
inline bool IsComparisonOp(TOp op)
{
    return op >= TOp::Eq && op <= TOp::Ge;
}

// A comparison opcode's answer for two integers.
[[gnu::always_inline]] inline bool IntRelation(TOp op, int64_t x, int64_t y)
{
    // For 3 and 5 the three-way result is -1, so Lt, Le and Ne hold and the other three do not.
    return CompareOp(op, x < y ? -1 : x > y ? 1 : 0);
}

// The general way for two operands of whatever type, used once the integer fast path has declined.
// Imp is the default case, so an opcode not listed here would be run as Imp.
inline Variant ArithOp(TOp op, const Variant &a, const Variant &b)
{
    switch (op) {
    case TOp::Add: return OpAdd(a, b);
    case TOp::Sub: return OpSub(a, b);
    case TOp::Mul: return OpMul(a, b);
    case TOp::Div: return OpDiv(a, b);
    case TOp::IntDiv: return OpIntDiv(a, b);
    case TOp::Mod: return OpMod(a, b);
    case TOp::Pow: return OpPow(a, b);
    case TOp::Concat: return OpConcat(a, b);
    case TOp::And: return OpAnd(a, b);
    case TOp::Or: return OpOr(a, b);
    case TOp::Xor: return OpXor(a, b);
    case TOp::Eqv: return OpEqv(a, b);
    default: return OpImp(a, b);
    }
}

// OpK's and the arithmetic opcodes' integer result of A op B: false where the operation is
// not one of the five, or divides by zero (the general way raises).
[[gnu::always_inline]] inline bool IntArith(TOp op, int64_t x, int64_t y, int64_t &r)
{
    switch (op) {
    case TOp::Add: r = x + y; return true;
    case TOp::Sub: r = x - y; return true;
    case TOp::Mul: r = x * y; return true;
    // The divisor is tested before dividing, because an integer division by zero is undefined in
    // C++. Division truncates toward zero and the remainder takes the sign of the left operand: -7
    // and 2 give -3 here and -1 for Mod.
    case TOp::IntDiv: r = y ? x / y : 0; return y != 0;
    case TOp::Mod: r = y ? x % y : 0; return y != 0;
    default: return false;
    }
}

// OpK on two integers into Dst (the left operand's slot, or an empty one): the comparison's
// Boolean or the operation's integer; false where the general way must run (a division by zero).
[[gnu::always_inline]] inline bool IntOpK(TOp op, int64_t x, int64_t y, bool narrow, Variant &dst)
{
    // The operands arrive as copies, so dst may be the very slot they were read from. Nothing is
    // written to dst when the answer is false, which lets the caller still run the general way on
    // the untouched operand.
    int64_t r;
    if (IsComparisonOp(op))
        dst.SetBoolean(IntRelation(op, x, y));
    else if (IntArith(op, x, y, r))
        SetIntResult(dst, r, narrow);
    else
        return false;
    return true;
}

// A Let of an integer result into a variable, as StL stores the value the operator left.
[[gnu::always_inline]] inline void StoreIntResult(Variant &dst, int64_t r, bool narrow)
{
    Variant v;
    SetIntResult(v, r, narrow);
    MoveInto(dst, std::move(v));
}

} // namespace

// Starts a For loop from the three values on the stack, pushed as start, end, step. End and step
// are converted once and kept in the local slots I.B and I.B + 1, so later changes to the
// variables they came from do not affect the loop. When no pass is due, F.Pc is set to the exit at
// I.C, and the main loop must read it back.
void TVbsRuntime::ForInit(TFrame &F, const TInstr &I)
{
    Variant step = ForValue(std::move(*--Sp));
    Variant end = ForValue(std::move(*--Sp));
    Variant start = ForValue(std::move(*--Sp));
    // Sp is already below the three operands, so these are their old slots. They are emptied
    // because values were moved out of them and slots above the top are expected to hold nothing.
    Sp[0].Clear();
    Sp[1].Clear();
    Sp[2].Clear();
    Variant **L = &FLocalRefs[size_t(F.LocalBase)];
    *L[I.B] = std::move(end);
    *L[I.B + 1] = std::move(step);
    // The control variable gets its start value before the test, so it holds that value even if
    // the body does not run once.
    Variant *var = VarRef(F, I.A);
    *var = std::move(start);
    if (!ForContinues(*var, *L[I.B], *L[I.B + 1]))
        F.Pc = F.Fn->Code.data() + I.C;
}

// Advances the control variable and answers whether another pass is due. It adds to the variable's
// present value, so an assignment made in the body counts. With end 3 and step 1, the variable
// goes from 3 to 4, the test fails and the loop leaves it at 4.
bool TVbsRuntime::ForNext(TFrame &F, const TInstr &I)
{
    Variant **L = &FLocalRefs[size_t(F.LocalBase)];
    Variant *var = VarRef(F, I.A);
    const Variant &end = *L[I.B], &step = *L[I.B + 1];
    int64_t x, s;
    bool narrow;
    if (BothInts(*var, step, x, s, narrow)) {
        SetIntResult(*var, x + s, narrow);
    } else {
        *var = OpAdd(*var, step);
    }
    return ForContinues(*var, end, step);
}

// Fetches the next element of a For Each into the loop variable, or returns false at the end and
// leaves the variable as it was. Slot I.B holds the array or the enumerator and slot I.B + 1 the
// position in an array. With first set, it takes the collection off the stack, fills both slots
// and then goes on to fetch the first element.
bool TVbsRuntime::EachStep(TFrame &F, const TInstr &I, bool first)
{
    Variant **L = &FLocalRefs[size_t(F.LocalBase)];
    Variant &source = *L[I.B];
    Variant &pos = *L[I.B + 1];
    if (first) {
        Variant coll = Val(*--Sp);
        Sp->Clear();
        if (coll.IsArray()) {
            source = std::move(coll);
        } else if (IsObjectValue(coll)) {
            // An object is asked for its enumerator through the standard DISPID_NEWENUM member. A
            // script error raised by that call is reported as "not a collection", as is a result
            // without IEnumVARIANT.
            ComPtr<IDispatch> d = coll.AsDispatch();
            if (!d)
                VbsRaise(vbeObjectRequired);
            Variant e;
            try {
                e = Invoke(d.Get(), DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0);
            } catch (const EVbsError &) {
                VbsRaise(vbeNotCollection);
            }
            ComPtr<IUnknown> u = e.AsUnknown();
            ComPtr<IEnumVARIANT> en;
            if (!u || Failed(Query<IEnumVARIANT>(u.Get(), en.Put())))
                VbsRaise(vbeNotCollection);
            // The enumerator is kept as a plain IUnknown in the local slot, which holds the
            // reference between passes. This is why each step below queries for IEnumVARIANT
            // again.
            source = Variant(static_cast<IUnknown *>(en.Get()));
        } else {
            VbsRaise(vbeNotCollection);
        }
        pos = Variant(0);
    }
    Variant *var = VarRef(F, I.A);
    if (source.IsArray()) {
        const int32_t total = source.ArrayElementCount();
        int32_t p = pos.VInteger();
        // An array without elements leaves here on the first step, before the remainder below
        // could divide by an empty dimension's count.
        if (p >= total)
            return false;
        const int dims = source.ArrayDimCount();
        std::vector<int32_t> ix(static_cast<size_t>(dims));
        // Splits the flat position into one index per dimension, with the first dimension running
        // fastest. In an array with bounds (0 to 1, 0 to 2), position 3 gives 3 % 2 = 1 and a rest
        // of 1, then 1 % 3 = 1, so the element is (1, 1).
        int32_t rest = p;
        for (int d = 1; d <= dims; ++d) {
            const int32_t count = source.ArrayHighBound(d) - source.ArrayLowBound(d) + 1;
            ix[size_t(d - 1)] = source.ArrayLowBound(d) + rest % count;
            rest /= count;
        }
        *var = source.ArrayGet(std::span<const int32_t>(ix));
        pos.SetInteger(p + 1);
        return true;
    }
    ComPtr<IUnknown> u = source.AsUnknown();
    ComPtr<IEnumVARIANT> en;
    if (!u || Failed(Query<IEnumVARIANT>(u.Get(), en.Put())))
        return false;
    Variant item;
    uint32_t fetched = 0;
    // Anything but S_OK with one item ends the loop quietly, a failure code from the enumerator
    // included.
    if (en->Next(1, &item, &fetched) != S_OK || fetched != 1)
        return false;
    *var = Normalize(item);
    return true;
}

// Runs Dim and ReDim of an array with I.B upper bounds taken from the stack. For ReDim, a nonzero
// I.C asks to keep the contents. In the other cases the variable gets a new array, and what it
// held is lost.
void TVbsRuntime::DimArray(TFrame &F, const TInstr &I, bool reDim)
{
    const int n = I.B;
    // The bounds are read out before their slots are cleared, and the list keeps them in source
    // order with the last dimension at the back.
    std::vector<int32_t> ub = Indexes(Sp - n, n);
    for (int i = 0; i < n; ++i)
        (--Sp)->Clear();
    // An upper bound of -1 is allowed and makes a dimension with no elements; anything lower is
    // out of range.
    Variant *v = VarRef(F, I.A);
    for (int32_t u : ub)
        if (u < -1)
            VbsRaise(vbeSubscript);
    // Only the last dimension can change while the contents are kept. The number of dimensions
    // must agree, and the earlier ones must match and start at 0. From a(2, 3), a(2, 5) is
    // accepted while a(3, 3) raises Subscript out of range. An array not yet given bounds has
    // nothing to keep and is created below.
    if (reDim && I.C && v->IsArray() && !IsUnboundArray(*v)) {
        if (v->ArrayDimCount() != n)
            VbsRaise(vbeSubscript);
        for (int d = 1; d < n; ++d)
            if (v->ArrayHighBound(d) != ub[size_t(d - 1)] || v->ArrayLowBound(d) != 0)
                VbsRaise(vbeSubscript);
        v->ArrayRedim(ub.back());
        return;
    }
    // No bounds at all, as in Dim a(), leaves an array that a later ReDim must size.
    if (n == 0) {
        *v = UnboundArray();
        return;
    }
    // Each bound is a pair of lower bound and element count, so an upper bound of 5 becomes {0,
    // 6}.
    std::vector<TVarArrayBound> bounds;
    for (int32_t u : ub)
        bounds.push_back({0, u + 1});
    *v = VarArrayCreate(bounds);
}

// Runs instructions until a Ret brings the number of frames down to baseDepth. Script calls push a
// frame and continue in this same loop, so they do not nest on the native stack. Nothing is caught
// here: a raised error leaves the function with f->Pc just past the failing instruction's start.
void TVbsRuntime::Loop(size_t baseDepth)
{
    TFrame *f = &FFrames.back();
    const TInstr *pc = f->Pc;
    Variant **L = &FLocalRefs[size_t(f->LocalBase)];
// f, pc and L are local copies of the top frame's state. They must be fetched again after any step
// that may push or pop a frame or move the frame storage, or the loop would go on in the wrong
// frame or through stale pointers.
#define VBS_RELOAD()                                                                                                   \
    do {                                                                                                               \
        f = &FFrames.back();                                                                                           \
        pc = f->Pc;                                                                                                    \
        L = &FLocalRefs[size_t(f->LocalBase)];                                                                         \
    } while (0)
    for (;;) {
        const TInstr &I = *pc++;
        // The address of the next instruction is saved before the current one runs, so that a
        // callee's Ret can resume here. Jumps change the local pc alone; the next turn of the loop
        // saves it.
        f->Pc = pc;
        switch (I.Op) {
        case TOp::Line:
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            // A negative line carries no position: the frame keeps the last one and the debugger
            // is not told, but interrupts and pending terminators are still handled.
            if (I.A >= 0) {
                f->Line = I.A;
                f->Column = I.B;
                if (FDebugger.load(std::memory_order_relaxed)) {
                    DebugLine(*f);
                    VBS_RELOAD();
                }
            }
            // Pending terminators run here, between statements, rather than in the middle of an
            // expression. They run script, hence the reload.
            if (!FPendingTerminate.empty()) {
                RunTerminators();
                VBS_RELOAD();
            }
            break;
        case TOp::Const: CopyInto(*Sp++, Constants[size_t(I.A)]); break;
        case TOp::Pop: Drop(*--Sp); break;
        case TOp::LdL: CopyInto(*Sp++, *L[I.A]); break;
        // The value is moved out of the stack slot, and the slot is then dropped. StG, SetL and
        // their kin follow the same pattern.
        case TOp::StL:
            LetInto(*L[I.A], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::AppL:
            AppendTo(*L[I.A], Sp[-1]);
            Drop(*--Sp);
            break;
        case TOp::AppG:
            AppendTo(*GlobalSlots[size_t(I.A)], Sp[-1]);
            Drop(*--Sp);
            break;
        case TOp::SetL:
            SetAssign(*L[I.A], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::RawL:
            *L[I.A] = std::move(Sp[-1]);
            Drop(*--Sp);
            break;
        // Pushes a reference to the variable itself, so a callee that writes to its argument
        // changes the caller's variable.
        case TOp::RefL: Push(Variant::MakeRef(L[I.A])); break;
        case TOp::LdG: CopyInto(*Sp++, *GlobalSlots[size_t(I.A)]); break;
        case TOp::StG:
            LetInto(*GlobalSlots[size_t(I.A)], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::SetG:
            SetAssign(*GlobalSlots[size_t(I.A)], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::RefG: Push(Variant::MakeRef(GlobalSlots[size_t(I.A)])); break;
        case TOp::LdF: Push(f->Me->Fields[size_t(I.A)]); break;
        case TOp::StF:
            LetAssign(f->Me->Fields[size_t(I.A)], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::SetF:
            SetAssign(f->Me->Fields[size_t(I.A)], std::move(Sp[-1]));
            Drop(*--Sp);
            break;
        case TOp::RefF: Push(Variant::MakeRef(&f->Me->Fields[size_t(I.A)])); break;
        case TOp::LdN:
            LoadName(*f, I);
            VBS_RELOAD();
            break;
        case TOp::LdNT:
            LoadMemberObject(*f, I);
            VBS_RELOAD();
            break;
        case TOp::StN: StoreName(*f, I, false); break;
        case TOp::SetN: StoreName(*f, I, true); break;
        case TOp::CallN:
            CallName(*f, I);
            VBS_RELOAD();
            break;
        case TOp::StIdxN: StoreIndexedName(*f, I); break;
        // Pushes a reference where the name is a variable, and otherwise its loaded value. An
        // unresolved name refers to local slot I.B if that is zero or more; with -1 a global of
        // that name is created, so that the callee has something to write to.
        case TOp::RefN: {
            const TCache &c = ResolveName(*f, I.A, I.C);
            if (c.Kind == ckGlobal)
                Push(Variant::MakeRef(&Globals[size_t(c.Index)]));
            else if (c.Kind != ckNone)
                LoadName(*f, I);
            else if (I.B >= 0)
                Push(Variant::MakeRef(L[I.B]));
            else if (I.B == -1)
                Push(Variant::MakeRef(&Globals[size_t(AddGlobal(Names[size_t(I.A)]))]));
            else
                LoadName(*f, I);
            VBS_RELOAD();
            break;
        }
        case TOp::LdMe:
            if (f->Me)
                Push(Variant(static_cast<IDispatch *>(f->Me)));
            else
                Push(Variant(FHost ? FHost->ModuleObject() : ComPtr<IDispatch>())); // outside a class: the module
            break;
        // The call's stack base is the index of its first argument: with Sp at 10 and two
        // arguments it is 8. The body has not run yet after PushCall; the reload moves this loop
        // into the new frame.
        case TOp::CallF:
            PushCall(Functions[size_t(I.A)].get(), nullptr, I.B, int(Sp - FStack.get()) - I.B, false);
            VBS_RELOAD();
            break;
        case TOp::CallB: {
            Variant *args = Sp - I.B;
            // Built-ins receive plain values, so references are replaced by what they point to, in
            // place on the stack.
            for (int i = 0; i < I.B; ++i)
                if (args[i].IsByRef())
                    args[i] = args[i].Deref();
            Variant r = BuiltinAt(I.A).Fn(*this, args, I.B);
            // The result is held aside while the arguments are dropped, and then takes the place
            // of the first one.
            while (Sp > args)
                Drop(*--Sp);
            Push(std::move(r));
            VBS_RELOAD();
            break;
        }
        case TOp::Apply: {
            // The callee lies beneath its arguments. It is copied so that it stays alive while the
            // call reuses its slot, and the base passed on includes that slot, so the result
            // replaces the callee as well.
            const Variant callee = Sp[-I.B - 1];
            ApplyValue(callee, I.B, int(Sp - FStack.get()) - I.B - 1);
            VBS_RELOAD();
            break;
        }
        case TOp::IdxL:
        case TOp::IdxG:
        case TOp::IdxF: {
            const Variant &src = I.Op == TOp::IdxL   ? *L[I.A]
                                 : I.Op == TOp::IdxG ? Globals[size_t(I.A)]
                                                     : f->Me->Fields[size_t(I.A)];
            int32_t k;
            if (I.B == 1 && PlainIndex(Sp[-1], k)) {
                // the usual a(i): the element over its index's slot, which holds no resources
                if (const Variant *e = src.ArrayItem1(k)) {
                    CopyInto(Sp[-1], *e);
                    break;
                }
            }
            if (src.IsArray() && I.B == 1) {
                // an index out of range, or one index into more dimensions, is the variant's
                // bad index: Subscript out of range
                const Variant &ix = Sp[-1];
                const int32_t i = ix.VarType() == varInteger    ? ix.VInteger()
                                  : ix.VarType() == varSmallint ? ix.VSmallint()
                                                                : ToLong(ix);
                // The element overwrites the index slot, so the stack depth stays the same: one
                // index in, one value out.
                MoveInto(Sp[-1], src.ArrayGet({i}));
                break;
            }
            // Not an array with one index, so the value is applied to its arguments. The copy
            // keeps it alive even if the call assigns to the variable it came from. It is not on
            // the stack, so the base covers the arguments alone.
            const Variant callee = src;
            ApplyValue(callee, I.B, int(Sp - FStack.get()) - I.B);
            VBS_RELOAD();
            break;
        }
        case TOp::StIdxL:
        case TOp::StIdxG:
        case TOp::StIdxF: {
            Variant &target = I.Op == TOp::StIdxL   ? *L[I.A]
                              : I.Op == TOp::StIdxG ? *GlobalSlots[size_t(I.A)]
                                                    : f->Me->Fields[size_t(I.A)];
            // The stack holds the indexes with the value on top, so with one index Sp[-2] is that
            // index.
            Variant &v = Sp[-1];
            int32_t k;
            if (I.B == 1 && I.C == 0 && !v.IsByRef() && !IsObjectValue(v) && PlainIndex(Sp[-2], k)) {
                // the usual a(i) = x with a plain value: what Let does, in place
                if (Variant *slot = target.MutableArrayItem1(k)) {
                    MoveInto(*slot, std::move(v));
                    Drop(*--Sp);
                    Drop(*--Sp);
                    break;
                }
            }
            StoreIndexed(target, I.B, I.C);
            break;
        }
        case TOp::GetM:
            GetMember(*f, I);
            VBS_RELOAD();
            break;
        case TOp::CallM:
            CallMember(*f, I);
            VBS_RELOAD();
            break;
        case TOp::PutM:
            PutMember(*f, I);
            VBS_RELOAD();
            break;
        case TOp::New:
            NewObject(I);
            VBS_RELOAD();
            break;
        case TOp::Add:
        case TOp::Sub:
        case TOp::Mul: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            // BothInts must come first, since it fills x and y. The result goes into the left
            // operand's slot, and the right one is dropped after the branches because b still
            // refers to it.
            if (int64_t r; BothInts(a, b, x, y, narrow) && IntArith(I.Op, x, y, r)) {
                SetIntResult(a, r, narrow);
            } else if (I.Op == TOp::Add && a.VarType() == varOleStr && b.VarType() == varOleStr) {
                // Two strings are joined by appending to the left one in its slot, which spares a
                // new string for each step of a long chain.
                AppendScriptText(*a.MutableString(), b.VString());
            } else {
                a = ArithOp(I.Op, a, b);
            }
            Drop(*--Sp);
            break;
        }
        case TOp::IntDiv:
        case TOp::Mod: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            // A zero divisor makes IntArith return false, so the operands reach ArithOp unchanged
            // and the error is raised there.
            if (int64_t r; BothInts(a, b, x, y, narrow) && IntArith(I.Op, x, y, r)) {
                SetIntResult(a, r, narrow);
            } else {
                a = ArithOp(I.Op, a, b);
            }
            Drop(*--Sp);
            break;
        }
        case TOp::Concat: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            if (a.VarType() == varOleStr && b.VarType() == varOleStr)
                AppendScriptText(*a.MutableString(), b.VString());
            else
                a = OpConcat(a, b);
            Drop(*--Sp);
            break;
        }
        case TOp::Div:
        case TOp::Pow:
        case TOp::And:
        case TOp::Or:
        case TOp::Xor:
        case TOp::Eqv:
        case TOp::Imp: {
            Variant &a = Sp[-2];
            a = ArithOp(I.Op, a, Sp[-1]);
            Drop(*--Sp);
            break;
        }
        case TOp::Neg: Sp[-1] = OpNeg(Sp[-1]); break;
        case TOp::Not: Sp[-1] = OpNot(Sp[-1]); break;
        case TOp::Eq:
        case TOp::Ne:
        case TOp::Lt:
        case TOp::Gt:
        case TOp::Le:
        case TOp::Ge: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow)) {
                a.SetBoolean(IntRelation(I.Op, x, y));
            } else {
                const int c = Compare(a, b, I.B);
                // The result 2 means that the comparison has no answer and becomes Null. It must
                // be caught before CompareOp, which would read it as greater.
                if (c == 2)
                    a.SetNull();
                else
                    a.SetBoolean(CompareOp(I.Op, c));
            }
            Drop(*--Sp);
            break;
        }
        case TOp::OpK: {
            Variant &a = Sp[-1];
            // The right operand is a constant, so nothing is popped and the result replaces the
            // left one. I.B holds the operator here, which is why Compare takes its mode from I.C
            // and not from I.B as in the plain comparisons.
            const Variant &b = Constants[size_t(I.A)];
            const TOp op = TOp(I.B);
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow) && IntOpK(op, x, y, narrow, a))
                break;
            if (IsComparisonOp(op)) {
                const int c = Compare(a, b, I.C);
                if (c == 2)
                    a.SetNull();
                else
                    a.SetBoolean(CompareOp(op, c));
            } else {
                a = ArithOp(op, a, b);
            }
            break;
        }
        case TOp::Is: {
            const Variant &a = Val(Sp[-2]), &b = Val(Sp[-1]);
            if (!IsObjectValue(a) || !IsObjectValue(b))
                VbsRaise(vbeObjectRequired);
            // Two interface pointers can differ and still belong to one object, so identities are
            // compared. The answer is worked out before the drop because a and b may refer to the
            // stack slots.
            const bool same = ComIdentity(a.AsUnknown().Get()) == ComIdentity(b.AsUnknown().Get());
            Drop(*--Sp);
            Sp[-1].SetBoolean(same);
            break;
        }
        case TOp::Jmp: pc = f->Fn->Code.data() + I.A; break;
        case TOp::JmpF: {
            const Variant &c = Sp[-1];
            // The condition is read before its slot is dropped, since c refers to that slot.
            const bool t = c.VarType() == varBoolean ? c.VBoolean() : ToBool(c);
            Drop(*--Sp);
            if (!t)
                pc = f->Fn->Code.data() + I.A;
            break;
        }
        case TOp::JmpT: {
            const Variant &c = Sp[-1];
            const bool t = c.VarType() == varBoolean ? c.VBoolean() : ToBool(c);
            Drop(*--Sp);
            if (t)
                pc = f->Fn->Code.data() + I.A;
            break;
        }
        case TOp::Loop:
            // Backward jumps check for an interrupt themselves, so a loop whose body has no Line
            // instruction can still be stopped. ForNext and EachNext do the same.
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            pc = f->Fn->Code.data() + I.A;
            break;
        case TOp::ForInit:
            ForInit(*f, I);
            // ForInit reports a loop with no passes through the frame's Pc, so the local copy is
            // taken from there. Otherwise it still holds the next instruction, the start of the
            // body.
            pc = f->Pc;
            break;
        case TOp::ForNext:
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            // Here I.C is the start of the body, while for ForInit it is the exit. When the loop
            // is done, control falls through to the next instruction.
            if (ForNext(*f, I))
                pc = f->Fn->Code.data() + I.C;
            break;
        case TOp::EachInit:
            if (!EachStep(*f, I, true))
                pc = f->Fn->Code.data() + I.C;
            break;
        case TOp::EachNext:
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            if (EachStep(*f, I, false))
                pc = f->Fn->Code.data() + I.C;
            break;
        case TOp::OnError:
            // Both forms of the statement clear Err, whether they turn resuming on or off.
            f->ResumeNext = I.A != 0;
            Err.Clear();
            break;
        case TOp::DimArr: DimArray(*f, I, false); break;
        case TOp::ReDim: DimArray(*f, I, true); break;
        case TOp::Erase: {
            Variant *v = VarRef(*f, I.A);
            if (v->IsArray() && I.B == 0) {
                *v = UnboundArray();
            } else if (v->IsArray()) {
                // An array of fixed size keeps its shape: it is built anew with the same lower
                // bounds and counts, so its elements return to their initial state. Bounds 0 to 2
                // give {0, 3}.
                const int dims = v->ArrayDimCount();
                std::vector<TVarArrayBound> b;
                for (int d = 1; d <= dims; ++d)
                    b.push_back({v->ArrayLowBound(d), v->ArrayHighBound(d) - v->ArrayLowBound(d) + 1});
                *v = VarArrayCreate(b);
            } else {
                VbsRaise(vbeTypeMismatch);
            }
            break;
        }
        case TOp::Raise: VbsRaise(I.A);
        case TOp::Stop:
            // Without a debugger the statement does nothing.
            if (TVbsDebugger *d = Debugger()) {
                d->RequestBreak();
                DebugLine(*f);
                VBS_RELOAD();
            }
            break;
        // The fused runs (FuseInstructions): pc is at the run's second instruction; where the
        // operands are not what the run takes, its first instruction (LdL) runs alone.
        case TOp::LdLK: {
            const TInstr &k = pc[0];
            int64_t x, y;
            bool narrow;
            // The result is written to the free slot at Sp, and Sp moves up only on success. On
            // failure the slot is untouched, the variable is loaded into it, and the OpK that
            // still follows in the code runs by itself.
            if (BothInts(*L[I.A], Constants[size_t(k.A)], x, y, narrow) && IntOpK(TOp(k.B), x, y, narrow, *Sp)) {
                ++Sp;
                ++pc;
                break;
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::LdLKJmpF: {
            const TInstr &k = pc[0];
            int64_t x, y;
            bool narrow;
            if (BothInts(*L[I.A], Constants[size_t(k.A)], x, y, narrow)) {
                // pc[0] is the comparison and pc[1] the JmpF. A true result steps over both; a
                // false one takes the jump's target. No Boolean ever reaches the stack.
                pc = IntRelation(TOp(k.B), x, y) ? pc + 2 : f->Fn->Code.data() + pc[1].A;
                break;
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::LdLKStL: {
            const TInstr &k = pc[0];
            int64_t x, y, r;
            bool narrow;
            // Covers statements such as i = i + 1: with i at 4, x is 4, y is 1 and 5 is stored
            // straight into the StL's variable. IntArith refuses comparisons and zero divisors, so
            // those take the single steps.
            if (BothInts(*L[I.A], Constants[size_t(k.A)], x, y, narrow) && IntArith(TOp(k.B), x, y, r)) {
                StoreIntResult(*L[pc[1].A], r, narrow);
                pc += 2;
                break;
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::LdLLStL: {
            int64_t x, y, r;
            bool narrow;
            // The run is load, load, operator, store, so the operator is pc[1], the target is
            // pc[2] and three instructions are skipped.
            if (BothInts(*L[I.A], *L[pc[0].A], x, y, narrow) && IntArith(pc[1].Op, x, y, r)) {
                StoreIntResult(*L[pc[2].A], r, narrow);
                pc += 3;
                break;
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::LdLKStIdx: {
            const Variant &v = Constants[size_t(pc[0].A)];
            int32_t k;
            if (!v.IsByRef() && !IsObjectValue(v) && PlainIndex(*L[I.A], k)) {
                if (Variant *slot = L[pc[1].A]->MutableArrayItem1(k)) {
                    // The constant is shared by every run of this instruction, so a copy of it is
                    // moved into the element. Moving the constant itself would empty it for the
                    // next pass.
                    Variant copy;
                    CopyInto(copy, v);
                    MoveInto(*slot, std::move(copy));
                    pc += 2;
                    break;
                }
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::LdLIdxJmpF: {
            int32_t k;
            if (PlainIndex(*L[I.A], k)) {
                const Variant *e = L[pc[0].A]->ArrayItem1(k);
                // Only an element that is already a Boolean is tested here. Other types, and an
                // index that finds no element, go through the separate instructions, which convert
                // or raise.
                if (e && e->VarType() == varBoolean) {
                    pc = e->VBoolean() ? pc + 2 : f->Fn->Code.data() + pc[1].A;
                    break;
                }
            }
            CopyInto(*Sp++, *L[I.A]);
            break;
        }
        case TOp::Ret: {
            // The result, the discard flag and the stack target are all taken before PopFrame,
            // because f and the frame's locals are not to be used after it.
            Variant result;
            if (f->Fn->ResultSlot >= 0)
                result = std::move(*L[f->Fn->ResultSlot]);
            const bool discard = f->Discard;
            Variant *target = FStack.get() + f->RetSp;
            PopFrame();
            while (Sp > target)
                Drop(*--Sp);
            if (!discard)
                Push(std::move(result));
            // The result is pushed before this test, so a caller outside the loop finds it on the
            // stack just as a calling frame does. Otherwise the reload resumes the caller at its
            // saved Pc.
            if (FFrames.size() <= baseDepth)
                return;
            VBS_RELOAD();
            break;
        }
        }
    }
#undef VBS_RELOAD
}

} // namespace vel::vbs
