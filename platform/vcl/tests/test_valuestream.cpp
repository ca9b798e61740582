/*
 * Pins the byte layout that TValueWriter produces and TValueReader accepts, working on in-memory
 * buffers. A value is a type byte followed by a little-endian payload, and expected bytes are
 * spelled as hex so that a symmetric mistake in writer and reader still shows. Most tests write
 * through Written, compare the bytes, then wrap them in Reading and read them back in the order
 * they were written. The last test feeds hand-made damaged input and expects EReadError.
 */
#include "platform/vcl/FilerValues.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <cmath>
#include <cfloat>
#include <functional>

using namespace vel;

namespace {

// The callback writes through a TValueWriter that sits on a buffer over the local array, so
// several values written in one call come back as one continuous stream.
QByteArray Written(const std::function<void(TValueWriter &)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TValueWriter w(buffer);
    write(w);
    return bytes;
}

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Keeps the bytes and the device over them together. QBuffer stores only a pointer to the array,
// so both must live as long as any reader built on the buffer.
struct Reading {
    explicit Reading(QByteArray data) : bytes(std::move(data)), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }
    QByteArray bytes;
    QBuffer buffer;
};

} // namespace

TEST(ValueStream, IntegersTakeTheSmallestTypeAndReadBackSignExtended)
{
    struct Case { qint64 value; const char *hex; };
    // The signed range picks the width: 127 fits one byte after 02, while 128 would read back as
    // -128 there and moves to two bytes after 03. 300 is 0x012c, stored as 2c 01. 2147483648 is
    // one past the 32-bit maximum and needs eight bytes after 13.
    const Case cases[] = {
        {0, "0200"}, {-1, "02ff"}, {127, "027f"}, {-128, "0280"},
        {128, "038000"}, {300, "032c01"}, {-32768, "030080"},
        {32768, "0400800000"}, {-2147483647 - 1, "0400000080"},
        {2147483648LL, "130000008000000000"},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = Written([&](TValueWriter &w) { w.WriteInteger(c.value); });
        EXPECT_EQ(bytes, Hex(c.hex)) << c.value;
        Reading r(bytes);
        TValueReader reader(r.buffer);
        EXPECT_EQ(reader.ReadInt64(), c.value);
        EXPECT_EQ(reader.Position(), bytes.size());
        EXPECT_EQ(r.buffer.pos(), bytes.size()); // nothing read ahead
    }
}

TEST(ValueStream, StringsAreWindows1251ShortOrLongAndWideWhenUnmappable)
{
    const QString cyr = QString::fromUtf8("Привет");
    EXPECT_EQ(Written([&](TValueWriter &w) { w.WriteString(cyr); }), Hex("0606cff0e8e2e5f2"));
    EXPECT_EQ(Written([&](TValueWriter &w) { w.WriteString(QString()); }), Hex("0600"));

    // 300 does not fit the one-byte length of the 06 form, so the writer switches to 0c with a
    // four-byte length: 0x12c becomes 2c 01 00 00, making a five-byte header.
    const QString longText(300, QLatin1Char('x'));
    const QByteArray lbytes = Written([&](TValueWriter &w) { w.WriteString(longText); });
    EXPECT_EQ(lbytes.left(5), Hex("0c2c010000"));
    EXPECT_EQ(lbytes.size(), 5 + 300);

    // Windows-1251 has no capital omega, so the whole string goes out in the wide form. Its length
    // field counts characters, here 5, not bytes.
    const QString greek = QString::fromUtf8("Ωmega");
    const QByteArray wbytes = Written([&](TValueWriter &w) { w.WriteString(greek); });
    EXPECT_EQ(wbytes.left(5), Hex("1205000000"));

    for (const QByteArray &b : {Hex("0606cff0e8e2e5f2"), lbytes, wbytes}) {
        Reading r(b);
        TValueReader reader(r.buffer);
        const QString s = reader.ReadString();
        EXPECT_TRUE(s == cyr || s == longText || s == greek);
        EXPECT_EQ(reader.Position(), b.size());
    }
    // The length after 14 counts UTF-8 bytes: two for the accented letter and one for z make 3.
    Reading u(Hex("1403000000") + QByteArray("\xc3\xa9z", 3));
    EXPECT_EQ(TValueReader(u.buffer).ReadString(), QString::fromUtf8("éz"));
}

TEST(ValueStream, ExtendedIsExactAndOtherFloatsKeepTheirWidth)
{
    // The list includes values below LDBL_MIN, which are denormal and lose bits if they pass
    // through a narrower type. It relies on long double being the 80-bit x87 format.
    const long double values[] = {0.0L, -0.0L, 1.0L, -2.5L, 3.1415926535897932385L, LDBL_MAX,
                                  LDBL_MIN, LDBL_MIN / 1024, 1e-4940L, HUGE_VALL, -HUGE_VALL};
    for (long double v : values) {
        const QByteArray bytes = Written([&](TValueWriter &w) { w.WriteFloat(v); });
        // One type byte plus ten bytes of extended.
        ASSERT_EQ(bytes.size(), 11);
        Reading r(bytes);
        const long double back = TValueReader(r.buffer).ReadFloat();
        EXPECT_EQ(back, v);
        // Negative zero compares equal to zero, so only the sign bit shows that it survived.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    // 1.0 as the x87 stores it.
    EXPECT_EQ(Written([](TValueWriter &w) { w.WriteFloat(1.0L); }), Hex("050000000000000080ff3f"));
    // NaN is unequal even to itself, so it cannot join the loop above.
    Reading nan(Written([](TValueWriter &w) { w.WriteFloat(NAN); }));
    EXPECT_TRUE(std::isnan(TValueReader(nan.buffer).ReadFloat()));

    EXPECT_EQ(Written([](TValueWriter &w) { w.WriteDouble(3.5); }), Hex("c80000000000000c40"));
    EXPECT_EQ(Written([](TValueWriter &w) { w.WriteSingle(1.5f); }), Hex("0f0000c03f"));
    // The argument is the already scaled integer: 12345 is 0x3039, stored low byte first as 39 30.
    EXPECT_EQ(Written([](TValueWriter &w) { w.WriteCurrency(12345); }), Hex("103930000000000000"));
    Reading d(Hex("c80000000000000c40"));
    EXPECT_EQ(TValueReader(d.buffer).ReadDouble(), 3.5);
}

TEST(ValueStream, IdentsSetsBinaryAndListsRoundTrip)
{
    const QByteArray bytes = Written([](TValueWriter &w) {
        w.WriteIdent(QStringLiteral("clRed"));
        w.WriteIdent(QStringLiteral("true"));
        w.WriteIdent(QStringLiteral("nil"));
        w.WriteSet({QStringLiteral("fsBold"), QStringLiteral("fsItalic")});
        // The explicit length is needed because the data starts with a zero byte, which would end
        // a C string at once.
        w.WriteBinary(QByteArray("\x00\x01\x02", 3));
        w.WriteListBegin();
        w.WriteInteger(5);
        w.WriteListEnd();
        w.WriteBoolean(false);
    });
    Reading r(bytes);
    TValueReader reader(r.buffer);
    EXPECT_EQ(reader.ReadIdent(), QStringLiteral("clRed"));
    // Written as "true" but read as "True": the spelling given to the writer is not kept for this
    // identifier.
    EXPECT_EQ(reader.ReadIdent(), QStringLiteral("True"));
    EXPECT_EQ(reader.ReadIdent(), QStringLiteral("nil"));
    EXPECT_EQ(reader.ReadSet(), (QStringList{QStringLiteral("fsBold"), QStringLiteral("fsItalic")}));
    EXPECT_EQ(reader.ReadBinary(), QByteArray("\x00\x01\x02", 3));
    reader.ReadListBegin();
    // EndOfList must only look ahead; if it consumed the type byte, the ReadInteger that follows
    // would fail.
    EXPECT_FALSE(reader.EndOfList());
    EXPECT_EQ(reader.ReadInteger(), 5);
    reader.ReadListEnd();
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(reader.Position(), bytes.size());
}

TEST(ValueStream, SkipValuePassesOverEveryType)
{
    const QByteArray bytes = Written([](TValueWriter &w) {
        w.WriteListBegin();
        w.WriteFloat(1.25L);
        w.WriteString(QString(400, QLatin1Char('y')));
        w.WriteWideString(QStringLiteral("w"));
        w.WriteSet({QStringLiteral("a")});
        w.WriteDate(45000.5);
        w.WriteListEnd();
        // A collection holding one item: vaList opens the item, a name and its value follow, the
        // first WriteListEnd closes the item and the second closes the collection.
        w.WriteValue(vaCollection);
        w.WriteValue(vaList);
        w.WriteStr(QStringLiteral("Caption"));
        w.WriteString(QStringLiteral("c"));
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteInteger(77);
    });
    Reading r(bytes);
    TValueReader reader(r.buffer);
    reader.SkipValue();
    reader.SkipValue();
    // Reaching 77 proves that the two skips ended exactly after the list and the collection;
    // stopping early or running over would land on other bytes.
    EXPECT_EQ(reader.ReadInteger(), 77);
}

TEST(ValueStream, TruncatedOrCorruptInputRaisesReadErrorWithPosition)
{
    const char *cases[] = {
        "",                 // nothing at all
        "04010203",         // Int32 cut short
        "06056162",         // string shorter than its length
        "0cffffff7f41",     // long string claiming 2 GB
        "0cfeffffff",       // negative length
        "12ffffff3f",       // wide string claiming 2 G units
        "05000000",         // extended cut short
        "63",               // no such value type
        "14020000c328",     // invalid UTF-8
    };
    for (const char *hex : cases) {
        Reading r(Hex(hex));
        TValueReader reader(r.buffer);
        try {
            reader.SkipValue();
            ADD_FAILURE() << "no error for " << hex;
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("position"))) << e.what();
        }
    }
    // This string "abc" is well formed; the error must come from asking for an integer where a
    // string stands.
    Reading wrongType(Hex("0603616263"));
    TValueReader reader(wrongType.buffer);
    EXPECT_THROW(reader.ReadInteger(), EReadError);

    // Each byte opens a list inside the previous one and none is closed, so SkipValue has to give
    // up with EReadError within 1000 levels.
    QByteArray deep(1000, char(vaList));
    Reading nested(deep);
    EXPECT_THROW(TValueReader(nested.buffer).SkipValue(), EReadError);
}
