// Conditional compilation, directives and decoded string values.
#include "TokenStream.h"
#include "engine/parsers/ModuleParser.h"
#include "platform/rtl/SysUtils.h"
#include <gtest/gtest.h>

using namespace vel;
using vel::test::Stream;

namespace {

// Checks which text survives conditional directives, which errors misplaced directives raise and
// how string literals are decoded. Valid scans a whole text and leaves comments out, so the result
// shows just the live code. The tests that need a single token, its decoded value or an error
// position call the parser directly.
QString Valid(TModuleParser &p, const QString &text)
{
    p.SetLinePtr(text);
    return Stream(p, true);
}

struct CondCase {
    const char16_t *Text;
    const char16_t *Expected;
};

class Conditionals : public ::testing::TestWithParam<CondCase> {};

TEST_P(Conditionals, SkipsExcludedBranches)
{
    TModuleParser p;
    EXPECT_EQ(Valid(p, QString::fromUtf16(GetParam().Text)), QString::fromUtf16(GetParam().Expected));
    // -1 is the value with no level open, so this also checks that the closing directives undid
    // every opening one.
    EXPECT_EQ(p.ConditionalDepth(), -1);
}

// A new parser has MSWINDOWS, VER130 and WIN32 defined, so {$IFDEF WIN32} is live, while LINUX and
// VER140 count as undefined. A plain name in {$IF} is true only when defined. A {$DEFINE} inside a
// skipped branch has no effect, so Y stays undefined.
INSTANTIATE_TEST_SUITE_P(Directives, Conditionals, ::testing::Values(
    CondCase{u"{$IFDEF X} a {$ELSE} b {$ENDIF}", u"Sym(b)"},
    CondCase{u"{$DEFINE X}{$IFDEF X} a {$ELSE} b {$ENDIF}", u"Sym(a)"},
    CondCase{u"{$ifdef win32}a{$endif}{$IFNDEF MSWINDOWS}b{$ENDIF}", u"Sym(a)"},
    // A nested level inside a skipped branch stays skipped, ELSE included.
    CondCase{u"{$IFDEF X} {$IFDEF WIN32} a {$ELSE} b {$ENDIF} c {$ELSE} d {$ENDIF} e",
             u"Sym(d) Sym(e)"},
    CondCase{u"{$IFDEF WIN32} {$IFDEF X} a {$ELSE} b {$ENDIF} {$ENDIF}", u"Sym(b)"},
    CondCase{u"{$IFOPT R+} a {$ENDIF}", u"Sym(a)"},
    CondCase{u"{$IF SOMETHING} a {$IFEND}", u""},
    CondCase{u"{$DEFINE SOMETHING}{$IF SOMETHING} a {$IFEND}", u"Sym(a)"},
    CondCase{u"{$IF DEFINED(LINUX) AND DEFINED(VER140)} a {$ELSE} b {$ENDIF}", u"Sym(b)"},
    CondCase{u"{$IF NOT (DEFINED(LINUX) AND DEFINED(VER140))} a {$ENDIF}", u"Sym(a)"},
    CondCase{u"{$IFDEF ConditionalExpressions} a {$ENDIF}", u"Sym(a)"},
    CondCase{u"{$DEFINE X}{$UNDEF X}{$UNDEF NEVER}{$IFDEF X} a {$ENDIF} b", u"Sym(b)"},
    CondCase{u"{$IFDEF X}{$DEFINE Y}{$ENDIF}{$IFDEF Y} a {$ENDIF}", u""},
    CondCase{u"{$UNKNOWN x} {$R+} {$I-} a", u"Sym(a)"},
    CondCase{u"{$IFDEF\nWIN32} a\n{$ENDIF}", u"Sym(a)"}));

TEST(ModuleParser, DefaultsAndIgnoredDefines)
{
    TModuleParser p;
    EXPECT_EQ(p.Defines().Strings(), QStringList({"MSWINDOWS", "VER130", "WIN32"}));
    EXPECT_EQ(p.GetDelphiVer(), TDelphiVer::dvDelphi5);
    EXPECT_EQ(p.Directives().Count(), cDirectivesNum);
    p.SetIgnoreDefines({QStringLiteral("DEBUG"), QStringLiteral("TRACE")});
    EXPECT_EQ(p.IgnoreDefinesAsLine(), u"DEBUG;TRACE");
    EXPECT_EQ(Valid(p, QStringLiteral("{$DEFINE debug}{$IFDEF DEBUG} a {$ENDIF}")), u"");
    // {$DEFINE debug} matches the ignored DEBUG without regard to case, so just the three defaults
    // remain.
    EXPECT_EQ(p.Defines().Count(), 3);
    p.SetPlatformKind(pkLinux);
    EXPECT_TRUE(p.DefineIsDefined(QStringLiteral("linux")));
    EXPECT_FALSE(p.DefineIsDefined(QStringLiteral("WIN64")));
}

TEST(ModuleParser, DirectiveErrors)
{
    for (const char *text : {"{$ELSE}", "{$ENDIF}", "{$IFEND}"}) {
        // With a new parser no level is open, so $ELSE or a closing directive has nothing to
        // match.
        TModuleParser p;
        p.SetLinePtr(QString::fromLatin1(text));
        try {
            p.NextToken();
            FAIL() << text;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(u"Неправильная директива компилятора: \"$")) << e.what();
            // Messages count lines from 1, while LinePos counts from 0.
            EXPECT_TRUE(e.Message().contains(u" Строка:1, Столбец:")) << e.what();
        }
    }
}

TEST(ModuleParser, ThirtyTwoLevelsAndNoMore)
{
    QString ok;
    for (int i = 0; i < MaxIfDefLevel; ++i)
        ok += QStringLiteral("{$IFDEF WIN32}");
    ok += QStringLiteral("a");
    for (int i = 0; i < MaxIfDefLevel; ++i)
        ok += QStringLiteral("{$ENDIF}");
    TModuleParser p;
    EXPECT_EQ(Valid(p, ok), u"Sym(a)");
    try {
        // One more opening makes 33, and the throw comes before a is reached.
        Valid(p, QStringLiteral("{$IFDEF WIN32}") + ok);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Разрешено только 32 вложенных уровней директив компилятора"));
    }
}

TEST(ModuleParser, StringValuesAreDecoded)
{
    TModuleParser p;
    // Pieces that touch form one token and a blank ends it: #13#10'ab''c'#$41 is one value, with
    // '' giving one quote and #$41 the letter A. In #321, 321 - 256 = 65, again A. A # with no
    // digits gives character 0.
    p.SetLinePtr(QStringLiteral("#13#10'ab''c'#$41 'Привет'#200 'x'#321 #"));
    ASSERT_EQ(p.NextToken(), tokString);
    EXPECT_EQ(p.TokenString(), QStringLiteral("\r\nab'cA"));
    ASSERT_EQ(p.NextToken(), tokString);
    // Codes are windows-1251 bytes, taken modulo 256.
    EXPECT_EQ(p.TokenString(), QStringLiteral("ПриветИ"));
    ASSERT_EQ(p.NextToken(), tokString);
    EXPECT_EQ(p.TokenString(), QStringLiteral("xA"));
    ASSERT_EQ(p.NextToken(), tokString);
    EXPECT_EQ(p.TokenString(), QString(QChar(0)));
    EXPECT_EQ(DecodeStringLiteral(u"'it''s'"), u"it's");
}

TEST(ModuleParser, DirectiveChainsDoNotExhaustTheStack)
{
    QString text;
    // The openings never close; a parser that called itself for each would go 5000 calls deep.
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("{$");
    TModuleParser p;
    p.SetLinePtr(text);
    EXPECT_NO_THROW(Stream(p));
    QString codes(200000, QChar(u'#'));
    // The first text ends inside an open directive, so the state is put back to normal before the
    // new text.
    p.SetParserState(psNormal);
    p.SetLinePtr(codes);
    EXPECT_EQ(p.NextToken(), tokString);
    EXPECT_EQ(p.NextToken(), tokEOF);
}

} // namespace
