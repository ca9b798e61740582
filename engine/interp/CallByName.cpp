// Calls by name of named items, receivers on the dispatch stack and the
// runner's procedures, and calls of external routines held in values.
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/CallBridge.h"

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
std::vector<Variant> TInterpreter::ReadArguments(TBinProgThreadVars &t, qint32 index, qint32 firstWord, qint32 count)
{
    std::vector<Variant> args(static_cast<std::size_t>(count));
    for (qint32 k = 0; k < count; ++k)
        args[std::size_t(count - 1 - k)] = Slot(t, Word(index, firstWord + k));
    return args;
}

void TInterpreter::CallByName(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    const qint32 op = item.Opcode;
    std::vector<Variant> args;
    uint16_t flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    qint32 nameIndex = item.Operand2;
    switch (op) {
    case ocScriptInvoke:
    case ocScriptDispatch:
        nameIndex = Word(index, 0);
        args = ReadArguments(t, index, 1, item.Operand2);
        break;
    case ocDispAssign:
        nameIndex = item.Operand1;
        args = ReadArguments(t, index, 0, item.Operand2);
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
    EXCEPINFO info;
    Variant result;
    const bool onReceiver = op == ocScriptDispatch || op == ocScriptDispatch2 || op == ocDispAssign;
    ComPtr<IDispatch> bound;
    DISPID boundId = 0;
    if (onReceiver && !t.DispatchStack.IsEmpty()) {
        const ComPtr<IDispatch> receiver = t.DispatchStack.Pop();
        InvokeDispatchMember(receiver.Get(), name, argv, result, found, code, info, flags, argCount);
    } else if (!onReceiver && t.WithStack.IsEmpty() && BoundProcedure(index, name, bound, boundId)) {
        InvokeDispatchId(bound.Get(), boundId, argv, result, found, code, info, flags, argCount);
    } else {
        ComPtr<IDispatch> named;
        if (FHost->FindNamedItem(name, named)) {
            result = Variant(named.Get());
            found = true;
        } else {
            FHost->ProcessProcedureCall(name, argv, result, found, code, info, flags, argCount);
        }
    }
    if (!FDestroying) {
        if (op != ocDispAssign)
            Slot(t, item.Operand1) = result;
        t.DispatchStack.Push(DispatchOf(result));
    }
    if ((!found && !t.StopRequested) || Failed(code)) {
        t.ErrorIndex = index;
        if (info.bstrDescription.isEmpty() && !HasOwnErrorText(code)) {
            info.bstrDescription = QStringLiteral("Undeclared identifier: %1").arg(name);
            code = DISP_E_EXCEPTION;
        }
        FHost->InvokeError(name, code, info);
    }
}

bool TInterpreter::BoundProcedure(qint32 index, const QString &name, ComPtr<IDispatch> &object, DISPID &id)
{
    const quint64 epoch = FHost->BindingEpoch();
    {
        std::lock_guard lock(FBindLock);
        if (FBindings.empty())
            FBindings.resize(std::size_t(FProg->InstructionCount()));
        const TCallSiteBinding &b = FBindings.at(std::size_t(index));
        if (b.Epoch == epoch) {
            object = b.Object;
            id = b.Id;
            return bool(object);
        }
    }
    // Bound outside the lock: the host may call into objects that run scripts.
    TCallSiteBinding fresh;
    fresh.Epoch = epoch;
    if (FHost->BindProcedureCall(name, object, fresh.Id)) {
        fresh.Object = object.Get();
        id = fresh.Id;
    }
    std::lock_guard lock(FBindLock);
    FBindings.at(std::size_t(index)) = std::move(fresh);
    return bool(object);
}

void TInterpreter::CallValue(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    const ComPtr<IUnknown> value = Slot(t, item.Operand1).Deref().AsUnknown();
    const ComPtr<IDCLauncher> proc = value.As<IDCLauncher>();
    if (!proc)
        return;
    std::vector<Variant> args = ReadArguments(t, index, 0, item.Operand2);
    Variant result;
    CallMethod(TInstance(), proc->ProcInfo(), int(args.size()), args.empty() ? nullptr : args.data(), result);
    Variant *top = t.ValueStack.Items(qint64(t.ValueStack.Count()) - 1);
    if (!top)
        RaiseStackEmpty();
    *top = std::move(result);
}

} // namespace vel
