// The controller line: CRC-8, event-line fields, command and display texts, centring,
// display widths from HW replies.
#include "platform/rtl/CodePage.h"
#include "turnstile/link/ControllerLine.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <gtest/gtest.h>

using namespace vel;

// The empty text pins the checksum's value before any byte is fed in, which the longer vector
// alone would not isolate when it fails.
TEST(ControllerLine, Crc8Vectors)
{
    struct Case {
        QString text;
        const char *hex;
    } cases[] = {
        {QStringLiteral("123456789"), "F7"},
        {QString(), "FF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Crc8Hex(c.text), QLatin1String(c.hex)) << c.text.toStdString();
    // The checksum goes behind the text as two hex digits, and the text itself stays unchanged.
    EXPECT_EQ(AppendCrc8(QStringLiteral("123456789")), QStringLiteral("123456789F7"));
}

// Both ends must run the checksum over the same bytes. In Windows-1251 each Cyrillic letter is one
// byte, while UTF-8 would give two and so another result. "Ёё№" is included because these
// characters lie outside the contiguous А-я block, where a simple offset would map them wrongly.
TEST(ControllerLine, Crc8RunsOverWindows1251Bytes)
{
    // The simulator's own bit-by-bit CRC over the wire bytes is the reference.
    for (const QString &text : {QStringLiteral("$001IPSN1001Ваш баланс"), QStringLiteral("$001APING"),
                                QStringLiteral("#0.0.0.0:001APING"), QStringLiteral("Ёё№")}) {
        EXPECT_EQ(Crc8Hex(text), sim::ControllerCrc(StringToAnsi(text))) << text.toStdString();
    }
    // Literal bytes check each direction on its own; a round trip would also pass if both
    // conversions shared the same mistake.
    EXPECT_EQ(ToWire(QStringLiteral("Счет")), QByteArray("\xD1\xF7\xE5\xF2"));
    EXPECT_EQ(FromWire(QByteArray("\xC2\xE0\xF8")), QStringLiteral("Ваш"));
    // A character the wire cannot carry is an error, never a silent '?'.
    EXPECT_THROW(Crc8Hex(QStringLiteral("Grüße")), ECodePageError);
}

TEST(ControllerLine, ParseMessageFieldTable)
{
    struct Case {
        QString line, field, value;
    } cases[] = {
        {"$192.168.0.20:001ARQ0012345678C4", "IP", "192.168.0.20"},
        {"$192.168.0.20:001ARQ0012345678C4", "DEVICE", "001A"},
        {"$192.168.0.20:001ARQ0012345678C4", "DEVICETYPE", "T"},
        {"$192.168.0.20:001ARQ0012345678C4", "STATUS", "RQ0012345678"},
        {"$192.168.0.20:001ARQ0012345678C4", "STATUSSHORT", "RQ"},
        {"$192.168.0.20:001ARQ0012345678C4", "CARDNUMBER", "0012345678"},
        {"#0.0.0.0:002GPING5A", "DEVICETYPE", "G"},
        {"#0.0.0.0:003IPING5A", "DEVICETYPE", "I"},
        {"#0.0.0.0:004BPING5A", "DEVICETYPE", "T"},
        {"#10.0.0.1:XXXYCC12", "DEVICE", "XXXY"},
        {"#10.0.0.1:XXXYCC12", "STATUS", "CC"},
        {"$0.0.0.0:001APR00", "CARDNUMBER", ""},
        {"$0.0.0.0:001ARQ-1-1-1-1-100", "CARDNUMBER", "-1-1-1-1-1"},
        // Short and odd lines read as empty fields, never past their end.
        {"$0.0.0.0:001", "STATUS", ""},
        {"$0.0.0.0:001A1", "STATUSSHORT", ""},
        {"no colon here", "IP", ""},
        {"$1.2.3.4:001ARQ1", "NOSUCHFIELD", ""},
        {"$1.2.3.4:001ARQ55AA", "cardnumber", "55"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseMessageField(c.line, c.field), c.value) << c.line.toStdString() << " " << c.field.toStdString();
}

// The code is the first two characters, the address runs to the colon and the device is the four
// characters after it. The tail keeps its leading bar, because the display text parser finds its
// fields by counting bars.
TEST(ControllerLine, CommandText)
{
    const TCommandText c = ParseCommandText(QStringLiteral("SH0.0.0.0:001I|a|b|||"));
    EXPECT_EQ(c.Code, "SH");
    EXPECT_EQ(c.IP, "0.0.0.0");
    EXPECT_EQ(c.Device, "001I");
    EXPECT_EQ(c.Tail, "|a|b|||");
    const TCommandText go = ParseCommandText(QStringLiteral("GO192.168.0.20:001A"));
    EXPECT_EQ(go.IP, "192.168.0.20");
    EXPECT_EQ(go.Device, "001A");
    EXPECT_TRUE(go.Tail.isEmpty());
}

// Whatever stands before the first bar is skipped, so a whole SH command parses like its bare
// tail. In "|1|2|3|4|LS|" the four lines lie between bars one to five and the flags between bars
// five and six; without the sixth bar the flags are empty. An empty field between two bars keeps
// its place, so "|x||y||S|" puts y on line three, not two.
TEST(ControllerLine, DisplayTextFields)
{
    struct Case {
        QString text;
        std::array<QString, 4> lines;
        QString flags;
    } cases[] = {
        {"|Ваш баланс|125.50|||", {"Ваш баланс", "125.50", "", ""}, ""},
        {"|Счет|не найден|||", {"Счет", "не найден", "", ""}, ""},
        {"|1|2|3|4|LS|", {"1", "2", "3", "4"}, "LS"},
        // Flags without their closing bar do not count.
        {"|1|2|3|4|LS", {"1", "2", "3", "4"}, ""},
        // A field without a closing bar reads as empty, and so does everything after it.
        {"|one|two", {"one", "", "", ""}, ""},
        {"no bars at all", {"", "", "", ""}, ""},
        {"SH0.0.0.0:001I|x||y||S|", {"x", "", "y", ""}, "S"},
    };
    for (const Case &c : cases) {
        const TDisplayText d = ParseDisplayText(c.text);
        EXPECT_EQ(d.Lines, c.lines) << c.text.toStdString();
        EXPECT_EQ(d.Flags, c.flags) << c.text.toStdString();
    }
    // Lines holding only spaces count as blank, so this text has nothing to show.
    EXPECT_FALSE(ParseDisplayText(QStringLiteral("| | |  ||")).AnyLine());
}

// The text is trimmed, then padded on both sides, with an odd space going to the left: "abc" in 20
// leaves 17 spaces, 9 before and 8 after. A text longer than the width is returned whole, not cut.
TEST(ControllerLine, CenterTextWidths)
{
    struct Case {
        QString text;
        int width;
        QString out;
    } cases[] = {
        {"abc", 20, QString(9, u' ') + "abc" + QString(8, u' ')},
        {"  abc  ", 20, QString(9, u' ') + "abc" + QString(8, u' ')},
        {"abcd", 20, QString(8, u' ') + "abcd" + QString(8, u' ')},
        {"Ваш баланс", 16, QString(3, u' ') + "Ваш баланс" + QString(3, u' ')},
        {"12345", 5, "12345"},
        {"1234567", 5, "1234567"},
        {"", 4, "    "},
        {"x", 1, "x"},
    };
    for (const Case &c : cases) {
        const QString out = CenterText(c.text, c.width);
        EXPECT_EQ(out, c.out) << c.text.toStdString() << " in " << c.width;
        // The padded size is checked only for texts shorter than the width, since "1234567" in 5
        // rightly stays 7 long.
        if (c.text.trimmed().size() < c.width) {
            EXPECT_EQ(out.size(), c.width);
        }
    }
}

// Zero and no value mean different things: "GX=N/" states that there is no display, while nullopt
// says the reply does not tell the width. The number is read between the N and the x, and it
// counts only when a slash closes the value, so a reply cut off after "N20x4" is not believed.
TEST(ControllerLine, DisplayWidthFromHWReply)
{
    struct Case {
        QString reply;
        std::optional<int> width;
    } cases[] = {
        {"#001AHWGX=N20x4/KB=Y/3F", 20},
        {"#001AHWGX=N16x2/3F", 16},
        {"#001AHWGX=N/3F", 0},
        {"#001AHWGX=N120x8/", 120},
        {"#001AHWGX=N20x4", std::nullopt},  // no "/" behind the value
        {"#001AHWKB=Y/3F", std::nullopt},   // no GX at all
        {"#001AHWGX=Nabcx4/", std::nullopt}, // not a number
        {"#001AHWGX=Nx4/", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayWidthFromHW(c.reply), c.width) << c.reply.toStdString();
}

TEST(ControllerLine, DeviceTypesAndPlaceholders)
{
    EXPECT_EQ(DeviceTypeOf("001G"), "G");
    EXPECT_EQ(DeviceTypeOf("001I"), "I");
    EXPECT_EQ(DeviceTypeOf("001A"), "T");
    EXPECT_EQ(DeviceTypeOf("XXXY"), "T");
    EXPECT_EQ(DeviceTypeOf("01"), "T");
    EXPECT_TRUE(IsPlaceholderCard(HandOpenCard));
    EXPECT_TRUE(IsPlaceholderCard(ButtonCard));
    // Groups of -1 alone do not make a placeholder; this shorter run must still count as an
    // ordinary card.
    EXPECT_FALSE(IsPlaceholderCard("-1-1-1-1"));
}
