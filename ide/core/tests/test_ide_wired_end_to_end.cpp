// The whole road over the real parts, as velmoraide runs it: the new application and new
// item dialogs, the designer from the palette and the inspector, the scripts typed into the
// editor's tabs, the syntax check in the log and on its line, save, close, reopen from the
// recent files, and the run through the loader showing the designed form.
#include "ide/browser/AppDesigner.h"
#include "ide/core/tests/EndToEndFixture.h"
#include "ide/core/tests/WiredFixture.h"
#include "ide/debugger/BreakDisplay.h"
#include "ide/editor/KRIdeRes.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/options/IdeOpt.h"
#include "ide/options/NewItemDlg.h"
#include "platform/designer/FormDesigner.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/forms/Controls.h"
#include "platform/forms/StdCtrls.h"
#include "project/app/KRConsts.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

using namespace vel;
using namespace vel::test;

namespace {

// Types a whole script into the item's tab.
void Type(TScriptEditor *Editor, TProjectItem *Item, const char *Text)
{
    Editor->OpenEditor(Item);
    TEditorMemo *memo = Editor->MemoOf(Item);
    ASSERT_TRUE(memo);
    memo->setText(QString::fromUtf8(Text));
}

} // namespace

class IdeWiredEndToEnd : public IdeEndToEndFixture {};

TEST_F(IdeWiredEndToEnd, FromTheNewApplicationDialogToTheRunOverTheRealParts)
{
    const QString start = MakeProjectFile(QStringLiteral("start.vapp"));
    TIdeWorkbench workbench(Path("bin/velmoraide"));
    IDEOptions->ProjectsDir = Dir.path() + QLatin1Char('/');
    IDEOptions->OpenRootItem = true;
    IDEOptions->StoreDesktop = false;
    IDEOptions->ConfirmOnClose = false;
    TIDEForm ide(workbench.Parts());
    workbench.Attach(&ide);
    ide.SetLoaderProgram(QStringLiteral(VEL_VELMORA));
    auto &dialogs = TDialogService::Instance();
    TScriptEditor *editor = workbench.Editor();
    ide::TBreakDisplay *display = workbench.Display();

    ide.InitIDE({start});
    ASSERT_TRUE(ide.CurrentProject());

    // "Новое приложение", typed without a folder: it lands in the projects folder.
    QueueChosenClass(KRConsts::SApp);
    dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
        auto *dlg = static_cast<TNewProjDlg *>(f);
        dlg->CEdit->SetText(QStringLiteral("Магазин"));
        dlg->FEdit->SetText(QStringLiteral("shop"));
        dlg->FieldChange();
    });
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    TRootItem *shop = ide.CurrentProject();
    ASSERT_TRUE(shop);
    ASSERT_EQ(shop->FileName(), Path("shop.vapp"));
    EXPECT_EQ(ide.windowTitle(), QStringLiteral("VelmoraIDE - shop.vapp"));

    // A form, a unit and a data module in the folder the browser shows.
    workbench.Browser()->OpenFolder(shop);
    QueueNewItem(KRConsts::SForm, "Payment");
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    QueueNewItem(KRConsts::SUnit, "Calc");
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    QueueNewItem(KRConsts::SDataModule, "Store");
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    TProjectItem *payment = shop->ItemByName("Payment"), *calc = shop->ItemByName("Calc");
    ASSERT_TRUE(payment && calc && shop->ItemByName("Store"));
    EXPECT_GE(workbench.Browser()->RowOf(calc), 0);
    calc->SetAutoLoad(true);  // as its properties dialog sets it
    calc->SetModified(true);

    // The form designed from the palette and the inspector.
    ide.ActiveDesignerChanged(payment->Designer()->FormDesigner());
    TDesignedPayment made;
    ASSERT_NO_FATAL_FAILURE(DesignPayment(ide, made));
    ide.ActiveDesignerChanged(shop->Designer()->FormDesigner());
    ide.ActiveDesigner()->Select(ide.ActiveDesigner()->Root());
    EXPECT_EQ(ide.ActiveInspector()->EventDoubleClick(QStringLiteral("OnCreate")), QStringLiteral("MainFormCreate"));

    // The scripts typed into the editor; the form's with a stray line the check finds.
    Type(editor, shop, MainScript);
    Type(editor, calc, CalcScript);
    QString broken = QString::fromUtf8(PaymentScript);
    broken.replace(QStringLiteral("  CloseFile(F);\n"), QStringLiteral("  CloseFile(F)\n  )\n"));
    Type(editor, payment, broken.toUtf8().constData());
    ide.SetCurrentItem(payment);
    ASSERT_TRUE(ide.Actions()->Execute("ProjectCheckSyntax"));
    ASSERT_GE(display->Log()->Count(), 1);
    EXPECT_TRUE(display->Log()->Line(display->Log()->Count() - 1).startsWith(QStringLiteral("Payment - ")))
        << display->Log()->Line(display->Log()->Count() - 1).toStdString();
    bool marked = false;
    for (int line = 6; line <= 9; ++line)
        marked = marked || editor->LineStyle(payment, line) == lsErrorLine;
    EXPECT_TRUE(marked) << "the error line is shown in the editor";
    Type(editor, payment, PaymentScript);
    ASSERT_TRUE(ide.Actions()->Execute("ProjectCheckSyntax"));
    EXPECT_EQ(display->Log()->Line(display->Log()->Count() - 1), QStringLiteral("Payment - OK"));

    // Saved, closed, reopened from the recent files.
    ide.SetCurrentItem(shop);
    ASSERT_TRUE(ide.Actions()->Execute("SaveProject"));
    ASSERT_TRUE(ide.Actions()->Execute("CloseProject"));
    EXPECT_EQ(ide.RecentFiles().value(0), Path("shop.vapp"));
    ide.ReopenCommand(Path("shop.vapp"));
    shop = ide.CurrentProject();
    ASSERT_TRUE(shop && shop->FileName() == Path("shop.vapp"));
    payment = shop->ItemByName("Payment");
    ASSERT_TRUE(payment);
    ide.OpenItem(payment, false);
    EXPECT_TRUE(payment->ScriptText().contains(QStringLiteral("Calc.Twice")));
    EXPECT_TRUE(editor->EntryOf(payment));
    ide.CloseItem(payment);

    // Run: the loader's child process shows the designed form.
    ASSERT_TRUE(ide.Actions()->Execute("DebugRun"));
    ASSERT_EQ(ide.RunningApplications().size(), 1);
    ASSERT_TRUE(WaitForRun(ide.RunningApplications().first().Pid));
    EXPECT_EQ(ReadText(Path("shown.txt")).trimmed(), Shown);
    ASSERT_TRUE(ide.CloseQuery());
    ide.DoClose();
}
