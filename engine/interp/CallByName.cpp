// Calls by name of named items, receivers on the dispatch stack and the
// runner's procedures, and calls of external routines held in values.
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/CallBridge.h"
#include "engine/registry/CompWrapper.h"

namespace vel {

namespace {

// Codes the runner's error report has a text of its own for.
bool HasOwnErrorText(HRESULT code)
{
    switch (uint32_t(code)) {
    case 1001:
    case 0x80020001: case 0x80020003: case 0x80020004: case 0x80020005: case 0x80020007:
    case 0x80020008: case 0x8002000A: case 0x8002000E: case 0x8002000F: case 0x8007000E:
        return true;
    default:
        return false;
    }
}

} // namespace

// In IDispatch order (last first). A slot holding a reference passes the
// reference, so the callee writes through it; other values are copied.
void TInterpreter::ReadArguments(TBinProgThreadVars &t, qint32 index, qint32 firstWord, qint32 count, TArgBuffer &args)
{
    args.resize(count);
    for (qint32 k = 0; k < count; ++k)
        args[count - 1 - k] = Slot(t, Word(index, firstWord + k));
}

TCallSiteCache &TInterpreter::Site(TBinProgThreadVars &t, qint32 index)
{
    if (t.Sites.empty())
        t.Sites.resize(std::size_t(FSiteCount));
    return t.Sites[std::size_t(FSiteOf[std::size_t(index)])];
}

void TInterpreter::CallByName(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    const qint32 op = item.Opcode;
    if ((op == ocScriptInvoke || op == ocScriptInvoke2) && CallBoundScriptAtSite(t, index, item))
        return;
    TArgBuffer args;
    uint16_t flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    qint32 nameIndex = item.Operand2;
    switch (op) {
    case ocScriptInvoke:
    case ocScriptDispatch:
        nameIndex = Word(index, 0);
        ReadArguments(t, index, 1, item.Operand2, args);
        break;
    case ocDispAssign:
        nameIndex = item.Operand1;
        ReadArguments(t, index, 0, item.Operand2, args);
        flags = DISPATCH_PROPERTYPUT;
        break;
    default:
        break;
    }
    // The program's strings stay while it runs: no copy of the name per call.
    const QString &name = FProg->Strings().at(nameIndex);
    SkipOperandRecords(t, index, item);
    const int argCount = int(args.size());
    Variant *argv = args.empty() ? nullptr : args.data();

    bool found = false;
    HRESULT code = S_OK;
    // Kept blank in the thread's state between calls: clearing a record of this size per call shows.
    EXCEPINFO &info = t.CallInfo;
    Variant result;
    const bool onReceiver = op == ocScriptDispatch || op == ocScriptDispatch2 || op == ocDispAssign;
    TCallSiteCache &site = Site(t, index);
    if (onReceiver && !t.DispatchStack.IsEmpty()) {
        const ComPtr<IDispatch> receiver = t.DispatchStack.Pop();
        if (TDCompWrapper *w = Disp2PlainWrapper(receiver.Get())) {
            // Our own wrappers: the member comes from the site's memory of the receiver.
            code = NativeDispatchGuard(&info, [&] {
                HRESULT hr = S_OK;
                found = w->InvokeAtSite(name, site.Member, flags, TArgs{argv, argCount}, result, hr);
                return hr;
            });
            found = found && code == S_OK;
        } else {
            InvokeDispatchMember(receiver.Get(), name, argv, result, found, code, info, flags, argCount);
        }
    } else if (!onReceiver && BindSite(site, name) && site.Named) {
        // A named item comes before with-objects and global members.
        result = Variant(site.NamedItem);
        found = true;
    } else if (!onReceiver && t.WithStack.IsEmpty() && site.Object) {
        TDCompWrapper *ow = site.ObjectWrapper;
        if (site.Script.Module && CallBoundScript(site, name, argv, result, found, code, info, flags, argCount)) {
        } else if (ow && site.Id >= 1 && site.Id <= 65535) {
            // A child of the object (a component of the module): found again by the site's
            // memory while the component tree stands; gone, the name binds again.
            bool known = false;
            code = NativeDispatchGuard(&info, [&] {
                HRESULT hr = S_OK;
                known = ow->InvokeAtSite(name, site.Member, flags, TArgs{argv, argCount}, result, hr);
                return hr;
            });
            found = known && code == S_OK;
            if (!known) {
                site.Epoch = ~quint64(0);
                CallUnbound(name, argv, result, found, code, info, flags, argCount);
            }
        } else if (ow) {
            code = NativeDispatchGuard(&info, [&] {
                return ow->InvokeID(site.Id, flags, TArgs{argv, argCount}, &result, &site.Entry);
            });
            found = code == S_OK;
        } else {
            InvokeDispatchId(site.Object, site.Id, argv, result, found, code, info, flags, argCount);
        }
    } else {
        CallUnbound(name, argv, result, found, code, info, flags, argCount);
    }
    if (!FDestroying) {
        if (op != ocDispAssign) {
            Variant &dest = Slot(t, item.Operand1);
            dest = std::move(result);
            t.DispatchStack.Push(DispatchOf(dest));
        } else {
            t.DispatchStack.Push(DispatchOf(result));
        }
    }
    FinishCall(t, index, name, found, code);
}

// A call that went well leaves the thread's exception record blank; a failed one is reported.
void TInterpreter::FinishCall(TBinProgThreadVars &t, qint32 index, const QString &name, bool found, HRESULT code)
{
    EXCEPINFO &info = t.CallInfo;
    const bool failed = (!found && !t.StopRequested) || Failed(code);
    if (!failed) {
        if (!info.bstrSource.isNull() || !info.bstrDescription.isNull() || !info.bstrHelpFile.isNull() || info.scode
            || info.wCode || info.dwHelpContext || info.pfnDeferredFillIn)
            info = EXCEPINFO();
        return;
    }
    EXCEPINFO error = std::exchange(t.CallInfo, EXCEPINFO());
    t.ErrorIndex = index;
    if (error.bstrDescription.isEmpty() && !HasOwnErrorText(code)) {
        error.bstrDescription = QStringLiteral("Undeclared identifier: %1").arg(name);
        code = DISP_E_EXCEPTION;
    }
    FHost->InvokeError(name, code, error);
}

// The search by name: a named item, else the runner's procedure call over the global items.
void TInterpreter::CallUnbound(const QString &name, Variant *argv, Variant &result, bool &found, HRESULT &code,
                               EXCEPINFO &info, uint16_t flags, int argCount)
{
    ComPtr<IDispatch> named;
    if (FHost->FindNamedItem(name, named)) {
        result = Variant(named.Get());
        found = true;
    } else {
        FHost->ProcessProcedureCall(name, argv, result, found, code, info, flags, argCount);
    }
}

bool TInterpreter::BindSite(TCallSiteCache &site, const QString &name)
{
    const quint64 epoch = FHost->BindingEpoch();
    if (site.Epoch == epoch)
        return site.Named || site.Object;
    // Nothing of an earlier binding may stand for the new one.
    site.Script = TScriptRoutineBinding();
    site.Direct = nullptr;
    IDispatch *named = nullptr;
    if (FHost->BindNamedItem(name, named)) {
        site.Epoch = epoch;
        site.Named = true;
        site.NamedItem = named;
        site.Object = nullptr;
        site.ObjectWrapper = nullptr;
        return true;
    }
    // The host may call into objects that run scripts: the site is filled only afterwards.
    ComPtr<IDispatch> object;
    DISPID id = 0;
    if (!FHost->BindProcedureCall(name, object, id))
        object = nullptr;
    site.Epoch = epoch;
    site.Named = false;
    site.NamedItem = nullptr;
    site.Object = object.Get();
    site.ObjectWrapper = Disp2PlainWrapper(site.Object);
    site.Id = id;
    site.Entry = id >= FirstRecordDispID ? DispEntry(id) : TDispEntry{};
    site.Member = TMemberSite();
    if (site.Object && !site.ObjectWrapper)
        FHost->BindScriptRoutine(site.Object, id, site.Script);
    // A routine of the runner's own (the runner's wrapper serves it whatever its class).
    if (site.ObjectWrapper && site.ObjectWrapper->Runner() && site.Entry.Kind == TDispKind::Method) {
        const auto *m = static_cast<const TMethodInfo *>(site.Entry.Record);
        if (m->MethodType == mtProc && !m->IsVirtual && !m->IsDynamic) {
            site.Direct = DirectBuiltinOf(m->Thunk);
            site.DirectArgs = m->ParamCount;
        }
    }
    return bool(site.Object);
}

void TInterpreter::CallValue(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    const ComPtr<IUnknown> value = Slot(t, item.Operand1).Deref().AsUnknown();
    const ComPtr<IDCLauncher> proc = value.As<IDCLauncher>();
    if (!proc)
        return;
    TArgBuffer args;
    ReadArguments(t, index, 0, item.Operand2, args);
    Variant result;
    CallMethod(TInstance(), proc->ProcInfo(), int(args.size()), args.empty() ? nullptr : args.data(), result);
    Variant *top = t.ValueStack.Items(qint64(t.ValueStack.Count()) - 1);
    if (!top)
        RaiseStackEmpty();
    *top = std::move(result);
}

} // namespace vel
