// What an item hears from its component and its designer, what scripts see of it, and the
// export of its script and form to files.
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/Notifiers.h"
#include "platform/forms/Dialogs.h"
#include "project/model/tests/ProjectFixture.h"
#include "platform/rtl/CodePage.h"
#include <QFile>

using namespace vel;
using namespace vel::test;

namespace {

// These tests follow the links between a project item and what is attached to it: renames in both
// directions, destruction of the component, the interface scripts call, and the text files an
// export writes. The fixture tests start from a new project and call or broadcast to the item
// directly, so results are checked at once without running the event loop. The last test needs no
// project and only compares paths in a temporary directory.
class ItemLinks : public ProjectFixture {};

TEST_F(ItemLinks, AComponentRenamedInTheDesignerRenamesTheItemOnce)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    ASSERT_EQ(form->VCLObject()->Name(), "Form1");
    QStringList renamed;
    form->Events.OnItemRenamed = [&](TProjectItem *i) { renamed << i->Name(); };
    // The designer renames the component, then announces it.
    form->VCLObject()->SetName("Goods");
    const QString newName = "Goods";
    // The item learns the new name from this broadcast. It must not announce the rename a second
    // time, so the list below holds exactly one entry.
    BroadCastToNotifiers(form->VCLObject(), CMNameChanged, &newName, 0);
    EXPECT_EQ(form->Name(), "Goods");
    EXPECT_EQ(renamed, QStringList{"Goods"});
    // Another component's announcement is not the item's business.
    TComponent *other = TComponent::StaticClass()->CreateComponent(nullptr);
    const QString otherName = "Other";
    BroadCastToNotifiers(other, CMNameChanged, &otherName, 0);
    EXPECT_EQ(form->Name(), "Goods");
    // Created without an owner, so nothing else would free it.
    other->Free();
    // Renaming the item renames its component.
    form->SetName("Prices");
    EXPECT_EQ(form->VCLObject()->Name(), "Prices");
    // A name the component refuses leaves the guard clear for the next rename.
    EXPECT_THROW(form->SetName("not a name"), Exception);
    // If the guard were still set after the exception, the component would keep its old name here.
    form->SetName("Stock");
    EXPECT_EQ(form->VCLObject()->Name(), "Stock");
}

TEST_F(ItemLinks, DestroyingTheComponentClosesTheItem)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    form->AddValue("Kept", "", Variant(1));
    // Saving first puts the entry into storage, which is why it can outlast the close.
    ASSERT_EQ(form->Save(), S_OK);
    form->SetModified(true);
    TComponent *component = form->VCLObject();
    // The notification is delivered by hand while the component still exists; the item has to
    // forget its pointer and close as if the component were going away.
    EXPECT_EQ(form->NotifierMessage(CMObjectDestroyed, component), 0);
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(form->VCLObject(), nullptr);
    EXPECT_EQ(form->GetMetaInfoCount(), 1) << "stored entries stay known";
}

TEST_F(ItemLinks, AnItemMemberWinsOverAChildOfTheSameName)
{
    TRootItem *root = NewProject();
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    TProjectItem *child = NewItem(folder, ITEMID_UNIT, "Модуль", "ItemCaption");
    // The child's name is also made a property of the item class. The getter returns the caption,
    // so the text "Папка" can only come from the folder's own member and not from the child.
    TPropertyInfo *prop = RegisterPropertyFn(
        TProjectItem::StaticClass(), "ItemCaption", 0, false,
        [](TObject *o, TArgs) { return Variant(static_cast<TProjectItem *>(o)->Caption()); }, nullptr);
    IDispatch *disp = folder->Dispatch().Get();
    const QString names[] = {"ItemCaption", "Модуль"};
    DISPID member = 0;
    ASSERT_EQ(disp->GetIDsOfNames(GUID_NULL, &names[0], 1, 0, &member), S_OK);
    Variant result;
    DISPPARAMS none;
    ASSERT_EQ(disp->Invoke(member, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.AsString(), "Папка");
    EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, &names[1], 1, 0, &member), DISP_E_UNKNOWNNAME)
        << "children are found by name, not caption";
    // Registrations live until the engine ends; scripts get this member from the items anyway.
    (void)prop;
    (void)child;
}

TEST_F(ItemLinks, ExportWritesTheScriptAndTheFormAsText)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    // The Cyrillic text makes the encoding of the exported file matter.
    form->Designer()->SetScriptText("begin\r\n  Caption := 'Цены';\r\nend.");
    auto &dialogs = TDialogService::Instance();
    // Dialog answers are queued before the call that asks for them. Export returns 0 after a
    // cancel as well as after success, so the missing file is what tells the two apart.
    dialogs.QueueAnswer(mrCancel);
    EXPECT_EQ(form->CrlExportToFile(), 0);
    EXPECT_FALSE(QFile::exists(Path("export.pas")));
    // The name is given without an extension: "export" becomes export.pas for the script, with
    // export.dfm beside it for the form.
    dialogs.QueueFileName(Path("export"));
    EXPECT_EQ(form->CrlExportToFile(), 0);
    EXPECT_EQ(dialogs.LastAsked().Request.DefaultExt, "pas");
    QFile script(Path("export.pas"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The script is stored in the ANSI code page, with its CRLF line ends unchanged.
    EXPECT_EQ(AnsiToString(script.readAll()), "begin\r\n  Caption := 'Цены';\r\nend.");
    QFile dfm(Path("export.dfm"));
    ASSERT_TRUE(dfm.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dfm.readAll().startsWith("object Form1: TKRForm")) ;
}

TEST(ProjectFiles, SameFileAsTheFileSystemSeesIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.vapp");
    // The temporary QFile closes at the end of the statement and leaves an empty file for the link
    // to point to.
    QFile(file).open(QIODevice::WriteOnly);
    QFile::link(file, dir.filePath("link.vapp"));
    // No directory x exists, so the path has to be simplified as text before the file system is
    // asked.
    EXPECT_TRUE(SameProjectFile(file, dir.filePath("./x/../a.vapp")));
    EXPECT_TRUE(SameProjectFile(file, dir.filePath("link.vapp")));
    // Names differing only in case count as different files here.
    EXPECT_FALSE(SameProjectFile(file, dir.filePath("A.vapp")));
    EXPECT_FALSE(SameProjectFile(file, dir.filePath("b.vapp")));
}

} // namespace
