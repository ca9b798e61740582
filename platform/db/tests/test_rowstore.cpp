// The data set's row store: packed rows read back as they were fetched, a changed row is
// never lost to its packed copy, and rows keep their order through inserts and erases.
#include "platform/db/RowStore.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

std::vector<Variant> Row(int i)
{
    return {Variant(i), Variant(QStringLiteral("Товар %1").arg(i)), Variant::FromCurrency(Currency::FromScaled(12500 + i)),
            Variant::FromDate(45000.5 + i), Variant::Null()};
}

TEST(RowStore, EveryKindOfValueComesBackWithItsTypeAndValue)
{
    const std::vector<Variant> values = {
        Variant(), Variant::Null(), Variant::FromSmallint(-7), Variant(-123456), Variant(1.5f), Variant(-2.25),
        Variant::FromCurrency(Currency::FromScaled(-98765)), Variant::FromDate(45290.75), Variant::FromError(-5),
        Variant(true), Variant(false), Variant::FromShortInt(-3), Variant::FromByte(200), Variant::FromWord(65000),
        Variant::FromLongWord(4000000000u), Variant::FromInt64(-(qint64(1) << 40)), Variant::FromUInt64(~quint64(0)),
        Variant(QString()), Variant(QStringLiteral("Привет, мир")), Variant::FromAnsiString(QStringLiteral("ansi")),
    };
    TRowStore store;
    store.Append(std::vector<Variant>(values));
    store.Append(Row(1));
    // An array cannot be packed: the row is kept whole and reads the same.
    store.Append({VarArrayOf({Variant(1), Variant(2)}), Variant(5)});
    ASSERT_EQ(store.Size(), 3);
    for (size_t c = 0; c < values.size(); ++c) {
        const Variant got = store.Value(0, int(c));
        EXPECT_EQ(got.VarType(), values[c].VarType()) << c;
        if (values[c].IsString())
            EXPECT_EQ(got.VString(), values[c].VString()) << c;
        else
            EXPECT_EQ(got.VUInt64(), values[c].VUInt64()) << c; // the same bits: nothing rounded or cut
    }
    EXPECT_EQ(store.Value(0, int(values.size())).VarType(), varNull); // past the last column
    EXPECT_EQ(store.Value(1, 1).VString(), QStringLiteral("Товар 1"));
    EXPECT_EQ(store.Value(2, 0).ArrayElementCount(), 2);
    EXPECT_EQ(store.Value(2, 1).VInteger(), 5);
    // The whole record: values and what the database holds alike.
    const TRecordData *r = store.Record(1);
    ASSERT_EQ(r->Values.size(), 5u);
    EXPECT_EQ(r->Values[1].VString(), QStringLiteral("Товар 1"));
    EXPECT_EQ(r->Old[1].VString(), QStringLiteral("Товар 1"));
    EXPECT_EQ(r->Status, usUnmodified);
}

TEST(RowStore, AChangedRowIsNeverReadFromItsOldPackedCopy)
{
    TRowStore store;
    for (int i = 0; i < 4; ++i)
        store.Append(Row(i));
    // A change written through (status stays unmodified): moving on packs the new values.
    TRecordData *r = store.Record(1);
    r->Values[1] = Variant(QStringLiteral("новое"));
    r->Old = r->Values;
    store.Record(2);
    EXPECT_EQ(store.Value(1, 1).VString(), QStringLiteral("новое"));
    EXPECT_EQ(store.Record(1)->Values[1].VString(), QStringLiteral("новое"));
    // A cached change stays whole, with what the database holds beside it.
    r = store.Record(2);
    r->Values[0] = Variant(99);
    r->Status = usModified;
    store.Record(3);
    EXPECT_EQ(store.Records().size(), 2u); // the changed row and the one asked for last
    EXPECT_EQ(store.Value(2, 0).VInteger(), 99);
    EXPECT_EQ(store.Record(2)->Old[0].VInteger(), 2);
    // A record someone else holds is not packed away under them.
    TRecordPtr held = store.RecordPtr(0);
    held->Values[1] = Variant(QStringLiteral("держу"));
    store.Record(3);
    EXPECT_EQ(store.Value(0, 1).VString(), QStringLiteral("держу"));
}

TEST(RowStore, InsertEraseAndRemoveKeepTheOrder)
{
    TRowStore store;
    for (int i = 0; i < 3; ++i)
        store.Append(Row(i));
    auto inserted = std::make_shared<TRecordData>();
    inserted->Values = Row(10);
    inserted->Status = usInserted;
    store.Insert(1, inserted);
    const TRecordPtr erased = store.Erase(2); // was row 1
    EXPECT_EQ(erased->Values[0].VInteger(), 1);
    ASSERT_EQ(store.Size(), 3);
    EXPECT_EQ(store.Value(0, 0).VInteger(), 0);
    EXPECT_EQ(store.Value(1, 0).VInteger(), 10);
    EXPECT_EQ(store.Status(1), usInserted);
    EXPECT_EQ(store.Value(2, 0).VInteger(), 2);
    store.RemoveIf([](const TRecordData &r) { return r.Status == usInserted; });
    ASSERT_EQ(store.Size(), 2);
    EXPECT_EQ(store.Value(1, 0).VInteger(), 2);
    store.Clear();
    EXPECT_TRUE(store.Empty());
}

} // namespace
