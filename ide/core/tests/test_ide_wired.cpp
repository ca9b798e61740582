// The main window over the real parts, as velmoraide makes them: the new-element dialogs,
// the project browser's folder, the script editor's tabs and error line, the message log.
#include "ide/browser/AppDesigner.h"
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/IdeFixture.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/options/NewItemDlg.h"
#include "project/app/KRConsts.h"
#include <QCoreApplication>

using namespace vel;
using namespace vel::test;

class IdeWired : public IdeFixture {};

TEST_F(IdeWired, TheCommandsReachTheRealParts)
{
    const QString shop = MakeShopFile();
    TIdeWorkbench workbench(Path("bin/velmoraide"));
    TIDEForm ide(workbench.Parts());
    workbench.Attach(&ide);
    ide.InitIDE({shop});
    ASSERT_TRUE(ide.CurrentProject());
    TRootItem *project = ide.CurrentProject();
    ide.CloseAboutDesigner();

    // A new unit in the folder the browser shows, through the real dialogs.
    workbench.Browser()->OpenFolder(project);
    auto &dialogs = TDialogService::Instance();
    dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
        auto *chooser = static_cast<TNewItemDlg *>(f);
        for (TItemFactory *c : chooser->Classes())
            if (c->Caption == KRConsts::SUnit)
                chooser->ItemClass = c;
    });
    dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
        auto *dlg = static_cast<TNewPrItemDlg *>(f);
        dlg->NEdit->SetText(QStringLiteral("Extra"));
        dlg->CEdit->SetText(QStringLiteral("Extra"));
        dlg->FieldChange();
    });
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
