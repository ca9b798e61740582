#pragma once
// The machine state of one thread running a p-code program, the record of an
// open protected block, and the state saved around a call from outside.
#include "engine/builtins/BuiltinTable.h"
#include "engine/interp/IntStack.h"
#include "engine/interp/ScriptCall.h"
#include "engine/interp/VariantStack.h"
#include "engine/registry/CompWrapper.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

namespace vel {

// What ocEndFinally does.
enum TPendingAction : quint8 { paNone = 0, paGoto = 1, paReturn = 2, paException = 3 };

// One open protected block.
struct TFinalInfo {
    qint32 StartIndex = 0;    // the instruction after ocTry
    qint32 EndIndex = 0;      // ocTry's Operand1
    qint32 ReturnCount = 0;
    qint32 ValueCount = 0;
    qint32 FrameBase = 0;
    qint32 FrameCount = 0;
    qint32 StackState = 0;    // the runner's debugger stack state
    bool IsFinally = false;
    // A failed statement can leave receivers and with-objects behind; the
    // block drops them when it takes the exception.
    qint32 DispatchCount = 0;
    qint32 WithCount = 0;
};

using TObjectStack = TStackOf<ComPtr<IDispatch>>;

// One open frame: what its return gives back. One entry, so that a call pushes and pops once.
struct TOpenFrame {
    qint32 CallerBase = 0;  // the caller's frame base
    qint32 Cleanup = 0;     // the slots its return removes
    qint32 Routine = -1;    // its identifier (-1: the main block), for the evaluator and the exit hook
    // The caller's window when the untraced loop made the call (no base: worked out again on return).
    TSlotWindow CallerWindow;
};

// Where the statement a traced frame began last began, and the thread's stacks then:
// what skipping a failed statement gives back.
struct TStatementMark {
    qint32 Start = -1; // its first instruction; -1: none yet
    qint32 FrameBase = 0;
    qint32 ValueCount = 0;
    qint32 DispatchCount = 0;
    qint32 WithCount = 0;
    qint32 BlockCount = 0;
    qint32 ReturnCount = 0;
};

// What a member shape (MemberPath.cpp) found through the sites of a receiver by name and
// its member: the receiver, the object served, how the member is reached. It holds while
// MemberSiteEpoch stands at Epoch (the binding, the component tree and the registrations),
// no with block is open and the thread's module object is Module; the general path's own
// memory (the sites) is not read on the way, as a nested run may renew it meanwhile.
struct TShapeHold {
    quint64 Epoch = ~quint64(0);
    TObject *Module = nullptr;
    ComPtr<IDispatch> Receiver;
    TObject *Object = nullptr;
    TSiteAccess Access = TSiteAccess::General;
    const void *Record = nullptr;
    // The member's integer thunk, Object being of its class.
    TMethodIntEntry Int;
};

// What one call by name remembers between executions on one thread (so it takes no lock).
struct TCallSiteCache {
    TMemberSite Member;              // the member a receiver's class resolved the name to
    TShapeHold Shape;                // a member shape whose call this is
    // A procedure call: the global object whose member the name is, while the host's epoch stands.
    quint64 Epoch = ~quint64(0);
    // Not held: while the epoch stands the host's items hold it, and any change of the
    // items moves the epoch (holding it here kept units that use each other alive in a circle).
    IDispatch *Object = nullptr;
    TDCompWrapper *ObjectWrapper = nullptr;
    DISPID Id = 0;
    TDispEntry Entry;  // the record behind Id
    // Object is another script module and Id its routine: called straight.
    TScriptRoutineBinding Script;
    // A built-in routine behind Id that the run loop calls straight, and its argument count.
    TDirectBuiltin Direct = nullptr;
    qint32 DirectArgs = 0;
    // The name is the runner's named item NamedItem (held by the runner while the epoch stands).
    bool Named = false;
    IDispatch *NamedItem = nullptr;
};

struct TBinProgThreadVars {
    std::thread::id ThreadId;
    TObjectStack DispatchStack;   // receivers of ocScriptDispatch; every call by name pushes one entry
    TIntStack ReturnStack;        // instruction indexes pushed by occall
    TStackOf<TOpenFrame> FrameStack;  // the open frames, innermost last
    QString ExceptionMessage;     // message of the last script exception
    qint32 ErrorIndex = -1;       // instruction at which the current error arose
    TObjectStack WithStack;       // objects of the enclosing with statements
    TIntStack HandlerStack;       // end index of every open protected block
    qint32 InstructionIndex = 0;  // the next instruction
    TStackOf<TFinalInfo> BlockStack;
    qint32 PendingTarget = 0;
    TVariantStack ValueStack;
    qint32 FrameBase = 0;
    qint32 RefCount = 0;          // nesting of runs (threads other than the main thread)
    QStringList CallNames;        // routines entered while tracing, innermost last
    quint8 PendingAction = paNone;
    // Runs in progress on this thread; a stop request only reaches a state in a run.
    std::atomic<qint32> RunDepth{0};
    // The stop request of this thread's run: another thread's run neither
    // clears it nor sees it.
    std::atomic<bool> StopRequested{false};
    // Step mode ran on this state outside any run and left a routine open: until it is
    // done, a run here is not the only thing open.
    bool OpenOutsideRun = false;
    // The lowest value slot and frame entry the innermost run may remove.
    qint32 RunValueBase = 0;
    qint32 RunFrameBase = 0;
    // Traced runs only: the statement mark of each open frame, by frame depth.
    std::vector<TStatementMark> StatementMarks;
    // By call site number (TInterpreter numbers the calls by name), made on first use.
    std::vector<TCallSiteCache> Sites;
    // The exception record of calls by name, blank between calls.
    EXCEPINFO CallInfo;
};

// Saved around a call from outside, so that a nested run starts with empty
// return, handler and block stacks and the outer run gets its own back.
struct TBinProgState {
    qint32 InstructionIndex = 0;
    qint32 PendingTarget = 0;
    quint8 PendingAction = paNone;
    // The outer run's floors of the block, handler and return stacks.
    std::size_t BlockFloor = 0;
    std::size_t HandlerFloor = 0;
    std::size_t ReturnFloor = 0;
    qint32 RunValueBase = 0;
    qint32 RunFrameBase = 0;
};

} // namespace vel
