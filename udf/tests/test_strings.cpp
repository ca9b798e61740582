/*
 * Exercises the library's text functions: case mapping, word search, trimming, cutting, replacing
 * and reading blobs. Case mapping changes the caller's buffer and returns it, while the other
 * functions that return text have their result passed through UdfModule::Take, which yields a
 * string and can report NULL. Cyrillic samples go through W, which gives one byte per letter. Many
 * cases sit just past a length limit, because some functions stop at 255 characters, some at
 * CRLUDF_LONG_TEXT, and others take the whole text. FakeBlob plays the server's side for the blob
 * tests.
 */
#include "UdfTest.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace vel::udf;
using namespace vel::udf::test;

namespace {

TEST(UdfStrings, CaseMappingCoversLatinAndRussianOnly)
{
    std::string s = W("Привет, World 42 ёлка Ёж іїєґ ІЇЄҐ");
    char *buffer = s.data();
    EXPECT_EQ(Udf().rupper(buffer), buffer) << "maps in place";
    EXPECT_EQ(s, W("ПРИВЕТ, WORLD 42 ЁЛКА ЁЖ іїєґ ІЇЄҐ"));
    // Works on the uppercase result of the call before, so the capitals of the first text do not
    // return; the Ukrainian letters keep their case through both calls.
    EXPECT_EQ(Udf().rlower(buffer), buffer);
    EXPECT_EQ(s, W("привет, world 42 ёлка ёж іїєґ ІЇЄҐ"));
}

// Every byte against the code page's own letters: Latin and Russian letters have a
// partner, all else (Ukrainian letters, signs, controls) stays.
TEST(UdfStrings, CaseMappingOfEveryByte)
{
    // U+0410 to U+044F runs from А to я without a break; Ё (U+0401) and ё (U+0451) lie outside
    // that run and need naming.
    auto russian = [](QChar c) { return (c >= QChar(0x410) && c <= QChar(0x44F)) || c == QChar(0x401) || c == QChar(0x451); };
    // Starts at 1 because a zero byte would end the string.
    for (int b = 1; b < 256; ++b) {
        const QChar c = vel::DecodeByte(static_cast<unsigned char>(b), vel::CodePage::Windows1251);
        const bool letter = (c.unicode() < 128 && c.isLetter()) || russian(c);
        auto expect = [&](QChar mapped) {
            // Encodes only when the byte is a letter with a partner. The micro sign, for one, has
            // a capital outside the code page, so there would be no byte to read.
            return letter ? *vel::EncodeChar(mapped, vel::CodePage::Windows1251) : static_cast<unsigned char>(b);
        };
        char one[2] = {static_cast<char>(b), 0};
        EXPECT_EQ(static_cast<unsigned char>(*Udf().rupper(one)), expect(c.toUpper())) << b;
        // The call above mapped the buffer in place, so the byte has to be put back.
        one[0] = static_cast<char>(b);
        EXPECT_EQ(static_cast<unsigned char>(*Udf().rlower(one)), expect(c.toLower())) << b;
    }
    std::string longText(5000, 'a');
    Udf().rupper(longText.data());
    EXPECT_EQ(longText, std::string(5000, 'A')) << "no length limit";
}

TEST(UdfStrings, Findword)
{
    // The position goes in counted from 0 and comes back one past the character that ended the
    // word. In "abc def" from 3, the blank is skipped, "def" fills 4-6, the end is 7 and the
    // result 8. INT_MAX stays as it is, since one more would overflow.
    const struct {
        const char *s;
        int position;
        const char *word;
        int positionAfter;
    } cases[] = {
        {"abc def", 0, "abc", 4},
        {"abc def", 2, "c", 4},  // the scan starts at the third character
        {"abc def", 3, "def", 8},
        {"  x1-y2", 0, "x1", 5},
        {"abc", 3, "", 4},
        {"abc", -7, "abc", 4},   // before the start counts as the first character
        {"abc", INT_MIN, "abc", 4},
        {"abc", INT_MAX, "", INT_MAX},
        {"", 0, "", 1},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, because findword writes the new position back.
        int position = c.position;
        EXPECT_EQ(UdfModule::Take(Udf().findword(c.s, &position)), c.word) << c.s << " at " << c.position;
        EXPECT_EQ(position, c.positionAfter) << c.s << " at " << c.position;
    }
    const std::string cyrillic = W("слово word");
    int position = 0;
    EXPECT_EQ(UdfModule::Take(Udf().findword(cyrillic.c_str(), &position)), "word") << "Cyrillic letters separate";
}

TEST(UdfStrings, Findnthword)
{
    const std::string longText = std::string(248, ' ') + "first second"; // cut to "first s"
    // By findword's counting, "beta" leaves position 11. That is past the end of the 10 characters
    // of "alpha beta", so "beta" stands, but only at the end of "alpha beta ", where one more scan
    // finds nothing.
    const struct {
        std::string s;
        int n;
        const char *word;
    } cases[] = {
        {"alpha beta gamma", 2, "beta"},
        {"alpha beta gamma", 1, "alpha"},
        {"alpha beta gamma", 3, "gamma"},
        {"alpha beta", 5, "beta"},   // past the last word: the last one found
        {"alpha beta ", 5, ""},      // a trailing blank makes one more, empty, scan
        {W("альфа бета"), 1, ""},    // Cyrillic words are no words
        {"alpha", 0, ""},
        {"alpha", INT_MIN, ""},
        {"alpha", INT_MAX, "alpha"},
        {"", 1, ""},
        {longText, 1, "first"},
        {longText, 2, "s"},          // cut after 255 characters
        {longText, 3, "s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UdfModule::Take(Udf().findnthword(c.s.c_str(), &c.n)), c.word) << c.s << " #" << c.n;
}

TEST(UdfStrings, AlltrimStringlengthSubstr)
{
    EXPECT_EQ(UdfModule::Take(Udf().alltrim("\t a  b \r\n")), "a  b");
    EXPECT_EQ(UdfModule::Take(Udf().alltrim("\x01 x \x01")), "\x01 x \x01") << "other controls stay";
    EXPECT_EQ(UdfModule::Take(Udf().alltrim(" \t\r\n ")), "");
    const std::string longText(300, 'x');
    EXPECT_EQ(UdfModule::Take(Udf().alltrim(longText.c_str())), std::string(255, 'x'));

    EXPECT_EQ(Udf().stringlength("hello"), 5);
    EXPECT_EQ(Udf().stringlength(""), 0);
    EXPECT_EQ(Udf().stringlength(longText.c_str()), 300) << "the whole text";
    EXPECT_EQ(Udf().stringlength(W("ёжик").c_str()), 4);

    // The text to find comes first, and both arguments count only up to 255 characters. "needle"
    // starts at 260 and is not found, while 255 a's followed by "zzz" lose the z's and match at 0.
    const std::string late = std::string(260, 'a') + "needle";
    const struct {
        std::string needle, text;
        int expected;
    } cases[] = {
        {"bc", "abcd", 1}, {"x", "abcd", -1}, {"", "abcd", -1}, {"abcd", "abcd", 0}, {"Bc", "abcd", -1},
        {"abcde", "abcd", -1}, {"needle", late, -1}, {std::string(255, 'a') + "zzz", late, 0},
        {W("жи"), W("ёжик"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Udf().substr(c.needle.c_str(), c.text.c_str()), c.expected) << c.needle;
}

TEST(UdfStrings, Copysubstr)
{
    // from counts from 1, and anything lower is moved up to 1 without shortening count: -100 with
    // 3 still gives "abc". With 3 and INT_MAX, a plain sum of the two would overflow an int.
    const struct {
        int from, count;
        const char *expected;
    } cases[] = {
        {0, 2, "ab"}, {1, 2, "ab"}, {5, 10, "ef"}, {7, 2, ""}, {6, 1, "f"}, {2, 0, ""}, {2, -3, ""},
        {-100, 3, "abc"}, {INT_MIN, INT_MAX, "abcdef"}, {INT_MAX, INT_MAX, ""}, {3, INT_MAX, "cdef"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UdfModule::Take(Udf().copysubstr("abcdef", &c.from, &c.count)), c.expected)
            << c.from << "," << c.count;
    const std::string longText = std::string(5000, 'a') + "end";
    // The text has 5003 characters, so 4990 leaves 14 of them: eleven a's and "end".
    const int from = 4990, count = 100, one = 1, all = INT_MAX;
    EXPECT_EQ(UdfModule::Take(Udf().copysubstr(longText.c_str(), &from, &count)), "aaaaaaaaaaaend") << "no 255 limit";
    EXPECT_EQ(UdfModule::Take(Udf().copysubstr(longText.c_str(), &one, &all)).size(), std::size_t{CRLUDF_LONG_TEXT});
}

TEST(UdfStrings, ReplacestrIt)
{
    // Replacing runs from left to right and does not search what it has put in: "aaa" with "aa" to
    // "b" gives "b" and the leftover "a", and doubling each "a" stops at six.
    const struct {
        const char *s, *from, *to, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},      {"aaa", "a", "aa", "aaaaaa"}, {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},      {"abcabc", "bc", "", "aa"},   {"", "a", "b", ""},
        {"a-b-c", "-", "--", "a--b--c"}, {"Abc", "a", "x", "Abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UdfModule::Take(Udf().replacestr_it(c.s, c.from, c.to)), c.expected) << c.s;
    const std::string longText(3000, 'a');
    const std::string grown = UdfModule::Take(Udf().replacestr_it(longText.c_str(), "a", "aa"));
    EXPECT_EQ(grown, std::string(CRLUDF_LONG_TEXT, 'a')) << "cut at the declared result length";
}

TEST(UdfStrings, CharacterAndCrlf)
{
    // Only the low byte of the code counts: 321 - 256 and -191 + 256 are both 65, "A". 0 and 256
    // give a zero byte, hence an empty text.
    const struct {
        int code;
        const char *expected;
    } cases[] = {{65, "A"}, {321, "A"}, {0, ""}, {256, ""}, {-191, "A"}, {0xC0, "\xC0"}};
    for (const auto &c : cases)
        EXPECT_EQ(UdfModule::Take(Udf().character(&c.code)), c.expected) << c.code;
    EXPECT_EQ(UdfModule::Take(Udf().crlf()), "\r\n");
}

// A blob as the server hands it over: segments read through the callback.
struct FakeBlob {
    explicit FakeBlob(std::vector<std::string> s) : segments(std::move(s)) {}
    std::vector<std::string> segments;
    std::size_t next = 0;
    bool deliverNothing = false;
    std::size_t bytesClaimed = 0;  // when set, more than was offered is claimed delivered
    // The room offered at each call, noted even when nothing is delivered.
    std::vector<unsigned> rooms;

    // Static, to serve as a plain callback; the object comes in through the handle. It returns 1
    // with a segment and 0 when there is none. A segment longer than the room is cut and its rest
    // is lost, as the next call moves on.
    static short GetSegment(void *handle, ISC_UCHAR *buffer, ISC_USHORT room, ISC_USHORT *delivered)
    {
        auto *blob = static_cast<FakeBlob *>(handle);
        blob->rooms.push_back(room);
        *delivered = 0;
        if (blob->deliverNothing || blob->next == blob->segments.size())
            return 0;
        const std::string &segment = blob->segments[blob->next++];
        const std::size_t n = std::min<std::size_t>(segment.size(), room);
        // Copies only what fits the room, so even a false claim in bytesClaimed never writes past
        // the buffer.
        std::memcpy(buffer, segment.data(), n);
        *delivered = static_cast<ISC_USHORT>(blob->bytesClaimed ? blob->bytesClaimed : n);
        return 1;
    }

    // The result points back at this object, which must outlive it. The total length is a
    // parameter so that a test can announce more than the segments hold.
    blobcallback Callback(ISC_LONG totalLength)
    {
        blobcallback b{};
        b.blob_get_segment = &GetSegment;
        b.blob_handle = this;
        b.blob_number_segments = static_cast<ISC_LONG>(segments.size());
        b.blob_total_length = totalLength;
        return b;
    }
    ISC_LONG Total() const
    {
        ISC_LONG total = 0;
        for (const auto &s : segments)
            total += static_cast<ISC_LONG>(s.size());
        return total;
    }
};

std::string BlobText(FakeBlob &blob, ISC_LONG total, bool *isNull = nullptr)
{
    blobcallback b = blob.Callback(total);
    return UdfModule::Take(Udf().blobaspchar(&b), isNull);
}

TEST(UdfStrings, BlobaspcharReadsTheFirst255Bytes)
{
    // 300 bytes in segments of 100: the text is bytes 1-255, trimmed.
    const std::string text = "  " + std::string(250, 'x') + "   " + std::string(45, 'y');
    FakeBlob blob({text.substr(0, 100), text.substr(100, 100), text.substr(200, 100)});
    EXPECT_EQ(BlobText(blob, blob.Total()), std::string(250, 'x'));
    // The first two segments take 100 bytes each: 255 - 100 = 155, then 55. The third fills those
    // 55, and no further read follows.
    EXPECT_EQ(blob.rooms, (std::vector<unsigned>{255, 155, 55})) << "only the room left is offered";

    FakeBlob small({W("  Текст\r\n")});
    EXPECT_EQ(BlobText(small, small.Total()), W("Текст"));
    // The explicit length carries the text past its inner zero byte. The blank after "ab" stays
    // because it is not at an end when the trimming is done.
    FakeBlob withZero({std::string(" ab \0cd ", 9)});
    EXPECT_EQ(BlobText(withZero, withZero.Total()), "ab ") << "trimmed, then ended at the zero byte";
    // Starts as true, so the check below shows that the call cleared it.
    bool isNull = true;
    FakeBlob blanks({"    "});
    EXPECT_EQ(BlobText(blanks, blanks.Total(), &isNull), "");
    EXPECT_FALSE(isNull) << "blanks give the empty text, not NULL";
}

TEST(UdfStrings, BlobaspcharNullAndBrokenReads)
{
    bool isNull = false;
    FakeBlob empty({});
    BlobText(empty, 0, &isNull);
    EXPECT_TRUE(isNull) << "an empty blob gives NULL";
    EXPECT_EQ(Udf().blobaspchar(nullptr), nullptr);
    blobcallback noHandle{};
    // A length other than 0, so that the missing handle and not an empty blob is what gives NULL.
    noHandle.blob_total_length = 10;
    EXPECT_EQ(Udf().blobaspchar(&noHandle), nullptr);

    // A read that delivers nothing before the total length: the text ends there.
    FakeBlob stalls({"abc"});
    EXPECT_EQ(BlobText(stalls, 1000), "abc");
    FakeBlob silent({"abc"});
    silent.deliverNothing = true;
    isNull = true;
    EXPECT_EQ(BlobText(silent, 50, &isNull), "");
    EXPECT_FALSE(isNull);
    // A callback that claims more than the room offered cannot push the text past 255 bytes.
    FakeBlob liar({std::string(200, 'a'), std::string(200, 'b')});
    // The claim uses up all 255 bytes of room, so there is no second read and the b's never
    // arrive. The text still ends after the 200 bytes really copied.
    liar.bytesClaimed = 60000;
    EXPECT_EQ(BlobText(liar, 400), std::string(200, 'a'));
    EXPECT_EQ(liar.rooms, std::vector<unsigned>{255});
}

} // namespace
