// The storage interface: elements, names, sharing, copies and moves, class ids and times.
#include "StorageTestUtil.h"
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace vel;
using namespace vel::test;

namespace {

// Drives the storage interface as a caller would: the tests create compound files in a temporary
// folder, change them through IStorage and IStream, and compare exact result codes and the content
// read back, often after a reopen. Files and open elements are held exclusively, so pointers are
// reset or left to go out of scope before the same thing is opened again. That order matters
// throughout: a pointer kept too long turns the next open into an access or sharing error.
constexpr CLSID ClassA = MakeGUID("{11111111-2222-3333-4444-555555555555}");
constexpr CLSID ClassB = MakeGUID("{ABCDEF01-2345-6789-ABCD-EF0123456789}");

class StorageTest : public ::testing::Test {
protected:
    QString Path(const char *name = "p.vapp") const { return FDir.filePath(QString::fromLatin1(name)); }
    // The test framework builds a new fixture for each test, so each gets an empty folder that is
    // deleted afterwards with its files.
    QTemporaryDir FDir;
};

TEST_F(StorageTest, TreeAndBytesSurviveCommitAndReopen)
{
    const QByteArray big(10000, 'q');   // beyond the mini stream
    {
        auto root = CreateFile(Path());
        ASSERT_EQ(root->SetClass(ClassA), S_OK);
        PutStream(root.Get(), "Name", "Project1");
        PutStream(root.Get(), "Empty", {});
        auto form = SubStorage(root.Get(), "Form1", true);
        ASSERT_EQ(form->SetClass(ClassB), S_OK);
        PutStream(form.Get(), "RCDATA", big);
        auto inner = SubStorage(form.Get(), "Folder", true);
        PutStream(inner.Get(), "SCRIPT", "begin end.");
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    auto root = OpenFile(Path(), RO);
    EXPECT_EQ(ClassOf(root.Get()), ClassA);
    // Shorter names sort first, and names of equal length compare without regard to case: Name has
    // 4 letters, Empty and Form1 have 5, and E comes before F. The order of creation plays no
    // part.
    EXPECT_EQ(ElementNames(root.Get()), (QStringList{"Name", "Empty", "Form1"}));   // the format's order
    EXPECT_EQ(GetStream(root.Get(), "Name"), "Project1");
    EXPECT_EQ(GetStream(root.Get(), "EMPTY"), QByteArray());   // names ignore case
    ComPtr<IStorage> form;
    ASSERT_EQ(root->OpenStorage("form1", RO, form.Put()), S_OK);
    EXPECT_EQ(ClassOf(form.Get()), ClassB);
    EXPECT_EQ(GetStream(form.Get(), "RCDATA"), big);
    ComPtr<IStorage> inner;
    ASSERT_EQ(form->OpenStorage("Folder", RO, inner.Put()), S_OK);
    EXPECT_EQ(GetStream(inner.Get(), "SCRIPT"), "begin end.");
}

TEST_F(StorageTest, WriteFromStartAndTruncate)
{
    auto root = CreateFile(Path());
    PutStream(root.Get(), "SCRIPT", QByteArray(100, 'a'));
    ComPtr<IStream> s;
    ASSERT_EQ(root->OpenStream("SCRIPT", RW, s.Put()), S_OK);
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("xy", 2, nullptr), S_OK);
    uint64_t pos = 0;
    // Moving by 0 from the current position only reports it. After writing "xy" that is 2, so
    // SetSize(2) cuts off the 98 old bytes still behind it.
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    ASSERT_EQ(s->SetSize(pos), S_OK);
    // The stream must be closed before GetStream opens it again, since an open element cannot be
    // opened twice.
    s.Reset();
    EXPECT_EQ(GetStream(root.Get(), "SCRIPT"), "xy");
    // Writing past the end fills the gap with zeros.
    ASSERT_EQ(root->OpenStream("SCRIPT", RW, s.Put()), S_OK);
    // The stream holds 2 bytes, so position 4 lies beyond its end. Seeking there is allowed; the
    // write then makes the size 5, with bytes 2 and 3 as the gap.
    ASSERT_EQ(s->Seek(4, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("z", 1, nullptr), S_OK);
    s.Reset();
    // The length is given because the constructor would otherwise stop at the first zero byte and
    // expect just "xy".
    EXPECT_EQ(GetStream(root.Get(), "SCRIPT"), QByteArray("xy\0\0z", 5));
}

TEST_F(StorageTest, ElementNamesFollowTheFormatsLimits)
{
    auto root = CreateFile(Path());
    ComPtr<IStream> s;
    // One over the limit: a directory entry has 64 bytes for the name, which is 32 UTF-16 units
    // including the closing zero, so 31 remain.
    const QString tooLong(32, 'n');
    for (const QString &bad : {QString(), tooLong, QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("c:"),
                               QStringLiteral("Hi!")})
        EXPECT_EQ(root->CreateStream(bad, RW, s.Put()), STG_E_INVALIDNAME) << bad.toStdString();
    EXPECT_EQ(root->CreateStream(QString(31, 'n'), RW, s.Put()), S_OK);
    s.Reset();
    EXPECT_EQ(root->CreateStream(QStringLiteral("Форма 1"), RW, s.Put()), S_OK);   // any other character
    s.Reset();
    // Renaming applies the same name rules as creating, or it would be a way to store a name the
    // format cannot hold.
    EXPECT_EQ(root->RenameElement(QStringLiteral("Форма 1"), tooLong), STG_E_INVALIDNAME);
    // The message has to state the limit itself, so the user learns how long a name may be.
    EXPECT_TRUE(StgErrorMessage(STG_E_INVALIDNAME).contains("31"));
}

TEST_F(StorageTest, CreateAndOpenRules)
{
    auto root = CreateFile(Path());
    ComPtr<IStream> s, again;
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStream("A", RW, s.Put()), S_OK);
    EXPECT_EQ(root->CreateStream("A", RW, again.Put()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStream("A", RW, again.Put()), STG_E_ACCESSDENIED) << "open elements are exclusive";
    EXPECT_EQ(root->CreateStream("A", RW | STGM_CREATE, again.Put()), STG_E_ACCESSDENIED) << "an open one cannot be replaced";
    // The stream A is still open at this point, yet the answer is "not found" and not "access
    // denied": an element of the other kind does not count as a match.
    EXPECT_EQ(root->OpenStorage("A", RW, sub.Put()), STG_E_FILENOTFOUND) << "a stream is not a storage";
    EXPECT_EQ(root->OpenStream("Missing", RW, again.Put()), STG_E_FILENOTFOUND);
    // None of the failed calls above may leave a pointer behind in its output.
    EXPECT_EQ(again.Get(), nullptr);
    s.Reset();
    // Replacing works across kinds too: the stream A gives way to a storage A, and the list below
    // shows the name once.
    ASSERT_EQ(root->CreateStorage("A", RW | STGM_CREATE, sub.Put()), S_OK) << "create replaces";
    EXPECT_EQ(ElementNames(root.Get()), QStringList{"A"});
}

TEST_F(StorageTest, DestroyRenameAndReverted)
{
    auto root = CreateFile(Path());
    auto a = SubStorage(root.Get(), "A", true);
    PutStream(a.Get(), "S", "data");
    EXPECT_EQ(root->RenameElement("A", "B"), STG_E_ACCESSDENIED) << "open elements are not renamed";
    a.Reset();
    PutStream(root.Get(), "Other", "o");
    // "other" differs from the existing "Other" in case alone, so the check for a taken name
    // ignores case, as lookups do.
    EXPECT_EQ(root->RenameElement("A", "other"), STG_E_ACCESSDENIED) << "the new name is taken";
    EXPECT_EQ(root->RenameElement("Nope", "X"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->RenameElement("A", "B"), S_OK);
    auto b = SubStorage(root.Get(), "B");
    EXPECT_EQ(GetStream(b.Get(), "S"), "data");
    ASSERT_EQ(root->DestroyElement("B"), S_OK) << "open elements may be destroyed";
    ComPtr<IStream> s;
    // The pointer b outlives its element. Calls on it must fail with STG_E_REVERTED instead of
    // reaching the removed data.
    EXPECT_EQ(b->OpenStream("S", RO, s.Put()), STG_E_REVERTED);
    EXPECT_EQ(root->DestroyElement("B"), STG_E_FILENOTFOUND);
    EXPECT_EQ(ElementNames(root.Get()), QStringList{"Other"});
}

TEST_F(StorageTest, CopyToCopiesElementsClassAndMerges)
{
    {
        auto root = CreateFile(Path());
        root->SetClass(ClassA);
        PutStream(root.Get(), "Name", "new");
        auto f = SubStorage(root.Get(), "F", true);
        f->SetClass(ClassB);
        PutStream(f.Get(), "X", "x");
    }
    // Opened for reading only, because CopyTo changes nothing in its source.
    auto source = OpenFile(Path(), RO);
    auto dest = CreateFile(Path("copy.vapp"));
    // Longer than the new content on purpose: if the copy overwrote without truncating, the result
    // would read "new and longer".
    PutStream(dest.Get(), "Name", "old and longer");
    // Exists in the destination alone, so it shows that CopyTo merges and does not empty the
    // target first.
    PutStream(dest.Get(), "Keep", "k");
    ASSERT_EQ(source->CopyTo(dest.Get()), S_OK);
    ASSERT_EQ(dest->Commit(STGC_DEFAULT), S_OK);
    // Releases the copy so that the file can be opened again for the check.
    dest.Reset();
    auto copy = OpenFile(Path("copy.vapp"), RO);
    EXPECT_EQ(ClassOf(copy.Get()), ClassA);
    EXPECT_EQ(GetStream(copy.Get(), "Name"), "new");
    EXPECT_EQ(GetStream(copy.Get(), "Keep"), "k");
    ComPtr<IStorage> f;
    ASSERT_EQ(copy->OpenStorage("F", RO, f.Put()), S_OK);
    EXPECT_EQ(ClassOf(f.Get()), ClassB);
    EXPECT_EQ(GetStream(f.Get(), "X"), "x");
    // Into itself or below itself is refused.
    source.Reset();
    auto self = OpenFile(Path());
    auto sub = SubStorage(self.Get(), "F");
    // F lies inside the storage being copied, so the copy would add to the very tree it is
    // reading.
    EXPECT_EQ(self->CopyTo(sub.Get()), STG_E_ACCESSDENIED);
}

TEST_F(StorageTest, MoveElementToMovesOrCopiesOneElement)
{
    auto root = CreateFile(Path());
    auto a = SubStorage(root.Get(), "A", true);
    auto b = SubStorage(root.Get(), "B", true);
    auto item = SubStorage(a.Get(), "Item", true);
    item->SetClass(ClassB);
    PutStream(item.Get(), "SCRIPT", "s");
    EXPECT_EQ(a->MoveElementTo("Item", b.Get(), "Item", STGMOVE_MOVE), STG_E_ACCESSDENIED) << "it is open";
    item.Reset();
    // The copy comes first because it leaves the source in place for the move that follows; after
    // the move, A is empty.
    ASSERT_EQ(a->MoveElementTo("Item", b.Get(), "Copy", STGMOVE_COPY), S_OK);
    ASSERT_EQ(a->MoveElementTo("Item", b.Get(), "Moved", STGMOVE_MOVE), S_OK);
    EXPECT_TRUE(ElementNames(a.Get()).isEmpty());
    EXPECT_EQ(ElementNames(b.Get()), (QStringList{"Copy", "Moved"}));
    auto moved = SubStorage(b.Get(), "Moved");
    // The class id and the streams below must travel with a moved storage, not just its name.
    EXPECT_EQ(ClassOf(moved.Get()), ClassB);
    EXPECT_EQ(GetStream(moved.Get(), "SCRIPT"), "s");
    moved.Reset();
    // Copy over an existing element replaces it; a storage into itself is refused.
    ASSERT_EQ(b->MoveElementTo("Copy", b.Get(), "Moved", STGMOVE_COPY), S_OK);
    EXPECT_EQ(ElementNames(b.Get()), (QStringList{"Copy", "Moved"}));
    EXPECT_EQ(root->MoveElementTo("B", b.Get(), "Inner", STGMOVE_COPY), STG_E_ACCESSDENIED);
    // A missing source is reported as such, even though the target name is free.
    EXPECT_EQ(a->MoveElementTo("Nothing", b.Get(), "X", STGMOVE_COPY), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, StatTimesAndSizes)
{
    // Taken before and after the elements are made, so the creation time can be checked against a
    // range without knowing the exact moment.
    const FILETIME before = FileTimeNow();
    auto root = CreateFile(Path());
    auto sub = SubStorage(root.Get(), "Sub", true);
    PutStream(sub.Get(), "S", QByteArray(77, 's'));
    const FILETIME after = FileTimeNow();
    STATSTG st;
    ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.pwcsName, "Sub");
    EXPECT_EQ(st.type, STGTY_STORAGE);
    EXPECT_GE(st.ctime, before);
    EXPECT_LE(st.ctime, after);
    EXPECT_GE(st.mtime, st.ctime);
    // A date long past cannot be mistaken for the time of the test run, and UTC keeps the
    // comparison independent of the machine's time zone.
    const FILETIME stamp = DateTimeToFileTime(QDateTime(QDate(2013, 5, 1), QTime(10, 0), Qt::UTC));
    // The null in the middle is the access time, which is left alone. The call succeeds although
    // Sub is open, unlike a rename.
    ASSERT_EQ(root->SetElementTimes("Sub", &stamp, nullptr, &stamp), S_OK);
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(sub->EnumElements(e.Put()), S_OK);
    ASSERT_EQ(e->Next(1, &st, nullptr), S_OK);
    EXPECT_EQ(st.cbSize, 77u);
    EXPECT_EQ(st.type, STGTY_STREAM);
    // Sub holds a single stream, so the second call finds nothing more and says so with S_FALSE,
    // which is not an error code.
    EXPECT_EQ(e->Next(1, &st, nullptr), S_FALSE);
    sub.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Needed before the assignment: OpenFile on the right runs first, and would find the file
    // still held by the old root.
    root.Reset();
    root = OpenFile(Path(), RO);
    sub.Reset();
    ASSERT_EQ(root->OpenStorage("Sub", RO, sub.Put()), S_OK);
    // With STATFLAG_NONAME the name must come back empty, although st was filled by earlier calls.
    ASSERT_EQ(sub->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(FileTimeToDateTime(st.ctime), QDateTime(QDate(2013, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(st.pwcsName.isEmpty());
}

TEST_F(StorageTest, FileIsHeldExclusivelyAndReadOnlyFilesOpenForReading)
{
    // Creates the file and lets go of it at once, leaving an empty storage on disk.
    CreateFile(Path()).Reset();
    {
        auto held = OpenFile(Path());
        ComPtr<IStorage> second;
        // Both opens happen in one process, so the lock must also work there; classic POSIX record
        // locks would not conflict within a process.
        EXPECT_EQ(StgOpenStorage(Path(), RW, second.Put()), STG_E_SHAREVIOLATION);
        EXPECT_EQ(StgOpenStorage(Path(), RO, second.Put()), STG_E_SHAREVIOLATION);
        EXPECT_EQ(StgCreateDocfile(Path(), RW | STGM_CREATE, second.Put()), STG_E_SHAREVIOLATION);
    }
    // QTemporaryDir makes its folder accessible to the owner alone. Another user must be able to
    // enter it, or the checks would fail on the folder instead of the file.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    const QString path = Path();
    // Permission bits do not bind root, so the checks run without privileges. They are joined with
    // &&, so the first unexpected code makes the whole result false.
    EXPECT_EQ(RunUnprivileged([&] {
                  ComPtr<IStorage> stg;
                  ComPtr<IStream> s;
                  return StgOpenStorage(path, RW, stg.Put()) == STG_E_ACCESSDENIED
                         && StgOpenStorage(path, RO, stg.Put()) == S_OK
                         && stg->CreateStream("X", RW, s.Put()) == STG_E_ACCESSDENIED
                         && stg->SetClass(ClassA) == STG_E_ACCESSDENIED;
              }),
              0);
    // A folder without write access makes the file read-only too: saving writes beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0666), 0);
    // The file itself has just been made writable for everyone, so the folder is the only
    // remaining reason for a refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0555), 0);
    EXPECT_EQ(RunUnprivileged([&] {
                  ComPtr<IStorage> stg;
                  return StgOpenStorage(path, RW, stg.Put()) == STG_E_ACCESSDENIED;
              }),
              0);
    ::chmod(QFile::encodeName(FDir.path()).constData(), 0700);
}

TEST_F(StorageTest, OpenFailuresNameTheCause)
{
    ComPtr<IStorage> stg;
    EXPECT_EQ(StgOpenStorage(Path("missing.vapp"), RO, stg.Put()), STG_E_FILENOTFOUND);
    QFile text(Path("text.vapp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Longer than the 512-byte header, so the file is refused for what it contains and not for
    // being too short.
    text.write(QByteArray(600, 'T'));
    text.close();
    EXPECT_EQ(StgOpenStorage(Path("text.vapp"), RO, stg.Put()), STG_E_INVALIDHEADER);
    EXPECT_EQ(StgIsStorageFile(Path("text.vapp")), S_FALSE);
    // Without STGM_CREATE an existing file is never replaced, whether or not it is a storage.
    EXPECT_EQ(StgCreateDocfile(Path("text.vapp"), RW, stg.Put()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgCreateDocfile(Path("nodir/x.vapp"), RW, stg.Put()), STG_E_PATHNOTFOUND);
    // A plain open of a pipe for reading waits until a writer appears, so an implementation that
    // did not guard against this would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.vapp")).constData(), 0600), 0);
    EXPECT_EQ(StgOpenStorage(Path("pipe.vapp"), RO, stg.Put()), STG_E_ACCESSDENIED) << "a pipe is no file";
    EXPECT_EQ(StgOpenStorage(FDir.path(), RO, stg.Put()), STG_E_ACCESSDENIED) << "nor is a folder";
    // The message in the user's language, as the rest of the interface (Russian when none is chosen).
    const struct {
        const char *Locale;
        const char *Header;
        const char *Damaged;
    } languages[] = {
        {"ru_RU.UTF-8", "Файл не является составным файлом. (text.vapp)", "Составной файл повреждён. (text.vapp)"},
        {"C", "Файл не является составным файлом. (text.vapp)", "Составной файл повреждён. (text.vapp)"},
        {"uk_UA.UTF-8", "Файл не є складеним файлом. (text.vapp)", "Складений файл пошкоджено. (text.vapp)"},
        {"en_US.UTF-8", "The file is not a compound file. (text.vapp)", "The compound file is damaged. (text.vapp)"},
    };
    // A null value means the variable was not set, which differs from set but empty; the restore
    // at the end relies on it.
    const QByteArray saved = qgetenv("LC_ALL");
    for (const auto &l : languages) {
        SCOPED_TRACE(l.Locale);
        // The language has to be looked up anew for each message: a cached choice would fail from
        // the first change of language on.
        qputenv("LC_ALL", l.Locale);
        for (const auto &[code, text] :
             {std::pair{STG_E_INVALIDHEADER, l.Header}, std::pair{STG_E_DOCFILECORRUPT, l.Damaged}}) {
            try {
                // StgCheck must throw for both codes; if it returns, ADD_FAILURE reports it. The
                // file name passed here ends up in brackets after the text.
                StgCheck(code, "text.vapp");
                ADD_FAILURE();
            } catch (const EOleSysError &e) {
                EXPECT_EQ(e.ErrorCode, code);
                EXPECT_EQ(e.Message().toStdString(), text);
            }
        }
    }
    // Putting a null value back would leave the variable set to an empty string, so it is removed
    // instead.
    saved.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved);
}

TEST_F(StorageTest, ReleaseSavesDirectChangesAndTransactedOnesOnlyOnCommit)
{
    {
        // No Commit in this block: in direct mode the release of the last pointer writes the
        // changes.
        auto root = CreateFile(Path());
        PutStream(root.Get(), "Direct", "d");
    }
    // The temporary pointer lives until the end of this statement, which frees the file for the
    // next open.
    EXPECT_EQ(GetStream(OpenFile(Path(), RO).Get(), "Direct"), "d");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Path(), RW | STGM_TRANSACTED, root.Put()), S_OK);
        PutStream(root.Get(), "Dropped", "x");
    }
    EXPECT_EQ(ElementNames(OpenFile(Path(), RO).Get()), QStringList{"Direct"});
}

TEST_F(StorageTest, SavingGoesThroughLinksAndKeepsPermissions)
{
    CreateFile(Path("real.vapp")).Reset();
    // Saving puts a new file in place of the old one, and a new file starts with its own
    // permissions, so the old mode has to be carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(Path("real.vapp")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(Path("real.vapp"), Path("link.vapp")));
    {
        auto root = OpenFile(Path("link.vapp"));
        PutStream(root.Get(), "S", "via link");
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // A rename onto the link's own path would turn the link into a regular file and leave
    // real.vapp unchanged, so the target must be resolved first.
    EXPECT_TRUE(QFileInfo(Path("link.vapp")).isSymLink());
    EXPECT_EQ(GetStream(OpenFile(Path("real.vapp"), RO).Get(), "S"), "via link");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(Path("real.vapp")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The temporary names start with a dot, so without QDir::Hidden a leftover would go unnoticed.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp").size(), 0);
}

TEST_F(StorageTest, NestingStopsWhereTheReaderWould)
{
    auto root = CreateFile(Path());
    ComPtr<IStorage> current = root;
    // Each round replaces the pointer to the parent with one to the new child, ending 256 storages
    // below the root.
    for (int depth = 1; depth <= 256; ++depth)
        current = SubStorage(current.Get(), "L", true);
    ComPtr<IStorage> deeper;
    EXPECT_EQ(current->CreateStorage("L", RW, deeper.Put()), STG_E_INVALIDPARAMETER);
    ComPtr<IStream> s;
    // The limit applies to storages. A stream holds no further elements, so it may still be
    // created at the deepest level.
    EXPECT_EQ(current->CreateStream("S", RW, s.Put()), S_OK);
    s.Reset();
    current.Reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.Reset();
    // Opening the file again proves that the reader accepts the deepest tree the writer lets a
    // caller build.
    auto reopened = OpenFile(Path(), RO);
    EXPECT_TRUE(reopened);
}

TEST_F(StorageTest, ManyElementsAndLargeStreams)
{
    // Enough sectors for a FAT beyond the header's 109 entries and a long directory.
    const QByteArray large(7 * 1024 * 1024, 'L');
    {
        auto root = CreateFile(Path());
        // Stream i is i bytes long, so S0 is empty and S299 has 299 bytes. The letter changes with
        // i, so mixed-up streams show: 299 % 26 is 13, which gives 'n'.
        for (int i = 0; i < 300; ++i)
            PutStream(root.Get(), QStringLiteral("S%1").arg(i), QByteArray(i, char('a' + i % 26)));
        // In 512-byte sectors 7 MiB takes 14336 of them. A FAT sector lists 128, so 112 FAT
        // sectors are needed, more than the 109 the header can name.
        PutStream(root.Get(), "Large", large);
    }
    auto root = OpenFile(Path(), RO);
    EXPECT_EQ(ElementNames(root.Get()).size(), 301);
    EXPECT_EQ(GetStream(root.Get(), "S299"), QByteArray(299, char('a' + 299 % 26)));
    EXPECT_EQ(GetStream(root.Get(), "Large"), large);
    root.Reset();
    // A second reader checks the same file, so an error that our writer and reader share would not
    // stay hidden.
    const QJsonObject entries = OleDump(Path())["entries"].toObject();
    EXPECT_EQ(entries.size(), 301);
    EXPECT_EQ(entries["Large"].toObject()["hex"].toString(), DumpHex(large));
    EXPECT_EQ(entries["S200"].toObject()["hex"].toString(), DumpHex(QByteArray(200, char('a' + 200 % 26))));
}

} // namespace
