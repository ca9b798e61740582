// The runtime's objects as scripts use them: each script runs in a fresh engine and
// the value of an expression is compared as "TypeName:text", or the error as "error N".
#include "VbsTestHost.h"
#include "platform/vbscript/VbsOps.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;


// Runs tables of small scripts against the dictionary, regular expression and file system objects.
// A row holds statements to run, an expression to evaluate afterwards and the expected result; an
// error raised by the statements counts as the result too, which is why many error rows have just
// "1" as their expression. A prefix given as the last argument of RunTable supplies the objects
// that the rows start from. Script variables do not carry over between rows, but files on disk do,
// so the rows of the file tests depend on their order.
TEST(VbsObjects, Dictionary)
{
    // Every row starts with "a" holding the number 1 and "b" holding "two", so counts and key
    // orders below are relative to two entries. Adding "c" and setting "a" to 10 gives 10 + 3 = 13
    // joined to the count 3, hence "133", since + binds tighter than &.
    const QString d = QStringLiteral("Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nd.Add \"b\", \"two\"\n");
    // Rules pinned here: reading an unknown key adds it with an Empty value, so the count becomes
    // 3. Renaming a key keeps its position, giving "z,b". Numeric keys match by value whatever
    // their type, while the text "1" and the number 1 stay separate. CompareMode can be set only
    // while the dictionary is empty, so the text-compare row creates its own.
    RunTable({
        {"", "TypeName(d) & d.Count", "String:Dictionary2"},
        {"", "d(\"a\") & d.Item(\"b\")", "String:1two"},
        {"", "d.Exists(\"a\") & d.Exists(\"A\") & d.Exists(\"z\")", "String:TrueFalseFalse"},
        {"", "d.Keys", "Variant():a,b"},
        {"", "d.Items", "Variant():1,two"},
        {"d.Add \"a\", 3", "1", "error 457"},
        {"d.Remove \"z\"", "1", "error 32811"},
        {"d.Remove \"a\"", "Join(d.Keys, \",\") & d.Count", "String:b1"},
        {"d.RemoveAll", "d.Count", "Long:0"},
        {"x = d(\"new\")", "d.Count & IsEmpty(x) & d.Exists(\"new\")", "String:3TrueTrue"},
        {"d(\"a\") = 10 : d(\"c\") = 3", "d(\"a\") + d(\"c\") & d.Count", "String:133"},
        {"d.Key(\"a\") = \"z\"", "Join(d.Keys, \",\") & d(\"z\")", "String:z,b1"},
        {"d.Key(\"a\") = \"b\"", "1", "error 457"},
        {"d.Key(\"q\") = \"r\"", "1", "error 32811"},
        {"s = \"\"\nFor Each k In d : s = s & k & \"=\" & d(k) & \";\" : Next", "s", "String:a=1;b=two;"},
        {"d.Add 1, \"int\"", "d(CLng(1)) & d(1.0)", "String:intint"},
        {"d.Add \"1\", \"text\" : d.Add 1, \"number\"", "d(\"1\") & d(1)", "String:textnumber"},
        {"d.CompareMode = 1", "1", "error 5"},
        {"Set t = CreateObject(\"Scripting.Dictionary\") : t.CompareMode = vbTextCompare : t.Add \"Key\", 1", "t.Exists(\"KEY\") & t(\"kEy\")", "String:True1"},
        {"Set o = New RegExp : d.Add o, \"re\"", "d(o)", "String:re"},
        // A dictionary holding itself is a reference cycle, as in any COM host: the script
        // breaks it before it ends.
        {"Set d(\"obj\") = d : n = d(\"obj\").Count : d.RemoveAll", "n", "Long:3"},
        {"d.Add \"x\"", "1", "error 450"},
        {"d.Nope", "1", "error 438"},
    }, d);
}

// Pins the matching flags, the $ codes in replacements and the objects that Execute returns. All
// flags start as False, so without Global just the first match is replaced or returned.
TEST(VbsObjects, RegExp)
{
    // In "x12y3" the first match is "12" at zero-based index 1 with length 2, the second "3" at
    // index 4 with length 1; its optional second group took no part, so that submatch is Empty. A
    // $2 with no such group stays as literal text. Without Multiline, $ does not match before a
    // final line feed. The pattern x* matches emptily at 0, 1 and 2 of "ab", giving "-a-b-". In
    // "IMatchCollection233IMatch2" the digits after the first type name, which itself ends in 2,
    // are the count 3 and the value 3.
    RunTable({
        {"Set r = New RegExp : r.Pattern = \"\\d+\"", "r.Test(\"ab12\") & r.Test(\"ab\")", "String:TrueFalse"},
        {"Set r = CreateObject(\"VBScript.RegExp\") : r.Pattern = \"b\"", "TypeName(r) & r.Test(\"abc\")", "String:IRegExp2True"},
        {"Set r = New RegExp : r.Pattern = \"A\"", "r.Test(\"a\")", "Boolean:False"},
        {"Set r = New RegExp : r.Pattern = \"A\" : r.IgnoreCase = True", "r.Test(\"a\")", "Boolean:True"},
        {"Set r = New RegExp : r.Pattern = \"o\"", "r.Replace(\"foo boo\", \"0\")", "String:f0o boo"},
        {"Set r = New RegExp : r.Pattern = \"o\" : r.Global = True", "r.Replace(\"foo boo\", \"0\")", "String:f00 b00"},
        {"Set r = New RegExp : r.Pattern = \"(\\w+)@(\\w+)\" : r.Global = True",
         "r.Replace(\"ann@host bob@srv\", \"$2:$1\")", "String:host:ann srv:bob"},
        {"Set r = New RegExp : r.Pattern = \"b\"", "r.Replace(\"abc\", \"[$`|$&|$'|$$]\")", "String:a[a|b|c|$]c"},
        {"Set r = New RegExp : r.Pattern = \"(a)\"", "r.Replace(\"a\", \"$2$1\")", "String:$2a"},
        {"Set r = New RegExp : r.Pattern = \"(\\d)(\\d)?\" : r.Global = True\nSet ms = r.Execute(\"x12y3\")\n"
         "s = ms.Count & \":\"\nFor Each m In ms\n s = s & m.Value & \"@\" & m.FirstIndex & \"/\" & m.Length & \"[\" & m.SubMatches(0) & \"|\" & IsEmpty(m.SubMatches(1)) & \"]\"\nNext",
         "s", "String:2:12@1/2[1|False]3@4/1[3|True]"},
        {"Set r = New RegExp : r.Pattern = \"\\d\"\nSet ms = r.Execute(\"1 2 3\")", "ms.Count & ms(0)", "String:11"},
        {"Set r = New RegExp : r.Pattern = \"\\d\" : r.Global = True\nSet ms = r.Execute(\"1 2 3\")", "TypeName(ms) & ms.Count & ms.Item(2).Value & TypeName(ms(0)) & TypeName(ms(0).SubMatches)",
         "String:IMatchCollection23" "3IMatch2ISubMatches"},
        {"Set r = New RegExp : r.Pattern = \"\\d\" : r.Global = True\nSet ms = r.Execute(\"1\")", "ms(1)", "error 5"},
        {"Set r = New RegExp : r.Pattern = \"(\"", "r.Test(\"x\")", "error 5017"},
        {"Set r = New RegExp : r.Pattern = \"^b.$\"", "r.Test(\"a\" & vbLf & \"bc\") & r.Test(\"bc\" & vbLf)", "String:FalseFalse"},
        {"Set r = New RegExp : r.Pattern = \"^b.$\" : r.Multiline = True", "r.Test(\"a\" & vbLf & \"bc\" & vbLf & \"d\")", "Boolean:True"},
        {"Set r = New RegExp : r.Pattern = \"a.b\"", "r.Test(\"a\" & vbCr & \"b\") & r.Test(\"a-b\")", "String:FalseTrue"},
        {"Set r = New RegExp : r.Pattern = \"\\u0416+\"", "r.Replace(\"xЖЖy\", \"-\")", "String:x-y"},
        {"Set r = New RegExp : r.Pattern = \"[.$]\" : r.Global = True", "r.Replace(\"a.b$c\", \"_\")", "String:a_b_c"},
        {"Set r = New RegExp : r.Pattern = \"x*\" : r.Global = True", "r.Replace(\"ab\", \"-\")", "String:-a-b-"},
        {"Set r = New RegExp", "r.Pattern & r.Global & r.IgnoreCase & r.Multiline", "String:FalseFalseFalse"},
    });
}

namespace {

// A folder of its own for each test; scripts see it as Dir (with a trailing separator).
struct TScratch {
    // The directory and its contents are deleted when this goes out of scope, so files last for
    // one test but are shared by all its RunTable calls.
    QTemporaryDir Temp;
    // Used as the prefix of a table, so each row gets its own Dir and fso while pointing at the
    // same directory.
    QString Prefix() const
    {
        return QStringLiteral("Dir = \"") + Temp.path() + QStringLiteral("/\"\nSet fso = CreateObject(\"Scripting.FileSystemObject\")\n");
    }
    QByteArray Bytes(const QString &name) const
    {
        QFile f(Temp.filePath(name));
        // The marker text makes an absent file differ from an empty one in a failed comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // A failed ASSERT_TRUE returns from this helper alone; the calling test carries on without the
    // file.
    void Put(const QString &name, const QByteArray &b) const
    {
        // Opened without the Text flag, so line ends are stored exactly as given. The write is
        // flushed when f is destroyed at the end of the function, before any script can open the
        // file.
        QFile f(Temp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};

} // namespace

TEST(VbsObjects, TextStreamsWriteAndReadInTheDefaultCodePageAndUtf16)
{
    TScratch s;
    // Stops the test at once if no directory could be made, since every later path is built from
    // it.
    ASSERT_TRUE(s.Temp.isValid());
    RunTable({
        {"Set t = fso.CreateTextFile(Dir & \"a.txt\")\nt.WriteLine \"Жук\"\nt.Write \"x\" : t.Write 1\nt.WriteBlankLines 1\nt.Close", "1", "Integer:1"},
    }, s.Prefix());
    // The three Cyrillic letters are one byte each in code page 1251. WriteLine adds CR LF, and
    // WriteBlankLines 1 ends the "x1" line with another pair: 3 + 2 + 2 + 2 = 9 bytes, the length
    // that the ReadAll row below expects.
    EXPECT_EQ(s.Bytes("a.txt"), QByteArray("\xC6\xF3\xEA\r\nx1\r\n"));
    // The rows that read the whole content come before the append row, which lengthens the file.
    // Line and Column count from 1: after Skip 1 and Read(2) three characters are consumed, so
    // Column is 4. Using a stream in the wrong direction gives error 54, using it after Close
    // gives 52, and reading past the end gives 62.
    RunTable({
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\")\nl1 = t.ReadLine : n = t.Line : l2 = t.ReadLine\ne = t.AtEndOfStream",
         "l1 & \"|\" & n & \"|\" & l2 & \"|\" & e", "String:Жук|2|x1|True"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\", 1) : all = t.ReadAll", "Len(all) & t.AtEndOfStream", "String:9True"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\", 1) : t.Skip 1 : c = t.Read(2) : col = t.Column", "c & col", "String:ук4"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\") : t.SkipLine : t.SkipLine : t.SkipLine", "t.ReadLine", "error 62"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\", 8) : t.Write \"end\" : t.Close", "1", "Integer:1"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\", 8)", "t.ReadLine", "error 54"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\") : t.Close", "t.ReadLine", "error 52"},
        {"Set t = fso.OpenTextFile(Dir & \"a.txt\")", "t.Write(\"x\")", "error 54"},
    }, s.Prefix());
    // Mode 8 put "end" after the existing bytes, and the failing rows that followed changed
    // nothing.
    EXPECT_EQ(s.Bytes("a.txt"), QByteArray("\xC6\xF3\xEA\r\nx1\r\nend"));

    // Two ways to ask for UTF-16: the third argument of CreateTextFile and the format -1 of
    // OpenTextFile.
    RunTable({
        {"Set t = fso.CreateTextFile(Dir & \"u.txt\", True, True)\nt.Write \"Ж\" & vbLf : t.Close", "1", "Integer:1"},
        {"Set t = fso.OpenTextFile(Dir & \"w.txt\", 2, True, -1)\nt.Write \"a\" : t.Close", "1", "Integer:1"},
    }, s.Prefix());
    // A byte order mark, then U+0416 and the line feed, low byte first; vbLf is not widened to CR
    // LF. The explicit length is needed because the data ends in a zero byte, where a plain C
    // string would stop.
    EXPECT_EQ(s.Bytes("u.txt"), QByteArray("\xFF\xFE\x16\x04\n\x00", 6));
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "a" would become part of \xFE.
    EXPECT_EQ(s.Bytes("w.txt"), QByteArray("\xFF\xFE" "a\x00", 4));
    // Mixes a bare line feed with a lone carriage return; ReadLine must accept either as a line
    // end.
    s.Put("lf.txt", QByteArray("one\ntwo\rthree"));
    // The byte order mark is not handed to the script: the first character read is 1046, and the
    // rest is the single line feed, 10. Opening a missing file for reading with the create flag
    // makes an empty one, which is at its end straight away.
    RunTable({
        {"Set t = fso.OpenTextFile(Dir & \"u.txt\", 1, False, -1) : r = AscW(t.Read(1)) & \"|\" & AscW(t.ReadAll)", "r", "String:1046|10"},
        {"Set t = fso.OpenTextFile(Dir & \"lf.txt\")\nr = t.ReadLine & \",\" & t.ReadLine & \",\" & t.ReadLine", "r", "String:one,two,three"},
        {"Set t = fso.OpenTextFile(Dir & \"new.txt\", 1, True)", "t.AtEndOfStream & fso.FileExists(Dir & \"new.txt\")", "String:TrueTrue"},
    }, s.Prefix());
}

// Separates the error numbers by cause: 53 for a missing file, 76 for a missing folder on the
// path, 58 for a target that already exists, 68 for an unknown drive and 5 for a bad argument.
TEST(VbsObjects, FileSystemErrorsNameWhatFailed)
{
    TScratch s;
    s.Put("there.txt", "x");
    // Opening for writing or appending without the create flag must fail and leave nothing behind,
    // or the later GetFile row would find missing.txt. The CopyFile row first makes there.txt.bak
    // and then fails to copy over it; the MoveFile row after it needs that copy to be there.
    RunTable({
        {"fso.OpenTextFile Dir & \"missing.txt\"", "1", "error 53"},
        {"fso.OpenTextFile Dir & \"missing.txt\", 2", "1", "error 53"},
        {"fso.OpenTextFile Dir & \"missing.txt\", 8, False", "1", "error 53"},
        {"fso.OpenTextFile Dir & \"no/such/x.txt\", 2", "1", "error 76"},
        {"fso.CreateTextFile Dir & \"there.txt\", False", "1", "error 58"},
        {"fso.OpenTextFile Dir & \"there.txt\", 3", "1", "error 5"},
        {"fso.GetFile Dir & \"missing.txt\"", "1", "error 53"},
        {"fso.GetFolder Dir & \"missing\"", "1", "error 76"},
        {"fso.CreateFolder Dir & \"there.txt\"", "1", "error 58"},
        {"fso.CreateFolder Dir & \"a/b\"", "1", "error 76"},
        {"fso.DeleteFile Dir & \"*.none\"", "1", "error 53"},
        {"fso.DeleteFolder Dir & \"missing\"", "1", "error 76"},
        {"fso.CopyFile Dir & \"there.txt\", Dir & \"there.txt.bak\" : fso.CopyFile Dir & \"there.txt\", Dir & \"there.txt.bak\", False", "1", "error 58"},
        {"fso.MoveFile Dir & \"there.txt\", Dir & \"there.txt.bak\"", "1", "error 58"},
        {"fso.GetDrive \"/no/such/mount\"", "1", "error 68"},
    }, s.Prefix());
}

TEST(VbsObjects, PathsAreBuiltAndSplit)
{
    RunTable({
        {"", "fso.BuildPath(\"/tmp\", \"a.txt\") & \"|\" & fso.BuildPath(\"/tmp/\", \"a.txt\")", "String:/tmp/a.txt|/tmp/a.txt"},
        {"", "fso.GetFileName(\"/x/y/name.tar.gz\") & \"|\" & fso.GetBaseName(\"/x/y/name.tar.gz\") & \"|\" & fso.GetExtensionName(\"/x/y/name.tar.gz\")",
         "String:name.tar.gz|name.tar|gz"},
        {"", "fso.GetParentFolderName(\"/x/y/name.txt\") & \"|\" & fso.GetParentFolderName(\"/x/y/\") & \"|\" & fso.GetParentFolderName(\"name\")",
         "String:/x/y|/x|"},
        {"", "fso.GetFileName(\"C:\\dir\\file.txt\") & \"|\" & fso.GetBaseName(\"noext\") & \"|\" & fso.GetExtensionName(\"noext\")", "String:file.txt|noext|"},
        {"", "fso.GetAbsolutePathName(\"/a/b/../c/./d\")", "String:/a/c/d"},
        {"n = fso.GetTempName", "Len(n) & Left(n, 3) & Right(n, 4) & (n <> fso.GetTempName Or n <> fso.GetTempName)", "String:12rad.tmpTrue"},
        {"", "fso.GetSpecialFolder(2).Path = fso.GetAbsolutePathName(fso.GetSpecialFolder(2))", "Boolean:True"},
        {"", "fso.GetSpecialFolder(7)", "error 5"},
    }, QStringLiteral("Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"));
}

TEST(VbsObjects, FilesAndFoldersAreListedCopiedMovedAndDeleted)
{
    TScratch s;
    // The sizes 5, 1 and 0 show up in the listing row, which also expects the files in name order.
    s.Put("a.txt", "12345");
    s.Put("b.txt", "1");
    s.Put("c.log", "");
    // From the CreateFolder row on, each step builds on the one before. The folder "sub" gets the
    // two .txt files, 5 + 1 = 6 bytes, so count, size and the number of subfolders read "261". Its
    // copy is renamed to "moved", where b.txt becomes r.txt, is copied to q.txt and deleted,
    // before the wildcard empties the folder. The made.txt row never calls Close, yet its text
    // must be on disk when Size is read.
    RunTable({
        {"Set f = fso.GetFolder(Dir)", "TypeName(f) & f.Files.Count & f.SubFolders.Count & TypeName(f.Files)", "String:Folder30Files"},
        {"Set f = fso.GetFolder(Dir) : s = \"\"\nFor Each x In f.Files : s = s & x.Name & \"=\" & x.Size & \";\" : Next", "s", "String:a.txt=5;b.txt=1;c.log=0;"},
        {"Set f = fso.GetFile(Dir & \"a.txt\")", "TypeName(f) & f.Name & TypeName(f.Size) & f.Type & TypeName(f.DateLastModified) & f.Attributes",
         "String:Filea.txtLongTXT FileDate32"},
        {"Set f = fso.GetFile(Dir & \"a.txt\")", "f.ParentFolder.Path & \"/\" = Dir And f = Dir & \"a.txt\"", "Boolean:True"},
        {"Set f = fso.GetFolder(Dir)", "f.Files(\"b.txt\").Size & f.Files.Item(\"a.txt\").Name", "String:1a.txt"},
        {"Set f = fso.GetFolder(Dir)", "f.Files(\"zz\")", "error 53"},
        {"fso.CreateFolder Dir & \"sub\"\nfso.CopyFile Dir & \"*.txt\", Dir & \"sub/\"\nSet f = fso.GetFolder(Dir & \"sub\")", "f.Files.Count & f.Size & fso.GetFolder(Dir).SubFolders.Count",
         "String:261"},
        {"fso.CopyFolder Dir & \"sub\", Dir & \"copy\"", "fso.FileExists(Dir & \"copy/a.txt\") & fso.FolderExists(Dir & \"copy\")", "String:TrueTrue"},
        {"fso.MoveFile Dir & \"copy/a.txt\", Dir & \"copy/moved.txt\"", "fso.FileExists(Dir & \"copy/a.txt\") & fso.FileExists(Dir & \"copy/moved.txt\")", "String:FalseTrue"},
        {"fso.MoveFolder Dir & \"copy\", Dir & \"moved\"", "fso.FolderExists(Dir & \"copy\") & fso.GetFolder(Dir & \"moved\").Files.Count", "String:False2"},
        {"Set f = fso.GetFile(Dir & \"moved/b.txt\") : f.Name = \"r.txt\"", "f.Name & fso.FileExists(Dir & \"moved/r.txt\")", "String:r.txtTrue"},
        {"Set f = fso.GetFile(Dir & \"moved/r.txt\") : f.Copy Dir & \"moved/q.txt\" : f.Delete", "fso.FileExists(Dir & \"moved/r.txt\") & fso.FileExists(Dir & \"moved/q.txt\")", "String:FalseTrue"},
        {"fso.DeleteFile Dir & \"moved/*.txt\"", "fso.GetFolder(Dir & \"moved\").Files.Count", "Long:0"},
        {"fso.DeleteFolder Dir & \"moved\" : fso.DeleteFolder Dir & \"sub\"", "fso.GetFolder(Dir).SubFolders.Count", "Long:0"},
        {"fso.GetFolder(Dir).CreateTextFile(\"made.txt\").Write \"ab\"", "fso.GetFile(Dir & \"made.txt\").Size", "Long:2"},
        {"Set t = fso.GetFile(Dir & \"a.txt\").OpenAsTextStream(1) : r = t.ReadAll", "r", "String:12345"},
    }, s.Prefix());
    // The original must survive the copies, moves and wildcard deletes done in the subfolders.
    EXPECT_EQ(s.Bytes("a.txt"), QByteArray("12345"));
    // Checked through Qt, so the result does not rest on the script objects' own view of the disk.
    EXPECT_FALSE(QFileInfo::exists(s.Temp.filePath("sub")));
}

TEST(VbsObjects, DrivesAreTheMountedFileSystems)
{
    // Sizes and the number of mounts differ between machines, so the rows check relations only.
    // Free space may exceed available space because a file system can reserve blocks for the
    // superuser.
    RunTable({
        {"Set d = fso.GetDrive(\"/\")", "TypeName(d) & d.Path & d.IsReady & d.RootFolder.IsRootFolder & (d.TotalSize > 0) & (d.FreeSpace >= d.AvailableSpace)",
         "String:Drive/TrueTrueTrueTrue"},
        {"Set d = fso.GetFile(\"/bin/sh\").Drive", "TypeName(d) & (Len(d.Path) > 0)", "String:DriveTrue"},
        {"n = 0\nFor Each d In fso.Drives : n = n + 1 : Next", "(n >= 1) & (n = fso.Drives.Count) & fso.Drives(\"/\").Path & fso.DriveExists(\"/\")", "String:TrueTrue/True"},
    }, QStringLiteral("Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"));
}
