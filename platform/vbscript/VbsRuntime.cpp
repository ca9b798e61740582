#include "platform/vbscript/VbsRuntime.h"
#include "platform/axscript/Dcaxscript.h"
#include "platform/vbscript/VbsCompiler.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsParser.h"
#include "platform/rtl/TextAppend.h"
#include "platform/rtl/SysUtils.h"
#include "platform/variant/VariantOps.h"
#include <QScopeGuard>
#include <cmath>
#include <typeinfo>

namespace vel::vbs {

namespace {

enum TCacheKind : uint8_t { ckNone, ckGlobal, ckFunction, ckItem, ckMember };

// The numeric fast path: both values 16- or 32-bit integers.
[[gnu::always_inline]] inline bool BothInts(const Variant &a, const Variant &b, int64_t &x, int64_t &y, bool &narrow)
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    if ((ta != varInteger && ta != varSmallint) || (tb != varInteger && tb != varSmallint))
        return false;
    x = ta == varInteger ? a.VInteger() : a.VSmallint();
    y = tb == varInteger ? b.VInteger() : b.VSmallint();
    narrow = ta == varSmallint && tb == varSmallint;
    return true;
}

[[gnu::always_inline]] inline void SetIntResult(Variant &dst, int64_t r, bool narrow)
{
    // dst held one of the integers just read: a 32-bit one is overwritten in place
    if (!narrow && dst.VarType() == varInteger && r >= INT32_MIN && r <= INT32_MAX)
        dst.IntegerRef() = int32_t(r);
    else if (narrow && r >= -32768 && r <= 32767)
        dst = Variant::FromSmallint(int16_t(r));
    else if (r >= INT32_MIN && r <= INT32_MAX)
        dst.SetInteger(int32_t(r));
    else
        dst.SetDouble(double(r));
}

inline bool IsObjectValue(const Variant &v) { return v.VarType() == varDispatch || v.VarType() == varUnknown; }

// Empties a stack slot; one that owns nothing is reset in place, without a call.
[[gnu::always_inline]] inline void Drop(Variant &v)
{
    if (v.IsString() || v.IsInterface() || v.IsArray())
        v.Clear();
    else
        new (&v) Variant();
}

// Copies into an empty slot, without the general copy for the common kinds.
[[gnu::always_inline]] inline void CopyInto(Variant &dst, const Variant &src)
{
    if (src.VarType() == varInteger && dst.IsEmpty()) {
        new (&dst) Variant(int(src.VInteger()));
        return;
    }
    switch (src.VarType()) {
    case varInteger: dst.SetInteger(src.VInteger()); return;
    case varSmallint: dst = Variant::FromSmallint(src.VSmallint()); return;
    case varBoolean: dst.SetBoolean(src.VBoolean()); return;
    case varDouble: dst.SetDouble(src.VDouble()); return;
    default: dst = src;
    }
}

// Moves a value into a slot, without the general assignment when the slot holds a plain value.
[[gnu::always_inline]] inline void MoveInto(Variant &dst, Variant &&src)
{
    const TVarType t = dst.VarType();
    if (t < varOleStr || t == varBoolean)
        new (&dst) Variant(std::move(src));  // nothing in dst to release
    else
        dst = std::move(src);
}

// Let-assignment: an object gives its default value; a reference is read through.
inline void LetAssign(Variant &dst, Variant &&v)
{
    if (v.IsByRef())
        v = v.Deref();
    if (IsObjectValue(v))
        v = DefaultValue(v);
    dst = std::move(v);
}

inline void SetAssign(Variant &dst, Variant &&v)
{
    if (v.IsByRef())
        v = v.Deref();
    if (!IsObjectValue(v))
        VbsRaise(vbeObjectRequired);
    dst = std::move(v);
}

// Array indexes of the language: numbers rounded to Long.
std::vector<int32_t> Indexes(const Variant *args, int argc)
{
    std::vector<int32_t> ix(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const Variant &a = Val(args[i]);
        if (a.IsNull())
            VbsRaise(vbeInvalidNull);
        ix[size_t(i)] = ToLong(a);
    }
    return ix;
}

Variant ArrayRead(const Variant &arr, const Variant *args, int argc)
{
    if (argc != arr.ArrayDimCount())
        VbsRaise(vbeSubscript);
    const std::vector<int32_t> ix = Indexes(args, argc);
    for (int d = 0; d < argc; ++d)
        if (ix[size_t(d)] < arr.ArrayLowBound(d + 1) || ix[size_t(d)] > arr.ArrayHighBound(d + 1))
            VbsRaise(vbeSubscript);
    return arr.ArrayGet(std::span<const int32_t>(ix));
}

// "Object required: 'Name'": the error with the name it is about.
[[noreturn]] void RaiseNamed(int32_t Number, const QString &Name)
{
    throw EVbsError(Number, VbsErrorText(Number) + QStringLiteral(": '") + Name + u'\'');
}

} // namespace

// ---- errors at the boundary ----
void ErrorToExcepInfo(const EVbsError &E, EXCEPINFO *Info)
{
    if (!Info)
        return;
    Info->Clear();
    Info->bstrSource = E.Source;
    Info->bstrDescription = E.Description;
    Info->scode = VbsErrorHResult(E.Number);
}

EVbsError ErrorFromException(const std::exception &E)
{
    if (const auto *v = dynamic_cast<const EVbsError *>(&E))
        return *v;
    if (dynamic_cast<const EVariantTypeCastError *>(&E) || dynamic_cast<const EConvertError *>(&E) ||
        dynamic_cast<const EVariantInvalidOpError *>(&E))
        return EVbsError(vbeTypeMismatch);
    if (dynamic_cast<const EVariantOverflowError *>(&E) || dynamic_cast<const EOverflow *>(&E) ||
        dynamic_cast<const EIntOverflow *>(&E))
        return EVbsError(vbeOverflow);
    if (dynamic_cast<const EDivByZero *>(&E) || dynamic_cast<const EZeroDivide *>(&E))
        return EVbsError(vbeDivByZero);
    if (dynamic_cast<const EVariantBadIndexError *>(&E) || dynamic_cast<const ERangeError *>(&E))
        return EVbsError(vbeSubscript);
    if (dynamic_cast<const EVariantArrayCreateError *>(&E) || dynamic_cast<const EOutOfMemory *>(&E))
        return EVbsError(vbeOutOfMemory);
    if (dynamic_cast<const std::bad_alloc *>(&E))
        return EVbsError(vbeOutOfMemory);
    if (const auto *o = dynamic_cast<const EOleException *>(&E))
        return EVbsError(VbsNumberOfHResult(o->ErrorCode), o->Message(), o->Source);
    if (const auto *o = dynamic_cast<const EOleSysError *>(&E))
        return EVbsError(VbsNumberOfHResult(o->ErrorCode), o->Message());
    if (const auto *x = dynamic_cast<const Exception *>(&E))
        return EVbsError(vbeException, x->Message(), QString::fromLatin1(x->ClassName()));
    return EVbsError(vbeException, QString::fromUtf8(E.what()));
}

// ---- the runtime ----
namespace {
std::atomic<uint64_t> GRuntimeSerial{0};
}

TVbsRuntime::TVbsRuntime(IVbsHost *Host) : Serial(GRuntimeSerial.fetch_add(1) + 1), FHost(Host) {}

TVbsRuntime::~TVbsRuntime()
{
    // objects still alive outside see a closed runtime
    FClosed = true;
}

TVbsRuntime::THostDepth::THostDepth(TVbsRuntime *R) : Runtime(R)
{
    if (++Runtime->FHostDepth > MaxHostDepth) {
        --Runtime->FHostDepth;
        VbsRaise(vbeOutOfStack);
    }
}

TVbsRuntime::THostDepth::~THostDepth()
{
    if (--Runtime->FHostDepth == 0 && Runtime->FFrames.empty())
        Runtime->FInterrupt.store(false, std::memory_order_release);
}

int TVbsRuntime::AddName(const QString &Name)
{
    const QString k = NameKey(Name);
    auto it = NameIndex.find(k);
    if (it != NameIndex.end())
        return *it;
    Names.push_back(Name);
    NameIndex.insert(k, int(Names.size()) - 1);
    return int(Names.size()) - 1;
}

int TVbsRuntime::AddConstant(const Variant &V)
{
    // small programs: share the common ones
    for (size_t i = Constants.size(), n = 0; i-- > 0 && n < 16; ++n)
        if (Constants[i].VarType() == V.VarType() && !V.IsInterface() && !V.IsArray() && V.VarType() != varError &&
            VarSameValue(Constants[i], V))
            return int(i);
    Constants.push_back(V);
    return int(Constants.size()) - 1;
}

int TVbsRuntime::AddGlobal(const QString &Name)
{
    const QString k = NameKey(Name);
    auto it = GlobalIndex.find(k);
    if (it != GlobalIndex.end())
        return *it;
    GlobalSlots.push_back(&Globals.emplace_back());
    GlobalNames.push_back(Name);
    GlobalIndex.insert(k, int(Globals.size()) - 1);
    ++Generation;
    return int(Globals.size()) - 1;
}

void TVbsRuntime::AddNamedItem(const QString &Name, uint32_t Flags)
{
    const QString k = NameKey(Name);
    if (FItemIndex.contains(k) && !k.isEmpty())
        return;
    TNamedItem item;
    item.Name = Name;
    item.Flags = Flags;
    FItems.push_back(item);
    if (!k.isEmpty())
        FItemIndex.insert(k, int(FItems.size()) - 1);
    ++Generation;
}

IDispatch *TVbsRuntime::ItemObject(int Index)
{
    TNamedItem &item = FItems[size_t(Index)];
    if (!item.Fetched) {
        item.Fetched = true;
        if (FHost)
            item.Object = FHost->ItemObject(item.Name);
    }
    return item.Object.Get();
}

void TVbsRuntime::Close()
{
    FInterrupt.store(true, std::memory_order_release);
    if (!FFrames.empty())
        return;  // the run stops at its next statement; the engine closes it after
    FClosed = true;
    RunTerminators();
    for (Variant &g : Globals)
        g.Clear();
    FItems.clear();
    FItemIndex.clear();
    FErrObject.Reset();
    RunTerminators();
    ++Generation;
}

void TVbsRuntime::EnsureStacks()
{
    if (FStack)
        return;
    FStack.reset(new Variant[StackSize]);
    FLocalStore.reset(new Variant[LocalSize]);
    FLocalRefs.reset(new Variant *[LocalSize]);
    Sp = FStack.get();
    FFrames.reserve(MaxCallDepth + 8);
}

Variant *TVbsRuntime::VarRef(const TFrame &F, int32_t Ref)
{
    const int32_t i = RefIndex(Ref);
    switch (RefKind(Ref)) {
    case rkLocal: return FLocalRefs[size_t(F.LocalBase + i)];
    case rkGlobal: return &Globals[size_t(i)];
    default:
        if (!F.Me)
            VbsRaise(vbeInternal);
        return &F.Me->Fields[size_t(i)];
    }
}

void TVbsRuntime::PushCall(TFunction *Fn, TVbsObject *Me, int Argc, int RetSp, bool Discard)
{
    if (Argc != Fn->ParamCount)
        VbsRaise(vbeWrongArgs);
    if (FFrames.size() >= size_t(MaxCallDepth) || FLocalTop + Fn->LocalCount > LocalSize ||
        (Sp - FStack.get()) + int(Fn->Code.size()) + 16 > StackSize)
        VbsRaise(vbeOutOfStack);
    const int base = FLocalTop;
    Variant *args = Sp - Argc;
    for (int i = 0; i < Argc; ++i)
        if (VarIsEmptyParam(args[i]))
            VbsRaise(vbeWrongArgs);
    for (int i = 0; i < Fn->LocalCount; ++i)
        FLocalRefs[size_t(base + i)] = &FLocalStore[size_t(base + i)];
    for (int i = 0; i < Argc; ++i) {
        Variant &a = args[i];
        if (Variant *t = a.RefTarget(); t && !Fn->ByVal[size_t(i)]) {
            FLocalRefs[size_t(base + i)] = t;
        } else if (a.IsByRef()) {
            FLocalStore[size_t(base + i)] = a.Deref();
        } else {
            FLocalStore[size_t(base + i)] = std::move(a);
        }
    }
    for (int i = 0; i < Argc; ++i)
        args[i].Clear();
    Sp = args;
    FLocalTop += Fn->LocalCount;
    TFrame f;
    f.Fn = Fn;
    f.Pc = Fn->Code.data();
    if (Fn->Caches.size() < size_t(Fn->CacheCount))
        Fn->Caches.resize(size_t(Fn->CacheCount));
    f.Caches = Fn->Caches.data();
    f.LocalBase = base;
    f.StackBase = int(Sp - FStack.get());
    f.RetSp = RetSp;
    f.Me = Me;
    f.Discard = Discard;
    f.Line = Fn->Line;
    if (Me)
        Me->AddRef();
    FFrames.push_back(f);
}

void TVbsRuntime::PopFrame()
{
    TFrame &f = FFrames.back();
    for (int i = 0; i < f.Fn->LocalCount; ++i)
        FLocalStore[size_t(f.LocalBase + i)].Clear();
    FLocalTop = f.LocalBase;
    TVbsObject *me = f.Me;
    FFrames.pop_back();
    if (me)
        me->Release();
}

void TVbsRuntime::UnwindTo(size_t Depth)
{
    while (FFrames.size() > Depth)
        PopFrame();
}

Variant TVbsRuntime::Call(TFunction *Fn, TVbsObject *Me, std::span<const Variant> Args)
{
    if (FClosed)
        VbsRaise(vbeInterrupted);
    EnsureStacks();
    const size_t base = FFrames.size();
    // runs inside runs (Eval, Class_Terminate, calls back from the host) nest natively: bounded
    if (base >= size_t(MaxCallDepth) || FRunDepth >= MaxHostDepth ||
        (Sp - FStack.get()) + int(Args.size()) + 16 > StackSize)
        VbsRaise(vbeOutOfStack);
    ++FRunDepth;
    // the script's locale for what it shows and reads, while it runs on this thread (only once
    // some script has chosen one: until then every script has the default)
    const bool locales = ScriptLocalesChosen();
    const TFormatSettings *outerFormat = locales ? SetScriptFormat(Format) : nullptr;
    auto depth = qScopeGuard([this, locales, outerFormat] {
        --FRunDepth;
        // back to the outer run's: ours again inside our own run (a SetLocale in Execute holds
        // there), else what it was (nothing, if no locale was chosen before this run)
        if (locales || ScriptLocalesChosen())
            SetScriptFormat(FRunDepth > 0 ? Format : outerFormat);
    });
    Variant *start = Sp;
    for (const Variant &a : Args)
        Push(a);
    try {
        PushCall(Fn, Me, int(Args.size()), int(start - FStack.get()), false);
        Execute(base);
    } catch (...) {
        UnwindTo(base);
        while (Sp > start)
            (--Sp)->Clear();
        if (base == 0 && FHostDepth == 0)
            FInterrupt.store(false, std::memory_order_release);
        throw;
    }
    Variant r = std::move(*--Sp);
    Sp->Clear();
    if (base == 0) {
        if (FHostDepth == 0)
            FInterrupt.store(false, std::memory_order_release);
        RunTerminators();
    }
    return r;
}

void TVbsRuntime::Execute(size_t BaseDepth)
{
    for (;;) {
        try {
            Loop(BaseDepth);
            return;
        } catch (EVbsError &e) {
            if (HandleError(e, BaseDepth))
                continue;
            throw;
        } catch (const std::exception &x) {
            EVbsError e = ErrorFromException(x);
            if (HandleError(e, BaseDepth))
                continue;
            throw e;
        }
    }
}

const TInstr *TVbsRuntime::NextStatement(const TFrame &F)
{
    const TInstr *pc = F.Pc;
    const TInstr *end = F.Fn->Code.data() + F.Fn->Code.size();
    auto resumesHere = [](TOp op) {
        return op == TOp::Line || op == TOp::Jmp || op == TOp::Loop || op == TOp::ForNext || op == TOp::EachNext ||
               op == TOp::Ret;
    };
    while (pc < end && !resumesHere(pc->Op))
        ++pc;
    return pc;
}

// An error that no frame's On Error Resume Next takes is shown to the debugger once, where
// it happened; an error an outer run gets again (a run inside a host call) is not.
bool TVbsRuntime::DebugError(EVbsError &E)
{
    TVbsDebugger *d = FDebugger.load(std::memory_order_acquire);
    if (!d || FInDebugger || E.DebuggerSeen || FFrames.empty())
        return false;
    for (const TFrame &f : FFrames)
        if (f.ResumeNext)
            return false;
    E.DebuggerSeen = true;
    FInDebugger = true;
    auto reset = qScopeGuard([this] { FInDebugger = false; });
    d->SetStep(TVbsDebugger::stNone, 0);
    return d->OnError(*this, E);
}

bool TVbsRuntime::HandleError(EVbsError &E, size_t BaseDepth)
{
    if (E.Line < 0 && !FFrames.empty()) {
        E.Line = FFrames.back().Line;
        E.Column = FFrames.back().Column;
        E.Context = FFrames.back().Fn->SourceContext;
    }
    if (E.Number == vbeInterrupted)
        return false;
    if (FDebugger.load(std::memory_order_relaxed) && DebugError(E)) {
        // Skipped: on at the statement after the failing one, in the frame that failed.
        TFrame &f = FFrames.back();
        Variant *target = FStack.get() + f.StackBase;
        while (Sp > target)
            (--Sp)->Clear();
        f.Pc = NextStatement(f);
        return true;
    }
    for (size_t k = FFrames.size(); k-- > BaseDepth;) {
        if (!FFrames[k].ResumeNext)
            continue;
        UnwindTo(k + 1);
        TFrame &f = FFrames.back();
        Variant *target = FStack.get() + f.StackBase;
        while (Sp > target)
            (--Sp)->Clear();
        f.Pc = NextStatement(f);
        Err.Number = E.Number;
        Err.Description = E.Description;
        Err.Source = E.Source;
        Err.HelpFile.clear();
        Err.HelpContext = 0;
        return true;
    }
    return false;
}

void TVbsRuntime::ObjectReleased(TVbsObject *Obj)
{
    FPendingTerminate.push_back(Obj);
    if (FFrames.empty())
        RunTerminators();
}

void TVbsRuntime::RunTerminators()
{
    while (!FPendingTerminate.empty()) {
        TVbsObject *o = FPendingTerminate.back();
        FPendingTerminate.pop_back();
        o->AddRef();
        o->FTerminated = true;
        if (!FClosed || FFrames.empty()) {
            const bool wasClosed = FClosed;
            FClosed = false;
            try {
                Call(o->Class()->Terminate, o, {});
            } catch (const EVbsError &) {
                // an error in Class_Terminate ends the handler only
            } catch (const std::exception &) {
                // so does any other failure inside it: the object is released either way
            }
            FClosed = wasClosed;
        }
        o->Release();
    }
}

const TCache &TVbsRuntime::ResolveName(TFrame &F, int32_t NameIdx, int32_t CacheIdx)
{
    return ResolveInto(F.Caches[CacheIdx], NameIdx);
}

const TCache &TVbsRuntime::ResolveInto(TCache &c, int32_t NameIdx)
{
    if (c.Gen == Generation)
        return c;
    c = TCache();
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
        for (size_t n = 0; n < FItems.size(); ++n) {
            if (!(FItems[n].Flags & SCRIPTITEM_GLOBALMEMBERS))
                continue;
            IDispatch *d = ItemObject(int(n));
            if (!d)
                continue;
            DISPID id = DISPID_UNKNOWN;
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

void TVbsRuntime::LoadName(TFrame &F, const TInstr &I)
{
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckGlobal: Push(Globals[size_t(c.Index)]); return;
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

void TVbsRuntime::StoreName(TFrame &F, const TInstr &I, bool IsSet)
{
    Variant v = std::move(*--Sp);
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckGlobal:
        IsSet ? SetAssign(Globals[size_t(c.Index)], std::move(v)) : LetAssign(Globals[size_t(c.Index)], std::move(v));
        return;
    case ckMember:
        if (IsSet && !IsObjectValue(Val(v)))
            VbsRaise(vbeObjectRequired);
        Invoke(c.Disp, c.Id, IsSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &v, 1);
        return;
    case ckFunction: case ckItem:
        VbsRaise(vbeIllegalAssign);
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

void TVbsRuntime::CallName(TFrame &F, const TInstr &I)
{
    const int argc = I.B;
    const int retSp = int(Sp - FStack.get()) - argc;
    const TCache &c = ResolveName(F, I.A, I.C);
    switch (c.Kind) {
    case ckFunction:
        PushCall(c.Fn, nullptr, argc, retSp, false);
        return;
    case ckGlobal: {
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
        Variant r = InvokeNamed(F.Caches[I.C], c.Disp, I.A, c.Id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Sp - argc, argc);
        for (int i = 0; i < argc; ++i)
            (--Sp)->Clear();
        Push(std::move(r));
        return;
    }
    default:
        RaiseNamed(vbeTypeMismatch, Names[size_t(I.A)]);
    }
}

void TVbsRuntime::StoreIndexedName(TFrame &F, const TInstr &I)
{
    (void)F;
    TCache c;
    ResolveInto(c, I.A);
    switch (c.Kind) {
    case ckGlobal:
        StoreIndexed(Globals[size_t(c.Index)], I.B, I.C != 0 ? 1 : 0);
        return;
    case ckItem: {
        Variant target(ItemObject(c.Index));
        StoreIndexed(target, I.B, I.C != 0 ? 1 : 0);
        return;
    }
    case ckMember: {
        Variant target = Invoke(c.Disp, c.Id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0);
        StoreIndexed(target, I.B, I.C != 0 ? 1 : 0);
        return;
    }
    default:
        RaiseNamed(vbeTypeMismatch, Names[size_t(I.A)]);
    }
}

// [callee?, args] at the top; the callee value is given. Leaves the result at RetSp.
void TVbsRuntime::ApplyValue(const Variant &Callee0, int Argc, int RetSp)
{
    const Variant &callee = Val(Callee0);
    Variant *args = Sp - Argc;
    auto finish = [&](Variant &&r) {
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
        if (Argc == 0 && (!callee.AsDispatch() || (o && o->Class()->DefaultMember < 0))) {
            finish(Variant(callee));
            return;
        }
        if (o) {
            const TClassInfo *cls = o->Class();
            if (cls->DefaultMember < 0)
                VbsRaise(vbeNoMember);
            const TClassMember &m = cls->Members[size_t(cls->DefaultMember)];
            TFunction *fn = m.Kind == TMemberKind::Method ? m.Method : m.Get;
            if (!fn)
                VbsRaise(vbeNoMember);
            PushCall(fn, o, Argc, RetSp, false);
            return;
        }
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

void TVbsRuntime::StoreIndexed(Variant &Target, int Argc, int Mode)
{
    const bool IsSet = Mode == 1;
    if (Argc == 1 && Mode != 2 && Target.IsArray()) {
        // the usual a(i) = x: a bad index throws the variant's error (Subscript out of range),
        // and the failing statement's operands are cleared where the error is taken
        const Variant &ix = Val(Sp[-2]);
        const int32_t i = ix.VarType() == varInteger ? ix.VInteger() : ix.VarType() == varSmallint ? ix.VSmallint() : ToLong(ix);
        Variant *slot = Target.ArrayElement({i});
        Variant &v = Sp[-1];
        if (!IsSet && !v.IsByRef() && !IsObjectValue(v))
            MoveInto(*slot, std::move(v));  // a plain value: what Let does
        else
            IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        Sp -= 2;
        Sp[1].Clear();
        Sp[0].Clear();
        return;
    }
    Variant v = std::move(*--Sp);
    Variant *args = Sp - Argc;
    auto cleanup = qScopeGuard([&] {
        while (Sp > args)
            (--Sp)->Clear();
    });
    if (Mode == 2) {
        // an element passed by reference takes back what the call left in its stand-in
        if (!Target.IsArray() || Argc != Target.ArrayDimCount())
            return;
        const std::vector<int32_t> ix = Indexes(args, Argc);
        for (int d = 0; d < Argc; ++d)
            if (ix[size_t(d)] < Target.ArrayLowBound(d + 1) || ix[size_t(d)] > Target.ArrayHighBound(d + 1))
                return;
        *Target.ArrayElement(std::span<const int32_t>(ix)) = Val(v);
        return;
    }
    if (Target.IsArray() && Argc == 1 && Target.ArrayDimCount() == 1) {
        const Variant &ix = Val(args[0]);
        const int32_t i = ix.VarType() == varInteger ? ix.VInteger() : ix.VarType() == varSmallint ? ix.VSmallint() : ToLong(ix);
        if (i < Target.ArrayLowBound(1) || i > Target.ArrayHighBound(1))
            VbsRaise(vbeSubscript);
        Variant *slot = Target.ArrayElement({i});
        IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        return;
    }
    if (Target.IsArray()) {
        if (Argc != Target.ArrayDimCount())
            VbsRaise(vbeSubscript);
        const std::vector<int32_t> ix = Indexes(args, Argc);
        for (int d = 0; d < Argc; ++d)
            if (ix[size_t(d)] < Target.ArrayLowBound(d + 1) || ix[size_t(d)] > Target.ArrayHighBound(d + 1))
                VbsRaise(vbeSubscript);
        Variant *slot = Target.ArrayElement(std::span<const int32_t>(ix));
        IsSet ? SetAssign(*slot, std::move(v)) : LetAssign(*slot, std::move(v));
        return;
    }
    if (IsObjectValue(Target)) {
        ComPtr<IDispatch> d = Target.AsDispatch();
        if (!d)
            VbsRaise(vbeObjectRequired);
        std::vector<Variant> all(args, args + Argc);
        all.push_back(std::move(v));
        Invoke(d.Get(), DISPID_VALUE, IsSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, all.data(), int(all.size()));
        return;
    }
    VbsRaise(vbeTypeMismatch);
}

bool TVbsRuntime::ClassMember(TFrame &F, const TInstr &I, TVbsObject *&Obj, const TClassMember *&M)
{
    TCache &c = F.Caches[I.C];
    const TClassInfo *cls = Obj->Class();
    int idx;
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
    M = &cls->Members[size_t(idx)];
    if (!M->Public && F.Me != Obj)
        RaiseNamed(vbeNoMember, Names[size_t(I.A)]);
    return true;
}

void TVbsRuntime::GetMember(TFrame &F, const TInstr &I)
{
    Variant &top = Sp[-1];
    const Variant &obj = Val(top);
    if (!IsObjectValue(obj))
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    if (TVbsObject *o = AsVbsObject(obj, this)) {
        const TClassMember *m = nullptr;
        ClassMember(F, I, o, m);
        if (m->Kind == TMemberKind::Field) {
            top = o->Fields[size_t(m->Field)];
            return;
        }
        TFunction *fn = m->Kind == TMemberKind::Method ? m->Method : m->Get;
        if (!fn)
            VbsRaise(vbeNoMember);
        PushCall(fn, o, 0, int(Sp - FStack.get()) - 1, false);
        return;
    }
    // an object on the stack itself stays held by its slot through the call
    ComPtr<IDispatch> held;
    IDispatch *d = !top.IsByRef() && obj.VarType() == varDispatch ? obj.VDispatch() : (held = obj.AsDispatch()).Get();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    top = InvokeNamed(F.Caches[I.C], d, I.A, DISPID_UNKNOWN, DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0);
}

void TVbsRuntime::CallMember(TFrame &F, const TInstr &I)
{
    const int argc = I.B;
    Variant *objSlot = Sp - argc - 1;
    const int retSp = int(objSlot - FStack.get());
    // the object in its slot is held there through the call; one behind a reference is copied
    Variant keep;
    if (objSlot->IsByRef())
        keep = objSlot->Deref();
    const Variant &obj = objSlot->IsByRef() ? keep : *objSlot;
    if (!IsObjectValue(obj))
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    if (TVbsObject *o = AsVbsObject(obj, this)) {
        const TClassMember *m = nullptr;
        ClassMember(F, I, o, m);
        if (m->Kind == TMemberKind::Field) {
            const Variant value = o->Fields[size_t(m->Field)];
            ApplyValue(value, argc, retSp);
            return;
        }
        TFunction *fn = m->Kind == TMemberKind::Method ? m->Method : m->Get;
        if (!fn)
            VbsRaise(vbeNoMember);
        PushCall(fn, o, argc, retSp, false);
        return;
    }
    ComPtr<IDispatch> held;
    IDispatch *d = obj.VarType() == varDispatch ? obj.VDispatch() : (held = obj.AsDispatch()).Get();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
    Variant r = InvokeNamed(F.Caches[I.C], d, I.A, DISPID_UNKNOWN, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Sp - argc, argc);
    while (Sp > objSlot)
        (--Sp)->Clear();
    Push(std::move(r));
}

void TVbsRuntime::PutMember(TFrame &F, const TInstr &I)
{
    const int argc = I.B;
    const bool isSet = I.C != 0;
    Variant *objSlot = Sp - argc - 2;
    const int retSp = int(objSlot - FStack.get());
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
                StoreIndexed(field, argc, isSet ? 1 : 0);
                cleanup();
            }
            return;
        }
        TFunction *fn = m->Kind == TMemberKind::Property ? (isSet && m->Set ? m->Set : m->Let) : nullptr;
        if (!fn)
            VbsRaise(m->Kind == TMemberKind::Property ? vbeIllegalAssign : vbeNoMember);
        if (!isSet && IsObjectValue(Val(Sp[-1])))
            Sp[-1] = DefaultValue(Sp[-1]);
        PushCall(fn, o, argc + 1, retSp, true);
        return;
    }
    ComPtr<IDispatch> d = obj.AsDispatch();
    if (!d)
        RaiseNamed(vbeObjectRequired, Names[size_t(I.A)]);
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
            ComPtr<IDispatch> native = NewBuiltinObject(name);
            if (!native)
                RaiseNamed(vbeClassNotDefined, name);
            Push(Variant(native));
            return;
        }
    }
    auto *o = new TVbsObject(shared_from_this(), cls);
    for (size_t i = 0; i < cls->FieldNames.size(); ++i) {
        const std::vector<int32_t> &b = cls->FieldBounds[i];
        if (b.empty())
            continue;
        std::vector<TVarArrayBound> bounds;
        for (int32_t ub : b)
            bounds.push_back({0, ub + 1});
        o->Fields[i] = VarArrayCreate(bounds);
    }
    Push(Variant(static_cast<IDispatch *>(o)));
    if (cls->Initialize)
        PushCall(cls->Initialize, o, 0, int(Sp - FStack.get()), true);
}

namespace {
bool ForContinues(const Variant &v, const Variant &end, const Variant &step)
{
    int64_t x, y, s, dummy;
    bool n;
    if (BothInts(v, end, x, y, n) && BothInts(step, step, s, dummy, n))
        return s >= 0 ? x <= y : x >= y;
    const double dv = ToDouble(v), de = ToDouble(end), ds = ToDouble(step);
    return ds >= 0 ? dv <= de : dv >= de;
}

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
} // namespace

void TVbsRuntime::ForInit(TFrame &F, const TInstr &I)
{
    Variant step = ForValue(std::move(*--Sp));
    Variant end = ForValue(std::move(*--Sp));
    Variant start = ForValue(std::move(*--Sp));
    Sp[0].Clear();
    Sp[1].Clear();
    Sp[2].Clear();
    Variant **L = &FLocalRefs[size_t(F.LocalBase)];
    *L[I.B] = std::move(end);
    *L[I.B + 1] = std::move(step);
    Variant *var = VarRef(F, I.A);
    *var = std::move(start);
    if (!ForContinues(*var, *L[I.B], *L[I.B + 1]))
        F.Pc = F.Fn->Code.data() + I.C;
}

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

bool TVbsRuntime::EachStep(TFrame &F, const TInstr &I, bool First)
{
    Variant **L = &FLocalRefs[size_t(F.LocalBase)];
    Variant &source = *L[I.B];
    Variant &pos = *L[I.B + 1];
    if (First) {
        Variant coll = Val(*--Sp);
        Sp->Clear();
        if (coll.IsArray()) {
            source = std::move(coll);
        } else if (IsObjectValue(coll)) {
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
        if (p >= total)
            return false;
        const int dims = source.ArrayDimCount();
        std::vector<int32_t> ix(static_cast<size_t>(dims));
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
    if (en->Next(1, &item, &fetched) != S_OK || fetched != 1)
        return false;
    *var = Normalize(item);
    return true;
}

void TVbsRuntime::DimArray(TFrame &F, const TInstr &I, bool ReDim)
{
    const int n = I.B;
    std::vector<int32_t> ub = Indexes(Sp - n, n);
    for (int i = 0; i < n; ++i)
        (--Sp)->Clear();
    Variant *v = VarRef(F, I.A);
    for (int32_t u : ub)
        if (u < -1)
            VbsRaise(vbeSubscript);
    if (ReDim && I.C && v->IsArray()) {
        if (v->ArrayDimCount() != n)
            VbsRaise(vbeSubscript);
        for (int d = 1; d < n; ++d)
            if (v->ArrayHighBound(d) != ub[size_t(d - 1)] || v->ArrayLowBound(d) != 0)
                VbsRaise(vbeSubscript);
        v->ArrayRedim(ub.back());
        return;
    }
    std::vector<TVarArrayBound> bounds;
    if (n == 0)
        bounds.push_back({0, 0});
    for (int32_t u : ub)
        bounds.push_back({0, u + 1});
    *v = VarArrayCreate(bounds);
}

Variant TVbsRuntime::Invoke(IDispatch *Disp, DISPID Id, uint16_t Flags, const Variant *Args, int Argc)
{
    TCallArgs args;  // in IDispatch order (last first)
    args.reserve(Argc);
    for (int i = Argc - 1; i >= 0; --i) {
        const Variant &a = Args[i];
        args.append(a.IsByRef() ? a.Deref() : a);
    }
    Variant *rev = args.isEmpty() ? nullptr : args.data();
    DISPPARAMS p{rev, nullptr, uint32_t(Argc), 0};
    DISPID put = DISPID_PROPERTYPUT;
    if (Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        p.rgdispidNamedArgs = &put;
        p.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info;
    HRESULT hr = Disp->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, Flags, &p, &result, &info, nullptr);
    if (hr == DISP_E_MEMBERNOTFOUND && Flags == DISPATCH_PROPERTYPUTREF) {
        info.Clear();
        hr = Disp->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, &result, &info, nullptr);
    }
    if (Failed(hr))
        RaiseDispatchFailure(hr, info);
    return Normalize(std::move(result));
}

namespace {
std::atomic<IVbsMemberPath *> GMemberPath{nullptr};
}

void SetVbsMemberPath(IVbsMemberPath *Path)
{
    GMemberPath.store(Path, std::memory_order_release);
}

Variant TVbsRuntime::InvokeNamed(TCache &C, IDispatch *Disp, int32_t NameIdx, DISPID KnownId, uint16_t Flags,
                                 const Variant *Args, int Argc)
{
    IVbsMemberPath *path = GMemberPath.load(std::memory_order_acquire);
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
                const EXCEPINFO info = std::exchange(FCallInfo, EXCEPINFO());
                RaiseDispatchFailure(hr, info);
            }
            return Normalize(std::move(result));
        }
    }
    return Invoke(Disp, KnownId != DISPID_UNKNOWN ? KnownId : MemberId(Disp, Names[size_t(NameIdx)]), Flags, Args, Argc);
}

DISPID TVbsRuntime::MemberId(IDispatch *Disp, const QString &Name)
{
    DISPID id = DISPID_UNKNOWN;
    if (Failed(Disp->GetIDsOfNames(IID_NULL, &Name, 1, LOCALE_USER_DEFAULT, &id)) || id == DISPID_UNKNOWN)
        RaiseNamed(vbeNoMember, Name);
    return id;
}

// ---------------------------------------------------------------- debugging

void TVbsDebugger::SetBreakpoint(int64_t Context, int Line, bool Enabled)
{
    std::lock_guard lock(FLock);
    if (Enabled)
        FBreakpoints.insert(Key(Context, Line));
    else
        FBreakpoints.remove(Key(Context, Line));
}

bool TVbsDebugger::HasBreakpoint(int64_t Context, int Line)
{
    std::lock_guard lock(FLock);
    return FBreakpoints.contains(Key(Context, Line));
}

void TVbsDebugger::ClearBreakpoints()
{
    std::lock_guard lock(FLock);
    FBreakpoints.clear();
}

void TVbsDebugger::SetStep(TStep Step, size_t Depth)
{
    std::lock_guard lock(FLock);
    FStep = Step;
    FStepDepth = Depth;
}

bool TVbsDebugger::ShouldStop(int64_t Context, int Line, size_t Depth)
{
    if (FBreakNext.exchange(false))
        return true;
    std::lock_guard lock(FLock);
    switch (FStep) {
    case stInto: return true;
    case stOver:
        if (Depth <= FStepDepth) return true;
        break;
    case stOut:
        if (Depth < FStepDepth) return true;
        break;
    default: break;
    }
    return FBreakpoints.contains(Key(Context, Line));
}

void TVbsRuntime::DebugLine(const TFrame &F)
{
    TVbsDebugger *d = FDebugger.load(std::memory_order_acquire);
    if (!d || FInDebugger || !d->ShouldStop(F.Fn->SourceContext, F.Line, FFrames.size()))
        return;
    FInDebugger = true;
    auto reset = qScopeGuard([this] { FInDebugger = false; });
    d->SetStep(TVbsDebugger::stNone, 0);
    d->OnStop(*this);
}

std::vector<TVbsDebugFrame> TVbsRuntime::DebugFrames() const
{
    std::vector<TVbsDebugFrame> out;
    for (size_t i = FFrames.size(); i-- > 0;) {
        const TFrame &f = FFrames[i];
        out.push_back({f.Fn->Kind == TFuncKind::Global ? QString() : f.Fn->Name, f.Fn->SourceContext, f.Line, f.Column});
    }
    return out;
}

Variant TVbsRuntime::DebugEvaluate(int Frame, const QString &Expr)
{
    const QString name = Expr.trimmed().toLower();
    if (Frame >= 0 && size_t(Frame) < FFrames.size()) {
        const TFrame &f = FFrames[FFrames.size() - 1 - size_t(Frame)];
        const auto it = f.Fn->LocalSlots.constFind(name);
        if (it != f.Fn->LocalSlots.cend())
            return FLocalRefs[size_t(f.LocalBase + *it)]->Deref();
    }
    return ExecuteText(Expr, true);
}

Variant TVbsRuntime::ExecuteInScope(const QString &Text, bool IsExpression)
{
    if (FFrames.empty() || (FFrames.back().Fn->LocalSlots.isEmpty() && !FFrames.back().Me))
        return ExecuteText(Text, IsExpression);
    // the running procedure's variables (implicit ones too), each passed by reference
    const TFrame &f = FFrames.back();
    std::vector<QString> names;
    std::vector<Variant> refs;
    QSet<QString> seen;
    for (auto it = f.Fn->LocalSlots.cbegin(); it != f.Fn->LocalSlots.cend(); ++it) {
        QString n = it.key();
        if (n.startsWith(u'\x01')) {
            // a name the procedure took as its own only if no global one was found when run:
            // one it has given a value (else the name may be a global, an item or a form's member)
            n = n.mid(1);
            if (f.Fn->LocalSlots.contains(n) || FLocalRefs[size_t(f.LocalBase + *it)]->IsEmpty())
                continue;
        }
        if (seen.contains(n))
            continue;
        seen.insert(n);
        names.push_back(n);
        refs.push_back(Variant::MakeRef(FLocalRefs[size_t(f.LocalBase + *it)]));
    }
    TFunction *fn;
    if (IsExpression) {
        TExprP e = ParseExpression(Text);
        fn = CompileInScope(*this, nullptr, e.get(), names, f.Fn);
    } else {
        TScript s = ParseScript(Text, 0);
        fn = CompileInScope(*this, &s, nullptr, names, f.Fn);
    }
    return Call(fn, f.Me, refs);
}

Variant TVbsRuntime::ExecuteText(const QString &Text, bool IsExpression, int StartLine)
{
    TFunction *fn;
    if (IsExpression) {
        TExprP e = ParseExpression(Text);
        fn = CompileExpression(*this, *e);
    } else {
        TScript s = ParseScript(Text, StartLine);
        fn = CompileScript(*this, s);
    }
    return Call(fn, nullptr, {});
}

namespace {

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

} // namespace

void TVbsRuntime::Loop(size_t BaseDepth)
{
    TFrame *f = &FFrames.back();
    const TInstr *pc = f->Pc;
    Variant **L = &FLocalRefs[size_t(f->LocalBase)];
#define VBS_RELOAD()                                 \
    do {                                             \
        f = &FFrames.back();                         \
        pc = f->Pc;                                  \
        L = &FLocalRefs[size_t(f->LocalBase)];       \
    } while (0)
    for (;;) {
        const TInstr &I = *pc++;
        f->Pc = pc;
        switch (I.Op) {
        case TOp::Line:
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            if (I.A >= 0) {
                f->Line = I.A;
                f->Column = I.B;
                if (FDebugger.load(std::memory_order_relaxed)) {
                    DebugLine(*f);
                    VBS_RELOAD();
                }
            }
            if (!FPendingTerminate.empty()) {
                RunTerminators();
                VBS_RELOAD();
            }
            break;
        case TOp::Const: CopyInto(*Sp++, Constants[size_t(I.A)]); break;
        case TOp::Pop: Drop(*--Sp); break;
        case TOp::LdL: CopyInto(*Sp++, *L[I.A]); break;
        case TOp::StL: {
            Variant &v = Sp[-1];
            if (v.IsByRef() || IsObjectValue(v))
                LetAssign(*L[I.A], std::move(v));
            else
                MoveInto(*L[I.A], std::move(v));
            Drop(*--Sp);
            break;
        }
        case TOp::SetL: SetAssign(*L[I.A], std::move(Sp[-1])); Drop(*--Sp); break;
        case TOp::RawL: *L[I.A] = std::move(Sp[-1]); Drop(*--Sp); break;
        case TOp::RefL: Push(Variant::MakeRef(L[I.A])); break;
        case TOp::LdG: CopyInto(*Sp++, *GlobalSlots[size_t(I.A)]); break;
        case TOp::StG: LetAssign(*GlobalSlots[size_t(I.A)], std::move(Sp[-1])); Drop(*--Sp); break;
        case TOp::SetG: SetAssign(*GlobalSlots[size_t(I.A)], std::move(Sp[-1])); Drop(*--Sp); break;
        case TOp::RefG: Push(Variant::MakeRef(GlobalSlots[size_t(I.A)])); break;
        case TOp::LdF: Push(f->Me->Fields[size_t(I.A)]); break;
        case TOp::StF: LetAssign(f->Me->Fields[size_t(I.A)], std::move(Sp[-1])); Drop(*--Sp); break;
        case TOp::SetF: SetAssign(f->Me->Fields[size_t(I.A)], std::move(Sp[-1])); Drop(*--Sp); break;
        case TOp::RefF: Push(Variant::MakeRef(&f->Me->Fields[size_t(I.A)])); break;
        case TOp::LdN: LoadName(*f, I); VBS_RELOAD(); break;
        case TOp::StN: StoreName(*f, I, false); break;
        case TOp::SetN: StoreName(*f, I, true); break;
        case TOp::CallN: CallName(*f, I); VBS_RELOAD(); break;
        case TOp::StIdxN: StoreIndexedName(*f, I); break;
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
        case TOp::LdMe: Push(Variant(static_cast<IDispatch *>(f->Me))); break;
        case TOp::CallF:
            PushCall(Functions[size_t(I.A)].get(), nullptr, I.B, int(Sp - FStack.get()) - I.B, false);
            VBS_RELOAD();
            break;
        case TOp::CallB: {
            Variant *args = Sp - I.B;
            for (int i = 0; i < I.B; ++i)
                if (args[i].IsByRef())
                    args[i] = args[i].Deref();
            Variant r = BuiltinAt(I.A).Fn(*this, args, I.B);
            while (Sp > args)
                Drop(*--Sp);
            Push(std::move(r));
            VBS_RELOAD();
            break;
        }
        case TOp::Apply: {
            const Variant callee = Sp[-I.B - 1];
            ApplyValue(callee, I.B, int(Sp - FStack.get()) - I.B - 1);
            VBS_RELOAD();
            break;
        }
        case TOp::IdxL: case TOp::IdxG: case TOp::IdxF: {
            const Variant &src = I.Op == TOp::IdxL ? *L[I.A] : I.Op == TOp::IdxG ? Globals[size_t(I.A)] : f->Me->Fields[size_t(I.A)];
            if (src.IsArray() && I.B == 1) {
                // an index out of range, or one index into more dimensions, is the variant's
                // bad index: Subscript out of range
                const Variant &ix = Sp[-1];
                const int32_t i = ix.VarType() == varInteger ? ix.VInteger() : ix.VarType() == varSmallint ? ix.VSmallint() : ToLong(ix);
                MoveInto(Sp[-1], src.ArrayGet({i}));
                break;
            }
            const Variant callee = src;
            ApplyValue(callee, I.B, int(Sp - FStack.get()) - I.B);
            VBS_RELOAD();
            break;
        }
        case TOp::StIdxL: StoreIndexed(*L[I.A], I.B, I.C); break;
        case TOp::StIdxG: StoreIndexed(Globals[size_t(I.A)], I.B, I.C); break;
        case TOp::StIdxF: StoreIndexed(f->Me->Fields[size_t(I.A)], I.B, I.C); break;
        case TOp::GetM: GetMember(*f, I); VBS_RELOAD(); break;
        case TOp::CallM: CallMember(*f, I); VBS_RELOAD(); break;
        case TOp::PutM: PutMember(*f, I); VBS_RELOAD(); break;
        case TOp::New: NewObject(I); VBS_RELOAD(); break;
        case TOp::Add: case TOp::Sub: case TOp::Mul: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow)) {
                SetIntResult(a, I.Op == TOp::Add ? x + y : I.Op == TOp::Sub ? x - y : x * y, narrow);
            } else if (I.Op == TOp::Add && a.VarType() == varOleStr && b.VarType() == varOleStr) {
                AppendText(*a.MutableString(), b.VString());
            } else {
                a = ArithOp(I.Op, a, b);
            }
            Drop(*--Sp);
            break;
        }
        case TOp::IntDiv: case TOp::Mod: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow) && y != 0) {
                SetIntResult(a, I.Op == TOp::IntDiv ? x / y : x % y, narrow);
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
                AppendText(*a.MutableString(), b.VString());
            else
                a = OpConcat(a, b);
            Drop(*--Sp);
            break;
        }
        case TOp::Div: case TOp::Pow: case TOp::And: case TOp::Or: case TOp::Xor: case TOp::Eqv: case TOp::Imp: {
            Variant &a = Sp[-2];
            a = ArithOp(I.Op, a, Sp[-1]);
            Drop(*--Sp);
            break;
        }
        case TOp::Neg: Sp[-1] = OpNeg(Sp[-1]); break;
        case TOp::Not: Sp[-1] = OpNot(Sp[-1]); break;
        case TOp::Eq: case TOp::Ne: case TOp::Lt: case TOp::Gt: case TOp::Le: case TOp::Ge: {
            Variant &a = Sp[-2];
            const Variant &b = Sp[-1];
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow)) {
                a.SetBoolean(CompareOp(I.Op, x < y ? -1 : x > y ? 1 : 0));
            } else {
                const int c = Compare(a, b, I.B);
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
            const Variant &b = Constants[size_t(I.A)];
            const TOp op = TOp(I.B);
            int64_t x, y;
            bool narrow;
            if (BothInts(a, b, x, y, narrow) && !((op == TOp::IntDiv || op == TOp::Mod) && y == 0)) {
                switch (op) {
                case TOp::Add: SetIntResult(a, x + y, narrow); break;
                case TOp::Sub: SetIntResult(a, x - y, narrow); break;
                case TOp::Mul: SetIntResult(a, x * y, narrow); break;
                case TOp::IntDiv: SetIntResult(a, x / y, narrow); break;
                case TOp::Mod: SetIntResult(a, x % y, narrow); break;
                default: a.SetBoolean(CompareOp(op, x < y ? -1 : x > y ? 1 : 0)); break;
                }
            } else if (op >= TOp::Eq && op <= TOp::Ge) {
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
            const bool same = ComIdentity(a.AsUnknown().Get()) == ComIdentity(b.AsUnknown().Get());
            Drop(*--Sp);
            Sp[-1].SetBoolean(same);
            break;
        }
        case TOp::Jmp: pc = f->Fn->Code.data() + I.A; break;
        case TOp::JmpF: {
            const Variant &c = Sp[-1];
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
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
            pc = f->Fn->Code.data() + I.A;
            break;
        case TOp::ForInit: ForInit(*f, I); pc = f->Pc; break;
        case TOp::ForNext:
            if (FInterrupt.load(std::memory_order_relaxed))
                VbsRaise(vbeInterrupted);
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
            f->ResumeNext = I.A != 0;
            Err.Clear();
            break;
        case TOp::DimArr: DimArray(*f, I, false); break;
        case TOp::ReDim: DimArray(*f, I, true); break;
        case TOp::Erase: {
            Variant *v = VarRef(*f, I.A);
            if (v->IsArray() && I.B == 0) {
                *v = VarArrayCreate(std::vector<TVarArrayBound>{{0, 0}});
            } else if (v->IsArray()) {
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
        case TOp::Ret: {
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
            if (FFrames.size() <= BaseDepth)
                return;
            VBS_RELOAD();
            break;
        }
        }
    }
#undef VBS_RELOAD
}

// ---- objects of the script's classes ----
TVbsObject::TVbsObject(std::shared_ptr<TVbsRuntime> Runtime, const TClassInfo *Class)
    : Fields(Class->FieldNames.size()), FRuntime(std::move(Runtime)), FClass(Class)
{
}

HRESULT TVbsObject::QueryInterface(const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *obj = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t TVbsObject::Release()
{
    const uint32_t left = --FRefs;
    if (left != 0)
        return left;
    if (FClass->Terminate && !FTerminated && !FRuntime->Closed()) {
        FRuntime->ObjectReleased(this);
        return 0;
    }
    Destroy();
    return 0;
}

void TVbsObject::Destroy()
{
    // the fields may hold the last reference to other objects: let them go first
    std::vector<Variant> fields;
    fields.swap(Fields);
    fields.clear();
    delete this;
}

HRESULT TVbsObject::GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *ids)
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    const int m = FClass->FindMember(names[0]);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (m < 0 || !FClass->Members[size_t(m)].Public)
        return DISP_E_UNKNOWNNAME;
    ids[0] = m + 1;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT TVbsObject::Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                           EXCEPINFO *info, uint32_t *)
{
    int member = id - 1;
    if (id == DISPID_VALUE)
        member = FClass->DefaultMember;
    if (member < 0 || member >= int(FClass->Members.size()))
        return DISP_E_MEMBERNOTFOUND;
    if (FRuntime->Closed())
        return E_UNEXPECTED;
    return FRuntime->InvokeObject(this, member, flags, params, result, info);
}

TVbsObject *AsVbsObject(const Variant &V, const TVbsRuntime *Runtime)
{
    if (V.VarType() != varDispatch)
        return nullptr;
    // The class is final: a type check, not a dynamic cast that walks the host wrapper's
    // bases and compares their names across libraries on every member access.
    IDispatch *d = V.VDispatch();
    if (!d || typeid(*d) != typeid(TVbsObject))
        return nullptr;
    auto *o = static_cast<TVbsObject *>(d);
    return o->Runtime() == Runtime ? o : nullptr;
}

HRESULT TVbsRuntime::InvokeObject(TVbsObject *Obj, int Member, uint16_t Flags, DISPPARAMS *Params, Variant *Result,
                                  EXCEPINFO *Info)
{
    const TClassMember &m = Obj->Class()->Members[size_t(Member)];
    std::vector<Variant> args;
    const uint32_t n = Params ? Params->cArgs : 0;
    const uint32_t named = Params ? Params->cNamedArgs : 0;
    // positional arguments in call order, then the assigned value
    for (uint32_t i = n; i-- > named;)
        args.push_back(Params->rgvarg[i]);
    for (uint32_t i = 0; i < named; ++i)
        args.push_back(Params->rgvarg[i]);
    Obj->AddRef();
    auto release = qScopeGuard([&] { Obj->Release(); });
    return HostEntry(Info, [&] {
        const bool put = Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        Variant r;
        if (m.Kind == TMemberKind::Field) {
            Variant &field = Obj->Fields[size_t(m.Field)];
            if (put) {
                if (args.empty())
                    VbsRaise(vbeWrongArgs);
                field = Val(args.back());
            } else if (args.empty()) {
                r = field;
            } else {
                r = ArrayRead(field, args.data(), int(args.size()));
            }
        } else {
            TFunction *fn = m.Kind == TMemberKind::Method ? m.Method
                          : put ? ((Flags & DISPATCH_PROPERTYPUTREF) && m.Set ? m.Set : m.Let) : m.Get;
            if (!fn)
                VbsRaise(vbeNoMember);
            r = Call(fn, Obj, args);
        }
        if (Result)
            *Result = std::move(r);
    });
}

} // namespace vel::vbs
