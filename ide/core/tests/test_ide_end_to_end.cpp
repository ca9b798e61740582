// The environment from its start to a running application: started with a project, it
// makes a new application with a form, a unit and a data module, designs the form from the
// palette and the inspector, writes and checks the scripts, saves, closes and reopens the
// project and runs it through the loader, whose run shows the designed form.
#include "ide/core/tests/EndToEndFixture.h"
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

TProjectItem *Child(TProjectItem *Parent, const char *Name) { return Parent->ItemByName(QString::fromLatin1(Name)); }

} // namespace

class IdeEndToEnd : public IdeEndToEndFixture {};

TEST_F(IdeEndToEnd, FromANewApplicationToItsRunThroughTheLoader)
{
    TIDEForm &ide = Ide();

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
    ASSERT_TRUE(ide.ActiveDesigner());
    ASSERT_TRUE(ide.ActiveInspector());
    EXPECT_EQ(ide.InspectorWindow()->Inspector(), ide.ActiveInspector());
    TDesignedPayment made;
    ASSERT_NO_FATAL_FAILURE(DesignPayment(ide, made));
    EXPECT_EQ(made.Button->Name(), QStringLiteral("Button1"));
    EXPECT_EQ(made.Button->Left(), 40);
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
    const auto run = ide.RunningApplications().first();
    EXPECT_EQ(run.Program, QStringLiteral(VEL_VELMORA));
    EXPECT_EQ(run.Arguments, QStringList{Path("shop.vapp")});
    ASSERT_TRUE(WaitForRun(run.Pid)) << "the application did not end";
    EXPECT_EQ(ReadText(Path("shown.txt")).trimmed(), Shown);
}
