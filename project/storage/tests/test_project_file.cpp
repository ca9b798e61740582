// A project-shaped file read by olefile; the storage utilities along paths.
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/storage/tests/StorageTestUtil.h"
#include "platform/variant/Currency.h"
#include "project/storage/Stgutils.h"
#include "project/storage/ItemValueStream.h"
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace vel;
using namespace vel::test;

namespace {

// Checks the project file layer from two sides: what an outside reader finds in a file written
// through it, and what Rename, Delete and Move do along storage paths. The file-level tests build
// their files in a temporary directory and let go of the root before the file is opened again,
// since the root is held with exclusive sharing. The path tests start from a fixture tree and
// judge each step by the element names left in a storage, order included.
constexpr CLSID AppClass = MakeGUID("{A1C3B2D4-0001-4E5F-9A8B-7C6D5E4F3A2B}");
constexpr CLSID FormClass = MakeGUID("{A1C3B2D4-0002-4E5F-9A8B-7C6D5E4F3A2B}");
constexpr CLSID FolderClass = MakeGUID("{A1C3B2D4-0003-4E5F-9A8B-7C6D5E4F3A2B}");

TEST(ProjectFile, OlefileReadsAProjectShapedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Касса.vapp");
    // At 4 + 6000 = 6004 bytes this stream exceeds the 4096-byte cutoff of the compound file
    // format, so it lies in regular sectors while the short value streams share the mini stream.
    const QByteArray rcdata = QByteArray("TPF0") + QByteArray(6000, '\x07');
    const QByteArray script = StringToAnsi(QStringLiteral("begin\r\n  ShowMessage('Привет');\r\nend."));
    // One table drives both the writing and the comparison below, so a new row is covered on both
    // sides. The names double as stream names; the price scaled by 10000 is 19.99, and the empty
    // value still gets a stream holding its type code.
    const std::pair<const char *, Variant> values[] = {
        {"Index", Variant::FromSmallint(7)},       {"Count", Variant(123456)},
        {"Ratio", Variant(0.25f)},                 {"Total", Variant(1e100)},
        {"Price", Variant(Currency::FromScaled(199900))},
        {"Created", Variant::FromDate(45000.5)},   {"Title", Variant(QStringLiteral("Касса"))},
        {"Caption", Variant::FromAnsiString(QStringLiteral("Главная"))},
        {"AutoLoad", Variant(true)},               {"Nothing", Variant()},
    };
    {
        // The block ends the lifetime of root, folder and form; GetRootGUID opens the same file
        // exclusively afterwards.
        ComPtr<IStorage> root;
        ASSERT_EQ(CreateRootStorage(path, root), S_OK);
        ASSERT_EQ(root->SetClass(AppClass), S_OK);
        for (const auto &[name, value] : values)
            ASSERT_EQ(WriteStorageValue(root.Get(), name, value), S_OK);
        ASSERT_EQ(WriteStorageValue(root.Get(), "METAINFO", Variant(QStringLiteral("Version=Версия\r\nAuthor"))), S_OK);
        PutStream(root.Get(), "RCDATA", rcdata);
        PutStream(root.Get(), "SCRIPT", script);
        auto folder = SubStorage(root.Get(), "Папка", true);
        ASSERT_EQ(folder->SetClass(FolderClass), S_OK);
        auto form = SubStorage(folder.Get(), "Form1", true);
        ASSERT_EQ(form->SetClass(FormClass), S_OK);
        ASSERT_EQ(WriteStorageValue(form.Get(), "Name", Variant(QStringLiteral("Form1"))), S_OK);
        PutStream(form.Get(), "SCRIPT", "begin end.");
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_EQ(GetRootGUID(path), AppClass);

    const QJsonObject dump = OleDump(path);
    EXPECT_EQ(dump["root_clsid"].toString(), OleClsid(AppClass));
    const QJsonObject e = dump["entries"].toObject();
    // A name missing from the dump gives an empty object and so an empty string, which shows up as
    // a failed comparison instead of a crash.
    auto entry = [&](const QString &name) { return e[name].toObject(); };
    // The expected bytes come from the encoder that also wrote them, so this loop shows that the
    // storage kept them, not that the encoding is right. The literals after it pin the format
    // itself.
    for (const auto &[name, value] : values)
        EXPECT_EQ(entry(name)["hex"].toString(), DumpHex(EncodeValueStream(value))) << name;
    // 0800 is type code 8 in little-endian order, and ca e0 f1 f1 e0 are the five letters in
    // windows-1251.
    EXPECT_EQ(entry("Title")["hex"].toString(), "0800cae0f1f1e0");
    EXPECT_EQ(entry("AutoLoad")["hex"].toString(), "0b0001");
    EXPECT_EQ(entry("RCDATA")["hex"].toString(), DumpHex(rcdata));
    EXPECT_EQ(entry("SCRIPT")["hex"].toString(), DumpHex(script));
    EXPECT_EQ(entry("Папка")["clsid"].toString(), OleClsid(FolderClass));
    EXPECT_EQ(entry("Папка/Form1")["clsid"].toString(), OleClsid(FormClass));
    EXPECT_EQ(entry("Папка/Form1/SCRIPT")["hex"].toString(), DumpHex("begin end."));
    EXPECT_EQ(entry("Папка/Form1/Name")["hex"].toString(), DumpHex(EncodeValueStream(Variant("Form1"))));
}

TEST(ProjectFile, OpenRootStorageFallsBackToReadOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.vapp");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(CreateRootStorage(path, root), S_OK);
        root->SetClass(AppClass);
    }
    // A QTemporaryDir is private to its owner; other users need search permission on it to reach
    // the file at all.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Permission bits do not hold back a root user, so the attempts run without privileges.
    const int result = RunUnprivileged([&] {
        ComPtr<IStorage> direct;
        // A plain read-write open has to be refused first. Otherwise OpenRootStorage could succeed
        // on its first attempt and the fallback would go untested.
        if (StgOpenStorage(path, RW, direct.Put()) != STG_E_ACCESSDENIED)
            return false;
        ComPtr<IStorage> root;
        ComPtr<IStream> s;
        // The refused CreateStream shows that the root came back read-only, and the class id that
        // its contents can still be read.
        return OpenRootStorage(path, root) == S_OK && root->CreateStream("X", RW, s.Put()) == STG_E_ACCESSDENIED
               && ClassOf(root.Get()) == AppClass;
    });
    EXPECT_EQ(result, 0);
}

TEST(ProjectFile, GetRootGUIDRaisesWithTheStatus)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("plain.vapp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a project");
    // Closing flushes the buffered text, so the reader finds 13 bytes that are no compound file
    // header. The second name in the loop is deliberately never created.
    f.close();
    for (const QString &name : {QStringLiteral("plain.vapp"), QStringLiteral("missing.vapp")}) {
        try {
            GetRootGUID(dir.filePath(name));
            // Reached only when nothing was raised; FAIL also leaves the test, so a later name is
            // not tried.
            FAIL() << name.toStdString();
        } catch (const EOleSysError &e) {
            EXPECT_EQ(e.ErrorCode, name == "plain.vapp" ? STG_E_INVALIDHEADER : STG_E_FILENOTFOUND);
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
        }
    }
}

// Gives each test its own file with the tree A\B, holding stream S and storage Item, and an empty
// A\C beside B.
class StgutilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateRootStorage(FDir.filePath("p.vapp"), FRoot), S_OK);
        // The handles a and b are released when SetUp returns. The tests need that, because the
        // utilities open A and its children exclusively.
        auto a = SubStorage(FRoot.Get(), "A", true);
        auto b = SubStorage(a.Get(), "B", true);
        PutStream(b.Get(), "S", "data");
        SubStorage(b.Get(), "Item", true);
        SubStorage(a.Get(), "C", true);
    }
    // Lists the storage at a path, the root for an empty one. The handles opened here are gone on
    // return, so the next operation can open the same storages again.
    QStringList Names(const QString &path)
    {
        ComPtr<IStorage> current = FRoot;
        for (const QString &n : path.split('\\', Qt::SkipEmptyParts)) {
            ComPtr<IStorage> next;
            EXPECT_EQ(current->OpenStorage(n, RO, next.Put()), S_OK) << n.toStdString();
            current = next;
        }
        return ElementNames(current.Get());
    }
    // Declared before FRoot so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir FDir;
    ComPtr<IStorage> FRoot;
};

TEST_F(StgutilsTest, RenameAndDeleteAlongAPath)
{
    Rename(FRoot.Get(), "A\\B", "Item", "Item2");
    EXPECT_EQ(Names("A\\B"), (QStringList{"S", "Item2"}));
    Rename(FRoot.Get(), "A\\Nowhere", "Item2", "X");   // quietly nothing
    Rename(FRoot.Get(), "A\\B", "Item2", "S");          // the status is ignored
    EXPECT_EQ(Names("A\\B"), (QStringList{"S", "Item2"}));
    Delete(FRoot.Get(), "A\\B", "S");
    EXPECT_EQ(Names("A\\B"), QStringList{"Item2"});
    Delete(FRoot.Get(), "", "Nothing");   // its own status is ignored
    // It is the path that raises: Delete checks the status of OpenChain but drops that of
    // DestroyElement.
    EXPECT_THROW(Delete(FRoot.Get(), "A\\Nowhere", "S"), EOleSysError);
    // Destroying a storage takes its whole subtree along, here B and C with their contents.
    Delete(FRoot.Get(), "", "A");
    EXPECT_TRUE(Names("").isEmpty());
}

TEST_F(StgutilsTest, MoveAndCopyBetweenPaths)
{
    // The paths share "A": it is opened once, as sub-storages open exclusively.
    Move(FRoot.Get(), "A\\B", "A\\C", "Item", "Moved", true);
    EXPECT_EQ(Names("A\\B"), QStringList{"S"});
    EXPECT_EQ(Names("A\\C"), QStringList{"Moved"});
    // Both paths are common to the end, so both remainders are empty and B serves as source and
    // destination. The new name keeps the copy apart from S.
    Move(FRoot.Get(), "A\\B", "A\\B", "S", "Copy", false);   // one storage for both
    EXPECT_EQ(Names("A\\B"), (QStringList{"S", "Copy"}));
    Move(FRoot.Get(), "A", "", "C", "C", false);             // a remainder may be empty
    EXPECT_EQ(Names(""), (QStringList{"A", "C"}));
    // The copied storage brought its contents along, including the element moved in above.
    EXPECT_EQ(Names("C"), QStringList{"Moved"});
    // The destination chain fails to open before MoveElementTo is reached. In the next case both
    // chains open and the status of the move itself raises.
    EXPECT_THROW(Move(FRoot.Get(), "A\\B", "A\\Nowhere", "S", "S", true), EOleSysError);
    EXPECT_THROW(Move(FRoot.Get(), "A\\B", "A\\C", "Nothing", "X", true), EOleSysError);
}

} // namespace
