// The environment from its start to a running application: started with a project, it
// makes a new application with a form, a unit and a data module, designs the form from the
// palette and the inspector, writes and checks the scripts, saves, closes and reopens the
// project and runs it through the loader, whose run shows the designed form.
#include "ide/core/tests/IdeFixture.h"
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/designer/FormDesigner.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/forms/Controls.h"
#include "project/app/KRConsts.h"
#include "project/model/Projects.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

using namespace vel;
using namespace vel::test;

namespace {

QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TProjectItem *Child(TProjectItem *Parent, const char *Name) { return Parent->ItemByName(QString::fromLatin1(Name)); }

// The main form shows the designed form; the form's timer clicks its button, which writes
// what the form shows and what the unit computes, and ends the application.
const char *const MainScript = "procedure MainFormCreate(Sender);\n"
                               "begin\n"
                               "  Payment.Show;\n"
                               "end;\n";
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
const char *const CalcScript = "function Twice(X);\n"
                               "begin\n"
                               "  Result := X * 2;\n"
                               "end;\n";

} // namespace

class IdeEndToEnd : public IdeFixture {};

TEST_F(IdeEndToEnd, FromANewApplicationToItsRunThroughTheLoader)
{
    TIDEForm &ide = Ide();
    auto &dialogs = TDialogService::Instance();

    // Started with a test project on the command line.
    const QString start = MakeProjectFile(QStringLiteral("start.vapp"));
    ide.InitIDE({start});
    ASSERT_TRUE(ide.CurrentProject());
    EXPECT_TRUE(SameProjectFile(ide.CurrentProject()->FileName(), start));
    EXPECT_EQ(ide.windowTitle(), QStringLiteral("VelmoraIDE - start.vapp"));
    EXPECT_TRUE(Debugger->Connected());

    // A new application: typed without a folder and with another extension, it lands in
    // the projects folder as a ".vapp".
    QueueNew(KRConsts::SApp, [](QObject *f) {
        f->setProperty("FileName", "shop.txt");
        f->setProperty("Caption", "Магазин");
        f->setProperty("Name", "MainForm");
    });
    ASSERT_TRUE(ide.Actions()->Execute("FileNew"));
    TRootItem *shop = ide.CurrentProject();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->FileName(), Path("shop.vapp"));
    EXPECT_EQ(ide.windowTitle(), QStringLiteral("VelmoraIDE - shop.vapp"));
    EXPECT_TRUE(ide.DesignedItems().contains(shop)) << "the main form opens in its designer";

    // A form, a unit and a data module below it.
    const struct {
        QString Class;
        const char *Name;
    } items[] = {{KRConsts::SForm, "Payment"}, {KRConsts::SUnit, "Calc"}, {KRConsts::SDataModule, "Store"}};
    for (const auto &i : items) {
        QueueNew(i.Class, [&i](QObject *f) {
            f->setProperty("Name", i.Name);
            f->setProperty("Caption", i.Name);
        });
        ASSERT_TRUE(ide.Actions()->Execute("FileNew")) << i.Name;
        ASSERT_TRUE(Child(shop, i.Name)) << i.Name;
        EXPECT_EQ(ide.CurrentItem(), Child(shop, i.Name));
    }
    TProjectItem *payment = Child(shop, "Payment");
    EXPECT_TRUE(Editor->HasTab(Child(shop, "Calc")));
    EXPECT_EQ(ide.DesignedItems().mid(1), (QList<TProjectItem *>{shop, payment, Child(shop, "Store")}))
        << "after the start project's main form";
    // The unit is loaded with the application, as its properties dialog sets it.
    Child(shop, "Calc")->SetAutoLoad(true);
    Child(shop, "Calc")->SetModified(true);

    // Designing the form: its designer window is active, the palette places, the
    // designer moves, the inspector window follows it.
    ASSERT_TRUE(ide.DesignerWindow(payment));
    ide.ActiveDesignerChanged(payment->Designer()->FormDesigner());
    EXPECT_EQ(ide.CurrentItem(), payment);
    EXPECT_EQ(payment->State(), isDesigning);
    TFormDesigner *d = ide.ActiveDesigner();
    ASSERT_TRUE(d);
    TObjectInspector *inspector = ide.ActiveInspector();
    ASSERT_TRUE(inspector);
    EXPECT_EQ(ide.InspectorWindow()->Inspector(), inspector);
    ide.Palette()->SelectByName(QStringLiteral("TButton"));
    auto *button = dynamic_cast<TControl *>(ide.Palette()->PlaceSelected(d, QPoint(16, 16)));
    ide.Palette()->SelectByName(QStringLiteral("TEdit"));
    auto *edit = dynamic_cast<TControl *>(ide.Palette()->PlaceSelected(d, QPoint(16, 64)));
    ide.Palette()->SelectByName(QStringLiteral("TTimer"));
    TComponent *timer = ide.Palette()->PlaceSelected(d, QPoint(200, 16));
    ASSERT_TRUE(button && edit && timer);
    EXPECT_EQ(button->Name(), QStringLiteral("Button1"));
    d->Select(button);
    d->DragSelection(24, 8);
    EXPECT_EQ(button->Left(), 40);
    inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Оплата"));
    EXPECT_EQ(inspector->EventDoubleClick(QStringLiteral("OnClick")), QStringLiteral("Button1Click"));
    d->Select(edit);
    inspector->SetValue(QStringLiteral("Text"), QStringLiteral("сто рублей"));
    d->Select(timer);
    inspector->SetValue(QStringLiteral("Interval"), QStringLiteral("50"));
    EXPECT_EQ(inspector->EventDoubleClick(QStringLiteral("OnTimer")), QStringLiteral("Timer1Timer"));
    EXPECT_TRUE(payment->ScriptText().contains(QStringLiteral("Button1Click"))) << payment->ScriptText().toStdString();
    EXPECT_TRUE(payment->Modified());

    // The main form's create handler, made in its own designer.
    ide.ActiveDesignerChanged(shop->Designer()->FormDesigner());
    EXPECT_EQ(ide.CurrentItem(), shop);
    ide.ActiveDesigner()->Select(ide.ActiveDesigner()->Root());
    EXPECT_EQ(ide.ActiveInspector()->EventDoubleClick(QStringLiteral("OnCreate")), QStringLiteral("MainFormCreate"));

    // The scripts, the form's first with a fault: the check shows it at its line.
    shop->Designer()->SetScriptText(QString::fromUtf8(MainScript));
    Child(shop, "Calc")->Designer()->SetScriptText(QString::fromUtf8(CalcScript));
    QString broken = QString::fromUtf8(PaymentScript);
    broken.replace(QStringLiteral("  CloseFile(F);\n"), QStringLiteral("  CloseFile(F)\n  )\n"));
    payment->Designer()->SetScriptText(broken);
    ide.SetCurrentItem(payment);
    ASSERT_TRUE(Enabled("ProjectCheckSyntax"));
    ASSERT_TRUE(ide.Actions()->Execute("ProjectCheckSyntax"));
    ASSERT_EQ(Editor->ErrorLines.size(), 1);
    EXPECT_EQ(Editor->ErrorLines[0].Item, payment);
    EXPECT_GE(Editor->ErrorLines[0].Line, 7);  // the stray line or the one after it (0-based)
    EXPECT_LE(Editor->ErrorLines[0].Line, 9);
    EXPECT_TRUE(Debugger->Lines.last().startsWith(QStringLiteral("Payment - "))) << Debugger->Lines.last().toStdString();
    EXPECT_TRUE(Desktop->Shown.contains(QStringLiteral("TLogForm")));
    EXPECT_TRUE(Debugger->Connected()) << "the check runs with the debugger off and puts it back";
    payment->Designer()->SetScriptText(QString::fromUtf8(PaymentScript));
    payment->SetModified(true);
    ide.Actions()->Execute("ProjectCheckSyntax");
    EXPECT_EQ(Debugger->Lines.last(), QStringLiteral("Payment - OK"));
    ide.SetCurrentItem(shop);
    ide.Actions()->Execute("ProjectCheckAll");
    EXPECT_TRUE(Debugger->Lines.contains(QStringLiteral("Calc - OK"))) << Debugger->Lines.join('\n').toStdString();

    // Saved, closed, opened again from the recent list.
    ASSERT_TRUE(Enabled("SaveProject"));
    ASSERT_TRUE(ide.Actions()->Execute("SaveProject"));
    EXPECT_FALSE(Enabled("SaveProject"));
    ASSERT_TRUE(ide.Actions()->Execute("CloseProject"));
    EXPECT_FALSE(ide.FindProject(Path("shop.vapp")));
    EXPECT_EQ(ide.RecentFiles().value(0), Path("shop.vapp"));
    EXPECT_TRUE(ide.ReopenMenu()->menuAction()->isVisible());
    EXPECT_EQ(ide.DesignedItems().size(), 1) << "only the start project's main form";
    ide.ReopenCommand(Path("shop.vapp"));
    shop = ide.CurrentProject();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->FileName(), Path("shop.vapp"));
    EXPECT_FALSE(ide.RecentFiles().contains(Path("shop.vapp")));
    payment = Child(shop, "Payment");
    ASSERT_TRUE(payment && Child(shop, "Calc") && Child(shop, "Store"));
    ide.OpenItem(payment, true);
    TComponent *again = payment->VCLObject()->FindComponent(QStringLiteral("Button1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(dynamic_cast<TControl *>(again)->Left(), 40);
    EXPECT_TRUE(payment->ScriptText().contains(QStringLiteral("Calc.Twice")));
    ide.CloseItem(payment);

    // Run: the loader in a child process shows the designed form.
    ASSERT_TRUE(Enabled("DebugRun"));
    ASSERT_TRUE(ide.Actions()->Execute("DebugRun"));
    ASSERT_EQ(ide.RunningApplications().size(), 1);
    QPointer<QProcess> run = ide.RunningApplications().first();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program(), QStringLiteral(VEL_VELMORA));
    EXPECT_EQ(run->arguments(), QStringList{Path("shop.vapp")});
    QDeadlineTimer deadline(120000);
    QByteArray output;
    while (run && run->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        run->waitForFinished(200);
        if (run)
            output += run->readAll();
    }
    if (run)
        output += run->readAll();
    ASSERT_FALSE(deadline.hasExpired()) << "the application did not end: " << output.constData();
    EXPECT_EQ(ReadText(Path("shown.txt")).trimmed(), QStringLiteral("Оплата|сто рублей|40|42")) << output.constData();
}
