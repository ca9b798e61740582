#pragma once
// The debug-enabled scripter: for every running DelphiScript program the state a
// debugger needs (units, breakpoints, call stack, the resume request of a stopped
// program). The Pascal runner calls it from its trace hooks while a debugger is
// attached; a stop suspends the script's thread until the debugger resumes it.
// Debuggers reach programs through a TDSDebuggerLink (the outside script
// debugger's link, the debug manager's socket).
#include "engine/debug/Dcdslib.h"
#include "engine/scripter/DCScripter.h"
#include "platform/rtl/StringList.h"
#include <QList>
#include <condition_variable>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <deque>

namespace vel {

class TInterpreter;

class TDSUnit;
class TDSProjectRun;

// Objects handed to a debugger as 32-bit handles: a handle names a live object of
// its kind or nothing.
enum class TDSHandleKind : quint8 { Project = 1, Unit = 2, BreakPoint = 3 };
qint32 DSHandleRegister(TDSHandleKind Kind, void *Object);
void DSHandleUnregister(qint32 Handle);
void *DSHandleFind(TDSHandleKind Kind, qint32 Handle);
// Held while a debugger acts on a program found by its handle, and while a program goes.
std::recursive_mutex &DSProgramsLock();

template <class T> class TSafedList {
public:
    void Lock() { FSection.Enter(); }
    void UnLock() { FSection.Leave(); }
    T *Get(int Index) const { return FList.value(Index); }
    void Put(int Index, T *Item) { FList.insert(Index, Item); }
    int GetCount() const { return int(FList.size()); }
    int Add(T *Item) { FList.append(Item); return int(FList.size()) - 1; }
    void Clear() { FList.clear(); }
    void Delete(int Index) { FList.removeAt(Index); }
    T *First() const { return FList.isEmpty() ? nullptr : FList.first(); }
    T *Last() const { return FList.isEmpty() ? nullptr : FList.last(); }
    int IndexOf(const T *Item) const { return int(FList.indexOf(const_cast<T *>(Item))); }
    int Remove(const T *Item)
    {
        const int i = IndexOf(Item);
        if (i >= 0) FList.removeAt(i);
        return i;
    }

private:
    QList<T *> FList;
    TCrtlSection FSection;
};

class TDSBreakPoint : public TCustomBreakPoint {
    VEL_CLASS(TDSBreakPoint, TCustomBreakPoint)

public:
    explicit TDSBreakPoint(TCollection *Collection = nullptr) : TCustomBreakPoint(Collection) {}
    TDSBreakPoint(TDSUnit *Unit, qint32 ALine);
    ~TDSBreakPoint() override;
    TDSUnit *GetDSUnit() const;
    QString GetFileName() const;
    qint32 Handle() const { return FHandle; }
    // Evaluated through the unit; an empty condition holds.
    bool CheckCondition() override;

private:
    qint32 FHandle = 0;
};

class TDSStackItem : public TCustomStackItem {
public:
    using TCustomStackItem::TCustomStackItem;
    const TDSUnit *DSUnit() const { return static_cast<const TDSUnit *>(UnitRef()); }
};

// What a program reports to the debugger watching it. Every call raises on failure.
class TDSDebuggerLink {
public:
    virtual ~TDSDebuggerLink() = default;
    // True when this debugger runs (the program then registers with it).
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void AddDelphiProject(TDSProjectRun *Program) = 0;
    virtual void ConnectDebuggerToProject(TDSProjectRun *Program) = 0;
    virtual void ProjectOnBreakPoint(TDSProjectRun *Program, TDSUnit *Unit, qint32 Line) = 0;
    virtual void ProjectOnClose(TDSProjectRun *Program) = 0;
    virtual void RemoveDelphiProject(TDSProjectRun *Program) = 0;
    virtual void ProjectOnException(TDSProjectRun *Program, const QString &Message, TDSUnit *Unit, qint32 Line) = 0;
    // Forgets the program after a failure and lets go of the link.
    virtual void CloseProject(TDSProjectRun *Program) = 0;
};
// Debuggers are asked in the order they were registered.
void RegisterDSDebuggerLink(TDSDebuggerLink *Link);
void UnregisterDSDebuggerLink(TDSDebuggerLink *Link);

class TDSUnit : public IDebugUnit {
public:
    explicit TDSUnit(TScriptRunner *Runner);
    ~TDSUnit() override;

    void Init(const QString &Text) override;
    IDebugProject *Project() const override;
    void ClearRootDebugRun() override;

    TScriptRunner *Runner() const { return FRunner; }
    TDSProjectRun *DSProject() const { return FProject; }
    void SetDSProject(TDSProjectRun *Value) { FProject = Value; }
    qint32 Handle() const { return FHandle; }
    QString GetName() const;
    QString GetText() const { return FText; }
    Variant _Evaluate(const QString &Expr);
    // The value as the debugger shows it (DelphiScript prefixes, strings quoted).
    QString Evaluate(const QString &Expr);
    void GetVarList(TStrings &Strings);
    void DoDebuggerConnect() { if (OnDebuggerConnect) OnDebuggerConnect(this); }
    void DoDebuggerDisconnect() { if (OnDebuggerDisconnect) OnDebuggerDisconnect(this); }

private:
    TDCScripter *Root() const;
    TScriptRunner *FRunner;
    TDSProjectRun *FProject = nullptr;
    std::unique_ptr<TDSProjectRun> FOwnProject;
    QString FText;
    qint32 FHandle = 0;
};

class TDSProject : public IDebugProject {
public:
    TDSProject();
    ~TDSProject() override;

    // ---- breakpoints ----
    int FindBreakPoint(const TDSUnit *Unit, qint32 Line);
    // The new breakpoint's handle, or -1 when one exists for that unit and line.
    qint32 AddBreakPoint(TDSUnit *Unit, qint32 Line, bool Enabled);
    bool RemoveBreakPoint(TDSBreakPoint *BreakPoint);
    void ClearBreakPoints();
    TDSBreakPoint *GetBreakPoint(int Index) { return FBreakPoints.Get(Index); }
    int GetBreakPointCount() { return FBreakPoints.GetCount(); }
    void LockBreakPoints() { FBreakPoints.Lock(); }
    void UnLockBreakPoints() { FBreakPoints.UnLock(); }
    // ---- units ----
    TDSUnit *GetUnits(int Index) { return FUnits.Get(Index); }
    int GetUnitCount() { return FUnits.GetCount(); }
    QString GetUnitName(const TDSUnit *Unit);
    QString GetUnitText(const TDSUnit *Unit);
    void LockUnits() { FUnits.Lock(); }
    void UnLockUnits() { FUnits.UnLock(); }
    // ---- the stopped program ----
    // The main block has no entry of its own here: every entry is a frame.
    int GetStackFrameCount() const { return int(FCallStack.size()); }
    void GetStackFrame(int Index, qint32 &UnitHandle, qint32 &Line, QString &Text) const;
    // The entry was a call of the host (an event handler run by the form), not of a script
    // line: no script position stands where it was made.
    bool StackFrameFromHost(int Index) const
    {
        return Index >= 0 && Index < int(FCallStack.size()) && FCallStack.at(Index).FromHost;
    }
    void ClearCallStack() { FCallStack.clear(); }
    void GetVarList(TDSUnit *Unit, TStrings &Strings);
    QString GetApplicationName() const;
    QString GetName();
    // The value text, or "[message]" with IsError. Runs on the script's thread when the
    // program is stopped and the caller is another thread.
    void Evaluate(TDSUnit *Unit, const QString &Expr, bool &IsError, QString &Result);
    // From another thread: the evaluation in progress stops at its next instruction and
    // answers "[Evaluation aborted]"; the stopped program itself is not touched.
    void AbortEvaluation();
    void ResumeFromBreakPoint(TBreakResumeType ResumeType);
    void RunToLine(TDSUnit *Unit, qint32 Line);
    void CauseBreak() override;
    void ConnectDebugger();
    void DisconnectDebugger();
    void OnDebuggerClose();
    void ConnectToDebugger() override;

    bool Registered() const { return FRegistered; }
    bool Attached() const { return FAttached; }
    bool Suspended();
    // Runs Task on the suspended script's thread and waits for it; false when the
    // program is not stopped.
    bool RunOnScriptThread(const std::function<void()> &Task);

    // ---- IDebugProject (what the runner's hooks ask) ----
    TBreakResumeType ResumeType() const override { return FResumeType; }
    bool BreakAtNextLine() const override { return FBreakAtNextLine; }
    void SetBreakAtNextLine(bool Value) override { FBreakAtNextLine = Value; }
    bool Connected() const override { return FConnected; }
    qint32 GetCallsCount() const override { return qint32(FCallStack.size()); }
    TRunToLineInfo GetPRunToLineInfo() const override { return FRunToLine; }
    qint32 GetStackState() const override { return qint32(FCallStack.size()); }

    virtual void ResumeThread() = 0;
    virtual void AddUnit(TDSUnit *Unit) = 0;
    virtual void RemoveUnit(TDSUnit *Unit) = 0;

protected:
    struct TCall {
        QString Text;
        TDSStackItem Item;
        bool FromHost = false;
    };
    friend class TDSUnit;
    bool FRegistered = false;
    bool FAttached = false;
    TSafedList<TDSBreakPoint> FBreakPoints;
    TSafedList<TDSUnit> FUnits;
    bool FSuspended = false;
    QString FApplicationName;
    TCrtlSection FSection;
    bool FConnected = false;
    QList<TCall> FCallStack;
    TBreakResumeType FResumeType = brtNone;
    bool FBreakAtNextLine = false;
    TRunToLineInfo FRunToLine;
    TDSDebuggerLink *FLink = nullptr;
    // The suspension: the flag above, and work handed to the stopped thread.
    std::mutex FWaitLock;
    std::condition_variable FWaitCond;
    std::deque<std::function<void()>> FTasks;
    void SetSuspended(bool Value);
    void WaitWhileSuspended();
    qint32 FHandle = 0;
    // Bumped by each stop: a pending bring-to-front of an earlier resume then does nothing.
    std::shared_ptr<std::atomic<quint64>> FFrontTimer = std::make_shared<std::atomic<quint64>>(0);
    void StartFrontTimer();
    void StopFrontTimer();
    // The thread an evaluation runs on, and whether it was aborted.
    std::mutex FEvalLock;
    std::thread::id FEvalThread;
    bool FEvalAborted = false;
    // Each unit's program with Action applied (a unit that is no Pascal runner has none).
    void ForEachProgram(const std::function<void(TInterpreter &)> &Action);
    friend class TDSProjectRun;
};

// The application's title, ", " and its main form's caption, as a debugger lists programs.
QString ApplicationNameText();
// What the timer after a resume does: the application's window raised and activated.
void BringApplicationToFront();

class TDSProjectRun : public TDSProject {
public:
    TDSProjectRun();
    ~TDSProjectRun() override;
    qint32 Handle() const { return FHandle; }
    TDSDebuggerLink *Link() const { return FLink; }

    void OnLastUnitLoaded(TObject *Sender);
    void OnFirstUnitUnLoaded() override;
    void OnEnterProcedure(const IDebugUnit *Unit, qint32 Line, const QString &CallName, qint32 ArgCount,
                          const Variant *Args) override;
    void OnLeaveProcedure() override;
    void SetPrevParams(const IDebugUnit *Unit, qint32 Line) override;
    void SetStackState(qint32 Count) override;
    qint32 StackDepthTarget() const override { return FStackDepthTarget; }
    const IDebugUnit *BreakUnit() const override { return FBreakUnit; }
    qint32 BreakLine() const override { return FBreakLine; }
    const IDebugUnit *LeftUnit() const override { return FLeftUnit; }
    qint32 LeftLine() const override { return FLeftLine; }

    void ResumeThread() override;
    // Runs on until the current routine has returned to its caller.
    void StepOut();
    bool SuspendThread(const IDebugUnit *Unit, qint32 Line, bool IsException) override;
    bool CheckBreakPoint(const IDebugUnit *Unit, qint32 Line) override;
    void AddUnit(TDSUnit *Unit) override;
    void RemoveUnit(TDSUnit *Unit) override;
    // True when the debugger resumed the error stop with the statement in error skipped.
    bool OnException(const Exception &E, const IDebugUnit *Unit, qint32 Line) override;
    // How the debugger answers the error stop it resumes next: skip the statement in error
    // (else the error goes to the caller).
    void SetSkipErrorStatement(bool Value) { FSkipError = Value; }

    int GetUnitIndexFromName(const QString &Name);
    TDSUnit *GetUnitFromName(const QString &Name);
    bool IsValidUnitName(const QString &Name) { return GetUnitIndexFromName(Name) >= 0; }
    static bool CheckDebuggerInSystem(QString &Path);
    // Starts the program the debugger entry names (as an argument vector); raises when
    // there is no entry or the program cannot be started.
    static void RunDebugger();
    // Where the program stopped last (the unit and line the debugger is shown).
    TDSUnit *StopUnit() const { return const_cast<TDSUnit *>(static_cast<const TDSUnit *>(FBreakUnit)); }

private:
    void CloseLink();
    // The stop's state set and the program marked suspended (false: no debugger attached).
    bool MarkStopped(const IDebugUnit *Unit, qint32 Line);
    void WaitForResume();
    const IDebugUnit *FPrevUnit = nullptr;
    qint32 FPrevLine = 0;
    const IDebugUnit *FBreakUnit = nullptr;
    qint32 FBreakLine = 0;
    qint32 FStackDepthTarget = 0;
    const IDebugUnit *FLeftUnit = nullptr;
    qint32 FLeftLine = -1;
    qint32 FStepOutDepth = 0;
    std::atomic<bool> FSkipError{false};
};

// A script component class kept for programs that name it; it behaves as TDCScripter.
class TDebugDCScripter : public TDCScripter {
    VEL_CLASS(TDebugDCScripter, TDCScripter)

public:
    explicit TDebugDCScripter(TComponent *AOwner) : TDCScripter(AOwner) {}
    qint32 Tag2 = 0;
};

// Every Pascal runner made from now on gets a debug unit (idempotent).
void InstallDSDebugUnits();

} // namespace vel
