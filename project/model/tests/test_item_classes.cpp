// The standard item classes and their manager: the registration table, lookups by class id
// and extension, the shell hooks, and the private messages carried out from the loop.
#include "platform/forms/Application.h"
#include "project/model/tests/ProjectFixture.h"
#include "stdforms/StdForms.h"
#include <QCoreApplication>

using namespace vel;
using namespace vel::test;

namespace {

// These tests check the shared item manager: plain tests read its registration table and add
// registrations of their own, while fixture tests build projects and run the event loop by hand.
// Registration order matters throughout, because slots, lookups with several matches and the
// replay to the shell all follow it. Posting a message or releasing an item only queues work, so
// the fixture tests set up items, call processEvents and then look at what is left. The shell
// hooks are globals, so the test that sets them clears them again.
TEST(ItemClasses, TheThirteenStandardClassesInTheirOrder)
{
    // Row i describes slot i of the manager, so the order of rows is part of the check. A null
    // Component means a factory without a component class, as for LIBRARY, UNIT and FOLDER.
    const struct {
        const char *ResKey;
        TGUID ID;
        const char *DefaultName, *ExtKey, *Component;
        quint64 Contents, Options;
        const char *ItemClass, *Caption, *Plural;
    } table[] = {
        {"PROJECT", ITEMID_MAINFORM, "MainForm", "VAPP", "TMainForm", 7, 201, "TStdApplicationItem", "Приложение", "Приложения"},
        {"LIBRARY", ITEMID_MAINUNIT, "MainUnit", "VAPPL", nullptr, 6, 73, "TRootItem", "Библиотека", "Библиотеки"},
        {"FORMINVOICE", ITEMID_INVOICE, "FormInvoice", "FRM", "TfrmInvoice", 7, 124, "TFormItem", "Документ", "Документы"},
        {"FORMINVOICELIST", ITEMID_PAPERLIST, "FormInvoiceList", "FRM", "TfrmPeriodList", 7, 124, "TFormItem", "Список документов", "Списки документов"},
        {"FORMTREEGUIDE", ITEMID_TREEGUIDE, "FormTreeGuide", "FRM", "Tfrmtreeguide", 7, 124, "TFormItem", "Комбинированый справочник", "Комбинированые справочники"},
        {"FORMTREEGUIDESim", ITEMID_TREEGUIDESIM, "FormTreeGuideSim", "FRM", "TfrmTreeGuidsim", 7, 124, "TFormItem", "Структурный справочник", "Структурные справочники"},
        {"FORMGUIDEEXT", ITEMID_GUIDE, "frmGuideExt", "FRM", "TfrmGuideExt", 7, 124, "TFormItem", "Специальная форма", "Специальные формы"},
        {"FORMGUIDE", ITEMID_GUIDEEXT, "FormGuide", "FRM", "TfrmGuide", 7, 124, "TFormItem", "Табличный справочник", "Табличные справочники"},
        {"FORM", ITEMID_FORM, "Form", "FRM", "TKRForm", 7, 124, "TFormItem", "Форма", "Формы"},
        {"FORMEVENT", ITEMID_DLGEVENT, "FormEvent", "FRM", "TcxVelSchedulerEventEditorForm", 7, 124, "TEventDialogItem", "Диалог события", "Диалог событиий"},
        {"DM", ITEMID_DATAMODULE, "DataModule", "DM", "TKRDataModule", 7, 92, "TDataModuleItem", "Модуль данных", "Модули данных"},
        {"UNIT", ITEMID_UNIT, "Unit", "MAC", nullptr, 6, 124, "TProjectItem", "Модуль", "Модули"},
        {"FOLDER", ITEMID_FOLDER, "Folder", "SPF", nullptr, 0, 61, "TProjectItem", "Папка", "Папки"},
    };
    // At least thirteen, not exactly, because further modules may register after the standard
    // ones. The ASSERT stops the test before GetFactory(i) could run past the end.
    ASSERT_GE(ProjectItemManager->GetFactoryCount(), 13);
    for (int i = 0; i < 13; ++i) {
        const auto &row = table[i];
        TItemFactory *f = ProjectItemManager->GetFactory(i);
        SCOPED_TRACE(row.ResKey);
        EXPECT_EQ(f->ResKey, row.ResKey);
        EXPECT_EQ(f->ClassID, row.ID);
        EXPECT_EQ(f->DefaultName, row.DefaultName);
        EXPECT_EQ(f->ExtKey, row.ExtKey);
        // A missing component class becomes an empty string on both sides, so null matches null
        // and anything else shows up as a name.
        EXPECT_EQ(f->ComponentClass ? f->ComponentClass->ClassName() : QString(), QString::fromUtf8(row.Component ? row.Component : ""));
        EXPECT_EQ(f->Contents.Bits(), row.Contents);
        EXPECT_EQ(f->Options.Bits(), row.Options);
        EXPECT_EQ(f->ItemClass->ClassName(), row.ItemClass);
        EXPECT_EQ(f->Caption, QString::fromUtf8(row.Caption));
        EXPECT_EQ(f->PluralCaption, QString::fromUtf8(row.Plural));
        EXPECT_EQ(f->Module, RuntimeModule);
        EXPECT_EQ(f->GetIndex(), i);
        // Looking the row's id up again must lead back to the same object, not merely to an equal
        // one.
        EXPECT_EQ(ProjectItemManager->GetItemFactory(row.ID), f);
    }
    // Root factories are counted by an index of their own, which follows the table order.
    EXPECT_EQ(ProjectItemManager->GetRootFactoryCount(), 2);
    EXPECT_EQ(ProjectItemManager->GetRootFactory(0)->ResKey, "PROJECT");
    EXPECT_EQ(ProjectItemManager->GetRootFactory(1)->ResKey, "LIBRARY");
    // These ids have no factory, and the lookup answers null instead of falling back to another
    // class.
    EXPECT_EQ(ProjectItemManager->GetItemFactory(ITEMID_LINK), nullptr);
    EXPECT_EQ(ProjectItemManager->GetItemFactory(ITEMID_ACTIONS), nullptr);
    // The id is written out, so this check does not move when an ITEMID constant changes. In the
    // table TfrmGuideExt goes with ITEMID_GUIDE and TfrmGuide with ITEMID_GUIDEEXT.
    EXPECT_EQ(ProjectItemManager->GetItemFactory(MakeGUID("{34E7D5A0-CDC0-11D3-C505-000001137506}"))->ComponentClass,
              TfrmGuideExt::StaticClass());
}

TEST(ItemClasses, FactoryByExtension)
{
    // Case is ignored and one leading dot is dropped: "..vapp" becomes ".vapp" and matches
    // nothing. Eight form classes share FRM, and the earliest, FORMINVOICE in slot 2, is the one
    // found.
    const struct {
        const char *Ext;
        const char *ResKey;
    } cases[] = {{".vapp", "PROJECT"}, {"VAPP", "PROJECT"}, {"vApP", "PROJECT"}, {"vappl", "LIBRARY"},
                 {".frm", "FORMINVOICE"}, {"dm", "DM"}, {"MAC", "UNIT"}, {".spf", "FOLDER"},
                 {"", nullptr}, {".", nullptr}, {"exe", nullptr}, {"..vapp", nullptr}};
    for (const auto &c : cases) {
        TItemFactory *f = ProjectItemManager->FactoryByExt(c.Ext);
        EXPECT_EQ(f ? f->ResKey : QString(), QString::fromUtf8(c.ResKey ? c.ResKey : "")) << c.Ext;
    }
}

TEST(ItemClasses, ShellHooksSeeRegistrationsAndRemovalsByModule)
{
    QStringList seen;
    ShellRegisterFactory = [&](TItemFactory *f) { seen << "+" + f->DefaultName; };
    ShellUnregisterFactory = [&](TItemFactory *f) { seen << "-" + f->DefaultName; };
    // Removal goes by this handle, so it must differ from the module of the factories that have to
    // stay.
    constexpr TModuleHandle package = 77;
    const TGUID a = MakeGUID("{11111111-2222-3333-4444-555555555555}");
    const TGUID b = MakeGUID("{11111111-2222-3333-4444-555555555556}");
    ProjectItemManager->RegisterFactory(&MakeFactory<>, a, TProjectItem::StaticClass(), "A", "As", {}, {}, nullptr,
                                        "AAA", "First", "A", package);
    ProjectItemManager->RegisterFactory(&MakeFactory<>, b, TProjectItem::StaticClass(), "B", "Bs", {}, {}, nullptr,
                                        "BBB", "Second", "B", package);
    // A repeated id and extension is accepted and added at the end; it neither replaces the first
    // entry nor fails.
    ProjectItemManager->RegisterFactory(&MakeFactory<>, a, TProjectItem::StaticClass(), "A2", "A2s", {}, {}, nullptr,
                                        "AAA", "Third", "A2", package);
    EXPECT_EQ(ProjectItemManager->GetItemFactory(a)->DefaultName, "First") << "the first registration is found";
    EXPECT_EQ(ProjectItemManager->FactoryByExt("aaa")->DefaultName, "First");
    // Taken with the three extra factories still in place, hence the count minus three below.
    const int before = ProjectItemManager->GetFactoryCount();
    ProjectItemManager->UnregisterModuleFactories(package);
    // Removal runs from the newest to the oldest, and the hook hears of each factory separately.
    EXPECT_EQ(seen, (QStringList{"+First", "+Second", "+Third", "-Third", "-Second", "-First"}));
    EXPECT_EQ(ProjectItemManager->GetFactoryCount(), before - 3);
    seen.clear();
    // Replays the registered factories through the hook, for a shell that appears after they were
    // added. The list was cleared first, so its size counts the replay alone.
    ProjectItemManager->RegisterInShell();
    EXPECT_EQ(seen.size(), ProjectItemManager->GetFactoryCount());
    EXPECT_EQ(seen.first(), "+MainForm");
    // Both lambdas hold the local list by reference; left installed, a later registration would
    // write to a list that no longer exists.
    ShellRegisterFactory = nullptr;
    ShellUnregisterFactory = nullptr;
}

class ItemMessages : public ProjectFixture {};

TEST_F(ItemMessages, AMessageForAnItemThatIsGoneIsDropped)
{
    TRootItem *root = NewProject();
    TProjectItem *first = NewItem(root, ITEMID_UNIT, "Первый", "U1");
    TProjectItem *second = NewItem(root, ITEMID_UNIT, "Второй", "U2");
    // Posting only queues the message, so both items are still alive after the three calls. The
    // two messages for the first item stand ahead of the live one, which must still get through.
    ASSERT_TRUE(ProjectItemManager->PostItemMessage(KRItemDestroy, first));
    ASSERT_TRUE(ProjectItemManager->PostItemMessage(KRItemReleaseScripter, first));
    ASSERT_TRUE(ProjectItemManager->PostItemMessage(KRItemDestroy, second));
    delete first;  // gone before the loop reaches its messages
    QCoreApplication::processEvents();
    // Dropped messages have to be counted off as well: three were posted, one is carried out, and
    // none may remain pending.
    EXPECT_EQ(PendingMessageCount(), 0);
    EXPECT_EQ(root->GetItemCount(), 0) << "the second item was freed by its message";
}

TEST_F(ItemMessages, ReleaseClosesAnItemAfterTheCurrentMessage)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    // Gives the close something to save, so the cleared flag further down proves that saving took
    // place.
    form->SetModified(true);
    QStringList closed;
    form->Events.OnItemClosing = [&](TProjectItem *i) { closed << i->Name(); };
    form->Release();
    EXPECT_TRUE(form->Loaded()) << "nothing happens before the loop runs";
    QCoreApplication::processEvents();
    // One entry shows that the closing event fired once.
    EXPECT_EQ(closed, QStringList{"Form1"});
    EXPECT_FALSE(form->Loaded());
    // Closing drops the component and the designer, but this ordinary item itself stays in the
    // project and can still be queried.
    EXPECT_EQ(form->VCLObject(), nullptr);
    EXPECT_EQ(form->Designer(), nullptr);
    EXPECT_FALSE(form->Modified()) << "closed without asking: saved";

    // An instance item is freed at the end of its close; its interface then answers an error.
    TProjectItem *extra = root->GetItem("Форма", true);
    // Asking by caption with true gives a second item beside the first, which is why the count
    // becomes two.
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->Instance());
    EXPECT_EQ(root->GetItemCount(), 2);
    // This reference outlives the item, so the interface object must cope with its item being
    // gone.
    ComPtr<IDispatch> held = extra->Dispatch();
    ASSERT_EQ(extra->Load(), S_OK);
    extra->Release();
    QCoreApplication::processEvents();
    // Only the ordinary form remains. The extra pointer is dangling from here on, and the calls
    // below go through the held interface alone.
    EXPECT_EQ(root->GetItemCount(), 1);
    EXCEPINFO info;
    Variant result;
    DISPPARAMS none;
    // A property read after the close reports a failure with a readable text in the EXCEPINFO
    // rather than reaching for the freed item.
    EXPECT_EQ(held->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.bstrDescription, "Элемент проекта уже закрыт");
    DISPID id = 0;
    const QString name = "Name";
    // Name lookup has no EXCEPINFO to fill, so it answers that the name is unknown, even for a
    // usual one.
    EXPECT_EQ(held->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(ItemMessages, ARootIsReleasedImplicitly)
{
    TRootItem *root = NewProject();
    // One loaded project beforehand makes the empty list afterwards the work of Release. The root
    // pointer must not be used once the loop has run.
    ASSERT_EQ(Projects->size(), 1);
    ASSERT_TRUE(root->Loaded());
    root->Release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Projects->isEmpty()) << "a root is an instance: its close frees it";
}

} // namespace
