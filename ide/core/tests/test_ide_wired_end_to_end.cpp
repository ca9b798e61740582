// The whole road over the real parts, as velmoraide runs it: the new application and new
// item dialogs, the designer from the palette and the inspector, the scripts typed into the
// editor's tabs, the syntax check in the log and on its line, save, close, reopen from the
// recent files, and the run through the loader showing the designed form.
#include "ide/browser/AppDesigner.h"
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/IdeFixture.h"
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

QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The chooser picks the class by caption; the item dialog takes name and caption.
void QueueNewItem(const QString &ClassCaption, const QString &Name)
{
    auto &dialogs = TDialogService::Instance();
    dialogs.QueueFormAnswer(mrOk, [ClassCaption](QObject *f) {
        auto *chooser = static_cast<TNewItemDlg *>(f);
        for (TItemFactory *c : chooser->Classes())
            if (c->Caption == ClassCaption)
                chooser->ItemClass = c;
    });
    dialogs.QueueFormAnswer(mrOk, [Name](QObject *f) {
        auto *dlg = static_cast<TNewPrItemDlg *>(f);
        dlg->NEdit->SetText(Name);
        dlg->CEdit->SetText(Name);
        dlg->FieldChange();
    });
}

// Types a whole script into the item's tab.
void Type(TScriptEditor *Editor, TProjectItem *Item, const char *Text)
{
    Editor->OpenEditor(Item);
    TEditorMemo *memo = Editor->MemoOf(Item);
    ASSERT_TRUE(memo);
    memo->setText(QString::fromUtf8(Text));
}

const char *const MainScript = "procedure MainFormCreate(Sender);\nbegin\n  Payment.Show;\nend;\n";
const char *const CalcScript = "function Twice(X);\nbegin\n  Result := X * 2;\nend;\n";
const char *const PaymentScript = "procedure Button1Click(Sender);\n"
                                  "var\n"
                                  "  F: TextFile;\n"
                                  "begin\n"
                                  "  AssignFile(F, 'shown.txt');\n"
                                  "  Rewrite(F);\n"
                                  "  Writeln(F, Button1.Caption, '|', Edit1.Text, '|', Button1.Left, '|', Calc.Twice(21));\n"
                                  "  CloseFile(F);\n"
                                  "end;\n"
                                  "\n"
                                  "procedure Timer1Timer(Sender);\n"
                                  "begin\n"
                                  "  Timer1.Enabled := False;\n"
                                  "  Button1Click(Button1);\n"
                                  "  Application.Terminate;\n"
                                  "end;\n";

} // namespace

class IdeWiredEndToEnd : public IdeFixture {};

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
    dialogs.QueueFormAnswer(mrOk, [](QObject *f) {
        auto *chooser = static_cast<TNewItemDlg *>(f);
        for (TItemFactory *c : chooser->Classes())
            if (c->Caption == KRConsts::SApp)
                chooser->ItemClass = c;
    });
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
    TFormDesigner *d = ide.ActiveDesigner();
    TObjectInspector *inspector = ide.ActiveInspector();
    ASSERT_TRUE(d && inspector);
    ide.Palette()->SelectByName(QStringLiteral("TButton"));
    auto *button = dynamic_cast<TControl *>(ide.Palette()->PlaceSelected(d, QPoint(16, 16)));
    ide.Palette()->SelectByName(QStringLiteral("TEdit"));
    auto *edit = dynamic_cast<TControl *>(ide.Palette()->PlaceSelected(d, QPoint(16, 64)));
    ide.Palette()->SelectByName(QStringLiteral("TTimer"));
    TComponent *timer = ide.Palette()->PlaceSelected(d, QPoint(200, 16));
    ASSERT_TRUE(button && edit && timer);
    d->Select(button);
    d->DragSelection(24, 8);
    inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Оплата"));
    EXPECT_EQ(inspector->EventDoubleClick(QStringLiteral("OnClick")), QStringLiteral("Button1Click"));
    d->Select(edit);
    inspector->SetValue(QStringLiteral("Text"), QStringLiteral("сто рублей"));
    d->Select(timer);
    inspector->SetValue(QStringLiteral("Interval"), QStringLiteral("50"));
    inspector->EventDoubleClick(QStringLiteral("OnTimer"));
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
    QPointer<QProcess> run = ide.RunningApplications().first();
    QDeadlineTimer deadline(120000);
    QByteArray output;
    while (run && run->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        run->waitForFinished(200);
        if (run)
            output += run->readAll();
    }
    ASSERT_FALSE(deadline.hasExpired()) << output.constData();
    EXPECT_EQ(ReadText(Path("shown.txt")).trimmed(), QStringLiteral("Оплата|сто рублей|40|42")) << output.constData();
    ASSERT_TRUE(ide.CloseQuery());
    ide.DoClose();
}
