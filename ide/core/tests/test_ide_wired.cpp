// The main window over the real parts, as velmoraide makes them: the new-element dialogs,
// the project browser's folder, the script editor's tabs and error line, the message log.
#include "ide/browser/AppDesigner.h"
#include "ide/core/tests/WiredFixture.h"
#include "ide/debugger/BPList.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/editor/ScriptEditor.h"
#include "project/app/KRConsts.h"
#include "project/model/KRDebugInfo.h"
#include <QCoreApplication>

using namespace vel;
using namespace vel::test;

class IdeWired : public IdeWiredFixture {};

TEST_F(IdeWired, TheCommandsReachTheRealParts)
{
    ASSERT_NO_FATAL_FAILURE(StartShop());
    TIdeWorkbench &workbench = Wired->Workbench;
    TIDEForm &ide = Wired->Form;
    TRootItem *project = ide.CurrentProject();

    // A new unit in the folder the browser shows, through the real dialogs.
    workbench.Browser()->OpenFolder(project);
    QueueNewItem(KRConsts::SUnit, QStringLiteral("Extra"));
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    TProjectItem *extra = project->ItemByName(QStringLiteral("Extra"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(ide.CurrentItem(), extra);
    EXPECT_TRUE(workbench.Editor()->EntryOf(extra)) << "the new unit's tab is open";
    EXPECT_GE(workbench.Browser()->RowOf(extra), 0) << "and the browser lists it";

    // A syntax error: the log has the line, the editor marks it.
    extra->Designer()->SetScriptText(QStringLiteral("procedure A;\nbegin\n  B := ;\nend;\n"));
    ASSERT_TRUE(ide.Actions()->Execute("ProjectCheckSyntax"));
    ide::TBreakDisplay *display = workbench.Display();
    ASSERT_GE(display->Log()->Count(), 1);
    EXPECT_TRUE(display->Log()->Line(display->Log()->Count() - 1).startsWith(QStringLiteral("Extra - ")))
        << display->Log()->Line(0).toStdString();
    EXPECT_EQ(workbench.Editor()->Current() ? workbench.Editor()->Current()->Item : nullptr, extra);

    // Closing the project takes its rows and tabs away.
    ASSERT_TRUE(ide.Actions()->Execute("CloseProject"));
    EXPECT_TRUE(workbench.Editor()->Entries().isEmpty());
    ide.CloseQuery();
    ide.DoClose();
}

// The editor's gutter goes through the breakpoint list and the list's delete takes the
// editor's mark away; "Найти..." and "Замена..." act on the real editor's active tab.
TEST_F(IdeWired, BreakpointsAndSearchGoThroughTheRealParts)
{
    ASSERT_NO_FATAL_FAILURE(StartShop());
    TIdeWorkbench &workbench = Wired->Workbench;
    TIDEForm &ide = Wired->Form;
    TProjectItem *calc = ide.CurrentProject()->ItemByName(QStringLiteral("Calc"));
    ASSERT_TRUE(calc);
    ide.OpenItem(calc, false);
    TScriptEditor *editor = workbench.Editor();
    ASSERT_TRUE(editor->EntryOf(calc));
    editor->EntryOf(calc)->Memo->setText(QStringLiteral("var Total;\r\nbegin\r\n  Total := 1;\r\nend.\r\n"));

    ide::TBPListForm *list = workbench.Display()->BreakPointList();
    editor->GutterClick(calc, 2);
    EXPECT_EQ(list->Item(), calc) << "the list shows the item whose gutter was clicked";
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(editor->HasImage(calc, 2, imBreakPoint));
    list->SetFocused(0);
    list->Delete();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(editor->HasImage(calc, 2, imBreakPoint)) << "the list's delete clears the mark by line";
    EXPECT_EQ(calc->BreakPoints()->Count(), 0);
    editor->GutterClick(calc, 1);
    editor->GutterClick(calc, 1);
    EXPECT_EQ(list->Count(), 0) << "a second click removes it through the list";

    auto &dialogs = TDialogService::Instance();
    editor->EntryOf(calc)->Memo->setCursorPosition(0, 0);
    dialogs.QueueFormAnswer(mrOk, [](QObject *f) { static_cast<TSearchDialog *>(f)->SetOptions({QStringLiteral("total")}); });
    ASSERT_TRUE(ide.Actions()->Execute("Find"));
    int line = -1, index = -1;
    editor->EntryOf(calc)->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    ASSERT_TRUE(ide.Actions()->Execute("FindNext"));
    editor->EntryOf(calc)->Memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    dialogs.QueueFormAnswer(mrNone, [](QObject *f) {
        auto *d = static_cast<TSearchDialog *>(f);
        d->SetOptions({QStringLiteral("Total"), QStringLiteral("Sum")});
        d->ReplaceAll();
    });
    ASSERT_TRUE(ide.Actions()->Execute("Replace"));
    EXPECT_EQ(editor->EntryOf(calc)->Memo->text(), QStringLiteral("var Sum;\r\nbegin\r\n  Sum := 1;\r\nend.\r\n"));
    ide.CloseQuery();
    ide.DoClose();
}
