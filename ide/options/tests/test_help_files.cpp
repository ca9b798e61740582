// The contents files: reading values, merging entries into the IDE's contents file and
// taking them out again, and the page "Справка" that keeps the list.
#include "OptionsFixture.h"
#include <QDir>

using namespace vel;
using namespace vel::test;

namespace {

// Adds two contents files to the Help folder. The first has a base and a title; plain.cnt has
// neither, which brings out the fallbacks: its title becomes the file name and its base becomes
// plain.hlp.
class HelpFiles : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        WriteFile(Help() + "shop.cnt", ":Base shop.hlp\r\n:Title Магазин\r\n1 Магазин\r\n2 Продажа=sale\r\n");
        WriteFile(Help() + "plain.cnt", "1 Без заголовка\r\n");
    }
    QString Contents() const { return Help() + "VelmoraIDE.cnt"; }
    // Empty parts are dropped, so the line end after the last line adds no entry; blank lines in
    // the file go unnoticed for the same reason.
    QStringList ContentsLines() const { return ReadFile(Contents()).split("\r\n", Qt::SkipEmptyParts); }
};

TEST_F(HelpFiles, FoldersAndTheContentsFileFollowTheExecutable)
{
    // Both values come from the path given to KRHlpOptInitialize in SetUp: bin/velmoraide leads to
    // the Help folder beside bin.
    EXPECT_EQ(HelpDir, Help());
    EXPECT_EQ(ContentsFile(), Contents());
}

TEST_F(HelpFiles, ReadContentsValueTakesTheFirstLineOfTheKey)
{
    // The key is matched without regard to case and the first match wins, so ":title" hides the
    // later ":Title". One blank after the key is the separator: of the two blanks here one stays
    // in the value.
    WriteFile(Help() + "values.cnt", "1 Topic\r\n:title  Two blanks\r\n:Title Second\r\n:Base\r\n");
    const struct {
        const char *Key;
        const char *Value;
    } cases[] = {{":Title", " Two blanks"}, {":TITLE", " Two blanks"}, {":Base", ""}, {":Index", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ReadContentsValue(Help() + "values.cnt", c.Key), c.Value) << c.Key;
    // Reading from a missing file gives an empty value and raises nothing, unlike adding or
    // removing an entry.
    EXPECT_EQ(ReadContentsValue(Help() + "missing.cnt", ":Title"), "");
}

TEST_F(HelpFiles, EntriesGoAfterTheirBlocks)
{
    WriteFile(Contents(), ":Base VelmoraIDE.hlp\r\n:Title Velmora\r\n:Index Velmora =VelmoraIDE.hlp\r\n"
                          ":include base.cnt\r\n1 Velmora\r\n2 Начало=start\r\n");
    // Each call adds two lines, one at the end of the :Index block and one at the end of the
    // :include block. For shop.cnt the index line is built from its own :Title and :Base, giving
    // ":Index Магазин =shop.hlp".
    AddContentsEntry("shop.cnt", Contents());
    AddContentsEntry("plain.cnt", Contents());
    EXPECT_EQ(ContentsLines(), (QStringList{":Base VelmoraIDE.hlp", ":Title Velmora", ":Index Velmora =VelmoraIDE.hlp",
                                            ":Index Магазин =shop.hlp", ":Index plain.cnt =plain.hlp",
                                            ":include base.cnt", ":include shop.cnt", ":include plain.cnt",
                                            "1 Velmora", "2 Начало=start"}));
    // Taken out by what was put in: nothing piles up.
    RemoveContentsEntry("shop.cnt", Contents());
    RemoveContentsEntry("plain.cnt", Contents());
    EXPECT_EQ(ContentsLines(), (QStringList{":Base VelmoraIDE.hlp", ":Title Velmora", ":Index Velmora =VelmoraIDE.hlp",
                                            ":include base.cnt", "1 Velmora", "2 Начало=start"}));
}

TEST_F(HelpFiles, WithoutBlocksEntriesAreAppended)
{
    // With neither block present, the index line and then the include line go to the end of the
    // file. Adding the same file twice leaves one pair of lines.
    WriteFile(Contents(), "1 Velmora\r\n");
    WriteFile(Path("other.cnt"), ":Title Чужой\r\n:Base other.hlp\r\n");
    AddContentsEntry(Path("other.cnt"), Contents());
    AddContentsEntry(Path("other.cnt"), Contents());
    EXPECT_EQ(ContentsLines(), (QStringList{"1 Velmora", ":Index Чужой =other.hlp", ":include " + Path("other.cnt")}));
}

TEST_F(HelpFiles, AContentsFileThatCannotBeReadRaises)
{
    // A missing contents file is not created. Since shop.cnt does exist, the exception can only
    // come from none.cnt.
    EXPECT_THROW(AddContentsEntry("shop.cnt", Help() + "none.cnt"), Exception);
    EXPECT_THROW(RemoveContentsEntry("shop.cnt", Help() + "none.cnt"), Exception);
}

TEST_F(HelpFiles, ThePageStoresNamesInTheHelpFolderAndFullPathsElsewhere)
{
    WriteFile(Contents(), ":Base VelmoraIDE.hlp\r\n");
    WriteFile(Path("other.cnt"), ":Base other.hlp\r\n");
    TKRHlpOptForm page(nullptr, Settings.get());
    EXPECT_FALSE(page.DelBtn->Enabled());
    page.AddFile(Help() + "shop.cnt");
    page.AddFile(Help() + "plain.cnt");
    page.AddFile(Path("other.cnt"));
    // The name differs from VelmoraIDE.cnt only in case and is still recognised, so four calls
    // leave three rows.
    page.AddFile(Help() + "VELMORAIDE.CNT");  // the IDE's own: ignored
    ASSERT_EQ(page.Rows().size(), 3);
    // Title and stored name of each row. Without a :Title the stored name serves as the title,
    // which is why the full path appears twice for other.cnt.
    const QStringList expected[] = {{"Магазин", "shop.cnt"}, {"plain.cnt", "plain.cnt"},
                                    {Path("other.cnt"), Path("other.cnt")}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.Rows().at(i).Title, expected[i].at(0));
        EXPECT_EQ(page.Rows().at(i).File, expected[i].at(1));
        EXPECT_EQ(page.HelpList->Row(i)->ImageIndex(), 16);
        EXPECT_EQ(page.HelpList->Row(i)->SubItems(), QStringList{expected[i].at(1)});
    }
    // The open dialog adds what it chose.
    TDialogService::Instance().QueueFileName(Help() + "shop.cnt");
    // The click runs the open dialog at once, so its answer must be queued before. The chosen
    // shop.cnt is already a row, and the page takes it a second time: four rows.
    page.AddBtn->Click();
    EXPECT_EQ(page.Rows().size(), 4);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "Help-файлы");
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Filter, "Файлы оглавлений (*.cnt)|*.cnt|Все (*.*)|*.*");
}

TEST_F(HelpFiles, DeleteAndEditNeedASelectedRow)
{
    TKRHlpOptForm page(nullptr, Settings.get());
    page.AddFile(Help() + "shop.cnt");
    page.AddFile(Help() + "plain.cnt");
    // The handler is called directly; it sets the state of the menu items from the selection, and
    // nothing is selected yet.
    page.PopupMenuPopup();
    EXPECT_FALSE(page.DelItem->Enabled());
    EXPECT_FALSE(page.EditItem->Enabled());
    // Without a selected row the call changes nothing, even when it does not come through the
    // disabled button.
    page.DeleteClick();
    EXPECT_EQ(page.Rows().size(), 2);

    page.SelectRow(1);
    EXPECT_TRUE(page.DelBtn->Enabled());
    page.PopupMenuPopup();
    EXPECT_TRUE(page.EditItem->Enabled());
    // The queued text is what the edit command's question returns; it replaces the title of row 1.
    TDialogService::Instance().QueueAnswer(mrOk, "Простая");
    page.EditItem->Click();
    EXPECT_EQ(page.Rows().at(1).Title, "Простая");
    page.DelBtn->Click();
    ASSERT_EQ(page.Rows().size(), 1);
    EXPECT_EQ(page.Rows().at(0).File, "shop.cnt");
    // The row after a deleted one is not selected in its place, so the button is disabled again.
    EXPECT_FALSE(page.DelBtn->Enabled());
}

TEST_F(HelpFiles, ApplyMergesTheRowsAndKeepsTheListInTheSettingsFile)
{
    WriteFile(Contents(), ":Base VelmoraIDE.hlp\r\n:Index Velmora =VelmoraIDE.hlp\r\n1 Velmora\r\n");
    {
        TKRHlpOptForm page(nullptr, Settings.get());
        page.AddFile(Help() + "shop.cnt");
        page.AddFile(Help() + "plain.cnt");
        page.ApplyPage();
        // The second apply must not double the lines: two includes, and three index lines counting
        // the IDE's own.
        page.ApplyPage();
        EXPECT_EQ(ContentsLines().filter(":include").size(), 2) << "one include line per row";
        EXPECT_EQ(ContentsLines().filter(":Index").size(), 3);
        // Taken away after an apply: its lines go at the next one.
        page.SelectRow(1);
        // Deleting changes only the rows. The page still has to know what it merged before, so
        // that the next apply can take those lines out.
        page.DeleteClick();
        page.ApplyPage();
        // The index line joined the existing block, while the include line, having no block to
        // join, stands at the end.
        EXPECT_EQ(ContentsLines(), (QStringList{":Base VelmoraIDE.hlp", ":Index Velmora =VelmoraIDE.hlp",
                                                ":Index Магазин =shop.hlp", "1 Velmora", ":include shop.cnt"}));
    }
    // The page writes into the ini object in memory. Only UpdateFile brings the list to disk,
    // where the second object reads it.
    Settings->UpdateFile();
    TMemIniFile stored(Bin() + "VelmoraIDE.ini");
    TStringList section;
    stored.ReadSectionValues("HELP", section);
    EXPECT_EQ(section.Text(), "Магазин=shop.cnt\r\n");

    // A new page starts from the list and takes its entries out when they are deleted.
    TKRHlpOptForm page(nullptr, Settings.get());
    ASSERT_EQ(page.Rows().size(), 1);
    EXPECT_EQ(page.Rows().at(0).Title, "Магазин");
    page.SelectRow(0);
    page.DeleteClick();
    page.ApplyPage();
    EXPECT_EQ(ContentsLines(), (QStringList{":Base VelmoraIDE.hlp", ":Index Velmora =VelmoraIDE.hlp", "1 Velmora"}));
    // With the last row gone the whole section is removed, not left empty.
    EXPECT_FALSE(Settings->SectionExists("HELP"));
}

} // namespace
