#pragma once
// TScriptEditor ("Редактор"): one tab per open project item, each with a memo that edits
// the item's script and shows the debugger's state in the text: breakpoint marks, the
// execution point, error and return lines, the read-only state while the item is
// debugged and the evaluation tooltip while the script is stopped.
//
// Breakpoints live in the item (TBreakPoints). While a tab is open each breakpoint has a
// gutter marker in the memo; markers move with their lines through every edit, so after an
// edit the breakpoints' lines are read back from their markers. Lines that an edit deletes
// take their breakpoints with them; where an edit joins two lines, the line whose text
// remains keeps its breakpoint (the upper one when both do).
#include "ide/editor/EditorHost.h"
#include "ide/editor/KRIdeRes.h"
#include "ide/editor/SearchDialogs.h"
#include "ide/editor/SyntaxSettings.h"
#include "platform/rtl/StringList.h"
#include <Qsci/qsciscintilla.h>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QsciPrinter;
class QTabWidget;
class QTimer;

namespace vel {

class TProjectItem;
class TBreakPoint;
class TCodeDesigner;
class TCodeNavigator;
class TSyntaxParser;

// The memo of a tab: reports mouse moves and Ctrl+Space to the editor; Ctrl+J offers the code
// templates of its language.
class TEditorMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TEditorMemo(QWidget *Parent = nullptr);
    QString TemplatesType; // the language whose code templates Ctrl+J offers
signals:
    void MouseMoved(QPoint Pos);
    // The keyboard focus went to another window or widget.
    void FocusLeft();
    void CompletionAsked();
    void MenuAsked(QPoint GlobalPos);
    void OverwriteChanged(bool Overwrite);
    void BreakPointAsked();

protected:
    bool event(QEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
};

class TEditorEntry {
public:
    TEditorMemo *Memo = nullptr;      // owned by the tab control
    bool Modified = false;
    bool Debugging = false;
    TProjectItem *Item = nullptr;
    qint32 LineCount = 0;
    TSyntaxParser *SyntaxParser = nullptr;  // owned by the memo

    // The line of the execution point (-1 when none), read from its marker.
    int ExecLine() const;
    // The style the execution line has under the execution point (its breakpoint's).
    int SavedStyle() const;

private:
    friend class TScriptEditor;
    QHash<int, int> FMarks;          // breakpoint ID -> gutter marker handle
    QList<int> FDoomed;               // breakpoint IDs whose lines an edit is deleting
    int FExecHandle = -1;
    bool FExecError = false;
    int FTempLine = -1;               // ShowErrorLine / ShowReturnPoint
    TIdeMark FTempStyle = lsNone;
    TCodeDesigner *FCode = nullptr;   // the language's code designer over FCodeLines
    TStringList FCodeLines;
    bool FCodeStale = true;
    QString FBase;                    // the item's script as the memo last took it
    std::shared_ptr<bool> FAlive;     // lets the script's change hook outlive the entry
};

class TScriptEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit TScriptEditor(EditorHost *Host = nullptr, QWidget *Parent = nullptr);
    ~TScriptEditor() override;

    EditorHost *Host() const { return FHost; }
    void SetNavigator(TCodeNavigator *Navigator);
    TCodeNavigator *Navigator() const;
    void SetSyntaxSettings(const TSyntaxSettings &Settings) { FSyntax = Settings; }
    const TSyntaxSettings &SyntaxSettings() const { return FSyntax; }
    // How long an evaluation tooltip waits for its value (3000 ms).
    void SetEvalTimeout(int Ms) { FEvalTimeout = Ms; }

    // ---- what the main window, the lists and the log call ----
    TEditorEntry *OpenEditor(TProjectItem *Item);
    void Activate(TProjectItem *Item);
    void RefreshTab(TProjectItem *Item);
    void CommitText(TProjectItem *Item);
    // The memo's text into the item's script, without the commit's clean-up: a handler the
    // designer makes next goes into what was typed.
    void SyncText(TEditorEntry *E);
    void MoveEntry(TProjectItem *OldItem, TProjectItem *NewItem);
    void ShowErrorLine(TProjectItem *Item, int Column, int Line);
    void ShowReturnPoint(TProjectItem *Item, int Column, int Line);
    void GotoLine(TProjectItem *Item, int Column, int Line);
    void ShowExecPoint(TProjectItem *Item, int Column, bool IsError, int Line);
    void ClearExecPoint(TProjectItem *Item);
    void EnterDebug(TProjectItem *Item);
    void LeaveDebug(TProjectItem *Item);
    void CloseEditor(TProjectItem *Item);
    void UpdateBreakPointMark(TProjectItem *Item, TBreakPoint *BreakPoint);
    void ClearBreakPointMark(TProjectItem *Item, TBreakPoint *BreakPoint);
    // The mark shown at the 0-based line of the item's tab goes (the breakpoint list's delete).
    void ClearBreakPointMarkAtLine(TProjectItem *Item, int Line);

    // ---- "Поиск" on the active tab ----
    // The search dialog, then the first occurrence from the caret.
    void Find();
    // The last search again (the search dialog when there was none).
    void FindNext();
    // The replace dialog: "Заменить" the next occurrence, "Заменить все" every one.
    void Replace();
    const TSearchOptions &LastSearch() const { return FSearch; }

    // ---- printing ----
    // The printer "Настройка печати..." sets up and "Печать" prints on.
    QsciPrinter &Printer();
    // The printer setup dialog (through the dialog service); true on OK.
    bool PrintSetup();
    // The print dialog, then the item's tab printed; false without a tab or when cancelled.
    bool Print(TProjectItem *Item);
    // The item's tab printed on Printer without a dialog; false without a tab.
    bool PrintTo(TProjectItem *Item, QsciPrinter &Printer);
    // The window may be shown to show a window docked in it: only while a tab is open.
    bool CanShowDocked() const { return !FEntries.isEmpty(); }

    // ---- state ----
    TEditorEntry *Current() const { return FCurrent; }
    TEditorEntry *EntryOf(TProjectItem *Item) const;
    QList<TEditorEntry *> Entries() const { return FEntries; }
    // The item's memo (the breakpoint list reads the caret line through it); none without a tab.
    TEditorMemo *MemoOf(TProjectItem *Item) const;
    QTabWidget *Tabs() const { return FTabs; }
    QString LastHint() const { return FLastHint; }
    // The text of the evaluation tooltip ("" when hidden).
    QString HintText() const { return FHintText; }
    QString StatusText(int Panel) const;
    // The line style shown on a line (lsNone for none) and whether a gutter image is there.
    TIdeMark LineStyle(TProjectItem *Item, int Line) const;
    bool HasImage(TProjectItem *Item, int Line, TIdeMark Image) const;

    // ---- what the memo's events and menu do (public for the menu, keys and tests) ----
    void GutterClick(TProjectItem *Item, int Line);
    void ToggleBreakPointAtCaret();
    void ToggleBreakPointEnabledAtCaret();
    void ToggleBookmark(int Bookmark);
    void GotoBookmark(int Bookmark);
    void ClearBookmarks();
    // The routines of the item's script as the memo holds it, in source order; false when
    // the item has no tab or its language no code designer.
    bool RoutineNames(TProjectItem *Item, QStringList &Names);
    // Opens the item's tab at the routine (centred, focused); false when it is not there.
    bool ShowMethod(TProjectItem *Item, const QString &Name);
    // The evaluation tooltip for the mouse over Line and Column of the item's memo.
    void HoverAt(TProjectItem *Item, int Line, int Column, QPoint GlobalPos = {});
    // The completion list of Ctrl+Space.
    QStringList CompletionList(TProjectItem *Item) const;
    void ShowCompletion();
    void OpenSyntaxSetup();
    // Takes the language's scheme again in every tab (after the schemes changed).
    void ReloadSchemes();

signals:
    void CurrentChanged(TProjectItem *Item);

protected:
    void changeEvent(QEvent *Event) override;
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void SetUpMemo(TEditorEntry *E);
    void LoadScheme(TEditorEntry *E);
    void TabChanged(int Index);
    void TextChanged(TEditorEntry *E);
    void Modification(TEditorEntry *E, int Position, int Type, int Length, int LinesAdded);
    void CaretMoved(TEditorEntry *E);
    void UpdateCaption();
    void NameTabs();
    void Activated();
    void JumpCentred(TEditorEntry *E, int Column, int Line);
    void ShowTempLine(TProjectItem *Item, int Column, int Line, TIdeMark Style);
    void HideHint();
    void ShowMemoMenu(TEditorEntry *E, QPoint GlobalPos);
    void NotFound();
    void MemoMouseMoved(TEditorEntry *E, QPoint Pos);

    // Breakpoint marks.
    void SyncMarks(TEditorEntry *E);
    void SetMark(TEditorEntry *E, TBreakPoint *BreakPoint);
    void RemoveMark(TEditorEntry *E, int ID);
    int MarkAtLine(TEditorEntry *E, int Line) const;
    void ReadBackLines(TEditorEntry *E);
    void RefreshLineStyles(TEditorEntry *E);
    TCodeDesigner *CodeOf(TEditorEntry *E);
    // The item's script changed outside the editor (the form designer wrote a handler):
    // an unmodified memo takes the new text, a modified one takes the change where the
    // text around it is still as it was.
    void WatchScript(TEditorEntry *E);
    void ScriptChanged(TEditorEntry *E);
    void ShowScriptSource(TEditorEntry *E, int Column, int Line);
    // Replaces the memo's text by Text, touching only the part that differs.
    void ApplyText(TEditorEntry *E, const QString &Text);

    EditorHost *FHost;
    std::unique_ptr<EditorHost> FOwnHost;
    QPointer<TCodeNavigator> FNavigator;
    TSyntaxSettings FSyntax;
    QTabWidget *FTabs;
    QLabel *FPanels[4];
    QList<TEditorEntry *> FEntries;
    TEditorEntry *FCurrent = nullptr;
    TProjectItem *FLeaving = nullptr;
    QString FLastHint;
    QString FHintText;
    int FHintSerial = 0;
    int FEvalTimeout = 3000;
    bool FApplying = false;
    bool FCommitting = false;
    int FFontCharset = 1;
    TSearchOptions FSearch;
    std::unique_ptr<QsciPrinter> FPrinter;
};

} // namespace vel
