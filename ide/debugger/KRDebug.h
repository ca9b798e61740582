#pragma once
// The script debugger: the debug manager (`DebugManager`) attaches to every running
// application of this user through its debug socket, mirrors each application's documents
// as debug nodes, receives the stops and resumes them, sets breakpoints in the running
// documents and evaluates expressions in the stopped frame. It decides nothing about the
// user interface: it raises its events and the break display (BreakDisplay.h) handles them.
#include "engine/debug/ScriptKind.h"
#include "ide/debugger/AxScriptParser.h"
#include "ide/debugger/KRDebugOpt.h"
#include "platform/axdebug/DebugProtocol.h"
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

class QLocalSocket;
class QTreeWidgetItem;

namespace vel {
class TProjectItem;
class TBreakPoint;
} // namespace vel

namespace vel::ide {

// The debugging architecture's numbers, as the main window passes them on.
enum TBreakResumeAction : int { braAbort = 0, braContinue = 1, braStepInto = 2, braStepOver = 3, braStepOut = 4 };
enum TErrorResumeAction : int { eraAbortCallAndReturnErrorToCaller = 1, eraSkipErrorStatement = 2 };
enum TBreakpointState : int { bpsDeleted = 0, bpsDisabled = 1, bpsEnabled = 2 };
inline constexpr int BreakReasonIdle = 1;

class TDebugApplication;

// The error of a stop (a run-time error in the script).
struct TDebugError {
    QString Source;       // where it happened
    QString Description;  // what happened
    int Line = -1;        // zero-based
};

// One node of an application's document tree: the application itself (no parent) or one
// of its script documents.
class TDebugAppNode : public QObject {
public:
    TDebugAppNode(TDebugAppNode *Parent, TDebugApplication *Application);
    ~TDebugAppNode() override;

    // The project item the node shows; none while unlinked or once the item is gone.
    TProjectItem *Item() const;
    void SetItem(TProjectItem *Item);
    TDebugAppNode *Parent() const { return FParent; }
    TAxScriptParser Parser;
    int ChildCount() const { return int(FChildren.size()); }
    TDebugAppNode *Children(int Index) const { return FChildren.value(Index); }
    QString Name;
    QString URL;
    QString Language;            // the document's language name
    int32_t Document = 0;        // the application's document id; 0 for the application node
    bool HasDocumentText = false;
    QString DocumentText;
    int DocumentLines = 0, DocumentChars = 0;
    QTreeWidgetItem *TreeNode = nullptr;
    TDebugApplication *Application() const { return FApplication; }
    int32_t Thread = 0;
    int BreakAction = braContinue;
    int ErrorAction = eraAbortCallAndReturnErrorToCaller;
    TBreakPoint *BreakPoint = nullptr;
    bool Stopped = false;

    TDebugAppNode *RootNode();
    bool IsRoot() const { return !FParent; }
    bool IsTopDocument() const { return FParent && FParent->IsRoot(); }
    TDebugAppNode *TopDocument();
    TDebugAppNode *FindByDocument(int32_t Document);

private:
    friend class TDebugManager;
    TDebugAppNode *FParent;
    QList<TDebugAppNode *> FChildren;
    QPointer<TDebugApplication> FApplication;
    quint32 FItemHandle = 0;
};

// The connection to one running application (its debug socket).
class TDebugApplication : public QObject {
    Q_OBJECT
public:
    TDebugApplication(const QString &SocketPath, QObject *Parent);
    ~TDebugApplication() override;
    // Connects to the application's socket. A failure comes as Closed, so the owner
    // connects to the signals first.
    void Open();

    QString SocketPath() const { return FPath; }
    qint64 ProcessId() const { return FPid; }
    // The project file the application runs, as its command line names it (empty when unknown).
    QString ProjectFile() const { return FProjectFile; }
    TDebugAppNode *Node() const { return FNode; }
    bool Send(const axdebug::TMessage &M);
    // Asks the application to break at its next statement.
    void CauseBreak();
    void Close();

signals:
    void Message(const vel::axdebug::TMessage &M);
    void Closed();

private:
    friend class TDebugManager;
    void Read();
    QLocalSocket *FSocket;
    QString FPath;
    QByteArray FBuffer;
    qint64 FPid = 0;
    QString FProjectFile;
    TDebugAppNode *FNode = nullptr;
};

class TDebugManager : public QObject {
    Q_OBJECT
public:
    explicit TDebugManager(QObject *Parent = nullptr);
    ~TDebugManager() override;

    // Attaches to every running application, and to each that starts later.
    void Connect();
    void Disconnect();
    bool Connected() const { return FConnected; }
    void SetConnected(bool Value);
    void Reconnect();

    int NodeCount() const { return int(FNodes.size()); }
    TDebugAppNode *Nodes(int Index) const { return FNodes.value(Index); }
    TDebugAppNode *FindNodeByApplication(const TDebugApplication *Application) const;
    // Stores the actions in the node and resumes it, at once (synchronous) or from the
    // event loop; either way the manager's stop state is cleared.
    void ResumeNode(TDebugAppNode *Node, int BreakAction, int ErrorAction, bool Synchronous);

    // Stopped: a stop is held (its frames are known).
    bool Stopped() const { return FStopNode != nullptr; }
    TDebugAppNode *StopNode() const { return FStopNode; }
    const QList<axdebug::TStackFrame> &StackFrames() const { return FFrames; }
    const TDebugError *Error() const { return FHasError ? &FError : nullptr; }
    int BreakReason() const { return FBreakReason; }
    TKindOfScript Language() const { return FLanguage; }

    // The value text of Text in the stopped frame: empty when nothing is stopped,
    // "Истекло время вычисления" after 3000 ms. Waits, handling events meanwhile; a stop
    // that arrives during the wait is dealt with after it.
    QString EvaluateExpression(const QString &Text, bool QuoteStrings);
    // The same without waiting: Done gets the text from the event loop (not when Context
    // has gone). Evaluations run one at a time, in the order asked.
    void EvaluateAsync(const QString &Text, bool QuoteStrings, QObject *Context, std::function<void(QString)> Done);
    bool Evaluating() const { return !FEvaluations.empty(); }
    // A value that came asynchronously, handed to the next evaluation of Text through the
    // runtime's EvalFunc (so that a watch keeps it as its own).
    void PrepareValue(const QString &Text, const QString &Value) { FPrepared = {Text, Value}; }
    bool TakePreparedValue(const QString &Text, QString &Value);

    void SetDocumentBreakPoint(TDebugAppNode *Node, const TBreakPoint *BreakPoint);
    void ClearDocumentBreakPoint(TDebugAppNode *Node, const TBreakPoint *BreakPoint);

    // Milliseconds between looks at the folder for new applications.
    void SetScanInterval(int Milliseconds) { FScan.setInterval(Milliseconds); }

    std::function<void(TDebugAppNode *)> OnNodeAdded, OnNodeRemoved, OnBreakShown;
    std::function<void(TDebugAppNode *, int Reason, const TDebugError *Error)> OnBreak;
    std::function<void(const QString &)> OnDebugOutput;

    static constexpr int EvaluationTimeout = 3000;
    static QString TimeoutText() { return QStringLiteral("Истекло время вычисления"); }

private:
    struct TEvaluation {
        int32_t Id = 0;
        QString Text;
        bool Quote = false;
        QPointer<QObject> Context;
        bool HasContext = false;
        std::function<void(QString)> Done;
        QPointer<TDebugApplication> Application;
    };
    void Scan();
    void Attach(const QString &SocketPath);
    void HandleMessage(TDebugApplication *A, const axdebug::TMessage &M);
    void AddApplication(TDebugApplication *A, const axdebug::TMessage &Hello);
    void AddDocument(TDebugApplication *A, const axdebug::TMessage &M);
    void HandleStop(TDebugApplication *A, const axdebug::TMessage &M);
    void ResumeLater(TDebugAppNode *Node, bool ClearStop);
    void DoResume(TDebugAppNode *Node, bool ClearStop);
    void ClearStopState();
    // The stop decision: shown, or resumed when the breakpoint says so.
    void BreakDecision(TDebugAppNode *Node);
    void FinishDecision(QPointer<TDebugAppNode> Node, bool Stop);
    void DetachTree(TDebugAppNode *Node);
    void DetachNode(TDebugAppNode *Node);
    void RemoveApplication(TDebugApplication *A);
    void StartNextEvaluation();
    void CompleteEvaluation(const QString &Text);
    void Output(const QString &Text);

    bool FConnected = false;
    QList<TDebugAppNode *> FNodes;
    QList<TDebugApplication *> FApplications;
    QHash<QString, bool> FSeen;  // socket paths tried in this connection
    QTimer FScan;
    QPointer<TDebugAppNode> FStopNode;
    QList<axdebug::TStackFrame> FFrames;
    TDebugError FError;
    bool FHasError = false;
    int FBreakReason = BreakReasonIdle;
    TKindOfScript FLanguage = kscNone;
    std::deque<TEvaluation> FEvaluations;
    int32_t FNextEvaluation = 0;
    QTimer FEvaluationTimer;
    int FWaitDepth = 0;
    std::optional<std::pair<QString, QString>> FPrepared;
    QList<std::pair<QPointer<TDebugApplication>, axdebug::TMessage>> FDeferredStops;
};

// The process-wide manager (made by InitDebugManager, which also installs its evaluation
// as the runtime's EvalFunc; DoneDebugManager frees it).
extern TDebugManager *DebugManager;
void InitDebugManager();
void DoneDebugManager();

} // namespace vel::ide
