// What scripts reach of the project model: items by position, name and path, the item and
// root members, meta-information, the open projects on the application object, running and
// loading an item again, and the editor's code templates.
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "engine/registry/VarConv.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "project/app/KRConsts.h"
#include "project/model/CodeTemplates.h"
#include "project/model/ItemDispatch.h"
#include "project/model/KRItemsScript.h"
#include "project/model/tests/ProjectFixture.h"
#include <QCoreApplication>

using namespace vel;
using namespace vel::test;

namespace {

// One list for the whole process, filled by Note from the scripts and emptied in SetUp.
QStringList &Notes()
{
    static QStringList notes;
    return notes;
}

// Takes a Variant so that scripts can pass a value of any type. Null is written as "<null>" to
// keep it apart from an empty string; other values become text, such as 4 to "4" and a boolean to
// "True".
void Note(const Variant &Value)
{
    Notes() << (VarIsNull(Value) ? QStringLiteral("<null>") : VarToStr(Value));
}

class ScriptInterface : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The returned record is kept because TearDown needs it to take exactly this registration
        // out again; it is made anew for each test.
        NoteProc = RegisterNativeReservedProc<&Note>(TDelphiRunner::StaticClass(), "Note");
        Application.Get();  // scripts reach it as "Application"
        Notes().clear();
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
        // The order of creation fixes the positions the tests count on: Prices is 0, Tools is 1
        // and Run is 2. A unit added later by RunUnit under the root gets 3.
        Root = NewProject();
        Prices = NewItem(Root, ITEMID_FORM, "Цены", "Prices");
        Tools = NewItem(Root, ITEMID_UNIT, "Сервис", "Tools");
        // A child named like an item member: only "Items" and "ItemByName" reach it.
        NewItem(Root, ITEMID_UNIT, "Запуск", "Run");
    }
    void TearDown() override
    {
        TDialogService::Instance().ClearAnswers();
        ProjectFixture::TearDown();
        // Done last, after the base fixture's own clean-up, and it leaves the name free for the
        // next SetUp.
        UnregisterReservedProc(TDelphiRunner::StaticClass(), "Note", NoteProc);
    }

    // Runs the statements as the main block of a new unit under Parent.
    QStringList RunUnit(TProjectItem *Parent, const QString &Body)
    {
        // The counter makes the names Probe1, Probe2 and so on, so several units can stand under
        // one parent. The unit is a real child and counts in the parent's ItemCount.
        TProjectItem *unit = NewItem(Parent, ITEMID_UNIT, "Пробный", QStringLiteral("Probe%1").arg(++Units));
        unit->Designer()->SetScriptText("begin\r\n" + Body + "\r\nend.");
        // The result is not looked at: an error in the body shows up as a dialog, which ErrorTexts
        // reads.
        unit->RunScript();
        // Gives back all notes since SetUp, those from other items' scripts included, not just the
        // ones from this unit.
        return Notes();
    }
    // The texts of the error boxes the scripts raised.
    static QStringList ErrorTexts()
    {
        // Collects the text of each dialog recorded since SetUp, so an empty list means that no
        // script put up an error box.
        QStringList texts;
        for (const TDialogRecord &r : TDialogService::Instance().Asked())
            texts << r.Request.Text;
        return texts;
    }

    TMethodInfo *NoteProc = nullptr;
    // A test that closes the projects must load this again, as OpenProjectsThroughTheApplication
    // does; Prices and Tools then point to freed items and must not be used.
    TRootItem *Root = nullptr;
    TProjectItem *Prices = nullptr;
    TProjectItem *Tools = nullptr;
    int Units = 0;
};

TEST_F(ScriptInterface, ItemsByPositionNameAndPath)
{
    // The count is 4 because the running unit is itself a child, at index 3. An unknown name gives
    // Null and no error. Paths go by caption: from the unit, ".." leads to the root and "Цены" to
    // Prices. "ЦЕНЫ" finds the same item at index 0, so case does not matter.
    const QStringList notes = RunUnit(Root, "  Note(Root.ItemCount);\r\n"
                                            "  Note(Root.Items[0].Name);\r\n"
                                            "  Note(Root.Items['Tools'].ItemCaption);\r\n"
                                            "  Note(Root.Items['Nobody']);\r\n"
                                            "  Note(Root.Items['Run'].ItemCaption);\r\n"
                                            "  Note(Root.ItemByName('Run').ItemPath);\r\n"
                                            "  Note(Self.GetItem('..\\Цены', False).Name);\r\n"
                                            "  Note(Root.GetItem('ЦЕНЫ', False).Index);\r\n"
                                            "  Note(Self.Index);\r\n"
                                            "  Note(Prices.Loaded);\r\n");
    const QStringList expected{"4", "Prices", "Сервис", "<null>", "Запуск", "Запуск", "Prices", "0", "3", "True"};
    EXPECT_EQ(notes.join('|'), expected.join('|'));
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join('\n').toStdString();
}

TEST_F(ScriptInterface, RootMembersAndConstants)
{
    // The sum shows with one note that all five state constants are known to scripts. Self.State
    // is still isNone here, because the unit's main block has not finished yet.
    const QStringList notes = RunUnit(Root, "  Note(Root.Title);\r\n"
                                            "  Note(Root.FileName);\r\n"
                                            "  Note(Root.FilePath);\r\n"
                                            "  Note(Root.Name);\r\n"
                                            "  Note(isNone + isDesigning + isEditing + isRunning + isDeleting);\r\n"
                                            "  Note(Self.State = isNone);\r\n"
                                            "  Root.IniFile.WriteString('Касса', 'Номер', '7');\r\n"
                                            "  Root.IniFile.UpdateFile;\r\n"
                                            "  Note(Root.IniFile.ReadString('Касса', 'Номер', ''));\r\n");
    const QStringList expected{"Касса", Path("kassa.vapp"), Dir.path() + "/", "MainForm", "10", "True", "7"};
    EXPECT_EQ(notes.join('|'), expected.join('|'));
    // Opens the file afresh from disk. TMemIniFile keeps what is written in memory until
    // UpdateFile is called, so without that call in the script this read would find nothing.
    TMemIniFile again(Path("kassa.ini"));
    EXPECT_EQ(again.ReadString("Касса", "Номер", ""), "7") << "written to the companion file";
}

TEST_F(ScriptInterface, MetaInformationReadWriteAndRename)
{
    // The order matters: Price becomes entry 0 and Qty entry 1, and the script reaches them both
    // by position and by name.
    Tools->AddValue("Price", "Цена", Variant(10));
    Tools->AddValue("Qty", "Количество", Variant(1));
    // The rename to "Price" comes last on purpose: the name is taken, so it raises an error and
    // ends the block. Before that, Qty becomes Amount at the same position 1.
    const QStringList notes = RunUnit(Root, "  Note(Tools.MetaInfoCount);\r\n"
                                            "  Note(Tools.MetaInfo['Price'].Value);\r\n"
                                            "  Note(Tools.MetaInfo[1].Name);\r\n"
                                            "  Note(Tools.MetaInfo['Qty'].Index);\r\n"
                                            "  Tools.MetaInfo['Qty'].Value := 7;\r\n"
                                            "  Tools.MetaInfo[0].Description := 'Новая цена';\r\n"
                                            "  Tools.MetaInfo['Qty'].Name := 'Amount';\r\n"
                                            "  Note(Tools.MetaInfo[1].Name);\r\n"
                                            "  Tools.MetaInfo['Amount'].Name := 'Price';\r\n");
    const QStringList expected{"2", "10", "Qty", "1", "Amount"};
    EXPECT_EQ(notes.join('|'), expected.join('|'));
    // Renaming changed the name only: entry 1 still has the 7 that was written while it was called
    // Qty.
    EXPECT_EQ(Tools->GetMetaInfos(Variant(1))->Value().AsInteger(), 7);
    EXPECT_EQ(Tools->GetMetaInfos(Variant(0))->Description(), "Новая цена");
    EXPECT_EQ(Tools->GetMetaInfos(Variant(1))->Name(), "Amount") << "a failed rename keeps the old name";
    EXPECT_TRUE(ErrorTexts().join('\n').contains("Параметр 'Price' уже существует")) << ErrorTexts().join('\n').toStdString();
}

TEST_F(ScriptInterface, AnEntryHeldAfterItIsDeletedAnswersWithAnError)
{
    Tools->AddValue("Price", "Цена", Variant(10));
    IDispatch *tools = Tools->Dispatch().Get();
    const QString metaName = "MetaInfo", valueName = "Value";
    DISPID meta = 0, value = 0;
    // Goes the way a late-bound caller does: the name is turned into a DISPID, and the DISPID is
    // then invoked.
    ASSERT_EQ(tools->GetIDsOfNames(GUID_NULL, &metaName, 1, 0, &meta), S_OK);
    Variant index(0), entry;
    DISPPARAMS one;
    // MetaInfo takes its index as one argument; 0 picks the Price entry.
    one.rgvarg = &index;
    one.cArgs = 1;
    ASSERT_EQ(tools->Invoke(meta, GUID_NULL, 0, DISPATCH_PROPERTYGET, &one, &entry, nullptr, nullptr), S_OK);
    // Holds a reference of its own, so the entry's script object lives on after the entry has been
    // deleted from the item.
    const ComPtr<IDispatch> held = VarToInterface(entry);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->GetIDsOfNames(GUID_NULL, &valueName, 1, 0, &value), S_OK);
    Variant result;
    DISPPARAMS none;
    // The same call before the deletion must give 10. That way the failure at the end can only
    // come from the entry being gone.
    ASSERT_EQ(held->Invoke(value, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.AsInteger(), 10);
    Tools->DeleteValue(Variant(0));
    EXCEPINFO info;
    EXPECT_NE(held->Invoke(value, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr), S_OK);
}

TEST_F(ScriptInterface, OpenProjectsThroughTheApplication)
{
    // Made only to have a second project file on disk; it is closed again so that the script has
    // to open it.
    TRootItem *other = CreateNewProject(ITEMID_MAINFORM, Path("other.vapp"), "DelphiScript", "Other", "Склад");
    ASSERT_NE(other, nullptr);
    CloseProjects();
    Root = LoadProject(Path("kassa.vapp"));
    ASSERT_NE(Root, nullptr);
    // The count goes from 1 to 2 with the first load of other.vapp and stays 2 with the second,
    // which returns the open project. A missing file gives Null. Positions start at 0, so
    // Projects[1] is the last one, and Projects[2] raises an error and adds no note.
    const QStringList notes = RunUnit(Root, "  Note(Application.ProjectCount);\r\n"
                                            "  Note(Application.LoadProject(Root.FilePath + 'other.vapp', False).Title);\r\n"
                                            "  Note(Application.ProjectCount);\r\n"
                                            "  Note(Application.LoadProject(Root.FilePath + 'other.vapp', False).Title);\r\n"
                                            "  Note(Application.ProjectCount);\r\n"
                                            "  Note(Application.LoadProject(Root.FilePath + 'missing.vapp', False));\r\n"
                                            "  Note(Application.Projects[1].FileName);\r\n"
                                            "  Note(Application.Projects[2].Title);\r\n");
    const QStringList expected{"1", "Склад", "2", "Склад", "2", "<null>", Path("other.vapp")};
    // Compares the first seven notes; the failing last call is checked through its error box
    // below.
    EXPECT_EQ(notes.mid(0, expected.size()).join('|'), expected.join('|'));
    EXPECT_TRUE(ErrorTexts().join('\n').contains("List index out of bounds (2)")) << ErrorTexts().join('\n').toStdString();
}

TEST_F(ScriptInterface, RunOnARunningItemDoesNothingAndLoadRunsAgain)
{
    Tools->Designer()->SetScriptText("begin\r\n  Note('tools');\r\nend.");
    // "tools" comes before "0" because Run executes the script before its result is noted. The
    // second Run adds nothing, as the item is running. Load starts the script once more, hence the
    // second "tools", and after UnLoad the item is no longer loaded.
    const QStringList notes = RunUnit(Root, "  Note(Tools.Loaded);\r\n"
                                            "  Note(Tools.Run);\r\n"
                                            "  Note(Tools.State = isRunning);\r\n"
                                            "  Tools.Run;\r\n"
                                            "  Tools.Load;\r\n"
                                            "  Note(Tools.Script <> Unassigned);\r\n"
                                            "  Tools.UnLoad;\r\n"
                                            "  Note(Tools.Loaded);\r\n");
    const QStringList expected{"True", "tools", "0", "True", "tools", "True", "False"};
    EXPECT_EQ(notes.join('|'), expected.join('|'));
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join('\n').toStdString();
}

// A form's own main block may call its item's form operations: the form is there already,
// and the item must not start its script again (which ran the main block without end).
TEST_F(ScriptInterface, AFormsMainBlockCallsItsOwnItemsOperations)
{
    Prices->Designer()->SetScriptText("begin\r\n  Prices.SetResources(0);\r\n  Note(Prices.GetSearchtext = '');\r\n"
                                      "  Note('started');\r\nend.");
    EXPECT_EQ(Prices->RunScript(), 0);
    // A single "started" shows that neither of the two calls on the item ran the main block a
    // second time.
    EXPECT_EQ(Notes().join('|'), QStringLiteral("True|started"));
    EXPECT_EQ(Prices->State(), isRunning);
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join('\n').toStdString();
}

TEST_F(ScriptInterface, ItemsIsTheDefaultProperty)
{
    IDispatch *root = Root->Dispatch().Get();
    // DISPID_VALUE is the Automation number for an object's default member, the one used when a
    // script writes Root[1]. The index is copied because rgvarg needs a pointer to a Variant that
    // is not const.
    const auto value = [root](const Variant &Index) {
        Variant arg = Index, result;
        DISPPARAMS params;
        params.rgvarg = &arg;
        params.cArgs = 1;
        EXPECT_EQ(root->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr),
                  S_OK);
        return result;
    };
    // Turns the script object back into its item, so that the pointers can be compared directly.
    EXPECT_EQ(DispatchToItem(VarToInterface(value(Variant(1))).Get()), Tools);
    EXPECT_EQ(DispatchToItem(VarToInterface(value(Variant(QStringLiteral("Prices")))).Get()), Prices);
    EXPECT_TRUE(VarIsNull(value(Variant(QStringLiteral("Nobody")))));
}

TEST_F(ScriptInterface, ReleaseClosesTheItemOnceTheScriptIsDone)
{
    Prices->Load();
    ASSERT_TRUE(Prices->Loaded());
    // Release only asks for the close: Loaded is still True on the next script line, so a script
    // can release an item it is still working with.
    RunUnit(Root, "  Prices.Release;\r\n  Note(Prices.Loaded);\r\n");
    EXPECT_EQ(Notes(), QStringList{"True"}) << "the item stays while the script runs";
    // Delivers the posted events without running an event loop; the waiting close is carried out
    // here.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(Prices->Loaded());
}

TEST(CodeTemplates, TheModelRegistersItsTemplatesByLanguage)
{
    // This test has no fixture, so it registers the templates itself before it asks for them.
    KRItemsInitialize();
    struct Case {
        QString Language, Name, Description, Text;
        // Where the cursor belongs, as an offset into the text: "sub " is four characters long, so
        // 4 puts it where the name is typed, and in "if ()" the 4 lies between the brackets.
        int Caret;
    };
    // The second row asks for "vbscript" in small letters and must still find the VBScript
    // templates, so language names are matched without regard to case.
    const QList<Case> cases{
        {"VBScript", "sub", "Процедура", "sub \r\nend sub", 4},
        {"vbscript", "func", "Функция", "function \r\nend function", 9},
        {"JavaScript", "Функция", "function declaration", "function {\r\n}", 9},
        {"JavaScript", "if..else", "Условие", "if ()\r\nelse", 4},
    };
    for (const Case &c : cases) {
        const QList<TCodeTemplate> list = CodeTemplates(c.Language);
        const auto it = std::find_if(list.begin(), list.end(), [&](const TCodeTemplate &t) { return t.Name == c.Name; });
        ASSERT_NE(it, list.end()) << c.Name.toStdString();
        // A value that no row expects, so a call that leaves the caret unset makes the check below
        // fail.
        int caret = -2;
        EXPECT_EQ(it->Description, c.Description);
        EXPECT_EQ(TemplateCodeText(*it, &caret), c.Text);
        EXPECT_EQ(caret, c.Caret);
    }
    // Pins the exact number for VBScript, so a template registered twice would be noticed. A
    // language without templates gives an empty list, not an error.
    EXPECT_EQ(CodeTemplates("VBScript").size(), 2);
    EXPECT_TRUE(CodeTemplates("DelphiScript").isEmpty());
}

} // namespace
