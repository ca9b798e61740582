// Raw memory blocks, directories, and text through standard input and output.
#include "BuiltinsFixture.h"
#include <QDir>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vel::builtinstest {
namespace {

// One block goes through allocation, filling, growth and freeing; a second variable then goes
// through the nil and zero-size cases.
TEST_F(BuiltinsTest, MemoryBlocksGrowKeepTheirBytesAndAreFreedOnce)
{
    Variant p;
    Call("GetMem", {Ref(p), Variant(8)});
    ASSERT_TRUE(Call("Assigned", {p}).AsBoolean());
    Call("FillChar", {p, Variant(8), Variant(0x5A)});
    Call("ReallocMem", {Ref(p), Variant(64)});
    const auto *bytes = static_cast<const quint8 *>(VarToPointer(p));
    // First and last of the original eight bytes: growing to 64 must keep both.
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[7], 0x5A);
    Variant r;
    // Writes that run past a block of ours, and frees of what is not ours, are refused.
    EXPECT_THROW(TryCall("FillChar", {p, Variant(65), Variant(0)}, r), ERangeError);
    // Zero as the address gives a different error from a count that is too large for a known
    // block.
    EXPECT_THROW(TryCall("FillChar", {Variant(0), Variant(1), Variant(0)}, r), EAccessViolation);
    // The address of a local is readable memory but never came from GetMem, so FreeMem has to
    // refuse it.
    Variant stranger = Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(&r)));
    EXPECT_THROW(TryCall("FreeMem", {Ref(stranger)}, r), EInvalidPointer);
    Call("Dispose", {Ref(p)});
    EXPECT_THROW(TryCall("FreeMem", {Ref(p)}, r), EInvalidPointer);  // already freed

    // Starts non-zero so that the nil seen after New proves that New wrote to the variable.
    Variant n(123);
    Call("New", {Ref(n)});
    EXPECT_FALSE(Call("Assigned", {n}).AsBoolean());
    Call("GetMem", {Ref(n), Variant(0)});
    EXPECT_FALSE(Call("Assigned", {n}).AsBoolean());
    Call("ReallocMem", {Ref(n), Variant(4)});  // from nil: a new block
    EXPECT_TRUE(Call("Assigned", {n}).AsBoolean());
    Call("ReallocMem", {Ref(n), Variant(0)});  // to nothing: freed
    EXPECT_FALSE(Call("Assigned", {n}).AsBoolean());
    Call("Release", {Ref(n)});
}

TEST_F(BuiltinsTest, DirectoriesAndTheirFailuresStayQuiet)
{
    QTemporaryDir dir;
    // The working directory belongs to the whole process, so it is put back before the directory
    // is removed and later tests run.
    const QString before = QDir::currentPath();
    const QString sub = dir.filePath("sub");
    Call("MkDir", {Variant(sub)});
    EXPECT_TRUE(QDir(sub).exists());
    Call("MkDir", {Variant(sub)});  // already there: no error
    Call("ChDir", {Variant(sub)});
    Variant current;
    Call("GetDir", {Variant(0), Ref(current)});
    // Canonical paths on both sides, since the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QDir(current.AsString()).canonicalPath(), QDir(sub).canonicalPath());
    // A ChDir that fails leaves the current directory as it was, which the next GetDir shows;
    // drive number 3 answers like 0.
    Call("ChDir", {Variant(dir.filePath("nowhere"))});
    Call("GetDir", {Variant(3), Ref(current)});
    EXPECT_EQ(QDir(current.AsString()).canonicalPath(), QDir(sub).canonicalPath());
    Call("ChDir", {Variant(before)});
    Call("RmDir", {Variant(sub)});
    EXPECT_FALSE(QDir(sub).exists());
    Call("RmDir", {Variant(sub)});
}

// Points standard input (or output) at a file for the length of a test.
class Redirect {
public:
    // The old descriptor is duplicated before the body puts the file in its place; the destructor
    // needs that copy to restore it.
    Redirect(int Fd, const QString &File, int Flags) : FFd(Fd), FSaved(dup(Fd))
    {
        // Text still buffered by stdio belongs to the old target and must leave before the switch.
        std::fflush(nullptr);
        const int f = ::open(QFile::encodeName(File).constData(), Flags, 0600);
        dup2(f, Fd);
        ::close(f);
    }
    ~Redirect()
    {
        // Flushed while the file is still in place, or buffered output would land on the restored
        // descriptor.
        std::fflush(nullptr);
        dup2(FSaved, FFd);
        ::close(FSaved);
        // A test that reads to the end of its file leaves the end-of-file mark on stdin, which
        // would stop later reads.
        clearerr(stdin);
    }

private:
    int FFd, FSaved;
};

TEST_F(BuiltinsTest, StandardInputAndOutputWhenNoFileIsGiven)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    {
        Redirect r(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
        Call("Write", {Variant("a"), Variant(1)});
        Call("Writeln");
        Call("Writeln", {Variant("Да")});
    }
    // Read only after the inner block has ended, because the destructor's flush completes the
    // file.
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a1\nДа\n"));

    const QString in = dir.filePath("in.txt");
    QFile input(in);
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write("skipped\nfirst\nsecond\n");
    input.close();
    Redirect r(STDIN_FILENO, in, O_RDONLY);
    Call("Readln");  // no argument: skips a line
    Variant a, b;
    // Two variables take two lines, one each, not two parts of one line.
    Call("Readln", {Ref(a), Ref(b)});
    EXPECT_EQ(a.AsString(), "first");
    EXPECT_EQ(b.AsString(), "second");
}

} // namespace
} // namespace vel::builtinstest
