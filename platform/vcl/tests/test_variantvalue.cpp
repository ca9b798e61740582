/*
 * Checks two ways of storing a Variant in the value stream, each against exact bytes and then by
 * reading back. WriteVariantValue and ReadVariantValue use a narrower set of forms, so some kinds
 * return changed; WriteVariantProperty and ReadVariantProperty also use the 64-bit integer, single
 * and extended forms. Encoded and Decoded take the function under test as a pointer, so both pairs
 * run through the same steps.
 */
#include "platform/variant/VariantOps.h"
#include "platform/vcl/VariantValue.h"
#include <QBuffer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

QByteArray Encoded(const Variant &v, void (*write)(TValueWriter &, const Variant &))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TValueWriter w(buffer);
    write(w, v);
    return bytes;
}

// Takes the array by value because QBuffer needs a modifiable one to point at. The position check
// makes each successful decode also prove that no bytes were left over; when read throws, it is
// not reached.
Variant Decoded(QByteArray bytes, Variant (*read)(TValueReader &))
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TValueReader r(buffer);
    Variant v = read(r);
    EXPECT_EQ(r.Position(), bytes.size());
    return v;
}

} // namespace

TEST(VariantValue, ConstantsOfCompiledScriptsKeepTheirKinds)
{
    // The kind read back follows the stored width, not the original kind. Byte 200 exceeds 127, so
    // it takes two bytes and returns as varSmallint, while Smallint 5 fits one byte and returns as
    // varInteger. A single is widened: 1.5f is stored as a double.
    const struct {
        Variant value;
        const char *hex;
        TVarType readBack;
    } cases[] = {
        {Variant(-1), "02ff", varInteger},
        {Variant(300), "032c01", varSmallint},
        {Variant(70000), "0470110100", varInteger},
        {Variant::FromSmallint(5), "0205", varInteger},
        {Variant::FromByte(200), "03c800", varSmallint},
        {Variant(3.5), "c80000000000000c40", varDouble},
        {Variant(1.5f), "c8000000000000f83f", varDouble},
        {Variant(true), "09", varBoolean},
        {Variant(false), "08", varBoolean},
        {Variant(), "0d", varEmpty},
        {Variant::Null(), "00", varNull},
        {Variant::FromCurrency(Currency::FromScaled(12345)), "103930000000000000", varCurrency},
        {Variant::FromDate(2.5), "110000000000000440", varDate},
        {Variant(QStringLiteral("ab")), "120200000061006200", varOleStr},
        {Variant::FromAnsiString(QString::fromUtf8("Жы")), "0602c6fb", varString},
        {Variant::FromInt64(5), "060135", varString}, // every other type as its text
    };
    for (const auto &c : cases) {
        const QByteArray bytes = Encoded(c.value, &WriteVariantValue);
        EXPECT_EQ(bytes.toHex(), QByteArray(c.hex)) << c.hex;
        const Variant back = Decoded(bytes, &ReadVariantValue);
        EXPECT_EQ(back.VarType(), c.readBack) << c.hex;
        // Empty and Null carry no value to compare, so the kind check above is enough for them.
        if (!c.value.IsEmpty() && !c.value.IsNull()) {
            EXPECT_TRUE(VarSameValue(back, c.value)) << c.hex;
        }
    }
}

TEST(VariantValue, ReaderAcceptsTheOtherFloatAndStringForms)
{
    EXPECT_EQ(Decoded(QByteArray::fromHex("050000000000000080ff3f"), &ReadVariantValue).VDouble(), 1.0);
    EXPECT_EQ(Decoded(QByteArray::fromHex("0f0000c03f"), &ReadVariantValue).VarType(), varSingle);
    const Variant longString = Decoded(QByteArray::fromHex("0c03000000616263"), &ReadVariantValue);
    EXPECT_EQ(longString.VString(), QStringLiteral("abc"));
    // TValueReader itself can read the 13 and 14 forms, so their refusal here belongs to
    // ReadVariantValue. The literals are split to set the type byte apart from length and data.
    for (const char *hex : {"13" "0100000000000000", "14" "01000000" "61", "07" "01" "61", "63"}) {
        EXPECT_THROW(Decoded(QByteArray::fromHex(hex), &ReadVariantValue), EReadError) << hex;
    }
    // Type 04 needs four bytes and only two follow.
    EXPECT_THROW(Decoded(QByteArray::fromHex("04ffff"), &ReadVariantValue), EReadError);
}

TEST(VariantValue, PropertyEncodingUsesEveryValueType)
{
    // Here an Int64 stays an integer instead of becoming text: 1 shifted by 40 sets the lowest bit
    // of the sixth payload byte. A single keeps its four bytes, and a double is written as an
    // extended.
    const struct {
        Variant value;
        const char *hex;
    } cases[] = {
        {Variant(), "0d"},
        {Variant::Null(), "00"},
        {Variant(7), "0207"},
        {Variant::FromInt64(1LL << 40), "130000000000010000"},
        {Variant(1.5f), "0f0000c03f"},
        {Variant(1.0), "050000000000000080ff3f"},
        {Variant(true), "09"},
        {Variant(QStringLiteral("w")), "120100000077 00"},
        {Variant::FromAnsiString(QStringLiteral("a")), "060161"},
    };
    for (const auto &c : cases) {
        QByteArray hex(c.hex);
        // One table entry contains a space for legibility, which toHex never produces.
        hex.replace(' ', "");
        const QByteArray bytes = Encoded(c.value, &WriteVariantProperty);
        EXPECT_EQ(bytes.toHex(), hex) << c.hex;
        const Variant back = Decoded(bytes, &ReadVariantProperty);
        EXPECT_EQ(back.IsEmpty(), c.value.IsEmpty());
        if (!c.value.IsEmpty() && !c.value.IsNull()) {
            EXPECT_TRUE(VarSameValue(back, c.value)) << c.hex;
        }
    }
}
