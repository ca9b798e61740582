// The debug manager and its applications: each running application attached through its debug
// socket, its documents as nodes, stops received and resumed.
#include "ide/debugger/KRDebug.h"
#include "platform/axdebug/DebugClient.h"
#include "platform/rtl/DroppedError.h"
#include "project/app/KRApp.h"
#include "project/model/KRDebugInfo.h"
#include "project/model/ProjectItem.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace vel::ide {

using axdebug::TMessage;
using axdebug::TMsg;

// Null before InitDebugManager and again from the start of DoneDebugManager, so code that can run
// outside that span tests it first, as the EvalFunc hook does.
TDebugManager *DebugManager = nullptr;

namespace {

// The wire's resume actions in the debugging architecture's numbering.
axdebug::TResumeAction WireAction(int BreakAction)
{
    // The default takes in braContinue and also a number outside the enum, so an unexpected action
    // lets the script run on.
    switch (BreakAction) {
    case braAbort: return axdebug::raAbort;
    case braStepInto: return axdebug::raStepInto;
    case braStepOver: return axdebug::raStepOver;
    case braStepOut: return axdebug::raStepOut;
    default: return axdebug::raContinue;
    }
}

// Values come quoted in the language's way; the evaluation window shows them bare.
QString Unquoted(const QString &Text)
{
    // A lone quote mark or two different marks at the ends leave the text as it is. Doubled marks
    // inside become single ones: 'it''s' gives it's.
    if (Text.size() >= 2) {
        const QChar q = Text.front();
        if ((q == QLatin1Char('\'') || q == QLatin1Char('"')) && Text.back() == q) {
            QString inner = Text.mid(1, Text.size() - 2);
            return inner.replace(QString(2, q), QString(q));
        }
    }
    return Text;
}

// The runtime's trace log; a log that cannot be written never stops the debugger.
void Trace(const QString &Text)
{
    try {
        DebugLog(Text);
    } catch (...) {
        DropError("a trace log that cannot be written never stops the debugger");
    }
}

// What the application's command line names as its project, resolved against its folder.
QString ProjectFileOf(qint64 Pid)
{
    // Linux keeps the arguments here separated by NUL bytes, the program itself first.
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(Pid));
    if (!cmd.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> args = cmd.readAll().split('\0');
    // With a trailing NUL the split ends in an empty element, so a program started without
    // arguments gives two elements, the second empty; the size alone would not show that.
    if (args.size() < 2 || args[1].isEmpty())
        return {};
    const QString arg = QFile::decodeName(args[1]);
    // A relative argument is meant from the application's working folder, not the debugger's. When
    // the link cannot be read, the argument is taken as it stands.
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(Pid)).symLinkTarget();
    const QFileInfo f = QFileInfo(arg).isAbsolute() || cwd.isEmpty() ? QFileInfo(arg) : QFileInfo(QDir(cwd), arg);
    // canonicalFilePath is empty for a file that does not exist, so such a name is kept in its
    // absolute form instead.
    return f.exists() ? f.canonicalFilePath() : f.absoluteFilePath();
}

} // namespace

// ---------------------------------------------------------------- nodes

TDebugAppNode::TDebugAppNode(TDebugAppNode *Parent, TDebugApplication *Application)
    : FParent(Parent), FApplication(Application)
{
    // The tree is held by FChildren, not by QObject's parent and child lists: the parent node
    // deletes its children itself.
    if (Parent)
        Parent->FChildren.append(this);
}

TDebugAppNode::~TDebugAppNode()
{
    // The list is emptied before the children die, because each child's destructor removes itself
    // from its parent's list and would otherwise change the list being walked.
    qDeleteAll(std::exchange(FChildren, {}));
    if (FParent)
        FParent->FChildren.removeAll(this);
}

TProjectItem *TDebugAppNode::Item() const
{
    // The node keeps the item's handle, not its address, and looks the item up at each call, so
    // test the result every time instead of storing it.
    return FItemHandle ? TProjectItem::FromHandle(FItemHandle) : nullptr;
}

void TDebugAppNode::SetItem(TProjectItem *Item)
{
    FItemHandle = Item ? Item->Handle() : 0;
}

TDebugAppNode *TDebugAppNode::RootNode()
{
    TDebugAppNode *n = this;
    while (n->FParent)
        n = n->FParent;
    return n;
}

// Climbs to the ancestor directly below the application node. Called on the application node
// itself, it returns that node, which is no document.
TDebugAppNode *TDebugAppNode::TopDocument()
{
    TDebugAppNode *n = this;
    while (n->FParent && !n->IsTopDocument())
        n = n->FParent;
    return n;
}

// Searches this node and then its subtree, depth first. Id 0 finds nothing: application nodes
// carry it, and without the test a message with no document would match the application.
TDebugAppNode *TDebugAppNode::FindByDocument(int32_t Doc)
{
    if (Document == Doc && Doc != 0)
        return this;
    for (TDebugAppNode *c : FChildren)
        if (TDebugAppNode *n = c->FindByDocument(Doc))
            return n;
    return nullptr;
}

// ---------------------------------------------------------------- applications

TDebugApplication::TDebugApplication(const QString &SocketPath, QObject *Parent)
    : QObject(Parent), FSocket(new QLocalSocket(this)), FPath(SocketPath)
{
    connect(FSocket, &QLocalSocket::readyRead, this, &TDebugApplication::Read);
    connect(FSocket, &QLocalSocket::disconnected, this, &TDebugApplication::Closed);
    // Errors on a socket that is still connected are passed over. One loss can raise Closed twice,
    // here and through disconnected, so a handler must bear the repeat.
    connect(FSocket, &QLocalSocket::errorOccurred, this, [this] {
        if (FSocket->state() != QLocalSocket::ConnectedState)
            emit Closed();
    });
}

void TDebugApplication::Open()
{
    // Blocks the calling thread for up to 2 seconds while connecting.
    FSocket->connectToServer(FPath);
    // Only an application of this very user is debugged (the application checks us alike).
    if (FSocket->waitForConnected(2000)) {
        // The kernel reports who is at the other end. A failed query is treated like a foreign
        // user: the socket is aborted and FPid stays 0.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(int(FSocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            cred.uid != ::getuid())
            FSocket->abort();
        else
            FPid = cred.pid;
    }
}

// The signals are cut first, so the abort cannot raise Closed from an object being destroyed.
TDebugApplication::~TDebugApplication()
{
    FSocket->disconnect(this);
    FSocket->abort();
}

// True means the message was handed to the socket, not that the application has read it; false
// means there is no connection and nothing was queued.
bool TDebugApplication::Send(const TMessage &M)
{
    if (FSocket->state() != QLocalSocket::ConnectedState)
        return false;
    FSocket->write(axdebug::Encode(M));
    FSocket->flush();
    return true;
}

void TDebugApplication::CauseBreak()
{
    TMessage m;
    m.Kind = TMsg::CauseBreak;
    Send(m);
}

// Ends the connection without raising Closed, since the manager calls this when it is already
// removing the application.
void TDebugApplication::Close()
{
    FSocket->disconnect(this);
    FSocket->abort();
}

void TDebugApplication::Read()
{
    // Bytes arrive in arbitrary pieces. An incomplete message stays in FBuffer until the next
    // readyRead, and one read may hold several messages.
    FBuffer.append(FSocket->readAll());
    // A Message handler may end in this object being deleted, so the guard is tested before each
    // further use of its members.
    QPointer<TDebugApplication> self(this);
    try {
        while (self) {
            std::optional<TMessage> m = axdebug::TakeMessage(FBuffer);
            if (!m)
                break;
            emit Message(*m);
        }
    } catch (const axdebug::EProtocolError &) {
        DropError("the debug peer sent a malformed message; the connection is closed", TDropKind::Noteworthy);
        if (self) {
            // After a malformed message the place where the next one starts is unknown, so the
            // rest is thrown away with the connection. The abort may raise Closed as well;
            // RemoveApplication runs its work once.
            FBuffer.clear();
            FSocket->abort();
            emit Closed();
        }
    }
}

// ---------------------------------------------------------------- manager

TDebugManager::TDebugManager(QObject *Parent) : QObject(Parent)
{
    FScan.setInterval(250);
    connect(&FScan, &QTimer::timeout, this, &TDebugManager::Scan);
    FEvaluationTimer.setSingleShot(true);
    FEvaluationTimer.setTimerType(Qt::PreciseTimer);  // the limit is the limit, not about it
    connect(&FEvaluationTimer, &QTimer::timeout, this, [this] {
        if (FEvaluations.empty())
            return;
        // The application is told to give up, and the waiting caller gets the timeout text at
        // once. Should a result still arrive, its id no longer matches the front of the queue and
        // it is ignored.
        TMessage abort;
        abort.Kind = TMsg::EvaluateAbort;
        abort.A = FEvaluations.front().Id;
        if (FEvaluations.front().Application)
            FEvaluations.front().Application->Send(abort);
        CompleteEvaluation(TimeoutText());
    });
}

// Disconnect raises OnNodeRemoved for the nodes still present, so what that handler uses must
// outlive the manager.
TDebugManager::~TDebugManager()
{
    if (FConnected)
        Disconnect();
    FDeferredStops.clear();
}

void TDebugManager::Connect()
{
    if (FConnected)
        return;
    FConnected = true;
    // Paths tried in an earlier connection are forgotten, so applications still running are
    // attached again.
    FSeen.clear();
    // Applications put their sockets in a folder this user alone may use; one that is not
    // stays unread, and the person learns why no breakpoint will be hit.
    if (QString refused; axdebug::DebugSocketFolder(&refused).isEmpty() && !refused.isEmpty()) {
        const QString text = QStringLiteral("Отладка невозможна: папка %1 доступна не только этому пользователю "
                                            "(владелец или права)")
                                 .arg(refused);
        // Output is lost when no OnDebugOutput handler is set; stderr carries the text in that
        // case too.
        std::fprintf(stderr, "velmoraide: %s\n", qPrintable(text));
        Output(text);
    }
    // The first look is made at once, so running applications need not wait for the timer's first
    // interval.
    Scan();
    FScan.start();
}

void TDebugManager::Disconnect()
{
    FScan.stop();
    // Backwards, because DetachTree takes each root out of FNodes. Handlers run here while the
    // nodes still exist; the nodes are deleted below.
    for (int i = FNodes.size(); i-- > 0;)
        DetachTree(FNodes[i]);
    // The list is emptied first, so a removal already queued for one of these applications finds
    // it unlisted and does nothing.
    for (TDebugApplication *a : std::exchange(FApplications, {})) {
        delete std::exchange(a->FNode, nullptr);
        a->Close();
        // Deferred deletion lets Disconnect be called from a handler of the application's own
        // signal.
        a->deleteLater();
    }
    FConnected = false;
}

void TDebugManager::SetConnected(bool Value)
{
    if (Value == FConnected)
        return;
    if (Value)
        Connect();
    else
        Disconnect();
}

void TDebugManager::Reconnect()
{
    Disconnect();
    Connect();
}

void TDebugManager::Scan()
{
    // FSeen holds each path to one connection. RemoveApplication takes the path out again, so a
    // lost or refused one is retried at the next scan.
    for (const QString &path : axdebug::TDebugClient::RunningApplications())
        if (!FSeen.contains(path)) {
            FSeen.insert(path, true);
            Attach(path);
        }
}

void TDebugManager::Attach(const QString &SocketPath)
{
    auto *a = new TDebugApplication(SocketPath, this);
    // Listed before Open, since RemoveApplication ignores an application that is not in the list.
    FApplications.append(a);
    connect(a, &TDebugApplication::Message, this, [this, a](const TMessage &m) { HandleMessage(a, m); });
    connect(a, &TDebugApplication::Closed, this, [this, a] {
        // From the event loop: the socket's own signal must be over before it goes. Its path
        // is then tried again at the next scan (a connection refused at once is heard here too).
        QMetaObject::invokeMethod(this, [this, p = QPointer<TDebugApplication>(a)] {
            if (p)
                RemoveApplication(p);
        }, Qt::QueuedConnection);
    });
    a->Open();
}

TDebugAppNode *TDebugManager::FindNodeByApplication(const TDebugApplication *Application) const
{
    for (TDebugAppNode *n : FNodes)
        if (n->Application() == Application)
            return n;
    return nullptr;
}

void TDebugManager::HandleMessage(TDebugApplication *A, const TMessage &M)
{
    switch (M.Kind) {
    case TMsg::Hello: {
        AddApplication(A, M);
        // After what the new node asked at once (a break at the first statement): an
        // application waiting for its debugger goes on only then.
        TMessage ready;
        ready.Kind = TMsg::Ready;
        // The OnNodeAdded handler may have disconnected the manager meanwhile; the object still
        // exists then, awaiting deletion, but is no longer listed.
        if (FApplications.contains(A))
            A->Send(ready);
        break;
    }
    case TMsg::DocumentAdded: AddDocument(A, M); break;
    case TMsg::DocumentRemoved:
        if (A->FNode)
            if (TDebugAppNode *n = A->FNode->FindByDocument(M.A)) {
                // Detached before deletion, so handlers still see whole nodes; the delete then
                // takes the subtree along. An id of 0 finds no node, so the application node
                // cannot be removed this way.
                DetachTree(n);
                delete n;
            }
        break;
    case TMsg::Stop:
        if (FWaitDepth > 0)
            FDeferredStops.append({A, M});  // no stop is taken while an evaluation waits
        else
            HandleStop(A, M);
        break;
    case TMsg::EvaluateResult:
        // Only the evaluation at the front has been sent, so a result with another id belongs to
        // one already finished and is dropped.
        if (!FEvaluations.empty() && FEvaluations.front().Id == M.A) {
            const bool quote = FEvaluations.front().Quote;
            CompleteEvaluation(quote ? M.S1 : Unquoted(M.S1));
        }
        break;
    case TMsg::Output: Output(M.S1); break;
    default: break;
    }
}

void TDebugManager::AddApplication(TDebugApplication *A, const TMessage &Hello)
{
    // A repeated Hello keeps the first node.
    if (A->FNode)
        return;
    // The process id stated in Hello wins; 0 there leaves the one read from the socket.
    A->FPid = Hello.A ? Hello.A : A->FPid;
    A->FProjectFile = ProjectFileOf(A->FPid);
    Trace(QStringLiteral("OnAddApplication: ") + Hello.S1);
    auto *node = new TDebugAppNode(nullptr, A);
    node->Name = node->URL = Hello.S1;
    Trace(QStringLiteral("TDebugAppNode.Create: ") + node->Name);
    // Linked and listed before OnNodeAdded, so the handler can reach the node through the
    // application and the manager.
    A->FNode = node;
    FNodes.append(node);
    if (OnNodeAdded)
        OnNodeAdded(node);
}

void TDebugManager::AddDocument(TDebugApplication *A, const TMessage &M)
{
    // A document that comes before Hello, or whose id is already in the tree, is dropped.
    if (!A->FNode || A->FNode->FindByDocument(M.A))
        return;
    // No parent id, or one not in the tree, puts the document directly under the application.
    TDebugAppNode *parent = M.B ? A->FNode->FindByDocument(M.B) : nullptr;
    auto *node = new TDebugAppNode(parent ? parent : A->FNode, A);
    node->Document = M.A;
    node->Name = M.S1;
    node->URL = M.S2;
    node->Language = M.S3;
    node->DocumentText = M.S4;
    node->HasDocumentText = true;
    // The parser needs the text before OnNodeAdded runs: a breakpoint set from that handler is
    // turned from a line into a text position through it.
    node->Parser.SetDocumentText(M.S4);
    node->DocumentLines = node->Parser.LineCount();
    node->DocumentChars = int(M.S4.size());
    node->BreakAction = braContinue;
    node->ErrorAction = eraAbortCallAndReturnErrorToCaller;
    Trace(QStringLiteral("TDebugAppNode.Create: ") + node->Name);
    Trace(QStringLiteral("TDebugAppNode.onAttach: ") + node->Name);
    if (OnNodeAdded)
        OnNodeAdded(node);
}

// Decides whether a stop is held. A stop that is not shown must still be answered with a Resume.
// The stop state is filled completely before BreakDecision, because evaluating a condition depends
// on Stopped() and FStopNode.
void TDebugManager::HandleStop(TDebugApplication *A, const TMessage &M)
{
    auto resumeNow = [A] {
        TMessage r;
        r.Kind = TMsg::Resume;
        r.A = axdebug::raContinue;
        r.B = eraSkipErrorStatement;
        A->Send(r);
    };
    // The top frame names the document. A stop without frames gives 0, finds no node and is
    // resumed below, which is why the frames can be read freely after that check.
    const int32_t doc = M.Frames.isEmpty() ? 0 : M.Frames.front().Document;
    TDebugAppNode *node = A->FNode ? A->FNode->FindByDocument(doc) : nullptr;
    if (!node || !node->Item()) {
        resumeNow();
        return;
    }
    const bool error = M.A == axdebug::srError;
    // Only one stop is held at a time. A second one, or an error while BreakOnException is off, is
    // sent on without clearing the stop state, so the stop already held keeps its frames.
    if (Stopped() || (error && !CurrentDebugOptions().BreakOnException)) {
        node->BreakAction = braContinue;
        node->ErrorAction = eraSkipErrorStatement;
        node->Thread = M.B;
        ResumeLater(node, false);
        return;
    }
    const int line = M.Frames.front().Line;
    // Null when the line has no breakpoint, as after a step, an error or a requested break.
    node->BreakPoint = node->Item()->BreakPoints()->BreakPointByLine(line);
    const bool decideLater =
        node->BreakPoint && (!node->BreakPoint->Condition.isEmpty() || !node->BreakPoint->Expression.isEmpty());
    node->Thread = M.B;
    node->Stopped = true;
    node->RootNode()->Thread = M.B;
    node->RootNode()->Stopped = true;
    FHasError = error;
    // A negative error line means none was given; the line of the top frame stands in.
    FError = error ? TDebugError{node->Name, M.S1, M.C >= 0 ? M.C : line} : TDebugError{};
    FBreakReason = M.A;
    FLanguage = ScriptKindOfLanguage(node->Language);
    FFrames = M.Frames;
    FStopNode = node;
    if (decideLater)
        QMetaObject::invokeMethod(this, [this, n = QPointer<TDebugAppNode>(node)] {
            if (n)
                BreakDecision(n);
        }, Qt::QueuedConnection);
    else
        BreakDecision(node);
}

// Settles a stop by its breakpoint: enabled and set to break, then the pass count, then the
// condition. The lambda writes the log and hands the outcome to FinishDecision; with an expression
// to evaluate, that happens later, and the script stays stopped until then.
void TDebugManager::BreakDecision(TDebugAppNode *Node)
{
    TBreakPoint *bp = Node->BreakPoint;
    QPointer<TDebugAppNode> node(Node);
    // The log lines of an enabled breakpoint, written whatever the decision.
    auto log = [this, node, bp](bool stop) {
        if (!node)
            return;
        auto line = [node, bp](const QString &text) {
            return QStringLiteral("%1, %2: %3, %4: %5")
                .arg(node->Name, QStringLiteral("cтрока"))
                .arg(bp->Line + 1)
                .arg(QStringLiteral("сообщение"), text);
        };
        // Without an enabled breakpoint or a listener nothing is logged, and the expression is not
        // evaluated at all.
        if (!bp || !bp->Enabled || !OnDebugOutput) {
            FinishDecision(node, stop);
            return;
        }
        if (!bp->DebugMessage.isEmpty())
            OnDebugOutput(line(bp->DebugMessage));
        if (bp->Expression.isEmpty()) {
            FinishDecision(node, stop);
            return;
        }
        // The node is the context, so if it goes away before the value comes, neither the log line
        // nor the decision follows.
        EvaluateAsync(bp->Expression, false, node, [this, node, line, stop](const QString &value) {
            if (OnDebugOutput)
                OnDebugOutput(line(value));
            FinishDecision(node, stop);
        });
    };
    // BreakAction still holds the action the node was last resumed with. A stop without a
    // breakpoint is shown as well.
    if (!bp || Node->BreakAction != braContinue) {
        log(true);  // after a step the stop is always shown
        return;
    }
    bool stop = bp->Enabled && bp->Break;
    // Asked only of a breakpoint that would break, and before the condition, so the condition's
    // value has no influence on the pass count.
    if (stop)
        stop = bp->CheckPassCount();
    if (!stop || bp->Condition.isEmpty()) {
        log(stop);
        return;
    }
    // Only the exact text True stops. False, an empty answer and the timeout text all let the
    // script run on.
    EvaluateAsync(bp->Condition, false, Node, [log](const QString &value) { log(value == QLatin1String("True")); });
}

void TDebugManager::FinishDecision(QPointer<TDebugAppNode> Node, bool Stop)
{
    if (!Node)
        return;
    Node->BreakPoint = nullptr;
    // With no OnBreak handler there is nobody to resume a held stop later, so the script goes on
    // as if the decision had been no.
    if (Stop && OnBreak) {
        OnBreak(Node, FBreakReason, Error());
        // OnBreak may have removed the node, hence the second test. OnBreakShown follows from the
        // event loop, only if this node's stop is still held, and not for errors.
        if (Node && !FHasError)
            QMetaObject::invokeMethod(this, [this, Node] {
                if (Node && FStopNode == Node && OnBreakShown)
                    OnBreakShown(Node);
            }, Qt::QueuedConnection);
        return;
    }
    Node->BreakAction = braContinue;
    Node->ErrorAction = eraSkipErrorStatement;
    ResumeLater(Node, true);
}

void TDebugManager::ResumeNode(TDebugAppNode *Node, int BreakAction, int ErrorAction, bool Synchronous)
{
    if (!Node)
        return;
    Node->BreakAction = BreakAction;
    Node->ErrorAction = ErrorAction;
    // When not synchronous, Stopped() stays true until the event loop runs the queued call.
    if (Synchronous)
        DoResume(Node, true);
    else
        ResumeLater(Node, true);
}

// The queued call reads the actions from the node when it runs, so a change made before then takes
// effect. If the node is gone by that time, nothing is sent.
void TDebugManager::ResumeLater(TDebugAppNode *Node, bool ClearStop)
{
    QMetaObject::invokeMethod(this, [this, n = QPointer<TDebugAppNode>(Node), ClearStop] {
        if (n)
            DoResume(n, ClearStop);
    }, Qt::QueuedConnection);
}

void TDebugManager::DoResume(TDebugAppNode *Node, bool ClearStop)
{
    if (TDebugApplication *a = Node->Application()) {
        TMessage r;
        r.Kind = TMsg::Resume;
        // The break action is translated for the wire, while the error action is sent with its own
        // number.
        r.A = WireAction(Node->BreakAction);
        r.B = Node->ErrorAction;
        a->Send(r);
    }
    Node->Thread = 0;
    Node->Stopped = false;
    if (ClearStop)
        ClearStopState();
}

void TDebugManager::ClearStopState()
{
    // Cleared before the callbacks below run, so they see Stopped() as false. An evaluation they
    // ask for is then answered empty from the event loop and does not join the queue being
    // drained.
    FStopNode = nullptr;
    FFrames.clear();
    FHasError = false;
    FError = {};
    FBreakReason = BreakReasonIdle;
    FLanguage = kscNone;
    // What was asked of the stop that ended has no frame to run in.
    while (!FEvaluations.empty())
        CompleteEvaluation(QString());
}

// ---------------------------------------------------------------- evaluation

void TDebugManager::EvaluateAsync(const QString &Text, bool QuoteStrings, QObject *Context,
                                  std::function<void(QString)> Done)
{
    TEvaluation e;
    e.Id = ++FNextEvaluation;
    e.Text = Text;
    e.Quote = QuoteStrings;
    e.Context = Context;
    // A context that was never given and one that has been destroyed both read as null; this flag
    // tells them apart, and only the second suppresses Done.
    e.HasContext = Context != nullptr;
    e.Done = std::move(Done);
    // With nothing stopped, Done still comes through the event loop and gets empty text.
    if (!Stopped()) {
        QMetaObject::invokeMethod(this, [e] {
            if (!e.HasContext || e.Context)
                e.Done(QString());
        }, Qt::QueuedConnection);
        return;
    }
    e.Application = FStopNode->Application();
    FEvaluations.push_back(std::move(e));
    // If others are waiting, CompleteEvaluation reaches this one in its turn.
    if (FEvaluations.size() == 1)
        StartNextEvaluation();
}

void TDebugManager::StartNextEvaluation()
{
    while (!FEvaluations.empty()) {
        TEvaluation &e = FEvaluations.front();
        TMessage m;
        m.Kind = TMsg::Evaluate;
        m.A = e.Id;
        m.B = 0;
        m.S1 = e.Text;
        if (e.Application && Stopped() && e.Application->Send(m)) {
            // The time limit runs from sending, not from asking: of two expressions asked together
            // that both hang, the first ends after 3 seconds and the second after about 6.
            FEvaluationTimer.start(EvaluationTimeout);
            return;
        }
        // The pop inside CompleteEvaluation invalidates e, and that method goes on to the next
        // entry itself, hence the return right after.
        CompleteEvaluation(QString());
        return;
    }
}

void TDebugManager::CompleteEvaluation(const QString &Text)
{
    if (FEvaluations.empty())
        return;
    FEvaluationTimer.stop();
    // Taken out of the queue before Done runs, because Done may ask for new evaluations or end the
    // stop and so change the queue.
    TEvaluation e = std::move(FEvaluations.front());
    FEvaluations.pop_front();
    if (!e.HasContext || e.Context)
        e.Done(Text);
    StartNextEvaluation();
}

QString TDebugManager::EvaluateExpression(const QString &Text, bool QuoteStrings)
{
    if (!Stopped())
        return {};
    QString result;
    bool done = false;
    QEventLoop loop;
    // While this is above 0, HandleMessage puts arriving stops aside. It is a count because event
    // handling during the wait can lead to another evaluation.
    ++FWaitDepth;
    // The lambda refers to locals of this call. With the loop as context it cannot run after they
    // are gone.
    EvaluateAsync(Text, QuoteStrings, &loop, [&](const QString &value) {
        result = value;
        done = true;
        loop.quit();
    });
    // Done may already have run inside EvaluateAsync, when the message could not be sent. A quit
    // before exec has no effect, so starting the loop then would wait for an answer that has
    // already come. Socket and timer events are handled during the wait, key and mouse input is
    // not.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    --FWaitDepth;
    // Only the outermost wait releases the stops put aside.
    if (FWaitDepth == 0 && !FDeferredStops.isEmpty())
        QMetaObject::invokeMethod(this, [this] {
            // A new wait may have begun before this runs; its own end queues the release again.
            if (FWaitDepth > 0)
                return;
            // Handled in order of arrival from a list already detached, so stops put aside
            // meanwhile go into a fresh one.
            for (const auto &[a, m] : std::exchange(FDeferredStops, {}))
                if (a)
                    HandleStop(a, m);
        }, Qt::QueuedConnection);
    return result;
}

bool TDebugManager::TakePreparedValue(const QString &Text, QString &Value)
{
    // The text must match exactly. Another text leaves the prepared value in place and Value
    // untouched.
    if (!FPrepared || FPrepared->first != Text)
        return false;
    // The value serves one evaluation only; the next one of the same text goes to the application.
    Value = std::exchange(FPrepared, std::nullopt)->second;
    return true;
}

// ---------------------------------------------------------------- breakpoints

namespace {

void SendBreakpoint(TDebugAppNode *Node, const TBreakPoint *B, int State)
{
    // The wire addresses a breakpoint by its position and length in the text, worked out from the
    // node's own copy. A line outside that text gives a negative position, and nothing is sent.
    const int pos = Node->Parser.PositionOfLine(B->Line);
    const int len = Node->Parser.LineLength(B->Line);
    TDebugApplication *a = Node->Application();
    if (!Node->HasDocumentText || !a || pos < 0)
        return;
    TMessage m;
    m.Kind = TMsg::SetBreakpoint;
    m.A = Node->Document;
    m.B = pos;
    m.C = len;
    // The application knows a breakpoint on or off; a disabled one is there but never stops.
    m.D = State == bpsDeleted ? 0 : 1;
    a->Send(m);
}

} // namespace

void TDebugManager::SetDocumentBreakPoint(TDebugAppNode *Node, const TBreakPoint *BreakPoint)
{
    if (!Node || !BreakPoint)
        return;
    // A missing line is reported with its one-based number here, since SendBreakpoint would drop
    // it silently.
    if (Node->HasDocumentText && Node->Parser.PositionOfLine(BreakPoint->Line) < 0) {
        Output(QStringLiteral("%1: no line %2").arg(Node->Name).arg(BreakPoint->Line + 1));
        return;
    }
    // A disabled breakpoint is still set in the application; when it is hit while running on,
    // BreakDecision sees Enabled false and resumes the script.
    SendBreakpoint(Node, BreakPoint, BreakPoint->Enabled ? bpsEnabled : bpsDisabled);
}

// The position is worked out from the breakpoint's present Line, so call this before that line
// changes, or the mark at the old place stays set.
void TDebugManager::ClearDocumentBreakPoint(TDebugAppNode *Node, const TBreakPoint *BreakPoint)
{
    if (Node && BreakPoint)
        SendBreakpoint(Node, BreakPoint, bpsDeleted);
}

// ---------------------------------------------------------------- removal

void TDebugManager::DetachTree(TDebugAppNode *Node)
{
    // Children are detached before their parent. Nodes are only announced as removed here;
    // deleting them is left to the caller.
    for (int i = Node->ChildCount(); i-- > 0;)
        DetachTree(Node->Children(i));
    DetachNode(Node);
    if (Node->IsRoot())
        FNodes.removeAll(Node);
}

void TDebugManager::DetachNode(TDebugAppNode *Node)
{
    // The stop ends before OnNodeRemoved is raised, so the handler does not find a held stop in a
    // node that is going, and pending evaluations have been answered.
    if (FStopNode == Node || (FStopNode && Node->IsRoot() && FStopNode->RootNode() == Node))
        ClearStopState();
    if (OnNodeRemoved)
        OnNodeRemoved(Node);
}

void TDebugManager::RemoveApplication(TDebugApplication *A)
{
    // Closed can arrive more than once for one connection; the later calls end here.
    if (!FApplications.contains(A))
        return;
    if (TDebugAppNode *n = A->FNode) {
        DetachTree(n);
        A->FNode = nullptr;
        delete n;
    }
    FApplications.removeAll(A);
    FSeen.remove(A->SocketPath());
    // The application lives on until the event loop deletes it, so the guarded pointers would not
    // be null yet. Clearing them by hand keeps its deferred stops from being handled.
    for (auto &d : FDeferredStops)
        if (d.first == A)
            d.first = nullptr;
    A->Close();
    A->deleteLater();
}

void TDebugManager::Output(const QString &Text)
{
    if (OnDebugOutput)
        OnDebugOutput(Text);
}

// ---------------------------------------------------------------- the process-wide one

void InitDebugManager()
{
    if (DebugManager)
        return;
    DebugManager = new TDebugManager;
    EvalFunc = [](const QString &Expression, int Option, QString &Value) {
        // A value fetched earlier is used first; otherwise the call blocks in EvaluateExpression
        // until an answer or the timeout. A nonzero Option keeps the quotes around strings.
        if (DebugManager && DebugManager->TakePreparedValue(Expression, Value))
            return;
        Value = DebugManager ? DebugManager->EvaluateExpression(Expression, Option != 0) : QString();
    };
}

void DoneDebugManager()
{
    // The hook goes first, so no evaluation reaches a manager being destroyed. The global is null
    // before the destructor runs, and OnNodeRemoved handlers called from it must not rely on
    // DebugManager.
    EvalFunc = nullptr;
    delete std::exchange(DebugManager, nullptr);
}

} // namespace vel::ide
