// TBreakDisplay: the main window's break state and its handling of the debug manager's events
// (nodes, locks, breakpoints, stops, resumes).
#include "ide/debugger/BreakDisplay.h"
#include "ide/debugger/BPList.h"
#include "ide/debugger/DebugWindows.h"
#include "ide/debugger/WatchList.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/DroppedError.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"
#include <QFileInfo>
#include <QScopeGuard>

namespace vel::ide {

// The table is built on the first call and kept until the program ends, so references to its
// entries stay valid between calls.
const QList<TDebugCommandInfo> &DebugCommands()
{
    static const QList<TDebugCommandInfo> commands = {
        {TDebugCommand::Run, "DebugRun", QStringLiteral("Пуск"), QKeySequence(Qt::Key_F9), 5, {}, true},
        {TDebugCommand::Mode, "DebugMode", QStringLiteral("Режим отладки"), QKeySequence(Qt::CTRL | Qt::Key_D), 0, {}, true},
        {TDebugCommand::Refresh, "DebugRefresh", QStringLiteral("Обновить отладчик"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), 0, QStringLiteral("Обновить отладчик"), true},
        {TDebugCommand::Reset, "DebugReset", QStringLiteral("Прекратить отладку"), QKeySequence(Qt::Key_F2), 0,
         QStringLiteral("Прекратить отладку"), true},
        {TDebugCommand::StepOver, "DebugStepOver", QStringLiteral("Следующая инструкция"), QKeySequence(Qt::Key_F8), 1,
         QStringLiteral("Следующая инструкция"), true},
        {TDebugCommand::StepIn, "DebugStepIn", QStringLiteral("Войти в инструкцию"), QKeySequence(Qt::Key_F7), 2,
         QStringLiteral("Войти в инструкцию"), true},
        {TDebugCommand::StepOut, "DebugStepOut", QStringLiteral("Выйти из инструкции"),
         QKeySequence(Qt::CTRL | Qt::Key_F8), 3, QStringLiteral("Выйти из инструкции"), true},
        {TDebugCommand::Stop, "DebugStop", QStringLiteral("&Прервать инструкцию"), QKeySequence(Qt::CTRL | Qt::Key_F2),
         4, QStringLiteral("Прервать выполнение инструкции"), true},
        {TDebugCommand::RunToCursor, "DebugRunToCursor", QStringLiteral("Выполнить до курсора"),
         QKeySequence(Qt::Key_F4), 0, QStringLiteral("Выполнить до курсора"), false},
        {TDebugCommand::ShowExecutionPoint, "DebugShowExecutionPoint", QStringLiteral("Текущая инструкция"), {}, 0,
         QStringLiteral("Показать текущую инструкцию"), true},
        {TDebugCommand::CauseBreak, "DebugCauseBreak", QStringLiteral("Остановить на ближайшей инструкции"), {}, 0,
         QStringLiteral("Остановить на ближайшей инструкции"), true},
        {TDebugCommand::Evaluate, "DebugEvaluate", QStringLiteral("Вычислить выражение"),
         QKeySequence(Qt::CTRL | Qt::Key_F7), 0, QStringLiteral("Вычислить выражение"), true},
        {TDebugCommand::AddWatch, "DebugAddWatch", QStringLiteral("Контрольное значение"),
         QKeySequence(Qt::CTRL | Qt::Key_F5), 0, QStringLiteral("Добавить контрольное значение"), true},
        {TDebugCommand::AddBreakPoint, "DebugAddBreakPoint", QStringLiteral("Контрольная точка"), {}, 0,
         QStringLiteral("Добавить контрольную точку"), true},
    };
    return commands;
}

// Creates the windows first, because the manager's events work on them. A stop arrives in two
// steps: OnBreak records and shows it through ShowBreak, and OnBreakShown then begins break mode
// through EnterBreakMode. LeaveBreak ends both.
TBreakDisplay::TBreakDisplay(IDebuggerHost *Host, TDebugManager *Manager, QObject *Parent)
    : QObject(Parent), FHost(Host), FManager(Manager)
{
    FCallStack = new TCallStackForm(this);
    FWatchList = new TWatchListForm(this);
    FBPList = new TBPListForm(this);
    FView = new TDebuggerView(this);
    FLog = new TLogForm(this);
    FEval = new TEvalForm(this);
    FManager->OnNodeAdded = [this](TDebugAppNode *n) { DebugNodeAdded(n); };
    FManager->OnNodeRemoved = [this](TDebugAppNode *n) { DebugNodeRemoved(n); };
    FManager->OnBreak = [this](TDebugAppNode *n, int reason, const TDebugError *e) { DebugBreak(n, reason, e); };
    FManager->OnBreakShown = [this](TDebugAppNode *n) { EnterBreakMode(n); };
    FManager->OnDebugOutput = [this](const QString &t) { DebugOutput(t); };
}

TBreakDisplay::~TBreakDisplay()
{
    // The handlers capture this display, so they are taken off the manager before the display
    // goes; an event arriving later would otherwise call into a destroyed object.
    if (FManager) {
        FManager->OnNodeAdded = nullptr;
        FManager->OnNodeRemoved = nullptr;
        FManager->OnBreak = nullptr;
        FManager->OnBreakShown = nullptr;
        FManager->OnDebugOutput = nullptr;
    }
    // The windows the main window did not take into its docks go with the display.
    for (QWidget *w : std::initializer_list<QWidget *>{FCallStack, FWatchList, FBPList, FView, FLog, FEval})
        if (w && !w->parent())
            delete w;
}

TProjectItem *TBreakDisplay::ExecutionItem() const
{
    // The execution point is kept as a handle and looked up at each use. Handle 0 means there is
    // none, and callers test the result for null.
    return FExecItem ? TProjectItem::FromHandle(FExecItem) : nullptr;
}

QList<TDebugAppNode *> TBreakDisplay::ItemNodes(TProjectItem *Item) const
{
    // The result is a copy holding only nodes that still exist, so callers may attach or forget
    // nodes while they loop over it. A null item gives an empty list.
    QList<TDebugAppNode *> out;
    if (Item)
        for (const QPointer<TDebugAppNode> &n : FItemNodes.value(Item->Handle()))
            if (n)
                out << n;
    return out;
}

// ---------------------------------------------------------------- saving

void TBreakDisplay::SaveDebugInfo(TProjectItem *Item)
{
    if (!Item || !FHost->StoreDebugInfo())
        return;
    // The guard unlocks the root on every way out from here, also when the write throws. It is set
    // up after the early return, which therefore unlocks nothing.
    auto unlock = qScopeGuard([Item] { Item->GetRoot()->Unlock(); });
    Item->WriteDebugInfo();
}

void TBreakDisplay::LoadDebugInfo(TProjectItem *Item)
{
    // Read once a load: the lists and the editor's marks hold the objects read then.
    if (!Item || !FHost->StoreDebugInfo() || Item->DebugInfoRead())
        return;
    // As in SaveDebugInfo, the root is unlocked even when reading throws.
    auto unlock = qScopeGuard([Item] { Item->GetRoot()->Unlock(); });
    Item->LoadDebugInfo();
}

// ---------------------------------------------------------------- linking

QString TBreakDisplay::ProjectFileOf(TDebugAppNode *Node) const
{
    // A document named by a project file names it; otherwise the application's command line does.
    const QString url = Node->TopDocument()->URL;
    // The URL counts as a project file only when it is an absolute path whose extension has a
    // factory; a web address or a bare name falls through to the application.
    if (QFileInfo(url).isAbsolute() && ProjectItemManager && ProjectItemManager->FactoryByExt(QFileInfo(url).suffix()))
        return url;
    TDebugApplication *a = Node->Application();
    // An empty result means no project file is known, and LinkDebugNode then leaves the node
    // unlinked.
    return a ? a->ProjectFile() : QString();
}

TProjectItem *TBreakDisplay::ItemOfDocument(TRootItem *Project, TDebugAppNode *Node) const
{
    // The project's own script is named after the project file, its title or caption; an
    // item's script after its path, name or caption.
    const QString url = Node->URL, name = Node->Name;
    // Comparing QFileInfo objects also matches the same file when its path is written differently.
    const QFileInfo file(Project->FileName());
    // The empty test matters because a project may have an empty title or caption, which a
    // document without a name would otherwise match.
    for (const QString &n : {url, name})
        if (n == Project->FileName() || (!n.isEmpty() && (n == Project->Title || n == Project->Caption() ||
                                                           n == Project->Name() || QFileInfo(n) == file)))
            return Project;
    for (const QString &n : {url, name}) {
        try {
            if (TProjectItem *i = Project->GetItem(n, false))
                return i;
        } catch (...) {
            DropError("a name the project cannot resolve is none of its items; the next name is tried");
        }
    }
    // The last attempt goes through the items level by level, since children join the end of the
    // queue. When two items match, the one nearer the project wins; null means no match.
    QList<TProjectItem *> queue = Project->Children();
    while (!queue.isEmpty()) {
        TProjectItem *i = queue.takeFirst();
        if (i->Name() == name || i->Caption() == name || i->GetPath() == url)
            return i;
        queue << i->Children();
    }
    return nullptr;
}

// Finds the node's item, loads it if allowed, then gives the node its text and breakpoints.
// Without Force or the option, only projects already open and items already loaded are used. It
// can be called again for a linked node: the search is skipped and the later steps are repeated,
// as ShowBreak does when a stop needs a document's item.
void TBreakDisplay::LinkDebugNode(TDebugAppNode *Node, bool Force)
{
    if (!Node || Node->IsRoot())
        return;
    const bool load = Force || CurrentDebugOptions().AutoLoadRunningItems;
    if (!Node->Item()) {
        const QString file = ProjectFileOf(Node);
        if (file.isEmpty() || !ProjectItemManager || !ProjectItemManager->FactoryByExt(QFileInfo(file).suffix()))
            return;
        // OpenProjectFile may bring in a project that is not open yet; FindProject is the choice
        // when nothing may be loaded.
        TRootItem *project = load ? FHost->OpenProjectFile(file) : FHost->FindProject(file);
        if (project)
            Node->SetItem(ItemOfDocument(project, Node));
    }
    TProjectItem *item = Node->Item();
    if (!item)
        return;
    // This runs on every later return. The error is caught inside because an exception leaving the
    // guard's destructor would end the program.
    auto unlock = qScopeGuard([item] {
        try {
            item->GetRoot()->Unlock();
        } catch (...) {
            DropError("a project that went away meanwhile has nothing left to unlock");
        }
    });
    if (load && !item->Loaded()) {
        FHost->LoadItem(item);
        // Read only when loaded now: a loaded item's lists are already the live ones.
        LoadDebugInfo(item);
    }
    // An item that may not be loaded stays linked to the node, but has no text or breakpoints to
    // hand over yet.
    if (!item->Loaded())
        return;
    try {
        // The parser needs the item's lines to turn a stop's line and column into a character
        // position. An empty text leaves the parser as it was.
        const QString text = item->ScriptText();
        if (!text.isEmpty())
            Node->Parser.SetText(text.split(QStringLiteral("\r\n")), true);
        if (FHost->StoreDebugInfo())
            ApplyNodeBreakpoints(Node);
    } catch (...) {
        DropError("the node stays linked without its text or breakpoints");
    }
}

namespace {

// Set or Clear of the manager for each breakpoint of the node's loaded item.
void ForNodeBreakpoints(TDebugManager *Manager, TDebugAppNode *Node,
                        void (TDebugManager::*Change)(TDebugAppNode *, const TBreakPoint *))
{
    // An item that is not loaded is skipped, as is a node without one, so callers need not test
    // for either.
    TProjectItem *item = Node ? Node->Item() : nullptr;
    if (!item || !item->Loaded())
        return;
    for (int i = 0; i < item->BreakPoints()->Count(); ++i)
        (Manager->*Change)(Node, item->BreakPoints()->GetItems(i));
}

} // namespace

void TBreakDisplay::ApplyNodeBreakpoints(TDebugAppNode *Node)
{
    ForNodeBreakpoints(FManager, Node, &TDebugManager::SetDocumentBreakPoint);
}

void TBreakDisplay::RemoveNodeBreakpoints(TDebugAppNode *Node)
{
    ForNodeBreakpoints(FManager, Node, &TDebugManager::ClearDocumentBreakPoint);
}

// Takes one debug lock for each node of the item. The contains test keeps a second call for the
// same node from taking another lock that ForgetNode would never release. With two running
// documents of one item two locks are held, and the designer stays read-only until both are
// forgotten.
void TBreakDisplay::AttachDebugNode(TDebugAppNode *Node)
{
    TProjectItem *item = Node ? Node->Item() : nullptr;
    if (!item || ItemNodes(item).contains(Node))
        return;
    item->DebugLock();
    FItemNodes[item->Handle()].append(Node);
    if (item->Designer())
        item->Designer()->SetReadOnly(true);
    FHost->EnterDebug(item);
}

// Drops the node from its item's list, releasing the lock it took.
void TBreakDisplay::ForgetNode(TDebugAppNode *Node)
{
    TProjectItem *item = Node->Item();
    if (!item)
        return;
    // Only a node that was really in the list gives its lock back, so a node that was linked but
    // never attached, or was forgotten already, changes no count.
    auto it = FItemNodes.find(item->Handle());
    if (it != FItemNodes.end() && it->removeAll(Node) > 0) {
        item->DebugUnlock();
        // The entry is erased once its last node is gone; the iterator is not used after that.
        if (it->isEmpty())
            FItemNodes.erase(it);
        // The count is read after the unlock. Only when the last lock is gone does the designer
        // become editable and the host leave debugging for this item.
        if (item->DebugLockCount() == 0 && item->Loaded()) {
            if (item->Designer())
                item->Designer()->SetReadOnly(false);
            FHost->LeaveDebug(item);
        }
    }
}

// ---------------------------------------------------------------- the manager's events

void TBreakDisplay::DebugNodeAdded(TDebugAppNode *Node)
{
    // Roots appear in the view too, but only nodes below them are linked to items.
    FView->AddNode(Node);
    if (Node->IsRoot())
        return;
    try {
        if (!Node->Item())
            LinkDebugNode(Node, false);
    } catch (...) {
        DropError("an application whose project cannot be had stays unlinked");
    }
    // This stands outside the try block: a node that could not be linked has no item, and
    // AttachDebugNode ignores it.
    AttachDebugNode(Node);
}

void TBreakDisplay::DebugNodeRemoved(TDebugAppNode *Node)
{
    FView->RemoveNode(Node);
    if (Node->IsRoot())
        return;
    // Break mode ends while the node still has its item, because LeaveBreak needs the item to
    // clear the execution point and the watches.
    if (Node == FBreakNode)
        LeaveBreak();
    if (Node->Item()) {
        try {
            RemoveNodeBreakpoints(Node);
        } catch (...) {
            DropError("the application is gone, and its breakpoints with it");
        }
        // ForgetNode finds the list and the lock through the node's item, so the link is cut only
        // afterwards.
        ForgetNode(Node);
    }
    Node->SetItem(nullptr);
}

void TBreakDisplay::DebugBreak(TDebugAppNode *Node, int, const TDebugError *Error)
{
    // While a stop is shown, the error of a further one is not recorded; ShowBreak resumes that
    // one at once.
    if (!FBreakNode) {
        FHasPendingBreakError = Error != nullptr;
        FPendingBreakError = Error ? *Error : TDebugError{};
    }
    FPendingBreakNode = Node;
    ShowBreak();
}

void TBreakDisplay::ShowBreak()
{
    // One stop is shown at a time. If node A is shown and node B stops, B is continued; a repeated
    // stop of A changes nothing.
    if (FBreakNode) {
        // A stop is shown already: the new one goes on unseen.
        if (FPendingBreakNode && FPendingBreakNode != FBreakNode)
            FManager->ResumeNode(FPendingBreakNode, braContinue, eraSkipErrorStatement, false);
        return;
    }
    FBreakNode = FPendingBreakNode;
    FHasBreakError = FHasPendingBreakError;
    FBreakError = FPendingBreakError;
    TDebugAppNode *node = FBreakNode;
    if (!node)
        return;
    // A stop in a document without an item has no source to show, so it is continued at once and
    // the state just taken over is cleared.
    if (!node->Item()) {
        FManager->ResumeNode(node, braContinue, eraSkipErrorStatement, false);
        LeaveBreak();
        return;
    }
    try {
        bool first = true;
        for (const axdebug::TStackFrame &f : FManager->StackFrames()) {
            // Frames are matched to nodes by their document, within the stopped node's own tree. A
            // frame whose document is not there is left out of the call stack.
            TDebugAppNode *doc = node->RootNode()->FindByDocument(f.Document);
            if (!doc)
                continue;
            // Here linking is forced: the project is opened and the item loaded even when
            // automatic loading is off, since the user needs the source.
            if (!doc->Item())
                LinkDebugNode(doc, true);
            TProjectItem *item = doc->Item();
            if (!item)
                continue;
            const int line = f.Line, column = qMax(0, f.CharPosition);
            // The first frame that leads to an item becomes the execution point, which may lie in
            // another item than the stopped node's. Later frames only add to the call stack.
            if (first) {
                first = false;
                FExecItem = item->Handle();
                FExecLine = line;
                FExecColumn = column;
                FExecutionPos = qMax(0, doc->Parser.PositionOfLine(line)) + column;
            }
            FCallStack->AddFrame(item, f.Description, line, column);
        }
        // The member is tested again instead of the local node, because LeaveBreak clears it if
        // the stop ends while the frames are being linked.
        if (TProjectItem *item = FBreakNode ? FBreakNode->Item() : nullptr) {
            FHost->OpenItem(item);
            if (TProjectItem *at = ExecutionItem())
                FHost->ShowExecPoint(at, FExecLine, FExecColumn, FHasBreakError);
        }
        // Listeners hear of the stop before the error dialog opens, as the dialog holds up the
        // rest of this method.
        emit BreakStateChanged();
        if (FHasBreakError) {
            const TModalResult r = MessageDlg(ErrorText(FBreakError), mtError, TMsgDlgButtons{mbAbort, mbIgnore});
            if (r == mrAbort)
                FBreakErrorAction = eraAbortCallAndReturnErrorToCaller;
            else if (r == mrIgnore)
                FBreakErrorAction = eraSkipErrorStatement;
            // A stop with an error is resumed as soon as the dialog closes. If the answer is
            // neither button, the action stays at its earlier value, which LeaveBreak resets to
            // aborting the call.
            ResumeAfterError(FBreakErrorAction);
        }
    } catch (...) {
        // If the stop cannot be shown, the script is continued so that it does not hang at a place
        // the user cannot see.
        if (FBreakNode)
            FManager->ResumeNode(FBreakNode, braContinue, eraSkipErrorStatement, false);
        LeaveBreak();
    }
}

QString TBreakDisplay::ErrorText(const TDebugError &Error)
{
    return Error.Source + QStringLiteral("\n\r") + Error.Description;
}

void TBreakDisplay::EnterBreakMode(TDebugAppNode *Node)
{
    if (!Node || Node != FBreakNode)
        return;  // a stop that ended before it was shown
    TProjectItem *item = Node->Item();
    // This is the only place that turns break mode on, so stepping commands stay disabled between
    // ShowBreak and this call.
    FInBreak = true;
    FWatchList->ShowItem(item);
    // The watches get values only now, after the list shows the item they belong to.
    if (item)
        FWatchList->EvaluateAll();
    emit BreakStateChanged();
}

void TBreakDisplay::ActivateApplicationOf(TDebugAppNode *Node)
{
    TProjectItem *item = Node ? Node->Item() : nullptr;
    TDebugApplication *app = Node ? Node->RootNode()->Application() : nullptr;
    // Without an item or a project root no window is activated. A missing application is passed on
    // as process 0.
    if (auto *root = item ? dynamic_cast<TRootItem *>(item->GetRoot()) : nullptr)
        FHost->ActivateApplicationWindow(root->Title, app ? app->ProcessId() : 0);
}

void TBreakDisplay::ResumeAfterError(int ErrorAction)
{
    ActivateApplicationOf(FBreakNode);
    if (FBreakNode)
        FManager->ResumeNode(FBreakNode, braContinue, ErrorAction, false);
    // LeaveBreak comes last because it clears FBreakNode, which the two steps above still need.
    LeaveBreak();
}

void TBreakDisplay::ResumeDebugging(TBreakResumeAction Action)
{
    // The node is copied because LeaveBreak clears the member. The state is cleared before the
    // script runs on, so that a stop coming during ResumeNode meets no shown stop and is not
    // continued unseen.
    TDebugAppNode *node = FBreakNode;
    ActivateApplicationOf(node);
    LeaveBreak();
    // A stop whose node went before break mode began has nothing left to resume.
    if (node)
        FManager->ResumeNode(node, Action, eraSkipErrorStatement, true);
}

// Brings the display back to having no stop, and may be called when there is none. Everything that
// needs the stopped item is done before FBreakNode is cleared.
void TBreakDisplay::LeaveBreak()
{
    FInBreak = false;
    FCallStack->Clear();
    if (TProjectItem *item = FBreakNode ? FBreakNode->Item() : nullptr) {
        FHost->ClearExecPoint(item);
        // The execution point may have been shown in another item than the stopped one; then both
        // are cleared.
        if (TProjectItem *at = ExecutionItem(); at && at != item)
            FHost->ClearExecPoint(at);
        // Watch values belong to the stop that ends here, so each is emptied before the list is
        // shown again.
        for (int i = 0; i < item->DebugExpressions()->Count(); ++i) {
            TDebugExpression *w = item->DebugExpressions()->GetItems(i);
            QString forget;
            FManager->PrepareValue(w->Expression, QString());  // the value goes, nothing is asked
            w->Evaluate(forget);
        }
        FWatchList->ShowItem(item);
    }
    FBreakNode = nullptr;
    FPendingBreakNode = nullptr;
    FHasBreakError = FHasPendingBreakError = false;
    FBreakError = FPendingBreakError = {};
    // Position -1 marks that there is no execution point; position 0 would be a real place, the
    // start of the script.
    FExecutionPos = -1;
    FBreakErrorAction = eraAbortCallAndReturnErrorToCaller;
    FExecItem = 0;
    FExecLine = FExecColumn = -1;
    // The signal goes out last, so listeners that ask Enabled already see the cleared state.
    emit BreakStateChanged();
}

void TBreakDisplay::DebugOutput(const QString &Text)
{
    // The size is tested before the text is added: at 3000 the log still grows, at 3001 it is
    // emptied and holds only the new text.
    if (FLog->Count() > 3000)
        FLog->Clear();
    FLog->Add(Text);
}

// ---------------------------------------------------------------- projects

void TBreakDisplay::DetachProjectDebugging(TProjectItem *Item)
{
    if (!Item)
        return;
    // The loop works on a copy, as ForgetNode changes the list behind it.
    const QList<TDebugAppNode *> nodes = ItemNodes(Item);
    for (int i = nodes.size(); i-- > 0;) {
        TDebugAppNode *node = nodes[i];
        try {
            // Breakpoints are found through the node's item, so they are removed before the link
            // is cut below.
            RemoveNodeBreakpoints(node);
        } catch (...) {
            DropError("an application that no longer answers has no breakpoints left to remove");
        }
        // A stop in this node is continued first; once detached, the node would have no item for
        // LeaveBreak to clean up.
        if (FInBreak && FBreakNode == node)
            ResumeDebugging(braContinue);
        ForgetNode(node);  // the lock the node took goes with it
        node->SetItem(nullptr);
    }
    // What is left under the handle can only be entries of nodes that no longer exist, which
    // ItemNodes passed over.
    FItemNodes.remove(Item->Handle());
    for (TProjectItem *child : Item->Children())
        DetachProjectDebugging(child);
    // Children are detached by the recursion, but only the item without a parent, the project
    // itself, is taken from the view.
    if (!Item->Parent())
        FView->ForgetItem(Item);
}

void TBreakDisplay::AttachRunningProject(TRootItem *Project)
{
    if (!Project || !FManager->Connected())
        return;
    QList<TDebugAppNode *> linked;
    // The lambda is held in a std::function so that it can call itself. It begins with the
    // children, so the top nodes themselves are never linked.
    std::function<void(TDebugAppNode *)> walk = [&](TDebugAppNode *n) {
        for (int i = 0; i < n->ChildCount(); ++i) {
            TDebugAppNode *doc = n->Children(i);
            if (!doc->Item() && QFileInfo(ProjectFileOf(doc)) == QFileInfo(Project->FileName()))
                doc->SetItem(ItemOfDocument(Project, doc));
            // Nodes linked earlier are collected as well. AttachDebugNode ignores those already
            // attached, so they take no second lock.
            if (doc->Item() && doc->Item()->GetRoot() == Project) {
                AttachDebugNode(doc);
                linked << doc;
            }
            walk(doc);
        }
    };
    for (int i = 0; i < FManager->NodeCount(); ++i)
        walk(FManager->Nodes(i));
    // Set up before the storage test, so the project is unlocked on that return too.
    auto unlock = qScopeGuard([Project] {
        try {
            Project->Unlock();
        } catch (...) {
            DropError("a project that went away meanwhile has nothing left to unlock");
        }
    });
    if (!FHost->StoreDebugInfo())
        return;
    try {
        // Stored breakpoints are read before the loop below hands them to the nodes, and not again
        // once read, since that would replace objects already in use.
        if (!Project->DebugInfoRead())
            Project->LoadDebugInfo();
    } catch (...) {
        DropError("stored debug information that cannot be read leaves the lists as they are", TDropKind::Noteworthy);
    }
    // Each node has its own try block, so a failing one does not keep the rest from getting their
    // text and breakpoints.
    for (TDebugAppNode *n : linked) {
        try {
            if (n->Item() && n->Item()->Loaded()) {
                const QString text = n->Item()->ScriptText();
                if (!text.isEmpty())
                    n->Parser.SetText(text.split(QStringLiteral("\r\n")), true);
            }
            ApplyNodeBreakpoints(n);
        } catch (...) {
            DropError("a node whose text or breakpoints cannot be had stays linked without them");
        }
    }
}

// ---------------------------------------------------------------- commands

bool TBreakDisplay::Enabled(TDebugCommand Command) const
{
    TProjectItem *current = FHost->CurrentItem();
    TRootItem *project = FHost->CurrentProject();
    const bool codeItem = current && current->Loaded() && current->Contents().Contains(icCode);
    switch (Command) {
    // Run doubles as continue: during a stop it is enabled even when the current project could not
    // be started.
    case TDebugCommand::Run: return FInBreak || FHost->CanRunCurrentProject();
    case TDebugCommand::Mode: return true;
    case TDebugCommand::Refresh: return FManager && FManager->Connected();
    case TDebugCommand::Reset: return project && !ItemNodes(project).isEmpty();
    case TDebugCommand::StepOver:
    case TDebugCommand::StepIn:
    case TDebugCommand::StepOut:
    case TDebugCommand::Stop:
    case TDebugCommand::RunToCursor:
    case TDebugCommand::ShowExecutionPoint: return current && FInBreak;
    // The lock count is above 0 while at least one running document is attached to the project.
    case TDebugCommand::CauseBreak: return project && project->DebugLockCount() > 0;
    case TDebugCommand::Evaluate:
    case TDebugCommand::AddWatch:
    case TDebugCommand::AddBreakPoint: return codeItem;
    }
    return false;
}

bool TBreakDisplay::Checked(TDebugCommand Command) const
{
    return Command == TDebugCommand::Mode && FManager && FManager->Connected();
}

void TBreakDisplay::Execute(TDebugCommand Command)
{
    switch (Command) {
    case TDebugCommand::Run:
        // Uses the same FInBreak test as Enabled, so a stopped script is continued rather than the
        // project started again.
        if (FInBreak)
            ResumeDebugging(braContinue);
        else
            FHost->RunCurrentProject();
        break;
    case TDebugCommand::Mode: FManager->SetConnected(!FManager->Connected()); break;
    case TDebugCommand::Refresh: FManager->Reconnect(); break;
    // A missing current project is harmless here, because DetachProjectDebugging returns at once
    // for null.
    case TDebugCommand::Reset: DetachProjectDebugging(FHost->CurrentProject()); break;
    case TDebugCommand::StepOver: ResumeDebugging(braStepOver); break;
    case TDebugCommand::StepIn: ResumeDebugging(braStepInto); break;
    case TDebugCommand::StepOut: ResumeDebugging(braStepOut); break;
    case TDebugCommand::Stop: ResumeDebugging(braAbort); break;
    case TDebugCommand::RunToCursor: break;
    case TDebugCommand::ShowExecutionPoint:
        if (FBreakNode && FExecutionPos >= 0) {
            int column = 0, line = 0;
            FBreakNode->Parser.PositionToColumnLine(FExecutionPos, column, line);
            if (TProjectItem *at = ExecutionItem())
                FHost->ShowExecPoint(at, line, column, false);
        }
        break;
    case TDebugCommand::CauseBreak:
        // With no current project the list is empty and the loop does nothing; nodes without an
        // application are passed over.
        for (TDebugAppNode *n : ItemNodes(FHost->CurrentProject()))
            if (n->Application())
                n->Application()->CauseBreak();
        break;
    case TDebugCommand::Evaluate: FHost->ShowDockedForm(FEval); break;
    case TDebugCommand::AddWatch: FWatchList->AddWatch(); break;
    case TDebugCommand::AddBreakPoint: FBPList->AddAtCaret(); break;
    }
}

} // namespace vel::ide
