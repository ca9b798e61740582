// The main window's state and operations: the start, the project list and the recent files,
// closing projects, new projects over open files, the checks with the debugger, the item
// events and the package unload.
#include "ide/core/tests/IdeFixture.h"
#include "platform/settings/SettingsRegistry.h"
#include "platform/designer/FormDesigner.h"
#include "platform/vcl/TypInfo.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/dialogs/PrAbout.h"
#include "project/model/Projects.h"
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QThread>
#include <csignal>

using namespace vel;
using namespace vel::test;

namespace {

QString ReadIde(const QString &Name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Version 1.2.4.12\\IDE")) || !reg.ValueExists(Name))
        return QStringLiteral("<missing>");
    return reg.ReadString(Name);
}

void WriteIde(const QString &Name, const QString &Value)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Velmora\\Version 1.2.4.12\\IDE"), true));
    reg.WriteString(Name, Value);
}

} // namespace

class IdeMain : public IdeFixture {};

TEST_F(IdeMain, StartOpensTheArgumentElseTheLastProjectWhenTheOptionSaysSo)
{
    const QString a = MakeProjectFile("a.vapp"), b = MakeProjectFile("b.vapp");
    struct {
        QStringList Args;
        bool OpenLast;
        QString Opened;
    } cases[] = {
        {{b}, true, "b.vapp"},  // only the argument
        {{}, true, "a.vapp"},
        {{}, false, ""},
        {{Path("gone.vapp")}, true, ""},  // a missing file opens nothing, and says nothing
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        WriteIde("LastProject", a);
        Options.OpenLastProject = c.OpenLast;
        Ide().InitIDE(c.Args);
        EXPECT_EQ(Ide().CurrentProject() ? QFileInfo(Ide().CurrentProject()->FileName()).fileName() : QString(), c.Opened)
            << c.Args.join(' ').toStdString();
        EXPECT_EQ(Ide().windowTitle(), c.Opened.isEmpty() ? QStringLiteral("Tinkerwell") : "VelmoraIDE - " + c.Opened);
        EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
    }
}

// One project file is one file as the file system sees it: a link or a dotted path finds
// the open project; another case is another file.
TEST_F(IdeMain, FindProjectComparesFilesAsTheFileSystemDoes)
{
    const QString shop = MakeShopFile();
    Ide().InitIDE({shop});
    TRootItem *open = Ide().CurrentProject();
    ASSERT_TRUE(QFile::link(shop, Path("link.vapp")));
    QDir().mkpath(Path("sub"));
    EXPECT_EQ(Ide().FindProject(Path("link.vapp")), open);
    EXPECT_EQ(Ide().FindProject(Path("sub/../shop.vapp")), open);
    EXPECT_EQ(Ide().FindProject(Path("SHOP.vapp")), nullptr);
    EXPECT_EQ(Ide().FindProject(QString()), nullptr);
    Ide().AddRecentFile(Path("other.vapp"));
    EXPECT_EQ(Ide().OpenProjectFile(Path("link.vapp")), open) << "the open project, nothing else";
    EXPECT_EQ(Projects->size(), 1);
    EXPECT_EQ(Ide().RecentFiles(), QStringList{Path("other.vapp")});
}

TEST_F(IdeMain, OpeningASecondProjectKeepsTheCurrentOneUntilItIsShown)
{
    Ide().InitIDE({MakeProjectFile("a.vapp")});
    TRootItem *a = Ide().CurrentProject();
    TRootItem *b = Ide().OpenProjectFile(MakeProjectFile("b.vapp"));
    ASSERT_TRUE(b);
    EXPECT_EQ(Ide().CurrentProject(), a);
    EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE - a.vapp"));
    Ide().ShowOpenedProject(b);
    EXPECT_EQ(Ide().CurrentProject(), b);
    EXPECT_EQ(Ide().CurrentItem(), b);
    EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE - b.vapp"));
    EXPECT_TRUE(Ide().DesignedItems().contains(b)) << "OpenRootItem opens the main form";
}

// Closing the second of three makes the one that moved into its place current; closing the
// last makes the new last one current; closing the only one leaves "VelmoraIDE".
TEST_F(IdeMain, ClosingAProjectMakesItsNeighbourCurrent)
{
    Ide().InitIDE({});
    QList<TRootItem *> p;
    for (const char *name : {"a.vapp", "b.vapp", "c.vapp"})
        p << Ide().OpenProjectFile(MakeProjectFile(name));
    ASSERT_TRUE(Ide().DoCloseProject(p[1]));
    EXPECT_EQ(Ide().CurrentProject(), p[2]);
    EXPECT_EQ(Browser->Selected, p[2]);
    ASSERT_TRUE(Ide().DoCloseProject(p[2]));
    EXPECT_EQ(Ide().CurrentProject(), p[0]);
    ASSERT_TRUE(Ide().DoCloseProject(p[0]));
    EXPECT_EQ(Ide().CurrentProject(), nullptr);
    EXPECT_EQ(Ide().windowTitle(), QStringLiteral("VelmoraIDE"));
    EXPECT_EQ(Ide().RecentFiles(), (QStringList{Path("a.vapp"), Path("c.vapp"), Path("b.vapp")}));
    EXPECT_TRUE(Ide().ReopenMenu()->menuAction()->isVisible());
    EXPECT_TRUE(Browser->Tree.isEmpty());
}

// The close query remembers the project (empty without one), the close the recent files
// (at most five); the next start reads them back.
TEST_F(IdeMain, CloseWritesTheLastProjectAndTheRecentFiles)
{
    Ide().InitIDE({});
    ASSERT_TRUE(Ide().CloseQuery());
    EXPECT_EQ(ReadIde("LastProject"), QString());
    for (int i = 0; i < 7; ++i)
        Ide().AddRecentFile(Path(QStringLiteral("p%1.vapp").arg(i)));
    EXPECT_EQ(Ide().RecentFiles().size(), 5);
    EXPECT_EQ(Ide().ReopenMenu()->actions().size(), 5);
    TRootItem *shop = Ide().OpenProjectFile(MakeShopFile());
    ASSERT_TRUE(shop);
    ASSERT_TRUE(Ide().CloseQuery());
    EXPECT_EQ(ReadIde("LastProject"), Path("shop.vapp"));
    Ide().DoClose();
    const QStringList recent = ReadIde("RecentFiles").split("\r\n");
    EXPECT_EQ(recent.value(0), Path("shop.vapp"));
    EXPECT_EQ(recent.size(), 5);
    Window.reset();
    Options.OpenLastProject = true;
    Ide().InitIDE({});
    EXPECT_EQ(Ide().RecentFiles(), QStringList(recent.mid(1)) ) << "the project opened again leaves the list";
    ASSERT_TRUE(Ide().CurrentProject());
}

// The check for an open project's file runs on the name as it will be written, so a new
// project never overwrites the file of an open one.
TEST_F(IdeMain, ANewProjectOverAnOpenProjectsFileIsRefused)
{
    const QString shop = MakeShopFile();
    Ide().InitIDE({shop});
    const QByteArray before = [&] {
        QFile f(shop);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const char *typed : {"shop", "shop.txt", "SHOP.vapp"}) {
        QueueNew(KRConsts::SApp, [typed](QObject *f) { f->setProperty("FileName", typed); });
        EXPECT_TRUE(Ide().Actions()->Execute("FileNew"));
        if (QString::fromLatin1(typed) == "SHOP.vapp") {
            EXPECT_EQ(Projects->size(), 2) << "another file on a file system that keeps case";
        } else {
            EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.startsWith(KRConsts::SAppAlreadyOpen)) << typed;
            EXPECT_EQ(Projects->size(), 1) << typed;
        }
    }
    QFile f(shop);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The checks run with the debugger off; whatever happens, it is on again afterwards, and a
// debugger that cannot connect never stops the start.
TEST_F(IdeMain, AFailingCheckLeavesTheDebuggerConnected)
{
    class TFailingEditor : public TRecordingEditor {
    public:
        void CommitText(TProjectItem *) override { throw Exception(QStringLiteral("the editor failed")); }
    };
    TIdeParts parts;
    auto debugger = std::make_unique<TRecordingDebugger>();
    Debugger = debugger.get();
    parts.Debugger = std::move(debugger);
    parts.Editor = std::make_unique<TFailingEditor>();
    auto options = std::make_unique<TPlainOptions>();
    options->Current = Options;
    parts.Options = std::move(options);
    Window = std::make_unique<TIDEForm>(std::move(parts));
    Ide().InitIDE({MakeShopFile()});
    ASSERT_TRUE(Debugger->Connected());
    Ide().OpenItem(Item("Calc"), false);
    Item("Calc")->SetModified(true);
    EXPECT_TRUE(Ide().Actions()->Execute("ProjectCheckSyntax"));
    EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.startsWith(QStringLiteral("the editor failed")));
    EXPECT_TRUE(Debugger->Connected());

    TearDown();
    SetUp();
    Ide();
    Debugger->FailConnect = true;
    EXPECT_NO_THROW(Ide().InitIDE({}));
    EXPECT_FALSE(Debugger->Connected());
}

TEST_F(IdeMain, ItemEventsKeepTheWindowsInStep)
{
    OpenShop();
    TProjectItem *calc = Item("Calc"), *payment = Item("Payment");
    Ide().OpenItem(calc, false);
    Ide().OpenItem(payment, true);
    EXPECT_EQ(Editor->ActiveItem(), payment);
    // Renaming a script item whose tab is not active leaves the active tab alone.
    calc->SetName(QStringLiteral("Calculator"));
    EXPECT_FALSE(Editor->Calls.contains("RefreshTab Calculator"));
    EXPECT_TRUE(Browser->Refreshed.contains(calc));
    payment->SetName(QStringLiteral("Pay"));
    EXPECT_TRUE(Editor->Calls.contains("RefreshTab Pay"));
    // The designed form's window activated: its item is current and being designed; its
    // form closed: the script is edited.
    Ide().SetCurrentItem(calc);
    Ide().ActiveDesignerChanged(payment->Designer()->FormDesigner());
    EXPECT_EQ(Ide().CurrentItem(), payment);
    EXPECT_EQ(payment->State(), isDesigning);
    payment->Designer()->OnCloseForm();
    EXPECT_EQ(payment->State(), isEditing);
    EXPECT_TRUE(Editor->Calls.contains("Activate"));
    // Closing: the tab, the lists and the designed list follow.
    Debugger->Listed = payment;
    Ide().CloseItem(payment);
    EXPECT_FALSE(Editor->HasTab(payment));
    EXPECT_FALSE(Ide().DesignedItems().contains(payment));
    EXPECT_EQ(Debugger->Listed, nullptr);
    EXPECT_EQ(payment->State(), isNone);
    // Saved under another name without the loaded state: the old tab stays where it is.
    Ide().ItemMoved(calc, payment, false);
    EXPECT_TRUE(Editor->HasTab(calc));
    EXPECT_EQ(Ide().CurrentItem(), payment);
}

// Before a package unloads: nothing asked without designed forms; with them a question,
// and a refusal keeps every item open. The package's items close, the rest stay.
TEST_F(IdeMain, APackageUnloadClosesItsItemsOrIsRefused)
{
    constexpr TModuleHandle Package = 0x4711;
    TItemFactory *unit = ProjectItemManager->GetItemFactory(ITEMID_UNIT);
    const TGUID id = MakeGUID("{0D7C1E70-5A11-4C0E-9B11-6E7A11A0C0DE}");
    TItemFactory *extra = ProjectItemManager->RegisterFactory(&MakeFactory<>, id, unit->ItemClass, "Отчёт", "Отчёты",
                                                              unit->Options, unit->Contents, nullptr, "REP", "Report",
                                                              "UNIT", Package);
    auto unregister = qScopeGuard([id] { ProjectItemManager->UnregisterFactory(id); });
    Options.OpenRootItem = false;  // a designed main form would close the whole project
    OpenShop();
    TRootItem *shop = Ide().CurrentProject();
    TProjectItem *report = extra->CreateItem();
    report->SetParent(shop);
    report->SetCaption("Report");
    report->SetName("Report");
    ASSERT_EQ(report->Init(), S_OK);
    shop->Unlock();
    Ide().OpenItem(report, false);
    Ide().OpenItem(Item("Payment"), true);
    auto &dialogs = TDialogService::Instance();

    // Through the process's package loader, as the loader asks before it unloads.
    std::unique_ptr<TKRPackageLoader> loader;
    if (!PackageLoader) {
        loader = std::make_unique<TKRPackageLoader>();
        PackageLoader = loader.get();
    }
    const auto drop = qScopeGuard([this, &loader] {
        Ide().HookPackageLoader(false);
        if (loader)
            PackageLoader = nullptr;
    });
    Ide().HookPackageLoader(true);
    ASSERT_TRUE(PackageLoader->OnBeforeUnload);
    dialogs.QueueAnswer(mrCancel);
    bool may = true;
    PackageLoader->OnBeforeUnload(Package, may);
    EXPECT_FALSE(may);
    EXPECT_TRUE(dialogs.LastAsked().Request.Text.startsWith(QStringLiteral("Перед выгрузкой библиотеки")));
    EXPECT_TRUE(Item("Payment")->Loaded());
    EXPECT_TRUE(Item("Report") && Item("Report")->Loaded()) << "a refused unload keeps the package's items open";

    dialogs.QueueAnswer(mrYes);
    EXPECT_TRUE(Ide().PackageLoaderBeforeUnload(Package));
    EXPECT_TRUE(Ide().DesignedItems().isEmpty());
    EXPECT_EQ(Item("Report"), nullptr);
    EXPECT_FALSE(Editor->Tabs.contains(report));
    EXPECT_TRUE(Item("Calc") && Item("Payment")) << "the other items stay";
    dialogs.ClearAsked();
    EXPECT_TRUE(Ide().PackageLoaderBeforeUnload(Package));
    EXPECT_TRUE(dialogs.Asked().isEmpty()) << "no designed form: nothing asked";
}

// The project's about box designed in the environment is kept in the project's "ABOUT"
// stream when its designer form closes.
TEST_F(IdeMain, TheAboutBoxDesignerKeepsItsFormInTheProject)
{
    TRootItem *shop = OpenShop();
    ASSERT_TRUE(Ide().Actions()->Execute("ProjectAbout"));
    ASSERT_TRUE(Ide().AboutDesignerActive());
    TFormDesigner *d = Ide().ActiveDesigner();
    ASSERT_TRUE(d);
    // A project that stored none designs the about box the application would show.
    ASSERT_TRUE(d->Root());
    for (const char *part : {"Product", "Version", "Copyright", "BPanel", "OKButton"})
        EXPECT_TRUE(d->Root()->FindComponent(QString::fromLatin1(part))) << part;
    EXPECT_EQ(GetStrProp(d->Root(), QStringLiteral("Caption")), QStringLiteral("О программе"));
    Ide().Palette()->SelectByName(QStringLiteral("TLabel"));
    TComponent *label = Ide().Palette()->PlaceSelected(d, QPoint(8, 8));
    ASSERT_TRUE(label);
    const QString name = label->Name();
    ASSERT_TRUE(Ide().Actions()->Execute("ProjectAbout")) << "a second time only brings it forward";
    EXPECT_EQ(Ide().ActiveDesigner(), d);
    Ide().CloseAboutDesigner();
    EXPECT_FALSE(Ide().AboutDesignerActive());
    EXPECT_EQ(Ide().ActiveDesigner(), nullptr);
    auto *box = new TAboutBox(nullptr);
    LoadComponent(shop, QStringLiteral("ABOUT"), box);
    shop->Unlock();
    EXPECT_TRUE(box->FindComponent(name)) << name.toStdString();
    EXPECT_TRUE(box->FindComponent(QStringLiteral("BPanel"))) << "the layout is kept with it";
    box->Free();
}

// "Пуск" starts the application on its own: the environment closing leaves it running.
TEST_F(IdeMain, ARunApplicationOutlivesTheEnvironment)
{
    QFile script(Path("loader.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$1\" > started.txt\nexec sleep 20\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Ide().InitIDE({MakeShopFile()});
    ASSERT_TRUE(Ide().CurrentProject());
    Ide().SetLoaderProgram(Path("loader.sh"));
    ASSERT_TRUE(Ide().Actions()->Execute("DebugRun"));
    ASSERT_EQ(Ide().RunningApplications().size(), 1);
    const qint64 pid = Ide().RunningApplications().first().Pid;
    const auto stop = qScopeGuard([pid] { ::kill(pid_t(pid), SIGTERM); });
    ASSERT_TRUE(Ide().CloseQuery());
    Ide().DoClose();
    Window.reset();
    QThread::msleep(300);
    EXPECT_TRUE(TIDEForm::ProcessRunning(pid)) << "the application was stopped with the environment";
    QFile started(Path("started.txt"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "started in the project's folder";
    EXPECT_EQ(started.readAll().trimmed(), QFile::encodeName(Path("shop.vapp")));
}
