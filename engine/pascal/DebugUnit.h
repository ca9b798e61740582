#pragma once
// What the Pascal runner asks of the debug-enabled scripter: the module as a
// debug unit, and the program-wide debug state that decides where a traced run
// stops. A runner gets its unit from the factory installed by the debugger
// side; without one nothing is traced for a debugger.
#include "platform/rtl/SysUtils.h"
#include "platform/variant/Variant.h"
#include <QString>
#include <functional>
#include <memory>

namespace vel {

class TScriptRunner;
class IDebugUnit;

enum TBreakResumeType : qint32 {
    brtNone = 0,
    brtAbort = 1,
    brtContinue = 2,
    brtStepInto = 3,
    brtStepOver = 4,
    brtEvaluate = 5,
};

// The run-to-line target of a program.
struct TRunToLineInfo {
    qint32 Line = 0;
    const IDebugUnit *Unit = nullptr;
    bool Active = false;
};

// The program's debug state (one per program, shared by its units).
class IDebugProject {
public:
    virtual ~IDebugProject() = default;

    virtual TBreakResumeType ResumeType() const = 0;
    virtual bool BreakAtNextLine() const = 0;
    virtual void SetBreakAtNextLine(bool Value) = 0;
    virtual bool Connected() const = 0;
    // Entries of the call stack, and the depth a step over waits for.
    virtual qint32 GetCallsCount() const = 0;
    virtual qint32 StackDepthTarget() const = 0;
    // Where the program last stopped, and the caller position of the last routine left.
    virtual const IDebugUnit *BreakUnit() const = 0;
    virtual qint32 BreakLine() const = 0;
    virtual const IDebugUnit *LeftUnit() const = 0;
    virtual qint32 LeftLine() const = 0;
    virtual TRunToLineInfo GetPRunToLineInfo() const = 0;

    virtual void SetPrevParams(const IDebugUnit *Unit, qint32 Line) = 0;
    virtual bool CheckBreakPoint(const IDebugUnit *Unit, qint32 Line) = 0;
    // Blocks the calling thread until the debugger resumes it.
    virtual bool SuspendThread(const IDebugUnit *Unit, qint32 Line, bool IsException) = 0;
    virtual void OnEnterProcedure(const IDebugUnit *Unit, qint32 Line, const QString &CallName, qint32 ArgCount,
                                  const Variant *Args) = 0;
    virtual void OnLeaveProcedure() = 0;
    // Stops at an error; true when the debugger chose to skip the statement in error.
    virtual bool OnException(const Exception &E, const IDebugUnit *Unit, qint32 Line) = 0;
    virtual void OnFirstUnitUnLoaded() = 0;
    // The script's own request to be debugged: ask the debugger to attach, then
    // break at the next traced line.
    virtual void ConnectToDebugger() = 0;
    virtual void CauseBreak() = 0;
    virtual qint32 GetStackState() const = 0;
    virtual void SetStackState(qint32 State) = 0;
};

// One module as the debugger sees it; owned by its runner.
class IDebugUnit {
public:
    virtual ~IDebugUnit() = default;
    // Joins the program of the module's root script component.
    virtual void Init(const QString &Text) = 0;
    // The program it belongs to; none when detached.
    virtual IDebugProject *Project() const = 0;
    // Called when the root script component's debug project and its after-uses
    // handler are to be cleared (the runner goes while its scripter lives).
    virtual void ClearRootDebugRun() = 0;
    // The runner's tracing switches, called by the program when a debugger comes and goes.
    std::function<void(IDebugUnit *)> OnDebuggerConnect;
    std::function<void(IDebugUnit *)> OnDebuggerDisconnect;
};

using TDebugUnitFactory = std::function<std::unique_ptr<IDebugUnit>(TScriptRunner *Runner)>;

// The debugger side installs the factory of its units; an empty one removes it.
void SetDebugUnitFactory(TDebugUnitFactory Factory);
std::unique_ptr<IDebugUnit> CreateDebugUnit(TScriptRunner *Runner);

} // namespace vel
