// Token streams of every language parser over line lists.
#include "TokenStream.h"
#include "engine/parsers/LanguageParsers.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/rtl/SysUtils.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vel;
using vel::test::Stream;

namespace {

// Runs the language parsers over lists of lines and compares the tokens as text. Make looks a
// parser up in ParserClasses by exact name and gives null for an unknown one; with no owner
// component, the returned pointer owns the parser. The table of cases feeds LanguageStream, and
// the tests after it cover word lists, component behaviour, line ends, saved states and colouring.
std::unique_ptr<TStringsParser> Make(const char *name)
{
    for (const auto &c : ParserClasses())
        if (qstrcmp(c.Name, name) == 0)
            return std::unique_ptr<TStringsParser>(c.Create(nullptr));
    return nullptr;
}

struct LangCase {
    const char *Parser;
    const char16_t *Text;  // lines separated by \n
    const char16_t *Expected;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a failing case.
void PrintTo(const LangCase &c, std::ostream *os) { *os << c.Parser << ": " << QString::fromUtf16(c.Text).toStdString(); }

class LanguageStream : public ::testing::TestWithParam<LangCase> {};

TEST_P(LanguageStream, Tokens)
{
    auto p = Make(GetParam().Parser);
    ASSERT_TRUE(p);
    // SetStrings keeps a pointer, so the list has to outlive the scan.
    const TStringList lines(QString::fromUtf16(GetParam().Text).split(u'\n'));
    p->SetStrings(&lines);
    // Comments are kept and literals stay undecoded, which is why 'a'#13 appears as written.
    EXPECT_EQ(Stream(*p), QString::fromUtf16(GetParam().Expected));
}

// No token spans two lines: a comment, string or directive that runs on gives one piece per line,
// such as { c and d }. 0xZ is no number, so 0 comes out as a Chr and xZ as a Sym. In Perl a quote
// after $ opens no string, and << starts a here-text when a word or quoted name follows, up to the
// line holding that name; in 1 << 2 it is two plain characters.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageStream, ::testing::Values(
    LangCase{"TDelphiParser", u"x := 'a'#13;\n{ c\nd } y", u"Sym(x) Chr(:) Chr(=) Str('a'#13) Chr(;) Com({ c) Com(d }) Sym(y)"},
    LangCase{"TDFMParser", u"object Form1: TForm1\n  Caption = 'A'#39\nend", u"Res(object) Sym(Form1) Chr(:) Sym(TForm1) Sym(Caption) Chr(=) Str('A'#39) Res(end)"},
    LangCase{"TVBScriptParser", u"x = 1 Rem note", u"Sym(x) Chr(=) Int(1) Com(Rem note)"},
    LangCase{"TVBScriptParser", u"' note\nRemark = &H1F &x", u"Com(' note) Sym(Remark) Chr(=) Int(&H1F) Chr(&) Sym(x)"},
    LangCase{"TVBScriptParser", u"s = \"a\"\"b\" & \"open", u"Sym(s) Chr(=) Str(\"a\"\"b\") Chr(&) Str(\"open)"},
    LangCase{"TJavaScriptParser", u"s = \"a\\\"b\"; t = \"c\\\\\" + 1", u"Sym(s) Chr(=) Str(\"a\\\"b\") Chr(;) Sym(t) Chr(=) Str(\"c\\\\\") Chr(+) Int(1)"},
    LangCase{"TJavaScriptParser", u"0x1F 0xZ 012 1.5", u"Int(0x1F) Chr(0) Sym(xZ) Int(012) Flt(1.5)"},
    LangCase{"TJavaScriptParser", u"Function function /* a\nb */ c // d", u"Sym(Function) Res(function) Com(/* a) Com(b */) Sym(c) Com(// d)"},
    LangCase{"TCParser", u"#define X 1 // one\nint y;", u"Pre(#define X 1 ) Com(// one) Res(int) Sym(y) Chr(;)"},
    LangCase{"TCParser", u"#define A \\\n  2\nB", u"Pre(#define A \\) Pre(  2) Sym(B)"},
    LangCase{"TCParser", u"10UL 5ui64 0x1Fu 7 'c'", u"Int(10UL) Int(5ui64) Int(0x1Fu) Int(7) Str('c')"},
    LangCase{"TCPPParser", u"class __int64 Class", u"Res(class) Res(__int64) Sym(Class)"},
    LangCase{"TPythonParser", u"s = '''a\nb ' c\nd''' + \"x\" # c", u"Sym(s) Chr(=) Str('''a) Str(b ' c) Str(d''') Chr(+) Str(\"x\") Com(# c)"},
    LangCase{"TPythonParser", u"\"\"\"doc\n\"\"\" DEF", u"Str(\"\"\"doc) Str(\"\"\") Res(DEF)"},
    LangCase{"TPerlParser", u"$' $#list 'it\\'s' # c", u"Chr($) Chr(') Chr($) Sym(#list) Str('it\\'s') Com(# c)"},
    LangCase{"TPerlParser", u"'at start'\n\"x\" #c", u"Str('at start') Str(\"x\") Com(#c)"},
    LangCase{"TPerlParser", u"print <<END;\ntext here\nEND\nmy $x", u"Sym(print) Str(<<END;) Str(text here) Str(END) Res(my) Chr($) Sym(x)"},
    LangCase{"TPerlParser", u"print <<\"MY END\";\nMY END\n1 << 2", u"Sym(print) Str(<<\"MY END\";) Str(MY END) Int(1) Chr(<) Chr(<) Int(2)"},
    LangCase{"TSqlParser", u"select a - b -- note\n/* c */ 'it''s' \"Q\"", u"Res(select) Sym(a) Chr(-) Sym(b) Com(-- note) Com(/* c */) Str('it''s') Str(\"Q\")"},
    LangCase{"THTMLParser", u"<a href=\"x\">t</b>", u"Tag(<a) Par(href) Str(\"x\") Tag(>) Sym(t) Tag(</b) Tag(>)"},
    LangCase{"THTMLParser", u"<!-- c -->x", u"Com(<!-) Com(-) Com(c -->) Sym(x)"},
    LangCase{"THTMLParser", u"<!-- a\nb --> y", u"Com(<!-) Com(-) Com(a) Com(b -->) Sym(y)"}));

TEST(LanguageParsers, CaseRulesAndWordCounts)
{
    const struct {
        const char *Parser;
        int Words;
        bool CaseSensitive;
    } table[] = {{"TDelphiParser", cMaxDelphiResWords, false}, {"TDFMParser", cMaxDFMResWords, false},
                 {"TVBScriptParser", cMaxVBScrResWords, false}, {"TJavaScriptParser", cMaxJScrResWords, true},
                 {"TCParser", cMaxCResWords, true}, {"TCPPParser", cMaxCppResWords, true},
                 {"TPythonParser", cMaxPythonResWords, false}, {"TPerlParser", cMaxPerlScrResWords, true},
                 {"TSqlParser", SqlWordsNum, false}, {"THTMLParser", 0, false}};
    for (const auto &row : table) {
        auto p = Make(row.Parser);
        ASSERT_TRUE(p) << row.Parser;
        EXPECT_EQ(p->SortedResWords().Count(), row.Words) << row.Parser;
        EXPECT_EQ(p->CaseSensitive(), row.CaseSensitive) << row.Parser;
    }
    // The table has ten rows; a parser added to ParserClasses without a row here fails this check.
    EXPECT_EQ(ParserClasses().size(), 10u);
}

TEST(LanguageParsers, AreComponentsWithOwnersAndNames)
{
    TComponent owner(nullptr);
    auto *p = new TPerlParser(&owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(p->ClassName(), u"TPerlParser");
    int changes = 0;
    p->AddChangeListener([&] { ++changes; });
    // TPerlParser starts case-sensitive, so this is a real change and the listener runs once.
    p->SetCaseSensitive(false);
    EXPECT_EQ(changes, 1);
    LanguageParsers::Register();
    for (const auto &c : ParserClasses())
        EXPECT_EQ(GetClass(QString::fromLatin1(c.Name)), c.Class) << c.Name;
}

TEST(StringsParser, LineEndsWhenSignificant)
{
    TDelphiParser p;
    const TStringList lines({"a", "{ one", "two", "three } b", "", "c"});
    p.EOLIsSignificant = true;
    p.SetStrings(&lines);
    // Six lines give four tokEOL: the lines "{ one" and "two" end inside the comment and report
    // none, while the empty line reports one.
    EXPECT_EQ(Stream(p), u"Sym(a) EOL() Com({ one) Com(two) Com(three }) Sym(b) EOL() EOL() Sym(c) EOL()");
    EXPECT_EQ(p.LinePos, lines.Count());
}

TEST(StringsParser, NeedsItsLines)
{
    TDelphiParser p;
    try {
        // ValidateStrings runs before any scanning, so a missing list throws instead of looking
        // like an empty text.
        p.NextToken();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), SErrStringsNotSet);
    }
}

TEST(StringsParser, SavedStatesSurviveAReloadedLine)
{
    TDelphiParser p;
    TStringList lines({"a b", "c d"});
    p.SetStrings(&lines);
    p.NextToken();
    p.NextToken();  // b
    p.PushState();
    EXPECT_EQ(p.NextTokenStr(), u"c");
    EXPECT_EQ(p.NextTokenStr(), u"d");
    p.PopState();
    EXPECT_EQ(p.LinePos, 0);
    EXPECT_EQ(p.TokenString(), u"b");
    EXPECT_EQ(p.NextTokenStr(), u"c");
    // A line shortened after the state was saved does not send the scan past its end.
    p.PushState();
    // The state was saved just after c, at offset 1. With the line now empty, TokenDataToState
    // pulls both pointers back to offset 0, and the scan goes on to the end.
    lines.Put(1, QString());
    p.PopState();
    EXPECT_EQ(p.NextToken(), tokEOF);
    p.SetLinePos(0);
    EXPECT_EQ(p.NextTokenStr(), u"a");
}

TEST(StringsParser, ColouringCarriesTheStateBetweenLines)
{
    TPythonParser p;
    QByteArray colours;
    qint32 state = p.ColorString(QStringLiteral("x = '''doc"), psNormal, colours);
    EXPECT_EQ(state, psString);
    state = p.ColorString(QStringLiteral("end''' y"), state, colours);
    EXPECT_EQ(state, psNormal);
    // One byte per character of the second line only: six for end''', one for the blank, one for
    // y. The length is given because the array holds a zero byte, which would end a C string.
    EXPECT_EQ(colours, QByteArray("\x01\x01\x01\x01\x01\x01\x00\x03", 8));
}

} // namespace
