// The call stack, evaluation, debugger view and log tool windows the break display feeds.
#include "ide/debugger/DebugWindows.h"
#include "ide/debugger/BreakDisplay.h"
#include "platform/forms/Dialogs.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vel::ide {

namespace {

// The action is added to the owner's own action list, which is what a widget with the
// ActionsContextMenu policy shows as its pop-up menu, in the order of adding. The owner is both
// its parent and the context of the connection, so neither outlives the widget.
QAction *MenuAction(QWidget *Owner, const QString &Caption, std::function<void()> Run)
{
    auto *a = new QAction(Caption, Owner);
    QObject::connect(a, &QAction::triggered, Owner, std::move(Run));
    Owner->addAction(a);
    return a;
}

} // namespace

// ---------------------------------------------------------------- call stack

TCallStackForm::TCallStackForm(TBreakDisplay *Display)
    : TReportListForm(QStringLiteral("Очередь вызовов"),
                      {{QStringLiteral("Элемент"), 150}, {QStringLiteral("Процедура"), 150}, {QStringLiteral("Строка"), 80}}),
      FDisplay(Display)
{
    AddAction(QStringLiteral("Открыть"), {}, [this] { Open(Focused()); });
    // Frames are top-level rows, so the row's index is also its index in FFrames.
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *i) { Open(FList->indexOfTopLevelItem(i)); });
}

void TCallStackForm::AddFrame(TProjectItem *Item, const QString &Description, int Line, int Column)
{
    // The frame keeps the item's handle, not a pointer, so the item can disappear while the stack
    // is still shown; Open looks it up again. A frame and a row are always added together, which
    // keeps their indexes equal.
    FFrames.append({Item->Handle(), Line, Column, Description});
    new QTreeWidgetItem(FList, {Item->Caption() + QStringLiteral(" (") + Item->Name() + QStringLiteral(")"),
                                Description, QString::number(Line + 1)});
    WidenColumnsToContents();
}

void TCallStackForm::Clear()
{
    FFrames.clear();
    FList->clear();
}

const TCallStackItem *TCallStackForm::Frame(int Index) const
{
    // The pointer leads into FFrames and holds only until the next AddFrame or Clear. An index
    // outside the list, such as -1 for no row, gives null.
    return Index >= 0 && Index < FFrames.size() ? &FFrames[Index] : nullptr;
}

void TCallStackForm::Open(int Index)
{
    const TCallStackItem *f = Frame(Index);
    // A missing frame and a handle that no longer yields an item both end as null, and the command
    // then does nothing.
    TProjectItem *item = f ? TProjectItem::FromHandle(f->Item) : nullptr;
    if (!item)
        return;
    FDisplay->Host()->OpenItem(item);
    FDisplay->Host()->ShowReturnPoint(item, f->Line, f->Column);
}

// ---------------------------------------------------------------- evaluation

TEvalForm::TEvalForm(TBreakDisplay *Display) : FDisplay(Display)
{
    setWindowTitle(QStringLiteral("Вычисление выражений"));
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Выражение:"), this));
    FExpression = new THistoryEdit(QStringLiteral("EvalForm"), this);
    box->addWidget(FExpression);
    box->addWidget(new QLabel(QStringLiteral("Результат:"), this));
    FResult = new QPlainTextEdit(this);
    FResult->setReadOnly(true);
    box->addWidget(FResult);
    connect(FExpression, &THistoryEdit::returnPressed, this, &TEvalForm::Evaluate);
}

void TEvalForm::Evaluate()
{
    // Outside break mode Enter does nothing at all: the expression isn't even added to the
    // history.
    if (!FDisplay->InBreak())
        return;
    // The expression is remembered before its answer arrives, so the history doesn't depend on how
    // the evaluation ends.
    FExpression->Remember();
    // Asynchronous: the window stays live while the stopped application answers.
    FDisplay->Manager()->EvaluateAsync(FExpression->text(), false, this,
                                       [this](const QString &v) { FResult->appendPlainText(v); });
}

// ---------------------------------------------------------------- debugger view

namespace {

// AddNode stores the node as a void pointer in the first column, and this casts it back to the
// same type. The row doesn't own the node, so RemoveNode has to run before a node is destroyed. A
// null row gives null, which lets callers pass the current item unchecked.
TDebugAppNode *NodeOf(QTreeWidgetItem *I)
{
    return I ? static_cast<TDebugAppNode *>(I->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

} // namespace

TDebuggerView::TDebuggerView(TBreakDisplay *Display) : FDisplay(Display)
{
    setWindowTitle(QStringLiteral("Выполняемые приложения"));
    FTree = new QTreeWidget(this);
    FTree->setHeaderHidden(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(this))->addWidget(FTree);
    layout()->setContentsMargins(0, 0, 0, 0);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    FOpen = MenuAction(this, QStringLiteral("Открыть"), [this] { OpenNode(); });
    FSeparator = new QAction(this);
    FSeparator->setSeparator(true);
    addAction(FSeparator);
    FReset = MenuAction(this, QStringLiteral("Прекратить отладку"), [this] { ResetNode(); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { OpenNode(); });
    // The row may be null when the selection goes away; the tooltip is then emptied and both
    // actions are disabled.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) {
        FTree->setToolTip(NodeOf(i) ? NodeOf(i)->URL : QString());
        DebugNodeUpdate();
    });
    DebugNodeUpdate();
}

void TDebuggerView::DebugNodeUpdate()
{
    FOpen->setEnabled(Selected() != nullptr);
    FReset->setEnabled(Selected() != nullptr);
}

void TDebuggerView::SetMainActions(QAction *DebugMode, QAction *DebugRefresh)
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // Inserting before the reset action gives the menu this order: open, separator, the two main
    // window actions, separator, reset.
    insertActions(FReset, {DebugMode, DebugRefresh, separator});
}

TDebuggerView::~TDebuggerView()
{
    // The tree is emptied while this object is still whole, because losing the current row can
    // call the currentItemChanged handler, which uses the tree and both actions.
    FTree->clear();
}

QTreeWidgetItem *TDebuggerView::Find(TDebugAppNode *Node) const
{
    // The iterator visits rows at every depth, so a node is found wherever it hangs.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (NodeOf(*it) == Node)
            return *it;
    return nullptr;
}

void TDebuggerView::AddNode(TDebugAppNode *Node)
{
    QTreeWidgetItem *found = nullptr;
    // A node whose parent has no row yet is treated like one without a parent: it is searched for
    // in the whole tree and, if new, placed at the top level.
    QTreeWidgetItem *parent = Node->Parent() ? Node->Parent()->TreeNode : nullptr;
    if (parent) {
        for (int i = 0; i < parent->childCount() && !found; ++i)
            if (NodeOf(parent->child(i)) == Node)
                found = parent->child(i);
    } else
        found = Find(Node);
    // Adding a node that already has a row reuses it, so repeated calls make no duplicates.
    if (!found) {
        found = parent ? new QTreeWidgetItem(parent, {Node->Name}) : new QTreeWidgetItem(FTree, {Node->Name});
        found->setData(0, Qt::UserRole, QVariant::fromValue<void *>(Node));
    }
    Node->TreeNode = found;
    if (found->parent() && !found->parent()->isExpanded())
        found->parent()->setExpanded(true);
}

void TDebuggerView::RemoveNode(TDebugAppNode *Node)
{
    // The guard refreshes the actions at the very end, when the row is gone and the selection may
    // have changed.
    auto update = qScopeGuard([this] { DebugNodeUpdate(); });
    if (QTreeWidgetItem *i = Find(Node)) {
        // Deleting a row also deletes the rows below it, so each node in the branch must drop its
        // TreeNode first. Otherwise a later AddNode for a child of such a node would use a deleted
        // row as the parent.
        std::function<void(QTreeWidgetItem *)> unlink = [&](QTreeWidgetItem *t) {
            if (TDebugAppNode *n = NodeOf(t))
                n->TreeNode = nullptr;
            for (int c = 0; c < t->childCount(); ++c)
                unlink(t->child(c));
        };
        unlink(i);
        delete i;
    }
    // This also covers a node that had no row in the tree.
    Node->TreeNode = nullptr;
}

void TDebuggerView::ForgetItem(TProjectItem *Item)
{
    // Rows and nodes stay; only the link to the item is cut, so OpenNode will try to link the node
    // afresh.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (TDebugAppNode *n = NodeOf(*it); n && n->Item() == Item)
            n->SetItem(nullptr);
}

TDebugAppNode *TDebuggerView::Selected() const
{
    return NodeOf(FTree->currentItem());
}

void TDebuggerView::Select(TDebugAppNode *Node)
{
    // A node without a row gives null here, which clears the current row and so disables both
    // actions.
    FTree->setCurrentItem(Find(Node));
}

void TDebuggerView::OpenNode()
{
    TDebugAppNode *node = Selected();
    if (!node || node->IsRoot())
        return;
    // Linking may fail to find an item, so it is read again below, and nothing is opened or
    // attached if it is still null.
    if (!node->Item())
        FDisplay->LinkDebugNode(node, true);
    if (TProjectItem *item = node->Item()) {
        FDisplay->Host()->OpenItem(item);
        FDisplay->AttachDebugNode(node);
    }
}

void TDebuggerView::ResetNode()
{
    if (TDebugAppNode *node = Selected())
        FDisplay->RemoveNodeBreakpoints(node);
}

// ---------------------------------------------------------------- log

TLogForm::TLogForm(TBreakDisplay *Display) : FDisplay(Display)
{
    setWindowTitle(QStringLiteral("Протокол"));
    FList = new QListWidget(this);
    (new QVBoxLayout(this))->addWidget(FList);
    layout()->setContentsMargins(0, 0, 0, 0);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    MenuAction(this, QStringLiteral("&Очистить"), [this] { Clear(); });
    MenuAction(this, QStringLiteral("&Сохранить как..."), [this] {
        QString name;
        if (PromptForFileName(name, QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все (*.*)|*.*"),
                              QStringLiteral("txt"), {}, {}, true))
            SaveAs(name);
    });
    connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { Open(FList->row(i)); });
}

void TLogForm::Add(const QString &Text)
{
    // A plain line is credited to the project that is current when it is written, so that
    // ForgetProject can remove it later; with no project it gets 0.
    TRootItem *project = FDisplay && FDisplay->Host() ? FDisplay->Host()->CurrentProject() : nullptr;
    Append(Text, {}, project ? project->Handle() : 0);
}

void TLogForm::AddMark(const QString &Text, TProjectItem *Item, int Line, int Column)
{
    // The project comes from the item's root, not from the current project, so a mark goes away
    // with the project it is about. Note that the bookmark's fields run Item, Column, Line, the
    // reverse of the Line and Column arguments.
    TProjectItem *root = Item ? Item->GetRoot() : nullptr;
    Append(Text, {Item ? Item->Handle() : 0, Column, Line}, root ? root->Handle() : 0);
}

void TLogForm::Append(const QString &Text, const TScriptBookMark &Mark, quint32 Project)
{
    // The list rows, FMarks and FProjects are parallel: entry i of each describes line i. Lines
    // must be added and removed in all three at once, or double clicks would open the wrong place.
    FList->addItem(Text);
    FMarks.append(Mark);
    FProjects.append(Project);
    // Making the new line current also scrolls the list to it.
    FList->setCurrentRow(FList->count() - 1);
}

void TLogForm::Clear()
{
    FList->clear();
    FMarks.clear();
    FProjects.clear();
}

void TLogForm::ForgetProject(quint32 Project)
{
    for (int i = int(FProjects.size()) - 1; Project && i >= 0; --i)
        if (FProjects[i] == Project) {
            // takeItem hands the row over to the caller, which has to delete it.
            delete FList->takeItem(i);
            FMarks.removeAt(i);
            FProjects.removeAt(i);
        }
}

int TLogForm::Count() const
{
    return FList->count();
}

QString TLogForm::Line(int Index) const
{
    // An index out of range yields a null item and so an empty string.
    QListWidgetItem *i = FList->item(Index);
    return i ? i->text() : QString();
}

bool TLogForm::SaveAs(const QString &FileName) const
{
    QFile f(FileName);
    // An existing file is overwritten, and text mode writes each '\n' as the platform's line
    // ending.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&f);
    for (int i = 0; i < FList->count(); ++i)
        out << FList->item(i)->text() << '\n';
    return true;
}

void TLogForm::Open(int Index)
{
    // Lines from Add carry a mark with Item 0, so a double click on them does nothing.
    if (Index < 0 || Index >= FMarks.size() || !FMarks[Index].Item)
        return;
    // The mark is copied so that its line and column hold even if FMarks changes while the item is
    // being opened.
    const TScriptBookMark m = FMarks[Index];
    if (TProjectItem *item = TProjectItem::FromHandle(m.Item)) {
        FDisplay->Host()->OpenItem(item);
        FDisplay->Host()->ShowErrorLine(item, m.Line, m.Column);
    }
}

} // namespace vel::ide
