// Calls by name bound to a routine of another script module: the call site
// remembers the module's routine while the caller's items and the module's
// program stand, and calls it without its dispatch.
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/pcode/Opcodes.h"

namespace vel {

namespace {

// More arguments than this take the general path.
constexpr int MaxInPlaceArgs = 8;

// The dispatch-stack entry of a call's result: its object, or none.
ComPtr<IDispatch> ResultDispatch(const Variant &result)
{
    const TVarType type = result.VarType();
    return type == varDispatch || (type & varByRef) ? DispatchOf(result) : ComPtr<IDispatch>();
}

} // namespace

bool TInterpreter::CallBoundScript(TCallSiteCache &site, const QString &name, Variant *argv, Variant &result,
                                   bool &found, HRESULT &code, EXCEPINFO &info, uint16_t flags, int argCount)
{
    if (!site.Script.Stands()) {
        // The other module was compiled or loaded again, or its items changed: the name binds anew.
        site.Epoch = ~quint64(0);
        if (!BindSite(site, name)) {
            CallUnbound(name, argv, result, found, code, info, flags, argCount);
            return true;
        }
        if (site.Named) {
            result = Variant(site.NamedItem);
            found = true;
            return true;
        }
        if (!site.Script.Module)
            return false;
    }
    // The copies are last first.
    Variant *args[MaxInPlaceArgs];
    QVarLengthArray<Variant *, MaxInPlaceArgs> more;
    Variant **inOrder = args;
    if (argCount > MaxInPlaceArgs) {
        more.resize(argCount);
        inOrder = more.data();
    }
    for (int k = 0; k < argCount; ++k)
        inOrder[k] = &argv[argCount - 1 - k];
    code = site.Script.Module->CallBoundRoutine(*site.Script.Routine, inOrder, argCount, result, info);
    found = code == S_OK;
    return true;
}

bool TInterpreter::CallBoundScriptAtSite(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    if (t.Sites.empty() || !t.WithStack.IsEmpty())
        return false;
    TCallSiteCache &site = t.Sites[std::size_t(FSiteOf[std::size_t(index)])];
    const TScriptRoutineBinding &bound = site.Script;
    // ocScriptInvoke2 is the form without arguments, its name in Operand2.
    const bool withArgs = item.Opcode == ocScriptInvoke;
    const qint32 argCount = withArgs ? item.Operand2 : 0;
    if (!bound.Module || argCount < 0 || argCount > MaxInPlaceArgs || site.Epoch != FHost->BindingEpoch()
        || !bound.Stands())
        return false;
    const TIdentListItem &routine = *bound.Routine;
    Variant *args[MaxInPlaceArgs];
    for (qint32 k = 0; k < argCount; ++k) {
        args[k] = &Slot(t, Word(index, 1 + k));
        if (!PassesInPlace(routine, k, *args[k]))
            return false;
    }
    RunBoundScript(t, index, item, bound, args, argCount);
    return true;
}

void TInterpreter::RunBoundScript(TBinProgThreadVars &t, qint32 index, const TProgItem &item,
                                  const TScriptRoutineBinding &bound, Variant *const *args, qint32 argCount,
                                  Variant *dest)
{
    const bool withArgs = item.Opcode == ocScriptInvoke;
    // The name and the arguments' words (ocScriptInvoke2 has none).
    t.InstructionIndex = index + 1 + (withArgs ? (argCount + 3) / 3 : 0);
    Variant result;
    const HRESULT code = bound.Module->CallBoundRoutine(*bound.Routine, args, argCount, result, t.CallInfo);
    if (!FDestroying) {
        // The slot stays where it was: the call works above the caller's frame.
        Variant &slot = dest ? *dest : Slot(t, item.Operand1);
        slot = std::move(result);
        // The entry every call by name leaves, dropped at once by the ocPopIDisp that mostly follows.
        const qint32 next = t.InstructionIndex;
        if (code == S_OK && !FProg->Tracing && next < FProg->InstructionCount() && FFast[std::size_t(next)].Opcode == ocPopIDisp)
            t.InstructionIndex = next + 1;
        else
            t.DispatchStack.Push(ResultDispatch(slot));
    }
    // A call that went well wrote nothing into the thread's exception record: it stays blank.
    if (code != S_OK)
        FinishCall(t, index, FProg->Strings().at(withArgs ? Word(index, 0) : item.Operand2), false, code);
}

} // namespace vel
