/*
 * Exercises reading, writing, replacing and deleting ini entries against a real file in a
 * temporary folder, which gtest sets up anew for each test. The fixture's Write and Read bypass
 * the ini classes, so a test can plant exact bytes and see exactly what a change left on disk.
 * Some tests start with no file at all, and Read then shows whether anything was created. Lines
 * turns the methods that fill a list into values that can be compared.
 */
#include "platform/rtl/IniFiles.h"
#include "QtPrint.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;

namespace {

class IniFiles : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Initialised from Dir, so it must stay declared after it. This only forms the path and
    // creates no file.
    QString Name = Dir.filePath(QStringLiteral("test.ini"));

    // Replaces the whole file. The bytes are on disk on return, because f closes when it goes out
    // of scope. A failed ASSERT leaves this helper only, not the test that called it.
    void Write(const QByteArray &bytes)
    {
        QFile f(Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The marker text tells a file that does not exist from one that is empty.
    QByteArray Read() const
    {
        QFile f(Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

QStringList Lines(const std::function<void(TStrings &)> &fill)
{
    TStringList l;
    fill(l);
    return l.ToStringList();
}

} // namespace

TEST_F(IniFiles, ReadsWithTheWindowsMeaning)
{
    // Gathers the awkward cases in one file: blanks around names and values, repeated keys and
    // sections, quotes, a key without '=', and text ahead of the first section. The Nbsp literal
    // is split in two because the digits of 100 would otherwise be read as part of the hex escape.
    Write("; comment\r\n"
          "stray=before any section\r\n"
          "[ApplicationList]\r\n"
          "  ApplicationFile  =  /srv/app.vappl  \r\n"
          "applicationfile=second\r\n"
          "Quoted=\"  spaced  \"\r\n"
          "Half=\"open\r\n"
          "Single='x'\r\n"
          ";Hidden=1\r\n"
          "Bare\r\n"
          "Eq=a=b\r\n"
          "Hex=0x1F\r\n"
          "Bad=12x\r\n"
          "Float=2.5\r\n"
          "Nbsp=\xC2\xA0" "100\xC2\xA0\t\r\n"
          "\r\n"
          "[Пакеты]\r\n"
          "Имя=Значение\r\n"
          "[applicationlist]\r\n"
          "Later=hidden by the first section\r\n");
    TIniFile ini(Name);
    struct Case {
        const char *section, *ident, *expected;
    };
    // The "<default>" answer separates an absent key from one that is present but empty, as Bare
    // is. The first of several equal keys or sections wins. Only a matching pair of quotes is
    // removed, and blanks inside it stay. Trimming takes the tab after the Nbsp value but leaves
    // the no-break spaces.
    const Case cases[] = {
        {"applicationlist", "APPLICATIONFILE", "/srv/app.vappl"},
        {"ApplicationList", "Quoted", "  spaced  "},
        {"ApplicationList", "Half", "\"open"},
        {"ApplicationList", "Single", "x"},
        {"ApplicationList", ";Hidden", "<default>"},
        {"ApplicationList", "Bare", ""},
        {"ApplicationList", "Eq", "a=b"},
        {"ApplicationList", "Nbsp", "\u00A0100\u00A0"},
        {"ApplicationList", "Later", "<default>"},
        {"ApplicationList", "stray", "<default>"},
        {"ПАКЕТЫ", "имя", "Значение"},
        {"Missing", "x", "<default>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.ident), QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.ident;
    // 0x1F is 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ApplicationList"), QStringLiteral("Hex"), 0), 31);
    // "12x" is not cut down to 12; the whole value is rejected and the default returned.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ApplicationList"), QStringLiteral("Bad"), 7), 7);
    // The value is 31, and a number other than zero reads as true.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("ApplicationList"), QStringLiteral("Hex"), false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("ApplicationList"), QStringLiteral("Float"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("ApplicationList"), QStringLiteral("Bad"), 1.5), 1.5);
    // A repeated section is listed once, in the spelling that comes first in the file.
    EXPECT_EQ(Lines([&](TStrings &l) { ini.ReadSections(l); }), (QStringList{"ApplicationList", "Пакеты"}));
    // Unlike a lookup, this lists both spellings of the repeated key. The commented line is left
    // out.
    EXPECT_EQ(Lines([&](TStrings &l) { ini.ReadSection(QStringLiteral("applicationlist"), l); }),
              (QStringList{"ApplicationFile", "applicationfile", "Quoted", "Half", "Single", "Bare", "Eq", "Hex", "Bad", "Float", "Nbsp"}));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("ApplicationList"), QStringLiteral("bare")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("ApplicationList"), QStringLiteral("Later")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("пакеты")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Missing")));
}

TEST_F(IniFiles, WritesKeepTheRestOfTheFile)
{
    Write("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    {
        TIniFile ini(Name);
        // Found without regard to case, so the line x=1 is changed in place rather than an X
        // added.
        ini.WriteString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("z"), -3);
        // Section C does not exist yet: this write creates it and the next one adds to it.
        ini.WriteBool(QStringLiteral("C"), QStringLiteral("on"), true);
        ini.WriteFloat(QStringLiteral("C"), QStringLiteral("f"), 0.25);
    }
    // Existing spelling kept, new key after the section's last line, new section at the end,
    // the file's own line breaks kept.
    EXPECT_EQ(Read(), QByteArray("; keep me\n[A]\nx=10\nz=-3\n\n[B]\ny=2\n[C]\non=1\nf=0.25\n"));
}

TEST_F(IniFiles, TIniFileSeesOtherWritersAndSavesAtOnce)
{
    TIniFile reader(Name);
    // Makes the reader look at the file before it exists, so the later read proves that it notices
    // the change.
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    TIniFile writer(Name);
    writer.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("Касса №1"));
    // A file created from nothing gets CR LF line breaks.
    EXPECT_EQ(Read(), QStringLiteral("[S]\r\nk=Касса №1\r\n").toUtf8());
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("Касса №1"));
}

TEST_F(IniFiles, TMemIniFileWritesOnlyOnUpdate)
{
    TMemIniFile ini(Name);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // The value is held in memory only, so not even an empty file may appear before UpdateFile.
    EXPECT_EQ(Read(), QByteArray("<missing>"));
    ini.UpdateFile();
    EXPECT_EQ(Read(), QByteArray("[S]\r\nk=v\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("K"), QString()), QStringLiteral("v"));
}

TEST_F(IniFiles, ReplaceAndEraseWholeSections)
{
    Write("[Packages]\r\n0=Old,old.so,1\r\n1=Gone,gone.so,0\r\n\r\n[Other]\r\nk=v\r\n[packages]\r\n9=dup\r\n");
    TIniFile ini(Name);
    TStringList lines(QStringList{"0=Devices,vil_devices.bpl,1", "1=\"My Pack\",/opt/x.so,0"});
    // Replaces the contents of the first matching section only. The blank line before [Other] and
    // the second [packages] with its 9=dup stay, and the new lines are stored as given, quotes
    // included.
    ini.WriteSectionValues(QStringLiteral("PACKAGES"), lines);
    EXPECT_EQ(Lines([&](TStrings &l) { ini.ReadSectionValues(QStringLiteral("Packages"), l); }), lines.ToStringList());
    EXPECT_EQ(Read(), QByteArray("[Packages]\r\n0=Devices,vil_devices.bpl,1\r\n1=\"My Pack\",/opt/x.so,0\r\n\r\n"
                                 "[Other]\r\nk=v\r\n[packages]\r\n9=dup\r\n"));
    // After an empty list is written the section no longer counts as existing, even though a
    // second [packages] stood further down.
    ini.WriteSectionValues(QStringLiteral("Packages"), TStringList());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Packages")));
    ini.WriteSectionValues(QStringLiteral("New"), lines);
    EXPECT_EQ(ini.ReadString(QStringLiteral("New"), QStringLiteral("0"), QString()), QStringLiteral("Devices,vil_devices.bpl,1"));

    ini.EraseSection(QStringLiteral("packages")); // every section of that name
    EXPECT_EQ(Lines([&](TStrings &l) { ini.ReadSections(l); }), (QStringList{"Other", "New"}));
    // Erasing a section that is not there must pass quietly; an exception would fail the test.
    ini.EraseSection(QStringLiteral("Missing"));
}

TEST_F(IniFiles, DeleteKeyRemovesEveryLineOfIt)
{
    Write("[S]\nk=1\nK=2\nother=3\n");
    TIniFile ini(Name);
    // Both lines have to go. If only k=1 were removed, K=2 would surface as the key's value.
    ini.DeleteKey(QStringLiteral("s"), QStringLiteral("k"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("k")));
    EXPECT_EQ(Read(), QByteArray("[S]\nother=3\n"));
    // A missing key and a missing section are both accepted without an exception.
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("missing"));
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("k"));
}

TEST_F(IniFiles, EntriesThatWouldChangeOtherEntriesAreRefused)
{
    TIniFile ini(Name);
    // Written out, these would not read back as the same single entry: a line break starts a new
    // line, "a=b" would read as key a, "[S2]" as a section header, ";c" as a comment, and " "
    // trims to no name at all.
    const std::pair<const char *, const char *> bad[] = {
        {"k", "v\n[Injected]"}, {"k\nx", "v"}, {"a=b", "v"}, {"[S2]", "v"}, {";c", "v"}, {" ", "v"},
    };
    for (const auto &[key, value] : bad)
        EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QString::fromLatin1(key), QString::fromLatin1(value)), EIniFileException)
            << key;
    EXPECT_THROW(ini.WriteString(QStringLiteral("S]x"), QStringLiteral("k"), QStringLiteral("v")), EIniFileException);
    // The line break inside one list item would turn it into two entries.
    EXPECT_THROW(ini.WriteSectionValues(QStringLiteral("S"), TStringList(QStringList{"a=1\r\nb=2"})), EIniFileException);
    // TIniFile saves at once, so the absent file shows that each refusal came before anything was
    // written.
    EXPECT_EQ(Read(), QByteArray("<missing>"));
}

TEST_F(IniFiles, NamedCodePageAndBadText)
{
    // These are the Windows-1251 bytes of the Cyrillic word expected below, one byte per letter.
    Write("[S]\r\nk=\xCA\xE0\xF1\xF1\xE0\r\n");
    TIniFile ansi(Name, CodePage::Windows1251);
    EXPECT_EQ(ansi.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("Касса"));
    ansi.WriteString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("Склад"));
    // The new key is encoded in the same code page, and the bytes already there are unchanged.
    EXPECT_EQ(Read(), QByteArray("[S]\r\nk=\xCA\xE0\xF1\xF1\xE0\r\nj=\xD1\xEA\xEB\xE0\xE4\r\n"));
    // Braces are needed, since with parentheses the statement would declare a variable called
    // Name. In UTF-8 the byte CA must be followed by a continuation byte, which E0 is not.
    EXPECT_THROW(TIniFile{Name}, EReadError); // not UTF-8: an error, never a silent replacement
}

TEST_F(IniFiles, DatesInTheSettingsFormats)
{
    TIniFile ini(Name);
    const TDateTime when = EncodeDateTime(2024, 1, 7, 13, 5, 9, 0);
    ini.WriteDate(QStringLiteral("D"), QStringLiteral("date"), when);
    ini.WriteDateTime(QStringLiteral("D"), QStringLiteral("stamp"), when);
    ini.WriteTime(QStringLiteral("D"), QStringLiteral("time"), when);
    // Has the right shape, but there is no day 32 or month 13.
    ini.WriteString(QStringLiteral("D"), QStringLiteral("bad"), QStringLiteral("32.13.2024"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("D"), QStringLiteral("date"), QString()), QStringLiteral("07.01.2024"));
    // The time of day is not part of what WriteDate stored, so the result equals the plain date
    // exactly.
    EXPECT_DOUBLE_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("date"), 0), EncodeDate(2024, 1, 7));
    // TDateTime counts in days, so 1e-9 allows a difference of about 0.09 milliseconds.
    EXPECT_NEAR(ini.ReadDateTime(QStringLiteral("D"), QStringLiteral("stamp"), 0), when, 1e-9);
    EXPECT_NEAR(ini.ReadTime(QStringLiteral("D"), QStringLiteral("time"), 0), EncodeTime(13, 5, 9, 0), 1e-9);
    // An impossible date gives the caller's default rather than an exception, just as a missing
    // key does.
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("bad"), 42.0), 42.0);
    EXPECT_EQ(ini.ReadDate(QStringLiteral("D"), QStringLiteral("missing"), 41.0), 41.0);
}
