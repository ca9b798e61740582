#pragma once
// What the interpreter needs of its runner. The Pascal runner implements it;
// tests use small hosts of their own.
#include "engine/interp/ScriptCall.h"
#include "engine/pcode/BinProg.h"
#include "engine/pcode/IdentList.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/HResult.h"
#include "platform/variant/Variant.h"

namespace vel {

class IInterpreterHost : public IBinProgRunner {
public:
    // The descriptor of identifier Index of the module (ocEnterProc names its
    // routine so); null when there is none.
    virtual const TIdentListItem *Identifier(qint32 index) const = 0;

    // A named item of the runner: its object, and true, when there is one of that name.
    virtual bool FindNamedItem(const QString &name, ComPtr<IDispatch> &item) = 0;
    // A call by name that no receiver and no named item takes: the with-objects of
    // the calling thread, the global items, "ExceptionMessage". Args are last first.
    virtual void ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found,
                                      HRESULT &code, EXCEPINFO &excepInfo, uint16_t flags, int argCount) = 0;
    // For the call-site cache of procedure calls: the global object whose member Name
    // is (the one ProcessProcedureCall reaches when no with-object is open), and its id;
    // false when the name is a named item, unknown, or not to be cached.
    virtual bool BindProcedureCall(const QString &name, ComPtr<IDispatch> &object, DISPID &id)
    {
        (void)name; (void)object; (void)id;
        return false;
    }
    // For the call-site cache of names without receiver: the named item Name is (what
    // FindNamedItem finds), when the answer holds while BindingEpoch stands and the host
    // holds the item meanwhile; false otherwise (the site then asks FindNamedItem each time).
    virtual bool BindNamedItem(const QString &name, IDispatch *&item)
    {
        (void)name; (void)item;
        return false;
    }
    // Changes whenever what BindProcedureCall or BindNamedItem answers could change.
    virtual quint64 BindingEpoch() { return 0; }
    // For the same cache: when Object (bound by BindProcedureCall) is another script
    // module and Id one of its routines, that routine, to be called through the
    // module's CallBoundRoutine; false for anything else.
    virtual bool BindScriptRoutine(IDispatch *object, DISPID id, TScriptRoutineBinding &binding)
    {
        (void)object; (void)id; (void)binding;
        return false;
    }
    // A call of Routine of this module by a bound call site of another module, with
    // the argument variants in call order: what the dispatch call of the routine does
    // and answers, without finding it by id. Result starts empty.
    virtual HRESULT CallBoundRoutine(const TIdentListItem &routine, Variant *const *args, int argCount,
                                     Variant &result, EXCEPINFO &excepInfo)
    {
        (void)routine; (void)args; (void)argCount; (void)result; (void)excepInfo;
        return E_NOTIMPL;
    }
    // A failed call by name: raises a script exception, or lets the error handler
    // decide and asks for a stop (TInterpreter::RequestStop) when it does not handle it.
    virtual void InvokeError(const QString &name, HRESULT code, EXCEPINFO &excepInfo) = 0;

    // The debugger's stack state, saved with every protected block.
    virtual qint32 GetStackState() { return 0; }
    virtual void SetStackState(qint32 state) { (void)state; }

    // Trace step: the execute-line handler (called only while HasExecuteLineHandler),
    // and the in-process debug object: become its current component, report a breakpoint.
    virtual void ExecuteLine(qint32 line) { (void)line; }
    virtual void MakeDebugObjectCurrent() {}
    virtual bool DebugObjectBreakpoint(qint32 line) { (void)line; return false; }

    // ocEvaluate, ocUseUnit, ocUnloadUnit, ocCauseBreak.
    virtual Variant EvaluateExpression(const QString &expression) { (void)expression; return {}; }
    virtual void UseUnit(const QString &unitName) { (void)unitName; }
    virtual void UnloadUnit(const QString &unitName) { (void)unitName; }
    virtual void CauseBreak() {}
};

} // namespace vel
