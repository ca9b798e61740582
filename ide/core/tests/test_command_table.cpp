// The command table: each command's enabled state in the environment's states (no project,
// a project, a modified unit, a designed form, break mode) and what it does.
#include "ide/core/tests/IdeFixture.h"
#include "ide/debugger/KRDebug.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/designer/FormDesigner.h"
#include "platform/forms/Controls.h"
#include "platform/forms/StdCtrls.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QMenuBar>

using namespace vel;
using namespace vel::test;

namespace {

// The position of the class among the item browser's kinds (openable classes below the root):
// the shop holds a form and a unit, and the browse commands open on those kinds.
int OpenableKind(const TGUID &ClassID)
{
    // Counts only the factories that pass the filter, so the result is a position in the filtered
    // list, not an index into the manager. If factory 0 is the root, 1 and 3 can be opened and 2
    // cannot, the class of factory 3 gives 1. A class that is not listed gives -1.
    int at = 0;
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
        const TItemFactory *f = ProjectItemManager->GetFactory(i);
        if (!f->Options.Contains(ioCanOpen) || f->GetIsRoot())
            continue;
        if (f->ClassID == ClassID)
            return at;
        ++at;
    }
    return -1;
}

// The states, in the order of the enabled columns below.
enum TState { sNone, sProject, sUnit, sForm, sBreak, StateCount };

// Enter is cumulative: a test reaches a state by entering all the states before it in the order of
// TState, since each branch makes only its own change and relies on what the earlier ones left
// open.
class CommandTable : public IdeFixture {
protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        // The project column of Enabling expects commands such as FileClose and Find to be off, so
        // no document may be open right after OpenShop.
        Options.OpenRootItem = false;
    }
    // Brings the environment into a state (each state builds on the one before).
    void Enter(TState State)
    {
        if (State == sNone) {
            Ide().InitIDE({});
            return;
        }
        if (State == sProject) {
            OpenShop();
            return;
        }
        if (State == sUnit) {
            Ide().OpenItem(Item("Calc"), true);
            // The modified flag is what separates this state from a merely open unit: FileSave and
            // SaveProject are expected on here and in no other column.
            Item("Calc")->SetModified(true);
            return;
        }
        if (State == sForm) {
            // Calc is marked unmodified but not closed, so that FileSave and SaveProject go off
            // again in the form column while Payment becomes the item being worked on.
            Item("Calc")->SetModified(false);
            Ide().OpenItem(Item("Payment"), true);
            return;
        }
        // Only the flag of the debugger changes. Payment stays open from the form state, which is
        // why the designer commands keep their '1' in the last column.
        Debugger->Break = true;
    }
    // Works only after Payment has been opened, that is from sForm on, because the designer is
    // reached through the item's own designer.
    TFormDesigner *Designer() { return Item("Payment")->Designer()->FormDesigner(); }
    TControl *Place(const char *Class, QPoint At)
    {
        Ide().Palette()->SelectByName(QString::fromLatin1(Class));
        // The cast gives null for a component that is not a TControl, so this helper is meant for
        // visual controls; the EditCreateOrder case places its timers through the palette
        // directly.
        return dynamic_cast<TControl *>(Ide().Palette()->PlaceSelected(Designer(), At));
    }
    QString LastAskedCaption() { return TDialogService::Instance().LastAsked().Request.Caption; }
};

// The dialog's radio button of the caption in the group of the title, checked.
void Choose(QObject *Dialog, const char *GroupTitle, const char *ButtonCaption)
{
    const QString Group = QString::fromUtf8(GroupTitle), Caption = QString::fromUtf8(ButtonCaption);
    // The group is matched before the button, so an equal caption in another group is not picked.
    // Both texts must match exactly, including a trailing colon as in "Ширина:".
    for (QGroupBox *box : Dialog->findChildren<QGroupBox *>())
        if (box->title() == Group)
            for (QRadioButton *b : box->findChildren<QRadioButton *>())
                if (b->text() == Caption)
                    return b->setChecked(true);
    // Reached only when no button matched. The failure is not fatal, so the dialog still gets its
    // queued answer and the command runs on with whatever choice the dialog had.
    ADD_FAILURE() << "no " << Caption.toStdString() << " in " << Group.toStdString();
}

// The lines of the order dialog; the one at Row moved up by its button.
QStringList MoveUp(QObject *Dialog, int Row)
{
    auto *list = Dialog->findChild<QListWidget *>();
    // Without a list the empty result differs from the lines the callers expect, so their
    // comparison reports the failure.
    if (!list)
        return {};
    // The texts are copied before the click because the click reorders the list. For Edit1, Edit2
    // and Row 1 the caller gets Edit1, Edit2 back, while the dialog now holds Edit2 first.
    QStringList before;
    for (int i = 0; i < list->count(); ++i)
        before << list->item(i)->text();
    // The button is given no row of its own, so the row to move has to be made current before the
    // click.
    list->setCurrentRow(Row);
    for (QPushButton *b : Dialog->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Вверх"))
            b->click();
    return before;
}

// Enabled: one character per state (none, project, unit, form, break), '-' not checked
// (the common edit commands follow the focused control).
const struct {
    const char *Action;
    // Indexed directly by TState, so each string needs StateCount characters in the order of the
    // enum. "00100" means on in sUnit only; "00011" means on in sForm and sBreak.
    const char *Enabled;
} Enabling[] = {
    {"FileNew", "11111"},          {"FileOpen", "01111"},         {"FileSave", "00100"},
    {"FileSaveAs", "00111"},       {"FileClose", "00111"},        {"FileItemProps", "01111"},
    {"OpenProject", "11111"},      {"SaveProject", "00100"},      {"SaveProjectAs", "01111"},
    {"FilePrint", "00111"},        {"FilePrintSetup", "11111"},   {"CloseProject", "01111"},
    {"CloseAll", "01111"},         {"BrowseUnits", "01111"},      {"BrowseForms", "01111"},
    {"Switch", "00011"},           {"UpperFolder", "00000"},      {"CommonEditUndo", "-----"},
    {"CommonEditRedo", "-----"},   {"CommonEditCut", "-----"},    {"CommonEditCopy", "-----"},
    {"CommonEditPaste", "-----"},  {"CommonEditDelete", "-----"}, {"CommonEditSelectAll", "-----"},
    {"EditAlignToGrid", "00011"},  {"EditBringToFront", "00011"}, {"EditSendToBack", "00011"},
    {"EditAlign", "00011"},        {"EditScale", "00011"},        {"EditSize", "00011"},
    {"EditTabOrder", "00011"},     {"EditCreateOrder", "00011"},  {"EditLock", "00011"},
    {"Find", "00111"},             {"FindNext", "00111"},         {"Replace", "00111"},
    {"ViewAdm", "11111"},          {"ViewObjIsp", "11111"},       {"ViewAlignPalette", "00011"},
    {"ViewEdit", "00111"},         {"ViewCodeExpl", "11111"},     {"ViewDebugProjects", "11111"},
    {"ViewBreakPoints", "11111"},  {"ViewWatches", "11111"},      {"ViewCallStack", "11111"},
    {"ViewMessages", "11111"},     {"ProjectImport", "00000"},    {"ProjectExport", "11111"},
    {"ProjectAddToRepository", "00000"}, {"ProjectCheckSyntax", "00111"}, {"ProjectCheckAll", "01111"},
    {"ProjectCompile", "01111"},   {"ProjectBuildAll", "01111"},  {"ProjectViewMain", "01111"},
    {"ProjectProps", "01111"},     {"ProjectAbout", "01111"},     {"DebugRun", "01111"},
    {"DebugMode", "11111"},        {"DebugRefresh", "11111"},     {"DebugReset", "00000"},
    {"DebugStepOver", "00001"},    {"DebugStepIn", "00001"},      {"DebugStepOut", "00001"},
    {"DebugStop", "00001"},        {"DebugRunToCursor", "00001"}, {"DebugShowExecutionPoint", "00001"},
    {"DebugCauseBreak", "00000"},  {"DebugEvaluate", "00111"},    {"DebugAddWatch", "00111"},
    {"DebugAddBreakPoint", "00111"}, {"SelectWindow", "11111"},   {"SmartHelp", "11111"},
};

} // namespace

// Walks one environment through all the states without a reset between them, so a failure in a
// late column may come from a change that an earlier state left behind. A new command needs a row
// in Enabling at the same position as in ActionRows().
TEST_F(CommandTable, EveryCommandHasItsRowAndItsEnabledStateInEachState)
{
    QStringList listed;
    for (const auto &row : Enabling)
        listed << QString::fromLatin1(row.Action);
    QStringList table;
    for (const TActionRow &row : ActionRows())
        table << QString::fromLatin1(row.Name);
    // Fatal on purpose: with a missing or misplaced row, the state checks below would no longer
    // cover the command table. The order is compared too, not just the set of names.
    ASSERT_EQ(listed, table) << "one row here for every command of the table, in its order";

    for (int s = sNone; s < StateCount; ++s) {
        Enter(TState(s));
        for (const auto &row : Enabling) {
            const char want = row.Enabled[s];
            // The outcome for these commands depends on the focused control, which the states do
            // not fix, so no expectation is made.
            if (want == '-')
                continue;
            // For FileSave with "00100", s = 2 reads '1' and expects on, while the other four
            // states read '0' and expect off. A mismatch is reported without stopping, so one run
            // shows all the wrong cells.
            EXPECT_EQ(Enabled(QString::fromLatin1(row.Action)), want == '1') << row.Action << " in state " << s;
        }
    }
}

// Covers what the five states cannot show: DebugReset and DebugCauseBreak depend on
// Debugger->Debugged and on the debug lock of the project, and Enter sets neither.
TEST_F(CommandTable, TheRulesThatNeedADebuggedProject)
{
    TRootItem *shop = OpenShop();
    EXPECT_FALSE(Enabled("DebugReset"));
    // Having a debugged project is enough for DebugReset, but DebugCauseBreak stays off until the
    // project is also locked below.
    Debugger->Debugged = shop;
    EXPECT_TRUE(Enabled("DebugReset"));
    EXPECT_FALSE(Enabled("DebugCauseBreak"));
    shop->DebugLock();
    EXPECT_TRUE(Enabled("DebugCauseBreak"));
    // Has to run before DebugReset, which detaches the debugged project and so takes away the
    // condition under which a break can be caused.
    Ide().Actions()->Execute("DebugCauseBreak");
    EXPECT_TRUE(Debugger->Calls.contains("CauseBreak"));
    Ide().Actions()->Execute("DebugReset");
    EXPECT_TRUE(Debugger->Calls.contains("Detach MainForm"));
    EXPECT_FALSE(Enabled("DebugReset"));
    // Run while an instance runs under the debugger asks first; Cancel starts nothing.
    TDialogService::Instance().QueueAnswer(mrCancel);
    Ide().SetLoaderProgram(QStringLiteral("true"));
    // Execute returns true although the user cancels: the result says that the command was run,
    // not that an application was started. The empty list of running applications shows that
    // nothing was launched.
    EXPECT_TRUE(Ide().Actions()->Execute("DebugRun"));
    EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.startsWith(QStringLiteral("Приложение 'Магазин' уже запущено.")));
    EXPECT_TRUE(Ide().RunningApplications().isEmpty());
    // Balances the DebugLock above. The lock is held until here so that it is still in place when
    // DebugRun asks its question.
    shop->DebugUnlock();
}

// Captions, keys, categories, hints and tags as the table gives them; each key reaches one
// command, in the main window only.
TEST_F(CommandTable, CaptionsKeysCategoriesAndHints)
{
    TStandardActions *actions = Ide().Actions();
    const struct {
        const char *Action, *Caption, *Key, *Category, *Hint;
        int Tag;
    } cases[] = {
        {"FileOpen", "&Открыть...", "Ctrl+O", "File", "Открыть документ", 0},
        {"BrowseUnits", "Выбрать модуль", "Ctrl+F12", "File", "Выбрать модуль", 0},
        {"CommonEditRedo", "&Повторить", "Ctrl+Shift+Z", "Common Edit Actions", "Повторить", 0},
        {"EditLock", "Запретить перемещение", "", "Designer", "Запретить перемещение", 0},
        {"ViewAdm", "Администратор", "Ctrl+Alt+F11", "View", "Администратор проектов", 0},
        {"ProjectAbout", "О программе ", "", "Project", "Настройка диалога 'О программе'", 0},
        {"DebugRun", "Пуск", "F9", "Debug", "Пуск", 5},
        {"DebugStop", "&Прервать инструкцию", "Ctrl+F2", "Debug", "Прервать выполнение инструкции", 4},
        {"DebugStepOut", "Выйти из инструкции", "Ctrl+F8", "Debug", "Выйти из инструкции", 3},
        {"DebugMode", "Режим отладки", "Ctrl+D", "Debug", "", 0},
        {"UpperFolder", "Вверх", "", "File", "Верхний уровень", 0},
        {"SelectWindow", "Найти окно...", "", "Windows", "Найти окно...", 0},
        {"SmartHelp", "SmartHelp", "F1", "Help", "", 0},
    };
    for (const auto &c : cases) {
        TAction *a = actions->Action(c.Action);
        // Fatal, because the pointer is dereferenced in the lines that follow.
        ASSERT_TRUE(a) << c.Action;
        // The comparison is exact, so the ampersand that marks the menu letter and the trailing
        // space of "О программе " both count.
        EXPECT_EQ(a->Caption(), QString::fromUtf8(c.Caption)) << c.Action;
        EXPECT_EQ(a->Category(), QString::fromLatin1(c.Category)) << c.Action;
        EXPECT_EQ(a->Hint(), QString::fromUtf8(c.Hint)) << c.Action;
        EXPECT_EQ(a->Tag(), c.Tag) << c.Action;
        // Portable text keeps key names independent of the language of the system. A command
        // without a key has an empty sequence, which turns into an empty string and equals the ""
        // in its row.
        EXPECT_EQ(actions->Peer(c.Action)->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.Key))
            << c.Action;
    }
    // Maps each key text to the command that was first seen with it, so that a clash can name both
    // commands.
    QHash<QString, QString> keys;
    for (const TActionRow &row : ActionRows()) {
        QAction *peer = actions->Peer(row.Name);
        // Commands act from every window of the environment; the editing keys stay with the
        // window that has the focus.
        EXPECT_EQ(peer->shortcutContext(), row.Kind == TEnableKind::Focus ? Qt::WindowShortcut : Qt::ApplicationShortcut)
            << row.Name;
        const QString key = peer->shortcut().toString();
        // Commands without a key must be left out, or the second of them would be reported as
        // sharing the empty text with the first.
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(key)) << row.Name << " and " << keys.value(key).toStdString() << " share " << key.toStdString();
        keys.insert(key, QString::fromLatin1(row.Name));
    }
    // Visibility is separate from the enabled state: ProjectCompile and ProjectBuildAll are hidden
    // here although Enabling expects them on as soon as a project is open.
    for (const char *hidden : {"ProjectCompile", "ProjectBuildAll", "DebugRunToCursor"})
        EXPECT_FALSE(actions->Action(hidden)->Visible()) << hidden;
    // The main menu in its order.
    QStringList menus;
    for (QAction *m : Ide().menuBar()->actions())
        menus << m->text();
    EXPECT_EQ(menus, (QStringList{"&Файл", "&Правка", "П&оиск", "&Вид", "Пр&оект", "О&тладка", "Н&астройки", "&Окна", "&?"}));
}

// What each command does, from the state named.
TEST_F(CommandTable, WhatTheCommandsDo)
{
    auto &dialogs = TDialogService::Instance();
    const auto projectDialog = [](const std::function<void(TProjectDialogForm *)> &Fill) {
        // Fill is captured by value because it runs only when the command opens its dialog, after
        // projectDialog has returned. The cast is unchecked, so the queued answer must meet a
        // project dialog and no other form.
        TDialogService::Instance().QueueFormAnswer(mrOk, [Fill](QObject *f) { Fill(static_cast<TProjectDialogForm *>(f)); });
    };
    // The expected text is built by the recording debugger itself, so the cases name only the
    // resume action and do not depend on how a call is written down.
    const auto resumed = [&](ide::TBreakResumeAction Action) {
        return Debugger->Calls.contains(TRecordingDebugger::Resumed(Action));
    };
    const struct {
        const char *Action;
        // The last state to enter; the loop below enters all the earlier ones first.
        TState State;
        // Runs after the state is reached and the records are cleared, but before the command.
        // Dialog answers have to be queued here, since the command asks for them while it
        // executes. An empty function is skipped.
        std::function<void()> Before;  // answers, fixtures
        std::function<void()> Check;
    } cases[] = {
        {"FileNew", sProject,
         [&] { QueueNew(QStringLiteral("Модуль"), [](QObject *f) { f->setProperty("Name", "Extra"); }); },
         [&] { EXPECT_EQ(Ide().CurrentItem(), Item("Extra")); }},
        {"FileOpen", sProject, [&] { projectDialog([&](TProjectDialogForm *d) { d->SetSelectedItem(Item("Calc")); }); },
         [&] {
             EXPECT_EQ(Ide().CurrentItem(), Item("Calc"));
             EXPECT_TRUE(Editor->HasTab(Item("Calc")));
         }},
        {"FileSave", sUnit, {}, [&] { EXPECT_FALSE(Item("Calc")->Modified()); }},
        {"FileSaveAs", sUnit,
         [&] {
             projectDialog([&](TProjectDialogForm *d) {
                 d->SetSelectedFolder(Ide().CurrentProject());
                 d->NameEdit->SetText(QStringLiteral("Calc2"));
             });
         },
         [&] {
             // Fatal, since the next lines dereference the current item; it ends only this lambda,
             // and the loop goes on with the next case.
             ASSERT_TRUE(Ide().CurrentItem());
             EXPECT_EQ(Ide().CurrentItem()->Caption(), QStringLiteral("Calc2"));
             EXPECT_TRUE(Editor->HasTab(Ide().CurrentItem())) << "the tab moved with the loaded state";
         }},
        {"FileClose", sUnit, [&] { dialogs.QueueAnswer(mrNo); },
         [&] {
             // Calc is modified in sUnit, so closing it asks a question. The queued mrNo lets the
             // close go ahead, and the item is unloaded together with its tab.
             EXPECT_FALSE(Item("Calc")->Loaded());
             EXPECT_FALSE(Editor->HasTab(Item("Calc")));
         }},
        {"FileItemProps", sUnit, {}, [&] { EXPECT_EQ(LastAskedCaption(), QStringLiteral("Свойства")); }},
        {"OpenProject", sNone, [&] { dialogs.QueueFileName(MakeShopFile()); },
         [&] { EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE - shop.vapp")); }},
        {"SaveProject", sUnit, {}, [&] { EXPECT_FALSE(Item("Calc")->Modified()); }},
        {"SaveProjectAs", sProject, [&] { dialogs.QueueFileName(Path("copy.vapp")); },
         [&] {
             EXPECT_EQ(Ide().CurrentProject()->FileName(), Path("copy.vapp"));
             EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE - copy.vapp")) << "the caption follows the new name";
             // Saving under a new name also writes an .ini file next to the project file, with the
             // same base name.
             EXPECT_TRUE(QFile::exists(Path("copy.ini")));
         }},
        {"FilePrint", sUnit, {}, [&] { EXPECT_TRUE(Editor->Calls.contains("Print Calc")); }},
        {"FilePrintSetup", sNone, {}, [&] { EXPECT_EQ(LastAskedCaption(), QStringLiteral("Настройка печати")); }},
        {"CloseProject",
         sProject,
         {},
         [&] {
             EXPECT_FALSE(Ide().CurrentProject());
             EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE"));
             EXPECT_EQ(Ide().RecentFiles().value(0), Path("shop.vapp"));
         }},
        {"CloseAll", sProject, {}, [&] { EXPECT_TRUE(Projects->isEmpty()); }},
        {"BrowseUnits", sProject,
         [&] {
             dialogs.QueueFormAnswer(mrCancel, [](QObject *f) {
                 // This expectation runs inside the open dialog. If the command never opened one,
                 // the answer would stay queued and the check for pending answers would fail
                 // instead. The answer is mrCancel, so no item is chosen.
                 EXPECT_EQ(static_cast<TProjectDialogForm *>(f)->FilterIndex, OpenableKind(ITEMID_UNIT));
             });
         },
         [&] { EXPECT_EQ(dialogs.PendingAnswers(), 0); }},
        {"BrowseForms", sProject,
         [&] {
             dialogs.QueueFormAnswer(mrCancel, [](QObject *f) {
                 EXPECT_EQ(static_cast<TProjectDialogForm *>(f)->FilterIndex, OpenableKind(ITEMID_FORM));
             });
         },
         [&] { EXPECT_EQ(dialogs.PendingAnswers(), 0); }},
        {"Switch",
         sForm,
         {},
         [&] {
             EXPECT_EQ(Item("Payment")->State(), isEditing);
             EXPECT_EQ(Editor->ActiveItem(), Item("Payment"));
         }},
        {"EditAlignToGrid", sForm,
         [&] {
             Designer()->Select(Place("TButton", QPoint(16, 16)));
             // Puts the button off the grid on purpose: 16 + 3 = 19, and 19 % 8 = 3. After the
             // command the remainder has to be 0; without this move the check would hold even if
             // nothing happened.
             Designer()->MoveSelection(3, 0);
         },
         [&] {
             // An empty selection gives -1, which can never equal 0, so losing the selection fails
             // the check instead of reading past the end of the list.
             EXPECT_EQ(Designer()->Selection().value(0)
                           ? dynamic_cast<TControl *>(Designer()->Selection()[0])->Left() % 8
                           : -1,
                       0);
         }},
        {"EditBringToFront", sForm,
         [&] {
             TControl *first = Place("TButton", QPoint(16, 16));
             Place("TButton", QPoint(24, 24));
             // Selected only after both buttons exist, so the command acts on Button1, the one
             // that starts out behind Button2.
             Designer()->Select(first);
         },
         [&] {
             auto *root = dynamic_cast<TWinControl *>(Designer()->Root());
             // The order of Controls runs from back to front, so the control brought to the front
             // is the last one. EditSendToBack below checks the other end, index 0.
             EXPECT_EQ(root->Controls(root->ControlCount() - 1)->Name(), QStringLiteral("Button1"));
         }},
        {"EditSendToBack", sForm,
         [&] {
             Place("TButton", QPoint(16, 16));
             Designer()->Select(Place("TButton", QPoint(24, 24)));
         },
         [&] {
             auto *root = dynamic_cast<TWinControl *>(Designer()->Root());
             EXPECT_EQ(root->Controls(0)->Name(), QStringLiteral("Button2"));
         }},
        {"EditAlign", sForm,
         [&] {
             TControl *a = Place("TButton", QPoint(16, 16));
             TControl *b = Place("TButton", QPoint(48, 64));
             // The buttons start with different left edges, 16 and 48, so the equality checked
             // afterwards can come only from the command. The check does not say which of the two
             // edges is kept.
             Designer()->SetSelection({a, b});
             dialogs.QueueFormAnswer(mrOk, [](QObject *f) { Choose(f, "По горизонтали", "По левому краю"); });
         },
         [&] {
             const auto sel = Designer()->Selection();
             EXPECT_EQ(dynamic_cast<TControl *>(sel[0])->Left(), dynamic_cast<TControl *>(sel[1])->Left());
         }},
        {"EditScale", sForm,
         [&] {
             Place("TButton", QPoint(16, 16));
             // The answer is a percentage: a button placed at 16 ends at 16 * 200 / 100 = 32.
             dialogs.QueueAnswer(mrOk, QStringLiteral("200"));
         },
         [&] { EXPECT_EQ(dynamic_cast<TControl *>(Designer()->Root()->FindComponent("Button1"))->Left(), 32); }},
        {"EditSize", sForm,
         [&] {
             Designer()->Select(Place("TButton", QPoint(16, 16)));
             dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
                 // The choice of an exact width is made first, then the number goes into the first
                 // spin box in the order of the dialog's children. Adding a spin box ahead of it
                 // would send the 100 elsewhere.
                 Choose(f, "Ширина", "Ширина:");
                 f->findChildren<QSpinBox *>().value(0)->setValue(100);
             });
         },
         [&] { EXPECT_EQ(dynamic_cast<TControl *>(Designer()->Root()->FindComponent("Button1"))->Width(), 100); }},
        {"EditTabOrder", sForm,
         [&] {
             Place("TEdit", QPoint(16, 16));
             Place("TEdit", QPoint(16, 48));
             dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
                 // MoveUp both checks the lines as first shown and makes the change that mrOk then
                 // applies; with Row 1, Edit2 ends ahead of Edit1.
                 EXPECT_EQ(MoveUp(f, 1), (QStringList{"Edit1: TEdit", "Edit2: TEdit"}));
             });
         },
         [&] {
             const auto order = Designer()->TabOrder(dynamic_cast<TWinControl *>(Designer()->Root()));
             ASSERT_EQ(order.size(), 2);
             EXPECT_EQ(order[0]->Name(), QStringLiteral("Edit2"));
         }},
        {"EditCreateOrder", sForm,
         [&] {
             Ide().Palette()->SelectByName(QStringLiteral("TTimer"));
             Ide().Palette()->PlaceSelected(Designer(), QPoint(16, 16));
             // The component is selected again before each placement, as Place does, rather than
             // counting on the palette to keep the earlier choice.
             Ide().Palette()->SelectByName(QStringLiteral("TTimer"));
             Ide().Palette()->PlaceSelected(Designer(), QPoint(48, 16));
             dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
                 EXPECT_EQ(MoveUp(f, 1), (QStringList{"Timer1: TTimer", "Timer2: TTimer"}));
             });
         },
         [&] {
             // Creation order is expected to hold just the two timers. The fatal size check comes
             // first because index 0 is read next.
             ASSERT_EQ(Designer()->CreationOrder().size(), 2);
             EXPECT_EQ(Designer()->CreationOrder()[0]->Name(), QStringLiteral("Timer2"));
         }},
        {"EditLock", sForm, {}, [&] { EXPECT_TRUE(Designer()->Locked()); }},
        {"Find", sUnit, {}, [&] { EXPECT_TRUE(Editor->Calls.contains("Find")); }},
        {"FindNext", sUnit, {}, [&] { EXPECT_TRUE(Editor->Calls.contains("FindNext")); }},
        {"Replace", sUnit, {}, [&] { EXPECT_TRUE(Editor->Calls.contains("Replace")); }},
        {"ViewAdm", sNone, {}, [&] { EXPECT_TRUE(Browser->Shown); }},
        {"ViewObjIsp", sNone, {}, [&] { EXPECT_TRUE(Ide().InspectorWindow()->isVisible()); }},
        {"ViewAlignPalette",
         sForm,
         {},
         [&] { EXPECT_TRUE(Ide().DesignerWindow(Item("Payment"))->findChild<TAlignPaletteWidget *>()); }},
        {"ViewEdit", sUnit, {}, [&] { EXPECT_TRUE(Editor->Calls.contains("Activate")); }},
        {"ViewCodeExpl", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TCodeNavigator"}); }},
        {"ViewDebugProjects", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TDebuggerView"}); }},
        {"ViewBreakPoints", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TBPListForm"}); }},
        {"ViewWatches", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TWatchListForm"}); }},
        {"ViewCallStack", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TCallStackForm"}); }},
        {"ViewMessages", sNone, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TLogForm"}); }},
        {"ProjectExport", sUnit, [&] { dialogs.QueueFileName(Path("calc.pas")); },
         [&] { EXPECT_TRUE(QFile::exists(Path("calc.pas"))); }},
        {"ProjectCheckSyntax", sUnit, {}, [&] { EXPECT_EQ(Debugger->Lines.value(0), QStringLiteral("Calc - OK")); }},
        {"ProjectCheckAll",
         sProject,
         {},
         [&] {
             EXPECT_TRUE(Debugger->Lines.contains(QStringLiteral("Calc - OK"))) << Debugger->Lines.join('\n').toStdString();
             // The check has to load Calc to examine it, and in sProject it was not open, so it
             // must be unloaded again afterwards.
             EXPECT_FALSE(Item("Calc")->Loaded()) << "an item the check loaded is closed again";
         }},
        {"ProjectViewMain", sProject, {}, [&] { EXPECT_TRUE(Ide().DesignedItems().contains(Ide().CurrentProject())); }},
        {"ProjectProps", sProject, {}, [&] { EXPECT_EQ(LastAskedCaption(), QStringLiteral("Свойства проекта")); }},
        {"ProjectAbout", sProject, {}, [&] { EXPECT_TRUE(Ide().AboutDesignerActive()); }},
        {"DebugRun", sProject,
         [&] {
             QFile script(Path("loader.sh"));
             ASSERT_TRUE(script.open(QIODevice::WriteOnly));
             // The script writes the wait variable to a relative path, so the file appears in the
             // directory the loader is started in; the check looks for it under the fixture's
             // Path. The sleep keeps the process alive while the list of running applications is
             // examined.
             script.write("#!/bin/sh\necho \"$VELMORA_DEBUG_WAIT\" > debugwait.txt\nsleep 3\n");
             script.close();
             // The owner's execute right is needed because the script is started directly as the
             // loader program.
             script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             Ide().SetLoaderProgram(Path("loader.sh"));
         },
         [&] {
             // A script that sleeps stands in for the loader: it still runs when looked at.
             ASSERT_EQ(Ide().RunningApplications().size(), 1);
             EXPECT_EQ(Ide().RunningApplications()[0].Arguments, QStringList{Path("shop.vapp")});
             // The debugger is on: the application waits for it before its scripts run.
             QFile wait(Path("debugwait.txt"));
             // The script runs in its own process, so the file may not exist yet; this waits up to
             // 200 * 50 ms = 10 s. The size must exceed 1 because echo writes a line break even
             // for an empty variable, which alone makes one byte.
             for (int i = 0; i < 200 && !(wait.exists() && wait.size() > 1); ++i)
                 QThread::msleep(50);
             ASSERT_TRUE(wait.open(QIODevice::ReadOnly));
             // The line break is trimmed before the conversion. Text that is not a number converts
             // to 0, so this also fails for a variable that is empty or not numeric.
             EXPECT_GT(wait.readAll().trimmed().toInt(), 0);
         }},
        {"DebugRun",
         sBreak,
         {},
         [&] {
             EXPECT_TRUE(resumed(ide::braContinue));
             // The same command as in the case before, but in break mode it must resume the
             // stopped instance and start no second one.
             EXPECT_TRUE(Ide().RunningApplications().isEmpty()) << "in break mode Run resumes";
         }},
        {"DebugMode",
         sNone,
         {},
         [&] {
             EXPECT_FALSE(Debugger->Connected());
             // The connection and the check mark of the menu action have to change together, so
             // both are looked at.
             EXPECT_FALSE(Ide().Actions()->Peer("DebugMode")->isChecked());
         }},
        {"DebugRefresh", sNone, {}, [&] { EXPECT_TRUE(Debugger->Calls.contains("Reconnect")); }},
        {"DebugStepOver", sBreak, {}, [&] { EXPECT_TRUE(resumed(ide::braStepOver)); }},
        {"DebugStepIn", sBreak, {}, [&] { EXPECT_TRUE(resumed(ide::braStepInto)); }},
        {"DebugStepOut", sBreak, {}, [&] { EXPECT_TRUE(resumed(ide::braStepOut)); }},
        {"DebugStop", sBreak, {}, [&] { EXPECT_TRUE(resumed(ide::braAbort)); }},
        {"DebugRunToCursor", sBreak, {}, [&] { EXPECT_FALSE(Debugger->Calls.join(' ').contains("Resume")); }},
        {"DebugShowExecutionPoint", sBreak, {}, [&] { EXPECT_TRUE(Debugger->Calls.contains("ShowExecutionPoint")); }},
        {"DebugEvaluate", sUnit, {}, [&] { EXPECT_EQ(Desktop->Shown, QStringList{"TEvalForm"}); }},
        {"DebugAddWatch", sUnit, {}, [&] { EXPECT_TRUE(Debugger->Calls.contains("AddWatch")); }},
        {"DebugAddBreakPoint", sUnit, {}, [&] { EXPECT_TRUE(Debugger->Calls.contains("AddBreakPoint")); }},
        {"SelectWindow", sNone, {}, [&] { EXPECT_EQ(LastAskedCaption(), QStringLiteral("Список окон")); }},
        {"SmartHelp", sNone, {}, [&] { EXPECT_TRUE(OptionsPart->Calls.contains("SmartHelp ")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Action);
        // Each case gets a fresh environment. The first TearDown ends the one the test framework
        // set up, and the last SetUp is matched by the framework's own TearDown, so the calls stay
        // balanced. The lambdas reach the fixture's members through this when they are called, and
        // so use the new environment.
        TearDown();
        SetUp();
        // Enters every state up to the wanted one: a case in sBreak passes through all five, one
        // in sNone through the first alone.
        for (int s = sNone; s <= c.State; ++s)
            Enter(TState(s));
        // Entering the states may leave records of its own. They are dropped here so that Check
        // sees what Before and the command caused; the cases that compare Desktop->Shown with a
        // single name depend on this.
        Desktop->Shown.clear();
        Debugger->Calls.clear();
        Debugger->Lines.clear();
        if (c.Before)
            c.Before();
        EXPECT_TRUE(Ide().Actions()->Execute(c.Action));
        c.Check();
        // An answer left over means that the command asked less than expected, and the dialog
        // service is shared, so it could be taken by a later case.
        EXPECT_EQ(dialogs.PendingAnswers(), 0) << "every answer was taken";
    }
}

// Commands that are off or have no handler never run, whatever the key says.
TEST_F(CommandTable, DisabledCommandsDoNothing)
{
    Enter(sNone);
    auto &dialogs = TDialogService::Instance();
    for (const char *action : {"BrowseUnits", "FileOpen", "ProjectImport", "ProjectAddToRepository", "UpperFolder",
                               "ProjectCompile", "DebugStepOver"}) {
        // Cleared for each command, so that a question asked by one is not blamed on the next.
        dialogs.ClearAsked();
        // False means the command was refused. The empty list of questions also shows that its
        // handler did not get as far as a dialog.
        EXPECT_FALSE(Ide().Actions()->Execute(action)) << action;
        EXPECT_TRUE(dialogs.Asked().isEmpty()) << action;
    }
    // "Импорт..." says what it would if it were run.
    Ide().Actions()->Row("ProjectImport")->Execute(Ide());
    EXPECT_EQ(dialogs.LastAsked().Request.Text, QStringLiteral("В стадии разработки."));
}

// The menu items without an action go to the parts that own them.
TEST_F(CommandTable, MenuItemsWithoutAnAction)
{
    Enter(sNone);
    // These entries have no row in the command table, so they are found by their full caption,
    // ampersand included, and triggered as a click would.
    Ide().Actions()->MenuCommand(QStringLiteral("&Среда разработки"))->trigger();
    Ide().Actions()->MenuCommand(QStringLiteral("&Пакеты / ActiveX"))->trigger();
    Ide().Actions()->MenuCommand(QStringLiteral("Справка"))->trigger();
    EXPECT_EQ(OptionsPart->Calls.mid(0, 2), (QStringList{"Options", "Packages"}));
    // The call is recorded with an argument after the space, so only its start is compared. If
    // there is no third call, value(2) gives an empty string and the check fails without an index
    // error.
    EXPECT_TRUE(OptionsPart->Calls.value(2).startsWith("Help "));
    Ide().Actions()->MenuCommand(QStringLiteral("О программе..."))->trigger();
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, QStringLiteral("О программе"));
    EXPECT_FALSE(Ide().ReopenMenu()->menuAction()->isVisible()) << "no recent files yet";
}
