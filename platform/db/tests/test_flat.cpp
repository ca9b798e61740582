// A flat reference book: Cyrillic text through a WIN1251 connection, fields by name,
// navigation, Locate, posting, deleting, values passed only as parameters.
#include "DbFixture.h"
#include "platform/db/DataSource.h"

using namespace vel;
using namespace vel::dbtest;

namespace {

// Adds one row from Append to Post and leaves it as the current row. Without a price argument
// PRICE is set to null, which is not the same as 0. Whether the row is committed depends on the
// AutoCommit setting of the data set.
void AddGood(TpFIBDataSet *ds, int id, const QString &text, const Variant &price = Variant::Null())
{
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(id);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(text);
    ds->FieldByName(QStringLiteral("PRICE"))->SetValue(price);
    ds->Post();
}

} // namespace

// Writes text through a WIN1251 connection and reads it back in both character sets, then checks
// the field classes and lookups by name. At the end a UTF8 connection stores characters WIN1251
// lacks, to see how the first connection reports them.
TEST_F(DbTest, CyrillicTextRoundTripsAndFieldsMatchTheirColumns)
{
    TpFIBDataSet *ds = Goods();
    ds->SetAutoCommit(true);
    ds->Open();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof() && ds->Eof());
    AddGood(ds, 1, QStringLiteral("Болт М6 «оцинкованный»"), Variant(Currency::FromScaled(12345))); // 1.2345 -> 1.23
    AddGood(ds, 2, QStringLiteral("Гайка ёлочная"), Variant(QStringLiteral("7.05")));
    // The row just added is the current one, so the note goes to IDKEY 2.
    ds->Edit();
    ds->FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("примечание №5"));
    ds->Post();

    EXPECT_EQ(Seen("SELECT TEXT FROM GOODS WHERE IDKEY = 1"), QStringLiteral("Болт М6 «оцинкованный»"));
    EXPECT_EQ(Seen("SELECT NOTE FROM GOODS WHERE IDKEY = 2"), QStringLiteral("примечание №5"));
    // Reading in a second character set shows that the right characters were stored; the same
    // wrong conversion in both directions would pass a test through one connection.
    EXPECT_EQ(Seen("SELECT TEXT FROM GOODS WHERE IDKEY = 2", QStringLiteral("WIN1251")), QStringLiteral("Гайка ёлочная"));

    // Reopening replaces the entered values by those of the database, so the price below is the
    // rounded 1.23 and not the 1.2345 that was typed.
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("text"))->ClassName(), QStringLiteral("TFIBStringField"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOTE"))->ClassName(), QStringLiteral("TFIBMemoField"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRICE"))->ClassName(), QStringLiteral("TBCDField"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IDKEY"))->ClassName(), QStringLiteral("TIntegerField"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TEXT"))->Size(), 40);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TEXT"))->Origin(), QStringLiteral("GOODS.TEXT"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PRICE"))->AsString(), QStringLiteral("1.23"));
    EXPECT_EQ(ds->SQLFieldName(QStringLiteral("text")), QStringLiteral("TEXT"));
    // FindField answers an unknown name with null, while FieldByName throws, so the latter can be
    // used without a check.
    EXPECT_EQ(ds->FindField(QStringLiteral("MISSING")), nullptr);
    EXPECT_THROW(ds->FieldByName(QStringLiteral("MISSING")), EDatabaseError);
    EXPECT_EQ(ds->KeyField()->AsInteger(), 1);

    // A UTF8 connection carries every character.
    {
        TComponent owner(nullptr);
        auto *tr = new TpFIBTransaction(&owner);
        tr->SetDefaultDatabase(T.Connect(&owner, QStringLiteral("UTF8")));
        auto *q = new TpFIBQuery(&owner);
        q->SetTransaction(tr);
        // The update must be committed at once, as Seen and the reopened data set below read it
        // from other transactions.
        q->SetOptions({qoStartTransaction, qoAutoCommit});
        q->SQL()->SetText(QStringLiteral("UPDATE GOODS SET NOTE = :NOTE WHERE IDKEY = 1"));
        q->ParamByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("✓ 中文 ё"));
        q->ExecQuery();
        EXPECT_EQ(q->RowsAffected(), 1);
    }
    EXPECT_EQ(Seen("SELECT NOTE FROM GOODS WHERE IDKEY = 1"), QStringLiteral("✓ 中文 ё"));
    EXPECT_EQ(Seen("SELECT PRICE FROM GOODS WHERE IDKEY = 2"), QStringLiteral("7.05"));

    // ... and a WIN1251 reader is told, not given a wrong character.
    ds->Close();
    try {
        ds->Open();
        // Rows may be fetched as they are needed, so the failure can come from Open or from
        // reading on to the end; both calls are inside the try.
        ds->Last();
        FAIL() << "read a character WIN1251 does not have";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.IBMessage().contains(QStringLiteral("transliterate"))) << e.Message().toStdString();
        EXPECT_NE(e.IBErrorCode(), 0);
    }
}

TEST_F(DbTest, ANumberFieldShowsItsValueInItsDisplayFormat)
{
    TpFIBDataSet *ds = Goods();
    ds->SetAutoCommit(true);
    ds->Open();
    AddGood(ds, 1, QStringLiteral("Молоток"), Variant(QStringLiteral("12")));
    AddGood(ds, 2, QStringLiteral("Болт"), Variant(QStringLiteral("0.1")));
    AddGood(ds, 3, QStringLiteral("Без цены"));
    ds->Close();
    ds->Open();
    auto *price = dynamic_cast<TNumericField *>(ds->FieldByName(QStringLiteral("PRICE")));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->DisplayText(), QStringLiteral("12")) << "without a format the number's own text";
    // The texts belong to the prices 12, 0.1 and null, in row order. A 0 prints a digit even if it
    // is zero and a # leaves it out, so 0.1 is "0.10" in "0.00", rounds to "000" in "000", and
    // becomes ".10" in "#.00". A null gives empty text, without even the quoted literal.
    const struct {
        const char *Format;
        const char *Texts[3];
    } cases[] = {
        {"0.00", {"12.00", "0.10", ""}},
        {"0.##", {"12", "0.1", ""}},
        {"000", {"012", "000", ""}},
        {"#.00 'руб.'", {"12.00 руб.", ".10 руб.", ""}},
    };
    for (const auto &c : cases) {
        price->SetDisplayFormat(QString::fromUtf8(c.Format));
        // The inner loop runs past the last row, so every format has to start again from the
        // first.
        ds->First();
        for (const char *text : c.Texts) {
            EXPECT_EQ(price->DisplayText(), QString::fromUtf8(text)) << c.Format;
            ds->Next();
        }
        // The stored value and its text are the number's, whatever the format.
        ds->First();
        EXPECT_EQ(price->AsString(), QStringLiteral("12"));
    }
    // Any row's value, as a grid shows the rows it does not stand on.
    EXPECT_EQ(price->DisplayTextOf(Variant(QStringLiteral("7.5"))), QStringLiteral("7.50 руб."));
}

// A character the connection cannot carry stops Post with an error that names both the character
// set and the character, in place of storing a substitute such as a question mark.
TEST_F(DbTest, TextOutsideTheConnectionCharacterSetIsRefusedAndNothingIsWritten)
{
    TpFIBDataSet *ds = Goods();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("IDKEY"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Чай 中"));
    try {
        ds->Post();
        FAIL() << "posted a character WIN1251 does not have";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("WIN1251"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("中")));
    }
    EXPECT_EQ(ds->State(), dsInsert); // the user can put it right
    ds->Cancel();
    T.UpdateTransaction->Rollback();
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM GOODS"), QStringLiteral("0"));
}

TEST_F(DbTest, NavigationLocateAndDelete)
{
    TpFIBDataSet *ds = Goods();
    ds->SetAutoCommit(true);
    ds->Open();
    const QStringList names = {QStringLiteral("Арбуз"), QStringLiteral("арбуз"), QStringLiteral("Банан"), QStringLiteral("Вишня")};
    for (int i = 0; i < names.size(); ++i)
        AddGood(ds, i + 1, names[i]);
    ds->First();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    // From row 1 of 4 there are three rows left to go, so MoveBy(10) returns the 3 it really
    // moved, stops on the last row and sets Eof.
    EXPECT_EQ(ds->MoveBy(10), 3);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("Вишня"));

    EXPECT_TRUE(ds->Locate(QStringLiteral("TEXT"), Variant(QStringLiteral("арбуз"))));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 2); // exact: case counts
    EXPECT_TRUE(ds->Locate(QStringLiteral("TEXT"), Variant(QStringLiteral("АРБУЗ")), {loCaseInsensitive}));
    // The cursor stood on row 2, which matches as well, yet row 1 is found: the search begins at
    // the first row and not at the current one.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 1);
    // Without loPartialKey the whole value must match, so "Бан" does not find "Банан"; with the
    // option on the next line it does.
    EXPECT_FALSE(ds->Locate(QStringLiteral("TEXT"), Variant(QStringLiteral("Бан"))));
    EXPECT_TRUE(ds->Locate(QStringLiteral("text"), Variant(QStringLiteral("Бан")), {loPartialKey}));
    // Several fields are separated by semicolons and take an array with one value for each, in the
    // same order.
    EXPECT_TRUE(ds->Locate(QStringLiteral("IDKEY;TEXT"), VarArrayOf({Variant(4), Variant(QStringLiteral("Вишня"))})));
    EXPECT_EQ(ds->Lookup(QStringLiteral("IDKEY"), Variant(3), QStringLiteral("TEXT")).AsString(), QStringLiteral("Банан"));

    ds->Locate(QStringLiteral("IDKEY"), Variant(2));
    ds->Delete();
    // After Delete the row that followed the deleted one is current, here 3 after 2.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 3);
    // The inner query sorts the keys before LIST joins them, which makes the text predictable.
    EXPECT_EQ(Seen("SELECT LIST(IDKEY) FROM (SELECT IDKEY FROM GOODS ORDER BY IDKEY)"), QStringLiteral("1,3,4"));
}

TEST_F(DbTest, ValuesTravelAsParametersNeverAsSQL)
{
    TpFIBDataSet *ds = Goods();
    ds->SetAutoCommit(true);
    ds->Open();
    // Put into the SQL text itself, the quote would end the literal and the rest would be read as
    // further SQL. As a parameter it is plain text: both rows remain, and a search for the same
    // value finds row 2.
    const QString hostile = QStringLiteral("x'); DELETE FROM GOODS; --");
    AddGood(ds, 1, QStringLiteral("first"));
    AddGood(ds, 2, hostile);
    EXPECT_EQ(Seen("SELECT COUNT(*) FROM GOODS"), QStringLiteral("2"));

    auto *find = T.DataSet("SELECT IDKEY FROM GOODS WHERE TEXT = :TEXT");
    find->ParamByName(QStringLiteral("text"))->SetAsString(hostile);
    find->Open();
    EXPECT_EQ(find->FieldByName(QStringLiteral("IDKEY"))->AsInteger(), 2);
    EXPECT_THROW(find->ParamByName(QStringLiteral("NOPE")), EDatabaseError);
}

// Fields accept values while a row is being edited or inserted and throw in browse state. Cancel
// takes an appended row away again, so the empty table is empty once more.
TEST_F(DbTest, EditStatesAndReadOnlyDataSets)
{
    TpFIBDataSet *ds = Goods();
    ds->Open();
    EXPECT_TRUE(ds->CanModify());
    EXPECT_THROW(ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("x")), EDatabaseError); // browse
    ds->Append();
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("TEXT"))->IsNull());
    ds->Cancel();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->IsEmpty());

    auto *ro = T.DataSet("SELECT * FROM GOODS");
    ro->Open();
    // This data set was given a SELECT and no statements for writing, which makes it read-only.
    EXPECT_FALSE(ro->CanModify());
    EXPECT_THROW(ro->Append(), EDatabaseError);
}

TEST_F(DbTest, DataSourceFollowsItsDataSetAndControlsCanBeDisabled)
{
    TpFIBDataSet *ds = Goods();
    auto *src = new TDataSource(&T.Owner);
    src->SetDataSet(ds);
    int changes = 0;
    src->FOnDataChange = TDataChangeEvent::FromFunction([&](TObject *, TField *) { ++changes; });
    ds->Open();
    EXPECT_EQ(src->State(), dsBrowse);
    // Opening has already sent notifications, so the count starts again from here.
    changes = 0;
    ds->DisableControls();
    ds->Append();
    ds->Cancel();
    ds->Append();
    ds->Cancel();
    EXPECT_EQ(changes, 0);
    ds->EnableControls();
    // The four changes made while controls were disabled are reported as a single notification
    // when they are enabled again, so a long loop does not redraw the controls at each step.
    EXPECT_EQ(changes, 1);
    ds->Free();
    EXPECT_EQ(src->DataSet(), nullptr); // free notification
}
