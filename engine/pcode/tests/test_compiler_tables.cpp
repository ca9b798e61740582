// Identifier lists, labels, constants and their stream encodings.
#include "engine/pcode/ConstList.h"
#include "engine/pcode/IDLabelList.h"
#include "engine/pcode/IdentList.h"
#include "platform/vcl/VariantValue.h"
#include "platform/rtl/SysUtils.h"
#include <QBuffer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Checks the compiler's tables one by one and the bytes they are stored as. Encode runs a writer
// over a memory buffer and returns the bytes, Decode runs a reader over given bytes, and RoundTrip
// chains the two for a single Variant. Round trips show what survives storing, while tests with
// literal bytes pin the format itself, which a matching change in writer and reader would
// otherwise slip past. Cut or altered input has to raise EReadError.
QByteArray Encode(const std::function<void(TValueWriter &)> &write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TValueWriter w(buf);
    write(w);
    return buf.data();
}

template <class F>
auto Decode(const QByteArray &bytes, F read)
{
    QBuffer buf;
    // setData has no effect on an open QBuffer, so the bytes go in before open.
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    TValueReader r(buf);
    return read(r);
}

Variant RoundTrip(const Variant &v)
{
    return Decode(Encode([&](TValueWriter &w) { WriteVariantValue(w, v); }),
                  [](TValueReader &r) { return ReadVariantValue(r); });
}

TEST(IdentList, SortedAndUnsortedFindInAnyCase)
{
    // Both kinds of list must give the same answers to lookups; they differ in the order of their
    // entries, checked at the end of the loop.
    for (bool sorted : {true, false}) {
        TIdentList list(sorted);
        list.AddIdent(QStringLiteral("ZETA"), 1);
        list.AddIdent(QStringLiteral("P.X"), 2);
        list.AddIdent(QStringLiteral("ALPHA"), 3);
        int i;
        ASSERT_TRUE(list.Find(u"p.x", i)) << sorted;
        EXPECT_EQ(list.Items(i)->Address, 2);
        qint32 address = 0;
        EXPECT_TRUE(list.GetAddress(u"Alpha", address));
        EXPECT_EQ(address, 3);
        EXPECT_FALSE(list.GetAddress(u"beta", address));
        // The sorted list puts ALPHA first, the unsorted one keeps ZETA, which was added first.
        EXPECT_EQ(list.Names(0), sorted ? u"ALPHA" : u"ZETA");
    }
    TIdentList unsorted(false);
    EXPECT_EQ(unsorted.AddIdentIndex(QStringLiteral("b"), 0), 0);
    // An unsorted list appends, so "a" comes after "b" and gets index 1.
    EXPECT_EQ(unsorted.AddIdentIndex(QStringLiteral("a"), 0), 1);
}

TEST(IdentList, RecordRoundTripKeepsWhatIsStored)
{
    TIdentList list(false);
    TIdentListItem *f = list.AddIdent(QStringLiteral("F"), 7);
    f->IdentType = tifunction;
    f->AddParam(QStringLiteral("X"), ptNormal);
    f->AddParam(QStringLiteral("Y"), ptVar);
    f->AddParam(QStringLiteral("Z"), ptConst);
    // Set here, like the bounds below, to show that neither comes back from the stream.
    f->DefaultValues = {0};
    TIdentListItem *arr = list.AddIdent(QStringLiteral("Массив"), GlobalAddress(0));
    arr->Bounds = std::vector<qint32>{1, 10};
    // An empty name is a valid entry; the compiler files its main block under one.
    list.AddIdent(QString(), 0)->IdentType = tiprocedure;
    list.AddIdent(QStringLiteral("F.RESULT"), ResultAddress(3));

    const QByteArray bytes = Encode([&](TValueWriter &w) { list.SaveToStream(w); });
    TIdentList back(false);
    Decode(bytes, [&](TValueReader &r) { back.LoadFromStream(r); return 0; });
    ASSERT_EQ(back.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Names(i), list.Names(i));
        // The item's own Name has to match the name the list files it under after loading, too.
        EXPECT_EQ(back.Items(i)->Name, list.Names(i));
        EXPECT_EQ(back.Items(i)->Address, list.Items(i)->Address);
        EXPECT_EQ(back.Items(i)->IdentType, list.Items(i)->IdentType);
        EXPECT_EQ(back.Items(i)->Params(), list.Items(i)->Params());
        EXPECT_TRUE(back.Items(i)->DefaultValues.empty());
        EXPECT_FALSE(back.Items(i)->Bounds.has_value());
    }
    EXPECT_EQ(back.Items(0)->GetParam(1), ptVar);
    EXPECT_EQ(back.Items(0)->GetParam(2), ptConst);
    // ResultAddress(3) is one below three parameters: -(3 + 1) = -4.
    EXPECT_EQ(back.Items(3)->Address, -4);
}

TEST(IdentList, RecordBytes)
{
    TIdentList list(false);
    list.AddIdent(QStringLiteral("A"), GlobalAddress(0))->AddParam(QStringLiteral("P"), ptVar);
    const QByteArray bytes = Encode([&](TValueWriter &w) { list.SaveToStream(w); });
    // The literal fixes the layout of a record with one parameter. Streams saved earlier depend on
    // it, so a mismatch here means they would no longer load.
    EXPECT_EQ(bytes.toHex(' '), QByteArray("02 01 06 03 41 0d 0a 04 00 00 20 00 02 00 02 01 06 03 50 0d 0a 02 01"));
}

TEST(IdentList, DamagedRecordRaisesAndKeepsTheList)
{
    TIdentList list(false);
    list.AddIdent(QStringLiteral("KEEP"), 1)->AddParam(QStringLiteral("P"));
    QByteArray bytes = Encode([&](TValueWriter &w) { list.SaveToStream(w); });
    // Every cut from one byte up to one short of the whole is tried.
    for (int cut = 1; cut < bytes.size(); ++cut) {
        TIdentList target(false);
        target.AddIdent(QStringLiteral("OLD"), 9);
        EXPECT_THROW(Decode(bytes.left(cut), [&](TValueReader &r) { target.LoadFromStream(r); return 0; }), EReadError)
            << cut;
        // Loading must not touch the target until the whole record has been read, so after a
        // failure the old entry is still the single one.
        ASSERT_EQ(target.Count(), 1);
        EXPECT_EQ(target.Names(0), u"OLD");
    }
    // The kind of the last parameter ends the record, so overwriting the final byte damages that
    // value alone and leaves the length right.
    bytes[bytes.size() - 1] = 7;  // parameter kind out of range
    TIdentList target(false);
    EXPECT_THROW(Decode(bytes, [&](TValueReader &r) { target.LoadFromStream(r); return 0; }), EReadError);
}

TEST(IdentListItem, AssignCopiesAddressKindAndParams)
{
    TIdentListItem a;
    a.Address = 5;
    a.IdentType = tiprocedure;
    a.AddParam(QStringLiteral("X"), ptConst);
    a.DefaultValues = {1};
    a.Name = QStringLiteral("A");
    TIdentListItem b;
    b.Assign(a);
    EXPECT_EQ(b.Address, 5);
    EXPECT_EQ(b.IdentType, tiprocedure);
    EXPECT_TRUE(b.HasParams());
    EXPECT_EQ(b.GetParam(0), ptConst);
    // Assign leaves out the default values and the name, although both are set in a.
    EXPECT_TRUE(b.DefaultValues.empty());
    EXPECT_TRUE(b.Name.isEmpty());
}

TEST(SlotAddresses, Scheme)
{
    // A value parameter is at index minus count: 0 - 3 = -3 for the first of three, 2 - 3 = -1 for
    // the last.
    EXPECT_EQ(ValueParamAddress(0, 3), -3);
    EXPECT_EQ(ValueParamAddress(2, 3), -1);
    // A var parameter adds count minus index to its base, here 3 - 2 = 1.
    EXPECT_EQ(VarParamAddress(2, 3), 0x100001);
    EXPECT_EQ(ResultAddress(1), -2);
    EXPECT_EQ(GlobalAddress(1), 0x200001);
}

TEST(IDLabelList, Labels)
{
    TIDLabelList labels;
    // -1 stands for no label, which keeps 0 free as a real label index.
    EXPECT_EQ(labels.BreakLabel, -1);
    EXPECT_EQ(labels.ContinueLabel, -1);
    const qint32 a = labels.NewLabel();
    const qint32 b = labels.NewPlainLabel();
    // A label from NewLabel counts as referenced from the start, one from NewPlainLabel not until
    // MarkReferenced is called.
    EXPECT_TRUE(labels[a].Referenced);
    EXPECT_FALSE(labels[b].Referenced);
    labels.MarkReferenced(b);
    labels.SetLabel(b, 4);
    // Setting a label again moves it: the position goes from 4 to 9 without an error.
    labels.SetLabel(b, 9);
    EXPECT_TRUE(labels[b].Defined);
    EXPECT_EQ(labels[b].Position, 9);
    EXPECT_FALSE(labels[a].Defined);
}

TEST(ConstantTables, ConstListAppendsEveryValue)
{
    TConstList c;
    EXPECT_EQ(c.AddConst(Variant(1)), 0);
    // Equal values are not merged, so each call yields a new index.
    EXPECT_EQ(c.AddConst(Variant(1)), 1);
    EXPECT_EQ(c[1].Value.VInteger(), 1);
}

TEST(ConstantTables, NamedConstants)
{
    TDeclConstList d;
    EXPECT_TRUE(d.Exists(u"PI"));
    Variant v;
    ASSERT_TRUE(d.GetValue(u"Pi", v));
    EXPECT_EQ(v.VarType(), varDouble);
    EXPECT_DOUBLE_EQ(v.VDouble(), 3.14159265358979323846);
    d.AddConst(QStringLiteral("N"), Variant(1));
    // Names match in any case and the first value wins, so this call leaves N at 1.
    d.AddConst(QStringLiteral("n"), Variant(2));
    ASSERT_TRUE(d.GetValue(u"N", v));
    EXPECT_EQ(v.VInteger(), 1);
    // v starts with a value to show that a failed lookup clears it instead of leaving the old
    // content.
    v = Variant(5);
    EXPECT_FALSE(d.GetValue(u"missing", v));
    EXPECT_TRUE(v.IsEmpty());
}

TEST(VariantValues, WrittenBytes)
{
    auto bytes = [](const Variant &v) { return Encode([&](TValueWriter &w) { WriteVariantValue(w, v); }).toHex(' '); };
    // Integers take the narrowest form that holds them: -1 fits one byte, 300 needs two, written
    // low byte first.
    EXPECT_EQ(bytes(Variant(-1)), QByteArray("02 ff"));
    EXPECT_EQ(bytes(Variant(300)), QByteArray("03 2c 01"));
    EXPECT_EQ(bytes(Variant(3.5)), QByteArray("c8 00 00 00 00 00 00 0c 40"));
    EXPECT_EQ(bytes(Variant(true)), QByteArray("09"));
    EXPECT_EQ(bytes(Variant()), QByteArray("0d"));
    EXPECT_EQ(bytes(Variant::Null()), QByteArray("00"));
}

TEST(VariantValues, RoundTrip)
{
    Variant v = RoundTrip(Variant(-1));
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.VInteger(), -1);
    v = RoundTrip(Variant(300));
    // The type follows the stored width, not the type that was written: 300 goes in as an integer
    // and comes back as a smallint, while -1 and 100000 come back as integers.
    EXPECT_EQ(v.VarType(), varSmallint);
    EXPECT_EQ(v.VSmallint(), 300);
    v = RoundTrip(Variant(100000));
    EXPECT_EQ(v.VarType(), varInteger);
    v = RoundTrip(Variant(3.5));
    EXPECT_EQ(v.VarType(), varDouble);
    EXPECT_EQ(v.VDouble(), 3.5);
    v = RoundTrip(Variant(1.25f));
    // Singles come back as doubles; 1.25 is exact in both, so the comparison needs no tolerance.
    EXPECT_EQ(v.VarType(), varDouble);
    EXPECT_EQ(v.VDouble(), 1.25);
    v = RoundTrip(Variant(true));
    EXPECT_EQ(v.VarType(), varBoolean);
    EXPECT_TRUE(v.VBoolean());
    EXPECT_FALSE(RoundTrip(Variant(false)).VBoolean());
    EXPECT_TRUE(RoundTrip(Variant()).IsEmpty());
    EXPECT_TRUE(RoundTrip(Variant::Null()).IsNull());
    v = RoundTrip(Variant(Currency::FromScaled(123456)));
    EXPECT_EQ(v.VarType(), varCurrency);
    // The scaled integer is compared, so no rounding can hide a lost digit.
    EXPECT_EQ(v.VCurrency().Value, 123456);
    v = RoundTrip(Variant::FromDate(45000.25));
    EXPECT_EQ(v.VarType(), varDate);
    EXPECT_EQ(v.VDate(), 45000.25);
    // The emoji lies outside the 16-bit range and takes a surrogate pair, which must survive along
    // with the Cyrillic letters.
    v = RoundTrip(Variant(QStringLiteral("Привет \U0001F600")));
    EXPECT_EQ(v.VarType(), varOleStr);
    EXPECT_EQ(v.VString(), QStringLiteral("Привет \U0001F600"));
    v = RoundTrip(Variant::FromAnsiString(QStringLiteral("Строка")));
    EXPECT_EQ(v.VarType(), varString);
    EXPECT_EQ(v.VString(), u"Строка");
    v = RoundTrip(Variant::FromInt64(5000000000LL));
    // 5000000000 does not fit in 32 bits and returns as text, so a reader that needs a number has
    // to convert it.
    EXPECT_EQ(v.VarType(), varString);
    EXPECT_EQ(v.VString(), u"5000000000");
}

TEST(VariantValues, ReaderAcceptsOtherFloatsAndRejectsTheRest)
{
    auto read = [](const QByteArray &hex) {
        return Decode(QByteArray::fromHex(hex), [](TValueReader &r) { return ReadVariantValue(r); });
    };
    Variant v = read("0f0000c03f");  // single 1.5
    EXPECT_DOUBLE_EQ(v.AsDouble(), 1.5);
    v = read("0500000000000000c0ff3f");  // extended 1.5
    EXPECT_EQ(v.VarType(), varDouble);
    EXPECT_EQ(v.VDouble(), 1.5);
    v = read("0c03000000616263");  // long string
    EXPECT_EQ(v.VString(), u"abc");
    // The empty entry shows that running out of input raises, too, and does not pass for an empty
    // Variant.
    for (const char *bad : {"01", "07016100", "13", "", "fe", "04ff"})
        EXPECT_THROW(read(bad), EReadError) << bad;
}

} // namespace
