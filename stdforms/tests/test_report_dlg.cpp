// The report chooser over a folder of report files made by the test.
#include "platform/cx/DxBars.h"
#include "platform/forms/Dialogs.h"
#include "platform/testing/TestFiles.h"
#include "stdforms/UfrmReportDlg.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vel::test::WriteBytes;

namespace vel {
namespace {

// Searches nested nodes too and compares the first column exactly, case included. The first match
// wins, so test names must be unique in the tree; the result is null when nothing matches.
TcxTreeListNode *Find(TcxTreeList *Tree, const QString &Name)
{
    for (TcxTreeListNode *n : Tree->AllNodes())
        if (n->Texts(0) == Name)
            return n;
    return nullptr;
}

class ReportDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One level below the temporary folder, so a name that escaped from reports would still
        // land inside Dir, where the tests look for it.
        Root = Dir.path() + QStringLiteral("/reports");
        // Sizes for the KB column: 1023 / 1024 gives 0 and 1048576 / 1024 gives 1024, enough to
        // need a thousand separator.
        WriteBytes(Root + "/small.fr3", QByteArray(1023, 'x'));
        WriteBytes(Root + "/Big.fr3", QByteArray(1048576, 'x'));
        WriteBytes(Root + "/notes.txt", "not a report");
        WriteBytes(Root + "/Sales.2024.fr3", "second dot");
        // Zeta and alpha tell ordinal order from alphabetical: capital Z comes before small a. One
        // report has a description beside it and the other has none.
        WriteBytes(Root + "/Zeta/x.fr3", "report");
        WriteBytes(Root + "/Zeta/x.txt", "the x report");
        WriteBytes(Root + "/alpha/y.FR3", "report");
        QDir().mkpath(Root + "/empty");
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
    }
    void TearDown() override { TDialogService::Instance().ClearAnswers(); }

    // The extensions must be set before SetReportFolder, which reads the folder and fills the
    // tree. The caller frees the dialog.
    TfrmReportDlg *Open()
    {
        auto *d = new TfrmReportDlg(nullptr);
        d->Ext = QStringLiteral("fr3");
        d->DescExt = QStringLiteral("txt");
        d->SetReportFolder(Root);
        return d;
    }
    // The chooser answered by Step; the mode and file it returns.
    std::pair<int, QString> Choose(std::function<void(TfrmReportDlg *)> Step, TModalResult Result = mrNone,
                                   bool Hide = false)
    {
        // With mrNone the step has to end the dialog itself by calling a command; if it does not,
        // the dialog counts as cancelled.
        TDialogService::Instance().QueueFormAnswer(Result, [Step](QObject *Form) { Step(dynamic_cast<TfrmReportDlg *>(Form)); });
        int mode = -5;
        QString file;
        EXPECT_TRUE(ShowDlgReportDir(2, Root, Hide, QStringLiteral("fr3"), QStringLiteral("txt"), mode, file).isEmpty());
        return {mode, file};
    }

    QTemporaryDir Dir;
    QString Root;
};

TEST(ReportNameMatches, ThePartAfterTheFirstDotMustBeginWithTheExtension)
{
    // Traced for fr3: Sales.2024.fr3 leaves 2024.fr3 after the first dot, which does not begin
    // with fr3; Sales.fr3x leaves fr3x, which does. Case is ignored, and fr3 without a dot does
    // not match.
    const struct {
        const char *Name;
        bool Match;
    } cases[] = {{"Sales.fr3", true},  {"SALES.FR3", true},     {"Sales.fr3x", true}, {"Sales.2024.fr3", false},
                 {"fr3", false},       {"Sales.fr", false},     {".fr3", true},       {"a.b", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportNameMatches(QString::fromLatin1(c.Name), QStringLiteral("fr3")), c.Match) << c.Name;
    EXPECT_TRUE(ReportNameMatches(QStringLiteral("x.abc"), QStringLiteral("a?c")));
}

TEST(IsPlainEntryName, NamesThatLeaveTheFolderAreRefused)
{
    // Blank names, the two dot names and both kinds of slash are refused. Two dots inside a name,
    // as in a..b, are allowed, as they name no parent folder.
    for (const char *bad : {"", "  ", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(IsPlainEntryName(QString::fromLatin1(bad))) << bad;
    for (const char *good : {"x", "New folder", "a..b"})
        EXPECT_TRUE(IsPlainEntryName(QString::fromLatin1(good))) << good;
}

TEST_F(ReportDlgTest, TheTreeListsFoldersFirstThenMatchingFilesWithSizes)
{
    auto *d = Open();
    auto *t = d->TLDirTree;
    QStringList top;
    for (int i = 0; i < t->TopCount(); ++i)
        top << t->TopNodes(i)->Texts(0);
    // notes.txt has another extension and Sales.2024.fr3 fails the first-dot rule, so five of the
    // seven entries in the folder remain.
    EXPECT_EQ(top, (QStringList{"Zeta", "alpha", "empty", "Big.fr3", "small.fr3"}));
    EXPECT_EQ(Find(t, "small.fr3")->Texts(2), QStringLiteral("0KB"));
    EXPECT_EQ(Find(t, "Big.fr3")->Texts(2), QStringLiteral("1") + TFormatSettings::Default().ThousandSeparator + "024KB");
    EXPECT_EQ(Find(t, "Big.fr3")->Texts(1), QStringLiteral("File"));
    EXPECT_EQ(Find(t, "alpha")->Texts(1), stFolder);
    // A file inside a folder, with its extension in capitals, is in the tree before anything was
    // expanded.
    ASSERT_NE(Find(t, "y.FR3"), nullptr);
    // the empty folder shows an expand mark; expanding it finds nothing
    TcxTreeListNode *empty = Find(t, "empty");
    EXPECT_TRUE(empty->HasChildren());
    bool allow = false;
    d->TLDirTreeExpanding(t, empty, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(empty->Count(), 0);
    // paths, description, images
    TcxTreeListNode *x = Find(t, "x.fr3");
    EXPECT_EQ(d->FullPath(x), Root + "/Zeta/x.fr3");
    EXPECT_EQ(d->FullPath(Find(t, "Zeta")), Root + "/Zeta/");
    t->SetFocusedNode(x);
    EXPECT_EQ(d->cxMemo1->Lines()->Text().trimmed(), QStringLiteral("the x report"));
    EXPECT_EQ(d->GetSelectedFile(), Root + "/Zeta/x.fr3");
    EXPECT_TRUE(d->EditReport->Enabled());
    int image = -1;
    d->TLDirTreeGetImageIndex(t, x, image);
    EXPECT_EQ(image, 2);
    // A folder must clear what the report before it showed, or the old description and file would
    // stay.
    t->SetFocusedNode(Find(t, "Zeta"));
    EXPECT_TRUE(d->cxMemo1->Lines()->Text().isEmpty());
    EXPECT_TRUE(d->GetSelectedFile().isEmpty());
    EXPECT_FALSE(d->EditReport->Enabled());
    d->Free();
}

// A report folder that cannot be made (a file stands where it would be) is an error naming
// it in the dialog's language.
TEST_F(ReportDlgTest, AFolderThatCannotBeMadeIsNamedInTheDialogsLanguage)
{
    const QString blocked = Root + QStringLiteral("/notes.txt/sub");
    const struct {
        int Lang;
        const char *Text;
    } cases[] = {{0, "Не удалось создать папку "}, {1, "Не вдалося створити теку "}, {2, "Cannot create the folder "}};
    for (const auto &c : cases) {
        auto *d = new TfrmReportDlg(nullptr);
        // The language is set first, as the error text is built during SetReportFolder.
        d->SetLang(c.Lang);
        try {
            d->SetReportFolder(blocked);
            // Does not leave the loop, so the dialog is freed and the other languages are still
            // tried.
            ADD_FAILURE() << "no error for language " << c.Lang;
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Text) + blocked) << c.Lang;
        }
        d->Free();
    }
}

TEST_F(ReportDlgTest, EachCommandReturnsItsMode)
{
    // Gives back a step that looks the node up by name in the dialog it receives, since each
    // Choose opens a new tree.
    auto focus = [](const char *Name) {
        return [=](TfrmReportDlg *d) { d->TLDirTree->SetFocusedNode(Find(d->TLDirTree, QString::fromLatin1(Name))); };
    };
    const auto chosen = Choose([&](TfrmReportDlg *d) { focus("Big.fr3")(d); d->BtnOKClick(d); });
    EXPECT_EQ(chosen, std::make_pair(1, Root + "/Big.fr3"));
    const auto design = Choose([&](TfrmReportDlg *d) { focus("x.fr3")(d); d->EditReportExecute(d); });
    EXPECT_EQ(design, std::make_pair(2, Root + "/Zeta/x.fr3"));
    EXPECT_EQ(Choose([](TfrmReportDlg *d) { d->AddFileExecute(d); }).first, 3);
    // OK on a folder does nothing: the dialog stays, and no one closes it (cancelled)
    const auto folder = Choose([&](TfrmReportDlg *d) { focus("alpha")(d); d->BtnOKClick(d); });
    EXPECT_EQ(folder, std::make_pair(0, Root + "/alpha/"));
    // Cancel still returns the focused path; a plain OK takes mode 1
    EXPECT_EQ(Choose([](TfrmReportDlg *) {}, mrCancel), std::make_pair(0, Root + "/Zeta/"));
    // The result mrOk bypasses BtnOKClick, so mode 1 comes even with the folder Zeta focused, as
    // it is when the tree opens.
    EXPECT_EQ(Choose([](TfrmReportDlg *) {}, mrOk).first, 1);
    bool visible[4] = {};
    Choose([&](TfrmReportDlg *d) {
        visible[0] = d->AddRootDir->Visible(), visible[1] = d->AddFile->Visible();
        visible[2] = d->EditReport->Visible(), visible[3] = d->DeleteFileA->Visible();
    }, mrCancel, true);
    EXPECT_TRUE(visible[0]);
    EXPECT_FALSE(visible[1] || visible[2] || visible[3]);
}

TEST_F(ReportDlgTest, NewFolderRenameAndDeleteStayInsideTheReportFolder)
{
    auto *d = Open();
    auto *t = d->TLDirTree;
    auto &dialogs = TDialogService::Instance();
    // a new folder beside a top-level node, then names that would escape are refused
    dialogs.QueueAnswer(mrOk, QStringLiteral(" Plans "));
    // Takes the queued text as the folder name and trims it: " Plans " becomes Plans.
    d->AddRootDirExecute(d);
    EXPECT_TRUE(QFileInfo(Root + "/Plans").isDir());
    EXPECT_NE(Find(t, "Plans"), nullptr);
    for (const char *bad : {"../escaped", "..", "a/b"}) {
        dialogs.QueueAnswer(mrOk, QString::fromLatin1(bad));
        d->AddRootDirExecute(d);
    }
    // From Root, ../escaped would be this path, and a/b would have made the folder a.
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + "/escaped"));
    EXPECT_FALSE(QFileInfo::exists(Root + "/a"));
    // rename moves the description with the report; an escaping name changes nothing
    TcxTreeListNode *x = Find(t, "x.fr3");
    // Two levels up from Zeta is Dir, outside the report folder.
    EXPECT_FALSE(d->RenameNode(x, QStringLiteral("../../out.fr3")));
    EXPECT_EQ(x->Texts(0), QStringLiteral("x.fr3"));
    // x.txt follows the report by its base name and becomes z.txt.
    EXPECT_TRUE(d->RenameNode(x, QStringLiteral("z.fr3")));
    EXPECT_TRUE(QFileInfo(Root + "/Zeta/z.fr3").isFile());
    EXPECT_TRUE(QFileInfo(Root + "/Zeta/z.txt").isFile());
    EXPECT_FALSE(QFileInfo::exists(Root + "/Zeta/x.txt"));
    // delete: No keeps the file, Yes removes it; a folder that is not empty reports an error
    t->SetFocusedNode(Find(t, "small.fr3"));
    dialogs.QueueAnswer(mrNo);
    // Works on the focused node and asks first. No leaves the node focused, so the second call
    // needs no new focus.
    d->DeleteFileAExecute(d);
    EXPECT_TRUE(QFileInfo(Root + "/small.fr3").isFile());
    dialogs.QueueAnswer(mrYes);
    d->DeleteFileAExecute(d);
    EXPECT_FALSE(QFileInfo::exists(Root + "/small.fr3"));
    EXPECT_EQ(Find(t, "small.fr3"), nullptr);
    t->SetFocusedNode(Find(t, "Zeta"));
    dialogs.QueueAnswer(mrYes);
    // Answers the error box that follows the confirmed but failed delete; Zeta still holds z.fr3
    // and z.txt.
    dialogs.QueueAnswer(mrOk);
    d->DeleteFileAExecute(d);
    EXPECT_TRUE(QFileInfo(Root + "/Zeta").isDir());
    EXPECT_EQ(dialogs.LastAsked().Request.DlgType, mtError);
    EXPECT_EQ(dialogs.LastAsked().Request.Text, QStringLiteral("Can not delete object Zeta"));
    d->Free();
}

TEST_F(ReportDlgTest, NodesTakeTheirPlaceByTheCompareAsTheyComeAndAreRenamed)
{
    auto *d = Open();
    auto *t = d->TLDirTree;
    auto top = [t] {
        QStringList names;
        for (int i = 0; i < t->TopCount(); ++i)
            names << t->TopNodes(i)->Texts(0);
        return names;
    };
    // folders before files, then ordinal order: capitals before small letters
    TDialogService::Instance().QueueAnswer(mrOk, QStringLiteral("Plans"));
    d->AddRootDirExecute(d);
    EXPECT_EQ(top(), (QStringList{"Plans", "Zeta", "alpha", "empty", "Big.fr3", "small.fr3"}));
    // The node moves on renaming, from last place to the one before Big.fr3.
    EXPECT_TRUE(d->RenameNode(Find(t, "small.fr3"), QStringLiteral("A.fr3")));
    EXPECT_EQ(top(), (QStringList{"Plans", "Zeta", "alpha", "empty", "A.fr3", "Big.fr3"}));
    // the compare itself, for the pairs a handler may be asked about
    const struct {
        const char *A, *B;
        int Sign;
    } cases[] = {{"empty", "A.fr3", -1}, {"A.fr3", "empty", 1}, {"Zeta", "alpha", -1}, {"Big.fr3", "A.fr3", 1},
                 {"alpha", "alpha", 0}};
    for (const auto &c : cases) {
        int r = 99;
        d->TLDirTreeCompare(t, Find(t, c.A), Find(t, c.B), r);
        // The handler may return a number of any size, so it is reduced to its sign: 5 gives 1 - 0
        // = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " " << c.B;
    }
    d->Free();
}

TEST_F(ReportDlgTest, MenuBuildersOfferTheReportsAsCommands)
{
    // Owns the three menus and frees them when it goes out of scope.
    TComponent owner(nullptr);
    auto *nested = new TdxBarSubItem(&owner);
    // The last two numbers are the image indexes of folders and files, as checked in the loop.
    MakeItemsByFiles(nested, Root + "/", QStringLiteral("fr3"), QStringLiteral("txt"), nullptr, 4, 5);
    EXPECT_EQ(nested->Tag(), 3); // Zeta, alpha, empty
    int subs = 0, files = 0;
    for (const auto &item : nested->ItemLinks()->LinkedItems()) {
        if (auto *sub = dynamic_cast<TdxBarSubItem *>(item.data())) {
            ++subs;
            EXPECT_EQ(sub->ImageIndex, 4);
            if (sub->Caption() == QLatin1String("Zeta")) {
                ASSERT_EQ(sub->ItemLinks()->Count(), 1);
                auto *b = sub->ItemLinks()->Items(0)->Item();
                EXPECT_EQ(b->Description, Root + "/Zeta/x.fr3");
                EXPECT_EQ(b->Hint, QStringLiteral("the x report"));
            }
        } else {
            ++files;
            EXPECT_EQ(item->ImageIndex, 5);
            EXPECT_EQ(item->Category, 9);
        }
    }
    EXPECT_EQ(subs, 3);
    // The tree leaves Sales.2024.fr3 out while the menus take it: the file mask needs just the
    // ending .fr3, not the part after the first dot.
    EXPECT_EQ(files, 3); // Big, small and Sales.2024 (the platform mask test)
    auto *flat = new TdxBarSubItem(&owner);
    MakeItemswithSeparatorByFiles(flat, Root + "/Zeta", QStringLiteral("fr3"), QString(), nullptr, 4, 5);
    ASSERT_EQ(flat->ItemLinks()->Count(), 1);
    // No description extension was given, so the hint is the fixed text Comment. Zeta has no
    // subfolders, hence no heading and one single link.
    EXPECT_EQ(flat->ItemLinks()->Items(0)->Item()->Hint, QStringLiteral("Comment"));
    auto *sections = new TdxBarSubItem(&owner);
    MakeItemswithSeparatorByFiles(sections, Root, QStringLiteral("fr3"), QString(), nullptr, 4, 5);
    int separators = 0;
    for (const auto &item : sections->ItemLinks()->LinkedItems())
        separators += dynamic_cast<TdxBarSeparator *>(item.data()) != nullptr;
    // One heading for each subfolder, the empty one included.
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(sections->ItemLinks()->Count(), 8); // 3 headings, 3 top files, x.fr3, y.FR3
}

} // namespace
} // namespace vel
