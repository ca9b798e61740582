/*
 * Checks formatting, number parsing, text, file name and folder routines, largely through tables
 * of input and expected result, with the input added to the failure message so the faulty row can
 * be found. Errors are compared with their full text, so changing a message breaks these tests.
 * Separators and currency signs come from a TFormatSettings passed to the call, and without one
 * '.' is the decimal separator. Several routines come in pairs, where one handles ASCII letters
 * only and its Ansi counterpart handles Cyrillic as well.
 */
#include "platform/rtl/SysUtils.h"
#include "QtPrint.h"
#include "platform/testing/Raised.h"
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vel;

namespace {

} // namespace

TEST(Format, ErrorsNameTheFormat)
{
    struct Case {
        const char *fmt;
        std::vector<TVarRec> args;
        const char *message;
    };
    // The message quotes the whole format string, not just the failing directive. Types are not
    // converted: %s refuses an integer or a bool, and %f refuses an integer. "%5:d" asks for the
    // argument at index 5 where only index 0 exists, and a width too large for an int is an error
    // instead of wrapping.
    const Case cases[] = {
        {"%d", {QStringLiteral("x")}, "EConvertError: Format '%d' invalid or incompatible with argument"},
        {"%s", {1}, "EConvertError: Format '%s' invalid or incompatible with argument"},
        {"%f", {1}, "EConvertError: Format '%f' invalid or incompatible with argument"},
        {"%d %d", {1}, "EConvertError: No argument for format '%d %d'"},
        {"%5:d", {1}, "EConvertError: No argument for format '%5:d'"},
        {"abc %", {}, "EConvertError: Format 'abc %' invalid or incompatible with argument"},
        {"%q", {1}, "EConvertError: Format '%q' invalid or incompatible with argument"},
        {"%s", {true}, "EConvertError: Format '%s' invalid or incompatible with argument"},
        {"%99999999999d", {1}, "EConvertError: Format '%99999999999d' invalid or incompatible with argument"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            test::RaisedText<Exception>([&] { Format(QString::fromLatin1(c.fmt), std::span<const TVarRec>(c.args)); }),
            QString::fromLatin1(c.message))
            << c.fmt;
}

TEST(Format, DataIsNeverAPattern)
{
    // Inserted text is not scanned again, so directives inside an argument come out as plain
    // characters.
    EXPECT_EQ(Format(QStringLiteral("[%s]"), {QStringLiteral("%s%d%n%%")}), QStringLiteral("[%s%d%n%%]"));
    EXPECT_EQ(Format(QStringLiteral("%s=%s"), {"Имя", QStringLiteral("Значение")}), QStringLiteral("Имя=Значение"));
}

TEST(Format, SettingsAreExplicit)
{
    TFormatSettings ru;
    ru.DecimalSeparator = QLatin1Char(',');
    ru.ThousandSeparator = QChar(0xA0);
    ru.CurrencyString = QStringLiteral("р.");
    // 3 puts the sign after the amount with a blank between them.
    ru.CurrencyFormat = 3;
    // 8 does the same for negative amounts, with the minus in front: "-2,00 р.".
    ru.NegCurrFormat = 8;
    // %n and %m group thousands while %.2f does not. The group separator is a no-break space.
    EXPECT_EQ(Format(QStringLiteral("%.2f|%n|%m|%m"), {1.5, 1234.5, 1234.5, -2.0}, ru),
              QStringLiteral("1,50|1\u00A0234,50|1\u00A0234,50 р.|-2,00 р."));
    // In the picture ',' and '.' are fixed placeholders. The characters written in their place
    // come from the settings.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, ru), QStringLiteral("1\u00A0234,50"));
    EXPECT_EQ(FloatToStr(0.5, ru), QStringLiteral("0,5"));
    EXPECT_EQ(StrToFloat(QStringLiteral("0,5"), ru), 0.5);
    // The settings' separator replaces '.', which is then no longer accepted.
    EXPECT_THROW(StrToFloat(QStringLiteral("0.5"), ru), EConvertError);
    // The default is the invariant '.', whatever the process locale says.
    EXPECT_EQ(FloatToStr(0.5), QStringLiteral("0.5"));
}

TEST(Format, CurrencyAndSpecialValues)
{
    // Currency counts ten-thousandths, so the largest 64-bit value stands for
    // 922337203685477.5807, rounded here to .58.
    EXPECT_EQ(Format(QStringLiteral("%m"), {TVarRec::Currency(9223372036854775807LL)}),
              QStringLiteral("$922,337,203,685,477.58"));
    EXPECT_EQ(Format(QStringLiteral("%.4f"), {TVarRec::Currency(-12345)}), QStringLiteral("-1.2345"));
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
    // A pointer is padded to 16 hex digits, so null prints as zeros.
    EXPECT_EQ(Format(QStringLiteral("%p"), {static_cast<const void *>(nullptr)}), QStringLiteral("0000000000000000"));
    EXPECT_EQ(Format(QStringLiteral("%e"), {1234567.891}), QStringLiteral("1.23456789100000E+006"));
    // %g prints at most 15 significant digits, which hides the binary error in 0.1 and cuts 1/3
    // off after fifteen threes.
    EXPECT_EQ(Format(QStringLiteral("%g|%g"), {0.1, 1.0 / 3}), QStringLiteral("0.1|0.333333333333333"));
    // A negative width taken from an argument means left alignment with width 3. With the '-' flag
    // already present it does not switch back to the right.
    EXPECT_EQ(Format(QStringLiteral("%-*d|%*d"), {-3, 1, -3, 2}), QStringLiteral("1  |2  "));
}

TEST(SysUtils, IntegerConversions)
{
    EXPECT_EQ(test::RaisedText<Exception>([] { StrToInt(QStringLiteral("12x")); }),
              QStringLiteral("EConvertError: '12x' is not a valid integer value"));
    EXPECT_EQ(test::RaisedText<Exception>([] { StrToFloat(QStringLiteral("1.2.3")); }),
              QStringLiteral("EConvertError: '1.2.3' is not a valid floating point value"));
    struct Case {
        const char *text;
        qint64 value32, value64;
        bool ok32, ok64;
    };
    // Hex text fills the bits of its type, so $FFFFFFFF is -1 in 32 bits but 4294967295 in 64.
    // Decimal text has to fit the signed range, and 9223372036854775808 is one too many even for
    // 64 bits. A prefix or sign without digits fails, and so does U+0663, a digit outside ASCII.
    const Case cases[] = {
        {"$FFFFFFFF", -1, 0xFFFFFFFFLL, true, true},
        {"$100000000", 0, 0x100000000LL, false, true},
        {"-2147483649", 0, -2147483649LL, false, true},
        {"9223372036854775807", 0, 9223372036854775807LL, false, true},
        {"9223372036854775808", 0, 0, false, false},
        {"-9223372036854775808", 0, std::numeric_limits<qint64>::min(), false, true},
        {"$FFFFFFFFFFFFFFFF", 0, -1, false, true},
        {"$", 0, 0, false, false},
        {"-", 0, 0, false, false},
        {"\u0663", 0, 0, false, false},
        {"0x7fffffff", 0x7fffffff, 0x7fffffff, true, true},
    };
    for (const Case &c : cases) {
        int v32 = 0;
        qint64 v64 = 0;
        const QString s = QString::fromUtf8(c.text);
        EXPECT_EQ(TryStrToInt(s, v32), c.ok32) << c.text;
        EXPECT_EQ(TryStrToInt64(s, v64), c.ok64) << c.text;
        // The zeros in rows marked as failing are only fillers, so a value is compared only after
        // a successful conversion.
        if (c.ok32) {
            EXPECT_EQ(v32, c.value32) << c.text;
        }
        if (c.ok64) {
            EXPECT_EQ(v64, c.value64) << c.text;
        }
    }
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 7), 7);
    // The second argument is a minimum and does not cut digits off. A negative number shows all
    // bits of its type: 8 digits for int, 16 for qint64.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(IntToHex(qint64(-1), 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // 1e999 is beyond the range of a double and counts as a failed conversion.
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1e999"), 2.5), 2.5);
    // A number too small for a double becomes zero and is not an error.
    EXPECT_EQ(StrToFloat(QStringLiteral("1e-999")), 0.0);
}

TEST(SysUtils, TextRoutines)
{
    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  x ")), QStringLiteral("x "));
    EXPECT_EQ(TrimRight(QStringLiteral("  x ")), QStringLiteral("  x"));
    // Only a to z change; the Cyrillic ж stays small.
    EXPECT_EQ(UpperCase(QStringLiteral("abcЖж")), QStringLiteral("ABCЖж"));
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("abcЖжё")), QStringLiteral("ABCЖЖЁ"));
    EXPECT_EQ(AnsiLowerCase(QStringLiteral("ПРИВЕТ")), QStringLiteral("привет"));
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_TRUE(SameText(QStringLiteral("Packages"), QStringLiteral("PACKAGES")));
    // Ignores case for ASCII letters only, so Cyrillic spellings that differ in case are different
    // here.
    EXPECT_FALSE(SameText(QStringLiteral("Пакет"), QStringLiteral("ПАКЕТ")));
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Пакет"), QStringLiteral("ПАКЕТ")));
    EXPECT_GT(CompareStr(QStringLiteral("b"), QStringLiteral("a")), 0);
    EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(AnsiQuotedStr(QStringLiteral("a\"b"), QLatin1Char('"')), QStringLiteral("\"a\"\"b\""));
    struct Case {
        const char *in, *out;
    };
    // Text without an opening quote, or with no closing one, comes back unchanged. Reading stops
    // at the closing quote, so the b in "'a'b" is dropped, while a doubled quote gives one.
    for (const Case &c : {Case{"'it''s'", "it's"}, Case{"abc", "abc"}, Case{"'abc", "'abc"}, Case{"''", ""},
                          Case{"'a'b", "a"}, Case{"", ""}})
        EXPECT_EQ(AnsiDequotedStr(QString::fromLatin1(c.in), QLatin1Char('\'')), QString::fromLatin1(c.out)) << c.in;
}

TEST(SysUtils, FileNames)
{
    struct Case {
        const char *name, *file, *path, *dir, *ext, *changed;
    };
    // Both '/' and '\' separate folders on this platform. The path keeps its last separator and
    // the folder drops it, except for the root "/". A dot in a folder name starts no extension,
    // and of several dots the last one counts: "a.tar.gz" becomes "a.tar.ini".
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b/", "/a/b", ".txt", "/a/b/c.ini"},
        {"C:\\Sys\\Bin\\vil_devices.bpl", "vil_devices.bpl", "C:\\Sys\\Bin\\", "C:\\Sys\\Bin", ".bpl", "C:\\Sys\\Bin\\vil_devices.ini"},
        {"project.vapp", "project.vapp", "", "", ".vapp", "project.ini"},
        {"/a.d/file", "file", "/a.d/", "/a.d", "", "/a.d/file.ini"},
        {"/root", "root", "/", "/", "", "/root.ini"},
        {"a.tar.gz", "a.tar.gz", "", "", ".gz", "a.tar.ini"},
    };
    for (const Case &c : cases) {
        const QString n = QString::fromLatin1(c.name);
        EXPECT_EQ(ExtractFileName(n), QString::fromLatin1(c.file)) << c.name;
        EXPECT_EQ(ExtractFilePath(n), QString::fromLatin1(c.path)) << c.name;
        EXPECT_EQ(ExtractFileDir(n), QString::fromLatin1(c.dir)) << c.name;
        EXPECT_EQ(ExtractFileExt(n), QString::fromLatin1(c.ext)) << c.name;
        EXPECT_EQ(ChangeFileExt(n, QStringLiteral(".ini")), QString::fromLatin1(c.changed)) << c.name;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    // A trailing '\' already counts as a delimiter, so no '/' is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("C:\\Bin\\")), QStringLiteral("C:\\Bin\\"));
    EXPECT_EQ(ExcludeTrailingPathDelimiter(QStringLiteral("/tmp/")), QStringLiteral("/tmp"));
}

TEST(SysUtils, FilesAndFolders)
{
    QTemporaryDir tmp;
    const QString deep = tmp.path() + QStringLiteral("/x/y/z");
    EXPECT_FALSE(DirectoryExists(deep));
    // Creates the missing parents x and y on the way to z.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    // A folder does not count as an existing file, and further down a file does not count as a
    // folder.
    EXPECT_FALSE(FileExists(deep));
    QFile f(deep + QStringLiteral("/f.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(f.fileName()));
    EXPECT_FALSE(DirectoryExists(f.fileName()));
    // A plain file stands where a folder is needed, which is reported by the return value.
    EXPECT_FALSE(ForceDirectories(f.fileName() + QStringLiteral("/sub")));
    // An empty name, in contrast, raises an exception.
    EXPECT_THROW(ForceDirectories(QString()), EInOutError);
}
