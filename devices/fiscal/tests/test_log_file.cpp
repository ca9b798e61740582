// The log file over temporary folders with a clock the test moves.
#include "devices/fiscal/uLogFile.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the global namespace
// beside QString. Without it a failed comparison would not show the string as readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace vel::test {
namespace {

// A file that cannot be opened gives "<missing>", so a log that was not created is told apart from
// one that is empty. The file is read without the text flag, which keeps \r\n visible to the
// expectations.
QString Read(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// The order of the fields matters: Log comes last and is destroyed first, so it is done with its
// file before Dir removes the folder, and ClockNow outlives the clock function that reads it.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The function reads ClockNow anew at each call, so a test moves time just by assigning
        // the field.
        Log.SetClock([this] { return ClockNow; });
        // The settings LoadFromIniFile gives an empty section.
        Log.SetActive(true);
        Log.SetFileName(QStringLiteral("Log"));
        Log.SetKeepOpened(true);
        Log.SetFileDir(Dir.path());
        Log.SetFileExt(QStringLiteral(".log"));
        // This pattern dates the file name, as in Log_2024_01_07.log. The next one stamps each
        // line; both hold the same text here, so tests that must tell them apart change the line
        // format.
        Log.SetFormatDateStr(QStringLiteral("_yyyy_MM_dd"));
        Log.SetFormatDateTimeToLog(QStringLiteral("_yyyy_MM_dd"));
        Log.SetAddDateTimeToLog(true);
        Log.SetAddMessageTypeToLog(true);
        Log.SetLogLevel(llINFO);
    }
    QString Path(const QString &name) const { return Dir.path() + u'/' + name; }

    QTemporaryDir Dir;
    // One minute before midnight, so a small step of the clock is enough to change the day.
    TDateTime ClockNow = EncodeDateTime(2024, 1, 7, 23, 59, 0, 0);
    TzLogFile Log{nullptr};
};

TEST_F(LogFileTest, WritesOnlyLevelsUpToLogLevel)
{
    struct Case {
        TLogLevel LogLevel;
        bool Info, Error, Trace, Infinity;
    } cases[] = {
        {llINFO, true, false, false, false},
        {llERROR, true, true, false, false},
        {llTRACE, true, true, true, false},
        {llInfinity, true, true, true, true},
    };
    Log.SetAddDateTimeToLog(false);
    // Each case deletes the file, so no handle may be held between cases: on Linux an open handle
    // would go on writing to the unlinked file and Read would find nothing.
    Log.SetKeepOpened(false);
    for (const Case &c : cases) {
        QFile::remove(Log.GetLogFileName());
        Log.SetLogLevel(c.LogLevel);
        Log.Add(llINFO, QStringLiteral("i"));
        Log.Add(llERROR, QStringLiteral("e"));
        Log.Add(llTRACE, QStringLiteral("t"));
        Log.Add(llInfinity, QStringLiteral("x"));
        QString expected;
        expected += c.Info ? QStringLiteral("I i\r\n") : QString();
        expected += c.Error ? QStringLiteral("E e\r\n") : QString();
        expected += c.Trace ? QStringLiteral("T t\r\n") : QString();
        expected += c.Infinity ? QStringLiteral("x\r\n") : QString();
        EXPECT_EQ(Read(Log.GetLogFileName()), expected) << int(c.LogLevel);
    }
}

TEST_F(LogFileTest, LinesCarryStampAndMarkAsSet)
{
    // A line is the stamp, the mark and the text with one space between them, and a part that is
    // switched off takes its space with it. The second format uses the Delphi letters, where mm
    // after dd is the month and nn the minutes, so the clock gives 07.01.2024 23:59:00. The first
    // is spelled with MM, and both spellings have to work.
    struct Case {
        bool Stamp, Mark;
        QString Format;
        QString Line;
    } cases[] = {
        {true, true, QStringLiteral("_yyyy_MM_dd"), QStringLiteral("_2024_01_07 E Ошибка\r\n")},
        {true, false, QStringLiteral("dd.mm.yyyy hh:nn:ss"), QStringLiteral("07.01.2024 23:59:00 Ошибка\r\n")},
        {false, true, QString(), QStringLiteral("E Ошибка\r\n")},
        {false, false, QString(), QStringLiteral("Ошибка\r\n")},
    };
    Log.SetKeepOpened(false);
    Log.SetLogLevel(llTRACE);
    for (const Case &c : cases) {
        QFile::remove(Log.GetLogFileName());
        Log.SetAddDateTimeToLog(c.Stamp);
        Log.SetAddMessageTypeToLog(c.Mark);
        Log.SetFormatDateTimeToLog(c.Format);
        Log.Add(llERROR, QStringLiteral("Ошибка"));
        EXPECT_EQ(Read(Log.GetLogFileName()), c.Line);
    }
}

TEST_F(LogFileTest, InactiveWritesNothing)
{
    Log.SetActive(false);
    Log.Add(llINFO, QStringLiteral("x"));
    // The file must not exist at all; an empty one would also be a failure.
    EXPECT_FALSE(QFile::exists(Log.GetLogFileName()));
}

TEST_F(LogFileTest, ANewDayStartsANewFile)
{
    // Both modes have to change files at midnight: with keep on, a file is already open under the
    // old name, and with keep off the name has to be worked out again for the next line.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // The log appends to files it finds, so the second pass would otherwise see the lines of
        // the first.
        QFile::remove(Path(QStringLiteral("Log_2024_01_07.log")));
        QFile::remove(Path(QStringLiteral("Log_2024_01_08.log")));
        // The clock goes back before Prepare, which would otherwise open the file of the 8th in
        // the second pass.
        ClockNow = EncodeDateTime(2024, 1, 7, 23, 59, 0, 0);
        Log.SetKeepOpened(keep);
        ASSERT_TRUE(Log.Prepare());
        Log.Add(llINFO, QStringLiteral("before"));
        // One second past midnight, with no second call of Prepare: Add itself has to notice the
        // new date.
        ClockNow = EncodeDateTime(2024, 1, 8, 0, 0, 1, 0);
        Log.Add(llINFO, QStringLiteral("after"));
        // The day's file was closed on the switch, so everything of it is on disk.
        EXPECT_EQ(Read(Path(QStringLiteral("Log_2024_01_07.log"))), QStringLiteral("_2024_01_07 I before\r\n"));
        EXPECT_EQ(Read(Path(QStringLiteral("Log_2024_01_08.log"))), QStringLiteral("_2024_01_08 I after\r\n"));
        EXPECT_EQ(Log.GetLogFileName(), Path(QStringLiteral("Log_2024_01_08.log")));
    }
}

TEST_F(LogFileTest, AppendsToTheFileOfTheDay)
{
    // The file exists before the log first opens it, so opening with truncation instead of append
    // would lose the "old" line.
    QFile f(Log.GetLogFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\r\n");
    f.close();
    ASSERT_TRUE(Log.Prepare());
    Log.Add(llINFO, QStringLiteral("new"));
    EXPECT_EQ(Read(Log.GetLogFileName()), QStringLiteral("old\r\n_2024_01_07 I new\r\n"));
}

TEST_F(LogFileTest, AddFileStringsAndStreamWriteLineByLine)
{
    Log.SetAddDateTimeToLog(false);
    ASSERT_TRUE(Log.Prepare());
    const QString source = Path(QStringLiteral("source.txt"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Mixed line ends and a closing newline: the source must give exactly three entries, with no
    // empty fourth one.
    f.write("one\r\ntwo\nthree\n");
    f.close();
    Log.AddFile(llINFO, source);
    TStringList list;
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("б"));
    // Unlike AddFile and AddFromStream, AddStrings puts no heading line before its entries.
    Log.AddStrings(llINFO, list);
    // Byte E9 is й in Windows-1251. The hex escape ends by itself before y, which is not a hex
    // digit.
    QByteArray bytes("x\xE9y"); // not UTF-8: read in the 8-bit code page
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The stream is left at its third byte on purpose. The expected line still holds all of "xйy",
    // so with a last argument of 0 the content is taken from the start and not from the current
    // position.
    buffer.seek(2);
    Log.AddFromStream(llINFO, &buffer, 0);
    EXPECT_EQ(Read(Log.GetLogFileName()),
              QStringLiteral("I Добавляем в лог файл данные из файла - ") + source +
                  QStringLiteral("\r\nI one\r\nI two\r\nI three\r\nI a\r\nI б\r\n"
                                 "I Добавляем в лог файл данные из потока!\r\nI xйy\r\n"));
    EXPECT_THROW(Log.AddFile(llINFO, Path(QStringLiteral("missing.txt"))), EInOutError);
}

TEST_F(LogFileTest, SaveToStreamCopiesTheCurrentOrANamedFile)
{
    Log.SetAddDateTimeToLog(false);
    ASSERT_TRUE(Log.Prepare());
    Log.Add(llINFO, QStringLiteral("first"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // An empty name stands for the current log file, which is still kept open at this point.
    Log.SaveToStream(&out, QString());
    EXPECT_EQ(out.data(), QByteArray("I first\r\n"));
    // The log goes on in the same file afterwards.
    Log.Add(llINFO, QStringLiteral("second"));
    EXPECT_EQ(Read(Log.GetLogFileName()), QStringLiteral("I first\r\nI second\r\n"));

    QFile other(Path(QStringLiteral("other.log")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();
    QBuffer named;
    named.open(QIODevice::WriteOnly);
    // The byte already in the stream shows that copying goes on from the stream's position and
    // neither rewinds nor clears it: the result is "<other".
    named.write("<");
    // A bare name is looked up in FileDir, not in the working folder.
    Log.SaveToStream(&named, QStringLiteral("other.log"));
    EXPECT_EQ(named.data(), QByteArray("<other"));
    EXPECT_THROW(Log.SaveToStream(&named, QStringLiteral("none.log")), EInOutError);
    // A failed copy must leave the log able to write.
    Log.Add(llINFO, QStringLiteral("third"));
    EXPECT_TRUE(Read(Log.GetLogFileName()).endsWith(QStringLiteral("I third\r\n")));
    Log.SaveToStream(nullptr, QString()); // nothing to copy into
}

TEST_F(LogFileTest, AFileThatCannotBeWrittenRaises)
{
    Log.SetKeepOpened(false);
    // SetFileDir creates the folder, so the rmdir below can succeed only because the folder exists
    // and is still empty. Its name is then taken by a plain file, which makes every path below it
    // impossible to open.
    Log.SetFileDir(Path(QStringLiteral("dir")));
    ASSERT_TRUE(QDir(Dir.path()).rmdir(QStringLiteral("dir")));
    QFile blocker(Path(QStringLiteral("dir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(Log.Add(llINFO, QStringLiteral("x")), EInOutError);
    // Clears earlier dialogs, so that the count of one below belongs to Prepare alone. The two
    // modes fail differently: Add without a kept file raises, whereas Prepare returns false and
    // shows a message.
    TDialogService::Instance().ClearAsked();
    Log.SetKeepOpened(true);
    EXPECT_FALSE(Log.Prepare());
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_TRUE(TDialogService::Instance().LastAsked().Request.Text.startsWith(cErrorWhilePrepareFile));
}

TEST_F(LogFileTest, FileDirGetsADelimiterAndIsCreated)
{
    Log.SetFileDir(Path(QStringLiteral("a/b")));
    EXPECT_EQ(Log.FileDir(), Path(QStringLiteral("a/b/")));
    EXPECT_TRUE(QDir(Path(QStringLiteral("a/b"))).exists());
    Log.SetFileDir(Path(QStringLiteral("c\\d\\")));
    EXPECT_EQ(Log.FileDir(), Path(QStringLiteral("c/d/")));
    // An empty folder stays empty. Adding the delimiter to it would name the root of the file
    // system.
    Log.SetFileDir(QString());
    EXPECT_EQ(Log.FileDir(), QString());

    // A value starting with a point names a folder beside the executable.
    const QString name = QStringLiteral("h10_logs_%1").arg(QCoreApplication::applicationPid());
    Log.SetFileDir(QStringLiteral(".\\") + name);
    // On Linux /proc/self/exe links to the running binary, which gives its folder independently of
    // the working folder.
    const QString exeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    EXPECT_EQ(Log.FileDir(), exeDir + u'/' + name + u'/');
    EXPECT_TRUE(QDir(Log.FileDir()).exists());
    QDir(exeDir).rmdir(name);
}

TEST_F(LogFileTest, LoadFromIniFileReadsTheSectionWithItsDefaults)
{
    // Without an ini file name and a section name there is nothing to load: the call returns false
    // and leaves the settings as they were.
    TzLogFile fresh(nullptr);
    EXPECT_FALSE(fresh.LoadFromIniFile());
    EXPECT_EQ(fresh.FileName(), QString());

    const QString ini = Path(QStringLiteral("fiscal.ini"));
    fresh.SetIniFileName(ini);
    fresh.SetIniFileSectionName(QStringLiteral("Log"));
    ASSERT_TRUE(fresh.LoadFromIniFile()); // no file: every default
    EXPECT_EQ(fresh.FileDir(), Dir.path() + u'/');
    EXPECT_EQ(fresh.FileName(), QStringLiteral("Log"));
    EXPECT_FALSE(fresh.Active());
    EXPECT_TRUE(fresh.KeepOpened());
    EXPECT_TRUE(fresh.AddDateTimeToLog());
    EXPECT_TRUE(fresh.AddMessageTypeToLog());
    EXPECT_EQ(fresh.FileExt(), QStringLiteral(".log"));
    EXPECT_EQ(fresh.FormatDateStr(), QStringLiteral("_yyyy_MM_dd"));
    EXPECT_EQ(fresh.FormatDateTimeToLog(), QStringLiteral("_yyyy_MM_dd"));
    EXPECT_EQ(fresh.LogLevel(), llINFO);
    // The clock is set after loading, as GetLogFileName works out the date when it is called.
    fresh.SetClock([] { return EncodeDate(2024, 1, 7); });
    EXPECT_EQ(fresh.GetLogFileName(), Dir.path() + QStringLiteral("/Log_2024_01_07.log"));

    TIniFile file(ini);
    // The section is written here as "log" and read as "Log", so section names have to match
    // without regard to case.
    file.WriteString(QStringLiteral("log"), QStringLiteral("FileName"), QStringLiteral("Kassa"));
    file.WriteString(QStringLiteral("Log"), QStringLiteral("FileDir"), Path(QStringLiteral("logs")));
    file.WriteInteger(QStringLiteral("Log"), QStringLiteral("LogLevel"), 2);
    file.WriteBool(QStringLiteral("Log"), QStringLiteral("Active"), true);
    file.WriteBool(QStringLiteral("Log"), QStringLiteral("KeepOpened"), false);
    file.WriteString(QStringLiteral("Log"), QStringLiteral("FileExt"), QStringLiteral(".txt"));
    // The same key in another section must not reach the component.
    file.WriteString(QStringLiteral("Other"), QStringLiteral("FileExt"), QStringLiteral(".bad"));
    ASSERT_TRUE(fresh.LoadFromIniFile());
    EXPECT_EQ(fresh.FileName(), QStringLiteral("Kassa"));
    EXPECT_EQ(fresh.FileDir(), Path(QStringLiteral("logs/")));
    EXPECT_EQ(fresh.LogLevel(), llTRACE);
    EXPECT_TRUE(fresh.Active());
    EXPECT_FALSE(fresh.KeepOpened());
    EXPECT_EQ(fresh.FileExt(), QStringLiteral(".txt"));

    // A number beyond the last level is taken as llInfinity instead of being refused.
    file.WriteInteger(QStringLiteral("Log"), QStringLiteral("LogLevel"), 9);
    ASSERT_TRUE(fresh.LoadFromIniFile());
    EXPECT_EQ(fresh.LogLevel(), llInfinity);
}

TEST_F(LogFileTest, LinesFromTwoThreadsNeverMix)
{
    Log.SetAddDateTimeToLog(false);
    ASSERT_TRUE(Log.Prepare());
    // Long runs of one letter make a torn or interleaved line easy to see: it would hold both
    // letters or have the wrong length.
    const QString a(200, u'a'), b(200, u'b');
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            Log.Add(llINFO, b);
    });
    for (int i = 0; i < 200; ++i)
        Log.Add(llINFO, a);
    // The thread uses a, b and Log by reference, so it has to end before the file is read and
    // before they go out of scope.
    other.join();
    const QStringList lines = Read(Log.GetLogFileName()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The order of the 400 lines is left open; only whole lines and their number are checked.
    // SkipEmptyParts drops the empty piece after the last \r\n.
    ASSERT_EQ(lines.size(), 400);
    for (const QString &line : lines)
        EXPECT_TRUE(line == QStringLiteral("I ") + a || line == QStringLiteral("I ") + b);
}

TEST(LogFileComponent, PublishesItsSettings)
{
    TzLogFile log(nullptr);
    const TClass meta = TzLogFile::StaticClass();
    // These names are looked up as text, so renaming a property breaks this list even where the
    // C++ accessors still compile.
    for (const char *name : {"Active", "FileName", "KeepOpened", "FileDir", "FileExt", "FormatDateTimeToLog",
                             "FormatDateStr", "AddDateTimeToLog", "AddMessageTypeToLog", "IniFileName",
                             "IniFileSectionName", "LogLevel"})
        EXPECT_NE(meta->FindProperty(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(log.Active());
    EXPECT_EQ(log.LogLevel(), llINFO);
    uLogFile::RegisterStreamClasses();
    EXPECT_EQ(FindClass(QStringLiteral("TzLogFile")), meta);
}

} // namespace
} // namespace vel::test
