/*
 * Builds a project on disk in a temporary folder and an editor over it, then takes both down
 * again. SetUp makes the root item, the schemes folder and the settings; a test adds units with
 * NewUnit, which hangs them on that root. The editor's syntax settings keep a pointer to Ini, so
 * Ini has to outlive the editor.
 */
#include "ide/editor/tests/EditorFixture.h"
#include "engine/pascal/DelphiRunner.h"
#include "project/model/Projects.h"
#include "project/model/tests/ProjectFixture.h"
#include "platform/testing/Waits.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace vel::test {

QString SampleScript()
{
    // The last line has no line break, so the text has ten lines, 0 to 9, with no empty one after
    // them.
    return QStringLiteral("var Total: Integer;\r\n"            // 0
                          "procedure Add(N: Integer);\r\n"     // 1
                          "begin\r\n"                          // 2
                          "  Total := Total + N;\r\n"          // 3
                          "  Total := Total * 2;\r\n"          // 4
                          "end;\r\n"                           // 5
                          "function Twice(N: Integer): Integer;\r\n"  // 6
                          "begin\r\n"                          // 7
                          "  Result := N * 2;\r\n"             // 8
                          "end;");                             // 9
}

bool WaitFor(const std::function<bool()> &Condition)
{
    return vel::test::WaitUntil(Condition, 20000);
}

void EditorFixture::SetUp()
{
    // The paths below are built on Dir, so a folder that could not be made ends the set-up here.
    ASSERT_TRUE(Dir.isValid());
    RegisterDelphiRunner();
    Root = test::NewKassaRoot(Path(QStringLiteral("kassa.vapp")));
    Root->Title = QStringLiteral("Касса");
    ASSERT_EQ(Root->Init(), S_OK);
    QDir().mkpath(Path(QStringLiteral("Schemes")));
    Ini = std::make_unique<TMemIniFile>(Path(QStringLiteral("VelmoraIDE.ini")));
    Editor = std::make_unique<TScriptEditor>(HostPtr);
    Editor->SetSyntaxSettings(TSyntaxSettings(Path(QStringLiteral("Schemes")), Ini.get()));
}

void EditorFixture::TearDown()
{
    // The editor goes first, while the items it has open still exist. The loop ends because
    // deleting a project takes it out of Projects.
    Editor.reset();
    while (!Projects->isEmpty())
        delete Projects->last();
}

TProjectItem *EditorFixture::NewUnit(const QString &Name, const QString &Script)
{
    TProjectItem *item = ProjectItemManager->GetItemFactory(ITEMID_UNIT)->CreateItem();
    item->SetParent(Root);
    item->SetCaption(Name);
    item->SetName(Name);
    item->Events = Root->Events;
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // pointer cannot do.
    EXPECT_EQ(item->Init(), S_OK);
    item->Load();
    item->Designer()->SetScriptText(Script);
    EXPECT_EQ(item->Save(), S_OK);
    item->Unlock();
    return item;
}

QList<int> EditorFixture::BreakLines(TProjectItem *Item)
{
    QList<int> lines;
    for (int i = 0; i < Item->BreakPoints()->Count(); ++i)
        lines << Item->BreakPoints()->GetItems(i)->Line;
    return lines;
}

void EditorFixture::AddBreakPoints(TProjectItem *Item, const QList<int> &Lines)
{
    for (int line : Lines) {
        TBreakPoint *bp = Item->BreakPoints()->Add(line);
        bp->Enabled = true;
        bp->Break = true;
    }
}

} // namespace vel::test
