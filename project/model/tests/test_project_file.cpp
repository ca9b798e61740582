// A project tree on a real compound file: creating, saving, reopening in another process,
// renaming, copying, deleting, meta-information and the stored password.
#include "platform/testing/RunProgram.h"
#include "project/storage/Stgutils.h"
#include "project/storage/ItemValueStream.h"
#include "project/model/PasswordHash.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/model/tests/ProjectFixture.h"
#include <QCoreApplication>
#include <QProcess>

using namespace vel;
using namespace vel::test;

namespace {

// Takes a project tree through its file on disk and checks both sides: the items in memory through
// their own methods, and the stored bytes through StoredStream, which opens the file separately.
// BuildSampleProject and DumpTree serve the round trip, where this same program is started again
// to load the saved file and print its tree for comparison. Repeated checks that the root is
// inactive show that an operation has let go of the storage, on failure as well as on success.
// Tests that reopen a file copy its name first and delete the old tree before loading the new one.
class ProjectFile : public ProjectFixture {};

// Reads a stream of an element below the file's root ("Папка/Форма").
QByteArray StoredStream(const QString &File, const QStringList &Storages, const QString &Stream)
{
    // A missing storage or stream comes back as a marker text and not as a test failure, so
    // callers can assert absence. The two markers differ, which lets a test tell "no such element"
    // from "element without this stream".
    ComPtr<IStorage> storage;
    EXPECT_EQ(OpenRootStorage(File, storage), S_OK);
    for (const QString &name : Storages) {
        ComPtr<IStorage> next;
        // Compound files require exclusive sharing for elements opened inside a storage, even for
        // reading.
        if (Failed(storage->OpenStorage(name, STGM_READ | STGM_SHARE_EXCLUSIVE, next.Put())))
            return "<no storage " + name.toUtf8() + ">";
        storage = next;
    }
    // With an empty Storages list the loop does nothing and the stream is looked up in the file's
    // root, as the password test does.
    ComPtr<IStream> stream;
    if (Failed(storage->OpenStream(Stream, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put())))
        return "<none>";
    QByteArray data;
    StgReadAll(stream.Get(), data);
    return data;
}

// The project of the round trip: a folder with a form, a unit under the form, a data module.
TRootItem *BuildSampleProject(ProjectFixture &f, TRootItem *root, std::function<TProjectItem *(TProjectItem *, const TGUID &, const QString &, const QString &)> add)
{
    // Items are nested three deep, with a unit under a form under a folder, so saving and loading
    // have to descend through an item that is not a folder too.
    TProjectItem *folder = add(root, ITEMID_FOLDER, "Справочники", "Folder1");
    TProjectItem *form = add(folder, ITEMID_FORM, "Товары", "Goods");
    TProjectItem *unit = add(form, ITEMID_UNIT, "Расчёты", "Calc");
    TProjectItem *dm = add(root, ITEMID_DATAMODULE, "Данные", "DM1");
    // The four values cover a fraction, a string, an integer and a boolean, so each has to come
    // back with its type. Kind has an empty description, which must survive as empty.
    form->AddValue("Rate", "Ставка НДС", Variant(0.2));
    form->AddValue("Kind", "", Variant(QStringLiteral("розница")));
    form->AddValue("Count", "Количество", Variant(12));
    form->AddValue("Strict", "Строго", Variant(true));
    form->SetModified(true);
    unit->Designer()->SetScriptText("begin\r\n  ShowMessage('Привет');\r\nend.");
    unit->SetModified(true);
    TBreakPoint *b = unit->BreakPoints()->Add(3);
    b->Condition = "i > 2";
    b->Expression = "i";
    b->DebugMessage = "сообщение";
    b->Enabled = true;
    b->Break = true;
    b->SetPassCount(4);
    // Added after the one for 3 and left with its defaults, so the order of adding and untouched
    // fields go through the file as well.
    unit->BreakPoints()->Add(1);
    TDebugExpression *w = unit->DebugExpressions()->Add();
    w->Expression = "Total * 2";
    w->Enabled = true;
    w->NumDigits = 3;
    w->Format = efHex;
    dm->AddValue("Server", "Сервер", Variant(QStringLiteral("localhost")));
    dm->SetModified(true);
    root->HelpFile = "kassa.hlp";
    root->Packages = {"vel_devices", "vel_fiscal"};
    root->ShowSplash = true;
    // Save stores the root's own data, such as the fields set just above; the items below it are
    // written by SaveChildren, so the sample needs both.
    EXPECT_EQ(root->Save(), S_OK);
    EXPECT_EQ(root->SaveChildren(), S_OK);
    (void)f;
    return root;
}

// The tree is dumped here, saved content is dumped again by a second process that shares no memory
// with this one, and the two texts must be equal. Anything that lived only in memory would show up
// as a difference.
TEST_F(ProjectFile, ReopenedInAnotherProcessComparesEqualItemByItem)
{
    TRootItem *root = NewProject();
    BuildSampleProject(*this, root, [this](TProjectItem *p, const TGUID &id, const QString &c, const QString &n) {
        return NewItem(p, id, c, n);
    });
    EXPECT_FALSE(root->GetActive()) << "no storage stays open between operations";
    const QString here = DumpTree(root);
    // Two dumps lacking the same data would still compare equal, so the presence of a value, a
    // breakpoint and a component is made certain first.
    ASSERT_TRUE(here.contains("meta Kind [] = Text:розница")) << here.toStdString();
    ASSERT_TRUE(here.contains("break 3 pass=4 cond=i > 2")) << here.toStdString();
    ASSERT_TRUE(here.contains("component TKRDataModule: DM1")) << here.toStdString();

    // Runs this very executable with a filter that selects only the dumping test; the file name
    // travels in an environment variable.
    const test::TProgramRun child = test::RunProgram(QCoreApplication::applicationFilePath(),
                                                     {"--gtest_filter=ProjectDumpChild.*"},
                                                     {.Env = {{"VEL_DUMP_PROJECT", root->FileName()}}});
    ASSERT_TRUE(child.Finished);
    const QString output = QString::fromUtf8(child.Out);
    // The test framework prints lines of its own around the dump, hence the markers.
    const qsizetype begin = output.indexOf("<<<DUMP\n");
    const qsizetype end = output.indexOf("\nDUMP>>>");
    ASSERT_TRUE(begin >= 0 && end > begin) << output.toStdString();
    // The opening marker with its line break is 8 characters long. With begin at 100 and end at
    // 150, the text taken starts at 108 and is 42 long.
    EXPECT_EQ(output.mid(begin + 8, end - begin - 8).toStdString(), here.toStdString());
}

// Runs in the child process of the test above.
TEST(ProjectDumpChild, DumpsTheNamedProject)
{
    const QString file = qEnvironmentVariable("VEL_DUMP_PROJECT");
    // In a normal run of all tests the variable is not set, and the test must step aside without
    // failing.
    if (file.isEmpty())
        GTEST_SKIP() << "runs as the child of the round-trip test";
    TRootItem *root = OpenProjectTree(file);
    ASSERT_NE(root, nullptr);
    const QString dump = DumpTree(root);
    // Written as UTF-8 because the parent decodes the output as UTF-8; the captions are Cyrillic.
    std::printf("<<<DUMP\n%s\nDUMP>>>\n", dump.toUtf8().constData());
    delete root;
}

TEST_F(ProjectFile, NewItemsGetHeaderAttributesAndTheirClassId)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль1", "Unit1");
    const QString script = unit->ScriptText();
    EXPECT_TRUE(script.startsWith("//" + QString(50, '*') + "//\r\n")) << script.toStdString();
    // Label and caption are padded to line up with the row of stars: 20 columns, the two
    // characters ": " and 28 columns make 50. The negative width aligns the caption to the left.
    EXPECT_TRUE(script.contains(QStringLiteral("//%1: %2//").arg("Модуль", 20).arg("Модуль1", -28)))
        << script.toStdString();
    EXPECT_TRUE(script.contains("Дата создания")) << script.toStdString();
    EXPECT_TRUE(unit->Loaded());
    EXPECT_TRUE(unit->Modified());
    TProjectItem *dm = NewItem(root, ITEMID_DATAMODULE, "Данные", "DM1");
    EXPECT_TRUE(dm->AutoLoad());

    ComPtr<IStorage> file;
    ASSERT_EQ(OpenRootStorage(root->FileName(), file), S_OK);
    STATSTG stat;
    ComPtr<IStorage> unitStorage;
    ASSERT_EQ(file->OpenStorage("Модуль1", STGM_READ | STGM_SHARE_EXCLUSIVE, unitStorage.Put()), S_OK);
    ASSERT_EQ(unitStorage->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.clsid, ITEMID_UNIT);
    EXPECT_EQ(ReadStorageValue(unitStorage.Get(), "Name", Variant()).AsString(), "Unit1");
    // The fallback -5 differs from the expected 0, so the value must really have been stored.
    // AutoLoad below uses the fallback false for the same reason.
    EXPECT_EQ(ReadStorageValue(unitStorage.Get(), "Index", Variant(-5)).AsInteger(), 0);
    ComPtr<IStorage> dmStorage;
    ASSERT_EQ(file->OpenStorage("Данные", STGM_READ | STGM_SHARE_EXCLUSIVE, dmStorage.Put()), S_OK);
    EXPECT_TRUE(ReadStorageValue(dmStorage.Get(), "AutoLoad", Variant(false)).AsBoolean());
    EXPECT_EQ(ReadStorageValue(file.Get(), "Language", Variant()).AsString(), "DelphiScript");
    EXPECT_EQ(ReadStorageValue(file.Get(), "METAINFO", Variant()).AsString().split("\r\n").size(), 6);
}

TEST_F(ProjectFile, SavingAShorterScriptOrFormCutsTheStream)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма1", "Form1");
    form->Designer()->SetScriptText(QString(100, 'x'));
    ASSERT_EQ(form->Save(), S_OK);
    // Taken while the form has no extra component. After the component has come and gone, the
    // stream must match these bytes again, with no tail of the larger form behind them.
    const QByteArray longForm = StoredStream(root->FileName(), {"Форма1"}, "RCDATA");
    // Two characters replace a hundred; without cutting the stream, "ab" would be followed by 98
    // old ones.
    form->Designer()->SetScriptText("ab");
    auto *label = TComponent::StaticClass()->CreateComponent(form->VCLObject());
    label->SetName("Extra");
    ASSERT_EQ(form->Save(), S_OK);
    label->Free();
    ASSERT_EQ(form->Save(), S_OK);
    EXPECT_EQ(StoredStream(root->FileName(), {"Форма1"}, "SCRIPT"), "ab");
    EXPECT_EQ(StoredStream(root->FileName(), {"Форма1"}, "RCDATA"), longForm);
}

TEST_F(ProjectFile, ScriptTheCodePageCannotHoldIsRefusedNotLost)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль1", "Unit1");
    ASSERT_EQ(unit->Save(), S_OK);
    const QByteArray before = StoredStream(root->FileName(), {"Модуль1"}, "SCRIPT");
    unit->Designer()->SetScriptText(QStringLiteral("// 漢字"));
    unit->SetModified(true);
    // The stored script must be unchanged after the exception, so the text has to be converted
    // before the old stream is overwritten, or the write undone. The modified flag stays set,
    // because the edit exists only in memory.
    EXPECT_THROW(unit->Save(), EConvertError);
    EXPECT_TRUE(unit->Modified());
    EXPECT_FALSE(root->GetActive());
    EXPECT_EQ(StoredStream(root->FileName(), {"Модуль1"}, "SCRIPT"), before);
}

TEST_F(ProjectFile, ASaveTheFileCannotTakeIsNoSave)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    form->SetModified(true);
    // The folder goes while the form is being written (the designer asks for the ancestor).
    QTemporaryDir *dir = &Dir;
    // The hook runs in the middle of Save, when the work has already begun; its null result means
    // there is no ancestor to compare with.
    form->Designer()->OnGetAncestor = [dir]() -> TComponent * {
        dir->remove();
        return nullptr;
    };
    // Here the failure arrives as a status, unlike the conversion error of the previous test,
    // which is thrown. Callers of Save have to handle both.
    EXPECT_TRUE(Failed(form->Save()));
    EXPECT_TRUE(form->Modified()) << "the edits are still unsaved";
    EXPECT_FALSE(root->GetActive());
}

TEST_F(ProjectFile, RenameMovesTheStorageAndKeepsTheContent)
{
    TRootItem *root = NewProject();
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    TProjectItem *form = NewItem(folder, ITEMID_FORM, "Старое", "Form1");
    form->AddValue("Note", "Заметка", Variant(QStringLiteral("оставить")));
    ASSERT_EQ(form->Save(), S_OK);
    ASSERT_EQ(form->Rename("Новое"), S_OK);
    EXPECT_EQ(form->Caption(), "Новое");
    EXPECT_EQ(form->GetPath(), "Папка\\Новое");
    EXPECT_EQ(StoredStream(root->FileName(), {"Папка", "Старое"}, "Name"), "<no storage Старое>");
    // A value is stored in encoded form, so the raw bytes are decoded before they are compared
    // with the text.
    EXPECT_EQ(DecodeValueStream(StoredStream(root->FileName(), {"Папка", "Новое"}, "Note"), Variant()).AsString(),
              "оставить");
    // Renaming onto a sibling's name fails loudly and changes nothing.
    NewItem(folder, ITEMID_UNIT, "Занято", "Unit1");
    // The caption must change only after the storage has been renamed; otherwise the item would
    // point at its sibling's storage after this exception.
    EXPECT_THROW(form->Rename("Занято"), EOleSysError);
    EXPECT_EQ(form->Caption(), "Новое");
    EXPECT_FALSE(root->GetActive());
}

TEST_F(ProjectFile, MoveToCopiesUnderTheTargetWithAUniqueName)
{
    TRootItem *root = NewProject();
    TProjectItem *a = NewItem(root, ITEMID_FOLDER, "A", "FolderA");
    TProjectItem *b = NewItem(root, ITEMID_FOLDER, "B", "FolderB");
    TProjectItem *form = NewItem(a, ITEMID_FORM, "Форма", "Form1");
    // Shares its name, but not its caption, with the form to be moved, so that only the name has
    // to change on arrival.
    NewItem(b, ITEMID_UNIT, "Другое", "Form1");
    form->BreakPoints()->Add(7);
    form->Designer()->SetScriptText("begin end.");
    ASSERT_EQ(form->Save(), S_OK);
    ASSERT_EQ(form->SaveChildren(), S_OK);
    ASSERT_EQ(a->SaveChildren(), S_OK);

    TProjectItem *moved = nullptr;
    root->Events.OnItemMoved = [&](TProjectItem *, TProjectItem *n, bool copy) {
        moved = n;
        EXPECT_TRUE(copy);
    };
    // MoveTo is called on the form, so the form's own Events must hold the handler set on the
    // root.
    form->Events = root->Events;
    ASSERT_EQ(form->MoveTo(b, "Форма", true), S_OK);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Parent(), b);
    // The trailing digit is dropped first, and as no child of the target is called "Form", no new
    // number is added.
    EXPECT_EQ(moved->Name(), "Form") << "unique among the target's children (Form1 is taken)";
    EXPECT_TRUE(moved->Loaded());
    EXPECT_EQ(moved->ScriptText(), "begin end.");
    // Loaded state is handed over and not duplicated: the single breakpoint is now with the new
    // item and the old one has none.
    EXPECT_EQ(moved->BreakPoints()->Count(), 1);
    EXPECT_EQ(form->BreakPoints()->Count(), 0);
    EXPECT_FALSE(form->Loaded()) << "the old item gave its loaded state away";
    EXPECT_NE(StoredStream(root->FileName(), {"B", "Форма"}, "SCRIPT"), "<none>");
    EXPECT_FALSE(root->GetActive());

    // Copying onto an open item of that caption is refused; onto itself only saves.
    TProjectItem *other = NewItem(a, ITEMID_FORM, "Открыта", "Open1");
    // Caught by hand because the message is checked too. Both items captioned "Открыта" were just
    // created and are therefore loaded, which is what makes the target count as open.
    try {
        NewItem(b, ITEMID_FORM, "Открыта", "Open2");
        other->MoveTo(b, "Открыта", false);
        FAIL() << "copied onto an open item";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Элемент 'Открыта' открыт.");
    }
    EXPECT_EQ(moved->MoveTo(b, "Форма", false), S_OK);
    // The three are the unit "Другое", the moved form and the open form; saving the moved form
    // onto itself has added nothing.
    EXPECT_EQ(b->GetItemCount(), 3);
    // An item cannot go into itself or into its own descendant, since the copy would then have to
    // contain itself. The empty inner folder at the end shows that the refusal comes before
    // anything is created.
    EXPECT_EQ(a->MoveTo(a, "A2", false), E_INVALIDARG);
    TProjectItem *inner = NewItem(a, ITEMID_FOLDER, "Внутри", "Inner");
    EXPECT_EQ(a->MoveTo(inner, "A2", false), E_INVALIDARG);
    EXPECT_EQ(inner->GetItemCount(), 0);
}

TEST_F(ProjectFile, DeleteRemovesTheWholeBranch)
{
    TRootItem *root = NewProject();
    TProjectItem *outer = NewItem(root, ITEMID_FOLDER, "Внешняя", "Outer");
    TProjectItem *inner = NewItem(outer, ITEMID_FOLDER, "Внутренняя", "Inner");
    TProjectItem *form = NewItem(inner, ITEMID_FORM, "Форма", "Form1");
    // Marked as modified so that the checks after the deletion mean something: the flags must be
    // cleared down the branch, or a later save would try to write items whose storage is gone.
    form->SetModified(true);
    inner->SetModified(true);
    TProjectItem *deleted = nullptr;
    outer->Events.OnItemDeleted = [&](TProjectItem *i) { deleted = i; };
    ASSERT_EQ(outer->Delete(), S_OK);
    EXPECT_EQ(deleted, outer);
    EXPECT_EQ(root->GetItemCount(), 0);
    EXPECT_EQ(outer->Parent(), nullptr);
    EXPECT_FALSE(inner->Modified());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(StoredStream(root->FileName(), {"Внешняя"}, "Name"), "<no storage Внешняя>");
    // The deletion detached the item from its parent, so the root will not free it and the caller
    // has to.
    delete outer;
    EXPECT_EQ(root->Delete(), E_NOTIMPL);
}

TEST_F(ProjectFile, ChildrenFollowTheStoredIndexAndSkipUnknownClasses)
{
    TRootItem *root = NewProject();
    NewItem(root, ITEMID_UNIT, "Первый", "U1");
    NewItem(root, ITEMID_UNIT, "Второй", "U2");
    TProjectItem *third = NewItem(root, ITEMID_UNIT, "Третий", "U3");
    // Moves the last item to the front, so the expected order U3, U1, U2 differs from the order of
    // creation.
    third->SetIndex(0);
    ASSERT_EQ(root->SaveChildren(), S_OK);
    for (TProjectItem *c : root->Children()) {
        // Each child keeps its own index in its storage, and the move shifted all three, so every
        // one is saved again.
        c->SetModified(true);
        ASSERT_EQ(c->Save(), S_OK);
    }
    {
        // The block closes the file before the tree is deleted and loaded anew.
        ComPtr<IStorage> file;
        ASSERT_EQ(OpenRootStorage(root->FileName(), file), S_OK);
        ComPtr<IStorage> link;
        ASSERT_EQ(file->CreateStorage("Ссылка", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, link.Put()), S_OK);
        // The class id is what the loader goes by; this one must be passed over when children are
        // made, without being removed from the file.
        ASSERT_EQ(link->SetClass(ITEMID_LINK), S_OK);
        link.Reset();
        ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
    }
    const QString file = root->FileName();
    delete root;
    TRootItem *again = OpenProjectTree(file);
    ASSERT_NE(again, nullptr);
    QStringList names;
    for (TProjectItem *c : again->Children())
        names << c->Name();
    EXPECT_EQ(names, (QStringList{"U3", "U1", "U2"}));
    delete again;
    // The stream "x" does not exist, so an existing storage answers with the other marker; only
    // the loss of the storage itself gives the text compared here.
    EXPECT_NE(StoredStream(file, {"Ссылка"}, "x"), "<no storage Ссылка>") << "the unknown element stays in the file";
}

TEST_F(ProjectFile, MetaInformationNamesAndLines)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    NewItem(form, ITEMID_UNIT, "Модуль", "Unit1");
    TMetaInfo *rate = form->AddValue("Rate", "Ставка", Variant(5));
    form->AddValue("Plain", "", Variant(QStringLiteral("x")));
    EXPECT_EQ(form->MetaInfoLines(), (QStringList{"Rate=Ставка", "Plain"}));
    // Values, built-in streams and child items all live as elements of one storage, so a new value
    // may not take the name of any of them, in whatever case. The slash is refused because
    // compound files do not allow it in element names.
    const struct {
        const char *Name;
        const char *Message;
    } refused[] = {
        {"Rate", "Параметр 'Rate' уже существует"},
        {"rate", "Параметр 'rate' уже существует"},
        {"SCRIPT", "Параметр 'SCRIPT' уже существует"},
        {"Name", "Параметр 'Name' уже существует"},
        {"Модуль", "Параметр 'Модуль' уже существует"},
        {"a/b", "Недопустимое имя параметра 'a/b'"},
        {"", "Недопустимое имя параметра ''"},
    };
    for (const auto &c : refused) {
        try {
            form->AddValue(c.Name, "", Variant(1));
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << c.Name;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
    EXPECT_THROW(rate->SetName("Plain"), Exception);
    rate->SetName("Rate2");
    rate->SetDescription("");
    // Renaming keeps the position, so lookups by number are not disturbed. Lookup by name ignores
    // case here, unlike the exact match for child items.
    EXPECT_EQ(rate->GetIndex(), 0);
    EXPECT_EQ(form->GetMetaInfos(Variant("rate2")), rate);
    EXPECT_EQ(form->GetMetaInfos(Variant::FromSmallint(1))->Name(), "Plain");
    // A position past the end and an unknown name are ignored without an error; only "Plain" goes.
    form->DeleteValue(Variant(7));
    form->DeleteValue(Variant("missing"));
    form->DeleteValue(Variant("Plain"));
    EXPECT_EQ(form->MetaInfoLines(), QStringList{"Rate2"});

    // A stored line without "=" reads back with an empty description; the value its stream.
    form->AddValue("Extra", "Описание", Variant(QStringLiteral("значение")));
    ASSERT_EQ(form->Save(), S_OK);
    // The lines are replaced behind the form's back, in reverse order and with "Extra" stripped of
    // its description. After reading, order and descriptions follow the lines, while the values
    // still come from their own streams: Rate2 keeps its 5.
    form->WriteValue("METAINFO", Variant(QStringLiteral("Extra\r\nRate2=Новое")));
    form->Unlock();
    ASSERT_EQ(form->LoadMetaInfo(), 0);
    form->Unlock();
    EXPECT_EQ(form->MetaInfoLines(), (QStringList{"Extra", "Rate2=Новое"}));
    EXPECT_EQ(form->GetMetaInfos(Variant("Extra"))->Value().AsString(), "значение");
    EXPECT_EQ(form->GetMetaInfos(Variant("Rate2"))->Value().AsInteger(), 5);
}

TEST_F(ProjectFile, MetaInformationSurvivesClosingTheItem)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    form->AddValue("Keep", "Сохранить", Variant(3));
    ASSERT_EQ(form->Save(), S_OK);
    ASSERT_EQ(form->ImplicitClose(), 0);
    EXPECT_FALSE(form->Loaded());
    // The form is no longer loaded, so the rename must not write an empty list over the stored
    // lines.
    ASSERT_EQ(form->Rename("Форма2"), S_OK);
    EXPECT_EQ(DecodeValueStream(StoredStream(root->FileName(), {"Форма2"}, "METAINFO"), Variant()).AsString(),
              "Keep=Сохранить");
}

TEST_F(ProjectFile, DebugInformationNotReadIsNotDropped)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль", "Unit1");
    unit->BreakPoints()->Add(4);
    ASSERT_EQ(root->SaveChildren(), S_OK);
    const QString file = root->FileName();
    delete root;

    TRootItem *again = OpenProjectTree(file);
    // Nothing has read the breakpoints of the reopened unit, so its list is empty merely for lack
    // of loading. Saving must not take that for a deletion.
    ASSERT_EQ(again->SaveChildren(), S_OK);
    EXPECT_NE(StoredStream(file, {"Модуль"}, "BREAKPOINTS"), "<none>");
    TProjectItem *reopened = again->Children().first();
    // The breakpoints are loaded although the call reports a failure, so this status does not mean
    // that nothing was read.
    EXPECT_EQ(reopened->LoadDebugInfo(), STG_E_FILENOTFOUND) << "the status of the missing watch stream";
    ASSERT_EQ(reopened->BreakPoints()->Count(), 1);
    // Now the list is empty because it was cleared after loading, and the next save has to remove
    // the stream.
    reopened->BreakPoints()->Clear();
    ASSERT_EQ(again->SaveChildren(), S_OK);
    EXPECT_EQ(StoredStream(file, {"Модуль"}, "BREAKPOINTS"), "<none>") << "cleared after reading: removed";
}

TEST_F(ProjectFile, PasswordIsStoredAsASaltedHash)
{
    TRootItem *root = NewProject();
    root->PasswordProtect = "секрет";
    ASSERT_EQ(root->Save(), S_OK);
    const QString stored =
        DecodeValueStream(StoredStream(root->FileName(), {}, "PasswordProtect"), Variant()).AsString();
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("секрет"));
    EXPECT_TRUE(PasswordMatches(stored, "секрет"));
    EXPECT_FALSE(PasswordMatches(stored, "Секрет"));
    EXPECT_NE(HashPassword("секрет"), HashPassword("секрет")) << "salted";
    // A second save meets a password that is hashed already. Hashing it again would produce a
    // value the typed password no longer matches.
    ASSERT_EQ(root->Save(), S_OK);
    EXPECT_EQ(DecodeValueStream(StoredStream(root->FileName(), {}, "PasswordProtect"), Variant()).AsString(), stored)
        << "a hash is not hashed again";

    // A file written before keeps the typed text until the next save replaces it.
    root->WriteValue("PasswordProtect", Variant(QStringLiteral("старый")));
    root->Unlock();
    const QString file = root->FileName();
    delete root;
    TRootItem *again = OpenProjectTree(file);
    // Matching has to work for plain stored text as well as for a hash, or older files could not
    // be opened with their password.
    EXPECT_TRUE(PasswordMatches(again->PasswordProtect, "старый"));
    ASSERT_EQ(again->Save(), S_OK);
    const QString rehashed = DecodeValueStream(StoredStream(file, {}, "PasswordProtect"), Variant()).AsString();
    EXPECT_TRUE(IsPasswordHash(rehashed));
    EXPECT_TRUE(PasswordMatches(rehashed, "старый"));
    EXPECT_FALSE(IsPasswordHash("$pbkdf2-sha256$x$abc$def"));
}

TEST_F(ProjectFile, LoadComponentKeepsAStreamItCannotRead)
{
    TRootItem *root = NewProject();
    TProjectItem *form = NewItem(root, ITEMID_FORM, "Форма", "Form1");
    TComponent *target = form->VCLObject();
    // A component is recreated from a stream by its class name, so the class must be registered
    // before loading.
    RegisterClass(TComponent::StaticClass());
    auto *kept = TComponent::StaticClass()->CreateComponent(target);
    kept->SetName("Kept");
    ASSERT_EQ(target->ComponentCount(), 1);
    form->WriteValue("BAD", Variant(QStringLiteral("not a component")));
    form->Unlock();
    // The content is no component, and the call must leave both the target's existing child and
    // the stream as they were. Clearing the target before reading would lose "Kept".
    LoadComponent(form, "BAD", target);
    EXPECT_EQ(target->ComponentCount(), 1);
    EXPECT_NE(StoredStream(root->FileName(), {"Форма"}, "BAD"), "<none>");

    SaveComponent(form, "COPY", target);
    // Freed before loading, so the single component found afterwards can only have come from the
    // stream.
    kept->Free();
    LoadComponent(form, "COPY", target);
    ASSERT_EQ(target->ComponentCount(), 1);
    EXPECT_EQ(target->Components(0)->Name(), "Kept");
    EXPECT_FALSE(root->GetActive());
}

} // namespace

#include "project/model/ProjectBrowser.h"

namespace {

TEST_F(ProjectFile, ListColumnsShowNameSizeAndTime)
{
    TRootItem *root = NewProject();
    TProjectItem *unit = NewItem(root, ITEMID_UNIT, "Модуль", "Unit1");
    TProjectItem *folder = NewItem(root, ITEMID_FOLDER, "Папка", "Folder1");
    // Large enough to pass 1024 bytes, so the size column has to end in K.
    unit->Designer()->SetScriptText(QString(3000, 'x'));
    ASSERT_EQ(unit->Save(), S_OK);
    struct Row : TBrowserListItem {
        QStringList columns;
        TProjectItem *item;
        explicit Row(TProjectItem *i) : item(i) {}
        QString Caption() const override { return item->Caption(); }
        TProjectItem *Data() const override { return item; }
        // Both rows report the same image, so it cannot decide the order in the comparison by
        // size.
        int ImageIndex() const override { return 5; }
        void SetSubItems(const QStringList &c) override { columns = c; }
    } unitRow(unit), folderRow(folder);
    FillSubItems(&unitRow, unit);
    ASSERT_EQ(unitRow.columns.size(), 3);
    EXPECT_EQ(unitRow.columns[0], "Unit1");
    EXPECT_EQ(unitRow.columns[1], SizeToStr(unit->GetSize()));
    EXPECT_TRUE(unitRow.columns[1].endsWith(" K"));
    EXPECT_FALSE(unitRow.columns[2].isEmpty());
    EXPECT_FALSE(root->GetActive());
    int compare = 0;
    // The unit was created first and would lead by position, so -1 does not come from the order of
    // the items.
    SortItems(&folderRow, &unitRow, psSize, compare);
    EXPECT_EQ(compare, -1) << "the folder's streams are smaller";
}

} // namespace
