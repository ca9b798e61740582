// Opening, creating, saving under another name and closing whole projects.
#include "project/dialogs/PrAbout.h"
#include "project/app/KRConsts.h"
#include "platform/forms/Dialogs.h"
#include "project/model/tests/ProjectFixture.h"
#include <QFile>

using namespace vel;
using namespace vel::test;

namespace {

class RunProjects : public ProjectFixture {
protected:
    // Creates the project file in the fixture's folder with the name "Shop" and the title
    // "Магазин". A second call in the same test needs another file name.
    TRootItem *NewApp(const QString &File = QStringLiteral("shop.vapp"))
    {
        return CreateNewProject(ITEMID_MAINFORM, Path(File), QStringLiteral("DelphiScript"), QStringLiteral("Shop"),
                                QStringLiteral("Магазин"));
    }
};

TEST_F(RunProjects, ANewProjectOpensAgainAsTheSameRootUnlessANewInstanceIsAsked)
{
    TRootItem *made = NewApp();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Title, "Магазин");
    EXPECT_EQ(made->Name(), "Shop");
    EXPECT_TRUE(QFile::exists(Path("shop.vapp")));
    EXPECT_TRUE(QFile::exists(Path("shop.ini"))) << "the companion file is written";

    // Compares pointers: a file that is open already gives back its existing root, so two callers
    // do not edit separate copies.
    EXPECT_EQ(LoadProject(Path("shop.vapp")), made);
    // The path has an extra "/./" in it, so comparing the plain strings would miss the match and
    // open the file twice.
    EXPECT_EQ(LoadProject(Dir.path() + "/./shop.vapp"), made) << "one file, however it is named";
    // Passing true skips the search among the open roots, so the same file now has two entries in
    // Projects.
    TRootItem *second = LoadProject(Path("shop.vapp"), true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, made);
    EXPECT_EQ(Projects->size(), 2);
    EXPECT_EQ(second->Title, "Магазин");
    EXPECT_EQ(second->Language, "DelphiScript");
    EXPECT_FALSE(second->Loaded()) << "opening neither loads nor runs";

    CloseProjects();
    EXPECT_TRUE(Projects->isEmpty());
}

TEST_F(RunProjects, OpeningFailsClearly)
{
    // There are two ways to fail: an empty or missing path gives nullptr, while a file that exists
    // but has the wrong format throws. Callers have to be ready for both.
    EXPECT_EQ(LoadProject(QString()), nullptr);
    EXPECT_EQ(LoadProject(Path("missing.vapp")), nullptr);
    QFile junk(Path("junk.vapp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a compound file");
    // Closed first so that the text is really in the file when LoadProject reads it.
    junk.close();
    EXPECT_THROW(LoadProject(Path("junk.vapp")), Exception);
    try {
        CreateProject(ITEMID_FORM);
        FAIL() << "a form class is no root class";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), KRConsts::SAppTypeNotSupported);
    }
    // None of the failed attempts may leave a half-made root in the list.
    EXPECT_TRUE(Projects->isEmpty());
}

TEST_F(RunProjects, SaveAsReplacesAnExistingFileAndGoesOnWithIt)
{
    TRootItem *root = NewApp();
    NewItem(root, ITEMID_FORM, "Цены", "Prices");
    // An older project at the target name must not leave its items behind.
    TRootItem *old = NewApp("old.vapp");
    NewItem(old, ITEMID_FORM, "Склад", "Stock");
    CloseProjects();

    root = LoadProject(Path("shop.vapp"));
    ASSERT_NE(root, nullptr);
    // The target exists and holds the item Stock. The list checked below must be just Prices,
    // which shows that the old content was replaced and not merged.
    ASSERT_EQ(root->SaveAs(Path("old.vapp")), S_OK);
    EXPECT_EQ(root->FileName(), Path("old.vapp"));
    CloseProjects();

    TRootItem *copy = LoadProject(Path("old.vapp"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassID(), ITEMID_MAINFORM);
    QStringList names;
    for (TProjectItem *child : copy->Children())
        names << child->Name();
    EXPECT_EQ(names, QStringList{"Prices"});
    // Another spelling of the project's own path must be recognised as the same file; the root
    // also keeps its earlier, plain file name.
    EXPECT_EQ(copy->SaveAs(Dir.path() + "/./old.vapp"), S_OK) << "the same file only saves";
    EXPECT_EQ(copy->FileName(), Path("old.vapp"));
}

TEST_F(RunProjects, RootsRefuseDeleteAndRenameOnlyTheirCaption)
{
    TRootItem *root = NewApp();
    EXPECT_EQ(root->Delete(), E_NOTIMPL);
    // No Save follows, yet the new caption is there after closing and loading again. The name
    // "Shop", which scripts use, is not touched.
    EXPECT_EQ(root->Rename("Лавка"), S_OK);
    CloseProjects();
    TRootItem *again = LoadProject(Path("shop.vapp"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Caption(), "Лавка");
    EXPECT_EQ(again->Name(), "Shop");
}

TEST_F(RunProjects, CreateNewOfARootIsASecondInstanceOfTheFile)
{
    TRootItem *root = NewApp();
    TProjectItem *other = root->CreateNew();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, root);
    EXPECT_TRUE(other->Instance());
    EXPECT_EQ(Projects->size(), 2);
}

} // namespace

namespace {

TEST_F(RunProjects, TheAboutBoxShowsTheRootsMetaInformation)
{
    TRootItem *root = NewApp();
    ASSERT_EQ(root->GetMetaInfoCount(), 6);
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAsked();
    QString version, copyright;
    // The answer is queued before the box opens and its callback runs while the form exists. The
    // captions are copied out there, because the form may be gone once ShowAboutBox returns.
    TDialogService::Instance().QueueFormAnswer(mrOk, [&](QObject *form) {
        version = static_cast<TAboutBox *>(form)->Version()->Caption();
        copyright = static_cast<TAboutBox *>(form)->Copyright()->Caption();
    });
    root->RootLink()->ShowAboutBox();
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "О программе");
    EXPECT_EQ(version, "1.0 beta");
    // Only the end of the text is checked, so the wording before the year is free to change.
    EXPECT_TRUE(copyright.endsWith(" 2013")) << copyright.toStdString();
    EXPECT_EQ(root->RootLink()->Title(), "Магазин");
    EXPECT_EQ(root->RootLink()->FileName(), Path("shop.vapp"));
}

} // namespace
