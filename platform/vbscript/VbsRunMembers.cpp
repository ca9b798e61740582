// What the interpreter reaches through a name or an object: names resolved at run time
// (globals, procedures, named items, members of global items), calls of values and their
// default members, indexed stores, members of the script's classes and of host objects
// (through the host's member path or IDispatch), New.
#include "platform/vbscript/VbsRuntime.h"
#include "platform/vbscript/VbsRunValues.h"
#include "platform/vbscript/VbsCompiler.h"
#include "platform/axscript/Dcaxscript.h"
#include <QScopeGuard>

namespace vel::vbs {

using namespace run;

namespace {
// Null until SetVbsMemberPath stores a path; while it is null, InvokeNamed goes through IDispatch.
// The release store pairs with the acquire loads, so a thread that sees the pointer also sees what
// was written to the path object before it was set.
std::atomic<IVbsMemberPath *> GMemberPath{nullptr};
}

// The returned reference is the frame's own cache entry, so a caller that passes F.Caches[I.C] on
// to InvokeNamed works on the entry just resolved.
const TCache &TVbsRuntime::ResolveName(TFrame &F, int32_t NameIdx, int32_t CacheIdx)
{
    return ResolveInto(F.Caches[CacheIdx], NameIdx);
}

// The first match wins: script globals, then procedures, then named items, then members of global
// items. A name found nowhere keeps the default Kind, and that miss is cached too, until
// Generation changes.
const TCache &TVbsRuntime::ResolveInto(TCache &c, int32_t NameIdx)
{
    if (c.Gen == Generation)
        return c;
    Variant lent = std::move(c.Lent); // a member access below may still use it
    // The reset drops the call site along with the old target, so the next InvokeNamed makes a new
    // one. Lent is the one part carried over.
    c = TCache();
    c.Lent = std::move(lent);
    // Stamped before the search: if fetching an item below moves Generation on, the entry holds
    // the old number and is resolved again at its next use.
    c.Gen = Generation;
    const QString &name = Names[size_t(NameIdx)];
    const QString k = NameKey(name);
    if (auto it = GlobalIndex.find(k); it != GlobalIndex.end()) {
        c.Kind = ckGlobal;
        c.Index = *it;
    } else if (auto f = GlobalFunctions.find(k); f != GlobalFunctions.end()) {
        c.Kind = ckFunction;
        c.Fn = *f;
    } else if (auto i = FItemIndex.find(k); i != FItemIndex.end()) {
        c.Kind = ckItem;
        c.Index = *i;
    } else {
        // Items are asked in the order of FItems, and the first one that knows the name takes it,
        // which hides the same name in later items.
        for (size_t n = 0; n < FItems.size(); ++n) {
            if (!(FItems[n].Flags & SCRIPTITEM_GLOBALMEMBERS))
                continue;
            IDispatch *d = ItemObject(int(n));
            if (!d)
                continue;
            DISPID id = DISPID_UNKNOWN;
            // The id is tested as well as the result, so an object that reports success but leaves
            // DISPID_UNKNOWN counts as not having the name.
            if (Succeeded(d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)) && id != DISPID_UNKNOWN) {
                c.Kind = ckMember;
                c.Disp = d;
                c.Id = id;
                break;
            }
        }
    }
    return c;
}

// I.B matters just when the name resolves to nothing: 0 or more is a local slot counted from
// F.LocalBase (base 10 and B 2 read FLocalRefs[12]), -2 raises the undefined variable error, and
// other negative values give Empty.
void TVbsRuntime::LoadName(TFrame &F, const TInstr &I)
{
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckGlobal: Push(Globals[size_t(c.Index)]); return;
    // A bare procedure name is a call without arguments. No operands lie on the stack for it, so
    // the return position is the current depth.
    case ckFunction: PushCall(c.Fn, nullptr, 0, int(Sp - FStack.get()), false); return;
    case ckItem: Push(Variant(ItemObject(c.Index))); return;
    case ckMember:
        Push(InvokeNamed(F.Caches[I.C], c.Disp, I.A, c.Id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0));
        return;
    default:
        if (I.B >= 0)
            Push(*FLocalRefs[size_t(F.LocalBase + I.B)]);
        else if (I.B == -2)
            RaiseNamed(vbeUndefinedVar, Names[size_t(I.A)]);
        else
            Push(Variant());
    }
}

// Pushes a reference to a variant that stays put instead of a counted copy of the object, for a
// member access that follows. Whatever cannot be lent falls through to LoadName.
void TVbsRuntime::LoadMemberObject(TFrame &F, const TInstr &I)
{
    const TCache &c = ResolveName(F, I.A, I.C);
    if (c.Kind == ckItem) {
        TNamedItem &item = FItems[size_t(c.Index)];
        // The reference pushed below points at item.Value itself, so an item not fetched yet has
        // to be fetched first.
        if (!item.Fetched)
            ItemObject(c.Index);
        Push(Variant::MakeRef(&item.Value));
        return;
    }
    TCache &site = F.Caches[I.C];
    // A site is made by InvokeNamed, so the first run of this instruction goes through LoadName,
    // which can create it; later runs can then ask the path for the held object.
    IVbsMemberPath *path = c.Kind == ckMember && site.Site ? GMemberPath.load(std::memory_order_acquire) : nullptr;
    if (IDispatch *held = path ? path->HeldObject(site.Site.get(), c.Disp) : nullptr) {
        // a member of a global item that is a component of the host's: lent from the site's own value
        if (site.Lent.VarType() != varDispatch || site.Lent.VDispatch() != held) {
            if (!site.Lent.IsEmpty())
                FRetiredLent.push_back(std::move(site.Lent)); // a member access below may still use it
            site.Lent = Variant(held);
        }
        Push(Variant::MakeRef(&site.Lent));
        return;
    }
    LoadName(F, I);
}

// The value is popped before the name is resolved. A name that resolves to nothing goes to its
// local slot, raises when I.B is -2, or otherwise becomes a new global.
void TVbsRuntime::StoreName(TFrame &F, const TInstr &I, bool IsSet)
{
    Variant v = std::move(*--Sp);
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckGlobal:
        IsSet ? SetAssign(Globals[size_t(c.Index)], std::move(v)) : LetAssign(Globals[size_t(c.Index)], std::move(v));
        return;
    case ckMember:
        // Invoke passes on whatever value it is given, so a Set without an object has to be
        // stopped here, before the host is called.
        if (IsSet && !IsObjectValue(Val(v)))
            VbsRaise(vbeObjectRequired);
        Invoke(c.Disp, c.Id, IsSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &v, 1);
        return;
    case ckFunction:
    case ckItem: VbsRaise(vbeIllegalAssign);
    default:
        if (I.B >= 0) {
            Variant &dst = *FLocalRefs[size_t(F.LocalBase + I.B)];
            IsSet ? SetAssign(dst, std::move(v)) : LetAssign(dst, std::move(v));
        } else if (I.B == -2) {
            RaiseNamed(vbeUndefinedVar, Names[size_t(I.A)]);
        } else {
            Variant &dst = Globals[size_t(AddGlobal(Names[size_t(I.A)]))];
            IsSet ? SetAssign(dst, std::move(v)) : LetAssign(dst, std::move(v));
        }
    }
}

// There is no callee slot under the arguments, so the result takes the place of the first one:
// with depth 7 and two arguments, retSp is 5.
void TVbsRuntime::CallName(TFrame &F, const TInstr &I)
{
    const int argc = I.B;
    const int retSp = int(Sp - FStack.get()) - argc;
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckFunction: PushCall(c.Fn, nullptr, argc, retSp, false); return;
    case ckGlobal: {
        // A copy, so that the callee stays alive even if the code it runs assigns to this same
        // global.
        const Variant callee = Globals[size_t(c.Index)];
        ApplyValue(callee, argc, retSp);
        return;
    }
    case ckItem: {
        const Variant callee(ItemObject(c.Index));
        ApplyValue(callee, argc, retSp);
        return;
    }
    case ckMember: {
        // The arguments are read where they lie on the stack, so they can be cleared only after
        // the call has returned.
        Variant r =
            InvokeNamed(F.Caches[I.C], c.Disp, I.A, c.Id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Sp - argc, argc);
        for (int i = 0; i < argc; ++i)
            (--Sp)->Clear();
        Push(std::move(r));
        return;
    }
    default: RaiseNamed(vbeTypeMismatch, Names[size_t(I.A)]);
    }
}

void TVbsRuntime::StoreIndexedName(TFrame &F, const TInstr &I)
{
    (void)F;
    // I.C carries the Set flag in this instruction, not a cache index, so the name is resolved
    // afresh into a temporary entry.
    TCache c;
    ResolveInto(c, I.A);
    switch (c.Kind) {
    case ckGlobal: StoreIndexed(Globals[size_t(c.Index)], I.B, I.C != 0 ? 1 : 0); return;
    case ckItem: {
        Variant target(ItemObject(c.Index));
        StoreIndexed(target, I.B, I.C != 0 ? 1 : 0);
        return;
    }
    case ckMember: {
        // m(i) = x on a host member first reads m without arguments, then stores through the index
        // into what came back.
        Variant target = Invoke(c.Disp, c.Id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0);
        StoreIndexed(target, I.B, I.C != 0 ? 1 : 0);
        return;
    }
    default: RaiseNamed(vbeTypeMismatch, Names[size_t(I.A)]);
    }
}

// [callee?, args] at the top; the callee value is given. Leaves the result at RetSp.
void TVbsRuntime::ApplyValue(const Variant &Callee0, int Argc, int RetSp)
{
    const Variant &callee = Val(Callee0);
    Variant *args = Sp - Argc;
    auto finish = [&](Variant &&r) {
        // Clears down to RetSp, which may lie below the arguments: with the callee at 4 and two
        // arguments, slots 6, 5 and 4 are emptied and the result lands at 4. CallMember uses this
        // to drop its object as well.
        Variant *target = FStack.get() + RetSp;
        while (Sp > target)
            (--Sp)->Clear();
        Push(std::move(r));
    };
    if (callee.IsArray()) {
        if (Argc == 0) {
            finish(Variant(callee));
            return;
        }
        finish(ArrayRead(callee, args, Argc));
        return;
    }
    if (IsObjectValue(callee)) {
        // o() calls the default member (a procedure from GetRef); a class without one gives itself
        TVbsObject *o = AsVbsObject(callee, this);
        // Nothing also gives itself when there are no arguments. With arguments, Nothing raises
        // object required below, and a class without a default member raises no such member.
        if (Argc == 0 && (!callee.AsDispatch() || (o && o->Class()->DefaultMember < 0))) {
            finish(Variant(callee));
            return;
        }
        if (o) {
            const TClassInfo *cls = o->Class();
            if (cls->DefaultMember < 0)
                VbsRaise(vbeNoMember);
            // No finish here: the arguments are still on the stack and are handed to PushCall
            // together with RetSp.
            PushCall(MemberReader(cls->Members[size_t(cls->DefaultMember)]), o, Argc, RetSp, false);
            return;
        }
        // Holds its own reference, so the object outlives the call even if the variable it came
        // from is overwritten meanwhile.
        ComPtr<IDispatch> d = callee.AsDispatch();
        if (!d)
            VbsRaise(vbeObjectRequired);
        finish(Invoke(d.Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, Argc));
        return;
    }
    if (Argc == 0) {
        finish(Variant(callee));
        return;
    }
    VbsRaise(vbeTypeMismatch);
}

// Expects the indexes on the stack with the value on top, and takes all Argc + 1 slots off. Mode 0
// is Let, 1 is Set, and 2 writes a by-reference argument back into its element.
void TVbsRuntime::StoreIndexed(Variant &Target, int Argc, int Mode)
{
    const bool IsSet = Mode == 1;
    if (Argc == 1 && Mode != 2 && Target.IsArray()) {
        // the usual a(i) = x: a bad index throws the variant's error (Subscript out of range),
        // and the failing statement's operands are cleared where the error is taken
        const Variant &ix = Val(Sp[-2]);
        const int32_t i = ix.VarType() == varInteger    ? ix.VInteger()
                          : ix.VarType() == varSmallint ? ix.VSmallint()
                                                        : ToLong(ix);
        Variant *slot = Target.ArrayElement({i});
        Variant &v = Sp[-1];
        // A reference or an object must go through LetAssign; any other value can be moved
        // straight into the element without a copy.
        if (!IsSet && !v.IsByRef() && !IsObjectValue(v))
            MoveInto(*slot, std::move(v)); // a plain value: what Let does
        else
            IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        Sp -= 2;
        Sp[1].Clear();
        Sp[0].Clear();
        return;
    }
    Variant v = std::move(*--Sp);
    Variant *args = Sp - Argc;
    // The value has already been popped, so just the indexes are left to clear. The guard does it
    // on each return below and also when an error unwinds.
    auto cleanup = qScopeGuard([&] {
        while (Sp > args)
            (--Sp)->Clear();
    });
    if (Mode == 2) {
        // an element passed by reference takes back what the call left in its stand-in
        std::vector<int32_t> ix;
        // A write-back that no longer fits is dropped without an error, for example when the call
        // has replaced the array with something else.
        if (!Target.IsArray() || !ArrayIndexes(Target, args, Argc, ix))
            return;
        *Target.ArrayElement(std::span<const int32_t>(ix)) = Val(v);
        return;
    }
    if (Target.IsArray() && Argc == 1 && Target.ArrayDimCount() == 1) {
        const Variant &ix = Val(args[0]);
        const int32_t i = ix.VarType() == varInteger    ? ix.VInteger()
                          : ix.VarType() == varSmallint ? ix.VSmallint()
                                                        : ToLong(ix);
        if (i < Target.ArrayLowBound(1) || i > Target.ArrayHighBound(1))
            VbsRaise(vbeSubscript);
        Variant *slot = Target.ArrayElement({i});
        IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        return;
    }
    if (Target.IsArray()) {
        std::vector<int32_t> ix;
        if (!ArrayIndexes(Target, args, Argc, ix))
            VbsRaise(vbeSubscript);
        Variant *slot = Target.ArrayElement(std::span<const int32_t>(ix));
        IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        return;
    }
    if (IsObjectValue(Target)) {
        ComPtr<IDispatch> d = Target.AsDispatch();
        if (!d)
            VbsRaise(vbeObjectRequired);
        // The value goes after the indexes because Invoke reverses the list: o(1, 2) = 9 is
        // gathered as 1, 2, 9 and sent as 9, 2, 1, which puts the new value first, where a
        // property put expects it.
        std::vector<Variant> all(args, args + Argc);
        all.push_back(std::move(v));
        Invoke(d.Get(), DISPID_VALUE, IsSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, all.data(),
               int(all.size()));
        return;
    }
    VbsRaise(vbeTypeMismatch);
}

// Returns the field for the caller to read, with the stack untouched, or null once a procedure
// call has been pushed. After null the caller must leave the stack alone, since the call now owns
// the operands.
const Variant *TVbsRuntime::ReadClassMember(TFrame &F, const TInstr &I, TVbsObject *Obj, int Argc, int RetSp)
{
    TCache &c = F.Caches[I.C];
    const TClassInfo *cls = Obj->Class();
    int idx;
    // Gen 0 marks an entry filled here. It holds while objects of the same class come by; another
    // class causes a new lookup. A failed lookup is cached as well, as a negative index.
    if (c.Cls == cls && c.Gen == 0) {
        idx = c.Index;
    } else {
        idx = cls->FindMember(Names[size_t(I.A)]);
        c.Cls = cls;
        c.Index = idx;
        c.Gen = 0;
    }
    if (idx < 0)
        RaiseNamed(vbeNoMember, Names[size_t(I.A)]);
    const TClassMember &m = cls->Members[size_t(idx)];
    // Private members are open to code running on this very object. Another instance of the same
    // class gets the same error as for a name that does not exist.
    if (!m.Public && F.Me != Obj)
        RaiseNamed(vbeNoMember, Names[size_t(I.A)]);
    if (m.Kind == TMemberKind::Field)
        return &Obj->Fields[size_t(m.Field)];
    PushCall(MemberReader(m), Obj, Argc, RetSp, false);
    return nullptr;
}

// The result replaces the object in its own slot, so the stack depth stays the same. For a
// procedure, the return position is that slot.
void TVbsRuntime::GetMember(TFrame &F, const TInstr &I)
{
    Variant &top = Sp[-1];
    const Variant &obj = Val(top);
    if (!IsObjectValue(obj))
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    if (TVbsObject *o = AsVbsObject(obj, this)) {
        if (const Variant *field = ReadClassMember(F, I, o, 0, int(Sp - FStack.get()) - 1))
            top = *field;
        return;
    }
    // an object on the stack itself stays held by its slot through the call, a lent one (a
    // reference to a named item's own value or a call site's) by the runtime
    ComPtr<IDispatch> held;
    // A reference that is not lent takes the counted pointer: it may point at a variable that the
    // call itself overwrites, which could free the object in mid-call.
    IDispatch *d = (!top.IsByRef() || I.B != 0) && obj.VarType() == varDispatch ? obj.VDispatch()
                                                                                : (held = obj.AsDispatch()).Get();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    top = InvokeNamed(F.Caches[I.C], d, I.A, DISPID_UNKNOWN, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0);
}

void TVbsRuntime::CallMember(TFrame &F, const TInstr &I)
{
    // I.B packs the lent flag in with the argument count, so the flag must be masked off before
    // any stack arithmetic. With depth 9 and two arguments, the object is in slot 6 and the result
    // goes there.
    const int argc = I.B & ~ObjectLent;
    Variant *objSlot = Sp - argc - 1;
    const int retSp = int(objSlot - FStack.get());
    // the object in its slot is held there through the call; one behind a reference is copied,
    // unless it is lent (a named item's own value or a call site's), which the runtime holds
    Variant keep;
    const bool lent = I.B & ObjectLent;
    if (objSlot->IsByRef() && !lent)
        keep = objSlot->Deref();
    const Variant &obj = !objSlot->IsByRef() ? *objSlot : lent ? objSlot->Deref() : keep;
    if (!IsObjectValue(obj))
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    if (TVbsObject *o = AsVbsObject(obj, this)) {
        if (const Variant *field = ReadClassMember(F, I, o, argc, retSp)) {
            // Copied because ApplyValue clears the object's slot, which may release the object and
            // its fields. With an array field, o.f(1) reads the field here and ApplyValue then
            // indexes it.
            const Variant value = *field;
            ApplyValue(value, argc, retSp);
        }
        return;
    }
    ComPtr<IDispatch> held;
    IDispatch *d = obj.VarType() == varDispatch ? obj.VDispatch() : (held = obj.AsDispatch()).Get();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    Variant r =
        InvokeNamed(F.Caches[I.C], d, I.A, DISPID_UNKNOWN, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Sp - argc, argc);
    while (Sp > objSlot)
        (--Sp)->Clear();
    Push(std::move(r));
}

// The stack holds the object, argc indexes and the value on top; all argc + 2 slots are used up.
void TVbsRuntime::PutMember(TFrame &F, const TInstr &I)
{
    const int argc = I.B;
    const bool isSet = I.C != 0;
    Variant *objSlot = Sp - argc - 2;
    const int retSp = int(objSlot - FStack.get());
    // A copy rather than a reference into the slot, so the object outlives the clearing of that
    // slot.
    const Variant obj = Val(*objSlot);
    auto cleanup = [&] {
        while (Sp > objSlot)
            (--Sp)->Clear();
    };
    if (!IsObjectValue(obj))
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    if (isSet && !IsObjectValue(Val(Sp[-1])))
        VbsRaise(vbeObjectRequired);
    if (TVbsObject *o = AsVbsObject(obj, this)) {
        const TClassMember *m = nullptr;
        const int idx = o->Class()->FindMember(Names[size_t(I.A)]);
        if (idx < 0)
            RaiseNamed(vbeNoMember, Names[size_t(I.A)]);
        m = &o->Class()->Members[size_t(idx)];
        if (!m->Public && F.Me != o)
            RaiseNamed(vbeNoMember, Names[size_t(I.A)]);
        if (m->Kind == TMemberKind::Field) {
            Variant &field = o->Fields[size_t(m->Field)];
            if (argc == 0) {
                Variant v = std::move(*--Sp);
                isSet ? SetAssign(field, std::move(v)) : LetAssign(field, std::move(v));
                cleanup();
            } else {
                // StoreIndexed has already taken the indexes and the value, so the cleanup after
                // it finds just the object's slot left.
                StoreIndexed(field, argc, isSet ? 1 : 0);
                cleanup();
            }
            return;
        }
        // Set on a property without a Set procedure falls back to its Let. A property with no
        // usable procedure gives an illegal assignment, and a member that is neither field nor
        // property is reported as missing.
        TFunction *fn = m->Kind == TMemberKind::Property ? (isSet && m->Set ? m->Set : m->Let) : nullptr;
        if (!fn)
            VbsRaise(m->Kind == TMemberKind::Property ? vbeIllegalAssign : vbeNoMember);
        // A Let hands over the object's default value, not the object. It is replaced in place
        // because the value is the last argument of the call.
        if (!isSet && IsObjectValue(Val(Sp[-1])))
            Sp[-1] = DefaultValue(Sp[-1]);
        // The new value counts as one more argument after the indexes, hence argc + 1.
        PushCall(fn, o, argc + 1, retSp, true);
        return;
    }
    ComPtr<IDispatch> d = obj.AsDispatch();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    // Stores on host objects look the id up each time and go straight to IDispatch; they use
    // neither the cache nor the member path.
    const DISPID id = MemberId(d.Get(), Names[size_t(I.A)]);
    Invoke(d.Get(), id, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, Sp - argc - 1, argc + 1);
    cleanup();
}

void TVbsRuntime::NewObject(const TInstr &I)
{
    const TClassInfo *cls = nullptr;
    if (I.A >= 0) {
        cls = Classes[size_t(I.A)].get();
    } else {
        // a class unknown when this was compiled: one made since (ExecuteGlobal), or a built-in one
        const QString &name = Names[size_t(-I.A - 1)];
        cls = ClassIndex.value(NameKey(name), nullptr);
        if (!cls) {
            // Built-in classes are tried last, so a script class of the same name wins.
            ComPtr<IDispatch> native = NewBuiltinObject(name);
            if (!native)
                RaiseNamed(vbeClassNotDefined, name);
            Push(Variant(native));
            return;
        }
    }
    // Checked before anything is allocated. The size covers the object and its field slots, not
    // the elements of array fields.
    CheckScriptAllocation(qint64(sizeof(TVbsObject) + cls->FieldNames.size() * sizeof(Variant)));
    auto *o = new TVbsObject(shared_from_this(), cls);
    for (size_t i = 0; i < cls->FieldNames.size(); ++i) {
        const std::vector<int32_t> &b = cls->FieldBounds[i];
        // No bounds means a plain field, which keeps its initial value.
        if (b.empty())
            continue;
        if (b.size() == 1 && b[0] == -1) {
            o->Fields[i] = UnboundArray(); // Public Items()
            continue;
        }
        std::vector<TVarArrayBound> bounds;
        // The stored numbers are upper bounds counted from 0, so each dimension has one element
        // more: bounds 3 and 4 give 4 by 5, or 20 elements.
        for (int32_t ub : b)
            bounds.push_back({0, ub + 1});
        o->Fields[i] = VarArrayCreate(bounds);
    }
    // The object goes on the stack before Initialize is called with the depth above it, so it
    // stays below as the result of New.
    Push(Variant(static_cast<IDispatch *>(o)));
    if (cls->Initialize)
        PushCall(cls->Initialize, o, 0, int(Sp - FStack.get()), true);
}

// Args come in source order, with the value last for a put. References are replaced by the values
// they point to, so the callee cannot write back through them.
Variant TVbsRuntime::Invoke(IDispatch *Disp, DISPID Id, uint16_t Flags, const Variant *Args, int Argc)
{
    TCallArgs args; // in IDispatch order (last first)
    args.reserve(Argc);
    for (int i = Argc - 1; i >= 0; --i) {
        const Variant &a = Args[i];
        args.append(a.IsByRef() ? a.Deref() : a);
    }
    Variant *rev = args.isEmpty() ? nullptr : args.data();
    DISPPARAMS p{rev, nullptr, uint32_t(Argc), 0};
    DISPID put = DISPID_PROPERTYPUT;
    // IDispatch wants the new value of a property marked as the named argument DISPID_PROPERTYPUT;
    // after the reversal it is the first entry, the one this single id applies to.
    if (Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        p.rgdispidNamedArgs = &put;
        p.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info;
    HRESULT hr = Disp->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, Flags, &p, &result, &info, nullptr);
    // An object may offer a plain put alone, so a refused Set is tried once more as one. The error
    // details are cleared first, so that the first attempt's cannot be reported for the second.
    if (hr == DISP_E_MEMBERNOTFOUND && Flags == DISPATCH_PROPERTYPUTREF) {
        info.Clear();
        hr = Disp->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, &result, &info, nullptr);
    }
    if (Failed(hr))
        RaiseDispatchFailure(hr, info);
    return Normalize(std::move(result));
}

// Each call site keeps the path that made it and frees itself through it, so a path must outlive
// its sites even after another one is stored here.
void SetVbsMemberPath(IVbsMemberPath *Path)
{
    GMemberPath.store(Path, std::memory_order_release);
}

// Offers the call to the host's member path first. If that declines, or there is none, the call
// goes through IDispatch with KnownId, or with an id looked up by name when KnownId is
// DISPID_UNKNOWN.
Variant TVbsRuntime::InvokeNamed(TCache &C, IDispatch *Disp, int32_t NameIdx, DISPID KnownId, uint16_t Flags,
                                 const Variant *Args, int Argc)
{
    IVbsMemberPath *path = GMemberPath.load(std::memory_order_acquire);
    // argv and room have a fixed size of MaxArgs, so longer argument lists must go through Invoke.
    if (path && Argc <= IVbsMemberPath::MaxArgs) {
        if (!C.Site)
            C.Site = std::shared_ptr<void>(path->NewSite(), [path](void *site) { path->FreeSite(site); });
        Variant result;
        HRESULT hr = S_OK;
        bool taken;
        if (Argc == 0) {
            // a property read: nothing to lay out
            taken = path->Invoke(C.Site.get(), Disp, Names[size_t(NameIdx)], Flags, nullptr, 0, result, hr, FCallInfo);
        } else {
            // the arguments where they lie; references give their values, copied into raw room
            // (only those are made and destroyed)
            Variant *argv[IVbsMemberPath::MaxArgs];
            alignas(Variant) unsigned char room[IVbsMemberPath::MaxArgs * sizeof(Variant)];
            Variant *copies = reinterpret_cast<Variant *>(room);
            int made = 0;
            auto destroy = qScopeGuard([&] {
                for (int k = 0; k < made; ++k)
                    copies[k].~Variant();
            });
            for (int i = 0; i < Argc; ++i) {
                if (Args[i].IsByRef()) {
                    // Copies are packed without gaps: for a value, a reference and a value, argv
                    // points at Args[0], copies[0] and Args[2], and made ends at 1. It is raised
                    // after the construction, so a copy that throws is not destroyed.
                    argv[i] = new (&copies[made]) Variant(Args[i].Deref());
                    ++made;
                } else {
                    argv[i] = const_cast<Variant *>(&Args[i]);
                }
            }
            taken = path->Invoke(C.Site.get(), Disp, Names[size_t(NameIdx)], Flags, argv, Argc, result, hr, FCallInfo);
        }
        // FCallInfo is kept blank between calls: only a failure fills it, and it is emptied again at once
        if (taken) {
            if (Failed(hr)) {
                // Emptied before the raise, because the error leaves this function and nothing
                // after it would run.
                const EXCEPINFO info = std::exchange(FCallInfo, EXCEPINFO());
                RaiseDispatchFailure(hr, info);
            }
            return Normalize(std::move(result));
        }
    }
    return Invoke(Disp, KnownId != DISPID_UNKNOWN ? KnownId : MemberId(Disp, Names[size_t(NameIdx)]), Flags, Args,
                  Argc);
}

// Does not return DISPID_UNKNOWN: a failed lookup or an unknown id raises the error with the
// member's name, so callers can use the result unchecked.
DISPID TVbsRuntime::MemberId(IDispatch *Disp, const QString &Name)
{
    DISPID id = DISPID_UNKNOWN;
    if (Failed(Disp->GetIDsOfNames(IID_NULL, &Name, 1, LOCALE_USER_DEFAULT, &id)) || id == DISPID_UNKNOWN)
        RaiseNamed(vbeNoMember, Name);
    return id;
}
} // namespace vel::vbs
