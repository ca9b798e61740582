// A save killed at any step leaves either the previous file or the new one, never a mix.
#include "StorageTestUtil.h"
#include "platform/storage/CommitProbe.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;
using vel::storage_detail::CommitStage;

namespace {

// Forks a child that saves over an existing compound file and dies by SIGKILL inside the commit;
// the parent then checks which content the file holds and which temporary files remain. The stage
// to die at is set before the fork, so the child inherits it with its copy of memory. The probe is
// installed in the child alone, so the parent's later saves run through.
CommitStage gKillAt;

void KillHere(CommitStage stage)
{
    // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up, just as in a
    // real crash.
    if (stage == gKillAt)
        ::kill(::getpid(), SIGKILL);
}

struct KillCase {
    CommitStage Stage;
    bool NewContentExpected;
};

class KilledSave : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledSave, LeavesACompleteFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.vapp");
    const QByteArray oldScript(300000, 'o');   // several chunks, so a kill lands mid-write
    {
        // Nothing commits here: releasing root at the end of the block saves the file, and also
        // frees it for the child to open.
        auto root = CreateFile(path);
        PutStream(root.Get(), "SCRIPT", oldScript);
    }
    gKillAt = GetParam().Stage;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        storage_detail::SetCommitProbe(KillHere);
        ComPtr<IStorage> root;
        // An ordinary exit, with 3 here or 4 below, makes WIFSIGNALED false, so a child that was
        // not killed fails the test.
        if (StgOpenStorage(path, RW, root.Put()) != S_OK)
            ::_exit(3);
        ComPtr<IStream> s;
        root->OpenStream("SCRIPT", RW, s.Put());
        s->Write(QByteArray(300000, 'n').constData(), 300000, nullptr);
        root->Commit(STGC_DEFAULT);
        ::_exit(4);   // the probe should have killed us
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto root = OpenFile(path, RO);
    ASSERT_TRUE(root);
    EXPECT_EQ(GetStream(root.Get(), "SCRIPT"), QByteArray(300000, GetParam().NewContentExpected ? 'n' : 'o'));
    root.Reset();

    // The next save clears what the killed one left behind, and only that.
    const auto temps = [&] { return QDir(dir.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden); };
    // The rename gives the temporary file its final name, so one is left only by the stages before
    // it.
    EXPECT_EQ(temps().size(), GetParam().NewContentExpected ? 0 : 1);
    // This matches the pattern but belongs to another document, other.vapp, so saving p.vapp must
    // not delete it.
    QFile other(dir.filePath(".other.vapp.0123456789abcdef.tmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    root = OpenFile(path);
    PutStream(root.Get(), "After", "a");
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(temps(), QStringList{".other.vapp.0123456789abcdef.tmp"});
}

INSTANTIATE_TEST_SUITE_P(Stages, KilledSave,
                         ::testing::Values(KillCase{CommitStage::TempCreated, false},
                                           KillCase{CommitStage::PartWritten, false},
                                           KillCase{CommitStage::BeforeRename, false},
                                           KillCase{CommitStage::Renamed, true}));

} // namespace
