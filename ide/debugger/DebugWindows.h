#pragma once
// The call stack ("Очередь вызовов"), the evaluation window ("Вычисление выражений"), the
// debugger view ("Выполняемые приложения") and the log ("Протокол"): tool windows the main
// window docks; the break display feeds them.
#include "ide/debugger/ReportList.h"
#include "ide/desktop/HistoryEdit.h"

class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QAction;

namespace vel {
class TProjectItem;
}

namespace vel::ide {

class TBreakDisplay;
class TDebugAppNode;

struct TCallStackItem {
    quint32 Item = 0;  // the item's handle
    int Line = 0, Column = 0;
    QString Description;
};

class TCallStackForm : public TReportListForm {
public:
    explicit TCallStackForm(TBreakDisplay *Display);
    void AddFrame(TProjectItem *Item, const QString &Description, int Line, int Column);
    void Clear();
    const TCallStackItem *Frame(int Index) const;
    // "Открыть" on a row: the item's script at the frame's line.
    void Open(int Index);

private:
    TBreakDisplay *FDisplay;
    QList<TCallStackItem> FFrames;
};

class TEvalForm : public QWidget {
public:
    explicit TEvalForm(TBreakDisplay *Display);
    THistoryEdit *Expression() const { return FExpression; }
    QPlainTextEdit *ExpResult() const { return FResult; }
    // Enter in the expression: only in break mode, the result (when it comes) is a new line.
    void Evaluate();

private:
    TBreakDisplay *FDisplay;
    THistoryEdit *FExpression;
    QPlainTextEdit *FResult;
};

class TDebuggerView : public QWidget {
public:
    explicit TDebuggerView(TBreakDisplay *Display);
    ~TDebuggerView() override;
    void AddNode(TDebugAppNode *Node);
    void RemoveNode(TDebugAppNode *Node);
    void ForgetItem(TProjectItem *Item);
    // The selected node's actions (enabled exactly when one is selected).
    TDebugAppNode *Selected() const;
    void Select(TDebugAppNode *Node);
    void OpenNode();
    void ResetNode();
    // The main window's "Режим отладки" and "Обновить отладчик" in the pop-up menu.
    void SetMainActions(QAction *DebugMode, QAction *DebugRefresh);
    QAction *OpenAction() const { return FOpen; }
    QAction *ResetAction() const { return FReset; }
    QTreeWidget *Tree() const { return FTree; }

private:
    QTreeWidgetItem *Find(TDebugAppNode *Node) const;
    void DebugNodeUpdate();
    TBreakDisplay *FDisplay;
    QTreeWidget *FTree;
    QAction *FOpen, *FReset, *FSeparator;
};

struct TScriptBookMark {
    quint32 Item = 0;
    int Column = 0, Line = 0;
};

class TLogForm : public QWidget {
public:
    explicit TLogForm(TBreakDisplay *Display);
    void Add(const QString &Text);
    void AddMark(const QString &Text, TProjectItem *Item, int Line, int Column);
    void Clear();
    // The lines a project wrote (its checks, its items' marks, its run's output) go with it.
    void ForgetProject(quint32 Project);
    int Count() const;
    QString Line(int Index) const;
    bool SaveAs(const QString &FileName) const;
    // Double click: a line with a bookmark opens the item at it.
    void Open(int Index);
    QListWidget *List() const { return FList; }

private:
    TBreakDisplay *FDisplay;
    QListWidget *FList;
    void Append(const QString &Text, const TScriptBookMark &Mark, quint32 Project);
    QList<TScriptBookMark> FMarks;  // one per line; Item 0 for none
    QList<quint32> FProjects;       // one per line: the root handle of the project it is about, 0 for none
};

} // namespace vel::ide
