// Value streams: the bytes of every type code, reading back with defaults, refused text.
#include "platform/rtl/CodePage.h"
#include "platform/storage/tests/StorageTestUtil.h"
#include "platform/variant/Currency.h"
#include "project/storage/ItemValueStream.h"
#include <QTemporaryDir>

using namespace vel;
using namespace vel::test;

namespace {

// Pins the byte format of value streams in both directions and what a second write to the same
// stream leaves behind. Encoding and decoding are each held against literal bytes, so a mistake
// made alike in both cannot cancel out; only the long texts are checked by a round trip. The
// storage tests write one name twice, with a refused text or a shorter value the second time.
// Bytes are given as hex digits, and fromHex skips other characters, so a typing slip changes the
// bytes without an error.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

struct EncodeCase {
    const char *What;
    Variant Value;
    QByteArray Bytes;
};

TEST(ValueStream, EncodesEveryTypeCode)
{
    // Codes and payloads are little-endian. The smallint -2 keeps code 2 but widens to the four
    // bytes fe ff ff ff, and the single 1.5 keeps code 4 with an eight-byte payload. Types without
    // a code of their own change it: the byte 200 becomes code 3, and 2^40, too large for 32 bits,
    // becomes a double under code 5. Empty and null consist of the code alone.
    const EncodeCase cases[] = {
        {"smallint", Variant::FromSmallint(-2), Hex("0200feffffff")},
        {"integer", Variant(0x01020304), Hex("030004030201")},
        {"single as double", Variant(1.5f), Hex("0400000000000000f83f")},
        {"double", Variant(-2.0), Hex("0500" "00000000000000c0")},
        {"currency", Variant(Currency::FromScaled(12345)), Hex("0600" "3930000000000000")},
        {"date", Variant::FromDate(1.0), Hex("0700" "000000000000f03f")},
        {"wide text", Variant(QStringLiteral("Ая z")), Hex("0800c0ff207a")},
        {"8-bit text", Variant::FromAnsiString(QStringLiteral("Форма")), Hex("0001d4eef0ece0")},
        {"empty text", Variant(QString()), Hex("0800")},
        {"true", Variant(true), Hex("0b0001")},
        {"false", Variant(false), Hex("0b0000")},
        {"empty", Variant(), Hex("0000")},
        {"null", Variant::Null(), Hex("0100")},
        {"byte kept as integer", Variant::FromByte(200), Hex("0300c8000000")},
        {"int64 kept as integer", Variant::FromInt64(-5), Hex("0300fbffffff")},
        {"int64 beyond 32 bits kept as double", Variant::FromInt64(1LL << 40), Hex("0500" "0000000000007042")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeValueStream(c.Value).toHex(), c.Bytes.toHex()) << c.What;
}

// Default is handed to the decoder and Expected is what must come back; where the two differ, the
// row shows that the bytes were really read.
struct DecodeCase {
    const char *What;
    QByteArray Bytes;
    Variant Default;
    Variant Expected;
};

TEST(ValueStream, DecodesWithTheDefaults)
{
    const Variant text = Variant::FromAnsiString(QStringLiteral("default"));
    // Trimming removes tabs and line ends as well as blanks: 20 09 7a 7a 0d 0a 20 leaves "zz".
    // Empty text gives way to the default only if that is text too; with the default 5 it stays an
    // empty text. The cut payload has two of the eight bytes a double needs, and a single byte is
    // not even a whole type code.
    const DecodeCase cases[] = {
        {"smallint widens", Hex("0200feffffff"), Variant(0), Variant(-2)},
        {"integer", Hex("030004030201"), Variant(0), Variant(0x01020304)},
        {"single reads as double", Hex("0400000000000000f83f"), Variant(0), Variant(1.5)},
        {"date reads as double", Hex("0700000000000000f03f"), Variant(0), Variant(1.0)},
        {"currency", Hex("06003930000000000000"), Variant(0), Variant(Currency::FromScaled(12345))},
        {"any non-zero byte is true", Hex("0b0007"), Variant(false), Variant(true)},
        {"text trimmed", Hex("0800" "20097a7a0d0a20"), text, Variant::FromAnsiString("zz")},
        {"8-bit text", Hex("0001d4eef0ece0"), text, Variant::FromAnsiString(QStringLiteral("Форма"))},
        {"empty text gives a text default", Hex("0800"), text, text},
        {"empty text with another default", Hex("0800"), Variant(5), Variant::FromAnsiString(QString())},
        {"unknown type code", Hex("1400" "0100000000000000"), Variant(9), Variant(9)},
        {"no payload", Hex("0300"), Variant(9), Variant(9)},
        {"cut payload", Hex("05000000"), Variant(9), Variant(9)},
        {"empty stream", QByteArray(), Variant(9), Variant(9)},
        {"one byte", Hex("03"), Variant(9), Variant(9)},
    };
    for (const auto &c : cases) {
        const Variant v = DecodeValueStream(c.Bytes, c.Default);
        // The type is compared as well because values of different types can have the same text,
        // such as an integer and a double.
        EXPECT_EQ(v.VarType(), c.Expected.VarType()) << c.What;
        EXPECT_EQ(v.AsString(), c.Expected.AsString()) << c.What;
    }
}

TEST(ValueStream, LongTextsReadBackWhole)
{
    // The old reader gave the default for texts over 255 characters; long meta-information
    // and package lists were lost on reload.
    for (int length : {255, 256, 5000}) {
        // The closing "!" differs from the filler, so a lost last character is noticed. The
        // lengths 255 and 256 lie on either side of what one length byte could count.
        const QString s = QString(length - 1, QChar(u'ж')) + QLatin1Char('!');
        // The default differs from every text tried, so falling back to it cannot pass for a
        // successful read.
        const Variant v = DecodeValueStream(EncodeValueStream(Variant(s)), Variant(QStringLiteral("d")));
        EXPECT_EQ(v.AsString(), s) << length;
    }
}

TEST(ValueStream, TextOutsideTheCodePageIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    auto root = CreateFile(dir.filePath("p.vapp"));
    // Gives the stream a valid value first, so that the end of the test can tell an untouched
    // stream from an emptied one.
    ASSERT_EQ(WriteStorageValue(root.Get(), "Title", Variant(QStringLiteral("Касса"))), S_OK);
    try {
        WriteStorageValue(root.Get(), "Title", Variant(QStringLiteral("Касса 中")));
        FAIL() << "no error";
    } catch (const ECodePageError &e) {
        EXPECT_TRUE(e.Message().contains("Title")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("U+4e2d")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("windows-1251"));
    }
    // The old text survives only if the new one is encoded completely before the stream is
    // changed.
    EXPECT_EQ(ReadStorageValue(root.Get(), "Title", Variant()).AsString(), QStringLiteral("Касса"));
}

TEST(ValueStream, StorageValuesWriteFromTheStartAndCut)
{
    QTemporaryDir dir;
    auto root = CreateFile(dir.filePath("p.vapp"));
    ASSERT_EQ(WriteStorageValue(root.Get(), "Title", Variant(QString(100, 'x'))), S_OK);
    ASSERT_EQ(WriteStorageValue(root.Get(), "Title", Variant(true)), S_OK);
    // The first write left 2 + 100 bytes and the second needs 3. Without the cut, 99 bytes of the
    // old text would still follow.
    EXPECT_EQ(GetStream(root.Get(), "Title").toHex(), "0b0001");
    EXPECT_EQ(ReadStorageValue(root.Get(), "Missing", Variant(42)).AsInteger(), 42);
    EXPECT_TRUE(ReadStorageValue(root.Get(), "Title", Variant(false)).AsBoolean());
}

} // namespace
