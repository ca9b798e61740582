// Fields designed in a form, the data-set container and continuous entry of new rows.
#include "DbFixture.h"
#include "platform/db/DBRegistration.h"
#include "platform/forms/ActnList.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"

using namespace vel;
using namespace vel::dbtest;


namespace {

class DesignedTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        RegisterDataAccessClasses();
        T.Execute({"INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (1, 'Соль', 12.5)",
                   "INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (2, 'Сахар', 30)"});
    }

    // A form's data set on the test database, with designed fields for some columns.
    TpFIBDataSet *FormDataSet(TComponent *form, std::initializer_list<std::pair<TClass, QString>> fields)
    {
        auto *ds = new TpFIBDataSet(form);
        ds->SetName(QStringLiteral("ListDataSet"));
        ds->SetDatabase(T.Database);
        ds->SetTransaction(T.ReadTransaction);
        ds->SetUpdateTransaction(T.UpdateTransaction);
        ds->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS ORDER BY IDKEY"));
        ds->UpdateSQL()->SetText(
            QStringLiteral("UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY"));
        ds->InsertSQL()->SetText(QStringLiteral("INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (:IDKEY, :TEXT, :PRICE)"));
        ds->SetAutoCommit(true);
        for (const auto &[cls, name] : fields) {
            auto *f = static_cast<TField *>(cls->CreateComponent(form));
            f->SetName(ds->Name() + name);
            f->SetFieldName(name);
            f->SetDataSet(ds);
        }
        return ds;
    }
};

TEST_F(DesignedTest, DesignedFieldsComeBackFromTheStreamAndAreBoundAtOpen)
{
    TTestModule form(nullptr);
    form.SetName(QStringLiteral("frmGuide"));
    TpFIBDataSet *ds = FormDataSet(&form, {{TIntegerField::StaticClass(), QStringLiteral("IDKEY")},
                                           {TFIBStringField::StaticClass(), QStringLiteral("TEXT")}});
    auto *text = ds->FieldByName(QStringLiteral("text"));
    text->SetDisplayLabel(QStringLiteral("Название"));
    const QByteArray stream = ComponentToBytes(&form);

    TTestModule copy(nullptr);
    BytesToComponent(stream, &copy);
    auto *ds2 = dynamic_cast<TpFIBDataSet *>(copy.FindComponent(QStringLiteral("ListDataSet")));
    auto *text2 = dynamic_cast<TFIBStringField *>(copy.FindComponent(QStringLiteral("ListDataSetTEXT")));
    ASSERT_TRUE(ds2 && text2);
    EXPECT_EQ(text2->DataSet(), ds2); // a child of the data set in the stream, owned by the form
    EXPECT_EQ(text2->Owner(), &copy);
    EXPECT_EQ(text2->DisplayLabel(), QStringLiteral("Название"));
    ASSERT_EQ(ds2->FieldCount(), 2);

    ds2->SetDatabase(T.Database);
    ds2->SetTransaction(T.ReadTransaction);
    ds2->SetUpdateTransaction(T.UpdateTransaction);
    ds2->Open();
    // Only the designed fields are there, in their designed order; PRICE has none.
    ASSERT_EQ(ds2->FieldCount(), 2);
    EXPECT_EQ(ds2->Fields()->Fields(1), text2);
    EXPECT_EQ(ds2->FindField(QStringLiteral("PRICE")), nullptr);
    EXPECT_EQ(text2->AsString(), QStringLiteral("Соль"));
    EXPECT_EQ(text2->Origin(), QStringLiteral("GOODS.TEXT"));

    // A change writes the columns no field shows as they were read.
    ds2->Edit();
    text2->SetAsString(QStringLiteral("Соль морская"));
    ds2->Post();
    EXPECT_EQ(Seen("SELECT TEXT || '/' || PRICE FROM GOODS WHERE IDKEY = 1"), QStringLiteral("Соль морская/12.50"));

    // Closing keeps the designed fields; opening again binds the same ones.
    ds2->Close();
    ASSERT_EQ(ds2->FieldCount(), 2);
    EXPECT_EQ(ds2->FindField(QStringLiteral("TEXT")), text2);
    ds2->Open();
    ds2->Next();
    EXPECT_EQ(text2->AsString(), QStringLiteral("Сахар"));
}

TEST_F(DesignedTest, DesignedFieldsThatDoNotFitTheResultStopOpen)
{
    struct Case {
        TClass Class;
        QString FieldName;
        QString Error;
    };
    const Case cases[] = {
        {TIntegerField::StaticClass(), QStringLiteral("WEIGHT"), QStringLiteral("ListDataSet: Field 'WEIGHT' not found")},
        {TDateTimeField::StaticClass(), QStringLiteral("TEXT"),
         QStringLiteral("Type mismatch for field 'TEXT', expecting: TDateTimeField actual: TFIBStringField")},
    };
    for (const Case &c : cases) {
        TTestModule form(nullptr);
        TpFIBDataSet *ds = FormDataSet(&form, {{c.Class, c.FieldName}});
        try {
            ds->Open();
            ADD_FAILURE() << c.FieldName.toStdString() << " opened";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
        EXPECT_FALSE(ds->Active());
        EXPECT_EQ(ds->FieldCount(), 1); // the designed field is kept for the next try
    }
    // Kinds that hold the same values fit: a float field on a NUMERIC column, a plain
    // string field on the data set's own string field class.
    TTestModule form(nullptr);
    TpFIBDataSet *ds = FormDataSet(&form, {{TFloatField::StaticClass(), QStringLiteral("PRICE")},
                                           {TStringField::StaticClass(), QStringLiteral("TEXT")}});
    ds->Open();
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("PRICE"))->AsFloat(), 12.5);
    EXPECT_THROW(ds->FieldByName(QStringLiteral("PRICE"))->SetDataSet(nullptr), EDatabaseError); // not while open
}

TEST_F(DesignedTest, ContainerHearsItsDataSetsAndPassesThemToItsMaster)
{
    TComponent form(nullptr);
    auto *master = new TDataSetsContainer(&form);
    auto *container = new TDataSetsContainer(&form);
    container->SetName(QStringLiteral("DataSetsContainer"));
    container->SetMasterContainer(master);
    EXPECT_THROW(master->SetMasterContainer(container), EDatabaseError);

    QStringList heard, heardByMaster;
    auto listen = [](QStringList &into) {
        return TOnDataSetEvent::FromFunction([&into](TComponent *ds, TKindDataSetEvent e) {
            into << ds->Name() + QLatin1Char('.') + GetEnumName(TypeInfoOf<TKindDataSetEvent>(), e);
        });
    };
    container->FOnDataSetEvent = listen(heard);
    master->FOnDataSetEvent = listen(heardByMaster);
    TpFIBDataSet *ds = FormDataSet(&form, {});
    ds->SetContainer(container);
    ASSERT_EQ(container->DataSetCount(), 1);
    EXPECT_EQ(container->DataSets(0), ds);

    ds->Open();
    ds->Edit();
    ds->Cancel();
    ds->Next();
    const QStringList expected = {"ListDataSet.deBeforeOpen",   "ListDataSet.deAfterOpen",   "ListDataSet.deBeforeEdit",
                                  "ListDataSet.deAfterEdit",    "ListDataSet.deBeforeCancel", "ListDataSet.deAfterCancel",
                                  "ListDataSet.deBeforeScroll", "ListDataSet.deAfterScroll"};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(heardByMaster, expected);

    // Off: nothing is reported, to it nor to its master.
    container->SetActive(false);
    ds->Close();
    EXPECT_EQ(heard.size(), expected.size());
    EXPECT_EQ(heardByMaster.size(), expected.size());

    delete container;
    EXPECT_EQ(ds->Container(), nullptr);
    ds->Open(); // no container left to call
}

TEST_F(DesignedTest, CycleAppendRunsItsActionAfterANewRowIsPosted)
{
    TComponent form(nullptr);
    TpFIBDataSet *ds = FormDataSet(&form, {});
    ds->Open();
    ds->SetCycleAppend(true);

    // Without an action the next row is a plain append.
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(3);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Перец"));
    ds->Post();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();

    auto *action = new TAction(&form);
    int runs = 0;
    action->OnExecute = TNotifyEvent::FromFunction([&](TObject *) {
        ++runs;
        ds->Append();
        ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("новая строка"));
    });
    ds->SetCycleAppendAction(action);
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(4);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Мука"));
    ds->Post();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("новая строка"));
    ds->Cancel();
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM GOODS"), QStringLiteral("4"));

    // An edited row is no new row; an action that is freed is let go.
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Соль йодированная"));
    ds->Post();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ds->State(), dsBrowse);
    delete action;
    EXPECT_EQ(ds->CycleAppendAction(), nullptr);
}

} // namespace
