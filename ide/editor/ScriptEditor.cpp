// TScriptEditor ("Редактор"): a tab and memo per open item, with breakpoints, the execution point
// and error lines shown in the text, and its commands.
#include "ide/editor/ScriptEditor.h"
#include "ide/editor/EditorOptions.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/StringsCodeDesigner.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventItems.h"
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/CodeTemplateList.h"
#include "ide/editor/EvalHint.h"
#include "ide/editor/LineDiff.h"
#include "ide/editor/SyntaxParser.h"
#include "ide/editor/SyntaxSetupForm.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <Qsci/qsciprinter.h>
#include <QApplication>
#include <QPrintDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

namespace vel {

namespace {

const QString SEditorCaption = QStringLiteral("Редактор");
const QString SDebugMark = QStringLiteral("[отладка]");
const QString SModified = QStringLiteral("Изменён");
const QString SEvaluating = QStringLiteral("Вычисление...");
const QString SEvalTimedOut = QStringLiteral("Истекло время вычисления");

using Sci = QsciScintillaBase;

long Send(QsciScintilla *M, unsigned Msg, unsigned long W = 0, long L = 0)
{
    return M->SendScintilla(Msg, W, L);
}

int LineStart(QsciScintilla *M, int Line)
{
    return int(Send(M, Sci::SCI_POSITIONFROMLINE, Line));
}

// The position before the line break, so a range from LineStart to here covers the visible text
// alone.
int LineEnd(QsciScintilla *M, int Line)
{
    return int(Send(M, Sci::SCI_GETLINEENDPOSITION, Line));
}

int LineOf(QsciScintilla *M, int Position)
{
    return int(Send(M, Sci::SCI_LINEFROMPOSITION, Position));
}

// The line's text without its line break.
QString LineText(QsciScintilla *M, int Line)
{
    // The memo returns a line together with its break, which may be one or two characters long.
    QString text = M->text(Line);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

bool HasMarker(QsciScintilla *M, int Line, int Marker)
{
    // markersAtLine gives one bit per marker number, so Marker must not be negative; callers with
    // a bookmark number check BookmarkMarker's -1 first.
    return (M->markersAtLine(Line) & (1u << Marker)) != 0;
}

// Only blanks and tabs (the copy's terminating NUL aside).
bool IsBlank(const QByteArray &Text)
{
    for (char c : Text)
        if (c != ' ' && c != '\t' && c != '\0')
            return false;
    return true;
}

// Any kind of break becomes CR LF, with CR LF tried first so that it does not count twice. The
// number of lines stays the same, so line numbers in the memo and in the committed script agree.
QString CommittedText(const QString &MemoText)
{
    return QStringList(MemoText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))).join(QStringLiteral("\r\n"));
}

} // namespace

// ---- the memo ----

void TEditorMemo::mouseMoveEvent(QMouseEvent *Event)
{
    QsciScintilla::mouseMoveEvent(Event);
    emit MouseMoved(Event->pos());
}

// The breakpoint's key in the memo: F5. Ctrl+F5 stays the environment's "Контрольное
// значение" everywhere, the menu's key, as in the class library's environment, where F5 sets
// a breakpoint and Ctrl+F5 adds a watch.
namespace {
bool IsBreakPointKey(const QKeyEvent *Key)
{
    return Key->key() == Qt::Key_F5 &&
           !(Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}
bool IsTemplatesKey(const QKeyEvent *Key)
{
    return Key->key() == Qt::Key_J && (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                                           Qt::MetaModifier)) == Qt::ControlModifier;
}
constexpr int CompletionListId = 1;
} // namespace

TEditorMemo::TEditorMemo(QWidget *Parent) : QsciScintilla(Parent)
{
    // The lists keep the order they are given in (the completion's is the classes' order) and
    // still go to the entry that the letters typed into them begin, in either case.
    SendScintilla(SCI_AUTOCSETORDER, SC_ORDER_CUSTOM);
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    // What is chosen in the memo's lists is put in where the caret's word stands.
    connect(this, &QsciScintilla::userListActivated, this, [this](int Id, const QString &Text) {
        // The id given to showUserList comes back here and tells the two lists apart; a new list
        // needs an id of its own and a branch here.
        if (Id == TemplateListId)
            InsertChosenTemplate(this, TemplatesType, Text);
        else if (Id == CompletionListId)
            InsertChosenWord(this, Text);
    });
}

// The memo's own keys (completion, the breakpoint) come before the environment's commands,
// whose keys act from every window.
bool TEditorMemo::event(QEvent *Event)
{
    // Qt asks with this event before it runs a shortcut. Accepting it makes the key arrive as an
    // ordinary key press, which keyPressEvent handles, so the keys tested here and there have to
    // stay the same.
    if (Event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if ((key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) || IsBreakPointKey(key) ||
            IsTemplatesKey(key)) {
            Event->accept();
            return true;
        }
    }
    return QsciScintilla::event(Event);
}

void TEditorMemo::focusOutEvent(QFocusEvent *Event)
{
    QsciScintilla::focusOutEvent(Event);
    // The editor answers by writing the edited text to the script (SyncText), so other windows
    // find it current as soon as the focus is theirs.
    emit FocusLeft();
}

void TEditorMemo::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Space && (Event->modifiers() & Qt::ControlModifier)) {
        emit CompletionAsked();
        Event->accept();
        return;
    }
    if (IsBreakPointKey(Event)) {
        emit BreakPointAsked();
        Event->accept();
        return;
    }
    if (IsTemplatesKey(Event)) {
        // The result is ignored on purpose of the flow below: the key counts as used even when no
        // template fits, and the base class does not get it.
        ExpandOrOfferTemplates(this, TemplatesType);
        Event->accept();
        return;
    }
    // The base class switches the mode inside its own key handling; comparing before and after
    // catches the switch without knowing its key.
    const bool overwrite = overwriteMode();
    QsciScintilla::keyPressEvent(Event);
    if (overwrite != overwriteMode())
        emit OverwriteChanged(overwriteMode());
}

void TEditorMemo::contextMenuEvent(QContextMenuEvent *Event)
{
    emit MenuAsked(Event->globalPos());
    Event->accept();
}

// ---- the entry ----

int TEditorEntry::ExecLine() const
{
    // The handle is tied to the marker, not to a line number, so the answer follows the line as
    // text is inserted or deleted above it.
    return FExecHandle >= 0 ? Memo->markerLine(FExecHandle) : -1;
}

// What the execution line would show without the execution point: -1 when there is none, 0 when
// the line has no breakpoint. It reads the gutter images, because the line's colour has been taken
// over by the execution style.
int TEditorEntry::SavedStyle() const
{
    const int line = ExecLine();
    if (line < 0)
        return -1;
    if (HasMarker(Memo, line, imBreakPoint))
        return lsBreakPoint;
    if (HasMarker(Memo, line, imDisabledBreakPoint))
        return lsDisabledBreakPoint;
    return 0;
}

// ---- the window ----

TScriptEditor::TScriptEditor(EditorHost *Host, QWidget *Parent)
    : QMainWindow(Parent), FHost(Host), FSyntax(TSyntaxSettings::Default())
{
    RegisterEditorTemplates();
    // From here on FHost is set, either to the caller's host or to the default one owned here, and
    // the methods below use it without a check.
    if (!FHost) {
        FOwnHost = std::make_unique<EditorHost>();
        FHost = FOwnHost.get();
    }
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(SEditorCaption);
    FTabs = new QTabWidget(this);
    FTabs->setDocumentMode(true);
    setCentralWidget(FTabs);
    connect(FTabs, &QTabWidget::currentChanged, this, &TScriptEditor::TabChanged);
    // The panels are, in order, the caret position, the modified sign, insert or overwrite, and
    // the item's name; the rest of the code addresses them by these indexes.
    const int widths[4] = {65, 75, 80, 50};
    for (int i = 0; i < 4; ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(FPanels[i]);
    }
    resize(720, 480);
}

TScriptEditor::~TScriptEditor()
{
    // Deleting a memo takes its tab away, and the change of the current tab would call TabChanged
    // with entries that are already freed.
    FTabs->blockSignals(true);
    for (TEditorEntry *e : FEntries) {
        delete e->Memo;
        if (e->FCode)
            e->FCode->Free();
        // This also releases FAlive, so the callbacks that WatchScript left on the script find it
        // expired and do nothing.
        delete e;
    }
}

void TScriptEditor::SetNavigator(TCodeNavigator *Navigator)
{
    FNavigator = Navigator;
}

TCodeNavigator *TScriptEditor::Navigator() const
{
    return FNavigator;
}

// Null means the item has no tab here. The calls that only adjust what is shown return quietly
// then, while those that must show something go through OpenEditor.
TEditorEntry *TScriptEditor::EntryOf(TProjectItem *Item) const
{
    for (TEditorEntry *e : FEntries)
        if (e->Item == Item)
            return e;
    return nullptr;
}

TEditorMemo *TScriptEditor::MemoOf(TProjectItem *Item) const
{
    TEditorEntry *e = EntryOf(Item);
    return e ? e->Memo : nullptr;
}

QString TScriptEditor::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < 4 ? FPanels[Panel]->text() : QString();
}

// An item has at most one entry: a second call only brings the existing tab forward. For a new one
// the order counts: text first, then the marks, which need the lines to exist, then the signals.
TEditorEntry *TScriptEditor::OpenEditor(TProjectItem *Item)
{
    if (TEditorEntry *e = EntryOf(Item)) {
        Activate(Item);
        return e;
    }
    // The item is loaded before the entry is made, because the memo is filled from its script and
    // breakpoints.
    if (!Item->Loaded()) {
        TUnlockGuard unlock(Item);
        Item->Load();
    }
    auto *e = new TEditorEntry;
    e->Item = Item;
    e->Memo = new TEditorMemo(FTabs);
    e->Memo->hide();
    FEntries << e;
    SetUpMemo(e);
    LoadScheme(e);
    FApplying = true;
    e->Memo->setText(Item->ScriptText());
    // Otherwise the first undo would take the loaded script out again and leave an empty memo.
    Send(e->Memo, Sci::SCI_EMPTYUNDOBUFFER);
    FApplying = false;
    e->LineCount = e->Memo->lines();
    // The script text that the memo was last brought in line with; ScriptChanged compares the new
    // script with it to find what was changed from outside.
    e->FBase = Item->ScriptText();
    WatchScript(e);
    SyncMarks(e);
    RefreshLineStyles(e);

    // Connected only now, so that filling the memo is not taken for an edit. The handlers hold the
    // entry, not the item, because MoveEntry can give the entry another item.
    TEditorMemo *memo = e->Memo;
    connect(memo, &QsciScintilla::marginClicked, this, [this, e](int, int Line, Qt::KeyboardModifiers) {
        GutterClick(e->Item, Line);
    });
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this, e](int Position, int Type, const char *, int Length, int LinesAdded, int, int, int, int, int) {
                Modification(e, Position, Type, Length, LinesAdded);
            });
    connect(memo, &QsciScintilla::textChanged, this, [this, e] { TextChanged(e); });
    connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, e](int, int) { CaretMoved(e); });
    connect(memo, &TEditorMemo::OverwriteChanged, this, [this](bool On) {
        FPanels[2]->setText(On ? QStringLiteral("Замена") : QStringLiteral("Вставка"));
    });
    connect(memo, &TEditorMemo::MouseMoved, this, [this, e](QPoint Pos) { MemoMouseMoved(e, Pos); });
    connect(memo, &TEditorMemo::FocusLeft, this, [this, e] { SyncText(e); });
    connect(memo, &TEditorMemo::CompletionAsked, this, &TScriptEditor::ShowCompletion);
    connect(memo, &TEditorMemo::BreakPointAsked, this, &TScriptEditor::ToggleBreakPointAtCaret);
    connect(memo, &TEditorMemo::MenuAsked, this, [this, e](QPoint Pos) { ShowMemoMenu(e, Pos); });

    const bool first = FTabs->count() == 0;
    FTabs->addTab(memo, Item->Name());
    NameTabs();
    memo->show();
    FTabs->setCurrentWidget(memo);
    // The first tab becomes current inside addTab, so setCurrentWidget changes nothing and emits
    // nothing; this call makes the switch complete with the memo shown.
    if (first)
        TabChanged(FTabs->currentIndex());
    return e;
}

void TScriptEditor::SetUpMemo(TEditorEntry *E)
{
    TEditorMemo *m = E->Memo;
    AddMarks(m);
    m->setUtf8(true);
    m->setEolMode(QsciScintilla::EolWindows);
    m->setMarginType(0, QsciScintilla::SymbolMargin);
    m->setMarginWidth(0, 18);
    m->setMarginSensitivity(0, true);
    // The five line styles are kept out of the symbol margin. Such background markers colour the
    // line itself, while the gutter images and the bookmarks, still in the mask, are drawn as
    // symbols.
    m->setMarginMarkerMask(0, ~0 & ~((1 << lsBreakPoint) | (1 << lsDisabledBreakPoint) | (1 << lsCurrentLine) |
                                      (1 << lsReturnPoint) | (1 << lsErrorLine)));
    m->setMarginType(1, QsciScintilla::NumberMargin);
    // The click handler does not look at the margin's number, so a click on a line number toggles
    // a breakpoint just as one in the symbol margin does.
    m->setMarginSensitivity(1, true);
    m->setMarginMarkerMask(1, 0);
    m->setWrapMode(QsciScintilla::WrapNone);
    // Indents, tabs, line numbers: the editor's options.
    FollowEditorOptions(m);
    m->setCaretLineVisible(false);
    // Without tracking, moves would be reported only while a button is held, and the evaluation
    // tooltip needs them without one.
    m->viewport()->setMouseTracking(true);
    // An item opened while it is being debugged starts read-only; EnterDebug has no effect on an
    // item that has no entry yet.
    E->Debugging = E->Item->DebugLockCount() > 0;
    m->setReadOnly(E->Debugging);
}

void TScriptEditor::LoadScheme(TEditorEntry *E)
{
    const TSyntaxScheme scheme = FSyntax.SchemeFor(E->Item->ScriptLanguage());
    E->Memo->TemplatesType = E->Item->ScriptLanguage();
    // The parser is made once per memo and owned by it; later calls, after the syntax set-up, only
    // exchange its scheme.
    if (!E->SyntaxParser) {
        E->SyntaxParser = new TSyntaxParser(scheme, E->Memo);
        E->Memo->setLexer(E->SyntaxParser);
    } else {
        E->SyntaxParser->SetScheme(scheme);
    }
}

void TScriptEditor::ReloadSchemes()
{
    for (TEditorEntry *e : FEntries)
        LoadScheme(e);
}

void TScriptEditor::Activate(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    FTabs->setCurrentWidget(e->Memo);
    // The editor may sit inside a site window: the window a person sees is its top level.
    show();
    // Showing the top level comes before the focus: a memo in a hidden or minimized window could
    // not take it.
    QWidget *top = window();
    if (top->isMinimized())
        top->showNormal();
    else
        top->show();
    top->raise();
    top->activateWindow();
    e->Memo->setFocus();
}

void TScriptEditor::RefreshTab(TProjectItem *Item)
{
    if (FCurrent && FCurrent->Item == Item)
        TabChanged(FTabs->currentIndex());
}

// Runs for a switch of tabs and is also called directly to refresh the current one. The old item
// gives up its editing state, the new one takes it, and the navigator, the debug lists and the
// host follow.
void TScriptEditor::TabChanged(int Index)
{
    FLastHint.clear();
    HideHint();
    // A running item keeps its state, both here for the tab being left and below for the new one.
    if (FCurrent && FCurrent->Item && FCurrent->Item->State() != isRunning)
        FCurrent->Item->SetState(isNone);
    // Cleared before the search, so an index of -1 (no tabs) leaves no current entry.
    FCurrent = nullptr;
    for (TEditorEntry *e : FEntries)
        if (Index >= 0 && FTabs->widget(Index) == e->Memo)
            FCurrent = e;
    if (!FCurrent) {
        UpdateCaption();
        return;
    }
    TProjectItem *item = FCurrent->Item;
    if (item->State() != isRunning)
        item->SetState(isEditing);
    FCurrent->Memo->raise();
    UpdateCaption();
    NameTabs();
    FPanels[3]->setText(item->Name());
    // The navigator follows the tab also where the item was current already (its designer
    // made it so): it would go on showing the item before.
    if (FNavigator && (FHost->CurrentItem() != item || FNavigator->Item() != item))
        FNavigator->ShowItem(item);
    // The lists are compared with the host's current item before it is replaced on the next line;
    // the other way round the two would be equal and the lists would not follow the tab.
    if (FHost->CurrentItem() != item)
        FHost->ShowItemDebugLists(item);
    FHost->SetCurrentItem(item);
    // Only the active window hands over the focus, so a tab opened in the background does not take
    // it from where the user is typing.
    if (isVisible() && isActiveWindow())
        FCurrent->Memo->setFocus();
    emit CurrentChanged(item);
}

// A tab shows its item's name; items of different projects that share a name (each project's
// "MainForm") add their project's caption, or its file where the captions agree too. The tool
// tip gives the project's file and the item's path in it.
void TScriptEditor::NameTabs()
{
    const auto rootOf = [](const TProjectItem *Item) { return dynamic_cast<const TRootItem *>(Item->GetRoot()); };
    // Compares the entry with the others under the same naming, ignoring case. Two items
    // "MainForm" in projects captioned A and B become "MainForm (A)" and "MainForm (B)"; if both
    // captions are A, the names of the project files are used instead.
    const auto clashes = [&](const std::function<QString(const TEditorEntry *)> &Text, const TEditorEntry *E) {
        return std::any_of(FEntries.cbegin(), FEntries.cend(), [&](const TEditorEntry *o) {
            return o != E && Text(o).compare(Text(E), Qt::CaseInsensitive) == 0;
        });
    };
    const auto named = [](const TEditorEntry *E) { return E->Item->Name(); };
    const auto withCaption = [&](const TEditorEntry *E) {
        const TRootItem *root = rootOf(E->Item);
        return E->Item->Name() + QStringLiteral(" (") + (root ? root->Caption() : QString()) + QLatin1Char(')');
    };
    const auto withFile = [&](const TEditorEntry *E) {
        const TRootItem *root = rootOf(E->Item);
        return E->Item->Name() + QStringLiteral(" (") + (root ? QFileInfo(root->FileName()).fileName() : QString()) +
               QLatin1Char(')');
    };
    for (const TEditorEntry *e : FEntries) {
        const int index = FTabs->indexOf(e->Memo);
        if (index < 0)
            continue;
        QString text = named(e);
        if (clashes(named, e))
            text = clashes(withCaption, e) ? withFile(e) : withCaption(e);
        FTabs->setTabText(index, text);
        const TRootItem *root = rootOf(e->Item);
        const QString file = root ? QDir::toNativeSeparators(root->FileName()) : QString();
        // For the project's root item the file is the full answer; other items add their path
        // below it.
        FTabs->setTabToolTip(index, e->Item == root ? file : file + QLatin1Char('\\') + e->Item->GetPath());
    }
}

void TScriptEditor::UpdateCaption()
{
    QString caption = SEditorCaption;
    if (FCurrent) {
        caption = FCurrent->Item->GetPath();
        if (FCurrent->Debugging)
            caption += QStringLiteral(" - ") + SDebugMark;
    }
    setWindowTitle(caption);
    // The caption belongs on the window a person sees: the site the editor sits in.
    if (window() != this)
        window()->setWindowTitle(caption);
}

void TScriptEditor::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // Docking or undocking changes which window is the top level, and the caption has to move to
    // the new one.
    if (Event->type() == QEvent::ParentChange)
        UpdateCaption();
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        Activated();
}

bool TScriptEditor::event(QEvent *Event)
{
    // Docked in a site, the editor hears of its window's activation only this way: Qt tells
    // the window of the change, and the widgets inside that it became active.
    if (Event->type() == QEvent::WindowActivate && window() != this)
        Activated();
    return QMainWindow::event(Event);
}

void TScriptEditor::Activated()
{
    // The item is edited now: the form/unit toggle goes to its form next.
    if (!FCurrent)
        return;
    // The focus can return to this window without a change of tab, so the current item and its
    // state are set here as well as in TabChanged.
    FHost->SetCurrentItem(FCurrent->Item);
    if (FCurrent->Item->State() != isRunning)
        FCurrent->Item->SetState(isEditing);
}

void TScriptEditor::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (FCurrent)
        FCurrent->Memo->setFocus();
}

// ---- text changes and the breakpoints that follow them ----

void TScriptEditor::Modification(TEditorEntry *E, int Position, int Type, int Length, int LinesAdded)
{
    // The memo reports a deletion twice: before it, while the lines and marks are still in place,
    // and after it. The first report only notes the breakpoints that will go; the second removes
    // them. Positions and lengths are in bytes.
    TEditorMemo *m = E->Memo;
    if (Type & Sci::SC_MOD_BEFOREDELETE) {
        // Which breakpoints the deletion takes: every line it removes whole, and of the
        // two lines it joins the one whose text goes (the lower one when both stay).
        E->FDoomed.clear();
        // A deletion within one line removes no line, so no breakpoint is lost. The list was
        // cleared first, so nothing noted earlier is carried over.
        const int a = LineOf(m, Position), b = LineOf(m, Position + Length);
        if (b == a)
            return;
        const bool upperStays = Position > LineStart(m, a);
        const bool lowerStays = Position + Length < LineEnd(m, b);
        int upperMark = -1, lowerMark = -1;
        for (auto it = E->FMarks.cbegin(); it != E->FMarks.cend(); ++it) {
            const int line = m->markerLine(it.value());
            if (line < a || line > b)
                continue;
            if (line == a && upperStays)
                upperMark = it.key();
            else if (line == b && lowerStays)
                lowerMark = it.key();
            else
                E->FDoomed << it.key();
        }
        if (upperMark >= 0 && lowerMark >= 0)
            E->FDoomed << lowerMark;
        return;
    }
    if (!(Type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)))
        return;
    // Set before the test for added lines: an edit within a line also makes the code designer's
    // copy of the text out of date.
    E->FCodeStale = true;
    if (LinesAdded == 0)
        return;
    if ((Type & Sci::SC_MOD_INSERTTEXT) && LinesAdded > 0) {
        // A line split inside its indentation: the statement moves down, and its
        // breakpoint with it (the memo keeps marks on the upper part of a split line).
        const int line = LineOf(m, Position);
        // Example: a break typed at column 2 of a line indented by four blanks. The text before it
        // is blank, so the mark moves down with the statement. A break behind the first word
        // leaves the mark on the upper line.
        if (Position > LineStart(m, line) && IsBlank(m->bytes(LineStart(m, line), Position)))
            for (auto it = E->FMarks.begin(); it != E->FMarks.end(); ++it)
                if (m->markerLine(it.value()) == line) {
                    // The image has to be read before the marker is deleted, as it is what tells
                    // an enabled breakpoint from a disabled one.
                    const int marker = HasMarker(m, line, imBreakPoint) ? imBreakPoint : imDisabledBreakPoint;
                    m->markerDeleteHandle(it.value());
                    it.value() = m->markerAdd(line + LinesAdded, marker);
                }
    }
    if (Type & Sci::SC_MOD_DELETETEXT) {
        // Taken out of the entry in one step, so the noted IDs are used up by this deletion and
        // not met again by the next.
        const QList<int> doomed = std::exchange(E->FDoomed, {});
        for (int id : doomed) {
            RemoveMark(E, id);
            delete E->Item->BreakPoints()->FindItemID(id);
        }
    }
    // The line numbers are read back first, because the styles are drawn from the marks that
    // survive; the host is told last, when the item's breakpoints hold their new lines.
    ReadBackLines(E);
    RefreshLineStyles(E);
    E->LineCount = m->lines();
    FHost->BreakPointsMoved(E->Item);
}

void TScriptEditor::TextChanged(TEditorEntry *E)
{
    // Text that the editor itself puts in, from the script or from a commit, is not a user's edit
    // and must not mark the item as modified.
    if (FApplying)
        return;
    E->Modified = true;
    E->Item->SetModified(true);
    FPanels[1]->setText(SModified);
    // An edit ends the error or return line, since its line number would no longer be sure to fit
    // the text.
    if (E->FTempLine >= 0) {
        E->FTempLine = -1;
        RefreshLineStyles(E);
    }
}

void TScriptEditor::CaretMoved(TEditorEntry *E)
{
    int line = 0, index = 0;
    E->Memo->getCursorPosition(&line, &index);
    if (E == FCurrent)
        FPanels[0]->setText(QString::asprintf("%4d:%4d", line + 1, index + 1));
    // Leaving the line ends its highlight. ShowTempLine therefore moves the caret first and sets
    // the line afterwards; in the other order its own jump could clear it.
    if (E->FTempLine >= 0 && line != E->FTempLine) {
        E->FTempLine = -1;
        RefreshLineStyles(E);
    }
}

// Here the memo leads: its markers have moved with the text, and each breakpoint takes the line
// its marker now stands on. A mark without a record, or without a line, is dropped.
void TScriptEditor::ReadBackLines(TEditorEntry *E)
{
    SyncMarks(E);
    QHash<int, int> owner;  // line -> breakpoint ID
    for (auto it = E->FMarks.begin(); it != E->FMarks.end();) {
        TBreakPoint *bp = static_cast<TBreakPoint *>(E->Item->BreakPoints()->FindItemID(it.key()));
        const int line = E->Memo->markerLine(it.value());
        if (!bp || line < 0 || owner.contains(line)) {
            // Two breakpoints never share a line: a second one on a line goes.
            E->Memo->markerDeleteHandle(it.value());
            delete bp;
            // Erasing returns the next mark, so the loop goes on from there without stepping
            // twice.
            it = E->FMarks.erase(it);
            continue;
        }
        owner.insert(line, it.key());
        bp->Line = line;
        ++it;
    }
}

void TScriptEditor::SyncMarks(TEditorEntry *E)
{
    TBreakPoints *bps = E->Item->BreakPoints();
    // keys() is a copy, so RemoveMark may take entries out of FMarks during the loop.
    for (const int id : E->FMarks.keys())
        if (!bps->FindItemID(id))
            RemoveMark(E, id);
    // Only missing marks are added. A mark already there is not moved or recoloured; SetMark does
    // that for a single breakpoint.
    for (int i = 0; i < bps->Count(); ++i)
        if (!E->FMarks.contains(bps->GetItems(i)->ID()))
            SetMark(E, bps->GetItems(i));
}

void TScriptEditor::SetMark(TEditorEntry *E, TBreakPoint *BreakPoint)
{
    RemoveMark(E, BreakPoint->ID());
    if (BreakPoint->Line < 0 || BreakPoint->Line >= E->Memo->lines())
        return;
    const int handle = E->Memo->markerAdd(BreakPoint->Line, BreakPoint->Enabled ? imBreakPoint : imDisabledBreakPoint);
    if (handle >= 0)
        E->FMarks.insert(BreakPoint->ID(), handle);
}

void TScriptEditor::RemoveMark(TEditorEntry *E, int ID)
{
    const auto it = E->FMarks.find(ID);
    if (it == E->FMarks.end())
        return;
    E->Memo->markerDeleteHandle(it.value());
    E->FMarks.erase(it);
}

// Asks the memo for the present line of each marker instead of relying on the breakpoint's stored
// line.
int TScriptEditor::MarkAtLine(TEditorEntry *E, int Line) const
{
    for (auto it = E->FMarks.cbegin(); it != E->FMarks.cend(); ++it)
        if (E->Memo->markerLine(it.value()) == Line)
            return it.key();
    return -1;
}

// Rebuilds the line colours from the marks and the entry's fields. A line gets a single style, and
// a later insert into the map replaces an earlier one: the breakpoint is weakest, then the
// execution point, then the temporary line. Execution stopped on a breakpoint thus shows the
// current-line style.
void TScriptEditor::RefreshLineStyles(TEditorEntry *E)
{
    TEditorMemo *m = E->Memo;
    QHash<int, TIdeMark> styles;
    for (auto it = E->FMarks.cbegin(); it != E->FMarks.cend(); ++it) {
        const auto *bp = static_cast<TBreakPoint *>(E->Item->BreakPoints()->FindItemID(it.key()));
        const int line = m->markerLine(it.value());
        if (bp && line >= 0)
            styles.insert(line, bp->Enabled ? lsBreakPoint : lsDisabledBreakPoint);
    }
    if (const int exec = E->ExecLine(); exec >= 0)
        styles.insert(exec, E->FExecError ? lsErrorLine : lsCurrentLine);
    if (E->FTempLine >= 0 && E->FTempLine < m->lines())
        styles.insert(E->FTempLine, E->FTempStyle);
    // The old styles are wiped over the whole text first, marker and indicator alike, so a line
    // that lost its style does not keep its text colour.
    const int length = int(Send(m, Sci::SCI_GETLENGTH));
    for (int s = lsBreakPoint; s <= lsErrorLine; ++s) {
        m->markerDeleteAll(s);
        Send(m, Sci::SCI_SETINDICATORCURRENT, StyleIndicatorBase + s - lsBreakPoint);
        Send(m, Sci::SCI_INDICATORCLEARRANGE, 0, length);
    }
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        m->markerAdd(it.key(), it.value());
        Send(m, Sci::SCI_SETINDICATORCURRENT, StyleIndicatorBase + it.value() - lsBreakPoint);
        const int start = LineStart(m, it.key());
        Send(m, Sci::SCI_INDICATORFILLRANGE, start, LineEnd(m, it.key()) - start);
    }
}

TIdeMark TScriptEditor::LineStyle(TProjectItem *Item, int Line) const
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return lsNone;
    // Reads back what RefreshLineStyles last drew, which is at most one style per line, so the
    // result is the visible style and not the list of reasons for it.
    for (int s = lsErrorLine; s >= lsBreakPoint; --s)
        if (HasMarker(e->Memo, Line, s))
            return TIdeMark(s);
    return lsNone;
}

bool TScriptEditor::HasImage(TProjectItem *Item, int Line, TIdeMark Image) const
{
    TEditorEntry *e = EntryOf(Item);
    return e && HasMarker(e->Memo, Line, Image);
}

// ---- breakpoints from the gutter, the menu and the lists ----

void TScriptEditor::GutterClick(TProjectItem *Item, int Line)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    // The item's breakpoints may have been changed through the lists since the last look; without
    // this the click could add a breakpoint where one exists.
    SyncMarks(e);
    const int id = MarkAtLine(e, Line);
    // A marked line loses its breakpoint, and an empty line gets none. A line of blanks alone is
    // not empty here. The mark goes before the host frees the record.
    if (id >= 0 || LineText(e->Memo, Line).isEmpty()) {
        if (id >= 0)
            RemoveMark(e, id);
        FHost->RemoveBreakPointAtLine(Item, Line);
    } else {
        // A host may make the breakpoint without returning it; it is then looked up by its line so
        // that the mark still appears.
        TBreakPoint *bp = FHost->AddBreakPointAtLine(Item, Line);
        if (!bp)
            bp = Item->BreakPoints()->BreakPointByLine(Line);
        if (bp)
            SetMark(e, bp);
    }
    RefreshLineStyles(e);
}

void TScriptEditor::ToggleBreakPointAtCaret()
{
    if (!FCurrent)
        return;
    int line = 0, index = 0;
    FCurrent->Memo->getCursorPosition(&line, &index);
    GutterClick(FCurrent->Item, line);
}

void TScriptEditor::ToggleBreakPointEnabledAtCaret()
{
    if (!FCurrent)
        return;
    int line = 0, index = 0;
    FCurrent->Memo->getCursorPosition(&line, &index);
    SyncMarks(FCurrent);
    const int id = MarkAtLine(FCurrent, line);
    auto *bp = static_cast<TBreakPoint *>(FCurrent->Item->BreakPoints()->FindItemID(id));
    if (!bp)
        return;
    bp->Enabled = !bp->Enabled;
    TProjectItem *item = FCurrent->Item;
    FHost->RefreshBreakPointLine(item, line);
    // The default host's refresh does nothing, so the editor updates its own mark here as well.
    UpdateBreakPointMark(item, bp);
}

void TScriptEditor::UpdateBreakPointMark(TProjectItem *Item, TBreakPoint *BreakPoint)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e || !BreakPoint)
        return;
    SetMark(e, BreakPoint);
    RefreshLineStyles(e);
}

void TScriptEditor::ClearBreakPointMark(TProjectItem *Item, TBreakPoint *BreakPoint)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e || !BreakPoint)
        return;
    RemoveMark(e, BreakPoint->ID());
    RefreshLineStyles(e);
}

void TScriptEditor::ClearBreakPointMarkAtLine(TProjectItem *Item, int Line)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    // Works from the mark alone and does not touch the record, so it can also be called once the
    // breakpoint has been freed.
    if (const int id = MarkAtLine(e, Line); id >= 0) {
        RemoveMark(e, id);
        RefreshLineStyles(e);
    }
}

// ---- search and replace ----

void TScriptEditor::NotFound()
{
    MessageDlg(QStringLiteral("Текст \"%1\" не найден.").arg(FSearch.Text), mtInformation, {mbOK});
}

void TScriptEditor::Find()
{
    if (!FCurrent)
        return;
    // A copy, so that a selected word offered as the start text does not replace the last search
    // if the dialog is cancelled. A selection over several lines is not offered.
    TSearchOptions start = FSearch;
    if (const QString selected = FCurrent->Memo->selectedText(); !selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        start.Text = selected;
    TSearchDialog dialog(false, start, this);
    if (dialog.Ask() != mrOk)
        return;
    FSearch.Text = dialog.Options().Text;
    FSearch.MatchCase = dialog.Options().MatchCase;
    FSearch.WholeWord = dialog.Options().WholeWord;
    FSearch.Backward = dialog.Options().Backward;
    if (!FSearch.Text.isEmpty() && !SearchMemo(FCurrent->Memo, FSearch))
        NotFound();
}

void TScriptEditor::FindNext()
{
    if (!FCurrent)
        return;
    if (FSearch.Text.isEmpty()) {
        Find();
        return;
    }
    if (!SearchMemo(FCurrent->Memo, FSearch))
        NotFound();
}

void TScriptEditor::Replace()
{
    if (!FCurrent)
        return;
    TSearchDialog dialog(true, FSearch, this);
    const TModalResult answer = dialog.Ask();
    if (answer != mrOk && answer != mrAll)
        return;
    // Kept before the read-only check, so after a Replace in a read-only memo "find next" still
    // looks for the new text.
    FSearch = dialog.Options();
    if (FSearch.Text.isEmpty() || FCurrent->Memo->isReadOnly())
        return;
    const bool done = answer == mrAll ? ReplaceAllInMemo(FCurrent->Memo, FSearch) > 0 : ReplaceInMemo(FCurrent->Memo, FSearch);
    if (!done)
        NotFound();
}

// ---- printing ----

QsciPrinter &TScriptEditor::Printer()
{
    // One printer is made at first use and kept, so what PrintSetup chooses is what Print starts
    // from.
    if (!FPrinter)
        FPrinter = std::make_unique<QsciPrinter>();
    return *FPrinter;
}

bool TScriptEditor::PrintSetup()
{
    // The page setup dialog takes native printers only; the print dialog chooses any
    // printer and its paper, and here only keeps the choice.
    QPrintDialog dialog(&Printer(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOptions(dialog.options() & ~QAbstractPrintDialog::PrintPageRange & ~QAbstractPrintDialog::PrintSelection);
    dialog.setWindowTitle(QStringLiteral("Настройка печати"));
    return ExecuteQtDialog(&dialog) == mrOk;
}

bool TScriptEditor::Print(TProjectItem *Item)
{
    if (!EntryOf(Item))
        return false;
    QPrintDialog dialog(&Printer(), this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    if (ExecuteQtDialog(&dialog) != mrOk)
        return false;
    return PrintTo(Item, Printer());
}

bool TScriptEditor::PrintTo(TProjectItem *Item, QsciPrinter &Target)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return false;
    Target.setDocName(Item->GetPath());
    Target.setWrapMode(QsciScintilla::WrapWord);
    return Target.printRange(e->Memo) != 0;
}

// ---- positions, the execution point, error and return lines ----

void TScriptEditor::JumpCentred(TEditorEntry *E, int Column, int Line)
{
    TEditorMemo *m = E->Memo;
    // A line beyond the end is brought to the last one: 500 in a text of 120 lines becomes 119,
    // counted from 0.
    Line = qBound(0, Line, qMax(0, m->lines() - 1));
    m->setCursorPosition(Line, qMax(0, Column));
    Send(m, Sci::SCI_ENSUREVISIBLE, Line);
    const int onScreen = int(Send(m, Sci::SCI_LINESONSCREEN));
    Send(m, Sci::SCI_SETFIRSTVISIBLELINE, qMax(0, Line - onScreen / 2));
}

void TScriptEditor::GotoLine(TProjectItem *Item, int Column, int Line)
{
    TEditorEntry *e = OpenEditor(Item);
    e->Memo->setFocus();
    JumpCentred(e, Column, Line);
}

void TScriptEditor::ShowTempLine(TProjectItem *Item, int Column, int Line, TIdeMark Style)
{
    TEditorEntry *e = OpenEditor(Item);
    JumpCentred(e, Column, Line);
    e->FTempLine = Line;
    e->FTempStyle = Style;
    RefreshLineStyles(e);
    e->Memo->setFocus();
    Activate(Item);
}

void TScriptEditor::ShowErrorLine(TProjectItem *Item, int Column, int Line)
{
    ShowTempLine(Item, Column, Line, lsErrorLine);
}

void TScriptEditor::ShowReturnPoint(TProjectItem *Item, int Column, int Line)
{
    ShowTempLine(Item, Column, Line, lsReturnPoint);
}

void TScriptEditor::ShowExecPoint(TProjectItem *Item, int Column, bool IsError, int Line)
{
    TEditorEntry *e = OpenEditor(Item);
    // The old arrow is taken away first, so an item shows one execution point as the program is
    // stepped through it.
    if (e->FExecHandle >= 0)
        e->Memo->markerDeleteHandle(e->FExecHandle);
    e->Memo->setFocus();
    e->Memo->setCursorPosition(Line, Column);
    e->FExecHandle = e->Memo->markerAdd(Line, imCurrentLine);
    e->FExecError = IsError;
    RefreshLineStyles(e);
    Activate(Item);
}

void TScriptEditor::ClearExecPoint(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e || e->FExecHandle < 0)
        return;
    // Both the handle and the error sign are reset before the styles are redrawn, and the line
    // falls back to its breakpoint's colour if it has one.
    e->Memo->markerDeleteHandle(e->FExecHandle);
    e->FExecHandle = -1;
    e->FExecError = false;
    RefreshLineStyles(e);
}

// ---- debugging ----

void TScriptEditor::EnterDebug(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    e->Debugging = true;
    e->Memo->setReadOnly(true);
    if (e == FCurrent)
        UpdateCaption();
}

void TScriptEditor::LeaveDebug(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    e->Debugging = false;
    e->Memo->setReadOnly(false);
    HideHint();
    FLastHint.clear();
    if (e == FCurrent)
        UpdateCaption();
}

// ---- the code designer over the memo's lines ----

TCodeDesigner *TScriptEditor::CodeOf(TEditorEntry *E)
{
    // Made on first need, for the class that belongs to the item's scripter. Null means there is
    // none, and a failure is not remembered, so a later call tries again.
    if (!E->FCode) {
        TItemScriptDesigner *designer = E->Item->Designer();
        const TClass cls = designer ? ScripterCodeDesignerClass(designer->Scripter()) : nullptr;
        if (!cls)
            return nullptr;
        TComponent *made = cls->CreateComponent(nullptr);
        E->FCode = dynamic_cast<TCodeDesigner *>(made);
        if (!E->FCode) {
            made->Free();
            return nullptr;
        }
        // The designer works on this list, a copy of the memo's text, not on the memo. What it
        // changes there reaches the memo only when CommitText writes it back.
        E->FCode->SetStrings(&E->FCodeLines);
        if (E->Item->VCLObject())
            E->FCode->SetModuleOwner(E->Item->VCLObject());
        E->FCode->OnShowSource = TShowSourceEvent::FromFunction(
            [this, E](TObject *, qint32 X, qint32 Y) { JumpCentred(E, X, Y); });
        E->FCodeStale = true;
    }
    // The text is copied only after an edit, so repeated calls, such as those made while the mouse
    // moves, cost little.
    if (E->FCodeStale) {
        E->FCodeLines.SetText(E->Memo->text());
        E->FCodeStale = false;
    }
    return E->FCode;
}

// False says there is no code designer; true with an empty list says the script has no routines.
// Names that differ only in case are listed once, in the spelling met first.
bool TScriptEditor::RoutineNames(TProjectItem *Item, QStringList &Names)
{
    Names.clear();
    TEditorEntry *e = EntryOf(Item);
    TCodeDesigner *code = e ? CodeOf(e) : nullptr;
    if (!code)
        return false;
    TStringList list;
    code->GetMethods(nullptr, list);
    QSet<QString> seen;
    seen.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        if (!seen.contains(list[i].toCaseFolded())) {
            seen.insert(list[i].toCaseFolded());
            Names << list[i];
        }
    return true;
}

bool TScriptEditor::ShowMethod(TProjectItem *Item, const QString &Name)
{
    TEditorEntry *e = OpenEditor(Item);
    TCodeDesigner *code = CodeOf(e);
    if (!code || !code->MethodExists(Name))
        return false;
    FTabs->setCurrentWidget(e->Memo);
    code->ShowMethod(Name);
    e->Memo->setFocus();
    return true;
}

void TScriptEditor::ApplyText(TEditorEntry *E, const QString &Text)
{
    TEditorMemo *m = E->Memo;
    // The memo's positions are byte offsets into UTF-8, so the comparison is made in bytes and its
    // results can be used as positions directly.
    const QByteArray before = m->text().toUtf8();
    const QByteArray after = Text.toUtf8();
    if (before == after)
        return;
    // Each run of changed lines is replaced on its own, last first, and of a run only the part
    // between its common beginning and end: the marks of the lines around and between the
    // runs stay where they are (a handler added below, its declaration above).
    const QList<QByteArray> oldLines = SplitLines(before), newLines = SplitLines(after);
    // Byte offsets of the line starts, with the total length as an extra last entry: lines of 3
    // and 5 bytes give 0, 3, 8. The end of a hunk can thus be looked up even when it is the end of
    // the text.
    QList<int> oldStarts{0}, newStarts{0};
    for (const QByteArray &l : oldLines)
        oldStarts << oldStarts.last() + int(l.size());
    for (const QByteArray &l : newLines)
        newStarts << newStarts.last() + int(l.size());
    const QList<TLineHunk> hunks = LineHunks(oldLines, newLines);
    // From the last to the first, because a replacement shifts what follows it; the offsets of the
    // earlier hunks stay valid.
    for (auto h = hunks.crbegin(); h != hunks.crend(); ++h) {
        const int from = oldStarts[h->BeforeStart], to = oldStarts[h->BeforeEnd];
        const QByteArray was = before.mid(from, to - from);
        const QByteArray now = after.mid(newStarts[h->AfterStart], newStarts[h->AfterEnd] - newStarts[h->AfterStart]);
        int prefix = 0;
        while (prefix < was.size() && prefix < now.size() && was[prefix] == now[prefix])
            ++prefix;
        // A letter may take several bytes, and two letters can share the first. Stepping back over
        // a continuation byte (binary 10xxxxxx) makes the replaced part start at a whole letter.
        while (prefix > 0 && prefix < was.size() && (static_cast<unsigned char>(was[prefix]) & 0xC0) == 0x80)
            --prefix;
        int suffix = 0;
        // The suffix may not reach into the prefix. Going from "aa" to "aaa", the prefix takes
        // both old letters, the suffix stays 0 and one "a" is inserted.
        while (suffix < was.size() - prefix && suffix < now.size() - prefix &&
               was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        // The same at the other end: a common ending that starts inside a letter is shortened
        // until it starts with a whole one.
        while (suffix > 0 && (static_cast<unsigned char>(was[was.size() - suffix]) & 0xC0) == 0x80)
            --suffix;
        const QByteArray middle = now.mid(prefix, now.size() - prefix - suffix);
        Send(m, Sci::SCI_SETTARGETSTART, from + prefix);
        Send(m, Sci::SCI_SETTARGETEND, to - suffix);
        // The length is passed explicitly, so an empty middle is a plain deletion of the target
        // range.
        m->SendScintilla(Sci::SCI_REPLACETARGET, middle.size(), middle.constData());
    }
}

void TScriptEditor::WatchScript(TEditorEntry *E)
{
    TItemScriptDesigner *designer = E->Item->Designer();
    TDCScripter *scripter = designer ? designer->Scripter() : nullptr;
    auto *script = scripter ? dynamic_cast<TStringList *>(scripter->Script()) : nullptr;
    if (!script)
        return;
    E->FAlive = std::make_shared<bool>(true);
    // The callbacks below stay on the script and the designer when the tab closes, so they hold
    // only a weak reference and test it before they touch the entry.
    const std::weak_ptr<bool> alive = E->FAlive;
    // The handler that was there before is kept and called first; replacing it outright would cut
    // off whoever else listens to the script.
    script->OnChange = [previous = script->OnChange, alive, this, E](TStrings *Sender) {
        if (previous)
            previous(Sender);
        if (alive.lock())
            ScriptChanged(E);
    };
    // The form designer's "show this method": the routine that starts at the script's line.
    designer->OnShowSource = [alive, this, E](int Column, int Line) {
        if (alive.lock())
            ShowScriptSource(E, Column, Line);
    };
}

void TScriptEditor::ShowScriptSource(TEditorEntry *E, int Column, int Line)
{
    static const QRegularExpression routine(QStringLiteral("^\\s*(?:procedure|function|sub)\\s+([A-Za-z_]\\w*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = E->Item->ScriptText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // value() gives an empty string for a line outside the script, which does not match, so the
    // jump falls back to the plain line number.
    const QRegularExpressionMatch m = routine.match(lines.value(Line));
    // By name, so a memo edited away from the script still shows the routine where it is.
    if (m.hasMatch() && ShowMethod(E->Item, m.captured(1)))
        return;
    Activate(E->Item);
    GotoLine(E->Item, Column, Line);
}

void TScriptEditor::ScriptChanged(TEditorEntry *E)
{
    // The change is the editor's own write from CommitText or SyncText, and the memo already holds
    // it.
    if (FCommitting)
        return;
    const QString text = E->Item->ScriptText();
    // The base moves on at every outside change, including one that cannot be placed in the memo
    // below, so the next comparison sees only what is new.
    const QString base = std::exchange(E->FBase, text);
    if (text == base)
        return;
    // In force until the method returns, so the text put in below does not count as an edit by the
    // user.
    const QScopedValueRollback<bool> applying(FApplying, true);
    // A handler the designer added (or one it took away) is in the navigator at once.
    const auto navigate = qScopeGuard([this, E] {
        if (FNavigator && (FNavigator->Item() == E->Item || FCurrent == E))
            FNavigator->ShowItem(E->Item);
    });
    // Without unsaved edits the memo simply takes the new script; the rest of the method merges
    // the change into an edited memo.
    if (!E->Modified) {
        ApplyText(E, text);
        return;
    }
    // The change as one replaced part of the old script ...
    int prefix = 0;
    // Example: "a b c" becomes "a x b c". The common beginning is 2 characters and the common
    // ending 3, so nothing is replaced and "x " is inserted at offset 2.
    while (prefix < base.size() && prefix < text.size() && base[prefix] == text[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < base.size() - prefix && suffix < text.size() - prefix &&
           base[base.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    const int length = int(base.size()) - prefix - suffix;
    const QString replaced = base.mid(prefix, length);
    const QString by = text.mid(prefix, text.size() - prefix - suffix);
    // ... made in the memo where the memo still holds the text before or after it.
    const QString memo = E->Memo->text();
    int at = -1;
    // Edits behind the changed part leave the beginning equal, and the offset counts from the
    // start; edits before it leave the ending equal, and it counts from the end. If neither fits,
    // the memo keeps its own text.
    if (memo.left(prefix) == base.left(prefix) && memo.mid(prefix, length) == replaced)
        at = prefix;
    else if (memo.size() >= suffix + length && memo.right(suffix + length) == base.right(suffix + length))
        at = int(memo.size()) - suffix - length;
    if (at >= 0)
        ApplyText(E, memo.left(at) + by + memo.mid(at + length));
}

// Brings an edited memo into the script in three steps: the code designer tidies its copy of the
// text, the result goes back into the memo, and the memo's text becomes the script. An item
// without a designer only loses its modified sign.
void TScriptEditor::CommitText(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    TItemScriptDesigner *designer = Item->Designer();
    if (e->Modified && designer) {
        if (TCodeDesigner *code = CodeOf(e)) {
            if (designer->FormDesigner())
                code->DeleteEmptyMethods();
            code->RenameModule(QString(), Item->Name());
            // Bindings whose routine is gone from the script go, and their events with them.
            if (TDCScripter *scripter = designer->Scripter(); scripter && scripter->Events()) {
                TEventItems *events = scripter->Events();
                // Counted down, because deleting a binding takes it out of the list and moves the
                // later ones up.
                for (int i = events->Count() - 1; i >= 0; --i) {
                    TEventItem *binding = events->GetItem(i);
                    if (code->MethodExists(binding->ScriptMethod()))
                        continue;
                    // The component's event is emptied while the binding can still name the
                    // component and the event.
                    if (TComponent *c = binding->Component())
                        if (const TPropInfo *prop = GetPropInfo(c, binding->Event()))
                            SetMethodProp(c, prop, TMethod{});
                    delete binding;
                }
            }
            // The list ends every line with a break; the memo's text may end without one.
            const QString memoText = e->Memo->text();
            QString text = CommittedText(e->FCodeLines.Text());
            // Without this a commit would add a line break to the end of a script that had none.
            if (!memoText.endsWith(QLatin1Char('\n')) && !memoText.endsWith(QLatin1Char('\r')) &&
                text.endsWith(QLatin1String("\r\n")))
                text.chop(2);
            FApplying = true;
            ApplyText(e, text);
            FApplying = false;
            // The list's text may still differ from the memo's by its line ends or its last break,
            // so it is read again at the next use.
            e->FCodeStale = true;
        }
        // Setting the text fires the script's OnChange; the flag makes ScriptChanged ignore it.
        // FBase is then set here, as ScriptChanged had no chance to do so.
        FCommitting = true;
        designer->SetScriptText(CommittedText(e->Memo->text()));
        FCommitting = false;
        e->FBase = Item->ScriptText();
    }
    e->Modified = false;
    FPanels[1]->clear();
}

// A lighter commit for when the memo loses the focus: the text goes to the script, but no routine
// or binding is removed. Modified stays set, so a later CommitText still does that work.
void TScriptEditor::SyncText(TEditorEntry *E)
{
    TItemScriptDesigner *designer = E->Item->Designer();
    if (!E->Modified || !designer || FCommitting)
        return;
    const QString text = CommittedText(E->Memo->text());
    if (text == E->Item->ScriptText())
        return;
    FCommitting = true;
    designer->SetScriptText(text);
    FCommitting = false;
    E->FBase = E->Item->ScriptText();
    E->FCodeStale = true;
}

void TScriptEditor::MoveEntry(TProjectItem *OldItem, TProjectItem *NewItem)
{
    TEditorEntry *e = EntryOf(OldItem);
    if (!e)
        return;
    // The marks are filed under the IDs of the old item's breakpoints, which mean nothing for the
    // new item; SyncMarks makes new ones from its list.
    for (int handle : e->FMarks)
        e->Memo->markerDeleteHandle(handle);
    e->FMarks.clear();
    // The code designer was made for the old item's scripter and component; CodeOf makes another
    // for the new item when one is needed.
    if (e->FCode) {
        e->FCode->Free();
        e->FCode = nullptr;
    }
    e->Item = NewItem;
    SyncMarks(e);
    RefreshLineStyles(e);
    const int index = FTabs->indexOf(e->Memo);
    NameTabs();
    FTabs->setCurrentIndex(index);
    // If the tab was current already, setCurrentIndex emits nothing, so the switch to the new item
    // is made by hand.
    if (FCurrent == e)
        TabChanged(index);
    show();
}

void TScriptEditor::CloseEditor(TProjectItem *Item)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e)
        return;
    FLastHint.clear();
    HideHint();
    // Dropped before anything is freed, so the TabChanged at the end does not reach back into the
    // deleted entry.
    FCurrent = nullptr;
    const int index = FTabs->indexOf(e->Memo);
    {
        // Removing the tab would announce a new current one while this entry is half gone; the
        // switch is made once, below, when the lists are in order.
        const QSignalBlocker block(FTabs);
        FTabs->removeTab(index);
    }
    FEntries.removeAll(e);
    NameTabs();
    // The close may come from the memo's own menu: the memo goes once that has returned.
    e->Memo->disconnect(this);
    e->Memo->hide();
    e->Memo->deleteLater();
    if (e->FCode)
        e->FCode->Free();
    delete e;
    // The window closes with its last tab.
    if (FTabs->count() == 0) {
        UpdateCaption();
        close();
        return;
    }
    // The tab that moved into the gap becomes current, or the last one if the closed tab was last:
    // closing index 2 of three tabs gives min(2, 1) = 1.
    const int next = qMin(index, FTabs->count() - 1);
    {
        const QSignalBlocker block(FTabs);
        FTabs->setCurrentIndex(next);
    }
    TabChanged(next);
}

// ---- the evaluation tooltip ----

void TScriptEditor::HideHint()
{
    // A new serial makes the answers still under way out of date, also when no hint is visible at
    // the moment.
    ++FHintSerial;
    if (!FHintText.isEmpty())
        QToolTip::hideText();
    FHintText.clear();
}

void TScriptEditor::MemoMouseMoved(TEditorEntry *E, QPoint Pos)
{
    // Negative when the point is not close to a character, for instance to the right of a short
    // line; the hint goes then.
    const int position = int(Send(E->Memo, Sci::SCI_POSITIONFROMPOINTCLOSE, Pos.x(), Pos.y()));
    if (position < 0) {
        FLastHint.clear();
        HideHint();
        return;
    }
    const int line = LineOf(E->Memo, position);
    // Positions count bytes, while the hint functions index characters, so a Cyrillic text before
    // the mouse would otherwise shift the word.
    const int column = int(Send(E->Memo, Sci::SCI_COUNTCHARACTERS, LineStart(E->Memo, line), position));
    HoverAt(E->Item, line, column, E->Memo->viewport()->mapToGlobal(Pos));
}

// Evaluates only for the item the application is stopped at, in break mode and with the option on;
// otherwise the mouse has no effect here.
void TScriptEditor::HoverAt(TProjectItem *Item, int Line, int Column, QPoint GlobalPos)
{
    TEditorEntry *e = EntryOf(Item);
    if (!e || !FHost->ToolTipEval() || !e->Debugging || !FHost->InBreak() || FHost->BreakItem() != Item)
        return;
    TCodeDesigner *code = CodeOf(e);
    if (!code)
        return;
    const QString text = LineText(e->Memo, Line);
    const QString word = WordAt(text, Column);
    if (word.isEmpty()) {
        FLastHint.clear();
        HideHint();
        return;
    }
    const QString expression = HintExpressionAt(text, Column);
    QStringList routines;
    RoutineNames(Item, routines);
    // A registered property name is shown even if a routine shares it. Other words are shown
    // unless they name a registered method or a routine of the script, so resting on a routine's
    // name does not evaluate it.
    const bool shown = code->ValidIdentifier(word) &&
                       (GetRegisteredPropNames().contains(word, Qt::CaseInsensitive) ||
                        (!IsMethodRegistered(word) && !routines.contains(word, Qt::CaseInsensitive)));
    // Moving within the same expression neither evaluates it again nor makes the hint flicker.
    if (!shown || expression == FLastHint)
        return;
    FLastHint = expression;
    if (!FHost->CanEvaluate())
        return;
    HideHint();
    // Read after HideHint, which raises the serial; taken before, it would be out of date at once
    // and no answer would be shown.
    const int serial = FHintSerial;
    FHintText = SEvaluating;
    QToolTip::showText(GlobalPos, FHintText, e->Memo);
    const QPointer<TScriptEditor> self(this);
    const auto show = [self, serial, GlobalPos, memo = QPointer<QWidget>(e->Memo)](const QString &Text) {
        // The answer and the time-out share this function, and the first one wins. With serial 7
        // the first raises it to 8, so the other, still holding 7, is dropped. The guarded pointer
        // covers an answer that comes after the editor is gone.
        if (!self || serial != self->FHintSerial)
            return;
        ++self->FHintSerial;  // one answer per evaluation
        self->FHintText = Text;
        QToolTip::showText(GlobalPos, Text, memo);
    };
    // Started before the evaluation, which may answer at once or much later; the time-out then
    // finds its serial used up or reports that no answer came.
    QTimer::singleShot(FEvalTimeout, this, [show, expression] { show(expression + QStringLiteral(": ") + SEvalTimedOut); });
    FHost->Evaluate(expression, [show, expression](const QString &Result) { show(expression + QStringLiteral(": ") + Result); });
}

// ---- completion, bookmarks, the memo's menu ----

QStringList TScriptEditor::CompletionList(TProjectItem *Item) const
{
    // Properties come first, then methods, and in both the item's names before those of its
    // component. The memo's lists are set to keep the order given, so this is the order the user
    // sees.
    QStringList list;
    GetPropNames(Item->ClassType(), TProjectItem::StaticClass(), list);
    if (TComponent *c = Item->VCLObject())
        GetPropNames(c->ClassType(), TComponent::StaticClass(), list);
    GetMethodNames(Item->ClassType(), TProjectItem::StaticClass(), list);
    if (TComponent *c = Item->VCLObject())
        GetMethodNames(c->ClassType(), TComponent::StaticClass(), list);
    return list;
}

void TScriptEditor::ShowCompletion()
{
    if (!FCurrent)
        return;
    const QStringList list = CompletionList(FCurrent->Item);
    if (!list.isEmpty())
        FCurrent->Memo->showUserList(CompletionListId, list);
}

void TScriptEditor::ToggleBookmark(int Bookmark)
{
    const int marker = BookmarkMarker(Bookmark);
    if (!FCurrent || marker < 0)
        return;
    int line = 0, index = 0;
    FCurrent->Memo->getCursorPosition(&line, &index);
    if (HasMarker(FCurrent->Memo, line, marker)) {
        FCurrent->Memo->markerDelete(line, marker);
        return;
    }
    // A bookmark stands on one line at a time: setting it elsewhere takes it away from its old
    // line, and setting it again on its own line, handled above, removes it.
    FCurrent->Memo->markerDeleteAll(marker);
    FCurrent->Memo->markerAdd(line, marker);
}

void TScriptEditor::GotoBookmark(int Bookmark)
{
    const int marker = BookmarkMarker(Bookmark);
    if (!FCurrent || marker < 0)
        return;
    // The search takes a mask of marker bits, not a marker number, and gives a negative line when
    // the bookmark is not set.
    const int line = FCurrent->Memo->markerFindNext(0, 1u << marker);
    if (line >= 0)
        JumpCentred(FCurrent, 0, line);
}

void TScriptEditor::ClearBookmarks()
{
    if (!FCurrent)
        return;
    for (int n : {10, 1, 2, 3, 4, 5})
        FCurrent->Memo->markerDeleteAll(BookmarkMarker(n));
}

void TScriptEditor::OpenSyntaxSetup()
{
    if (vel::OpenSyntaxSetup(FSyntax, this))
        ReloadSchemes();
}

void TScriptEditor::ShowMemoMenu(TEditorEntry *E, QPoint GlobalPos)
{
    QMenu menu(this);
    for (const char *name : {"FileClose", "Find", "CommonEditCut", "CommonEditCopy", "CommonEditPaste"})
        if (QAction *a = FHost->Action(QLatin1String(name)))
            menu.addAction(a);
    menu.addSeparator();
    int line = 0, index = 0;
    E->Memo->getCursorPosition(&line, &index);
    QMenu *insert = menu.addMenu(QStringLiteral("Вставить закладку"));
    QMenu *go = menu.addMenu(QStringLiteral("Перейти к закладке"));
    for (int n : {10, 1, 2, 3, 4, 5}) {
        // Bookmark 10 is shown as 0, like the digit drawn in its image.
        const QString caption = QString::number(n % 10);
        const bool here = HasMarker(E->Memo, line, BookmarkMarker(n));
        QAction *toggle = insert->addAction(caption, this, [this, n] { ToggleBookmark(n); });
        toggle->setCheckable(true);
        toggle->setChecked(here);
        QAction *jump = go->addAction(caption, this, [this, n] { GotoBookmark(n); });
        // The entry is greyed for a bookmark that is not set.
        jump->setEnabled(E->Memo->markerFindNext(0, 1u << BookmarkMarker(n)) >= 0);
    }
    menu.addAction(QStringLiteral("Удалить все закладки"), this, &TScriptEditor::ClearBookmarks);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Контрольная точка"), QKeySequence(Qt::Key_F5), this,
                   &TScriptEditor::ToggleBreakPointAtCaret);
    // The gutter images of the caret's line tell whether it has a breakpoint and whether it is
    // enabled; without one the two entries for it are left out.
    const bool enabled = HasMarker(E->Memo, line, imBreakPoint);
    if (enabled || HasMarker(E->Memo, line, imDisabledBreakPoint)) {
        QAction *toggle = menu.addAction(QStringLiteral("Разрешена"), this, &TScriptEditor::ToggleBreakPointEnabledAtCaret);
        toggle->setCheckable(true);
        toggle->setChecked(enabled);
        menu.addAction(QStringLiteral("Свойства..."), this, [this, E, line] { FHost->EditBreakPointAtLine(E->Item, line); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Настройки..."), this, [this] { FHost->ShowEditorOptions(); });
    menu.addAction(QStringLiteral("Синтаксис..."), this, [this] { OpenSyntaxSetup(); });
    QAction *font = menu.addAction(QStringLiteral("Шрифт"), this, [this] { FFontCharset = FFontCharset == 238 ? 1 : 238; });
    font->setCheckable(true);
    font->setChecked(FFontCharset == 238);
    // Runs the chosen command before it returns, and closing the tab is one of them, so E must not
    // be used after this line.
    menu.exec(GlobalPos);
}

} // namespace vel
