// File routines over a file object held in a script variable: text lines in and
// out, records, the routines of the other mode doing nothing, failures reported
// with their codes, and values that hold no file.
#include "BuiltinsFixture.h"
#include "platform/rtl/CodePage.h"
#include <QDir>
#include <QFile>

namespace vel::builtinstest {
namespace {

// Every test works in a temporary folder of its own, which is deleted together with the fixture,
// so file names can be reused between tests.
class FileRoutinesTest : public BuiltinsTest {
protected:
    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    // Ties a file object to the name without opening or creating the file, so a missing file shows
    // up only when a later routine needs it. The returned value holds the same object that
    // AssignFile stored.
    Variant Assign(const QString &Name)
    {
        Variant f;
        Call("AssignFile", {Ref(f), Variant(Name)});
        return f;
    }
    // The marker text keeps a file that cannot be opened apart from an empty one.
    static QByteArray Bytes(const QString &Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Replaces what the file held before. The QFile closes on return, so the bytes are on disk
    // before a routine opens the file. A failed assertion leaves this helper only; the calling
    // test goes on.
    static void Put(const QString &Name, const QByteArray &Bytes)
    {
        QFile file(Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    QTemporaryDir Dir;
};

TEST_F(FileRoutinesTest, WritelnThenReadlnAndRead)
{
    Variant f = Assign(Path("lines.txt"));
    // Without a record size the file is opened as text; a second argument would select record
    // mode.
    Call("Rewrite", {Ref(f)});
    Call("Writeln", {Ref(f), Variant("Сумма: "), Variant(42)});
    // Null writes nothing, so this line comes out as "ab".
    Call("Write", {Ref(f), Variant("a"), Variant::Null(), Variant("b")});
    Call("Writeln", {Ref(f)});  // only the file: a line end
    Call("Writeln", {Ref(f), Variant("")});
    Call("Writeln", {Ref(f), Variant("last")});
    Call("CloseFile", {Ref(f)});
    EXPECT_EQ(Bytes(Path("lines.txt")), QByteArray("Сумма: 42\nab\n\nlast\n"));

    // The same object is opened again, this time for reading; no second AssignFile is needed.
    Call("Reset", {Ref(f)});
    Variant first, second;
    // Readln of two variables reads two lines.
    // A value that is no variable reads nothing.
    Call("Readln", {Ref(f), Variant("not a variable"), Ref(first), Ref(second)});
    EXPECT_EQ(first.AsString(), QString::fromUtf8("Сумма: 42"));
    EXPECT_EQ(second.AsString(), "ab");
    // Starts with a value so that the null found afterwards must have been stored by Readln.
    Variant empty("x");
    Call("Readln", {Ref(f), Ref(empty)});
    EXPECT_TRUE(empty.IsNull());  // an empty line
    // Read gives the rest of the line to the first variable and nothing to the second.
    Call("Read", {Ref(f), Ref(first), Ref(second)});
    EXPECT_EQ(first.AsString(), "last");
    EXPECT_EQ(second.VarType(), varOleStr);
    EXPECT_EQ(second.AsString(), "");
    // The text is used up but its line end is not, so the file is not yet at its end.
    EXPECT_FALSE(Call("Eof", {Ref(f)}).AsBoolean());
    Call("Readln", {Ref(f)});  // skips the rest of the line
    EXPECT_TRUE(Call("Eof", {Ref(f)}).AsBoolean());
    Call("CloseFile", {Ref(f)});
}

// Steps of a read: the routine and how many variables it fills; a line read
// with no variable skips a line.
struct TReadStep {
    const char *Routine;
    int Variables;
};

TEST_F(FileRoutinesTest, ReadAndReadlnOverRealFiles)
{
    // Stands for null in the lists of strings, where null and an empty string would otherwise look
    // the same. Readln gives null for an empty line, Read an empty string when nothing is left on
    // the line.
    const QString null = QStringLiteral("<null>");
    struct Case {
        const char *Name;
        QByteArray Content;
        std::vector<TReadStep> Steps;
        QStringList Expected;  // every variable filled, in order
    };
    // In the third case the second Read finds nothing, as the first one stopped in front of the
    // line end; the Readln with no variable moves on to "b". CR LF counts as one line end: taken
    // as two, it would put an empty line between "a" and "b".
    const Case cases[] = {
        {"Readln of two reads two lines", "one\ntwo\nthree\n", {{"Readln", 2}}, {"one", "two"}},
        {"Read of two: the rest of the line, then nothing", "one two\nnext\n", {{"Read", 2}}, {"one two", ""}},
        {"Read stays on its line until Readln", "a\nb\n", {{"Read", 1}, {"Read", 1}, {"Readln", 0}, {"Read", 1}},
         {"a", "", "b"}},
        {"an empty line gives null", "x\n\ny\n", {{"Readln", 3}}, {"x", null, "y"}},
        {"past the end: null and empty", "last", {{"Readln", 1}, {"Readln", 1}, {"Read", 1}}, {"last", null, ""}},
        {"CR LF and CR line ends", "a\r\nb\rc", {{"Readln", 3}}, {"a", "b", "c"}},
        {"Readln without variables skips a line", "skip\nkeep\n", {{"Readln", 0}, {"Readln", 1}}, {"keep"}},
        {"blanks are text", "  padded  \n", {{"Readln", 1}}, {"  padded  "}},
        {"an empty file", "", {{"Read", 1}, {"Readln", 1}}, {"", null}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases share one file name, so each has to close its file before the next one replaces
        // the content.
        Put(Path("read.txt"), c.Content);
        Variant f = Assign(Path("read.txt"));
        Call("Reset", {Ref(f)});
        QStringList got;
        for (const TReadStep &step : c.Steps) {
            // Variables start as "unset", so one that the routine leaves alone shows in the
            // result. The vector gets its full size at once because the arguments refer to its
            // elements, and growing it would move them.
            std::vector<Variant> vars(size_t(step.Variables), Variant("unset"));
            std::vector<Variant> args{Ref(f)};
            for (Variant &v : vars)
                args.push_back(Ref(v));
            Call(step.Routine, args);
            for (const Variant &v : vars)
                got << (v.IsNull() ? null : v.AsString());
        }
        Call("CloseFile", {Ref(f)});
        EXPECT_EQ(got, c.Expected);
    }
}

TEST_F(FileRoutinesTest, LineEndsOfEveryKindAndLegacyBytes)
{
    // Three kinds of line end in one file, then a last line with none, written in windows-1251.
    // The first test of this fixture reads UTF-8 through the same routines, so both encodings have
    // to come back as the right text.
    QByteArray bytes("one\r\ntwo\rthree\n");
    bytes += EncodeCodePage(QString::fromUtf8("Привет"), CodePage::Windows1251);
    Put(Path("mixed.txt"), bytes);
    Variant f = Assign(Path("mixed.txt"));
    Call("Reset", {Ref(f)});
    QStringList lines;
    // Ends only if Eof turns true after a last line that has no line end. The file is left open
    // here and is closed when f goes away.
    while (!Call("Eof", {Ref(f)}).AsBoolean()) {
        Variant line;
        Call("Readln", {Ref(f), Ref(line)});
        lines << line.AsString();
    }
    EXPECT_EQ(lines, QStringList({"one", "two", "three", QString::fromUtf8("Привет")}));
}

TEST_F(FileRoutinesTest, AppendSeekEofAndSeekEoln)
{
    Put(Path("a.txt"), "  12  \n\n   \n");
    Variant f = Assign(Path("a.txt"));
    Call("Reset", {Ref(f)});
    // SeekEoln moves past the two leading blanks while looking for the line end. That is why the
    // Read below gives "12  ", with the trailing blanks but not the leading ones.
    EXPECT_FALSE(Call("SeekEoln", {Ref(f)}).AsBoolean());  // "12" follows the blanks
    Variant v;
    Call("Read", {Ref(f), Ref(v)});
    EXPECT_EQ(v.AsString(), "12  ");
    EXPECT_TRUE(Call("SeekEoln", {Ref(f)}).AsBoolean());
    EXPECT_TRUE(Call("SeekEof", {Ref(f)}).AsBoolean());  // only blanks and line ends are left
    Call("CloseFile", {Ref(f)});

    // Append goes on after the last byte, and Write adds no line end, so the file ends in "end".
    Call("Append", {Ref(f)});
    Call("Write", {Ref(f), Variant("end")});
    Call("Flush", {Ref(f)});
    Call("CloseFile", {Ref(f)});
    EXPECT_EQ(Bytes(Path("a.txt")), QByteArray("  12  \n\n   \nend"));
}

TEST_F(FileRoutinesTest, RecordsThroughBlockWriteAndBlockRead)
{
    Variant block;
    Call("GetMem", {Ref(block), Variant(12)});
    // Direct view of the block, for filling it and checking it from C++. It is valid until the
    // FreeMem at the end of the test.
    auto *bytes = static_cast<char *>(VarToPointer(block));
    std::memcpy(bytes, "AAAABBBBCCCC", 12);

    Variant f = Assign(Path("rec.bin"));
    // The second argument selects record mode with 4-byte records, so the 12 bytes of the block
    // are three records. Counts, sizes and positions below are in records, not bytes.
    Call("Rewrite", {Ref(f), Variant(4)});
    Variant done;
    Call("BlockWrite", {Ref(f), block, Variant(3), Ref(done)});
    EXPECT_EQ(done.AsInteger(), 3);
    EXPECT_EQ(Call("FileSize", {Ref(f)}).AsInteger(), 3);
    EXPECT_EQ(Call("FilePos", {Ref(f)}).AsInteger(), 3);
    EXPECT_TRUE(Call("Eof", {Ref(f)}).AsBoolean());
    // Moves to the start of record 1 and cuts the file there, which leaves record 0 with its four
    // bytes "AAAA".
    Call("Seek", {Ref(f), Variant(1)});
    Call("Truncate", {Ref(f)});
    EXPECT_EQ(Call("FileSize", {Ref(f)}).AsInteger(), 1);
    Call("CloseFile", {Ref(f)});

    // Clears the block, so the "AAAA" checked below can only have come from the file.
    Call("FillChar", {block, Variant(12), Variant(0)});
    // The same four bytes seen as 2-byte records make two of them.
    Call("Reset", {Ref(f), Variant(2)});
    EXPECT_EQ(Call("FileSize", {Ref(f)}).AsInteger(), 2);
    // Five records need 10 bytes and fit into the block of 12, so the request is accepted and Done
    // tells how many arrived.
    Call("BlockRead", {Ref(f), block, Variant(5), Ref(done)});
    EXPECT_EQ(done.AsInteger(), 2);  // only what the file holds
    EXPECT_EQ(QByteArray(bytes, 4), QByteArray("AAAA"));
    // A read that would run past the block is refused.
    Call("Seek", {Ref(f), Variant(0)});
    Variant r;
    // Seven records need 14 bytes, two more than the block has. The limit follows from the size
    // asked for, although the file could supply just four.
    EXPECT_THROW(TryCall("BlockRead", {Ref(f), block, Variant(7)}, r), ERangeError);
    // Without Done, fewer records than asked for is an error.
    try {
        // Three records need 6 bytes and fit the block, so this error comes from the file being
        // too short.
        TryCall("BlockRead", {Ref(f), block, Variant(3)}, r);
        ADD_FAILURE() << "short read without Done";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.ErrorCode, 100);
    }
    Call("CloseFile", {Ref(f)});
    Call("FreeMem", {Ref(block)});
}

TEST_F(FileRoutinesTest, RoutinesOfTheOtherModeDoNothing)
{
    Put(Path("t.txt"), "abc\n");
    Variant f = Assign(Path("t.txt"));
    Call("Reset", {Ref(f)});
    // In text mode the record routines answer with an empty value and raise nothing. Seek and
    // Truncate have no effect either: the line is still read from its start and the file keeps its
    // bytes.
    EXPECT_TRUE(Call("FileSize", {Ref(f)}).IsEmpty());
    Call("Seek", {Ref(f), Variant(2)});
    Call("Truncate", {Ref(f)});
    Variant line;
    Call("Readln", {Ref(f), Ref(line)});
    EXPECT_EQ(line.AsString(), "abc");
    Call("CloseFile", {Ref(f)});
    EXPECT_EQ(Bytes(Path("t.txt")), QByteArray("abc\n"));

    // A record-mode file takes no text.
    Call("Reset", {Ref(f), Variant(1)});
    Call("Writeln", {Ref(f), Variant("x")});
    // Starts with a value to show that Read leaves the variable alone in record mode, not even
    // storing an empty string.
    Variant v("kept");
    Call("Read", {Ref(f), Ref(v)});
    EXPECT_EQ(v.AsString(), "kept");
    Call("CloseFile", {Ref(f)});
    EXPECT_EQ(Bytes(Path("t.txt")), QByteArray("abc\n"));
}

TEST_F(FileRoutinesTest, EraseAndRenameFollowTheFile)
{
    Put(Path("old.txt"), "x");
    Variant f = Assign(Path("old.txt"));
    Call("Rename", {Ref(f), Variant(Path("new.txt"))});
    EXPECT_FALSE(QFile::exists(Path("old.txt")));
    Call("Reset", {Ref(f)});  // the object follows the new name
    EXPECT_FALSE(Call("Eof", {Ref(f)}).AsBoolean());
    // The file is still open for reading when it is erased; on Linux its name disappears all the
    // same.
    Call("Erase", {Ref(f)});
    EXPECT_FALSE(QFile::exists(Path("new.txt")));

    // A value that holds no file object: nothing happens, and loops over Eof end.
    Variant none(5);
    for (const char *routine : {"Reset", "Rewrite", "Append", "CloseFile", "Erase", "Flush", "Truncate"})
        Call(routine, {Ref(none)});
    EXPECT_TRUE(Call("Eof", {Ref(none)}).AsBoolean());
    EXPECT_TRUE(Call("FileSize", {Ref(none)}).IsEmpty());
    EXPECT_EQ(none.AsInteger(), 5);
}

TEST_F(FileRoutinesTest, FailuresAreReportedWithTheirCodes)
{
    // The one file that exists beforehand. The folder of "no/such/dir.txt" and "missing.txt" are
    // never created, and "out.txt" comes into being through Rewrite.
    Put(Path("there.txt"), "abc\n");
    struct Case {
        const char *What;
        const char *File;
        std::vector<std::pair<const char *, int>> Before;  // routine, record size (0: text mode)
        const char *Routine;
        int Code;
    };
    // Whether a file is open is decided before its direction, so reading a closed file gives 103
    // and not 104. Reset0 is a name of this table for Reset with a record size of 0. The last case
    // first opens the file with records of 4, because in text mode FileSize would do nothing
    // instead of failing.
    const Case cases[] = {
        {"reset of a missing file", "missing.txt", {}, "Reset", 2},
        {"append to a missing file", "missing.txt", {}, "Append", 2},
        {"rewrite in a missing folder", "no/such/dir.txt", {}, "Rewrite", 3},
        {"erase of a missing file", "missing.txt", {}, "Erase", 2},
        {"rename of a missing file", "missing.txt", {}, "Rename", 2},
        {"close of a file never opened", "there.txt", {}, "CloseFile", 103},
        {"close twice", "there.txt", {{"Reset", 0}, {"CloseFile", 0}}, "CloseFile", 103},
        {"read from a file opened for writing", "out.txt", {{"Rewrite", 0}}, "Readln", 104},
        {"eof of a file opened for writing", "out.txt", {{"Rewrite", 0}}, "Eof", 104},
        {"write to a file opened for reading", "there.txt", {{"Reset", 0}}, "Writeln", 105},
        {"read from a closed file", "there.txt", {{"Reset", 0}, {"CloseFile", 0}}, "Readln", 103},
        {"record size zero", "there.txt", {}, "Reset0", 87},
        {"records of a closed file", "there.txt", {{"Reset", 4}, {"CloseFile", 0}}, "FileSize", 103},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Variant f = Assign(Path(c.File));
        // A size of 0 means that just the file is passed, which opens it as text and is also the
        // form CloseFile needs.
        for (const auto &[routine, recSize] : c.Before)
            Call(routine, recSize ? std::vector<Variant>{Ref(f), Variant(recSize)} : std::vector<Variant>{Ref(f)});
        std::vector<Variant> args{Ref(f)};
        QString routine = QString::fromLatin1(c.Routine);
        if (routine == "Rename")
            args.push_back(Variant(Path("renamed.txt")));
        if (routine == "Reset0") {
            routine = "Reset";
            args.push_back(Variant(0));
        }
        Variant r;
        try {
            TryCall(routine, args, r);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.ErrorCode, c.Code) << e.Message().toStdString();
            // The message has to name the file. Only the part after the last slash is looked for,
            // so "no/such/dir.txt" is matched by "dir.txt".
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.File).section('/', -1))) << e.Message().toStdString();
        }
    }
}

// Counts the open descriptors of this process through Linux's /proc. Listing the folder may itself
// take a descriptor, so compare two counts and do not rely on one alone. The System filter brings
// in entries that lead to pipes, sockets or devices.
int OpenDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

TEST_F(FileRoutinesTest, TheLastReferenceClosesWhatIsStillOpen)
{
    const int before = OpenDescriptors();
    Variant f = Assign(Path("held.txt"));
    // Opens the file in record mode, which takes one descriptor.
    Call("Rewrite", {Ref(f), Variant(1)});  // opening the text view closes the record view
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // Opened again without a CloseFile. The count further down is still one above the start, so
    // the earlier descriptor was given back and not left behind.
    Call("Rewrite", {Ref(f)});
    Variant copy = f;  // a second script value holding the same object
    Call("Write", {Ref(copy), Variant("one")});
    // Dropping one of the two values must not close the file: the next Write goes through the copy
    // and continues after "one".
    f.Clear();
    Call("Write", {Ref(copy), Variant("two")});
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // The last value goes and the descriptor is closed with it. No CloseFile or Flush was called,
    // so the text found below shows that closing this way also writes out what was pending.
    copy.Clear();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(Bytes(Path("held.txt")), QByteArray("onetwo"));
}

} // namespace
} // namespace vel::builtinstest
