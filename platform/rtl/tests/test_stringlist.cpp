/*
 * Pins down how TStringList splits and joins text, searches, carries objects with its lines,
 * reports changes and handles files. Many tests drive one list through a sequence of calls, so
 * later indexes and counts depend on the earlier steps and a call added in the middle can shift
 * them. Expected errors are mostly compared as one string of class name and message through
 * RaisedText. The file test looks at raw bytes as well as round trips, because a writer and a
 * reader with the same mistake would agree with each other.
 */
#include "platform/rtl/StringList.h"
#include "QtPrint.h"
#include "platform/testing/Raised.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Reads the bytes without any decoding. The marker text keeps a missing file apart from an empty
// one.
QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(StringList, TextUsesCrLfAndReadsEveryLineBreak)
{
    struct Case {
        const char *text;
        QStringList lines;
    };
    // A line break ends a line and does not open another, so "a\r\nb\r\n" has two lines, "\r\n"
    // has one empty line and "" has none. CR LF counts as one break, while LF CR counts as two and
    // leaves an empty line between.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}}, {"a\nb", {"a", "b"}},     {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}}, {"a\n\rb", {"a", "", "b"}}, {"", {}},
        {"\r\n", {""}},             {"x", {"x"}},
    };
    for (const Case &c : cases) {
        TStringList l;
        l.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(l.ToStringList(), c.lines) << c.text;
    }
    TStringList l(QStringList{"Привет", "", "мир"});
    // The last line gets its break too, which lets a trailing empty line survive a round trip.
    EXPECT_EQ(l.Text(), QStringLiteral("Привет\r\n\r\nмир\r\n"));
}

TEST(StringList, SortedFindAndDuplicates)
{
    TStringList l;
    // Set before the first Add, so each string goes to its sorted place and "apple" is dropped as
    // equal to "Apple".
    l.SetSorted(true);
    for (const char *s : {"pear", "Apple", "banana", "apple"})
        l.Add(QString::fromLatin1(s));
    EXPECT_EQ(l.ToStringList(), (QStringList{"Apple", "banana", "pear"})); // dupIgnore, case-insensitive
    int index = -1;
    EXPECT_TRUE(l.Find(QStringLiteral("BANANA"), index));
    EXPECT_EQ(index, 1);
    // On a miss, index receives the place where the string would be inserted: "cherry" belongs
    // after "banana" at 1, so 2.
    EXPECT_FALSE(l.Find(QStringLiteral("cherry"), index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(l.IndexOf(QStringLiteral("PEAR")), 2);
    // Positions in a sorted list follow from its order, so a caller may neither insert at an index
    // nor overwrite one.
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Insert(0, QStringLiteral("x")); }),
              QStringLiteral("EStringListError: Operation not allowed on sorted list"));
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.SetStrings(0, QStringLiteral("x")); }),
              QStringLiteral("EStringListError: Operation not allowed on sorted list"));
    l.SetDuplicates(dupError);
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Add(QStringLiteral("APPLE")); }),
              QStringLiteral("EStringListError: String list does not allow duplicates"));
    l.SetDuplicates(dupAccept);
    // With duplicates accepted this becomes a fourth line, although it equals "Apple" when case is
    // ignored.
    l.Add(QStringLiteral("APPLE"));
    EXPECT_EQ(l.Count(), 4);
    l.SetCaseSensitive(true);
    // "apple" was dropped at the start, and neither "Apple" nor "APPLE" matches once case counts.
    EXPECT_EQ(l.IndexOf(QStringLiteral("apple")), -1);
    // Leaves open which of "Apple" and "APPLE" comes first.
    EXPECT_GE(l.IndexOf(QStringLiteral("APPLE")), 0);
    // Unsorted lists accept duplicates whatever Duplicates says.
    TStringList u;
    u.SetDuplicates(dupError);
    u.Add(QStringLiteral("a"));
    EXPECT_NO_THROW(u.Add(QStringLiteral("a")));
}

TEST(StringList, CyrillicCaseInsensitiveByDefault)
{
    TStringList l(QStringList{"Касса", "Склад"});
    EXPECT_EQ(l.IndexOf(QStringLiteral("КАССА")), 0);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf(QStringLiteral("КАССА")), -1);
}

TEST(StringList, IndexErrors)
{
    TStringList l(QStringList{"a"});
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Get(1); }),
              QStringLiteral("EStringListError: List index out of bounds (1)"));
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Delete(-1); }),
              QStringLiteral("EStringListError: List index out of bounds (-1)"));
    // With one line the last valid place to insert is 1, directly behind it. Index 2 would leave a
    // gap.
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Insert(2, QString()); }),
              QStringLiteral("EStringListError: List index out of bounds (2)"));
    // The message names whichever of the two indexes is out of range, here the second.
    EXPECT_EQ(test::RaisedText<Exception>([&] { l.Exchange(0, 5); }),
              QStringLiteral("EStringListError: List index out of bounds (5)"));
    l.Insert(1, QStringLiteral("b")); // at the end is allowed
    EXPECT_EQ(l.Count(), 2);
}

TEST(StringList, NamesAndValues)
{
    TStringList l(QStringList{"Name=Kassa", "Port=COM1", "Plain", "Empty=", "Port=COM2", "Eq=a=b"});
    EXPECT_EQ(l.Values(QStringLiteral("port")), QStringLiteral("COM1")); // first wins, case ignored
    EXPECT_EQ(l.Values(QStringLiteral("Missing")), QString());
    // "Plain" has no separator, so both its name and its value are empty.
    EXPECT_EQ(l.Names(2), QString());
    EXPECT_EQ(l.ValueFromIndex(2), QString());
    // Only the first '=' separates; later ones belong to the value.
    EXPECT_EQ(l.ValueFromIndex(5), QStringLiteral("a=b"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("EMPTY")), 3);
    // Changes the first Port line only; the one with COM2 stays.
    l.SetValues(QStringLiteral("Port"), QStringLiteral("COM3"));
    EXPECT_EQ(l[1], QStringLiteral("Port=COM3"));
    l.SetValues(QStringLiteral("New"), QStringLiteral("1"));
    EXPECT_EQ(l[l.Count() - 1], QStringLiteral("New=1"));
    // An empty value removes the whole line instead of leaving "Name=". The lines behind it move
    // up by one, so Port is at index 0 from here on.
    l.SetValues(QStringLiteral("name"), QString());
    EXPECT_EQ(l.IndexOfName(QStringLiteral("Name")), -1);
    l.SetValueFromIndex(0, QStringLiteral("COM9"));
    EXPECT_EQ(l[0], QStringLiteral("Port=COM9"));
}

TEST(StringList, CommaTextOfPackageLines)
{
    TStringList l;
    l.Add(QStringLiteral("My Devices"));
    l.Add(QStringLiteral("/opt/velmora/bin/vil_devices.so"));
    l.Add(QStringLiteral("1"));
    // The blank forces quotes around the first item; slashes, dots and underscores do not.
    EXPECT_EQ(l.CommaText(), QStringLiteral("\"My Devices\",/opt/velmora/bin/vil_devices.so,1"));
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_TRUE(back.Equals(l));
    // CommaText leaves Delimiter and QuoteChar alone.
    l.SetDelimiter(QLatin1Char(';'));
    l.SetQuoteChar(QLatin1Char('\''));
    EXPECT_EQ(l.CommaText(), back.CommaText());
    EXPECT_EQ(l.DelimitedText(), QStringLiteral("'My Devices';/opt/velmora/bin/vil_devices.so;1"));
    // An embedded NUL neither hangs the reader nor gets lost on the way back.
    TStringList nul;
    // Outside quotes a NUL separates items the way a blank does, so "a" and "b" come out as two
    // lines. Inside quotes it is kept as text.
    nul.SetCommaText(QStringLiteral("a") + QChar(0) + QStringLiteral("b,\"") + QChar(0) + QStringLiteral("\""));
    EXPECT_EQ(nul.ToStringList(), (QStringList{"a", "b", QString(QChar(0))}));
    back.SetCommaText(nul.CommaText());
    EXPECT_TRUE(back.Equals(nul));
}

TEST(StringList, ObjectsTravelWithTheirLines)
{
    int a = 1, b = 2, c = 3;
    TStringList l;
    l.AddObject(QStringLiteral("c"), &c);
    l.AddObject(QStringLiteral("a"), &a);
    l.AddObject(QStringLiteral("b"), &b);
    // The pointers must move together with their strings, so afterwards index 0 holds a and its
    // object.
    l.Sort();
    EXPECT_EQ(l.Objects(0), &a);
    EXPECT_EQ(l.Objects(2), &c);
    // Takes the line out and puts it back at index 2, turning a, b, c into b, c, a.
    l.Move(0, 2);
    EXPECT_EQ(l.ToStringList(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(l.Objects(2), &a);
    l.Exchange(0, 1);
    EXPECT_EQ(l.Objects(0), &c);
    EXPECT_EQ(l.IndexOfObject(&b), 1);
    // The target index has to be checked before the line is taken out, or a failed move would lose
    // it.
    EXPECT_THROW(l.Move(0, 3), EStringListError);
    EXPECT_EQ(l.Count(), 3); // nothing lost
    TStringList sorted(QStringList{"a", "b"});
    sorted.SetSorted(true);
    EXPECT_THROW(sorted.Move(0, 1), EStringListError);
    EXPECT_EQ(sorted.Count(), 2);
    // The callback receives indexes, not strings. Subtracting i's number from j's sorts in
    // descending order, so c with 3 comes first and a with 1 last.
    l.CustomSort([](TStringList *list, int i, int j) { return *static_cast<int *>(list->Objects(j)) - *static_cast<int *>(list->Objects(i)); });
    EXPECT_EQ(l.ToStringList(), (QStringList{"c", "b", "a"}));
}

TEST(StringList, ChangeEventsAndUpdates)
{
    TStringList l;
    QStringList log;
    l.OnChanging = [&](TStrings *) { log << QStringLiteral("changing"); };
    l.OnChange = [&](TStrings *) { log << QStringLiteral("change"); };
    l.Add(QStringLiteral("x"));
    EXPECT_EQ(log, (QStringList{"changing", "change"}));
    log.clear();
    // Updates nest. The outermost BeginUpdate reports "changing" at once, and a single "change"
    // follows when the last EndUpdate brings the nesting back to zero.
    l.BeginUpdate();
    l.Add(QStringLiteral("y"));
    l.Delete(0);
    l.BeginUpdate();
    l.EndUpdate();
    EXPECT_EQ(log, (QStringList{"changing"}));
    l.EndUpdate();
    EXPECT_EQ(log, (QStringList{"changing", "change"}));
    log.clear();
    // Replacing the whole text counts as one change, however many lines it brings.
    l.SetText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(log, (QStringList{"changing", "change"}));
}

TEST(StringList, AssignCopiesLinesObjectsAndSeparators)
{
    int o = 0;
    TStringList a;
    a.AddObject(QStringLiteral("k:v"), &o);
    a.SetNameValueSeparator(QLatin1Char(':'));
    TStringList b(QStringList{"old"});
    b.SetSorted(true);
    b.Assign(&a);
    EXPECT_EQ(b.ToStringList(), QStringList{"k:v"});
    EXPECT_EQ(b.Objects(0), &o);
    // Works only if the ':' separator was copied along with the lines.
    EXPECT_EQ(b.Values(QStringLiteral("k")), QStringLiteral("v"));
    // Assigning a list to itself must not empty it before its lines are read.
    b.Assign(&b);
    EXPECT_EQ(b.Count(), 1);
    // While sorted, the list would ignore the repeated line that the next call adds.
    b.SetSorted(false);
    // The list grows while it is its own source, so the call must stop at the original lines: one
    // becomes two.
    b.AddStrings(b);
    EXPECT_EQ(b.Count(), 2);
    class TOther : public TPersistent {} other;
    // The reported name is TPersistent although the object is a TOther.
    EXPECT_EQ(test::RaisedText<Exception>([&] { b.Assign(&other); }),
              QStringLiteral("EConvertError: Cannot assign a TPersistent to a TStringList"));
}

TEST(StringList, FilesInUtf8OrANamedCodePage)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath(QStringLiteral("list.txt"));
    TStringList l(QStringList{"Привет", "мир"});
    l.SaveToFile(name);
    EXPECT_EQ(FileBytes(name), QStringLiteral("Привет\r\nмир\r\n").toUtf8());
    TStringList back;
    back.LoadFromFile(name);
    EXPECT_TRUE(back.Equals(l));

    l.SaveToFile(name, CodePage::Windows1251);
    EXPECT_EQ(FileBytes(name), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n"));
    // Without a code page the bytes are read as UTF-8, which these are not. The fixed start of the
    // message is 18 characters long and 10 characters of the path follow, hence 28.
    EXPECT_EQ(test::RaisedText<Exception>([&] { back.LoadFromFile(name); }).left(28),
              QStringLiteral("EReadError: File \"") + name.left(10));
    back.LoadFromFile(name, CodePage::Windows1251);
    EXPECT_TRUE(back.Equals(l));

    // A character the code page lacks fails the save and leaves the file as it was.
    const QByteArray before = FileBytes(name);
    TStringList cjk(QStringList{"中文"});
    EXPECT_THROW(cjk.SaveToFile(name, CodePage::Windows1251), ECodePageError);
    EXPECT_EQ(FileBytes(name), before);

    QFile bom(name);
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
    // The three leading bytes are the UTF-8 byte order mark, which must not end up in the first
    // line.
    bom.write("\xEF\xBB\xBFx\ny");
    bom.close();
    back.LoadFromFile(name);
    EXPECT_EQ(back.ToStringList(), (QStringList{"x", "y"}));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length is given because the data contains NUL bytes. FF FE marks little-endian UTF-16,
    // and 1F 04 is then U+041F.
    bom.write(QByteArray("\xFF\xFE\x1F\x04\r\0\n\0", 8)); // "П\r\n" in UTF-16LE
    bom.close();
    back.LoadFromFile(name);
    EXPECT_EQ(back.ToStringList(), QStringList{QStringLiteral("П")});
    EXPECT_THROW(back.LoadFromFile(tmp.filePath(QStringLiteral("missing.txt"))), EFOpenError);
    // Saving does not create missing folders. Failure to create has its own exception class,
    // separate from failure to open.
    EXPECT_THROW(l.SaveToFile(tmp.filePath(QStringLiteral("no/such/dir.txt"))), EFCreateError);
}
