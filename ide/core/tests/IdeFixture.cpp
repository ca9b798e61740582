/*
 * Gives each test its own environment in a temporary folder and takes it down again. The settings
 * paths are redirected first; the window is then built over recording parts on the first call of
 * Ide(), and the tests keep raw pointers to those parts. The project helpers write their files
 * through the project model and delete the model objects, so a test opens what is on disk.
 * Teardown closes the projects, destroys the window and puts the shared options file name back.
 */
#include "ide/core/tests/IdeFixture.h"
#include "project/app/OptionSettings.h"
#include "project/model/Projects.h"
#include "project/run/VelStdInit.h"
#include <QFileInfo>

namespace vel::test {

void IdeFixture::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    // A static initialiser runs once per process, so later tests skip the library start.
    static const bool Started = [] {
        InitVelStd();
        return true;
    }();
    (void)Started;
    // The settings store of the test, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath("config")));
    // OptionsFileName outlives the fixture, so its old value is kept here before the next line
    // overwrites it.
    KeptOptionsFile = OptionsFileName;
    OptionsFileName = Dir.filePath("VelmoraIDE.opt");
    Options.ProjectsDir = Dir.path() + QLatin1Char('/');
    Options.StoreDesktop = false;
    TDialogService::Instance().ClearAnswers();
    TDialogService::Instance().ClearAsked();
}

namespace {

// Puts a new stand-in part into its slot of the parts; the test keeps a pointer to it.
template <typename Part, typename Slot> Part *Install(Slot &To)
{
    // The raw pointer is taken before the move, which leaves made empty.
    auto made = std::make_unique<Part>();
    Part *part = made.get();
    To = std::move(made);
    return part;
}

} // namespace

TIDEForm &IdeFixture::Ide()
{
    // Options is handed over only by the call that builds the window; a test must set it before
    // anything calls Ide().
    if (!Window) {
        TIdeParts parts;
        OptionsPart = Install<TPlainOptions>(parts.Options);
        OptionsPart->Current = Options;
        Editor = Install<TRecordingEditor>(parts.Editor);
        Browser = Install<TRecordingBrowser>(parts.Browser);
        Debugger = Install<TRecordingDebugger>(parts.Debugger);
        Desktop = Install<TRecordingDesktop>(parts.Desktop);
        Window = std::make_unique<TIDEForm>(std::move(parts));
        Window->SetLoaderProgram(QStringLiteral(VEL_VELMORA));
    }
    return *Window;
}

void IdeFixture::TearDown()
{
    if (Window) {
        Window->CloseAllProjects();
        Window.reset();
    }
    // Each pass takes the last project again, so the loop ends only if deleting a project removes
    // it from Projects.
    while (Projects && !Projects->isEmpty())
        delete Projects->last();
    TDialogService::Instance().ClearAnswers();
    OptionsFileName = KeptOptionsFile;
}

QString IdeFixture::MakeProjectFile(const QString &Name, const QString &Language)
{
    const QString file = Dir.filePath(Name);
    // Only the last suffix is dropped for the final argument: "pay.test.vapp" gives "pay.test".
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, file, Language, QStringLiteral("MainForm"),
                                       QFileInfo(Name).completeBaseName());
    EXPECT_TRUE(root);
    if (root) {
        root->Unlock();
        delete root;
    }
    return file;
}

QString IdeFixture::MakeShopFile()
{
    const QString file = Dir.filePath(QStringLiteral("shop.vapp"));
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, file, QStringLiteral("DelphiScript"), QStringLiteral("MainForm"),
                                       QStringLiteral("Магазин"));
    EXPECT_TRUE(root);
    const struct {
        TGUID Class;
        const char *Name;
    } children[] = {{ITEMID_FORM, "Payment"}, {ITEMID_UNIT, "Calc"}, {ITEMID_DATAMODULE, "Store"}};
    for (const auto &c : children) {
        // Parent, caption and name are set before Init, whose result is checked.
        TProjectItem *item = ProjectItemManager->GetItemFactory(c.Class)->CreateItem();
        item->SetParent(root);
        item->SetCaption(QString::fromLatin1(c.Name));
        item->SetName(QString::fromLatin1(c.Name));
        EXPECT_EQ(item->Init(), S_OK);
    }
    EXPECT_EQ(root->Save(), S_OK);
    EXPECT_EQ(root->SaveChildren(), S_OK);
    root->Unlock();
    delete root;
    return file;
}

TRootItem *IdeFixture::OpenShop()
{
    const QString file = MakeShopFile();
    Ide().InitIDE({});
    TRootItem *shop = Ide().OpenProjectFile(file);
    Ide().ShowOpenedProject(shop);
    return shop;
}

TProjectItem *IdeFixture::Item(const char *Name) const
{
    // Unlike Ide(), this never builds the window; without one, or without a current project, the
    // result is null.
    return Window && Window->CurrentProject() ? Window->CurrentProject()->ItemByName(QString::fromLatin1(Name)) : nullptr;
}

void IdeFixture::QueueNew(const QString &ClassCaption, const std::function<void(QObject *)> &Fields)
{
    // The chooser's answer is queued ahead of the item dialog's. The caption is captured by value
    // because the answer runs after this call has returned.
    TDialogService::Instance().QueueFormAnswer(mrOk, [ClassCaption](QObject *f) { f->setProperty("ItemClass", ClassCaption); });
    TDialogService::Instance().QueueFormAnswer(mrOk, Fields);
}

bool IdeFixture::Enabled(const QString &Action)
{
    Ide().Actions()->UpdateActions();
    return Ide().Actions()->Action(Action)->Enabled();
}

} // namespace vel::test
