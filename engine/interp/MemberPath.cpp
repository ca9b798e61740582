// Member reads and calls the short way. A run of call-by-name instructions such as
// `Counter1.Value`, `Counter1.Add(i, 1)` or `Self.Edit1.Text` (ocScriptInvoke2, then
// ocScriptDispatch2 / ocScriptDispatch, then ocPopIDisp) is taken here while every site
// it passes still holds what the general path remembered of it: the receiver found by
// name, the member of the receiver's class and how it is reached (TMemberSite::Access).
// The member's reader or slot thunk writes straight into the result slot, arguments are
// read where they lie, and a receiver that the next instruction takes off the dispatch
// stack at once is handed over without going through it (nor an entry that ocPopIDisp
// drops at once). Whatever does not hold goes the general way (CallByName), which
// renews the sites; so the answers, the errors and the stacks stay the general path's.
// The commonest such run, a receiver by name and one member whose result is taken at
// once, is laid out when the program is loaded (FindMemberShapes) and run without
// working its shape out again (RunMemberShape).
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/pcode/OpcodeEffects.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/CompWrapper.h"
#include "platform/vcl/ComponentTree.h"

namespace vel {

namespace {

constexpr qint32 MaxInPlaceArgs = 8;

// A slot of the frame's own (not a parameter below it, not a global): only the frame's
// code writes it, so an object it holds stays while the next instruction runs.
bool IsFrameSlot(qint32 address) { return address >= 0 && address < VarParamBase; }

// The same object again keeps its reference: no count down and up each time.
void StoreDispatch(Variant &slot, IDispatch *d)
{
    if (slot.VarType() == varDispatch && slot.VDispatch() == d)
        return;
    slot = Variant(d);
}

bool IsMemberCall(qint32 op) { return op == ocScriptDispatch2 || op == ocScriptDispatch; }

// An argument move once its checks have passed (S: the source of ocMovRef and ocmov).
[[gnu::always_inline]] inline void ArgumentMove(const TBinProg &prog, qint32 op, qint32 operand2, Variant &d, Variant *s)
{
    switch (op) {
    case ocMovRef: pcode::MoveRef(d, *s); break;
    case ocloadintconst: d.SetInteger(operand2); break;
    case ocloadboolconst: pcode::LoadBoolConst(d, operand2); break;
    case ocloadconst: d = prog.Const(operand2); break;
    default: pcode::Move(d, *s); break;
    }
}

// The receiver a by-name site holds while its binding (Binding: the host's epoch as it stands)
// and, for a child of a global object, its component stand; null when it must go the general way.
[[gnu::always_inline]] inline IDispatch *SiteReceiver(TBinProgThreadVars &t, TCallSiteCache &site, quint64 binding, quint64 tree,
                                                         uint32_t counter)
{
    if (site.Epoch != binding)
        return nullptr;
    if (site.Named)
        return site.NamedItem;
    if (site.ObjectWrapper && site.Id >= 1 && site.Id <= 65535 && t.WithStack.IsEmpty()
        && site.ObjectWrapper->SiteObject(site.Member, tree, counter))
        return site.Member.Child.Get();
    return nullptr;
}

} // namespace

// One of the moves that make a call's arguments ready (a reference, a constant, a copy
// that allocates nothing), done as the run loop does it; false for anything else or
// a slot that is not there, left to the loop. A move onto Holder settles the entry first.
template <class Settle>
bool TInterpreter::ArgumentStep(TBinProgThreadVars &t, const TFastItem &item, const Variant *holder, Settle &settle)
{
    auto slotAt = [&](qint32 address) -> Variant * {
        return address < VarParamBase ? t.ValueStack.Items(qint64(t.FrameBase) + address)
                                      : FProg->GetSlot(address, t.ValueStack, t.FrameBase);
    };
    const qint32 op = item.Opcode;
    if (op != ocMovRef && op != ocloadintconst && op != ocloadboolconst && op != ocloadconst && op != ocmov)
        return false;
    Variant *d = slotAt(item.Operand1);
    Variant *s = op == ocMovRef || op == ocmov ? slotAt(item.Operand2) : nullptr;
    if (!d || ((op == ocMovRef || op == ocmov) && !s))
        return false;
    if (op == ocloadconst
        && (quint32(item.Operand2) >= quint32(FProg->ConstCount()) || (FProg->Const(item.Operand2).VarType() & varArray) != 0))
        return false;
    if (op == ocmov && (s->VarType() & varArray) != 0)
        return false;
    if (d == holder)
        settle();
    ArgumentMove(*FProg, op, item.Operand2, *d, s);
    return true;
}

bool TInterpreter::RunMemberPath(TBinProgThreadVars &t, qint32 &pc)
{
    if (FDestroying.load(std::memory_order_relaxed))
        return false;
    const qint32 count = FProg->InstructionCount();
    if (t.Sites.empty())
        return false;  // the general path makes them
    auto siteAt = [&](qint32 index) -> TCallSiteCache & { return t.Sites[std::size_t(FSiteOf[std::size_t(index)])]; };
    // Read again after every call out, which may make, free or register anything.
    quint64 tree = ComponentTreeEpoch();
    uint32_t counter = RegistrationCounter();
    auto slotAt = [&](qint32 address) -> Variant * {
        return address < VarParamBase ? t.ValueStack.Items(qint64(t.FrameBase) + address)
                                      : FProg->GetSlot(address, t.ValueStack, t.FrameBase);
    };
    // The entry the last instruction pushes on the dispatch stack, not pushed yet: the
    // object in Holder (a frame slot that holds it), or none.
    bool pending = false;
    IDispatch *handed = nullptr;
    const Variant *holder = nullptr;
    auto settle = [&] {
        if (pending)
            t.DispatchStack.Push(ComPtr<IDispatch>(handed));
        pending = false;
    };
    // The result in Dest gives the entry the general path pushes: kept back while a frame slot holds it.
    auto produced = [&](qint32 address, Variant &dest) {
        if (!IsFrameSlot(address) || dest.IsByRef()) {
            t.DispatchStack.Push(DispatchOf(dest));
            return;
        }
        pending = true;
        holder = &dest;
        handed = dest.VarType() == varDispatch ? dest.VDispatch() : nullptr;
    };

    const qint32 start = pc;
    qint32 i = pc;
    for (;;) {
        const TFastItem &item = FFast[std::size_t(i)];
        const qint32 op = item.Opcode;
        qint32 next = i + 1;
        bool called = false;
        if (op == ocScriptInvoke2 && !pending && i == start) {
            // A receiver by name: a named item, or a child of a global object (a component of the module).
            IDispatch *value = SiteReceiver(t, siteAt(i), FHost->BindingEpoch(), tree, counter);
            Variant *dest = value ? slotAt(item.Operand1) : nullptr;
            if (!dest)
                break;
            StoreDispatch(*dest, value);
            produced(item.Operand1, *dest);
        } else if (IsMemberCall(op)) {
            const qint32 argc = op == ocScriptDispatch ? item.Operand2 : 0;
            if (argc < 0 || argc > MaxInPlaceArgs)
                break;
            const qint32 records = op == ocScriptDispatch ? (argc + 3) / 3 : 0;
            if (i + records >= count)
                break;
            next = i + 1 + records;
            IDispatch *receiver = pending ? handed : t.DispatchStack.IsEmpty() ? nullptr : t.DispatchStack.Top().Get();
            TDCompWrapper *w = Disp2PlainWrapper(receiver);
            if (!w)
                break;
            TMemberSite &member = siteAt(i).Member;
            TObject *o = w->SiteObject(member, tree, counter);
            Variant *dest = o ? slotAt(item.Operand1) : nullptr;
            if (!dest)
                break;
            if (member.Access == TSiteAccess::Child) {
                IDispatch *child = member.Child.Get();
                if (argc != 0 || !child)
                    break;
                if (!pending)
                    t.DispatchStack.Pop();  // the child is held by the site meanwhile
                pending = false;
                StoreDispatch(*dest, child);
                produced(item.Operand1, *dest);
            } else {
                if (!TakesAtSite(member, argc))
                    break;
                Variant *argv[MaxInPlaceArgs];
                bool inPlace = true;
                for (qint32 k = 0; k < argc && inPlace; ++k) {
                    const TFastItem &r = FFast[std::size_t(i + 1 + (k + 1) / 3)];
                    const qint32 word = (k + 1) % 3 == 0 ? r.Opcode : (k + 1) % 3 == 1 ? r.Operand1 : r.Operand2;
                    argv[k] = slotAt(word);
                    // The receiver's own slot passed on would not be the copy the general path passes.
                    inPlace = argv[k] && !(pending && (argv[k] == holder || argv[k]->RefTarget() == holder));
                }
                if (!inPlace)
                    break;
                // The receiver leaves the stack as in the general path, which holds it through the call;
                // a receiver handed over is held by its slot, which the call cannot reach.
                ComPtr<IDispatch> popped;
                if (!pending)
                    popped = t.DispatchStack.Pop();
                pending = false;
                pc = i;
                t.InstructionIndex = next;
                Variant result;
                const HRESULT code = NativeDispatchGuard(&t.CallInfo, [&] {
                    return TDCompWrapper::ReadAtSite(member, o, argv, argc, result);
                });
                called = true;
                tree = ComponentTreeEpoch();
                counter = RegistrationCounter();
                if (FDestroying.load(std::memory_order_relaxed) || code != S_OK) {
                    FinishMemberCall(t, i, item.Operand1, result, code);
                    pc = next;
                    return true;
                }
                // The call may have run scripts on this thread: the slot is looked up again.
                Variant &d = Slot(t, item.Operand1);
                d = std::move(result);
                produced(item.Operand1, d);
            }
        } else {
            break;
        }
        i = next;
        if (called && (t.StopRequested.load(std::memory_order_relaxed) || FProg->Tracing))
            break;
        if (pending && FFast[std::size_t(i)].Opcode == ocPopIDisp) {
            pending = false;  // pushed and dropped at once
            ++i;
            break;
        }
        // The arguments of the next call made ready here, so that its receiver stays in hand.
        while (pending && ArgumentStep(t, FFast[std::size_t(i)], holder, settle))
            ++i;
        if (!IsMemberCall(FFast[std::size_t(i)].Opcode))
            break;
    }
    if (i == start)
        return false;
    settle();
    pc = i;
    return true;
}

void TInterpreter::FinishMemberCall(TBinProgThreadVars &t, qint32 index, qint32 dest, Variant &result, HRESULT code)
{
    if (!FDestroying.load(std::memory_order_relaxed)) {
        // The stacks and the slot as the general path leaves them for its error report.
        Variant &d = Slot(t, dest);
        d = std::move(result);
        t.DispatchStack.Push(DispatchOf(d));
    }
    const TFastItem &item = FFast[std::size_t(index)];
    const qint32 name = item.Opcode == ocScriptDispatch ? FFast[std::size_t(index + 1)].Opcode : item.Operand2;
    FinishCall(t, index, FProg->Strings().at(name), code == S_OK, code);
}

void TInterpreter::FindMemberShapes(const std::vector<bool> &starts)
{
    const qint32 n = qint32(FFast.size()) - 2;
    auto step = [&](const TFastItem &e) {
        switch (e.Opcode) {
        case ocMovRef:
        case ocmov:
            return IsFrameSlot(e.Operand2);
        case ocloadconst:
            return e.Operand2 >= 0 && e.Operand2 < FProg->ConstCount() && (FProg->Const(e.Operand2).VarType() & varArray) == 0;
        case ocloadintconst:
        case ocloadboolconst:
            return true;
        default:
            return false;
        }
    };
    for (qint32 h = 0; h < n; ++h) {
        const TFastItem &first = FFast[std::size_t(h)];
        if (!starts[std::size_t(h)] || first.Opcode != ocScriptInvoke2 || !IsFrameSlot(first.Operand1))
            continue;
        TMemberShape s;
        s.Receiver = s.MaxSlot = first.Operand1;
        qint32 j = h + 1;
        // A move onto the receiver's slot would have to hand it over first.
        while (j < n && starts[std::size_t(j)] && step(FFast[std::size_t(j)])
               && IsFrameSlot(FFast[std::size_t(j)].Operand1) && FFast[std::size_t(j)].Operand1 != s.Receiver) {
            const TFastItem &e = FFast[std::size_t(j)];
            s.MaxSlot = std::max(s.MaxSlot, e.Operand1);
            if (e.Opcode == ocMovRef || e.Opcode == ocmov)
                s.MaxSlot = std::max(s.MaxSlot, e.Operand2);
            ++j;
        }
        if (j >= n || !starts[std::size_t(j)] || !IsMemberCall(FFast[std::size_t(j)].Opcode))
            continue;
        const TFastItem &call = FFast[std::size_t(j)];
        s.Argc = call.Opcode == ocScriptDispatch ? call.Operand2 : 0;
        const qint32 records = call.Opcode == ocScriptDispatch ? (s.Argc + 3) / 3 : 0;
        if (s.Argc < 0 || s.Argc > MaxShapeArgs || !IsFrameSlot(call.Operand1) || call.Operand1 == s.Receiver)
            continue;
        const qint32 end = j + 1 + records;
        if (end >= n || FFast[std::size_t(end)].Opcode != ocPopIDisp || !starts[std::size_t(end)])
            continue;
        bool ok = true;
        for (qint32 k = 0; k < s.Argc && ok; ++k) {
            const qint32 a = Word(j, k + 1);
            ok = IsFrameSlot(a) && a != s.Receiver;  // the receiver's own slot passes a copy the general way
            s.Args[k] = a;
            s.MaxSlot = std::max(s.MaxSlot, a);
        }
        if (!ok)
            continue;
        s.Steps = j - h - 1;
        s.Call = j;
        s.Dest = call.Operand1;
        s.MaxSlot = std::max(s.MaxSlot, s.Dest);
        s.End = end + 1;
        s.ReceiverSite = FSiteOf[std::size_t(h)];
        s.CallSite = FSiteOf[std::size_t(j)];
        FFast[std::size_t(h)].Shape = qint32(FShapes.size());
        FShapes.push_back(s);
    }
}

// What RunMemberPath does for such a run, without working its shape out again. Up to the
// receiver's store nothing is written and anything unusual leaves it all to RunMemberPath;
// after it, the receiver is pushed and the rest left to the loop from where it stands, as
// RunMemberPath leaves it.
bool TInterpreter::RunMemberShape(TBinProgThreadVars &t, qint32 &pc, const TMemberShape &s)
{
    if (FDestroying.load(std::memory_order_relaxed) || t.Sites.empty())
        return false;
    const TSlotWindow w = t.ValueStack.Window(t.FrameBase);
    if (s.MaxSlot >= w.Hi)
        return RunMemberPath(t, pc);
    Variant *const frame = w.Base;
    // What the sites gave last time holds while the one epoch does: their checks are made
    // again only when it moved.
    TShapeHold &hold = t.Sites[std::size_t(s.CallSite)].Shape;
    const quint64 epoch = MemberSiteEpoch();
    if (hold.Epoch != epoch || hold.Module != CurrentModuleObject() || !t.WithStack.IsEmpty()) {
        if (!t.WithStack.IsEmpty())
            return RunMemberPath(t, pc);
        const quint64 tree = ComponentTreeEpoch();
        const uint32_t counter = RegistrationCounter();
        IDispatch *found = SiteReceiver(t, t.Sites[std::size_t(s.ReceiverSite)], FHost->BindingEpoch(), tree, counter);
        if (!found)
            return false;
        TDCompWrapper *cw = Disp2PlainWrapper(found);
        const TMemberSite &member = t.Sites[std::size_t(s.CallSite)].Member;
        TObject *served = cw ? cw->SiteObject(member, tree, counter) : nullptr;
        if (!served || !TakesAtSite(member, s.Argc))
            return RunMemberPath(t, pc);
        hold.Epoch = epoch;
        hold.Module = CurrentModuleObject();
        hold.Receiver = found;
        hold.Object = served;
        hold.Access = member.Access;
        hold.Record = member.Entry.Record;
        hold.Int = {};
        // The integer thunk's class check, made once for the object the hold keeps.
        if (member.Access == TSiteAccess::SlotThunk)
            if (const TMethodIntEntry &f = static_cast<const TMethodInfo *>(member.Entry.Record)->IntThunk;
                f.Call && f.Fits(served))
                hold.Int = f;
    }
    // Taken out of the hold: the call may renew it.
    IDispatch *const value = hold.Receiver.Get();
    TObject *const o = hold.Object;

    Variant &holder = frame[s.Receiver];
    StoreDispatch(holder, value);
    auto leave = [&](qint32 at) {
        t.DispatchStack.Push(ComPtr<IDispatch>(value));
        pc = at;
        return true;
    };
    for (qint32 k = 1; k <= s.Steps; ++k) {
        const TFastItem &e = FFast[std::size_t(pc + k)];
        // The source of ocMovRef and ocmov (the constants' operand is no slot).
        Variant *src = e.Opcode == ocMovRef || e.Opcode == ocmov ? frame + e.Operand2 : nullptr;
        if (e.Opcode == ocmov && (src->VarType() & varArray) != 0)
            return leave(pc + k);
        ArgumentMove(*FProg, e.Opcode, e.Operand2, frame[e.Operand1], src);
    }
    Variant *argv[MaxShapeArgs];
    for (qint32 k = 0; k < s.Argc; ++k) {
        argv[k] = frame + s.Args[k];
        if (argv[k]->RefTarget() == &holder)
            return leave(s.Call);
    }
    // The receiver is held by its slot meanwhile, which the call cannot reach.
    const qint32 next = s.End - 1;
    pc = s.Call;
    t.InstructionIndex = next;
    Variant result;
    HRESULT code = S_OK;
    if (const TMethodIntEntry f = hold.Int; f.Call) {
        // Integers given (a reference followed once) go to the integer thunk; anything else
        // takes the slot thunk, with its conversions.
        qint32 ints[MaxShapeArgs];
        if (TMethodIntEntry::TakeArguments(argv, s.Argc, ints)) {
            qint32 r = 0;
            code = NativeDispatchGuard(&t.CallInfo, [&] {
                r = f.Call(o, ints);
                return S_OK;
            });
            if (FDestroying.load(std::memory_order_relaxed) || code != S_OK) {
                FinishMemberCall(t, s.Call, s.Dest, result, code);
                pc = next;
                return true;
            }
            // The call may have run scripts on this thread: the slot is looked up again.
            f.Answer(r, Slot(t, s.Dest));
            pc = s.End;
            return true;
        }
    }
    const TSiteAccess access = hold.Access;
    const void *const record = hold.Record;
    code = NativeDispatchGuard(&t.CallInfo,
                               [&] { return TDCompWrapper::ReadBy(access, record, o, argv, s.Argc, result); });
    if (FDestroying.load(std::memory_order_relaxed) || code != S_OK) {
        FinishMemberCall(t, s.Call, s.Dest, result, code);
        pc = next;
        return true;
    }
    // The call may have run scripts on this thread: the slot is looked up again.
    Variant &d = Slot(t, s.Dest);
    d = std::move(result);
    if (d.IsByRef()) {
        t.DispatchStack.Push(DispatchOf(d));
        pc = next;  // the loop drops it
        return true;
    }
    // Its entry pushed and dropped at once. A stop or tracing the call asked for is heard
    // by the loop at the next instruction as it would be at ocPopIDisp.
    pc = s.End;
    return true;
}

} // namespace vel
