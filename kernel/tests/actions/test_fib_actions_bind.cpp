// Scripts reach the data-set actions: their data sets, properties, field lists, the
// events a script procedure handles (a veto), and the unit goes again as a whole.
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/BindingUnit.h"
#include "engine/scripter/EventItems.h"
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "platform/db/testing/TestDatabase.h"
#include <gtest/gtest.h>

// LeakSanitizer's tracer crashes on the process of the veto test at its exit ("Tracer caught
// signal 11", in the tool, after the test passed; in some builds every time). That process
// alone is not checked for leaks; every other test's is.
namespace {
// Nothing sets it back to false, so when several tests share a process, one run of the veto test
// turns the check off for all of them.
bool gLeakCheckOff = false;
}
// LeakSanitizer looks this hook up by its plain C name, hence extern "C". A nonzero answer skips
// the leak check. The runtime asks when it is about to check, so a flag set in the middle of a
// test still counts.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off()
{
    return gLeakCheckOff ? 1 : 0;
}

namespace vel::test {
namespace {

// One row of GOODS is open in Goods, Source points at Goods, and the action Post works through
// Source. SetUp gives all three to the script engine under fixed names, so a script and the C++
// checks act on the same objects.
class FIBActionScripts : public PascalTest {
protected:
    static void SetUpTestSuite() { dbtest::PrepareEmbeddedFirebird(); }
    void SetUp() override
    {
        // The base goes first: S is used below and is not set here.
        PascalTest::SetUp();
        InitKernelPackage();
        T = std::make_unique<dbtest::TTestDatabase>();
        T->Execute({"CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(40))",
                    "INSERT INTO GOODS VALUES (1, 'Main')"});
        // The update text is what lets an edit be posted. :OLD_IDKEY stands for the key as it was
        // before the edit.
        Goods = T->DataSet(QStringLiteral("SELECT IDKEY, TEXT FROM GOODS"), {},
                           QStringLiteral("UPDATE GOODS SET TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY"));
        Goods->SetName(QStringLiteral("GoodsDataSet"));
        Goods->Open();
        // Source and Post belong to T's owner and go with it, so nothing here deletes them and the
        // raw pointers are good only while T lives.
        Source = new TDataSource(&T->Owner);
        Source->SetDataSet(Goods);
        Post = new TFIBDataSetPost(&T->Owner);
        Post->SetName(QStringLiteral("PostAction"));
        Post->SetDataSource(Source);
        S->AddObjectToScript(Post, QStringLiteral("PostAction"), true);
        S->AddObjectToScript(Source, QStringLiteral("GoodsSource"), true);
        S->AddObjectToScript(Goods, QStringLiteral("GoodsDataSet"), true);
    }
    void TearDown() override
    {
        // The script side is taken down first, while the objects it was given still exist. T
        // follows with those objects, and the package registrations go last.
        PascalTest::TearDown();
        S = nullptr;
        T.reset();
        DoneKernelPackage();
    }
    std::unique_ptr<dbtest::TTestDatabase> T;
    TpFIBDataSet *Goods = nullptr;
    TDataSource *Source = nullptr;
    TFIBDataSetPost *Post = nullptr;
};

TEST_F(FIBActionScripts, ScriptsReadTheDataSetsAndListsAndClearReferences)
{
    // FieldsList starts with the item NUM / Number!, and L holds DATE with no message. After F[0]
    // := L[0] the old message is gone too, so First is "DATE/" with nothing behind the slash. The
    // script frees L because it created it.
    RunText(QStringLiteral(
        "var Same, Shown, First, Copied, Cleared: Variant; L, F: TFieldList; Item: TFieldItem;\n"
        "procedure SetSource(V: Variant);\n"
        "begin\n"
        "  PostAction.DataSource := V;\n"
        "  Cleared := PostAction.DataSource;\n"
        "end;\n"
        "begin\n"
        "  Same := PostAction.GetDataSet(GoodsSource).Name;\n"
        "  Shown := PostAction.ShowGridDialogForm;\n"
        "  PostAction.ShowGridDialogForm := True;\n"
        "  Item := PostAction.FieldsList.Add;\n"
        "  Item.FieldName := 'NUM';\n"
        "  Item.MessageText := 'Number!';\n"
        "  L := TFieldList.Create(PostAction);\n"
        "  L.Add.FieldName := 'DATE';\n"
        "  F := PostAction.FieldsList;\n"
        "  F[0] := L[0];\n"
        "  First := F[0].FieldName + '/' + F.Items[0].MessageText;\n"
        "  L.Free;\n"
        "end."));
    // Runs after the main body. A Null written to an object property clears the reference, and the
    // property then reads back as Null.
    Call(QStringLiteral("SetSource"), {Variant::Null()});
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var(QStringLiteral("Same")).AsString(), QStringLiteral("GoodsDataSet"));
    // Shown was read before the script wrote True, so it holds the default, while the next line
    // sees the write.
    EXPECT_FALSE(Var(QStringLiteral("Shown")).AsBoolean());
    EXPECT_TRUE(Post->ShowGridDialogForm());
    // Writing an item copies both of its texts.
    EXPECT_EQ(Var(QStringLiteral("First")).AsString(), QStringLiteral("DATE/"));
    EXPECT_TRUE(Var(QStringLiteral("Cleared")).IsNull());
    EXPECT_EQ(Post->DataSource(), nullptr);
}

TEST_F(FIBActionScripts, ErrorsOfTheAccessorsAndTheIndexedItems)
{
    // The list is empty in a new fixture, so index 3 is out of range.
    RunText(QStringLiteral("var F: TFieldList; begin F := PostAction.FieldsList; F[3].FieldName := 'X'; end."));
    EXPECT_TRUE(FirstError().contains(QStringLiteral("index"), Qt::CaseInsensitive)) << FirstError().toStdString();
    // Without this the next check would still see the index error as the first one.
    Errors.clear();
    // The action's own list is not the script's to free, unlike one made with TFieldList.Create.
    RunText(QStringLiteral("begin PostAction.FieldsList.Free; end."));
    EXPECT_TRUE(FirstError().contains(QStringLiteral("freed with its action"))) << FirstError().toStdString();
}

TEST_F(FIBActionScripts, AScriptProcedureVetoesThePost)
{
    gLeakCheckOff = true;
    SetText(QStringLiteral(
        "procedure AskPost(Sender: TObject; var Apply: Boolean);\n"
        "begin\n"
        "  Apply := GoodsSource.Tag <> 1;\n"
        "end;\n"
        "begin end."));
    // Ties the action's event to the procedure by name. It is in place before Run.
    TEventItem *item = S->Events()->AddItem();
    item->SetComponent(Post);
    item->SetEvent(QStringLiteral("OnBeforeExecuteAsk"));
    item->SetScriptMethod(QStringLiteral("AskPost"));
    S->Run();
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The pass "No" sets Tag to 1, so AskPost answers False; the pass "Yes" sets it to 0 and the
    // answer is True.
    for (const char *text : {"No", "Yes"}) {
        // The QByteArray makes this a comparison of text; two bare char pointers would compare
        // addresses.
        Source->SetTag(QByteArray(text) == "No" ? 1 : 0);
        Goods->Edit();
        Goods->FieldByName(QStringLiteral("TEXT"))->SetAsString(QString::fromLatin1(text));
        Post->Execute();
        ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    }
    EXPECT_EQ(dbtest::ReadOne(T->Database, QStringLiteral("SELECT TEXT FROM GOODS")), QStringLiteral("Yes"));
}

TEST_F(FIBActionScripts, FieldsAreNamedChildrenOfTheirDataSet)
{
    // The field is found in either letter case, while FieldName gives the column's own spelling.
    RunText(QStringLiteral("var Name: Variant; begin Name := GoodsDataSet.text.FieldName; "
                           "GoodsDataSet.TEXT.DisplayLabel := 'Caption'; end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var(QStringLiteral("Name")).AsString(), QStringLiteral("TEXT"));
    EXPECT_EQ(Goods->FieldByName(QStringLiteral("TEXT"))->DisplayLabel(), QStringLiteral("Caption"));
}

TEST(FIBActionsUnit, RegistersOnceAndGoesAsAWhole)
{
    InitRegistry();
    // Compared with a second count at the end, so a leftover of any counted kind fails the test,
    // not only the classes named here.
    const TRegistryCensus before = CountRegistry();
    RegisterFIBActionsBindings();
    RegisterFIBActionsBindings();
    EXPECT_TRUE(GetRegisteredClassesList().contains(QStringLiteral("TFIBMasterDetailDetailAction")));
    EXPECT_TRUE(GetRegisteredClassesList().contains(QStringLiteral("TFieldList")));
    // Registrations are counted: after two calls the first removal leaves the classes in place and
    // the second takes them out.
    UnregisterFIBActionsBindings();
    EXPECT_TRUE(GetRegisteredClassesList().contains(QStringLiteral("TFieldList")));
    UnregisterFIBActionsBindings();
    EXPECT_FALSE(GetRegisteredClassesList().contains(QStringLiteral("TFieldList")));
    EXPECT_EQ(CountRegistry(), before);
}

} // namespace
} // namespace vel::test
