// Files we write read back in olefile and libgsf; files they write read back in ours.
#include "platform/testing/RunProgram.h"
#include "StorageTestUtil.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace vel;
using namespace vel::test;

namespace {

// Exchanges compound files with two independent implementations, in both directions. One test
// writes a tree and compares what olefile and the gsf tool report about it; the others let gsf
// build a file, or olefile overwrite streams in one of ours, and read the result through IStorage.
// Stream sizes are picked on both sides of the 4096-byte limit, because smaller streams live in
// the mini stream and the rest in ordinary sectors. The external programs run through one helper
// that returns their output for failure messages.
constexpr CLSID RootClass = MakeGUID("{6F1E2A30-1C2B-4D5E-8F90-A1B2C3D4E5F6}");
constexpr CLSID FormClass = MakeGUID("{00112233-4455-6677-8899-AABBCCDDEEFF}");

QString RunTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    const test::TProgramRun run = test::RunProgram(program, args);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in
    // void functions.
    EXPECT_TRUE(run.Finished) << program.toStdString();
    if (exitCode)
        *exitCode = run.ExitCode;
    return QString::fromUtf8(run.Out + run.Err);
}

TEST(StorageInterop, OlefileReadsOurTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.vapp");
    const QByteArray small = "0123456789";
    const QByteArray exact(4096, 'c');    // the first size kept out of the mini stream
    const QByteArray below(4095, 'b');
    QByteArray large(100000, '\0');
    // The pattern repeats every 251 bytes (byte 9 is 279 % 251 = 28). No power-of-two sector size
    // is a multiple of 251, so a swapped or misplaced sector changes the bytes.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    {
        auto root = CreateFile(path);
        root->SetClass(RootClass);
        PutStream(root.Get(), "small", small);
        PutStream(root.Get(), "empty", {});
        auto form = SubStorage(root.Get(), "Форма1", true);
        form->SetClass(FormClass);
        PutStream(form.Get(), "exact", exact);
        PutStream(form.Get(), "below", below);
        auto folder = SubStorage(form.Get(), "Folder", true);
        PutStream(folder.Get(), "large", large);
        // Many siblings under one parent make the other readers walk a real directory tree, not
        // just one or two linked entries.
        for (int i = 0; i < 20; ++i)
            SubStorage(root.Get(), QStringLiteral("Item%1").arg(i), true);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const QJsonObject dump = OleDump(path);
    EXPECT_EQ(dump["root_clsid"].toString(), OleClsid(RootClass));
    const QJsonObject entries = dump["entries"].toObject();
    // Two streams in the root, the form, its two streams, its folder, the large stream and twenty
    // empty storages make 27; the root entry itself is not counted.
    EXPECT_EQ(entries.size(), 2 + 1 + 2 + 1 + 1 + 20);
    // An unknown name yields an empty object, so a missing element shows up as a failed hex or
    // type comparison.
    auto stream = [&](const QString &name) { return entries[name].toObject(); };
    EXPECT_EQ(stream("small")["hex"].toString(), DumpHex(small));
    EXPECT_EQ(stream("empty")["size"].toInt(), 0);
    EXPECT_EQ(stream("Форма1")["clsid"].toString(), OleClsid(FormClass));
    EXPECT_EQ(stream("Форма1/exact")["hex"].toString(), DumpHex(exact));
    EXPECT_EQ(stream("Форма1/below")["hex"].toString(), DumpHex(below));
    EXPECT_EQ(stream("Форма1/Folder")["type"].toString(), "storage");
    EXPECT_EQ(stream("Форма1/Folder/large")["hex"].toString(), DumpHex(large));
    EXPECT_EQ(stream("Item19")["type"].toString(), "storage");

    int code = -1;
    const QString listing = RunTool("gsf", {"list", path}, &code);
    EXPECT_EQ(code, 0) << listing.toStdString();
    EXPECT_TRUE(listing.contains("100000 Форма1/Folder/large")) << listing.toStdString();
}

TEST(StorageInterop, WeReadWhatGsfCreates)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    QDir().mkpath(src + "/Form1/Folder");
    // Line breaks and UTF-8 text must come back byte for byte, with no conversion on the way.
    const QByteArray script = "begin\r\n  ShowMessage('Привет');\r\nend.";
    // Above 4096 bytes, so this one lies in ordinary sectors while the short script lies in the
    // mini stream.
    const QByteArray rcdata(9000, 'R');
    // A failed ASSERT in here leaves only the lambda, not the test.
    auto write = [](const QString &file, const QByteArray &data) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(src + "/Name", "Project1");
    write(src + "/Form1/SCRIPT", script);
    write(src + "/Form1/RCDATA", rcdata);
    write(src + "/Form1/Folder/Empty", {});
    const QString path = dir.filePath("gsf.ole");
    int code = -1;
    // The folder Form1 is passed whole, so it becomes a storage at the root, beside the stream
    // Name.
    const QString out = RunTool("gsf", {"createole", path, src + "/Name", src + "/Form1"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();

    auto root = OpenFile(path, RO);
    EXPECT_EQ(GetStream(root.Get(), "Name"), "Project1");
    ComPtr<IStorage> form;
    ASSERT_EQ(root->OpenStorage("Form1", RO, form.Put()), S_OK);
    EXPECT_EQ(GetStream(form.Get(), "SCRIPT"), script);
    EXPECT_EQ(GetStream(form.Get(), "RCDATA"), rcdata);
    ComPtr<IStorage> folder;
    ASSERT_EQ(form->OpenStorage("Folder", RO, folder.Put()), S_OK);
    EXPECT_EQ(ElementNames(folder.Get()), QStringList{"Empty"});
}

TEST(StorageInterop, WeReadWhatOlefileRewrites)
{
    // olefile writes stream data in place (same size) into an existing file.
    QTemporaryDir dir;
    const QString path = dir.filePath("edit.vapp");
    {
        // No Commit here either: sub is released first and then root, which saves the file before
        // olefile opens it.
        auto root = CreateFile(path);
        auto sub = SubStorage(root.Get(), "Sub", true);
        // One stream on each side of the limit, so olefile's edits land in the mini stream and in
        // ordinary sectors.
        PutStream(sub.Get(), "mini", QByteArray(100, 'm'));
        PutStream(sub.Get(), "big", QByteArray(5000, 'b'));
    }
    const QString script = QStringLiteral(
        "import olefile, sys\n"
        "ole = olefile.OleFileIO(sys.argv[1], write_mode=True)\n"
        "ole.write_stream('Sub/mini', b'M' * 100)\n"
        "ole.write_stream('Sub/big', bytes(i % 256 for i in range(5000)))\n"
        "ole.close()\n");
    int code = -1;
    const QString out = RunTool("/usr/bin/python3", {"-c", script, path}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    auto root = OpenFile(path, RO);
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage("Sub", RO, sub.Put()), S_OK);
    EXPECT_EQ(GetStream(sub.Get(), "mini"), QByteArray(100, 'M'));
    QByteArray expected(5000, '\0');
    // Repeats the script's formula: each value from 0 to 255 occurs, and the last byte, at 4999,
    // is 135.
    for (int i = 0; i < 5000; ++i)
        expected[i] = char(i % 256);
    EXPECT_EQ(GetStream(sub.Get(), "big"), expected);
}

} // namespace
