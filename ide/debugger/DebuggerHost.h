#pragma once
// What the debugger needs of the main window and the script editor; the main window
// implements it (the debugger is below them and never includes them).
#include <QString>

class QWidget;

namespace vel {
class TProjectItem;
class TRootItem;
class TBreakPoint;
} // namespace vel

namespace vel::ide {

class IDebuggerHost {
public:
    virtual ~IDebuggerHost() = default;

    // ---- projects ----
    // An open project of that file, else none.
    virtual TRootItem *FindProject(const QString &FileName) = 0;
    // An open project of that file, or the file opened now; none when it cannot be.
    virtual TRootItem *OpenProjectFile(const QString &FileName) = 0;
    virtual TRootItem *CurrentProject() = 0;
    virtual TProjectItem *CurrentItem() = 0;
    // Loads the item for editing; raises when it cannot.
    virtual void LoadItem(TProjectItem *Item) = 0;
    // The IDE option: breakpoints and watches are kept with the items.
    virtual bool StoreDebugInfo() = 0;
    // "Пуск" outside break mode.
    virtual bool CanRunCurrentProject() { return false; }
    virtual void RunCurrentProject() {}

    // ---- the script editor ----
    // Opens the item's script (without its designer).
    virtual void OpenItem(TProjectItem *Item) = 0;
    virtual void ShowExecPoint(TProjectItem *, int /*Line*/, int /*Column*/, bool /*ErrorStyle*/) {}
    virtual void ClearExecPoint(TProjectItem *) {}
    virtual void ShowReturnPoint(TProjectItem *, int /*Line*/, int /*Column*/) {}
    virtual void ShowErrorLine(TProjectItem *, int /*Line*/, int /*Column*/) {}
    virtual void GotoLine(TProjectItem *, int /*Line*/, int /*Column*/) {}
    // The item's tab read-only with the debug mark, and back.
    virtual void EnterDebug(TProjectItem *) {}
    virtual void LeaveDebug(TProjectItem *) {}
    // The gutter mark of a breakpoint (shown after its Enabled), or no mark at the line.
    virtual void UpdateBreakPointMark(TProjectItem *, const TBreakPoint *) {}
    virtual void ClearBreakPointMark(TProjectItem *, int /*Line*/) {}
    // The caret line of the item's editor memo and its text; false without a memo.
    virtual bool CaretLine(TProjectItem *, int & /*Line*/, QString & /*Text*/) { return false; }
    // The line's text in the item's editor (for the leading blanks of "Показать").
    virtual QString LineText(TProjectItem *, int /*Line*/) { return {}; }

    // ---- windows ----
    virtual void ShowDockedForm(QWidget *) {}
    // The running application's window to the front: the top window of its process (Pid 0:
    // unknown), else the window of its title; nothing when none.
    virtual void ActivateApplicationWindow(const QString & /*Title*/, qint64 /*Pid*/) {}
};

} // namespace vel::ide
