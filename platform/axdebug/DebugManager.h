#pragma once
// The process debug manager's outside face: one local socket per running
// application in $XDG_RUNTIME_DIR/velmora/debug/ (folder 0700; a connection
// whose peer is another user is refused). A debugger that connects sees the
// application and its documents, sets breakpoints, hears of stops, evaluates
// in a stopped frame and resumes. Languages take part as debuggees.
#include "platform/axdebug/DebugProtocol.h"
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace vel::axdebug {

// One language's programs in this process, as the debug manager drives them.
class IDebuggee {
public:
    virtual ~IDebuggee() = default;
    virtual void SetBreakpoint(int32_t Document, int32_t Line, bool On) = 0;
    // A debugger came (true) or went (false); without one nothing is traced.
    virtual void DebuggerAttached(bool Attached) = 0;
    virtual void CauseBreak() = 0;
    // A break asked of every program has been taken by one that stopped: the others' are
    // withdrawn. Stopping: the stopping program is one of this debuggee's (its own stands).
    virtual void WithdrawBreak(bool Stopping) { (void)Stopping; }
    // On the stopped script's thread: the value text of Expr in Frame (0 innermost).
    virtual QString Evaluate(int32_t Frame, const QString &Expr, bool &IsError) = 0;
    // From another thread: the evaluation in progress ends as soon as it can, with an
    // error text; nothing when none runs.
    virtual void AbortEvaluation() {}
};

class TDebugManager {
public:
    static TDebugManager &Instance();
    ~TDebugManager();

    // Opens the application's socket (once); false with Error when it cannot.
    bool Start(const QString &ApplicationName, QString *Error = nullptr);
    void Stop();
    bool Started() const;
    QString SocketPath() const;
    // The uid a peer must have (this process's own unless a test changes it).
    void SetExpectedUid(uid_t Uid);
    bool DebuggerAttached() const;
    // Waits up to Milliseconds for a debugger to connect, be greeted (the debuggees attached)
    // and say it is ready: what it asked at once (a break at the first statement) is then
    // in force. True when one did.
    bool WaitForDebugger(int Milliseconds);
    // A break the debugger asked for is still to be taken: a script that starts now is asked
    // to stop at its next statement too. It stands until some program stops, whichever
    // starts running first.
    bool BreakPending() const;

    void AddDebuggee(IDebuggee *D);
    void RemoveDebuggee(IDebuggee *D);
    // Known gets the new document's id before any debugger can hear of it: the owner files
    // the document there, so that a breakpoint the debugger sets at once finds it.
    int32_t AddDocument(IDebuggee *Owner, int32_t Parent, const QString &ShortName, const QString &LongName,
                        const QString &Language, const QString &Text, const std::function<void(int32_t)> &Known = {});
    void RemoveDocument(int32_t Document);
    // The line (zero-based) of a character position in a document's text.
    int32_t LineOfPosition(int32_t Document, int32_t CharPosition) const;

    // A program stopped on the calling thread: tells the debugger and waits for its
    // resume, meanwhile serving evaluations on this thread. Without a debugger, or
    // when it goes, the answer is raContinue. ErrorAction, when given, gets how an error
    // stop goes on (eaAbortCall unless the debugger asked for a skip).
    TResumeAction Stopped(IDebuggee *Program, TStopReason Reason, int32_t ErrorLine, const QString &ErrorText,
                          const QList<TStackFrame> &Frames, TErrorAction *ErrorAction = nullptr);
    // The same for a program that waits on its own: the stop is told and the call
    // returns; the debugger's resume comes to OnResume and its evaluations to the
    // program's Evaluate, the resume on the manager's thread, the evaluations on a thread
    // of their own (so that an evaluation that never ends can be aborted).
    void StoppedAsync(IDebuggee *Program, TStopReason Reason, int32_t ErrorLine, const QString &ErrorText,
                      const QList<TStackFrame> &Frames, std::function<void(TResumeAction, TErrorAction)> OnResume);
    void Output(const QString &Text);

private:
    TDebugManager();
    struct TImpl;
    std::unique_ptr<TImpl> D;
};

} // namespace vel::axdebug
