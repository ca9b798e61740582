// The script editor over a real project file: tabs per item, editing and saving, the
// breakpoint marks through edits, undo and redo, the gutter, the execution point and the
// debugged state.
#include "engine/scripter/DCScripter.h"
#include "ide/editor/tests/EditorFixture.h"
#include "project/model/Projects.h"
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>
#include <functional>

using namespace vel;
using namespace vel::test;

namespace {

class ScriptEditorTest : public EditorFixture {};

// The position comes before the text here, while QScintilla's insertAt takes the text first. Lines
// and indexes count from 0.
void InsertAt(QsciScintilla *M, int Line, int Index, const QString &Text)
{
    M->insertAt(Text, Line, Index);
}

void DeleteRange(QsciScintilla *M, int FromLine, int FromIndex, int ToLine, int ToIndex)
{
    M->setSelection(FromLine, FromIndex, ToLine, ToIndex);
    M->removeSelectedText();
}

} // namespace

TEST_F(ScriptEditorTest, ThreeItemsInTabsOneEditedAndSavedKeepsTheEditInTheFile)
{
    TProjectItem *a = NewUnit(QStringLiteral("Unit1"), SampleScript());
    TProjectItem *b = NewUnit(QStringLiteral("Unit2"), QStringLiteral("begin\r\nend."));
    TProjectItem *c = NewUnit(QStringLiteral("Unit3"), QStringLiteral("var X;"));
    for (TProjectItem *item : {a, b, c})
        Editor->OpenEditor(item);
    ASSERT_EQ(Editor->Tabs()->count(), 3);
    EXPECT_EQ(Editor->Tabs()->tabText(1), QStringLiteral("Unit2"));
    // Opening a tab also makes its item the host's current one, puts its path in the caption and
    // sets its state to isEditing, so the item opened last holds all of these.
    EXPECT_EQ(Editor->Current()->Item, c);
    EXPECT_EQ(Editor->Host()->CurrentItem(), c);
    EXPECT_EQ(Editor->windowTitle(), c->GetPath());
    EXPECT_EQ(c->State(), isEditing);

    // Opening an open item selects its tab; the item left goes back to no state.
    TEditorEntry *second = Editor->OpenEditor(b);
    EXPECT_EQ(Editor->Tabs()->count(), 3);
    EXPECT_EQ(Editor->Current(), second);
    EXPECT_EQ(c->State(), isNone);
    EXPECT_EQ(Editor->StatusText(3), QStringLiteral("Unit2"));

    // An edit flags both the tab's entry and the item as modified at once, although the text
    // itself reaches the item only through CommitText.
    InsertAt(second->Memo, 1, 0, QStringLiteral("  Total := 1;\r\n"));
    EXPECT_TRUE(second->Modified);
    EXPECT_TRUE(b->Modified());
    EXPECT_EQ(Editor->StatusText(1), QStringLiteral("Изменён"));
    EXPECT_EQ(b->ScriptText(), QStringLiteral("begin\r\nend.")) << "the item keeps its text until committed";

    // As the main window does: the tab's text goes into the item when the item is saved.
    b->Events.OnItemSaving = [this](TProjectItem *Item) { Editor->CommitText(Item); };
    // Save fires OnItemSaving before it writes, so this one call commits the memo, writes the new
    // text and clears both modified flags.
    ASSERT_EQ(b->Save(), S_OK);
    b->Unlock();
    EXPECT_FALSE(second->Modified);
    EXPECT_FALSE(b->Modified());
    EXPECT_EQ(Editor->StatusText(1), QString());
    EXPECT_EQ(b->ScriptText(), QStringLiteral("begin\r\n  Total := 1;\r\nend."));

    // The project is loaded a second time from disk because the item in memory would show the new
    // text even if it had never been written.
    TRootItem *reread = LoadProject(Root->FileName(), true);
    ASSERT_NE(reread, nullptr);
    TProjectItem *copy = reread->ItemByName(QStringLiteral("Unit2"));
    ASSERT_NE(copy, nullptr);
    copy->Load();
    copy->Unlock();
    EXPECT_EQ(copy->ScriptText(), QStringLiteral("begin\r\n  Total := 1;\r\nend."));
}

TEST_F(ScriptEditorTest, ClosingATabSelectsTheOneAtItsPlaceAndTheLastCloseHidesTheWindow)
{
    TProjectItem *a = NewUnit(QStringLiteral("Unit1"), QStringLiteral("a"));
    TProjectItem *b = NewUnit(QStringLiteral("Unit2"), QStringLiteral("b"));
    TProjectItem *c = NewUnit(QStringLiteral("Unit3"), QStringLiteral("c"));
    for (TProjectItem *item : {a, b, c})
        Editor->OpenEditor(item);
    Editor->show();
    Editor->Activate(b);
    // Unit2 sits at index 1; once it is gone Unit3 has moved to that index and is selected.
    // Closing Unit3 in turn leaves nothing at index 1, so the selection falls back to Unit1.
    Editor->CloseEditor(b);
    EXPECT_EQ(Editor->Current()->Item, c);
    EXPECT_EQ(Editor->MemoOf(b), nullptr);
    Editor->CloseEditor(c);
    EXPECT_EQ(Editor->Current()->Item, a);
    EXPECT_TRUE(Editor->CanShowDocked());
    Editor->CloseEditor(a);
    EXPECT_FALSE(Editor->CanShowDocked());
    EXPECT_FALSE(Editor->isVisible());
    Editor->CloseEditor(a);  // no tab: nothing
}

// Breakpoints at lines 3, 4 and 8 of the sample; each edit and where they are after it.
struct LineEdit {
    const char *Name;
    std::function<void(QsciScintilla *)> Edit;
    // The breakpoint lines expected after the edit, and again after it has been undone and redone.
    QList<int> After;
    bool UndoRestores;  // undoing the edit brings back the first lines
};

TEST_F(ScriptEditorTest, BreakpointsFollowTheirLinesThroughEditsUndoAndRedo)
{
    const LineEdit edits[] = {
        {"Enter at the end of the line above", [](QsciScintilla *m) { InsertAt(m, 2, 5, "\r\n"); }, {4, 5, 9}, true},
        {"three lines pasted at a line start",
         [](QsciScintilla *m) { InsertAt(m, 2, 0, "// a\r\n// b\r\n// c\r\n"); }, {6, 7, 11}, true},
        {"Enter in the indentation of the line", [](QsciScintilla *m) { InsertAt(m, 3, 1, "\r\n"); }, {4, 5, 9}, true},
        {"Enter after the statement of the line", [](QsciScintilla *m) { InsertAt(m, 3, 21, "\r\n"); }, {3, 5, 9}, true},
        {"three whole lines deleted", [](QsciScintilla *m) { DeleteRange(m, 3, 0, 6, 0); }, {5}, false},
        {"from the end of a line to the end of the third below",
         [](QsciScintilla *m) { DeleteRange(m, 2, 5, 5, 4); }, {5}, false},
        {"two marked lines joined: the upper one stays",
         [](QsciScintilla *m) { DeleteRange(m, 3, 21, 4, 0); }, {3, 7}, false},
        {"a marked line joined to an unmarked one above",
         [](QsciScintilla *m) { DeleteRange(m, 7, 5, 8, 0); }, {3, 4, 7}, false},
        {"text typed inside a line", [](QsciScintilla *m) { InsertAt(m, 3, 2, "X"); }, {3, 4, 8}, true},
        {"a line deleted above all of them", [](QsciScintilla *m) { DeleteRange(m, 0, 0, 1, 0); }, {2, 3, 7}, true},
    };
    for (const LineEdit &edit : edits) {
        SCOPED_TRACE(edit.Name);
        // Each case works on its own unit, named after the address of its table row. The rows lie
        // close together, so the remainders differ and no name comes twice.
        TProjectItem *item = NewUnit(QString::fromLatin1("U%1").arg(quintptr(&edit) % 100000), SampleScript());
        // Added before the tab opens, so opening it has to draw marks for breakpoints that already
        // exist.
        AddBreakPoints(item, {3, 4, 8});
        TEditorEntry *e = Editor->OpenEditor(item);
        edit.Edit(e->Memo);
        EXPECT_EQ(BreakLines(item), edit.After);
        // BreakLines reads the item's breakpoints, while HasImage and LineStyle tell what the tab
        // displays. The two are kept separately, so each has to be compared.
        for (int line : edit.After) {
            EXPECT_TRUE(Editor->HasImage(item, line, imBreakPoint)) << line;
            EXPECT_EQ(Editor->LineStyle(item, line), lsBreakPoint) << line;
        }
        // The entry keeps its own line count, which has to stay in step with the memo after an
        // edit.
        EXPECT_EQ(e->LineCount, e->Memo->lines());
        e->Memo->undo();
        // Where an edit removed or merged a marked line, the original three lines are not expected
        // back after undo. Redo below must still arrive at the same result as the first edit.
        if (edit.UndoRestores) {
            EXPECT_EQ(BreakLines(item), QList<int>({3, 4, 8}));
        }
        e->Memo->redo();
        EXPECT_EQ(BreakLines(item), edit.After);
        Editor->CloseEditor(item);
    }
}

TEST_F(ScriptEditorTest, UndoOfDeletedLinesBringsTheSurvivorsBackButNotTheDeleted)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    AddBreakPoints(item, {3, 4, 8});
    TEditorEntry *e = Editor->OpenEditor(item);
    DeleteRange(e->Memo, 3, 0, 6, 0);
    EXPECT_EQ(BreakLines(item), QList<int>({5}));
    e->Memo->undo();
    EXPECT_EQ(BreakLines(item), QList<int>({8}));
    EXPECT_FALSE(Editor->HasImage(item, 3, imBreakPoint));
    e->Memo->redo();
    EXPECT_EQ(BreakLines(item), QList<int>({5}));
}

TEST_F(ScriptEditorTest, TheGutterTogglesBreakpointsAndAnEmptyLineTakesNone)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), QStringLiteral("begin\r\n\r\n  X := 1;\r\nend."));
    Editor->OpenEditor(item);
    Editor->GutterClick(item, 2);
    EXPECT_EQ(BreakLines(item), QList<int>({2}));
    EXPECT_TRUE(item->BreakPoints()->GetItems(0)->Enabled);
    EXPECT_EQ(Editor->LineStyle(item, 2), lsBreakPoint);
    Editor->GutterClick(item, 1);
    EXPECT_EQ(BreakLines(item), QList<int>({2})) << "an empty line takes no breakpoint";
    EXPECT_FALSE(Editor->HasImage(item, 1, imBreakPoint));
    Editor->GutterClick(item, 2);
    EXPECT_TRUE(BreakLines(item).isEmpty());
    EXPECT_EQ(Editor->LineStyle(item, 2), lsNone);

    // A disabled breakpoint shows its own image and style; a click removes it.
    AddBreakPoints(item, {3});
    item->BreakPoints()->GetItems(0)->Enabled = false;
    // Changing Enabled affects only the breakpoint object; this call brings the image and the line
    // style in the tab up to date with it.
    Editor->UpdateBreakPointMark(item, item->BreakPoints()->GetItems(0));
    EXPECT_TRUE(Editor->HasImage(item, 3, imDisabledBreakPoint));
    EXPECT_FALSE(Editor->HasImage(item, 3, imBreakPoint));
    EXPECT_EQ(Editor->LineStyle(item, 3), lsDisabledBreakPoint);
    Editor->GutterClick(item, 3);
    EXPECT_TRUE(BreakLines(item).isEmpty());
    EXPECT_FALSE(Editor->HasImage(item, 3, imDisabledBreakPoint));
}

TEST_F(ScriptEditorTest, ABreakpointOnTheExecutionLineKeepsTheHighlightUntilTheStopIsCleared)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    // No tab is open yet: showing the execution point opens one. The last argument is the line,
    // and the flag before it selects the error style instead of the current-line style.
    Editor->ShowExecPoint(item, 2, false, 3);
    TEditorEntry *e = Editor->EntryOf(item);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ExecLine(), 3);
    // SavedStyle remembers what the line looked like beneath the highlight, and it is 0 because
    // the line has no breakpoint yet.
    EXPECT_EQ(e->SavedStyle(), 0);
    EXPECT_TRUE(Editor->HasImage(item, 3, imCurrentLine));
    EXPECT_EQ(Editor->LineStyle(item, 3), lsCurrentLine);
    // The new breakpoint lies on the highlighted line, so its style goes into SavedStyle instead
    // of onto the screen. ClearExecPoint then puts the saved style back, which is how the
    // breakpoint becomes visible.
    Editor->GutterClick(item, 3);
    EXPECT_EQ(Editor->LineStyle(item, 3), lsCurrentLine);
    EXPECT_EQ(e->SavedStyle(), lsBreakPoint);
    Editor->ClearExecPoint(item);
    EXPECT_EQ(e->ExecLine(), -1);
    EXPECT_FALSE(Editor->HasImage(item, 3, imCurrentLine));
    EXPECT_EQ(Editor->LineStyle(item, 3), lsBreakPoint);

    Editor->ShowExecPoint(item, 0, true, 8);
    EXPECT_EQ(Editor->LineStyle(item, 8), lsErrorLine);
    Editor->ShowErrorLine(item, 0, 1);
    EXPECT_EQ(Editor->LineStyle(item, 1), lsErrorLine);
    // The memo reports caret moves as it updates its view.
    Editor->show();
    e->Memo->setCursorPosition(5, 0);
    EXPECT_TRUE(WaitFor([&] { return Editor->LineStyle(item, 1) == lsNone; }))
        << "the error line is highlighted until the caret leaves it";
    EXPECT_EQ(Editor->StatusText(0), QStringLiteral("   6:   1"));
    Editor->ShowReturnPoint(item, 0, 6);
    EXPECT_EQ(Editor->LineStyle(item, 6), lsReturnPoint);
}

TEST_F(ScriptEditorTest, ADebuggedItemIsReadOnlyAndSaysSoInTheCaption)
{
    TProjectItem *locked = NewUnit(QStringLiteral("Unit1"), QStringLiteral("begin end."));
    TProjectItem *free = NewUnit(QStringLiteral("Unit2"), QStringLiteral("begin end."));
    // This unit is locked before its tab opens, while the other one enters debugging with its tab
    // already open. Both routes have to end in a read-only memo and a marked caption.
    locked->DebugLock();
    TEditorEntry *e = Editor->OpenEditor(locked);
    EXPECT_TRUE(e->Debugging);
    EXPECT_TRUE(e->Memo->isReadOnly());
    EXPECT_EQ(Editor->windowTitle(), locked->GetPath() + QStringLiteral(" - [отладка]"));
    TEditorEntry *f = Editor->OpenEditor(free);
    EXPECT_FALSE(f->Memo->isReadOnly());
    Editor->EnterDebug(free);
    EXPECT_TRUE(f->Memo->isReadOnly());
    EXPECT_TRUE(Editor->windowTitle().endsWith(QStringLiteral(" - [отладка]")));
    Editor->LeaveDebug(free);
    EXPECT_FALSE(f->Memo->isReadOnly());
    EXPECT_EQ(Editor->windowTitle(), free->GetPath());
}

TEST_F(ScriptEditorTest, CommitRenamesTheUnitAndMovingTheEntryCarriesTheTab)
{
    TProjectItem *item = NewUnit(QStringLiteral("Kassa"), QStringLiteral("unit Old;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n"));
    TEditorEntry *e = Editor->OpenEditor(item);
    AddBreakPoints(item, {4});
    // The breakpoint was added after the tab opened, so its mark has to be requested explicitly.
    Editor->UpdateBreakPointMark(item, item->BreakPoints()->GetItems(0));
    InsertAt(e->Memo, 5, 0, QStringLiteral("// note\r\n"));
    // Committing rewrites the unit heading to the item's name, in the memo as well as in the item.
    // Replacing that text must not disturb the marks further down.
    Editor->CommitText(item);
    EXPECT_TRUE(item->ScriptText().startsWith(QStringLiteral("unit Kassa;"))) << item->ScriptText().toStdString();
    EXPECT_TRUE(e->Memo->text().startsWith(QStringLiteral("unit Kassa;")));
    EXPECT_EQ(BreakLines(item), QList<int>({4})) << "the rename keeps the marks";

    TProjectItem *other = NewUnit(QStringLiteral("Kassa2"), QString());
    AddBreakPoints(other, {2});
    Editor->MoveEntry(item, other);
    EXPECT_EQ(Editor->EntryOf(other), e);
    EXPECT_EQ(Editor->Tabs()->tabText(0), QStringLiteral("Kassa2"));
    EXPECT_TRUE(Editor->HasImage(other, 2, imBreakPoint));
    EXPECT_FALSE(Editor->HasImage(other, 4, imBreakPoint));
}

TEST_F(ScriptEditorTest, BookmarksAndTheEnabledSwitchWorkAtTheCaret)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    TEditorEntry *e = Editor->OpenEditor(item);
    e->Memo->setCursorPosition(4, 0);
    Editor->ToggleBookmark(10);
    e->Memo->setCursorPosition(8, 0);
    Editor->ToggleBookmark(2);
    e->Memo->setCursorPosition(0, 0);
    Editor->GotoBookmark(10);
    int line = -1, index = -1;
    e->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 4);
    Editor->ToggleBookmark(2);  // on line 4 now: bookmark 2 moves here
    // markerFindNext takes a bit mask of marker numbers, hence the shift, and returns the first
    // matching line from the given one on, or -1 if there is none.
    EXPECT_EQ(e->Memo->markerFindNext(0, 1u << BookmarkMarker(2)), 4);
    Editor->ClearBookmarks();
    EXPECT_EQ(e->Memo->markerFindNext(0, 1u << BookmarkMarker(10)), -1);

    Editor->ToggleBreakPointAtCaret();
    ASSERT_EQ(BreakLines(item), QList<int>({4}));
    // This keeps the breakpoint and flips its flag, whereas a gutter click on a marked line
    // removes it.
    Editor->ToggleBreakPointEnabledAtCaret();
    EXPECT_FALSE(item->BreakPoints()->GetItems(0)->Enabled);
    EXPECT_TRUE(Editor->HasImage(item, 4, imDisabledBreakPoint));
    EXPECT_EQ(Editor->LineStyle(item, 4), lsDisabledBreakPoint);
    Editor->ToggleBreakPointEnabledAtCaret();
    EXPECT_TRUE(Editor->HasImage(item, 4, imBreakPoint));
}

TEST_F(ScriptEditorTest, AScriptChangedOutsideTheEditorReachesTheMemo)
{
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    AddBreakPoints(item, {8});
    TEditorEntry *e = Editor->OpenEditor(item);
    // This list is the item's script itself, so changes made through it bypass the memo and the
    // editor has to notice them.
    TStrings *script = item->Designer()->Scripter()->Script();

    // As the form designer writes a handler: an unmodified tab shows it at once.
    script->Insert(6, QStringLiteral("procedure Button1Click(Sender: TObject);"));
    script->Insert(7, QStringLiteral("begin"));
    script->Insert(8, QStringLiteral("end;"));
    EXPECT_EQ(e->Memo->text(), item->ScriptText());
    EXPECT_FALSE(e->Modified);
    // Three lines inserted at 6, 7 and 8 push the breakpoint from 8 to 11.
    EXPECT_EQ(BreakLines(item), QList<int>({11}));

    // A modified tab keeps its edit and takes the handler too; the commit holds both.
    InsertAt(e->Memo, 0, 0, QStringLiteral("// edited\r\n"));
    // The memo is now one line ahead of the script, so the appended line has to be carried over
    // without replacing the memo's whole text, or the edit would be lost.
    script->Add(QStringLiteral("// handler"));
    EXPECT_TRUE(e->Memo->text().startsWith(QStringLiteral("// edited\r\n")));
    EXPECT_TRUE(e->Memo->text().endsWith(QStringLiteral("\r\n// handler")));
    Editor->CommitText(item);
    EXPECT_TRUE(item->ScriptText().startsWith(QStringLiteral("// edited\r\nvar Total")));
    EXPECT_TRUE(item->ScriptText().endsWith(QStringLiteral("end;\r\n// handler")));
    EXPECT_EQ(BreakLines(item), QList<int>({12}));

    Editor->CloseEditor(item);
    script->Add(QStringLiteral("// after the tab closed"));  // no tab: nothing to follow
}

// The editor sits in a site window: activating an item shows that window, and the caption
// (the item's path, marked while debugged) is the window's a person sees.
TEST_F(ScriptEditorTest, ActivateShowsTheSiteWindowWhichCarriesTheCaption)
{
    TProjectItem *unit = NewUnit(QStringLiteral("Unit1"), QStringLiteral("begin end."));
    QMainWindow site;
    site.setWindowTitle(QStringLiteral("Редактор"));
    site.setCentralWidget(Editor.get());
    Editor->OpenEditor(unit);
    EXPECT_FALSE(site.isVisible());
    // OpenEditor only created the tab; Activate is the call that brings up the surrounding window.
    Editor->Activate(unit);
    EXPECT_TRUE(site.isVisible()) << "the window holding the editor stays hidden";
    EXPECT_EQ(site.windowTitle(), unit->GetPath());
    Editor->EnterDebug(unit);
    EXPECT_EQ(site.windowTitle(), unit->GetPath() + QStringLiteral(" - [отладка]"));
    Editor->LeaveDebug(unit);
    EXPECT_EQ(site.windowTitle(), unit->GetPath());
    // QMainWindow deletes its central widget, so the editor is taken out before the window goes
    // out of scope, as the fixture still holds it.
    site.takeCentralWidget();
}

// Enter keeps the indent of the line it breaks.
TEST_F(ScriptEditorTest, EnterKeepsTheIndent)
{
    TProjectItem *unit = NewUnit(QStringLiteral("Unit1"), QStringLiteral("begin\r\n  x := 1;\r\nend."));
    TEditorEntry *e = Editor->OpenEditor(unit);
    // text(1) includes the line ending, so it is trimmed: 7 characters plus the indent of 2 give
    // index 9, just behind the semicolon.
    e->Memo->setCursorPosition(1, e->Memo->text(1).trimmed().size() + 2);
    // Sent as key events because the indent is added in response to typing, which insertAt would
    // not exercise.
    QTest::keyClick(e->Memo, Qt::Key_Return);
    QTest::keyClicks(e->Memo, QStringLiteral("y := 2;"));
    EXPECT_EQ(e->Memo->text(2).trimmed(), QStringLiteral("y := 2;"));
    // The check above strips the indent; this one requires exactly two spaces before the
    // statement.
    EXPECT_TRUE(e->Memo->text(2).startsWith(QStringLiteral("  y"))) << e->Memo->text(2).toStdString();
}
