/*
 * Checks conversion between QString and single-byte code pages against bytes written out by hand.
 * The tests go from known texts, through all 256 bytes of several pages, to characters a page
 * lacks, where encoding raises ECodePageError unless the caller passes a substitute. The last ones
 * cover the ANSI and OEM shorthands and the lookup of a page by name.
 */
#include "platform/rtl/CodePage.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Takes ints because values such as 0xCF do not fit a signed char and would be refused as
// narrowing in a braced list.
QByteArray Bytes(std::initializer_list<int> bs)
{
    QByteArray out;
    for (int b : bs)
        out.append(static_cast<char>(b));
    return out;
}

} // namespace

TEST(CodePage, CyrillicRoundTripsThroughTheRealTables)
{
    struct Case {
        CodePage cp;
        QString text;
        QByteArray bytes;
    };
    // The rows are chosen where tables differ or break off. The euro sign is 0x80 in windows-1252
    // but 0x88 in windows-1251, and in cp866 the small letters run up to 0xAF and go on at 0xE0,
    // which the neighbours п and р check.
    const Case cases[] = {
        {CodePage::Windows1251, QStringLiteral("Привет, мир! Ёё №"),
         Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0x2C, 0x20, 0xEC, 0xE8, 0xF0, 0x21, 0x20, 0xA8, 0xB8, 0x20, 0xB9})},
        {CodePage::Windows1251, QStringLiteral("ІіЇїЄєҐґ"), Bytes({0xB2, 0xB3, 0xAF, 0xBF, 0xAA, 0xBA, 0xA5, 0xB4})},
        {CodePage::CP866, QStringLiteral("АЯаяпрЁё"), Bytes({0x80, 0x9F, 0xA0, 0xEF, 0xAF, 0xE0, 0xF0, 0xF1})},
        {CodePage::CP866, QStringLiteral("╔═╗"), Bytes({0xC9, 0xCD, 0xBB})},
        {CodePage::Windows1250, QStringLiteral("Szerkesztés Törlés őű"), QByteArray("Szerkeszt\xE9s T\xF6rl\xE9s \xF5\xFB")},
        {CodePage::Windows1252, QStringLiteral("€ café"), QByteArray("\x80 caf\xE9")},
        {CodePage::Windows1251, QStringLiteral("€"), QByteArray("\x88")},
        {CodePage::ISO8859_1, QStringLiteral("é"), QByteArray("\xE9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CodePageName(c.cp).toStdString() + " " + c.text.toStdString());
        EXPECT_EQ(EncodeCodePage(c.text, c.cp), c.bytes);
        EXPECT_EQ(DecodeCodePage(c.bytes, c.cp), c.text);
    }
}

TEST(CodePage, EveryByteDecodesAndRoundTrips)
{
    for (CodePage cp : {CodePage::Windows1251, CodePage::CP866, CodePage::Windows1250, CodePage::Windows1252,
                        CodePage::CP437, CodePage::ISO8859_2}) {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = DecodeCodePage(all, cp);
        // Exactly one character per byte: none may be dropped, merged or turned into a pair.
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(EncodeCodePage(text, cp), all) << CodePageName(cp).toStdString();
    }
    // 0x98 is undefined in windows-1251: it still decodes, to U+0098, and comes back.
    EXPECT_EQ(DecodeByte(0x98, CodePage::Windows1251), QChar(0x98));
}

TEST(CodePage, UndefinedByteWhoseValueIsTakenDecodesToReplacement)
{
    // cp857 leaves 0xD5 undefined while 0xE5 is U+00D5.
    EXPECT_EQ(DecodeByte(0xD5, CodePage::CP857), QChar(0xFFFD));
    // If 0xD5 also decoded to U+00D5, two bytes would share one character and encoding would turn
    // 0xD5 into 0xE5. The replacement character itself has no byte in the page, so it cannot be
    // encoded.
    EXPECT_EQ(EncodeChar(QChar(0xD5), CodePage::CP857), std::optional<unsigned char>(0xE5));
    EXPECT_THROW(EncodeCodePage(QStringLiteral("\uFFFD"), CodePage::CP857), ECodePageError);
}

TEST(CodePage, UnmappableCharacterIsAnErrorNamingIt)
{
    struct Case {
        CodePage cp;
        QString text;
        qsizetype position;
        char32_t character;
    };
    // Positions count UTF-16 units from zero: six units stand before the cent sign in the first
    // row. A character outside the basic plane is reported whole, at its first surrogate; a lone
    // surrogate is reported by its own value.
    const Case cases[] = {
        {CodePage::Windows1251, QStringLiteral("Цена 5¢"), 6, 0x00A2},
        {CodePage::Windows1251, QStringLiteral("ab\u4E2D"), 2, 0x4E2D},
        {CodePage::Windows1251, QStringLiteral("x") + QString::fromUcs4(U"\U0001F600"), 1, 0x1F600},
        {CodePage::CP866, QStringLiteral("Ґ"), 0, 0x0490},
        {CodePage::Windows1250, QStringLiteral("Ж"), 0, 0x0416},
        {CodePage::Windows1251, QString(QChar(0xD800)) + QStringLiteral("a"), 0, 0xD800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FirstUnmappable(c.text, c.cp), c.position);
        EXPECT_FALSE(CanEncode(c.text, c.cp));
        try {
            EncodeCodePage(c.text, c.cp);
            ADD_FAILURE() << "no error";
        } catch (const ECodePageError &e) {
            // The exception must agree with FirstUnmappable, so a caller may use either to point
            // at the character.
            EXPECT_EQ(e.Position, c.position);
            EXPECT_EQ(e.Character, c.character);
            EXPECT_TRUE(e.Message().contains(CodePageName(c.cp))) << e.Message().toStdString();
        }
    }
}

TEST(CodePage, SubstituteOnlyWhenAskedAndOnePerCharacter)
{
    // Ж has a byte, 0xC6; the ideograph and the emoji each become one question mark, although the
    // emoji takes two units in the string.
    const QString text = QStringLiteral("Ж中") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    EXPECT_EQ(EncodeCodePage(text, CodePage::Windows1251, '?'), QByteArray("\xC6??z"));
    EXPECT_THROW(EncodeCodePage(text, CodePage::Windows1251), ECodePageError);
    // The shorthand is given no substitute, so it has to raise as well.
    EXPECT_THROW(StringToAnsi(text), EConvertError);
}

TEST(CodePage, AnsiAndOemShorthands)
{
    // These are the cp866 bytes of the two letters.
    EXPECT_EQ(StringToOem(QStringLiteral("Да")), Bytes({0x84, 0xA0}));
    EXPECT_EQ(OemToString(Bytes({0x84, 0xA0})), QStringLiteral("Да"));
    EXPECT_EQ(AnsiToString(StringToAnsi(QStringLiteral("Да"))), QStringLiteral("Да"));
}

TEST(CodePage, NamesResolve)
{
    struct Case {
        const char *name;
        std::optional<CodePage> cp;
    };
    // Letter case and surrounding blanks do not matter. A name that is not recognised gives
    // nullopt and does not raise, and a hyphen is accepted in "windows-1251" but not in "cp-1251".
    const Case cases[] = {
        {"WIN1251", CodePage::Windows1251}, {"win1251", CodePage::Windows1251},
        {"windows-1251", CodePage::Windows1251}, {"1251", CodePage::Windows1251},
        {"cp1251", CodePage::Windows1251},  {"DOS866", CodePage::CP866},
        {"cp866", CodePage::CP866},         {" 866 ", CodePage::CP866},
        {"ISO8859_1", CodePage::ISO8859_1}, {"latin1", CodePage::ISO8859_1},
        {"WIN1250", CodePage::Windows1250}, {"UNICODE_FSS", std::nullopt},
        {"NONE", std::nullopt},             {"", std::nullopt},
        {"cp-1251", std::nullopt},          {"65001", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodePageFromName(QString::fromLatin1(c.name)), c.cp) << c.name;
    EXPECT_EQ(CodePageName(CodePage::Windows1251), QStringLiteral("windows-1251"));
    EXPECT_EQ(CodePageName(CodePage::CP866), QStringLiteral("cp866"));
}
