#pragma once
// The main window's side of debugging: the break state, the handlers of the debug
// manager's events (nodes linked to the items of open projects and locked while debugged,
// breakpoints placed in the running documents, a stop shown with its call stack and
// execution point, break mode kept) and the debug commands with their enabling rules.
// The main window makes one, hands it its host and wires the commands into its actions.
#include "ide/debugger/BPList.h"
#include "ide/debugger/DebugWindows.h"
#include "ide/debugger/DebuggerHost.h"
#include "ide/debugger/WatchList.h"
#include "ide/debugger/KRDebug.h"
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>

namespace vel::ide {

enum class TDebugCommand {
    Run,                 // "Пуск" (tag 5)
    Mode,                // "Режим отладки"
    Refresh,             // "Обновить отладчик"
    Reset,               // "Прекратить отладку"
    StepOver,            // tag 1
    StepIn,              // tag 2
    StepOut,             // tag 3
    Stop,                // tag 4, abort
    RunToCursor,         // hidden, does nothing
    ShowExecutionPoint,  // "Текущая инструкция"
    CauseBreak,          // "Остановить на ближайшей инструкции"
    Evaluate,            // the evaluation window
    AddWatch,
    AddBreakPoint,
};

struct TDebugCommandInfo {
    TDebugCommand Command;
    const char *Name;  // the action's name in the command table
    QString Caption;
    QKeySequence Shortcut;
    int Tag;
    QString Hint;  // empty: none
    bool Visible;
};

// The commands in menu order, for the main window's command table.
const QList<TDebugCommandInfo> &DebugCommands();

class TBreakDisplay : public QObject {
    Q_OBJECT
public:
    // Manager: the debug manager whose events this display takes (hooked now, unhooked
    // when the display goes).
    TBreakDisplay(IDebuggerHost *Host, TDebugManager *Manager, QObject *Parent = nullptr);
    ~TBreakDisplay() override;

    IDebuggerHost *Host() const { return FHost; }
    TDebugManager *Manager() const { return FManager; }

    // ---- the break state ----
    bool InBreak() const { return FInBreak; }
    TDebugAppNode *BreakNode() const { return FBreakNode; }
    TDebugAppNode *PendingBreakNode() const { return FPendingBreakNode; }
    bool HasBreakError() const { return FHasBreakError; }
    const TDebugError &BreakError() const { return FBreakError; }
    int ExecutionPos() const { return FExecutionPos; }
    int BreakErrorAction() const { return FBreakErrorAction; }
    // Where the shown stop is: the item and its 0-based line and column.
    TProjectItem *ExecutionItem() const;
    int ExecutionLine() const { return FExecLine; }
    int ExecutionColumn() const { return FExecColumn; }

    // ---- the tool windows (made here; the main window docks them) ----
    TCallStackForm *CallStack() const { return FCallStack; }
    TWatchListForm *WatchList() const { return FWatchList; }
    TBPListForm *BreakPointList() const { return FBPList; }
    TDebuggerView *DebuggerView() const { return FView; }
    TLogForm *Log() const { return FLog; }
    TEvalForm *EvalWindow() const { return FEval; }

    // ---- the handlers of the manager's events ----
    void DebugNodeAdded(TDebugAppNode *Node);
    void DebugNodeRemoved(TDebugAppNode *Node);
    void DebugBreak(TDebugAppNode *Node, int Reason, const TDebugError *Error);
    void EnterBreakMode(TDebugAppNode *Node);
    void DebugOutput(const QString &Text);

    // ---- operations of the other windows and of the project commands ----
    void LinkDebugNode(TDebugAppNode *Node, bool Force);
    void AttachDebugNode(TDebugAppNode *Node);
    void ApplyNodeBreakpoints(TDebugAppNode *Node);
    void RemoveNodeBreakpoints(TDebugAppNode *Node);
    // Before a project closes and for "Прекратить отладку": the item and its children let
    // go of their debug nodes (and of the debug locks they took).
    void DetachProjectDebugging(TProjectItem *Item);
    // Right after a project was opened while the manager is connected.
    void AttachRunningProject(TRootItem *Project);
    // The run and step commands in break mode.
    void ResumeDebugging(TBreakResumeAction Action);
    void LeaveBreak();
    // The debug nodes attached to an item (its running documents), in attach order.
    QList<TDebugAppNode *> ItemNodes(TProjectItem *Item) const;

    // Writes (or reads) the item's breakpoints and watches when StoreDebugInfo is on; the
    // project is unlocked afterwards in any case.
    void SaveDebugInfo(TProjectItem *Item);
    void LoadDebugInfo(TProjectItem *Item);

    // ---- the debug commands ----
    bool Enabled(TDebugCommand Command) const;
    bool Checked(TDebugCommand Command) const;
    void Execute(TDebugCommand Command);

    // The error dialog's answers: Abort gives 1, Ignore 2.
    static QString ErrorText(const TDebugError &Error);

signals:
    // The break state changed (the main window updates its actions and captions).
    void BreakStateChanged();

private:
    void ShowBreak();
    void ResumeAfterError(int ErrorAction);
    void ActivateApplicationOf(TDebugAppNode *Node);
    TProjectItem *ItemOfDocument(TRootItem *Project, TDebugAppNode *Node) const;
    QString ProjectFileOf(TDebugAppNode *Node) const;
    void ForgetNode(TDebugAppNode *Node);

    IDebuggerHost *FHost;
    QPointer<TDebugManager> FManager;
    bool FInBreak = false;
    QPointer<TDebugAppNode> FBreakNode, FPendingBreakNode;
    bool FHasBreakError = false, FHasPendingBreakError = false;
    TDebugError FBreakError, FPendingBreakError;
    int FExecutionPos = -1;
    int FBreakErrorAction = eraAbortCallAndReturnErrorToCaller;
    quint32 FExecItem = 0;
    int FExecLine = -1, FExecColumn = -1;
    QHash<quint32, QList<QPointer<TDebugAppNode>>> FItemNodes;  // by item handle
    QPointer<TCallStackForm> FCallStack;
    QPointer<TWatchListForm> FWatchList;
    QPointer<TBPListForm> FBPList;
    QPointer<TDebuggerView> FView;
    QPointer<TLogForm> FLog;
    QPointer<TEvalForm> FEval;
};

} // namespace vel::ide
