// The Pascal-like syntax of the tokenizer: token kinds, line ends, reserved
// words, saved states, errors and colouring.
#include "TokenStream.h"
#include "engine/parsers/CustomDCParser.h"
#include "platform/rtl/SysUtils.h"
#include <gtest/gtest.h>

using namespace vel;
using vel::test::Stream;

namespace {

// Holds one parser set to the Delphi syntax. Scan gives it a new text and returns the tokens as
// one line of Kind(text) entries. The parser lives on between calls, so its line counter and
// switches such as case sensitivity carry over to the next text.
struct DelphiScanner {
    TCustomDCParser p;
    DelphiScanner() { p.InitDelphiSyntax(); }
    QString Scan(const QString &text)
    {
        p.SetLinePtr(text);
        return Stream(p);
    }
};

// Both pointers refer to string literals, which live as long as the program, so the cases can be
// copied freely. Expected lists the tokens in order with a blank between them; an empty text gives
// an empty list.
struct StreamCase {
    const char16_t *Text;
    const char16_t *Expected;
};

class DelphiStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DelphiStream, Tokens)
{
    DelphiScanner s;
    EXPECT_EQ(s.Scan(QString::fromUtf16(GetParam().Text)), QString::fromUtf16(GetParam().Expected));
}

// Points worth knowing before changing the scanner: in 1..2 the integer must not take the first
// dot, while 2e and 3E+ are float tokens even without exponent digits. Inside asm the text is
// split at blanks, so "eax," is one token, and an empty Asm token comes before the closing end
// even when the block is empty. The star of (*) opens the comment and cannot close it as well.
INSTANTIATE_TEST_SUITE_P(Pascal, DelphiStream, ::testing::Values(
    StreamCase{u"", u""},
    StreamCase{u"  \r\n\t \n  ", u""},
    StreamCase{u"1..2", u"Int(1) Chr(.) Chr(.) Int(2)"},
    StreamCase{u"1.5e-3 2e 3E+ 7.", u"Flt(1.5e-3) Flt(2e) Flt(3E+) Int(7) Chr(.)"},
    StreamCase{u"$ $1F $x", u"Int($) Int($1F) Int($) Sym(x)"},
    StreamCase{u"#13#10'ab''c'#$41", u"Str(#13#10'ab''c'#$41)"},
    StreamCase{u"'' 'a''' '''", u"Str('') Str('a''') Str(''')"},
    StreamCase{u"(* x *) (a", u"Com((* x *)) Chr(() Sym(a)"},
    StreamCase{u"(*) still open", u"Com((*) still open)"},
    StreamCase{u"a:=b<=c", u"Sym(a) Chr(:) Chr(=) Sym(b) Chr(<) Chr(=) Sym(c)"},
    StreamCase{u"// note\r\nx / y", u"Com(// note) Sym(x) Chr(/) Sym(y)"},
    StreamCase{u"{ one\r\ntwo\r\nthree } x", u"Com({ one) Com(two) Com(three }) Sym(x)"},
    StreamCase{u"begin End _x1", u"Res(begin) Res(End) Sym(_x1)"},
    StreamCase{u"asm mov eax, 1 end", u"Res(asm) Asm(mov) Asm(eax,) Asm(1) Asm() Res(end)"},
    StreamCase{u"asm endx xend end;", u"Res(asm) Asm(endx) Asm(xend) Asm() Res(end) Chr(;)"},
    StreamCase{u"asm\nend", u"Res(asm) Asm() Res(end)"},
    StreamCase{u"asm { c } nop end", u"Res(asm) Com({ c }) Asm(nop) Asm() Res(end)"},
    // Characters beyond Latin scan as 8-bit letters did: in strings and
    // comments as text, elsewhere one character per token.
    StreamCase{u"'Привет' { Комментарий } Я", u"Str('Привет') Com({ Комментарий }) Chr(Я)"},
    StreamCase{u"\U0001F600x", u"Chr(\U0001F600) Sym(x)"}));

TEST(Tokenizer, EveryLineEndFormCountsOnce)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("a\rb\nc\r\nd\n\re\r\rf"));
    QList<int> lines;
    QList<int> columns;
    while (s.p.NextToken() != tokEOF) {
        lines << s.p.LinePos;
        columns << s.p.GetTokenCharPos();
    }
    EXPECT_EQ(lines, QList<int>({0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(columns, QList<int>({0, 0, 0, 0, 0, 0}));
}

// Three line ends come before x, two of them within the asm block, so the zero-based line is 3.
TEST(Tokenizer, LinesInsideAsmBlocksAreCounted)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("asm\n mov\n end;\nx"));
    while (s.p.NextToken() != tokEOF && s.p.TokenString() != u"x") {
    }
    EXPECT_EQ(s.p.LinePos, 3);
}

// A string without its closing quote ends at the line end and keeps its opening quote in the text.
// The flag describes the latest token, so the next, complete string clears it.
TEST(Tokenizer, UnterminatedStringIsFlaggedAndCleared)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("'abc\n'ok' #13"));
    EXPECT_EQ(s.p.NextToken(), tokString);
    EXPECT_EQ(s.p.TokenString(), u"'abc");
    EXPECT_TRUE(s.p.UnterminatedString());
    EXPECT_EQ(s.p.NextToken(), tokString);
    EXPECT_FALSE(s.p.UnterminatedString());
    EXPECT_EQ(s.p.LinePos, 1);
}

// The state tells the two comment forms apart, because each needs its own closing mark on a later
// line.
TEST(Tokenizer, CommentStateSurvivesLineEnds)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("{ a\nb"));
    s.p.NextToken();
    EXPECT_EQ(s.p.ParserState(), psComment);
    // Leaves the open brace comment, so that the second text starts from the normal state whatever
    // the first one left behind.
    s.p.SetParserState(psNormal);
    s.p.SetLinePtr(QStringLiteral("(*)"));
    s.p.NextToken();
    EXPECT_EQ(s.p.ParserState(), psComment2);
}

// A word's number is its position in the sorted list. Callers pass these numbers as literals, such
// as 8 for begin in CheckResWord, so adding or removing a word shifts the words after it and
// breaks them.
TEST(Tokenizer, PascalWordNumbersAreFixed)
{
    DelphiScanner s;
    const auto &words = s.p.SortedResWords();
    ASSERT_EQ(words.Count(), cMaxDelphiResWords);
    const struct {
        const char16_t *Word;
        int Id;
    } fixed[] = {{u"absolute", 0}, {u"begin", 8}, {u"end", 26}, {u"function", 38}, {u"implementation", 41},
                 {u"procedure", 67}, {u"read", 74}, {u"write", 102}, {u"xor", 104}};
    for (const auto &f : fixed) {
        EXPECT_TRUE(s.p.FindResWord(QStringView(f.Word).toString().toUpper()));
        EXPECT_EQ(s.p.ResWordID(), f.Id);
    }
    // Finding each word at its own position shows that the list is in the order the search expects
    // and holds no duplicates.
    for (int i = 0; i < words.Count(); ++i) {
        ASSERT_TRUE(s.p.FindResWord(words[i]));
        EXPECT_EQ(s.p.ResWordID(), i);
    }
    EXPECT_FALSE(s.p.FindResWord(u"beginx"));
}

// With case sensitivity on, Begin is an ordinary symbol and just the listed spelling is reserved.
// Switching it off again must take effect on the same parser.
TEST(Tokenizer, CaseSensitiveWords)
{
    DelphiScanner s;
    s.p.SetCaseSensitive(true);
    EXPECT_EQ(s.Scan(QStringLiteral("Begin begin")), u"Sym(Begin) Res(begin)");
    s.p.SetCaseSensitive(false);
    s.p.SetLinePtr(QStringLiteral("Begin"));
    EXPECT_EQ(s.p.NextToken(), tokResWord);
    EXPECT_EQ(s.p.ResWordID(), 8);
}

// Five entries leave two: blanks are cut, empty entries are dropped, and Alpha and ALPHA count as
// the same word with the first spelling kept.
TEST(Tokenizer, WordListIsTrimmedAndDeduplicated)
{
    TCustomDCParser p;
    p.SetResWords({QStringLiteral("  beta "), QString(), QStringLiteral("Alpha"), QStringLiteral("ALPHA"),
                   QStringLiteral("   ")});
    ASSERT_EQ(p.SortedResWords().Count(), 2);
    EXPECT_EQ(p.SortedResWords()[0], u"Alpha");
    EXPECT_EQ(p.SortedResWords()[1], u"beta");
}

TEST(Tokenizer, ErrorsCarryThePositionAndNoFormatting)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("a\n  b"));
    s.p.NextToken();
    s.p.NextToken();
    try {
        s.p.Error(QStringLiteral("Unknown directive : 100%s"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Unknown directive : 100%s Строка:2, Столбец:3. ");
    }
    try {
        // An argument is inserted as plain text: the %d inside the first one must not be read as
        // another format mark.
        s.p.ErrorFmt(QStringLiteral("ожидается %s, но обнаружено %s "), {QStringLiteral("a%d"), "b"});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"ожидается a%d, но обнаружено b  Строка:2, Столбец:3. ");
    }
    s.p.SetLinePtr(QStringLiteral("x"));
    s.p.LinePos = 0;  // a new text does not reset the line counter
    s.p.NextToken();
    try {
        s.p.CheckResWord(8);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"begin expected Строка:1, Столбец:1. ");
    }
    try {
        s.p.CheckChar(u';');
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"';' expected Строка:1, Столбец:1. ");
    }
}

// States form a stack numbered from 0. SetInternalState(1) restores b and drops that entry with
// the one above it, which leaves entry 0 for PopState. A number out of range throws and leaves the
// stack as it was.
TEST(Tokenizer, PeekAndSavedStates)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("a\nb c d"));
    s.p.NextToken();
    EXPECT_EQ(s.p.PeekValidTokenStr(), u"b");
    EXPECT_EQ(s.p.TokenString(), u"a");
    // The next token reads b, but it is a symbol and not a character token, so the character check
    // fails.
    EXPECT_TRUE(s.p.IsPeekTokenChar(u'b') == false);
    const int first = s.p.PushState();  // at a
    s.p.NextToken();
    s.p.PushState();                    // at b
    s.p.NextToken();
    s.p.PushState();                    // at c
    s.p.NextToken();
    EXPECT_EQ(s.p.GetInternalState(), 2);
    EXPECT_THROW(s.p.SetInternalState(5), Exception);
    s.p.SetInternalState(1);
    EXPECT_EQ(s.p.TokenString(), u"b");
    EXPECT_EQ(s.p.LinePos, 1);
    EXPECT_EQ(s.p.GetInternalState(), first);
    s.p.PopState();
    EXPECT_EQ(s.p.TokenString(), u"a");
    EXPECT_EQ(s.p.LinePos, 0);
    EXPECT_THROW(s.p.PopState(), Exception);
    EXPECT_THROW(s.p.SoftPopState(), Exception);
}

// A saved state brings back its text as well as its position, so scanning goes on in the first
// text after the second one was set.
TEST(Tokenizer, SavedStatesKeepTheirTextAlive)
{
    DelphiScanner s;
    s.p.SetLinePtr(QString::fromLatin1("first second"));  // heap text, so a dangling read shows under ASan
    s.p.NextToken();
    s.p.PushState();
    s.p.SetLinePtr(QString::fromLatin1("other"));
    s.p.NextToken();
    s.p.PopState();
    EXPECT_EQ(s.p.TokenString(), u"first");
    EXPECT_EQ(s.p.NextTokenStr(), u"second");
}

// With a soft entry at a and a plain one at b, the first SoftPopState returns false and goes to a
// without removing anything. Once b is popped, the soft entry is on top, so the second call
// returns true and empties the stack, shown as -1.
TEST(Tokenizer, SoftStates)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("a b c d"));
    s.p.NextToken();
    s.p.SoftPushState();  // at a
    s.p.NextToken();
    s.p.PushState();      // at b
    s.p.NextToken();
    // The top is not soft: the nearest soft state is restored and kept.
    EXPECT_FALSE(s.p.SoftPopState());
    EXPECT_EQ(s.p.TokenString(), u"a");
    EXPECT_EQ(s.p.GetInternalState(), 1);
    s.p.PopState();       // back to b
    EXPECT_EQ(s.p.TokenString(), u"b");
    EXPECT_TRUE(s.p.SoftPopState());
    EXPECT_EQ(s.p.TokenString(), u"a");
    EXPECT_EQ(s.p.GetInternalState(), -1);
    EXPECT_EQ(s.p.SkipTokens(2), tokSymbol);
    EXPECT_EQ(s.p.TokenString(), u"c");
    // Skipping no tokens returns the kind of the current one and stays on c.
    EXPECT_EQ(s.p.SkipTokens(0), tokSymbol);
    EXPECT_FALSE(s.p.IsPeekTokenResWord(8));
    EXPECT_TRUE(s.p.IsPeekTokenChar(u'd') == false);
    EXPECT_EQ(s.p.PeekToken(), tokSymbol);
    EXPECT_EQ(s.p.TokenString(), u"c");
}

TEST(Tokenizer, SkipsAndChecks)
{
    DelphiScanner s;
    s.p.SetLinePtr(QStringLiteral("x { c } ; begin y"));
    s.p.NextToken();
    EXPECT_TRUE(s.p.SkipToChar(u';'));
    EXPECT_TRUE(s.p.SkipToResWord(8));
    EXPECT_NO_THROW(s.p.CheckResWord(8));
    EXPECT_THROW(s.p.CheckNextChar(u';'), Exception);  // y is a symbol
    // The symbol y is the last token, so the search runs to the end of the text.
    EXPECT_FALSE(s.p.SkipToChar(u';'));
    EXPECT_TRUE(s.p.ParserEOF());
}

// Each character gets one colour byte, and the returned state is passed in with the next line so
// that an open comment goes on there.
TEST(Tokenizer, Colouring)
{
    DelphiScanner s;
    QByteArray colours;
    qint32 state = s.p.ColorString(QStringLiteral("a 'b' (* c"), psNormal, colours);
    EXPECT_EQ(state, psComment2);
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first one.
    EXPECT_EQ(colours, QByteArray("\x03\x00\x01\x01\x01\x00\x02\x02\x02\x02", 10));
    state = s.p.ColorString(QStringLiteral("d *) 1"), state, colours);
    EXPECT_EQ(state, psNormal);
    EXPECT_EQ(colours, QByteArray("\x02\x02\x02\x02\x00\x04", 6));
    s.p.OnGetColorData = [](TCustomDCParser *, qint32 kind, QByteArray &c, const QString &) {
        if (kind == tokSymbol)
            c = "zz";  // longer than the token: cut back
    };
    s.p.ColorString(QStringLiteral("x 1"), psNormal, colours);
    EXPECT_EQ(colours, QByteArray("z\x00\x04", 3));
}

// The scanner accepts 2e as a float token, but the conversion refuses it. Blanks around the number
// are allowed, a decimal comma is not.
TEST(Tokenizer, FloatTextIgnoresTheLocale)
{
    EXPECT_DOUBLE_EQ(double(GetFloatFromString(QStringLiteral("1.5e-3"))), 0.0015);
    EXPECT_DOUBLE_EQ(double(GetFloatFromString(QStringLiteral(" 2.25 "))), 2.25);
    EXPECT_DOUBLE_EQ(double(GetFloatFromString(QStringLiteral("-.5"))), -0.5);
    for (const char *bad : {"2e", "1,5", "", "e5", "1.2.3", "nan", "inf", "1e+"})
        EXPECT_THROW(GetFloatFromString(QString::fromLatin1(bad)), EConvertError) << bad;
}

} // namespace
