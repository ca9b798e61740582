// The new-element dialogs headless: what they are filled with, when OK may be pressed, and
// what they give back.
#include "OptionsFixture.h"
#include "ide/options/NewItemDlg.h"
#include "project/dialogs/FolderDlg.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"
#include "engine/scripter/RunnerRegistry.h"
#include <QListWidget>
#include <QScopeGuard>

using namespace vel;
using namespace vel::test;

namespace {

// Runs the new-element dialogs without a user and checks both what they show and what they return.
// In most tests a handler is queued with Answer before the asking function is called; it runs
// against the open dialog, checks the fields and works the controls, and the test then checks the
// returned value. Two tests build a dialog directly, and one calls only the file name helpers.
// Expected captions and names come largely from the registered factories, which are shared by all
// the tests, so a changed factory has to be put back.
class NewDialogs : public OptionsFixture {};

// Tests dereference the result without a null check, so the class has to be registered before the
// test body runs.
TItemFactory *Factory(const TGUID &ClassID)
{
    return ProjectItemManager->GetItemFactory(ClassID);
}

TEST_F(NewDialogs, WithoutAProjectOnlyProjectClassesAreOffered)
{
    // The handler only looks; mrCancel then ends the dialog, which is why the caller gets nullptr.
    Answer<TNewItemDlg>(mrCancel, [](TNewItemDlg *d) {
        ASSERT_FALSE(d->Classes().isEmpty());
        for (TItemFactory *f : d->Classes())
            EXPECT_TRUE(f->GetIsRoot()) << f->Caption.toStdString();
        EXPECT_EQ(d->ListView->Count(), d->Classes().size());
        EXPECT_EQ(d->TabControl->ActivePage()->Caption(), "Новый");
    });
    EXPECT_EQ(ChooseItemClass(false), nullptr);
}

TEST_F(NewDialogs, WithAProjectEveryClassWithCodeOrAFormInRegistrationOrder)
{
    // Built from the registry by the rule under test, code or a form, so comparing whole lists
    // also catches a wrong order or a doubled class.
    QList<TItemFactory *> expected;
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
        TItemFactory *f = ProjectItemManager->GetFactory(i);
        if (f->Contents.Contains(icCode) || f->Contents.Contains(icVisual))
            expected << f;
    }
    // mrNone leaves the ending to the handler: its last double click has to accept the dialog.
    Answer<TNewItemDlg>(mrNone, [&](TNewItemDlg *d) {
        EXPECT_EQ(d->Classes(), expected);
        EXPECT_FALSE(d->Classes().contains(Factory(ITEMID_FOLDER))) << "folders hold neither code nor a form";
        // Rows stand in the same order as Classes(), so one index serves for both.
        const int unit = int(d->Classes().indexOf(Factory(ITEMID_UNIT)));
        ASSERT_GE(unit, 0);
        EXPECT_EQ(d->ListView->Row(unit)->Caption(), Factory(ITEMID_UNIT)->Caption);
        // Has to come before SetItemIndex, while there is still no choice to accept.
        d->ListDblClick();
        EXPECT_EQ(d->ModalResult(), mrNone) << "a double click with nothing chosen";
        d->ListView->SetItemIndex(unit);
        EXPECT_EQ(d->ItemClass, Factory(ITEMID_UNIT));
        d->ListDblClick();
    });
    EXPECT_EQ(ChooseItemClass(true), Factory(ITEMID_UNIT));
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "Создать элемент");
}

TEST_F(NewDialogs, TheHostsPicturesGoByTheClassesImageIndex)
{
    TItemFactory *unit = Factory(ITEMID_UNIT);
    const int saved = unit->ImageIndex;
    // The factory outlives this test, and the guard restores its ImageIndex even when an ASSERT
    // returns early.
    auto restore = qScopeGuard([&] { unit->ImageIndex = saved; });
    unit->ImageIndex = 1;
    QPixmap red(32, 32);
    red.fill(Qt::red);
    TNewItemDlg dialog(nullptr);
    dialog.ProjectOpen = true;
    // Picture 0 is empty and picture 1 is red, so red can only appear if ImageIndex 1 was
    // followed.
    dialog.SetImages({QIcon(), QIcon(red)});
    dialog.FillList();
    const int row = int(dialog.Classes().indexOf(unit));
    ASSERT_GE(row, 0);
    // The row's own picture number is the row, not the factory's 1: the list holds one picture for
    // each row, taken from the host's set.
    EXPECT_EQ(dialog.ListView->Row(row)->ImageIndex(), row);
    dialog.Show();
    auto *list = qobject_cast<QListWidget *>(dialog.ListView->Peer());
    ASSERT_NE(list, nullptr);
    // The centre pixel of the drawn icon proves that the picture reached the Qt list, not just the
    // row's number.
    EXPECT_EQ(list->item(row)->icon().pixmap(32, 32).toImage().pixel(16, 16), QColor(Qt::red).rgb());
    dialog.Hide();
}

TEST_F(NewDialogs, NewApplicationNeedsAllFourFields)
{
    TItemFactory *app = Factory(ITEMID_MAINFORM);
    Answer<TNewProjDlg>(mrNone, [&](TNewProjDlg *d) {
        EXPECT_EQ(d->CEdit->Text(), app->Caption);
        EXPECT_EQ(d->NEdit->Text(), app->DefaultName);
        EXPECT_EQ(d->LCombo->Text(), "DelphiScript");
        EXPECT_FALSE(d->LLabel->Visible());
        EXPECT_TRUE(d->LCombo->Visible());
        EXPECT_EQ(d->FEdit->Dialog()->Title(), "Создать");
        EXPECT_EQ(d->FEdit->Dialog()->InitialDir(), Path("Projects"));
        EXPECT_EQ(d->FEdit->Dialog()->DefaultExt(), "vapp");
        EXPECT_EQ(d->FEdit->Dialog()->Filter(), ProjectFileFilter(false));
        EXPECT_EQ(d->FEdit->Dialog()->FilterIndex(), RootKindIndex("VAPP"));
        // The file name is still empty: no OK, whatever else is filled.
        EXPECT_FALSE(d->OKBtn->Enabled());
        // Caption, name and language are already filled, so this is the last missing field and OK
        // must follow at once.
        d->FEdit->SetText("склад");
        EXPECT_TRUE(d->OKBtn->Enabled());
        d->CEdit->SetText("");
        EXPECT_FALSE(d->OKBtn->Enabled());
        d->CEdit->SetText("Склад");
        // The button's save dialog fills the file name.
        TDialogService::Instance().QueueFileName(Path("store.vapp"));
        d->FEdit->Button()->Click();
        EXPECT_EQ(d->FEdit->Text(), Path("store.vapp"));
        d->OKBtn->Click();
    });
    const auto answer = AskNewProject(app, Path("Projects"), "DelphiScript");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Caption, "Склад");
    EXPECT_EQ(answer->Name, app->DefaultName);
    EXPECT_EQ(answer->FileName, Path("store.vapp"));
    EXPECT_EQ(answer->Language, "DelphiScript");

    // A scripted OK on an incomplete dialog is no answer.
    Answer<TNewProjDlg>(mrOk);
    EXPECT_FALSE(AskNewProject(app, Path("Projects"), "DelphiScript"));
    // The file name is filled here, so only the cancel can explain the empty answer.
    Answer<TNewProjDlg>(mrCancel, [](TNewProjDlg *d) { d->FEdit->SetText("x"); });
    EXPECT_FALSE(AskNewProject(app, Path("Projects"), "DelphiScript"));
}

TEST_F(NewDialogs, TheLanguageListStartsAtTheSecondEntry)
{
    TNewProjDlg dialog(nullptr);
    EXPECT_EQ(dialog.LCombo->Items()->Count(), RegisteredScriptRunners().size());
    // With three runners the expected index is 1; with one or none nothing is selected and it is
    // -1.
    EXPECT_EQ(dialog.LCombo->ItemIndex(), dialog.LCombo->Items()->Count() > 1 ? 1 : -1);
}

TEST_F(NewDialogs, ProjectFileNames)
{
    // A bare name gets the folder and the extension in lower case, and a foreign extension is
    // replaced, not added to: shop.TXT gives shop.vapp. A full path keeps its own folder, so /p is
    // not used in the last case.
    const struct {
        const char *Entered;
        const char *Ext;
        QString Expected;
    } cases[] = {{"shop", "VAPP", "/p/shop.vapp"},
                 {"shop.TXT", "VAPP", "/p/shop.vapp"},
                 {"lib.vapp", "VAPPL", "/p/lib.vappl"},
                 {"/elsewhere/shop.Vapp", "VAPP", "/elsewhere/shop.vapp"}};
    for (const auto &c : cases)
        EXPECT_EQ(NewProjectFileName(c.Entered, "/p", c.Ext), c.Expected) << c.Entered;
    EXPECT_TRUE(ProjectFileFilter(true).startsWith("Все проекты (*.vapp;*.vappl)|*.vapp;*.vappl|"));
    EXPECT_EQ(RootKindIndex("vappl"), 2);
}

TEST_F(NewDialogs, NewItemIsNamedUniquelyInItsFolder)
{
    TRootItem *root = NewProject();
    // This form already holds the name Form and the caption Форма, so the dialog is expected to
    // suggest Form1 and Форма1.
    NewItem(root, ITEMID_FORM, "Форма", "Form");
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    root->UnlockProject();
    TItemFactory *form = Factory(ITEMID_FORM);
    Answer<TNewPrItemDlg>(mrNone, [&](TNewPrItemDlg *d) {
        EXPECT_EQ(d->Folder, root);
        EXPECT_EQ(d->ItemClass, form);
        EXPECT_EQ(d->FEdit->Text(), root->GetPath());
        EXPECT_EQ(d->NEdit->Text(), "Form1");
        EXPECT_EQ(d->CEdit->Text(), "Форма1");
        EXPECT_EQ(d->TypeLabel->Caption(), form->Caption);
        EXPECT_TRUE(d->OKBtn->Enabled());
        d->NEdit->SetText("");
        EXPECT_FALSE(d->OKBtn->Enabled());
        d->NEdit->SetText("Sale");
        // The folder picker lists the containers and moves the item there.
        TDialogService::Instance().QueueFormAnswer(mrOk, [&](QObject *Form) {
            auto *picker = dynamic_cast<TFolderDialog *>(Form);
            ASSERT_NE(picker, nullptr);
            EXPECT_TRUE(picker->IncludeOptions.Contains(ioContainer));
            EXPECT_TRUE(picker->ExcludeOptions.Contains(ioSystem));
            EXPECT_EQ(picker->ItemClassID, ITEMID_FORM);
            EXPECT_EQ(picker->GetSelectedFolder(), root);
            // Only selects inside the picker; the item's folder changes once the picker has ended
            // with mrOk.
            picker->SetSelectedFolder(folder);
        });
        d->FEdit->Button()->Click();
        EXPECT_EQ(d->Folder, folder);
        EXPECT_EQ(d->FEdit->Text(), folder->GetPath());
        // A cancelled picker changes nothing.
        TDialogService::Instance().QueueFormAnswer(mrCancel);
        // Calls the method directly instead of clicking the button; the queued cancel must leave
        // the folder chosen before, not fall back to the root.
        d->BrowseFolder();
        EXPECT_EQ(d->Folder, folder);
        d->OKBtn->Click();
    });
    const auto answer = AskNewItem(form, root);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Name, "Sale");
    // The answer carries the folder picked in the dialog, not the root that was passed in.
    EXPECT_EQ(answer->Folder, folder);
    root->UnlockProject();
}

} // namespace
