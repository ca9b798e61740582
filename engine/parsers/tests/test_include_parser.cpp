// Include files from real temporary folders, and include buffers across
// look-aheads.
#include "TokenStream.h"
#include "engine/parsers/DCIncludeParser.h"
#include "platform/rtl/SysUtils.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using vel::test::Stream;

namespace {

// Scans texts with {$I} and {$R} directives, using files that Write puts in a temporary folder.
// Scan loads a text and collects its valid tokens to the end; Next goes token by token, so a test
// can look at the open buffers, the position or the saved states in between. The look-ahead tests
// save a state, let the scan enter or leave an include, and check that going back restores the
// right buffers.
class IncludeParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // main.pas is never written: its path alone tells the parser where to look for bare
        // include names.
        p.ParsedFileName = Path("main.pas");
    }
    QString Path(const QString &name) const { return dir.path() + u'/' + name; }
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString Scan(const QString &text)
    {
        p.SetLinePtr(text);
        return Stream(p, true);
    }
    // The text of the next valid token.
    QString Next() { return p.NextValidTokenStr(); }

    QTemporaryDir dir;
    TDCIncludeParser p;
};

TEST_F(IncludeParser, IncludedTextIsScannedInPlace)
{
    Write("inc.inc", "x\r\ny");
    EXPECT_EQ(Scan(QStringLiteral("a {$I inc.inc} b")), u"Sym(a) Sym(x) Sym(y) Sym(b)");
    EXPECT_EQ(p.IncludeBufferCount(), 0);
    // Paths are kept in upper case; the flag is true for scanned text and false for a {$R} file,
    // as NameResolution checks.
    EXPECT_TRUE(p.InclFiles().Contains(Path("inc.inc").toUpper()));
    EXPECT_TRUE(p.InclFiles().Data(0));
}

TEST_F(IncludeParser, PositionsInsideAnIncludeAndAfterIt)
{
    Write("inc.inc", "\n\n  x");
    p.SetLinePtr(QStringLiteral("a\n{$INCLUDE inc.inc} b"));
    Next();
    EXPECT_EQ(Next(), u"x");
    EXPECT_EQ(p.LinePos, 2);
    EXPECT_EQ(p.GetTokenCharPos(), 2);
    EXPECT_EQ(Next(), u"b");
    EXPECT_EQ(p.LinePos, 1);
}

TEST_F(IncludeParser, NameResolution)
{
    QDir(dir.path()).mkdir(QStringLiteral("units"));
    Write("plain.pas", "p1");
    Write("my.pas", "m1");
    Write("units/lib.inc", "l1");
    Write("main.res", "");
    // lib.inc is found through this path only; empty entries are dropped and a closing slash is
    // added.
    p.LoadUnitPaths(dir.path() + QStringLiteral("/units;;"));
    EXPECT_EQ(p.UnitPaths(), QStringList({dir.path() + QStringLiteral("/units/")}));
    // No extension: .pas is tried; a quoted name is cut at the first blank.
    EXPECT_EQ(Scan(QStringLiteral("{$I plain} {$I 'my file.inc'} {$I lib.inc} {$I+} {$R *.res} {$R none.res} e")),
              u"Sym(p1) Sym(m1) Sym(l1) Sym(e)");
    int i;
    // The star becomes the main file's base name, main. A missing {$R} file, none.res, raises no
    // error.
    ASSERT_TRUE(p.InclFiles().Find(Path("main.res").toUpper(), i));
    EXPECT_FALSE(p.InclFiles().Data(i));
}

TEST_F(IncludeParser, MissingIncludeAndTheConfirmHandler)
{
    try {
        Scan(QStringLiteral("{$I missing.inc}"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Файл missing.inc не найден")) << e.what();
    }
    Write("found.inc", "f");
    QStringList asked;
    // The new name goes back through the first parameter: missing.inc becomes found.inc, which
    // exists and is not asked about.
    p.OnFileConfirm = [&](QString &name, bool &considerEmpty) {
        asked << name;
        if (name == u"missing.inc")
            name = QStringLiteral("found.inc");
        else if (name == u"skip.inc")
            considerEmpty = true;
        // any other name: left as it is
    };
    EXPECT_EQ(Scan(QStringLiteral("{$I missing.inc} {$I skip.inc} z")), u"Sym(f) Sym(z)");
    EXPECT_EQ(asked, QStringList({"missing.inc", "skip.inc"}));
    // A handler that changes nothing ends the search with the error.
    EXPECT_THROW(Scan(QStringLiteral("{$I other.inc}")), Exception);
}

TEST_F(IncludeParser, SelfIncludeStopsWithAnError)
{
    Write("loop.inc", "a {$I loop.inc}");
    // Each level yields one more a; with no limit in the parser, Stream would stop at its own
    // guard and throw nothing.
    EXPECT_THROW(Scan(QStringLiteral("{$I loop.inc}")), Exception);
}

TEST_F(IncludeParser, PushBeforeAnIncludeThenPopFreesIt)
{
    Write("inc.inc", "x");
    p.SetLinePtr(QStringLiteral("a {$I inc.inc} b"));
    EXPECT_EQ(Next(), u"a");
    p.PushState();
    EXPECT_EQ(Next(), u"x");
    EXPECT_EQ(p.IncludeBufferCount(), 1);
    p.PopState();
    EXPECT_EQ(p.IncludeBufferCount(), 0);
    // -1 means no saved state is left: the pop also dropped the record of the include entered
    // after the push.
    EXPECT_EQ(p.GetInternalState(), -1);
    EXPECT_EQ(p.TokenString(), u"a");
    EXPECT_EQ(Stream(p, true), u"Sym(x) Sym(b)");
}

TEST_F(IncludeParser, IncludeEndingInALookAheadIsReopened)
{
    Write("inc.inc", "x");
    p.SetLinePtr(QStringLiteral("a {$I inc.inc} b c"));
    Next();
    EXPECT_EQ(Next(), u"x");
    // Peeking at b runs past the end of inc.inc, yet the buffer must be open again afterwards,
    // since the current token x lies in it.
    EXPECT_EQ(p.PeekValidTokenStr(), u"b");
    EXPECT_EQ(p.IncludeBufferCount(), 1);
    EXPECT_EQ(p.TokenString(), u"x");
    p.PushState();
    EXPECT_EQ(Next(), u"b");
    EXPECT_EQ(p.IncludeBufferCount(), 0);
    EXPECT_EQ(Next(), u"c");
    p.PopState();
    EXPECT_EQ(p.IncludeBufferCount(), 1);
    EXPECT_EQ(Stream(p, true), u"Sym(b) Sym(c)");
    EXPECT_EQ(p.IncludeBufferCount(), 0);
}

TEST_F(IncludeParser, LookAheadPastTwoNestedIncludeEnds)
{
    Write("one.inc", "b {$I two.inc}");
    Write("two.inc", "c");
    p.SetLinePtr(QStringLiteral("a {$I one.inc} z"));
    EXPECT_EQ(Next(), u"a");
    EXPECT_EQ(Next(), u"b");
    EXPECT_EQ(Next(), u"c");
    p.PushState();
    // two.inc is the last thing in one.inc, so reaching z closes both, and the pop has to reopen
    // both.
    EXPECT_EQ(Next(), u"z");
    EXPECT_EQ(Next(), u"");
    EXPECT_TRUE(p.ParserEOF());
    p.PopState();
    EXPECT_EQ(p.TokenString(), u"c");
    EXPECT_EQ(p.IncludeBufferCount(), 2);
    EXPECT_EQ(Stream(p, true), u"Sym(z)");
}

TEST_F(IncludeParser, SetInternalStateUndoesIncludes)
{
    Write("inc.inc", "x y");
    p.SetLinePtr(QStringLiteral("a {$I inc.inc} b"));
    Next();
    const int saved = p.PushState();
    Next();
    EXPECT_EQ(p.IncludeBufferCount(), 1);
    p.SetInternalState(saved);
    EXPECT_EQ(p.IncludeBufferCount(), 0);
    EXPECT_EQ(Stream(p, true), u"Sym(x) Sym(y) Sym(b)");
}

TEST_F(IncludeParser, IncludeFilesInEitherEncoding)
{
    // The byte order mark selects UTF-8; ansi.inc has none and is read as windows-1251.
    Write("utf8.inc", "\xEF\xBB\xBF'Привет'");
    Write("ansi.inc", "'\xCF\xF0\xE8'");  // "При" in windows-1251
    p.SetLinePtr(QStringLiteral("{$I utf8.inc} {$I ansi.inc}"));
    EXPECT_EQ(Next(), u"Привет");
    EXPECT_EQ(Next(), u"При");
}

} // namespace
