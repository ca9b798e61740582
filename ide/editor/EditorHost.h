#pragma once
// What the script editor needs of the main window and of the debugger's lists. The main
// window implements it (passing the breakpoint calls on to the breakpoint list); every
// operation has a working default, so the editor runs on its own (tests, a bare host).
#include <QString>
#include <functional>

class QAction;

namespace vel {

class TProjectItem;
class TBreakPoint;

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // ---- main window state ----
    virtual TProjectItem *CurrentItem() const { return FCurrentItem; }
    virtual void SetCurrentItem(TProjectItem *Item) { FCurrentItem = Item; }
    // A debugged application is stopped and the IDE is in break mode.
    virtual bool InBreak() const { return false; }
    // The item of the node the application is stopped at (none when not stopped).
    virtual TProjectItem *BreakItem() const { return nullptr; }

    // ---- evaluation ----
    // The debugger option "evaluate the expression under the mouse while stopped".
    virtual bool ToolTipEval() const { return true; }
    // An evaluator is installed (the runtime's EvalFunc by default).
    virtual bool CanEvaluate() const;
    // Evaluates without quoting strings and calls Done once with the result text, on the
    // GUI thread, now or later. The editor never waits for it: an answer that comes after
    // the editor's time-out, or after the mouse moved on, is dropped.
    virtual void Evaluate(const QString &Expression, std::function<void(const QString &Result)> Done);

    // ---- the breakpoint list ----
    // Makes (or takes) the item's breakpoint at Line, enabled and breaking; the record.
    virtual TBreakPoint *AddBreakPointAtLine(TProjectItem *Item, int Line);
    // Frees the item's breakpoint at Line when there is one.
    virtual void RemoveBreakPointAtLine(TProjectItem *Item, int Line);
    // The breakpoint at Line changed (enabled toggled in the editor): the list updates the
    // editor's mark (UpdateBreakPointMark), the running documents and the stored copy.
    virtual void RefreshBreakPointLine(TProjectItem *Item, int Line);
    // The properties dialog of the breakpoint at Line.
    virtual void EditBreakPointAtLine(TProjectItem *Item, int Line) {}
    // Breakpoints moved or went with an edit: the list shows the item again.
    virtual void BreakPointsMoved(TProjectItem *Item) {}
    // The editor's tab changed to an item that is not the current one: the watch and
    // breakpoint lists show it.
    virtual void ShowItemDebugLists(TProjectItem *Item) {}

    // ---- the main window's commands ----
    // The action of the command table by name ("FileClose", "Find", "CommonEditCut",
    // "CommonEditCopy", "CommonEditPaste"); none leaves the entry out of the memo's menu.
    virtual QAction *Action(const QString &Name) const { return nullptr; }
    // The editor options dialog ("Настройки..." of the memo's menu).
    virtual void ShowEditorOptions() {}

private:
    TProjectItem *FCurrentItem = nullptr;
};

} // namespace vel
