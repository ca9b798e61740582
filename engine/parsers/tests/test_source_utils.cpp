// The source utilities: character-set literals, text numbering, interface
// parts, the resource-string search and the conditional-compilation remover.
#include "TokenStream.h"
#include "engine/parsers/SourceUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testing/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vel::test::WriteBytes;

using namespace vel;

namespace {

// Exercises utilities that work on whole sources: they parse set literals, number strings, strip
// conditional code, write interface parts and report literal strings. The file-based tests build
// small folders with WriteBytes, run a utility and compare its result. ReadAll returns a marker
// for a file that can't be opened, so a missing result differs from an empty one, which IntFiles
// depends on.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ParseCharSetDef, ItemsAndRanges)
{
    // A range whose end lies below its start keeps just the start: 'c'..'a' gives c. A longer
    // string adds its characters one by one, and members come out in code order, so 'ab', #48..#50
    // gives 012ab.
    const struct {
        const char16_t *Text;
        const char16_t *Members;
    } table[] = {
        {u"'a'..'c', 'x'", u"abcx"},
        {u"'c'..'a'", u"c"},
        {u"'ab', #48..#50", u"012ab"},
        {u"'а'..'г'", u"абвг"},
        {u"", u""},
    };
    for (const auto &row : table)
        EXPECT_EQ(ParseCharSetDef(QString::fromUtf16(row.Text)).ToString(), QString::fromUtf16(row.Members));
    const TCharSet ident = ParseCharSetDef(QStringLiteral("'a'..'z', '_', #48..#57"));
    // 26 letters, the underscore and 10 digits.
    EXPECT_EQ(ident.Count(), 37);
}

TEST(ParseCharSetDef, Errors)
{
    // In order: a bare name, a bare name after a comma, a range with a bad end, a single dot, and
    // a missing comma.
    for (const char *bad : {"a", "'a', b", "'a'..b", "'a'.'b'", "'a'..'b' 'c'"}) {
        try {
            ParseCharSetDef(QString::fromLatin1(bad));
            FAIL() << bad;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(u" Строка:1, Столбец:")) << bad << " " << e.what();
        }
    }
    try {
        ParseCharSetDef(QStringLiteral("1"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Invalid charset definition"));
    }
}

TEST(DCIDStringConvert, FirstNumberStays)
{
    TDCIDStringConvert c;
    // Numbers start at 1 and lookup ignores case, so b finds B. The empty string is 0 and takes no
    // number; 3 is past the last one and throws.
    EXPECT_EQ(c.StringToID(QStringLiteral("B")), 1);
    EXPECT_EQ(c.StringToID(QStringLiteral("A")), 2);
    EXPECT_EQ(c.StringToID(QStringLiteral("b")), 1);
    EXPECT_EQ(c.IDToString(2), u"A");
    EXPECT_EQ(c.StringToID(QString()), 0);
    EXPECT_THROW(c.IDToString(3), EStringListError);
}

TEST(RemoveIfDefs, KeepsSpacingDropsCommentsAndExcludedText)
{
    // X is undefined, so the ELSE branch stays, with the blanks on both sides of the directives:
    // that makes two between a and c.
    EXPECT_EQ(DCRemoveIfDefs(QStringLiteral("a {$IFDEF X} b {$ELSE} c {$ENDIF} d"), QStringLiteral("Y"), {}, {}, false),
              u"a  c  d");
    // X is defined. The three line breaks shrink to one, the lone \n becomes \r\n, and the tab
    // goes with the comment after it, while the blank before // stays.
    EXPECT_EQ(DCRemoveIfDefs(QStringLiteral("{$IFDEF X}a{$ENDIF}\r\n\r\n\r\nb // c\n\t(* d *)e"), QStringLiteral("X;Z"), {}, {},
                             false),
              u"a\r\nb \r\ne");
    // Default defines are dropped; ignored ones are not defined.
    EXPECT_EQ(DCRemoveIfDefs(QStringLiteral("{$IFDEF VER130}w{$ENDIF}{$DEFINE Q}{$IFDEF Q}q{$ENDIF}"), {}, QStringLiteral("Q"),
                             {}, false),
              u"");
}

TEST(RemoveIfDefs, FilesAndIncludes)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("unit1.pas"), "unit Unit1;\n{$I part.inc}\n{$IFDEF DEBUG}log;{$ENDIF}\nend.");
    QDir(dir.path()).mkdir("lib");
    WriteBytes(dir.filePath("lib/part.inc"), "const X = 1;");
    // The last argument is the include folder: part.inc is in lib, not beside the unit. DEBUG
    // keeps the log; line.
    const QString out = LoadAndParseIfDefs(dir.filePath("unit1.pas"), QStringLiteral("DEBUG"), {}, dir.filePath("lib"));
    EXPECT_EQ(out, u"unit Unit1;\r\nconst X = 1;\r\nlog;\r\nend.");
    EXPECT_THROW(DCRemoveIfDefs(QStringLiteral("{$I nowhere.inc}"), {}, {}, {}, false), Exception);
    bool asked = false;
    // Marking the file as empty joins a and b with nothing between.
    EXPECT_EQ(DCRemoveIfDefsEx(QStringLiteral("a{$I nowhere.inc}b"), {}, {}, {}, false,
                               [&](QString &, bool &considerEmpty) { asked = considerEmpty = true; }),
              u"ab");
    EXPECT_TRUE(asked);
}

TEST(IntFiles, InterfacePartIsCopiedByteForByte)
{
    QTemporaryDir dir;
    const QByteArray unit = "\xEF\xBB\xBFunit U; // Юникод\r\ninterface\r\nconst S = 'Тест';\r\nimplementation\r\nbegin end.";
    WriteBytes(dir.filePath("u.pas"), unit);
    WriteBytes(dir.filePath("ansi.pas"), "unit A; { \xCF\xF0\xE8 }\nimplementation end.");
    WriteBytes(dir.filePath("noimpl.pas"), "unit N; interface end.");
    WriteBytes(dir.filePath("skip.txt"), "not a unit");
    testing::internal::CaptureStdout();
    CreateINTsForDir(dir.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    // The copy runs through the word implementation itself, 14 letters, and keeps the byte order
    // mark.
    EXPECT_EQ(ReadAll(dir.filePath("u.INT")), unit.left(unit.indexOf("implementation") + 14));
    EXPECT_EQ(ReadAll(dir.filePath("ansi.INT")), QByteArray("unit A; { \xCF\xF0\xE8 }\nimplementation"));
    // A unit with no implementation part still gets a file, an empty one.
    EXPECT_EQ(ReadAll(dir.filePath("noimpl.INT")), QByteArray());
    EXPECT_FALSE(QFile::exists(dir.filePath("skip.INT")));
    EXPECT_NE(printed.find("u.pas"), std::string::npos);
    // A file that already is an .INT file is never overwritten by itself.
    WriteBytes(dir.filePath("own.INT"), "unit O; implementation");
    EXPECT_THROW(CreateIntFile(dir.filePath("own.INT")), EFCreateError);
    EXPECT_EQ(ReadAll(dir.filePath("own.INT")), QByteArray("unit O; implementation"));
}

TEST(ConstantSearch, ReportsUnresourcedStrings)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("sub");
    WriteBytes(dir.filePath("a.pas"), "s := 'Hello';\n"
                                      "t := '123'; u := 'a';\n"
                                      "v := 'Two' + 'Same line';\n"
                                      "w := 'Kept'; // don't resource\n"
                                      "//BeginSkipConst\n"
                                      "x := 'Skipped';\n"
                                      "//EndSkipConst\n"
                                      "y := '{Form}';\n"
                                      "z := 'Last';\n");
    WriteBytes(dir.filePath("b.pas"), "q := 'Skipped file';\n");
    WriteBytes(dir.filePath("sub/c.pas"), "r := 'Deep';\n");
    WriteBytes(dir.filePath("skip.lst"), "b.pas\n");
    const QString report = dir.filePath("report.txt");
    // false keeps to the top folder, so sub/c.pas is absent; the run with true below reports
    // 'Deep'.
    EXPECT_TRUE(SearchNotResourcedStrings(dir.path(), report, dir.filePath("skip.lst"), false));
    const QString a = QFileInfo(dir.filePath("a.pas")).absoluteFilePath();
    const QString expected = QStringList{
        QString(),
        "Directory :  " + dir.path() + "/",
        "Not processed files:",
        QString(20, u' ') + "b.pas",
        QString(),
        a + "  Line 1 'Hello'",
        a + "  Line 3 'Two'",
        a + "  Line 9 'Last'",
        " ",
    }.join(u'\n');
    // Line-end style and outer blank lines are levelled out, so only the content counts.
    EXPECT_EQ(QString::fromUtf8(ReadAll(report)).remove(u'\r').trimmed(), expected.trimmed());
    EXPECT_TRUE(SearchNotResourcedStrings(dir.path(), report, {}, true));
    EXPECT_TRUE(QString::fromUtf8(ReadAll(report)).contains(u"'Deep'"));
    // The report never replaces a unit it has just read.
    EXPECT_THROW(SearchNotResourcedStrings(dir.path(), dir.filePath("a.pas"), {}, false), EFCreateError);
    EXPECT_TRUE(ReadAll(dir.filePath("a.pas")).startsWith("s := 'Hello'"));
}

} // namespace
